#include "refdata/MolGraph.h"

#include <algorithm>
#include <cstring>
#include <functional>

MolGraph::MolGraph(int capacity) : capacity_(capacity > 0 ? capacity : 0) {
    vertices_.resize(static_cast<size_t>(capacity_));
}

MolGraph::MolGraph(const MolGraph& other)
    : vertices_(other.vertices_), capacity_(other.capacity_), last_(other.last_) {
    for (auto& v : vertices_) {
        v.mark = 0;
        v.ring = 0;
        v.match = -1;
        for (auto& e : v.edges) e.visited = 0;
    }
}

int MolGraph::AddVertex(int id, const char* element, const char* name) {
    if (last_ + 1 >= capacity_) return -1;
    MolVertex& v = vertices_[static_cast<size_t>(++last_)];
    v = MolVertex();
    v.id = id;
    v.element = element != nullptr ? element : "";
    v.name = name != nullptr ? name : "";
    return last_;
}

int MolGraph::FindVertex(const char* name) const {
    if (name == nullptr) return -1;
    for (int i = 0; i <= last_; ++i) {
        if (vertices_[static_cast<size_t>(i)].name == name) return i;
    }
    return -1;
}

void MolGraph::AddEdge(const char* name1, const char* name2, int order, int refuseDuplicate) {
    const int i = FindVertex(name1);
    const int j = FindVertex(name2);
    if (i < 0 || j < 0) return;
    MolVertex& vi = Vertex(i);
    MolVertex& vj = Vertex(j);
    if (refuseDuplicate) {
        for (const MolEdge& e : vj.edges) {
            if (e.target == vi.id) return;
        }
    }
    vi.edges.push_back(MolEdge{vj.id, order, 0});
    ++vi.bondCount;
    ++vj.bondCount;
    ++vi.listedEdgeCount;
}

int MolGraph::IsConnected() const {
    const int n = last_ + 1;
    if (n <= 1) return 1;
    // Every vertex is reached from vertex 0 along the edges and reaches it
    // back: the same answer as all-pairs reachability, in linear time.
    std::vector<std::vector<int>> reverse(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (const MolEdge& e : Vertex(i).edges) {
            if (e.target >= 0 && e.target < n) reverse[static_cast<size_t>(e.target)].push_back(i);
        }
    }
    auto reachesAll = [&](const std::function<void(int, std::vector<int>&)>& next) {
        std::vector<char> seen(static_cast<size_t>(n), 0);
        std::vector<int> stack{0}, out;
        seen[0] = 1;
        int count = 1;
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            out.clear();
            next(v, out);
            for (int w : out) {
                if (!seen[static_cast<size_t>(w)]) {
                    seen[static_cast<size_t>(w)] = 1;
                    ++count;
                    stack.push_back(w);
                }
            }
        }
        return count == n;
    };
    const bool forward = reachesAll([&](int v, std::vector<int>& out) {
        for (const MolEdge& e : Vertex(v).edges) {
            if (e.target >= 0 && e.target < n) out.push_back(e.target);
        }
    });
    if (!forward) return 0;
    return reachesAll([&](int v, std::vector<int>& out) { out = reverse[static_cast<size_t>(v)]; })
               ? 1
               : 0;
}

void MolGraph::ClearMarks() {
    for (int i = 0; i <= last_; ++i) {
        Vertex(i).mark = 0;
        Vertex(i).match = -1;
    }
}

void MolGraph::ClearEdgeFlags() {
    for (int i = 0; i <= last_; ++i) {
        for (MolEdge& e : Vertex(i).edges) e.visited = 0;
    }
}

int MolGraph::CountMarked() const {
    int n = 0;
    for (int i = 0; i <= last_; ++i) n += Vertex(i).mark != 0;
    return n;
}

void MolGraph::Clear() {
    for (auto& v : vertices_) v = MolVertex();
    last_ = -1;
}

void MolGraph::MarkRings() {
    ClearMarks();
    int counter = 0;
    std::vector<int> path;
    // Depth-first walk with discovery numbers: an edge back to an earlier
    // vertex closes a cycle through the vertices on the path down to it.
    std::function<void(int, int)> visit = [&](int i, int parent) {
        Vertex(i).mark = ++counter;
        for (size_t k = 0; k < Vertex(i).edges.size(); ++k) {
            const int w = Vertex(i).edges[k].target;
            if (w < 0 || w > last_) continue;
            if (Vertex(w).mark == 0) {
                path.push_back(w);
                visit(w, i);
                path.pop_back();
            } else if (w != parent && Vertex(w).mark < Vertex(i).mark) {
                bool onPath = false;
                for (size_t d = path.size(); d-- > 0;) {
                    Vertex(path[d]).ring = 1;
                    if (path[d] == w) {
                        onPath = true;
                        break;
                    }
                }
                if (!onPath) Vertex(w).ring = 1;
            }
        }
    };
    for (int i = 0; i <= last_; ++i) {
        if (Vertex(i).mark == 0) visit(i, -1);
    }
    ClearMarks();
}

void MolGraph::Print(FILE* out) const {
    for (int i = 0; i <= last_; ++i) {
        const MolVertex& v = Vertex(i);
        std::fprintf(out, "%s %d %d %d : ", v.name.c_str(), v.id, v.bondCount, v.listedEdgeCount);
        for (const MolEdge& e : v.edges) {
            const bool valid = e.target >= 0 && e.target <= last_;
            std::fprintf(out, " -%s %d- ", valid ? Vertex(e.target).name.c_str() : "?", e.target);
        }
        std::fputc('\n', out);
    }
}

namespace {

bool IsHydrogen(const std::string& element) { return element == "H" || element == "D"; }

bool ElementsFit(const std::string& a, const std::string& b) {
    return a == b || a == "." || b == ".";
}

}  // namespace

// ------------------------------------------------------------ path walks
//
// The walks follow each vertex's edges newest first, a flag on each edge
// marking it as looked at; a vertex's flags are cleared when the walk backs
// out of it.

int VertexStack::Pop(int* position) {
    if (items_.empty()) return 0;
    if (position != nullptr) *position = items_.back();
    items_.pop_back();
    return 1;
}

int VertexStack::Top(int* position) const {
    if (items_.empty()) return 0;
    if (position != nullptr) *position = items_.back();
    return 1;
}

void VertexStack::CopyTo(int* out) const {
    std::copy(items_.rbegin(), items_.rend(), out);
}

void reverse_ints(int n, int* values) {
    if (n > 1) std::reverse(values, values + n);
}

namespace {

constexpr int kOutOfSteps = -2;

// The next unflagged edge of t, newest first, is flagged; returns the
// first target that `enter` accepts, -1 when none is left, kOutOfSteps when
// the steps run out.
template <class Enter>
int Advance(MolGraph& g, int t, Enter enter, long* steps_left) {
    std::vector<MolEdge>& edges = g.Vertex(t).edges;
    for (size_t k = edges.size(); k-- > 0;) {
        MolEdge& e = edges[k];
        if (e.visited) continue;
        if (steps_left != nullptr && --*steps_left < 0) return kOutOfSteps;
        e.visited = 1;
        if (e.target >= 0 && e.target <= g.LastIndex() && enter(e.target)) return e.target;
    }
    return -1;
}

void ClearEdgeFlagsOf(MolGraph& g, int v) {
    for (MolEdge& e : g.Vertex(v).edges) e.visited = 0;
}

bool HasEdge(const MolGraph& g, int from, int to) {
    for (const MolEdge& e : g.Vertex(from).edges) {
        if (e.target == to) return true;
    }
    return false;
}

bool OutOfSteps(const long* steps_left) {
    return steps_left != nullptr && *steps_left < 0;
}

}  // namespace

namespace {

// Every simple path from s into vertices with mark 0 (s itself may be
// marked): the first that is longer than `best` goes to out, top first.
// Returns the longer length or best, kOutOfSteps when the steps ran out.
// The marks are as before, and so are the edge flags of the vertices left.
int LongestPathFrom(MolGraph& g, int s, int best, int* out, long* steps_left) {
    VertexStack stack;
    ++g.Vertex(s).mark;
    stack.Push(s);
    bool grew = false;
    int t = -1;
    while (stack.Top(&t)) {
        const int u = Advance(
            g, t, [&](int w) { return g.Vertex(w).mark == 0; }, steps_left);
        if (u == kOutOfSteps) return kOutOfSteps;
        if (u >= 0) {
            ++g.Vertex(u).mark;
            stack.Push(u);
            grew = true;
            continue;
        }
        if (grew) {
            grew = false;
            if (stack.Count() > best) {
                best = stack.Count();
                stack.CopyTo(out);
            }
        }
        stack.Pop(&t);
        --g.Vertex(t).mark;
        ClearEdgeFlagsOf(g, t);
    }
    return best;
}

}  // namespace

int MolGraph::LongestPath(int* path, long* steps_left) {
    ClearMarks();
    int best = 0;
    for (int s = 0; s <= last_; ++s) {
        ClearEdgeFlags();
        best = LongestPathFrom(*this, s, best, path, steps_left);
        if (best == kOutOfSteps) {
            ClearMarks();
            return 0;
        }
    }
    return best;
}

std::vector<std::vector<int>> find_path_embeddings(MolGraph& A, int length, const int* path,
                                                   MolGraph& B, long* steps_left) {
    std::vector<std::vector<int>> placements;
    if (length <= 0) return placements;
    VertexStack stack;
    std::vector<int> placement(static_cast<size_t>(length));
    for (int a = 0; a <= A.LastIndex(); ++a) {
        A.ClearEdgeFlags();
        const MolVertex& first = B.Vertex(path[0]);
        if ((first.match != -1 && first.match != a) || first.ring != A.Vertex(a).ring) continue;
        int depth = 0;
        ++A.Vertex(a).mark;
        stack.Clear();
        stack.Push(a);
        bool grew = false;
        int t = -1;
        while (stack.Top(&t)) {
            const int u = Advance(
                A, t,
                [&](int w) {
                    if (A.Vertex(w).mark != 0 || depth + 1 >= length) return false;
                    const MolVertex& next = B.Vertex(path[depth + 1]);
                    return A.Vertex(w).ring == next.ring &&
                           ElementsFit(A.Vertex(w).element, next.element);
                },
                steps_left);
            if (u == kOutOfSteps) return {};
            if (u >= 0) {
                ++depth;
                ++A.Vertex(u).mark;
                stack.Push(u);
                grew = true;
                continue;
            }
            if (grew) {
                grew = false;
                if (stack.Count() == length) {
                    stack.CopyTo(placement.data());
                    reverse_ints(length, placement.data());
                    bool same_bonds = true;
                    for (int j = 0; j < length && same_bonds; ++j) {
                        for (int i = j + 2; i < length && same_bonds; ++i) {
                            same_bonds = HasEdge(A, placement[static_cast<size_t>(j)],
                                                 placement[static_cast<size_t>(i)]) ==
                                         HasEdge(B, path[j], path[i]);
                        }
                    }
                    if (same_bonds) placements.push_back(placement);
                }
            }
            stack.Pop(&t);
            --A.Vertex(t).mark;
            ClearEdgeFlagsOf(A, t);
            --depth;
        }
    }
    return placements;
}

void extend_graph_match(MolGraph& A, MolGraph& B, long* steps_left) {
    std::vector<int> buf(static_cast<size_t>(B.VertexCount()));
    VertexStack seeds;
    for (int v = 0; v <= B.LastIndex(); ++v) {
        if (B.Vertex(v).mark != 0) seeds.Push(v);
    }
    B.ClearEdgeFlags();
    int s = -1;
    while (seeds.Pop(&s)) {
        const int best = LongestPathFrom(B, s, 0, buf.data(), steps_left);
        if (best == kOutOfSteps) return;
        if (best == 0) continue;
        reverse_ints(best, buf.data());
        const std::vector<std::vector<int>> placements =
            find_path_embeddings(A, best, buf.data(), B, steps_left);
        if (OutOfSteps(steps_left)) return;
        if (placements.empty()) continue;
        // The newly matched vertices grow the match further. (Taken as seeds
        // only once placed: a path that fits nowhere would else come back
        // from its own seeds for ever.)
        for (int j = 0; j < best; ++j) {
            if (B.Vertex(buf[static_cast<size_t>(j)]).match == -1)
                seeds.Push(buf[static_cast<size_t>(j)]);
        }
        // The placement that changes fewest names, the first of them.
        size_t chosen = 0;
        int fewest = -1;
        for (size_t p = 0; p < placements.size() && placements.size() > 1; ++p) {
            int changes = 0;
            for (int j = 0; j < best; ++j) {
                changes += B.Vertex(buf[static_cast<size_t>(j)]).name !=
                           A.Vertex(placements[p][static_cast<size_t>(j)]).name;
            }
            if (fewest < 0 || changes < fewest) {
                fewest = changes;
                chosen = p;
            }
        }
        for (int j = 0; j < best; ++j) {
            const int b = buf[static_cast<size_t>(j)];
            const int a = placements[chosen][static_cast<size_t>(j)];
            B.Vertex(b).mark = 1;
            B.Vertex(b).match = a;
            A.Vertex(a).mark = 1;
            A.Vertex(a).match = b;
        }
    }
}

namespace {

// ------------------------------------------------------------------ matching

// Undirected neighbour lists in position order, without repeats.
std::vector<std::vector<int>> Neighbours(const MolGraph& g) {
    const int n = g.VertexCount();
    std::vector<std::vector<int>> adj(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (const MolEdge& e : g.Vertex(i).edges) {
            if (e.target < 0 || e.target >= n || e.target == i) continue;
            adj[static_cast<size_t>(i)].push_back(e.target);
            adj[static_cast<size_t>(e.target)].push_back(i);
        }
    }
    for (auto& list : adj) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return adj;
}

bool Adjacent(const std::vector<int>& sorted, int w) {
    return std::binary_search(sorted.begin(), sorted.end(), w);
}

// Backtracking over the residue's heavy atoms in breadth-first order, each
// placed next to the image of an already placed neighbour. Equivalent atoms
// never multiply the search: the hydrogens of a heavy atom are paired with
// those of its image, and the end atoms of one element on one atom (the
// oxygens of a phosphate, the fluorines of a CF3) are placed together, as a
// set, in the order that keeps most names. A bound on what the unplaced atoms
// can still add prunes every branch that cannot beat the best match found.
class Matcher {
  public:
    Matcher(MolGraph& component, MolGraph& residue, long budget)
        : A_(component), B_(residue), budget_(budget) {}

    std::vector<MatchPair> Run();
    long Steps() const { return steps_; }
    bool BudgetReached() const { return steps_ > budget_; }
    // Residue position -> component position of the result, -1 unmatched.
    const std::vector<int>& Result() const { return final_; }

  private:
    struct Score {
        int pairs = -1;
        int same = -1;
    };
    // One search step: a heavy atom, or the end atoms of one element on the
    // same atom; their images are neighbours of the parent's image.
    struct Step {
        std::vector<int> atoms;  // residue positions, ascending
        int parent = -1;         // -1: a root, placed anywhere
    };
    static constexpr size_t kMaxSet = 6;  // larger sets are placed one by one

    void Prepare();
    void Order();
    // Pairs and unchanged names that the hydrogens of v gain when v goes to w.
    void HydrogenGain(int v, int w, int& pairs, int& same) const;
    // What placing v on w adds: the atom itself and its hydrogens.
    Score Gain(int v, int w) const;
    bool Fits(int v, int w) const;
    bool Consistent(int v, int w) const;
    void Search(size_t k, int pairs, int same);
    void PlaceOne(size_t k, int pairs, int same, std::vector<int> candidates);
    void PlaceSet(size_t k, int pairs, int same, const std::vector<int>& candidates);
    std::vector<MatchPair> Assemble();

    MolGraph& A_;
    MolGraph& B_;
    long budget_;
    long steps_ = 0;
    bool stop_ = false;

    int nA_ = 0, nB_ = 0;
    std::vector<std::vector<int>> adjA_, adjB_;
    std::vector<int> heavyDegA_, heavyDegB_;
    std::vector<char> coreB_;                // residue atoms placed by the search
    std::vector<std::vector<int>> hA_, hB_;  // hydrogens bonded to (A) / owned by (B) a vertex
    std::vector<Step> order_;
    std::vector<int> maxPairs_, maxSame_;    // suffix bounds over the steps

    std::vector<int> f_;       // residue -> component, -1 unplaced
    std::vector<char> usedA_;
    std::vector<int> best_;
    std::vector<int> final_;
    Score bestScore_;
    Score ceiling_;  // the best any match can score
};

void Matcher::Prepare() {
    nA_ = A_.VertexCount();
    nB_ = B_.VertexCount();
    adjA_ = Neighbours(A_);
    adjB_ = Neighbours(B_);
    coreB_.assign(static_cast<size_t>(nB_), 0);
    for (int v = 0; v < nB_; ++v) coreB_[static_cast<size_t>(v)] = !IsHydrogen(B_.Vertex(v).element);

    auto heavyDegree = [](const MolGraph& g, const std::vector<std::vector<int>>& adj, int v) {
        int d = 0;
        for (int u : adj[static_cast<size_t>(v)]) d += !IsHydrogen(g.Vertex(u).element);
        return d;
    };
    heavyDegA_.resize(static_cast<size_t>(nA_));
    hA_.assign(static_cast<size_t>(nA_), {});
    for (int w = 0; w < nA_; ++w) {
        heavyDegA_[static_cast<size_t>(w)] = heavyDegree(A_, adjA_, w);
        for (int u : adjA_[static_cast<size_t>(w)]) {
            if (IsHydrogen(A_.Vertex(u).element)) hA_[static_cast<size_t>(w)].push_back(u);
        }
    }
    heavyDegB_.resize(static_cast<size_t>(nB_));
    hB_.assign(static_cast<size_t>(nB_), {});
    for (int v = 0; v < nB_; ++v) {
        heavyDegB_[static_cast<size_t>(v)] = heavyDegree(B_, adjB_, v);
        if (coreB_[static_cast<size_t>(v)]) continue;
        // A hydrogen belongs to its first heavy neighbour.
        for (int u : adjB_[static_cast<size_t>(v)]) {
            if (coreB_[static_cast<size_t>(u)]) {
                hB_[static_cast<size_t>(u)].push_back(v);
                break;
            }
        }
    }
}

void Matcher::Order() {
    // Candidates of a residue atom as a search root: component atoms of a
    // fitting element and enough heavy neighbours.
    auto rootChoices = [&](int v) {
        int n = 0;
        for (int w = 0; w < nA_; ++w) n += Fits(v, w);
        return n;
    };
    auto isEnd = [&](int v) { return heavyDegB_[static_cast<size_t>(v)] == 1 && B_.Vertex(v).element != "."; };
    std::vector<char> seen(static_cast<size_t>(nB_), 0);
    for (;;) {
        int root = -1, rootChoicesBest = 0;
        for (int v = 0; v < nB_; ++v) {
            if (!coreB_[static_cast<size_t>(v)] || seen[static_cast<size_t>(v)]) continue;
            const int c = rootChoices(v);
            if (root < 0 || c < rootChoicesBest ||
                (c == rootChoicesBest &&
                 heavyDegB_[static_cast<size_t>(v)] > heavyDegB_[static_cast<size_t>(root)])) {
                root = v;
                rootChoicesBest = c;
            }
        }
        if (root < 0) break;
        // Breadth first over heavy atoms; a part joined to the rest only
        // through hydrogens starts a root of its own.
        std::vector<int> queue{root};
        order_.push_back(Step{{root}, -1});
        seen[static_cast<size_t>(root)] = 1;
        for (size_t head = 0; head < queue.size(); ++head) {
            const int v = queue[head];
            std::vector<Step> ends;  // one per element, in order of appearance
            for (int u : adjB_[static_cast<size_t>(v)]) {
                if (!coreB_[static_cast<size_t>(u)] || seen[static_cast<size_t>(u)]) continue;
                seen[static_cast<size_t>(u)] = 1;
                if (!isEnd(u)) {
                    order_.push_back(Step{{u}, v});
                    queue.push_back(u);
                    continue;
                }
                auto same = std::find_if(ends.begin(), ends.end(), [&](const Step& s) {
                    return B_.Vertex(s.atoms[0]).element == B_.Vertex(u).element && s.atoms.size() < kMaxSet;
                });
                if (same != ends.end()) {
                    same->atoms.push_back(u);
                } else {
                    ends.push_back(Step{{u}, v});
                }
            }
            for (auto& e : ends) order_.push_back(std::move(e));
        }
    }

    // What each step, with its hydrogens, can add at most.
    std::vector<std::string> heavyNamesA, hydrogenNamesA;
    for (int w = 0; w < nA_; ++w) {
        (IsHydrogen(A_.Vertex(w).element) ? hydrogenNamesA : heavyNamesA).push_back(A_.Vertex(w).name);
    }
    std::sort(heavyNamesA.begin(), heavyNamesA.end());
    std::sort(hydrogenNamesA.begin(), hydrogenNamesA.end());
    auto inA = [](const std::vector<std::string>& names, const std::string& name) {
        return std::binary_search(names.begin(), names.end(), name);
    };
    const size_t n = order_.size();
    maxPairs_.assign(n + 1, 0);
    maxSame_.assign(n + 1, 0);
    for (size_t k = n; k-- > 0;) {
        int pairs = 0, same = 0;
        for (int v : order_[k].atoms) {
            same += inA(heavyNamesA, B_.Vertex(v).name) || B_.Vertex(v).element == "." ? 1 : 0;
            for (int h : hB_[static_cast<size_t>(v)]) same += inA(hydrogenNamesA, B_.Vertex(h).name);
            pairs += 1 + static_cast<int>(hB_[static_cast<size_t>(v)].size());
        }
        maxPairs_[k] = maxPairs_[k + 1] + pairs;
        maxSame_[k] = maxSame_[k + 1] + same;
    }
    ceiling_ = Score{maxPairs_[0], maxSame_[0]};
}

bool Matcher::Fits(int v, int w) const {
    const MolVertex& bv = B_.Vertex(v);
    const MolVertex& aw = A_.Vertex(w);
    if (!ElementsFit(bv.element, aw.element) || bv.ring != aw.ring) return false;
    if (bv.element != "." && IsHydrogen(aw.element)) return false;
    return heavyDegA_[static_cast<size_t>(w)] >= heavyDegB_[static_cast<size_t>(v)] ||
           bv.element == "." || aw.element == ".";
}

// Every placed heavy neighbour of v sits on a neighbour of w.
bool Matcher::Consistent(int v, int w) const {
    for (int u : adjB_[static_cast<size_t>(v)]) {
        const int fu = f_[static_cast<size_t>(u)];
        if (coreB_[static_cast<size_t>(u)] && fu >= 0 && !Adjacent(adjA_[static_cast<size_t>(w)], fu)) return false;
    }
    return true;
}

void Matcher::HydrogenGain(int v, int w, int& pairs, int& same) const {
    pairs = same = 0;
    const auto& hb = hB_[static_cast<size_t>(v)];
    if (hb.empty()) return;
    const auto& ha = hA_[static_cast<size_t>(w)];
    for (const char* element : {"H", "D"}) {
        int nb = 0, na = 0, common = 0;
        for (int h : hb) nb += B_.Vertex(h).element == element;
        for (int g : ha) na += A_.Vertex(g).element == element;
        for (int h : hb) {
            if (B_.Vertex(h).element != element) continue;
            for (int g : ha) {
                if (A_.Vertex(g).element == element && A_.Vertex(g).name == B_.Vertex(h).name) {
                    ++common;
                    break;
                }
            }
        }
        pairs += std::min(nb, na);
        same += std::min(common, std::min(nb, na));
    }
}

Matcher::Score Matcher::Gain(int v, int w) const {
    int hp = 0, hs = 0;
    HydrogenGain(v, w, hp, hs);
    return Score{1 + hp, (A_.Vertex(w).name == B_.Vertex(v).name ? 1 : 0) + hs};
}

void Matcher::Search(size_t k, int pairs, int same) {
    if (stop_) return;
    if (++steps_ > budget_) {
        stop_ = true;
        return;
    }
    if (pairs + maxPairs_[k] < bestScore_.pairs) return;
    if (pairs + maxPairs_[k] == bestScore_.pairs && same + maxSame_[k] <= bestScore_.same) return;
    if (k == order_.size()) {
        bestScore_ = Score{pairs, same};
        best_ = f_;
        if (bestScore_.pairs == ceiling_.pairs && bestScore_.same == ceiling_.same) stop_ = true;
        return;
    }
    const Step& step = order_[k];
    std::vector<int> candidates;
    if (step.parent >= 0) {
        candidates = adjA_[static_cast<size_t>(f_[static_cast<size_t>(step.parent)])];
    } else {
        candidates.resize(static_cast<size_t>(nA_));
        for (int w = 0; w < nA_; ++w) candidates[static_cast<size_t>(w)] = w;
    }
    if (step.atoms.size() == 1) {
        PlaceOne(k, pairs, same, std::move(candidates));
    } else {
        PlaceSet(k, pairs, same, candidates);
    }
}

void Matcher::PlaceOne(size_t k, int pairs, int same, std::vector<int> candidates) {
    const int v = order_[k].atoms[0];
    // An atom keeping its name is tried first, then by component position.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [&](int w) { return A_.Vertex(w).name == B_.Vertex(v).name; });
    for (int w : candidates) {
        if (usedA_[static_cast<size_t>(w)] || !Fits(v, w) || !Consistent(v, w)) continue;
        const Score g = Gain(v, w);
        f_[static_cast<size_t>(v)] = w;
        usedA_[static_cast<size_t>(w)] = 1;
        Search(k + 1, pairs + g.pairs, same + g.same);
        f_[static_cast<size_t>(v)] = -1;
        usedA_[static_cast<size_t>(w)] = 0;
        if (stop_) return;
    }
}

// End atoms of one element on one atom can trade places without changing
// anything else: each set of images is tried once, with the arrangement that
// scores best (the first such in position order).
void Matcher::PlaceSet(size_t k, int pairs, int same, const std::vector<int>& candidates) {
    const std::vector<int>& atoms = order_[k].atoms;
    const size_t g = atoms.size();
    std::vector<int> free;
    for (int w : candidates) {
        if (!usedA_[static_cast<size_t>(w)] && Fits(atoms[0], w)) free.push_back(w);
    }
    if (free.size() < g) return;
    std::vector<char> chosen(free.size(), 0);
    std::fill(chosen.begin(), chosen.begin() + static_cast<long>(g), 1);
    do {  // subsets of g images, in order of their positions
        std::vector<int> images;
        for (size_t i = 0; i < free.size(); ++i) {
            if (chosen[i]) images.push_back(free[i]);
        }
        Score bestHere;
        std::vector<int> arrangement;
        do {
            Score s{0, 0};
            bool fits = true;
            for (size_t i = 0; i < g && fits; ++i) {
                fits = Fits(atoms[i], images[i]);
                const Score gi = Gain(atoms[i], images[i]);
                s.pairs += gi.pairs;
                s.same += gi.same;
            }
            if (fits && (s.pairs > bestHere.pairs || (s.pairs == bestHere.pairs && s.same > bestHere.same))) {
                bestHere = s;
                arrangement = images;
            }
        } while (std::next_permutation(images.begin(), images.end()));
        if (arrangement.empty()) continue;
        for (size_t i = 0; i < g; ++i) {
            f_[static_cast<size_t>(atoms[i])] = arrangement[i];
            usedA_[static_cast<size_t>(arrangement[i])] = 1;
        }
        Search(k + 1, pairs + bestHere.pairs, same + bestHere.same);
        for (size_t i = 0; i < g; ++i) {
            f_[static_cast<size_t>(atoms[i])] = -1;
            usedA_[static_cast<size_t>(arrangement[i])] = 0;
        }
        if (stop_) return;
    } while (std::prev_permutation(chosen.begin(), chosen.end()));
}

std::vector<MatchPair> Matcher::Assemble() {
    std::vector<int> match = best_;
    std::vector<char> used(static_cast<size_t>(nA_), 0);
    for (int v = 0; v < nB_; ++v) {
        if (match[static_cast<size_t>(v)] >= 0) used[static_cast<size_t>(match[static_cast<size_t>(v)])] = 1;
    }
    // Hydrogens: first those whose name the image atom also has, then the
    // others onto the free ones in position order.
    for (int pass = 0; pass < 2; ++pass) {
        for (int v = 0; v < nB_; ++v) {
            const int w = match[static_cast<size_t>(v)];
            if (!coreB_[static_cast<size_t>(v)] || w < 0) continue;
            for (int h : hB_[static_cast<size_t>(v)]) {
                if (match[static_cast<size_t>(h)] >= 0) continue;
                for (int g : hA_[static_cast<size_t>(w)]) {
                    if (used[static_cast<size_t>(g)] || A_.Vertex(g).element != B_.Vertex(h).element) continue;
                    if (pass == 0 && A_.Vertex(g).name != B_.Vertex(h).name) continue;
                    match[static_cast<size_t>(h)] = g;
                    used[static_cast<size_t>(g)] = 1;
                    break;
                }
            }
        }
    }
    std::vector<MatchPair> pairs;
    for (int v = 0; v < nB_; ++v) {
        const int w = match[static_cast<size_t>(v)];
        if (w < 0) continue;
        B_.Vertex(v).mark = 1;
        B_.Vertex(v).match = w;
        A_.Vertex(w).mark = 1;
        A_.Vertex(w).match = v;
        pairs.push_back(MatchPair{B_.Vertex(v).name, A_.Vertex(w).name});
    }
    final_ = match;
    return pairs;
}

std::vector<MatchPair> Matcher::Run() {
    A_.ClearMarks();
    A_.ClearEdgeFlags();
    B_.ClearMarks();
    B_.ClearEdgeFlags();
    Prepare();
    Order();
    if (order_.empty()) return {};
    f_.assign(static_cast<size_t>(nB_), -1);
    usedA_.assign(static_cast<size_t>(nA_), 0);
    Search(0, 0, 0);
    if (best_.empty()) return {};
    return Assemble();
}

}  // namespace

// ------------------------------------------------------ path placement

namespace {

// A match as residue position -> component position (-1 unmatched), with
// its number of pairs and of unchanged names.
struct Placement {
    std::vector<int> match;
    int pairs = -1;
    int same = 0;
};

Placement Scored(const MolGraph& A, const MolGraph& B, std::vector<int> match) {
    Placement p;
    p.pairs = 0;
    for (int v = 0; v < B.VertexCount(); ++v) {
        const int w = match[static_cast<size_t>(v)];
        if (w < 0) continue;
        ++p.pairs;
        p.same += B.Vertex(v).name == A.Vertex(w).name;
    }
    p.match = std::move(match);
    return p;
}

// The residue's longest path laid onto every fitting path of the
// component, each placement grown outward along further paths; of the
// candidates in which every heavy atom found a partner, the one with most
// pairs, then most unchanged names, and on a full tie the later placement.
// pairs is -1 when there is none or the steps ran out.
Placement PlacePaths(MolGraph& A, MolGraph& B, long* steps_left) {
    A.ClearMarks();
    A.ClearEdgeFlags();
    std::vector<int> path(static_cast<size_t>(B.VertexCount()));
    const int length = B.LongestPath(path.data(), steps_left);
    if (OutOfSteps(steps_left)) return {};
    const std::vector<std::vector<int>> placements =
        find_path_embeddings(A, length, path.data(), B, steps_left);
    Placement best;
    for (const std::vector<int>& placement : placements) {
        if (OutOfSteps(steps_left)) return {};
        B.ClearMarks();
        A.ClearMarks();
        for (int j = 0; j < length; ++j) {
            const int b = path[static_cast<size_t>(j)];
            const int a = placement[static_cast<size_t>(j)];
            B.Vertex(b).mark = 1;
            B.Vertex(b).match = a;
            A.Vertex(a).mark = 1;
            A.Vertex(a).match = b;
        }
        for (int marked = B.CountMarked();;) {
            extend_graph_match(A, B, steps_left);
            if (OutOfSteps(steps_left)) return {};
            const int now = B.CountMarked();
            if (now <= marked) break;
            marked = now;
        }
        std::vector<int> match(static_cast<size_t>(B.VertexCount()), -1);
        bool whole = true;
        for (int v = 0; v < B.VertexCount() && whole; ++v) {
            const MolVertex& bv = B.Vertex(v);
            if (bv.mark == 0 || bv.match < 0) {
                whole = IsHydrogen(bv.element);
                continue;
            }
            if (ElementsFit(bv.element, A.Vertex(bv.match).element))
                match[static_cast<size_t>(v)] = bv.match;
        }
        if (!whole) continue;
        Placement candidate = Scored(A, B, std::move(match));
        if (candidate.pairs > best.pairs ||
            (candidate.pairs == best.pairs && candidate.same >= best.same))
            best = std::move(candidate);
    }
    return best;
}

// Whether a match keeps to the rules of the backtracking search: one
// component atom per residue atom, fitting elements, every heavy residue
// atom matched and every bond between matched residue atoms a component
// bond.
bool KeepsTheRules(const MolGraph& A, const MolGraph& B, const std::vector<int>& match) {
    std::vector<char> used(static_cast<size_t>(A.VertexCount()), 0);
    for (int v = 0; v < B.VertexCount(); ++v) {
        const int w = match[static_cast<size_t>(v)];
        if (w < 0) {
            if (!IsHydrogen(B.Vertex(v).element)) return false;
            continue;
        }
        if (used[static_cast<size_t>(w)] || !ElementsFit(B.Vertex(v).element, A.Vertex(w).element))
            return false;
        used[static_cast<size_t>(w)] = 1;
        for (const MolEdge& e : B.Vertex(v).edges) {
            const int u = e.target >= 0 && e.target < B.VertexCount()
                              ? match[static_cast<size_t>(e.target)]
                              : -1;
            if (u >= 0 && !HasEdge(A, w, u) && !HasEdge(A, u, w)) return false;
        }
    }
    return true;
}

}  // namespace

std::vector<MatchPair> match_graphs(MolGraph& component, MolGraph& residue, long budget,
                                    MatchStats* stats, long placement_budget) {
    Matcher matcher(component, residue, budget);
    std::vector<MatchPair> pairs = matcher.Run();
    MatchStats result;
    result.steps = matcher.Steps();
    result.budgetReached = matcher.BudgetReached();
    const bool renames = std::any_of(pairs.begin(), pairs.end(), [](const MatchPair& p) {
        return p.residueName != p.componentName;
    });
    if (renames) {
        // Between matches that pair as many atoms and keep as many names,
        // the path placement decides: the later placement wins.
        const Placement found = Scored(component, residue, matcher.Result());
        long steps_left = placement_budget;
        const Placement placed = PlacePaths(component, residue, &steps_left);
        result.placementRun = true;
        result.placementOutOfSteps = steps_left < 0;
        const bool taken = placed.pairs == found.pairs && placed.same == found.same &&
                           KeepsTheRules(component, residue, placed.match);
        const Placement& chosen = taken ? placed : found;
        result.placementTaken = taken;
        result.placementChanged = taken && placed.match != found.match;
        component.ClearMarks();
        component.ClearEdgeFlags();
        residue.ClearMarks();
        residue.ClearEdgeFlags();
        pairs.clear();
        for (int v = 0; v < residue.VertexCount(); ++v) {
            const int w = chosen.match[static_cast<size_t>(v)];
            if (w < 0) continue;
            residue.Vertex(v).mark = 1;
            residue.Vertex(v).match = w;
            component.Vertex(w).mark = 1;
            component.Vertex(w).match = v;
            pairs.push_back(MatchPair{residue.Vertex(v).name, component.Vertex(w).name});
        }
    }
    if (stats != nullptr) *stats = result;
    return pairs;
}
