// CIF-value and text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// Builds a text table named "t" from column names and rows of cell text. The unique_ptr frees it
// at the end of each test.
std::unique_ptr<ISTable> table(const std::vector<std::string>& columns,
                               const std::vector<std::vector<std::string>>& rows) {
    return refdata_test::text_table("t", columns, rows);
}

// Only the empty text and the single marks ".", "?" and "@" count as unset. A lone blank, doubled
// marks and "?x" are all set. The CifString and char-pointer forms agree on each case.
TEST(CifValues, NullTests) {
    for (const char* unset : {"", ".", "?", "@"}) {
        EXPECT_EQ(cif_value_is_set(CifString(unset)), 0) << unset;
        EXPECT_EQ(cif_value_is_set(unset), 0) << unset;
    }
    for (const char* set : {"0", " ", "..", "?x", "a", "@@"}) {
        EXPECT_EQ(cif_value_is_set(CifString(set)), 1) << set;
        EXPECT_EQ(cif_value_is_set(set), 1) << set;
    }
    EXPECT_EQ(cif_value_is_set(static_cast<const char*>(nullptr)), 0);

    EXPECT_EQ(table_has_no_data(nullptr), 1);
    EXPECT_EQ(table_has_no_data(table({"a"}, {}).get()), 1);
    EXPECT_EQ(table_has_no_data(table({"entry_id", "x"}, {{"1ABC", "?"}, {"1ABC", "."}}).get()), 1);
    EXPECT_EQ(table_has_no_data(table({"ENTRY_ID", "x"}, {{"1ABC", "@"}}).get()), 1);
    const auto second_row = table({"entry_id", "x"}, {{"1ABC", "?"}, {"1ABC", "5"}});
    EXPECT_EQ(table_has_no_data(second_row.get()), 0);

    // The column-name array is deleted by the test below, so the caller owns what GetColumnNames
    // returns.
    CifStringArray* names = second_row->GetColumnNames();
    // Row 0 holds only "?" beside entry_id, so it is empty. Row 1 holds "5", so it is not. Without
    // an excepted column, entry_id's "1ABC" counts as data. With 1 as the third argument, row 1
    // reads as empty although x holds 5.
    EXPECT_EQ(row_has_no_data(second_row.get(), *names, 2, 0, "entry_id"), 1);
    EXPECT_EQ(row_has_no_data(second_row.get(), *names, 2, 1, "entry_id"), 0);
    EXPECT_EQ(row_has_no_data(second_row.get(), *names, 2, 0, nullptr), 0);
    EXPECT_EQ(row_has_no_data(second_row.get(), *names, 1, 1, "entry_id"), 1);
    delete names;
}

// Each case gives a column, row, expected result and expected text. Unset marks "?", "." and "@"
// return 0, while empty text, a column not in the table and an out-of-range row return 1. Kept
// text has its ends trimmed and runs of blanks (tab and newline too) collapsed to one. A blank
// right after "(" is dropped: "f( a  b )" gives "f(a b )".
TEST(CifValues, GetCell) {
    const auto t = table({"a", "b"}, {{"", "?"},
                                      {"  two\t words  ", "."},
                                      {"@", "x"},
                                      {"f( a  b )", "one\nline"},
                                      {"plain words", " lead"}});
    struct Case {
        const char* column;
        int row;
        int result;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"a", 0, 1, ""},
        {"b", 0, 0, ""},
        {"a", 1, 1, "two words"},
        {"b", 1, 0, ""},
        {"a", 2, 0, ""},
        {"b", 2, 1, "x"},
        {"c", 0, 1, ""},
        {"a", 7, 1, ""},
        {"a", 3, 1, "f(a b )"},
        {"b", 3, 1, "one line"},
        {"a", 4, 1, "plain words"},
        {"b", 4, 1, "lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.row));
        // Starting from "old" shows that the helper overwrites the output in every case, including
        // those that return 0 or find no cell.
        CifString out("old");
        EXPECT_EQ(get_cif_cell(out, t.get(), c.column, c.row), c.result);
        EXPECT_STREQ(out.Text(), c.text);
    }
    CifString out("old");
    // With no table and no column, the result is still 1 and the output is still cleared.
    EXPECT_EQ(get_cif_cell(out, nullptr, 0, 0), 1);
    EXPECT_STREQ(out.Text(), "");
}

// The excepted column is matched without regard to case, so "NAME" matches "name". A column the
// table lacks, or a null name, gives 0. A null table, or one with no rows, gives 1.
TEST(CifValues, NoDataButTheColumnGiven) {
    const auto t = table({"name", "x"}, {{"A", "?"}, {"B", "."}});
    EXPECT_EQ(table_has_no_data_except(t.get(), "NAME"), 1);
    EXPECT_EQ(table_has_no_data_except(t.get(), "entry_id"), 0);
    EXPECT_EQ(table_has_no_data_except(t.get(), nullptr), 0);
    // table_has_no_data is the case of entry_id.
    const auto with_id = table({"entry_id", "x"}, {{"1ABC", "?"}});
    EXPECT_EQ(table_has_no_data_except(with_id.get(), "entry_id"),
              table_has_no_data(with_id.get()));
    // Excepting x leaves entry_id's "1ABC" counted as data, hence 0.
    EXPECT_EQ(table_has_no_data_except(with_id.get(), "x"), 0);
    EXPECT_EQ(table_has_no_data_except(nullptr, "name"), 1);
    EXPECT_EQ(table_has_no_data_except(table({"name"}, {}).get(), "x"), 1);
}

TEST(Texts, NamesLastFirstAndChargesSignLast) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The part after the last full stop inside the name, else after the
    // last blank, goes first.
    const std::vector<Case> names = {
        {"J.SMITH", "SMITH, J."},
        {"J.R.SMITH", "SMITH, J.R."},
        {"J. SMITH", "SMITH, J."},
        {"John  Smith", "Smith, John"},
        {"Anne Marie van der Berg", "Berg, Anne Marie van der"},
        {"SMITH JR.", "JR., SMITH"},
        {" SMITH ", "SMITH"},
        {"", ""},
    };
    // "SMITH JR." ends in its only full stop, which is not inside the name, so the cut falls at
    // the blank: "JR., SMITH". " SMITH " has no inner blank, so it is only trimmed and gets no
    // comma.
    for (const Case& c : names) {
        std::string name = c.in;
        name_last_first(name);
        EXPECT_EQ(name, c.out) << "\"" << c.in << "\"";
    }
    // A bare number gains a trailing "+" and a leading sign moves to the end. "0" and non-numeric
    // text stay as they are.
    const std::vector<Case> charges = {{"", ""},     {"0", "0"},     {"1", "1+"},
                                       {"+1", "1+"}, {"2+", "2+"},   {"2-", "2-"},
                                       {"-2", "2-"}, {"-12", "12-"}, {"x", "x"}};
    for (const Case& c : charges) {
        std::string text = c.in;
        charge_text_sign_last(text);
        EXPECT_EQ(text, c.out) << "\"" << c.in << "\"";
    }
}

// Calls `next` until it returns null, keeping the item written on every call, the last one
// included. This relies on `next` writing the final piece even when it returns null. The 64-byte
// buffer bounds each item.
std::vector<std::string> items_of(
    const char* text, const std::function<const char*(const char*, char*, size_t)>& next) {
    std::vector<std::string> items;
    char item[64];
    for (const char* rest = text; rest != nullptr;) {
        rest = next(rest, item, sizeof item);
        items.push_back(item);
    }
    return items;
}

TEST(Texts, ListItems) {
    using Items = std::vector<std::string>;
    // Commas and the word AND or and; AND inside a word does not count.
    EXPECT_EQ(items_of("A. SMITH, B. JONES AND C. ANDERSON", next_list_item),
              (Items{"A. SMITH", "B. JONES", "C. ANDERSON"}));
    EXPECT_EQ(items_of("ONE and TWO ,THREE", next_list_item), (Items{"ONE", "TWO", "THREE"}));
    EXPECT_EQ(items_of("BRAND, HANDS", next_list_item), (Items{"BRAND", "HANDS"}));
    EXPECT_EQ(items_of("ALONE", next_list_item), (Items{"ALONE"}));
    // Two commas in a row yield an empty item between them.
    EXPECT_EQ(items_of("A,,B", next_list_item), (Items{"A", "", "B"}));
    // Only the word AND.
    EXPECT_EQ(items_of("SALT, PEPPER AND OIL and VINEGAR", next_and_item),
              (Items{"SALT, PEPPER", "OIL and VINEGAR"}));
    // The word alone splits into the empty text before it and the empty text after it.
    EXPECT_EQ(items_of("AND", next_and_item), (Items{"", ""}));
    // Up to a separator of choice.
    auto by_semicolon = [](const char* text, char* item, size_t size) {
        return next_item_until(text, ';', item, size);
    };
    EXPECT_EQ(items_of("MOL_ID: 1;   MOLECULE: LYSOZYME; CHAIN: A", by_semicolon),
              (Items{"MOL_ID: 1", "MOLECULE: LYSOZYME", "CHAIN: A"}));
    EXPECT_EQ(items_of("NO SEPARATOR", by_semicolon), (Items{"NO SEPARATOR"}));

    // A 4-byte buffer holds three characters. A null text clears the item and returns null.
    // "LONGWORD" is cut to "LON", yet the rest still starts just past the comma, blank kept.
    char item[4] = "old";
    EXPECT_EQ(next_list_item(nullptr, item, sizeof item), nullptr);
    EXPECT_STREQ(item, "");
    const char* rest = next_list_item("LONGWORD, X", item, sizeof item);
    EXPECT_STREQ(item, "LON");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " X");
}

// break_text returns how many characters the first piece takes when the text must fit in `length`.
// Trace "1,2-DIHYDRO" with 3: cutting at 3 falls right before "-" and at 2 right after ",", so it
// settles on 1.
TEST(Texts, BreakText) {
    struct Case {
        const char* text;
        size_t length;
        size_t cut;
    };
    const std::vector<Case> cases = {
        {"SHORT", 10, 5},          {"SHORT", 5, 5},
        {"TWO WORDS HERE", 10, 9},                              // at the last blank within reach
        {"TWO WORDS HERE", 9, 9},                               // the blank right after the piece
        {"TWO WORDS HERE", 8, 3},  {"LONGCHEMICALNAME", 8, 8},  // after a letter
        {"ABCDEFG-HIJ", 7, 6},                                  // not right before a hyphen
        {"1,2-DIHYDRO", 3, 1},                                  // nor after a comma
        {"X((YZ", 3, 3},                                        // after "(", "[" and "."
        {"X[[YZ", 3, 3},           {"X..YZ", 3, 3},
        {"X))YZ", 3, 1},  // not after ")" or ","
        {"X,,YZ", 3, 1},           {"3.-4", 3, 1},
        {"----------", 5, 5},  // nowhere else to cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(break_text(c.text, c.length), c.cut) << c.text << " " << c.length;
    }
    // A null text gives a cut of 0.
    EXPECT_EQ(break_text(nullptr, 4), 0u);
}

TEST(Texts, NextWord) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"C3 H7 N1 O2", {"C3", "H7", "N1", "O2"}},
        {"  lead  and trail  ", {"lead", "and", "trail"}},
        {"one", {"one"}},
        {"tab\tis not a separator", {"tab\tis", "not", "a", "separator"}},
    };
    // Only blanks separate words, so a tab stays inside one. After the last word the helper writes
    // an empty word and returns null, so empty words are skipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words;
        const char* rest = c.text;
        char word[32];
        while (rest != nullptr) {
            rest = next_word(rest, word, sizeof word);
            if (word[0] != '\0') words.push_back(word);
        }
        EXPECT_EQ(words, c.words);
    }
    char word[8] = "junk";
    EXPECT_EQ(next_word("    ", word, sizeof word), nullptr);
    EXPECT_STREQ(word, "");
    EXPECT_EQ(next_word(nullptr, word, sizeof word), nullptr);
    EXPECT_STREQ(word, "");
    // The word is cut to the buffer; the next call still starts after it.
    char small[4];
    // The word is cut to "abc", but the rest points past the whole "abcdefgh".
    const char* rest = next_word("abcdefgh ij", small, sizeof small);
    EXPECT_STREQ(small, "abc");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " ij");
    const char* text = "last";
    EXPECT_EQ(next_word(text, word, sizeof word), nullptr);
    EXPECT_STREQ(word, "last");
}

TEST(Texts, ChargesAndAuthorNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The sign goes first and a bare number gains "+". A lone "-" becomes "-0", and a leading
    // blank is dropped: " 3" gives "+3".
    const std::vector<Case> charges = {{"", ""},     {"0", "0"},   {"1", "+1"},  {"+1", "+1"},
                                       {"2+", "+2"}, {"2-", "-2"}, {"-2", "-2"}, {"-", "-0"},
                                       {"x", "x"},   {" 3", "+3"}};
    for (const Case& c : charges) {
        std::string text = c.in;
        format_charge_text(text);
        EXPECT_EQ(text, c.out) << "\"" << c.in << "\"";
    }
    // The part after the last comma moves to the front. It is joined with no blank when it ends in
    // a full stop ("J.Smith") and with one blank otherwise. Outer blanks are trimmed and inner
    // runs collapsed. A comma with nothing before it leaves the name as it is, and a trailing
    // comma is dropped.
    const std::vector<Case> authors = {
        {"Smith, J.", "J.Smith"},
        {"Smith, John", "John Smith"},
        {"  van  der Berg ,  A.B. ", "A.B.van der Berg"},
        {"Smith", "Smith"},
        {",Smith", ",Smith"},
        {"Last, Middle, First", "First Last, Middle"},
        {"Smith,", "Smith"},
        {"", ""},
    };
    for (const Case& c : authors) {
        std::string name = c.in;
        reorder_author_name(name);
        EXPECT_EQ(name, c.out) << "\"" << c.in << "\"";
    }
}

TEST(Texts, TodayAndWrap) {
    // The expected date is the local date in YYYY-MM-DD form, which is ten characters long.
    const std::string today = today_date();
    ASSERT_EQ(today.size(), 10u);
    char expected[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(expected, sizeof expected, "%Y-%m-%d", &local);
    EXPECT_EQ(today, expected);

    struct Case {
        double value, lower, upper, result;
    };
    // Each case gives value, lower, upper and expected result. In -180..180, 190 gives -170, -180
    // gives 180 and 180 stays. In 0..360, 360 gives 0 and -1 gives 359. 540 lands on 180, and 725,
    // two full turns plus 5, gives 5.
    const std::vector<Case> cases = {
        {190, -180, 180, -170}, {-180, -180, 180, 180}, {180, -180, 180, 180},
        {-190, -180, 180, 170}, {540, -180, 180, 180},  {0, -180, 180, 0},
        {359.5, 0, 360, 359.5}, {360, 0, 360, 0},       {-1, 0, 360, 359},
        {725, 0, 360, 5},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(wrap_value(c.value, c.lower, c.upper), c.result)
            << c.value << " in " << c.lower << ".." << c.upper;
    }
}

}  // namespace
