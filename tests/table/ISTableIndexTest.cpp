/*
 * Tests how the table builds index keys and keeps its indices in step with its rows. Canonical and
 * Walk turn cell values and trees into plain strings for exact checks. The named tests cover
 * creating, redefining, rebuilding and deleting indices, key checks and row-list set operations.
 * Two seeded random property tests then run long sequences of operations, checking tree shape,
 * slot counts and key order after every step, through ExpectIndicesInStep and direct checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ISTableTestSupport.h"
#include "table/ISTable.h"

namespace {

// A new one-column table per call, so every case sees only its own flags. CanonicalValue turns the
// raw value into the key text that column would use.
std::string Canonical(unsigned char flags, const char* value) {
    ISTable t;
    t.AddColumn("c", flags);
    return t.CanonicalValue(CifString(value), 0).Text();
}

// Keys of the index's in-order walk, with the slots visited.
std::vector<std::pair<int, std::string>> Walk(const ISTable& t, int index) {
    // The walk works on a copy, so moving the cursor with GetFirst and GetNext leaves the table's
    // own tree, including its current position, as it was.
    TblIndexObj tree = t.IndexTree(index);
    std::vector<std::pair<int, std::string>> out;
    // GetNext gives -1 after the last node. Each pair holds the slot and the stored key of that
    // slot.
    for (int s = tree.GetFirst(); s != -1; s = tree.GetNext()) out.emplace_back(s, tree.Key(s).Text());
    return out;
}

}  // namespace

// The canonical texts are stored in index trees of table files: kept exactly,
// including their quirks (three-digit exponents fold onto two-digit ones,
// negative reals order by exponent before mantissa).
TEST(ISTableCanonical, KeyTexts) {
    // Integer keys are 11 characters wide. A negative -N becomes "-" plus 9999999999 - N, so -5
    // gives "-9999999994". A value too long for the width gives an empty key. Non-digit text is
    // left-padded like digits.
    const struct {
        unsigned char flags;
        const char* value;
        const char* key;
    } cases[] = {
        {kColInteger, "0", "00000000000"},
        {kColInteger, "42", "00000000042"},
        {kColInteger, "007", "00000000007"},
        {kColInteger, "-5", "-9999999994"},
        {kColInteger, "-42", "-9999999957"},
        {kColInteger, "-1234567890", "-8765432109"},
        {kColInteger, "123456789012", ""},
        {kColInteger, "", "00000000000"},
        {kColInteger, "abc", "00000000abc"},
        {kColInteger, "+7", "000000000+7"},
        {kColReal, "0", "000000.000000000000000"},
        {kColReal, "1.5", "000001.500000000000000"},
        {kColReal, "12.25", "000101.225000000000000"},
        {kColReal, "0.001", "0-9691.000000000000000"},
        {kColReal, "-1.5", "-00008.499999999999999"},
        {kColReal, "1e10", "001001.000000000000000"},
        {kColReal, "1e100", "001001.000000000000000"},
        {kColText, "A b\tC\n", "A b\tC\n"},
        {kColText | kColCaseInsensitive, "A b\tC", "a b\tc"},
        {kColText | kColWhiteSpaceIgnored, "A b\tC\n", "AbC"},
        {kColText | kColWhiteSpaceIgnored | kColCaseInsensitive, " A b ", "ab"},
        {kColInteger | kColCaseInsensitive, "42", "00000000042"},
    };
    for (const auto& c : cases) {
        // The flags are streamed as an int so that a failure message shows the number, not a raw
        // character.
        EXPECT_EQ(Canonical(c.flags, c.value), c.key) << int(c.flags) << " " << c.value;
    }
}

TEST(ISTableCanonical, IntegerKeysSortNumerically) {
    const char* ordered[] = {"-1234567890", "-42", "-5", "-1", "0", "9", "10", "42", "99999999999"};
    // Each neighbouring pair must compare below, as strings, with sign changes and digit-count
    // changes crossed on the way. This is what lets a text tree order integers numerically.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(Canonical(kColInteger, ordered[i]), Canonical(kColInteger, ordered[i + 1]))
            << ordered[i] << " " << ordered[i + 1];
    }
}

TEST(ISTableCanonical, RowKeyJoinsColumnsWithBlanks) {
    ISTable t;
    t.AddColumn("name", kColText | kColCaseInsensitive);
    t.AddColumn("n", kColInteger);
    Fill(t, {}, {{"ABC", "3"}});
    t.CreateIndex(CifString("i"), Texts({"name", "n"}));
    // A row key is each index column's canonical text followed by one blank: "ABC" and "3" give
    // "abc 00000000003 ". Including a case-insensitive column sets the tree's case sense to 1.
    EXPECT_STREQ(t.IndexTree(0).Key(0).Text(), "abc 00000000003 ");
    EXPECT_EQ(t.IndexTree(0).GetCaseSense(), 1);
    EXPECT_STREQ(t.CanonicalCell(0, 0).Text(), "abc");
}

TEST(ISTableIndex, UniqueIndexMarksLaterDuplicates) {
    ISTable t;
    Fill(t, {"c"}, {{"a"}, {"b"}, {"a"}});
    // A unique index keeps the first row holding a key and marks later ones deleted: row 2 repeats
    // "a", so it is marked and DeletedCount is 1.
    EXPECT_EQ(t.CreateIndex(CifString("u"), Texts({"c"}), 1), 0);
    EXPECT_EQ(t.IsRowDeleted(0), 0);
    EXPECT_EQ(t.IsRowDeleted(1), 0);
    EXPECT_EQ(t.IsRowDeleted(2), 1);
    EXPECT_EQ(t.DeletedCount(), 1);
    t.PurgeDeletedRows();
    EXPECT_EQ(t.NumRows(), 2);
    int code = 0;
    // After the purge the table has two rows, and the index still finds "b" at row 1.
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("u"), Texts({"b"}), Ints({0}), &code)),
              std::vector<int>{1});
    EXPECT_EQ(code, 0);
}

// Changing one cell re-indexes the row once: a unique index must not take
// the row for a duplicate of another row's empty value on the way.
TEST(ISTableIndex, UpdateCellDoesNotPassThroughEmptyKey) {
    ISTable t;
    Fill(t, {"c"}, {{"a"}, {""}});
    t.CreateIndex(CifString("u"), Texts({"c"}), 1);
    // Row 0 goes straight from "a" to "z", so it never clashes with row 1's empty value.
    EXPECT_EQ(t.UpdateCell(CifString("z"), 0, 0), 0);
    EXPECT_EQ(t.IsRowDeleted(0), 0);
    EXPECT_EQ(t.UpdateCell(CifString("z"), 0, 1), 0);
    EXPECT_EQ(t.IsRowDeleted(1), 1);  // a real duplicate is still caught
}

TEST(ISTableIndex, CreateIndexFailuresChangeNothing) {
    ISTable t;
    Fill(t, {"a", "b"}, {{"1", "2"}});
    // An unknown column name gives -208, and an empty or out-of-range position list gives -202. No
    // failure adds an index.
    EXPECT_EQ(t.CreateIndex(CifString("i"), Texts({"a", "zz"})), -208);
    EXPECT_EQ(t.NumIndices(), 0);
    EXPECT_EQ(t.CreateIndexByPositions(CifString("i"), Ints({}), 0), -202);
    EXPECT_EQ(t.CreateIndexByPositions(CifString("i"), Ints({0, 2}), 0), -202);
    EXPECT_EQ(t.NumIndices(), 0);
}

TEST(ISTableIndex, RedefiningKeepsPositionAndReindexes) {
    ISTable t;
    t.AddColumn("a", kColText | kColCaseInsensitive);
    t.AddColumn("b");
    Fill(t, {}, {{"x", "2"}, {"y", "1"}});
    t.CreateIndex(CifString("first"), Texts({"a"}));
    t.CreateIndex(CifString("second"), Texts({"b"}));
    EXPECT_EQ(t.IndexTree(0).GetCaseSense(), 1);
    // Redefining "first" keeps it at position 0 but rebuilds it over b then a, with flag 1. Its
    // case sense drops to 0 when the tree is emptied for the rebuild.
    EXPECT_EQ(t.CreateIndex(CifString("first"), Texts({"b", "a"}), 1), 0);
    ASSERT_EQ(t.NumIndices(), 2);
    EXPECT_STREQ(t.IndexName(0).Text(), "first");
    EXPECT_EQ(ToVector(&t.IndexColumnList(0)), (std::vector<int>{1, 0}));
    EXPECT_EQ(t.IndexFlag(0), 1u);
    EXPECT_EQ(t.IndexTree(0).GetCaseSense(), 0);  // emptying reset it
    auto walk = Walk(t, 0);
    ASSERT_EQ(walk.size(), 2u);
    // Keys sort by b first, so row 1's "1 y " comes before row 0's "2 x ". Each slot equals its
    // row number.
    EXPECT_EQ(walk[0], (std::pair<int, std::string>{1, "1 y "}));
    EXPECT_EQ(walk[1], (std::pair<int, std::string>{0, "2 x "}));
}

TEST(ISTableIndex, ColumnInIndexOrderLeavesOutDeletedRows) {
    ISTable t;
    Fill(t, {"k", "v"}, {{"c", "0"}, {"a", "1"}, {"b", "2"}});
    t.CreateIndex(CifString("i"), Texts({"k"}));
    t.MarkRowDeleted(1);
    // Column v is read in the order of index i on k. Deleted row 1 (key "a") is left out, so the
    // keys b and c give "2" then "0". The caller owns the returned array.
    std::unique_ptr<CifStringArray> col(t.GetColumnInIndexOrder(1, CifString("i")));
    ASSERT_EQ(col->Count(), 2u);
    EXPECT_STREQ((*col)[0].Text(), "2");
    EXPECT_STREQ((*col)[1].Text(), "0");
    EXPECT_EQ(t.GetColumnInIndexOrder(1, CifString("nope")), nullptr);
    // An unknown index name or a column past the end gives nullptr instead of an empty array.
    EXPECT_EQ(t.GetColumnInIndexOrder(5, CifString("i")), nullptr);
}

TEST(ISTableIndex, DeleteAndRebuildByName) {
    ISTable t;
    Fill(t, {"a"}, {{"1"}});
    t.CreateIndex(CifString("i"), Texts({"a"}));
    EXPECT_EQ(t.RebuildIndex(CifString("i")), 0);
    // -204 means no index has that name; rebuild, per-row indexing and deletion all report it.
    EXPECT_EQ(t.RebuildIndex(CifString("j")), -204);
    EXPECT_EQ(t.IndexRowByName(CifString("j"), 0), -204);
    EXPECT_EQ(t.DeleteIndex(CifString("j")), -204);
    EXPECT_EQ(t.DeleteIndex(CifString("i")), 0);
    EXPECT_EQ(t.NumIndices(), 0);
}

TEST(ISTableIndex, CheckIndicesCountsLiveRows) {
    ISTable t;
    Fill(t, {"a"}, {{"1"}, {"2"}});
    t.CreateIndex(CifString("i"), Texts({"a"}));
    t.MarkRowDeleted(0);
    // A deleted row is not counted against the tree, so the check passes. Index number 3 does not
    // exist (-202). After ClearIndex the tree no longer matches the rows (-213).
    EXPECT_EQ(t.CheckIndices(0), 0);
    EXPECT_EQ(t.CheckIndices(3), -202);
    t.ClearIndex(0);
    EXPECT_EQ(t.CheckIndices(0), -213);
}

// A middle insertion shifts rows: the indices must still find every row.
TEST(ISTableIndex, InsertRowInTheMiddleKeepsIndices) {
    ISTable t;
    Fill(t, {"k"}, {{"a"}, {"b"}, {"c"}});
    t.CreateIndex(CifString("i"), Texts({"k"}));
    // Inserting at position 1 returns that position and shifts b and c down by one. The search for
    // "c" then finds row 3, and the index's column list is unchanged.
    EXPECT_EQ(t.InsertRowWithValues(Texts({"x"}), 1), 1);
    EXPECT_EQ(ToVector(&t.IndexColumnList(0)), std::vector<int>{0});
    int code = 0;
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("i"), Texts({"c"}), Ints({0}), &code)),
              std::vector<int>{3});
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("i"), Texts({"x"}), Ints({0}), &code)),
              std::vector<int>{1});
}

// Deleting every row and adding new ones: tree slots must stay row numbers.
TEST(ISTableIndex, DeletingAllRowsThenAddingKeepsSlots) {
    ISTable t;
    Fill(t, {"k"}, {{"a"}, {"b"}});
    t.CreateIndex(CifString("i"), Texts({"k"}));
    t.MarkRowDeleted(0);
    t.MarkRowDeleted(1);
    // AddRow returns the new row count, so the new row is that count minus 1, here 2: the tree
    // keeps slots 0 and 1 for the deleted rows.
    const int r = t.AddRow() - 1;
    t.UpdateCell(CifString("c"), 0, r);
    int code = 0;
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("i"), Texts({"c"}), Ints({0}), &code)),
              std::vector<int>{2});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("i"), Texts({"a"}), Ints({0}), &code)),
              std::vector<int>{});
    // A key held only by deleted rows gives an empty list and code -211.
    EXPECT_EQ(code, -211);
}

// A rebuild inserts and at once unlinks the deleted rows; the live row after
// them must keep its own slot.
TEST(ISTableIndex, RebuildOverLeadingDeletedRows) {
    ISTable t;
    Fill(t, {"k"}, {{"a"}, {"b"}, {"c"}});
    t.CreateIndex(CifString("i"), Texts({"k"}));
    t.MarkRowDeleted(0);
    t.MarkRowDeleted(1);
    EXPECT_EQ(t.RebuildIndex(CifString("i")), 0);
    // The rebuilt tree still has one slot per row, 3 in all, with only row 2 linked.
    EXPECT_EQ(t.IndexTree(0).Slots(), 3u);
    int code = 0;
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("i"), Texts({"c"}), Ints({0}), &code)),
              std::vector<int>{2});
    EXPECT_EQ(code, 0);
}

TEST(ISTableIndex, FillAndClearColumnKeepIndicesUsable) {
    ISTable t;
    Fill(t, {"k", "v"}, {{"a", "1"}, {"b", "2"}});
    t.CreateIndex(CifString("i"), Texts({"k"}));
    t.CreateIndex(CifString("j"), Texts({"v"}));
    // Three values into a two-row table add row 2. Its v is empty, which index j finds under "".
    EXPECT_EQ(t.FillColumn(Texts({"p", "q", "r"}), 0), 0);
    EXPECT_EQ(t.NumRows(), 3);
    int code = 0;
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("i"), Texts({"r"}), Ints({0}), &code)),
              std::vector<int>{2});
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("j"), Texts({""}), Ints({1}), &code)),
              std::vector<int>{2});
    EXPECT_EQ(code, 0);
    // ClearColumn leaves every k empty, so searching "" in index i finds all three rows.
    t.ClearColumn(0);
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("i"), Texts({""}), Ints({0}), &code)),
              (std::vector<int>{0, 1, 2}));
}

TEST(ISTableIndex, ColumnInsertAndDeleteShiftIndexColumns) {
    ISTable t;
    Fill(t, {"a", "b", "c"}, {{"1", "2", "3"}});
    t.CreateIndex(CifString("onB"), Texts({"b"}));
    t.CreateIndex(CifString("onC"), Texts({"c"}));
    t.SetKeyByNames(Texts({"c"}));
    // Inserting at column 0 shifts every stored position up by one: b moves from 1 to 2 in onB,
    // and c from 2 to 3 in the key.
    t.InsertColumn("new", 0);
    EXPECT_EQ(ToVector(&t.IndexColumnList(0)), std::vector<int>{2});
    EXPECT_EQ(ToVector(&t.KeyColumns()), std::vector<int>{3});
    // Deleting b removes onB altogether, so onC moves to index position 0, and c's position drops
    // back to 2 both there and in the key.
    t.DeleteColumn(2);  // b
    ASSERT_EQ(t.NumIndices(), 2);
    EXPECT_STREQ(t.IndexName(0).Text(), "onC");
    EXPECT_EQ(ToVector(&t.IndexColumnList(0)), std::vector<int>{2});
    EXPECT_EQ(ToVector(&t.KeyColumns()), std::vector<int>{2});
}

TEST(ISTableKeys, SetKeyByNamesStoresNothingOnFailure) {
    ISTable t;
    Fill(t, {"a", "b"}, {{"1", "x"}});
    // An unknown key name gives -207, and an empty or out-of-range position list gives -202. None
    // of these stores a key or creates an index.
    EXPECT_EQ(t.SetKeyByNames(Texts({"a", "zz"})), -207);
    EXPECT_EQ(t.KeyColumns().Count(), 0u);
    EXPECT_EQ(t.NumIndices(), 0);
    EXPECT_EQ(t.SetKey(Ints({})), -202);
    EXPECT_EQ(t.SetKey(Ints({4})), -202);
    EXPECT_EQ(t.KeyColumns().Count(), 0u);
    // On success the key keeps the given column order, and a unique index named "key" with flag 1
    // is created.
    EXPECT_EQ(t.SetKeyByNames(Texts({"b", "a"})), 0);
    EXPECT_EQ(ToVector(&t.KeyColumns()), (std::vector<int>{1, 0}));
    ASSERT_EQ(t.NumIndices(), 1);
    EXPECT_STREQ(t.IndexName(0).Text(), "key");
    EXPECT_EQ(t.IndexFlag(0), 1u);
}

TEST(ISTableKeys, CheckKeysReportsDuplicatesAndMissingColumns) {
    ISTable t("cat");
    Fill(t, {"id", "v"}, {{"1", "x"}, {"2", "y"}, {"1", "x"}});
    std::ostringstream log;
    // CheckKeys returns 0 when every key column exists and logs each duplicate row against its
    // first occurrence. It leaves no key or index behind on the table.
    EXPECT_EQ(t.CheckKeys(Texts({"id", "v"}), log, 1), 0);
    EXPECT_EQ(log.str(), "ERROR - duplicate row in table cat. Row 2 is duplicate of row 0\n");
    EXPECT_EQ(t.NumIndices(), 0);
    EXPECT_EQ(t.KeyColumns().Count(), 0u);
    std::ostringstream missing;
    // A missing key column makes it return 1 and log the column's name.
    EXPECT_EQ(t.CheckKeys(Texts({"id", "nope"}), missing, 1), 1);
    EXPECT_EQ(missing.str(), "ERROR - key column not found in table cat - nope\n");
}

// Rows marked deleted are skipped and every live row is checked, also the
// ones past numRows - deletedCount.
TEST(ISTableKeys, CheckKeysWalksAllLiveRows) {
    ISTable t("cat");
    Fill(t, {"id"}, {{"a"}, {"b"}, {"a"}, {"c"}, {"c"}});
    // With rows 0 and 1 deleted, the "a" in row 2 has no live partner. Only row 4 duplicates row
    // 3, and row 4 lies past numRows - deletedCount (5 - 2 = 3).
    t.MarkRowDeleted(0);
    t.MarkRowDeleted(1);
    std::ostringstream log;
    EXPECT_EQ(t.CheckKeys(Texts({"id"}), log, 1), 0);
    EXPECT_EQ(log.str(), "ERROR - duplicate row in table cat. Row 4 is duplicate of row 3\n");
}

TEST(ISTableRowLists, SetOperations) {
    ReVarPCifArray<int> a = Ints({1, 3, 5});
    ReVarPCifArray<int> b = Ints({3, 4});
    ReVarPCifArray<int> c = Ints({1, 2});
    ReVarPCifArray<int> d = Ints({3, 4});
    ReVarPCifArray<int> empty;
    // Union and intersection take sorted lists and give sorted results without repeats.
    EXPECT_EQ(Take(ISTable::UniteRowLists(&a, &b)), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(Take(ISTable::IntersectRowLists(&a, &b)), (std::vector<int>{3}));
    // A pointer result is nullptr whenever the intersection would be empty, including a null or
    // empty input. UniteRowLists of nullptr and an empty list still gives an empty list.
    EXPECT_EQ(ISTable::IntersectRowLists(&c, &d), nullptr);
    EXPECT_EQ(ISTable::IntersectRowLists(&a, &empty), nullptr);
    EXPECT_EQ(ISTable::IntersectRowLists(nullptr, &a), nullptr);
    RowList* u = ISTable::UniteRowLists(nullptr, &empty);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Take(u), std::vector<int>{});
    const PCifArray<int>* lists[] = {&a, &b, &d};
    EXPECT_EQ(Take(ISTable::IntersectAllRowLists(lists, 3)), (std::vector<int>{3}));
    EXPECT_EQ(Take(ISTable::UniteAllRowLists(lists, 3)), (std::vector<int>{1, 3, 4, 5}));
    // Passing zero lists gives nullptr from both of the "All" forms.
    EXPECT_EQ(ISTable::IntersectAllRowLists(lists, 0), nullptr);
    EXPECT_EQ(ISTable::UniteAllRowLists(lists, 0), nullptr);
    const PCifArray<int>* disjoint[] = {&a, &c, &d};
    EXPECT_EQ(ISTable::IntersectAllRowLists(disjoint, 3), nullptr);
    ReVarPCifArray<int> s = Ints({5, 1, 4, 2});
    // The count argument limits sorting to the first 3 entries: {5, 1, 4} becomes {1, 4, 5}, and
    // the 2 after them stays last.
    ISTable::SortRowList(s, 3);
    EXPECT_EQ(ToVector(&s), (std::vector<int>{1, 4, 5, 2}));
}

// ---- property: indices follow every row operation --------------------------------

namespace {

// For each index, checks four things: slot count equals row count, node count equals live rows,
// the tree is well formed, and the in-order walk visits each live row once, at the slot equal to
// its row number, with the key built from that row's canonical cells.
void ExpectIndicesInStep(const ISTable& t) {
    for (int i = 0; i < t.NumIndices(); ++i) {
        SCOPED_TRACE(std::string("index ") + t.IndexName(i).Text());
        const TblIndexObj& tree = t.IndexTree(i);
        ASSERT_EQ(tree.Slots(), static_cast<uint32_t>(t.NumRows()));
        ASSERT_EQ(tree.NodeCount(), t.NumRows() - t.DeletedCount());
        ASSERT_TRUE(tree.IsWellFormed());
        // The expected keys of the live rows, in the tree's own order.
        std::vector<std::pair<std::string, int>> expected;
        for (int r = 0; r < t.NumRows(); ++r) {
            if (t.IsRowDeleted(r)) continue;
            std::string key;
            for (int c : t.IndexColumnList(i)) {
                // Built the same way the table builds a row key: each index column's canonical
                // text followed by a blank.
                key += t.CanonicalCell(c, r).Text();
                key += ' ';
            }
            expected.emplace_back(key, r);
        }
        const auto walk = Walk(t, i);
        ASSERT_EQ(walk.size(), expected.size());
        std::vector<std::string> walkKeys;
        std::set<int> walkRows;
        for (const auto& [slot, key] : walk) {
            // slot = row: the node of row r carries row r's key
            const auto it = std::find_if(expected.begin(), expected.end(),
                                         [&](const auto& e) { return e.second == slot; });
            ASSERT_NE(it, expected.end()) << "slot " << slot << " is not a live row";
            // A slot that is not a live row, or that carries another row's key, means the tree has
            // lost step with row shifts or deletions.
            ASSERT_EQ(key, it->first) << "slot " << slot;
            walkKeys.push_back(key);
            walkRows.insert(slot);
        }
        EXPECT_EQ(walkRows.size(), expected.size());
        for (size_t k = 0; k + 1 < walkKeys.size(); ++k) {
            // A result of 0 for the later key against the earlier one counts as in order. Equal
            // keys may appear, because only some indices are unique.
            ASSERT_EQ(tree.CompareKeys(CifString(walkKeys[k + 1].c_str()), CifString(walkKeys[k].c_str())), 0)
                << "walk out of order at " << k;
        }
        std::vector<std::string> expectedKeys;
        for (const auto& e : expected) expectedKeys.push_back(e.first);
        std::sort(expectedKeys.begin(), expectedKeys.end());
        std::sort(walkKeys.begin(), walkKeys.end());
        // Both key lists are sorted and compared whole, so duplicate keys must appear exactly as
        // often as the live rows hold them.
        ASSERT_EQ(walkKeys, expectedKeys);
    }
}

}  // namespace

TEST(ISTableIndexProperty, RandomRowOperationsKeepEveryIndexInStep) {
    // 12 fixed seeds, 250 steps each. The four indices mix case folding, whitespace folding,
    // two-column keys and one unique index.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        ISTable t;
        t.AddColumn("name", kColText | kColCaseInsensitive);
        t.AddColumn("num", kColInteger);
        t.AddColumn("tag", kColText | kColWhiteSpaceIgnored);
        t.CreateIndexByPositions(CifString("byName"), Ints({0}), 0);
        t.CreateIndexByPositions(CifString("byNumName"), Ints({1, 0}), 0);
        t.CreateIndexByPositions(CifString("uniqueTag"), Ints({2}), 1);
        t.CreateIndexByPositions(CifString("byTagNum"), Ints({2, 1}), 0);
        const char* names[] = {"Ab", "ab", "c", "D", "e"};
        // Under the whitespace-ignored flag "x y" and "xy", and "z" and " z", give equal keys, so
        // uniqueTag sees duplicates and marks rows deleted.
        const char* tags[] = {"x", "x y", "xy", "z", " z", "q"};
        auto value = [&](int column) -> CifString {
            switch (column) {
                case 0: return CifString(names[rng() % 5]);
                case 1: return CifString(std::to_string(static_cast<int>(rng() % 21) - 10).c_str());
                default: return CifString(tags[rng() % 6]);
            }
        };
        for (int step = 0; step < 250; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            // Out of 12 values of op: 4 add a row, 4 update a random cell, 2 mark a row deleted, 1
            // inserts a row and 1 purges.
            const unsigned op = rng() % 12;
            const int rows = t.NumRows();
            // An empty table always gets a row, which keeps the rows modulus below from being
            // zero.
            if (rows == 0 || op < 4) {
                const int r = t.AddRow() - 1;
                t.UpdateCell(value(0), 0, r);
                t.UpdateCell(value(1), 1, r);
            } else if (op < 8) {
                const int c = static_cast<int>(rng() % 3);
                t.UpdateCell(value(c), c, static_cast<int>(rng() % static_cast<unsigned>(rows)));
            } else if (op < 10) {
                t.MarkRowDeleted(static_cast<int>(rng() % static_cast<unsigned>(rows)));
            } else if (op < 11) {
                // The position can equal the row count, so insertion at the end is covered too.
                const int at = static_cast<int>(rng() % static_cast<unsigned>(rows + 1));
                t.InsertRowWithValues(Texts({"e", "1", "q"}), at);
            } else {
                t.PurgeDeletedRows();
            }
            ExpectIndicesInStep(t);
            // A failed ASSERT inside ExpectIndicesInStep only returns from that helper. This check
            // ends the test at the first failure instead of running on from a broken table.
            if (HasFatalFailure()) return;
        }
    }
}

// Every operation, with arguments in and out of range, in random order: the
// table keeps one mark per row, counts its marks, and every defined index
// keeps one slot per row with the live rows linked.
TEST(ISTableIndexProperty, AnyOperationKeepsTheTableConsistent) {
    // 30 seeds of 300 steps, each step picking one of 22 choices from across the table's row,
    // column, index and search calls.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        ISTable t("fuzz");
        t.AddColumn("a", kColText | kColCaseInsensitive);
        t.AddColumn("b", kColInteger);
        t.AddColumn("c");
        t.CreateIndexByPositions(CifString("i0"), Ints({0}), 0);
        t.CreateIndexByPositions(CifString("i1"), Ints({1, 2}), 1);
        // Gives values from -1 to n + 1: for n = 3, rng() % 6 - 1 covers -1, the valid 0 to 2, and
        // two positions past the end.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n + 3)) - 1; };
        auto val = [&]() { return CifString(std::to_string(rng() % 5).c_str()); };
        int made = 0;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            const int rows = t.NumRows();
            const int cols = t.NumColumns();
            switch (rng() % 22) {
                case 0: case 1: t.AddRow(); break;
                case 2: case 3: t.UpdateCell(val(), pick(cols), pick(rows)); break;
                case 4: t.FillRow(Texts({"1", "2", "3"}), pick(rows)); break;
                case 5: t.InsertRow(pick(rows)); break;
                case 6: t.MarkRowDeleted(pick(rows)); break;
                case 7: t.DeleteRow(pick(rows)); break;
                case 8: t.PurgeDeletedRows(); break;
                case 9: t.AddColumnValue(val(), pick(cols)); break;
                case 10: t.FillColumn(Texts({"x", "y"}), pick(cols)); break;
                case 11: t.ClearColumn(pick(cols)); break;
                case 12: t.EmptyColumn(pick(cols)); break;
                // A delete is only tried while more than one column remains.
                case 13: if (cols > 1) t.DeleteColumn(pick(cols)); break;
                // The column flags are any random byte, so unknown flag bits are exercised too.
                case 14: t.AddColumn(("n" + std::to_string(made++)).c_str(), static_cast<unsigned char>(rng())); break;
                case 15: t.InsertColumn(("m" + std::to_string(made++)).c_str(), pick(cols)); break;
                case 16: t.DeleteCell(pick(cols), pick(rows), static_cast<int>(rng() % 2)); break;
                case 17: t.AppendValueToRow(val(), pick(rows)); break;
                case 18: t.AppendValuesToRow(Texts({"p", "q"}), pick(rows)); break;
                case 19: t.ClearRow(pick(rows)); break;
                case 20: t.CreateIndexByPositions(CifString("i2"), Ints({pick(cols)}), rng() % 2); break;
                default: {
                    int code = 0;
                    // Search results are freed at once; only the table's state after the search is
                    // checked.
                    delete t.SearchGreaterOrEqual(Texts({"1"}), Ints({pick(cols)}), &code);
                    delete t.Search(Texts({"2"}), Ints({pick(cols)}), &code);
                    break;
                }
            }
            ASSERT_GE(t.NumRows(), 0);
            int marked = 0;
            for (int r = 0; r < t.NumRows(); ++r) marked += t.IsRowDeleted(r);
            // The per-row marks, summed, must equal the table's own deleted count after every
            // operation.
            ASSERT_EQ(marked, t.DeletedCount());
            for (int i = 0; i < t.NumIndices(); ++i) {
                // An index whose column list is empty is not held to the slot and node checks.
                if (t.IndexColumnList(i).Count() == 0) continue;
                ASSERT_EQ(t.IndexTree(i).Slots(), static_cast<uint32_t>(t.NumRows())) << i;
                ASSERT_EQ(t.IndexTree(i).NodeCount(), t.NumRows() - t.DeletedCount()) << i;
                ASSERT_TRUE(t.IndexTree(i).IsWellFormed()) << i;
            }
        }
    }
}
