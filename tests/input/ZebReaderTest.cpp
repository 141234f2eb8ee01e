// ZEB input: choosing the form, and the CIF form's record tables and atoms.
#include <gtest/gtest.h>

#include <string>

#include "InputTestSupport.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

using input_test::read_structure_text;

// Fixture for every test here; SetUp loads the library before each test reads.
class ZebReader : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }
};

// Shared ten-column loop header. Each data row gives the model, group, serial, atom name,
// component, chain, sequence number and three coordinates, in that order.
const char kAtomSiteHead[] =
    "loop_\n_ZEB_atom_site.zeb_model\n_ZEB_atom_site.group_PDB\n_ZEB_atom_site.id\n"
    "_ZEB_atom_site.label_atom_id\n_ZEB_atom_site.label_comp_id\n_ZEB_atom_site.label_asym_id\n"
    "_ZEB_atom_site.zeb_label_seq_num\n_ZEB_atom_site.Cartn_x\n_ZEB_atom_site.Cartn_y\n_ZEB_atom_site.Cartn_z\n";

// Blank lines, whitespace-only lines and # lines are passed over. A first remaining line beginning
// data_ picks the CIF form, and every other first line, known record or not, leads to the text
// form with the read still succeeding.
TEST_F(ZebReader, TheFirstSignificantLineChoosesTheForm) {
    const struct {
        const char* text;
        bool cif;
    } cases[] = {
        {"data_X\n_ZEB_HEADER.Classification 'A B'\n", true},
        {"\n   \n# a comment\ndata_X\n_ZEB_HEADER.Classification 'A B'\n", true},
        {"REMARK   2\nHEADER    A B\n", false},
        {"ZEBFIL    ZEB1\n", false},
        {"SOMETHING ELSE\nHEADER    A B\n", false},
        {"nothing deciding\n", false},
    };
    for (const auto& c : cases) {
        auto read = read_structure_text(c.text, 1, "zeb.txt");
        EXPECT_EQ(read.status, 1) << c.text;
        // The CIF form holds its text in the HEADER table; the text form
        // reads HEADER lines.
        const std::string classification = input_test::record_text(*read.entry, "HEADER", 0, 1);
        // Only the CIF cases check the value read from the HEADER table.
        if (c.cif) {
            EXPECT_EQ(classification, "A B") << c.text;
        }
        EXPECT_EQ(read.entry->cif_file, nullptr);
    }
}

TEST_F(ZebReader, RecordTablesOfTheCifForm) {
    const std::string text = std::string("data_ZEB1\n") +
                             "_ZEB_HEADER.Classification 'VIRAL   PROTEIN'\n"
                             "_HEADER.Id_Code 1ABC\n"
                             "_ZEB_TITL.Title 'A TITLE'\n"
                             "loop_\n_REF.Serial_No_1\n_REF.Publication_Name\n1 'J.MOL.BIOL.'\n"
                             "loop_\n_ZEB_SCALE.Row_Element_1\n_ZEB_SCALE.Translation\n"
                             "0.0365 0\n0 0\n0 0\n"
                             "loop_\n_MTRIX.Row_Element_1\n1\n0\n0\n1\n0\n0\n"
                             "_ZEB_REMARK.Remark_Num 3\n"
                             "_ZEB_REMARK.Text\n;\n  KEEPS  ITS\n  LINES\n;\n"
                             "_ZEB_UNKNOWN.x 1\n";
    auto read = read_structure_text(text, 1, "zeb.cif");
    // The trailing _ZEB_UNKNOWN item does not make the read fail.
    ASSERT_EQ(read.status, 1);
    Structure& s = *read.entry;
    // Both the _ZEB_HEADER item and the _HEADER item yield a HEADER record, hence two.
    EXPECT_EQ(s.CountRecords(kind_HEADER - 1), 2);
    // Runs of blanks inside a quoted value become one blank: 'VIRAL   PROTEIN' is read as VIRAL
    // PROTEIN.
    EXPECT_EQ(input_test::record_text(s, "HEADER", 0, 1), "VIRAL PROTEIN");
    RecordList* titl = s.JrnlRecords(get_jrnl_token_index("TITL"));
    ASSERT_EQ(titl->Count(), 1);
    EXPECT_STREQ(record_get_field(titl->First(), 4), "A TITLE");
    RecordList* ref = s.JrnlRecords(get_jrnl_token_index("REF"));
    ASSERT_EQ(ref->Count(), 1);
    EXPECT_STREQ(record_get_field(ref->First(), 1), "1");
    // Field 0 holds the record name; the three SCALE rows become SCALE1 to SCALE3 in row order.
    EXPECT_EQ(input_test::record_text(s, "SCALE", 0, 0), "SCALE1");
    EXPECT_EQ(input_test::record_text(s, "SCALE", 2, 0), "SCALE3");
    // The six MTRIX rows are numbered in threes: row index 3 starts again at MTRIX1, and row index
    // 5 is MTRIX3.
    EXPECT_EQ(input_test::record_text(s, "MTRIX", 3, 0), "MTRIX1");
    EXPECT_EQ(input_test::record_text(s, "MTRIX", 5, 0), "MTRIX3");
    // Unlike a quoted value, semicolon-delimited text keeps its leading and inner blanks and its
    // line break, without the delimiter lines.
    EXPECT_EQ(input_test::record_text(s, "REMARK", 0, 2), "  KEEPS  ITS\n  LINES");
    EXPECT_EQ(s.entry_id, "");  // the data-block name is not used
    EXPECT_EQ(s.cif_file, nullptr);
}

TEST_F(ZebReader, AtomSiteModelsAndResidues) {
    std::string text = std::string("data_X\n") + kAtomSiteHead +
                       "1 ATOMP 1 N ALA A 1 1.0 2.0 3.0\n"
                       "1 ATOMP 2 CA ALA A 1 2.4 2.0 3.0\n"
                       "2 ATOMP 1 N ALA A 1 1.1 2.0 3.0\n"
                       "2 ATOMP 2 CA ALA A 1 2.5 2.0 3.0\n";
    auto read = read_structure_text(text, 1, "zeb.cif");
    // Both models hold the same chain, residue and atom names; only the zeb_model column tells
    // them apart.
    ASSERT_EQ(read.entry->ModelCount(), 2);
    EXPECT_EQ(read.entry->models[1]->model_number, 2);
    // The model number belongs to the residue key: each model keeps its
    // own atoms.
    EXPECT_EQ(input_test::model_atoms(*read.entry->models[0]), 2);
    EXPECT_EQ(input_test::model_atoms(*read.entry->models[1]), 2);

    // Without zeb_model: one model numbered 1.
    std::string head = kAtomSiteHead;
    // Removes the model column, so the row below carries nine values.
    head.erase(head.find("_ZEB_atom_site.zeb_model\n"), std::string("_ZEB_atom_site.zeb_model\n").size());
    auto single = read_structure_text("data_X\n" + head + "ATOMP 1 N ALA A 1 1.0 2.0 3.0\n", 1, "zeb.cif");
    ASSERT_EQ(single.entry->ModelCount(), 1);
    EXPECT_EQ(single.entry->models[0]->model_number, 1);
}

// The CIF form's atoms go the same way as text lines: a coordinate that is
// no finite number of sensible size leaves its atom out, with a line.
TEST_F(ZebReader, AtomSiteCoordinatesThatAreNoFiniteNumbersAreNotRead) {
    // Row 1 is valid. The other three each carry one coordinate that is not a number, too large
    // (-1e30) or infinite.
    const std::string text = std::string("data_X\n") + kAtomSiteHead +
                             "1 ATOMP 1 N ALA A 1 1.0 2.0 3.0\n"
                             "1 ATOMP 2 CA ALA A 1 nan 2.0 3.0\n"
                             "1 ATOMP 3 C ALA A 1 2.0 -1e30 3.0\n"
                             "1 ATOMP 4 O ALA A 1 2.0 2.0 inf\n";
    auto read = read_structure_text(text, 1, "zeb.cif");
    ASSERT_EQ(read.entry->ModelCount(), 1);
    // Only the first atom is kept; the three others are left out, but the model is not.
    EXPECT_EQ(input_test::model_atoms(*read.entry->models[0]), 1);
    // Each rejected value is quoted in the entry's reading report.
    for (const char* value : {"nan", "-1e30", "inf"})
        EXPECT_NE(
            read.entry->reading_report.find(std::string("has the coordinate \"") + value + "\""),
            std::string::npos)
            << read.entry->reading_report;
}

TEST_F(ZebReader, AFileThatDoesNotParseFailsAlone) {
    // An item followed by two values does not parse, so the read returns status 0 and the log
    // names the file.
    auto read = read_structure_text("data_X\n_a.b 1 2\n", 1, "bad.cif");
    EXPECT_EQ(read.status, 0);
    EXPECT_NE(read.log.find("bad.cif: Read cif file failed"), std::string::npos) << read.log;
    auto missing = input_test::ReadResult{};
    ValidationEntry entry(record_token_count, jrnl_token_count);
    entry.SetName("gone");
    // The path names a file that does not exist, so ReadZebFile returns 0.
    entry.SetInputFile("/nonexistent/gone.zeb");
    EXPECT_EQ(entry.ReadZebFile(), 0);
}

}  // namespace
