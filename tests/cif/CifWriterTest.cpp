// The CIF text writer: value forms, table layouts, orders, and what the
// reader makes of its output.
#include <gtest/gtest.h>

#include <filesystem>

#include <sstream>
#include <string>
#include <vector>

#include "CifTestSupport.h"
#include "cif/CifFileObj.h"
#include "table/FileNavigator.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// AddRow returns the new row count, so subtracting 1 gives the new row's index. Each cell gets its
// value with an explicit length.
ISTable* MakeTable(const char* name, const std::vector<std::string>& columns, const Rows& rows) {
    auto* t = new ISTable(name);
    for (const auto& c : columns) t->AddColumn(c.c_str());
    for (const auto& row : rows) {
        const int r = t->AddRow() - 1;
        for (size_t c = 0; c < row.size(); ++c)
            t->UpdateCell(CifString(row[c].data(), static_cast<uint32_t>(row[c].size()), 1),
                          static_cast<int>(c), r);
    }
    return t;
}

// Returns the written text, then "|", then the column counter after the write, so one string
// checks both. The WriteValue result is handed out only when asked for.
std::string WriteValueText(CifFileObjBase& file, const std::string& value, int column, int* result = nullptr) {
    std::ostringstream out;
    int c = column;
    const int r = file.WriteValue(out, CifString(value.data(), static_cast<uint32_t>(value.size()), 1), &c);
    if (result) *result = r;
    return out.str() + "|" + std::to_string(c);
}

struct ValueCase {
    std::string value;
    int column;
    std::string text;  // output, "|", column counter afterwards
    int result;
};

TEST(CifWriterValues, Forms) {
    const std::string long80(80, 'x');
    const std::string bare79(79, 'y');
    // Traced forms: "abc" at column 0 gives "abc " and counter 4, with result 3. At column 76 the
    // same value moves to a new line first. A value of 79 characters wraps even from column 0. A
    // quote followed by a blank, a newline, or 80 characters forces a text field, which resets the
    // counter to 0 and needs a newline before it when the column is not 0. An empty value is
    // written as "?".
    const std::vector<ValueCase> cases = {
        {"abc", 0, "abc |4", 3},
        {"a b", 0, "'a b' |6", 5},
        {"O5'", 10, "'O5'' |16", 5},
        {"it's here", 0, ";it's here\n;\n|0", 11},
        {"it's here", 5, "\n;it's here\n;\n|0", 11},
        {"_x", 0, "'_x' |5", 4},
        {";x", 0, "';x' |5", 4},
        {"data_x", 0, "'data_x' |9", 8},
        {"LOOP_y", 0, "'LOOP_y' |9", 8},
        {"save_", 0, "'save_' |8", 7},
        {"", 0, "? |2", 1},
        {"", 78, "\n? |2", 1},
        {"?", 0, "? |2", 1},
        {".", 0, ". |2", 1},
        {long80, 3, "\n;" + long80 + "\n;\n|0", 80},
        {"two\nlines", 0, ";two\nlines\n;\n|0", 11},
        {bare79, 0, "\n" + bare79 + " |80", 79},
        {"abc", 76, "\nabc |4", 3},
        {"a b", 74, "\n'a b' |6", 5},
        // Mended: a tab separates tokens, "#" starts a comment and "stop_"
        // is skipped by the reader, so these are quoted.
        {"a\tb", 0, "'a\tb' |6", 5},
        {"#x", 0, "'#x' |5", 4},
        {"stop_", 0, "'stop_' |8", 7},
        {"Stop_x", 0, "'Stop_x' |9", 8},
        {"a'\tb", 0, ";a'\tb\n;\n|0", 6},
    };
    CifFileObj file("", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int r = 0;
        EXPECT_EQ(WriteValueText(file, c.value, c.column, &r), c.text);
        EXPECT_EQ(r, c.result);
    }
}

// Returns 1 when the bare value would be misread. ";x" gives 0, so the quoting of ";x" seen in
// Forms is not decided by this result. A null value gives 0.
TEST(CifWriterValues, NeedsQuotes) {
    CifFileObj file("", 2);
    const std::vector<std::pair<std::string, int>> cases = {
        {"abc", 0}, {"", 0}, {"_a", 1}, {"a b", 1}, {"a\nb", 1}, {"O5'", 1}, {"\"", 1},
        {"data_", 1}, {"Loop_x", 1}, {"SAVE_1", 1}, {";x", 0}, {"a\tb", 1}, {"#x", 1},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        CifString v(value.data(), static_cast<uint32_t>(value.size()), 1);
        EXPECT_EQ(file.NeedsQuotes(&v), expected);
    }
    EXPECT_EQ(file.NeedsQuotes(nullptr), 0);
}

TEST(CifWriterValues, AlignedNamesAndLoopValues) {
    CifFileObj file("", 2);
    struct NameCase {
        const char* category;
        const char* item;
        int column;
    };
    const NameCase names[] = {
        {"cat", "item", 36},                                   // 4 + 11 = 15 characters
        {"category_with_a_long_name", "item", 36},             // exactly 36
        {"category_with_a_long_name", "item_x", 46},           // 38
        {"category_with_a_long_name", "item_long_enough_x", 56},  // 50
    };
    // The counter becomes the smallest of 36, 46 or 56 that is at least the written width. For
    // example, "    _category_with_a_long_name.item_x " is 38 wide and pads to 46. The padding is
    // the column minus the 4-blank indent minus the name length plus its "_", "." and blank.
    for (const auto& n : names) {
        std::ostringstream out;
        int c = 0;
        file.WriteItemNameAligned(out, n.category, CifString(n.item), &c);
        EXPECT_EQ(c, n.column);
        EXPECT_EQ(out.str(), "    _" + std::string(n.category) + "." + n.item + " " +
                                 std::string(n.column - 4 - (std::strlen(n.category) + std::strlen(n.item) + 3), ' '));
    }

    // Starting at 0, a 10-blank indent comes first. Each value then fills width plus 2 columns:
    // "ab" at width 5 takes 10 to 17, and "'c d'" takes 17 to 24. The empty value is written as "?
    // " with no fill, and the return value is the length of the written form.
    std::ostringstream out;
    int c = 0;
    EXPECT_EQ(file.WriteLoopValue(out, CifString("ab"), &c, 5), 2);
    EXPECT_EQ(c, 17);  // 10 indent + 3 written + 4 fill
    EXPECT_EQ(file.WriteLoopValue(out, CifString("c d"), &c, 5), 5);
    EXPECT_EQ(c, 24);
    EXPECT_EQ(file.WriteLoopValue(out, CifString(""), &c, 5), 1);
    EXPECT_EQ(c, 26);
    EXPECT_EQ(out.str(), "          ab     'c d'  ? ");
    // From column 75 the value wraps to a new line with a fresh indent: 10 + 6 + 2 = 18.
    c = 75;
    std::ostringstream wrap;
    EXPECT_EQ(file.WriteLoopValue(wrap, CifString("abcdef"), &c, 6), 6);
    EXPECT_EQ(wrap.str(), "\n          abcdef  ");
    EXPECT_EQ(c, 18);
}

// Returns the stream text; the WriteStream result is handed out only when asked for.
std::string WriteAll(CifFileObjBase& file, int sorted, int writeEmpty, int* result = nullptr) {
    std::ostringstream out;
    const int r = file.WriteStream(out, sorted, writeEmpty);
    if (result) *result = r;
    return out.str();
}

TEST(CifWriterTables, Layouts) {
    CifFileObj file("", 2);
    file.WriteTable(MakeTable("t", {"a", "long_name"}, {{"abc", "x y"}}), "B", "t");
    file.WriteTable(MakeTable("l", {"id", "v"}, {{"1", "a b"}, {"22", "c"}}), "B", "l");
    file.WriteTable(MakeTable("e", {"x", "yy"}, {}), "B", "e");
    ISTable* d = MakeTable("d", {"k"}, {{"gone"}, {"kept"}});
    d->MarkRowDeleted(0);
    file.WriteTable(d, "B", "d");

    // A one-row table is written as names padded to the longest name plus 3, so values start at
    // column 15. A table with more rows becomes a loop whose columns are padded to their widest
    // cell. Each table ends with "# ".
    const std::string head = "data_B\n# \n_t.a           abc \n_t.long_name   'x y' \n"
                             "# \nloop_\n_l.id \n_l.v \n1  'a b' \n22 c     \n# \n";
    // The empty table e is dropped but still leaves its "# " line, so two separator lines meet.
    // The deleted row "gone" is not written.
    EXPECT_EQ(WriteAll(file, 0, 0), head + "# \n_d.k   kept \n# \n");
    // With writeEmpty set, each column of e is written with "?".
    EXPECT_EQ(WriteAll(file, 0, 1), head + "_e.x    ?\n_e.yy   ?\n# \n_d.k   kept \n# \n");
}

// A file without blocks writes nothing in either order; a block without tables writes only its
// header and "# ".
TEST(CifWriterTables, EmptyFileAndEmptyBlock) {
    CifFileObj empty("", 2);
    EXPECT_EQ(WriteAll(empty, 0, 0), "");
    EXPECT_EQ(WriteAll(empty, 1, 0), "");
    CifFileObj file("", 2);
    file.AddBlock("lonely");
    EXPECT_EQ(WriteAll(file, 0, 0), "data_lonely\n# \n");
    EXPECT_EQ(WriteAll(file, 1, 0), "data_lonely\n# \n");
}

TEST(CifWriterTables, Orders) {
    CifFileObj file("", 2);
    file.WriteTable(MakeTable("zeta", {"v"}, {{"1"}}), "second", "zeta");
    file.WriteTable(MakeTable("alpha", {"v"}, {{"2"}}), "second", "alpha");
    file.WriteTable(MakeTable("mid", {"v"}, {{"3"}}), "first", "mid");
    file.WriteTable(MakeTable("beta", {"v"}, {{"4"}}), "first", "beta");
    file.DeleteTable("first", "mid");

    // Unsorted output keeps the order in which blocks and tables were added, and the deleted table
    // "mid" is absent. Sorted output orders both blocks and tables by name.
    EXPECT_EQ(WriteAll(file, 0, 0),
              "data_second\n# \n_zeta.v   1 \n# \n_alpha.v   2 \n# \n"
              "data_first\n# \n_beta.v   4 \n# \n");
    EXPECT_EQ(WriteAll(file, 1, 0),
              "data_first\n# \n_beta.v   4 \n# \n"
              "data_second\n# \n_alpha.v   2 \n# \n_zeta.v   1 \n# \n");

    CifFileObj one("", 2);
    one.WriteTable(MakeTable("a", {"v"}, {{"1"}}), "b", "a");
    one.WriteTable(MakeTable("b", {"v"}, {{"2"}}), "b", "b");
    one.WriteTable(MakeTable("c", {"v"}, {{"3"}}), "b", "c");
    ReVarCifArray<CifString> first;
    first.Add(CifString("c"));
    first.Add(CifString("missing"));
    std::ostringstream out;
    // Listed tables come first in list order, an unknown name is passed over, and the rest follow
    // in their added order.
    EXPECT_EQ(one.WriteStreamTablesFirst(out, first, 0), 1);
    EXPECT_EQ(out.str(), "data_b\n# \n_c.v   3 \n# \n_a.v   1 \n# \n_b.v   2 \n# \n");
}

TEST(CifWriterFiles, FailuresAreReported) {
    ScopedTempDir dir;
    CifFileObj file("", 2);
    file.WriteTable(MakeTable("t", {"v"}, {{"x"}}), "b", "t");
    // Write returns -1 when the file cannot be opened, 1 on success, and -1 again when writing
    // fails on a full device; that check runs only where /dev/full exists.
    EXPECT_EQ(file.Write("no_such_dir/out.cif", 0, 0), -1);
    ReVarCifArray<CifString> none;
    EXPECT_EQ(file.WriteTablesFirst("no_such_dir/out.cif", none, 0), -1);
    EXPECT_EQ(file.Write("out.cif", 0, 0), 1);
    EXPECT_EQ(ReadTextFile("out.cif"), "data_b\n# \n_t.v   x \n# \n");
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(file.Write("/dev/full", 0, 0), -1);
    }
}

// A table of a ".odb" file that cannot be read back is reported; the
// others are written.
TEST(CifWriterFiles, DamagedStoredTableIsReported) {
    ScopedTempDir dir;
    int damagedAt = -1;
    {
        CifFileObj file("t.odb", 2);
        file.WriteTable(MakeTable("t", {"v"}, {{"x"}}), "b", "t");
        file.WriteTable(MakeTable("u", {"w"}, {{"y"}}), "b", "u");
        ASSERT_EQ(file.Close(1, 0), 0);
        // Directory entry 1 is table u.
        damagedAt = file.TableDirectory().GetData()[1].objectId + 4;  // its column count
    }
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("t.odb", 3), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int moved = -1;
    ASSERT_EQ(nav.UpdateWord(-1, damagedAt, moved), 0);
    ASSERT_EQ(nav.CloseFile(), 0);

    CifFileObjBase stored("t.odb", 1);
    ASSERT_EQ(stored.OpenStatus(), 0);
    // The damaged table u is reported as TBL_TABLE_READ and reduced to its "# " line, while t is
    // still written.
    EXPECT_EQ(stored.Write("out.cif", 0, 0), TBL_TABLE_READ);
    EXPECT_EQ(ReadTextFile("out.cif"), "data_b\n# \n_t.v   x \n# \n# \n");
}

// Values the reader cannot take back as they are: a text-field line that
// begins with ";" gets a blank in front and the writer says so.
TEST(CifWriterFiles, SemicolonLinesInTextFields) {
    ScopedTempDir dir;
    CifFileObj file("", 2);
    file.WriteTable(MakeTable("t", {"v", "w"}, {{"one\n;two", "x"}}), "b", "t");
    // The result is 0 rather than 1 because the value had to be changed on output.
    EXPECT_EQ(file.Write("out.cif", 0, 0), 0);
    EXPECT_EQ(ReadTextFile("out.cif"), "data_b\n# \n_t.v   \n;one\n ;two\n;\n_t.w   x \n# \n");
    CifFileObj back("", 2);
    char* message = nullptr;
    EXPECT_EQ(back.ParseCif("out.cif", &message), 0);
    EXPECT_EQ(message, nullptr);
    // The reader keeps the added blank, so the value comes back as "one\n ;two" and not as the
    // original.
    EXPECT_EQ(ListTables(back, true), "b\tt\t1\t2\none\\n ;two\tx\n");
}

// Every awkward value comes back from the reader unchanged.
TEST(CifWriterFiles, AwkwardValuesRoundTrip) {
    const std::vector<std::string> values = {
        "plain", "a b", "O5'", "'lead", "trail'", "\"dq\"", "it's here", "a\tb", "#hash", "x#y",
        "_under", ";semi", "data_x", "loop_", "save_1", "stop_", "global_", ".", "?", ".5", "?x",
        "\nstarts with newline", "ends with newline\n", "two\nlines", std::string(85, 'L'),
        "tab'\tquote", "a\"b c", "semi ; inside", "\r", "caf\xc3\xa9",
    };
    ScopedTempDir dir;
    // Layout 0 builds one row, written as single items; layout 1 builds two rows, written as a
    // loop. The sort flag follows the layout too. Every value gets its own column.
    for (int layout = 0; layout < 2; ++layout) {
        SCOPED_TRACE(layout == 0 ? "single items" : "loop");
        CifFileObj file("", 2);
        std::vector<std::string> columns;
        Rows rows(layout == 0 ? 1 : 2);
        for (size_t i = 0; i < values.size(); ++i) {
            columns.push_back("c" + std::to_string(i));
            for (auto& row : rows) row.push_back(values[i]);
        }
        file.WriteTable(MakeTable("t", columns, rows), "b", "t");
        ASSERT_EQ(file.Write("out.cif", layout, 0), 1);
        CifFileObj back("", 2);
        char* message = nullptr;
        EXPECT_EQ(back.ParseCif("out.cif", &message), 0);
        // The message is streamed on failure to show the reader's complaint, then freed.
        EXPECT_EQ(message, nullptr) << message;
        delete[] message;
        const ISTable* t = back.GetTable("b", "t");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->NumColumns(), static_cast<int>(values.size()));
        ASSERT_EQ(t->NumRows(), static_cast<int>(rows.size()));
        for (int r = 0; r < t->NumRows(); ++r) {
            for (size_t i = 0; i < values.size(); ++i) {
                CifString v;
                t->GetCell(v, static_cast<int>(i), r);
                // View is compared byte for byte with the original, so even a lone carriage return
                // or a trailing newline must survive.
                EXPECT_EQ(std::string(v.View()), values[i]) << "column " << i;
            }
        }
    }
}

}  // namespace
