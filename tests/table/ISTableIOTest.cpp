#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileNavigatorTestSupport.h"
#include "table/FileNavigator.h"
#include "table/ISTable.h"

using namespace tfile_test;

namespace {

CifStringArray Names(std::initializer_list<const char*> names) {
    CifStringArray out;
    for (const char* n : names) out.Add(CifString(n));
    return out;
}

// A table that exercises every stored part.
void BuildSample(ISTable& t, int rows) {
    t.SetName("atom_site");
    t.AddColumn("id", kColInteger);
    t.AddColumn("name", kColText | kColCaseInsensitive);
    t.AddColumn("note", kColText | kColWhiteSpaceIgnored);
    for (int r = 0; r < rows; ++r) {
        t.AddRow();
        t.UpdateCell(CifString(std::to_string((r * 7919) % (rows + 3)).c_str()), 0, r);
        t.UpdateCell(CifString(r % 3 == 0 ? "CA" : (r % 3 == 1 ? "cb" : "N")), 1, r);
        t.UpdateCell(CifString(r % 5 == 0 ? "" : "a b"), 2, r);
    }
    t.CreateIndex(CifString("by_name"), Names({"name", "id"}), 0);
    ReVarPCifArray<int> key;
    key.Add(0);
    t.SetKey(key);
    if (rows > 4) {
        t.MarkRowDeleted(1);
        t.MarkRowDeleted(4);
    }
}

class ISTableIOTest : public ::testing::Test {
protected:
    ScopedTempDir dir;

    // Writes with fn into a new file and reopens it for reading.
    template <class Fn>
    void Store(Fn fn, const char* file = "t.odb") {
        ASSERT_EQ(nav.OpenFile(file, 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        fn(nav);
        ASSERT_EQ(nav.CloseFile(), 0);
        ASSERT_EQ(nav.OpenFile(file, 1), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
    }

    FileNavigator nav;
};

}  // namespace

TEST_F(ISTableIOTest, EmptyTableIsFifteenItems) {
    ISTable empty("nothing");
    int objectId = -1;
    Store([&](FileNavigator& n) {
        int id;
        n.WriteWord(99, id);  // the table need not start at item 0
        objectId = empty.WriteObject(&n);
    });
    EXPECT_EQ(objectId, 1);
    EXPECT_EQ(nav.NumItems(), 16);
    const unsigned types[] = {FN_STRING, FN_WORD,    FN_WORD,    FN_WORDS,   FN_WORD, FN_WORD,
                              FN_WORD,   FN_WORD,    FN_STRINGS, FN_UWORDS,  FN_STRING,
                              FN_UWORDS, FN_WORD,    FN_STRINGS, FN_UWORDS};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(nav.Entry(1 + i)->dataType, types[i]) << i;
    int err;
    char* title = nav.GetString(1, err);
    EXPECT_STREQ(title, "nothing $$$2");
    std::free(title);
    EXPECT_EQ(nav.GetWord(2, err), 4);

    ISTable back;
    int items = 0;
    ASSERT_EQ(back.ReadObject(1, &nav, &items), 0);
    EXPECT_EQ(items, 15);
    EXPECT_STREQ(back.Name().Text(), "nothing");
    EXPECT_EQ(back.NumColumns(), 0);
    EXPECT_EQ(back.NumRows(), 0);
}

TEST_F(ISTableIOTest, RoundTripKeepsEveryField) {
    for (int rows : {0, 1, 7, 300}) {
        ISTable t;
        BuildSample(t, rows);
        int objectId = -1;
        Store([&](FileNavigator& n) { objectId = t.WriteObject(&n); });
        ASSERT_EQ(objectId, 0);
        ISTable back;
        int items = 0;
        ASSERT_EQ(back.ReadObject(objectId, &nav, &items), 0);
        // 15 + C + 8 I + 6 N items, N counting the slots of every tree.
        int slots = 0;
        for (int i = 0; i < t.NumIndices(); ++i) slots += static_cast<int>(t.IndexTree(i).Slots());
        EXPECT_EQ(t.NumIndices(), 2);
        EXPECT_EQ(items, 15 + 3 + 8 * 2 + 6 * slots);
        EXPECT_EQ(items, nav.NumItems());
        ExpectSameTable(t, back);
        nav.CloseFile();
    }
}

TEST_F(ISTableIOTest, TablesReadBackSearchLikeTheOriginal) {
    ISTable t;
    BuildSample(t, 50);
    Store([&](FileNavigator& n) { t.WriteObject(&n); });
    ISTable back;
    ASSERT_EQ(back.ReadObject(0, &nav), 0);
    int code = 0;
    RowList* want = t.Search(CifString("ca"), CifString("name"), &code);
    RowList* got = back.Search(CifString("ca"), CifString("name"), &code);
    ASSERT_NE(want, nullptr);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(want->Count(), got->Count());
    for (uint32_t i = 0; i < want->Count(); ++i) EXPECT_EQ((*want)[i], (*got)[i]);
    delete want;
    delete got;
    // The read table keeps working: a new row goes into its index. (The
    // unique key index would take the empty new row for a duplicate.)
    ASSERT_EQ(back.DeleteIndex(CifString("key")), 0);
    const int row = back.AddRow() - 1;
    back.UpdateCell(CifString("ZZ"), 1, row);
    RowList* fresh = back.Search(CifString("zz"), CifString("name"), &code);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->Count(), 1u);
    EXPECT_EQ((*fresh)[0], row);
    delete fresh;
}

TEST_F(ISTableIOTest, NullNavigator) {
    ISTable t;
    EXPECT_EQ(t.WriteObject(nullptr), -405);
    EXPECT_EQ(t.ReadObject(0, nullptr), -405);
    TblIndexObj tree;
    EXPECT_EQ(tree.WriteObject(nullptr), -406);
    int item = 0;
    EXPECT_EQ(tree.ReadObject(item, nullptr, 4), -406);
}

namespace {

// Items of a stored table before its per-column cells, for hand-built runs.
void WriteStrings(FileNavigator& n, std::vector<const char*> texts) {
    int id;
    n.WriteStrings(texts.data(), static_cast<unsigned>(texts.size()), id);
}
void WriteWords(FileNavigator& n, std::vector<int> values) {
    int id;
    n.WriteWords(values.data(), static_cast<unsigned>(values.size()), id);
}
void WriteUWords(FileNavigator& n, std::vector<unsigned> values) {
    int id;
    n.WriteUWords(values.data(), static_cast<unsigned>(values.size()), id);
}
void Word(FileNavigator& n, int v) {
    int id;
    n.WriteWord(v, id);
}
void Text(FileNavigator& n, const char* s) {
    int id;
    n.WriteString(s, id);
}

// Layout 1 (legacy == 1) or layout 0 of a two-column, three-row table.
void WriteLegacy(FileNavigator& n, int legacy, int wordA, int wordB, int rows = 3) {
    Text(n, legacy == 1 ? "old_table $$$1" : "old_table");
    if (legacy == 1) {
        Word(n, 3);
        WriteWords(n, {1});
    }
    Word(n, 2);  // C
    Word(n, rows);  // R
    Word(n, 5);     // capacity
    Word(n, wordA);
    Word(n, wordB);
    WriteWords(n, {7, 7});
    WriteStrings(n, {"code", "value"});
    WriteUWords(n, {15, 15});
    Text(n, "\x21\x10");
    WriteStrings(n, {"A", "B", "C"});
    WriteStrings(n, {"1", "", "3"});
    for (int b = 0; b < wordB; ++b) WriteWords(n, {b});
}

// Layout 2 with format word 3: keys, but trees without the case and
// reserved words.
void WriteFormat3(FileNavigator& n) {
    Text(n, "fmt3 $$$2");
    Word(n, 3);
    Word(n, 1);
    WriteWords(n, {0});
    Word(n, 1);  // C
    Word(n, 3);  // R
    Word(n, 0);  // D
    Word(n, 5);
    WriteStrings(n, {"k"});
    WriteUWords(n, {15});
    Text(n, "\x10");
    WriteStrings(n, {"b", "c", "a"});
    WriteUWords(n, {0, 0, 0});
    Word(n, 1);
    WriteStrings(n, {"idx"});
    WriteUWords(n, {0});
    WriteUWords(n, {0});
    // A tree of the old form: root, current, node count, slots, nodes.
    Word(n, 0);
    Word(n, 0);
    Word(n, 1);
    Word(n, 1);
    Text(n, "stale ");
    for (int v : {0, -1, -1, -1, 1}) Word(n, v);
}

}  // namespace

TEST_F(ISTableIOTest, LegacyLayoutsReadWithLiveRowsAndNoIndices) {
    for (int legacy : {1, 0}) {
        Store([&](FileNavigator& n) { WriteLegacy(n, legacy, 1, 2); });
        ISTable t;
        int items = 0;
        ASSERT_EQ(t.ReadObject(0, &nav, &items), 0) << legacy;
        EXPECT_EQ(items, (legacy == 1 ? 12 : 10) + 2 + 2);
        EXPECT_EQ(items, nav.NumItems());
        EXPECT_STREQ(t.Name().Text(), "old_table");
        ASSERT_EQ(t.NumColumns(), 2);
        EXPECT_EQ(t.NumRows(), 3);
        EXPECT_EQ(t.DeletedCount(), 0);
        EXPECT_EQ(t.NumIndices(), 0);
        EXPECT_EQ(t.FormatWord(), 4);
        EXPECT_EQ(t.ColumnFlags(0), 0x21);
        EXPECT_EQ(Cell(t, 0, 2), "C");
        EXPECT_EQ(Cell(t, 1, 1), "");
        EXPECT_EQ(t.KeyColumns().Count(), legacy == 1 ? 1u : 0u);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(t.IsRowDeleted(r), 0);
        nav.CloseFile();

        // A row count far beyond the cells is damage, not a reason to
        // allocate row marks by the billion.
        Store([&](FileNavigator& n) { WriteLegacy(n, legacy, 1, 1, 0x7ffffff0); });
        ISTable huge;
        EXPECT_EQ(huge.ReadObject(0, &nav), -406);
        EXPECT_EQ(huge.NumRows(), 0);
        nav.CloseFile();

        // Index words that are not positive end the read.
        Store([&](FileNavigator& n) { WriteLegacy(n, legacy, 0, 1); });
        ISTable bad;
        EXPECT_EQ(bad.ReadObject(0, &nav), -406);
        EXPECT_EQ(bad.NumColumns(), 0);
        nav.CloseFile();
    }
}

TEST_F(ISTableIOTest, FormatThreeGetsItsIndexRebuiltAndIsWrittenAsFormatFour) {
    Store([&](FileNavigator& n) { WriteFormat3(n); });
    ISTable t;
    int items = 0;
    ASSERT_EQ(t.ReadObject(0, &nav, &items), 0);
    EXPECT_EQ(items, 15 + 1 + 5 * 1 + 6 * 1);
    EXPECT_EQ(items, nav.NumItems());
    EXPECT_EQ(t.FormatWord(), 4);
    ASSERT_EQ(t.NumIndices(), 1);
    EXPECT_EQ(t.IndexTree(0).Slots(), 3u);
    int code = 0;
    RowList* rows = t.Search(CifString("a"), CifString("k"), &code);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->Count(), 1u);
    EXPECT_EQ((*rows)[0], 2);
    delete rows;
    nav.CloseFile();

    // Written again, it reads back whole.
    Store([&](FileNavigator& n) { t.WriteObject(&n); }, "again.odb");
    ISTable back;
    ASSERT_EQ(back.ReadObject(0, &nav), 0);
    ExpectSameTable(t, back);
}

TEST_F(ISTableIOTest, DamagedStoredTablesAreRefusedWholeOrTheirIndexRebuilt) {
    // Each case rewrites one item of a stored table. Damage to the table's
    // own items gives -406 with the table left empty; a tree whose shape is
    // broken is indexed afresh. Never a crash, a hang or a half-filled table.
    ISTable sample;
    BuildSample(sample, 6);
    const int c = sample.NumColumns();
    const int indices = sample.NumIndices();
    const int treeAt = 15 + c + indices;  // first item of the first tree group
    struct Case {
        const char* what;
        int item;
        int value;
        bool rebuilt;
    };
    const Case cases[] = {
        {"negative column count", 4, -1, false},
        {"column count off by one", 4, 4, false},
        {"row count beyond the row marks", 5, 9, false},
        {"deleted count disagrees", 6, 5, false},
        {"huge capacity", 7, 0x7fffffff, false},
        {"index count off", 12 + c, indices + 1, false},
        {"slot count beyond the file", treeAt + 6, 1000000, false},
        {"negative slot count", treeAt + 6, -3, false},
        {"root out of range", treeAt, 60, true},
        {"node count off", treeAt + 2, 1, true},
        {"height beyond the slots", -3, 0, true},
        {"left link back to the root", -1, 0, true},
        {"child pointing to itself", -2, 0, true},
        {"keys out of order", -4, 0, true},
    };
    for (const Case& k : cases) {
        Store([&](FileNavigator& n) { sample.WriteObject(&n); });
        nav.CloseFile();
        ASSERT_EQ(nav.OpenFile("t.odb", 3), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        ISTable good;
        ASSERT_EQ(good.ReadObject(0, &nav), 0);
        const TblIndexObj& tree = good.IndexTree(0);
        int item = k.item, value = k.value;
        if (k.item < 0) {
            // Find a linked node with a left child.
            int slot = -1;
            for (uint32_t s = 0; s < tree.Slots(); ++s)
                if (tree.Node(static_cast<int>(s)).left >= 0 && !tree.IsDeleted(static_cast<int>(s)))
                    slot = static_cast<int>(s);
            ASSERT_GE(slot, 0);
            const int base = treeAt + 7 + 6 * slot;
            if (k.item == -1) {
                value = tree.Root();  // left child's left link -> the root
                item = treeAt + 7 + 6 * tree.Node(slot).left + 3;
            } else if (k.item == -2) {
                item = base + 4;  // right link -> itself
                value = slot;
            } else {
                item = base + 5;
                value = 1000;
            }
        }
        int newIndex = -1;
        if (k.item == -4) {
            // The smallest key made the largest, at the same length.
            int first = tree.Root();
            while (tree.Node(first).left >= 0) first = tree.Node(first).left;
            item = treeAt + 7 + 6 * first;
            const std::string high(tree.Key(first).Length(), '~');
            ASSERT_EQ(nav.UpdateString(high.c_str(), item, newIndex), 0);
        } else {
            ASSERT_EQ(nav.UpdateWord(value, item, newIndex), 0) << k.what;
        }
        ASSERT_EQ(newIndex, item);
        ASSERT_EQ(nav.CloseFile(), 0);
        ASSERT_EQ(nav.OpenFile("t.odb", 1), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        ISTable t;
        if (!k.rebuilt) {
            EXPECT_EQ(t.ReadObject(0, &nav), -406) << k.what;
            EXPECT_EQ(t.NumColumns(), 0) << k.what;
            EXPECT_EQ(t.NumRows(), 0) << k.what;
        } else {
            ASSERT_EQ(t.ReadObject(0, &nav), 0) << k.what;
            EXPECT_EQ(t.NumRows(), sample.NumRows()) << k.what;
            ASSERT_TRUE(t.IndexTree(0).IsWellFormed()) << k.what;
            EXPECT_TRUE(t.IndexTree(0).IsOrdered()) << k.what;
            EXPECT_EQ(t.IndexTree(0).NodeCount(), sample.NumRows() - sample.DeletedCount()) << k.what;
            // The rebuilt index finds what the original finds (searched in a
            // copy: a search may add an index to the table it runs on).
            ISTable reference;
            reference.Copy(sample);
            int code = 0;
            RowList* want = reference.Search(CifString("ca"), CifString("name"), &code);
            RowList* got = t.Search(CifString("ca"), CifString("name"), &code);
            ASSERT_NE(want, nullptr);
            ASSERT_NE(got, nullptr) << k.what;
            EXPECT_EQ(std::vector<int>(want->begin(), want->end()), std::vector<int>(got->begin(), got->end()))
                << k.what;
            delete want;
            delete got;
        }
        nav.CloseFile();
    }
}

TEST_F(ISTableIOTest, ItemsOfTheWrongKindOrMissingEndTheRead) {
    Store([&](FileNavigator& n) {
        Text(n, "short $$$2");
        Word(n, 4);
        Word(n, 0);
        WriteWords(n, {});
        Word(n, 1);
        // The file ends here.
    });
    ISTable t;
    EXPECT_EQ(t.ReadObject(0, &nav), -406);
    EXPECT_EQ(t.ReadObject(3, &nav), -406);   // not a name item
    EXPECT_EQ(t.ReadObject(77, &nav), -406);  // no such item
    EXPECT_EQ(t.NumColumns(), 0);
}
