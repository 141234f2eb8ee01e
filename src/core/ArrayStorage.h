// Raw element storage shared by the two dynamic-array families.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>

namespace array_storage {

inline constexpr uint64_t kMaxSlots = std::numeric_limits<uint32_t>::max();

// Growth rules of the growable arrays (both families). A growth that would
// pass 2^32 - 1 slots is cut to what still fits.
constexpr uint32_t ClipGrowth(uint32_t capacity, uint64_t by) noexcept {
    const uint64_t room = kMaxSlots - capacity;
    return static_cast<uint32_t>(by < room ? by : room);
}

// Before assigning n > capacity elements: twice the step when that suffices,
// else exactly the shortfall (even with step 0).
constexpr uint32_t GrowthForSet(uint32_t capacity, uint32_t n, uint32_t increment) noexcept {
    const uint64_t twice = 2 * static_cast<uint64_t>(increment);
    return capacity + twice > n ? ClipGrowth(capacity, twice) : n - capacity;
}

// Before inserting n elements into `room` free slots (n > room): the largest
// of the shortfall, twice the step and the step.
constexpr uint32_t GrowthForInsert(uint32_t capacity, uint32_t room, uint32_t n,
                                   uint32_t increment) noexcept {
    uint64_t by = n - room;
    const uint64_t twice = 2 * static_cast<uint64_t>(increment);
    if (twice > by) by = twice;
    if (increment > by) by = increment;
    return ClipGrowth(capacity, by);
}

// A type is relocatable when moving an object to another address as raw bytes
// (and forgetting the old bytes) is the same as move-constructing it there and
// destroying the source: it holds no pointer into itself and nothing points at
// it. Trivially copyable types are; other types opt in by specialising this.
template <class T>
struct Relocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {};

template <class T>
inline constexpr bool kRelocatable = Relocatable<T>::value;

// Storage of relocatable types can grow without copying: small buffers come
// from malloc and grow with realloc; large ones are page mappings that grow
// by remapping and ask the kernel for huge pages, since a big table column is
// touched page by page as it fills and 4 KB faults would dominate the cost.
template <class T>
inline constexpr bool kReallocatable =
    kRelocatable<T> && alignof(T) <= alignof(std::max_align_t);

// Byte-level storage behind the reallocatable path; null on failure, and a
// failed RawReallocate leaves the old block untouched.
void* RawAllocate(std::size_t bytes) noexcept;
void* RawReallocate(void* p, std::size_t bytes) noexcept;
void RawRelease(void* p) noexcept;
// Gives the whole pages of a large block past its first `used` bytes back to
// the system. The room stays the block's (it reads as zeros when touched
// again); small blocks stay as they are. A large block that grew by whole
// huge pages keeps up to 2 MB it never filled until this is called.
void RawReleaseSpare(void* p, std::size_t used) noexcept;

// Uninitialised room for n elements, or null when n is 0 or no memory can be
// had. Never throws: a refused growth leaves the array as it was.
template <class T>
T* Allocate(uint32_t n) noexcept {
    if (n == 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    if constexpr (kReallocatable<T>) {
        return static_cast<T*>(RawAllocate(bytes));
    } else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        return static_cast<T*>(::operator new[](bytes, std::align_val_t{alignof(T)}, std::nothrow));
    } else {
        return static_cast<T*>(::operator new[](bytes, std::nothrow));
    }
}

// Moves the elements' bytes to storage for n_new elements (n_new > 0); the old
// storage is gone on success and untouched on failure (null result).
template <class T>
    requires kReallocatable<T>
T* Reallocate(T* p, uint32_t n_new) noexcept {
    return static_cast<T*>(RawReallocate(p, static_cast<std::size_t>(n_new) * sizeof(T)));
}

template <class T>
void Release(T* p) noexcept {
    if (p == nullptr) return;
    if constexpr (kReallocatable<T>) {
        RawRelease(p);
    } else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete[](static_cast<void*>(p), std::align_val_t{alignof(T)});
    } else {
        ::operator delete[](static_cast<void*>(p));
    }
}

// The room past the first `count` elements back to the system (large
// storage of relocatable types only; the capacity stays).
template <class T>
void ReleaseSpare(T* p, uint32_t count) noexcept {
    if constexpr (kReallocatable<T>) RawReleaseSpare(p, static_cast<std::size_t>(count) * sizeof(T));
}

// True when p points at one of the n slots starting at base. Source ranges
// that live inside the array would be moved or freed under the caller's feet.
template <class T>
bool PointsInto(const T* p, const T* base, uint32_t n) noexcept {
    std::less<const T*> lt;
    return base != nullptr && !lt(p, base) && lt(p, base + n);
}

}  // namespace array_storage
