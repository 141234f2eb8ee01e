// BTreeObj insertion and search, with std::multimap on the same keys as a
// point of reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/BTreeObj.h"
#include "core/IndexKeys.h"

namespace {

// Fixed seed 12345, so every benchmark that takes random keys, the multimap ones included, sees
// the same sequence; values fall in [0, 4n), so repeats occur, e.g. below 400000 for n = 100000.
std::vector<int> RandomKeys(int64_t n) {
    std::mt19937 rng(12345);
    std::vector<int> keys(static_cast<size_t>(n));
    for (auto& k : keys) k = static_cast<int>(rng() % static_cast<uint32_t>(n * 4));
    return keys;
}

// Distinct keys 0 to n-1, each larger than every key inserted before it.
std::vector<int> AscendingKeys(int64_t n) {
    std::vector<int> keys(static_cast<size_t>(n));
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>(i);
    return keys;
}

// Pairs a key value with an index; searches pass index -1.
_IIndex IKey(int value, int index) {
    _IIndex k;
    k.SetValue(value);
    k.SetIndex(index);
    return k;
}

void Build(BTreeObj<_IIndex>& tree, const std::vector<int>& keys) {
    // The index is the key's position, so repeated values enter as distinct entries.
    for (size_t i = 0; i < keys.size(); ++i) tree.Insert(IKey(keys[i], static_cast<int>(i)));
}

// The key maker is a template argument, so both insertion orders share one body under their own
// names.
template <std::vector<int> (*MakeKeys)(int64_t)>
void BM_BTreeInsert(benchmark::State& state) {
    const auto keys = MakeKeys(state.range(0));
    for (auto _ : state) {
        // Built and destroyed inside the loop, so each iteration starts from an empty tree and the
        // teardown is timed too.
        BTreeObj<_IIndex> tree;
        Build(tree, keys);
        benchmark::DoNotOptimize(tree.GetRoot());
    }
    // One item per key inserted.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BTreeInsert<RandomKeys>)
    ->Name("BTreeObj/insert/random")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BTreeInsert<AscendingKeys>)
    ->Name("BTreeObj/insert/ascending")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_BTreeSearch(benchmark::State& state) {
    const auto keys = RandomKeys(state.range(0));
    BTreeObj<_IIndex> tree;
    Build(tree, keys);
    size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        // A non-negative result counts as found; i wraps to 0 after the last key, so long runs
        // cycle through the keys in their original order.
        found += tree.Search(IKey(keys[i], -1)) >= 0;
        if (++i == keys.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BTreeSearch)->Name("BTreeObj/search/random")->Arg(100000)->Arg(1000000);

void BM_BTreeWalk(benchmark::State& state) {
    const auto keys = RandomKeys(state.range(0));
    BTreeObj<_IIndex> tree;
    Build(tree, keys);
    for (auto _ : state) {
        int64_t sum = 0;
        // The do-while reads the current entry before the first GetNext, so the tree must be
        // non-empty; GetNext returns 1 while it moved on.
        tree.GetFirst();
        do sum += tree.GetCurrentPtr()->GetIndex();
        while (tree.GetNext() == 1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BTreeWalk)->Name("BTreeObj/walk")->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BTreeNameInsert(benchmark::State& state) {
    const auto keys = RandomKeys(state.range(0));
    std::vector<_SIndex> names(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // Names such as "ATOM1234" are made once, before timing, so only the insertions are
        // measured.
        names[i].SetName(("ATOM" + std::to_string(keys[i])).c_str());
        names[i].SetIndex(static_cast<int>(i));
    }
    for (auto _ : state) {
        BTreeObj<_SIndex> tree;
        for (const auto& n : names) tree.Insert(n);
        benchmark::DoNotOptimize(tree.GetRoot());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BTreeNameInsert)
    ->Name("BTreeObj<_SIndex>/insert/random")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_MultimapInsert(benchmark::State& state) {
    const auto keys = RandomKeys(state.range(0));
    for (auto _ : state) {
        // The same keys and indices as Build, for comparison with BTreeObj.
        std::multimap<int, int> m;
        for (size_t i = 0; i < keys.size(); ++i) m.emplace(keys[i], static_cast<int>(i));
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MultimapInsert)
    ->Name("std::multimap/insert/random")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void BM_MultimapSearch(benchmark::State& state) {
    const auto keys = RandomKeys(state.range(0));
    std::multimap<int, int> m;
    for (size_t i = 0; i < keys.size(); ++i) m.emplace(keys[i], static_cast<int>(i));
    size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        // A find that hits any of the repeated values counts as found.
        found += m.find(keys[i]) != m.end();
        if (++i == keys.size()) i = 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultimapSearch)->Name("std::multimap/search/random")->Arg(100000)->Arg(1000000);

}  // namespace
