// The PDB text reader on small fixtures: models, residue keys, auxiliary
// records, citations, method codes, identifiers and the faults mended.
#include <gtest/gtest.h>

#include <string>

#include "InputTestSupport.h"
#include "cif/CifFileObj.h"
#include "table/ISTable.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

using input_test::atom_line;
using input_test::read_structure_text;

// Fixture whose SetUp calls input_test::load_library before every test, so each reading below runs
// only after it.
class TextReader : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }
};

// Builds one newline-ended ATOM line of an ALA residue at (x, 2, 3) with blank altloc and
// insertion code. For example, ala(2, " CA ", 'A', 1, 2.4) gives the CA of residue A1 at (2.4, 2,
// 3).
std::string ala(int serial, const char* atom, char chain, int number, double x = 1.0) {
    return atom_line("ATOM", serial, atom, ' ', "ALA", chain, number, ' ', x, 2.0, 3.0) + "\n";
}

// Empty text still reads with status 1 and gives no model at all, while atom lines with no MODEL
// record form one model numbered 1.
TEST_F(TextReader, ModelsAndTheirNumbers) {
    auto empty = read_structure_text("");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.entry->ModelCount(), 0);

    auto plain = read_structure_text(ala(1, " N  ", 'A', 1) + ala(2, " CA ", 'A', 1, 2.4));
    ASSERT_EQ(plain.entry->ModelCount(), 1);
    EXPECT_EQ(plain.entry->models[0]->model_number, 1);
    EXPECT_EQ(input_test::model_atoms(*plain.entry->models[0]), 2);

    const std::string model_text = ala(1, " N  ", 'A', 1) + "ENDMDL\n";
    // Both MODEL 3 blocks are kept as separate models, and only the log marks the repeat, naming
    // the input TEST.pdb.
    auto twice = read_structure_text("MODEL        3\n" + model_text + "MODEL        3\n" + model_text);
    EXPECT_EQ(twice.entry->ModelCount(), 2);
    EXPECT_NE(twice.log.find("TEST.pdb: duplicate MODEL number 3"), std::string::npos) << twice.log;

    // No limit on the number of models: 120 are kept and a repeat beyond
    // the hundredth is still noticed.
    std::string many;
    // Here the number starts in column 11 ("MODEL     7"), unlike the right-aligned "MODEL
    // 3" above. The check on models[119] shows this form is read too.
    for (int m = 1; m <= 120; ++m) many += "MODEL     " + std::to_string(m) + "\n" + model_text;
    // "MODEL      105" repeats model 105 after all 120, which gives 121 models.
    many += "MODEL      105\n" + model_text;
    auto lots = read_structure_text(many);
    ASSERT_EQ(lots.entry->ModelCount(), 121);
    EXPECT_EQ(lots.entry->models[119]->model_number, 120);
    EXPECT_NE(lots.log.find("duplicate MODEL number 105"), std::string::npos);
    // The trailing newline keeps this check exact: without it, "duplicate MODEL number 105" would
    // also contain "duplicate MODEL number 1".
    EXPECT_EQ(lots.log.find("duplicate MODEL number 1\n"), std::string::npos);
}

TEST_F(TextReader, ResidueKeysAfterTerEndmdlAndModelChanges) {
    // An atom after TER with the key of the residue before it starts a new
    // residue instead of being dropped.
    auto ter = read_structure_text(ala(1, " N  ", 'A', 1) + "TER       2      ALA A   1\n" +
                                   ala(3, " CA ", 'A', 1, 2.4));
    // N and CA of A1 are split by TER, and both atoms survive: two atoms rather than one.
    EXPECT_EQ(input_test::model_atoms(*ter.entry->models[0]), 2);

    // An atom after ENDMDL with no new MODEL line still lands in model 1, so there is one model
    // holding two atoms.
    auto endmdl = read_structure_text("MODEL        1\n" + ala(1, " N  ", 'A', 1) + "ENDMDL\n" +
                                      ala(2, " CA ", 'A', 1, 2.4));
    ASSERT_EQ(endmdl.entry->ModelCount(), 1);
    EXPECT_EQ(input_test::model_atoms(*endmdl.entry->models[0]), 2);

    // A model change without ENDMDL keeps each model's atoms in its model.
    auto change = read_structure_text("MODEL        1\n" + ala(1, " N  ", 'A', 1) + "MODEL        2\n" +
                                      ala(1, " N  ", 'A', 1) + ala(2, " CA ", 'A', 1, 2.4));
    // Model 2 holds both of its atoms, and model 1 keeps only the N read before the second MODEL
    // line.
    ASSERT_EQ(change.entry->ModelCount(), 2);
    EXPECT_EQ(input_test::model_atoms(*change.entry->models[0]), 1);
    EXPECT_EQ(input_test::model_atoms(*change.entry->models[1]), 2);

    // TER breaks the chain: the next residue starts a chain of its own.
    auto broken = read_structure_text(ala(1, " N  ", 'A', 1) + ala(2, " N  ", 'A', 2, 4.0) +
                                      "TER       3      ALA A   2\n" + ala(4, " N  ", 'A', 3, 20.0) +
                                      ala(5, " N  ", 'A', 4, 23.0));
    int chains = 0;
    Model& model = *broken.entry->models[0];
    for (Chain* c = model.GetFirstChain(); c != nullptr; c = model.GetNextChain()) ++chains;
    // All four residues carry chain id A, but A1 and A2 form one chain and A3 and A4, after TER,
    // form a second.
    EXPECT_EQ(chains, 2);
}

TEST_F(TextReader, AuxiliaryRecords) {
    // Its serial 1 and the key "ALA A 1" match the atom line read just before it, so the six
    // integer values attach to that atom.
    const std::string anisou =
        "ANISOU    1  N   ALA A   1     2406   1892   1614    198    519   -328       N  \n";
    auto attached = read_structure_text(ala(1, " N  ", 'A', 1) + anisou);
    Residue* residue = attached.entry->models[0]->GetFirstChain()->GetFirstResidue();
    ASSERT_NE(residue, nullptr);
    // GetAniso indices 0 and 5 are the first and last of the six values, 2406 and -328.
    ASSERT_TRUE(residue->GetAtom(0)->HasAniso());
    EXPECT_EQ(residue->GetAtom(0)->GetAniso()[0], 2406);
    EXPECT_EQ(residue->GetAtom(0)->GetAniso()[5], -328);

    // An ANISOU line of another residue is reported and passed over; the
    // reading goes on.
    const std::string stray =
        "ANISOU    9  N   GLY B   7     2406   1892   1614    198    519   -328       N  \n";
    auto reported = read_structure_text(ala(1, " N  ", 'A', 1) + stray + ala(2, " N  ", 'A', 2, 4.0));
    EXPECT_EQ(reported.status, 1);
    EXPECT_NE(reported.log.find("No coordinate record for following auxiliary record:\nANISOU    9  N   GLY B   7"),
              std::string::npos)
        << reported.log;
    // The atom after the stray ANISOU line is still read, so both ALA atoms are present.
    EXPECT_EQ(input_test::model_atoms(*reported.entry->models[0]), 2);
}

TEST_F(TextReader, ResidueNamesOfFourCharactersAndHydrogens) {
    // LIGX fills four residue-name columns, and both atoms share chain B and number 501, so they
    // form one residue.
    const std::string text = atom_line("HETATM", 1, " C1 ", ' ', "LIGX", 'B', 501, ' ', 1, 2, 3) + "\n" +
                             atom_line("HETATM", 2, " H1 ", ' ', "LIGX", 'B', 501, ' ', 1.5, 2, 3) + "\n";
    auto read = read_structure_text(text);
    Residue* residue = read.entry->models[0]->GetFirstChain()->GetFirstResidue();
    ASSERT_NE(residue, nullptr);
    EXPECT_STREQ(residue->GetName(), "LIGX");
    EXPECT_EQ(residue->GetNumber(), 501);
    // With the hydrogen H1 among the coordinates, field 1 of the COORDH record reads "Y".
    EXPECT_EQ(input_test::record_text(*read.entry, "COORDH", 0, 1), "Y");
}

// The element columns decide: "HO5'" of a 5'-terminal DA (read as the
// older "H5T") is a hydrogen, not holmium, so the residue still matches its
// component; a line without them leaves the element to the name and the
// dictionary.
TEST_F(TextReader, ElementColumnsOfAtomLines) {
    auto read = input_test::read_structure_file(std::string(TEST_DATA_DIR) + "/input/1LCD_DA1.pdb");
    Residue* residue = read.entry->models[0]->GetFirstChain()->GetFirstResidue();
    ASSERT_NE(residue, nullptr);
    // The atom is found under the name H5T, while its author name stays HO5' and its type symbol
    // is H.
    const Atom* hydroxyl = residue->FindAtom("H5T");
    ASSERT_NE(hydroxyl, nullptr);
    EXPECT_STREQ(hydroxyl->GetZebAuthAtomName(), "HO5'");
    EXPECT_STREQ(hydroxyl->GetTypeSymbol(), "H");
    // No "Can't find match" message in the log means the residue matched its dictionary component.
    EXPECT_EQ(read.log.find("Can't find match"), std::string::npos) << read.log;

    // A carbon named CA in a ligand the dictionary lacks: the column says
    // carbon, the name alone says calcium.
    std::string line = atom_line("HETATM", 1, " CA ", ' ', "LIGX", 'C', 1, ' ', 1, 2, 3);
    // Padding to 76 columns and then appending " C" puts " C" in columns 77-78, the
    // right-justified element field.
    line.resize(76, ' ');
    auto column = read_structure_text(line + " C\n");
    // The same line without element columns leaves the element to the name alone, so " CA "
    // becomes calcium.
    auto name_only = read_structure_text(atom_line("HETATM", 1, " CA ", ' ', "LIGX", 'C', 1, ' ', 1, 2, 3) + "\n");
    EXPECT_STREQ(column.entry->models[0]->GetFirstChain()->GetFirstResidue()->GetAtom(0)->GetTypeSymbol(), "C");
    EXPECT_STREQ(name_only.entry->models[0]->GetFirstChain()->GetFirstResidue()->GetAtom(0)->GetTypeSymbol(), "CA");
}

// A coordinate that is no finite number of sensible size (nan, inf, 1e30,
// ten million Angstrom) leaves its atom out with a line in the reading
// report; the other atoms are read as ever, text that is no number
// included (it reads 0).
TEST_F(TextReader, CoordinatesThatAreNoFiniteNumbersLeaveTheirAtomOut) {
    const struct {
        const char* x;
        const char* y;
        const char* z;
        bool read;
    } cases[] = {
        {"   1.000", "   2.000", "   3.000", true},  {"     nan", "   2.000", "   3.000", false},
        {"   1.000", "    1e30", "   3.000", false}, {"   1.000", "   2.000", "    -inf", false},
        {"   1.000", "     1e7", "   3.000", false}, {"   1.000", "  999999", "   3.000", true},
        {"     abc", "   2.000", "   3.000", true},
    };
    std::string text;
    int serial = 0;
    for (const auto& c : cases) {
        ++serial;
        // Each case gets its own residue, numbered like its serial. replace(30, 24, ...)
        // overwrites columns 31-54, the three 8-column coordinate fields, with the case's text.
        std::string line = atom_line("ATOM", serial, " CA ", ' ', "ALA", 'A', serial, ' ', 0, 0, 0);
        line.replace(30, 24, std::string(c.x) + c.y + c.z);
        text += line + "\n";
    }
    auto read = read_structure_text(text);
    ASSERT_EQ(read.entry->ModelCount(), 1);
    // Three of the seven cases are read: the plain one, 999999 and the non-numeric "abc".
    EXPECT_EQ(input_test::model_atoms(*read.entry->models[0]), 3);
    serial = 0;
    for (const auto& c : cases) {
        // For serial 2 the expected prefix is "ATOM record of serial 2, name CA (residue ALA A2)
        // has the coordinate \"". It must appear exactly for the cases with read set to false.
        const std::string number = std::to_string(++serial);
        const std::string line = "ATOM record of serial " + number + ", name CA (residue ALA A" +
                                 number + ") has the coordinate \"";
        EXPECT_EQ(read.entry->reading_report.find(line) != std::string::npos, !c.read)
            << read.entry->reading_report;
    }
    // The report quotes the field without its leading blanks: "1e30", not "    1e30".
    EXPECT_NE(read.entry->reading_report.find(
                  "has the coordinate \"1e30\", not a finite number of sensible size; "
                  "not read.\n"),
              std::string::npos)
        << read.entry->reading_report;
}

TEST_F(TextReader, ContinuedTextHasNoLengthLimit) {
    // MOL_ID is one record, and the MOLECULE line plus continuations 3 to 39 (number in columns
    // 8-10) join into the second.
    std::string text = "COMPND    MOL_ID: 1;\nCOMPND   2 MOLECULE: START\n";
    for (int line = 3; line < 40; ++line) {
        char row[96];
        std::snprintf(row, sizeof row, "COMPND %3d WORD%d AND MORE WORDS AND MORE WORDS AND MORE\n", line, line);
        text += row;
    }
    auto read = read_structure_text(text);
    ASSERT_EQ(read.entry->CountRecords(kind_COMPND - 1), 2);
    const std::string stored = input_test::record_text(*read.entry, "COMPND", 1, 2);
    // Each continuation adds about 45 characters including the joining blank, and 37 of them
    // exceed 1500.
    EXPECT_GT(stored.size(), 1500u);
    // Continuation text is joined with a single blank after "START".
    EXPECT_EQ(stored.substr(0, 31), "MOLECULE: START WORD3 AND MORE ");
    EXPECT_EQ(stored.substr(stored.size() - 14), "WORDS AND MORE");
}

TEST_F(TextReader, ReferencesFromRemarkOne) {
    // Two references in REMARK 1. Reference 1 has AUTH and TITL, reference 2 only AUTH, and REMARK
    // 2 follows.
    const std::string references =
        "REMARK   1\n"
        "REMARK   1 REFERENCE 1\n"
        "REMARK   1  AUTH   A.FIRST\n"
        "REMARK   1  TITL   ONE\n"
        "REMARK   1 REFERENCE 2\n"
        "REMARK   1  AUTH   B.SECOND\n"
        "REMARK   2\n"
        "REMARK   2 RESOLUTION. 2.00 ANGSTROMS.\n";
    auto without = read_structure_text(references);
    RecordList* auth = without.entry->JrnlRecords(get_jrnl_token_index("AUTH"));
    ASSERT_EQ(auth->Count(), 2);
    EXPECT_STREQ(record_get_field(auth->First(), 1), "");  // reference 0: no JRNL before it
    EXPECT_STREQ(record_get_field(auth->First()->next, 1), "1");
    EXPECT_STREQ(record_get_field(auth->First()->next, 4), "B.SECOND");
    // "REMARK   1" alone belongs to the references the writer makes anew.
    EXPECT_EQ(without.entry->CountRecords(kind_REMARK - 1), 2);
    // The two REMARK records left are the REMARK 2 lines, and field 1 holds the remark number "2".
    EXPECT_EQ(input_test::record_text(*without.entry, "REMARK", 0, 1), "2");

    // With a primary JRNL citation first, the REMARK 1 references are numbered 1 and 2 after it.
    auto with = read_structure_text("JRNL        AUTH   P.PRIMARY\n" + references);
    auth = with.entry->JrnlRecords(get_jrnl_token_index("AUTH"));
    ASSERT_EQ(auth->Count(), 3);
    EXPECT_STREQ(record_get_field(auth->First()->next, 1), "1");
    EXPECT_STREQ(record_get_field(auth->First()->next->next, 1), "2");
    RecordList* titl = with.entry->JrnlRecords(get_jrnl_token_index("TITL"));
    // Only reference 1 has a TITL, and the primary citation has none.
    ASSERT_EQ(titl->Count(), 1);
    EXPECT_STREQ(record_get_field(titl->First(), 4), "ONE");
}

TEST_F(TextReader, MethodCodesAndIdentifiers) {
    const struct {
        const char* expdta;
        int code;
    } cases[] = {
        {"EXPDTA    SOLUTION NMR\n", 4},
        {"EXPDTA    ELECTRON CRYSTALLOGRAPHY\n", 1},
        {"EXPDTA\n", 2},
        {"", 2},
        {"EXPDTA    X-RAY DIFFRACTION; NEUTRON DIFFRACTION\n", 2},
        {"EXPDTA    NEUTRON DIFFRACTION\n", 16},
        {"EXPDTA    FIBER DIFFRACTION\n", 256},
        {"EXPDTA    ELECTRON MICROSCOPY\n", 64},
        {"EXPDTA    THEORETICAL MODEL\n", 8},
    };
    // Empty or absent EXPDTA gives 2, and so does a line naming two methods. Each single method
    // maps to the code listed for it.
    for (const auto& c : cases) {
        auto read = read_structure_text(std::string(c.expdta) + ala(1, " N  ", 'A', 1));
        EXPECT_EQ(read.entry->method, c.code) << c.expdta;
    }
    // Without an identifying record, entry_id is the upper-cased file stem: "1abc.ent" gives
    // "1ABC".
    auto named = read_structure_text(ala(1, " N  ", 'A', 1), 0, "1abc.ent");
    EXPECT_EQ(named.entry->entry_id, "1ABC");
    // A ZEBFIL line's identifier takes precedence over the file name.
    auto zebfil = read_structure_text("ZEBFIL ZEB000123\n" + ala(1, " N  ", 'A', 1), 0, "1abc.ent");
    EXPECT_EQ(zebfil.entry->entry_id, "ZEB000123");
}

}  // namespace

namespace {

// The header part of a text file turned into tables (the reader's
// conversion modes).
class HeaderConversionModes : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }

    // Writes the text to conv.pdb in a temporary directory and builds the entry from the token
    // counts. It then calls ReadTextFile(2, mode) itself, so each test picks the conversion mode.
    input_test::ReadResult Read(const std::string& text, int mode) {
        input_test::TempDir dir;
        const std::string path = dir.write("conv.pdb", text);
        input_test::ReadResult result;
        result.entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
        result.entry->SetName("conv.pdb");
        result.entry->SetInputFile(path.c_str());
        result.status = result.entry->ReadTextFile(2, mode);
        return result;
    }
    // Returns "<no table>" when the entry has no cif_file or lacks the table under its entry_id.
    // Otherwise it returns the text of the cell at the named column and row.
    static std::string Cell(Structure& s, const char* table, const char* column, int row) {
        ISTable* t = s.cif_file ? s.cif_file->GetTable(s.entry_id.c_str(), table) : nullptr;
        if (t == nullptr) return "<no table>";
        CifString cell;
        t->GetCell(cell, t->GetColumnIndex(column), row);
        return cell.Text();
    }
};

// Chains A and B share one sequence, and C carries SER and the unknown XYZ. The HELIX line shows
// where each mode puts non-header records.
const char kConversionHeader[] =
    "COMPND    MOL_ID: 1;\n"
    "SEQRES   1 A    3  ALA GLY TRP\n"
    "SEQRES   1 B    3  ALA GLY TRP\n"
    "SEQRES   1 C    2  SER XYZ\n"
    "HELIX    1   1 ALA A    1  GLY A    2  1\n";

TEST_F(HeaderConversionModes, EntitiesAndCoordinateSection) {
    const std::string atoms = input_test::atom_line("ATOM", 1, " N  ", ' ', "ALA", 'A', 1, ' ', 1, 2, 3) + "\n" +
                              "TER\n" + input_test::atom_line("HETATM", 2, " O  ", ' ', "HOH", 'A', 9, ' ', 4, 5, 6) +
                              "\nEND\n";
    // Mode 2 reads no models, keeps the three SEQRES records and drops HELIX. Its entity_poly
    // table merges A and B into one entity coded "AGW" and writes XYZ as "(XYZ)".
    auto two = Read(kConversionHeader + atoms, 2);
    Structure& s = *two.entry;
    EXPECT_EQ(s.ModelCount(), 0);
    EXPECT_EQ(s.CountRecords(kind_SEQRES - 1), 3);
    EXPECT_EQ(input_test::record_text(s, "SEQRES", 2, 5), "XYZ");
    EXPECT_EQ(s.CountRecords(kind_HELIX - 1), 0);
    EXPECT_EQ(s.CountRecords(kind_COMPND - 1), 1);
    EXPECT_EQ(Cell(s, "entity_poly", "entity_id", 1), "2");
    EXPECT_EQ(Cell(s, "entity_poly", "zeb_seq_one_letter_code", 0), "AGW");
    EXPECT_EQ(Cell(s, "entity_poly", "zeb_chain_id", 0), "A,B");
    EXPECT_EQ(Cell(s, "entity_poly", "zeb_seq_one_letter_code", 1), "S(XYZ)");
    EXPECT_EQ(Cell(s, "zeb_original_zeb_coordinates", "coord_section", 0), "<no table>");

    // Mode 1 drops SEQRES records and instead copies the HELIX and coordinate lines, without END,
    // into coord_section.
    auto one = Read(kConversionHeader + atoms, 1);
    EXPECT_EQ(one.entry->CountRecords(kind_SEQRES - 1), 0);
    const std::string section = Cell(*one.entry, "zeb_original_zeb_coordinates", "coord_section", 0);
    const std::vector<std::string> lines = input_test::split_lines(section);
    ASSERT_EQ(lines.size(), 4u) << section;
    EXPECT_EQ(lines[0], "HELIX    1   1 ALA A    1  GLY A    2  1");
    EXPECT_EQ(lines[1].substr(0, 27), "ATOM      1  N   ALA A   1 ");
    // Columns 74-78 of the copied ATOM line carry the residue number.
    EXPECT_EQ(lines[1].substr(73, 5), "    1");  // the numbering copied into the ZEB columns
    // A bare TER is stored padded to six columns.
    EXPECT_EQ(lines[2], "TER   ");
    EXPECT_EQ(lines[3].substr(0, 6), "HETATM");

    // Without SEQRES lines the COMPND and SOURCE records go and the section
    // starts with their lines.
    auto bare = Read("COMPND    MOL_ID: 1;\nSOURCE    MOL_ID: 1;\n" + atoms, 1);
    EXPECT_EQ(bare.entry->CountRecords(kind_COMPND - 1), 0);
    EXPECT_EQ(bare.entry->CountRecords(kind_SOURCE - 1), 0);
    const std::string bare_section = Cell(*bare.entry, "zeb_original_zeb_coordinates", "coord_section", 0);
    EXPECT_EQ(bare_section.substr(0, 42), "COMPND    MOL_ID: 1;\nSOURCE    MOL_ID: 1;\n");
}

}  // namespace
