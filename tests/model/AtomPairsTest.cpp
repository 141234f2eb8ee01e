// Bonded pairs found through cells against the pairs of two nested loops
// over every atom pair; the repeated atoms the pictures leave out; and a
// real residue written many times over, whose pair counts follow from its
// bonds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/AtomPairs.h"
#include "model/PointCells.h"
#include "model/Residue.h"

namespace {

using model_test::MakeAtom;

struct Spec {
    const char* name;
    const char* element;
    double x, y, z;
    const char* alt = "";
};

struct Atoms {
    std::vector<std::unique_ptr<Atom>> held;
    std::vector<Atom*> list;
    Atom* Add(const Spec& s, const char* residue = "LIG") {
        held.push_back(MakeAtom(s.name, residue, "A", 1, s.x, s.y, s.z, s.alt, s.element));
        list.push_back(held.back().get());
        return list.back();
    }
};

// The definitions, pair by pair: every i < j (or every i, j of two lists)
// with compatible alternate locations that the bond test bonds.
std::vector<AtomIndexPair> AllPairsWithin(const std::vector<Atom*>& atoms) {
    std::vector<AtomIndexPair> pairs;
    for (uint32_t i = 0; i < atoms.size(); ++i) {
        for (uint32_t j = i + 1; j < atoms.size(); ++j) {
            if (alt_locations_compatible(*atoms[i], *atoms[j]) && atoms[i]->IsBondedTo(*atoms[j]))
                pairs.emplace_back(i, j);
        }
    }
    return pairs;
}

std::vector<AtomIndexPair> AllPairsBetween(const std::vector<Atom*>& first, const std::vector<Atom*>& second) {
    std::vector<AtomIndexPair> pairs;
    for (uint32_t i = 0; i < first.size(); ++i) {
        for (uint32_t j = 0; j < second.size(); ++j) {
            if (alt_locations_compatible(*first[i], *second[j]) && first[i]->IsBondedTo(*second[j]))
                pairs.emplace_back(i, j);
        }
    }
    return pairs;
}

// Far-away carbons that bond with nothing, so that a short list takes the
// path of a long one.
void AddFiller(Atoms& atoms, int count) {
    for (int k = 0; k < count; ++k) atoms.Add({"CF", "C", 500.0 + 10.0 * k, -300.0, 80.0});
}

// The bond limits of each kind of pair, just inside and just outside, each
// case once as it is and once among 60 far-away atoms.
TEST(AtomPairs, BondLimitsByElementAndAlternateLocation) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<Spec> atoms;
        std::vector<AtomIndexPair> pairs;
    } cases[] = {
        {"C-C at 1.75 and 1.76", {{"C1", "C", 0, 0, 0}, {"C2", "C", 1.75, 0, 0}, {"C3", "C", -1.76, 0, 0}}, {{0, 1}}},
        {"C-H at 1.15, H-H at 0.7",
         {{"C1", "C", 0, 0, 0}, {"H1", "H", 0, 1.15, 0}, {"H2", "H", 0, 1.15, 0.7}, {"H3", "H", 0, -1.16, 0}},
         {{0, 1}}},
        {"S-C at 1.9 and 1.91", {{"S1", "S", 0, 0, 0}, {"C1", "C", 0, 0, 1.9}, {"C2", "C", 0, 0, -1.91}}, {{0, 1}}},
        // (2.2 itself rounds to a single-precision number above 2.2)
        {"Se-C at 2.19 and 2.2, Se-N at 2.0",
         {{"SE", "SE", 0, 0, 0}, {"C1", "C", 2.19, 0, 0}, {"C2", "C", -2.2, 0, 0}, {"N1", "N", 0, 2.0, 0}},
         {{0, 1}}},
        {"across a cell boundary at 2.25",
         {{"SE", "SE", 2.21, 0, 0}, {"C1", "C", 4.4, 0, 0}, {"C2", "C", 2.26, 2.24, -2.24}}, {{0, 1}}},
        {"alternate locations",
         {{"CA", "C", 0, 0, 0, "A"}, {"CB", "C", 1.5, 0, 0, "B"}, {"CG", "C", 0, 1.5, 0}, {"CD", "C", -1.5, 0, 0, "A"}},
         {{0, 2}, {0, 3}}},
        {"coordinates that are no numbers",
         {{"C1", "C", kNaN, 0, 0}, {"C2", "C", kNaN, 0, 0}, {"C3", "C", 0, 0, 0}, {"C4", "C", 0, 0, 1.5}},
         {{2, 3}}},
        {"far out", {{"C1", "C", 4e9, 0, 0}, {"C2", "C", 4e9, 0, 1.5}, {"C3", "C", -4e9, 0, 0}}, {{0, 1}}},
        {"beyond the outermost cells",
         {{"C1", "C", 4e19, 0, 0}, {"C2", "C", 4e19, 0, 1.5}, {"C3", "C", 5e19, 0, 0}, {"C4", "C", -1e300, 0, 0},
          {"C5", "C", -1e300, 1.0, 0}},
         {{0, 1}, {3, 4}}},
    };
    for (const auto& c : cases) {
        for (const int filler : {0, 60}) {
            SCOPED_TRACE(std::string(c.what) + (filler != 0 ? ", among far-away atoms" : ""));
            Atoms atoms;
            for (const Spec& s : c.atoms) atoms.Add(s);
            AddFiller(atoms, filler);
            EXPECT_EQ(bonded_pairs_within(atoms.list), c.pairs);
            // The same pairs between the first atom (or atoms) and the rest.
            Atoms others;
            others.list.assign(atoms.list.begin() + 1, atoms.list.end());
            std::vector<AtomIndexPair> from_first;
            for (const auto& [i, j] : c.pairs) {
                if (i == 0) from_first.emplace_back(0, j - 1);
            }
            EXPECT_EQ(bonded_pairs_between(std::vector<Atom*>{atoms.list[0]}, others.list), from_first);
        }
    }
}

// Random residues of up to 300 atoms: clusters near bonding distances, exact
// and near copies, atoms on cell boundaries, alternate locations, and a few
// coordinates that are no numbers or lie far out.
TEST(AtomPairs, CellsFindThePairsOfTheNestedLoops) {
    std::mt19937 rng(36);
    const char* elements[] = {"C", "C", "N", "O", "H", "H", "S", "SE"};
    const char* alts[] = {"", "", "", "A", "B"};
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto random_atoms = [&](Atoms& atoms, int n) {
        const double box = real(2.0, 25.0);
        for (int k = 0; k < n; ++k) {
            Spec s{"X", elements[pick(8)], real(0, box), real(0, box), real(0, box), alts[pick(5)]};
            const int kind = pick(20);
            if (kind == 0 && !atoms.list.empty()) {  // an exact copy of an earlier atom
                const COORD p = atoms.list[static_cast<size_t>(pick(static_cast<int>(atoms.list.size())))]->GetCoord();
                s.x = p.x, s.y = p.y, s.z = p.z;
            } else if (kind == 1) {  // on a cell boundary
                s.x = 2.25 * pick(4), s.y = 2.25 * pick(4) + 1e-12;
            } else if (kind == 2) {
                s.y = std::numeric_limits<double>::quiet_NaN();
            } else if (kind == 3) {
                const double far[] = {std::numeric_limits<double>::infinity(), 3e9 + real(0, 3), 1e20};
                s.z = far[pick(3)];
            }
            atoms.Add(s);
        }
    };
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Atoms atoms, others;
        random_atoms(atoms, pick(300));
        random_atoms(others, pick(80));
        ASSERT_EQ(bonded_pairs_within(atoms.list), AllPairsWithin(atoms.list));
        ASSERT_EQ(bonded_pairs_between(atoms.list, others.list), AllPairsBetween(atoms.list, others.list));
        ASSERT_EQ(bonded_pairs_between(others.list, atoms.list), AllPairsBetween(others.list, atoms.list));
    }
}

TEST(AtomPairs, PointCellsVisitTheNeighbouringCellsOnly) {
    PointCells cells(1.0);
    const COORD points[] = {{0.5, 0.5, 0.5}, {1.9, 0.5, 0.5}, {2.1, 0.5, 0.5}, {-0.9, -0.9, -0.9},
                            {-1.1, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0.5, std::nan(""), 0.5}};
    for (uint32_t i = 0; i < std::size(points); ++i) cells.Add(points[i], i);
    cells.Sort();
    std::vector<uint32_t> near;
    cells.ForEachNear({0.5, 0.5, 0.5}, [&](uint32_t id) { near.push_back(id); });
    std::sort(near.begin(), near.end());
    // 2.1 and -1.1 lie two cells away; the point with no number nowhere.
    EXPECT_EQ(near, (std::vector<uint32_t>{0, 1, 3, 5}));
    near.clear();
    cells.ForEachNear({std::nan(""), 0, 0}, [&](uint32_t id) { near.push_back(id); });
    EXPECT_TRUE(near.empty());
}

TEST(AtomPairs, RepeatedAtomsAreThoseOfTheSameNamesIdAndPlace) {
    Atoms atoms;
    Atom* first = atoms.Add({"CA", "C", 1, 2, 3});
    atoms.Add({"CA", "C", 1, 2, 3});              // a repeat
    Atom* alt = atoms.Add({"CA", "C", 1, 2, 3, "A"});  // another id
    Atom* name = atoms.Add({"CB", "C", 1, 2, 3});      // another name
    Atom* moved = atoms.Add({"CA", "C", 1, 2, 3.001});
    Atom* zero = atoms.Add({"CA", "C", 1, 2, -0.0});
    Atom* other_residue = atoms.Add({"CA", "C", 1, 2, 3}, "GLY");
    atoms.Add({"CA", "C", 1, 2, 0.0});  // 0 and -0 are one place for the bond test, but not one line
    atoms.Add({"CA", "C", 1, 2, 3});    // a repeat again
    std::vector<Atom*> list = atoms.list;
    drop_repeated_atoms(list);
    EXPECT_EQ(list, (std::vector<Atom*>{first, alt, name, moved, zero, other_residue, atoms.list[7]}));
}

// ARG 27 of 1AH7, with two conformations of its guanidinium group, written
// as one residue many times over. One copy has 13 bonds (the chemistry of
// arginine: N-CA, CA-C, C-O, CA-CB, CB-CG, CG-CD, CD-NE, NE-CZ, NE-CZ B, and
// CZ and CZ B each to NH1 and NH2 of their conformation).
class RepeatedResidue : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(model_test::FilterLibraryLoaded()); }

    // Every ATOM line `copies` times; copy k moved by `spacing` * (k mod 11,
    // k / 11 mod 11, k / 121) Angstrom, all on one place when 0.
    static std::unique_ptr<Residue> Copies(int copies, double spacing, bool line_by_line) {
        std::istringstream in(model_test::ReadDataFile("model/1AH7_arg.pdb"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("ATOM", 0) == 0) lines.push_back(line);
        }
        std::string text;
        auto write = [&](const std::string& line, int k) {
            char moved[32];
            const double shift[3] = {spacing * (k % 11), spacing * (k / 11 % 11), spacing * (k / 121)};
            std::string out = line;
            for (int axis = 0; axis < 3; ++axis) {
                const double v = std::stod(line.substr(30 + 8 * static_cast<size_t>(axis), 8)) + shift[axis];
                std::snprintf(moved, sizeof moved, "%8.3f", v);
                out.replace(30 + 8 * static_cast<size_t>(axis), 8, moved);
            }
            text += out + "\n";
        };
        if (line_by_line) {
            for (const std::string& line : lines) {
                for (int k = 0; k < copies; ++k) write(line, k);
            }
        } else {
            for (int k = 0; k < copies; ++k) {
                for (const std::string& line : lines) write(line, k);
            }
        }
        auto residues = model_test::ParsePdbResidues(text);
        EXPECT_EQ(residues.size(), 1u);
        if (residues.empty()) return nullptr;
        EXPECT_EQ(residues[0].residue->AtomCount(), 14 * copies);
        return std::move(residues[0].residue);
    }
};

TEST_F(RepeatedResidue, OneCopyHasTheThirteenBondsOfArginine) {
    auto residue = Copies(1, 0, true);
    ASSERT_TRUE(residue);
    std::vector<std::string> bonds;
    for (const auto& [a, b] : residue->FindBondedPairs()) {
        bonds.push_back(std::string(a->GetLabelAtomId()) + a->GetLabelAltId() + "-" + b->GetLabelAtomId() +
                        b->GetLabelAltId());
    }
    EXPECT_EQ(bonds, (std::vector<std::string>{"N-CA", "CA-C", "CA-CB", "C-O", "CB-CG", "CG-CD", "CD-NE", "NE-CZ",
                                               "NE-CZB", "CZ-NH1A", "CZ-NH2A", "CZB-NH1B", "CZB-NH2B"}));
}

TEST_F(RepeatedResidue, CopiesApartGiveTheBondsOfEachCopy) {
    // 1,250 copies 40 A apart: 17,500 atoms in one residue.
    auto residue = Copies(1250, 40.0, false);
    ASSERT_TRUE(residue);
    const auto pairs = residue->FindBondedPairs();
    EXPECT_EQ(pairs.size(), 1250u * 13u);
    for (const auto& [a, b] : pairs) EXPECT_LT(Atom::Distance(*a, *b), 1.75);
    EXPECT_EQ(residue->FindBondedPairs(Residue::Repeats::kOnce).size(), 1250u * 13u);
}

TEST_F(RepeatedResidue, CopiesInPlaceBondEveryCopyToEveryCopy) {
    // Each line 60 times: every copy of a bonded atom pair is bonded (60 x 60
    // for each bond), and so are the 60 copies of one atom among themselves
    // (distance 0, none a hydrogen): 14 x 60 x 59 / 2 pairs.
    auto residue = Copies(60, 0, true);
    ASSERT_TRUE(residue);
    EXPECT_EQ(residue->FindBondedPairs().size(), 13u * 60u * 60u + 14u * 60u * 59u / 2u);
    // Left out, the repeats give the bonds of the first copy.
    std::set<const Atom*> first_copies;
    for (int slot = 0; slot < residue->AtomCount(); slot += 60) first_copies.insert(residue->GetAtom(slot));
    const auto once = residue->FindBondedPairs(Residue::Repeats::kOnce);
    ASSERT_EQ(once.size(), 13u);
    for (const auto& [a, b] : once) {
        EXPECT_TRUE(first_copies.count(a) == 1 && first_copies.count(b) == 1)
            << a->GetLabelAtomId() << "-" << b->GetLabelAtomId();
    }
}

}  // namespace
