// The table file reads its directory's texts packed into one block per
// list; the records borrow them. Packed reading must give what GetStrings
// gives, for sound and damaged items alike, and a borrowing record must never
// free what it borrowed (the sanitizer build catches a wrong free).
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FileNavigatorTestSupport.h"
#include "table/FileNavigator.h"
#include "table/TableInfo.h"

using namespace tfile_test;

namespace {

class PackedStringsTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
};

// GetStrings' answer as a status and the texts (bytes past a zero dropped,
// as a C text ends there).
std::pair<int, std::vector<std::string>> Plain(FileNavigator& nav, int index) {
    int err = 0;
    unsigned n = 0;
    char** v = nav.GetStrings(index, n, err);
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i) {
        out.emplace_back(v[i]);
        std::free(v[i]);
    }
    std::free(v);
    return {err, out};
}

std::pair<int, std::vector<std::string>> Packed(FileNavigator& nav, int index) {
    std::vector<char> texts{'x'};
    std::vector<uint32_t> starts{7};
    const int err = nav.GetStringsPacked(index, texts, starts);
    std::vector<std::string> out;
    for (uint32_t s : starts) {
        EXPECT_LT(s, texts.size());
        out.emplace_back(texts.data() + s);
    }
    return {err, out};
}

}  // namespace

TEST_F(PackedStringsTest, SameTextsAndStatusesAsGetStrings) {
    std::mt19937 rng(5);
    std::vector<std::vector<std::string>> lists;
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("s.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        for (int i = 0; i < 200; ++i) {
            // Empty lists, empty texts, and long texts across block edges.
            std::vector<std::string> list(i % 9 == 0 ? 0 : rng() % 40 + 1);
            for (auto& t : list) t.assign(rng() % 4 == 0 ? 0 : rng() % (i % 7 == 0 ? 9000 : 30), static_cast<char>('a' + rng() % 26));
            std::vector<const char*> p;
            for (auto& t : list) p.push_back(t.c_str());
            ASSERT_EQ(nav.WriteStrings(p.data(), static_cast<unsigned>(p.size()), id), 0);
            lists.push_back(list);
        }
        ASSERT_EQ(nav.WriteWord(3, id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile("s.odb", 1), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    for (int i = 0; i < 200; ++i) {
        const auto plain = Plain(nav, i);
        EXPECT_EQ(plain.first, 0);
        EXPECT_EQ(plain.second, lists[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(Packed(nav, i), plain) << i;
    }
    // Not strings, out of range.
    for (int i : {200, 201, -1}) EXPECT_EQ(Packed(nav, i), Plain(nav, i)) << i;
}

TEST_F(PackedStringsTest, DamagedItemsGiveTheSameStatus) {
    {
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("d.odb", 2), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        int id;
        const char* texts[] = {"alpha", "be", "", "gamma"};
        for (int i = 0; i < 40; ++i) ASSERT_EQ(nav.WriteStrings(texts, 4, id), 0);
        ASSERT_EQ(nav.CloseFile(), 0);
    }
    const auto good = ReadBytes("d.odb");
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        // Item 0 lies at block 1, offset 0: count, four lengths, then texts.
        const size_t at = BLKSIZE + 4 * (rng() % 7);
        const uint32_t values[] = {0, 1, 3, 4, 5, 0x7fffffffu, 0xffffffffu, static_cast<uint32_t>(rng())};
        PutWord(bytes, at, values[rng() % 8]);
        WriteBytes("d.odb", bytes);
        FileNavigator nav;
        ASSERT_EQ(nav.OpenFile("d.odb", 1), 0);
        ASSERT_EQ(nav.ReadFileHeader(), 0);
        const auto plain = Plain(nav, 0);
        EXPECT_EQ(Packed(nav, 0), plain) << round;
    }
}

TEST(TableInfoBorrowed, BorrowedTextsAreNeverFreedAndCopiesOwnTheirs) {
    std::string key = "_0_atoms", name = "atoms", block = "0";
    std::vector<TableInfo> records(3);
    for (auto& r : records) r.BorrowTexts(key.data(), name.data(), block.data());
    records[0].objectId = 9;

    TableInfo copy(records[0]);  // owns
    EXPECT_STREQ(copy.key, "_0_atoms");
    EXPECT_NE(copy.key, key.data());
    EXPECT_EQ(copy.objectId, 9);

    TableInfo moved(std::move(records[1]));  // still borrows
    EXPECT_EQ(moved.key, key.data());
    EXPECT_EQ(records[1].key, nullptr);

    records[2].SetTableName("bonds");  // one text owned, two borrowed
    EXPECT_STREQ(records[2].tableName, "bonds");
    EXPECT_EQ(records[2].key, key.data());

    TableInfo assigned("x");
    assigned = records[2];  // copies own
    EXPECT_STREQ(assigned.tableName, "bonds");
    EXPECT_NE(assigned.blockId, block.data());

    TableInfo swapped("y");
    swapped = std::move(records[0]);  // swaps records and what each owns
    EXPECT_EQ(swapped.key, key.data());
    EXPECT_STREQ(records[0].key, "y");
    records[0] = swapped;
    EXPECT_STREQ(records[0].key, "_0_atoms");
    EXPECT_NE(records[0].key, key.data());
    EXPECT_TRUE(swapped == moved);
    EXPECT_FALSE(swapped < moved);
    EXPECT_TRUE(assigned == copy);
    // The borrowed texts are still whole: nobody wrote or freed them.
    EXPECT_EQ(key, "_0_atoms");
    EXPECT_EQ(name, "atoms");
    EXPECT_EQ(block, "0");
}
