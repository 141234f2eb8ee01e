/*
 * Tests CifString's shape rules and behaviour. The shape is capacity and increment: a size
 * argument gives size - 1 characters, and growth steps by the larger of the shortfall and twice
 * the increment, rounded up to the increment. Short texts live inside the object, while long ones
 * sit in a buffer that copies share until one of them changes. The tests also cover editing and
 * comparison, the length-prefixed Write/Read format, moving a string as raw bytes, and the fatal
 * exit on a length that cannot fit. The str and held_in_object helpers read text by Length and
 * tell the two storage forms apart.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/CifString.h"

namespace {

// Copies Length bytes rather than stopping at a zero, so embedded zeros and the exact length are
// compared.
std::string str(const CifString& s) {
    return std::string(s.Text(), s.Length());
}

// Longer than the 13-character in-object limit, so it always takes the buffer form.
const char* kLong = "a text well past the inline limit of the string";  // 47 characters

// ---- construction ----------------------------------------------------------

TEST(CifStringConstruct, SizesCapacitiesAndIncrements) {
    struct Case {
        const char* name;
        std::function<CifString()> make;
        std::string text;
        uint32_t capacity;
        uint32_t increment;
    };
    // Size n gives capacity n - 1, with size 0 treated as 1. Text gives length + 1 rounded up to
    // the increment, minus 1: "abcd" with 4 becomes 5, then 8, then capacity 7. With increment 0
    // the capacity is exact.
    const std::vector<Case> cases = {
        {"default", [] { return CifString(); }, "", 0, 1},
        {"size 4, fixed", [] { return CifString(4, 0); }, "", 3, 0},
        {"scanner buffer", [] { return CifString(1025, 512); }, "", 1024, 512},
        {"size 0 acts as 1", [] { return CifString(0u, 1u); }, "", 0, 1},
        {"text", [] { return CifString("abc"); }, "abc", 3, 1},
        {"text, size rounded to increment", [] { return CifString("abc", 4); }, "abc", 3, 4},
        {"text, rounded up", [] { return CifString("abcd", 4); }, "abcd", 7, 4},
        {"text, increment 0", [] { return CifString("abcd", 0u); }, "abcd", 4, 0},
        {"null text", [] { return CifString(static_cast<const char*>(nullptr)); }, "", 0, 1},
        {"bytes with a zero", [] { return CifString("a\0b", 3, 1); }, std::string("a\0b", 3), 3, 1},
        {"substring", [] { return CifString(CifString("abcdef"), 2, 3, 1); }, "cde", 3, 1},
        {"substring, count clipped", [] { return CifString(CifString("abcdef"), 2, 100, 1); },
         "cdef", 4, 1},
        {"substring, position clipped", [] { return CifString(CifString("abcdef"), 9, 2, 1); }, "",
         0, 1},
    };
    // Every construction must also end its text with a zero byte right after Length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CifString s = c.make();
        EXPECT_EQ(str(s), c.text);
        EXPECT_EQ(s.Length(), c.text.size());
        EXPECT_EQ(s.Capacity(), c.capacity);
        EXPECT_EQ(s.Increment(), c.increment);
        EXPECT_EQ(s.Text()[s.Length()], '\0');
    }
}

// ---- growth ----------------------------------------------------------------

TEST(CifStringGrowth, DefaultStringGrowsByDoublingIncrement) {
    struct Step {
        uint32_t insert;
        uint32_t capacity;
        uint32_t increment;
    };
    // Step = max(missing, 2 * increment) rounded up to the increment; then
    // the increment doubles.
    const std::vector<Step> steps = {
        {5, 5, 2},       // missing 5 beats 2
        {1, 9, 4},       // 2 * 2 = 4
        {3, 9, 4},       // fits: no growth
        {1, 17, 8},      // 2 * 4 = 8
        {20, 33, 16},    // missing 13 < 16
        {100, 145, 32},  // missing 97 rounded up to 112
    };
    CifString s;
    std::string expected;
    for (const Step& step : steps) {
        std::string piece(step.insert, static_cast<char>('a' + expected.size() % 26));
        EXPECT_EQ(s.Insert(s.Length(), piece.data(), step.insert), step.insert);
        expected += piece;
        EXPECT_EQ(str(s), expected);
        EXPECT_EQ(s.Capacity(), step.capacity) << "after " << expected.size() << " characters";
        EXPECT_EQ(s.Increment(), step.increment);
    }
}

// The 1025 characters miss capacity 1024 by 1. Twice the increment, 1024, is the step, which then
// becomes the increment.
TEST(CifStringGrowth, ScannerBufferFirstGrowsBy1024) {
    CifString s(1025, 512);
    std::string text(1025, 'x');
    EXPECT_EQ(s.Insert(0, text.data(), 1025), 1025u);
    EXPECT_EQ(s.Capacity(), 2048u);
    EXPECT_EQ(s.Increment(), 1024u);
}

// With increment 0 nothing grows: Insert takes the 3 characters that fit, and Resize returns 0.
TEST(CifStringGrowth, FixedCapacityTakesOnlyWhatFits) {
    CifString s(4, 0);
    EXPECT_EQ(s.Insert(0, "abcde", 5), 3u);
    EXPECT_EQ(str(s), "abc");
    EXPECT_EQ(s.Insert(1, "x", 1), 0u);
    EXPECT_EQ(s.Resize(10, 1), 0);
    EXPECT_EQ(s.Capacity(), 3u);
    // Overwriting is cut at the capacity too.
    EXPECT_EQ(s.Insert(1, "XYZ", 3, 0), 2u);
    EXPECT_EQ(str(s), "aXY");
}

// Clear keeps the buffer, so refilling with 3 characters needs no growth.
TEST(CifStringGrowth, ClearKeepsCapacity) {
    CifString s(kLong);
    uint32_t capacity = s.Capacity();
    s.Clear();
    EXPECT_EQ(str(s), "");
    EXPECT_EQ(s.Capacity(), capacity);
    EXPECT_EQ(s.Insert(0, "xyz", 3), 3u);
    EXPECT_EQ(s.Capacity(), capacity);
}

// Resize(size, keep) sets the capacity to size - 1 and returns 1. With keep 1 the text is cut to
// fit, so "abcdefgh" becomes "abc"; with keep 0 the text is dropped.
TEST(CifStringGrowth, ResizeKeepsOrDropsText) {
    CifString kept("abcdefgh");
    EXPECT_EQ(kept.Resize(4, 1), 1);
    EXPECT_EQ(str(kept), "abc");
    EXPECT_EQ(kept.Capacity(), 3u);

    CifString bigger("abc");
    EXPECT_EQ(bigger.Resize(100, 1), 1);
    EXPECT_EQ(str(bigger), "abc");
    EXPECT_EQ(bigger.Capacity(), 99u);

    CifString dropped(kLong);
    EXPECT_EQ(dropped.Resize(50, 0), 1);
    EXPECT_EQ(str(dropped), "");
    EXPECT_EQ(dropped.Capacity(), 49u);
}

// ---- insert, overwrite, remove ------------------------------------------------

TEST(CifStringEdit, InsertAndOverwritePositions) {
    struct Case {
        const char* start;
        uint32_t position;
        const char* source;
        int insert;
        const char* result;
        uint32_t written;
    };
    // The fourth field picks insert (1) or overwrite (0). Overwriting extends the length only up
    // to the capacity of 15 and never grows: at 13 in a 13-character text only "XY" fits.
    const std::vector<Case> cases = {
        {"abc", 0, "xy", 1, "xyabc", 2},
        {"abc", 1, "xy", 1, "axybc", 2},
        {"abc", 3, "xy", 1, "abcxy", 2},
        {"abc", 99, "xy", 1, "abcxy", 2},     // past the end appends
        {"abc", 3, "xy", 0, "abcxy", 2},      // overwriting at the end extends
        {"abcdef", 1, "XY", 0, "aXYdef", 2},  // inside keeps the length
        {"abc", 2, "XYZ", 0, "abXYZ", 3},
        {"abc", 1, "", 1, "abc", 0},
        {"", 0, "hello", 1, "hello", 5},
        {"abcdefghijklm", 12, "XYZ", 0, "abcdefghijklXYZ", 3},
        {"abcdefghijklm", 13, "XYZ", 0, "abcdefghijklmXY", 2},  // overwriting never grows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " @" + std::to_string(c.position) + " " + c.source);
        CifString s(16, 1);  // capacity 15
        s.Insert(0, c.start, static_cast<uint32_t>(std::strlen(c.start)));
        EXPECT_EQ(
            s.Insert(c.position, c.source, static_cast<uint32_t>(std::strlen(c.source)), c.insert),
            c.written);
        EXPECT_EQ(str(s), c.result);
        EXPECT_EQ(s.Text()[s.Length()], '\0');
    }
}

// A full string takes no overwrite at its end, while an insert at position 1 grows it.
TEST(CifStringEdit, OverwriteDoesNotGrow) {
    CifString s("abc");  // capacity 3, full
    EXPECT_EQ(s.Insert(3, "xy", 2, 0), 0u);
    EXPECT_EQ(str(s), "abc");
    EXPECT_EQ(s.Insert(1, "xy", 2, 1), 2u);  // inserting does
    EXPECT_EQ(str(s), "axybc");
}

TEST(CifStringEdit, InsertCarriesZeroBytes) {
    CifString s;
    s.Insert(0, "a\0b", 3);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(str(s), std::string("a\0b", 3));
}

// The source points into the string's own buffer, which growth replaces, in both the short and the
// long form.
TEST(CifStringEdit, InsertFromOwnTextSurvivesGrowth) {
    for (const char* start : {"abc", kLong}) {
        CifString s(start);
        std::string expected = std::string(start) + start;
        s.Insert(s.Length(), s.Text(), s.Length());
        EXPECT_EQ(str(s), expected);
    }
}

TEST(CifStringEdit, Remove) {
    struct Case {
        const char* start;
        uint32_t position;
        uint32_t n;
        const char* result;
        uint32_t removed;
    };
    // Remove clips like Delete: a position at the end removes nothing, n is cut to the rest, and
    // an empty string returns 0.
    const std::vector<Case> cases = {
        {"abcdef", 2, 100, "ab", 4}, {"abcdef", 6, 1, "abcdef", 0}, {"abcdef", 0, 0, "abcdef", 0},
        {"abcdef", 1, 2, "adef", 2}, {"abcdef", 0, 6, "", 6},       {"", 0, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CifString s(c.start);
        EXPECT_EQ(s.Remove(c.position, c.n), c.removed);
        EXPECT_EQ(str(s), c.result);
        EXPECT_EQ(s.Text()[s.Length()], '\0');
    }
}

TEST(CifStringEdit, Fill) {
    struct Case {
        uint32_t position;
        uint32_t count;
        const char* result;
    };
    // Fill repeats the pattern from the position for the given count, with count 0 meaning up to
    // the capacity. It stops at the capacity of 9, and a position past it becomes 8, so position
    // 20 writes one "x".
    const std::vector<Case> cases = {
        {0, 5, "xyxyx"},
        {0, 0, "xyxyxyxyx"},  // 0: up to the capacity (9)
        {7, 5, "xy"},         // cut at the capacity
        {20, 3, "x"},         // position moved to capacity - 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CifString s(10, 1);
        ASSERT_EQ(s.Capacity(), 9u);
        s.Fill("xy", 2, c.position, c.count);
        // The filled part starts at the clamped position; the length is that position plus the
        // filled characters.
        std::string text = str(s).substr(c.position < 9 ? c.position : 8);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(s.Length(), (c.position < 9 ? c.position : 8) + std::strlen(c.result));
        // A fresh buffer holds zeros before the filled part.
        for (uint32_t i = 0; i < s.Length() - std::strlen(c.result); ++i) EXPECT_EQ(s.Text()[i], 0);
    }
    // A string with capacity 0 takes no fill, and neither does a zero-length pattern.
    CifString empty;
    empty.Fill("xy", 2, 0, 0);
    EXPECT_EQ(empty.Length(), 0u);
    CifString no_pattern(10, 1);
    no_pattern.Fill("xy", 0, 0, 0);
    EXPECT_EQ(no_pattern.Length(), 0u);
}

// Blank, tab and newline go but the carriage return stays: "a b\tc\nd\re " becomes "abcd\re".
TEST(CifStringEdit, CaseAndWhiteSpace) {
    CifString s("Mixed Case\t1\n");
    s.ToUpper();
    EXPECT_EQ(str(s), "MIXED CASE\t1\n");
    s.ToLower();
    EXPECT_EQ(str(s), "mixed case\t1\n");
    CifString w("a b\tc\nd\re ");
    w.SqueezeWhiteSpace();
    EXPECT_EQ(str(w), "abcd\re");
}

// Append returns the number of characters written, 2 for "-5". The double is written with six
// decimals, giving "1.500000".
TEST(CifStringEdit, Append) {
    CifString s("n=");
    EXPECT_EQ(s.Append(-5), 2u);
    s.Append(7L);
    s.Append(123456789012LL);
    s.Append(1.5);
    EXPECT_EQ(str(s), "n=-571234567890121.500000");
}

// ---- sharing and copy-on-write ---------------------------------------------------

// Every changing operation on a copy leaves the original alone, for short
// (held in place) and long (shared buffer) texts alike.
TEST(CifStringSharing, ChangingACopyLeavesTheOriginal) {
    // Each change must alter the text. For example, Resize(3, 1) cuts it to 2 characters and Fill
    // writes "##" over the start.
    const std::vector<std::pair<const char*, std::function<void(CifString&)>>> changes = {
        {"Insert", [](CifString& s) { s.Insert(0, "zz", 2); }},
        {"Overwrite", [](CifString& s) { s.Insert(0, "zz", 2, 0); }},
        {"Remove", [](CifString& s) { s.Remove(0, 3); }},
        {"Clear", [](CifString& s) { s.Clear(); }},
        {"ToUpper", [](CifString& s) { s.ToUpper(); }},
        {"ToLower", [](CifString& s) { s.ToLower(); }},
        {"Fill", [](CifString& s) { s.Fill("#", 1, 0, 2); }},
        {"Squeeze", [](CifString& s) { s.SqueezeWhiteSpace(); }},
        {"Append", [](CifString& s) { s.Append(42); }},
        {"Resize", [](CifString& s) { s.Resize(3, 1); }},
        {"Assign",
         [](CifString& s) {
             CifString other("other");
             s.Assign(&other);
         }},
    };
    // Checks the 10-character in-object text and a long shared one with each change.
    for (const char* start : {"Short Text", "A Long Text, Well Past The Inline Limit"}) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(name) + " on " + start);
            CifString original(start);
            CifString copy(original);
            CifString assigned;
            assigned = original;
            // The same change on a copy-constructed and an assigned string must give the same
            // text, while the shared original keeps its own.
            change(copy);
            change(assigned);
            EXPECT_EQ(str(original), start);
            EXPECT_NE(str(copy), start);
            EXPECT_EQ(str(copy), str(assigned));
            // And the other way round.
            CifString second(original);
            change(original);
            EXPECT_EQ(str(second), start);
        }
    }
}

// Equal Text pointers show the long copy shares the buffer; the first insert gives b its own.
TEST(CifStringSharing, CopiesShareUntilChanged) {
    CifString a(kLong);
    CifString b(a);
    EXPECT_EQ(a.Text(), b.Text());  // one buffer
    b.Insert(0, "x", 1);
    EXPECT_NE(a.Text(), b.Text());
    EXPECT_EQ(str(a), kLong);
}

// kLong with increment 64: 48 rounded up to 64 gives capacity 63. After separation b has capacity
// max(47, 2) = 47 and increment 2.
TEST(CifStringSharing, SeparatedStringTakesTheFreshBufferShape) {
    // A shared string about to change moves into a buffer made like a new
    // default string's: capacity max(length, 2), increment 2.
    CifString a(kLong, 64);
    ASSERT_EQ(a.Capacity(), 63u);
    ASSERT_EQ(a.Increment(), 64u);
    CifString b(a);
    b.ToUpper();
    EXPECT_EQ(b.Capacity(), 47u);
    EXPECT_EQ(b.Increment(), 2u);
    // a is alone now and keeps its own shape.
    a.ToUpper();
    EXPECT_EQ(a.Capacity(), 63u);
    EXPECT_EQ(a.Increment(), 64u);
}

// The separated copy gets increment 2, so it grows past the 19-character capacity. The unshared
// original keeps increment 0 and takes only 19 - 10 = 9 more characters.
TEST(CifStringSharing, SharedFixedStringBecomesGrowableWhenSeparated) {
    CifString fixed(20, 0);
    fixed.Insert(0, "0123456789", 10);
    CifString copy(fixed);
    std::string more(30, 'm');
    EXPECT_EQ(copy.Insert(copy.Length(), more.data(), 30), 30u);
    EXPECT_EQ(str(copy), "0123456789" + more);
    EXPECT_EQ(str(fixed), "0123456789");
    EXPECT_EQ(fixed.Increment(), 0u);
    // The unshared original still cannot grow.
    EXPECT_EQ(fixed.Insert(fixed.Length(), more.data(), 30), 9u);
}

// Both b and c share a's text, so clearing a must leave them. Assigning a temporary to b must then
// leave c.
TEST(CifStringSharing, AssignmentSelfAndChains) {
    CifString a(kLong);
    CifString& same = a;
    a = same;
    EXPECT_EQ(str(a), kLong);
    CifString b, c;
    c = b = a;
    a.Clear();
    EXPECT_EQ(str(b), kLong);
    EXPECT_EQ(str(c), kLong);
    b = CifString("short");
    EXPECT_EQ(str(b), "short");
    EXPECT_EQ(str(c), kLong);
}

// The moved-from string is empty and takes inserts again, in both forms.
TEST(CifStringSharing, MoveLeavesAnEmptyUsableString) {
    for (const char* start : {"short", kLong}) {
        CifString a(start);
        CifString b(std::move(a));
        EXPECT_EQ(str(b), start);
        EXPECT_EQ(str(a), "");  // NOLINT(bugprone-use-after-move): defined state
        a.Insert(0, "again", 5);
        EXPECT_EQ(str(a), "again");
        CifString c;
        c = std::move(b);
        EXPECT_EQ(str(c), start);
    }
}

// The vector's growth relocates strings while their long texts are shared. Upper-casing every copy
// must leave each original cell's text as built.
TEST(CifStringSharing, ContainersOfStrings) {
    std::vector<CifString> cells;
    for (int i = 0; i < 200; ++i) {
        CifString s(i % 2 ? kLong : "cell");
        s.Append(i);
        cells.push_back(s);
    }
    std::vector<CifString> copy = cells;
    for (CifString& s : copy) s.ToUpper();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(str(cells[i]), std::string(i % 2 ? kLong : "cell") + std::to_string(i));
    }
}

// Assign(nullptr) changes nothing, and Assign from another string gives a separate buffer. Copy
// keeps the fixed shape of capacity 29 and increment 0, unlike separation from sharing, which
// gives increment 2.
TEST(CifStringSharing, AssignAndCopyAreDeep) {
    CifString source(kLong);
    CifString target("old");
    target.Assign(nullptr);
    EXPECT_EQ(str(target), "old");
    target.Assign(&source);
    EXPECT_EQ(str(target), kLong);
    EXPECT_NE(target.Text(), source.Text());
    target.Assign(&target);
    EXPECT_EQ(str(target), kLong);

    CifString fixed(30, 0);
    fixed.Insert(0, "abc", 3);
    CifString copy = fixed.Copy();
    EXPECT_EQ(str(copy), "abc");
    EXPECT_EQ(copy.Capacity(), 29u);
    EXPECT_EQ(copy.Increment(), 0u);
    EXPECT_NE(copy.Text(), fixed.Text());
}

// ---- comparison ------------------------------------------------------------------

struct CompareCase {
    // The expected results of Compare and of the case-folding comparisons, each -1, 0 or 1.
    std::string a;
    std::string b;
    int compare;
    int no_case;
};

// Compare orders unsigned bytes, so 'Z' (90) comes before 'a' (97) and byte 200 comes after 'z'.
// The no-case forms fold signed chars, so byte 200 is negative and sorts below both 'z' and 'A'.
TEST(CifStringCompare, UnsignedBytesVersusFoldedSignedBytes) {
    const std::vector<CompareCase> cases = {
        {"abc", "abcd", -1, -1},  // a proper prefix first
        {"abc", "abc", 0, 0},
        {"abcd", "abc", 1, 1},
        {"Z", "a", -1, 1},  // case-insensitively 'a' < 'Z'
        {"a", "Z", 1, -1},
        {"abc", "ABC", 1, 0},
        {"\xC8", "z", 1, -1},  // byte 200: above 'z' unsigned, below with signed folding
        {"\xC8", "A", 1, -1},
        {"", "", 0, 0},
        {"", "a", -1, -1},
        {"b", "", 1, 1},
        {"item_1", "item_10", -1, -1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        // The explicit length builds the empty texts and the byte-200 text the same way as the
        // others.
        CifString a(c.a.data(), static_cast<uint32_t>(c.a.size()), 1);
        CifString b(c.b.data(), static_cast<uint32_t>(c.b.size()), 1);
        EXPECT_EQ(a.Compare(b), c.compare);
        EXPECT_EQ(a.CompareNoCase(b), c.no_case);
        EXPECT_EQ(str_compare_no_case(c.a.c_str(), c.b.c_str()), c.no_case);
        // Neither string changes.
        EXPECT_EQ(str(a), c.a);
        EXPECT_EQ(str(b), c.b);
    }
}

TEST(CifStringCompare, OverACount) {
    struct Case {
        const char* a;
        const char* b;
        uint32_t count;
        int expected;
    };
    // The count limits how many characters are compared, and 0 compares none. Over 4 or more,
    // "abc" ends first and sorts below "abcd".
    const std::vector<Case> cases = {
        {"abc", "xyz", 0, 0},  // nothing compared
        {"abcd", "abxx", 2, 0}, {"abcd", "abxx", 3, -1},  {"abc", "abcd", 3, 0},
        {"abc", "abcd", 4, -1}, {"abc", "abcd", 100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CifString(c.a).Compare(CifString(c.b), c.count), c.expected);
        EXPECT_EQ(str_compare_no_case(c.a, c.b, c.count), c.expected);
    }
    EXPECT_EQ(str_compare_no_case("ABCD", "abxx", 2), 0);
}

TEST(CifStringCompare, WildcardMatch) {
    struct Case {
        const char* text;
        const char* pattern;
        int expected;
    };
    // A pattern without a wildcard matches as a prefix, and a leading wildcard lets the match
    // start anywhere. Matching is case-sensitive, and a pattern longer than the text fails.
    const std::vector<Case> cases = {
        {"ABCDEF", "ABC*", 1},
        {"ABCDEF", "*CDE", 1},
        {"ABCDEF", "*CD*", 1},
        {"ABCDEF", "ABC", 1},
        {"ABCDEF", "*XY", 0},
        {"ABCDEF", "", 1},
        {"ABCDEF", "*", 0},
        {"ABCDEF", "**", 1},
        {"ABCDEF", "ABD*", 0},
        {"ABCDEF", "ABCDEFG", 0},
        {"ABCDEF", "*F", 1},
        {"ABCDEF", "*FG", 0},
        {"ABCDEF", "*ABCDEF*", 1},
        {"ABCDEF", "abc*", 0},
        {"", "", 1},
        {"", "*A", 0},
        {"", "A*", 0},
        {"AB", "*B*", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(CifString(c.text).WildcardMatch(CifString(c.pattern), '*'), c.expected);
    }
    EXPECT_EQ(CifString("ABCDEF").WildcardMatchNoCase(CifString("abc*"), '*'), 1);
    EXPECT_EQ(CifString("ABCDEF").WildcardMatch(CifString("%CD%"), '%'), 1);
    // The no-case match must not fold the text it reads.
    CifString text("MixedCase");
    text.WildcardMatchNoCase(CifString("mixed%"), '%');
    EXPECT_EQ(str(text), "MixedCase");
}

TEST(CifStringQueries, ConcatenationAndLines) {
    EXPECT_EQ(str(CifString("ab") + CifString("cd")), "abcd");
    CifString empty = CifString() + CifString();
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(str(CifString(kLong) + CifString("!")), std::string(kLong) + "!");
    // CountLines counts newline characters: "a\nb\n" has 2, an empty string has 0.
    EXPECT_EQ(CifString("a\nb\n").CountLines(), 2u);
    EXPECT_EQ(CifString().CountLines(), 0u);
}

// ---- Write / Read ------------------------------------------------------------------

TEST(CifStringFile, WriteFormat) {
    // Write emits a blank, the decimal length, a blank, the text and a newline; open_memstream
    // gathers it in memory.
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    ASSERT_NE(out, nullptr);
    CifString("hello").Write(out);
    CifString().Write(out);
    std::fclose(out);
    EXPECT_EQ(std::string(data, size), " 5 hello\n 0 \n");
    std::free(data);
}

TEST(CifStringFile, Read) {
    struct Case {
        std::string input;
        const char* result;
    };
    // Read takes a length and then that many characters. A zero, negative or missing length leaves
    // the string as it was, and input that ends early gives only what is there.
    const std::vector<Case> cases = {
        {" 5 hello\n", "hello"}, {" 11 hello world\n", "hello world"},
        {" 0 \n", "unchanged"},  {" -3 abc", "unchanged"},
        {"x", "unchanged"},      {"", "unchanged"},
        {" 10 abc", "abc"},      // a short file gives what is there
        {" 2000000000 a", "a"},  // a damaged length reserves nothing up front
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string buffer = c.input;
        FILE* in = fmemopen(buffer.data(), buffer.size() + 1, "r");
        ASSERT_NE(in, nullptr);
        CifString s("unchanged");
        CifString copy(s);
        s.Read(in);
        std::fclose(in);
        // fmemopen reads the terminating zero too when the size allows it.
        std::string got = str(s);
        if (!got.empty() && got.back() == '\0') got.pop_back();
        EXPECT_EQ(got, c.result);
        // The copy shared the text before Read, so it must keep "unchanged".
        EXPECT_EQ(str(copy), "unchanged");
    }
}

// The length prefix lets blanks and newlines inside a text come back intact. Write's trailing
// newline is left in the stream for fgetc to skip.
TEST(CifStringFile, RoundTrip) {
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    const std::vector<std::string> texts = {"a", "with blanks  ", "two\nlines", kLong};
    for (const std::string& t : texts) CifString(t.c_str()).Write(out);
    std::fclose(out);
    FILE* in = fmemopen(data, size, "r");
    for (const std::string& t : texts) {
        CifString s;
        s.Read(in);
        EXPECT_EQ(str(s), t);
        std::fgetc(in);  // the newline after the text
    }
    std::fclose(in);
    std::free(data);
}

// ---- storage forms -----------------------------------------------------------------

bool held_in_object(const CifString& s) {
    // Text pointing within the object's own bytes means the in-object form.
    const char* begin = reinterpret_cast<const char*>(&s);
    return s.Text() >= begin && s.Text() < begin + sizeof s;
}

// Capacity and increment follow the same rules on both sides of the limits
// of the in-object form (13 characters, increment 1..255).
TEST(CifStringForms, ShapesAcrossTheInlineLimits) {
    struct Case {
        const char* name;
        std::function<CifString()> make;
        uint32_t length;
        uint32_t capacity;
        uint32_t increment;
        bool in_object;
    };
    const std::string s13(13, 'q');
    const std::string s14(14, 'q');
    // "short fixed" has increment 0, outside 1..255, so it is held outside the object even with 2
    // characters. With increment 7, 10 characters round 11 up to 14 (capacity 13, inside), and 14
    // characters round 15 up to 21 (capacity 20, outside).
    const std::vector<Case> cases = {
        {"13 characters", [&] { return CifString(s13.c_str()); }, 13, 13, 1, true},
        {"13 bytes", [&] { return CifString(s13.data(), 13, 1); }, 13, 13, 1, true},
        {"14 bytes", [&] { return CifString(s14.data(), 14, 1); }, 14, 14, 1, false},
        {"13 bytes, increment 2", [&] { return CifString(s13.data(), 13, 2); }, 13, 13, 2, true},
        {"null array", [] { return CifString(nullptr, 5, 1); }, 0, 0, 1, true},
        {"14 characters", [&] { return CifString(s14.c_str()); }, 14, 14, 1, false},
        {"size 14", [] { return CifString(14, 1); }, 0, 13, 1, true},
        {"size 15", [] { return CifString(15, 1); }, 0, 14, 1, false},
        {"increment 255", [] { return CifString(4, 255); }, 0, 3, 255, true},
        {"increment 256", [] { return CifString(4, 256); }, 0, 3, 256, false},
        {"large increment", [] { return CifString(4, 1u << 30); }, 0, 3, 1u << 30, false},
        {"short fixed", [] { return CifString("qq", 0u); }, 2, 2, 0, false},
        {"rounded past the limit", [] { return CifString("qqqqqqqqqq", 7); }, 10, 13, 7, true},
        {"rounded further", [] { return CifString("qqqqqqqqqqqqqq", 7); }, 14, 20, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CifString s = c.make();
        EXPECT_EQ(str(s), std::string(c.length, 'q'));
        EXPECT_EQ(s.Capacity(), c.capacity);
        EXPECT_EQ(s.Increment(), c.increment);
        EXPECT_EQ(held_in_object(s), c.in_object);
        EXPECT_EQ(s.Text()[s.Length()], '\0');
        // Every length up to the capacity reads back, and the capacity stays.
        for (uint32_t n = 0; n <= c.capacity && n < 40; ++n) {
            CifString t = c.make();
            t.Clear();
            std::string text(n, static_cast<char>('a' + n % 26));
            EXPECT_EQ(t.Insert(0, text.data(), n), n);
            EXPECT_EQ(str(t), text);
            EXPECT_EQ(t.Capacity(), c.capacity);
            EXPECT_EQ(t.Increment(), c.increment);
        }
    }
}

// From capacity 3, five characters miss 2. Twice 1000 wins and is already a multiple of 1000,
// giving 2003. For edge, 2 * 255 = 510 is past the 255 limit, so the text leaves the object.
TEST(CifStringForms, GrowthOutOfTheObjectAndBack) {
    // A large increment sets the step even from a tiny capacity.
    CifString big_step(4, 1000);
    EXPECT_EQ(big_step.Insert(0, "abcde", 5), 5u);
    EXPECT_EQ(big_step.Capacity(), 2003u);
    EXPECT_EQ(big_step.Increment(), 2000u);

    CifString edge(1, 255);
    EXPECT_EQ(edge.Insert(0, "ab", 2), 2u);
    EXPECT_EQ(edge.Capacity(), 510u);
    EXPECT_EQ(edge.Increment(), 510u);
    EXPECT_FALSE(held_in_object(edge));

    // One character past the limit moves the text out; shrinking moves it
    // back, keeping what fits.
    CifString s("abcdefghijklm");
    ASSERT_TRUE(held_in_object(s));
    // Missing 1 loses to 2 * 1, giving capacity 15, which is past 13. Resize(6, 1) brings it back
    // inside at capacity 5, and the next step is 2 * 2 = 4, giving 9.
    EXPECT_EQ(s.Insert(13, "n", 1), 1u);
    EXPECT_EQ(str(s), "abcdefghijklmn");
    EXPECT_EQ(s.Capacity(), 15u);
    EXPECT_EQ(s.Increment(), 2u);
    EXPECT_FALSE(held_in_object(s));
    EXPECT_EQ(s.Resize(6, 1), 1);
    EXPECT_EQ(str(s), "abcde");
    EXPECT_EQ(s.Capacity(), 5u);
    EXPECT_EQ(s.Increment(), 2u);
    EXPECT_TRUE(held_in_object(s));
    EXPECT_EQ(s.Insert(0, "-", 1), 1u);  // grows by 2 * 2
    EXPECT_EQ(str(s), "-abcde");
    EXPECT_EQ(s.Capacity(), 9u);
    EXPECT_EQ(s.Increment(), 4u);
}

// Capacity 29 puts a in the buffer form even with 3 characters. Separation gives b capacity 3 and
// increment 2, then 'd' steps by 4 to capacity 7, which fits inside the object.
TEST(CifStringForms, SeparatingASharedLongStringMayBringItInside) {
    CifString a(30, 1);
    a.Insert(0, "abc", 3);
    CifString b(a);
    EXPECT_EQ(a.Text(), b.Text());
    EXPECT_EQ(b.Insert(3, "d", 1), 1u);
    // The fresh buffer holds max(length, 2) = 3 characters, so 'd' grows it.
    EXPECT_EQ(str(b), "abcd");
    EXPECT_EQ(b.Capacity(), 7u);
    EXPECT_EQ(b.Increment(), 4u);
    EXPECT_TRUE(held_in_object(b));
    EXPECT_EQ(str(a), "abc");
    EXPECT_EQ(a.Capacity(), 29u);
    EXPECT_EQ(a.Increment(), 1u);
}

// Fill with count 0 writes 13 characters. An overwrite at 12 has room for one, and Remove keeps
// the capacity.
TEST(CifStringForms, FillAndOverwriteStayWithinTheCapacity) {
    CifString s(14, 1);  // capacity 13, the largest held in the object
    s.Fill("ab", 2, 0, 0);
    EXPECT_EQ(str(s), "abababababab" "a");
    EXPECT_EQ(s.Capacity(), 13u);
    EXPECT_EQ(s.Insert(12, "XYZ", 3, 0), 1u);
    EXPECT_EQ(str(s), "abababababab" "X");
    EXPECT_EQ(s.Remove(0, 12), 12u);
    EXPECT_EQ(str(s), "X");
    EXPECT_EQ(s.Capacity(), 13u);
}

// Arrays move strings as raw bytes and forget the source; the moved string
// must work at its new address, whichever form it has.
TEST(CifStringForms, RelocatedAsRawBytes) {
    // The old bytes are overwritten with a pattern after the copy, so the moved string can read
    // only from its new address. keep shares the long buffer, so the Append must leave it its own
    // text. The placement-new string is destroyed by hand.
    for (const char* start : {"short", kLong}) {
        SCOPED_TRACE(start);
        alignas(CifString) unsigned char first[sizeof(CifString)];
        alignas(CifString) unsigned char second[sizeof(CifString)];
        CifString* s = new (first) CifString(start);
        CifString keep(*s);  // shares a long text's buffer
        std::memcpy(second, first, sizeof(CifString));
        std::memset(first, 0xAB, sizeof first);
        CifString* moved = std::launder(reinterpret_cast<CifString*>(second));
        EXPECT_EQ(str(*moved), start);
        moved->Append(7);
        EXPECT_EQ(str(*moved), std::string(start) + "7");
        EXPECT_EQ(str(keep), start);
        moved->~CifString();
    }
}

// ---- fatal conditions --------------------------------------------------------------

TEST(CifStringDeathTest, TextTooLongIsFatalNotTruncated) {
    // A length of UINT32_MAX ends the process with exit code 1 rather than being cut; EXPECT_EXIT
    // runs it in a child process.
    EXPECT_EXIT(CifString("x", UINT32_MAX, 1), ::testing::ExitedWithCode(1), "");
}

}  // namespace
