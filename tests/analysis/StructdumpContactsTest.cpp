// structdump --contacts: the five lists as tab-separated lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../input/InputTestSupport.h"

namespace {

// Splits on every tab, so n tabs always give n+1 fields: "a\t\tb" gives {"a", "", "b"}, and a line
// with no tab is returned whole as its one field.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

// Returns field 1 of a contact line, so the line must hold at least two fields. It lets the water
// line be checked against whatever chain label the special line carries instead of a fixed label.
std::string special_chain(const std::string& line) {
    return split(line)[1];
}

TEST(StructdumpContacts, OneRecordALine) {
    input_test::TempDir dir;
    // A half-occupied water on the two-fold of P 1 2 1 (isolated, and on a
    // special position), and two CYS/CSD sulphurs 2.05 A apart (a contact).
    const std::string pdb = dir.write(
        "t.pdb",
        "HEADER    TEST                                    01-JAN-00   1TST              \n"
        "CRYST1   30.000   40.000   50.000  90.00  90.00  90.00 P 1 2 1       2          \n"
        "ATOM      1  SG  CYS A   3      10.000  10.000  10.000  1.00 20.00           S  \n"
        "ATOM      2  SG  CSD B  30      12.050  10.000  10.000  1.00 20.00           S  \n"
        "HETATM    3  O   HOH A 101       0.000  12.000   0.000  0.50 20.00           O  \n"
        "END\n");
    const std::string out = dir.file("out");
    // Starts at -1 so the assertion below fails if the run never reports a status.
    int status = -1;
    run_csh_command({std::string(TOOLS_DIR) + "/structdump", "--root", DATAROOT_DIR, "--contacts", pdb},
                    ChildOutput{out, false}, &status);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> lines = input_test::split_lines(input_test::read_file(out));
    // Exactly three records are expected, in the order asym, water, special; on a mismatch the
    // whole output is printed.
    ASSERT_EQ(lines.size(), 3u) << input_test::read_file(out);
    const auto asym = split(lines[0]);
    // Each line has 19 fields. An asym line holds two atoms of five fields each, at 2..6 and
    // 8..12, and its last field, 18, is the distance.
    ASSERT_EQ(asym.size(), 19u);
    EXPECT_EQ(asym[0], "asym");  // label numbering: positions in the chain
    EXPECT_EQ(std::vector<std::string>(asym.begin() + 2, asym.begin() + 7),
              (std::vector<std::string>{"CYS", "1", ".", "SG", "."}));
    // Both residues are numbered 1 even though their author numbers are 3 and 30. The 2.050 is
    // 12.050 - 10.000 along x, since the other coordinates are equal.
    EXPECT_EQ(std::vector<std::string>(asym.begin() + 8, asym.end()),
              (std::vector<std::string>{"CSD", "1", ".", "SG", ".", "1", "0", "0", "0", "1", "2.050"}));
    // The isolated water has no partner, so its partner fields are dots or zeros and its distance
    // is 0.000.
    const auto water = split(lines[1]);
    EXPECT_EQ(water, (std::vector<std::string>{"water", special_chain(lines[2]), "HOH", "1", ".", "O", ".", ".", ".", "0",
                                               ".", ".", ".", "0", "0", "0", "0", "0", "0.000"}));
    const auto special = split(lines[2]);
    ASSERT_EQ(special.size(), 19u);
    EXPECT_EQ(special[0], "special");
    EXPECT_EQ(special[2], "HOH");
    EXPECT_EQ(special[5], "O");
    // Field 13 is 2 on the special line, where the water line has 0.
    EXPECT_EQ(special[13], "2");
    EXPECT_EQ(special[18], "0.000");
}

}  // namespace
