// Index upkeep and search on tables of 10^5 rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "table/ISTable.h"

namespace {

// Every table benchmark below gets this row count as its argument.
constexpr int kRows = 100000;

// The ids are "A" plus six zero-padded digits, for example 42 gives "A000042", so for values 0 to
// 999999 text order and numeric order agree.
std::string IdText(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "A%06d", v);
    return buf;
}

// Columns: id (text, shuffled unique), num (integer), name (case-ignored text).
std::unique_ptr<ISTable> MakeTable(int rows) {
    auto t = std::make_unique<ISTable>("bench");
    t->AddColumn("id");
    t->AddColumn("num", kColInteger);
    t->AddColumn("name", kColText | kColCaseInsensitive);
    // The ids 0 to rows-1 are shuffled with a fixed seed, so each run builds the same permutation
    // and every id appears exactly once.
    std::vector<int> ids(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) ids[static_cast<size_t>(i)] = i;
    std::mt19937 rng(7);
    std::shuffle(ids.begin(), ids.end(), rng);
    ReVarCifArray<CifString> id, num, name;
    for (int i = 0; i < rows; ++i) {
        id.Add(CifString(IdText(ids[static_cast<size_t>(i)]).c_str()));
        // The numbers are drawn from the same generator after the shuffle: rng() % 1000 gives 0 to
        // 999, so num runs from -500 to 499.
        num.Add(CifString(std::to_string(static_cast<int>(rng() % 1000) - 500).c_str()));
        // Names cycle by row index over three spellings of mixed case, so each covers a third of
        // the rows and the case-ignoring column sees three keys.
        name.Add(CifString(i % 3 == 0 ? "ATOM" : (i % 3 == 1 ? "hetatm" : "Water")));
    }
    // The positions 0, 1 and 2 follow the order of the AddColumn calls above.
    t->FillColumn(id, 0);
    t->FillColumn(num, 1);
    t->FillColumn(name, 2);
    return t;
}

void BM_CreateIndex(benchmark::State& state) {
    auto t = MakeTable(static_cast<int>(state.range(0)));
    ReVarPCifArray<int> cols;
    cols.Add(0);
    for (auto _ : state) {
        // The same index name is passed on every iteration over an unchanged table; items
        // processed counts rows per call.
        t->CreateIndexByPositions(CifString("byId"), cols, 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateIndex)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_CreateCompositeIndex(benchmark::State& state) {
    auto t = MakeTable(static_cast<int>(state.range(0)));
    ReVarPCifArray<int> cols;
    // The key is name first, then num, in that order of positions.
    cols.Add(2);
    cols.Add(1);
    for (auto _ : state) {
        t->CreateIndexByPositions(CifString("byNameNum"), cols, 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateCompositeIndex)->Arg(kRows)->Unit(benchmark::kMillisecond);

// One cell change on a table with three indices, two of them over the cell.
void BM_UpdateCellIndexed(benchmark::State& state) {
    auto t = MakeTable(static_cast<int>(state.range(0)));
    ReVarPCifArray<int> a, b, c;
    a.Add(0);
    b.Add(1);
    c.Add(2);
    c.Add(1);
    t->CreateIndexByPositions(CifString("byId"), a, 0);
    t->CreateIndexByPositions(CifString("byNum"), b, 0);
    t->CreateIndexByPositions(CifString("byNameNum"), c, 0);
    std::mt19937 rng(11);
    std::vector<CifString> values;
    // The 1024 values are built before timing and run from -1000 to 999, so about half of them lie
    // outside the -500 to 499 the column was filled with.
    for (int i = 0; i < 1024; ++i) values.emplace_back(std::to_string(static_cast<int>(rng() % 2000) - 1000).c_str());
    size_t k = 0;
    for (auto _ : state) {
        const int row = static_cast<int>(rng() % static_cast<unsigned>(state.range(0)));
        // Column 1 is num, which byNum and byNameNum cover and byId does not; k & 1023 cycles
        // through the prepared values.
        t->UpdateCell(values[k++ & 1023], 1, row);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateCellIndexed)->Arg(kRows);

// Building a table row by row under an index, as readers do.
void BM_AddRowsIndexed(benchmark::State& state) {
    for (auto _ : state) {
        ISTable t("build");
        t.AddColumn("id");
        t.AddColumn("num", kColInteger);
        ReVarPCifArray<int> cols;
        cols.Add(1);
        t.CreateIndexByPositions(CifString("byNum"), cols, 0);
        for (int r = 0; r < state.range(0); ++r) {
            // The new row's index is taken as one less than what AddRow returns.
            const int row = t.AddRow() - 1;
            t.UpdateCell(CifString(IdText(r).c_str()), 0, row);
            // Keys repeat every 977 rows, so with 100000 rows each num value occurs 102 or 103
            // times in the index.
            t.UpdateCell(CifString(std::to_string(r % 977).c_str()), 1, row);
        }
        benchmark::DoNotOptimize(t.NumRows());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRowsIndexed)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_MarkRowDeleted(benchmark::State& state) {
    std::unique_ptr<ISTable> t;
    int next = 0;
    ReVarPCifArray<int> cols;
    cols.Add(0);
    for (auto _ : state) {
        // Once every row has been marked, a fresh indexed table is built with timing paused, so
        // only MarkRowDeleted is timed; rows are marked in order from 0.
        if (!t || next == state.range(0)) {
            state.PauseTiming();
            t = MakeTable(static_cast<int>(state.range(0)));
            t->CreateIndexByPositions(CifString("byId"), cols, 0);
            next = 0;
            state.ResumeTiming();
        }
        t->MarkRowDeleted(next++);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MarkRowDeleted)->Arg(kRows);

void BM_SearchEqual(benchmark::State& state) {
    auto t = MakeTable(static_cast<int>(state.range(0)));
    ReVarCifArray<CifString> names;
    names.Add(CifString("id"));
    std::mt19937 rng(5);
    int code = 0;
    for (auto _ : state) {
        ReVarCifArray<CifString> values;
        // The drawn id is always one of those filled in, since ids cover 0 to rows-1; the returned
        // list is deleted here after each search.
        values.Add(CifString(IdText(static_cast<int>(rng() % static_cast<unsigned>(state.range(0)))).c_str()));
        RowList* rows = t->Search(values, names, &code);
        benchmark::DoNotOptimize(rows);
        delete rows;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchEqual)->Arg(kRows);

void BM_FindFirstInteger(benchmark::State& state) {
    auto t = MakeTable(static_cast<int>(state.range(0)));
    ReVarPCifArray<int> cols;
    cols.Add(1);
    std::mt19937 rng(9);
    int code = 0;
    for (auto _ : state) {
        ReVarCifArray<CifString> values;
        // Search values come from the same -500 to 499 range as the column.
        values.Add(CifString(std::to_string(static_cast<int>(rng() % 1000) - 500).c_str()));
        benchmark::DoNotOptimize(t->FindFirst(values, cols, &code));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFirstInteger)->Arg(kRows);

// A range walk: about a tenth of the rows.
void BM_SearchGreaterOrEqual(benchmark::State& state) {
    auto t = MakeTable(static_cast<int>(state.range(0)));
    ReVarPCifArray<int> cols;
    cols.Add(0);
    int code = 0;
    // For 100000 rows, from is 90000; the fixed-width ids A090000 to A099999 compare at or above
    // it, which gives the 10000 rows per call counted in items processed.
    const int from = static_cast<int>(state.range(0)) * 9 / 10;
    for (auto _ : state) {
        ReVarCifArray<CifString> values;
        values.Add(CifString(IdText(from).c_str()));
        RowList* rows = t->SearchGreaterOrEqual(values, cols, &code);
        benchmark::DoNotOptimize(rows);
        delete rows;
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - from));
}
BENCHMARK(BM_SearchGreaterOrEqual)->Arg(kRows)->Unit(benchmark::kMillisecond);

}  // namespace
