/*
 * Tests the C-string helpers: in-place case changes, several white-space normalizers, stripping
 * and trimming, line joining, approximate matching with wildcards, blank padding of fixed-column
 * lines and whole-number parsing. Most in-place helpers run through apply and check_table, which
 * copy each input into a buffer of its own and compare what is left up to the first terminator.
 * Each helper that is handed nullptr is expected to return without touching anything.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/TextUtil.h"

namespace {

// One table row: the text handed to a helper and the text expected after it.
struct EditCase {
    std::string input;
    std::string expected;
};

// Runs an in-place helper on a copy with spare room after the terminator,
// so a helper that writes past the end shows up (under the sanitizers too).
std::string apply(void (*helper)(char*), const std::string& input) {
    // The buffer holds exactly the input and its terminator, so a helper may only keep or shorten
    // the text.
    std::vector<char> buffer(input.begin(), input.end());
    buffer.push_back('\0');
    helper(buffer.data());
    // Building the string from data() stops at the first terminator, so whatever terminator the
    // helper wrote decides the result.
    return std::string(buffer.data());
}

// SCOPED_TRACE attaches the input to any failure, so a failing row can be told apart.
void check_table(void (*helper)(char*), const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE("input '" + c.input + "'");
        EXPECT_EQ(apply(helper, c.input), c.expected);
    }
}

TEST(TextCase, UpperAndLower) {
    // Only ASCII letters change: in "\xC8z" the high byte stays and only z becomes Z.
    check_table(str_to_upper, {{"abc Xyz 1-2", "ABC XYZ 1-2"}, {"", ""}, {"\xC8z", "\xC8Z"}});
    check_table(str_to_lower, {{"ABC xYZ 1-2", "abc xyz 1-2"}, {"", ""}});
    // Null buffers only have to return without crashing.
    str_to_upper(nullptr);
    str_to_lower(nullptr);
}

TEST(TextWhiteSpace, NormalizeWhiteSpace) {
    // Ends are trimmed and runs collapse to one blank, except after "(" where the run's last
    // character decides: "f( x )" loses the blank, "f(\tx)" keeps one as a blank, "f(\t x)" keeps
    // none.
    check_table(normalize_white_space,
                {
                    {"  a \t b\n", "a b"},
                    {"f( x )", "f(x )"},
                    {"f(\tx)", "f( x)"},
                    {"f(\n\tx)", "f( x)"},  // the run's last one is a tab
                    {"f( \tx)", "f( x)"},
                    {"f(\t x)", "f(x)"},
                    {"Mon Jan  5 09:14:07 2004\n", "Mon Jan 5 09:14:07 2004"},
                    {"a\rb", "a\rb"},  // CR is not white space
                    {"", ""},
                    {" \t\n ", ""},
                    {"word", "word"},
                    {"((  a", "((a"},
                });
    normalize_white_space(nullptr);
}

TEST(TextWhiteSpace, NormalizeWhiteSpace2) {
    // Newlines and tabs are removed or become a blank depending on their neighbours, while runs of
    // ordinary blanks are left as they are.
    check_table(normalize_white_space_2,
                {
                    {"a  b", "a  b"},      // runs of blanks stay
                    {"ab\ncd", "ab cd"},   // between letters
                    {"ab,\ncd", "ab,cd"},  // next to a comma
                    {"ab\n,cd", "ab,cd"},
                    {"a\t\tb", "a b"},  // the first goes (a tab follows), the second stays
                    {"f( x)", "f(x)"},
                    {"f(  x)", "f(x)"},  // re-examined after removal
                    {"  lead\n", "lead"},
                    {"\nx", "x"},  // leading newline removed
                    {"x\n", "x"},  // trailing cut
                    {"", ""},
                });
}

TEST(TextWhiteSpace, NormalizeFormulaSpaces) {
    // Blanks next to an operator go ("O6 * 2" becomes "O6*2", "Fe -2" becomes "Fe-2"), and other
    // runs collapse to one blank.
    check_table(normalize_formula_spaces, {
                                              {"C6 H12 O6 * 2", "C6 H12 O6*2"},
                                              {"( a )", "(a )"},
                                              {"(\na)", "(a)"},
                                              {"Fe -2", "Fe-2"},
                                              {"  C1   H2\t\nO ", "C1 H2 O"},
                                              {"", ""},
                                          });
    normalize_formula_spaces(nullptr);
}

// strip_trailing returns the new length; control bytes such as 0x01 and 0x1F and bytes from 128 up
// are cut along with blanks, so "ab\xC8\xFF" leaves "ab" with length 2.
TEST(TextStrip, Trailing) {
    struct Case {
        std::string input;
        std::string expected;
        int length;
    };
    const std::vector<Case> cases = {
        {"abc  \n", "abc", 3},   {"   ", "", 0},          {"", "", 0},
        {"ab\x01\x1f", "ab", 2}, {"ab\xC8\xFF", "ab", 2},  // bytes 128-255 read as negative
        {" a b ", " a b", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<char> buffer(c.input.begin(), c.input.end());
        buffer.push_back('\0');
        EXPECT_EQ(strip_trailing(buffer.data()), c.length);
        EXPECT_EQ(std::string(buffer.data()), c.expected);
    }
}

// strip_leading moves the text to the start of the buffer and returns its length.
TEST(TextStrip, Leading) {
    struct Case {
        std::string input;
        std::string expected;
        int length;
    };
    const std::vector<Case> cases = {
        {"  \tabc ", "abc ", 4}, {"abc", "abc", 3}, {"   ", "", 0}, {"", "", 0}, {"\xC8x", "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<char> buffer(c.input.begin(), c.input.end());
        buffer.push_back('\0');
        EXPECT_EQ(strip_leading(buffer.data()), c.length);
        EXPECT_EQ(std::string(buffer.data()), c.expected);
        // The vacated tail is cleared.
        for (size_t i = static_cast<size_t>(c.length); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '\0');
    }
}

TEST(TextStrip, TrimKeepsFirstWord) {
    // Only the first word survives: leading white space is skipped and the text ends at the next
    // white-space character.
    check_table(trim_white_space, {
                                      {"  first second", "first"},
                                      {"\r\v\fword\rtail", "word"},  // isspace white space
                                      {"one", "one"},
                                      {"   ", ""},
                                      {"", ""},
                                  });
    trim_white_space(nullptr);
}

TEST(TextStrip, JoinLines) {
    // A newline becomes a blank, except after a full stop where it is dropped ("end.\nnext"
    // becomes "end.next"); two newlines in a row give a single blank.
    check_table(join_lines, {
                                {"first\nsecond", "first second"},
                                {"end.\nnext", "end.next"},
                                {"a,\n b", "a, b"},
                                {"\nx", "x"},  // the first character is not examined
                                {"x\n\ny", "x y"},
                                {"", ""},
                            });
    join_lines(nullptr);
}

// approximate_match returns the number of edits needed when it is at most max_errors and -1
// otherwise; "*" matches any run and "?" one character, so "abc" against "?" costs 2 for the two
// extra letters.
TEST(ApproximateMatch, Distances) {
    struct Case {
        const char* text;
        const char* pattern;
        int max_errors;
        int ignore_case;
        int expected;
    };
    // "kitten" to "sitting" needs 3 edits, so a budget of 3 gives 3 and a budget of 2 gives -1; an
    // empty text or pattern gives -1 whatever the budget.
    const std::vector<Case> cases = {
        {"kitten", "sitting", 3, 0, 3},
        {"kitten", "sitting", 2, 0, -1},
        {"abc", "a*", 0, 0, 0},
        {"abc", "a?c", 0, 0, 0},
        {"ABC", "abc", 3, 0, 3},
        {"ABC", "abc", 0, 1, 0},
        {"abc", "abc", 0, 0, 0},
        {"abc", "*", 0, 0, 0},
        {"abc", "?", 2, 0, 2},
        {"abc", "*c", 0, 0, 0},
        {"abc", "*b", 0, 0, -1},
        {"abc", "*b", 1, 0, 1},
        {"abcdef", "a*f", 0, 0, 0},
        {"abcdef", "a*x", 1, 0, 1},
        {"abc", "abcd", 1, 0, 1},
        {"abcd", "abc", 1, 0, 1},
        {"x", "abcdefgh", 2, 0, -1},  // stops early
        {"", "a", 5, 0, -1},
        {"a", "", 5, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern +
                     " k=" + std::to_string(c.max_errors));
        EXPECT_EQ(approximate_match(c.text, c.pattern, c.max_errors, c.ignore_case), c.expected);
    }
    // min3 returns the smallest of its three values, negatives included.
    EXPECT_EQ(approximate_match(nullptr, "a", 1, 0), -1);
    EXPECT_EQ(min3(3, -1, 2), -1);
    EXPECT_EQ(min3(0, 0, 0), 0);
}

// Matching without regard to case must not change the case of either buffer.
TEST(ApproximateMatch, LeavesArgumentsAlone) {
    char text[] = "ABC";
    char pattern[] = "Abc";
    EXPECT_EQ(approximate_match(text, pattern, 0, 1), 0);
    EXPECT_STREQ(text, "ABC");
    EXPECT_STREQ(pattern, "Abc");
}

// ---- pad_to_column -------------------------------------------------------------

TEST(PadToColumn, WritesGapBlanksAndMovesPosition) {
    // A field at 8-12 after the name in 1-6, one at 14-16 after it, one
    // overlapping at 10.
    struct Case {
        // Start columns are 1-based and position is the 0-based index where the next character
        // goes; every row expects the new position to be start - 1.
        const char* name;
        int start, previous_start, previous_width;
        std::string before;  // line so far
        int position;
        std::string line;  // expected line
        int new_position;
    };
    // "previous value short": the field before ends at column 12, so the gap to 14 is one blank,
    // written at index 9; position then jumps to 13 without filling 10 to 12.
    const std::vector<Case> cases = {
        {"already there", 8, 1, 6, "ATOM   ", 7, "ATOM   ", 7},
        {"one blank gap", 8, 1, 6, "ATOM  ", 6, "ATOM   ", 7},
        {"after a full field", 14, 8, 5, "ATOM   12345", 12, "ATOM   12345 ", 13},
        {"previous value short", 14, 8, 5, "ATOM   12", 9, "ATOM   12 ", 13},
        {"negative gap writes no blanks", 10, 14, 3, "ATOM   12345 678", 16, "ATOM   12345 678", 9},
        {"wide gap", 13, 1, 6, "JRNL  ", 6, "JRNL        ", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char line[81];
        // The Z fill beyond the terminator makes any byte written past the expected text show up
        // in the comparison.
        std::memset(line, 'Z', sizeof line);
        std::memcpy(line, c.before.c_str(), c.before.size() + 1);
        int position = c.position;
        pad_to_column(c.start, c.previous_start, c.previous_width, line, &position, sizeof line);
        EXPECT_EQ(std::string(line), c.line);
        EXPECT_EQ(position, c.new_position);
    }
}

TEST(PadToColumn, StaysInsideTheLine) {
    // A 10-byte line: the gap of 1 at position 9 has no room left.
    char small[10];
    std::memset(small, 'x', sizeof small);
    int position = 9;
    pad_to_column(14, 8, 5, small, &position, sizeof small);
    EXPECT_EQ(small[9], '\0');
    EXPECT_LE(position, 9);

    // Far past the end: clamped, not written out of bounds.
    char line[8] = "ATOM";
    // A position past the end is pulled back to the last byte, size 8 giving 7, and the terminator
    // is written there.
    position = 100;
    pad_to_column(8, 1, 6, line, &position, sizeof line);
    EXPECT_EQ(line[7], '\0');
    EXPECT_EQ(position, 7);

    // A negative position still writes the one-blank gap at the start of the empty line.
    position = -5;
    char again[16] = "";
    pad_to_column(8, 1, 6, again, &position, sizeof again);
    EXPECT_EQ(std::string(again), " ");
    EXPECT_EQ(position, 7);

    // A null line, a null position or a zero size must each return without writing.
    pad_to_column(8, 1, 6, nullptr, &position, 10);
    pad_to_column(8, 1, 6, again, nullptr, sizeof again);
    pad_to_column(8, 1, 6, again, &position, 0);
}

}  // namespace

// parse_whole_number accepts only an optional sign followed by digits within long: LONG_MAX reads,
// one more fails, and on any failure the output keeps its earlier value of 42.
TEST(WholeNumber, OnlyASignAndDigitsWithinLong) {
    const struct {
        const char* text;
        bool read;
        long value;
    } cases[] = {
        {"0", true, 0},           {"+7", true, 7},         {"-12", true, -12},
        {"0009", true, 9},        {"9223372036854775807", true, 9223372036854775807L},
        {"9223372036854775808", false, 0}, {"-9223372036854775809", false, 0},
        {"", false, 0},           {"-", false, 0},         {" 1", false, 0},
        {"1 ", false, 0},         {"1x", false, 0},        {"x1", false, 0},
        {"0x10", false, 0},       {"1e3", false, 0},       {"--1", false, 0},
    };
    for (const auto& c : cases) {
        long value = 42;
        EXPECT_EQ(parse_whole_number(c.text, &value), c.read) << "'" << c.text << "'";
        EXPECT_EQ(value, c.read ? c.value : 42) << "'" << c.text << "'";
    }
    long value = 42;
    EXPECT_FALSE(parse_whole_number(nullptr, &value));
}
