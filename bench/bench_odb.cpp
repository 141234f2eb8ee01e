// Table files: writing and reading one indexed table of 10^5 rows, and
// filling a memory-mode table file with many small tables (what a CIF parse
// does).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "table/CifFileObjBase.h"
#include "table/FileNavigator.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

// The scratch folder is made on the first call and shared by every later call; if mkdtemp fails,
// paths fall back to /tmp.
std::string ScratchPath(const char* name) {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/bench_odbXXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir + "/" + name;
}

std::unique_ptr<ISTable> BigTable(int rows) {
    auto t = std::make_unique<ISTable>("atom_site");
    t->AddColumn("id", kColInteger);
    t->AddColumn("label", kColText | kColCaseInsensitive);
    t->AddColumn("x", kColReal);
    t->AddColumn("comp");
    // Cells are set by column index in AddColumn order. Row r=5 gives id "6", label "CA5", x (185
    // % 1000) / 7.0 = 26.428571 and comp "ALA"; comp is "GLY" only when r % 3 == 0.
    for (int r = 0; r < rows; ++r) {
        t->AddRow();
        t->UpdateCell(CifString(std::to_string(r + 1).c_str()), 0, r);
        t->UpdateCell(CifString(("CA" + std::to_string(r % 977)).c_str()), 1, r);
        t->UpdateCell(CifString(std::to_string((r * 37 % 1000) / 7.0).c_str()), 2, r);
        t->UpdateCell(CifString(r % 3 ? "ALA" : "GLY"), 3, r);
    }
    CifStringArray cols;
    cols.Add(CifString("label"));
    cols.Add(CifString("id"));
    // The index sorts on label first, then id. Label takes only 977 distinct values, so each key
    // groups about 100 rows.
    t->CreateIndex(CifString("by_label"), cols, 0);
    return t;
}

const ISTable& Shared() {
    // The table is built once, on the first call outside any timing loop, and both the write and
    // the read benchmarks use it.
    static std::unique_ptr<ISTable> table = BigTable(100000);
    return *table;
}

void BM_WriteIndexedTable(benchmark::State& state) {
    const ISTable& t = Shared();
    const std::string path = ScratchPath("write.odb");
    int items = 0;
    for (auto _ : state) {
        FileNavigator nav;
        nav.OpenFile(path.c_str(), 2);
        nav.ReadFileHeader();
        benchmark::DoNotOptimize(t.WriteObject(&nav));
        // Items and file size are those of the last iteration's write.
        items = nav.NumItems();
        if (nav.CloseFile() != 0) state.SkipWithError("close failed");
    }
    state.counters["items"] = items;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_WriteIndexedTable)->Unit(benchmark::kMillisecond);

void BM_ReadIndexedTable(benchmark::State& state) {
    const std::string path = ScratchPath("read.odb");
    {
        TblFileObj f(path.c_str(), 2);
        auto* copy = new ISTable();
        copy->Copy(Shared());
        f.WriteTable(copy, "entry", "atom_site");
        if (f.Close(1, 0) != 0) state.SkipWithError("write failed");
    }
    for (auto _ : state) {
        // Each iteration opens the file again, so the time includes the open and the lookup as
        // well as the row read.
        TblFileObj f(path.c_str(), 1);
        ISTable* t = f.GetTable("entry", "atom_site");
        if (t == nullptr || t->NumRows() != 100000) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ReadIndexedTable)->Unit(benchmark::kMillisecond);

// Thousands of small tables handed to a memory-mode file, as a CIF parse does.
void BM_FillMemoryMode(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new file object is made each iteration, so its teardown is timed too.
        CifFileObjBase f(nullptr, 2, 80, "?", nullptr);
        for (int i = 0; i < tables; ++i) {
            auto* t = new ISTable("cat");
            t->AddColumn("a");
            t->AddColumnValue(CifString("v"), 0);
            // The block changes every 50 tables: i=120 goes to "block2", and 5000 tables fill 100
            // blocks.
            const std::string block = "block" + std::to_string(i / 50);
            const std::string name = "category_" + std::to_string(i);
            f.SetCurrentBlock(block.c_str());
            f.WriteTable(t, block.c_str(), name.c_str());
        }
        benchmark::DoNotOptimize(f.GetNumTables());
    }
    // One item is one table written.
    state.SetItemsProcessed(state.iterations() * tables);
}
BENCHMARK(BM_FillMemoryMode)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
