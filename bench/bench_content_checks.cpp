// The letter's content checks and residue sections against the whole
// `validation -l` run they belong to, and their growth with the entry.
//
// BM_Run/<entry>: a whole -l run in process (reading, the steps after
// reading, the letter with its checks). BM_Checks/<entry>: the share of it
// that is the residue sections (MISSING RESIDUES, MISSING ATOMS, EXTRA
// ATOMS) and CheckEntryContents; the counter `share_pct` is that time as a
// percentage of BM_Run's (run BM_Run first, as registered).
// BM_Scaling/<residues>: the same checks on a built entry of that many
// residues (ten-residue ALA to TRP chains of 500 residues, one HELIX record
// per ten residues, one MISRES record per fifty), so 10x the residues
// should cost about 10x the time (`ns_per_residue` stays flat).
//
// Inputs: VALIDATION_BENCH_PDB (default: 2XHE of python-biopython-doc) and
// VALIDATION_BENCH_CIF (an mmCIF entry; skipped when unset); plain or .gz.
// bench/validation_run.sh makes the 20 MB mmCIF entry and runs this.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "model/ValidationEntry.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "validation/ContentChecks.h"
#include "validation/OutputStage.h"
#include "validation/Pipelines.h"
#include "validation/ResidueReferences.h"
#include "validation/ResidueSections.h"
#include "validation/WorkCopy.h"

namespace {

const std::string kDataRoot = DATAROOT_DIR;
// Per-run seconds of each whole-run benchmark, keyed by its label ("pdb" or "mmcif"); the checks
// benchmark of the same label divides by it, so BM_Run must run first in the same process.
std::map<std::string, double> run_seconds;  // per entry, from BM_Run

// Loads the filter library and completes the residue reference table once; a failure is remembered
// and not retried.
bool load_reference_data() {
    static const bool loaded = [] {
        if (init_filter_library(kDataRoot.c_str()) == 0) return false;
        complete_residue_reference_table();
        return true;
    }();
    return loaded;
}

// An unset variable gives the fallback; the mmCIF benchmarks pass an empty fallback, which
// entry_steps skips.
std::string input_of(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr ? value : fallback;
}

// A scratch working directory holding the cleaned work copy.
class Scratch {
  public:
    // On a failed mkdtemp, dir_ stays empty and ok_ false, and the working directory is left as it
    // was; otherwise the process moves into the folder before the work copy is made.
    explicit Scratch(const std::string& input) {
        char pattern[] = "/tmp/bench-content-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        Compression compression;
        name_ = structure_name_of(input, &compression);
        ok_ = work_.Create() && make_work_copy(input, compression, work_) == WorkCopyStatus::kOk;
    }
    // Removes the work copy first, while the scratch folder is still current, then goes back to
    // the old directory and deletes the folder.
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

// An empty template: each section reads nothing from it.
struct NullTemplate {
    // Declared before tmpl, so it is opened before tmpl is built from it; members initialize in
    // declaration order.
    FILE* in = std::fopen("/dev/null", "r");
    LetterTemplate tmpl{in};
    ~NullTemplate() {
        if (in != nullptr) std::fclose(in);
    }
};

// Runs the three residue sections and then CheckEntryContents, all writing to letter, with a fresh
// empty template each call.
void run_checks(ValidationEntry& entry, FILE* letter) {
    NullTemplate blank;
    PrintResidueReport(&entry, kMissingResidues, blank.tmpl, letter, "MISSING RESIDUES");
    PrintResidueReport(&entry, kMissingAtoms, blank.tmpl, letter, "MISSING ATOMS");
    PrintResidueReport(&entry, kExtraAtoms, blank.tmpl, letter, "EXTRA ATOMS");
    CheckEntryContents(entry, letter, kResidueReferenceRows, residue_reference_records, kFeatureReferenceRows,
                       feature_references, 1, 0);
}

// whole_run times reading, PrepareEntry and WriteOutputs; otherwise the reading and preparing run
// paused and only run_checks is timed. Either way total adds the timed part by a steady clock for
// the counters below.
void entry_steps(benchmark::State& state, const std::string& label, const char* variable, const char* fallback,
                 int format, bool whole_run) {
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
    double total = 0;
    for (auto _ : state) {
        if (whole_run) {
            // Measured by hand as well, since share_pct needs the seconds.
            const auto start = std::chrono::steady_clock::now();
            std::unique_ptr<ValidationEntry> entry = ReadEntry(format, scratch.name(), scratch.work(), options);
            if (!entry) {
                state.SkipWithError("cannot read the entry");
                break;
            }
            PrepareEntry(format, *entry);
            std::string base_name;
            WriteOutputs(*entry, base_name, options);
            // Freeing the entry falls inside this run's time.
            entry.reset();
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } else {
            state.PauseTiming();
            // Reading again each iteration gives run_checks an entry fresh from PrepareEntry every
            // time.
            std::unique_ptr<ValidationEntry> entry = ReadEntry(format, scratch.name(), scratch.work(), options);
            if (!entry) {
                state.SkipWithError("cannot read the entry");
                break;
            }
            PrepareEntry(format, *entry);
            // The letter is written to the null device.
            FILE* letter = std::fopen("/dev/null", "w");
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            run_checks(*entry, letter);
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            std::fclose(letter);
            entry.reset();
            state.ResumeTiming();
        }
    }
    // Seconds per iteration, the same measure for both modes.
    const double per_run = total / static_cast<double>(state.iterations());
    if (whole_run) {
        run_seconds[label] = per_run;
    } else if (run_seconds.count(label) != 0 && run_seconds[label] > 0) {
        state.counters["share_pct"] = 100.0 * per_run / run_seconds[label];
    }
    // Milliseconds per iteration.
    state.counters["ms"] = per_run * 1000.0;
}

// The PDB input falls back to a file of the biopython docs package.
void BM_Run_pdb(benchmark::State& state) {
    entry_steps(state, "pdb", "VALIDATION_BENCH_PDB", "/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz",
                kFormatPdb, true);
}
void BM_Checks_pdb(benchmark::State& state) {
    entry_steps(state, "pdb", "VALIDATION_BENCH_PDB", "/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz",
                kFormatPdb, false);
}
// With VALIDATION_BENCH_CIF unset the input is empty and the benchmark skips.
void BM_Run_mmcif(benchmark::State& state) {
    entry_steps(state, "mmcif", "VALIDATION_BENCH_CIF", "", kFormatCif, true);
}
void BM_Checks_mmcif(benchmark::State& state) {
    entry_steps(state, "mmcif", "VALIDATION_BENCH_CIF", "", kFormatCif, false);
}

// Ten residue kinds with their heavy atoms, laid along x.
const char* const kKinds[] = {"ALA", "GLY", "SER", "CYS", "VAL", "THR", "LEU", "ASP", "LYS", "TRP"};

// Builds chains of 500 residues named C0, C1 and so on, the last one shorter when residues is not
// a multiple of 500; e.g. 5000 gives C0 to C9. Residues are numbered from 1 in each chain and
// cycle through kKinds.
std::unique_ptr<ValidationEntry> built_entry(int residues) {
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    entry->SetName("BENCH");
    entry->SetFormat(kInputPdb);
    entry->method = 2;
    Model& model = *entry->AddModel();
    // A negative index here means no HELIX records are added.
    const int helix = get_token_index("HELIX");
    std::string report;
    constexpr int kChainLength = 500;
    for (int start = 0, c = 0; start < residues; start += kChainLength, ++c) {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        chain->chain_number = c;
        chain->label_asym_id = chain->auth_asym_id = "C" + std::to_string(c);
        for (int i = 0; i < kChainLength && start + i < residues; ++i) {
            const char* name = kKinds[i % 10];
            auto residue = std::make_unique<Residue>();
            residue->SetName(name);
            residue->SetNumber(i + 1);
            residue->SetAuthNumber(i + 1);
            const ChemComponent* component = find_component(name);
            // Heavy atoms of the component's definition; hydrogens and OXT are left out, and a
            // name with no component gets no atoms.
            for (int a = 0; component != nullptr && a < component->atomCount; ++a) {
                const ComponentAtom* atom = component->GetAtom(a);
                if (atom->hydrogen != 0 || atom->name == "OXT") continue;
                auto made = std::make_unique<Atom>();
                made->SetLabelAtomId(atom->name.c_str());
                made->SetAuthAtomId(atom->name.c_str());
                made->SetLabelCompId(name);
                made->SetAuthCompId(name);
                made->SetLabelAsymId(chain->label_asym_id.c_str());
                made->SetAuthAsymId(chain->auth_asym_id.c_str());
                made->SetLabelSeqId(i + 1);
                made->SetAuthSeqId(i + 1);
                made->SetTypeSymbol(atom->element.c_str());
                made->SetOccupancy(1.0f);
                // Atoms of a residue are spread along x, y and z; chains sit 20 apart on y.
                // Residue i = 2, atom a = 1 of chain 0 goes to (7.9, 0, 0.2).
                made->SetCoord(i * 3.8 + a * 0.3, c * 20.0, a * 0.2);
                residue->AddAtom(std::move(made), report);
            }
            chain->AddResidue(std::move(residue));
            // A HELIX record at residues 1, 11, 21 and so on, from this residue to GLY at the next
            // number in the same chain; 5000 residues give 500 records.
            if (i % 10 == 0 && helix >= 0) {
                TextRecord* record = entry->Records(helix)->Append(record_tokens[helix]);
                record_set_field(record, name, 3);
                record_set_field(record, chain->auth_asym_id.c_str(), 4);
                record_set_field(record, std::to_string(i + 1).c_str(), 5);
                record_set_field(record, "GLY", 7);
                record_set_field(record, chain->auth_asym_id.c_str(), 8);
                record_set_field(record, std::to_string(i + 2).c_str(), 9);
            }
            // A MISRES record (MET, number 0) at residues 1, 51, 101 and so on, stored under
            // kind_MISRES - 1; 5000 residues give 100.
            if (i % 50 == 0 && kind_MISRES > 0) {
                TextRecord* record = entry->Records(kind_MISRES - 1)->Append(record_tokens[kind_MISRES - 1]);
                record_set_field(record, chain->auth_asym_id.c_str(), 3);
                record_set_field(record, "MET", 4);
                record_set_field(record, "0", 5);
            }
        }
        model.AddChain(std::move(chain));
    }
    return entry;
}

// Each iteration builds a new entry paused and times only run_checks on it.
void BM_Scaling(benchmark::State& state) {
    if (!load_reference_data()) {
        state.SkipWithError("the data root does not load");
        return;
    }
    const int residues = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ValidationEntry> entry = built_entry(residues);
        FILE* letter = std::fopen("/dev/null", "w");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        run_checks(*entry, letter);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        std::fclose(letter);
        entry.reset();
        state.ResumeTiming();
    }
    // Nanoseconds per residue per iteration: 10 iterations of 5000 residues in 0.5 s give 0.5e9 /
    // 50000 = 10000.
    state.counters["ns_per_residue"] = total * 1e9 / (static_cast<double>(state.iterations()) * residues);
}

}  // namespace

// Registered before BM_Checks_pdb so that run_seconds holds the whole run when the checks run; the
// iteration counts are fixed.
BENCHMARK(BM_Run_pdb)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Checks_pdb)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Run_mmcif)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Checks_mmcif)->Unit(benchmark::kMillisecond)->Iterations(2);
// No fixed iteration count here; the library chooses it per size.
BENCHMARK(BM_Scaling)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
