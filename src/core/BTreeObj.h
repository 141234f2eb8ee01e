// Ordered index over records of type T: the records stay in insertion order
// in one array (a record's position never changes while it exists) and a
// height-balanced binary tree is threaded through them in a parallel array of
// nodes that link by position, so growing the arrays never breaks a link.
// Duplicates are allowed; equal records keep their insertion order and a
// search lands on the first of them. Deleting marks the position deleted and
// unlinks its node; the slot stays until Clear.
//
// Each change makes at most one single or double rotation, at the first node
// above the change whose sides differ in height by exactly 2. That keeps
// insertions balanced; after deletions and re-keyings the tree may stay out
// of strict balance. Stored heights are always exact.
//
// T needs copy construction, assignment, and operator< and operator== (either
// returning int or bool).
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/CifArray.h"
#include "core/PCifArray.h"

template <class T>
class BTreeObj {
  public:
    struct Node {
        int dataIndex;  // always the node's own position
        int parent;
        int left;
        int right;
        int height;  // a leaf is 1, a missing child counts 0
    };

    BTreeObj() = default;
    BTreeObj(const BTreeObj&) = default;
    BTreeObj& operator=(const BTreeObj&) = default;
    BTreeObj(BTreeObj&& other) noexcept
        : data(std::move(other.data)),
          deleted(std::move(other.deleted)),
          nodes(std::move(other.nodes)),
          root(std::exchange(other.root, -1)),
          current(std::exchange(other.current, -1)) {}
    BTreeObj& operator=(BTreeObj&& other) noexcept {
        if (this != &other) {
            data = std::move(other.data);
            deleted = std::move(other.deleted);
            nodes = std::move(other.nodes);
            root = std::exchange(other.root, -1);
            current = std::exchange(other.current, -1);
        }
        return *this;
    }
    // Members go in reverse order: nodes, deleted flags, then the records.
    ~BTreeObj() = default;

    // Empties the index; positions restart at 0. The storage stays.
    void Clear() {
        root = current = -1;
        data.Clear();
        deleted.Clear();
        nodes.Clear();
    }

    // Adds a copy of key as a new position after any equal records; the
    // cursor moves to it.
    void Insert(const T& key) {
        if (root == -1) {
            const int p = AppendSlot(key, -1, 1);
            if (p >= 0) root = current = p;
            return;
        }
        int n = root;
        bool goLeft = false;
        for (;;) {
            goLeft = static_cast<bool>(key < data[n]);
            const int next = goLeft ? N(n).left : N(n).right;
            if (next == -1) break;
            n = next;
        }
        const int p = AppendSlot(key, n, 0);
        if (p < 0) return;
        current = p;
        (goLeft ? N(n).left : N(n).right) = p;
        FixHeights(p);
        Rebalance(n);
    }

    // Adds every record of `keys` (moved out) as one Insert per record in
    // turn would: the same positions, the same order, equal records in
    // position order, the cursor on the last one. See InsertEach.
    template <class Vector>
    void InsertAll(Vector& keys) {
        InsertEach(keys.size(), [&keys](size_t i, T& record) { record = std::move(keys[i]); });
    }

    // InsertAll of `count` records that fill(i, record) makes in place,
    // from a default record. An empty index is built in one pass as a
    // balanced tree (T must be default-constructible and move-assignable);
    // otherwise the records go in one by one.
    template <class Fill>
    void InsertEach(size_t count, Fill fill) {
        if (count == 0) return;
        if (root != -1 || data.Count() != 0 || count >= static_cast<size_t>(INT32_MAX) ||
            !Reserve(static_cast<uint32_t>(count))) {
            for (size_t i = 0; i < count; ++i) {
                T record{};
                fill(i, record);
                Insert(record);
            }
            return;
        }
        const int n = static_cast<int>(count);
        for (int p = 0; p < n; ++p) {
            // The storage is reserved, so no record moves while they are added.
            if (AppendSlot(T(), -1, 1) != p) {
                for (size_t i = static_cast<size_t>(p); i < count; ++i) {
                    T record{};
                    fill(i, record);
                    Insert(record);
                }
                return;
            }
            fill(static_cast<size_t>(p), data[static_cast<uint32_t>(p)]);
        }
        std::vector<int> order(count);
        for (int p = 0; p < n; ++p) order[static_cast<size_t>(p)] = p;
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return static_cast<bool>(data[static_cast<uint32_t>(a)] < data[static_cast<uint32_t>(b)]);
        });
        root = Link(order, 0, n, -1);
        current = n - 1;
    }

    // Room for n records in all, so that inserting up to n grows nothing.
    bool Reserve(uint32_t n) {
        if (data.Capacity() < n && data.Grow(n - data.Capacity()) == 0) return false;
        if (deleted.Capacity() < n && deleted.Grow(n - deleted.Capacity()) == 0) return false;
        if (nodes.Capacity() < n && nodes.Grow(n - nodes.Capacity()) == 0) return false;
        return true;
    }

    // Position of the first record in order that equals key, with the cursor
    // on it; -1 when none does (the cursor is then on the smallest record
    // greater than key, or unchanged when there is none).
    int Search(const T& key) {
        int n = root;
        while (n != -1) {
            if (key < data[n]) {
                current = n;
                n = N(n).left;
            } else if (key == data[n]) {
                break;
            } else {
                n = N(n).right;
            }
        }
        if (n == -1) return -1;
        current = n;
        while (GetPrevious() == 1) {
            if (data[current] == data[n]) {
                n = current;
            } else {
                GetNext();
                break;
            }
        }
        current = n;
        return n;
    }

    int GetRoot() const { return root; }

    int GetFirst() {
        if (root == -1) return -1;
        current = Leftmost(root);
        return current;
    }

    int GetLast() {
        if (root == -1) return -1;
        current = Rightmost(root);
        return current;
    }

    // 1 with the cursor on the in-order successor; -1 and no move at the end.
    int GetNext() {
        if (current == -1 || current == Rightmost(root)) return -1;
        int next;
        if (N(current).right != -1) {
            next = Leftmost(N(current).right);
        } else {
            int c = current;
            next = N(c).parent;
            while (next != -1 && N(next).left != c) {
                c = next;
                next = N(c).parent;
            }
            if (next == -1) return -1;
        }
        current = next;
        return 1;
    }

    int GetPrevious() {
        if (current == -1 || current == Leftmost(root)) return -1;
        int prev;
        if (N(current).left != -1) {
            prev = Rightmost(N(current).left);
        } else {
            int c = current;
            prev = N(c).parent;
            while (prev != -1 && N(prev).right != c) {
                c = prev;
                prev = N(c).parent;
            }
            if (prev == -1) return -1;
        }
        current = prev;
        return 1;
    }

    // A copy of the record under the cursor (a default record when there is none).
    T GetCurrent() const { return current >= 0 ? data[current] : T(); }

    // The stored record under the cursor; valid until the records grow or
    // are cleared. Null when there is no cursor.
    T* GetCurrentPtr() { return current >= 0 ? &data[current] : nullptr; }

    int GetCurrentIndex() const { return current; }

    // Every record by position, deleted ones included.
    const ReVarCifArray<T>& GetData() const { return data; }
    ReVarCifArray<T>& GetData() { return data; }
    const ReVarPCifArray<int>& GetDeletedFlags() const { return deleted; }
    const ReVarCifArray<Node>& GetNodes() const { return nodes; }

    // Marks the record under the cursor deleted and unlinks it; the cursor
    // goes to its successor, or its predecessor when it was the largest.
    // Deleting the last live record clears the index.
    void DeleteCurrent() {
        if (current == -1) return;
        const int p = current;
        deleted[p] = 1;
        GetNext();
        if (current == p) GetPrevious();
        if (current == p) {
            Clear();
            return;
        }
        int changed = -1;
        const int s = Unlink(p, changed);
        RecomputeHeights(changed);
        Rebalance(s);
    }

    // Gives the record under the cursor a new key: its position stays and
    // its node moves to the new key's place (after its equals).
    void UpdateNode(const T& key) {
        if (current == -1) return;
        const int p = current;
        int changed = -1;
        const int s = Unlink(p, changed);
        RecomputeHeights(changed);
        Rebalance(s);
        current = p;
        if (root == -1) {
            root = p;
            data[p] = key;
            N(p) = Node{p, -1, -1, -1, 1};
            return;
        }
        int n = root;
        bool goLeft = false;
        for (;;) {
            goLeft = static_cast<bool>(key < data[n]);
            const int next = goLeft ? N(n).left : N(n).right;
            if (next == -1) break;
            n = next;
        }
        (goLeft ? N(n).left : N(n).right) = p;
        data[p] = key;
        N(p) = Node{p, n, -1, -1, 0};
        FixHeights(p);
        Rebalance(n);
    }

  private:
    Node& N(int n) { return nodes[static_cast<uint32_t>(n)]; }
    const Node& N(int n) const { return nodes[static_cast<uint32_t>(n)]; }
    int H(int n) const { return n == -1 ? 0 : N(n).height; }

    // Appends the record, its flag and its node together; a failed growth
    // takes back whatever was added and answers -1.
    int AppendSlot(const T& key, int parent, int height) {
        const int p = static_cast<int>(nodes.Count());
        if (data.Add(key) == 0) return -1;
        if (deleted.Add(0) == 0) {
            data.DeleteLast(1);
            return -1;
        }
        if (nodes.Add(Node{static_cast<int>(data.Count()) - 1, parent, -1, -1, height}) == 0) {
            data.DeleteLast(1);
            deleted.DeleteLast(1);
            return -1;
        }
        return p;
    }

    // Roots order[lo, hi) at its middle under `parent`; the subtree's root.
    int Link(const std::vector<int>& order, int lo, int hi, int parent) {
        if (lo >= hi) return -1;
        const int mid = lo + (hi - lo) / 2;
        const int p = order[static_cast<size_t>(mid)];
        N(p).parent = parent;
        const int left = Link(order, lo, mid, p);
        const int right = Link(order, mid + 1, hi, p);
        N(p).left = left;
        N(p).right = right;
        N(p).height = 1 + std::max(H(left), H(right));
        return p;
    }

    int Leftmost(int n) const {
        while (N(n).left != -1) n = N(n).left;
        return n;
    }

    int Rightmost(int n) const {
        while (N(n).right != -1) n = N(n).right;
        return n;
    }

    // Climbs from n while the stored height changes.
    void FixHeights(int n) {
        while (n != -1) {
            const int h = 1 + std::max(H(N(n).left), H(N(n).right));
            if (h == N(n).height) return;
            N(n).height = h;
            n = N(n).parent;
        }
    }

    void SetHeight(int n) { N(n).height = 1 + std::max(H(N(n).left), H(N(n).right)); }

    // Makes every height of the tree exact again after an unlink below n:
    // only n and its ancestors can have changed, so those are recomputed,
    // up to the root without stopping early (a node on this path may hold a
    // height that happens to be right for itself while its parent's is not).
    void RecomputeHeights(int n) {
        for (; n != -1; n = N(n).parent) SetHeight(n);
    }

    // Points the link of parent `par` that held `from` at `to`.
    void ReplaceChild(int par, int from, int to) {
        if (N(par).right == from) {
            N(par).right = to;
        } else {
            N(par).left = to;
        }
    }

    // Rotations change links only; Rebalance repairs the heights.
    void RotateRight(int n) {
        const int b = N(n).left;
        const int par = N(n).parent;
        if (n == root) root = b;
        if (par != -1) ReplaceChild(par, n, b);
        if (N(b).right != -1) N(N(b).right).parent = n;
        N(n).left = N(b).right;
        N(b).right = n;
        N(b).parent = par;
        N(n).parent = b;
    }

    void RotateLeft(int n) {
        const int b = N(n).right;
        const int par = N(n).parent;
        if (n == root) root = b;
        if (par != -1) ReplaceChild(par, n, b);
        if (N(b).left != -1) N(N(b).left).parent = n;
        N(n).right = N(b).left;
        N(b).left = n;
        N(b).parent = par;
        N(n).parent = b;
    }

    void RotateRightLeft(int n) {
        RotateRight(N(n).right);
        RotateLeft(n);
    }

    void RotateLeftRight(int n) {
        RotateLeft(N(n).left);
        RotateRight(n);
    }

    // From n upwards, the first node whose subtrees differ in height by
    // exactly 2 gets one single or double rotation.
    void Rebalance(int n) {
        int a = n;
        int d = 0;
        while (a != -1) {
            d = H(N(a).right) - H(N(a).left);
            if (d == 2 || d == -2) break;
            a = N(a).parent;
        }
        if (a == -1) return;
        // Every height was exact before the rotation, so only the rotated
        // nodes (bottom-up) and the ancestors above them can change.
        int top;
        if (d == 2) {
            const int r = N(a).right;
            if (H(N(r).left) > H(N(r).right)) {
                top = N(r).left;
                RotateRightLeft(a);
                SetHeight(a);
                SetHeight(r);
            } else {
                top = r;
                RotateLeft(a);
                SetHeight(a);
            }
        } else {
            const int l = N(a).left;
            if (H(N(l).right) > H(N(l).left)) {
                top = N(l).right;
                RotateLeftRight(a);
                SetHeight(l);
                SetHeight(a);
            } else {
                top = l;
                RotateRight(a);
                SetHeight(a);
            }
        }
        SetHeight(top);
        FixHeights(N(top).parent);
    }

    // Takes p out of the tree (its own links go stale) and answers the node
    // from which to rebalance, or -1 when p was the only node. `changed` is
    // set to the lowest node whose subtree lost p (-1 when none).
    int Unlink(int p, int& changed) {
        const int par = N(p).parent;
        const int l = N(p).left;
        const int r = N(p).right;
        changed = par;
        if (l == -1 && r == -1) {
            if (par == -1) {
                root = current = -1;
                return -1;
            }
            ReplaceChild(par, p, -1);
            return par;
        }
        if (r == -1 || l == -1) {
            const int child = (r == -1) ? l : r;
            int s;
            if (p == root) {
                root = child;
                s = child;
            } else {
                s = par;
                ReplaceChild(par, p, child);
            }
            N(child).parent = par;
            return s;
        }
        // Two children: the in-order predecessor takes p's place.
        const int q = Rightmost(l);
        changed = q;
        if (q != l) {
            const int qp = N(q).parent;
            changed = qp;
            N(qp).right = N(q).left;
            if (N(q).left != -1) N(N(q).left).parent = qp;
            N(q).left = l;
            N(l).parent = q;
        }
        N(q).right = r;
        N(q).parent = par;
        N(r).parent = q;
        if (p == root) {
            root = q;
            return q;
        }
        ReplaceChild(par, p, q);
        return par;
    }

    ReVarCifArray<T> data;
    ReVarPCifArray<int> deleted;
    ReVarCifArray<Node> nodes;
    int root = -1;
    int current = -1;
};
