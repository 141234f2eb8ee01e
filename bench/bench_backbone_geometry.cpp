// The backbone-geometry step alone (ComputeBackboneGeometry) on mmCIF
// entries of growing size: each iteration reads a fresh entry and runs the
// steps after reading untimed, then times the geometry step. Counters: the
// residues measured, the records made and the time per residue (seconds,
// with an SI prefix), which stays flat when the step is linear in residues.
//
// Inputs: GEOMETRY_BENCH_FILES, mmCIF files separated by ":" (made by
// bench/geometry_step.sh).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/BackboneGeometry.h"
#include "model/ValidationEntry.h"
#include "refdata/FilterLibrary.h"
#include "validation/Pipelines.h"
#include "validation/WorkCopy.h"

namespace {

// The data root is fixed at build time; the filter library load and each RunOptions both take it.
const std::string kDataRoot = DATAROOT_DIR;

// Sums OrderedResidueCount over each model's chains in their order, so an entry of several models
// counts each model's residues.
int count_residues(ValidationEntry& entry) {
    int residues = 0;
    for (auto& model : entry.models) {
        for (int c = 0; c < model->OrderedChainCount(); ++c) residues += model->ChainAtOrder(c)->OrderedResidueCount();
    }
    return residues;
}

void BM_BackboneGeometry(benchmark::State& state, const std::string& input) {
    // Loads once per process, on the first registered file; a failed load is kept, so every later
    // file is skipped too rather than retried.
    static const bool loaded = init_filter_library(kDataRoot.c_str()) != 0;
    if (!loaded) {
        state.SkipWithError("the data root does not load");
        return;
    }
    // mkdtemp rewrites the XXXXXX in place, so pattern then names the folder it made, which the
    // chdir and the final removal both use.
    char pattern[] = "/tmp/bench-geometry-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    // Kept so that the process leaves the scratch folder before remove_all deletes it.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    {
        Compression compression;
        const std::string name = structure_name_of(input, &compression);
        TempFile work;
        if (!work.Create() || make_work_copy(input, compression, work) != WorkCopyStatus::kOk) {
            state.SkipWithError(("cannot copy " + input).c_str());
        } else {
            RunOptions options;
            options.data_root = kDataRoot;
            options.letter_only = true;
            double residues = 0, records = 0;
            for (auto _ : state) {
                // Reading and PrepareEntry run paused, so only ComputeBackboneGeometry is timed;
                // each iteration gets a fresh entry.
                state.PauseTiming();
                auto entry = ReadEntry(kFormatCif, name, work.name(), options);
                if (!entry) {
                    state.SkipWithError(("cannot read " + input).c_str());
                    // The loop must be left after SkipWithError; entry is null here, so nothing
                    // below may run.
                    break;
                }
                PrepareEntry(kFormatCif, *entry);
                residues = count_residues(*entry);
                state.ResumeTiming();
                ComputeBackboneGeometry(*entry);
                state.PauseTiming();
                records = static_cast<double>(entry->bond_deviations.size() + entry->angle_deviations.size() +
                                              entry->four_atom_values.size());
                entry.reset();
                state.ResumeTiming();
            }
            state.counters["residues"] = residues;
            state.counters["records"] = records;
            // kIsIterationInvariantRate multiplies by the iterations and divides by the time;
            // kInvert turns that into seconds per residue. For 20000 residues, 3 iterations and
            // 0.6 s: 100000 residues per second, shown as 10 µs.
            state.counters["time_per_residue"] =
                benchmark::Counter(residues, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        }
        work.Remove();
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(pattern);
}

}  // namespace

int main(int argc, char** argv) {
    const char* files = std::getenv("GEOMETRY_BENCH_FILES");
    std::stringstream list(files != nullptr ? files : "");
    for (std::string file; std::getline(list, file, ':');) {
        // Empty pieces, as from "a::b" or a trailing colon, are skipped; an unset variable
        // registers no benchmark at all.
        if (file.empty()) continue;
        // The name keeps only the file name, so two paths ending in the same name give the same
        // benchmark name.
        benchmark::RegisterBenchmark(("BM_BackboneGeometry/" + std::filesystem::path(file).filename().string()).c_str(),
                                     BM_BackboneGeometry, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
