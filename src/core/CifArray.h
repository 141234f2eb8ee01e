// Dynamic arrays of objects, in four levels:
//   CifArray        a view of elements stored elsewhere (pointer and count);
//   VarCifArray     adds a capacity, insertion and deletion over a buffer it does not own;
//   DymVarCifArray  owns its storage, capacity fixed at construction;
//   ReVarCifArray   grows on demand.
//
// Counts, positions and capacities are unsigned 32-bit. Out-of-range arguments
// are clipped (an insertion past the end appends, a deletion past the end
// stops there) and the number of elements handled is returned.
//
// Spare slots are raw storage: an element exists only from the moment it is
// copy-constructed into a slot. Shifts and growth relocate elements by move
// construction followed by destruction of the source, so element types may
// hold pointers into themselves; types declared relocatable (trivially
// copyable ones, and those that specialise array_storage::Relocatable) move
// as bytes, and their storage grows without copying. Moving an element must
// not throw.
//
// A growable array keeps its growth step in `increment`; every growth replaces
// the step by the amount grown and grows by at least twice the old step, so
// filling a fresh array one Add at a time gives capacities 1, 3, 7, 15, ...
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ArrayStorage.h"

template <class T>
class CifArray {
  public:
    using value_type = T;

    CifArray(T* elements, uint32_t n) noexcept : data(elements), count(n) {}
    // A copy is another view of the same elements; this is how callers hand
    // any array's elements over as a source.
    CifArray(const CifArray& other) noexcept = default;

    virtual ~CifArray() {}

    // Assigns src[i] to element i for every i below min(n, Capacity()).
    virtual void Set(const T* src, uint32_t n) {
        const uint32_t m = std::min(n, Capacity());
        for (uint32_t i = 0; i < m; ++i) data[i] = src[i];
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
    // Re-pointing a view through a base reference would corrupt an owning array.
    CifArray& operator=(const CifArray&) noexcept = default;

    T* data;
    uint32_t count;
};

template <class T>
class VarCifArray : public CifArray<T> {
  public:
    // An empty array over a caller's buffer of `cap` raw slots.
    VarCifArray(T* buffer, uint32_t cap) noexcept : CifArray<T>(buffer, 0), capacity(cap) {}

    VarCifArray(const VarCifArray&) = delete;
    VarCifArray& operator=(const VarCifArray&) = delete;

    // Live elements in a caller's buffer are the caller's to destroy.
    ~VarCifArray() override {}

    // Makes the array hold copies of src[0..n-1], as far as the capacity allows.
    void Set(const T* src, uint32_t n) override {
        if (n != 0 && array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = CopyOut(src, n);
            VarCifArray<T>::Set(copy.data(), static_cast<uint32_t>(copy.size()));
            return;
        }
        if (this->count > n) DeleteLast(this->count - n);
        for (uint32_t i = 0; i < this->count; ++i) this->data[i] = src[i];
        if (this->count < n) Append(src + this->count, n - this->count);
    }

    uint32_t Capacity() const override { return capacity; }

    // Inserts copies of src[0..n-1] before slot pos; returns how many fit.
    virtual uint32_t Insert(uint32_t pos, const T* src, uint32_t n) {
        if (n == 0 || src == nullptr) return 0;
        if (array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = CopyOut(src, n);
            return VarCifArray<T>::Insert(pos, copy.data(), static_cast<uint32_t>(copy.size()));
        }
        n = std::min(n, capacity - this->count);
        if (n == 0) return 0;
        if (pos > this->count) pos = this->count;
        const uint32_t oldCount = this->count;
        MoveSlots(pos, pos + n, oldCount - pos);
        uint32_t i = 0;
        try {
            for (; i < n; ++i) Construct(pos + i, src[i]);
        } catch (...) {
            DestroyRange(pos, pos + i);
            MoveSlots(pos + n, pos, oldCount - pos);
            throw;
        }
        this->count = oldCount + n;
        return n;
    }

    uint32_t Append(const T* src, uint32_t n) { return this->Insert(this->count, src, n); }
    uint32_t Append(const CifArray<T>& other) {
        return this->Insert(this->count, other.Data(), other.Count());
    }

    // Removes up to n elements starting at slot pos; returns how many.
    uint32_t Delete(uint32_t pos, uint32_t n) {
        if (n == 0 || pos >= this->count) return 0;
        const uint32_t m = std::min(n, this->count - pos);
        const uint32_t end = pos + m;
        DestroyRange(pos, end);
        MoveSlots(end, pos, this->count - end);
        this->count -= m;
        return m;
    }

    uint32_t DeleteLast(uint32_t n) {
        const uint32_t m = std::min(n, this->count);
        return Delete(this->count - m, m);
    }

    // Destroys every element; the storage is kept.
    uint32_t Clear() { return Delete(0, this->count); }

  protected:
    // Runs the destructor on slots [from, to) in ascending order; changes no field.
    void DestroyRange(uint32_t from, uint32_t to) noexcept {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (uint32_t i = from; i < to; ++i) std::destroy_at(this->data + i);
        }
    }

    void Construct(uint32_t slot, const T& e) { std::construct_at(this->data + slot, e); }

    // Relocates n live elements from slot `from` to slot `to`; the destination
    // is raw where it does not overlap the source and the vacated slots end raw.
    void MoveSlots(uint32_t from, uint32_t to, uint32_t n) noexcept {
        if (n == 0 || from == to) return;
        T* d = this->data;
        if constexpr (array_storage::kRelocatable<T>) {
            std::memmove(static_cast<void*>(d + to), static_cast<const void*>(d + from),
                         static_cast<std::size_t>(n) * sizeof(T));
        } else if (to > from) {
            for (uint32_t i = n; i-- > 0;) Relocate(d + to + i, d + from + i);
        } else {
            for (uint32_t i = 0; i < n; ++i) Relocate(d + to + i, d + from + i);
        }
    }

    // Moves n live elements from src into raw storage at dst.
    static void RelocateInto(T* dst, T* src, uint32_t n) noexcept {
        if (n == 0) return;
        if constexpr (array_storage::kRelocatable<T>) {
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src),
                        static_cast<std::size_t>(n) * sizeof(T));
        } else {
            for (uint32_t i = 0; i < n; ++i) Relocate(dst + i, src + i);
        }
    }

    static void Relocate(T* dst, T* src) noexcept {
        std::construct_at(dst, std::move(*src));
        std::destroy_at(src);
    }

    // A source that lies in this array's own live slots is copied out first;
    // a length reaching past the live slots is cut at the last one.
    std::vector<T> CopyOut(const T* src, uint32_t n) const {
        const uint32_t avail = static_cast<uint32_t>(this->data + this->count - src);
        return std::vector<T>(src, src + std::min(n, avail));
    }

    uint32_t capacity;
};

template <class T>
class DymVarCifArray : public VarCifArray<T> {
  public:
    // Raw storage for `cap` elements (none if it cannot be had).
    explicit DymVarCifArray(uint32_t cap) : VarCifArray<T>(nullptr, 0) {
        this->data = array_storage::Allocate<T>(cap);
        if (this->data != nullptr) this->capacity = cap;
    }

    // Storage of other's Capacity() (a view answers its count, a growable
    // array its capacity), filled with copies of other's elements in order.
    explicit DymVarCifArray(const CifArray<T>& other) : VarCifArray<T>(nullptr, 0) {
        const uint32_t cap = other.Capacity();
        this->data = array_storage::Allocate<T>(cap);
        if (this->data == nullptr) return;
        std::memset(static_cast<void*>(this->data), 0, static_cast<std::size_t>(cap) * sizeof(T));
        this->capacity = cap;
        try {
            this->Append(other);
        } catch (...) {
            array_storage::Release(this->data);
            throw;
        }
    }

    DymVarCifArray(const DymVarCifArray& other)
        : DymVarCifArray(static_cast<const CifArray<T>&>(other)) {}

    DymVarCifArray(DymVarCifArray&& other) noexcept : VarCifArray<T>(nullptr, 0) {
        this->data = std::exchange(other.data, nullptr);
        this->count = std::exchange(other.count, 0);
        this->capacity = std::exchange(other.capacity, 0);
    }

    DymVarCifArray& operator=(const DymVarCifArray&) = delete;

    // Gives the room past the elements back to the system, keeping the
    // capacity: for an array that is done growing.
    void ReleaseSpareRoom() noexcept { array_storage::ReleaseSpare(this->data, this->count); }

    ~DymVarCifArray() override {
        this->DestroyRange(0, this->count);
        array_storage::Release(this->data);
    }
};

template <class T>
class ReVarCifArray : public DymVarCifArray<T> {
  public:
    // Storage for one element, growth step 1.
    ReVarCifArray() : DymVarCifArray<T>(1), increment(1) {}

    // Same capacity, increment and elements as the source.
    ReVarCifArray(const ReVarCifArray& other)
        : DymVarCifArray<T>(static_cast<const CifArray<T>&>(other)), increment(other.increment) {}

    // Capacity equal to the source's Capacity(); growth step 1.
    explicit ReVarCifArray(const CifArray<T>& other) : DymVarCifArray<T>(other), increment(1) {}

    // Takes over the other's storage, elements and step; the other is left
    // empty with no storage, and grows again on the next insertion.
    ReVarCifArray(ReVarCifArray&& other) noexcept
        : DymVarCifArray<T>(std::move(other)), increment(other.increment) {}

    ~ReVarCifArray() override {}

    // Copies the elements; the step stays this array's own (a growth made
    // here may still change it).
    ReVarCifArray& operator=(const ReVarCifArray& other) {
        if (this != &other) this->Set(other.data, other.count);
        return *this;
    }
    ReVarCifArray& operator=(const CifArray<T>& other) {
        if (static_cast<const CifArray<T>*>(this) != &other) this->Set(other.Data(), other.Count());
        return *this;
    }
    ReVarCifArray& operator=(ReVarCifArray&& other) noexcept {
        if (this != &other) {
            this->DestroyRange(0, this->count);
            array_storage::Release(this->data);
            this->data = std::exchange(other.data, nullptr);
            this->count = std::exchange(other.count, 0);
            this->capacity = std::exchange(other.capacity, 0);
            increment = other.increment;
        }
        return *this;
    }

    // Grows when needed (by twice the step when that suffices, else to exactly
    // n, even with step 0), then assigns as VarCifArray::Set does.
    void Set(const T* src, uint32_t n) override {
        if (n != 0 && array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = this->CopyOut(src, n);
            ReVarCifArray<T>::Set(copy.data(), static_cast<uint32_t>(copy.size()));
            return;
        }
        if (this->capacity < n) Grow(array_storage::GrowthForSet(this->capacity, n, increment));
        VarCifArray<T>::Set(src, n);
    }

    // Grows when the free room is short and the step is not 0, by the largest
    // of the shortfall, twice the step and the step; then inserts what fits.
    uint32_t Insert(uint32_t pos, const T* src, uint32_t n) override {
        if (n == 0 || src == nullptr) return 0;
        if (array_storage::PointsInto(src, this->data, this->count)) {
            std::vector<T> copy = this->CopyOut(src, n);
            return ReVarCifArray<T>::Insert(pos, copy.data(), static_cast<uint32_t>(copy.size()));
        }
        const uint32_t room = this->capacity - this->count;
        if (n > room && increment != 0) {
            Grow(array_storage::GrowthForInsert(this->capacity, room, n, increment));
        }
        return VarCifArray<T>::Insert(pos, src, n);
    }

    // 1 when e was added, 0 when the array could not grow.
    virtual uint32_t Add(const T& e) { return this->Insert(this->count, &e, 1); }

    uint32_t Grow(uint32_t by) {
        SetIncrement(by);
        const uint64_t newCapacity = static_cast<uint64_t>(this->capacity) + by;
        if (newCapacity > array_storage::kMaxSlots) return 0;
        return Resize(static_cast<uint32_t>(newCapacity), true);
    }

    void SetIncrement(uint32_t inc) noexcept { increment = inc; }
    uint32_t Increment() const noexcept { return increment; }

    // Moves the array to new storage of newCapacity slots. With keep, the
    // first newCapacity elements are kept and the rest destroyed; without,
    // every element is destroyed. 0 and no change when the step is 0 or no
    // storage can be had.
    uint32_t Resize(uint32_t newCapacity, bool keep) {
        if (increment == 0) return 0;
        if constexpr (array_storage::kReallocatable<T>) {
            if (keep && this->data != nullptr && newCapacity != 0) return Reallocate(newCapacity);
        }
        T* fresh = array_storage::Allocate<T>(newCapacity);
        if (fresh == nullptr && newCapacity != 0) return 0;
        this->capacity = newCapacity;
        if (keep) {
            if (this->count > newCapacity) {
                this->DestroyRange(newCapacity, this->count);
                this->count = newCapacity;
            }
            this->RelocateInto(fresh, this->data, this->count);
        } else {
            this->DestroyRange(0, this->count);
            this->count = 0;
        }
        array_storage::Release(this->data);
        this->data = fresh;
        return 1;
    }

    // Destroys every element and gives the storage back: no elements and no
    // storage afterwards.
    void DestroyAll() noexcept {
        this->DestroyRange(0, this->count);
        array_storage::Release(this->data);
        this->data = nullptr;
        this->count = 0;
        this->capacity = 0;
    }

  private:
    // Resize with keep for relocatable elements: the surviving elements move
    // with their storage, by page remapping for large buffers.
    uint32_t Reallocate(uint32_t newCapacity)
        requires array_storage::kReallocatable<T>
    {
        if (newCapacity < this->count) {
            // Elements that no longer fit are destroyed while they still exist.
            this->DestroyRange(newCapacity, this->count);
            this->count = newCapacity;
            T* fresh = array_storage::Reallocate(this->data, newCapacity);
            if (fresh != nullptr) this->data = fresh;  // else the larger block stays
        } else {
            T* fresh = array_storage::Reallocate(this->data, newCapacity);
            if (fresh == nullptr) return 0;
            this->data = fresh;
        }
        this->capacity = newCapacity;
        return 1;
    }

    uint32_t increment;
};
