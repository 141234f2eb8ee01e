// Biological units read from REMARK 350 text into struct_biol_gen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "InputTestSupport.h"
#include "cif/CifFileObj.h"
#include "input/Remark350.h"
#include "model/CrystalInfo.h"
#include "model/ValidationEntry.h"
#include "table/ISTable.h"

namespace {

using input_test::TempDir;

// Before each test the crystal is set up as a 10 by 10 by 10 cell with right angles in space group
// P 1 2 1, with its symmetry and both conversion matrices, so BIOMT operators can be matched
// against the group's operators.
class Remark350 : public ::testing::Test {
  protected:
    void SetUp() override {
        input_test::load_library();
        crystal_.a = crystal_.b = crystal_.c = 10;
        crystal_.alpha = crystal_.beta = crystal_.gamma = 90;
        crystal_.space_group = "P 1 2 1";
        crystal_.LoadSpaceGroup();
        crystal_.ComputeFracMatrix();
        crystal_.ComputeOrthMatrix();
    }
    CrystalInfo crystal_;
};

// Operator 1 is the identity.
const char kIdentity[] =
    "BIOMT1   1  1.000000  0.000000  0.000000        0.00000\n"
    "BIOMT2   1  0.000000  1.000000  0.000000        0.00000\n"
    "BIOMT3   1  0.000000  0.000000  1.000000        0.00000\n";
// Operator 2 maps (x, y, z) to (-x, y, -z), the two-fold axis along b that P 1 2 1 has, and it is
// matched as 2_555.
const char kTwoFold[] =
    "BIOMT1   2 -1.000000  0.000000  0.000000        0.00000\n"
    "BIOMT2   2  0.000000  1.000000  0.000000        0.00000\n"
    "BIOMT3   2  0.000000  0.000000 -1.000000        0.00000\n";

TEST_F(Remark350, UnitsOperatorsAndConflicts) {
    Remark350Operators operators;
    Remark350Units units;
    std::string report;
    // This unit's chain list goes on after an AND CHAINS: line, and the unit has the identity and
    // the two-fold operator.
    parse_remark350_text(operators, units, &crystal_,
                         std::string("BIOMOLECULE: 1\nAPPLY THE FOLLOWING TO CHAINS: A, B\n  AND CHAINS: C, D\n") +
                             kIdentity + kTwoFold,
                         report, "1ABC");
    // A consistent remark leaves the report empty.
    EXPECT_EQ(report, "");
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units.begin()->first, "1");
    // Commas are dropped from the chain list, but the words AND CHAINS: stay in the stored text.
    EXPECT_EQ(units.begin()->second, "A B AND CHAINS: C D");
    // Only the two-fold appears among the operators; the identity is not listed.
    ASSERT_EQ(operators.size(), 1u);
    EXPECT_EQ(operators.begin()->first, "2_555");

    // The same maps are passed again, and afterwards unit 1 is the only unit, so their earlier
    // content does not remain.
    parse_remark350_text(operators, units, &crystal_,
                         std::string("BIOMOLECULE: 1\nAPPLY THE FOLLOWING TO CHAINS: NULL\n") + kIdentity, report,
                         "1ABC");
    ASSERT_EQ(units.size(), 1u);
    // A chain list of NULL gives an empty chain text.
    EXPECT_EQ(units.begin()->second, "");

    // A chain in two units: the three-line message and nothing recorded.
    parse_remark350_text(operators, units, &crystal_,
                         std::string("BIOMOLECULE: 1\nAPPLY THE FOLLOWING TO CHAINS: A\n") + kIdentity +
                             "BIOMOLECULE: 2\nAPPLY THE FOLLOWING TO CHAINS: B\n" + kIdentity +
                             "BIOMOLECULE: 3\nAPPLY THE FOLLOWING TO CHAINS: C, A\n" + kIdentity,
                         report, "1ABC");
    // Only the clashing units 1 and 3 are named, each with its chains, and unit 2 is not.
    EXPECT_EQ(report, "1ABC: Different biol unit had same chain(s):\nUnit 1: A\nUnit 3: C A\n");
    EXPECT_TRUE(units.empty());
    EXPECT_TRUE(operators.empty());

    // An operator that is none of the crystal's.
    report.clear();
    // A 90-degree turn about z is none of P 1 2 1's operators. The report therefore gives the
    // space group and then the matrix, each row after a tab and with five decimals.
    parse_remark350_text(operators, units, &crystal_,
                         "BIOMOLECULE: 1\nAPPLY THE FOLLOWING TO CHAINS: A\n"
                         "BIOMT1   1  0.000000 -1.000000  0.000000        0.00000\n"
                         "BIOMT2   1  1.000000  0.000000  0.000000        0.00000\n"
                         "BIOMT3   1  0.000000  0.000000  1.000000        0.00000\n",
                         report, "1ABC");
    EXPECT_EQ(report.substr(0, 46), "1ABC: No symmetry operator space group=P 1 2 1");
    EXPECT_NE(report.find("\t 0.00000 -1.00000  0.00000    0.00000\n"), std::string::npos) << report;
    // The unmatched operator leaves no unit.
    EXPECT_TRUE(units.empty());
}

// A CIF whose remark 350 describes unit 7 over chains A and B, with three rows for unit 1 already
// in struct_biol_gen, is imported into that table.
TEST_F(Remark350, StructBiolGenFollowsTheRemark) {
    TempDir dir;
    ValidationEntry entry(record_token_count, jrnl_token_count);
    entry.SetEntryId("1ABC");
    entry.crystal = std::make_unique<CrystalInfo>(crystal_);
    entry.cif_file = std::make_unique<CifFileObj>(dir.file("t").c_str(), 2, 80, "?");
    const std::string path = dir.write(
        "in.cif", std::string("data_1ABC\n") +
                      "loop_\n_database_PDB_remark.id\n_database_PDB_remark.text\n"
                      "350\n;\nBIOMOLECULE: 7\nAPPLY THE FOLLOWING TO CHAINS: A, B\n" +
                      kIdentity + kTwoFold +
                      ";\n"
                      "loop_\n_struct_biol_gen.biol_id\n_struct_biol_gen.zeb_new_pdb_asym_id\n"
                      "_struct_biol_gen.symmetry\n_struct_biol_gen.vorn_pdb_order\n"
                      "1 A 1_555 1\n1 B 1_555 2\n1 C 1_555 3\n");
    char* message = nullptr;
    // Any parser message is released with delete[].
    entry.cif_file->ParseCif(path.c_str(), &message);
    delete[] message;

    import_remark350_biol_units(entry);
    ISTable* biol = entry.cif_file->GetTable("1ABC", "struct_biol_gen");
    ASSERT_NE(biol, nullptr);
    // Five rows come out: row 0 belongs to unit 7 and row 2 to unit 1.
    ASSERT_EQ(biol->NumRows(), 5);
    auto cell = [&](const char* column, int row) {
        CifString text;
        biol->GetCell(text, biol->GetColumnIndex(column), row);
        return std::string(text.Text());
    };
    EXPECT_EQ(cell("biol_id", 0), "7");
    EXPECT_EQ(cell("biol_id", 2), "1");
    // Chains copied by the two-fold get the lower-case names a and b, symmetry 2_555 and the
    // orders 4 and 5, which go on after the three orders already present.
    EXPECT_EQ(cell("zeb_new_pdb_asym_id", 3), "a");
    EXPECT_EQ(cell("symmetry", 3), "2_555");
    EXPECT_EQ(cell("vorn_pdb_order", 3), "4");
    EXPECT_EQ(cell("zeb_new_pdb_asym_id", 4), "b");
    EXPECT_EQ(cell("vorn_pdb_order", 4), "5");

    // A second import adds nothing.
    import_remark350_biol_units(entry);
    EXPECT_EQ(entry.cif_file->GetTable("1ABC", "struct_biol_gen")->NumRows(), 5);
}

}  // namespace
