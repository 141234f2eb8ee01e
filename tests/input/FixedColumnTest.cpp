// Fixed-column fields read and written by the record templates.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "input/FixedColumn.h"
#include "model/RecordStore.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"

namespace {

using input_test::TempDir;

// The fixture loads the data library before each test; load_library keeps its result in a
// function-level static, so init_filter_library runs once per process and later tests reuse the
// outcome.
class FixedColumn : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }
};

// Reads a line's record name and then every field of its template.
std::vector<std::string> read_fields(const std::string& line, int* index_out = nullptr) {
    TextStream in(line);
    std::string name;
    int counter = 0;
    // A negative index means no template: the RecordNames test expects -1 for an unknown name and
    // -2 for a stream that holds only blanks and newlines.
    const int t = read_record_name(in, name, &counter);
    if (index_out != nullptr) *index_out = t;
    std::vector<std::string> fields = {name};
    // Without a template, only the record name can be returned.
    if (t < 0) return fields;
    // Field 0 is the record name already read, so the template fields start at 1.
    for (int f = 1; f < record_tokens[t].field_count; ++f) {
        std::string text;
        const int more = read_record_field(in, t, f, text, nullptr);
        fields.push_back(text);
        // A zero return marks the field that ends the line; it is still pushed, so a truncated
        // line ends with one empty entry (the truncated ATOM case gives 12 entries, the last one
        // "").
        if (more == 0) break;
    }
    return fields;
}

TEST_F(FixedColumn, RecordNames) {
    struct Case {
        const char* line;
        const char* name;
        int kind;  // expected template as a kind; 0 for -1
        int next;  // the character the stream stands on afterwards
    };
    const Case cases[] = {
        {"ATOM      1  N   ALA A   1\n", "ATOM", kind_ATOMN, ' '},
        {"HETATM    1  O   HOH A   1\n", "HETATM", 0, ' '},
        {"HETATM12345  O   HOH A   1\n", "HETATM", 0, '1'},
        {"SCALE1      0.036590\n", "SCALE1", kind_SCALE, ' '},
        {"END\n", "END", get_token_index("END") + 1, '\n'},
        {"\n\n   REMARK   2\n", "REMARK", kind_REMARK, ' '},
    };
    for (const Case& c : cases) {
        TextStream in(c.line);
        std::string name;
        int counter = 0;
        const int t = read_record_name(in, name, &counter);
        EXPECT_EQ(name, c.name) << c.line;
        // Kinds are one-based, so the expected index is kind - 1; the 0 entries therefore expect
        // -1, and END adds 1 to its token index to expect that index itself.
        EXPECT_EQ(t, c.kind - 1) << c.line;
        // The stream must stand right after the name: in "HETATM12345" it stands on the '1', so
        // the name takes six characters and leaves the serial digits unread.
        EXPECT_EQ(in.Peek(), c.next) << c.line;
    }
    // Only blanks and newlines, so there is no name at all, which gives -2 rather than the -1 of
    // an unknown name.
    TextStream empty("  \n\n");
    std::string name;
    int counter = 0;
    EXPECT_EQ(read_record_name(empty, name, &counter), -2);
}

TEST_F(FixedColumn, UnknownNamesAreLoggedWithTheirLine) {
    TempDir dir;
    // The log goes to a scratch file so that it can be read back once it is closed.
    open_error_log("test", dir.file("log").c_str());
    TextStream in("HEADER    X\nBOGUS1 text\nBEFORE\n");
    std::string name;
    int counter = 0;
    EXPECT_GE(read_record_name(in, name, &counter), 0);
    // skip_line moves past the rest of the line before the next name is read.
    skip_line(in);
    EXPECT_EQ(read_record_name(in, name, &counter), -1);
    skip_line(in);
    // BEFORE is also no known record, yet the check at the end requires that it never appears in
    // the log.
    EXPECT_EQ(read_record_name(in, name, &counter), -1);
    close_error_log();
    const std::string log = input_test::read_file(dir.file("log"));
    EXPECT_NE(log.find("The record BOGUS1 at line 2 is unrecognized"), std::string::npos) << log;
    EXPECT_EQ(log.find("BEFORE"), std::string::npos) << log;
}

TEST_F(FixedColumn, FieldsFollowTheTemplateColumns) {
    // A four-character residue name runs on into the gap before the chain.
    const auto atom = read_fields(
        "ATOM    135  N   PHE A   9A      0.710  -3.464  11.011  1.00  0.00           N  \n");
    // At least the name plus twelve fields; index 3 is not checked here.
    ASSERT_GE(atom.size(), 13u);
    EXPECT_EQ(atom[1], "135");
    EXPECT_EQ(atom[2], "N");
    EXPECT_EQ(atom[4], "PHE");
    EXPECT_EQ(atom[5], "A");
    // "9A" is split: the residue number takes "9" and the next field takes "A".
    EXPECT_EQ(atom[6], "9");
    EXPECT_EQ(atom[7], "A");
    EXPECT_EQ(atom[8], "0.710");
    EXPECT_EQ(atom[12], "0.00");

    // In "LIGXB 501" the residue name takes four characters, so the chain is "B" and the number
    // "501".
    const auto long_name = read_fields("ATOM      1  C1  LIGXB 501      1.000   2.000   3.000  1.00 10.00\n");
    EXPECT_EQ(long_name[4], "LIGX");
    EXPECT_EQ(long_name[5], "B");
    EXPECT_EQ(long_name[6], "501");

    // Truncated line: the fields past the end are missing.
    const auto truncated = read_fields("ATOM      9  N   ASP A 152      21.554  34.953  27.691\n");
    // The line stops after the z coordinate: name plus eleven fields, where index 10 is z and
    // index 11, the first field past the end, is empty.
    ASSERT_EQ(truncated.size(), 12u);
    EXPECT_EQ(truncated[10], "27.691");
    EXPECT_EQ(truncated[11], "");

    // REMARK text keeps its leading blanks; other texts lose them.
    const auto remark = read_fields("REMARK   3   R VALUE            (WORKING SET) : 0.187\n");
    EXPECT_EQ(remark[1], "3");
    // The two blanks after "3" are kept as part of the REMARK text.
    EXPECT_EQ(remark[2], "  R VALUE            (WORKING SET) : 0.187");
    const auto title = read_fields("TITLE    2 STR. ATCC 33913      \n");
    EXPECT_EQ(title[1], "2");
    // The TITLE text loses both its leading blank and its trailing blanks.
    EXPECT_EQ(title[2], "STR. ATCC 33913");
}

TEST_F(FixedColumn, TheLastFieldEndsTheLine) {
    TextStream in("MODEL        7   trailing words\nENDMDL\n");
    std::string name;
    int counter = 0;
    const int t = read_record_name(in, name, &counter);
    std::string text;
    // Field 1 is the last field of the MODEL template, so the call returns 0 even though words
    // follow on the line.
    EXPECT_EQ(read_record_field(in, t, 1, text, nullptr), 0);
    EXPECT_EQ(text, "7");
    // The next name read is ENDMDL, so the trailing words of the MODEL line were passed over.
    EXPECT_EQ(read_record_name(in, name, &counter), get_token_index("ENDMDL"));
}

TEST_F(FixedColumn, JournalTagsAndFields) {
    TextStream in(
        "JRNL        REF    PROC.NATL.ACAD.SCI.USA        V. 108 15264 2011              \n"
        "REMARK   1 REFERENCE 1\n");
    std::string name;
    int counter = 0;
    read_record_name(in, name, &counter);
    std::string text;
    // Field 1 of template 0 is blank on this JRNL line; the return of 1 says more of the line
    // follows.
    ASSERT_EQ(read_subrecord_field(in, 0, 1, text), 1);
    EXPECT_EQ(text, "");
    std::string tag;
    // The sub-record tag "REF" chooses the template whose fields are read next.
    const int j = read_subrecord_tag(in, tag);
    ASSERT_EQ(j, get_jrnl_token_index("REF"));
    std::vector<std::string> fields;
    // The loop starts at field 3, so fields[0] is field 3 and fields[1] the journal abbreviation
    // in field 4.
    for (int f = 3; f < jrnl_tokens[j].field_count; ++f) {
        const int more = read_subrecord_field(in, j, f, text);
        fields.push_back(text);
        if (more == 0) break;
    }
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ(fields[1], "PROC.NATL.ACAD.SCI.USA");
    EXPECT_EQ(fields[2], "V.");
    EXPECT_EQ(fields[3], "108");
    EXPECT_EQ(fields[4], "15264");
    EXPECT_EQ(fields[5], "2011");

    read_record_name(in, name, &counter);
    // The same calls on the REMARK line read "1" as field 1.
    read_subrecord_field(in, 0, 1, text);
    EXPECT_EQ(text, "1");
    // The tag is still returned as four characters even though no sub-record matches it.
    EXPECT_EQ(read_subrecord_tag(in, tag), -1);  // "REFE" is no sub-record
    EXPECT_EQ(tag, "REFE");
}

// Fills a block with one atom's values: record, name, residue, chain "A", number 12, coordinates
// 1.5, -2.25, 30, occupancy, B and element "C"; residue number, residue name, chain and atom name
// are set again at 15 to 18, and every other field keeps its default.
FieldBlock atom_fields(const char* record, const char* name, const char* residue, const char* occupancy,
                       const char* b) {
    FieldBlock f;
    f[0] = record;
    f[2] = name;
    f[4] = residue;
    f[5] = "A";
    f[6] = "12";
    f[8] = "1.5";
    f[9] = "-2.25";
    f[10] = "30";
    f[11] = occupancy;
    f[12] = b;
    f[15] = "12";
    f[16] = residue;
    f[17] = "A";
    f[18] = name;
    f[23] = "C";
    return f;
}

TEST_F(FixedColumn, AtomLinesInThePdbLayout) {
    int serial = 0;
    std::string line;
    FieldBlock f = atom_fields("ATOMP", "CA", "ALA", "1.0", "20.5");
    // The template index is kind - 1, and the serial counter goes from 0 to 1 for this line.
    format_atom_line(line, kind_ATOMP - 1, &serial, f, kLayoutPdb, -1, nullptr);
    // Coordinates are printed with three decimals in 8 columns, occupancy and B with two decimals
    // in 6.
    EXPECT_EQ(line, "ATOM      1  CA  ALA A  12       1.500  -2.250  30.000  1.00 20.50           C  ");
    EXPECT_EQ(serial, 1);

    // A value the input never held stays blank; a non-standard residue is a
    // HETATM.
    f = atom_fields("ATOMP", "C1", "LIG", "", "");
    format_atom_line(line, kind_ATOMP - 1, &serial, f, kLayoutPdb, -1, nullptr);
    // Empty occupancy and B leave their columns blank, and the line is still padded to 80 columns.
    EXPECT_EQ(line, "HETATM    2  C1  LIG A  12       1.500  -2.250  30.000                       C  ");
    EXPECT_EQ(line.size(), 80u);

    // An auxiliary record keeps the serial of its atom.
    f = atom_fields("ANISOU", "C1", "LIG", "", "");
    // Fields 8 to 13 hold 800, 900, ..., 1300 (100 * i).
    for (int i = 8; i <= 13; ++i) f[i] = std::to_string(100 * i);
    format_atom_line(line, kind_ANISOU - 1, &serial, f, kLayoutPdb, -1, nullptr);
    // The six ANISOU values are printed as integers right-aligned in 7 columns each.
    EXPECT_EQ(line.substr(0, 70), "ANISOU    2  C1  LIG A  12      800    900   1000   1100   1200   1300");
    // The serial stays at 2, the number of the atom line written before.
    EXPECT_EQ(serial, 2);
}

TEST_F(FixedColumn, TerLines) {
    TempDir dir;
    FILE* out = std::fopen(dir.file("ter").c_str(), "w");
    ASSERT_NE(out, nullptr);
    int serial = 684;
    FieldBlock f = atom_fields("ATOMP", "SG", "CYS", "1.0", "2.0");
    f[6] = "86";
    // The TER line takes the next serial, 684 + 1 = 685, and the call returns 0.
    EXPECT_EQ(write_ter_record(out, &serial, kLayoutPdb, f), 0);
    std::fclose(out);
    EXPECT_EQ(input_test::read_file(dir.file("ter")),
              "TER     685      CYS A  86 " + std::string(53, ' ') + "\n");
    EXPECT_EQ(serial, 685);
}

TEST_F(FixedColumn, ContinuedTextBreaksAtBlanksCommasAndHyphens) {
    const int keywds = get_token_index("KEYWDS");
    RecordList list;
    TextRecord* record = list.Append(record_tokens[keywds]);
    const std::string text =
        "CAPSID,  CORE PROTEIN, HIV, C-TERMINAL DOMAIN, VIRAL PROTEIN, A VERY LONG KEYWORD LIST THAT "
        "RUNS ON";
    // The whole keyword text is stored as field 2 of one KEYWDS record.
    record_set_field(record, text.c_str(), 2);
    char format[32];
    // The column format of KEYWDS field 2 in the PDB layout is written into the 32-byte buffer and
    // passed to every continuation line.
    token_field_format(keywds, 2, format, sizeof format, 0, kLayoutPdb);
    std::vector<std::string> pieces;
    int offset = 0;
    // Each call advances offset through the text; the loop ends when offset nears the end of the
    // text or after four lines, and here two lines are enough.
    for (int line_number = 1; line_number < 5 && offset < static_cast<int>(text.size()) - 1; ++line_number) {
        // Each line starts from the record name, and the call appends the continuation number and
        // a piece of the text.
        std::string line = "KEYWDS";
        write_keywds_records(keywds, record, 10, &offset, line, format, line_number, line_number);
        pieces.push_back(line);
    }
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].substr(10),
              "CAPSID, CORE PROTEIN, HIV, C-TERMINAL DOMAIN, VIRAL PROTEIN, A VERY   ");
    // The second piece starts at the blank where the first one stopped.
    EXPECT_EQ(pieces[1].substr(10, 33), " LONG KEYWORD LIST THAT RUNS ON  ");
    // The stored text is left as it was.
    EXPECT_EQ(record_get_field(record, 2), text);
}

}  // namespace
