// Text input into the structure model, and the residue-to-component
// matching that the readers run on every non-standard residue.
//
// BM_ReadPdbText reads a PDB file made by repeating the models of the
// biopython NMR entry 2BEG (bytes per second = input speed). The matching
// benchmarks build thousands of residues of one ligand with two names
// exchanged, and of a deoxynucleotide named in the modern style, and match
// each to its component (time per residue).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorLog.h"
#include "core/ShellCommand.h"
#include "model/AnalysisSteps.h"
#include "model/ValidationEntry.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

// The entry is gzip-compressed; if it cannot be decompressed, repeated_models returns an empty
// string.
const char kEntry[] = "/usr/share/doc/python-biopython-doc/Tests/PDB/2BEG.pdb.gz";

bool library_ready() {
    // The static lambda runs once per process, so later calls return the first result; success
    // means init_filter_library returned 1.
    static const bool ready = [] {
        const char* root = std::getenv("VORNROOT");
        return init_filter_library(root != nullptr ? root : DATAROOT_DIR) == 1;
    }();
    return ready;
}

// The entry's header, then its model repeated under new MODEL numbers
// until the text holds `bytes`.
std::string repeated_models(size_t bytes) {
    char path[] = "/tmp/bench-text-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return std::string();
    // Only the path is needed: the gzip command writes there, and the text is read back and the
    // file unlinked.
    close(fd);
    run_csh_command({"gzip", "-dc", "--", kEntry}, ChildOutput{path, false});
    std::ifstream in(path);
    std::stringstream whole;
    whole << in.rdbuf();
    unlink(path);
    std::string header;
    std::string model;
    std::string line;
    // State 0 collects header lines before the first MODEL line, 1 collects the lines inside a
    // model, and 2 drops lines after ENDMDL until the next MODEL; every block's lines are appended
    // to `model`, without the MODEL and ENDMDL lines.
    int state = 0;
    while (std::getline(whole, line)) {
        if (line.rfind("MODEL", 0) == 0) {
            state = 1;
        } else if (line.rfind("ENDMDL", 0) == 0) {
            state = 2;
        } else if (state == 0) {
            header += line + "\n";
        } else if (state == 1) {
            model += line + "\n";
        }
    }
    // Without model lines the caller reports the package as not installed.
    if (model.empty()) return std::string();
    std::string text = header;
    // Whole blocks are appended until the size reaches `bytes`, so the text can overshoot by up to
    // one block; "%4d" right-aligns the serial after "MODEL" and five spaces.
    for (int n = 1; text.size() < bytes; ++n) {
        char head[32];
        std::snprintf(head, sizeof head, "MODEL     %4d\n", n);
        text += head + model + "ENDMDL\n";
    }
    return text + "END\n";
}

void BM_ReadPdbText(benchmark::State& state) {
    if (!library_ready()) {
        state.SkipWithError("the data root does not load");
        return;
    }
    // An argument of 20 gives 20 << 20 = 20971520 bytes.
    const std::string text = repeated_models(static_cast<size_t>(state.range(0)) << 20);
    if (text.empty()) {
        state.SkipWithError("python-biopython-doc is not installed");
        return;
    }
    char path[] = "/tmp/bench-pdb-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("no scratch file");
        return;
    }
    close(fd);
    int atoms = 0;
    for (auto _ : state) {
        // Each iteration builds a fresh entry and reads the whole scratch file, so file reading is
        // inside the timed region.
        ValidationEntry entry(record_token_count, jrnl_token_count);
        entry.SetName("BIG.pdb");
        entry.SetInputFile(path);
        entry.ReadTextFile(2, 0);
        atoms = entry.CountAtoms();
        benchmark::DoNotOptimize(atoms);
    }
    unlink(path);
    // Bytes processed is iterations times the text size, so the reported rate is the input speed;
    // the atoms counter keeps the last iteration's count.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["atoms"] = atoms;
}
BENCHMARK(BM_ReadPdbText)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Residues of a component at its own coordinates, heavy atoms only, with
// each name passed through `rename`.
template <class Rename>
std::vector<std::unique_ptr<Residue>> residues_of(const char* id, int count, Rename rename) {
    std::vector<std::unique_ptr<Residue>> residues;
    // An unknown component gives an empty vector, which match_many reports as a skipped benchmark.
    const ChemComponent* component = find_component(id);
    if (component == nullptr) return residues;
    std::string report;
    for (int r = 0; r < count; ++r) {
        auto residue = std::make_unique<Residue>();
        residue->SetName(id);
        residue->SetNumber(r + 1);
        for (int i = 0; i < component->atomCount; ++i) {
            const ComponentAtom* source = component->GetAtom(i);
            // Hydrogen atoms are left out, so only heavy atoms are matched.
            if (source->hydrogen) continue;
            const std::string name = rename(source->name);
            auto atom = std::make_unique<Atom>();
            atom->SetLabelAtomId(name.c_str());
            atom->SetAuthAtomId(name.c_str());
            atom->SetLabelCompId(id);
            atom->SetAuthCompId(id);
            atom->SetLabelAsymId("A");
            atom->SetAuthAsymId("A");
            atom->SetAuthSeqId(r + 1);
            // Each residue is moved 20 units further along x, so copies of the same component do
            // not overlap.
            atom->SetCoord(std::atof(source->x.c_str()) + r * 20, std::atof(source->y.c_str()),
                           std::atof(source->z.c_str()));
            residue->AddAtom(std::move(atom), report);
        }
        residues.push_back(std::move(residue));
    }
    return residues;
}

template <class Rename>
void match_many(benchmark::State& state, const char* id, Rename rename) {
    if (!library_ready()) {
        state.SkipWithError("the data root does not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::string report;
    for (auto _ : state) {
        // A fresh set of residues is built each iteration with timing paused, so only the matching
        // is timed.
        state.PauseTiming();
        auto residues = residues_of(id, count, rename);
        state.ResumeTiming();
        if (residues.empty()) {
            state.SkipWithError("the component is not in the dictionary");
            return;
        }
        // One report string is passed to every call, across all residues and iterations.
        for (auto& residue : residues) match_residue_to_component(*residue, report);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_MatchShuffledLigand(benchmark::State& state) {
    match_many(state, "ATP", [](const std::string& name) {
        // PA and PG swap names, so two atoms of each residue carry each other's names.
        if (name == "PA") return std::string("PG");
        if (name == "PG") return std::string("PA");
        return name;
    });
}
BENCHMARK(BM_MatchShuffledLigand)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_MatchModernNucleotide(benchmark::State& state) {
    // The name is taken by value because it is edited: "*" becomes a prime, so "C1*" becomes
    // "C1'", and O1P and O2P become OP1 and OP2.
    match_many(state, "DA", [](std::string name) {
        for (char& c : name) {
            if (c == '*') c = '\'';
        }
        if (name == "O1P") return std::string("OP1");
        if (name == "O2P") return std::string("OP2");
        return name;
    });
}
BENCHMARK(BM_MatchModernNucleotide)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_MatchWellNamedLigand(benchmark::State& state) {
    // The names pass unchanged, giving the time for residues whose names already match.
    match_many(state, "ATP", [](const std::string& name) { return name; });
}
BENCHMARK(BM_MatchWellNamedLigand)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
