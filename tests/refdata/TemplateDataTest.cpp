// The authored record templates (data/zeb_tokens.cif as built into the data
// root): their own consistency, the fields other parts of the system name by
// number, and the layout of the real PDB entries of Debian's biopython set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "refdata/RecordToken.h"

namespace {

// FitEveryLineOfTheRealEntries reads the deposited entries from this directory.
const char kEntryDir[] = "/usr/share/doc/python-biopython-doc/Tests/PDB";

class Templates : public ::testing::Test {
  protected:
    void SetUp() override { refdata_test::load_built_library(); }
};

// Maps the -1 that get_token_index gives for an unknown name to null, so callers can ASSERT on the
// result.
const RecordToken* find(const char* name) {
    const int index = get_token_index(name);
    return index < 0 ? nullptr : &record_tokens[index];
}

std::string upper(std::string text) {
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives the inclusive last column: a field at column 1 with width 6 ends at 6.
int end_column(const TokenField& f) {
    return f.start_column + f.width - 1;
}

// Every template must start with a 6-column record name at column 1. Each special field number
// must lie from 0 to field_count. The checks below hold each field, and journal templates
// additionally need Serial_No at column 8 and field 2 at column 13.
void check_template(const RecordToken& t, bool journal) {
    SCOPED_TRACE(t.name);
    ASSERT_GE(t.field_count, 1);
    EXPECT_EQ(t.fields[0].start_column, 1);
    EXPECT_EQ(t.fields[0].width, 6);
    for (int number : {t.serial_no, t.continuation_no, t.continuation, t.pdb_continued_no_field}) {
        EXPECT_GE(number, 0);
        EXPECT_LE(number, t.field_count);
    }
    std::set<std::string> names;
    bool zeb_part = false;
    for (int i = 0; i < t.field_count; ++i) {
        const TokenField& f = t.fields[static_cast<size_t>(i)];
        SCOPED_TRACE(f.name);
        // Names are compared upper-cased, so two names that differ only in case also fail.
        EXPECT_TRUE(names.insert(upper(f.name)).second)
            << "column names of the CIF form must differ";
        EXPECT_GT(f.width, 0);
        EXPECT_TRUE(f.type == 1 || f.type == 2 || f.type == 3 || f.type == 4 || f.type == 7)
            << f.type;
        // Type 2 is read below as a real and type 1 as an integer; only type 2 may carry a
        // precision.
        if (f.type != 2) {
            EXPECT_EQ(f.precision, 0);
        }
        if (i > 0) {
            // The reader skips the gap before a field: fields must follow in column order.
            const TokenField& before = t.fields[static_cast<size_t>(i - 1)];
            EXPECT_GT(f.start_column, end_column(before)) << "overlaps " << before.name;
        }
        // zeb_part latches: once a ZEB-only field appears, no later field is held to column 80.
        if (f.zeb_only) zeb_part = true;
        // The PDB layout reads up to the first ZEB-only field.
        if (!zeb_part && !t.zeb_only) {
            EXPECT_LE(end_column(f), 80);
        }
    }
    if (journal) {
        EXPECT_EQ(t.fields[1].name, "Serial_No");
        EXPECT_EQ(t.fields[1].start_column, 8);
        EXPECT_EQ(t.fields[2].start_column, 13);
    }
}

TEST_F(Templates, AreConsistent) {
    // There must be more than 104 record templates and exactly 8 JRNL sub-record templates.
    ASSERT_GT(record_token_count, 104);
    for (int i = 0; i < record_token_count; ++i) check_template(record_tokens[i], false);
    ASSERT_EQ(jrnl_token_count, 8);
    for (int i = 0; i < jrnl_token_count; ++i) check_template(jrnl_tokens[i], true);
    // Atom lines fall back to the ATOMN template; a template of these names
    // would take them over.
    for (const char* name : {"ATOM", "HETATM", "ATOMM"})
        EXPECT_EQ(get_token_index(name), -1) << name;
}

// Field numbers and names that readers, writers and checks rely on.
TEST_F(Templates, HoldTheFieldsOtherPartsName) {
    struct Case {
        const char* record;
        int field;
        const char* name;  // the field's name, or "" for any
    };
    // field is an index into fields; index 0 holds the record name, so index 1 is the first data
    // field.
    const std::vector<Case> cases = {
        {"HEADER", 1, "Classification"},
        {"HEADER", 2, "Dep_Date"},
        {"HEADER", 3, "Id_Code"},
        {"TITLE", 2, "Title"},
        {"KEYWDS", 2, "Keywords"},
        {"COMPND", 2, "Compound"},
        {"AUTHOR", 2, "Author_List"},
        {"EXPDTA", 2, "Technique"},
        {"REMARK", 1, "Remark_Num"},
        {"REMARK", 2, "Text"},
        {"ZEBFIL", 1, "Zeb_Id"},
        {"PDBFIL", 1, "Pdb_Id"},
        {"RELEAS", 3, "Hold_Coordinates_Date"},
        {"RELEAS", 4, "Hold_Structure_Factors_Date"},
        {"DTTEMP", 1, "Temperature"},
        {"CRMETH", 2, "Method"},
        {"CRSOLU", 3, "Solution_No"},
        {"CRSOLU", 4, "Component_Name"},
        {"REFMET", 3, "Program"},
        {"RFACTR", 2, "Number_Reflections"},
        {"RFACTR", 4, "Sigma_Cutoff"},
        {"RFACTR", 5, "Resolution_Low"},
        {"RFACTR", 6, "Resolution_High"},
        {"RFACTR", 7, "R_Value_Working"},
        {"RFACTR", 8, "R_Value_Work_Test"},
        {"RFACTR", 10, "R_Value_Observed"},
        {"RECVD1", 5, "Structure_Factors"},
        {"STRUCT", 1, "Conformation"},
        {"STRUCT", 2, "Strand_Description"},
        {"STRKEY", 2, "Special_Feature"},
        {"COORDH", 1, ""},
        {"COORDA", 1, ""},
        {"COORDS", 1, ""},
        {"SEQADV", 10, "Conflict"},
        {"MISRES", 1, "Key_Position"},
        {"MISRES", 2, "Model_No"},
        {"MISRES", 3, "Chain_Id"},
        {"MISRES", 4, "Residue_Name"},
        {"MISRES", 5, "Seq_Num"},
        {"MISRES", 6, "Insertion_Code"},
        {"CRYST1", 1, "A"},
        {"CRYST1", 6, "Gamma"},
        {"CRYST1", 7, "Space_Group"},
        {"CRYST1", 8, "Z"},
        {"CRYST1", 9, "Cell_Flag"},
        {"CRYST1", 10, "Full_Space_Group"},
        {"SCALE", 3, "Row_Element_3"},
        {"SCALE", 4, "Translation"},
        {"MASTER", 1, "Num_Remark"},
        {"MASTER", 12, "Num_Seqres"},
        {"LINK", 13, "Symmetry_1"},
        {"LINK", 14, "Symmetry_2"},
        {"LINK", 15, "Length"},
        {"LINK", 16, "Link_Type"},
        {"SSBOND", 2, "Residue_Name_1"},
        {"SSBOND", 9, "Insertion_Code_2"},
        {"CONECT", 1, "Serial_No"},
        {"CONECT", 5, "Bonded_4"},
        {"TER", 2, "Residue_Name"},
        {"TER", 5, "Insertion_Code"},
        {"MODEL", 1, "Serial_No"},
        {"SEQRES", 2, "Chain_Id"},
        {"SEQRES", 4, "Residue_Name_1"},
        {"SEQRES", 16, "Residue_Name_13"},
        {"STBIOL", 1, "Serial_No"},
        {"STBIOL", 2, "Unit_No"},
        {"STBIOL", 3, "Old_Chain_Id"},
        {"STBIOL", 4, "Symmetry_Code"},
        {"STBIOL", 12, "New_Chain_Id"},
        {"STBIOL", 13, "New_Author_Chain_Id"},
        {"STBIOL", 15, "Order_No"},
        {"STBIOL", 16, "Blank_Chain"},
        {"SEQIFO", 1, "Serial_No"},
        {"SEQIFO", 2, "Chain_Id"},
        {"SEQIFO", 5, "Molecule_Type"},
        {"SEQIFO", 9, "Entity_No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " " + std::to_string(c.field));
        const RecordToken* t = find(c.record);
        ASSERT_NE(t, nullptr);
        // The bound is checked before fields is indexed.
        ASSERT_LT(c.field, t->field_count);
        if (c.name[0] != '\0') {
            EXPECT_EQ(t->fields[static_cast<size_t>(c.field)].name, c.name);
        }
    }
    // Fields that end a template's list.
    EXPECT_EQ(find("LINK")->field_count, 17);
    EXPECT_EQ(find("STBIOL")->field_count, 17);
    EXPECT_EQ(find("SEQIFO")->field_count, 10);
    EXPECT_EQ(find("MASTER")->field_count, 13);
    EXPECT_EQ(find("TER")->field_count, 6);
    // JRNL sub-records: the citation readers take text from field 4 and the
    // REF volume, pages and year from 6 to 9; REFN keeps ASTM and ISSN at 3-7.
    const std::map<std::string, std::vector<std::string>> journal = {
        {"AUTH", {"Serial_No", "Sub_Record", "Continuation", "Author_List"}},
        {"TITL", {"Serial_No", "Sub_Record", "Continuation", "Title"}},
        {"REF",
         {"Serial_No", "Sub_Record", "Continuation", "Publication_Name", "Volume_Mark", "Volume",
          "First_Page", "Year", "Last_Page"}},
        {"REFN", {"Serial_No", "Sub_Record", "Astm_Mark", "Astm", "Country", "Issn_Mark", "Issn"}},
    };
    for (const auto& [name, fields] : journal) {
        // Comparison starts at fields[1], because fields[0] is the record name.
        const RecordToken& t = jrnl_tokens[get_jrnl_token_index(name.c_str())];
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(t.fields[i + 1].name, fields[i]) << name;
    }
}

TEST_F(Templates, AtomRecordsShareOneLayout) {
    const RecordToken& atomn = *find("ATOMN");
    // ATOMN has 24 fields, and exactly fields 13 to 22 are ZEB-only.
    ASSERT_EQ(atomn.field_count, 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(atomn.fields[static_cast<size_t>(i)].zeb_only, i >= 13 && i <= 22) << i;
    // The PDB layout pads from the first ZEB-only field's start to column 77,
    // where the element goes: 79 - start blanks after the temperature factor
    // (ending in 66) and the element at the line's last character.
    EXPECT_EQ(atomn.fields[13].start_column, 68);
    for (int k = 0; k < atom_token_count; ++k) {
        // kind is one-based, hence the - 1 into record_tokens.
        const RecordToken& t = record_tokens[atom_tokens[k].kind - 1];
        SCOPED_TRACE(t.name);
        ASSERT_EQ(t.field_count, 24);
        // Slots 8–13, where the atom records carry their own values, are left out; every other
        // slot must match ATOMN in name and start column.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}) {
            EXPECT_EQ(t.fields[static_cast<size_t>(i)].name,
                      atomn.fields[static_cast<size_t>(i)].name);
            EXPECT_EQ(t.fields[static_cast<size_t>(i)].start_column,
                      atomn.fields[static_cast<size_t>(i)].start_column);
        }
        const bool aniso = std::strcmp(t.name, "ANISOU") == 0 || std::strcmp(t.name, "SIGUIJ") == 0;
        if (aniso) {
            // Six integer values in 29-70, then the numbering from column 72.
            for (int i = 8; i <= 13; ++i) EXPECT_EQ(t.fields[static_cast<size_t>(i)].type, 1);
            EXPECT_EQ(end_column(t.fields[13]), 70);
            EXPECT_EQ(t.fields[14].zeb_only, 1);
            // With field 13 ending at 70, the sum 79 - start + 70 = 77 puts field 14 at column 72.
            EXPECT_EQ(79 - t.fields[14].start_column + end_column(t.fields[13]), 77);
        } else {
            // This is the same rule as ATOMN's 79 - 68 + 66 = 77.
            EXPECT_EQ(79 - t.fields[13].start_column + end_column(t.fields[12]), 77);
        }
    }
}

// The twelve records whose residue references the letter checks: for each
// end the field numbers of atom name, chain, residue name, residue number
// and insertion code (0: none).
TEST_F(Templates, ResidueReferencesPointAtTheRightFields) {
    // Each end lists five field numbers in the order of roles; 0 skips that role.
    struct Row {
        const char* record;
        std::vector<std::vector<int>> ends;
    };
    const std::vector<Row> rows = {
        {"CISPEP", {{0, 3, 2, 4, 5}, {0, 7, 6, 8, 9}}},
        {"DBREF", {{0, 2, 0, 3, 4}, {0, 2, 0, 5, 6}}},
        {"HELIX", {{0, 4, 3, 5, 6}, {0, 8, 7, 9, 10}}},
        {"HET", {{0, 2, 1, 3, 4}}},
        {"HYDBND", {{1, 4, 3, 5, 6}, {7, 9, 0, 10, 11}, {12, 15, 14, 16, 17}}},
        {"LINK", {{1, 4, 3, 5, 6}, {7, 10, 9, 11, 12}}},
        {"MODRES", {{0, 3, 2, 4, 5}}},
        {"SHEET", {{0, 5, 4, 6, 7}, {0, 9, 8, 10, 11}, {13, 15, 14, 16, 17}, {18, 20, 19, 21, 22}}},
        {"SITE", {{0, 5, 4, 6, 7}, {0, 9, 8, 10, 11}, {0, 13, 12, 14, 15}, {0, 17, 16, 18, 19}}},
        {"SLTBRG", {{1, 4, 3, 5, 6}, {7, 10, 9, 11, 12}}},
        {"SSBOND", {{0, 3, 2, 4, 5}, {0, 7, 6, 8, 9}}},
        {"TURN", {{0, 4, 3, 5, 6}, {0, 8, 7, 9, 10}}},
    };
    // Roles match by substring, so "Residue_Name_1" fits "Residue_Name" and "Seq_Num" fits "Seq";
    // the residue-name role also accepts "Het_Id".
    const std::vector<std::vector<std::string>> roles = {
        {"Atom_Name"}, {"Chain_Id"}, {"Residue_Name", "Het_Id"}, {"Seq"}, {"Insert"}};
    for (const Row& row : rows) {
        const RecordToken* t = find(row.record);
        ASSERT_NE(t, nullptr) << row.record;
        for (const auto& end : row.ends) {
            for (int role = 0; role < 5; ++role) {
                const int field = end[static_cast<size_t>(role)];
                if (field == 0) continue;
                ASSERT_LT(field, t->field_count) << row.record;
                const std::string& name = t->fields[static_cast<size_t>(field)].name;
                const auto& words = roles[static_cast<size_t>(role)];
                EXPECT_TRUE(std::any_of(
                    words.begin(), words.end(),
                    [&](const std::string& w) { return name.find(w) != std::string::npos; }))
                    << row.record << " field " << field << " is " << name << ", expected "
                    << words[0];
            }
        }
    }
}

// ---- real entries ---------------------------------------------------------------

std::vector<std::string> pdb_entries() {
    std::vector<std::string> files;
    std::error_code ec;
    // Because of the error_code form, a missing directory gives an empty list, which the test
    // reports, instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(kEntryDir, ec)) {
        const std::string name = e.path().filename().string();
        // Deposited entries only: the other files are hand-made readers' tests
        // with deliberately broken lines.
        if (name.ends_with(".pdb.gz") && name != "a_structure.pdb.gz") files.push_back(e.path());
    }
    // Sorting keeps the order of files, and of failure messages, the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string trim(const std::string& text) {
    // Only blanks are trimmed; an all-blank text gives an empty string.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string slice(const std::string& line, const TokenField& f) {
    // A field starting past the line's end gives an empty string, and substr clips a width that
    // runs past the end.
    if (static_cast<size_t>(f.start_column) > line.size()) return std::string();
    return line.substr(static_cast<size_t>(f.start_column - 1), static_cast<size_t>(f.width));
}

// An integer, or a real with a decimal point, with an optional minus sign.
bool is_number(const std::string& text, bool real) {
    // A lone "-" fails because no digit follows. An integer must not contain '.', and a real needs
    // exactly one.
    size_t i = text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++digits;
        } else if (text[i] == '.' && real && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0 && point == real;
}

bool is_atom_line(const std::string& name) {
    // On these lines only columns 1–72 are checked.
    return name == "ATOM" || name == "HETATM" || name == "ANISOU" || name == "SIGATM" ||
           name == "SIGUIJ";
}

// The template a line is read with: its record's, ATOMN for atom lines, a
// JRNL sub-record's for JRNL and REMARK 1 reference lines.
const RecordToken* template_of(const std::string& line, bool& journal) {
    // The line is padded to 80 columns before this call, so every substr here is in range.
    const std::string name = trim(line.substr(0, 6));
    journal = false;
    if (name == "ATOM" || name == "HETATM") return &record_tokens[kind_ATOMN - 1];
    // REMARK 1 lines other than the REFERENCE heading use the JRNL sub-record template keyed by
    // columns 13–16.
    const bool remark1 = name == "REMARK" && trim(line.substr(6, 4)) == "1" && line.size() > 12 &&
                         trim(line.substr(11, 9)) != "REFERENCE";
    if (name == "JRNL" || remark1) {
        const std::string tag = line.size() > 12 ? trim(line.substr(12, 4)) : std::string();
        // A blank tag falls back to the record's own template, while an unknown tag gives null and
        // fails the test.
        if (tag.empty()) return find(name.c_str());
        const int index = get_jrnl_token_index(tag.c_str());
        journal = true;
        return index < 0 ? nullptr : &jrnl_tokens[index];
    }
    return find(name.c_str());
}

TEST_F(Templates, FitEveryLineOfTheRealEntries) {
    const std::vector<std::string> files = pdb_entries();
    ASSERT_FALSE(files.empty()) << "no entries in " << kEntryDir << " (scripts/setup.sh installs them)";
    std::map<std::string, int> seen;
    for (const std::string& file : files) {
        const std::vector<std::string> lines = refdata_test::read_lines(file);
        ASSERT_FALSE(lines.empty()) << file;
        for (size_t n = 0; n < lines.size(); ++n) {
            std::string line = lines[n];
            // Padding to 80 keeps every column index and every substr in range.
            line.resize(std::max<size_t>(line.size(), 80), ' ');
            const std::string name = trim(line.substr(0, 6));
            SCOPED_TRACE(file + ":" + std::to_string(n + 1) + ": " + lines[n]);
            bool journal = false;
            const RecordToken* t = template_of(line, journal);
            ASSERT_NE(t, nullptr) << "no template for the record " << name;
            ++seen[name];
            // Atom lines: element, charge and the old segment id are not read.
            const size_t last = is_atom_line(name) ? 72 : 80;
            // Marks the columns of each field before the first ZEB-only one, clipped to last.
            std::vector<bool> covered(last, false);
            for (const TokenField& f : t->fields) {
                if (f.zeb_only) break;
                for (int c = f.start_column;
                     c < f.start_column + f.width && c <= static_cast<int>(last); ++c)
                    covered[static_cast<size_t>(c - 1)] = true;
                const std::string value = trim(slice(line, f));
                // Journal lines are checked for coverage only, not for number format.
                if (value.empty() || journal) continue;
                if (f.type == 1 || f.type == 2) {
                    EXPECT_TRUE(is_number(value, f.type == 2))
                        << f.name << " = \"" << value << "\"";
                }
            }
            for (size_t c = 0; c < last; ++c) {
                // Only the first uncovered non-blank column of a line is reported.
                if (line[c] != ' ' && !covered[c]) {
                    ADD_FAILURE() << "column " << c + 1 << " ('" << line[c]
                                  << "') lies outside every field of " << t->name;
                    break;
                }
            }
        }
    }
    // The entries hold the records the templates were checked against.
    for (const char* name :
         {"HEADER", "TITLE",  "COMPND", "SOURCE", "KEYWDS", "EXPDTA", "NUMMDL", "AUTHOR",
          "REVDAT", "SPRSDE", "JRNL",   "REMARK", "DBREF",  "DBREF1", "DBREF2", "SEQADV",
          "SEQRES", "MODRES", "HET",    "HETNAM", "HETSYN", "FORMUL", "HELIX",  "SHEET",
          "SSBOND", "LINK",   "SITE",   "CRYST1", "ORIGX1", "SCALE1", "MODEL",  "ATOM",
          "ANISOU", "TER",    "HETATM", "ENDMDL", "CONECT", "MASTER", "END"})
        EXPECT_GT(seen[name], 0) << name;
}

}  // namespace
