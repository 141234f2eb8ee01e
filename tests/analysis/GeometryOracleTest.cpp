// The geometry step on real entries, its observed values checked by an
// independent program: `structdump --geometry` runs on biopython's 2XHE
// (protein) and 1LCD (protein and DNA), and Debian's gemmi (Python module)
// measures the same atoms (tests/analysis/geometry_oracle.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ScopedWorkDir.h"
#include "core/ShellCommand.h"

namespace {

const std::string kPython = "/usr/bin/python3";
// The oracle script is found one directory up from the test data directory, in tests/analysis.
const std::string kOracle = std::string(TEST_DATA_DIR) + "/../analysis/geometry_oracle.py";

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Decompresses a gzipped entry into the file "plain" inside a scratch directory and returns its
// text. If gzip fails, it returns an empty string, which check_entry's first assertion rejects.
std::string entry_text(const std::string& name) {
    ScopedWorkDir scratch("oracle-unzip");
    int status = -1;
    // The "--" stops gzip from reading a file name that starts with "-" as an option.
    run_csh_command({"gzip", "-dc", "--", std::string(TEST_DATA_DIR) + "/entries/" + name}, ChildOutput{"plain"},
                    &status);
    return status == 0 ? read_text("plain") : std::string();
}

bool gemmi_available() {
    int status = -1;
    // Only the exit status of importing the module matters; the output is thrown away.
    run_csh_command({kPython, "-c", "import gemmi"}, ChildOutput{"/dev/null", true}, &status);
    return status == 0;
}

// The system's own nucleotide spelling: residue "A" for "DA", "*" for the
// prime, O1P/O2P, and C5M for thymine's methyl.
std::string with_classic_nucleotide_names(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const bool coordinate = line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0;
        // Only ATOM and HETATM lines longer than 20 characters are rewritten, so substr(20) below
        // always has a valid start. Residue names sit in columns 17-19, and atom names in columns
        // 12-15.
        if (coordinate && line.size() > 20) {
            const std::string residue = line.substr(17, 3);
            if (residue == " DA" || residue == " DC" || residue == " DG" || residue == " DT") {
                std::string name = line.substr(12, 4);
                for (char& c : name) {
                    if (c == '\'') c = '*';
                }
                if (name == " OP1") name = " O1P";
                if (name == " OP2") name = " O2P";
                if (name == " C7 ") name = " C5M";
                // The line is rebuilt with the atom name, the alternate-location column 16, two
                // blanks and the last letter of the residue. For example, " DA" becomes "  A", and
                // " O5'" in a DT line becomes " O5*".
                line = line.substr(0, 12) + name + line.substr(16, 1) + "  " + residue.substr(2) + line.substr(20);
            }
        }
        // Each line, including a last one that had no newline, leaves with "\n".
        out += line + "\n";
    }
    return out;
}

struct Run {
    int status = -1;
    std::string out;
};

// Runs argv with its output sent to the named file, then reads that file back whatever the exit
// status was.
Run run(const std::vector<std::string>& argv, const std::string& output) {
    Run result;
    run_csh_command(argv, ChildOutput{output, true}, &result.status);
    result.out = read_text(output);
    return result;
}

void check_entry(const std::string& file_text, int min_torsions) {
    ASSERT_FALSE(file_text.empty());
    ScopedWorkDir work("geometry-oracle");
    // The temporary stream is flushed and closed at the end of this statement, so entry.pdb is
    // complete before structdump reads it.
    std::ofstream("entry.pdb") << file_text;
    const Run dump = run({std::string(TOOLS_DIR) + "/structdump", "--root", DATAROOT_DIR, "--geometry", "entry.pdb"},
                         "dump.txt");
    // Only the first 2000 characters of the dump are printed on failure, to keep the message
    // short.
    ASSERT_EQ(dump.status, 0) << dump.out.substr(0, 2000);
    const Run oracle = run({kPython, kOracle, "entry.pdb", "dump.txt"}, "oracle.txt");
    EXPECT_EQ(oracle.status, 0) << oracle.out;
    int bonds = 0, angles = 0, torsions = 0;
    // If the oracle's summary line is missing or shaped differently, the counts stay 0 and the
    // three checks below fail.
    std::sscanf(oracle.out.c_str(), "checked %d bonds, %d angles, %d torsions", &bonds, &angles, &torsions);
    EXPECT_GT(bonds, 1000) << oracle.out;
    EXPECT_GT(angles, 1000) << oracle.out;
    EXPECT_GT(torsions, min_torsions) << oracle.out;
}

TEST(GeometryOracle, ProteinEntryMatchesGemmi) {
    ASSERT_TRUE(gemmi_available()) << "python3-gemmi is not installed (scripts/setup.sh installs it)";
    check_entry(entry_text("2XHE.pdb.gz"), 2000);
}

TEST(GeometryOracle, DnaEntryMatchesGemmi) {
    ASSERT_TRUE(gemmi_available()) << "python3-gemmi is not installed (scripts/setup.sh installs it)";
    const std::string text = with_classic_nucleotide_names(entry_text("1LCD.pdb.gz"));
    // The DNA chains must be measured, not only the protein.
    EXPECT_NE(text.find("  A B   1"), std::string::npos);
    check_entry(text, 800);
}

}  // namespace
