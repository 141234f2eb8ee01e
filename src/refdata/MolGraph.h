// Molecular graphs: one vertex per atom (element symbol and atom name), one
// directed edge per bond direction. A component graph (from the dictionary)
// and a residue graph (atoms bonded by distance) are matched by
// match_graphs, which pairs every residue atom with the component atom it
// corresponds to, using only bonds and element symbols.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct MolEdge {
    int target = -1;  // id (= position) of the vertex the edge leads to
    int order = 0;    // bond order as given; nothing reads it
    int visited = 0;  // work flag of the searches
};

struct MolVertex {
    int id = -1;          // equals the vertex's position
    std::string element;  // "." matches any element
    std::string name;
    int mark = 0;       // work mark; after matching, non-zero means matched
    int ring = 0;       // 1 on a cycle (MarkRings only); matched pairs need equal flags
    int match = -1;     // position of the partner in the other graph
    int bondCount = 0;  // edges starting or ending here
    int listedEdgeCount = 0;
    std::vector<MolEdge> edges;  // in the order added; path walks take the newest first
};

class MolGraph {
  public:
    // Room for capacity vertices; the callers make one slot per atom.
    explicit MolGraph(int capacity);
    // Same vertices and edges, work state cleared.
    MolGraph(const MolGraph& other);
    MolGraph& operator=(const MolGraph&) = delete;

    // Appends a vertex; its position, or -1 when the graph is full.
    int AddVertex(int id, const char* element, const char* name);
    // Position of the first vertex of that name, -1 when none.
    int FindVertex(const char* name) const;
    // An edge name1 -> name2; nothing when either name is unknown, or when
    // refuseDuplicate is set and name2 already has an edge back to name1.
    void AddEdge(const char* name1, const char* name2, int order, int refuseDuplicate);

    // 1 when every vertex reaches every other along the directed edges (an
    // empty graph and a single vertex count as connected).
    int IsConnected() const;
    int IsEmpty() const { return last_ == -1; }
    // The first longest simple path found (start vertices in position order,
    // edges newest first): its length, and its positions in path (at least
    // VertexCount() entries), path[0] the end vertex. Every path is visited,
    // so the time grows with the number of paths; with `steps_left` the walk
    // stops when that many edges have been looked at (it is decreased) and
    // returns 0.
    int LongestPath(int* path, long* steps_left = nullptr);
    void ClearMarks();
    void ClearEdgeFlags();
    int CountMarked() const;
    // Drops every vertex and edge.
    void Clear();
    // Sets the ring flag of every vertex on a cycle.
    void MarkRings();
    // One line per vertex: name, id, counts, then its edges.
    void Print(FILE* out) const;

    int Capacity() const { return capacity_; }
    int LastIndex() const { return last_; }
    int VertexCount() const { return last_ + 1; }
    const MolVertex& Vertex(int i) const { return vertices_[static_cast<size_t>(i)]; }
    MolVertex& Vertex(int i) { return vertices_[static_cast<size_t>(i)]; }

  private:
    std::vector<MolVertex> vertices_;
    int capacity_ = 0;
    int last_ = -1;
};

// A stack of vertex positions.
class VertexStack {
  public:
    void Init() { items_.clear(); }
    void Push(int position) { items_.push_back(position); }
    // 1 with the top position taken off, 0 when empty.
    int Pop(int* position);
    // 1 with the top position, 0 when empty.
    int Top(int* position) const;
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // The positions from top to bottom.
    void CopyTo(int* out) const;

  private:
    std::vector<int> items_;  // bottom first
};

void reverse_ints(int n, int* values);

// Every way to lay the path of graph B (`length` positions of B) onto a
// simple path of graph A with fitting elements and the same bonds between
// its vertices: one entry per placement, entry d the position of A on
// path[d]. Start vertices in position order, edges newest first. Empty when
// none, or when `steps_left` runs out.
std::vector<std::vector<int>> find_path_embeddings(MolGraph& A, int length, const int* path,
                                                   MolGraph& B, long* steps_left = nullptr);
// Grows the correspondence that the marks and matches of A and B hold: from
// each matched vertex of B, its longest path into unmatched vertices is laid
// onto A (the placement changing fewest names) and matched.
void extend_graph_match(MolGraph& A, MolGraph& B, long* steps_left = nullptr);

// One matched atom: the residue's name and the component's name for it.
struct MatchPair {
    std::string residueName;
    std::string componentName;
};

// Search limit of match_graphs: the number of tentative atom assignments it
// may try before it settles for the best match found so far.
constexpr long kMatchStepBudget = 100000;
// Limit of the path placement that decides between equally good matches:
// edges looked at (some tens of milliseconds).
constexpr long kPlacementStepBudget = 2000000;

// What a match cost: the steps taken, and whether the budget stopped the
// search before it could tell that no better match exists.
struct MatchStats {
    long steps = 0;
    bool budgetReached = false;
    // The path placement that decides between equal matches: whether it ran
    // (only for a match that renames atoms), ran out of steps, gave the
    // result, and gave another one than the search found first.
    bool placementRun = false;
    bool placementOutOfSteps = false;
    bool placementTaken = false;
    bool placementChanged = false;
};
// Matches the residue graph onto the component graph. Every residue atom
// that is not a hydrogen ("H" or "D") must find a partner of the same element
// (or "."), and every residue bond between two such atoms must be a
// component bond; residue hydrogens follow the atom they are bonded to. Of
// all such matches the one with the most pairs wins, then the one that keeps
// most names unchanged.
//
// The best match is found by a backtracking search over the residue's heavy
// atoms, bounded by `budget` steps, rather than by laying paths onto paths,
// whose number grows too fast with the rings of a large ligand. Matches that
// pair as many atoms and keep as many names (atoms of a symmetric group
// under names the component lacks) are told apart as the path placement
// tells them apart, the later placement winning: when the match renames
// atoms, the placement runs too, within `placement_budget` steps, and its
// match is taken when it scores the same and keeps the rules above. Without
// it (out of steps, or a worse match) the first match found stays.
//
// Returns the pairs in residue position order; empty when no match exists.
// Both graphs keep the marks and matches of the result.
std::vector<MatchPair> match_graphs(MolGraph& component, MolGraph& residue,
                                    long budget = kMatchStepBudget, MatchStats* stats = nullptr,
                                    long placement_budget = kPlacementStepBudget);
