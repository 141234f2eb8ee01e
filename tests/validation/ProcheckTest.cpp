// The PROCHECK run against a stand-in for its scripts, installed into a
// temporary data root: it logs its argument vector, keeps a copy of the
// coordinate file, prints a report and leaves the nine work files behind.
// The coordinate file is read back with gemmi and compared with gemmi's own
// reading of the PDB lines the entry was built from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "../support/TempDir.h"
#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "refdata/DataRoot.h"
#include "validation/Procheck.h"

namespace {

// The nine extensions the script writes beside the coordinate file; expect_cleaned_up checks that
// none of them remains afterwards.
const char* const kWorkSuffixes[] = {".lan", ".nb", ".new", ".out", ".pln",
                                     ".rin", ".sco", ".sdh", ".sum"};

// Writes its own basename and then each argument, one per line, to argv.log. It copies the first
// argument to seen.PDB so the coordinates can be read after they are deleted, then writes the nine
// work files next to it. It prints one report line on stdout and one line on stderr, which the
// expected procheck.out does not contain. It exits with PROCHECK_STATUS, or 0 when that is unset.
const char kScript[] =
    "#!/bin/sh\n"
    "{ echo \"$(basename \"$0\")\"; for a in \"$@\"; do echo \"$a\"; done; } > argv.log\n"
    "cp \"$1\" seen.PDB\n"
    "base=\"${1%.PDB}\"\n"
    "for s in lan nb new out pln rin sco sdh sum; do echo x > \"$base.$s\"; done\n"
    "echo \"report on $1\"\n"
    "echo \"not in the report\" >&2\n"
    "exit ${PROCHECK_STATUS:-0}\n";

// Two residues of chain B: alternate locations, an insertion code and a
// four-character hydrogen name.
const char kProteinLines[] =
    "ATOM      1  N   ALA B1234      11.104   6.134  -6.504  1.00 10.00           N\n"
    "ATOM      2  CA AALA B1234      11.639   6.071  -5.147  0.50 11.00           C\n"
    "ATOM      3  CA BALA B1234      11.739   6.171  -5.247  0.50 12.00           C\n"
    "ATOM      4  C   ALA B1234      13.140   5.971  -5.160  1.00 10.00           C\n"
    "ATOM      5  O   ALA B1234      13.703   5.573  -6.180  1.00 10.00           O\n"
    "ATOM      6  N   THR B1234A     13.780   6.340  -4.050  1.00 10.00           N\n"
    "ATOM      7  CA  THR B1234A     15.230   6.290  -3.920  1.00 10.00           C\n"
    "ATOM      8  C   THR B1234A     15.700   7.600  -3.300  1.00 10.00           C\n"
    "ATOM      9  O   THR B1234A     15.000   8.600  -3.300  1.00 10.00           O\n"
    "ATOM     10 HG21 THR B1234A     16.000   5.000  -2.000  1.00 10.00           H\n";

// A nucleic-acid residue of chain C, used to show that such chains are left out of the
// coordinates.
const char kNucleicLines[] =
    "ATOM      1  P    DA C   1      20.000   6.000  -6.000  1.00 10.00           P\n"
    "ATOM      2  O3'  DA C   1      22.000   6.000  -6.000  1.00 10.00           O\n";

// gemmi's view of a PDB file: one line per atom, sorted.
std::string gemmi_atoms(const std::string& path) {
    // Prints one line per atom with model, chain, number with insertion code, residue, atom,
    // altloc, coordinates to three decimals, and occupancy and B to two. The lines are sorted, so
    // two files compare equal even if their atom order differs.
    const std::string program =
        "import gemmi, sys\n"
        "st = gemmi.read_structure(sys.argv[1])\n"
        "rows = []\n"
        "for m in st:\n"
        "    for ch in m:\n"
        "        for r in ch:\n"
        "            for a in r:\n"
        "                rows.append('%s %s %d%s %s %s %s %.3f %.3f %.3f %.2f %.2f' % (m.name, ch.name,\n"
        "                    r.seqid.num, r.seqid.icode, r.name, a.name, a.altloc, a.pos.x, a.pos.y,\n"
        "                    a.pos.z, a.occ, a.b_iso))\n"
        "print('\\n'.join(sorted(rows)))\n";
    // The output goes beside the input as path.atoms, and a nonzero status fails the calling test
    // without stopping it.
    const std::string out = path + ".atoms";
    int status = -1;
    run_csh_command({"/usr/bin/python3", "-c", program, path}, ChildOutput{out, false}, &status);
    EXPECT_EQ(status, 0) << path;
    return vt::read_file(out);
}

// Probes for gemmi by importing it, with its output sent to /dev/null; only the exit status
// matters.
bool gemmi_present() {
    int status = -1;
    run_csh_command({"/usr/bin/python3", "-c", "import gemmi"}, ChildOutput{"/dev/null", true}, &status);
    return status == 0;
}

// Points the global data_root at an empty temporary root, so the scripts exist only after
// install_scripts writes them. TearDown restores the root only if SetUp got far enough to save it,
// which it does not when SetUp skips. It also closes any error log a test left open.
class Procheck : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        if (!vt::filter_library_loaded()) GTEST_SKIP() << "no data root";
        saved_root_ = data_root;
        root_ = std::make_unique<TempDir>("procheck-root");
        data_root = root_->path();
    }
    void TearDown() override {
        if (!saved_root_.empty()) data_root = saved_root_;
        close_error_log();
        vt::ScratchDir::TearDown();
    }

    // Both the X-ray and the NMR script get the same text and mode 0755, since they are run
    // directly.
    void install_scripts() {
        for (const char* name : {"procheck/procheck1.scr", "procheck/procheck_nmr1.scr"}) {
            const std::string path = root_->write(name, kScript);
            ASSERT_EQ(chmod(path.c_str(), 0755), 0);
        }
    }

    // An entry with one model per text (PDB lines), its chains typed as
    // the readers type them.
    static std::unique_ptr<ValidationEntry> entry_of(const std::vector<std::string>& models) {
        // Builds entry 1TST with one model per text, numbered from 1; the model_test helpers parse
        // the PDB lines and type the chains.
        auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
        entry->SetEntryId("1TST");
        int number = 0;
        for (const std::string& lines : models) {
            Model* model = entry->AddModel();
            model->model_number = ++number;
            model_test::BuildModel(*model, model_test::ParsePdbResidues(lines), entry->reading_report,
                                   entry->unrecognized_names);
        }
        return entry;
    }

    std::vector<std::string> argv_log() {
        std::vector<std::string> lines;
        std::istringstream in(vt::read_file("argv.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // After a run, neither the coordinate file 1TST.PDB nor any of the nine work files may remain.
    void expect_cleaned_up() {
        EXPECT_FALSE(vt::fs::exists("1TST.PDB"));
        for (const char* suffix : kWorkSuffixes)
            EXPECT_FALSE(vt::fs::exists(std::string("1TST") + suffix)) << suffix;
    }

    std::string saved_root_;
    std::unique_ptr<TempDir> root_;
};

// With no scripts in the root, RunProcheck writes nothing at all; the scratch directory stays
// empty.
TEST_F(Procheck, NothingHappensWithoutTheScripts) {
    auto entry = entry_of({kProteinLines});
    RunProcheck(*entry, "1TST");
    EXPECT_EQ(entries(), std::set<std::string>{});
}

// A single model with the default method runs procheck1.scr with the coordinate file, the data
// root and "2.0". The script's stdout becomes procheck.out, without its stderr line.
TEST_F(Procheck, CrystalEntryRunsTheXrayScript) {
    install_scripts();
    auto entry = entry_of({kProteinLines});
    RunProcheck(*entry, "1TST");
    EXPECT_EQ(argv_log(), (std::vector<std::string>{"procheck1.scr", "1TST.PDB", data_root, "2.0"}));
    EXPECT_EQ(vt::read_file("procheck.out"), "report on 1TST.PDB\n");
    expect_cleaned_up();
}

// Two models select the NMR script, which gets no "2.0" argument. The coordinate file then opens
// with MODEL 1 and closes each model with ENDMDL before the next MODEL and the final END. A single
// model with method 4 also selects that script.
TEST_F(Procheck, SeveralModelsOrAnNmrEntryRunTheNmrScript) {
    install_scripts();
    {
        auto entry = entry_of({kProteinLines, kProteinLines});
        RunProcheck(*entry, "1TST");
        EXPECT_EQ(argv_log(), (std::vector<std::string>{"procheck_nmr1.scr", "1TST.PDB", data_root}));
        expect_cleaned_up();
        const std::string seen = vt::read_file("seen.PDB");
        EXPECT_EQ(seen.rfind("MODEL        1\n", 0), 0u) << seen;
        EXPECT_NE(seen.find("ENDMDL\nMODEL        2\n"), std::string::npos);
        EXPECT_NE(seen.find("ENDMDL\nEND\n"), std::string::npos);
    }
    // Cleared so that the second block reads only its own run's log.
    vt::fs::remove("argv.log");
    {
        auto entry = entry_of({kProteinLines});
        entry->SetMethod(4);
        RunProcheck(*entry, "1TST");
        EXPECT_EQ(argv_log().at(0), "procheck_nmr1.scr");
    }
}

// Protein and DNA share one model, yet only the ten protein atoms are written. Names keep the PDB
// column, so CA starts at column 14. Chain B, residue 1234, insertion code A and the
// four-character HG21 survive, with a TER and a final END. gemmi must then read the same atoms,
// altlocs, occupancies and B values as from the original lines.
TEST_F(Procheck, CoordinatesKeepEveryPdbColumn) {
    install_scripts();
    auto entry = entry_of({std::string(kProteinLines) + kNucleicLines});
    RunProcheck(*entry, "1TST");
    const std::string seen = vt::read_file("seen.PDB");
    std::vector<std::string> atoms;
    std::istringstream in(seen);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM", 0) == 0) atoms.push_back(line);
    ASSERT_EQ(atoms.size(), 10u) << seen;  // the DNA chain is left out
    for (const std::string& line : atoms) {
        const std::string name = line.substr(12, 4);
        if (name == " CA ") {
            EXPECT_EQ(line.substr(13, 3), "CA ");
        }
        EXPECT_EQ(line[21], 'B') << line;
        EXPECT_EQ(line.substr(22, 4), "1234") << line;
    }
    EXPECT_NE(seen.find("HG21 THR B1234A"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\nTER   "), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.size() - 4), "END\n");

    // The column checks above run anyway; only the gemmi comparison is skipped when the module is
    // absent.
    if (!gemmi_present()) GTEST_SKIP() << "python3-gemmi missing";
    const std::string input = vt::fs::absolute("input.pdb").string();
    vt::write_file(input, kProteinLines);
    const std::string ours = gemmi_atoms(vt::fs::absolute("seen.PDB").string());
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 10) << ours;
    EXPECT_EQ(ours, gemmi_atoms(input));
}

// An entry with only a nucleic-acid chain runs no script and leaves no report or coordinate file.
TEST_F(Procheck, NucleicAcidEntryRunsNothing) {
    install_scripts();
    auto entry = entry_of({kNucleicLines});
    RunProcheck(*entry, "1TST");
    EXPECT_FALSE(vt::fs::exists("argv.log"));
    EXPECT_FALSE(vt::fs::exists("procheck.out"));
    EXPECT_FALSE(vt::fs::exists("1TST.PDB"));
}

// The script exits with status 3. The report it printed is still kept, the error log records the
// exit status, and the work files are still removed. The variable is unset right after the run so
// later tests see the default status.
TEST_F(Procheck, FailingScriptIsLoggedAndItsReportKept) {
    install_scripts();
    ASSERT_EQ(setenv("PROCHECK_STATUS", "3", 1), 0);
    open_error_log("validation", "errors.log");
    auto entry = entry_of({kProteinLines});
    RunProcheck(*entry, "1TST");
    unsetenv("PROCHECK_STATUS");
    close_error_log();
    EXPECT_EQ(vt::read_file("procheck.out"), "report on 1TST.PDB\n");
    EXPECT_NE(vt::read_file("errors.log").find("exit status 3"), std::string::npos)
        << vt::read_file("errors.log");
    expect_cleaned_up();
}

// The coordinates and the report are made afresh: links at their names are
// replaced, not written through; coordinates or a report that cannot be made
// are a lost output, and the script is not run for nothing.
TEST_F(Procheck, ItsFilesReplaceWhatStandsAtTheirNames) {
    // Symlinks at the coordinate and report names point at a file outside. After the run the
    // outside file is unchanged, procheck.out is a regular file, the script saw written
    // coordinates, and no output failure is counted.
    install_scripts();
    const std::string outside = (dir_ / "precious").string();
    vt::write_file(outside, "kept\n");
    vt::fs::create_symlink(outside, "1TST.PDB");
    vt::fs::create_symlink(outside, "procheck.out");
    auto entry = entry_of({kProteinLines});
    reset_output_failures();
    RunProcheck(*entry, "1TST");
    EXPECT_EQ(vt::read_file(outside), "kept\n");
    EXPECT_TRUE(vt::fs::is_regular_file(vt::fs::symlink_status("procheck.out")));
    EXPECT_EQ(vt::read_file("procheck.out"), "report on 1TST.PDB\n");
    EXPECT_NE(vt::read_file("seen.PDB").find("ATOM  "), std::string::npos);
    EXPECT_EQ(output_failure_count(), 0);
    expect_cleaned_up();

    vt::fs::remove("procheck.out");
    vt::fs::remove("argv.log");
    // A directory at either name makes that file impossible to create. This counts exactly one
    // output failure, the script does not run (no argv.log), and the directory is left in place.
    for (const char* folder : {"procheck.out", "1TST.PDB"}) {
        SCOPED_TRACE(folder);
        vt::fs::create_directory(folder);
        reset_output_failures();
        RunProcheck(*entry, "1TST");
        EXPECT_EQ(output_failure_count(), 1);
        EXPECT_FALSE(vt::fs::exists("argv.log"));
        EXPECT_TRUE(vt::fs::is_directory(folder));
        vt::fs::remove(folder);
        expect_cleaned_up();
    }
}

}  // namespace
