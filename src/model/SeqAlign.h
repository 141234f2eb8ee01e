// Alignment of two integer sequences (in practice indexes of residue names)
// by dynamic programming: a gap costs the penalty once whatever its length,
// gaps at both ends are free, and the caller scores each pair of values.
//
// Used for a chain's SEQRES against its coordinate residues and for a
// reference sequence against the coordinates of an mmCIF entry. Each call
// is self-contained: the score may be any callable (a lambda holding the
// two name lists), and calls may run one inside another's score function.
#pragma once

#include <functional>
#include <span>
#include <vector>

using IntSequence = std::span<const int>;

// A value of the first sequence or -1, with a value of the second or -1.
struct AlignedPair {
    int first = -1;
    int second = -1;
    bool operator==(const AlignedPair&) const = default;
};

struct AlignmentResult {
    std::vector<AlignedPair> pairs;  // in alignment order
    int Count() const { return static_cast<int>(pairs.size()); }
};

// score(first value, second value): what pairing the two is worth.
using AlignScore = std::function<int(int first, int second)>;

AlignmentResult align_sequences(IntSequence first, IntSequence second, int gapPenalty, const AlignScore& score);

// Offset L of the band for lengths n and m: row i is computed from column
// max(1, i + L + 1) to m, so cells far below the diagonal are skipped.
int align_band(int n, int m);
