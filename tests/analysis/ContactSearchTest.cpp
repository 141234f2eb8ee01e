// The periodic atom store and its searches on hand-made cells: wrapping,
// grid sizes, the neighbour walk, the pair rules, and the bin search
// against the walk.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/ContactSearch.h"
#include "analysis/CrystalAtomSet.h"

namespace {

const float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

struct AtomAt {
    double x, y, z;  // orthogonal Angstrom
    const char* atom = "C";
    const char* residue = "ALA";
    int number = 1;
    const char* chain = "A";
    const char* kind = "ATOMP";
    char alt = 0;
    float occupancy = 1.0f;
    const char* element = "C";
};

struct Cell {
    double a, b, c, alpha, beta, gamma;  // Angstrom, degrees
};

// The orthogonalisation of a cell by its definition: a along x, b in the
// x-y plane, c completing a right-handed set.
void orthogonalisation(const Cell& cell, double m[3][3]) {
    const double rad = 0.017453292519943295;
    const double ca = std::cos(cell.alpha * rad), cb = std::cos(cell.beta * rad);
    const double cg = std::cos(cell.gamma * rad), sg = std::sin(cell.gamma * rad);
    const double cy = (ca - cb * cg) / sg;
    const double rows[3][3] = {{cell.a, cell.b * cg, cell.c * cb},
                               {0.0, cell.b * sg, cell.c * cy},
                               {0.0, 0.0, cell.c * std::sqrt(1.0 - cb * cb - cy * cy)}};
    std::memcpy(m, rows, sizeof rows);
}

// A set in a cell with the identity operator and optionally a two-fold
// about c (x, y, z) -> (-x, -y, z).
std::unique_ptr<CrystalAtomSet> make_cell_set(const std::vector<AtomAt>& atoms, const Cell& cell,
                                              bool twofold = false) {
    auto set = std::make_unique<CrystalAtomSet>();
    set->SetCoordinateKind('c');
    set->SetCell(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    // The inverse of the upper-triangular orthogonalisation.
    double m[3][3];
    orthogonalisation(cell, m);
    const double i00 = 1.0 / m[0][0], i11 = 1.0 / m[1][1], i22 = 1.0 / m[2][2];
    const double i01 = -m[0][1] * i00 * i11;
    const double i12 = -m[1][2] * i11 * i22;
    const double i02 = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * i00 * i11 * i22;
    const float frac[3][4] = {{static_cast<float>(i00), static_cast<float>(i01), static_cast<float>(i02), 0},
                              {0, static_cast<float>(i11), static_cast<float>(i12), 0},
                              {0, 0, static_cast<float>(i22), 0}};
    set->SetFractionalisation(frac);
    set->AddOperator(kIdentity);
    if (twofold) {
        const float rot[3][4] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}};
        set->AddOperator(rot);
    }
    int serial = 0;
    for (const AtomAt& s : atoms) {
        ContactAtom atom;
        atom.SetCoord(s.x, s.y, s.z);
        atom.SetSerial(++serial);
        atom.SetAtomName(s.atom);
        atom.SetResidueName(s.residue);
        atom.SetResidueNumber(s.number);
        atom.SetChain(s.chain);
        atom.SetKind(s.kind);
        atom.SetAltLoc(s.alt);
        atom.SetOccupancy(s.occupancy);
        atom.SetElement(s.element);
        set->StageAtom(atom);
    }
    set->AddSymmetryMates();
    set->WrapAtomsIntoCell();
    set->AssignAtomsToGrid();
    return set;
}

// A set in an orthogonal cell, or one oblique in gamma only.
std::unique_ptr<CrystalAtomSet> make_set(const std::vector<AtomAt>& atoms, double a, double b, double c,
                                         double gamma = 90.0, bool twofold = false) {
    return make_cell_set(atoms, {a, b, c, 90.0, 90.0, gamma}, twofold);
}

using PairKey = std::tuple<int, int, int, int, int, int, long>;  // serials, op, shifts, distance (1e-4 A)

std::vector<PairKey> keys(const AtomPairList& pairs) {
    std::vector<PairKey> out;
    for (const AtomPair& p : pairs)
        out.emplace_back(p.First().GetSerial(), p.Second().GetSerial(), p.Second().GetSymmetryIndex(),
                         p.Second().Shift(0), p.Second().Shift(1), p.Second().Shift(2),
                         std::lround(p.Distance() * 1e4));
    return out;
}

std::vector<PairKey> search(CrystalAtomSet& set, double lower, double upper, bool walk) {
    auto all = set.Select("atnum 1 -1");
    EXPECT_TRUE(all);
    AtomPairList pairs = walk ? find_contacts_by_walk(*all, *all, lower, upper) : find_contacts(*all, *all, lower, upper);
    if (walk) set.GetGrid()->ResetWalkState();
    return keys(pairs);
}

TEST(ContactAtom, WrapsIntoTheCellAndRecordsTheShift) {
    struct Case {
        double in, out;
        int shift;
    } cases[] = {{-0.25, 0.75, 1}, {1.0, 0.0, -1}, {2.5, 0.5, -2}, {0.3, 0.3, 0}, {-2.0, 0.0, 2}};
    for (const Case& c : cases) {
        ContactAtom atom;
        atom.SetCoord(c.in, 0.0, 0.0);
        atom.WrapIntoCell();
        EXPECT_DOUBLE_EQ(atom.X(), c.out) << c.in;
        EXPECT_EQ(atom.Shift(0), c.shift) << c.in;
    }
}

TEST(ContactAtom, CoordinateOfExactlyOneAfterWrappingStaysOnTheGrid) {
    // -1e-17 + 1 is 1.0 in double: the cell index must not be n.
    auto set = make_set({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 10, 10, 10);
    ContactAtom* atom = set->GetAtom(0);
    atom->SetCoord(-1e-17, 0.5, 0.5);
    atom->WrapIntoCell();
    EXPECT_EQ(atom->X(), 1.0);
    atom->ComputeGridCell();
    EXPECT_EQ(atom->GridCell(0), set->GetGrid()->GetSize() - 1);
}

TEST(ContactAtom, DistanceInObliqueCells) {
    auto set = make_set({{0, 0, 0}}, 10, 20, 30);
    ContactAtom p, q;
    p.SetOwner(set.get());
    q.SetOwner(set.get());
    p.SetCoord(0.1, 0.1, 0.1);
    q.SetCoord(0.2, 0.1, 0.1);
    EXPECT_NEAR(p.DistanceSquared(q), 1.0, 1e-5);
    auto oblique = make_set({{0, 0, 0}}, 10, 20, 30, 60.0);
    p.SetOwner(oblique.get());
    q.SetOwner(oblique.get());
    p.SetCoord(0, 0, 0);
    q.SetCoord(0.1, 0.05, 0);
    EXPECT_NEAR(p.Distance(q), std::sqrt(3.0), 1e-5);
}

// Orthogonal coordinates of a fractional point.
std::array<double, 3> orthogonal(const Cell& cell, const double f[3]) {
    double m[3][3];
    orthogonalisation(cell, m);
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r) out[static_cast<size_t>(r)] = m[r][0] * f[0] + m[r][1] * f[1] + m[r][2] * f[2];
    return out;
}

double length(const std::array<double, 3>& p, const std::array<double, 3>& q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// The distance of two fractional points is the length of their difference
// carried into orthogonal space, in cells skewed in each angle: every
// fractional difference here moves along all three axes, so a cosine taken
// for the wrong pair of axes shows.
TEST(ContactAtom, DistanceInCellsSkewedInEveryAngle) {
    const struct Case {
        const char* name;
        Cell cell;
    } cases[] = {
        {"monoclinic, beta", {62.0, 38.0, 55.0, 90.0, 107.0, 90.0}},
        {"skewed in alpha", {40.0, 38.0, 36.0, 108.0, 90.0, 90.0}},
        {"triclinic", {33.0, 35.0, 32.0, 75.0, 80.0, 95.0}},
        {"triclinic, obtuse", {21.0, 29.0, 47.0, 101.0, 117.0, 64.0}},
    };
    const double points[][2][3] = {
        {{0.10, 0.20, 0.30}, {0.15, 0.27, 0.21}},
        {{0.90, 0.05, 0.40}, {0.82, 0.11, 0.47}},
        {{0.00, 0.00, 0.00}, {0.06, -0.04, 0.05}},
        {{0.50, 0.50, 0.50}, {0.45, 0.44, 0.58}},
    };
    for (const Case& c : cases) {
        auto set = make_cell_set({{0, 0, 0}}, c.cell);
        for (const auto& pq : points) {
            ContactAtom p, q;
            p.SetOwner(set.get());
            q.SetOwner(set.get());
            p.SetCoord(pq[0][0], pq[0][1], pq[0][2]);
            q.SetCoord(pq[1][0], pq[1][1], pq[1][2]);
            const double want = length(orthogonal(c.cell, pq[0]), orthogonal(c.cell, pq[1]));
            EXPECT_NEAR(p.Distance(q), want, 1e-4 * want) << c.name;
            EXPECT_NEAR(q.Distance(p), want, 1e-4 * want) << c.name;
        }
    }
}

TEST(CrystalAtomSet, GridSizeIsOneMoreThanTheCubeRoot) {
    struct Case {
        int atoms, operators, n;
    } cases[] = {{9, 1, 3}, {7, 1, 2}, {0, 1, 1}, {1000, 4, 16}, {8, 1, 3}};
    for (const Case& c : cases) {
        CrystalAtomSet set;
        set.SetCoordinateKind('c');
        set.SetCell(10, 10, 10, 90, 90, 90);
        const float frac[3][4] = {{0.1f, 0, 0, 0}, {0, 0.1f, 0, 0}, {0, 0, 0.1f, 0}};
        set.SetFractionalisation(frac);
        for (int k = 0; k < c.operators; ++k) set.AddOperator(kIdentity);
        for (int i = 0; i < c.atoms; ++i) {
            ContactAtom atom;
            atom.SetSerial(i + 1);
            set.StageAtom(atom);
        }
        set.AddSymmetryMates();
        set.AssignAtomsToGrid();
        EXPECT_EQ(set.GetAtomCount(), c.atoms * c.operators);
        EXPECT_EQ(set.GetGrid()->GetSize(), c.n) << c.atoms << " x " << c.operators;
    }
}

TEST(CrystalAtomSet, SerialRangeRunsByPositionThenOperator) {
    std::vector<AtomAt> atoms;
    for (int i = 0; i < 10; ++i) atoms.push_back({1.0 * i, 0, 0});
    auto set = make_set(atoms, 50, 50, 50, 90, true);
    std::vector<std::pair<int, int>> got;
    for (ContactAtom* a : set->SelectBySerialRange(2, 3)) got.emplace_back(a->GetSerial(), a->GetSymmetryIndex());
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {3, 0}, {3, 1}}));
    EXPECT_EQ(set->SelectBySerialRange(5, 100).Count(), 12);  // positions 5..10 of both blocks
    EXPECT_EQ(set->SelectBySerialRange(1, set->GetAtomCount()).Count(), 20);
}

TEST(NeighbourWalk, StartCellAndBaseOffset) {
    // Reach 2 from cell 0: on a grid of 4 the walk starts at cell 2 one
    // unit cell down; on a grid of 2 at cell 0 one unit cell down. Seen
    // through the pairs: an atom in cell 0 meets its neighbour's images in
    // the cells below with shift -1.
    auto set = make_set({{0.5, 0.5, 0.5}, {9.5, 0.5, 0.5}}, 10, 10, 10);  // 2 atoms: grid 2
    ASSERT_EQ(set->GetGrid()->GetSize(), 2);
    const auto pairs = search(*set, 0.0, 1.5, true);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], PairKey(1, 2, 0, -1, 0, 0, 10000));
    EXPECT_EQ(pairs[1], PairKey(2, 1, 0, 1, 0, 0, 10000));
}

TEST(NeighbourWalk, GridOfOneSeesTheNeighbouringCells) {
    // One atom, grid 1, reach 1: its images one cell away along a are
    // found (lattice offsets -1 and 1); the same atom in its own image
    // (offset 0) is the same residue and is left out.
    auto set = make_set({{0.5, 0.5, 0.5}}, 2.0, 30, 30);
    ASSERT_EQ(set->GetGrid()->GetSize(), 2);
    const auto pairs = search(*set, 0.0, 2.2, true);
    // Images at -1 and +1 along a are the same residue but another cell.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(std::get<3>(pairs[0]), -1);
    EXPECT_EQ(std::get<3>(pairs[1]), 1);
    EXPECT_EQ(search(*set, 0.0, 2.2, false), pairs);
}

TEST(PairRules, SameResidueAltlocsAndPolymerNeighbours) {
    struct Case {
        const char* name;
        AtomAt a, b;
        bool paired;
    } cases[] = {
        {"same residue", {0, 0, 0, "CA", "ALA", 5}, {1.5, 0, 0, "CB", "ALA", 5}, false},
        // PDB text: the water chain keeps the protein's id and counts from 1.
        {"water of the same number", {0, 0, 0, "OG", "SER", 5, "A", "ATOMP"}, {1.5, 0, 0, "O", "HOH", 5, "A", "HETAS"}, true},
        {"other chain", {0, 0, 0, "CA", "ALA", 5}, {1.5, 0, 0, "CB", "ALA", 5, "B"}, true},
        {"altloc A-B", {0, 0, 0, "O", "HOH", 1, "W", "HETAS", 'A'}, {1.5, 0, 0, "O", "HOH", 2, "W", "HETAS", 'B'}, false},
        {"altloc A-none", {0, 0, 0, "O", "HOH", 1, "W", "HETAS", 'A'}, {1.5, 0, 0, "O", "HOH", 2, "W", "HETAS"}, true},
        {"protein 10-11", {0, 0, 0, "CA", "ALA", 10}, {1.5, 0, 0, "CB", "ALA", 11}, false},
        {"protein C10-N20", {0, 0, 0, "C", "ALA", 10}, {1.5, 0, 0, "N", "ALA", 20}, false},
        {"protein N10-C20", {0, 0, 0, "N", "ALA", 10}, {1.5, 0, 0, "C", "ALA", 20}, true},
        {"nucleic O3*5-P6", {0, 0, 0, "O3*", "G", 5, "A", "ATOMN"}, {1.5, 0, 0, "P", "G", 6, "A", "ATOMN"}, false},
        {"nucleic P6-O3*5", {0, 0, 0, "P", "G", 6, "A", "ATOMN"}, {1.5, 0, 0, "O3*", "G", 5, "A", "ATOMN"}, false},
        {"nucleic O3*5-P7", {0, 0, 0, "O3*", "G", 5, "A", "ATOMN"}, {1.5, 0, 0, "P", "G", 7, "A", "ATOMN"}, true},
        // 40000 and 105536 agree in their low 16 bits: still two residues.
        {"numbers beyond 16 bits", {0, 0, 0, "O", "HOH", 40000, "W", "HETAS"}, {1.5, 0, 0, "O", "HOH", 105536, "W", "HETAS"}, true},
    };
    for (const Case& c : cases) {
        auto set = make_set({c.a, c.b}, 40, 40, 40);
        const auto pairs = search(*set, 0.0, 2.2, false);
        EXPECT_EQ(pairs.size(), c.paired ? 2u : 0u) << c.name;
        EXPECT_EQ(search(*set, 0.0, 2.2, true), pairs) << c.name;
    }
}

// A contact and the same contact seen from its other end are one; anything
// that differs in distance by more than 0.01 A or in a name is another.
TEST(PairLists, ReverseDuplicatesAreRemovedAfterTheirFirstSight) {
    auto atom = [](const char* chain, int number, const char* residue, const char* name) {
        ContactAtom a;
        a.SetChain(chain);
        a.SetResidueNumber(number);
        a.SetResidueName(residue);
        a.SetAtomName(name);
        return a;
    };
    const ContactAtom ca = atom("A", 5, "ALA", "CA"), n = atom("B", 7, "GLY", "N");
    const AtomPair forward{ca, n, 3.100};
    struct Case {
        const char* name;
        AtomPair other;
        int duplicate;
    } cases[] = {
        {"reversed", {n, ca, 3.105}, 1},
        {"reversed at 0.01", {n, ca, 3.110}, 1},
        {"reversed beyond 0.01", {n, ca, 3.111}, 0},
        {"same direction", {ca, n, 3.100}, 0},
        {"other atom name", {atom("B", 7, "GLY", "CA"), ca, 3.100}, 0},
        {"other chain", {atom("C", 7, "GLY", "N"), ca, 3.100}, 0},
        {"other number", {atom("B", 8, "GLY", "N"), ca, 3.100}, 0},
        {"other residue name", {atom("B", 7, "ALA", "N"), ca, 3.100}, 0},
    };
    EXPECT_EQ(is_reverse_duplicate(forward, forward), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(is_reverse_duplicate(forward, c.other), c.duplicate) << c.name;
        EXPECT_EQ(is_reverse_duplicate(c.other, forward), c.duplicate) << c.name;
    }

    // forward, its reverse, another contact, forward's reverse again, the
    // other's reverse: two stay, in their first order.
    const AtomPair other{atom("A", 9, "SER", "OG"), atom("W", 1, "HOH", "O"), 2.7};
    AtomPairList list;
    for (const AtomPair& p : {forward, cases[0].other, other, cases[1].other,
                              AtomPair{other.second, other.first, 2.7}})
        list.Append(p);
    remove_reverse_duplicates(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.Item(0).First().GetAtomName(), "CA");
    EXPECT_STREQ(list.Item(1).First().GetAtomName(), "OG");
}

TEST(PairRules, ResidueNumbersKeepAllTheirBits) {
    auto set = make_set({{0, 0, 0, "O", "HOH", 40000, "W", "HETAS"}, {1.5, 0, 0, "O", "HOH", 105536, "W", "HETAS"}}, 40, 40, 40);
    auto all = set->Select("atnum 1 -1");
    ASSERT_TRUE(all);
    const AtomPairList pairs = find_contacts(*all, *all, 0.0, 2.2);
    ASSERT_EQ(pairs.Count(), 2);
    EXPECT_EQ(pairs.Item(0).First().GetResidueNumber(), 40000);
    EXPECT_EQ(pairs.Item(0).Second().GetResidueNumber(), 105536);
}

TEST(PairRules, SameResidueInAnotherImageIsPaired) {
    // A two-fold about c through the origin: an atom 0.5 A off the axis
    // meets its own image 1 A away (same residue, another operator).
    auto set = make_set({{0.5, 0, 5}}, 40, 40, 40, 90, true);
    const auto pairs = search(*set, 0.0, 2.2, false);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(std::get<0>(pairs[0]), 1);
    EXPECT_EQ(std::get<1>(pairs[0]), 1);
    EXPECT_EQ(std::get<2>(pairs[0]), 1);
    EXPECT_EQ(std::get<6>(pairs[0]), 10000);
}

// The bin search and the walk give the same pairs in the same order on
// random atoms in ordinary, oblique, tiny-grid and placeholder cells.
TEST(FindContacts, BinSearchEqualsTheWalk) {
    struct Case {
        const char* name;
        double a, b, c, gamma;
        int atoms;
        double spread;  // Angstrom, from the origin
        bool twofold;
    } cases[] = {
        {"ordinary", 30, 30, 30, 90, 400, 30, false},
        {"two-fold", 25, 25, 40, 90, 300, 25, true},
        {"hexagonal", 30, 30, 40, 120, 400, 30, false},
        {"oblique", 20, 26, 30, 70, 300, 30, true},
        {"placeholder", 1000, 1000, 1000, 90, 800, 25, false},
        {"anisotropic", 1000, 8, 8, 90, 300, 20, false},
        {"few atoms", 12, 12, 12, 90, 5, 12, true},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::uniform_real_distribution<double> coordinate(-2.0, c.spread);
        std::vector<AtomAt> atoms;
        for (int i = 0; i < c.atoms; ++i)
            atoms.push_back({coordinate(random), coordinate(random), coordinate(random), "C", "ALA", i / 3, "A", "HETAIN",
                             static_cast<char>(i % 7 == 0 ? 'A' + i % 2 : 0)});
        auto set = make_set(atoms, c.a, c.b, c.c, c.gamma, c.twofold);
        for (double upper : {2.2, 3.5}) {
            const auto walk = search(*set, 0.0, upper, true);
            const auto bins = search(*set, 0.0, upper, false);
            EXPECT_EQ(bins, walk) << c.name << " " << upper;
            if (c.atoms > 50) {
                EXPECT_FALSE(walk.empty()) << c.name;
            }
            // A second walk on the reset grid finds the same.
            EXPECT_EQ(search(*set, 0.0, upper, true), walk) << c.name;
            // The visitor form hands over the same pairs in the same order.
            auto all = set->Select("atnum 1 -1");
            std::vector<PairKey> visited;
            for_each_contact(*all, *all, 0.0, upper,
                             [&](const ContactAtom& a, const ContactAtom& b, const int shift[3], double d) {
                                 visited.emplace_back(a.GetSerial(), b.GetSerial(), b.GetSymmetryIndex(), shift[0],
                                                      shift[1], shift[2], std::lround(d * 1e4));
                             });
            EXPECT_EQ(visited, walk) << c.name << " " << upper;
        }
    }
}

// In cells skewed in alpha, in beta and in all three angles, the pairs the
// search finds are those of a brute-force walk over the lattice in
// orthogonal space: every atom against every translate of every other (and
// against its own translates), with the translation as the pair's shift.
TEST(FindContacts, SkewedCellsGiveThePairsOfTheLatticeInOrthogonalSpace) {
    const struct Case {
        const char* name;
        Cell cell;
    } cases[] = {
        {"monoclinic, beta", {16.0, 12.0, 14.0, 90.0, 112.0, 90.0}},
        {"skewed in alpha", {13.0, 15.0, 12.0, 118.0, 90.0, 90.0}},
        {"triclinic", {12.0, 14.0, 13.0, 75.0, 82.0, 97.0}},
        {"triclinic, obtuse", {11.0, 13.0, 16.0, 101.0, 117.0, 64.0}},
    };
    const double upper = 3.5;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> fraction(-0.3, 1.3);
    for (const Case& c : cases) {
        std::vector<AtomAt> atoms;
        std::vector<std::array<double, 3>> at;
        for (int i = 0; i < 60; ++i) {
            const double f[3] = {fraction(random), fraction(random), fraction(random)};
            at.push_back(orthogonal(c.cell, f));
            atoms.push_back({at.back()[0], at.back()[1], at.back()[2], "C", "LIG", i + 1, "A", "HETAIN"});
        }
        std::map<std::tuple<int, int, int, int, int>, double> want;  // serials, translation -> distance
        for (int i = 0; i < 60; ++i) {
            for (int j = 0; j < 60; ++j) {
                for (int u = -3; u <= 3; ++u) {
                    for (int v = -3; v <= 3; ++v) {
                        for (int w = -3; w <= 3; ++w) {
                            if (i == j && u == 0 && v == 0 && w == 0) continue;
                            const double t[3] = {static_cast<double>(u), static_cast<double>(v), static_cast<double>(w)};
                            std::array<double, 3> image = orthogonal(c.cell, t);
                            for (size_t k = 0; k < 3; ++k) image[k] += at[static_cast<size_t>(j)][k];
                            const double d = length(at[static_cast<size_t>(i)], image);
                            if (d <= upper + 1e-3) want[{i + 1, j + 1, u, v, w}] = d;
                        }
                    }
                }
            }
        }
        ASSERT_GT(want.size(), 20u) << c.name;
        auto set = make_cell_set(atoms, c.cell);
        std::map<std::tuple<int, int, int, int, int>, double> got;
        for (const PairKey& k : search(*set, 0.0, upper, false))
            got[{std::get<0>(k), std::get<1>(k), std::get<3>(k), std::get<4>(k), std::get<5>(k)}] =
                static_cast<double>(std::get<6>(k)) * 1e-4;
        for (const auto& [key, d] : want) {
            if (d > upper - 1e-3) continue;  // float cosines may place it either side of the edge
            const auto found = got.find(key);
            ASSERT_NE(found, got.end()) << c.name << " " << ::testing::PrintToString(key) << " at " << d;
            EXPECT_NEAR(found->second, d, 1e-3) << c.name << " " << ::testing::PrintToString(key);
        }
        for (const auto& [key, d] : got)
            EXPECT_TRUE(want.count(key)) << c.name << " only found: " << ::testing::PrintToString(key) << " at " << d;
        EXPECT_EQ(search(*set, 0.0, upper, true), search(*set, 0.0, upper, false)) << c.name;
    }
}

// The cells a search spans, against the spacing of the lattice planes
// written out for each cell (a cubic cell's planes lie an edge apart; a
// hexagonal cell's planes across a and b lie a sqrt(3) / 2 apart).
TEST(SearchCells, CountTheCellsWithinReachAcrossTheirPlanes) {
    const double hex_spacing = 10.0 * std::sqrt(3.0) / 2.0;
    struct Case {
        const char* name;
        double a, b, c, alpha, beta, gamma, reach;
        double expected;
    } cases[] = {
        {"cubic 10 A at 2.2", 10, 10, 10, 90, 90, 90, 2.2, std::pow(1 + 2 * 2.2 / 10, 3)},
        {"cubic 0.2 A at 2.2", 0.2, 0.2, 0.2, 90, 90, 90, 2.2, 23.0 * 23.0 * 23.0},
        {"hexagonal at 3.5", 10, 10, 20, 90, 90, 120, 3.5,
         std::pow(1 + 7.0 / hex_spacing, 2) * (1 + 7.0 / 20)},
        {"placeholder", 1000, 1000, 1000, 90, 90, 90, 3.5, std::pow(1.007, 3)},
        {"no reach", 0.2, 0.2, 0.2, 90, 90, 90, 0.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(contact_search_cells(c.a, c.b, c.c, c.alpha, c.beta, c.gamma, c.reach),
                    c.expected, 1e-5 * c.expected)
            << c.name;
    // Three angles of 120 degrees lay the edges in one plane: no volume.
    EXPECT_TRUE(std::isinf(contact_search_cells(10, 10, 10, 120, 120, 120, 2.2)));
    // The smallest cells of real crystals stay far below the limit.
    EXPECT_LT(contact_search_cells(4.8, 9.6, 15.0, 90, 96, 90, 3.5), 8.0);
    EXPECT_LT(contact_search_cells(2.3, 2.3, 3.6, 90, 90, 120, 3.5), kMaxContactSearchCells);
}

// A cell of 0.2 A edges would put 12,167 copies of every atom within the
// reach of each: neither search form runs, and the visitor form says why.
TEST(SearchCells, ACellTooSmallForAnyCrystalIsNotSearched) {
    auto set = make_set({{0.05, 0.05, 0.05, "O", "HOH", 1}, {0.1, 0.1, 0.1, "O", "HOH", 2}}, 0.2,
                        0.2, 0.2);
    auto all = set->Select("atnum 1 -1");
    ASSERT_TRUE(all);
    EXPECT_EQ(find_contacts(*all, *all, 0.0, 2.2).Count(), 0);
    int visits = 0;
    const ContactSearchResult result = for_each_contact(
        *all, *all, 0.0, 2.2,
        [&](const ContactAtom&, const ContactAtom&, const int*, double) { ++visits; });
    EXPECT_EQ(result.end, ContactSearchResult::kCellTooSmall);
    EXPECT_EQ(result.tests, 0u);
    EXPECT_EQ(visits, 0);
    // The walk (which does not look at the cell) finds thousands of pairs.
    EXPECT_GT(search(*set, 0.0, 2.2, true).size(), 1000u);
}

// Atoms piled on one spot cost a distance test per pair even when every
// pair lies outside the window (as waters at one point do for the 2.2 to
// 3.5 A searches): the tests count, and the search stops at their limit
// between two walking atoms.
TEST(SearchLimits, DistanceTestsAreCountedAndStopTheSearch) {
    constexpr int kWaters = 300;
    std::vector<AtomAt> piled, spread;
    for (int i = 0; i < kWaters; ++i) {
        piled.push_back({10, 10, 10, "O", "HOH", i + 1, "W", "HETAS"});
        spread.push_back(
            {3.1 * (i % 7), 3.1 * (i / 7 % 7), 3.1 * (i / 49), "O", "HOH", i + 1, "W", "HETAS"});
    }
    auto piled_set = make_set(piled, 60, 60, 60);
    auto spread_set = make_set(spread, 60, 60, 60);
    auto count = [](CrystalAtomSet& set, double lower, double upper, size_t max_tests,
                    int* visits) {
        auto all = set.Select("atnum 1 -1");
        *visits = 0;
        return for_each_contact(
            *all, *all, lower, upper,
            [&](const ContactAtom&, const ContactAtom&, const int*, double) { ++*visits; },
            max_tests);
    };
    int visits = 0;
    // Every atom meets every atom (itself included) and keeps none.
    ContactSearchResult r = count(*piled_set, 2.2, 3.5, SIZE_MAX, &visits);
    EXPECT_EQ(r.end, ContactSearchResult::kComplete);
    EXPECT_EQ(r.tests, static_cast<size_t>(kWaters) * kWaters);
    EXPECT_EQ(visits, 0);
    r = count(*piled_set, 2.2, 3.5, 10000, &visits);
    EXPECT_EQ(r.end, ContactSearchResult::kTestLimit);
    EXPECT_LE(r.tests, 10000u);
    EXPECT_EQ(r.tests % kWaters, 0u);  // whole walking atoms only
    // Within 2.2 A every other water is a pair (all at distance 0); each
    // walking atom is served whole before the limit.
    r = count(*piled_set, 0.0, 2.2, 10 * kWaters, &visits);
    EXPECT_EQ(r.end, ContactSearchResult::kTestLimit);
    EXPECT_EQ(r.tests, 10u * kWaters);
    EXPECT_EQ(visits, 10 * (kWaters - 1));
    // The same waters 3.1 A apart: a few dozen tests each, no stop.
    r = count(*spread_set, 2.2, 3.5, 20000, &visits);
    EXPECT_EQ(r.end, ContactSearchResult::kComplete);
    EXPECT_LT(r.tests, 100u * kWaters);
    EXPECT_GT(visits, 0);
}

}  // namespace
