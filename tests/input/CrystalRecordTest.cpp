/*
 * Checks ReadCrystalInfo, which builds a Structure's CrystalInfo from CRYST1 and SCALE records and
 * from the cell, symmetry and atom_sites tables of a parsed mmCIF. The fixture cuts fixed-column
 * lines into record fields at the columns of each record template, or parses CIF text into the
 * structure's CIF object; Read then runs the reader and returns the resulting CrystalInfo. Tests
 * compare the cell, the normalised space group, the operator count and the fractional and
 * orthogonal matrices against cell-derived values, and also check what the reader deletes or
 * rewrites in the records and CIF tables. A placeholder cell of 1000 A edges in P 1 stands in
 * wherever no usable cell is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../cif/CifTestSupport.h"
#include "cif/CifFileObj.h"
#include "input/CrystalRecord.h"
#include "model/Structure.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

class CrystalRecord : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The static local runs the library load at most once per process; its result is copied
        // for SetUp to assert on.
        static const bool loaded = init_filter_library(DATAROOT_DIR) != 0;
        loaded_ = loaded;
    }
    void SetUp() override {
        ASSERT_TRUE(loaded_) << "the build's data root does not load";
        // Each test starts from a fresh structure sized by the record and journal token counts.
        structure_ = std::make_unique<Structure>(record_token_count, jrnl_token_count);
    }

    // A record of the kind from a fixed-column line, cut at the template's
    // columns.
    void AddRecord(int kind, const std::string& line) {
        // Record kinds are 1-based, while record_tokens and Records are indexed from 0.
        const RecordToken& token = record_tokens[kind - 1];
        TextRecord* record = structure_->Records(kind - 1)->Append(token);
        // Fields from 1 upward are filled; field 0 is left as Append made it.
        for (int f = 1; f < token.field_count; ++f) {
            const TokenField& field = token.fields[static_cast<size_t>(f)];
            // Template columns are 1-based. A start beyond the line gives an empty field, and
            // substr stops at the line's end.
            const size_t start = static_cast<size_t>(field.start_column - 1);
            std::string text = start < line.size() ? line.substr(start, static_cast<size_t>(field.width)) : "";
            const size_t first = text.find_first_not_of(' ');
            // Blanks are trimmed at both ends and an all-blank field becomes "". For example, a
            // field starting at column 7 with width 9 would take "   41.980" and store "41.980".
            text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
            record_set_field(record, text.c_str(), f);
        }
    }

    void AddScale(const char* row1, const char* row2, const char* row3) {
        for (const char* row : {row1, row2, row3}) AddRecord(kind_SCALE, row);
    }

    int ScaleCount() { return structure_->Records(kind_SCALE - 1)->Count(); }

    // Parses CIF text into the structure's CIF file object.
    void ReadCif(const std::string& text) {
        ScopedTempDir dir;
        WriteTextFile("in.cif", text);
        // Any earlier CIF object is replaced. Parsing must return 0 and leave no message.
        structure_->cif_file = std::make_unique<CifFileObj>("", 2);
        char* message = nullptr;
        ASSERT_EQ(structure_->cif_file->ParseCif("in.cif", &message), 0);
        ASSERT_EQ(message, nullptr) << message;
    }

    ISTable* CifTable(const char* name) {
        // Only the first block is searched, and the block name is freed on return. An absent table
        // yields null.
        std::unique_ptr<char[]> block(structure_->cif_file->GetBlockName(0));
        return structure_->cif_file->IsTablePresent(block.get(), name) ? structure_->cif_file->GetTable(block.get(), name)
                                                                       : nullptr;
    }

    std::string CifValue(const char* table, const char* item) {
        ISTable* t = CifTable(table);
        // A missing table shows up as "(no table)", which cannot match a real value in the
        // comparisons.
        if (t == nullptr) return "(no table)";
        CifString value;
        // Only row 0 is read.
        t->GetCell(value, t->GetColumnIndex(item), 0);
        return value.Text();
    }

    // The returned reference belongs to structure_ and dangles once a test replaces structure_.
    const CrystalInfo& Read() {
        ReadCrystalInfo(*structure_);
        return *structure_->crystal;
    }

    // Shared by every test of the suite, and set once in SetUpTestSuite.
    static inline bool loaded_ = false;
    std::unique_ptr<Structure> structure_;
};

const char* const kIdentityScale[] = {
    "SCALE1      1.000000  0.000000  0.000000        0.00000",
    "SCALE2      0.000000  1.000000  0.000000        0.00000",
    "SCALE3      0.000000  0.000000  1.000000        0.00000"};

// Compares 3x3 matrices entry by entry and reports the failing index.
void ExpectMatrixNear(const double* a, const double* b, double tol) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

// 1A8O: a tetragonal cell whose SCALE is the cell's own matrix.
TEST_F(CrystalRecord, Cryst1AndMatchingScale) {
    AddRecord(kind_CRYST1, "CRYST1   41.980   41.980   88.920  90.00  90.00  90.00 P 43 21 2     8          ");
    // 1/41.98 and 1/88.92 rounded to six digits are 0.023821 and 0.011246.
    AddScale("SCALE1      0.023821  0.000000  0.000000        0.00000",
             "SCALE2      0.000000  0.023821  0.000000        0.00000",
             "SCALE3      0.000000  0.000000  0.011246        0.00000");
    const CrystalInfo& c = Read();
    EXPECT_DOUBLE_EQ(c.a, 41.98);
    EXPECT_DOUBLE_EQ(c.c, 88.92);
    EXPECT_DOUBLE_EQ(c.gamma, 90.0);
    EXPECT_EQ(c.space_group, "P 43 21 2");
    EXPECT_EQ(c.z, 8);
    EXPECT_EQ(c.placeholder, 0);
    EXPECT_EQ(c.OperatorCount(), 8);
    // Tolerance 0: a SCALE that agrees with the cell to its six digits leaves frac exactly equal
    // to the cell's own matrix.
    ExpectMatrixNear(c.frac, c.cell_frac, 0);
    // All three SCALE records are kept.
    EXPECT_EQ(ScaleCount(), 3);
}

// 2XHE: a hexagonal cell; SCALE written to six digits is the cell's.
TEST_F(CrystalRecord, ObliqueCellKeepsItsMatrices) {
    AddRecord(kind_CRYST1, "CRYST1  146.200  146.200  214.861  90.00  90.00 120.00 P 65 2 2     12          ");
    AddScale("SCALE1      0.006840  0.003949  0.000000        0.00000",
             "SCALE2      0.000000  0.007898  0.000000        0.00000",
             "SCALE3      0.000000  0.000000  0.004654        0.00000");
    const CrystalInfo& c = Read();
    EXPECT_EQ(c.OperatorCount(), 12);
    ExpectMatrixNear(c.frac, c.cell_frac, 0);
    // The two matrices are inverse to each other.
    double product[9];
    // orth times frac must give the identity to 1e-12, so orth is the exact inverse and not a
    // separately rounded matrix.
    Matrix3Multiply(product, c.orth, c.frac);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectMatrixNear(product, identity, 1e-12);
}

// A SCALE that is plausible but not the cell's (another origin, a slightly
// different cell) is taken, with its inverse.
TEST_F(CrystalRecord, PlausibleScaleIsTaken) {
    AddRecord(kind_CRYST1, "CRYST1   50.000   60.000   70.000  90.00  90.00  90.00 P 21 21 21    4          ");
    // 0.0199 differs from 1/50 = 0.02, and the origin shift is 0.25. Both are kept, orth becomes
    // about 50.25, and cell_frac still comes from the 50 A edge.
    AddScale("SCALE1      0.019900  0.000000  0.000000        0.25000",
             "SCALE2      0.000000  0.016667  0.000000        0.00000",
             "SCALE3      0.000000  0.000000  0.014286        0.00000");
    const CrystalInfo& c = Read();
    EXPECT_DOUBLE_EQ(c.frac[0], 0.0199);
    EXPECT_DOUBLE_EQ(c.frac_vector[0], 0.25);
    EXPECT_NEAR(c.orth[0], 1.0 / 0.0199, 1e-9);
    EXPECT_DOUBLE_EQ(c.cell_frac[0], 1.0 / 50.0);
    EXPECT_EQ(ScaleCount(), 3);
}

// 7DDO, 2BEG and 1LCD carry the dummy cell of 1 A edges in P 1 with an
// identity SCALE: the cell becomes the placeholder and SCALE is not looked
// at. The same cell in another space group is taken as it stands; its
// identity SCALE is then rejected and the SCALE records go.
TEST_F(CrystalRecord, DummyCellAndIdentityScale) {
    const struct {
        const char* group;
        int placeholder;
        double edge;
        int operators;
        int scale_records;
    } cases[] = {{"P 1", 1, 1000.0, 1, 3}, {"C 2", 0, 1.0, 4, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.group);
        structure_ = std::make_unique<Structure>(record_token_count, jrnl_token_count);
        std::string line = "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 ";
        line += k.group;
        // Padding the group to 66 columns puts the Z value "   1" in columns 67 to 70.
        line.resize(66, ' ');
        AddRecord(kind_CRYST1, line + "   1");
        AddScale(kIdentityScale[0], kIdentityScale[1], kIdentityScale[2]);
        const CrystalInfo& c = Read();
        EXPECT_EQ(c.placeholder, k.placeholder);
        EXPECT_EQ(c.a, k.edge);
        EXPECT_EQ(c.c, k.edge);
        EXPECT_EQ(c.space_group, k.group);
        EXPECT_EQ(c.OperatorCount(), k.operators);
        // 1/edge is 0.001 for the placeholder and 1 for the kept dummy cell.
        EXPECT_DOUBLE_EQ(c.frac[0], 1.0 / k.edge);
        EXPECT_EQ(ScaleCount(), k.scale_records);
    }
}

TEST_F(CrystalRecord, MissingCellGivesThePlaceholder) {
    // The three cases are no CRYST1 at all, a zero edge, and a blank space group.
    for (const char* line : {"", "CRYST1    0.000   60.000   70.000  90.00  90.00  90.00 P 21 21 21    4          ",
                             "CRYST1   50.000   60.000   70.000  90.00  90.00  90.00               4          "}) {
        SCOPED_TRACE(line);
        structure_ = std::make_unique<Structure>(record_token_count, jrnl_token_count);
        // An empty case adds no record.
        if (line[0] != '\0') AddRecord(kind_CRYST1, line);
        const CrystalInfo& c = Read();
        EXPECT_EQ(c.placeholder, 1);
        EXPECT_EQ(c.a, 1000.0);
        EXPECT_EQ(c.b, 1000.0);
        EXPECT_EQ(c.beta, 90.0);
        EXPECT_EQ(c.space_group, "P 1");
    }
}

// A cell that cannot make the matrices (a negative edge, a flat or reflex
// angle, angles that lay the edges in one plane) gets the placeholder as
// a missing one does, with a line in the reading report; the matrices then
// hold finite numbers. A cell not a number reads 0: the plain placeholder.
TEST_F(CrystalRecord, ImpossibleCellsGiveThePlaceholderWithALine) {
    const struct {
        const char* line;
        const char* cell;  // as the report names it; null: no line
    } cases[] = {
        {"CRYST1   50.000   60.000   70.000 180.00  90.00  90.00 P 21 21 21    4          ",
         "50.000 60.000 70.000 180.00 90.00 90.00"},
        {"CRYST1  -50.000   60.000   70.000  90.00  90.00  90.00 P 21 21 21    4          ",
         "-50.000 60.000 70.000 90.00 90.00 90.00"},
        {"CRYST1   50.000   60.000   70.000 120.00 120.00 120.00 P 1           1          ",
         "50.000 60.000 70.000 120.00 120.00 120.00"},
        {"CRYST1   50.000   60.000   70.000  90.00 200.00  90.00 P 1           1          ",
         "50.000 60.000 70.000 90.00 200.00 90.00"},
        {"CRYST1   50.000   60.000      nan  90.00  90.00  90.00 P 1           1          ",
         nullptr},
        {"CRYST1   50.000   60.000   70.000  90.00    inf  90.00 P 1           1          ",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        structure_ = std::make_unique<Structure>(record_token_count, jrnl_token_count);
        // The structure's name is the prefix of the report line checked below.
        structure_->name = "CELL";
        AddRecord(kind_CRYST1, c.line);
        const CrystalInfo& info = Read();
        EXPECT_EQ(info.placeholder, 1);
        EXPECT_EQ(info.a, 1000.0);
        EXPECT_EQ(info.alpha, 90.0);
        EXPECT_EQ(info.space_group, "P 1");
        // Even a rejected cell leaves a cell that passes HasProperCell.
        EXPECT_TRUE(info.HasProperCell());
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(std::isfinite(info.frac[i]) && std::isfinite(info.orth[i])) << i;
        if (c.cell != nullptr)
            EXPECT_EQ(structure_->reading_report,
                      std::string("\nCELL: the cell ") + c.cell +
                          " is not a possible crystal cell; a cell of 1000 A edges in "
                          "P 1 is used instead.\n");
        else
            EXPECT_EQ(structure_->reading_report, "");
    }
}

// The full name of field 10 wins over field 7 as it stands; a name the table
// lacks leaves the record without operators and the run goes on.
TEST_F(CrystalRecord, FullNameWinsAndCompactNamesFindTheirGroup) {
    std::string line = "CRYST1   50.000   60.000   70.000  90.00  90.00  90.00 P 1           4";
    // resize(83) puts "P212121" in column 84, where field 10 begins.
    line.resize(83, ' ');  // the full name starts in column 84
    AddRecord(kind_CRYST1, line + "P212121");
    const CrystalInfo& c = Read();
    // Written without blanks, it still names the group and its operators.
    EXPECT_EQ(c.space_group, "P 21 21 21");
    EXPECT_EQ(c.full_space_group, "");
    // After use, field 10 is emptied in the record itself, and full_space_group stays empty.
    EXPECT_STREQ(record_get_field(structure_->Records(kind_CRYST1 - 1)->First(), 10), "");
    EXPECT_EQ(c.OperatorCount(), 4);
    EXPECT_EQ(c.placeholder, 0);
}

TEST_F(CrystalRecord, Cryst1NamesAreNormalisedButNotExpanded) {
    AddRecord(kind_CRYST1, "CRYST1   50.000   60.000   70.000  90.00  95.00  90.00 P21           2          ");
    // A second Read returns the same result as the first, so the name stays short: "P21" is spaced
    // to "P 21" but not expanded to "P 1 21 1".
    EXPECT_EQ(Read().space_group, "P 21");
    EXPECT_EQ(Read().OperatorCount(), 2);
}

TEST_F(CrystalRecord, ASecondCallChangesNothing) {
    AddRecord(kind_CRYST1, "CRYST1   41.980   41.980   88.920  90.00  90.00  90.00 P 43 21 2     8          ");
    const CrystalInfo* first = &Read();
    // Read now returns the same object, so an edit to z must survive the second call.
    structure_->crystal->z = 99;
    AddScale(kIdentityScale[0], kIdentityScale[1], kIdentityScale[2]);
    // The second call rereads nothing: the identity SCALE records added afterwards are neither
    // rejected nor removed.
    EXPECT_EQ(&Read(), first);
    EXPECT_EQ(first->z, 99);
    EXPECT_EQ(ScaleCount(), 3);
}

// An orthogonal 50 x 60 x 70 cell with Z 4 and no space group; each test appends its own symmetry
// lines.
constexpr const char* kCellCif =
    "_cell.entry_id           TEST\n"
    "_cell.length_a           50.000\n"
    "_cell.length_b           60.000\n"
    "_cell.length_c           70.000\n"
    "_cell.angle_alpha        90.00\n"
    "_cell.angle_beta         90.00\n"
    "_cell.angle_gamma        90.00\n"
    "_cell.Z_PDB              4\n";

// The diagonal is passed as text so that "?" can be given; the off-diagonal entries and the vector
// are 0.0.
std::string AtomSites(const char* m11, const char* m22, const char* m33) {
    return std::string("_atom_sites.entry_id TEST\n") + "_atom_sites.fract_transf_matrix[1][1] " + m11 +
           "\n_atom_sites.fract_transf_matrix[1][2] 0.0\n_atom_sites.fract_transf_matrix[1][3] 0.0\n"
           "_atom_sites.fract_transf_matrix[2][1] 0.0\n_atom_sites.fract_transf_matrix[2][2] " +
           m22 +
           "\n_atom_sites.fract_transf_matrix[2][3] 0.0\n_atom_sites.fract_transf_matrix[3][1] 0.0\n"
           "_atom_sites.fract_transf_matrix[3][2] 0.0\n_atom_sites.fract_transf_matrix[3][3] " +
           m33 +
           "\n_atom_sites.fract_transf_vector[1] 0.0\n_atom_sites.fract_transf_vector[2] 0.0\n"
           "_atom_sites.fract_transf_vector[3] 0.0\n";
}

TEST_F(CrystalRecord, CompactCifNameIsSpacedAndWrittenBack) {
    ReadCif(std::string("data_TEST\n") + kCellCif + "_symmetry.entry_id TEST\n_symmetry.space_group_name_H-M P212121\n");
    const CrystalInfo& c = Read();
    EXPECT_EQ(c.space_group, "P 21 21 21");
    // The spaced name is also written back into the CIF table.
    EXPECT_EQ(CifValue("symmetry", "space_group_name_H-M"), "P 21 21 21");
    EXPECT_DOUBLE_EQ(c.b, 60.0);
    EXPECT_EQ(c.z, 4);
    EXPECT_EQ(c.OperatorCount(), 4);
}

TEST_F(CrystalRecord, ShortMonoclinicCifNamesAreExpanded) {
    const struct {
        const char* written;
        const char* read;
    } cases[] = {{"'P 2'", "P 1 2 1"}, {"'P 21'", "P 1 21 1"}, {"C2", "C 1 2 1"}, {"'I 2'", "I 1 2 1"},
                 {"'P 1 21 1'", "P 1 21 1"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.written);
        structure_ = std::make_unique<Structure>(record_token_count, jrnl_token_count);
        ReadCif(std::string("data_TEST\n") + kCellCif + "_symmetry.space_group_name_H-M " + k.written + "\n");
        EXPECT_EQ(Read().space_group, k.read);
        EXPECT_EQ(CifValue("symmetry", "space_group_name_H-M"), k.read);
        EXPECT_GT(Read().OperatorCount(), 1);
    }
}

TEST_F(CrystalRecord, FullCifNameReplacesTheShortOne) {
    ReadCif(std::string("data_TEST\n") + kCellCif +
            "_symmetry.space_group_name_H-M 'P 1'\n_symmetry.zeb_full_space_group_name_H-M P43212\n");
    EXPECT_EQ(Read().space_group, "P 43 21 2");
    EXPECT_EQ(CifValue("symmetry", "space_group_name_H-M"), "P 43 21 2");
    // The full name replaces the short 'P 1', and its own item is left empty.
    EXPECT_EQ(CifValue("symmetry", "zeb_full_space_group_name_H-M"), "");
}

// CRYST1 values replace the CIF ones, and a CRYST1 "P 2" stays short.
TEST_F(CrystalRecord, Cryst1WinsOverTheCifTables) {
    ReadCif(std::string("data_TEST\n") + kCellCif + "_symmetry.space_group_name_H-M 'P 21 21 21'\n");
    AddRecord(kind_CRYST1, "CRYST1   40.000   45.000   50.000  90.00 100.00  90.00 P 2           2          ");
    const CrystalInfo& c = Read();
    EXPECT_EQ(c.a, 40.0);
    EXPECT_EQ(c.beta, 100.0);
    EXPECT_EQ(c.z, 2);
    // The CRYST1 "P 2" is kept short even though a CIF object is present.
    EXPECT_EQ(c.space_group, "P 2");
}

// An identity matrix in atom_sites is rejected: the table and the SCALE
// records go.
TEST_F(CrystalRecord, IdentityAtomSitesIsDropped) {
    ReadCif(std::string("data_TEST\n") + kCellCif + "_symmetry.space_group_name_H-M 'P 21 21 21'\n" +
            AtomSites("1.000000", "1.000000", "1.000000"));
    AddScale(kIdentityScale[0], kIdentityScale[1], kIdentityScale[2]);
    const CrystalInfo& c = Read();
    // Both the atom_sites table and the identity SCALE records are removed, and frac falls back to
    // the cell: 1/50.
    EXPECT_EQ(CifTable("atom_sites"), nullptr);
    EXPECT_EQ(ScaleCount(), 0);
    EXPECT_DOUBLE_EQ(c.frac[0], 1.0 / 50.0);
}

// An atom_sites matrix with an absent item does not count; the SCALE
// records are used instead.
TEST_F(CrystalRecord, IncompleteAtomSitesFallsBackToScale) {
    ReadCif(std::string("data_TEST\n") + kCellCif + "_symmetry.space_group_name_H-M 'P 21 21 21'\n" +
            AtomSites("0.019900", "?", "0.014286"));
    AddScale("SCALE1      0.019000  0.000000  0.000000        0.00000",
             "SCALE2      0.000000  0.016667  0.000000        0.00000",
             "SCALE3      0.000000  0.000000  0.014286        0.00000");
    const CrystalInfo& c = Read();
    EXPECT_DOUBLE_EQ(c.frac[0], 0.019);
    EXPECT_NE(CifTable("atom_sites"), nullptr);
}

// 1LCD and 2BEG in mmCIF: the dummy cell, or no cell at all.
TEST_F(CrystalRecord, PlaceholderFromCif) {
    const std::string lcd = std::string("data_1LCD\n_cell.length_a 1.000\n_cell.length_b 1.000\n_cell.length_c 1.000\n") +
                            "_cell.angle_alpha 90.00\n_cell.angle_beta 90.00\n_cell.angle_gamma 90.00\n_cell.Z_PDB 1\n" +
                            "_symmetry.space_group_name_H-M 'P 1'\n" + AtomSites("1.000000", "1.000000", "1.000000");
    // 2BEG gives only an identity atom_sites and no cell. Both entries end with the placeholder,
    // and unlike the dropped case above, the table is kept.
    const std::string beg = "data_2BEG\n" + AtomSites("1.000000", "1.000000", "1.000000");
    for (const std::string& text : {lcd, beg}) {
        structure_ = std::make_unique<Structure>(record_token_count, jrnl_token_count);
        ReadCif(text);
        const CrystalInfo& c = Read();
        EXPECT_EQ(c.placeholder, 1);
        EXPECT_EQ(c.a, 1000.0);
        EXPECT_EQ(c.space_group, "P 1");
        EXPECT_NE(CifTable("atom_sites"), nullptr);
    }
}

// 4ZHL: "H 3" is the hexagonal setting of R 3, with its nine operators.
TEST_F(CrystalRecord, HexagonalSettingFromCif) {
    ReadCif(
        "data_4ZHL\n_cell.length_a 122.057\n_cell.length_b 122.057\n_cell.length_c 42.555\n"
        "_cell.angle_alpha 90.00\n_cell.angle_beta 90.00\n_cell.angle_gamma 120.00\n_cell.Z_PDB 9\n"
        "_symmetry.space_group_name_H-M 'H 3'\n"
        "_atom_sites.fract_transf_matrix[1][1]   0.008193\n_atom_sites.fract_transf_matrix[1][2]   0.004730\n"
        "_atom_sites.fract_transf_matrix[1][3]   0.000000\n_atom_sites.fract_transf_matrix[2][1]   -0.000000\n"
        "_atom_sites.fract_transf_matrix[2][2]   0.009460\n_atom_sites.fract_transf_matrix[2][3]   0.000000\n"
        "_atom_sites.fract_transf_matrix[3][1]   0.000000\n_atom_sites.fract_transf_matrix[3][2]   -0.000000\n"
        "_atom_sites.fract_transf_matrix[3][3]   0.023499\n_atom_sites.fract_transf_vector[1]      0.00000\n"
        "_atom_sites.fract_transf_vector[2]      0.00000\n_atom_sites.fract_transf_vector[3]      0.00000\n");
    const CrystalInfo& c = Read();
    // "H 3" is read with nine operators, and frac equals the cell's matrix exactly.
    EXPECT_EQ(c.OperatorCount(), 9);
    EXPECT_EQ(c.placeholder, 0);
    ExpectMatrixNear(c.frac, c.cell_frac, 0);
    EXPECT_NE(CifTable("atom_sites"), nullptr);
}

TEST_F(CrystalRecord, CifObjectWithoutBlocks) {
    // A CIF object with no blocks at all still gives the placeholder cell.
    structure_->cif_file = std::make_unique<CifFileObj>("", 2);
    const CrystalInfo& c = Read();
    EXPECT_EQ(c.placeholder, 1);
    EXPECT_EQ(c.space_group, "P 1");
}

}  // namespace
