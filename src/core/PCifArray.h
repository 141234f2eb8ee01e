// Dynamic arrays of plain values (int, unsigned int, char, ...): the same four
// levels, fields, clipping and growth rules as the object arrays of
// CifArray.h, but values are only assigned and moved as bytes, never
// constructed or destroyed. Slots beyond Count() hold unspecified values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ArrayStorage.h"

// A non-owning view of n plain values in a caller's buffer: Count and Capacity are both n, and
// neither this class nor its destructor frees the buffer.
template <class T>
class PCifArray {
    // Required because every copy, insert and delete here moves values as bytes with memcpy or
    // memmove.
    static_assert(std::is_trivially_copyable_v<T>, "PCifArray holds plain values only");

  public:
    using value_type = T;

    PCifArray(T* values, uint32_t n) noexcept : data(values), count(n) {}
    // A copy is another view of the same values.
    PCifArray(const PCifArray& other) noexcept = default;

    virtual ~PCifArray() {}

    // Assigns src[i] to slot i for every i below min(n, Capacity()).
    virtual void Set(const T* src, uint32_t n) {
        // Values past Capacity are dropped and Count is unchanged: with Capacity 4 and n 6, only
        // src[0..3] are copied; memmove lets src overlap the values.
        const uint32_t m = std::min(n, Capacity());
        if (m != 0) std::memmove(data, src, static_cast<std::size_t>(m) * sizeof(T));
    }

    virtual uint32_t Capacity() const { return count; }

    uint32_t Count() const noexcept { return count; }
    T* Data() noexcept { return data; }
    const T* Data() const noexcept { return data; }

    // Unchecked: i below Count() is the caller's duty.
    T& operator[](uint32_t i) noexcept { return data[i]; }
    const T& operator[](uint32_t i) const noexcept { return data[i]; }

    T* begin() noexcept { return data; }
    T* end() noexcept { return data + count; }
    const T* begin() const noexcept { return data; }
    const T* end() const noexcept { return data + count; }

  protected:
    // Protected, so only derived classes can rebind the pointer and count.
    PCifArray& operator=(const PCifArray&) noexcept = default;

    T* data;
    uint32_t count;
};

// Keeps a changing count of values in a fixed buffer of capacity slots, starting empty; it never
// grows, so inserts beyond the free room are clipped.
template <class T>
class VarPCifArray : public PCifArray<T> {
  public:
    VarPCifArray(T* buffer, uint32_t cap) noexcept : PCifArray<T>(buffer, 0), capacity(cap) {}

    VarPCifArray(const VarPCifArray&) = delete;
    VarPCifArray& operator=(const VarPCifArray&) = delete;

    ~VarPCifArray() override {}

    void Set(const T* src, uint32_t n) override {
        // When src lies inside the current values, the deleting and overwriting below would
        // clobber it, so the source is copied out first and Set runs again on the copy.
        if (n != 0 && array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = CopyOut(src, n);
            VarPCifArray<T>::Set(copy.data(), static_cast<uint32_t>(copy.size()));
            return;
        }
        // Trims, overwrites the kept slots, then appends the rest: with count 2, capacity 4 and n
        // 5, two values are copied and the append adds only two more, leaving count 4.
        if (this->count > n) DeleteLast(this->count - n);
        if (this->count != 0) {
            std::memcpy(this->data, src, static_cast<std::size_t>(this->count) * sizeof(T));
        }
        if (this->count < n) Append(src + this->count, n - this->count);
    }

    uint32_t Capacity() const override { return capacity; }

    // Returns how many values went in, which is n clipped to the free room; a pos past the end
    // appends.
    virtual uint32_t Insert(uint32_t pos, const T* src, uint32_t n) {
        if (n == 0 || src == nullptr) return 0;
        if (array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = CopyOut(src, n);
            return VarPCifArray<T>::Insert(pos, copy.data(), static_cast<uint32_t>(copy.size()));
        }
        // Example: capacity 8, count 6, inserting 5 at pos 2 keeps n 2, moves the four values at
        // 2..5 to 4..7 and copies two into 2..3.
        n = std::min(n, capacity - this->count);
        if (n == 0) return 0;
        if (pos > this->count) pos = this->count;
        T* d = this->data;
        if (pos < this->count) {
            std::memmove(d + pos + n, d + pos,
                         static_cast<std::size_t>(this->count - pos) * sizeof(T));
        }
        this->count += n;
        std::memcpy(d + pos, src, static_cast<std::size_t>(n) * sizeof(T));
        return n;
    }

    uint32_t Append(const T* src, uint32_t n) { return this->Insert(this->count, src, n); }
    uint32_t Append(const PCifArray<T>& other) {
        return this->Insert(this->count, other.Data(), other.Count());
    }

    // Returns how many were removed, clipped to the values from pos on: with count 5, Delete(3,
    // 10) removes 2 and needs no move.
    uint32_t Delete(uint32_t pos, uint32_t n) {
        if (n == 0 || pos >= this->count) return 0;
        const uint32_t m = std::min(n, this->count - pos);
        const uint32_t end = pos + m;
        if (end < this->count) {
            std::memmove(this->data + pos, this->data + end,
                         static_cast<std::size_t>(this->count - end) * sizeof(T));
        }
        this->count -= m;
        return m;
    }

    uint32_t DeleteLast(uint32_t n) {
        const uint32_t m = std::min(n, this->count);
        return Delete(this->count - m, m);
    }

    uint32_t Clear() { return Delete(0, this->count); }

  protected:
    // Copies only from src to the end of the current values, so a longer request shrinks: with
    // count 5, src at slot 3 and n 4, two values are copied.
    std::vector<T> CopyOut(const T* src, uint32_t n) const {
        const uint32_t avail = static_cast<uint32_t>(this->data + this->count - src);
        return std::vector<T>(src, src + std::min(n, avail));
    }

    uint32_t capacity;
};

// Owns its storage from array_storage::Allocate and releases it on destruction; when allocation
// fails, capacity stays 0 and inserts add nothing.
template <class T>
class DymVarPCifArray : public VarPCifArray<T> {
  public:
    explicit DymVarPCifArray(uint32_t cap) noexcept : VarPCifArray<T>(nullptr, 0) {
        this->data = array_storage::Allocate<T>(cap);
        if (this->data != nullptr) this->capacity = cap;
    }

    // Storage of other's Capacity(), zero-filled, then other's values.
    explicit DymVarPCifArray(const PCifArray<T>& other) : VarPCifArray<T>(nullptr, 0) {
        const uint32_t cap = other.Capacity();
        this->data = array_storage::Allocate<T>(cap);
        if (this->data == nullptr) return;
        std::memset(static_cast<void*>(this->data), 0, static_cast<std::size_t>(cap) * sizeof(T));
        this->capacity = cap;
        // A base view's Capacity equals its Count, so all its values fit; copied from a derived
        // array, the slots past its Count stay zero.
        this->Append(other);
    }

    DymVarPCifArray(const DymVarPCifArray& other)
        : DymVarPCifArray(static_cast<const PCifArray<T>&>(other)) {}

    DymVarPCifArray(DymVarPCifArray&& other) noexcept : VarPCifArray<T>(nullptr, 0) {
        this->data = std::exchange(other.data, nullptr);
        this->count = std::exchange(other.count, 0);
        this->capacity = std::exchange(other.capacity, 0);
    }

    DymVarPCifArray& operator=(const DymVarPCifArray&) = delete;

    ~DymVarPCifArray() override { array_storage::Release(this->data); }
};

// Grows its storage when Set or Insert need more room, by steps from array_storage's growth rules
// and the increment; an increment of 0 stops growth, since Resize then refuses and Insert skips
// Grow.
template <class T>
class ReVarPCifArray : public DymVarPCifArray<T> {
  public:
    ReVarPCifArray() noexcept : DymVarPCifArray<T>(1), increment(1) {}

    ReVarPCifArray(const ReVarPCifArray& other)
        : DymVarPCifArray<T>(static_cast<const PCifArray<T>&>(other)), increment(other.increment) {}

    explicit ReVarPCifArray(const PCifArray<T>& other) : DymVarPCifArray<T>(other), increment(1) {}

    ReVarPCifArray(ReVarPCifArray&& other) noexcept
        : DymVarPCifArray<T>(std::move(other)), increment(other.increment) {}

    ~ReVarPCifArray() override {}

    // Copies the values; the step stays this array's own.
    ReVarPCifArray& operator=(const ReVarPCifArray& other) {
        if (this != &other) this->Set(other.data, other.count);
        return *this;
    }
    ReVarPCifArray& operator=(const PCifArray<T>& other) {
        if (static_cast<const PCifArray<T>*>(this) != &other)
            this->Set(other.Data(), other.Count());
        return *this;
    }
    ReVarPCifArray& operator=(ReVarPCifArray&& other) noexcept {
        if (this != &other) {
            array_storage::Release(this->data);
            this->data = std::exchange(other.data, nullptr);
            this->count = std::exchange(other.count, 0);
            this->capacity = std::exchange(other.capacity, 0);
            increment = other.increment;
        }
        return *this;
    }

    void Set(const T* src, uint32_t n) override {
        // Copied out first as in VarPCifArray::Set, and also because Grow may move the storage src
        // points into.
        if (n != 0 && array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = this->CopyOut(src, n);
            ReVarPCifArray<T>::Set(copy.data(), static_cast<uint32_t>(copy.size()));
            return;
        }
        // If growth fails, the base Set still copies what the current capacity holds; its appends
        // go through this class's Insert.
        if (this->capacity < n) Grow(array_storage::GrowthForSet(this->capacity, n, increment));
        VarPCifArray<T>::Set(src, n);
    }

    uint32_t Insert(uint32_t pos, const T* src, uint32_t n) override {
        if (n == 0 || src == nullptr) return 0;
        if (array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = this->CopyOut(src, n);
            return ReVarPCifArray<T>::Insert(pos, copy.data(), static_cast<uint32_t>(copy.size()));
        }
        const uint32_t room = this->capacity - this->count;
        if (n > room && increment != 0) {
            Grow(array_storage::GrowthForInsert(this->capacity, room, n, increment));
        }
        return VarPCifArray<T>::Insert(pos, src, n);
    }

    // Takes the value itself; 1 when added, 0 when the array could not grow.
    virtual uint32_t Add(T value) { return this->Insert(this->count, &value, 1); }

    uint32_t Grow(uint32_t by) {
        // The step just used becomes the increment, so a by of 0 makes Resize refuse.
        SetIncrement(by);
        // Summed in 64 bits so that capacity 4294967295 plus 1 is 4294967296, not 0, when checked
        // against kMaxSlots.
        const uint64_t newCapacity = static_cast<uint64_t>(this->capacity) + by;
        if (newCapacity > array_storage::kMaxSlots) return 0;
        return Resize(static_cast<uint32_t>(newCapacity), true);
    }

    void SetIncrement(uint32_t inc) noexcept { increment = inc; }
    uint32_t Increment() const noexcept { return increment; }

    // Returns 1 once storage of newCapacity is in place, 0 when increment is 0 or allocation
    // fails, leaving the array unchanged; keep holds the first min(count, newCapacity) values,
    // otherwise the array is emptied.
    uint32_t Resize(uint32_t newCapacity, bool keep) noexcept {
        if (increment == 0) return 0;
        if constexpr (array_storage::kReallocatable<T>) {
            // Reallocation keeps the values in place; keep false, no storage yet or a size of 0
            // take the allocate path instead.
            if (keep && this->data != nullptr && newCapacity != 0) {
                T* grown = array_storage::Reallocate(this->data, newCapacity);
                if (grown == nullptr) return 0;
                this->data = grown;
                this->capacity = newCapacity;
                if (this->count > newCapacity) this->count = newCapacity;
                return 1;
            }
        }
        T* fresh = array_storage::Allocate<T>(newCapacity);
        if (fresh == nullptr && newCapacity != 0) return 0;
        this->capacity = newCapacity;
        if (keep) {
            if (this->count > newCapacity) this->count = newCapacity;
            if (this->count != 0) {
                std::memcpy(fresh, this->data, static_cast<std::size_t>(this->count) * sizeof(T));
            }
        } else {
            this->count = 0;
        }
        array_storage::Release(this->data);
        this->data = fresh;
        return 1;
    }

  private:
    uint32_t increment;
};
