// The component dictionary and graph matching on the full dictionary.
//
// The data root comes from VORNROOT, else from the build's own root.
// - BM_OpenDictionary: start-up, which reads the block names only.
// - BM_FirstLookups: reading components on first use (per component).
// - BM_MatchLigand/<id>: one residue of that component with its atom names
//   shuffled, matched back; heavy atoms only (as X-ray files have them) or
//   with hydrogens.
// - BM_MatchSweep: every component of 2 to 100 heavy atoms in the
//   dictionary, each as a shuffled heavy-atom residue; reports the mean and
//   the slowest single match (`max_ms`, with its component in the label).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "refdata/ChemComponent.h"
#include "refdata/ComponentDictionary.h"
#include "refdata/GraphCache.h"
#include "refdata/MolGraph.h"

namespace {

// An empty VORNROOT counts as unset here, so the build's root is used.
std::string Root() {
    const char* env = std::getenv("VORNROOT");
    return env != nullptr && env[0] != '\0' ? env : DATAROOT_DIR;
}

// Deuterium counts as hydrogen.
bool IsHydrogen(const std::string& e) { return e == "H" || e == "D"; }

// A residue graph of the component: its atoms (hydrogens only when asked),
// names shuffled among them, bonds as the component has them.
MolGraph ShuffledResidue(const MolGraph& component, bool hydrogens, unsigned seed) {
    // Indices into the component of the atoms kept.
    std::vector<int> kept;
    for (int i = 0; i < component.VertexCount(); ++i) {
        if (hydrogens || !IsHydrogen(component.Vertex(i).element)) kept.push_back(i);
    }
    std::vector<std::string> names;
    for (int i : kept) names.push_back(component.Vertex(i).name);
    // The names are permuted among the kept atoms while each keeps its element and bonds, so a
    // match cannot rely on names; the fixed seed gives the same residue every run.
    std::shuffle(names.begin(), names.end(), std::mt19937(seed));
    // Maps a component atom to its residue vertex, or -1 when it was left out.
    std::vector<int> position(static_cast<size_t>(component.VertexCount()), -1);
    MolGraph g(static_cast<int>(kept.size()));
    for (size_t k = 0; k < kept.size(); ++k) {
        position[static_cast<size_t>(kept[k])] = static_cast<int>(k);
        g.AddVertex(static_cast<int>(k), component.Vertex(kept[k]).element.c_str(), names[k].c_str());
    }
    for (int i : kept) {
        for (const MolEdge& e : component.Vertex(i).edges) {
            // Bonds go by the shuffled names; a bond to a left-out hydrogen (b = -1) is skipped.
            const int a = position[static_cast<size_t>(i)], b = position[static_cast<size_t>(e.target)];
            if (b >= 0) g.AddEdge(names[static_cast<size_t>(a)].c_str(), names[static_cast<size_t>(b)].c_str(), 1, 0);
        }
    }
    return g;
}

// Opens the dictionary and graph cache for one benchmark and closes them in reverse order on scope
// exit; ok records only whether the dictionary opened.
struct Dictionary {
    Dictionary() {
        ok = open_component_dictionary(Root().c_str()) == 1;
        open_graph_cache();
    }
    ~Dictionary() {
        close_graph_cache();
        close_component_dictionary();
    }
    bool ok;
};

void BM_OpenDictionary(benchmark::State& state) {
    const std::string root = Root();
    for (auto _ : state) {
        // Each iteration times one open and one close; a failed open skips the benchmark.
        if (open_component_dictionary(root.c_str()) != 1) {
            state.SkipWithError(("no component dictionary in " + root).c_str());
            break;
        }
        benchmark::DoNotOptimize(component_dictionary()->IndexEntryCount());
        close_component_dictionary();
    }
}
BENCHMARK(BM_OpenDictionary)->Unit(benchmark::kMillisecond);

void BM_FirstLookups(benchmark::State& state) {
    const std::string root = Root();
    const std::vector<const char*> ids = {"ALA", "HEM", "NAG", "ATP", "CLA", "MSE", "SO4", "HOH", "ZN", "CLR"};
    double ms = 0;
    for (auto _ : state) {
        // Only the lookups are timed; the open and close run paused.
        state.PauseTiming();
        open_component_dictionary(root.c_str());
        state.ResumeTiming();
        // A separate clock sums the lookup time so it can be split per component. For 5 iterations
        // and 20 ms in all: 20 / (5 × 10) = 0.4 ms.
        const auto start = std::chrono::steady_clock::now();
        for (const char* id : ids) benchmark::DoNotOptimize(component_dictionary()->Get(id));
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        close_component_dictionary();
        state.ResumeTiming();
    }
    state.counters["per_component_ms"] = ms / static_cast<double>(state.iterations() * ids.size());
}
BENCHMARK(BM_FirstLookups)->Unit(benchmark::kMillisecond);

void MatchLigand(benchmark::State& state, const char* id, bool hydrogens) {
    Dictionary d;
    // A failed open gives no graph, so the benchmark skips instead of matching.
    MolGraph* component = d.ok ? graph_cache()->Get(id, 0) : nullptr;
    if (component == nullptr) {
        state.SkipWithError((std::string("no graph for ") + id).c_str());
        return;
    }
    // The residue is built once, before timing; each iteration matches the same pair.
    MolGraph residue = ShuffledResidue(*component, hydrogens, 1);
    size_t pairs = 0;
    // The size of the last match result is reported as matched, next to the residue's atom count.
    for (auto _ : state) pairs = match_graphs(*component, residue).size();
    state.counters["atoms"] = residue.VertexCount();
    state.counters["matched"] = static_cast<double>(pairs);
}

// The second argument names the run; the _with_H cases keep hydrogens.
BENCHMARK_CAPTURE(MatchLigand, ATP, "ATP", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, NAG, "NAG", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, MSE_with_H, "MSE", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, CLR_sterol, "CLR", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, CLR_with_H, "CLR", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, HEM_haem, "HEM", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, HEM_with_H, "HEM", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, CLA_chlorophyll, "CLA", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, CLA_with_H, "CLA", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchLigand, DA_with_H, "DA", true)->Unit(benchmark::kMicrosecond);

void BM_MatchSweep(benchmark::State& state) {
    Dictionary d;
    if (!d.ok) {
        state.SkipWithError("no component dictionary");
        return;
    }
    struct Case {
        std::string id;
        MolGraph* component;
        MolGraph residue;
    };
    std::vector<Case> cases;
    // Walks the dictionary with Current and Next, keeping components of 2 to 100 heavy atoms that
    // have a graph.
    for (ChemComponent* c = component_dictionary()->Current(); c != nullptr; c = component_dictionary()->Next()) {
        if (c->heavyAtomCount < 2 || c->heavyAtomCount > 100) continue;
        const std::string id = c->id;
        MolGraph* g = graph_cache()->Get(id.c_str(), 0);
        if (g == nullptr) continue;
        // Residues are shuffled once with seed 7 before timing; the graph pointers come from the
        // cache that d keeps open.
        cases.push_back({id, g, ShuffledResidue(*g, false, 7)});
    }
    double slowest = 0, total = 0;
    std::string slowestId;
    size_t unmatched = 0;
    for (auto _ : state) {
        // unmatched is reset each iteration, while total and slowest add up over all of them.
        unmatched = 0;
        for (auto& k : cases) {
            const auto start = std::chrono::steady_clock::now();
            const size_t n = match_graphs(*k.component, k.residue).size();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            // A residue counts as unmatched when the pairs found differ from its atom count.
            unmatched += n != static_cast<size_t>(k.residue.VertexCount());
            if (ms > slowest) {
                slowest = ms;
                slowestId = k.id;
            }
        }
    }
    state.counters["residues"] = static_cast<double>(cases.size());
    // Averaged over every case of every iteration; with one iteration, 20000 cases and 4000 ms in
    // all, 0.2 ms.
    state.counters["mean_ms"] = total / static_cast<double>(cases.size() * state.iterations());
    state.counters["max_ms"] = slowest;
    state.counters["unmatched"] = static_cast<double>(unmatched);
    state.SetLabel("slowest " + slowestId);
}
// One pass over the sweep.
BENCHMARK(BM_MatchSweep)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
