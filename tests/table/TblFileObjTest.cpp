/*
 * Tests TblFileObj, which keeps ISTable tables in named blocks and stores them in a
 * block-structured file that FileNavigator can read. Mode 1 reads, mode 2 builds the file in
 * memory and writes it only at Close(1, ...), and mode 3 updates in place; most tests write a file
 * in one scope and reopen it in another. Output bytes are compared with stored fixtures, and
 * reading is checked after targeted and random damage. Crashes, file-size limits and bad paths run
 * in forked children or on bad names, so errors reach OpenStatus, Close and SystemError. Helpers
 * build small tables and take over the char** lists the object hands out.
 */
#include "table/TblFileObj.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileNavigatorTestSupport.h"
#include "table/CifFileObjBase.h"
#include "table/FileNavigator.h"
#include "table/ISTable.h"

using namespace tfile_test;

namespace {

// Fixtures sit in the odb folder under the data directory set at build time.
const std::string kFixtures = std::string(TEST_DATA_DIR) + "/odb/";

// Builds a heap table whose text column a cycles x, y, z and whose integer column b holds 1 to
// rows; withIndex adds index i on column a. Tests hand the result to WriteTable and never free it
// themselves.
ISTable* SmallTable(const char* name, int rows, bool withIndex) {
    auto* t = new ISTable(name);
    t->AddColumn("a");
    t->AddColumn("b", kColInteger);
    for (int r = 0; r < rows; ++r) {
        t->AddRow();
        t->UpdateCell(CifString(std::string(1, static_cast<char>('x' + r % 3)).c_str()), 0, r);
        t->UpdateCell(CifString(std::to_string(r + 1).c_str()), 1, r);
    }
    if (withIndex) {
        CifStringArray cols;
        cols.Add(CifString("a"));
        t->CreateIndex(CifString("i"), cols, 1);
    }
    return t;
}

// Calls get(count) and takes over the list it returns.
template <class Get>
std::vector<std::string> List(Get get) {
    int count = 0;
    char** list = get(count);
    std::vector<std::string> out;
    // Frees each string and then the array with delete[]; a null list with count 0 skips the loop
    // and deletes null.
    for (int i = 0; i < count; ++i) {
        out.emplace_back(list[i]);
        delete[] list[i];
    }
    delete[] list;
    return out;
}

// Every byte that no header, index entry or item covers must be zero.
void ExpectDontCareBytesZero(const std::vector<unsigned char>& b) {
    ASSERT_EQ(b.size() % BLKSIZE, 0u);
    std::vector<bool> used(b.size(), false);
    // The first 32 bytes, the header, are always in use; word 0 gives the block that holds the
    // index and word 12 the number of entries.
    for (int i = 0; i < 32; ++i) used[i] = true;
    const uint32_t indexBlock = WordAt(b, 0), n = WordAt(b, 12);
    for (uint32_t i = 0; i < n; ++i) {
        // Each index entry takes 32 bytes: word 0 is the item's block with its sign dropped, word
        // 4 the offset in that block and word 8 the item's length in bytes.
        const size_t at = indexBlock * size_t{BLKSIZE} + 32 * i;
        for (int k = 0; k < 32; ++k) used[at + k] = true;
        const int32_t block = static_cast<int32_t>(WordAt(b, at));
        const size_t start = static_cast<size_t>(block < 0 ? -block : block) * BLKSIZE + WordAt(b, at + 4);
        for (uint32_t k = 0; k < WordAt(b, at + 8); ++k) used[start + k] = true;
    }
    // E.g. with the index at block 3 and one entry at block 1, offset 0, length 16, bytes 0-31,
    // the 32 entry bytes at 3*BLKSIZE and BLKSIZE to BLKSIZE+15 are marked; every other byte must
    // be zero.
    for (size_t i = 0; i < b.size(); ++i) {
        if (!used[i]) {
            ASSERT_EQ(b[i], 0) << "byte " << i;
        }
    }
}

void CheckFixture(const std::string& produced, const std::string& fixture) {
    const auto bytes = ReadBytes(produced);
    // With ODB_FIXTURE_WRITE set, the new output replaces the fixture before the comparison, so
    // that run always matches; without it the file must match byte for byte.
    if (std::getenv("ODB_FIXTURE_WRITE")) WriteBytes(kFixtures + fixture, bytes);
    const auto want = ReadBytes(kFixtures + fixture);
    ASSERT_FALSE(want.empty()) << fixture;
    EXPECT_EQ(bytes, want) << fixture;
    ExpectDontCareBytesZero(bytes);
}

// Each test holds its own ScopedTempDir; the directory scan in the compact test expects the
// working directory to hold only that test's files.
class TblFileObjTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
};

}  // namespace

TEST_F(TblFileObjTest, GoldenFiles) {
    {
        // Close(1, 0) writes the file, and the scope ends the object before its bytes are checked.
        TblFileObj f("none.odb", 2);
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    CheckFixture("none.odb", "no_tables.odb");
    {
        TblFileObj f("one.odb", 2);
        ASSERT_EQ(f.WriteTable(SmallTable("t", 2, false), "blk", "t"), 0);
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    CheckFixture("one.odb", "one_table.odb");
    {
        TblFileObj f("indexed.odb", 2);
        ASSERT_EQ(f.WriteTable(SmallTable("t", 3, true), "blk", "t"), 0);
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    CheckFixture("indexed.odb", "indexed_table.odb");

    // The fixtures read back.
    TblFileObj f((kFixtures + "indexed_table.odb").c_str(), 1);
    ASSERT_EQ(f.OpenStatus(), 0);
    ISTable* t = f.GetTable("blk", "t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->NumRows(), 3);
    // Column a cycles x, y, z, so row 2 reads "z".
    EXPECT_EQ(Cell(*t, 0, 2), "z");
    ASSERT_EQ(t->NumIndices(), 1);
}

TEST_F(TblFileObjTest, EmptyTableFileHasSevenItemTableOfContents) {
    {
        TblFileObj f("none.odb", 2);
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("none.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    // Even with no tables the file holds seven items, four string lists and then three word lists,
    // each of length 4.
    ASSERT_EQ(nav.NumItems(), 7);
    const unsigned types[] = {FN_STRINGS, FN_STRINGS, FN_STRINGS, FN_STRINGS, FN_WORDS, FN_WORDS, FN_WORDS};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(nav.Entry(i)->dataType, types[i]);
        EXPECT_EQ(nav.Entry(i)->length, 4u);
    }
}

TEST_F(TblFileObjTest, RoundTripInReadAndUpdateModes) {
    const char* blocks[] = {"first", "second", "third"};
    std::vector<ISTable*> kept;
    {
        TblFileObj f("multi.odb", 2);
        for (int b = 0; b < 3; ++b) {
            for (int k = 0; k < 4; ++k) {
                const std::string name = "cat" + std::to_string(k);
                // Row counts of 10*b+k+1 give every table a different size and even k adds an
                // index; tables of more than three rows get row 2 marked deleted before the copy
                // is taken.
                ISTable* t = SmallTable(name.c_str(), 10 * b + k + 1, k % 2 == 0);
                if (t->NumRows() > 3) t->MarkRowDeleted(2);
                auto* copy = new ISTable();
                // The copy is kept for comparison because WriteTable keeps the table itself.
                copy->Copy(*t);
                kept.push_back(copy);
                ASSERT_GE(f.WriteTable(t, blocks[b], name.c_str()), 0);
            }
        }
        ASSERT_EQ(f.GetNumTables(), 12);
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    // Read mode and update mode must both give back the same blocks, names and contents.
    for (int openMode : {1, 3}) {
        TblFileObj f("multi.odb", openMode);
        ASSERT_EQ(f.OpenStatus(), 0);

        EXPECT_EQ(List([&](int& count) { return f.GetBlockNames(count); }), (std::vector<std::string>{"first", "second", "third"}));
        // After opening, the current block is the first one.
        EXPECT_EQ(std::string(f.GetCurrentBlock()), "first");
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(f.GetBlockIndex(blocks[b]), b);
            EXPECT_EQ(List([&](int& count) { return f.GetTableNames(blocks[b], count); }),
                      (std::vector<std::string>{"cat0", "cat1", "cat2", "cat3"}));
            for (int k = 0; k < 4; ++k) {
                const std::string name = "cat" + std::to_string(k);
                ISTable* t = f.GetTable(blocks[b], name.c_str());
                ASSERT_NE(t, nullptr);
                ExpectSameTable(*kept[static_cast<size_t>(b * 4 + k)], *t);
            }
        }
        // Keys follow write order as "_", block index, "_", table name, so the sixth key, block
        // 1's cat1, is "_1_cat1".
        EXPECT_EQ(List([&](int& count) { return f.GetTableKeys(count); })[5], "_1_cat1");
        EXPECT_EQ(f.Close(0, 0), 0);
    }
    for (ISTable* t : kept) delete t;
}

TEST_F(TblFileObjTest, KeysAndBlocks) {
    TblFileObj f("keys.odb", 2);
    f.WriteTable(SmallTable("atom_site", 1, false), "A", "atom_site");
    f.WriteTable(SmallTable("atom_site", 2, false), "B", "atom_site");
    // The table stored without a block name lists its block as UNNAMED2, while its key has an
    // empty block part, "__loose".
    f.WriteTable(SmallTable("loose", 1, false), nullptr, "loose");

    EXPECT_EQ(List([&](int& count) { return f.GetTableKeys(count); }),
              (std::vector<std::string>{"_0_atom_site", "_1_atom_site", "__loose"}));
    EXPECT_EQ(List([&](int& count) { return f.GetBlockNames(count); }), (std::vector<std::string>{"A", "B", "UNNAMED2"}));
    EXPECT_EQ(f.GetTable("B", "atom_site")->NumRows(), 2);
    EXPECT_EQ(f.GetTable("1", "atom_site")->NumRows(), 2);  // unknown name: the text is the index
    // An empty block name finds the table stored without one.
    EXPECT_NE(f.GetTable("", "loose"), nullptr);
    EXPECT_EQ(f.GetTable("C", "atom_site"), nullptr);
    EXPECT_EQ(f.IsTablePresent("A", "atom_site"), 1);
    // Null names give 0 from IsBlockPresent and -100 from FindTable, and a null table name in
    // DeleteTable gives -215.
    EXPECT_EQ(f.IsBlockPresent(nullptr), 0);
    EXPECT_EQ(f.FindTable(nullptr), -100);
    EXPECT_EQ(f.DeleteTable("A", nullptr), -215);
    // The returned name is the caller's to free with delete[].
    char* name = f.GetBlockNameFromId("1");
    EXPECT_STREQ(name, "B");
    delete[] name;
    // Index 3 lies past the three blocks.
    EXPECT_EQ(f.GetBlockName(3), nullptr);
    // RenameBlock answers the index on success and -1 for an index out of range; tables stay
    // reachable under the new name.
    EXPECT_EQ(f.RenameBlock("BB", 1), 1);
    EXPECT_EQ(f.GetBlockIndex("BB"), 1);
    EXPECT_EQ(f.GetTable("BB", "atom_site")->NumRows(), 2);
    EXPECT_EQ(f.RenameBlock("x", 7), -1);
    // A null table gives -1.
    EXPECT_EQ(f.WriteTable(nullptr, "A", "x"), -1);
}

TEST_F(TblFileObjTest, MemoryModeWritesOnlyWithTheWriteFlag) {
    TblFileObj f("mem.odb", 2);
    ISTable* t = SmallTable("t", 3, false);
    f.WriteTable(t, "b", "t");
    // In mode 2 Close(0, 0) writes nothing, and the object still hands back the very same table
    // pointer.
    EXPECT_EQ(f.Close(0, 0), 0);
    EXPECT_FALSE(FileExists("mem.odb"));
    EXPECT_EQ(f.GetTable("b", "t"), t);
    // A file that cannot be created is reported, not passed over.
    TblFileObj g("no/such/dir/x.odb", 2);
    g.WriteTable(SmallTable("t", 1, false), "b", "t");
    EXPECT_LT(g.Close(1, 0), 0);
}

TEST_F(TblFileObjTest, MissingFiles) {
    TblFileObj r("missing.odb", 1);
    // Read mode on a missing file reports FN_OPEN_ERROR and then behaves as empty, and writing in
    // read mode gives -177.
    EXPECT_EQ(r.OpenStatus(), FN_OPEN_ERROR);
    EXPECT_EQ(r.GetNumBlocks(), 0);
    EXPECT_EQ(r.GetTable("a", "b"), nullptr);
    EXPECT_EQ(r.WriteTable(SmallTable("t", 1, false), "a", "t"), -177);

    {
        TblFileObj u("created.odb", 3);
        // Update mode on a missing file reports FN_HEADER_INCONSISTENT but still takes tables, and
        // the file is written when the object is destroyed, without an explicit Close.
        EXPECT_EQ(u.OpenStatus(), FN_HEADER_INCONSISTENT);
        EXPECT_GE(u.WriteTable(SmallTable("t", 2, false), "blk", "t"), 0);
    }
    TblFileObj back("created.odb", 1);
    ASSERT_EQ(back.OpenStatus(), 0);
    ASSERT_NE(back.GetTable("blk", "t"), nullptr);
    EXPECT_EQ(back.GetTable("blk", "t")->NumRows(), 2);

    // On a missing file CifFileObjBase has no null value and no tables; built with a null name in
    // mode 2 it keeps the null value "?" and the width 80 it was given.
    CifFileObjBase cif("missing.odb", 1, 80, "", nullptr);
    EXPECT_EQ(cif.GetNullValue(), nullptr);
    EXPECT_EQ(cif.GetNumTables(), 0);
    EXPECT_EQ(cif.GetTable("x", "y"), nullptr);
    CifFileObjBase mem(nullptr, 2, 80, "?", nullptr);
    EXPECT_STREQ(mem.GetNullValue(), "?");
    EXPECT_EQ(mem.GetLineWidth(), 80);
}

TEST_F(TblFileObjTest, UpdateModeReplacementKeepsHandedOutTablesAlive) {
    {
        TblFileObj f("upd.odb", 2);
        f.WriteTable(SmallTable("t", 2, false), "blk", "t");
        f.WriteTable(SmallTable("u", 3, false), "blk", "u");
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    {
        TblFileObj f("upd.odb", 3);
        ASSERT_EQ(f.OpenStatus(), 0);
        ISTable* old = f.GetTable("blk", "t");
        ASSERT_NE(old, nullptr);
        // Replacing a table that already exists answers 1.
        EXPECT_EQ(f.WriteTable(SmallTable("t", 5, true), "blk", "t"), 1);
        // The table handed out before is still usable.
        EXPECT_EQ(old->NumRows(), 2);
        EXPECT_EQ(f.GetTable("blk", "t")->NumRows(), 5);
        ISTable* replaced = f.GetTable("blk", "t");
        ASSERT_EQ(f.Close(0, 0), 0);
        EXPECT_EQ(replaced->NumRows(), 5);  // written and dropped at close, still alive
        // After Close the object refuses writes with -177.
        EXPECT_EQ(f.WriteTable(SmallTable("v", 1, false), "blk", "v"), -177);
    }
    TblFileObj f("upd.odb", 1);
    ASSERT_EQ(f.OpenStatus(), 0);
    ASSERT_NE(f.GetTable("blk", "t"), nullptr);
    EXPECT_EQ(f.GetTable("blk", "t")->NumRows(), 5);
    // After reopening, the file holds the five-row replacement with its index, and table u is
    // unchanged.
    EXPECT_EQ(f.GetTable("blk", "t")->NumIndices(), 1);
    EXPECT_EQ(f.GetTable("blk", "u")->NumRows(), 3);
}

TEST_F(TblFileObjTest, DeletingTables) {
    {
        TblFileObj f("del.odb", 2);
        for (int i = 0; i < 4; ++i) f.WriteTable(SmallTable("t", i + 1, false), "b", ("t" + std::to_string(i)).c_str());
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    {
        TblFileObj f("del.odb", 3);
        // t1 and t3 are loaded before the deletions, while t2 never is.
        ISTable* t1 = f.GetTable("b", "t1");
        ISTable* t3 = f.GetTable("b", "t3");
        ASSERT_NE(t1, nullptr);
        ASSERT_NE(t3, nullptr);
        EXPECT_EQ(f.DeleteTable("b", "t1"), 0);
        // A second delete of the same table gives -1.
        EXPECT_EQ(f.DeleteTable("b", "t1"), -1);
        EXPECT_EQ(f.DeleteTable("b", "t2"), 0);  // never loaded
        EXPECT_EQ(f.GetTable("b", "t3"), t3);     // its slot moved down
        EXPECT_EQ(f.GetNumTables(), 2);
        ASSERT_EQ(f.Close(0, 0), 0);
    }
    TblFileObj f("del.odb", 1);

    // After Close in update mode only t0 and t3 remain, in their first order, and t3 keeps its 4
    // rows.
    EXPECT_EQ(List([&](int& count) { return f.GetAllTableNames(count); }), (std::vector<std::string>{"t0", "t3"}));
    EXPECT_EQ(f.GetTable("b", "t3")->NumRows(), 4);
}

TEST_F(TblFileObjTest, LoadedTableArrayGrowsBy250) {
    TblFileObj f("many.odb", 2);
    for (int i = 0; i < 251; ++i) {
        f.WriteTable(SmallTable("t", 1, false), "b", ("t" + std::to_string(i)).c_str());
        // The capacity for loaded tables starts at 250 and becomes 500 at the 251st table.
        EXPECT_EQ(f.GetNumTablesAllocated(), i < 250 ? 250 : 500) << i;
    }
}

TEST_F(TblFileObjTest, CompactRewritesTheFileInPlace) {
    {
        TblFileObj f("c.odb", 2);
        for (int i = 0; i < 3; ++i) f.WriteTable(SmallTable("t", 20, true), "b", ("t" + std::to_string(i)).c_str());
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    // Three rounds replace t1 and close with Close(0, 0), giving a file that the compaction below
    // must shrink.
    for (int round = 0; round < 3; ++round) {
        TblFileObj f("c.odb", 3);
        f.WriteTable(SmallTable("t", 30 + round, true), "b", "t1");
        ASSERT_EQ(f.Close(0, 0), 0);
    }
    const auto grown = std::filesystem::file_size("c.odb");
    // Someone else's file of the obvious temporary name is left alone.
    WriteBytes("c.odb.tmp", {'k', 'e', 'e', 'p'});
    {
        TblFileObj f("c.odb", 3);
        // Close(0, 1) compacts: the file gets smaller, the existing c.odb.tmp keeps its bytes, and
        // no other file is left in the directory.
        ASSERT_EQ(f.Close(0, 1), 0);
    }
    EXPECT_LT(std::filesystem::file_size("c.odb"), grown);
    EXPECT_EQ(ReadBytes("c.odb.tmp"), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
    int leftovers = 0;
    for (auto& e : std::filesystem::directory_iterator("."))
        leftovers += e.path().filename() != "c.odb" && e.path().filename() != "c.odb.tmp";
    EXPECT_EQ(leftovers, 0);
    TblFileObj f("c.odb", 1);
    ASSERT_EQ(f.OpenStatus(), 0);
    // The last round wrote 32 rows for t1, t2 was never touched, and block b stays at index 0.
    EXPECT_EQ(f.GetTable("b", "t1")->NumRows(), 32);
    EXPECT_EQ(f.GetTable("b", "t2")->NumRows(), 20);
    EXPECT_EQ(f.GetBlockIndex("b"), 0);
}

TEST_F(TblFileObjTest, DamagedTableOfContentsAndTables) {
    {
        TblFileObj f("d.odb", 2);
        f.WriteTable(SmallTable("t", 4, true), "b", "t");
        f.WriteTable(SmallTable("u", 4, true), "b", "u");
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    // Opens the named copy with FileNavigator in update mode, applies one change and closes it;
    // the rest of the file stays as TblFileObj wrote it.
    auto rewrite = [](const char* name, auto&& change) {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile(name, 3), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        change(nav);
        ASSERT_EQ(nav.CloseFile(), 0);
    };
    std::filesystem::copy_file("d.odb", "toc.odb");
    rewrite("toc.odb", [](FileNavigator& nav) {
        const int n = nav.NumItems();
        const char* one[] = {"x"};
        int id;
        nav.UpdateStrings(one, 1, n - 6, id);  // names list shorter than the keys
    });
    TblFileObj bad("toc.odb", 1);
    // Both damaged tables of contents must be caught at open with FN_HEADER_INCONSISTENT.
    EXPECT_EQ(bad.OpenStatus(), FN_HEADER_INCONSISTENT);

    std::filesystem::copy_file("d.odb", "obj.odb");
    rewrite("obj.odb", [](FileNavigator& nav) {
        const int n = nav.NumItems();
        const int ids[] = {0, 100000};
        int id;
        nav.UpdateWords(ids, 2, n - 1, id);
    });
    TblFileObj bad2("obj.odb", 1);
    EXPECT_EQ(bad2.OpenStatus(), FN_HEADER_INCONSISTENT);

    // A file cut short loses its index and header consistency.
    const auto whole = ReadBytes("d.odb");
    WriteBytes("cut.odb", std::vector<unsigned char>(whole.begin(), whole.begin() + whole.size() / 2));
    TblFileObj cut("cut.odb", 1);
    // Any negative status passes, and no table can be read.
    EXPECT_LT(cut.OpenStatus(), 0);
    EXPECT_EQ(cut.GetTable("b", "t"), nullptr);

    std::filesystem::copy_file("d.odb", "tbl.odb");
    rewrite("tbl.odb", [](FileNavigator& nav) {
        int id;
        nav.UpdateWord(77, 4, id);  // column count of the first table
    });
    TblFileObj f("tbl.odb", 1);
    ASSERT_EQ(f.OpenStatus(), 0);
    int status = 0;
    // Only the damaged table fails, with TBL_TABLE_READ in status; the other table in the same
    // block still loads, and the call sets status back to 0.
    EXPECT_EQ(f.GetTable("b", "t", &status), nullptr);
    EXPECT_EQ(status, TBL_TABLE_READ);
    ASSERT_NE(f.GetTable("b", "u", &status), nullptr);
    EXPECT_EQ(status, 0);
}

TEST_F(TblFileObjTest, RandomDamageNeverCrashes) {
    {
        TblFileObj f("seed.odb", 2);
        for (int i = 0; i < 4; ++i)
            f.WriteTable(SmallTable("t", 40 + i, i % 2 == 0), i < 2 ? "b1" : "b2", ("t" + std::to_string(i)).c_str());
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    const auto good = ReadBytes("seed.odb");
    // Word 0 of the header is the index block, so the damaged words lie between block 1 and the
    // index.
    const size_t dataEnd = (WordAt(good, 0)) * size_t{BLKSIZE};
    uint32_t state = 2463534242u;
    // xorshift32 from a fixed seed repeats the same damage on every run.
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        // One to four words change per round, to 0, 1, all ones, the largest positive int, a
        // number under 64 or a random word.
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < flips; ++k) {
            // Mostly words of the data area, where counts and links live.
            const size_t pos = BLKSIZE + (next() % (dataEnd - BLKSIZE)) / 4 * 4;
            const uint32_t choices[] = {0, 1, 0xffffffffu, 0x7fffffffu, next() % 64, next()};
            PutWord(bytes, pos, choices[next() % 6]);
        }
        // Every 25th round also cuts the file to a random length.
        if (round % 25 == 24) bytes.resize(next() % bytes.size());
        WriteBytes("fuzz.odb", bytes);
        TblFileObj f("fuzz.odb", 1);
        // Files rejected at open are skipped; for the rest every directory key is tried, and each
        // table must either load or be refused without a crash.
        if (f.OpenStatus() != 0) continue;
        ++opened;
        const auto& data = f.TableDirectory().GetData();
        for (uint32_t p = 0; p < data.Count(); ++p) {
            int status = 0;
            ISTable* t = f.GetTableByKey(data[p].key, &status);
            if (t == nullptr) continue;
            // A table that reads back must be whole enough to use.
            for (int r = 0; r < t->NumRows(); ++r) {
                CifStringArray* row = t->GetRow(r);
                delete row;
            }
            for (int i = 0; i < t->NumIndices(); ++i) {
                CifStringArray* col = t->GetColumnInIndexOrder(0, t->IndexName(i));
                delete col;
            }
        }
    }
    // At least one damaged file must get past open, so that the table reads are reached.
    EXPECT_GT(opened, 0);
}

TEST_F(TblFileObjTest, ProcessDyingInUpdateModeLeavesTheOldFileReadable) {
    {
        TblFileObj f("crash.odb", 2);
        for (int i = 0; i < 3; ++i) f.WriteTable(SmallTable("t", 100, true), "b", ("t" + std::to_string(i)).c_str());
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    // The child ends through _exit, which runs no destructors, so its update-mode object is never
    // closed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // New tables reach the disk block by block; the process then dies
        // without closing, as in a crash.
        auto* f = new TblFileObj("crash.odb", 3);
        f->WriteTable(SmallTable("t", 3000, true), "b", "t1");
        for (int i = 0; i < 5; ++i) f->WriteTable(SmallTable("n", 2000, true), "b", ("n" + std::to_string(i)).c_str());
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The file must still open with exactly the three original tables of 100 rows, so none of the
    // child's work shows.
    ASSERT_TRUE(WIFEXITED(status));
    TblFileObj f("crash.odb", 1);
    ASSERT_EQ(f.OpenStatus(), 0);
    EXPECT_EQ(f.GetNumTables(), 3);
    for (int i = 0; i < 3; ++i) {
        ISTable* t = f.GetTable("b", ("t" + std::to_string(i)).c_str());
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->NumRows(), 100);
    }
}

// The tables listed per block follow adds, replacements and deletions, in
// memory and after the file is written and opened again.
TEST_F(TblFileObjTest, TablesOfABlockFollowAddsAndDeletes) {
    std::mt19937 rng(11);
    const std::vector<std::string> blocks = {"a", "b", "c", "d"};
    // reference: per block, the live names in the order they were added
    std::vector<std::vector<std::string>> want(blocks.size());
    // Compares each block's list with the reference; an ASSERT returns only from the lambda, so
    // the loop checks HasFatalFailure.
    auto expectLists = [&](TblFileObj& f) {
        for (size_t b = 0; b < blocks.size(); ++b)
            ASSERT_EQ(List([&](int& count) { return f.GetTableNames(blocks[b].c_str(), count); }), want[b])
                << blocks[b];
    };
    {
        TblFileObj f("lists.odb", 2);
        for (int step = 0; step < 300; ++step) {
            const size_t b = rng() % blocks.size();
            // With only twelve names per block, writes often replace an existing table and deletes
            // often miss.
            const std::string name = "t" + std::to_string(rng() % 12);
            auto& names = want[b];
            const auto at = std::find(names.begin(), names.end(), name);
            if (rng() % 3 == 0) {
                // Deleting a name the block does not hold gives -1 and changes nothing.
                EXPECT_EQ(f.DeleteTable(blocks[b].c_str(), name.c_str()), at == names.end() ? -1 : 0);
                if (at != names.end()) names.erase(at);
            } else {
                f.WriteTable(SmallTable(name.c_str(), 2, false), blocks[b].c_str(), name.c_str());
                // A replacement keeps the name at its first place in the list.
                if (at == names.end()) names.push_back(name);
            }
            expectLists(f);
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(f.Close(1, 0), 0);
    }
    // Reopened in update mode, the lists must match the reference before and after the deletions.
    TblFileObj back("lists.odb", 3);
    expectLists(back);
    // Deleting in update mode.
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (want[b].empty()) continue;
        EXPECT_EQ(back.DeleteTable(blocks[b].c_str(), want[b].front().c_str()), 0);
        want[b].erase(want[b].begin());
    }
    expectLists(back);
    // An unknown block gives null and sets count to 0, overwriting the -1.
    int count = -1;
    EXPECT_EQ(back.GetTableNames("nowhere", count), nullptr);
    EXPECT_EQ(count, 0);
}

// A file that cannot be opened or written says why.
TEST_F(TblFileObjTest, SystemErrorsAreKept) {
    std::filesystem::create_directory("folder");
    struct Case {
        const char* name;
        int mode;
        int error;
    };
    // A directory opened as a file gives EISDIR in both read and update modes; a missing file or
    // directory gives ENOENT.
    for (const Case& c : {Case{"missing.odb", 1, ENOENT}, Case{"folder", 1, EISDIR}, Case{"folder", 3, EISDIR},
                          Case{"no/such/dir.odb", 3, ENOENT}}) {
        TblFileObj f(c.name, c.mode);
        EXPECT_EQ(f.OpenStatus(), FN_OPEN_ERROR) << c.name;
        EXPECT_EQ(f.SystemError(), c.error) << c.name;
    }
    {
        TblFileObj f("no/such/dir.odb", 2);
        f.WriteTable(SmallTable("t", 3, true), "b", "t");
        // In mode 2 the bad path shows only at Close(1, 0), which reports FN_OPEN_ERROR and keeps
        // ENOENT.
        EXPECT_EQ(f.Close(1, 0), FN_OPEN_ERROR);
        EXPECT_EQ(f.SystemError(), ENOENT);
    }
    // A write cut short by the file-size limit, in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, writing past the three-block limit fails with EFBIG instead of
        // killing the child, which exits 0 only if Close reports a negative status with that
        // error.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 3 * BLKSIZE;
        setrlimit(RLIMIT_FSIZE, &limit);
        TblFileObj f("big.odb", 2);
        f.WriteTable(SmallTable("t", 5000, true), "b", "t");
        const int status = f.Close(1, 0);
        _exit(status < 0 && f.SystemError() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A table refused by WriteTable is the file object's to free, but one it
// already holds (handed out, then given back) or has refused before must
// not be freed a second time when the object goes.
TEST_F(TblFileObjTest, RefusedTablesAreFreedOnce) {
    {
        TblFileObj f("refused.odb", 2);
        ASSERT_GE(f.WriteTable(SmallTable("cell", 3, false), "B", "cell"), 0);
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    TblFileObj f("refused.odb", 1);
    ISTable* held = f.GetTable("B", "cell");
    ASSERT_NE(held, nullptr);
    // Handing back a table the object already holds is refused, and with an empty name it gives
    // TBL_NOT_FOUND; either way the object still returns the same pointer.
    EXPECT_EQ(f.WriteTable(held, "B", "cell"), TBL_WRITE_REFUSED);
    EXPECT_EQ(f.WriteTable(held, "B", ""), TBL_NOT_FOUND);
    EXPECT_EQ(f.GetTable("B", "cell"), held);
    ISTable* foreign = SmallTable("other", 2, false);
    EXPECT_EQ(f.WriteTable(foreign, "B", "other"), TBL_WRITE_REFUSED);
    // AddTable refuses the table that WriteTable already refused, so it is handed over twice but
    // must be freed once.
    EXPECT_EQ(f.AddTable(foreign, "B", "other", 1), TBL_WRITE_REFUSED);
}
