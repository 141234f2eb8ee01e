// Dictionary compliance of a large mmCIF entry (the letter's check against
// the data root's mmcif_xray.odb, atom_site included).
//
//   BM_Compliance: the check alone, on a file parsed once;
//   BM_ParseAndCompliance: the parse of the file and the check.
//
// COMPLIANCE_BENCH_FILE names the input (bench/compliance.sh makes the 20 MB
// entry of the mmCIF-input benchmark); VORNROOT the data root, else the
// build's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "cif/CifFileObj.h"
#include "cif/DICFileObj.h"
#include "validation/DictionaryCompliance.h"

namespace {

const char* Root() {
    const char* env = std::getenv("VORNROOT");
    return env != nullptr ? env : DATAROOT_DIR;
}

const char* Input() {
    const char* env = std::getenv("COMPLIANCE_BENCH_FILE");
    return env != nullptr ? env : "";
}

DICFileObj& Dictionary() {
    static std::unique_ptr<DICFileObj> dictionary = [] {
        const std::string path = std::string(Root()) + "/data/binary/mmcif_xray.odb";
        auto d = std::make_unique<DICFileObj>(path.c_str(), 1, 80, "?", nullptr);
        d->Init();
        return d;
    }();
    return *dictionary;
}

std::unique_ptr<CifFileObj> Parse() {
    auto file = std::make_unique<CifFileObj>("bench.odb", 2);
    char* messages = nullptr;
    file->ParseCif(Input(), &messages);
    delete[] messages;
    return file;
}

void BM_Compliance(benchmark::State& state) {
    auto file = Parse();
    size_t lines = 0;
    for (auto _ : state) {
        std::ostringstream out;
        int dates = 0;
        CheckItemsAgainstDictionary(*file, Dictionary(), out, 0, dates);
        lines = static_cast<size_t>(std::count(out.view().begin(), out.view().end(), '\n'));
    }
    state.counters["findings"] = static_cast<double>(lines);
}
BENCHMARK(BM_Compliance)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseAndCompliance(benchmark::State& state) {
    for (auto _ : state) {
        auto file = Parse();
        std::ostringstream out;
        int dates = 0;
        CheckItemsAgainstDictionary(*file, Dictionary(), out, 0, dates);
        benchmark::DoNotOptimize(out.view().size());
    }
}
BENCHMARK(BM_ParseAndCompliance)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
