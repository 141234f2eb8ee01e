/*
 * Unit tests for STable, the in-memory table of named columns and text cells, run through a
 * subclass that adds nothing. PlainCell turns a cell read into its text, or into "#" plus the
 * nonzero code GetCell returned, so a success and each failure code compare as one string. AddRows
 * appends one row per list and fills it. The tests pin down return codes at the edges (positions
 * just past the end, duplicates, null names), column capacity growth, deep copying and the printed
 * layout. A seeded random run checks column lookups against a reference list of names.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>
#include <string>

#include "ISTableTestSupport.h"
#include "table/STable.h"

namespace {

// Empty subclass so tests can build the table directly; it adds no members of its own.
struct PlainTable : STable {};

// The output starts at a marker so a read that leaves it alone is not taken for an empty cell; any
// nonzero code wins over the text, e.g. a column added after the rows gives "#-201".
std::string PlainCell(const STable& t, int column, int row) {
    CifString out("untouched");
    const int r = t.GetCell(out, column, row);
    return r == 0 ? std::string(out.Text()) : "#" + std::to_string(r);
}

// Each row is appended first and then filled at the index AddRow returned, so rows land in list
// order.
void AddRows(STable& t, std::initializer_list<std::initializer_list<const char*>> rows) {
    for (const auto& row : rows) t.FillRow(Texts(row), t.AddRow());
}

}  // namespace

TEST(STable, ConstructedIsEmpty) {
    PlainTable t;
    EXPECT_STREQ(t.Name().Text(), "");
    EXPECT_EQ(t.NumColumns(), 0);
    EXPECT_EQ(t.NumRows(), 0);
    EXPECT_EQ(t.ColumnCapacity(), 0);
    // A null name is accepted and leaves the name empty rather than failing.
    t.SetName(nullptr);
    EXPECT_STREQ(t.Name().Text(), "");
    t.SetName("atom_site");
    EXPECT_STREQ(t.Name().Text(), "atom_site");
}

TEST(STable, AddAndInsertColumnRefuseDuplicatesAndBadPositions) {
    PlainTable t;
    EXPECT_EQ(t.AddColumn("a"), 0);
    EXPECT_EQ(t.AddColumn("b"), 1);
    // A second "a" and a null name both give -1 and add nothing.
    EXPECT_EQ(t.AddColumn("a"), -1);
    EXPECT_EQ(t.AddColumn(nullptr), -1);
    EXPECT_EQ(t.InsertColumn("a", 0), -1);
    // Insert positions run from 0 to NumColumns inclusive, so with two columns -1 and 3 are both
    // out of range.
    EXPECT_EQ(t.InsertColumn("c", -1), -1);
    EXPECT_EQ(t.InsertColumn("c", 3), -1);
    EXPECT_EQ(t.NumColumns(), 2);
    // Inserting c at 1 pushes b to index 2, as the lookups below check.
    EXPECT_EQ(t.InsertColumn("c", 1), 1);
    EXPECT_EQ(t.InsertColumn("d", 3), 3);  // at the end: an append
    EXPECT_EQ(t.GetColumnIndex("a"), 0);
    EXPECT_EQ(t.GetColumnIndex("c"), 1);
    EXPECT_EQ(t.GetColumnIndex("b"), 2);
    EXPECT_EQ(t.GetColumnIndex("d"), 3);
}

TEST(STable, ColumnCapacityGrowsInFivesAndKeepsCells) {
    PlainTable t;
    t.AddColumn("c0");
    t.AddRow();
    t.UpdateCell(CifString("x"), 0, 0);
    // Capacity is 5 once the first column holds a cell and stays 5 through five columns; the sixth
    // makes it 10, and the cell written before the growth must survive it.
    EXPECT_EQ(t.ColumnCapacity(), 5);
    for (int i = 1; i < 5; ++i) t.AddColumn(("c" + std::to_string(i)).c_str());
    EXPECT_EQ(t.ColumnCapacity(), 5);
    t.AddColumn("c5");
    EXPECT_EQ(t.ColumnCapacity(), 10);
    EXPECT_EQ(PlainCell(t, 0, 0), "x");
}

TEST(STable, NewColumnOnFilledTableHasNoCells) {
    PlainTable t;
    t.AddColumn("a");
    AddRows(t, {{"1"}, {"2"}});
    t.AddColumn("b");
    // Rows added before column b existed have no cell in it, so GetCell gives -201 instead of an
    // empty string.
    EXPECT_EQ(PlainCell(t, 1, 0), "#-201");
    EXPECT_EQ(PlainCell(t, 1, 1), "#-201");
    // An end of 5 beyond the two columns is clipped to two entries, and the missing cell of b
    // reads back as empty here.
    std::unique_ptr<CifStringArray> row(t.GetRowRange(1, 0, 5));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->Count(), 2u);
    EXPECT_STREQ((*row)[0].Text(), "2");
    EXPECT_STREQ((*row)[1].Text(), "");
}

TEST(STable, InsertRowResults) {
    PlainTable t;
    t.AddColumn("a");
    AddRows(t, {{"r0"}, {"r1"}, {"r2"}});
    EXPECT_EQ(t.InsertRow(1), 3);  // the old row count, not the position
    EXPECT_EQ(t.NumRows(), 4);
    // The new row 1 is empty and the old r1 has moved to row 2.
    EXPECT_EQ(PlainCell(t, 0, 1), "");
    EXPECT_EQ(PlainCell(t, 0, 2), "r1");
    EXPECT_EQ(t.InsertRow(4), 4);  // at the end: the new row's position
    // With five rows, position 6 and any negative position give -201.
    EXPECT_EQ(t.InsertRow(6), -201);
    EXPECT_EQ(t.InsertRow(-1), -201);
}

TEST(STable, FillRowAtRowCountWritesAheadWithoutCounting) {
    PlainTable t;
    t.AddColumn("a");
    t.AddColumn("b");
    AddRows(t, {{"1", "2"}});
    // Row 1 equals the row count: FillRow writes the cells, but NumRows stays 1 until AddRow
    // claims the row, which then shows the values already written.
    EXPECT_EQ(t.FillRow(Texts({"x", "y"}), 1), 0);
    EXPECT_EQ(t.NumRows(), 1);
    EXPECT_EQ(t.AddRow(), 1);
    EXPECT_EQ(PlainCell(t, 0, 1), "x");
    // Row 3 lies beyond the two rows, so -201.
    EXPECT_EQ(t.FillRow(Texts({"x"}), 3), -201);
}

TEST(STable, FillColumnShortAndLong) {
    PlainTable t;
    t.AddColumn("a");
    AddRows(t, {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
    // A list shorter than the column overwrites only the first cells; row 4 keeps "4".
    EXPECT_EQ(t.FillColumn(Texts({"x", "y"}), 0), 0);
    EXPECT_EQ(PlainCell(t, 0, 0), "x");
    EXPECT_EQ(PlainCell(t, 0, 1), "y");
    EXPECT_EQ(PlainCell(t, 0, 4), "4");
    // Seven values on five rows add the two rows they need.
    EXPECT_EQ(t.FillColumn(Texts({"a", "b", "c", "d", "e", "f", "g"}), 0), 0);
    EXPECT_EQ(t.NumRows(), 7);
    EXPECT_EQ(PlainCell(t, 0, 6), "g");
    // An empty list gives -206, and column 1 does not exist, giving -202.
    EXPECT_EQ(t.FillColumn(Texts({}), 0), -206);
    EXPECT_EQ(t.FillColumn(Texts({"z"}), 1), -202);
}

TEST(STable, ColumnLookupIsCaseSensitive) {
    PlainTable t;
    t.AddColumn("id");
    // Lookup is exact, and an unknown name gives -207 rather than the -1 that AddColumn uses for
    // refusals.
    EXPECT_EQ(t.GetColumnIndex("Id"), -207);
    EXPECT_EQ(t.GetColumnIndex("id"), 0);
    EXPECT_EQ(t.GetColumnIndex(CifString("id")), 0);
    EXPECT_EQ(t.GetColumnIndex("nope"), -207);
}

TEST(STable, ItemNames) {
    PlainTable t;
    t.SetName("atom_site");
    t.AddColumn("id");
    t.AddColumn("type_symbol");
    // Each item name is "_", the table name, ".", then the column name; the caller owns the
    // returned array.
    std::unique_ptr<CifStringArray> names(t.GetItemNames());
    ASSERT_EQ(names->Count(), 2u);
    EXPECT_STREQ((*names)[0].Text(), "_atom_site.id");
    EXPECT_STREQ((*names)[1].Text(), "_atom_site.type_symbol");
}

TEST(STable, AppendValuesToRowStartsAfterLastNonEmptyCell) {
    PlainTable t;
    for (const char* c : {"a", "b", "c", "d"}) t.AddColumn(c);
    t.AddRow();
    // On an empty row the values start at column 0.
    EXPECT_EQ(t.AppendValuesToRow(Texts({"1", "2"}), 0), 0);
    EXPECT_EQ(PlainCell(t, 0, 0), "1");
    EXPECT_EQ(PlainCell(t, 1, 0), "2");
    EXPECT_EQ(t.AppendValuesToRow(Texts({"3", "4", "5"}), 0), 0);  // the 5 is dropped
    EXPECT_EQ(PlainCell(t, 2, 0), "3");
    EXPECT_EQ(PlainCell(t, 3, 0), "4");
    // An empty list gives -206; once all four cells are filled no open cell remains for a single
    // value either.
    EXPECT_EQ(t.AppendValuesToRow(Texts({}), 0), -206);
    EXPECT_EQ(t.AppendValueToRow(CifString("x"), 0), -201);  // no open cell left
}

TEST(STable, AppendValueToRowFillsFirstOpenCell) {
    PlainTable t;
    for (const char* c : {"a", "b", "c"}) t.AddColumn(c);
    AddRows(t, {{"1", "", "3"}});
    // Filled cells at columns 0 and 2 surround an empty one, and the value goes into that first
    // empty cell, column 1.
    EXPECT_EQ(t.AppendValueToRow(CifString("x"), 0), 0);
    EXPECT_EQ(PlainCell(t, 1, 0), "x");
}

TEST(STable, DeleteColumnKeepsRowCount) {
    PlainTable t;
    t.AddColumn("only");
    AddRows(t, {{"1"}, {"2"}});
    // Removing the only column keeps both rows, now with no cells; a second delete at 0 finds no
    // column and gives -202.
    EXPECT_EQ(t.DeleteColumn(0), 0);
    EXPECT_EQ(t.NumColumns(), 0);
    EXPECT_EQ(t.NumRows(), 2);
    EXPECT_EQ(t.DeleteColumn(0), -202);
}

TEST(STable, RowAndColumnReads) {
    PlainTable t;
    t.AddColumn("a");
    t.AddColumn("b");
    AddRows(t, {{"1", "x"}, {"2", "y"}, {"3", "z"}});
    // Rows 1 to 9 of a three-row column clip to rows 1 and 2; a start after the end (2 then 1) or
    // a start at the row count gives null.
    std::unique_ptr<CifStringArray> range(t.GetColumnRange(0, 1, 9));
    ASSERT_EQ(range->Count(), 2u);
    EXPECT_STREQ((*range)[1].Text(), "3");
    EXPECT_EQ(t.GetColumnRange(0, 2, 1), nullptr);
    EXPECT_EQ(t.GetColumnRange(0, 3, 3), nullptr);
    // Row indices are read in the given order and the out-of-range 7 is skipped, so rows 2 and 0
    // give "z" and "x".
    ReVarPCifArray<int> rows = Ints({2, 7, 0});
    std::unique_ptr<CifStringArray> cells(t.GetColumnCells(1, rows));
    ASSERT_EQ(cells->Count(), 2u);
    EXPECT_STREQ((*cells)[0].Text(), "z");
    EXPECT_STREQ((*cells)[1].Text(), "x");
    // ClearRow empties the cells but keeps the row; DeleteRow(0) on three rows answers 3 and
    // shifts rows up, so the old row 2 becomes row 1.
    EXPECT_EQ(t.ClearRow(1), 0);
    EXPECT_EQ(PlainCell(t, 0, 1), "");
    EXPECT_EQ(t.DeleteRow(0), 3);
    EXPECT_EQ(PlainCell(t, 0, 1), "3");
    EXPECT_EQ(t.DeleteRow(2), -201);
    // Renaming onto a name already in use gives -1; a successful rename keeps the column at its
    // position.
    EXPECT_EQ(t.RenameColumn("a", "b"), -1);
    EXPECT_EQ(t.RenameColumn("a", "c"), 0);
    EXPECT_EQ(t.GetColumnIndex("c"), 0);
}

// A failed step of a two-step row operation is reported, not answered with
// the position as if it had worked.
TEST(STable, TwoStepRowOperationsReportFailure) {
    PlainTable t;
    t.AddColumn("a");
    AddRows(t, {{"1"}});
    // Position 5 on a one-row table fails at the insert step, so neither call adds a row.
    EXPECT_EQ(t.InsertRowWithValues(Texts({"x"}), 5), -201);
    EXPECT_EQ(t.InsertFilledRow(Texts({"x"}), 5), -201);
    EXPECT_EQ(t.NumRows(), 1);
    // Inserting at 0 answers 0, while InsertFilledRow at 2, the row count of two rows, answers 3;
    // the values land at rows 0 and 2.
    EXPECT_EQ(t.InsertRowWithValues(Texts({"x"}), 0), 0);
    EXPECT_EQ(t.InsertFilledRow(Texts({"y"}), 2), 3);
    EXPECT_EQ(PlainCell(t, 0, 0), "x");
    EXPECT_EQ(PlainCell(t, 0, 2), "y");
    // An empty value list gives -206.
    EXPECT_EQ(t.InsertColumnWithValues(Texts({}), "b", 0), -206);
}

TEST(STable, UpdateCellAtRowCountAddsRow) {
    PlainTable t;
    t.AddColumn("a");
    // Row 0 is the row count of an empty table, so the write adds that row; row 2 would skip a row
    // and gives -201, and column 1 does not exist, giving -202.
    EXPECT_EQ(t.UpdateCell(CifString("v"), 0, 0), 0);
    EXPECT_EQ(t.NumRows(), 1);
    EXPECT_EQ(t.UpdateCell(CifString("v"), 0, 2), -201);
    EXPECT_EQ(t.UpdateCell(CifString("v"), 1, 0), -202);
}

TEST(STable, CopyIsDeep) {
    PlainTable t;
    t.SetName("t");
    t.AddColumn("a");
    AddRows(t, {{"1"}});
    PlainTable c;
    c.Copy(t);
    // A change to the source after the copy must not reach the copy, which also carries over the
    // name and the capacity of 5.
    t.UpdateCell(CifString("2"), 0, 0);
    EXPECT_EQ(PlainCell(c, 0, 0), "1");
    EXPECT_STREQ(c.Name().Text(), "t");
    EXPECT_EQ(c.ColumnCapacity(), 5);
}

TEST(STable, PrintFormat) {
    PlainTable t;
    t.SetName("t");
    t.AddColumn("a");
    t.AddColumn("b");
    AddRows(t, {{"1", "2"}});
    // The second row is left empty and a third column is added after the rows, so row 0 has no
    // cell for it.
    t.AddRow();
    t.AddColumn("long_name_c");
    testing::internal::CaptureStdout();
    t.Print();
    // Each column is right-aligned to a width of 10 or the name's length, whichever is larger, and
    // followed by a space; missing and empty cells print as blanks.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nTable t  Columns: 3  Rows: 2\n\n"
              "         a          b long_name_c \n"
              "         1          2            \n"
              "                                 \n");
}

// Column lookups on tables narrow and wide (where names are hashed) agree
// with a plain list of the names through every change of names and
// positions.
TEST(STable, ColumnLookupsFollowEveryChangeOfNames) {
    // A fixed seed keeps the sequence of operations repeatable.
    std::mt19937 rng(5);
    PlainTable t;
    std::vector<std::string> names;
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    // Checks every name through both lookup forms against its list position, and that an absent
    // name and a null both give a negative result.
    auto expectLookups = [&]() {
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(t.GetColumnIndex(names[i].c_str()), static_cast<int>(i)) << names[i];
            ASSERT_EQ(t.GetColumnIndex(CifString(names[i].c_str())), static_cast<int>(i)) << names[i];
        }
        ASSERT_LT(t.GetColumnIndex("absent"), 0);
        ASSERT_LT(t.GetColumnIndex(nullptr), 0);
    };
    int fresh = 0;
    for (int step = 0; step < 600; ++step) {
        const unsigned op = static_cast<unsigned>(rng() % 10);
        // An add is forced while the list is empty because the other operations need a column: ops
        // 0-4 append, 5-6 insert, 7 deletes, 8 renames and 9 copies out and back.
        if (names.empty() || op < 5) {
            const std::string n = "c" + std::to_string(fresh++);
            ASSERT_EQ(t.AddColumn(n.c_str()), static_cast<int>(names.size()));
            names.push_back(n);
        } else if (op < 7) {
            // Insert positions include names.size(), the append position.
            const size_t at = pick(names.size() + 1);
            const std::string n = "i" + std::to_string(fresh++);
            ASSERT_EQ(t.InsertColumn(n.c_str(), static_cast<int>(at)), static_cast<int>(at));
            names.insert(names.begin() + static_cast<long>(at), n);
        } else if (op < 8) {
            const size_t at = pick(names.size());
            ASSERT_EQ(t.DeleteColumn(static_cast<int>(at)), 0);
            names.erase(names.begin() + static_cast<long>(at));
        } else if (op < 9) {
            const size_t at = pick(names.size());
            const std::string n = "r" + std::to_string(fresh++);
            // A successful rename answers the column's index.
            ASSERT_EQ(t.RenameColumn(names[at].c_str(), n.c_str()), static_cast<int>(at));
            names[at] = n;
        } else {
            PlainTable copy;
            copy.Copy(t);
            // Copying into a fresh table and back again means the lookups must survive two Copy
            // calls.
            t.Copy(copy);
        }
        expectLookups();
        // An ASSERT inside the lambda returns only from the lambda, so the fatal failure is
        // checked here to stop the loop.
        if (HasFatalFailure()) return;
    }
    // More than 50 columns confirms the run reached wide tables.
    EXPECT_GT(names.size(), 50u);
}
