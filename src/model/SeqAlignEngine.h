// The alignment engine behind align_sequences, as a template over the score
// so that a caller with a cheap score (two code lists) pays no call through
// a function object per cell.
//
// The recurrence keeps three score rows: H, the best alignment ending with
// the current pair; E, the best H above in the same column; F, the best H to
// the left in the same row. Each H cell continues from the diagonal H or from
// a gap (the better of E and F one row up and one column left, less the gap
// penalty). The path is the chain of H cells each took its value from.
//
// Memory: the path is not kept as one node per cell. Each cell's three
// choices fit in a byte (which of diagonal, E or F the H cell took; whether
// E and F took H or kept their own value). The fill runs once keeping only
// the rows and, every few hundred rows, a copy of them; the trace then walks
// back block by block, filling each block again from its copy with its
// choices recorded, up to the column where the trace enters the block (a
// path near the diagonal refills a narrow strip). Memory grows with the
// square root of the rows times the row length instead of with the matrix.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/SeqAlign.h"

namespace seq_align_detail {

struct Point {
    int a;  // first-sequence position
    int b;  // second-sequence position
};

// What the path records per cell.
enum : uint8_t {
    kFromDiagonal = 0,
    kFromE = 1,
    kFromF = 2,
    kHChoice = 3,
    kEFromH = 4,  // E took the H above (else kept its own)
    kFFromH = 8,  // F took the H to the left (else kept its own)
};

std::vector<Point> with_corners(const std::vector<Point>& path);
AlignmentResult align_emit_pairs(const std::vector<Point>& points, IntSequence first,
                                 IntSequence second);

// Rows between two saved copies of the score rows, for n rows.
int block_rows(int n);

template <typename Score>
class BandedAligner {
public:
    // score(i, j) scores position i of the first sequence against position j
    // of the second.
    BandedAligner(int n, int m, int64_t gap, const Score& score, int blockRows)
        : n_(n), m_(m), gap_(gap), score_(score), band_(align_band(n_, m_)),
          block_(blockRows > 0 ? blockRows : block_rows(n_)) {}

    // Fills the score rows over the whole matrix and finds the best end cell.
    void align_fill_matrix() {
        const size_t width = static_cast<size_t>(m_) + 1;
        H_.assign(width, 0);  // the root: score 0
        E_.assign(width, 0);
        F_.assign(width, 0);
        for (int i = 1; i <= n_; ++i) {
            if ((i - 1) % block_ == 0) Save(i);
            Row<false>(i, m_, nullptr);
        }
        // The end: the best of H[0], then H, E and F of the final rows
        // (columns left of the last row's band as their last row left them);
        // only a strictly higher score replaces the best.
        int64_t best = H_[0];
        end_ = {Kind::H, 0, 0};
        const Kind kinds[] = {Kind::H, Kind::E, Kind::F};
        const std::vector<int64_t>* rows[] = {&H_, &E_, &F_};
        for (int r = 0; r < 3; ++r) {
            for (int j = 1; j <= m_; ++j) {
                const int64_t v = (*rows[r])[static_cast<size_t>(j)];
                if (v > best) {
                    best = v;
                    end_ = {kinds[r], LastRowOf(j), j};
                }
            }
        }
        loaded_ = -1;
    }

    // The path of the best alignment that align_fill_matrix found, from the
    // root (0, 0) to the end (n, m), one point per aligned pair between.
    std::vector<Point> align_trace_path() {
        std::vector<Point> path = {{n_, m_}};
        State s = end_;
        while (s.i > 0 && s.j > 0) {
            const uint8_t d = Choice(s.i, s.j);
            switch (s.kind) {
                case Kind::H:
                    path.push_back({s.i - 1, s.j - 1});
                    s = {(d & kHChoice) == kFromE   ? Kind::E
                         : (d & kHChoice) == kFromF ? Kind::F
                                                    : Kind::H,
                         s.i - 1, s.j - 1};
                    break;
                case Kind::E:
                    s = {(d & kEFromH) != 0 ? Kind::H : Kind::E, s.i - 1, s.j};
                    break;
                case Kind::F:
                    // The first cell of a row reads the column left of the
                    // band as the row above left it (the root when the row
                    // starts at column 1).
                    if (s.j > FirstColumn(s.i)) {
                        s = {(d & kFFromH) != 0 ? Kind::H : Kind::F, s.i, s.j - 1};
                    } else {
                        s = {(d & kFFromH) != 0 ? Kind::H : Kind::F, s.i - 1, s.j - 1};
                    }
                    break;
            }
        }
        path.push_back({0, 0});
        std::reverse(path.begin(), path.end());
        return path;
    }

private:
    enum class Kind : uint8_t { H, E, F };
    struct State {
        Kind kind;
        int i;
        int j;
    };

    int FirstColumn(int i) const { return std::max(1, i + band_ + 1); }
    // The last row that computed column j.
    int LastRowOf(int j) const { return j >= FirstColumn(n_) ? n_ : j - band_ - 1; }
    int BlockOf(int i) const { return (i - 1) / block_; }

    // Rows H, E, F as they stand before row i of the block starting at i
    // (from column FirstColumn(i) - 1 on; columns left of it are never read
    // again while filling).
    struct Saved {
        int from = 0;
        std::vector<int64_t> H, E, F;
    };

    void Save(int i) {
        Saved s;
        s.from = FirstColumn(i) - 1;
        s.H.assign(H_.begin() + s.from, H_.end());
        s.E.assign(E_.begin() + s.from, E_.end());
        s.F.assign(F_.begin() + s.from, F_.end());
        saved_.push_back(std::move(s));
    }

    void Restore(const Saved& s) {
        std::copy(s.H.begin(), s.H.end(), H_.begin() + s.from);
        std::copy(s.E.begin(), s.E.end(), E_.begin() + s.from);
        std::copy(s.F.begin(), s.F.end(), F_.begin() + s.from);
    }

    // One row of the recurrence, columns FirstColumn(i) to last; with
    // choices, each cell's four bits go to out[j - FirstColumn(i)].
    template <bool kRecord>
    void Row(int i, int last, uint8_t* out) {
        const int j0 = FirstColumn(i);
        if (j0 == 1) H_[0] = F_[0] = 0;
        const size_t first = static_cast<size_t>(j0);
        int64_t dH = H_[first - 1], dE = E_[first - 1], dF = F_[first - 1];
        int64_t left = H_[first - 1], leftF = F_[first - 1];  // H and F of column j - 1
        const int a = i - 1;
        const Score score = score_;  // a local copy: its fields stay in registers
        const int64_t gap = gap_;
        int64_t* H = H_.data();
        int64_t* E = E_.data();
        int64_t* F = F_.data();
        const size_t end = static_cast<size_t>(last);
        for (size_t j = first; j <= end; ++j) {
            const int64_t upH = H[j], upE = E[j], upF = F[j];
            const int64_t cell = static_cast<int64_t>(score(a, static_cast<int>(j) - 1));
            if constexpr (kRecord) {
                const bool gapFromE = dE > dF;
                const int64_t g = (gapFromE ? dE : dF) - gap;
                const bool fFromH = left >= leftF;
                const bool eFromH = upH >= upE;
                const bool fromGap = g > dH;
                out[j - first] = static_cast<uint8_t>((fromGap ? (gapFromE ? kFromE : kFromF) : kFromDiagonal) |
                                                      (eFromH ? kEFromH : 0) | (fFromH ? kFFromH : 0));
            }
            leftF = std::max(left, leftF);
            F[j] = leftF;
            E[j] = std::max(upH, upE);
            left = std::max(std::max(dE, dF) - gap, dH) + cell;
            H[j] = left;
            dH = upH;
            dE = upE;
            dF = upF;
        }
    }

    // The choices of cell (i, j), filling the block of row i again when it
    // is not the one at hand. The trace only moves up and left, so every
    // block is filled at most once more, and only up to the column where the
    // trace enters it.
    uint8_t Choice(int i, int j) {
        const int b = BlockOf(i);
        if (b != loaded_) Load(b, j);
        return choices_[rowStart_[static_cast<size_t>(i - blockFirst_)] + static_cast<size_t>(j - FirstColumn(i))];
    }

    void Load(int b, int last) {
        const int firstRow = b * block_ + 1;
        const int lastRow = std::min(n_, firstRow + block_ - 1);
        Restore(saved_[static_cast<size_t>(b)]);
        saved_.resize(static_cast<size_t>(b));  // earlier blocks only from now on
        rowStart_.clear();
        size_t cells = 0;
        for (int i = firstRow; i <= lastRow; ++i) {
            rowStart_.push_back(cells);
            cells += static_cast<size_t>(std::max(0, last - FirstColumn(i) + 1));
        }
        choices_.resize(cells);
        for (int i = firstRow; i <= lastRow; ++i) {
            Row<true>(i, last, choices_.data() + rowStart_[static_cast<size_t>(i - firstRow)]);
        }
        blockFirst_ = firstRow;
        loaded_ = b;
    }

    int n_, m_;
    int64_t gap_;
    const Score& score_;
    int band_;
    int block_;
    std::vector<int64_t> H_, E_, F_;
    std::vector<Saved> saved_;
    std::vector<uint8_t> choices_;  // the loaded block, a byte a cell
    std::vector<size_t> rowStart_;
    int loaded_ = -1;
    int blockFirst_ = 1;
    State end_{Kind::H, 0, 0};
};

}  // namespace seq_align_detail

// align_sequences with any callable score(first position, second position)
// (positions, not values: the caller holds what it compares) whose result
// converts to a 64-bit integer; the gap penalty is 64-bit too, so a caller
// can scale scores to break ties. blockRows 0 chooses the rows between saved
// copies from the length; the result does not depend on it.
template <typename Score>
AlignmentResult align_positions_with(IntSequence first, IntSequence second, int64_t gapPenalty, const Score& score,
                                     int blockRows = 0) {
    using namespace seq_align_detail;
    BandedAligner<Score> aligner(static_cast<int>(first.size()), static_cast<int>(second.size()), gapPenalty, score,
                                 blockRows);
    aligner.align_fill_matrix();
    return align_emit_pairs(with_corners(aligner.align_trace_path()), first, second);
}
