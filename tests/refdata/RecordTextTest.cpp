// Record-text helpers: print formats, atom-line field renumbering, atom-name
// placement, padding by template, mixed case with reserved words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"

namespace {

// Each test starts from the library loaded from the build's data root, so the token indices,
// templates and reserved words that the cases below rely on are in place.
class RecordText : public ::testing::Test {
  protected:
    void SetUp() override { refdata_test::load_built_library(); }
};

// Picks the journal or the main index by the journal flag, then seeds a 32-byte buffer with "junk"
// so that a call that failed to write would show up; the empty-format cases below show that an
// unknown record or field makes token_field_format write an empty string.
std::string format_of(const char* record, int field, int journal = 0, int mode = kLayoutZeb) {
    const int t = journal ? get_jrnl_token_index(record) : get_token_index(record);
    char format[32] = "junk";
    token_field_format(t, field, format, sizeof format, journal, mode);
    return format;
}

TEST_F(RecordText, FieldFormats) {
    struct Case {
        const char* record;
        int field, journal, mode;
        const char* format;
    };
    // Main records print numbers as reals, %width.precision lf, even serials with 0 decimals; JRNL
    // sub-records print them with %d. A '-' flag marks a left-justified text field, and ATOMN
    // field 6 has the same format in the PDB and author layouts.
    const std::vector<Case> cases = {
        {"ATOMN", 8, 0, kLayoutZeb, "%8.3lf"},   // x: a real of 8 columns, 3 decimals
        {"ATOMN", 11, 0, kLayoutPdb, "%6.2lf"},  // occupancy
        {"ATOMN", 1, 0, kLayoutPdb, "%5.0lf"},   // serial: numbers print as reals
        {"ATOMN", 2, 0, kLayoutZeb, "%-4s"},
        {"ATOMN", 6, 0, kLayoutPdb, "%4s"},  // width of 6, kind of 15
        {"ATOMN", 6, 0, kLayoutZebAuthor, "%4s"},
        {"ATOMN", 23, 0, kLayoutZeb, "%2s"},
        {"HEADER", 1, 0, kLayoutPdb, "%-40s"},
        {"HET", 1, 0, kLayoutPdb, "%3s"},
        {"CRYST1", 1, 0, kLayoutPdb, "%9.3lf"},
        {"TER", 4, 0, kLayoutPdb, "%4.0lf"},
        {"MASTER", 3, 0, kLayoutPdb, "%5.0lf"},
        {"AUTH", 1, 1, 0, "%3d"},  // JRNL numbers print as integers
        {"AUTH", 4, 1, 0, "%-60s"},
        {"REF", 6, 1, 0, "%4s"},
        {"REF", 8, 1, 0, "%4d"},
        {"HEADER", 9, 0, kLayoutPdb, ""},  // no such field
        {"NOSUCH", 1, 0, kLayoutPdb, ""},
        {"AUTH", 30, 1, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_of(c.record, c.field, c.journal, c.mode), c.format)
            << c.record << " " << c.field;
    }
    // HEADER field 1 is "%-40s", five characters, but a 4-byte buffer only holds "%-4" and its
    // terminator, so a length of 3 shows the size argument bounds the copy.
    char tiny[4];
    token_field_format(get_token_index("HEADER"), 1, tiny, sizeof tiny, 0, kLayoutPdb);
    EXPECT_EQ(std::strlen(tiny), 3u);
    // A null buffer with a nonzero size must return without writing; the test only needs the call
    // to return.
    token_field_format(get_token_index("HEADER"), 1, nullptr, 8, 0, kLayoutPdb);
}

TEST_F(RecordText, AtomFieldRenumbering) {
    const int atomn = get_token_index("ATOMN");
    const int anisou = get_token_index("ANISOU");
    const int header = get_token_index("HEADER");
    struct Case {
        int token, field, mode, mapped;
    };
    // In the PDB layout ATOMN fields 6, 4, 5 and 2 map to 15 to 18, and in the author layout to 19
    // to 22, four higher each; other fields, the other layouts, non-atom records and index -1 map
    // to themselves. ANISOU shares the ATOMN mapping.
    const std::vector<Case> cases = {
        {atomn, 2, kLayoutPdb, 18},
        {atomn, 4, kLayoutPdb, 16},
        {atomn, 5, kLayoutPdb, 17},
        {atomn, 6, kLayoutPdb, 15},
        {atomn, 3, kLayoutPdb, 3},
        {atomn, 8, kLayoutPdb, 8},
        {atomn, 2, kLayoutZebAuthor, 22},
        {atomn, 4, kLayoutZebAuthor, 20},
        {atomn, 5, kLayoutZebAuthor, 21},
        {atomn, 6, kLayoutZebAuthor, 19},
        {atomn, 2, kLayoutZeb, 2},
        {atomn, 6, kLayoutPdbStored, 6},
        {atomn, 6, kLayoutZebNamedRecord, 6},
        {anisou, 6, kLayoutPdb, 15},
        {header, 2, kLayoutPdb, 2},
        {-1, 2, kLayoutPdb, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atom_record_field_map(c.token, c.field, c.mode), c.mapped)
            << "token " << c.token << " field " << c.field << " mode " << c.mode;
    }
}

// The 16-byte line is filled with '#' and terminated at index 15, and the name is written from
// column index 2. The substring therefore only matches if format_atom_name writes its own
// terminator right after the field, otherwise the '#' fill would appear in the result.
std::string placed(const char* element, const char* name, const char* residue, int alignment) {
    char line[16];
    std::memset(line, '#', sizeof line);
    line[sizeof line - 1] = '\0';
    format_atom_name(element, 2, line, sizeof line, name, residue, alignment);
    return std::string(line).substr(2);  // up to the terminator written after the name
}

TEST_F(RecordText, AtomNamePlacement) {
    struct Case {
        const char* element;
        const char* name;
        const char* residue;
        int alignment;
        const char* text;
    };
    // The four-column field takes a leading blank when the element is one letter (" CA " for the
    // alpha carbon of ALA). It starts at the first column for a two-letter element, or when the
    // name alone reads as one ("CA" with no residue), and when the element letter is repeated,
    // except for C, H and D. Alignment -1 lets the code decide; a given alignment only applies
    // when an element is given.
    const std::vector<Case> cases = {
        {"", "O", "HOH", -1, " O  "},  // water oxygen
        {"O", "OW", "HOH", 0, " O  "},
        {"C", "CA", "ALA", -1, " CA "},  // carbon alpha: one-letter element
        {"", "CA", "", -1, "CA  "},      // no element: read as calcium
        {"", "CA", "CA", -1, "CA  "},
        {"", "1HB", "ALA", -1, "1HB "},  // the element in the second column
        {"", "OXT", "ALA", -1, " OXT"},
        {"", "N", nullptr, -1, " N  "},
        {"", "C1'", "A", -1, " C1'"},
        {"FE", "FE", "HEM", -1, "FE  "},  // two-letter element
        {"", "HG", "HG", -1, "HG  "},     // mercury
        {"H", "HG", "SER", -1, " HG "},   // the hydrogen of serine
        {"ZN", "ZN", "ZN", 1, " ZN "},    // a given alignment wins
        {"C", "CA", "", 0, "CA  "},
        {"", "CA", "", 1, "CA  "},        // without an element the alignment is worked out
        {"N", "NN", "", -1, "NN  "},      // element repeated in the second column
        {"C", "CC", "", -1, " CC "},      // ... but not for C, H and D
        {"", "HD21", "ASN", -1, "HD21"},  // four characters fill the field
        {"", "", "", -1, "    "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placed(c.element, c.name, c.residue, c.alignment), c.text)
            << c.element << "/" << c.name << "/" << (c.residue ? c.residue : "null");
    }
    // Names longer than four characters are written whole.
    EXPECT_EQ(placed("", "HD211", "", -1), "HD211");
    // Nothing is written past the line.
    char line[6] = "abcde";
    format_atom_name("C", 3, line, sizeof line, "CA", "ALA", -1);
    EXPECT_STREQ(line, "abc C");
    format_atom_name("C", 5, line, sizeof line, "CA", "ALA", -1);
    format_atom_name("C", 40, line, sizeof line, "CA", "ALA", -1);
    EXPECT_STREQ(line, "abc C");
}

TEST_F(RecordText, PaddingByTemplate) {
    struct Case {
        const char* record;
        int journal;
        int field;
        std::string before;
        std::string after;
        int position;
    };
    // pad_to_column adds spaces up to the template start of the field and sets the position to
    // that 0-based column. For example "LINK  " is 6 long and LINK field 1 starts at 12, so six
    // blanks are added. A line already at the start is unchanged, and field 0, a field past the
    // template, or an unknown record leave both line and position alone.
    const std::vector<Case> cases = {
        {"LINK", 0, 1, "LINK  ", "LINK        ", 12},  // atom name at column 13
        {"LINK", 0, 2, "LINK         CA ", "LINK         CA ", 16},
        {"HET", 0, 2, "HET    ZN", "HET    ZN  ", 12},
        {"AUTH", 1, 2, "JRNL     1", "JRNL     1  ", 12},
        {"LINK", 0, 0, "LINK", "LINK", 4},  // the record name is the caller's
        {"LINK", 0, 40, "LINK", "LINK", 4},
        {"NOSUCH", 0, 1, "XX", "XX", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " " + std::to_string(c.field));
        char line[81];
        std::memcpy(line, c.before.c_str(), c.before.size() + 1);
        // The position starts at the current text length, so padding begins where the text ends.
        int position = static_cast<int>(c.before.size());
        const int t = c.journal ? get_jrnl_token_index(c.record) : get_token_index(c.record);
        // The JRNL case uses the sub-record index from get_jrnl_token_index; the 81-byte buffer
        // bounds the padding.
        pad_to_column(t, c.field, line, &position, c.journal, sizeof line);
        EXPECT_EQ(std::string(line), c.after);
        EXPECT_EQ(position, c.position);
    }
}

TEST_F(RecordText, MixedCaseWithReservedWords) {
    // Without loaded reserved words the fixed spellings below, such as DNA, pH and tRNA, could not
    // come back.
    ASSERT_GT(reserved_word_count, 0);
    struct Case {
        const char* text;
        const char* mixed;
    };
    // Each word keeps its first letter and lowercases the rest; '*' and '$' are dropped, and the
    // blank after '(' goes. Reserved words then restore fixed spellings only as whole words (DNAS
    // stays Dnas), and small words such as "of" and "at" are lowered. Text already in mixed case
    // keeps its case.
    const std::vector<Case> cases = {
        {"CRYSTAL STRUCTURE OF A DNA DODECAMER", "Crystal Structure of a DNA Dodecamer"},
        {"5'-D(*CP*GP*CP*G)-3'", "5'-D(Cpgpcpg)-3'"},
        {"ANTIBODY FAB FRAGMENT AT 2.0 A RESOLUTION", "Antibody Fab Fragment at 2.0 A Resolution"},
        {"RIBONUCLEASE A COMPLEX", "Ribonuclease A Complex"},
        {"HIV-1 PROTEASE", "HIV-1 Protease"},
        {"STRUCTURE AT PH 7.5", "Structure at pH 7.5"},
        {"THE TRNA-PHE", "The tRNA-Phe"},
        {"DNA$*", "DNA"},
        {"DNAS", "Dnas"},  // not a whole word
        {"METHOD: VAPOR DIFFUSION. HANGING DROP", "Method: Vapor Diffusion. Hanging Drop"},
        {"Already mixed ( text )", "Already mixed (text )"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char text[128];
        std::strcpy(text, c.text);
        const char first = to_mixed_case(text);
        EXPECT_STREQ(text, c.mixed) << c.text;
        // The returned character is the first character of the result, so an empty text returns
        // '\0'.
        EXPECT_EQ(first, c.mixed[0]) << c.text;
    }
    // A null text returns '\0' without touching memory.
    EXPECT_EQ(to_mixed_case(nullptr), '\0');
}

TEST_F(RecordText, ReservedWordsNeverWritePastTheText) {
    // Two entries whose lengths disagree with their strings: one longer than its word and the
    // whole text, one longer than its one-character replacement.
    ReservedWord words[2];
    std::strcpy(words[0].word, "Ab");
    std::strcpy(words[0].replacement, "XYZXYZXYZ");
    words[0].length = 9;  // longer than the word and the text
    std::strcpy(words[1].word, "Cd");
    std::strcpy(words[1].replacement, "C");
    words[1].length = 2;  // longer than its replacement
    // The global table is swapped out and restored at the end; every check in between is an
    // EXPECT, which does not return early, so the restore is always reached.
    ReservedWord* saved = reserved_words;
    const int saved_count = reserved_word_count;
    reserved_words = words;
    reserved_word_count = 2;

    // The '#' fill past the terminator shows whether anything is written beyond the text.
    char text[16];
    std::memset(text, '#', sizeof text);
    std::strcpy(text, "Ab");
    apply_reserved_words(text);
    // Only the word's two characters are overwritten with "XY", although the entry claims 9;
    // text[2] stays the terminator and text[3] keeps its '#'.
    EXPECT_STREQ(text, "XY");
    EXPECT_EQ(text[3], '#');
    std::strcpy(text, "x Cdx");
    apply_reserved_words(text);
    // "Cd" here is followed by 'x', so it is not a whole word and no replacement happens.
    EXPECT_STREQ(text, "x Cdx");  // not a whole word
    std::strcpy(text, "x Cd");
    apply_reserved_words(text);
    EXPECT_STREQ(text, "x Cd");  // only the replacement's one character is written
    // A null text must be a no-op.
    apply_reserved_words(nullptr);

    reserved_words = saved;
    reserved_word_count = saved_count;
}

}  // namespace
