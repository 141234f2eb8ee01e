#include "core/ArrayStorage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace array_storage {
namespace {

// Every block starts with this header; the elements follow it, so they keep
// malloc's alignment. `mapped` is the mapping's length, 0 for a malloc block;
// `bytes` is the room asked for.
struct alignas(std::max_align_t) Header {
    std::size_t mapped;
    std::size_t bytes;
};

constexpr std::size_t kMapFrom = std::size_t{1} << 20;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Whole huge pages: a huge page is only used where all of its 2 MB lie inside
// the mapping.
std::size_t MappingLength(std::size_t bytes) noexcept {
    return (bytes + sizeof(Header) + kHugePage - 1) & ~(kHugePage - 1);
}

Header* HeaderOf(void* p) noexcept { return static_cast<Header*>(p) - 1; }

// A fresh mapping of `length` bytes starting on a huge-page boundary, so that
// every 2 MB of it can be backed by one huge page; null on failure.
void* MapAligned(std::size_t length) noexcept {
    const std::size_t padded = length + kHugePage;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > begin) munmap(raw, aligned - begin);
    const std::size_t tail = padded - (aligned - begin) - length;
    if (tail != 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
    // Advice only: a kernel without huge pages simply says no.
    (void)madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void* Map(std::size_t bytes) noexcept {
    const std::size_t length = MappingLength(bytes);
    auto* h = static_cast<Header*>(MapAligned(length));
    if (h == nullptr) return nullptr;
    h->mapped = length;
    h->bytes = bytes;
    return h + 1;
}

// Grows or shrinks a mapping; its pages move, never their contents. A mapping
// that cannot grow where it is moves onto a fresh aligned range.
Header* Remap(Header* h, std::size_t length) noexcept {
    void* moved = mremap(h, h->mapped, length, 0);
    if (moved == MAP_FAILED) {
        void* target = MapAligned(length);
        if (target == nullptr) return nullptr;
        moved = mremap(h, h->mapped, length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (moved == MAP_FAILED) {
            munmap(target, length);
            return nullptr;
        }
    }
    return static_cast<Header*>(moved);
}

}  // namespace

void* RawAllocate(std::size_t bytes) noexcept {
    if (bytes >= kMapFrom) return Map(bytes);
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
    if (h == nullptr) return nullptr;
    h->mapped = 0;
    h->bytes = bytes;
    return h + 1;
}

void* RawReallocate(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return RawAllocate(bytes);
    Header* h = HeaderOf(p);
    if (h->mapped != 0) {
        const std::size_t length = MappingLength(bytes);
        if (length == h->mapped) {
            h->bytes = bytes;
            return p;
        }
#ifdef MADV_HUGEPAGE
        // Room given back earlier is wanted again, and the mapping must be
        // one piece again for mremap.
        (void)madvise(h, h->mapped, MADV_HUGEPAGE);
#endif
        Header* mh = Remap(h, length);
        if (mh == nullptr) return nullptr;
        mh->mapped = length;
        mh->bytes = bytes;
        return mh + 1;
    }
    if (bytes >= kMapFrom) {
        void* fresh = Map(bytes);
        if (fresh == nullptr) return nullptr;
        std::memcpy(fresh, p, h->bytes < bytes ? h->bytes : bytes);
        std::free(h);
        return fresh;
    }
    auto* grown = static_cast<Header*>(std::realloc(h, sizeof(Header) + bytes));
    if (grown == nullptr) return nullptr;
    grown->bytes = bytes;
    return grown + 1;
}

void RawReleaseSpare(void* p, std::size_t used) noexcept {
    if (p == nullptr) return;
    const Header* h = HeaderOf(p);
    if (h->mapped == 0) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + used + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(h) + h->mapped;
    if (from >= end) return;
    // Advice only: where it is refused the pages simply stay.
#ifdef MADV_NOHUGEPAGE
    // Else the kernel may collapse the 2 MB around `from` into one huge page
    // again, and the room given back is taken once more. This splits the
    // mapping in two until it grows again.
    (void)madvise(reinterpret_cast<void*>(from), end - from, MADV_NOHUGEPAGE);
#endif
    (void)madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
}

void RawRelease(void* p) noexcept {
    if (p == nullptr) return;
    Header* h = HeaderOf(p);
    if (h->mapped != 0) {
        munmap(h, h->mapped);
    } else {
        std::free(h);
    }
}

}  // namespace array_storage
