// Raw element storage shared by the two dynamic-array families.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>

namespace array_storage {

inline constexpr uint64_t kMaxSlots = std::numeric_limits<uint32_t>::max();

// Uninitialised room for n elements, or null when n is 0 or no memory can be
// had. Never throws: a refused growth leaves the array as it was.
template <class T>
T* Allocate(uint32_t n) noexcept {
    if (n == 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        return static_cast<T*>(::operator new[](bytes, std::align_val_t{alignof(T)}, std::nothrow));
    } else {
        return static_cast<T*>(::operator new[](bytes, std::nothrow));
    }
}

template <class T>
void Release(T* p) noexcept {
    if (p == nullptr) return;
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete[](static_cast<void*>(p), std::align_val_t{alignof(T)});
    } else {
        ::operator delete[](static_cast<void*>(p));
    }
}

// True when p points at one of the n slots starting at base. Source ranges
// that live inside the array would be moved or freed under the caller's feet.
template <class T>
bool PointsInto(const T* p, const T* base, uint32_t n) noexcept {
    std::less<const T*> lt;
    return base != nullptr && !lt(p, base) && lt(p, base + n);
}

}  // namespace array_storage
