/*
 * Tests ISTable's key searches on the five-row table that Letters builds. The searches covered are
 * equality, the four ordered kinds, between, presence and first match. Each is reached by column
 * names, column positions, index number or index name, using either an index made with CreateIndex
 * or one the search builds on demand. Each test checks the rows returned, in index order, and the
 * status code written through the last pointer argument; the codes are the ones GetErrorMessage
 * describes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ISTableTestSupport.h"
#include "table/ISTable.h"

namespace {

using Rows = std::vector<int>;

// a: x y x z y; b (integer): 3 1 2 5 4. In the order of an index on a:
// x(0) x(2) y(1) y(4) z(3).
void Letters(ISTable& t) {
    t.AddColumn("a");
    t.AddColumn("b", kColInteger);
    // AddRow returns the new row count, so subtracting one gives the index of the row it just
    // added; FillRow then writes both cells of that row.
    for (auto row : {Texts({"x", "3"}), Texts({"y", "1"}), Texts({"x", "2"}), Texts({"z", "5"}),
                     Texts({"y", "4"})}) {
        t.FillRow(row, t.AddRow() - 1);
    }
}

}  // namespace

TEST(ISTableSearch, EveryKindOnOneColumn) {
    ISTable t;
    Letters(t);
    // The named index on column a is addressed below by name through idx, so the search uses it
    // instead of building its own.
    t.CreateIndex(CifString("byA"), Texts({"a"}));
    const CifString idx("byA");
    const auto cols = Ints({0});
    struct Case {
        const char* label;
        // One member-pointer type fits all five ByIndexName kinds, so a single table of cases can
        // drive every one of them.
        RowList* (ISTable::*kind)(const CifString&, const CifArray<CifString>&, const PCifArray<int>&,
                                  int*);
        const char* value;
        Rows rows;
        int code;
    };
    // Less kinds walk the index backwards from the key and greater kinds walk forwards. For "y",
    // less gives x(2) then x(0), and greater-or-equal gives y(1) y(4) z(3). Rows and -211 can come
    // back together: less-or-equal and greater-or-equal on the absent key "xa", and greater on the
    // absent "w", still return their neighbours but report -211. Less on the absent "zz" reports
    // 0, and every empty result reports -211.
    const Case cases[] = {
        {"equal", &ISTable::SearchByIndexName, "x", {0, 2}, 0},
        {"equal none", &ISTable::SearchByIndexName, "w", {}, -211},
        {"less", &ISTable::SearchLessByIndexName, "y", {2, 0}, 0},
        {"less nothing before", &ISTable::SearchLessByIndexName, "a", {}, -211},
        {"less past the end", &ISTable::SearchLessByIndexName, "zz", {3, 4, 1, 2, 0}, 0},
        {"less or equal", &ISTable::SearchLessOrEqualByIndexName, "y", {4, 1, 2, 0}, 0},
        {"less or equal reaches row 0", &ISTable::SearchLessOrEqualByIndexName, "x", {2, 0}, 0},
        {"less or equal without match", &ISTable::SearchLessOrEqualByIndexName, "xa", {2, 0}, -211},
        {"greater", &ISTable::SearchGreaterByIndexName, "x", {1, 4, 3}, 0},
        {"greater at the last keys", &ISTable::SearchGreaterByIndexName, "z", {}, -211},
        {"greater without match", &ISTable::SearchGreaterByIndexName, "w", {0, 2, 1, 4, 3}, -211},
        {"greater or equal", &ISTable::SearchGreaterOrEqualByIndexName, "y", {1, 4, 3}, 0},
        {"greater or equal without match", &ISTable::SearchGreaterOrEqualByIndexName, "xa",
         {1, 4, 3}, -211},
        {"greater or equal past the end", &ISTable::SearchGreaterOrEqualByIndexName, "zz", {}, -211},
    };
    for (const Case& c : cases) {
        // Presetting code to 99 makes each case prove that the call wrote a code, including 0 on
        // success.
        int code = 99;
        EXPECT_EQ(Take((t.*c.kind)(idx, Texts({c.value}), cols, &code)), c.rows) << c.label;
        EXPECT_EQ(code, c.code) << c.label;
    }
}

TEST(ISTableSearch, PresenceFirstAndBetween) {
    ISTable t;
    Letters(t);
    int code = 99;
    // IsPresent answers 1 or 0 and reports -211 when the key is absent.
    EXPECT_EQ(t.IsPresent(Texts({"y"}), Texts({"a"}), &code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(t.IsPresent(Texts({"q"}), Texts({"a"}), &code), 0);
    EXPECT_EQ(code, -211);
    // FindFirst returns the first row in key order; for "y" that is row 1. An absent key gives -1
    // together with -211.
    EXPECT_EQ(t.FindFirst(Texts({"y"}), Texts({"a"}), &code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(t.FindFirst(Texts({"q"}), Texts({"a"}), &code), -1);
    EXPECT_EQ(code, -211);
    // Between is inclusive at both ends and ascending, so x..y gives x(0) x(2) y(1) y(4).
    EXPECT_EQ(Take(t.SearchBetween(Texts({"x"}), Texts({"y"}), Texts({"a"}), &code)),
              (Rows{0, 2, 1, 4}));
    EXPECT_EQ(code, 0);
    // A lower bound that is not a key, "xa", still yields rows from the next key on, but reports
    // -211, just as greater-or-equal does.
    EXPECT_EQ(Take(t.SearchBetween(Texts({"xa"}), Texts({"z"}), Texts({"a"}), &code)),
              (Rows{1, 4, 3}));
    EXPECT_EQ(code, -211);
    // Two upper values against one column return nothing and report -202.
    EXPECT_EQ(Take(t.SearchBetween(Texts({"x"}), Texts({"y", "1"}), Texts({"a"}), &code)), Rows{});
    EXPECT_EQ(code, -202);
    // Integer keys order numerically: b between 2 and 4.
    EXPECT_EQ(Take(t.SearchBetween(Texts({"2"}), Texts({"4"}), Texts({"b"}), &code)),
              (Rows{2, 0, 4}));
}

TEST(ISTableSearch, OnDemandIndicesAreNamedAndReused) {
    ISTable t;
    Letters(t);
    int code = 0;
    // No index on a exists yet, so Search builds one and names it index_0, numbered by the index
    // count.
    EXPECT_EQ(Take(t.Search(Texts({"x"}), Texts({"a"}), &code)), (Rows{0, 2}));
    ASSERT_EQ(t.NumIndices(), 1);
    EXPECT_STREQ(t.IndexName(0).Text(), "index_0");
    // The single-CifString overload on the same column reuses index_0 instead of adding another.
    EXPECT_EQ(Take(t.Search(CifString("y"), CifString("a"), &code)), (Rows{1, 4}));
    EXPECT_EQ(t.NumIndices(), 1);
    // Position 1 is column b, so this builds index_1; only row 0 has b equal to 3.
    EXPECT_EQ(Take(t.Search(CifString("3"), 1, &code)), (Rows{0}));
    ASSERT_EQ(t.NumIndices(), 2);
    EXPECT_STREQ(t.IndexName(1).Text(), "index_1");
    // Integer columns compare by key text: "03" keys like "3".
    EXPECT_EQ(Take(t.Search(CifString("03"), 1, &code)), (Rows{0}));
}

TEST(ISTableSearch, FewerColumnsThroughLongerIndex) {
    ISTable t;
    Letters(t);
    // Index ab orders by a, then by b numerically: x2(2) x3(0) y1(1) y4(4) z5(3).
    t.CreateIndex(CifString("ab"), Texts({"a", "b"}));
    int code = 0;
    const auto a = Ints({0});
    EXPECT_EQ(t.IsPresent(Texts({"y"}), a, &code), 1);
    EXPECT_EQ(t.FindFirst(Texts({"y"}), a, &code), 1);
    EXPECT_EQ(Take(t.SearchGreaterOrEqual(Texts({"y"}), a, &code)), (Rows{1, 4, 3}));
    // Less walks back from the first y through x3(0), then x2(2), which gives {0,2} rather than
    // the {2,0} that the one-column index gives.
    EXPECT_EQ(Take(t.SearchLess(Texts({"y"}), a, &code)), (Rows{0, 2}));
    EXPECT_EQ(t.NumIndices(), 1);  // kinds 2 to 8 take the longer index
    // Searching ab by its first column alone matches both y rows, whatever their b.
    EXPECT_EQ(Take(t.SearchByIndexName(CifString("ab"), Texts({"y"}), a, &code)), (Rows{1, 4}));
    EXPECT_EQ(Take(t.Search(Texts({"y"}), a, &code)), (Rows{1, 4}));
    EXPECT_EQ(t.NumIndices(), 2);  // kind 1 makes its own exact index
}

TEST(ISTableSearch, EmptyTableAndDeletedRows) {
    ISTable t;
    t.AddColumn("a");
    int code = 0;
    // An empty table yields nullptr rather than an empty list, and reports -211.
    EXPECT_EQ(t.Search(Texts({"x"}), Texts({"a"}), &code), nullptr);
    EXPECT_EQ(code, -211);
    ISTable u;
    Letters(u);
    // The marked row stays in the table, but every search below skips it.
    u.MarkRowDeleted(2);
    EXPECT_EQ(Take(u.Search(Texts({"x"}), Texts({"a"}), &code)), (Rows{0}));
    // "a" sorts before every key, so the search returns all rows in index order except the deleted
    // row 2.
    EXPECT_EQ(Take(u.SearchGreaterOrEqual(Texts({"a"}), Texts({"a"}), &code)), (Rows{0, 1, 4, 3}));
}

TEST(ISTableSearch, CaseInsensitiveColumn) {
    ISTable t;
    t.AddColumn("n", kColText | kColCaseInsensitive);
    for (const char* v : {"ABC", "abd", "Abc"}) t.FillRow(Texts({v}), t.AddRow() - 1);
    int code = 0;
    // The column compares without case, so "aBc" matches ABC and Abc but not abd.
    EXPECT_EQ(Take(t.Search(Texts({"aBc"}), Texts({"n"}), &code)), (Rows{0, 2}));
    // The index that Search built on demand is index 0, and its tree reports 1 from GetCaseSense.
    EXPECT_EQ(t.IndexTree(0).GetCaseSense(), 1);
}

TEST(ISTableSearch, OutOfStepIndex) {
    ISTable t;
    Letters(t);
    t.CreateIndex(CifString("i"), Texts({"a"}));
    // ClearIndex empties index 0 while the rows stay, so the index no longer matches the table.
    t.ClearIndex(0);
    int code = 0;
    // -213 is the code whose message asks for the index to be rebuilt.
    EXPECT_EQ(t.SearchByIndexName(CifString("i"), Texts({"x"}), Ints({0}), &code), nullptr);
    EXPECT_EQ(code, -213);
    EXPECT_EQ(t.IsPresentByIndexName(CifString("i"), Texts({"x"}), Ints({0}), &code), 0);
    EXPECT_EQ(code, -213);
    code = 77;
    // FindFirstByIndexName returns the status as its value and writes 0 through the pointer;
    // presetting 77 shows that the write happens.
    EXPECT_EQ(t.FindFirstByIndexName(CifString("i"), Texts({"x"}), Ints({0}), &code), -213);
    EXPECT_EQ(code, 0);
    // Reaching the same index by number gives the same -213.
    EXPECT_EQ(t.SearchLessInIndex(0, Texts({"x"}), Ints({0}), &code), nullptr);
    EXPECT_EQ(code, -213);
    // -208 from a by-names member wins over the worker's code.
    EXPECT_EQ(t.SearchByIndexName(CifString("i"), Texts({"x"}), Texts({"a", "zz"}), &code), nullptr);
    EXPECT_EQ(code, -208);
}

TEST(ISTableSearch, BadArgumentsAndAbsentIndices) {
    ISTable t;
    Letters(t);
    int code = 0;
    // One unknown name among known ones: an index on the known one, then -208.
    EXPECT_EQ(t.Search(Texts({"x", "3"}), Texts({"a", "zz"}), &code), nullptr);
    EXPECT_EQ(code, -208);
    // The index built on the known column a survives the failed call.
    EXPECT_EQ(t.NumIndices(), 1);
    // The single-name overload with an unknown name reports -208 but builds nothing, so the count
    // stays 1.
    EXPECT_EQ(t.Search(CifString("x"), CifString("zz"), &code), nullptr);
    EXPECT_EQ(code, -208);
    // Position -1 also gives -208 in the positional single-value form.
    EXPECT_EQ(t.Search(CifString("x"), -1, &code), nullptr);
    EXPECT_EQ(code, -208);
    EXPECT_EQ(t.NumIndices(), 1);
    code = 55;
    // An empty list of names returns nullptr and leaves the preset 55 untouched.
    EXPECT_EQ(t.Search(Texts({"x"}), Texts({}), &code), nullptr);
    EXPECT_EQ(code, 55);
    // IsPresent with the same empty list does write -202.
    EXPECT_EQ(t.IsPresent(Texts({"x"}), Texts({}), &code), 0);
    EXPECT_EQ(code, -202);
    // FindFirst returns -202 as its value but writes -208 through the pointer.
    EXPECT_EQ(t.FindFirst(Texts({"x"}), Texts({"zz"}), &code), -202);
    EXPECT_EQ(code, -208);
    // An empty value list against one column reports -202.
    EXPECT_EQ(t.SearchGreater(Texts({}), Ints({0}), &code), nullptr);
    EXPECT_EQ(code, -202);
    // Position 7 is beyond the two columns, so it reports -202 and builds no index.
    EXPECT_EQ(t.Search(Texts({"x"}), Ints({7}), &code), nullptr);
    EXPECT_EQ(code, -202);
    EXPECT_EQ(t.NumIndices(), 1);
    // An unknown index name reports -204, a code that GetErrorMessage gives no text of its own.
    EXPECT_EQ(t.SearchByIndexName(CifString("nope"), Texts({"x"}), Ints({0}), &code), nullptr);
    EXPECT_EQ(code, -204);
    code = 66;
    // FindFirstByIndexName returns -204 and leaves the code at the preset 66.
    EXPECT_EQ(t.FindFirstByIndexName(CifString("nope"), Texts({"x"}), Ints({0}), &code), -204);
    EXPECT_EQ(code, 66);
    // Index number 9 does not exist and also reports -204.
    EXPECT_EQ(t.SearchGreaterOrEqualInIndex(9, Texts({"x"}), Ints({0}), &code), nullptr);
    EXPECT_EQ(code, -204);
    // Index 0 is the one built at the first Search on column a, and it can be used by number with
    // column names.
    EXPECT_EQ(t.IsPresentInIndex(0, Texts({"y"}), Texts({"a"}), &code), 1);
    EXPECT_EQ(t.FindFirstInIndex(0, Texts({"z"}), Ints({0}), &code), 3);
}

// The six ways to reach a search agree when they reach the same index.
TEST(ISTableSearch, AllVariantsOfEachKindAgree) {
    using ByNames = RowList* (ISTable::*)(const CifArray<CifString>&, const CifArray<CifString>&, int*);
    using ByPositions = RowList* (ISTable::*)(const CifArray<CifString>&, const PCifArray<int>&, int*);
    using InIndex = RowList* (ISTable::*)(int, const CifArray<CifString>&, const PCifArray<int>&, int*);
    using InIndexNames = RowList* (ISTable::*)(int, const CifArray<CifString>&,
                                               const CifArray<CifString>&, int*);
    using ByIndexName = RowList* (ISTable::*)(const CifString&, const CifArray<CifString>&,
                                              const PCifArray<int>&, int*);
    using ByIndexNameNames = RowList* (ISTable::*)(const CifString&, const CifArray<CifString>&,
                                                   const CifArray<CifString>&, int*);
    // Each Kind holds one member pointer per way of calling a search; the aliases' types pick the
    // right overload of each name.
    struct Kind {
        const char* label;
        ByNames names;
        ByPositions positions;
        InIndex inIndex;
        InIndexNames inIndexNames;
        ByIndexName byIndexName;
        ByIndexNameNames byIndexNameNames;
        Rows expected;
    };
    const Kind kinds[] = {
        {"equal", &ISTable::Search, &ISTable::Search, &ISTable::SearchInIndex, &ISTable::SearchInIndex,
         &ISTable::SearchByIndexName, &ISTable::SearchByIndexName, {1, 4}},
        {"less", &ISTable::SearchLess, &ISTable::SearchLess, &ISTable::SearchLessInIndex,
         &ISTable::SearchLessInIndex, &ISTable::SearchLessByIndexName,
         &ISTable::SearchLessByIndexName, {2, 0}},
        {"less or equal", &ISTable::SearchLessOrEqual, &ISTable::SearchLessOrEqual,
         &ISTable::SearchLessOrEqualInIndex, &ISTable::SearchLessOrEqualInIndex,
         &ISTable::SearchLessOrEqualByIndexName, &ISTable::SearchLessOrEqualByIndexName,
         {4, 1, 2, 0}},
        {"greater", &ISTable::SearchGreater, &ISTable::SearchGreater, &ISTable::SearchGreaterInIndex,
         &ISTable::SearchGreaterInIndex, &ISTable::SearchGreaterByIndexName,
         &ISTable::SearchGreaterByIndexName, {3}},
        {"greater or equal", &ISTable::SearchGreaterOrEqual, &ISTable::SearchGreaterOrEqual,
         &ISTable::SearchGreaterOrEqualInIndex, &ISTable::SearchGreaterOrEqualInIndex,
         &ISTable::SearchGreaterOrEqualByIndexName, &ISTable::SearchGreaterOrEqualByIndexName,
         {1, 4, 3}},
    };
    ISTable t;
    Letters(t);
    t.CreateIndex(CifString("byA"), Texts({"a"}));
    const auto values = Texts({"y"});
    const auto names = Texts({"a"});
    const auto positions = Ints({0});
    const CifString idx("byA");
    for (const Kind& k : kinds) {
        // The code is checked only after the sixth call of each kind, so it covers only the
        // by-index-name form that takes column names.
        int code = 99;
        EXPECT_EQ(Take((t.*k.names)(values, names, &code)), k.expected) << k.label;
        EXPECT_EQ(Take((t.*k.positions)(values, positions, &code)), k.expected) << k.label;
        EXPECT_EQ(Take((t.*k.inIndex)(0, values, positions, &code)), k.expected) << k.label;
        EXPECT_EQ(Take((t.*k.inIndexNames)(0, values, names, &code)), k.expected) << k.label;
        EXPECT_EQ(Take((t.*k.byIndexName)(idx, values, positions, &code)), k.expected) << k.label;
        EXPECT_EQ(Take((t.*k.byIndexNameNames)(idx, values, names, &code)), k.expected) << k.label;
        EXPECT_EQ(code, 0) << k.label;
    }
    EXPECT_EQ(t.NumIndices(), 1);  // every variant found the one index
    int code = 0;
    const auto upper = Texts({"z"});
    const Rows between{1, 4, 3};
    // Between "y" and "z", inclusive, gives y(1) y(4) z(3) in index order.
    EXPECT_EQ(Take(t.SearchBetween(values, upper, names, &code)), between);
    EXPECT_EQ(Take(t.SearchBetween(values, upper, positions, &code)), between);
    EXPECT_EQ(Take(t.SearchBetweenInIndex(0, values, upper, positions, &code)), between);
    EXPECT_EQ(Take(t.SearchBetweenInIndex(0, values, upper, names, &code)), between);
    EXPECT_EQ(Take(t.SearchBetweenByIndexName(idx, values, upper, positions, &code)), between);
    EXPECT_EQ(Take(t.SearchBetweenByIndexName(idx, values, upper, names, &code)), between);
    // The braced list runs all six IsPresent calls before the loop starts; their codes are not
    // checked.
    for (int present : {t.IsPresent(values, names, &code), t.IsPresent(values, positions, &code),
                        t.IsPresentInIndex(0, values, positions, &code),
                        t.IsPresentInIndex(0, values, names, &code),
                        t.IsPresentByIndexName(idx, values, positions, &code),
                        t.IsPresentByIndexName(idx, values, names, &code)}) {
        EXPECT_EQ(present, 1);
    }
    // The first "y" in index order is row 1 for all six forms.
    for (int first : {t.FindFirst(values, names, &code), t.FindFirst(values, positions, &code),
                      t.FindFirstInIndex(0, values, positions, &code),
                      t.FindFirstInIndex(0, values, names, &code),
                      t.FindFirstByIndexName(idx, values, positions, &code),
                      t.FindFirstByIndexName(idx, values, names, &code)}) {
        EXPECT_EQ(first, 1);
    }
    // The lookups that return a flag or a row also built no index.
    EXPECT_EQ(t.NumIndices(), 1);
}
