// Header facts put into the record store: REMARK 3 figures of PDB input,
// and the mmCIF header categories.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "InputTestSupport.h"
#include "cif/CifFileObj.h"
#include "input/HeaderImport.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

using input_test::TempDir;

// The fixture loads the data library before each test, as the record tests do.
class HeaderImport : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }
};

// Pads a REMARK 3 line to 80 columns and ends it with a newline, as in a PDB file.
std::string remark3(const std::string& text) {
    std::string line = "REMARK   3 " + text;
    line.resize(80, ' ');
    return line + "\n";
}

TEST_F(HeaderImport, RefinementFiguresFromRemarkThree) {
    const std::string text = remark3("  R VALUE            (WORKING SET) : NULL") +
                             remark3("  RESOLUTION RANGE HIGH (ANGSTROMS) : 2.00") +
                             remark3("  RESOLUTION RANGE HIGH (ANGSTROMS) : 9.99") +
                             remark3("  RESOLUTION RANGE LOW  (ANGSTROMS) : 28.44") +
                             remark3("  R VALUE     (WORKING + TEST SET) : A LOT") +
                             remark3("  R VALUE          (WORKING SET, NO CUTOFF) : 0.215") +
                             remark3("  R VALUE   (WORKING + TEST SET, NO CUTOFF) : 0.187") +
                             remark3("  NUMBER OF REFLECTIONS             : 10940") +
                             "REMARK   4  RESOLUTION RANGE LOW  (ANGSTROMS) : 1.00\n";
    auto read = input_test::read_structure_text(text);
    // The import reads the stored REMARK 3 lines and fills one RFACTR record from them.
    ImportRefinementRemarks(*read.entry);
    Structure& s = *read.entry;
    // One RFACTR record, whichever REMARK 3 lines supply its values.
    ASSERT_EQ(s.CountRecords(kind_RFACTR - 1), 1);
    // The first high-resolution value, 2.00, is kept; the later 9.99 does not replace it.
    EXPECT_EQ(input_test::record_text(s, "RFACTR", 0, 6), "2.00");
    // The low limit is 28.44 from REMARK 3; the 1.00 on the REMARK 4 line is not taken.
    EXPECT_EQ(input_test::record_text(s, "RFACTR", 0, 5), "28.44");
    // The fraction becomes a percentage with three decimals: 0.215 * 100 gives 21.500; the NULL
    // line before it leaves no value.
    EXPECT_EQ(input_test::record_text(s, "RFACTR", 0, 7), "21.500");
    // "A LOT" is no number: the field waits for one that is.
    EXPECT_EQ(input_test::record_text(s, "RFACTR", 0, 8), "18.700");
    // The reflection count is copied as it stands.
    EXPECT_EQ(input_test::record_text(s, "RFACTR", 0, 2), "10940");
    // No line here gives field 4, so it stays empty.
    EXPECT_EQ(input_test::record_text(s, "RFACTR", 0, 4), "");
}

// A structure whose CIF file object holds the parsed text.
std::unique_ptr<ValidationEntry> with_cif(const std::string& text, const TempDir& dir) {
    // The entry is sized by the counts of record and journal tokens, as in read_structure_text.
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    entry->SetName("TEST");
    entry->SetEntryId("1ABC");
    entry->cif_file = std::make_unique<CifFileObj>(dir.file("tables").c_str(), 2, 80, "?");
    const std::string path = dir.write("in.cif", text);
    char* message = nullptr;
    // The parse result is not checked; on a bad file the tests see it only through the records
    // that are missing.
    entry->cif_file->ParseCif(path.c_str(), &message);
    // The parser hands back a message allocated with new[], which the caller frees.
    delete[] message;
    return entry;
}

TEST_F(HeaderImport, RecordsFromTheCifCategories) {
    TempDir dir;
    auto entry = with_cif(
        "data_1ABC\n"
        "_database.zeb_code_ZEB ZEB100\n"
        "loop_\n_database_2.database_id\n_database_2.database_code\nZEB ZEB999\nVORN V1\npdb p1\nPDB 1ABC\n"
        "_struct_keywords.zeb_keywords 'VIRAL PROTEIN'\n"
        "loop_\n_database_PDB_rev.num\n_database_PDB_rev.date_original\n1 ?\n2 1998-03-27\n3 1999-01-01\n"
        "_struct.title '  HIV   capsid   domain '\n"
        "loop_\n_audit_author.name\n'Gamble, T.R.'\n'Hill, Christopher'\n"
        "_zeb_database_status.date_hold_coordinates 2000-01-01\n"
        "_citation.journal_abbrev 'J.Mol.Biol.'\n",
        dir);
    import_cif_header_records(*entry);
    Structure& s = *entry;
    EXPECT_EQ(s.CountRecords(kind_ZEBFIL - 1), 1);
    // ZEBFIL takes the _database code ZEB100, not the ZEB999 row of database_2.
    EXPECT_EQ(input_test::record_text(s, "ZEBFIL", 0, 1), "ZEB100");
    // PDBFIL takes the row whose id is "PDB"; the lower-case "pdb p1" row is not used.
    EXPECT_EQ(input_test::record_text(s, "PDBFIL", 0, 1), "1ABC");
    EXPECT_EQ(input_test::record_text(s, "HEADER", 0, 3), "ZEB100");
    EXPECT_EQ(input_test::record_text(s, "HEADER", 0, 1), "VIRAL PROTEIN");
    // The revision date of "?" is passed over, and the next one, 1998-03-27, is taken.
    EXPECT_EQ(input_test::record_text(s, "HEADER", 0, 2), "1998-03-27");
    // Runs of blanks in the title collapse to one, and the outer blanks are dropped.
    EXPECT_EQ(input_test::record_text(s, "COMPND", 0, 2), "HIV capsid domain");
    // Each "Family, Given" name becomes given then family, with no blank after initials, and the
    // names are joined by commas.
    EXPECT_EQ(input_test::record_text(s, "AUTHOR", 0, 2), "T.R.Gamble,Christopher Hill");
    EXPECT_EQ(input_test::record_text(s, "RELEAS", 0, 3), "2000-01-01");
    EXPECT_EQ(input_test::record_text(s, "RELEAS", 0, 4), "");
    RecordList* ref = s.JrnlRecords(get_jrnl_token_index("REF"));
    ASSERT_EQ(ref->Count(), 1);
    // The citation's journal abbreviation goes to field 4 of the one REF journal record.
    EXPECT_STREQ(record_get_field(ref->First(), 4), "J.Mol.Biol.");

    // Nothing about the entry: a HEADER with the block name only.
    TempDir other;
    auto bare = with_cif("data_1ABC\n_struct.title ?\n_database_2.database_id VORN\n_database_2.database_code V7\n",
                         other);
    import_cif_header_records(*bare);
    // A title of "?" gives no COMPND record.
    EXPECT_EQ(bare->CountRecords(kind_COMPND - 1), 0);
    EXPECT_EQ(input_test::record_text(*bare, "ZEBFIL", 0, 1), "V7");
    // With no _database code, the VORN row's V7 fills ZEBFIL and HEADER field 3.
    EXPECT_EQ(input_test::record_text(*bare, "HEADER", 0, 3), "V7");
    // Removes the database_2 table and clears the earlier records, so record 0 read below can only
    // come from the second import.
    bare->cif_file->DeleteTable("1ABC", "database_2");
    bare->Records(kind_ZEBFIL - 1)->Clear();
    bare->Records(kind_HEADER - 1)->Clear();
    import_cif_header_records(*bare);
    // With no code anywhere, HEADER field 3 falls back to the data block name.
    EXPECT_EQ(input_test::record_text(*bare, "HEADER", 0, 3), "1ABC");
}

}  // namespace
