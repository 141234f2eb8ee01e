/*
 * Keeps an ordered index of CifString keys as a height-balanced binary tree whose nodes sit in an
 * array of slots, linked by slot number through parent, left and right links, each with a stored
 * height. Keys compare exactly, or byte-wise case-folded up to the first zero byte when caseFlag
 * is 1. Insert links one new slot per key, while InsertAll and InsertAllNumbered build a whole
 * empty index in one pass. Deletion only unlinks a node, so slots never move and a slot stays tied
 * to the record it was made for. The cursor current is moved by GetFirst/GetNext and their
 * mirrors, Search and IsPresent, and is what DeleteCurrent and UpdateNode act on; heights that may
 * be wrong are listed in stale_ and repaired along their paths when exact heights are needed.
 */
#include "table/TblIndexObj.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string_view>
#include <unordered_map>

// Dumps one node's key, slot, links and height, one per line; the tree-wide Print calls it for
// each linked node in key order.
void TblIndexObj::NodeWithData::Print() const {
    std::cout << "data  = " << data.Text() << std::endl;
    std::cout << "   index  = " << index << std::endl;
    std::cout << "   parent = " << parent << std::endl;
    std::cout << "   left   = " << left << std::endl;
    std::cout << "   right  = " << right << std::endl;
    std::cout << "   height = " << height << std::endl;
}

TblIndexObj::TblIndexObj()
    : root(-1), current(-1), nodeCount(0), caseFlag(0), reserved1(0), reserved2(0),
      staleKnown_(false) {}

// Resets caseFlag to 0 along with the slots, cursor and stale bookkeeping, so a case-folded index
// must have its flag set again after a Clear.
void TblIndexObj::Clear() {
    nodes.Clear();
    root = -1;
    current = -1;
    nodeCount = 0;
    caseFlag = 0;
    reserved1 = 0;
    reserved2 = 0;
    stale_.clear();
    staleKnown_ = false;
}

namespace {

// tolower of every byte, taken once: the key comparison runs in the
// innermost loop of every descent.
struct LowerTable {
    // Indexed by byte value, so every unsigned char maps without a range check.
    unsigned char map[256];
    LowerTable() {
        for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(std::tolower(c) & 0xff);
    }
};

// The table is a function-local static, built on the first call and shared by every later one.
const unsigned char* Lower() {
    static const LowerTable table;
    return table.map;
}

}  // namespace

// Returns 1 only when a orders strictly before b, else 0, so equal keys give 0 both ways. With
// caseFlag 1: "Ab" against "aC" gives 1 ('b' before 'c'); "abc" against "AB" gives 0 because b
// ends first; "ab" against "ab\0z" gives 0, as both end at index 2 and bytes past a zero are never
// read.
int TblIndexObj::CompareKeys(const CifString& a, const CifString& b) const {
    if (caseFlag != 1) return a.Compare(b) < 0 ? 1 : 0;
    // Lower-cased copies cut at the first zero byte, compared unsigned with
    // a proper prefix first; done in place to spare two allocations.
    const unsigned char* lower = Lower();
    const unsigned char* ta = reinterpret_cast<const unsigned char*>(a.Text());
    const unsigned char* tb = reinterpret_cast<const unsigned char*>(b.Text());
    const uint32_t la = a.Length();
    const uint32_t lb = b.Length();
    for (uint32_t i = 0;; ++i) {
        const bool endA = i >= la || ta[i] == 0;
        const bool endB = i >= lb || tb[i] == 0;
        // When both end together the keys are equal and 0 is returned; only an a that ends first
        // is smaller.
        if (endA || endB) return (endA && !endB) ? 1 : 0;
        const unsigned char ca = lower[ta[i]];
        const unsigned char cb = lower[tb[i]];
        if (ca != cb) return ca < cb ? 1 : 0;
    }
}

// The height a node should have from its children's stored heights; it is right only if those
// children are.
int TblIndexObj::Computed(int slot) const {
    const NodeWithData& n = nodes[static_cast<uint32_t>(slot)];
    return 1 + std::max(H(n.left), H(n.right));
}

int TblIndexObj::Leftmost(int slot) const {
    while (nodes[static_cast<uint32_t>(slot)].left != -1) slot = nodes[static_cast<uint32_t>(slot)].left;
    return slot;
}

int TblIndexObj::Rightmost(int slot) const {
    while (nodes[static_cast<uint32_t>(slot)].right != -1) slot = nodes[static_cast<uint32_t>(slot)].right;
    return slot;
}

// In-order next: the leftmost node of the right subtree, else the first ancestor reached from its
// left side; climbing past the root gives -1.
int TblIndexObj::Successor(int slot) const {
    if (!Valid(slot)) return -1;
    const NodeWithData& n = nodes[static_cast<uint32_t>(slot)];
    if (n.right != -1) return Leftmost(n.right);
    int y = slot;
    int p = n.parent;
    while (p != -1 && nodes[static_cast<uint32_t>(p)].right == y) {
        y = p;
        p = nodes[static_cast<uint32_t>(p)].parent;
    }
    return p;
}

// Mirror of Successor: the rightmost node of the left subtree, else the first ancestor reached
// from its right side.
int TblIndexObj::Predecessor(int slot) const {
    if (!Valid(slot)) return -1;
    const NodeWithData& n = nodes[static_cast<uint32_t>(slot)];
    if (n.left != -1) return Rightmost(n.left);
    int y = slot;
    int p = n.parent;
    while (p != -1 && nodes[static_cast<uint32_t>(p)].left == y) {
        y = p;
        p = nodes[static_cast<uint32_t>(p)].parent;
    }
    return p;
}

// Both set the cursor; on an empty tree they return -1 and leave current as it was.
int TblIndexObj::GetFirst() {
    if (root == -1) return -1;
    current = Leftmost(root);
    return current;
}

int TblIndexObj::GetLast() {
    if (root == -1) return -1;
    current = Rightmost(root);
    return current;
}

int TblIndexObj::GetNext() {
    // An unlinked cursor has only stale links to follow.
    if (root == -1 || IsDeleted(current)) return -1;
    // At the end current stays put, which DeleteCurrent relies on to find that no successor
    // exists.
    const int s = Successor(current);
    if (s == -1) return -1;
    current = s;
    return s;
}

int TblIndexObj::GetPrevious() {
    if (root == -1 || IsDeleted(current)) return -1;
    const int p = Predecessor(current);
    if (p == -1) return -1;
    current = p;
    return p;
}

// A node counts as linked only if its parent still points back at it; Unlink leaves the removed
// node's own parent link in place, so that link alone cannot tell. Out-of-range slots count as
// deleted.
int TblIndexObj::IsDeleted(int slot) const {
    if (!Valid(slot)) return 1;
    if (slot == root) return 0;
    const int p = nodes[static_cast<uint32_t>(slot)].parent;
    if (!Valid(p)) return 1;
    const NodeWithData& pn = nodes[static_cast<uint32_t>(p)];
    return (pn.left != slot && pn.right != slot) ? 1 : 0;
}

// ---- height bookkeeping -------------------------------------------------

void TblIndexObj::MarkStale(int slot) {
    // A negative slot is ignored so callers can pass a missing parent (-1) as is; the linear
    // search keeps each slot listed once.
    if (slot < 0) return;
    if (std::find(stale_.begin(), stale_.end(), slot) == stale_.end()) stale_.push_back(slot);
}

void TblIndexObj::DropStale(int slot) {
    if (stale_.empty()) return;
    auto it = std::find(stale_.begin(), stale_.end(), slot);
    if (it != stale_.end()) stale_.erase(it);
}

// The stale list is trusted only once staleKnown_ is set. Until then, after construction or Clear,
// the first change scans every linked node and lists those whose stored height differs from its
// children's.
void TblIndexObj::EnsureStaleKnown() {
    if (staleKnown_) return;
    staleKnown_ = true;
    stale_.clear();
    if (!Valid(root)) return;
    // Every linked node whose stored height disagrees with its children.
    std::vector<int32_t> todo{root};
    // At most one pop per slot, so a cycle in the links cannot make the scan run forever.
    uint32_t guard = nodes.Count();
    while (!todo.empty() && guard-- > 0) {
        const int s = todo.back();
        todo.pop_back();
        const NodeWithData& n = nodes[static_cast<uint32_t>(s)];
        if (n.height != Computed(s)) stale_.push_back(s);
        if (Valid(n.left)) todo.push_back(n.left);
        if (Valid(n.right)) todo.push_back(n.right);
    }
}

// Sets each height from its children and clears its stale mark, walking from `from` to the root.
// It stops at the first node whose height was already right, since nothing above it changes
// because of that node.
void TblIndexObj::FixHeightsUp(int from) {
    int s = from;
    while (s != -1) {
        const int h = Computed(s);
        DropStale(s);
        NodeWithData& n = nodes[static_cast<uint32_t>(s)];
        if (h == n.height) break;
        n.height = h;
        s = n.parent;
    }
}

// Heights of the subtree under `top` made exact: only the paths from the
// remembered stale nodes inside it up to `top` can differ from their
// children, so recomputing those paths bottom-up gives what a full
// recursive pass would.
void TblIndexObj::RecomputeSubtree(int top) {
    if (top == -1 || stale_.empty()) return;
    std::vector<int32_t> inside;
    // Under the root the whole list is taken at once, sparing the ancestor walks below.
    if (top == root) inside.swap(stale_);  // every linked node is under the root
    for (auto it = stale_.begin(); it != stale_.end();) {
        int s = *it;
        uint32_t guard = nodes.Count();
        while (s != -1 && s != top && guard-- > 0) s = nodes[static_cast<uint32_t>(s)].parent;
        if (s == top) {
            inside.push_back(*it);
            it = stale_.erase(it);
        } else {
            ++it;
        }
    }
    // Each path is recomputed all the way to top, so an ancestor done before a deeper stale node
    // below it is done again when that node's path passes it.
    for (int32_t d : inside) {
        int s = d;
        uint32_t guard = nodes.Count();
        while (guard-- > 0) {
            nodes[static_cast<uint32_t>(s)].height = Computed(s);
            if (s == top) break;
            s = nodes[static_cast<uint32_t>(s)].parent;
        }
    }
}

void TblIndexObj::RecomputeAll() {
    RecomputeSubtree(root);
    // Also covers an empty tree, where RecomputeSubtree returns at once and would leave old marks
    // behind.
    stale_.clear();
}

// ---- structure ------------------------------------------------------------

void TblIndexObj::ReplaceChild(int parentSlot, int oldChild, int newChild) {
    // Parent -1 means oldChild was the root. Otherwise any oldChild that is not the left child
    // replaces the right link, so oldChild must be a child of parentSlot.
    if (parentSlot == -1) {
        root = newChild;
        return;
    }
    NodeWithData& p = nodes[static_cast<uint32_t>(parentSlot)];
    if (p.left == oldChild) {
        p.left = newChild;
    } else {
        p.right = newChild;
    }
}

// Lifts a's right child b into a's place; a becomes b's left child and takes b's old left subtree
// as its right. a must have a right child. Heights are only marked stale here, for the caller to
// recompute.
void TblIndexObj::RotateLeft(int a) {
    NodeWithData& na = nodes[static_cast<uint32_t>(a)];
    const int b = na.right;
    NodeWithData& nb = nodes[static_cast<uint32_t>(b)];
    const int p = na.parent;
    ReplaceChild(p, a, b);
    nb.parent = p;
    na.right = nb.left;
    if (nb.left != -1) nodes[static_cast<uint32_t>(nb.left)].parent = a;
    nb.left = a;
    na.parent = b;
    MarkStale(a);
    MarkStale(b);
}

// Mirror of RotateLeft: lifts a's left child, which must exist, into a's place.
void TblIndexObj::RotateRight(int a) {
    NodeWithData& na = nodes[static_cast<uint32_t>(a)];
    const int b = na.left;
    NodeWithData& nb = nodes[static_cast<uint32_t>(b)];
    const int p = na.parent;
    ReplaceChild(p, a, b);
    nb.parent = p;
    na.left = nb.right;
    if (nb.right != -1) nodes[static_cast<uint32_t>(nb.right)].parent = a;
    nb.right = a;
    na.parent = b;
    MarkStale(a);
    MarkStale(b);
}

// Repairs only the lowest node on the path from `from` upward whose children's heights differ by
// 2. It uses a double rotation when the heavy child leans the other way. Example: v has right
// height 3 and left 1, and its right child r has left height 2 and right 1, so r is rotated right
// and then v left.
void TblIndexObj::Rebalance(int from) {
    int v = from;
    int balance = 0;
    while (v != -1) {
        const NodeWithData& n = nodes[static_cast<uint32_t>(v)];
        balance = H(n.right) - H(n.left);
        if (balance == 2 || balance == -2) break;
        v = n.parent;
    }
    if (v == -1) return;
    const int vp = nodes[static_cast<uint32_t>(v)].parent;
    // p is the node just above the rotated part: v's old parent, or v itself when v was the root,
    // since after the rotation v sits under the new root and fixing up from it still reaches the
    // top.
    const int p = vp != -1 ? vp : v;
    if (balance == 2) {
        const int r = nodes[static_cast<uint32_t>(v)].right;
        const NodeWithData& nr = nodes[static_cast<uint32_t>(r)];
        if (H(nr.right) < H(nr.left)) {
            RotateRight(r);
            RotateLeft(v);
        } else {
            RotateLeft(v);
        }
    } else {
        const int l = nodes[static_cast<uint32_t>(v)].left;
        const NodeWithData& nl = nodes[static_cast<uint32_t>(l)];
        if (H(nl.left) < H(nl.right)) {
            RotateLeft(l);
            RotateRight(v);
        } else {
            RotateRight(v);
        }
    }
    // The rotations only marked nodes stale; these passes make heights below p exact before
    // FixHeightsUp carries any change up to the root.
    RecomputeSubtree(nodes[static_cast<uint32_t>(p)].left);
    RecomputeSubtree(nodes[static_cast<uint32_t>(p)].right);
    FixHeightsUp(p);
}

// Links slot a (key already set) as a new leaf: as the root of an empty
// tree, else below the last node of a descent that sends equal keys right.
void TblIndexObj::LinkLeaf(int a) {
    NodeWithData& na = nodes[static_cast<uint32_t>(a)];
    // index records the node's own slot.
    na.index = a;
    na.left = -1;
    na.right = -1;
    if (root == -1) {
        na.parent = -1;
        na.height = 1;
        root = a;
        return;
    }
    int x = root;
    int last = -1;
    while (x != -1) {
        last = x;
        const NodeWithData& nx = nodes[static_cast<uint32_t>(x)];
        // Equal keys go right, so a key inserted later sorts after equal ones already there.
        x = CompareKeys(na.data, nx.data) ? nx.left : nx.right;
    }
    NodeWithData& nl = nodes[static_cast<uint32_t>(last)];
    // The last comparison is repeated to choose which side of the final node the leaf hangs on.
    if (CompareKeys(na.data, nl.data)) {
        nl.left = a;
    } else {
        nl.right = a;
    }
    na.parent = last;
    // Height 0 is below the 1 a linked leaf gets (as the root case shows), so FixHeightsUp updates
    // it and goes on upward.
    na.height = 0;
    FixHeightsUp(a);
    Rebalance(last);
}

// Each key takes the next slot, numbered by the count of slots before it, and becomes the cursor.
// If the count reached INT32_MAX or the add fails, nothing changes.
void TblIndexObj::Insert(const CifString& key) {
    // The stale list must be known before links change, because the height repairs after the
    // rotations fix only the paths it lists.
    EnsureStaleKnown();
    NodeWithData n;
    n.data = key;
    const uint32_t slot = nodes.Count();
    if (slot >= static_cast<uint32_t>(INT32_MAX) || nodes.Add(n) == 0) return;
    ++nodeCount;
    current = static_cast<int>(slot);
    LinkLeaf(static_cast<int>(slot));
}

void TblIndexObj::InsertAll(const std::vector<CifString>& keys) {
    if (keys.empty()) return;
    // The one-pass build needs an index with no slots, exact comparison and counts that fit int32;
    // otherwise keys are inserted one by one. Example: keys "b","a","b" become texts "b","a" with
    // numbers 0,1,0, so both "b" slots share one text.
    if (root != -1 || nodes.Count() != 0 || caseFlag != 0 || keys.size() >= static_cast<size_t>(INT32_MAX)) {
        for (const CifString& key : keys) Insert(key);
        return;
    }
    // Each text numbered at its first sight.
    std::unordered_map<std::string_view, int32_t> text_of;
    std::vector<int32_t> numbers(keys.size());
    std::vector<CifString> texts;
    for (size_t i = 0; i < keys.size(); ++i) {
        // The views point into keys, which outlives the map.
        auto [it, added] = text_of.try_emplace(keys[i].View(), static_cast<int32_t>(texts.size()));
        if (added) texts.push_back(keys[i]);
        numbers[i] = it->second;
    }
    BuildBalanced(texts, numbers);
}

void TblIndexObj::InsertAllNumbered(const std::vector<CifString>& texts, const std::vector<int32_t>& numbers) {
    if (numbers.empty()) return;
    for (const int32_t number : numbers) {
        // One number out of range makes the whole call do nothing, before any slot is made.
        if (number < 0 || static_cast<size_t>(number) >= texts.size()) return;
    }
    if (root != -1 || nodes.Count() != 0 || caseFlag != 0 || numbers.size() >= static_cast<size_t>(INT32_MAX) ||
        texts.size() >= static_cast<size_t>(INT32_MAX)) {
        for (const int32_t number : numbers) Insert(texts[static_cast<size_t>(number)]);
        return;
    }
    BuildBalanced(texts, numbers);
}

void TblIndexObj::BuildBalanced(const std::vector<CifString>& texts, const std::vector<int32_t>& numbers) {
    // A case-folded index finds a key by a descent that depends on the
    // shape, so only exact indexes are built in one pass.
    const auto n = static_cast<int32_t>(numbers.size());
    // The texts put in key order; then the slots by their text's rank,
    // equal texts in slot order (a stable counting sort). Texts the
    // comparison holds equal though they differ (bytes past a zero, or the
    // same text under two numbers) share a rank.
    std::vector<int32_t> by_key(texts.size());
    for (size_t t = 0; t < by_key.size(); ++t) by_key[t] = static_cast<int32_t>(t);
    auto key_of = [&](int32_t t) -> const CifString& { return texts[static_cast<size_t>(t)]; };
    // Ties go by text number, which keeps the sort order strict and repeatable.
    std::sort(by_key.begin(), by_key.end(), [&](int32_t a, int32_t b) {
        if (CompareKeys(key_of(a), key_of(b)) != 0) return true;
        if (CompareKeys(key_of(b), key_of(a)) != 0) return false;
        return a < b;
    });
    std::vector<int32_t> rank(texts.size());
    int32_t ranks = 0;
    for (size_t r = 0; r < by_key.size(); ++r) {
        // The rank rises only where the previous text is strictly smaller, so texts the comparison
        // holds equal share a rank.
        if (r > 0 && CompareKeys(key_of(by_key[r - 1]), key_of(by_key[r])) != 0) ++ranks;
        rank[static_cast<size_t>(by_key[r])] = ranks;
    }
    ++ranks;
    std::vector<int32_t> start(static_cast<size_t>(ranks) + 1, 0);
    // Counting sort. For numbers 0,1,0 with ranks b=1 and a=0 the counts become starts 0,1,3 and
    // order is [1,0,2]: slot 1 ("a"), then slots 0 and 2.
    for (int32_t i = 0; i < n; ++i) ++start[static_cast<size_t>(rank[static_cast<size_t>(numbers[static_cast<size_t>(i)])]) + 1];
    for (size_t r = 0; r + 1 < start.size(); ++r) start[r + 1] += start[r];
    std::vector<int32_t> order(numbers.size());
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(start[static_cast<size_t>(rank[static_cast<size_t>(numbers[static_cast<size_t>(i)])])]++)] = i;

    // The nodes in their slots, then linked: the middle of each range of
    // the order roots that range.
    if (nodes.Grow(static_cast<uint32_t>(n)) == 0) {
        for (const int32_t number : numbers) Insert(texts[static_cast<size_t>(number)]);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        NodeWithData node;
        node.data = texts[static_cast<size_t>(numbers[static_cast<size_t>(i)])];
        // Slot i takes text numbers[i], keeping slot equal to the caller's position.
        node.index = i;
        nodes.Add(node);
    }
    struct Range {
        int32_t lo, hi, parent;
        bool left;
    };
    std::vector<Range> todo{{0, n - 1, -1, false}};
    std::vector<int32_t> made;  // in the order made: parents before children
    made.reserve(numbers.size());
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        // For n=5 the root is order[2]; range 0..1 is rooted by order[0] and range 3..4 by
        // order[3], so subtree sizes differ by at most one.
        const int32_t mid = r.lo + (r.hi - r.lo) / 2;
        const int32_t slot = order[static_cast<size_t>(mid)];
        nodes[static_cast<uint32_t>(slot)].parent = r.parent;
        if (r.parent == -1) {
            root = slot;
        } else if (r.left) {
            nodes[static_cast<uint32_t>(r.parent)].left = slot;
        } else {
            nodes[static_cast<uint32_t>(r.parent)].right = slot;
        }
        made.push_back(slot);
        if (r.lo <= mid - 1) todo.push_back({r.lo, mid - 1, slot, true});
        if (mid + 1 <= r.hi) todo.push_back({mid + 1, r.hi, slot, false});
    }
    // Reversed creation order visits children before parents, so each Computed reads final child
    // heights.
    for (auto it = made.rbegin(); it != made.rend(); ++it) nodes[static_cast<uint32_t>(*it)].height = Computed(*it);
    // The last huge page's room past the nodes goes back.
    nodes.ReleaseSpareRoom();
    // Heights are exact, so the stale list is known and empty; the cursor ends on the last slot,
    // as after a run of Inserts.
    nodeCount = n;
    current = n - 1;
    stale_.clear();
    staleKnown_ = true;
}

// Descends left while CompareKeys puts key first and stops on a node whose text Compare finds
// equal, else goes right. Then it walks back over predecessors with the same text, so the first of
// a run of duplicates is returned and becomes the cursor. On a miss it returns -1 with current on
// the last node where the descent turned left, or unchanged if it never did.
int TblIndexObj::Search(const CifString& key) {
    int x = root;
    int found = -1;
    while (x != -1) {
        const NodeWithData& n = nodes[static_cast<uint32_t>(x)];
        if (CompareKeys(key, n.data)) {
            current = x;
            x = n.left;
        } else if (key.Compare(n.data) == 0) {
            found = x;
            break;
        } else {
            x = n.right;
        }
    }
    if (found == -1) return -1;
    current = found;
    for (;;) {
        const int p = Predecessor(current);
        if (p == -1 || nodes[static_cast<uint32_t>(p)].data.Compare(key) != 0) break;
        current = p;
    }
    return current;
}

// The same descent as Search, moving the cursor the same way on the way down, but it neither walks
// back over duplicates nor sets the cursor to the found node.
int TblIndexObj::IsPresent(const CifString& key) {
    int x = root;
    while (x != -1) {
        const NodeWithData& n = nodes[static_cast<uint32_t>(x)];
        if (CompareKeys(key, n.data)) {
            current = x;
            x = n.left;
        } else if (key.Compare(n.data) == 0) {
            return 1;
        } else {
            x = n.right;
        }
    }
    return 0;
}

// Takes slot a out of the tree. Its slot, key and own links stay as they
// are (except the left link in one case below, as the stored shapes have it).
void TblIndexObj::Unlink(int a) {
    // A's own height no longer matters once it is out of the tree.
    DropStale(a);
    NodeWithData& na = nodes[static_cast<uint32_t>(a)];
    const int p = na.parent;
    int start;
    if (na.left == -1 && na.right == -1) {
        ReplaceChild(p, a, -1);
        start = p;
        MarkStale(p);
    } else if (na.left == -1 || na.right == -1) {
        const int c = na.left != -1 ? na.left : na.right;
        ReplaceChild(p, a, c);
        nodes[static_cast<uint32_t>(c)].parent = p;
        start = p != -1 ? p : c;
        MarkStale(p);
    } else {
        // Two children: the in-order predecessor takes a's place.
        const int s = Rightmost(na.left);
        NodeWithData& ns = nodes[static_cast<uint32_t>(s)];
        if (s == na.left) {
            na.left = ns.left;
        } else {
            const int sp = ns.parent;
            nodes[static_cast<uint32_t>(sp)].right = ns.left;
            if (ns.left != -1) nodes[static_cast<uint32_t>(ns.left)].parent = sp;
            ns.left = na.left;
            nodes[static_cast<uint32_t>(na.left)].parent = s;
            MarkStale(sp);
        }
        ns.right = na.right;
        nodes[static_cast<uint32_t>(na.right)].parent = s;
        ns.parent = p;
        ReplaceChild(p, a, s);
        start = p != -1 ? p : s;
        MarkStale(s);
    }
    // All stale paths are made exact first, because Rebalance reads heights to find the unbalanced
    // node.
    RecomputeAll();
    if (start != -1) Rebalance(start);
}

// The count drops first and the cursor moves to the successor, or the predecessor at the end,
// before unlinking, so it stays on a linked neighbour. Example: keys a,b,c with the cursor on c:
// GetNext leaves it on c, GetPrevious moves it to b, then c is unlinked.
void TblIndexObj::DeleteCurrent() {
    const int a = current;
    if (!Valid(a) || IsDeleted(a)) return;
    EnsureStaleKnown();
    --nodeCount;
    GetNext();
    if (current == a) GetPrevious();
    if (current == a) {
        // The last linked node: the tree is empty again, but the slots stay,
        // so later insertions keep slot = owner's record number.
        root = -1;
        current = -1;
        nodeCount = 0;
        stale_.clear();
        return;
    }
    Unlink(a);
}

// Re-keys the cursor's node by taking it out and linking it again as a leaf at its new place,
// keeping its slot. An already unlinked slot is simply linked again.
void TblIndexObj::UpdateNode(const CifString& key) {
    const int a = current;
    if (!Valid(a)) return;
    EnsureStaleKnown();
    if (IsDeleted(a)) {
        ++nodeCount;  // re-linking an unlinked node counts it again
    } else {
        Unlink(a);
    }
    nodes[static_cast<uint32_t>(a)].data = key;
    LinkLeaf(a);
    current = a;
}

// In-order dump; the guard allows one visit per slot plus one, so bad links cannot loop forever.
void TblIndexObj::Print() const {
    if (!Valid(root)) return;
    // In-order walk without recursion: deep trees must not exhaust the stack.
    std::vector<int32_t> stack;
    int x = root;
    uint32_t guard = nodes.Count() + 1;
    while ((x != -1 || !stack.empty()) && guard > 0) {
        while (x != -1) {
            stack.push_back(x);
            x = nodes[static_cast<uint32_t>(x)].left;
        }
        x = stack.back();
        stack.pop_back();
        nodes[static_cast<uint32_t>(x)].Print();
        --guard;
        x = nodes[static_cast<uint32_t>(x)].right;
    }
}

// Checks the counts, that every link (also of unlinked slots) is -1 or in range, and that one tree
// hangs from the root. Each child must be reached once and point back at its parent, with every
// height from 1 to the slot count. The linked total must equal nodeCount. Balance and key order
// are not checked here.
bool TblIndexObj::IsWellFormed() const {
    const uint32_t n = nodes.Count();
    if (nodeCount < 0 || static_cast<uint32_t>(nodeCount) > n) return false;
    if (current != -1 && !Valid(current)) return false;
    // Stale links of unlinked nodes must stay in range too.
    const auto inRange = [this](int32_t s) { return s == -1 || Valid(s); };
    for (const NodeWithData& nd : nodes) {
        if (!inRange(nd.parent) || !inRange(nd.left) || !inRange(nd.right)) return false;
    }
    if (root == -1) return nodeCount == 0;
    if (!Valid(root) || nodes[static_cast<uint32_t>(root)].parent != -1) return false;
    std::vector<bool> seen(n, false);
    std::vector<int32_t> todo{root};
    seen[static_cast<uint32_t>(root)] = true;
    int32_t linked = 0;
    while (!todo.empty()) {
        const int s = todo.back();
        todo.pop_back();
        ++linked;
        const NodeWithData& nd = nodes[static_cast<uint32_t>(s)];
        // Rebalancing trusts that a node with a height has children to rotate;
        // heights beyond the slot count would only overflow.
        if (nd.height < 1 || static_cast<uint32_t>(nd.height) > n) return false;
        for (int c : {nd.left, nd.right}) {
            if (c == -1) continue;
            // A slot reached twice means a cycle or a shared child.
            if (!Valid(c) || seen[static_cast<uint32_t>(c)]) return false;
            if (nodes[static_cast<uint32_t>(c)].parent != s) return false;
            seen[static_cast<uint32_t>(c)] = true;
            todo.push_back(c);
        }
        if (nd.left != -1 && nd.left == nd.right) return false;
    }
    return linked == nodeCount;
}

// Walks the linked nodes in order and fails if any key sorts strictly before the one preceding it;
// equal neighbours pass.
bool TblIndexObj::IsOrdered() const {
    if (!Valid(root)) return true;
    int prev = Leftmost(root);
    uint32_t guard = nodes.Count();
    for (int s = Successor(prev); s != -1 && guard-- > 0; s = Successor(s)) {
        if (CompareKeys(nodes[static_cast<uint32_t>(s)].data, nodes[static_cast<uint32_t>(prev)].data)) return false;
        prev = s;
    }
    return true;
}
