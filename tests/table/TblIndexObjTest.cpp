/*
 * Tests for TblIndexObj, a balanced binary tree whose nodes live in numbered slots: each Insert
 * takes the next slot, DeleteCurrent unlinks a node but keeps its slot, key and stale links, and a
 * cursor (Current) is moved by Insert, Search, SetCurrent, DeleteCurrent and the
 * GetFirst/GetNext/GetPrevious walk. Golden tests pin exact slot links and heights, because these
 * shapes are stored in table files. Behaviour tests cover duplicates, misses, case folding and
 * unlinked slots. LongWayTree then replays random Insert, DeleteCurrent, UpdateNode and Search
 * calls with plain whole-subtree height passes and must agree field for field. The last tests
 * check that InsertAll gives the walks a run of Inserts gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "table/TblIndexObj.h"

namespace {

// Expected links of one slot, with -1 standing for no node.
struct Shape {
    int slot, parent, left, right, height;
};

// Only the listed slots are checked; each slot's index field must equal its own slot number.
void ExpectShape(const TblIndexObj& t, int root, int current, int nodeCount,
                 const std::vector<Shape>& shapes) {
    EXPECT_EQ(t.Root(), root);
    EXPECT_EQ(t.Current(), current);
    EXPECT_EQ(t.NodeCount(), nodeCount);
    for (const Shape& s : shapes) {
        SCOPED_TRACE("slot " + std::to_string(s.slot));
        const auto& n = t.Node(s.slot);
        EXPECT_EQ(n.index, s.slot);
        EXPECT_EQ(n.parent, s.parent);
        EXPECT_EQ(n.left, s.left);
        EXPECT_EQ(n.right, s.right);
        EXPECT_EQ(n.height, s.height);
    }
}

// Walks from GetFirst by GetNext, so it leaves the cursor on the last node.
std::vector<std::string> InOrder(TblIndexObj& t) {
    std::vector<std::string> keys;
    for (int s = t.GetFirst(); s != -1; s = t.GetNext()) keys.emplace_back(t.Key(s).Text());
    return keys;
}

// Inserts in the given order, so slot i holds keys[i] and the cursor ends on the last slot.
TblIndexObj Sequence(const std::vector<std::string>& keys) {
    TblIndexObj t;
    for (const auto& k : keys) t.Insert(CifString(k.c_str()));
    return t;
}

}  // namespace

// ---- golden shapes: these are stored in table files as they are --------------

TEST(TblIndexObjShape, AscendingSevenGivesPerfectTree) {
    // Slots 0 to 6 hold "1" to "7"; the rotations leave slot 3 ("4") at the root with height 3,
    // and the cursor stays on slot 6, the last one inserted.
    TblIndexObj t = Sequence({"1", "2", "3", "4", "5", "6", "7"});
    ExpectShape(t, 3, 6, 7,
                {{3, -1, 1, 5, 3},
                 {1, 3, 0, 2, 2},
                 {5, 3, 4, 6, 2},
                 {0, 1, -1, -1, 1},
                 {2, 1, -1, -1, 1},
                 {4, 5, -1, -1, 1},
                 {6, 5, -1, -1, 1}});
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

// A double rotation at the root leaves the heights the rules give: the
// rotated-away right child keeps its old height, and the root counts it.
TEST(TblIndexObjShape, DoubleRotationAtRootKeepsStaleHeights) {
    // "3" goes right of "1" and "2" left of "3", which unbalances "1" by 2; the right rotation at
    // "3" and the left rotation at "1" bring slot 2 to the top.
    TblIndexObj t = Sequence({"1", "3", "2"});
    ExpectShape(t, 2, 2, 3, {{2, -1, 0, 1, 3}, {0, 2, -1, -1, 1}, {1, 2, -1, -1, 2}});
    // The next insertion below the stale node makes its height exact again.
    t.Insert(CifString("4"));
    // Slot 3 ("4") becomes the right child of slot 1 ("3"), which now really is of height 2; the
    // root does not change.
    ExpectShape(t, 2, 3, 4,
                {{2, -1, 0, 1, 3}, {0, 2, -1, -1, 1}, {1, 2, -1, 3, 2}, {3, 1, -1, -1, 1}});
}

TEST(TblIndexObjShape, DeleteRootTakesPredecessor) {
    TblIndexObj t = Sequence({"1", "2", "3", "4", "5", "6", "7"});
    // Slot 3 holds "4", which is the root here.
    t.SetCurrent(3);
    t.DeleteCurrent();
    // "3" (slot 2) replaces "4"; the cursor went to the successor "5".
    ExpectShape(t, 2, 4, 6,
                {{2, -1, 1, 5, 3}, {1, 2, 0, -1, 2}, {5, 2, 4, 6, 2}, {0, 1, -1, -1, 1}});
    // The unlinked slot keeps its key and its stale links.
    EXPECT_EQ(t.Slots(), 7u);
    // The key of the unlinked slot can still be read.
    EXPECT_STREQ(t.Key(3).Text(), "4");
    // Slot 3 still shows the parent, children and height it had as root before the delete.
    ExpectShape(t, 2, 4, 6, {{3, -1, 1, 5, 3}});
    EXPECT_EQ(t.IsDeleted(3), 1);
    EXPECT_EQ(t.IsDeleted(2), 0);
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"1", "2", "3", "5", "6", "7"}));
}

TEST(TblIndexObjShape, DeleteWhosePredecessorIsLeftChild) {
    TblIndexObj t = Sequence({"1", "2", "3", "4", "5", "6", "7"});
    // The predecessor of "2" is "1" in slot 0, its own left child, so slot 0 rises to take its
    // place and keeps "3" as its right child.
    t.SetCurrent(1);  // "2", children "1" and "3"
    t.DeleteCurrent();
    // The cursor moved to the successor "3" in slot 2, and six nodes stay linked.
    ExpectShape(t, 3, 2, 6, {{3, -1, 0, 5, 3}, {0, 3, -1, 2, 2}, {2, 0, -1, -1, 1}});
    // The removed node's left link was moved on to the predecessor's left.
    ExpectShape(t, 3, 2, 6, {{1, 3, -1, 2, 2}});
}

TEST(TblIndexObjShape, DeleteLeafRebalances) {
    // Slots 0 to 3 hold "2", "1", "3" and "4"; removing slot 1 leaves the root right-heavy by 2.
    TblIndexObj t = Sequence({"2", "1", "3", "4"});
    // 2 root; 1 left; 3 right with 4 right of it.
    t.SetCurrent(1);
    // The cursor moves to the successor of "1", which is "2" in slot 0.
    t.DeleteCurrent();
    // Left rotation at the root: 3 on top.
    ExpectShape(t, 2, 0, 3, {{2, -1, 0, 3, 2}, {0, 2, -1, -1, 1}, {3, 2, -1, -1, 1}});
}

TEST(TblIndexObjShape, UpdateNodeMovesKeyKeepsSlot) {
    TblIndexObj t = Sequence({"1", "2", "3", "4", "5", "6", "7"});
    t.SetCurrent(0);
    // Slot 0 changes from "1" to "9" and is relinked in place: no slot is added, and its key moves
    // to the end of the walk.
    t.UpdateNode(CifString("9"));
    EXPECT_EQ(t.Current(), 0);
    EXPECT_EQ(t.NodeCount(), 7);
    EXPECT_EQ(t.Slots(), 7u);
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "9"}));
    EXPECT_EQ(t.Search(CifString("9")), 0);
}

// ---- behaviour ------------------------------------------------------------------

TEST(TblIndexObj, DuplicatesFirstInOrderAndCursor) {
    // Slots 0 to 2 hold "b", "a", "b"; Search gives the first "b" in order, which is slot 0, and
    // the next step is the later duplicate in slot 2.
    TblIndexObj t = Sequence({"b", "a", "b"});
    EXPECT_EQ(t.Search(CifString("b")), 0);
    EXPECT_EQ(t.GetNext(), 2);
    // Walking past the end returns -1 but leaves the cursor on the last node, so GetPrevious can
    // walk back from there.
    EXPECT_EQ(t.GetNext(), -1);
    EXPECT_EQ(t.Current(), 2);
    EXPECT_EQ(t.GetPrevious(), 0);
    EXPECT_EQ(t.GetPrevious(), 1);
    // At the start the same happens: -1 comes back, and the cursor stays on slot 1 ("a").
    EXPECT_EQ(t.GetPrevious(), -1);
    EXPECT_EQ(t.Current(), 1);
}

TEST(TblIndexObj, MissLeavesCursorOnNextGreater) {
    TblIndexObj t = Sequence({"b", "d", "f"});
    // Clearing the cursor first means the check below sees only what Search leaves there.
    t.SetCurrent(-1);
    // On a miss, the cursor is left on the last node where the descent turned left, so "c" leaves
    // it on "d".
    EXPECT_EQ(t.Search(CifString("c")), -1);
    EXPECT_EQ(t.Current(), 1);  // "d"
    t.SetCurrent(-1);
    EXPECT_EQ(t.Search(CifString("z")), -1);
    EXPECT_EQ(t.Current(), -1);  // never turned left
    EXPECT_EQ(t.IsPresent(CifString("f")), 1);
    EXPECT_EQ(t.IsPresent(CifString("e")), 0);
}

TEST(TblIndexObj, CaseFlagOrdersFoldedMatchesExact) {
    TblIndexObj t;
    // With case sense 1, keys are ordered after folding, but Search still matches the exact text.
    t.SetCaseSense(1);
    t.Insert(CifString("ABC"));
    t.Insert(CifString("abc"));
    t.Insert(CifString("Abd"));
    // CompareKeys returns 1 only when the first key orders before the second; "ABC" and "abc" fold
    // equal, so the result is 0 either way.
    EXPECT_EQ(t.CompareKeys(CifString("ABC"), CifString("abc")), 0);
    EXPECT_EQ(t.CompareKeys(CifString("abc"), CifString("ABC")), 0);
    EXPECT_EQ(t.CompareKeys(CifString("abc"), CifString("ABD")), 1);
    // "abc" folds equal to "ABC", so it goes to the right and follows it in the walk.
    EXPECT_EQ(InOrder(t), (std::vector<std::string>{"ABC", "abc", "Abd"}));
    EXPECT_EQ(t.Search(CifString("abc")), 1);
    // "aBc" folds equal to both stored keys but matches neither exactly.
    EXPECT_EQ(t.Search(CifString("aBc")), -1);
    // Clear empties the slots and also resets the case flag to 0.
    t.Clear();
    EXPECT_EQ(t.GetCaseSense(), 0);
    EXPECT_EQ(t.Slots(), 0u);
}

// A prefix orders first, bytes compare as unsigned values, so a byte above 127 comes after "z",
// and uppercase "Z" comes before lowercase "a".
TEST(TblIndexObj, CompareKeysBytesUnsignedPrefixFirst) {
    TblIndexObj t;
    EXPECT_EQ(t.CompareKeys(CifString("abc"), CifString("abcd")), 1);
    EXPECT_EQ(t.CompareKeys(CifString("abcd"), CifString("abc")), 0);
    EXPECT_EQ(t.CompareKeys(CifString("Z"), CifString("a")), 1);
    EXPECT_EQ(t.CompareKeys(CifString("z"), CifString("\xc8")), 1);
}

TEST(TblIndexObj, EmptyTreeNavigation) {
    TblIndexObj t;
    EXPECT_EQ(t.GetFirst(), -1);
    EXPECT_EQ(t.GetLast(), -1);
    EXPECT_EQ(t.GetNext(), -1);
    EXPECT_EQ(t.Search(CifString("x")), -1);
}

// Unlinking the last linked node must not empty the node array: owners tie
// slots to their own records, so the next key still takes the next slot.
TEST(TblIndexObj, UnlinkingLastNodeKeepsSlots) {
    // Slots 0 and 1 hold "a" and "b"; after both are deleted, the next Insert takes slot 2, not
    // slot 0.
    TblIndexObj t = Sequence({"a", "b"});
    t.SetCurrent(0);
    t.DeleteCurrent();
    t.SetCurrent(1);
    t.DeleteCurrent();
    EXPECT_EQ(t.NodeCount(), 0);
    EXPECT_EQ(t.Root(), -1);
    EXPECT_EQ(t.Current(), -1);
    EXPECT_EQ(t.Slots(), 2u);
    EXPECT_EQ(t.IsDeleted(0), 1);
    EXPECT_EQ(t.IsDeleted(1), 1);
    t.Insert(CifString("c"));
    EXPECT_EQ(t.Current(), 2);
    EXPECT_EQ(t.Search(CifString("c")), 2);
    // "a" still sits in slot 0, but it is unlinked, so Search cannot find it.
    EXPECT_EQ(t.Search(CifString("a")), -1);
    EXPECT_TRUE(t.IsWellFormed());
}

TEST(TblIndexObj, CopyKeepsUnlinkedSlots) {
    // Slot 4 ("5") is unlinked before the copy, so the copy must carry both the slot and its key.
    TblIndexObj t = Sequence({"1", "2", "3", "4", "5"});
    t.SetCurrent(4);
    t.DeleteCurrent();
    TblIndexObj copy(t);
    EXPECT_EQ(copy.Slots(), 5u);
    EXPECT_EQ(InOrder(copy), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_STREQ(copy.Key(4).Text(), "5");
    // An unlinked slot as cursor has only stale links: no walk from it.
    copy.SetCurrent(4);
    // Both directions give -1 from the unlinked slot.
    EXPECT_EQ(copy.GetNext(), -1);
    EXPECT_EQ(copy.GetPrevious(), -1);
    EXPECT_EQ(copy.IsCurrentDeleted(), 1);
}

TEST(TblIndexObj, PrintListsLinkedNodesInOrder) {
    // "b" in slot 0 is the root, and "a" in slot 1 is its left child; Print lists them in order,
    // with each link and height on its own line.
    TblIndexObj t = Sequence({"b", "a"});
    testing::internal::CaptureStdout();
    t.Print();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "data  = a\n   index  = 1\n   parent = 0\n   left   = -1\n   right  = -1\n"
              "   height = 1\n"
              "data  = b\n   index  = 0\n   parent = -1\n   left   = 1\n   right  = -1\n"
              "   height = 2\n");
}

// ---- differential test against the balancing rules done the long way ----------

namespace {

// The rules exactly as written: whole-subtree height passes after every
// rotation and after every unlink. Slow, plain, and the yardstick for the
// logarithmic bookkeeping of TblIndexObj.
class LongWayTree {
public:
    // height is 0 only for a node that has just been linked, before FixUp gives it its real
    // height.
    struct N {
        std::string data;
        int parent, left, right, height;
    };
    // Indexed by slot, like TblIndexObj: nodes are appended and never removed, and -1 in root or
    // current means none.
    std::vector<N> nodes;
    int root = -1, current = -1, nodeCount = 0, caseFlag = 0;

    // Returns true when a orders before b; with caseFlag 1 both keys are lowercased byte by byte
    // before CifString::Compare.
    bool Less(const std::string& a, const std::string& b) const {
        if (caseFlag != 1) return CifString(a.c_str()).Compare(CifString(b.c_str())) < 0;
        std::string x = a, y = b;
        for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return CifString(x.c_str()).Compare(CifString(y.c_str())) < 0;
    }
    // An absent child counts as height 0, so a leaf gets height 1 from Calc.
    int H(int s) const { return s < 0 ? 0 : nodes[s].height; }
    int Calc(int s) const { return 1 + std::max(H(nodes[s].left), H(nodes[s].right)); }
    // Climbs from s, setting each height from its children, and stops at the first node whose
    // height does not change. For example, a new leaf goes from 0 to 1 and its parent from 1 to 2,
    // and the climb stops at a grandparent that is already right.
    void FixUp(int s) {
        while (s != -1) {
            int h = Calc(s);
            if (h == nodes[s].height) break;
            nodes[s].height = h;
            s = nodes[s].parent;
        }
    }
    // Post-order: both subtrees first, so that Calc reads heights that are already exact.
    void Recompute(int s) {
        if (s == -1) return;
        Recompute(nodes[s].right);
        Recompute(nodes[s].left);
        nodes[s].height = Calc(s);
    }
    // Points p's link from old to now, or makes now the root when old had no parent.
    void Replace(int p, int old, int now) {
        if (p == -1) {
            root = now;
        } else if (nodes[p].left == old) {
            nodes[p].left = now;
        } else {
            nodes[p].right = now;
        }
    }
    // The right child b takes a's place and b's left subtree becomes a's right; no height is
    // touched here, and Rebalance sets them afterwards.
    void RotL(int a) {
        int b = nodes[a].right, p = nodes[a].parent;
        Replace(p, a, b);
        nodes[b].parent = p;
        nodes[a].right = nodes[b].left;
        if (nodes[b].left != -1) nodes[nodes[b].left].parent = a;
        nodes[b].left = a;
        nodes[a].parent = b;
    }
    // Mirror of RotL: the left child rises, and its right subtree moves under a.
    void RotR(int a) {
        int b = nodes[a].left, p = nodes[a].parent;
        Replace(p, a, b);
        nodes[b].parent = p;
        nodes[a].left = nodes[b].right;
        if (nodes[b].right != -1) nodes[nodes[b].right].parent = a;
        nodes[b].right = a;
        nodes[a].parent = b;
    }
    // Climbs from v to the first node whose balance is +2 or -2, rotates there once (twice when
    // the child leans the other way), then recomputes both subtrees of p and runs FixUp from p.
    // When v is the root, p is v itself, which ends up below the new root; for the keys 1, 3, 2
    // this makes FixUp set "1" to height 1 and the new root to 3, while "3" keeps its height of 2.
    void Rebalance(int v) {
        int bal = 0;
        while (v != -1) {
            bal = H(nodes[v].right) - H(nodes[v].left);
            if (bal == 2 || bal == -2) break;
            v = nodes[v].parent;
        }
        if (v == -1) return;
        int p = nodes[v].parent != -1 ? nodes[v].parent : v;
        if (bal == 2) {
            int r = nodes[v].right;
            if (H(nodes[r].right) < H(nodes[r].left)) RotR(r);
            RotL(v);
        } else {
            int l = nodes[v].left;
            if (H(nodes[l].left) < H(nodes[l].right)) RotL(l);
            RotR(v);
        }
        Recompute(nodes[p].left);
        Recompute(nodes[p].right);
        FixUp(p);
    }
    // Descends from the root; keys that are not less go right, so a duplicate lands after its
    // equals in order. The leaf starts at height 0 so that FixUp raises it and its ancestors, and
    // balancing starts at its parent.
    void Link(int a) {
        nodes[a].left = nodes[a].right = -1;
        if (root == -1) {
            nodes[a].parent = -1;
            nodes[a].height = 1;
            root = a;
            return;
        }
        int x = root, last = -1;
        while (x != -1) {
            last = x;
            x = Less(nodes[a].data, nodes[x].data) ? nodes[x].left : nodes[x].right;
        }
        if (Less(nodes[a].data, nodes[last].data)) {
            nodes[last].left = a;
        } else {
            nodes[last].right = a;
        }
        nodes[a].parent = last;
        nodes[a].height = 0;
        FixUp(a);
        Rebalance(last);
    }
    // Appends a slot and makes it the cursor before linking it.
    void Insert(const std::string& k) {
        nodes.push_back({k, -1, -1, -1, 0});
        ++nodeCount;
        current = static_cast<int>(nodes.size()) - 1;
        Link(current);
    }
    int Leftmost(int s) const {
        while (nodes[s].left != -1) s = nodes[s].left;
        return s;
    }
    int Rightmost(int s) const {
        while (nodes[s].right != -1) s = nodes[s].right;
        return s;
    }
    // In-order successor: the leftmost node of the right subtree, otherwise the first ancestor
    // reached from a left child; it is -1 past the last node.
    int Next(int s) const {
        if (nodes[s].right != -1) return Leftmost(nodes[s].right);
        int p = nodes[s].parent;
        while (p != -1 && nodes[p].right == s) {
            s = p;
            p = nodes[p].parent;
        }
        return p;
    }
    // Mirror of Next; it is -1 before the first node.
    int Prev(int s) const {
        if (nodes[s].left != -1) return Rightmost(nodes[s].left);
        int p = nodes[s].parent;
        while (p != -1 && nodes[p].left == s) {
            s = p;
            p = nodes[p].parent;
        }
        return p;
    }
    // A leaf is simply cut off; a node with one child is replaced by that child; a node with two
    // children is replaced by its predecessor, the rightmost node of its left subtree. start is
    // where balancing begins: the removed node's parent, or the node that replaced the root. All
    // heights are recomputed from the root, and a's own fields are left as they were.
    void Unlink(int a) {
        N& na = nodes[a];
        int p = na.parent, start;
        if (na.left == -1 && na.right == -1) {
            Replace(p, a, -1);
            start = p;
        } else if (na.left == -1 || na.right == -1) {
            int c = na.left != -1 ? na.left : na.right;
            Replace(p, a, c);
            nodes[c].parent = p;
            start = p != -1 ? p : c;
        } else {
            int s = Rightmost(na.left);
            // When the predecessor is a's own left child, it keeps its left subtree, and a's left
            // link is overwritten with that subtree, which the unlinked slot then shows.
            if (s == na.left) {
                na.left = nodes[s].left;
            } else {
                // Otherwise the predecessor's parent takes the predecessor's left subtree as its
                // right child, and the predecessor adopts a's whole left subtree.
                int sp = nodes[s].parent;
                nodes[sp].right = nodes[s].left;
                if (nodes[s].left != -1) nodes[nodes[s].left].parent = sp;
                nodes[s].left = na.left;
                nodes[na.left].parent = s;
            }
            nodes[s].right = na.right;
            nodes[na.right].parent = s;
            nodes[s].parent = p;
            Replace(p, a, s);
            start = p != -1 ? p : s;
        }
        Recompute(root);
        if (start != -1) Rebalance(start);
    }
    // The cursor moves to the successor, or to the predecessor when there is none; when there is
    // neither, a was the only linked node, so root and cursor are cleared without any Unlink.
    void DeleteCurrent() {
        int a = current;
        --nodeCount;
        int n = Next(a);
        if (n == -1) n = Prev(a);
        if (n == -1) {
            root = current = -1;
            nodeCount = 0;
            return;
        }
        current = n;
        Unlink(a);
    }
    // The slot, its place in nodes and nodeCount all stay the same; only the key and the links
    // change.
    void UpdateNode(const std::string& k) {
        int a = current;
        Unlink(a);
        nodes[a].data = k;
        Link(a);
        current = a;
    }
    // Ordering uses Less, which may fold case, but a hit needs the exact text. On a miss the
    // cursor is left on the last node where the descent turned left; on a hit it steps back over
    // equal predecessors, so the first equal key in order is returned.
    int Search(const std::string& k) {
        int x = root, found = -1;
        while (x != -1) {
            if (Less(k, nodes[x].data)) {
                current = x;
                x = nodes[x].left;
            } else if (k == nodes[x].data) {
                found = x;
                break;
            } else {
                x = nodes[x].right;
            }
        }
        if (found == -1) return -1;
        current = found;
        for (int p = Prev(current); p != -1 && nodes[p].data == k; p = Prev(current)) current = p;
        return current;
    }
    // Slot numbers of the linked nodes in order, used to pick targets that are really in the tree.
    std::vector<int> Linked() const {
        std::vector<int> out;
        if (root == -1) return out;
        for (int s = Leftmost(root); s != -1; s = Next(s)) out.push_back(s);
        return out;
    }
};

// Every slot is compared, unlinked ones with their stale links included; data is compared as text.
void ExpectSame(const TblIndexObj& t, const LongWayTree& ref) {
    ASSERT_EQ(t.Root(), ref.root);
    ASSERT_EQ(t.Current(), ref.current);
    ASSERT_EQ(t.NodeCount(), ref.nodeCount);
    ASSERT_EQ(t.Slots(), ref.nodes.size());
    for (size_t s = 0; s < ref.nodes.size(); ++s) {
        const auto& a = t.Node(static_cast<int>(s));
        const auto& b = ref.nodes[s];
        ASSERT_EQ(std::string(a.data.Text()), b.data) << "slot " << s;
        ASSERT_EQ(a.index, static_cast<int>(s));
        ASSERT_EQ(a.parent, b.parent) << "slot " << s;
        ASSERT_EQ(a.left, b.left) << "slot " << s;
        ASSERT_EQ(a.right, b.right) << "slot " << s;
        ASSERT_EQ(a.height, b.height) << "slot " << s;
    }
}

// Keys are numbers below alphabet; with case folding, half of them get an "A" or "a" suffix,
// giving keys that are equal when folded but differ exactly. Operations 0 to 3 insert (as does any
// step with an empty tree), 4 and 5 delete, 6 to 8 update, and 9 searches.
void RunDifferential(unsigned seed, int caseFlag, int steps, int alphabet) {
    std::mt19937 rng(seed);
    TblIndexObj t;
    LongWayTree ref;
    t.SetCaseSense(caseFlag);
    ref.caseFlag = caseFlag;
    auto key = [&]() {
        std::string k = std::to_string(rng() % static_cast<unsigned>(alphabet));
        if (caseFlag == 1 && rng() % 2) k += (rng() % 2) ? "A" : "a";
        return k;
    };
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        // Read from the reference, which agreed with t after the previous step, so any slot picked
        // from it is linked in both trees.
        const std::vector<int> linked = ref.Linked();
        const unsigned op = rng() % 10;
        if (linked.empty() || op < 4) {
            const std::string k = key();
            t.Insert(CifString(k.c_str()));
            ref.Insert(k);
        } else if (op < 6) {
            const int s = linked[rng() % linked.size()];
            t.SetCurrent(s);
            ref.current = s;
            t.DeleteCurrent();
            ref.DeleteCurrent();
        } else if (op < 9) {
            const int s = linked[rng() % linked.size()];
            const std::string k = key();
            t.SetCurrent(s);
            ref.current = s;
            t.UpdateNode(CifString(k.c_str()));
            ref.UpdateNode(k);
        } else {
            const std::string k = key();
            ASSERT_EQ(t.Search(CifString(k.c_str())), ref.Search(k));
        }
        ExpectSame(t, ref);
        // ASSERTs inside ExpectSame end only that helper, so the loop must stop here itself.
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(t.IsWellFormed());
        ASSERT_TRUE(t.IsOrdered());
    }
}

}  // namespace

// 40 seeds of 400 steps, with 50 distinct keys and no case folding.
TEST(TblIndexObjDifferential, MatchesTheRulesDoneTheLongWay) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RunDifferential(seed, 0, 400, 50);
        if (HasFatalFailure()) return;
    }
}

TEST(TblIndexObjDifferential, ManyDuplicatesAndCaseFolding) {
    for (unsigned seed = 100; seed <= 130; ++seed) {
        // Six distinct keys give many duplicates; odd seeds run case-folded.
        RunDifferential(seed, seed % 2, 300, 6);
        if (HasFatalFailure()) return;
    }
}

// ---- InsertAll: one pass, the same index a run of Inserts gives -------------

namespace {

// Slots of the walk from GetFirst, and for every key the slots Search and
// GetNext visit while the key stays equal.
struct Walks {
    std::vector<int> in_order;
    std::vector<std::vector<int>> per_key;
};

// For each key, Search and then GetNext while the text stays exactly equal, giving the slots of
// that key in walk order.
Walks WalkAll(TblIndexObj& t, const std::vector<std::string>& keys) {
    Walks w;
    for (int s = t.GetFirst(); s != -1; s = t.GetNext()) w.in_order.push_back(s);
    for (const auto& k : keys) {
        std::vector<int> slots;
        for (int s = t.Search(CifString(k.c_str())); s >= 0 && k == t.Key(s).Text(); s = t.GetNext())
            slots.push_back(s);
        w.per_key.push_back(slots);
    }
    return w;
}

std::vector<CifString> Keys(const std::vector<std::string>& keys) {
    std::vector<CifString> out;
    for (const auto& k : keys) out.emplace_back(k.c_str());
    return out;
}

}  // namespace

TEST(TblIndexObjInsertAll, SameWalksAsInsertsInOrder) {
    std::mt19937 random(7);
    std::vector<std::string> many;
    // 3000 keys drawn from 40 values, so almost every key is a duplicate.
    for (int i = 0; i < 3000; ++i) many.push_back("K" + std::to_string(random() % 40));
    const std::vector<std::vector<std::string>> cases = {
        {"a"},
        {"b", "a", "b"},
        {"x", "x", "x", "x", "x"},
        {"g", "f", "e", "d", "c", "b", "a"},
        {"CA-C", "N-CA", "CA-C", "C-O", "", "N-CA", "C-N", "CA-C"},
        many,
    };
    for (const auto& keys : cases) {
        SCOPED_TRACE(std::to_string(keys.size()) + " keys from " + keys.front());
        TblIndexObj one_by_one = Sequence(keys);
        TblIndexObj bulk;
        bulk.InsertAll(Keys(keys));
        EXPECT_TRUE(bulk.IsWellFormed());
        EXPECT_TRUE(bulk.IsOrdered());
        EXPECT_EQ(bulk.NodeCount(), static_cast<int>(keys.size()));
        EXPECT_EQ(bulk.Current(), one_by_one.Current());
        // InsertAll must put key i into slot i, as a run of Inserts does.
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(bulk.Key(static_cast<int>(i)).Text(), keys[i]);
        // The walk is the keys sorted, equal keys in slot order.
        std::vector<int> expected(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) expected[i] = static_cast<int>(i);
        // The test expects the index to order these keys as std::string's < does.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        const Walks got = WalkAll(bulk, keys);
        EXPECT_EQ(got.in_order, expected);
        const Walks want = WalkAll(one_by_one, keys);
        EXPECT_EQ(got.in_order, want.in_order);
        EXPECT_EQ(got.per_key, want.per_key);
        EXPECT_EQ(bulk.Search(CifString("absent")), -1);
        // Later Inserts keep the order.
        bulk.Insert(CifString(keys.front().c_str()));
        one_by_one.Insert(CifString(keys.front().c_str()));
        EXPECT_TRUE(bulk.IsWellFormed());
        EXPECT_EQ(WalkAll(bulk, keys).per_key, WalkAll(one_by_one, keys).per_key);
    }
}

TEST(TblIndexObjInsertAll, FilledOrFoldedIndexTakesKeysOneByOne) {
    const std::vector<std::string> keys = {"abc", "ABC", "b", "Abc", "abc"};
    // The index already holds "b" and "a", so InsertAll must continue from slot 2, just as further
    // Inserts would.
    TblIndexObj filled = Sequence({"b", "a"});
    filled.InsertAll(Keys(keys));
    std::vector<std::string> all = {"b", "a"};
    all.insert(all.end(), keys.begin(), keys.end());
    TblIndexObj expected = Sequence(all);
    EXPECT_EQ(WalkAll(filled, all).per_key, WalkAll(expected, all).per_key);
    EXPECT_EQ(InOrder(filled), InOrder(expected));

    // Folded keys: the same shape as Inserts, node by node.
    TblIndexObj folded;
    // Folded keys "abc", "ABC" and "Abc" are equal for ordering but differ exactly.
    folded.SetCaseSense(1);
    folded.InsertAll(Keys(keys));
    TblIndexObj folded_one;
    folded_one.SetCaseSense(1);
    for (const auto& k : keys) folded_one.Insert(CifString(k.c_str()));
    EXPECT_EQ(folded.Root(), folded_one.Root());
    for (int s = 0; s < static_cast<int>(keys.size()); ++s) {
        EXPECT_EQ(folded.Node(s).left, folded_one.Node(s).left);
        EXPECT_EQ(folded.Node(s).right, folded_one.Node(s).right);
        EXPECT_EQ(folded.Node(s).height, folded_one.Node(s).height);
    }
    EXPECT_EQ(WalkAll(folded, keys).per_key, WalkAll(folded_one, keys).per_key);

    TblIndexObj empty;
    // An empty InsertAll leaves no root and no slot.
    empty.InsertAll({});
    EXPECT_EQ(empty.Root(), -1);
    EXPECT_EQ(empty.Slots(), 0u);
}
