/*
 * Checks BTreeObj, a height-balanced search tree whose nodes sit in an array parallel to the
 * records, so a record's position is also its node index. Random runs replay inserts, searches,
 * cursor moves, deletions and re-keying against Model, a multimap reference. After every step,
 * CheckAgainst compares stored records, deletion flags, in-order positions, exact heights and
 * where the cursor sits. Fixed cases then pin the exact shapes left by rotations, the cursor's
 * move after a search miss or a deletion, and how positions are kept, never reused, and restarted
 * once the last live record goes or Clear runs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/BTreeObj.h"

namespace {

// A key ordered and compared by value only; the tag rides along.
struct Key {
    // In the differential runs the tag holds the record's insertion position, so CheckAgainst can
    // tell equal values apart and see that re-keying leaves a record in its own slot.
    int value = 0;
    int tag = -1;
    // Only value takes part, so records with different tags compare equal and their relative order
    // is left to the tree's rule for equal keys.
    int operator<(const Key& o) const { return value < o.value ? 1 : 0; }
    int operator==(const Key& o) const { return value == o.value ? 1 : 0; }
};

using Tree = BTreeObj<Key>;

Key K(int v, int tag = -1) {
    return Key{v, tag};
}

// Pre-order picture of the tree by value: "v(left,right)", "-" for a
// missing child when the other one exists.
std::string Shape(const Tree& t, int n) {
    if (n == -1) return "-";
    const auto& nodes = t.GetNodes();
    const auto& node = nodes[static_cast<uint32_t>(n)];
    std::string s = std::to_string(t.GetData()[static_cast<uint32_t>(n)].value);
    // A leaf prints its value alone, so "2(1,-)" means 2 has a left child and no right one.
    if (node.left != -1 || node.right != -1) {
        s += "(" + Shape(t, node.left) + "," + Shape(t, node.right) + ")";
    }
    return s;
}
std::string Shape(const Tree& t) {
    return Shape(t, t.GetRoot());
}

// Walks the tree from the root checking links, positions and exact heights;
// returns the positions in order. maxSkew bounds the height difference of
// the two subtrees of every node.
std::vector<int> CheckStructure(const Tree& t, int maxSkew) {
    std::vector<int> order;
    const auto& nodes = t.GetNodes();
    const auto& flags = t.GetDeletedFlags();
    std::function<int(int, int)> walk = [&](int n, int parent) -> int {
        if (n == -1) return 0;
        const auto& node = nodes[static_cast<uint32_t>(n)];
        // Nodes and records are parallel arrays: the node at index n must say it describes record
        // n.
        EXPECT_EQ(node.dataIndex, n);
        EXPECT_EQ(node.parent, parent) << "parent link of " << n;
        // A deleted record keeps its slot and its flag, but it must no longer be linked into the
        // tree.
        EXPECT_EQ(flags[static_cast<uint32_t>(n)], 0) << "deleted position " << n << " reachable";
        const int hl = walk(node.left, n);
        order.push_back(n);
        const int hr = walk(node.right, n);
        const int h = 1 + std::max(hl, hr);
        // Heights are recomputed bottom-up, with an empty child as 0 and a leaf as 1, so a height
        // left stale by a rotation fails here.
        EXPECT_EQ(node.height, h) << "height of " << n;
        EXPECT_LE(std::abs(hr - hl), maxSkew) << "balance of " << n;
        return h;
    };
    walk(t.GetRoot(), -1);
    return order;
}

// Reference: value -> position, equal values in insertion order.
class Model {
  public:
    using Map = std::multimap<int, int>;

    // Positions are handed out in insertion order, as the tree appends records, so the returned
    // position is the tag the caller stores.
    int Insert(int v) {
        const int pos = static_cast<int>(values_.size());
        map_.emplace(v, pos);  // goes after its equals
        values_.push_back(v);
        deleted_.push_back(0);
        return pos;
    }
    // Searches by position, not by key, because equal keys share one range; returns end() when the
    // position holds no live entry.
    Map::iterator Find(int pos) {
        for (auto it = map_.begin(); it != map_.end(); ++it)
            if (it->second == pos) return it;
        return map_.end();
    }
    void Erase(int pos) {
        map_.erase(Find(pos));
        deleted_[static_cast<size_t>(pos)] = 1;
        // Mirrors the tree, which drops every slot once its last live record is deleted, so
        // positions start again at 0.
        if (map_.empty()) {
            values_.clear();
            deleted_.clear();
        }
    }
    // The record keeps its position but moves to the end of its new key's equal run, which
    // UpdateNode must match for the in-order check to pass.
    void Rekey(int pos, int v) {
        map_.erase(Find(pos));
        map_.emplace(v, pos);
        values_[static_cast<size_t>(pos)] = v;
    }

    Map map_;
    std::vector<int> values_;
    std::vector<int> deleted_;
};

void CheckAgainst(const Tree& t, const Model& m, int maxSkew) {
    const auto& data = t.GetData();
    ASSERT_EQ(data.Count(), m.values_.size());
    ASSERT_EQ(t.GetDeletedFlags().Count(), m.values_.size());
    ASSERT_EQ(t.GetNodes().Count(), m.values_.size());
    // An empty model with a non-empty tree, or the reverse, fails here before the walk compares
    // orders.
    EXPECT_EQ(t.GetRoot() == -1, m.map_.empty());
    for (size_t p = 0; p < m.values_.size(); ++p) {
        EXPECT_EQ(data[static_cast<uint32_t>(p)].value, m.values_[p]) << "record at " << p;
        // Every record was stored with its position as tag, so a mismatch means a record changed
        // slots.
        EXPECT_EQ(data[static_cast<uint32_t>(p)].tag, static_cast<int>(p)) << "record at " << p;
        EXPECT_EQ(t.GetDeletedFlags()[static_cast<uint32_t>(p)], m.deleted_[p]) << "flag at " << p;
    }
    std::vector<int> expected;
    // The multimap's iteration order is the expected in-order sequence of positions, with equal
    // keys in insertion order.
    for (const auto& [v, pos] : m.map_) expected.push_back(pos);
    EXPECT_EQ(CheckStructure(t, maxSkew), expected);
    if (m.map_.empty()) {
        EXPECT_EQ(t.GetCurrentIndex(), -1);
    } else {
        const int c = t.GetCurrentIndex();
        ASSERT_GE(c, 0);
        ASSERT_LT(static_cast<size_t>(c), m.values_.size());
        EXPECT_EQ(m.deleted_[static_cast<size_t>(c)], 0) << "cursor on a deleted position";
    }
}

// Random operations on a tree and the reference model, checked after every
// step. Small key ranges make long runs of equal keys.
void RunDifferential(uint32_t seed, int steps, int keyRange, int insertWeight) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return static_cast<int>(rng() % n); };
    Tree t;
    Model m;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // op draws from insertWeight + 7 values: the first insertWeight mean insert, the seven
        // after them search, first, last, next, previous, delete and re-key; with weight 8,
        // inserts come 8 times in 15.
        const int op = pick(static_cast<uint32_t>(insertWeight + 7));
        const int key = pick(static_cast<uint32_t>(keyRange));
        // With an empty model every op becomes an insert, because the other branches need a live
        // cursor for Find.
        if (op < insertWeight || m.map_.empty()) {
            const int pos = static_cast<int>(m.values_.size());
            t.Insert(K(key, pos));
            m.Insert(key);
            // Insert leaves the cursor on the new record.
            EXPECT_EQ(t.GetCurrentIndex(), pos);
        } else if (op == insertWeight) {
            const int before = t.GetCurrentIndex();
            const int got = t.Search(K(key));
            // lower_bound finds the first of an equal run, which Search must return; on a miss it
            // finds the next larger key, where the cursor must land, and with no larger key the
            // cursor must stay where it was.
            auto lo = m.map_.lower_bound(key);
            if (lo != m.map_.end() && lo->first == key) {
                EXPECT_EQ(got, lo->second);
                EXPECT_EQ(t.GetCurrentIndex(), lo->second);
            } else {
                EXPECT_EQ(got, -1);
                EXPECT_EQ(t.GetCurrentIndex(), lo == m.map_.end() ? before : lo->second);
            }
        } else if (op == insertWeight + 1) {
            EXPECT_EQ(t.GetFirst(), m.map_.begin()->second);
            EXPECT_EQ(t.GetCurrentIndex(), m.map_.begin()->second);
        } else if (op == insertWeight + 2) {
            EXPECT_EQ(t.GetLast(), std::prev(m.map_.end())->second);
            EXPECT_EQ(t.GetCurrentIndex(), std::prev(m.map_.end())->second);
        } else if (op == insertWeight + 3) {
            const int c = t.GetCurrentIndex();
            auto next = std::next(m.Find(c));
            // At the end of the order GetNext returns -1 and leaves the cursor in place;
            // GetPrevious does the same at the start.
            if (next == m.map_.end()) {
                EXPECT_EQ(t.GetNext(), -1);
                EXPECT_EQ(t.GetCurrentIndex(), c);
            } else {
                EXPECT_EQ(t.GetNext(), 1);
                EXPECT_EQ(t.GetCurrentIndex(), next->second);
            }
        } else if (op == insertWeight + 4) {
            const int c = t.GetCurrentIndex();
            auto it = m.Find(c);
            if (it == m.map_.begin()) {
                EXPECT_EQ(t.GetPrevious(), -1);
                EXPECT_EQ(t.GetCurrentIndex(), c);
            } else {
                EXPECT_EQ(t.GetPrevious(), 1);
                EXPECT_EQ(t.GetCurrentIndex(), std::prev(it)->second);
            }
        } else if (op == insertWeight + 5) {
            const int c = t.GetCurrentIndex();
            auto it = m.Find(c);
            // After a deletion the cursor goes to the next record in order, else to the previous
            // one, else to -1 once the tree is empty.
            int expectCursor = -1;
            if (std::next(it) != m.map_.end()) {
                expectCursor = std::next(it)->second;
            } else if (it != m.map_.begin()) {
                expectCursor = std::prev(it)->second;
            }
            EXPECT_EQ(t.GetCurrent().value, m.values_[static_cast<size_t>(c)]);
            t.DeleteCurrent();
            m.Erase(c);
            EXPECT_EQ(t.GetCurrentIndex(), expectCursor);
        } else {
            const int c = t.GetCurrentIndex();
            // The tag stays c, so CheckAgainst still finds the re-keyed record in its own slot.
            t.UpdateNode(K(key, c));
            m.Rekey(c, key);
            EXPECT_EQ(t.GetCurrentIndex(), c);
        }
        // Deletion and re-keying rebalance at one place only, so the skew
        // is not bounded here; insertions alone are checked strictly below.
        CheckAgainst(t, m, INT_MAX);
        // Stops at the first failing step, so one fault does not flood the log with the mismatches
        // that follow from it.
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(BTreeObjDifferential, MixedOperationsManyDuplicates) {
    // Sixteen key values over 1500 steps give long runs of equal keys.
    for (uint32_t seed = 1; seed <= 12; ++seed) RunDifferential(seed, 1500, 16, 8);
}

TEST(BTreeObjDifferential, MixedOperationsWideKeys) {
    // A key range of 2^20 makes equal keys rare, so this run mostly covers distinct-key paths.
    for (uint32_t seed = 101; seed <= 108; ++seed) RunDifferential(seed, 1500, 1 << 20, 10);
}

TEST(BTreeObjDifferential, DeleteHeavyRunsEmptyRepeatedly) {
    // Inserts come 3 times in 10 draws, so deletions and re-keying weigh more here than in the
    // other runs.
    for (uint32_t seed = 201; seed <= 208; ++seed) RunDifferential(seed, 1500, 40, 3);
}

TEST(BTreeObjDifferential, InsertionsAloneStayStrictlyBalanced) {
    struct Order {
        const char* name;
        std::function<int(int)> key;
    };
    const Order orders[] = {
        {"ascending", [](int i) { return i; }},
        {"descending", [](int i) { return 100000 - i; }},
        {"all equal", [](int) { return 7; }},
        {"zigzag", [](int i) { return i % 2 ? i : 100000 - i; }},
        {"random", [](int i) { return static_cast<int>((i * 2654435761u) % 1000u); }},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        Tree t;
        Model m;
        for (int i = 0; i < 600; ++i) {
            t.Insert(K(o.key(i), i));
            m.Insert(o.key(i));
            // Balance is checked strictly, skew at most 1, on every 37th insert and again at the
            // end.
            if (i % 37 == 0) CheckAgainst(t, m, 1);
        }
        CheckAgainst(t, m, 1);
    }
}

TEST(BTreeObjShape, RotationsOnInsert) {
    struct Case {
        std::vector<int> keys;
        const char* shape;
    };
    const Case cases[] = {
        {{1}, "1"},
        {{1, 2, 3}, "2(1,3)"},  // single left rotation
        {{3, 2, 1}, "2(1,3)"},  // single right rotation
        {{3, 1, 2}, "2(1,3)"},  // left-right double rotation
        {{1, 3, 2}, "2(1,3)"},  // right-left double rotation
        {{1, 2, 3, 4, 5, 6, 7}, "4(2(1,3),6(5,7))"},
        {{5, 2, 8, 1, 3, 4}, "3(2(1,-),5(4,8))"},  // double rotation at the root
        {{5, 3, 8, 1, 4, 7, 9, 6}, "5(3(1,4),8(7(6,-),9))"},
    };
    for (const Case& c : cases) {
        Tree t;
        // For {5,2,8,1,3,4}, 4 goes right of 3, so 5's left side has height 3 against 1 on its
        // right while 2 leans right; the left-right double rotation then lifts 3 to the root.
        for (int k : c.keys) t.Insert(K(k));
        EXPECT_EQ(Shape(t), c.shape);
        CheckStructure(t, 1);
    }
}

// Three equal keys chain to the right as positions 0, 1 and 2; the right-right imbalance rotates
// left and puts position 1 at the root.
TEST(BTreeObjShape, EqualKeysGoRight) {
    Tree t;
    for (int i = 0; i < 3; ++i) t.Insert(K(5, i));
    EXPECT_EQ(t.GetRoot(), 1);
    EXPECT_EQ(t.GetNodes()[1].left, 0);
    EXPECT_EQ(t.GetNodes()[1].right, 2);
}

TEST(BTreeObjShape, Deletions) {
    struct Case {
        std::vector<int> keys;
        int remove;
        const char* shape;
        int cursorValue;
    };
    const Case cases[] = {
        // Equal grandchild heights take the single rotation.
        {{2, 1, 4, 3, 5}, 1, "4(2(-,3),5)", 2},
        // Predecessor is the left child and keeps its subtree.
        {{5, 3, 8, 1, 4, 7, 9, 6}, 8, "5(3(1,4),7(6,9))", 9},
        // Predecessor deeper down takes the root's place.
        {{5, 3, 8, 1, 4, 7, 9, 6}, 5, "4(3(1,-),8(7(6,-),9))", 6},
        // Root with one child.
        {{1, 2}, 1, "2", 2},
        // Largest record: the cursor goes back.
        {{1, 2, 3}, 3, "2(1,-)", 2},
        // Two children: rebalancing starts at the parent of the removed
        // node, above the predecessor, so 1 stays right-heavy by 2.
        {{5, 1, 6, 7, 2, 4, 3}, 2, "5(1(-,4(3,-)),6(-,7))", 3},
        // One rotation per call: the double rotation under 5 shortens its
        // left side and 5 is left right-heavy by 2.
        {{10, 9, 6, 5, 8, 7, 1, 2, 4, 3, 11, 12}, 1, "5(3(2,4),8(6(-,7),10(9,11(-,12))))", 2},
    };
    for (const Case& c : cases) {
        Tree t;
        for (int k : c.keys) t.Insert(K(k));
        ASSERT_GE(t.Search(K(c.remove)), 0);
        t.DeleteCurrent();
        EXPECT_EQ(Shape(t), c.shape) << "removing " << c.remove;
        // The cursor lands on the next larger value, or on the previous one when the largest
        // record was removed.
        EXPECT_EQ(t.GetCurrent().value, c.cursorValue) << "removing " << c.remove;
        // Skew 2 is allowed because deletion rebalances at one place only, as the last two cases
        // show.
        CheckStructure(t, 2);
    }
}

TEST(BTreeObjShape, UpdateNodeMovesThePositionNotTheRecord) {
    Tree t;
    for (int k = 1; k <= 5; ++k) t.Insert(K(k, k - 1));
    ASSERT_EQ(t.Search(K(1)), 0);
    // Inserting 1 to 5 gives 2(1,4(3,5)); re-keying position 0 unlinks 1, which makes 2 lean right
    // and rotates 4 up, then links 10 again after 5.
    t.UpdateNode(K(10, 0));
    EXPECT_EQ(Shape(t), "4(2(-,3),5(-,10))");
    EXPECT_EQ(t.GetCurrentIndex(), 0);
    EXPECT_EQ(t.GetData()[0].value, 10);
    EXPECT_EQ(t.GetDeletedFlags()[0], 0);
    EXPECT_EQ(t.GetLast(), 0);
    CheckStructure(t, 1);

    Tree one;
    one.Insert(K(3));
    // In a one-node tree the re-keyed record stays at position 0 and stays the root.
    one.UpdateNode(K(4));
    EXPECT_EQ(Shape(one), "4");
    EXPECT_EQ(one.GetCurrentIndex(), 0);
    EXPECT_EQ(one.GetRoot(), 0);
}

TEST(BTreeObjSearch, FirstOfEqualsAndMisses) {
    Tree t;
    t.Insert(K(1, 0));
    for (int i = 1; i <= 10; ++i) t.Insert(K(5, i));
    t.Insert(K(9, 11));

    std::vector<int> tags;
    ASSERT_EQ(t.GetFirst(), 0);
    do tags.push_back(t.GetCurrent().tag);
    while (t.GetNext() == 1);
    // Tags come back as 0 to 11 in order, so equal keys keep their insertion order during a walk.
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // Search returns the first of the equal run, position 1; once that record is deleted, the run
    // starts at position 2.
    EXPECT_EQ(t.Search(K(5)), 1);
    t.DeleteCurrent();
    EXPECT_EQ(t.Search(K(5)), 2);

    EXPECT_EQ(t.Search(K(7)), -1);
    EXPECT_EQ(t.GetCurrent().value, 9);  // the larger neighbour
    EXPECT_EQ(t.Search(K(3)), -1);
    EXPECT_EQ(t.GetCurrentIndex(), 2);  // first of the 5s
    ASSERT_EQ(t.Search(K(1)), 0);
    EXPECT_EQ(t.Search(K(100)), -1);
    EXPECT_EQ(t.GetCurrentIndex(), 0);  // unchanged
}

TEST(BTreeObjCursor, EndsOfTheOrder) {
    Tree t;
    for (int k : {4, 2, 6}) t.Insert(K(k));
    // The positions are 0 for 4, 1 for 2 and 2 for 6.
    EXPECT_EQ(t.GetLast(), 2);
    EXPECT_EQ(t.GetNext(), -1);
    EXPECT_EQ(t.GetCurrentIndex(), 2);
    EXPECT_EQ(t.GetFirst(), 1);
    EXPECT_EQ(t.GetPrevious(), -1);
    EXPECT_EQ(t.GetCurrentIndex(), 1);
    EXPECT_EQ(t.GetCurrentPtr(), &t.GetData()[1]);
}

TEST(BTreeObjCursor, EmptyIndexAnswersNone) {
    Tree t;
    EXPECT_EQ(t.GetRoot(), -1);
    EXPECT_EQ(t.GetFirst(), -1);
    EXPECT_EQ(t.GetLast(), -1);
    EXPECT_EQ(t.GetNext(), -1);
    EXPECT_EQ(t.GetPrevious(), -1);
    EXPECT_EQ(t.Search(K(1)), -1);
    EXPECT_EQ(t.GetCurrentPtr(), nullptr);
    // With no cursor, DeleteCurrent and UpdateNode must do nothing and add no records.
    t.DeleteCurrent();
    t.UpdateNode(K(3));
    EXPECT_EQ(t.GetData().Count(), 0u);
}

TEST(BTreeObjLifecycle, FirstInsertAndDeletingTheLastRecord) {
    Tree t;
    t.Insert(K(8));
    EXPECT_EQ(t.GetRoot(), 0);
    EXPECT_EQ(t.GetCurrentIndex(), 0);
    // A single node has height 1, with its empty children counted as 0.
    EXPECT_EQ(t.GetNodes()[0].height, 1);

    t.Insert(K(9));
    ASSERT_EQ(t.Search(K(8)), 0);
    t.DeleteCurrent();
    EXPECT_EQ(t.GetData().Count(), 2u);  // the slot stays
    EXPECT_EQ(t.GetData()[0].value, 8);
    EXPECT_EQ(t.GetDeletedFlags()[0], 1);
    t.Insert(K(1));
    EXPECT_EQ(t.GetCurrentIndex(), 2);  // no reuse of position 0

    ASSERT_EQ(t.Search(K(9)), 1);
    t.DeleteCurrent();
    ASSERT_EQ(t.Search(K(1)), 2);
    t.DeleteCurrent();  // the last live record: everything goes
    EXPECT_EQ(t.GetRoot(), -1);
    EXPECT_EQ(t.GetCurrentIndex(), -1);
    EXPECT_EQ(t.GetData().Count(), 0u);
    EXPECT_EQ(t.GetDeletedFlags().Count(), 0u);
    t.Insert(K(4));
    EXPECT_EQ(t.GetCurrentIndex(), 0);
}

TEST(BTreeObjLifecycle, ClearKeepsStorageAndRestartsPositions) {
    Tree t;
    for (int k = 0; k < 20; ++k) t.Insert(K(k));
    const uint32_t cap = t.GetData().Capacity();
    // Clear restarts positions at 0 but keeps the record array's capacity for reuse.
    t.Clear();
    EXPECT_EQ(t.GetRoot(), -1);
    EXPECT_EQ(t.GetCurrentIndex(), -1);
    EXPECT_EQ(t.GetData().Count(), 0u);
    EXPECT_EQ(t.GetData().Capacity(), cap);
    t.Insert(K(3));
    EXPECT_EQ(t.GetRoot(), 0);
}

TEST(BTreeObjLifecycle, CopiesAreIndependentAndMovesLeaveAnEmptyIndex) {
    Tree t;
    for (int k : {5, 1, 9, 3}) t.Insert(K(k));
    // The copy has its own records and nodes: deleting from it leaves t's search result and shape
    // unchanged.
    Tree copy(t);
    ASSERT_EQ(copy.Search(K(1)), 1);
    copy.DeleteCurrent();
    EXPECT_EQ(t.Search(K(1)), 1);
    EXPECT_EQ(Shape(t), "5(1(-,3),9)");

    // The move takes the nodes and leaves the source an empty index that accepts new inserts from
    // position 0.
    Tree moved(std::move(t));
    EXPECT_EQ(Shape(moved), "5(1(-,3),9)");
    EXPECT_EQ(t.GetRoot(), -1);  // NOLINT(bugprone-use-after-move)
    t.Insert(K(2));
    EXPECT_EQ(t.GetCurrentIndex(), 0);
    t = copy;
    EXPECT_EQ(Shape(t), Shape(copy));
}

TEST(BTreeObjLifecycle, StoredRecordsAreReachableByPosition) {
    Tree t;
    for (int k : {30, 10, 20}) t.Insert(K(k, k));
    ASSERT_EQ(t.Search(K(10)), 1);
    // Only the tag, which takes no part in ordering, is changed in place; the tree's order does
    // not depend on it.
    t.GetCurrentPtr()->tag = 99;  // carried data may change in place
    EXPECT_EQ(t.GetData()[1].tag, 99);
    EXPECT_EQ(t.GetCurrent().tag, 99);
}

}  // namespace
