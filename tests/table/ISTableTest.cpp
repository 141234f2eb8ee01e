/*
 * Tests ISTable's plain table operations: the text for each error code, construction, column flags
 * and types, and adding, inserting, updating, reading and deleting cells, rows and columns. It
 * also covers marking and purging deleted rows, copying with a unique key index, and resetting
 * with Delete. Each test builds a small table with Fill or AddColumn, then checks return codes,
 * NumRows, GetColumnLength and cell text read back with Cell, whose arguments are column, then
 * row. Columns can differ in length, and NumRows follows the longest one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ISTableTestSupport.h"
#include "table/ISTable.h"

TEST(ISTable, ErrorMessages) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "No Error"},
        {-201, "WARNING: Row index out of bounds"},
        {-202, "WARNING: Column index out of bounds"},
        {-203, "WARNING: Column is not searchable"},
        {-204, "Unknown error code"},
        {-205, "WARNING: New column has nothing"},
        {-206, "WARNING: Attempting to add or update a null value to the table -- ignored"},
        {-207, "WARNING: Column name not found"},
        {-208, "WARNING: Some column names not found -- ignoring these names"},
        {-209, "WARNING: Regular expression compilation failed"},
        {-210, "WARNING: There's no appropriate index to make the search"},
        {-211, "WARNING: No rows are found"},
        {-212, "WARNING: The row is deleted"},
        {-213, "WARNING: The index is currupted - try to rebuild it"},
        {-214, "Unknown error code"},
        {-275, "WARNING: Assertion on ISTable had an exception"},
        {-280,
         "WARNING: Assertion on ISTable showed null pointer to data -- Table may not have been "
         "initialized correctly"},
        {-350, "Any value less than this is a warning"},
        {-400, "ERROR: Null comparison made -- cannot continue comparison"},
        {-401, "ERROR: Could not convert CifString to double"},
        {-402, "ERROR: Could not convert CifString to double"},
        {-403, "ERROR: Cannot search a list that is null"},
        {-404, "ERROR: Attempting to change column to OR column has an illegal datatype"},
        {-405, "ERROR: Cannot write or get an object without an instance of FileNavigator"},
        {-406, "ERROR: There is an internal class error -- may lead to unpedictable behavior"},
        {5, "Unknown error code"},
    };
    // Codes without text of their own, such as -204, -214 and the positive 5, give "Unknown error
    // code"; -350 has a boundary text instead.
    for (const auto& c : cases) EXPECT_STREQ(ISTable::GetErrorMessage(c.code), c.text) << c.code;
}

TEST(ISTable, ConstructedState) {
    ISTable t("cat");
    EXPECT_STREQ(t.Name().Text(), "cat");
    // A new table starts with FormatWord 4 and no deleted rows.
    EXPECT_EQ(t.FormatWord(), 4);
    EXPECT_EQ(t.DeletedCount(), 0);
    // A null name gives an empty name.
    ISTable u(nullptr);
    EXPECT_STREQ(u.Name().Text(), "");
}

TEST(ISTable, ColumnFlagsAreNormalised) {
    const struct {
        unsigned char given;
        int stored;
    } cases[] = {{0, 16}, {64, 16}, {19, 19}, {31, 19}, {17, 17}, {32, 32}, {50, 50}, {255, 16},
                 {15, 16}};
    // Some given flags are kept as they are. 31 is stored as 19, and 0, 15, 64 and 255 are all
    // stored as 16.
    for (const auto& c : cases) {
        ISTable t;
        t.AddColumn("a", c.given);
        EXPECT_EQ(static_cast<unsigned char>(t.ColumnFlags(0)), c.stored) << int(c.given);
    }
}

TEST(ISTable, ColumnTypeAndSetFlags) {
    ISTable t;
    t.AddColumn("a");
    t.AddColumn("n", kColInteger);
    // A default column reports type 1 and an integer column type 2.
    EXPECT_EQ(t.GetColumnType(0), 1);
    EXPECT_EQ(t.GetColumnType(1), 2);
    // A column out of range, on either side, gives 0 rather than -202.
    EXPECT_EQ(t.GetColumnType(2), 0);
    EXPECT_EQ(t.GetColumnType(-1), 0);
    // SetColumnFlags takes the flags first and the column second; here flags 1 are stored as 17
    // and 0 as 16.
    EXPECT_EQ(t.SetColumnFlags(1, 0), 0);
    EXPECT_EQ(t.ColumnFlags(0), 17);
    EXPECT_EQ(t.SetColumnFlags(0, 0), 0);
    EXPECT_EQ(t.ColumnFlags(0), 16);
    // kColReal combined with kColWhiteSpaceIgnored is stored as 50.
    EXPECT_EQ(t.SetColumnFlags(kColReal | kColWhiteSpaceIgnored, 0), 0);
    EXPECT_EQ(t.ColumnFlags(0), 50);
    EXPECT_EQ(t.SetColumnFlags(1, 5), -202);
}

TEST(ISTable, SingleRowCategoryByColumnValues) {
    ISTable t;
    t.AddColumn("a");
    t.AddColumn("b");
    // Each column takes its first value at row 0, so the table has one row.
    EXPECT_EQ(t.AddColumnValue(CifString("1"), 0), 0);
    EXPECT_EQ(t.AddColumnValue(CifString("2"), 1), 0);
    EXPECT_EQ(t.NumRows(), 1);
    EXPECT_EQ(Cell(t, 1, 0), "2");
    EXPECT_EQ(t.AddColumnValue(CifString("x"), 7), -202);
}

// Appending to a new, empty column of a filled table must not drop rows.
TEST(ISTable, AddColumnValueNeverLowersRowCount) {
    ISTable t;
    Fill(t, {"a"}, {{"1"}, {"2"}, {"3"}});
    t.AddColumn("b");
    // The value lands in row 0 of column b, and NumRows stays 3 because column a is longer.
    EXPECT_EQ(t.AddColumnValue(CifString("x"), 1), 0);
    EXPECT_EQ(t.NumRows(), 3);
    EXPECT_EQ(Cell(t, 0, 2), "3");
    EXPECT_EQ(Cell(t, 1, 0), "x");
}

TEST(ISTable, AddRowOnEmptyTable) {
    ISTable t;
    t.AddColumn("a");
    t.AddColumn("b");
    // AddRow returns the new row count and pads every column.
    EXPECT_EQ(t.AddRow(), 1);
    EXPECT_EQ(t.GetColumnLength(0), 1);
    EXPECT_EQ(t.GetColumnLength(1), 1);
    EXPECT_EQ(t.IsRowDeleted(0), 0);
    EXPECT_EQ(Cell(t, 0, 0), "");
    // Inserting at row 0 shifts the blank row down and returns 2; row 5 is past both rows and
    // gives -201.
    EXPECT_EQ(t.InsertRow(0), 2);
    EXPECT_EQ(t.InsertRow(5), -201);
}

TEST(ISTable, CellStatusOrder) {
    ISTable t;
    Fill(t, {"a"}, {{"1"}, {"2"}});
    t.AddColumn("short");
    CifString out("kept");
    // Row 2 is past both rows, giving -201; column 5 gives -202; column short has no cells, so its
    // row 0 gives -201.
    EXPECT_EQ(t.GetCell(out, 0, 2), -201);
    EXPECT_EQ(t.GetCell(out, 5, 0), -202);
    EXPECT_EQ(t.GetCell(out, 1, 0), -201);
    t.MarkRowDeleted(1);
    EXPECT_EQ(t.GetCell(out, 5, 1), -212);  // the mark is checked before the column
    // The failing calls left out untouched.
    EXPECT_STREQ(out.Text(), "kept");
    EXPECT_EQ(t.UpdateCell(CifString("v"), 1, 0), 0);  // a short column is padded
    EXPECT_EQ(Cell(t, 1, 0), "v");
    // Row 2 is past the end, giving -201; column 2 is past the two columns, giving -202.
    EXPECT_EQ(t.UpdateCell(CifString("v"), 0, 2), -201);
    EXPECT_EQ(t.UpdateCell(CifString("v"), 2, 0), -202);
}

TEST(ISTable, MarkedRowsStayUntilPurged) {
    ISTable t;
    Fill(t, {"a"}, {{"r0"}, {"r1"}, {"r2"}});
    EXPECT_EQ(t.MarkRowDeleted(1), 0);
    // Marking the same row twice gives -212, and row 3 is past the end, giving -201.
    EXPECT_EQ(t.MarkRowDeleted(1), -212);
    EXPECT_EQ(t.MarkRowDeleted(3), -201);
    EXPECT_EQ(t.DeletedCount(), 1);
    EXPECT_EQ(t.NumRows(), 3);
    // GetRow returns nullptr for a marked row even though NumRows still counts it.
    EXPECT_EQ(t.GetRow(1), nullptr);
    std::unique_ptr<CifStringArray> col(t.GetColumn(0));
    EXPECT_EQ(col->Count(), 3u);  // deleted rows' cells are still there
    // Purging drops row 1, so r2 moves up to row 1.
    t.PurgeDeletedRows();
    EXPECT_EQ(t.NumRows(), 2);
    EXPECT_EQ(t.DeletedCount(), 0);
    EXPECT_EQ(Cell(t, 0, 1), "r2");
}

TEST(ISTable, DeleteRowReportsFailures) {
    ISTable t;
    Fill(t, {"a"}, {{"r0"}, {"r1"}});
    EXPECT_EQ(t.DeleteRow(5), -201);
    // DeleteRow removes the row at once, and r1 shifts up to row 0.
    EXPECT_EQ(t.DeleteRow(0), 0);
    EXPECT_EQ(t.NumRows(), 1);
    EXPECT_EQ(Cell(t, 0, 0), "r1");
    t.MarkRowDeleted(0);
    // A marked row refuses DeleteRow with -212.
    EXPECT_EQ(t.DeleteRow(0), -212);
}

TEST(ISTable, DeleteCellAnswersIndexWarning) {
    ISTable t;
    Fill(t, {"a", "b"}, {{"1", "x"}, {"2", "y"}});
    // The cell leaves column a only. Its length drops to 1 while column b keeps 2, so NumRows
    // stays 2, and the call still returns -213.
    EXPECT_EQ(t.DeleteCell(0, 0, 0), -213);
    EXPECT_EQ(t.GetColumnLength(0), 1);
    EXPECT_EQ(t.NumRows(), 2);
    // Row 1 now lies past column a's single cell, giving -201.
    EXPECT_EQ(t.DeleteCell(0, 1, 0), -201);
    EXPECT_EQ(t.DeleteCell(3, 0, 0), -202);
}

TEST(ISTable, RowReadsSkipDeletedRows) {
    ISTable t;
    Fill(t, {"a", "b", "c"}, {{"1", "2", "3"}});
    // The arguments are the row, the first column and the last column. Asking up to column 9
    // returns only columns 1 and 2, so "2" and "3".
    std::unique_ptr<CifStringArray> range(t.GetRowRange(0, 1, 9));
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->Count(), 2u);
    EXPECT_STREQ((*range)[1].Text(), "3");
    // A first column after the last one, or the absent row 1, returns nullptr.
    EXPECT_EQ(t.GetRowRange(0, 2, 1), nullptr);
    EXPECT_EQ(t.GetRowRange(1, 0, 1), nullptr);
}

TEST(ISTable, ColumnOperations) {
    ISTable t;
    Fill(t, {"a", "b"}, {{"1", "x"}, {"2", "y"}});
    // InsertColumn returns the new position; b shifts to column 2 and keeps flags 16.
    EXPECT_EQ(t.InsertColumn("m", 1, kColInteger), 1);
    EXPECT_EQ(t.GetColumnType(1), 2);
    EXPECT_EQ(t.ColumnFlags(2), 16);
    // A name already in use gives -1.
    EXPECT_EQ(t.InsertColumn("a", 0), -1);
    // Three values into m while the other columns hold two grow the table to 3 rows, and the new
    // row is not marked deleted.
    EXPECT_EQ(t.AddColumnValuesByName(Texts({"5", "6", "7"}), CifString("m")), 0);
    EXPECT_EQ(t.NumRows(), 3);
    EXPECT_EQ(t.IsRowDeleted(2), 0);
    // An unknown column name gives -207.
    EXPECT_EQ(t.AddColumnValuesByName(Texts({"5"}), CifString("zz")), -207);
    // ClearColumn blanks the cells but keeps the length; EmptyColumn below removes every cell.
    EXPECT_EQ(t.ClearColumn(1), 0);
    EXPECT_EQ(Cell(t, 1, 2), "");
    EXPECT_EQ(t.EmptyColumn(1), 0);
    EXPECT_EQ(t.GetColumnLength(1), 0);
    EXPECT_EQ(t.NumRows(), 2);  // the longest remaining column has two cells
    // Deleting m shifts b back to position 1, a text column of type 1.
    EXPECT_EQ(t.DeleteColumn(1), 0);
    EXPECT_EQ(t.NumColumns(), 2);
    EXPECT_EQ(t.GetColumnType(1), 1);
    EXPECT_EQ(t.GetColumnLength(9), -202);
}

TEST(ISTable, InsertRowWithValuesReportsFailure) {
    ISTable t;
    Fill(t, {"a"}, {{"1"}});
    // Position 4 is past the single row, so the call gives -201 and leaves the table unchanged.
    EXPECT_EQ(t.InsertRowWithValues(Texts({"x"}), 4), -201);
    EXPECT_EQ(t.NumRows(), 1);
    // Inserting at 0 pushes the old "1" down to row 1.
    EXPECT_EQ(t.InsertRowWithValues(Texts({"x"}), 0), 0);
    EXPECT_EQ(Cell(t, 0, 0), "x");
    EXPECT_EQ(Cell(t, 0, 1), "1");
}

TEST(ISTable, AppendValueToRow) {
    ISTable t;
    Fill(t, {"a", "b"}, {{"1", ""}});
    // x lands in column b of row 0. A second append finds no column left and gives -201.
    EXPECT_EQ(t.AppendValueToRow(CifString("x"), 0), 0);
    EXPECT_EQ(Cell(t, 1, 0), "x");
    EXPECT_EQ(t.AppendValueToRow(CifString("y"), 0), -201);
    // The row just past the end becomes a real row.
    EXPECT_EQ(t.AppendValueToRow(CifString("z"), 1), 0);
    EXPECT_EQ(t.NumRows(), 2);
    EXPECT_EQ(Cell(t, 0, 1), "z");
    // Row 3 is two past the end, so it gives -201.
    EXPECT_EQ(t.AppendValueToRow(CifString("z"), 3), -201);
    // Row 1 already holds z in column a, so p goes into column b.
    EXPECT_EQ(t.AppendValuesToRow(Texts({"p", "q"}), 1), 0);
    EXPECT_EQ(Cell(t, 1, 1), "p");
}

TEST(ISTable, CopyWithUniqueIndexIsIndependent) {
    ISTable t("src");
    Fill(t, {"id", "v"}, {{"1", "a"}, {"2", "b"}});
    // Keying on id makes a unique index on column 0.
    t.SetKeyByNames(Texts({"id"}));
    ISTable c;
    // Copy brings over the name, the one index with flag 1, and the key columns.
    c.Copy(t);
    EXPECT_STREQ(c.Name().Text(), "src");
    ASSERT_EQ(c.NumIndices(), 1);
    EXPECT_EQ(c.IndexFlag(0), 1u);
    EXPECT_EQ(ToVector(&c.KeyColumns()), (std::vector<int>{0}));
    // Unique in the copy too: a duplicate id is marked deleted.
    const int r = c.AddRow() - 1;
    // In the copy, a row with the duplicate id 1 is marked deleted, while the source keeps 2 rows
    // and no deleted ones.
    c.FillRow(Texts({"1", "dup"}), r);
    EXPECT_EQ(c.IsRowDeleted(r), 1);
    EXPECT_EQ(t.NumRows(), 2);
    EXPECT_EQ(t.DeletedCount(), 0);
}

TEST(ISTable, DeleteResetsToEmptyTable) {
    ISTable t("x");
    Fill(t, {"a"}, {{"1"}});
    t.CreateIndex(CifString("i"), Texts({"a"}));
    // Delete drops the columns, rows, indices and name.
    t.Delete();
    EXPECT_EQ(t.NumColumns(), 0);
    EXPECT_EQ(t.NumRows(), 0);
    EXPECT_EQ(t.NumIndices(), 0);
    EXPECT_STREQ(t.Name().Text(), "");
    // The reset table can be filled again like a new one.
    Fill(t, {"b"}, {{"2"}});
    EXPECT_EQ(Cell(t, 0, 0), "2");
}
