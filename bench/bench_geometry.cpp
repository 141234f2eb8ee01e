// Geometry reference data and arithmetic: the first load of the space-group
// table, and the alignment of a 2,600-residue chain with its SEQRES, by the
// engine alone and as the chain step that rewrites the chain's keys (time,
// and the heap each holds at its peak).
//
// The space-group table comes from the data root in VORNROOT, else from
// the build's own root.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "model/Chain.h"
#include "model/SeqAlign.h"
#include "model/Sequence.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "refdata/SpaceGroup.h"

// Heap bytes in use and their high-water mark, counted by the global
// allocation functions below.
static size_t g_heapNow = 0;
static size_t g_heapPeak = 0;

// Kept out of line: inlined into callers, the compiler would pair the
// malloc and free inside with the new and delete around them and warn.
[[gnu::noinline]] void* operator new(size_t size) {
    auto* block = static_cast<size_t*>(std::malloc(size + 16));
    if (block == nullptr) throw std::bad_alloc();
    *block = size;
    g_heapNow += size;
    if (g_heapNow > g_heapPeak) g_heapPeak = g_heapNow;
    return reinterpret_cast<char*>(block) + 16;
}
void* operator new[](size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    auto* block = reinterpret_cast<size_t*>(static_cast<char*>(p) - 16);
    g_heapNow -= *block;
    std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

std::string DataRoot() {
    if (const char* env = std::getenv("VORNROOT")) return env;
#ifdef DATAROOT_DIR
    return DATAROOT_DIR;
#else
    return "/zebapps";
#endif
}

void BM_LoadSpaceGroups(benchmark::State& state) {
    const std::string root = DataRoot();
    for (auto _ : state) {
        state.PauseTiming();
        set_space_group_root(root + "/");  // forgets the loaded table
        set_space_group_root(root);
        state.ResumeTiming();
        if (!load_space_groups()) state.SkipWithError(("no space_group.odb under " + root).c_str());
        benchmark::DoNotOptimize(get_space_group("P 21 21 21"));
    }
    state.counters["groups"] = static_cast<double>(space_group_table().size());
}
BENCHMARK(BM_LoadSpaceGroups)->Unit(benchmark::kMillisecond);

// A ribosomal-RNA-sized chain: SEQRES of 2,600 nucleotides, coordinates
// missing a few stretches, names compared as texts as the chain step does.
void BM_AlignRnaChain(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const char* bases[] = {"A", "C", "G", "U"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 3);
    std::vector<std::string> seqres, coords;
    for (int i = 0; i < length; ++i) {
        seqres.emplace_back(bases[pick(rng)]);
        if (i % 400 < 390) coords.push_back(seqres.back());  // gaps of 10 every 400
    }
    std::vector<int> first(seqres.size()), second(coords.size());
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<int>(i);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<int>(i);
    auto score = [&](int s, int c) { return seqres[static_cast<size_t>(s)] == coords[static_cast<size_t>(c)] ? 5 : 0; };
    int pairs = 0;
    size_t peak = 0;
    for (auto _ : state) {
        const size_t base = g_heapNow;
        g_heapPeak = base;
        pairs = align_sequences(first, second, 2, score).Count();
        peak = g_heapPeak - base;
    }
    state.counters["pairs"] = pairs;
    state.counters["heap_peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_AlignRnaChain)->Arg(2600)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The chain step on a ribosomal-RNA-sized chain: residues with their link
// atoms (P, O3*), coordinates missing at both ends and in stretches inside;
// the keys are rewritten, gaps numbered and the indexes rebuilt.
void BM_AlignChainToSeqres(benchmark::State& state) {
    static const bool loaded = init_filter_library(DataRoot().c_str()) != 0;
    if (!loaded || kind_ATOMN <= 0) {
        state.SkipWithError("no record templates under the data root");
        return;
    }
    const int length = static_cast<int>(state.range(0));
    const char* bases[] = {"A", "C", "G", "U"};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 3);
    Sequence seqres;
    for (int i = 0; i < length; ++i) seqres.Append(bases[pick(rng)]);
    auto build = [&] {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMN;
        chain->auth_asym_id = "A";
        std::string report;
        double x = 0;
        for (int i = 0; i < length; ++i) {
            x += 6.0;
            if (i < 3 || i >= length - 4 || i % 400 >= 390) {  // missing
                x += 10.0;
                continue;
            }
            const char* name = seqres.Element(i);
            auto residue = std::make_unique<Residue>();
            residue->SetName(name);
            residue->SetAuthNumber(i + 1);
            for (const auto& [atom_name, element, dx] : {std::tuple{"P", "P", 0.0}, std::tuple{"O3*", "O", 4.4}}) {
                auto atom = std::make_unique<Atom>();
                atom->SetLabelAtomId(atom_name);
                atom->SetAuthAtomId(atom_name);
                atom->SetTypeSymbol(element);
                atom->SetLabelCompId(name);
                atom->SetAuthCompId(name);
                atom->SetAuthSeqId(i + 1);
                atom->SetCoord(x + dx, 0, 0);
                residue->AddAtom(std::move(atom), report);
            }
            chain->AddResidue(std::move(residue));
        }
        return chain;
    };
    int keys = 0;
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Chain> chain = build();
        const size_t base = g_heapNow;
        g_heapPeak = base;
        state.ResumeTiming();
        chain->AlignSequence(&seqres, nullptr);
        state.PauseTiming();
        peak = g_heapPeak - base;
        keys = chain->KeyCount();
        chain.reset();
        state.ResumeTiming();
    }
    state.counters["keys"] = keys;
    state.counters["heap_peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_AlignChainToSeqres)->Arg(2600)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
