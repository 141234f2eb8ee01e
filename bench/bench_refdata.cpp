// Filter-library start-up and the record-template lookup that every line of
// a text input makes.
//
// The data root comes from VORNROOT, else from the build's own root.
// get_token_index reports the heap allocations it made per call
// (`allocations_per_call`, expected 0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

// Heap allocations, counted by the global allocation functions below.
static size_t g_allocations = 0;

// Kept out of line: inlined into callers, the compiler would pair the
// malloc and free inside with the new and delete around them and warn.
[[gnu::noinline]] void* operator new(size_t size) {
    ++g_allocations;
    auto* block = static_cast<char*>(std::malloc(size + 16));
    if (block == nullptr) throw std::bad_alloc();
    return block + 16;
}
void* operator new[](size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (p != nullptr) std::free(static_cast<char*>(p) - 16);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

std::string root() {
    const char* env = std::getenv("VORNROOT");
    return env != nullptr && env[0] != '\0' ? env : DATAROOT_DIR;
}

void BM_InitFilterLibrary(benchmark::State& state) {
    const std::string dir = root();
    for (auto _ : state) {
        if (init_filter_library(dir.c_str()) != 1) {
            state.SkipWithError(("the filter library of " + dir + " does not load").c_str());
            break;
        }
        free_filter_library();
    }
}
BENCHMARK(BM_InitFilterLibrary)->Unit(benchmark::kMillisecond);

// The record names of a typical entry's lines, with the misses of atom
// lines and the digit rule of the matrix records.
void BM_GetTokenIndex(benchmark::State& state) {
    if (init_filter_library(root().c_str()) != 1) {
        state.SkipWithError("the filter library does not load");
        return;
    }
    const std::vector<std::string> names = {"HEADER", "TITLE",  "COMPND", "SOURCE", "REMARK", "SEQRES",
                                            "HELIX",  "SHEET",  "LINK",   "CRYST1", "SCALE1", "ORIGX3",
                                            "ATOM",   "HETATM", "ANISOU", "TER",    "CONECT", "MASTER"};
    size_t i = 0;
    int found = 0;
    const size_t before = g_allocations;
    for (auto _ : state) {
        found += get_token_index(names[i].c_str()) >= 0;
        if (++i == names.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.counters["allocations_per_call"] =
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations());
    free_filter_library();
}
BENCHMARK(BM_GetTokenIndex);

}  // namespace
