// The letter's contact step (FindCloseContacts) alone, on entries read
// once: each file named in CONTACTS_BENCH_FILES (blank-separated; ".cif"
// files as mmCIF, others as PDB) becomes one benchmark. Reports the atoms
// of the first model and the records of the five lists. bench/contacts.sh
// makes the inputs and runs gemmi on the same files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/CloseContacts.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"
#include "refdata/DataRoot.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

const char* Root() {
    const char* env = std::getenv("VORNROOT");
    return env != nullptr ? env : DATAROOT_DIR;
}

std::unique_ptr<ValidationEntry> Read(const std::string& path) {
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    entry->SetName("BENCH");
    entry->SetInputFile(path.c_str());
    // Only a name ending in ".cif" is read as mmCIF: "x.cif" does, while "x.cif.gz" and "x.pdb" go
    // to the PDB reader.
    const bool cif = path.size() > 4 && path.compare(path.size() - 4, 4, ".cif") == 0;
    int coordinates = 0;
    int read = 0;
    if (cif) {
        entry->SetFormat(kInputMmcif);
        read = entry->ReadMmcifFile(&coordinates, 0, 0, 0, 0, 1);
    } else {
        entry->SetFormat(kInputPdb);
        read = entry->ReadTextFile(2, 0);
    }
    // Null when the read fails or gives no model, so the caller can take models.front().
    return read != 0 && entry->ModelCount() > 0 ? std::move(entry) : nullptr;
}

void BM_ContactStep(benchmark::State& state, const std::string& path) {
    // Loaded once per process; a failure is kept for every later file.
    static const bool loaded = init_filter_library(Root()) != 0;
    if (!loaded) {
        state.SkipWithError("the filter library does not load");
        return;
    }
    // data_root is set again for each file before the read.
    data_root = Root();
    std::unique_ptr<ValidationEntry> entry = Read(path);
    if (!entry) {
        state.SkipWithError("the file does not read");
        return;
    }
    const int flag = entry->method == 4 ? 0 : 1;
    // Only FindCloseContacts is timed, with a 3.5 cutoff, on the one entry read above.
    for (auto _ : state) FindCloseContacts(*entry, 3.5, flag);
    long records = 0;
    // Records are summed over the lists left by the last call.
    for (const auto& list : entry->contacts) records += static_cast<long>(list.size());
    int atoms = 0;
    Model& model = *entry->models.front();
    // Atoms of the first model only, walked chain by chain.
    for (Chain* c = model.GetFirstChain(); c != nullptr; c = model.GetNextChain())
        for (Residue* r = c->GetFirstResidue(); r != nullptr; r = c->GetNextResidue())
            for (Atom* a = r->GetFirstAtom(); a != nullptr; a = r->GetNextAtom()) ++atoms;
    state.counters["atoms"] = atoms;
    // Zero when the entry has no crystal record.
    state.counters["operators"] = entry->crystal ? entry->crystal->OperatorCount() : 0;
    state.counters["records"] = static_cast<double>(records);
}

// Runs during static initialization, so the benchmarks exist before main starts; the paths are
// split on whitespace.
const int kRegistered = [] {
    const char* env = std::getenv("CONTACTS_BENCH_FILES");
    std::istringstream files(env != nullptr ? env : "");
    for (std::string path; files >> path;) {
        // rfind gives npos for a path with no slash, and npos + 1 is 0, so the whole path becomes
        // the name.
        const std::string name = "ContactStep/" + path.substr(path.rfind('/') + 1);
        benchmark::RegisterBenchmark(name.c_str(), BM_ContactStep, path)->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    return 0;
}();

}  // namespace
