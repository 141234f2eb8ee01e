#include "model/SeqAlign.h"

#include <algorithm>
#include <cmath>

#include "model/SeqAlignEngine.h"

namespace seq_align_detail {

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

AlignmentResult align_emit_pairs(const std::vector<Point>& points, IntSequence first,
                                 IntSequence second) {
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

// A saved copy of the three rows costs about 24 times a row of choices
// (three 8-byte values a column against one byte): sqrt(24 n) rows a block
// balance the copies against one block of choices.
int block_rows(int n) { return std::max(1, static_cast<int>(std::sqrt(24.0 * std::max(n, 1)))); }

}  // namespace seq_align_detail

int align_band(int n, int m) {
    int L = std::min(m - n, 0) - 25;
    if (L < 1 - n) L = -n;
    return L;
}

AlignmentResult align_sequences(IntSequence first, IntSequence second, int gapPenalty, const AlignScore& score) {
    auto byValue = [first, second, &score](int i, int j) {
        return score(first[static_cast<size_t>(i)], second[static_cast<size_t>(j)]);
    };
    return align_positions_with(first, second, gapPenalty, byValue);
}
