// TblIndexObj: an ordered index over text keys, a height-balanced binary tree
// whose nodes live in one growable array and are addressed by slot.
//
// Slots are handed out in insertion order and never reused or moved, so a
// slot is a stable handle: an ISTable index inserts one key per row, in row
// order, and slot n is row n. Unlinking a node keeps its slot, its key and
// its stale links; only Clear empties the node array.
//
// The tree shape (links, heights, cursor) is stored as it is in table files,
// so the balancing rules below are fixed: descent sends equal keys right,
// at most one rotation per rebalancing, and the heights the rules leave.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CifArray.h"
#include "core/CifString.h"

class FileNavigator;

class TblIndexObj {
public:
    struct NodeWithData {
        CifString data;        // the key
        int32_t index = -1;    // the node's own slot
        int32_t parent = -1;   // -1 for the root
        int32_t left = -1;
        int32_t right = -1;
        int32_t height = 0;    // 1 for a leaf; an absent child counts 0

        // Six lines on standard output.
        void Print() const;

        // Serialisation (ISTableIO.cpp)
        int WriteObject(FileNavigator* nav) const;
        int ReadObject(int& item, FileNavigator* nav);
    };

    TblIndexObj();

    // Empties the tree and the node array (storage kept); the case flag and
    // the reserved words go back to 0.
    void Clear();
    // Adds the key in the next slot; the new node becomes current.
    void Insert(const CifString& key);
    // Adds the keys in the next slots as that many Inserts would: the same
    // slots, the same key order (equal keys in slot order), the last key's
    // node current. An empty index is built balanced in one pass, without a
    // descent per key; otherwise the keys go in one at a time.
    void InsertAll(const std::vector<CifString>& keys);
    // InsertAll for keys given as texts and, per new slot, the number of its
    // text (slot i's key is texts[numbers[i]]), so that owners that already
    // know which keys repeat spare the hashing and the copies of the keys.
    // Texts no number names are allowed; a number out of range adds nothing.
    void InsertAllNumbered(const std::vector<CifString>& texts, const std::vector<int32_t>& numbers);
    // Slot of the first node in key order whose key equals the key exactly,
    // made current; -1 when absent (the cursor is left on the last node
    // where the descent turned left, if any).
    int Search(const CifString& key);
    // 1 when the descent meets an exactly equal key.
    int IsPresent(const CifString& key);

    // Cursor moves: the new slot, or -1 with the cursor unchanged.
    int GetFirst();
    int GetLast();
    int GetNext();
    int GetPrevious();
    // No check: the slot must be one of the node array.
    void SetCurrent(int slot) { current = slot; }
    int Current() const { return current; }

    // Unlinks the current node (slot and key stay) and moves the cursor to
    // its successor, else its predecessor, else -1.
    void DeleteCurrent();
    // Gives the current node a new key, moving it to its place in order.
    void UpdateNode(const CifString& key);

    void SetCaseSense(int flag) { caseFlag = flag; }
    int GetCaseSense() const { return caseFlag; }
    // 1 when a orders before b (case-folded when the case flag is 1).
    int CompareKeys(const CifString& a, const CifString& b) const;

    int IsCurrentDeleted() const { return IsDeleted(current); }
    // 1 when the slot's node is not linked into the tree.
    int IsDeleted(int slot) const;

    // Linked nodes in key order, on standard output.
    void Print() const;

    // Read access for owners and the table file code.
    int Root() const { return root; }
    int NodeCount() const { return nodeCount; }
    uint32_t Slots() const { return nodes.Count(); }
    const NodeWithData& Node(int slot) const { return nodes[static_cast<uint32_t>(slot)]; }
    const CifString& Key(int slot) const { return nodes[static_cast<uint32_t>(slot)].data; }
    int Reserved1() const { return reserved1; }
    int Reserved2() const { return reserved2; }

    // True when the tree can be walked and changed safely: every link (also
    // the stale ones of unlinked nodes) in range, parent and child links
    // agree, no cycle, linked heights at least 1, and nodeCount nodes
    // linked. Trees read from files are checked with it before use.
    bool IsWellFormed() const;
    // True when the in-order walk of a well-formed tree never steps back in
    // key order.
    bool IsOrdered() const;

    // Serialisation (ISTableIO.cpp). ReadObject fills a tree that is empty
    // (constructed or cleared) by appending nodes and setting the words.
    int WriteObject(FileNavigator* nav) const;
    int ReadObject(int& item, FileNavigator* nav, int format);

private:
    // The one-pass build of an empty exact index (see InsertAll).
    void BuildBalanced(const std::vector<CifString>& texts, const std::vector<int32_t>& numbers);
    int H(int slot) const { return slot < 0 ? 0 : nodes[static_cast<uint32_t>(slot)].height; }
    int Computed(int slot) const;
    int Successor(int slot) const;
    int Predecessor(int slot) const;
    int Leftmost(int slot) const;
    int Rightmost(int slot) const;
    void ReplaceChild(int parentSlot, int oldChild, int newChild);
    void RotateLeft(int a);
    void RotateRight(int a);
    void Rebalance(int from);
    void FixHeightsUp(int from);
    void RecomputeSubtree(int top);
    void RecomputeAll();
    void Unlink(int a);
    void LinkLeaf(int a);
    void MarkStale(int slot);
    void DropStale(int slot);
    void EnsureStaleKnown();
    bool Valid(int slot) const { return slot >= 0 && static_cast<uint32_t>(slot) < nodes.Count(); }

    ReVarCifArray<NodeWithData> nodes;
    int32_t root;
    int32_t current;
    int32_t nodeCount;
    int32_t caseFlag;
    int32_t reserved1;
    int32_t reserved2;

    // The balancing rules recompute whole subtrees' heights at fixed points,
    // which also repairs heights that a root rotation leaves stale. Instead
    // of walking whole subtrees, the tree remembers the linked nodes whose
    // height may differ from 1 + max(children) and recomputes only their
    // paths: same heights, logarithmic cost. Not stored; rebuilt by a scan
    // the first time a tree filled from outside is changed.
    std::vector<int32_t> stale_;
    bool staleKnown_;
};

// Node arrays may move as raw bytes (a relocatable key and plain numbers):
// large ones then grow in place and are backed by huge pages, as a bulk
// build touches the whole array at once.
template <>
struct array_storage::Relocatable<TblIndexObj::NodeWithData> : std::true_type {};
