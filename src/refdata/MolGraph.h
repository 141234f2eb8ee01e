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
    std::vector<MolEdge> edges;  // in the order added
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

// One matched atom: the residue's name and the component's name for it.
struct MatchPair {
    std::string residueName;
    std::string componentName;
};

// Search limit of match_graphs: the number of tentative atom assignments it
// may try before it settles for the best match found so far.
constexpr long kMatchStepBudget = 100000;

// Matches the residue graph onto the component graph. Every residue atom
// that is not a hydrogen ("H" or "D") must find a partner of the same element
// (or "."), and every residue bond between two such atoms must be a
// component bond; residue hydrogens follow the atom they are bonded to. Of
// all such matches the one with the most pairs wins, then the one that keeps
// most names unchanged, then the first found (residue atoms in position order
// onto the lowest component positions). Returns the pairs in residue position
// order; empty when no match exists. Both graphs keep the marks and matches of
// the result. The search is bounded by `budget` steps.
std::vector<MatchPair> match_graphs(MolGraph& component, MolGraph& residue,
                                    long budget = kMatchStepBudget);
