// One `validation -l` run in steps: the start-up (reference data loaded and
// released), then for a PDB and an mmCIF entry the reading, the steps after
// reading and the letter. Each step's counters give the live heap after it
// (heap_MB) and the process's peak resident size so far (peak_rss_MB); the
// steps of one entry run in order, so the peak grows step by step.
//
// Inputs: VALIDATION_BENCH_PDB (default: 2XHE of python-biopython-doc) and
// VALIDATION_BENCH_CIF (an mmCIF entry; skipped when unset). Plain or .gz.
// bench/validation_run.sh makes a 20 MB mmCIF entry and runs this.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/ValidationEntry.h"
#include "refdata/FilterLibrary.h"
#include "validation/OutputStage.h"
#include "validation/Pipelines.h"
#include "validation/WorkCopy.h"

namespace {

const std::string kDataRoot = DATAROOT_DIR;

std::string input_of(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr ? value : fallback;
}

void set_memory_counters(benchmark::State& state) {
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_MB"] = static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool load_reference_data() {
    static const bool loaded = init_filter_library(kDataRoot.c_str()) != 0;
    return loaded;
}

// A cleaned work copy of the input in a scratch folder, which is also the
// working directory for the letter.
class Scratch {
  public:
    explicit Scratch(const std::string& input) {
        char pattern[] = "/tmp/bench-validation-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        Compression compression;
        name_ = structure_name_of(input, &compression);
        if (work_.Create() && make_work_copy(input, compression, work_) == WorkCopyStatus::kOk)
            ok_ = true;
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

void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        if (init_filter_library(kDataRoot.c_str()) == 0) {
            state.SkipWithError("the data root does not load");
            break;
        }
        free_filter_library();
    }
    set_memory_counters(state);
}

// Step 0 reads, 1 also runs the steps after reading, 2 also writes the
// letter; only the last step is timed.
void run_steps(benchmark::State& state, const char* variable, const char* fallback, int format) {
    const std::string input = input_of(variable, fallback);
    if (input.empty()) {
        state.SkipWithError("no input given");
        return;
    }
    if (!load_reference_data()) {
        state.SkipWithError("the data root does not load");
        return;
    }
    Scratch scratch(input);
    if (!scratch.ok()) {
        state.SkipWithError(("cannot read " + input).c_str());
        return;
    }
    RunOptions options;
    options.data_root = kDataRoot;
    options.letter_only = true;
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ValidationEntry> entry;
        if (step > 0) {
            entry = ReadEntry(format, scratch.name(), scratch.work(), options);
            if (entry && step > 1) PrepareEntry(format, *entry);
        }
        state.ResumeTiming();
        if (step == 0) entry = ReadEntry(format, scratch.name(), scratch.work(), options);
        if (!entry) {
            state.SkipWithError(("cannot read " + input).c_str());
            break;
        }
        if (step == 1) PrepareEntry(format, *entry);
        if (step == 2) {
            std::string base_name;
            WriteOutputs(*entry, base_name, options);
        }
        state.PauseTiming();
        set_memory_counters(state);
        entry.reset();
        state.ResumeTiming();
    }
}

void BM_Pdb(benchmark::State& state) {
    run_steps(state, "VALIDATION_BENCH_PDB",
              "/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz", kFormatPdb);
}

void BM_Mmcif(benchmark::State& state) {
    run_steps(state, "VALIDATION_BENCH_CIF", "", kFormatCif);
}

void steps(benchmark::internal::Benchmark* b) {
    b->ArgName("step")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdb)->Apply(steps);
BENCHMARK(BM_Mmcif)->Apply(steps)->Iterations(3);
