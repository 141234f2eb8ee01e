/*
 * Exercises the table's text output and its table-to-table operations. Print and PrintInIndexOrder
 * write to stdout, which gtest captures and matches exactly. Compare prints a columns report and a
 * rows report, then returns 1, 0 or an error code. Merge writes a source table into a target in
 * one of two modes. Every table is built with Fill and keyed with SetKeyByNames, since Compare and
 * Merge match rows by key columns.
 */
#include <gtest/gtest.h>

#include <string>

#include "ISTableTestSupport.h"
#include "table/ISTable.h"

namespace {

std::string Row(const ISTable& t, int row) {
    std::string out;
    for (int c = 0; c < t.NumColumns(); ++c) {
        if (c > 0) out += "|";
        out += Cell(t, c, row);
    }
    return out;
}

}  // namespace

TEST(ISTablePrint, LiveRowsInRowOrder) {
    ISTable t("t");
    Fill(t, {"a", "b"}, {{"1", "x"}, {"2", "y"}, {"3", "z"}});
    // Row 1 is only marked deleted, so the rows keep their numbers: the output below lists rows 0
    // and 2, and its header counts 2 rows.
    t.MarkRowDeleted(1);
    // Column c is added after the fill and gets a value only in row 0, so row 2 prints blank under
    // c.
    t.AddColumn("c");
    t.UpdateCell(CifString("q"), 2, 0);
    testing::internal::CaptureStdout();
    t.Print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nTable t  Columns: 3  Rows: 2\n\n"
              "RowNo         a          b          c \n"
              "    0         1          x          q \n"
              "    2         3          z            \n");
}

TEST(ISTablePrint, IndexOrderCountsAllRowsListsLiveOnes) {
    ISTable t("t");
    // Sorted by a, the rows read 2 ("a"), 0 ("b"), 1 ("c"). Deleting row 0 afterwards drops "b"
    // from the listing but not from the header's row count of 3.
    Fill(t, {"a"}, {{"b"}, {"c"}, {"a"}});
    t.CreateIndex(CifString("i"), Texts({"a"}));
    t.MarkRowDeleted(0);
    testing::internal::CaptureStdout();
    t.PrintInIndexOrder(CifString("i"));
    // An unknown index name and an index number past the end both print nothing; the expected
    // output holds only the first call.
    t.PrintInIndexOrder(CifString("none"));
    t.PrintInIndexOrder(7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nTable t  Columns: 1  Rows: 3\n\n"
              "RowNo         a \n"
              "    2         a \n"
              "    1         c \n");
}

TEST(ISTableCompare, WithItself) {
    ISTable t("t");
    Fill(t, {"id", "v"}, {{"1", "a"}, {"2", "b"}});
    t.SetKeyByNames(Texts({"id"}));
    testing::internal::CaptureStdout();
    // A table compared with itself returns 1, and each column and each row is paired with itself
    // at the same position.
    EXPECT_EQ(ISTable::Compare(t, t), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "** Compares table t and table t **\n"
              "----------------- Columns report -----------------\n"
              "    0                   0    (id)\n"
              "    1                   1    (v)\n"
              "\n"
              "------------------ Rows report ------------------\n"
              "    0         0\n"
              "    1         1\n"
              "\n");
}

TEST(ISTableCompare, MissingAndDifferingRowsAndColumns) {
    ISTable a("A");
    Fill(a, {"id", "v", "extra"}, {{"1", "a", "e"}, {"2", "b", "e"}, {"3", "c", "e"}});
    a.SetKeyByNames(Texts({"id"}));
    ISTable b("B");
    Fill(b, {"id", "v", "other"}, {{"1", "a", "o"}, {"2", "B", "o"}, {"9", "z", "o"}});
    b.SetKeyByNames(Texts({"id"}));
    testing::internal::CaptureStdout();
    // The tables differ, so Compare returns 0. Columns found in one table only get "<" on that
    // side. Rows whose key matches but whose v differs are starred on both sides (A row 1, B row
    // 1). A's id 3 has no partner and gets "<". B's id 9 does not appear in the report.
    EXPECT_EQ(ISTable::Compare(a, b), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "** Compares table A and table B **\n"
              "----------------- Columns report -----------------\n"
              "    0                   0    (id)\n"
              "    1                   1    (v)\n"
              "    2  < (extra)\n"
              "                        2  < (other)\n"
              "\n"
              "------------------ Rows report ------------------\n"
              "    0         0\n"
              "    1  *\n"
              "    2  <\n"
              "              1  *\n"
              "\n");
}

TEST(ISTableCompare, KeyColumnSetsMustAgree) {
    ISTable a("A");
    Fill(a, {"id", "v"}, {{"1", "a"}});
    ISTable b("B");
    b.AddColumn("id", kColInteger);
    b.AddColumn("v");
    a.SetKeyByNames(Texts({"id"}));
    testing::internal::CaptureStdout();
    // Only a is keyed here, so the key column counts differ. After b is keyed, its id column still
    // carries kColInteger, so the flags differ. Either mismatch gives -214 with nothing printed,
    // and Merge checks the same condition.
    EXPECT_EQ(ISTable::Compare(a, b), -214);  // key counts differ
    b.SetKeyByNames(Texts({"id"}));
    EXPECT_EQ(ISTable::Compare(a, b), -214);  // flags differ
    EXPECT_EQ(ISTable::Merge(a, b, 1), -214);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(ISTable::GetErrorMessage(-214), "Unknown error code");
}

TEST(ISTableCompare, WithoutKeysNoRowIsFound) {
    ISTable a("A");
    Fill(a, {"v"}, {{"1"}});
    ISTable b("B");
    Fill(b, {"v"}, {{"1"}});
    testing::internal::CaptureStdout();
    // Neither table has key columns, so no row can be matched: A's row 0 is reported with "<", and
    // the result is 0 even though the contents are the same.
    EXPECT_EQ(ISTable::Compare(a, b), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("------------------ Rows report ------------------\n    0  <\n"),
              std::string::npos)
        << out;
}

namespace {

void MergeFixture(ISTable& target, ISTable& source) {
    // The target has an empty v in id 1 and an empty w in id 2. The source adds a column extra and
    // a row with id 3, and gives id 2 a different v ("X"). Its rows are out of id order.
    Fill(target, {"id", "v", "w"}, {{"1", "", "w1"}, {"2", "b", ""}});
    target.SetKeyByNames(Texts({"id"}));
    Fill(source, {"id", "v", "extra"}, {{"1", "a", "e1"}, {"3", "c", "e3"}, {"2", "X", "e2"}});
    source.SetKeyByNames(Texts({"id"}));
}

}  // namespace

TEST(ISTableMerge, ModeOneFillsOnlyEmptyCells) {
    ISTable target("t");
    ISTable source("s");
    MergeFixture(target, source);
    // Mode 1 appends extra and the unmatched id 3 row. It fills only empty target cells: id 1's v
    // becomes "a", while id 2 keeps "b". Columns the source lacks stay empty in the new row.
    EXPECT_EQ(ISTable::Merge(target, source, 1), 0);
    ASSERT_EQ(target.NumColumns(), 4);
    EXPECT_STREQ(target.ColumnName(3).Text(), "extra");
    ASSERT_EQ(target.NumRows(), 3);
    EXPECT_EQ(Row(target, 0), "1|a|w1|e1");
    EXPECT_EQ(Row(target, 1), "2|b||e2");
    EXPECT_EQ(Row(target, 2), "3|c||e3");
}

TEST(ISTableMerge, OtherModesReplaceMatchedRows) {
    ISTable target("t");
    ISTable source("s");
    MergeFixture(target, source);
    // Mode 0 replaces matched rows with the source's values. Id 2's v becomes "X", and w, which
    // the source does not have, ends up empty even for id 1.
    EXPECT_EQ(ISTable::Merge(target, source, 0), 0);
    ASSERT_EQ(target.NumRows(), 3);
    EXPECT_EQ(Row(target, 0), "1|a||e1");
    EXPECT_EQ(Row(target, 1), "2|X||e2");
    EXPECT_EQ(Row(target, 2), "3|c||e3");
}
