// InsertAll must leave an index that answers every question as the same
// records inserted one by one do: positions, order, searches and cursor,
// and the same behaviour under whatever changes follow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/BTreeObj.h"

namespace {

// Ordered by value only; the tag tells equal records apart. Default
// constructible and movable, as InsertAll's one-pass build asks.
struct Rec {
    int value = 0;
    int tag = -1;
    int operator<(const Rec& o) const { return value < o.value ? 1 : 0; }
    int operator==(const Rec& o) const { return value == o.value ? 1 : 0; }
};

using Tree = BTreeObj<Rec>;

// Positions in order by walking the links; checks parents, exact heights
// and (when maxSkew >= 0) the balance of every node.
std::vector<int> Walk(const Tree& t, int maxSkew) {
    std::vector<int> order;
    const auto& nodes = t.GetNodes();
    std::function<int(int, int)> walk = [&](int n, int parent) -> int {
        if (n == -1) return 0;
        const auto& node = nodes[static_cast<uint32_t>(n)];
        EXPECT_EQ(node.dataIndex, n);
        EXPECT_EQ(node.parent, parent) << n;
        const int hl = walk(node.left, n);
        order.push_back(n);
        const int hr = walk(node.right, n);
        EXPECT_EQ(node.height, 1 + std::max(hl, hr)) << n;
        if (maxSkew >= 0) {
            EXPECT_LE(std::abs(hr - hl), maxSkew) << n;
        }
        return 1 + std::max(hl, hr);
    };
    walk(t.GetRoot(), -1);
    return order;
}

std::vector<std::pair<int, int>> Positions(const Tree& t) {
    std::vector<std::pair<int, int>> v;
    for (const Rec& r : t.GetData()) v.emplace_back(r.value, r.tag);
    return v;
}

// Same records, flags, order and cursor.
void ExpectSame(const Tree& bulk, const Tree& single) {
    EXPECT_EQ(Positions(bulk), Positions(single));
    ASSERT_EQ(bulk.GetDeletedFlags().Count(), single.GetDeletedFlags().Count());
    for (uint32_t p = 0; p < bulk.GetDeletedFlags().Count(); ++p)
        EXPECT_EQ(bulk.GetDeletedFlags()[p], single.GetDeletedFlags()[p]) << p;
    EXPECT_EQ(Walk(bulk, -1), Walk(single, -1));
    EXPECT_EQ(bulk.GetCurrentIndex(), single.GetCurrentIndex());
}

std::vector<Rec> RandomRecords(std::mt19937& rng, int n, int range) {
    std::vector<Rec> v;
    for (int i = 0; i < n; ++i) v.push_back(Rec{static_cast<int>(rng() % static_cast<uint32_t>(range)), i});
    return v;
}

}  // namespace

TEST(BTreeObjInsertAll, SameAnswersAsOneInsertPerRecord) {
    struct Case {
        int n;
        int range;  // small ranges give long runs of equal records
    };
    const Case cases[] = {{1, 5}, {2, 1}, {3, 2}, {7, 3}, {100, 5}, {1000, 1000000}, {1023, 40}, {4097, 7}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round, ++seed) {
            SCOPED_TRACE("n " + std::to_string(c.n) + " seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            std::vector<Rec> records = RandomRecords(rng, c.n, c.range);
            Tree single;
            for (const Rec& r : records) single.Insert(r);
            Tree bulk;
            std::vector<Rec> moved = records;
            bulk.InsertAll(moved);
            ExpectSame(bulk, single);
            Walk(bulk, 1);  // built balanced

            // Every value in range and a margin, found or missed alike.
            for (int v = -1; v <= std::min(c.range, 60) + 1; ++v) {
                const int at = single.Search(Rec{v, -1});
                EXPECT_EQ(bulk.Search(Rec{v, -1}), at) << v;
                EXPECT_EQ(bulk.GetCurrentIndex(), single.GetCurrentIndex()) << v;
            }
            for (const Rec& r : records) EXPECT_EQ(bulk.Search(r), single.Search(r));

            // Whatever follows behaves the same on both.
            for (int step = 0; step < 400 && !::testing::Test::HasFailure(); ++step) {
                const int op = static_cast<int>(rng() % 6);
                const Rec key{static_cast<int>(rng() % static_cast<uint32_t>(c.range)), 1000000 + step};
                if (op == 0) {
                    bulk.Insert(key);
                    single.Insert(key);
                } else if (op == 1) {
                    EXPECT_EQ(bulk.Search(key), single.Search(key));
                } else if (op == 2) {
                    EXPECT_EQ(bulk.GetNext(), single.GetNext());
                } else if (op == 3) {
                    EXPECT_EQ(bulk.GetPrevious(), single.GetPrevious());
                } else if (op == 4) {
                    bulk.DeleteCurrent();
                    single.DeleteCurrent();
                } else {
                    bulk.UpdateNode(key);
                    single.UpdateNode(key);
                }
                ASSERT_EQ(bulk.GetCurrentIndex(), single.GetCurrentIndex()) << "step " << step;
                EXPECT_EQ(Walk(bulk, -1), Walk(single, -1)) << "step " << step;
            }
        }
    }
}

TEST(BTreeObjInsertAll, FilledIndexTakesTheRecordsOneByOne) {
    std::mt19937 rng(77);
    std::vector<Rec> first = RandomRecords(rng, 50, 9), second = RandomRecords(rng, 60, 9);
    for (Rec& r : second) r.tag += 50;
    Tree single, bulk;
    for (const Rec& r : first) single.Insert(r), bulk.Insert(r);
    for (const Rec& r : second) single.Insert(r);
    bulk.InsertAll(second);
    ExpectSame(bulk, single);
    Walk(bulk, 1);
}

TEST(BTreeObjInsertAll, NothingToAddLeavesTheIndexAlone) {
    Tree t;
    std::vector<Rec> none;
    t.InsertAll(none);
    EXPECT_EQ(t.GetRoot(), -1);
    EXPECT_EQ(t.GetData().Count(), 0u);
    EXPECT_EQ(t.GetCurrentIndex(), -1);
}
