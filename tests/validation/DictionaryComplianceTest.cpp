// Dictionary compliance: dates, the value rules of a small hand-written
// dictionary, "Diagnostics.log" and its copy in the letter.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"
#include "cif/CifFileObj.h"
#include "validation/DictionaryCompliance.h"

namespace {

// Gives the calendar year in local time; tm_year counts from 1900, so a tm_year of 124 gives 2024.
int current_year() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

TEST(IsBadDate, Table) {
    // These dates are built from the clock so the future limit holds in any year: a date five
    // years ahead is accepted, six years ahead is rejected.
    const std::string plus5 = std::to_string(current_year() + 5) + "-06-01";
    const std::string plus6 = std::to_string(current_year() + 6) + "-06-01";
    struct Case {
        std::string text;
        int bad;
    };
    // IsBadDate gives 0 for a valid date and 1 for a bad one. 1970-01-01 is the earliest date
    // accepted here. Months and days must be two digits, the separator must be '-', and day 0,
    // month 0 and month 13 are all rejected.
    const std::vector<Case> cases = {
        {"2024-02-29", 0}, {"2023-02-29", 1}, {"1969-12-31", 1}, {"1970-01-01", 0}, {"2024-13-01", 1},
        {"2024-00-10", 1}, {"2024-04-31", 1}, {"2024-04-30", 0}, {"2024-12-31", 0}, {"2024-01-00", 1},
        {plus5, 0},        {plus6, 1},
        // short and malformed texts
        {"24-1-05", 1}, {"2024-1-5", 1}, {"2024-01-0", 1}, {"2024", 1}, {"", 1}, {"2024-", 1},
        {"abcd-01-01", 1}, {"2024-xx-01", 1}, {"2024-01-xx", 1}, {"2024/01/01", 1}, {"-2024-01-01", 1},
    };
    // The date is printed in quotes on failure, so the empty text still shows up as ''.
    for (const Case& c : cases) EXPECT_EQ(IsBadDate(c.text), c.bad) << "'" << c.text << "'";
}

// With 2200 as the second argument, only the century rule separates these dates. 2000 is a
// multiple of 400 and is a leap year. 2100 is a multiple of 100 but not of 400, so it has no 29
// February. 2104 is an ordinary leap year.
TEST(IsBadDate, LeapYearsByTheCenturyRule) {
    EXPECT_EQ(IsBadDate("2000-02-29", 2200), 0);
    EXPECT_EQ(IsBadDate("2100-02-29", 2200), 1);
    EXPECT_EQ(IsBadDate("2104-02-29", 2200), 0);
    EXPECT_EQ(IsBadDate("2100-02-28", 2200), 0);
}

// A dictionary of the five definition tables, written as CIF: type codes
// with their patterns, ranges, enumerations and category keys.
const char* const kDictionary = R"(data_mini
loop_
_item_type_list.code
_item_type_list.primitive_code
_item_type_list.construct
int        numb '[+-]?[0-9]+'
float      numb '-?[0-9]+([.][0-9]*)?'
code       char '[A-Za-z0-9_. -]+'
text       char '[0-9]+'
yyyy-mm-dd char '[0-9]+-[0-9]+-[0-9]+'
broken     char '[0-9'
loop_
_item_type.name
_item_type.code
'_cell.entry_id'       code
'_cell.length_a'       float
'_cell.length_b'       float
'_cell.length_c'       float
'_cell.Z_PDB'          int
'_cell.angle_alpha'    float
'_cell.note'           text
'_cell.odd'            broken
'_status.entry_id'     code
'_status.date'         yyyy-mm-dd
'_exptl.entry_id'      code
'_exptl.method'        code
'_refine.entry_id'     code
'_refine.n'            int
'_refine.f'            float
'_atom_site.id'        int
'_atom_site.occupancy' float
'_entity_src_gen.kind' code
'_multi.entry_id'      code
'_multi.id'            int
loop_
_item_range.name
_item_range.minimum
_item_range.maximum
'_cell.length_a'    0.0 0.0
'_cell.length_a'    0.0 .
'_cell.length_b'    0.0 .
'_cell.Z_PDB'       1   10
'_cell.angle_alpha' ?   180
'_cell.length_c'    2.5 2.5
'_cell.note'        0   1
'_atom_site.occupancy' 0.0 1.0
loop_
_item_enumeration.name
_item_enumeration.value
'_exptl.method' 'X-RAY DIFFRACTION'
'_exptl.method' 'SOLUTION NMR'
'_refine.n' 1
'_refine.n' 2
'_refine.f' 1.5
'_entity_src_gen.kind' A
'_untyped.kind' Yes
loop_
_category_key.id
_category_key.name
cell  '_cell.entry_id'
refine '_refine.missing'
multi '_multi.id'
atom_site '_atom_site.id'
)";

// Each test gets kDictionary parsed into dictionary_ before its body runs. The tests then check
// small CIF texts against it.
class Compliance : public vt::ScratchDir {
  protected:
    void SetUp() override {
        // The base SetUp runs before any file is written.
        vt::ScratchDir::SetUp();
        vt::write_file("dictionary.cif", kDictionary);
        char* messages = nullptr;
        // ParseCif returns 0 on success and hands back any messages in a buffer that the caller
        // frees with delete[].
        ASSERT_EQ(dictionary_.ParseCif("dictionary.cif", &messages), 0);
        EXPECT_EQ(messages, nullptr) << messages;
        delete[] messages;
    }

    // The findings for an input text, one line each.
    std::string Check(const std::string& cif, int nmr, int& wrong_dates) {
        vt::write_file("input.cif", cif);
        CifFileObj input("input.odb", 2);
        char* messages = nullptr;
        // EXPECT is used rather than ASSERT because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(input.ParseCif("input.cif", &messages), 0);
        delete[] messages;
        std::ostringstream out;
        // Findings go to out, one per line. wrong_dates is added to, not reset:
        // RulesOfTheDefinitions starts it at 5 and expects 7.
        CheckItemsAgainstDictionary(input, dictionary_, out, nmr, wrong_dates);
        return out.str();
    }

    // A trailing newline adds no empty last line, because getline stops at end of input.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    CifFileObj dictionary_{"dictionary.odb", 2};
};

// One category per rule; each value and its expected finding are written
// from the definitions above.
const char* const kInput = R"(data_TEST
_cell.entry_id TEST
_cell.length_a 0.0
_cell.length_b 0.0
_cell.length_c 2.5
_cell.Z_PDB 10
_cell.angle_alpha 180
_cell.note 12a
_cell.odd x
_exptl.entry_id TEST
_exptl.method 'x-ray diffraction'
loop_
_refine.entry_id
_refine.n
_refine.f
TEST 01 1.50
TEST 3 2.5
loop_
_status.date
2024-02-29
2023-02-29
24-1-05
?
.
loop_
_atom_site.id
_atom_site.occupancy
1 1.0
2 0.5
loop_
_entity_src_gen.kind
_entity_src_gen.note
B x
loop_
_untyped.kind
yes
no
loop_
_multi.entry_id
_multi.id
TEST 1
TEST 1
loop_
_zeb_database_proc.entry_id
_zeb_database_proc.cycle_id
TEST 1
TEST 2
loop_
_partial.id
12a
)";

// The findings are compared as a set, and the line count must also match. So order is free, but no
// finding outside the list may appear.
TEST_F(Compliance, RulesOfTheDefinitions) {
    // Only 2023-02-29 and 24-1-05 count as wrong dates; "?" and "." do not. That gives 5 + 2 = 7.
    int wrong_dates = 5;
    const std::string log = Check(kInput, 0, wrong_dates);
    const std::vector<std::string> expected = {
        // 0.0 is accepted by the equal-bounds range; length_b has only the
        // open-maximum range, whose minimum is strict.
        "ERROR - for _cell.length_b 0.0 is NOT in a range (row 0)",
        // the upper bound of 1..10 is strict; so is the maximum of an open
        // minimum
        "ERROR - for _cell.Z_PDB 10 is NOT in a range (row 0)",
        "ERROR - for _cell.angle_alpha 180 is NOT in a range (row 0)",
        // a text item matched in part is fine and has no range check; a
        // pattern that does not compile checks nothing; enumerations
        // ignore case
        "ERROR - multiple row in table refine.",
        "ERROR - key column not found in table refine - missing",
        "ERROR - for _refine.n 3 is NOT defined in the enumeration list (row 1)",
        "ERROR - for _refine.f 2.5 is NOT defined in the enumeration list (row 1)",
        "ERROR - wrong date 2023-02-29 for _status.date (row 1)",
        // a date of the right pattern with a two-digit year
        "ERROR - wrong date 24-1-05 for _status.date (row 2)",
        "ERROR - for _atom_site.occupancy 1.0 is NOT in a range (row 0)",
        "ERROR - for _untyped.kind no is NOT defined in the enumeration list (row 1)",
        "ERROR - multiple row in table multi.",
        "ERROR - duplicate row in table multi. Row 1 is duplicate of row 0",
    };
    const std::vector<std::string> lines = Lines(log);
    for (const std::string& e : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << "missing: " << e << "\n" << log;
    // The count check also pins what must yield nothing. That includes kind B of _entity_src_gen,
    // which is outside its enumeration, the two rows of _zeb_database_proc and _partial.id.
    EXPECT_EQ(lines.size(), expected.size()) << log;
    EXPECT_EQ(wrong_dates, 7);
}

// An int or float value matched only in part gets two findings: a pattern mismatch and the part
// that matched. The text item _cell.note 12a gets none. The output order is compared exactly.
TEST_F(Compliance, PartialMatchesOfIntAndTextItems) {
    int wrong_dates = 0;
    // Single items outside a loop form one-row categories. Neither refine nor cell has its key
    // column here, so each gets a key finding.
    const std::string log = Check("data_T\n_refine.n 12a\n_cell.note 12a\n_cell.length_a 5x\n", 0, wrong_dates);
    EXPECT_EQ(log,
              "ERROR - key column not found in table refine - missing\n"
              "ERROR - value 12a for _refine.n does not match the pattern (row 0)\n"
              "ERROR - for _refine.n only 12 is matched (row 0)\n"
              "ERROR - for _refine.n 12a is NOT defined in the enumeration list (row 0)\n"
              "ERROR - key column not found in table cell - entry_id\n"
              "ERROR - value 5x for _cell.length_a does not match the pattern (row 0)\n"
              "ERROR - for _cell.length_a only 5 is matched (row 0)\n");
}

// The same input gives range and pattern findings with nmr 0, and no output at all with nmr 1.
TEST_F(Compliance, NmrEntriesSkipAtomSite) {
    const std::string input = "data_T\nloop_\n_atom_site.id\n_atom_site.occupancy\n1 1.0\n1 x\n";
    int dates = 0;
    const std::string xray = Check(input, 0, dates);
    EXPECT_NE(xray.find("_atom_site.occupancy 1.0 is NOT in a range"), std::string::npos) << xray;
    EXPECT_NE(xray.find("value x for _atom_site.occupancy does not match"), std::string::npos) << xray;
    EXPECT_EQ(Check(input, 1, dates), "");
}

// The cases show the multiple-row line only for a category with an entry_id column and more than
// one row of data.
TEST_F(Compliance, MultipleRowLine) {
    int dates = 0;
    struct Case {
        const char* input;
        bool line;
    };
    // The cases in order: two rows with entry_id, which gives the line; no entry_id column; a
    // single row; the _zeb_database_proc category; and rows whose values are all null.
    for (const Case& c : {Case{"data_T\nloop_\n_extra.entry_id\n_extra.v\nT 1\nT 2\n", true},
                          Case{"data_T\nloop_\n_extra.v\n1\n2\n", false},
                          Case{"data_T\nloop_\n_extra.entry_id\n_extra.v\nT 1\n", false},
                          Case{"data_T\nloop_\n_zeb_database_proc.entry_id\n_zeb_database_proc.v\nT 1\nT 2\n", false},
                          // a category of null values holds no data
                          Case{"data_T\nloop_\n_extra.entry_id\n_extra.v\nT ?\nT .\n", false}}) {
        const std::string log = Check(c.input, 0, dates);
        EXPECT_EQ(log.find("ERROR - multiple row in table") != std::string::npos, c.line) << c.input << log;
    }
}

// CheckDictionaryCompliance returns 1 when it finds something and 0 otherwise. It writes the
// findings both to out and to Diagnostics.log.
TEST_F(Compliance, LogIsRewrittenAndCopiedIntoTheLetter) {
    // The stale content shows that the log is replaced rather than appended to.
    vt::write_file("Diagnostics.log", "old findings of another entry\n");
    vt::write_file("input.cif", "data_T\n_status.date 2023-02-29\n");
    CifFileObj input("input.odb", 2);
    char* messages = nullptr;
    ASSERT_EQ(input.ParseCif("input.cif", &messages), 0);
    delete[] messages;
    int dates = 0;
    // The letter is the text written to out inside the lambda.
    const std::string letter = vt::written_by([&](FILE* out) {
        EXPECT_EQ(CheckDictionaryCompliance(input, dictionary_, out, 0, dates), 1);
    });
    EXPECT_EQ(letter, "ERROR - wrong date 2023-02-29 for _status.date (row 0)\n");
    EXPECT_EQ(dates, 1);
    // The log matches the letter exactly, so the old line is gone.
    EXPECT_EQ(vt::read_file("Diagnostics.log"), letter);

    vt::write_file("input.cif", "data_T\n_status.date 2024-02-29\n");
    CifFileObj clean("clean.odb", 2);
    ASSERT_EQ(clean.ParseCif("input.cif", &messages), 0);
    delete[] messages;
    const std::string nothing = vt::written_by([&](FILE* out) {
        EXPECT_EQ(CheckDictionaryCompliance(clean, dictionary_, out, 0, dates), 0);
    });
    EXPECT_EQ(nothing, "");
    // A run with no findings leaves the log empty, even though the previous run wrote a finding
    // into it.
    EXPECT_EQ(vt::read_file("Diagnostics.log"), "");
}

}  // namespace
