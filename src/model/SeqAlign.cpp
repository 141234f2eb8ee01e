#include "model/SeqAlign.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Every computed cell of the matrix records one path node: the node it came
// from. Nodes are numbered in the order the cells are computed (the root 0,
// then row by row, then the end node), so a node's place in the matrix
// follows from its number and only the predecessor is stored: four bytes a
// cell for any length that fits (eight beyond), allocated per call.

namespace {

struct Point {
    int a;  // first-sequence position
    int b;  // second-sequence position
};

template <typename Index>
class AlignmentMatrix {
public:
    AlignmentMatrix(IntSequence first, IntSequence second, int gap, const AlignScore& score)
        : first_(first), second_(second), n_(static_cast<int>(first.size())),
          m_(static_cast<int>(second.size())), gap_(gap), score_(score), band_(align_band(n_, m_)) {
        rowStart_.resize(static_cast<size_t>(n_) + 2);
        uint64_t next = 1;  // after the root
        for (int i = 1; i <= n_; ++i) {
            rowStart_[static_cast<size_t>(i)] = next;
            next += static_cast<uint64_t>(m_ - FirstColumn(i) + 1);
        }
        rowStart_[static_cast<size_t>(n_) + 1] = next;
        prev_.resize(next + 1);  // cells, root and end node
    }

    std::vector<Point> Path() {
        Fill();
        std::vector<Point> path;
        for (Index node = endNode_;; node = prev_[node]) {
            path.push_back(Position(node));
            if (node == 0) break;
        }
        std::reverse(path.begin(), path.end());
        return path;
    }

private:
    struct Cell {
        int score = 0;
        Index node = 0;
    };

    int FirstColumn(int i) const { return std::max(1, i + band_ + 1); }

    Index NewNode(uint64_t at, Index predecessor) {
        prev_[at] = predecessor;
        return static_cast<Index>(at);
    }

    void Fill() {
        const size_t width = static_cast<size_t>(m_) + 1;
        std::vector<Cell> H(width), E(width), F(width);  // root node, score 0
        prev_[0] = 0;
        for (int i = 1; i <= n_; ++i) {
            const int j0 = FirstColumn(i);
            if (j0 == 1) H[0] = F[0] = Cell{};
            // Previous-row values of column j - 1 (left of the band: the
            // stale ones of the row before, which serve as both neighbours).
            Cell dH = H[static_cast<size_t>(j0 - 1)], dE = E[static_cast<size_t>(j0 - 1)],
                 dF = F[static_cast<size_t>(j0 - 1)];
            uint64_t at = rowStart_[static_cast<size_t>(i)];
            const int a = first_[static_cast<size_t>(i - 1)];
            for (size_t j = static_cast<size_t>(j0); j <= static_cast<size_t>(m_); ++j, ++at) {
                const Cell upH = H[j], upE = E[j], upF = F[j];
                Cell g = dE.score > dF.score ? dE : dF;
                g.score -= gap_;
                F[j] = H[j - 1].score >= F[j - 1].score ? H[j - 1] : F[j - 1];
                E[j] = upH.score >= upE.score ? upH : upE;
                const Cell& from = g.score > dH.score ? g : dH;
                H[j].score = from.score + score_(a, second_[j - 1]);
                H[j].node = NewNode(at, from.node);
                dH = upH;
                dE = upE;
                dF = upF;
            }
        }
        Cell best = H[0];
        for (const auto* row : {&H, &E, &F}) {
            for (size_t j = 1; j < width; ++j) {
                if ((*row)[j].score > best.score) best = (*row)[j];
            }
        }
        endNode_ = NewNode(prev_.size() - 1, best.node);
    }

    Point Position(Index node) const {
        if (node == 0) return {0, 0};
        if (node == prev_.size() - 1) return {n_, m_};
        const auto it = std::upper_bound(rowStart_.begin() + 1, rowStart_.end(), static_cast<uint64_t>(node));
        const int i = static_cast<int>(it - rowStart_.begin()) - 1;
        const int j = FirstColumn(i) + static_cast<int>(node - rowStart_[static_cast<size_t>(i)]);
        return {i - 1, j - 1};
    }

    IntSequence first_, second_;
    int n_, m_, gap_;
    const AlignScore& score_;
    int band_;
    std::vector<uint64_t> rowStart_;  // node number of each row's first cell
    std::vector<Index> prev_;
    Index endNode_ = 0;
};

// Splits every step that has both a diagonal and a gap part into the
// diagonal part, then the gap.
std::vector<Point> with_corners(const std::vector<Point>& path) {
    std::vector<Point> out;
    for (size_t k = 0; k < path.size(); ++k) {
        out.push_back(path[k]);
        if (k + 1 == path.size()) break;
        const Point p = path[k], q = path[k + 1];
        const int g1 = p.a - p.b, g2 = q.a - q.b;
        if (g1 > g2 && q.a > p.a) {
            out.push_back({q.a, p.b + q.a - p.a});
        } else if (g1 < g2 && q.b > p.b) {
            out.push_back({p.a + q.b - p.b, q.b});
        }
    }
    return out;
}

AlignmentResult emit_pairs(const std::vector<Point>& points, IntSequence first, IntSequence second) {
    AlignmentResult result;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Point p = points[k], q = points[k + 1];
        const int g1 = p.a - p.b, g2 = q.a - q.b;
        if (g1 == g2) {
            for (int t = 0; t < q.a - p.a; ++t) {
                result.pairs.push_back({first[static_cast<size_t>(p.a + t)], second[static_cast<size_t>(p.b + t)]});
            }
        } else if (g1 < g2) {
            for (int t = 0; t < q.a - p.a; ++t) result.pairs.push_back({first[static_cast<size_t>(p.a + t)], -1});
        } else {
            for (int t = 0; t < q.b - p.b; ++t) result.pairs.push_back({-1, second[static_cast<size_t>(p.b + t)]});
        }
    }
    return result;
}

}  // namespace

int align_band(int n, int m) {
    int L = std::min(m - n, 0) - 25;
    if (L < 1 - n) L = -n;
    return L;
}

AlignmentResult align_sequences(IntSequence first, IntSequence second, int gapPenalty, const AlignScore& score) {
    std::vector<Point> path;
    // Cells of the band, bounded by n m.
    const uint64_t cells = static_cast<uint64_t>(first.size()) * second.size() + 2;
    if (cells < std::numeric_limits<uint32_t>::max()) {
        path = AlignmentMatrix<uint32_t>(first, second, gapPenalty, score).Path();
    } else {
        path = AlignmentMatrix<uint64_t>(first, second, gapPenalty, score).Path();
    }
    return emit_pairs(with_corners(path), first, second);
}
