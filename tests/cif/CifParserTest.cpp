// Table building, messages and "CifParser.log" of the CIF reader.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "CifTestSupport.h"
#include "cif/CifFileObj.h"
#include "cif/CifParser.h"

namespace {

// One parse scenario. tables is ListTables with cells, so each table is a line of block, category,
// rows and columns followed by its rows. For example, loop_ _atom.id _atom.x 1 2 3 4 gives
// "x\tatom\t2\t2" and then the rows "1\t2" and "3\t4".
struct ParseCase {
    const char* title;
    std::string input;
    std::string tables;    // ListTables with cells
    std::string messages;  // the returned message text
    std::string log;       // "CifParser.log"
    // Counts the parse is expected to report through its errors and warnings arguments.
    int errors;
    int warnings;
};

// A block without a name is called UNNAMED-n, where n is the number of data_ headings read before
// it: items before any heading are UNNAMED-0, and the bare heading after data_a is UNNAMED-2. A
// short loop row is padded with an empty cell, while rows added by a repeated category get "?"
// where they lack a value. An empty quoted value and an empty text field both read as "?". The log
// may word a message differently from the returned text, and both texts are pinned as they stand.
const std::vector<ParseCase> kParseCases = {
    {"items before any heading and bare headings",
     "_a.x 1\ndata_\n_b.y 2\ndata_named\n_c.z 3\ndata_\n_d.w 4\n",
     "UNNAMED-0\ta\t1\t1\n1\nUNNAMED-1\tb\t1\t1\n2\nnamed\tc\t1\t1\n3\nUNNAMED-3\td\t1\t1\n4\n", "",
     "", 0, 0},
    {"single items of one category make one row",
     "data_x\n_cell.length_a 10\n_cell.length_b 20\n",
     "x\tcell\t1\t2\n10\t20\n", "", "", 0, 0},
    {"loop rows", "data_x\nloop_ _atom.id _atom.x 1 2 3 4\n",
     "x\tatom\t2\t2\n1\t2\n3\t4\n", "", "", 0, 0},
    {"loop whose values are not a multiple of its names",
     "data_x\nloop_ _atom.id _atom.x 1 2 3\n",
     "x\tatom\t2\t2\n1\t2\n3\t\n",
     "Warning - Number of data values is not exact multiples of the number of data names   "
     "(look above line 3)\n",
     "Warning - Number of data values is not exact multiples of the number of data names   "
     "(look above line 3)\n",
     0, 1},
    {"dot, question mark and empty values",
     "data_x\nloop_ _v.a _v.b _v.c _v.d . ? '' \n;\n;\n",
     "x\tv\t1\t4\n.\t?\t?\t?\n", "", "", 0, 0},
    {"a name of another category inside a loop header",
     "data_x\nloop_\n_atom.id\n_other.x\n_atom.x\n1 a 2\n3 b 4\n",
     "x\tatom\t2\t2\n1\t2\n3\t4\n", "Warning - Syntax error at line 4 item _other.x\n",
     "Warning - Syntax error at line 4 at item _other.x\n", 0, 1},
    // A category met again in its block is reported, and its values join
    // the same table: new rows, "?" where a row has no value for a column.
    {"second loop of a category already handed over",
     "data_x\nloop_ _a.b 1 2\nloop_ _c.d 3 4\nloop_ _a.b 5 6\n",
     "x\ta\t4\t1\n1\n2\n5\n6\nx\tc\t2\t1\n3\n4\n",
     "Warning - Duplicate category name a at line 4\n",
     "Warning - Duplicate category name a at line 4\n", 0, 1},
    {"duplicated loop with two names",
     "data_x\nloop_ _a.v _a.w 1 2\nloop_ _c.v 3 4\nloop_ _a.v _a.w 5 6\n",
     "x\ta\t2\t2\n1\t2\n5\t6\nx\tc\t2\t1\n3\n4\n",
     "Warning - Duplicate category name a at line 4\n",
     "Warning - Duplicate category name a at line 4\n", 0, 1},
    {"duplicated loop naming another category",
     "data_x\nloop_ _a.v 1 2\nloop_ _c.v 3 4\nloop_ _a.v _c.w 5 6\n",
     "x\ta\t3\t1\n1\n2\n5\nx\tc\t2\t1\n3\n4\n",
     "Warning - Duplicate category name a at line 4\nWarning - Syntax error at line 4 item _c.w\n",
     "Warning - Duplicate category name a at line 4\nWarning - Syntax error at line 4 at item _c.w\n",
     0, 2},
    {"loop right after a loop of its own category",
     "data_x\nloop_\n_atom.id\n1\n2\nloop_\n_atom.x\n3\n4\n",
     "x\tatom\t4\t2\n1\t?\n2\t?\n?\t3\n?\t4\n",
     "Warning - Duplicate category name atom at line 7\n",
     "Warning - Duplicate category name atom at line 7\n", 0, 1},
    {"loop after single items of its own category",
     "data_x\n_atom.x 3\n_atom.y 5\nloop_ _atom.id _atom.x 1 2\n",
     "x\tatom\t2\t3\n3\t5\t?\n2\t?\t1\n",
     "Warning - Duplicate category name atom at line 4\n",
     "Warning - Duplicate category name atom at line 4\n", 0, 1},
    {"single items after a loop of their own category",
     "data_x\nloop_ _a.b 1 2\n_a.c 3\n_a.b 4\n",
     "x\ta\t3\t2\n1\t?\n2\t?\n4\t3\n", "Warning - Duplicate category name a at line 3\n",
     "Warning - Duplicate category name a at line 3\n", 0, 1},
    {"category repeated after another one",
     "data_x\n_a.b 1\n_c.d 2\n_a.e 3\n",
     "x\ta\t2\t2\n1\t?\n?\t3\nx\tc\t1\t1\n2\n", "Warning - Duplicate category name a at line 4\n",
     "Warning - Duplicate category name a at line 4\n", 0, 1},
    {"duplicate single item",
     "data_x\n_a.b 1\n_a.b 2\n",
     "x\ta\t1\t1\n1\n", "Warning - Duplicate item name _a.b at line 3\n",
     "Warning - Duplicate item name _a.b at line 3\n", 0, 1},
    {"duplicate loop item drops its values",
     "data_x\nloop_ _a.b _a.b 1 2 3 4\n",
     "x\ta\t2\t1\n1\n3\n", "Warning - Duplicate item name _a.b at line 2\n",
     "Warning - Duplicate item name _a.b at line 2\n", 0, 1},
    {"single item without an item part",
     "data_x\n_abc 1\n",
     "x\tabc\t0\t0\n", "Warning - Syntax error at line 2 item _abc\n",
     "Warning - Syntax error line at 2 item _abc\n", 0, 1},
    {"unclosed text field",
     "data_x\n_a.b 1\n_a.c\n;\nopen\n",
     "x\ta\t1\t1\n1\n", "ERROR - parse error at line 6\n",
     "String is not not finish at line 6\nERROR - parse error at line 6\n", 1, 0},
    {"parse error and recovery",
     "data_x\n_a.b 1 2\n_c.d 3\n",
     "x\ta\t1\t1\n1\nx\tc\t1\t1\n3\n", "ERROR - parse error at line 2\n",
     "ERROR - parse error at line 2\n", 1, 0},
    {"same category in two blocks", "data_a\n_x.y 1\ndata_b\n_x.y 2\n",
     "a\tx\t1\t1\n1\nb\tx\t1\t1\n2\n", "", "", 0, 0},
    // Checked against the parser's own block, not the target's last named one.
    {"same category after a bare heading", "data_a\n_x.y 1\ndata_\n_x.y 2\n",
     "a\tx\t1\t1\n1\nUNNAMED-2\tx\t1\t1\n2\n", "", "", 0, 0},
    {"text fields and quotes as cells",
     "data_x\nloop_ _t.a _t.b\n;\nline one\n;\n'a b'\n\"c'd\" ;\n",
     "x\tt\t2\t2\n\\nline one\ta b\nc'd\t;\n", "", "", 0, 0},
    {"loop cut short by a heading",
     "data_x\nloop_ _a.b _a.c 1 2 3\ndata_y\n_d.e 4\n",
     "x\ta\t2\t2\n1\t2\n3\t\ny\td\t1\t1\n4\n",
     "Warning - Number of data values is not exact multiples of the number of data names   "
     "(look above line 3)\n",
     "Warning - Number of data values is not exact multiples of the number of data names   "
     "(look above line 3)\n",
     0, 1},
};

TEST(CifParserTables, Table) {
    ScopedTempDir dir;
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.title);
        // Every case rewrites the same input in the one temp dir. Each parse makes CifParser.log
        // afresh, so reading it afterwards yields only this case's log, which is empty when there
        // were no messages.
        WriteTextFile("in.cif", c.input);
        CifFileObj file("", 2);
        char* message = nullptr;
        // Preset to -1 so a parse that leaves them unset fails the count checks.
        int errors = -1, warnings = -1;
        // ParseCif returns 0 even when the input has errors, as in the unclosed text field case;
        // problems reach the caller only through the message and the counts.
        EXPECT_EQ(file.ParseCif("in.cif", &message, errors, warnings), 0);
        EXPECT_EQ(message == nullptr ? "" : std::string(message), c.messages);
        // The message text belongs to the caller and is released with delete[]. Deleting a null
        // pointer does nothing.
        delete[] message;
        EXPECT_EQ(ListTables(file, true), c.tables);
        EXPECT_EQ(ReadTextFile("CifParser.log"), c.log);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST(CifParserTables, LongNamesAreKeptWhole) {
    ScopedTempDir dir;
    // Names of 150, 120 and 130 characters. The loop's category is the long category plus "x", so
    // it makes a second table instead of joining the first.
    const std::string block(150, 'b'), category(120, 'c'), item(130, 'i');
    WriteTextFile("in.cif", "data_" + block + "\n_" + category + "." + item + " v\nloop_ _" +
                                category + "x." + item + " 1 2\n");
    CifFileObj file("", 2);
    char* message = nullptr;
    EXPECT_EQ(file.ParseCif("in.cif", &message), 0);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(ListTables(file, false),
              block + "\t" + category + "\t1\t1\n" + block + "\t" + category + "x\t2\t1\n");
    const ISTable* t = file.GetTable(block.c_str(), category.c_str());
    ASSERT_NE(t, nullptr);
    // The long item is the first column of the table and is found by its full name.
    EXPECT_EQ(t->GetColumnIndex(item.c_str()), 0);
}

TEST(CifParserTables, VerboseLogsSavedCategories) {
    ScopedTempDir dir;
    WriteTextFile("in.cif", "data_a\n_x.y 1\ndata_b\n_z.w 2\n");
    int verbose = 0;
    // With a verbose flag of 0 passed in, the log holds exactly one save line, for category x of
    // block a, and none for z in block b.
    CifFileObj file("", 2, 80, "?", &verbose);
    char* message = nullptr;
    EXPECT_EQ(file.ParseCif("in.cif", &message), 0);
    EXPECT_EQ(ReadTextFile("CifParser.log"), " Save category x in a\n");
}

TEST(CifParserTables, NullTargetFailsWithoutEndingTheProcess) {
    ScopedTempDir dir;
    WriteTextFile("in.cif", "_a.b 1\n");
    FILE* f = std::fopen("in.cif", "r");
    {
        // A parser with a null target returns -1 from Parse instead of ending the process.
        // cif_current_parser points at the parser while it exists, and the inner scope makes its
        // destructor run before the check that the global is cleared.
        CifParser parser(f, nullptr, nullptr);
        EXPECT_EQ(parser.Parse(), -1);
        EXPECT_EQ(cif_current_parser, &parser);
    }
    EXPECT_EQ(cif_current_parser, nullptr);
    std::fclose(f);
}

// Filter inputs: blocks and categories list names. An exclude flag of 0 keeps only the listed
// names, 1 drops them, and an empty list keeps everything.
struct FilterCase {
    const char* title;
    std::vector<const char*> blocks;
    std::vector<const char*> categories;
    int excludeBlocks;
    int excludeCategories;
    std::string tables;
};

TEST(CifParserTables, Filters) {
    // Block two spells its loop category B, so the filter cases below test case-insensitive
    // matching against both a and B.
    const std::string input =
        "data_one\n_a.x 1\nloop_ _b.y 2 3\n_c.z 4\ndata_two\n_a.x 5\nloop_ _B.y 6\n";
    // Matching ignores case: "A" keeps a, "TWO" keeps two, and "b" keeps or drops both b and B. In
    // the both case, block one is kept and category c is dropped.
    const FilterCase cases[] = {
        {"everything", {}, {}, 0, 0,
         "one\ta\t1\t1\none\tb\t2\t1\none\tc\t1\t1\ntwo\ta\t1\t1\ntwo\tB\t1\t1\n"},
        {"keep categories, any case", {}, {"A", "b"}, 0, 0,
         "one\ta\t1\t1\none\tb\t2\t1\ntwo\ta\t1\t1\ntwo\tB\t1\t1\n"},
        {"drop categories", {}, {"b"}, 0, 1, "one\ta\t1\t1\none\tc\t1\t1\ntwo\ta\t1\t1\n"},
        {"keep a block", {"TWO"}, {}, 0, 0, "two\ta\t1\t1\ntwo\tB\t1\t1\n"},
        {"drop a block", {"two"}, {}, 1, 0,
         "one\ta\t1\t1\none\tb\t2\t1\none\tc\t1\t1\n"},
        {"both", {"one"}, {"c"}, 0, 1, "one\ta\t1\t1\none\tb\t2\t1\n"},
    };
    ScopedTempDir dir;
    WriteTextFile("in.cif", input);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ReVarCifArray<CifString> blocks, categories;
        for (const char* b : c.blocks) blocks.Add(CifString(b));
        for (const char* k : c.categories) categories.Add(CifString(k));
        ParseFilter filter(blocks, categories, c.excludeBlocks, c.excludeCategories);
        CifFileObj file("", 2);
        char* message = nullptr;
        int errors = -1, warnings = -1;
        // Tables that are filtered out raise no warnings and no errors.
        EXPECT_EQ(file.ParseCif("in.cif", &message, errors, warnings, filter), 0);
        EXPECT_EQ(message, nullptr);
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(warnings, 0);
        EXPECT_EQ(ListTables(file, false), c.tables);

        // The overload without counts must apply the same filter. message is still null here, so
        // nothing needs deleting.
        CifFileObj plain("", 2);
        EXPECT_EQ(plain.ParseCif("in.cif", &message, filter), 0);
        EXPECT_EQ(ListTables(plain, false), c.tables);
    }
}

TEST(CifFileObjParse, MissingFile) {
    ScopedTempDir dir;
    CifFileObj file("", 2);
    char* message = nullptr;
    // Preset to values no parse would produce, to show that a file which cannot be opened leaves
    // both counts untouched.
    int errors = 7, warnings = 8;
    EXPECT_EQ(file.ParseCif("absent.cif", &message, errors, warnings), -1);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Unable to open file.");
    EXPECT_EQ(errors, 7);
    EXPECT_EQ(warnings, 8);
    // Nothing was read, so no tables are listed.
    EXPECT_EQ(ListTables(file, false), "");
    delete[] message;
}

TEST(CifFileObjParse, MessagePointerHandling) {
    ScopedTempDir dir;
    WriteTextFile("clean.cif", "data_a\n_x.y 1\n");
    WriteTextFile("dup.cif", "data_a\n_x.y 1\n_z.w 1\n_x.v 2\n");
    CifFileObj file("", 2);

    // A clean parse leaves the caller's text alone.
    char* message = new char[4]{'o', 'l', 'd', '\0'};
    // The old text was allocated with new[] because a later parse with messages releases it; a
    // clean parse must leave both the pointer and its text as they were.
    EXPECT_EQ(file.ParseCif("clean.cif", &message), 0);
    EXPECT_STREQ(message, "old");

    // A parse with messages replaces it (the old text is released).
    CifFileObj other("", 2);
    int errors = -1, warnings = -1;
    EXPECT_EQ(other.ParseCif("dup.cif", &message, errors, warnings), 0);
    // x counts as duplicated because _z.w comes between its two items; consecutive items of one
    // category would instead extend the same row.
    EXPECT_STREQ(message, "Warning - Duplicate category name x at line 4\n");
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(warnings, 1);
    delete[] message;
}

// Each parse makes its log afresh: a link at the name is replaced and its
// target left alone; a log that cannot be made is said by the parse, which
// still reads its tables.
TEST(CifFileObjParse, TheLogReplacesWhatStandsAtItsNameAndItsLossIsSaid) {
    ScopedTempDir dir;
    WriteTextFile("dup.cif", "data_a\n_x.y 1\n_z.w 1\n_x.v 2\n");
    WriteTextFile("outside", "kept\n");
    // CifParser.log starts out as a link to another file, whose contents must survive the parse.
    std::filesystem::create_symlink("outside", "CifParser.log");
    CifFileObj file("", 2);
    char* message = nullptr;
    EXPECT_EQ(file.ParseCif("dup.cif", &message), 0);
    EXPECT_TRUE(file.LastLogWritten());
    EXPECT_EQ(ReadTextFile("outside"), "kept\n");
    // The link itself is gone, and a regular log file stands in its place.
    EXPECT_FALSE(std::filesystem::is_symlink("CifParser.log"));
    EXPECT_EQ(ReadTextFile("CifParser.log"), "Warning - Duplicate category name x at line 4\n");

    std::filesystem::remove("CifParser.log");
    // A directory at the log's name cannot be replaced by a file, so the next parse cannot write
    // its log.
    std::filesystem::create_directory("CifParser.log");
    CifFileObj other("", 2);
    // message still holds the first parse's text. This parse reports messages again, so it
    // releases and replaces that text, and the single delete[] at the end covers both.
    EXPECT_EQ(other.ParseCif("dup.cif", &message), 0);
    EXPECT_FALSE(other.LastLogWritten());
    EXPECT_STREQ(message, "Warning - Duplicate category name x at line 4\n");
    // Failing to write the log does not change which tables are read.
    EXPECT_EQ(ListTables(other, false), ListTables(file, false));
    // The next parse that can write its log says so.
    std::filesystem::remove("CifParser.log");
    EXPECT_EQ(other.ParseCif("dup.cif", &message), 0);
    EXPECT_TRUE(other.LastLogWritten());
    delete[] message;
}

TEST(CifFileObjParse, SecondFileAddsToTheSameObject) {
    ScopedTempDir dir;
    WriteTextFile("one.cif", "data_a\n_x.y 1\n");
    // two.cif starts with block b, then returns to block a with x again and adds a new category z.
    WriteTextFile("two.cif", "data_b\n_x.y 2\ndata_a\n_x.y 3\n_z.w 4\n");
    CifFileObj file("", 2);
    char* message = nullptr;
    EXPECT_EQ(file.ParseCif("one.cif", &message), 0);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(file.ParseCif("two.cif", &message), 0);
    // The duplicate test also sees the tables of the first file.
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Warning - Duplicate category name x at line 4\n");
    delete[] message;
    // Both values of a/x sit in the one table made by the first file, and the listing keeps
    // creation order: a/x, b/x, a/z.
    EXPECT_EQ(ListTables(file, true), "a\tx\t2\t1\n1\n3\nb\tx\t1\t1\n2\na\tz\t1\t1\n4\n");
}

}  // namespace

namespace {

// Loops longer than the reader's row chunks, ending in a short row.
TEST(CifParserTables, LongLoops) {
    ScopedTempDir dir;
    // Row counts on both sides of 1024 and 2048, plus a larger uneven one.
    for (int rows : {1023, 1024, 1025, 2048, 3001}) {
        SCOPED_TRACE(rows);
        std::string text = "data_x\nloop_ _big.a _big.b _big.c\n";
        for (int r = 0; r < rows; ++r)
            text += std::to_string(r) + " 'v " + std::to_string(r) + "' " + (r % 7 == 0 ? "." : "?") + "\n";
        // "last tail" is a short final row of two values. _after.x checks that parsing carries on
        // after the loop.
        text += "last tail\n_after.x 1\n";
        WriteTextFile("in.cif", text);
        CifFileObj file("", 2);
        char* message = nullptr;
        EXPECT_EQ(file.ParseCif("in.cif", &message), 0);
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message,
                     ("Warning - Number of data values is not exact multiples of the number of data "
                      "names   (look above line " + std::to_string(rows + 4) + ")\n").c_str());
        delete[] message;
        const ISTable* t = file.GetTable("x", "big");
        ASSERT_NE(t, nullptr);
        // The short row still counts as a row, and no row is marked deleted.
        ASSERT_EQ(t->NumRows(), rows + 1);
        EXPECT_EQ(t->DeletedCount(), 0);
        for (int r = 0; r < rows; ++r) {
            CifString a, b, c;
            t->GetCell(a, 0, r);
            t->GetCell(b, 1, r);
            t->GetCell(c, 2, r);
            ASSERT_EQ(a.View(), std::to_string(r));
            ASSERT_EQ(b.View(), "v " + std::to_string(r));
            ASSERT_EQ(c.View(), r % 7 == 0 ? "." : "?");
        }
        CifString a, b, c;
        // The missing third cell of the short row reads as an empty string, and GetCell still
        // returns 0 for it.
        EXPECT_EQ(t->GetCell(a, 0, rows), 0);
        EXPECT_EQ(a.View(), "last");
        t->GetCell(b, 1, rows);
        EXPECT_EQ(b.View(), "tail");
        t->GetCell(c, 2, rows);
        EXPECT_EQ(c.View(), "");
        EXPECT_NE(file.GetTable("x", "after"), nullptr);
    }
}

// An input that cannot be read is not parsed: the caller learns why.
TEST(CifParserTables, UnreadableInputSaysWhy) {
    ScopedTempDir dir;
    std::filesystem::create_directory("adir");
    struct Case {
        const char* name;
        int error;
    };
    // A directory and a missing path each fail at open, and the errno value is kept in
    // LastOpenError.
    for (const Case& c : {Case{"adir", EISDIR}, Case{"missing.cif", ENOENT}}) {
        CifFileObj file("", 2);
        char* message = nullptr;
        int errors = 0, warnings = 0;
        // Stderr is captured to show the failure reaches the caller only through the return value,
        // the message and LastOpenError, with nothing printed.
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.ParseCif(c.name, &message, errors, warnings), -1) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(file.LastOpenError(), c.error) << c.name;
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message, "Unable to open file.");
        // No tables are made from an input that cannot be opened.
        EXPECT_EQ(file.GetNumTables(), 0);
        delete[] message;
    }
}

}  // namespace

namespace {

TEST(CifParserTables, LoopsWithManyNames) {
    ScopedTempDir dir;
    const int names = 250;
    // 250 names in one loop header, one per line, then three rows of 250 values each, where row r,
    // column i holds r*1000+i.
    std::string text = "data_x\nloop_\n";
    for (int i = 0; i < names; ++i) text += "_wide.c" + std::to_string(i) + "\n";
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < names; ++i) text += std::to_string(row * 1000 + i) + " ";
        text += "\n";
    }
    WriteTextFile("in.cif", text);
    CifFileObj file("", 2);
    char* message = nullptr;
    EXPECT_EQ(file.ParseCif("in.cif", &message), 0);
    EXPECT_EQ(message, nullptr);
    const ISTable* t = file.GetTable("x", "wide");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->NumColumns(), names);
    ASSERT_EQ(t->NumRows(), 3);
    for (int row = 0; row < 3; ++row) {
        // Every 37th column is sampled (0, 37, ..., 222), so for example row 2, column 37 must
        // read 2037.
        for (int i = 0; i < names; i += 37) {
            CifString v;
            t->GetCell(v, i, row);
            EXPECT_EQ(v.View(), std::to_string(row * 1000 + i));
        }
    }
}

}  // namespace

namespace {

// A category repeated over loops longer than a chunk, its columns in
// another order: every value lands in its column, "?" elsewhere.
TEST(CifParserTables, RepeatedCategoryOverLongLoops) {
    ScopedTempDir dir;
    const int first = 1500, second = 2500;
    // 1500 values in a one-column loop, then an unrelated item, then 2500 rows of a second loop
    // that names b before a.
    std::string text = "data_x\nloop_ _big.a\n";
    for (int r = 0; r < first; ++r) text += "a" + std::to_string(r) + "\n";
    text += "_other.x 1\nloop_ _big.b _big.a\n";
    for (int r = 0; r < second; ++r) text += "b" + std::to_string(r) + " A" + std::to_string(r) + "\n";
    WriteTextFile("in.cif", text);
    CifFileObj file("", 2);
    char* message = nullptr;
    EXPECT_EQ(file.ParseCif("in.cif", &message), 0);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, ("Warning - Duplicate category name big at line " + std::to_string(first + 4) + "\n").c_str());
    delete[] message;
    const ISTable* t = file.GetTable("x", "big");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->NumRows(), first + second);
    // Columns keep the order they were first seen in, a then b, whatever order the second loop
    // names them in.
    ASSERT_EQ(t->NumColumns(), 2);
    for (int r = 0; r < first + second; ++r) {
        CifString a, b;
        ASSERT_EQ(t->GetCell(a, 0, r), 0);
        ASSERT_EQ(t->GetCell(b, 1, r), 0);
        if (r < first) {
            ASSERT_EQ(a.View(), "a" + std::to_string(r));
            // Rows of the first loop have no b, so that cell is "?".
            ASSERT_EQ(b.View(), "?");
        } else {
            // Rows of the second loop put their a values in column 0 and their b values in column
            // 1.
            ASSERT_EQ(a.View(), "A" + std::to_string(r - first));
            ASSERT_EQ(b.View(), "b" + std::to_string(r - first));
        }
    }
}

// A target in update mode is given the continued table back, and writes it
// again when it is closed.
TEST(CifParserTables, RepeatedCategoryInAnUpdateModeTarget) {
    ScopedTempDir dir;
    WriteTextFile("one.cif", "data_a\nloop_ _x.y 1 2\n");
    WriteTextFile("two.cif", "data_a\n_x.y 3\n");
    {
        // Each object lives in its own scope, so it is closed and destroyed before the next one
        // opens t.odb.
        CifFileObj file("t.odb", 3);
        char* message = nullptr;
        EXPECT_EQ(file.ParseCif("one.cif", &message), 0);
        EXPECT_EQ(message, nullptr);
        EXPECT_EQ(file.Close(0, 0), 0);
    }
    {
        CifFileObj file("t.odb", 3);
        char* message = nullptr;
        EXPECT_EQ(file.ParseCif("two.cif", &message), 0);
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message, "Warning - Duplicate category name x at line 2\n");
        delete[] message;
        EXPECT_EQ(file.Close(0, 0), 0);
    }
    // Reopened with 1 to read back what the second close wrote: the three rows 1, 2 and 3 in one
    // table.
    CifFileObj back("t.odb", 1);
    EXPECT_EQ(ListTables(back, true), "a\tx\t3\t1\n1\n2\n3\n");
}

}  // namespace
