#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/SeqAlign.h"
#include "model/SeqAlignEngine.h"

namespace {

using Pairs = std::vector<AlignedPair>;

std::vector<int> Range(int n, int from = 0) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(from + i);
    return v;
}

// Aligns two lists of names, by position, 5 for equal names.
Pairs AlignNames(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const auto ia = Range(static_cast<int>(a.size())), ib = Range(static_cast<int>(b.size()));
    auto score = [&](int i, int j) { return a[static_cast<size_t>(i)] == b[static_cast<size_t>(j)] ? 5 : 0; };
    return align_sequences(ia, ib, 2, score).pairs;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find(' ', pos);
        out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

TEST(SeqAlign, EdgeShapes) {
    auto equal = [](int a, int b) { return a == b ? 5 : 0; };
    auto never = [](int, int) { return 0; };
    const auto five = Range(5), three = Range(3, 100), empty = std::vector<int>{};
    EXPECT_EQ(align_sequences(five, five, 2, equal).pairs, (Pairs{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    // Nothing scores: one to one from the start, the surplus as gaps.
    EXPECT_EQ(align_sequences(three, five, 2, never).pairs,
              (Pairs{{100, 0}, {101, 1}, {102, 2}, {-1, 3}, {-1, 4}}));
    EXPECT_EQ(align_sequences(five, three, 2, never).pairs,
              (Pairs{{0, 100}, {1, 101}, {2, 102}, {3, -1}, {4, -1}}));
    // Three extra values in front of an otherwise equal sequence.
    const std::vector<int> longer = {7, 8, 9, 0, 1, 2, 3, 4};
    EXPECT_EQ(align_sequences(longer, five, 2, equal).pairs,
              (Pairs{{7, -1}, {8, -1}, {9, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    EXPECT_EQ(align_sequences(five, empty, 2, equal).pairs, (Pairs{{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}}));
    EXPECT_EQ(align_sequences(empty, three, 2, equal).pairs, (Pairs{{-1, 100}, {-1, 101}, {-1, 102}}));
    EXPECT_TRUE(align_sequences(empty, empty, 2, equal).pairs.empty());
}

TEST(SeqAlign, GapsInsideAndAtTheEnds) {
    struct Case {
        const char* seqres;
        const char* coords;
        Pairs expected;
    } cases[] = {
        // A residue without coordinates inside the chain.
        {"ALA GLY SER LYS", "ALA SER LYS", {{0, 0}, {1, -1}, {2, 1}, {3, 2}}},
        // Missing at both ends.
        {"MET ALA GLY SER LYS GLU", "GLY SER LYS", {{0, -1}, {1, -1}, {2, 0}, {3, 1}, {4, 2}, {5, -1}}},
        // A residue SEQRES does not list.
        {"ALA GLY SER", "ALA GLY HOH SER", {{0, 0}, {1, 1}, {-1, 2}, {2, 3}}},
        // A mismatch stays paired.
        {"ALA GLY SER LYS", "ALA GLY THR LYS", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // A long inner gap costs no more than a short one.
        {"A B C D E F G H I J K L", "A B C J K L", {{0, 0}, {1, 1}, {2, 2}, {3, -1}, {4, -1}, {5, -1}, {6, -1},
                                                    {7, -1}, {8, -1}, {9, 3}, {10, 4}, {11, 5}}},
    };
    for (const auto& c : cases) EXPECT_EQ(AlignNames(Split(c.seqres), Split(c.coords)), c.expected) << c.seqres;
}

TEST(SeqAlign, UniformSequencePutsObservedResiduesLast) {
    // All UNK: every placement scores the same, and the end cell of the last
    // row wins, so the observed residues take the last positions (the chain
    // alignment shifts them forward afterwards).
    const auto seqres = Split("UNK UNK UNK UNK UNK UNK");
    const auto coords = Split("UNK UNK UNK");
    EXPECT_EQ(AlignNames(seqres, coords), (Pairs{{0, -1}, {1, -1}, {2, -1}, {3, 0}, {4, 1}, {5, 2}}));
}

TEST(SeqAlign, GoldenAlignment) {
    // Lysozyme's first residues against a model with a leading tag, a
    // missing loop and a point mutation.
    const auto seqres = Split("LYS VAL PHE GLY ARG CYS GLU LEU ALA ALA ALA MET LYS ARG HIS GLY LEU ASP ASN TYR ARG "
                              "GLY TYR SER LEU GLY ASN TRP VAL CYS ALA ALA LYS PHE GLU SER");
    const auto coords = Split("HIS HIS LYS VAL PHE GLY ARG CYS GLU LEU ALA ALA ALA MET LYS GLY LEU ASP ASN TYR "
                              "ARG GLY TYR SER LEU GLY ASN PHE VAL CYS ALA ALA LYS PHE GLU SER");
    const Pairs got = AlignNames(seqres, coords);
    std::string text;
    for (const auto& p : got) {
        text += (p.first < 0 ? std::string("...") : seqres[static_cast<size_t>(p.first)]) + "/" +
                (p.second < 0 ? std::string("...") : coords[static_cast<size_t>(p.second)]) + " ";
    }
    EXPECT_EQ(text,
              ".../HIS .../HIS LYS/LYS VAL/VAL PHE/PHE GLY/GLY ARG/ARG CYS/CYS GLU/GLU LEU/LEU ALA/ALA ALA/ALA "
              "ALA/ALA MET/MET LYS/LYS ARG/... HIS/... GLY/GLY LEU/LEU ASP/ASP ASN/ASN TYR/TYR ARG/ARG GLY/GLY "
              "TYR/TYR SER/SER LEU/LEU GLY/GLY ASN/ASN TRP/PHE VAL/VAL CYS/CYS ALA/ALA ALA/ALA LYS/LYS PHE/PHE "
              "GLU/GLU SER/SER ");
}

// The recurrence written out plainly: full score rows, a node list that
// records (first, second, predecessor) for every cell, a point list, then
// corners and pairs. Checks the packed engine, ties included.
Pairs Reference(const std::vector<int>& A, const std::vector<int>& B, int gap,
                const std::function<int(int, int)>& score) {
    const int n = static_cast<int>(A.size()), m = static_cast<int>(B.size());
    struct Node {
        int i, j, prev;
    };
    struct Cell {
        int s = 0, node = 0;
    };
    std::vector<Node> nodes = {{0, 0, -1}};
    std::vector<Cell> H(static_cast<size_t>(m) + 1), E(H), F(H);
    int L = std::min(m - n, 0) - 25;
    if (L < 1 - n) L = -n;
    for (int i = 1; i <= n; ++i) {
        const int j0 = std::max(1, i + L + 1);
        if (j0 == 1) H[0] = F[0] = Cell{};
        const std::vector<Cell> Hp = H, Ep = E, Fp = F;  // the previous row, whole
        for (int j = j0; j <= m; ++j) {
            Cell g = Fp[static_cast<size_t>(j - 1)];
            if (Ep[static_cast<size_t>(j - 1)].s > g.s) g = Ep[static_cast<size_t>(j - 1)];
            g.s -= gap;
            F[static_cast<size_t>(j)] = H[static_cast<size_t>(j - 1)].s >= F[static_cast<size_t>(j - 1)].s
                                            ? H[static_cast<size_t>(j - 1)]
                                            : F[static_cast<size_t>(j - 1)];
            E[static_cast<size_t>(j)] =
                Hp[static_cast<size_t>(j)].s >= Ep[static_cast<size_t>(j)].s ? Hp[static_cast<size_t>(j)] : Ep[static_cast<size_t>(j)];
            const Cell d = Hp[static_cast<size_t>(j - 1)];
            const Cell from = g.s > d.s ? g : d;
            nodes.push_back({i - 1, j - 1, from.node});
            H[static_cast<size_t>(j)] = {from.s + score(A[static_cast<size_t>(i - 1)], B[static_cast<size_t>(j - 1)]),
                                         static_cast<int>(nodes.size()) - 1};
        }
    }
    Cell best = H[0];
    for (auto* row : {&H, &E, &F}) {
        for (int j = 1; j <= m; ++j) {
            if ((*row)[static_cast<size_t>(j)].s > best.s) best = (*row)[static_cast<size_t>(j)];
        }
    }
    std::vector<std::pair<int, int>> pts = {{n, m}};
    for (int k = best.node; k >= 0; k = nodes[static_cast<size_t>(k)].prev) {
        pts.insert(pts.begin(), {nodes[static_cast<size_t>(k)].i, nodes[static_cast<size_t>(k)].j});
    }
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const auto [a1, b1] = pts[k];
        const auto [a2, b2] = pts[k + 1];
        if (a1 - b1 > a2 - b2 && a2 > a1) {
            pts.insert(pts.begin() + static_cast<long>(k) + 1, {a2, b1 + a2 - a1});
            ++k;
        } else if (a1 - b1 < a2 - b2 && b2 > b1) {
            pts.insert(pts.begin() + static_cast<long>(k) + 1, {a1 + b2 - b1, b2});
            ++k;
        }
    }
    Pairs out;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const auto [a1, b1] = pts[k];
        const auto [a2, b2] = pts[k + 1];
        if (a1 - b1 == a2 - b2) {
            for (int t = 0; t < a2 - a1; ++t) out.push_back({A[static_cast<size_t>(a1 + t)], B[static_cast<size_t>(b1 + t)]});
        } else if (a1 - b1 < a2 - b2) {
            for (int t = 0; t < a2 - a1; ++t) out.push_back({A[static_cast<size_t>(a1 + t)], -1});
        } else {
            for (int t = 0; t < b2 - b1; ++t) out.push_back({-1, B[static_cast<size_t>(b1 + t)]});
        }
    }
    return out;
}

TEST(SeqAlign, MatchesThePlainRecurrenceOnRandomSequences) {
    std::mt19937 rng(143);
    for (int trial = 0; trial < 400; ++trial) {
        const int alphabet = 2 + trial % 5;  // small alphabets: many ties
        std::uniform_int_distribution<int> letter(0, alphabet - 1), length(0, trial < 300 ? 40 : 120);
        std::vector<int> A(static_cast<size_t>(length(rng))), B(static_cast<size_t>(length(rng)));
        for (int& v : A) v = letter(rng);
        for (int& v : B) v = letter(rng);
        const int gap = trial % 4;
        std::function<int(int, int)> score;
        if (trial % 3 == 2) {  // an arbitrary matrix, negative values too
            std::vector<int> table(static_cast<size_t>(alphabet * alphabet));
            std::uniform_int_distribution<int> value(-3, 6);
            for (int& t : table) t = value(rng);
            score = [table, alphabet](int a, int b) { return table[static_cast<size_t>(a * alphabet + b)]; };
        } else {
            score = [](int a, int b) { return a == b ? 5 : 0; };
        }
        const Pairs got = align_sequences(A, B, gap, score).pairs;
        ASSERT_EQ(got, Reference(A, B, gap, score)) << "trial " << trial;
        // Every value of both sequences appears once, in order.
        std::vector<int> firsts, seconds;
        for (const auto& p : got) {
            if (p.first >= 0) firsts.push_back(p.first);
            if (p.second >= 0) seconds.push_back(p.second);
            ASSERT_FALSE(p.first < 0 && p.second < 0);
        }
        ASSERT_EQ(firsts, A);
        ASSERT_EQ(seconds, B);
    }
}

// Sequences of a few hundred values, the second an edited copy of the first
// (changed values, runs cut out and put in, ends trimmed) or unrelated to it,
// traced back from copies of the rows saved every few rows: the alignment of
// the plain recurrence, however many rows lie between two copies.
TEST(SeqAlign, TraceFromSavedRowsMatchesThePlainRecurrence) {
    std::mt19937 rng(2013);
    for (int trial = 0; trial < 36; ++trial) {
        const int alphabet = trial % 3 == 0 ? 2 : (trial % 3 == 1 ? 4 : 20);
        std::uniform_int_distribution<int> letter(0, alphabet - 1), length(150, 420), coin(0, 99);
        std::vector<int> A(static_cast<size_t>(length(rng)));
        for (int& v : A) v = letter(rng);
        std::vector<int> B;
        if (trial % 6 == 5) {
            B.resize(static_cast<size_t>(length(rng)));
            for (int& v : B) v = letter(rng);
        } else {
            const size_t from = static_cast<size_t>(coin(rng) % 12), to = A.size() - static_cast<size_t>(coin(rng) % 9);
            for (size_t i = from; i < to; ++i) {
                const int roll = coin(rng);
                if (roll < 3) {
                    i += static_cast<size_t>(coin(rng) % 15);  // a run cut out
                } else if (roll < 5) {
                    for (int k = coin(rng) % 6; k >= 0; --k) B.push_back(letter(rng));  // a run put in
                    B.push_back(A[i]);
                } else {
                    B.push_back(roll < 9 ? letter(rng) : A[i]);
                }
            }
        }
        if (trial % 2 == 1) std::swap(A, B);
        const int gap = 1 + trial % 3;
        std::function<int(int, int)> score = [](int a, int b) { return a == b ? 5 : 0; };
        if (trial % 4 == 3) {
            std::vector<int> table(static_cast<size_t>(alphabet * alphabet));
            std::uniform_int_distribution<int> value(-3, 6);
            for (int& t : table) t = value(rng);
            score = [table, alphabet](int a, int b) { return table[static_cast<size_t>(a * alphabet + b)]; };
        }
        const Pairs expected = Reference(A, B, gap, score);
        auto at = [&](int i, int j) { return score(A[static_cast<size_t>(i)], B[static_cast<size_t>(j)]); };
        for (int rows : {1, 2, 7, 64, 0}) {
            ASSERT_EQ(align_positions_with(A, B, gap, at, rows).pairs, expected)
                << "trial " << trial << ", " << rows << " rows a block, lengths " << A.size() << " " << B.size();
        }
    }
}

TEST(SeqAlign, BandSkipsCellsFarBelowTheDiagonal) {
    EXPECT_EQ(align_band(100, 100), -25);
    EXPECT_EQ(align_band(100, 80), -45);
    EXPECT_EQ(align_band(10, 100), -10);  // short first sequences: every cell
    EXPECT_EQ(align_band(30, 10), -30);
}

TEST(SeqAlign, LongChainWithoutLengthLimit) {
    // A 2,600-residue chain with two missing stretches: the path has more
    // points than any fixed table would hold, and the gaps come out where
    // they are (residues told apart by their numbers).
    std::vector<int> observed;
    for (int i = 0; i < 2600; ++i) {
        if ((i >= 1000 && i < 1012) || (i >= 2500 && i < 2504)) continue;
        observed.push_back(i);
    }
    auto score = [](int s, int c) { return s == c ? 5 : 0; };
    const auto result = align_sequences(Range(2600), observed, 2, score);
    ASSERT_EQ(result.Count(), 2600);
    for (int i = 0; i < 2600; ++i) {
        const AlignedPair p = result.pairs[static_cast<size_t>(i)];
        const bool missing = (i >= 1000 && i < 1012) || (i >= 2500 && i < 2504);
        EXPECT_EQ(p.first, i);
        EXPECT_EQ(p.second, missing ? -1 : i) << i;
    }
}

TEST(SeqAlign, ScoreMayAlignAgain) {
    // No shared state: an alignment inside a score function leaves the
    // outer one intact.
    const auto a = Range(6), b = Range(4, 2);
    int inner = 0;
    auto score = [&](int x, int y) {
        const std::vector<int> one = {x}, other = {y};
        inner += align_sequences(one, other, 2, [](int p, int q) { return p == q ? 1 : 0; }).Count();
        return x == y ? 5 : 0;
    };
    EXPECT_EQ(align_sequences(a, b, 2, score).pairs, (Pairs{{0, -1}, {1, -1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    EXPECT_GT(inner, 0);
}

}  // namespace
