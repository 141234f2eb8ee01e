// The entry page of an mmCIF entry against the whole run of that entry.
// BM_EntryPage times WriteEntryPage alone on an entry read and prepared
// beforehand; BM_FullRun times reading, the steps after reading and every
// output (entry page, letter, plots) of the same entry.
//
// Input: VALIDATION_BENCH_CIF (plain or .gz); bench/entry_page.sh makes a
// 20 MB mmCIF entry and runs this.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "graphics/EntryPage.h"
#include "model/ValidationEntry.h"
#include "refdata/FilterLibrary.h"
#include "validation/OutputStage.h"
#include "validation/Pipelines.h"
#include "validation/WorkCopy.h"

namespace {

const std::string kDataRoot = DATAROOT_DIR;

// A cleaned work copy of the input in a scratch folder, which is also the
// working directory for the outputs.
class Scratch {
  public:
    explicit Scratch(const std::string& input) {
        char pattern[] = "/tmp/bench-entry-page-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        Compression compression;
        name_ = structure_name_of(input, &compression);
        if (work_.Create() && make_work_copy(input, compression, work_) == WorkCopyStatus::kOk) ok_ = true;
    }
    ~Scratch() {
        work_.Remove();
        if (dir_.empty()) return;
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }
    const std::string& work() const { return work_.name(); }

  private:
    std::filesystem::path dir_, old_;
    std::string name_;
    TempFile work_;
    bool ok_ = false;
};

bool ready(benchmark::State& state, std::string& input) {
    const char* value = std::getenv("VALIDATION_BENCH_CIF");
    if (value == nullptr || *value == '\0') {
        state.SkipWithError("VALIDATION_BENCH_CIF is not set");
        return false;
    }
    input = value;
    static const bool loaded = init_filter_library(kDataRoot.c_str()) != 0;
    if (!loaded) state.SkipWithError("the data root does not load");
    return loaded;
}

void BM_EntryPage(benchmark::State& state) {
    std::string input;
    if (!ready(state, input)) return;
    Scratch scratch(input);
    RunOptions options;
    options.data_root = kDataRoot;
    auto entry = scratch.ok() ? ReadEntry(kFormatCif, scratch.name(), scratch.work(), options) : nullptr;
    if (!entry) {
        state.SkipWithError(("cannot read " + input).c_str());
        return;
    }
    PrepareEntry(kFormatCif, *entry);
    for (auto _ : state) WriteEntryPage(*entry, "bench", 0);
    state.counters["page_bytes"] = static_cast<double>(std::filesystem::file_size("bench.html"));
}

void BM_FullRun(benchmark::State& state) {
    std::string input;
    if (!ready(state, input)) return;
    Scratch scratch(input);
    if (!scratch.ok()) {
        state.SkipWithError(("cannot read " + input).c_str());
        return;
    }
    RunOptions options;
    options.data_root = kDataRoot;
    for (auto _ : state) {
        auto entry = ReadEntry(kFormatCif, scratch.name(), scratch.work(), options);
        if (!entry) {
            state.SkipWithError(("cannot read " + input).c_str());
            break;
        }
        PrepareEntry(kFormatCif, *entry);
        std::string base_name;
        WriteOutputs(*entry, base_name, options);
        state.PauseTiming();
        entry.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_EntryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRun)->Unit(benchmark::kMillisecond)->Iterations(3);
