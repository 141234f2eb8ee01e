// Base frames: the standard bases placed by a known rotation and
// translation give that frame back; which residues get a frame; the slabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "BasePairTestSupport.h"
#include "analysis/BaseFrames.h"
#include "model/Chain.h"
#include "model/CrystalInfo.h"
#include "model/ValidationEntry.h"
#include "refdata/ColorIndex.h"

namespace {

using analysis_test::AtomDraft;
using analysis_test::make_residue;
using namespace base_pair_test;

void expect_near(const COORD& got, const COORD& want, double tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Each template's names must be strictly ascending for find_standard_atom's bisection, and every
// name must be found at its own index. "O2*" is absent from all six templates and gives -1. "I"
// and "DA" have no template of their own.
TEST(StandardBases, NamesAreSortedForTheBisection) {
    for (const char* letter : {"A", "C", "G", "P", "T", "U"}) {
        const StandardBase* base = standard_base_for(letter);
        ASSERT_NE(base, nullptr) << letter;
        for (int k = 0; k < base->count; ++k) {
            const char* name = base->names[static_cast<size_t>(k)];
            if (k > 0) {
                EXPECT_LT(std::strcmp(base->names[static_cast<size_t>(k) - 1], name), 0) << letter;
            }
            EXPECT_EQ(find_standard_atom(base->count, base->names.data(), name), k) << letter << " " << name;
        }
        EXPECT_EQ(find_standard_atom(base->count, base->names.data(), "O2*"), -1) << letter;
    }
    EXPECT_EQ(standard_base_for("I"), nullptr);
    EXPECT_EQ(standard_base_for("DA"), nullptr);
}

TEST(StandardBases, BaseLetters) {
    const struct {
        const char* name;
        const char* letter;
    } cases[] = {{"A", "A"},   {"+C", "C"},  {"I", "G"},  {"+I", "G"},  {"PSU", "P"},
                 {"5MC", "C"}, {"DA", "A"},  {"DC", "C"}, {"DG", "G"},  {"DT", "T"},
                 {"DU", "U"},  {"DI", "G"},  {"ALA", "ALA"}, {"DX", "DX"}, {"HOH", "HOH"}};
    // Modified and deoxy names map onto a template letter, so "I" and "DI" use G and "PSU" uses P.
    // Names with no mapping, such as ALA, DX and HOH, come back unchanged.
    for (const auto& c : cases) EXPECT_EQ(base_letter(c.name), c.letter) << c.name;
}

// A base placed by a known rotation and translation: the frame's origin is
// the translation and its axes the columns of the rotation, whatever the
// prime in the sugar names and whatever name the residue carries.
TEST(BaseFrameFit, KnownPlacementComesBack) {
    const struct {
        const char* residue;
        const char* letter;
        char prime;
        int ring_atoms;
        int purine;
    } cases[] = {{"A", "A", '*', 9, 1},   {"G", "G", '*', 9, 1},   {"C", "C", '*', 6, 0},
                 {"T", "T", '*', 6, 0},   {"U", "U", '*', 6, 0},   {"PSU", "P", '*', 6, 0},
                 {"I", "G", '*', 9, 1},   {"DA", "A", '\'', 9, 1}, {"DT", "T", '\'', 6, 0},
                 {"5MC", "C", '*', 6, 0}};
    // One arbitrary rotation and translation shared by all ten cases.
    const Placement where = placement(37, -64, 121, COORD(12.5, -3.25, 40.0));
    for (const auto& c : cases) {
        auto residue = make_residue(c.residue, placed_base(c.letter, where, c.prime));
        BaseMatch match;
        // match_standard_base returns the number of ring atoms found: 9 for a purine, 6 for a
        // pyrimidine.
        EXPECT_EQ(match_standard_base(*residue, match), c.ring_atoms) << c.residue;
        EXPECT_EQ(match.purine, c.purine) << c.residue;
        // The arguments 0, 0, 0, 0 and a null crystal give an unmoved frame; IsCopy() is false.
        auto frame = fit_base_frame(*residue, 0, 0, 0, 0, nullptr);
        ASSERT_TRUE(frame) << c.residue;
        expect_near(frame->origin, where.t, 1e-6, std::string(c.residue) + " origin");
        for (int k = 0; k < 3; ++k)
            expect_near(frame->axis[k], where.Column(k), 1e-6, std::string(c.residue) + " axis " + std::to_string(k));
        EXPECT_FALSE(frame->IsCopy());
        EXPECT_EQ(frame->has_c1, 1) << c.residue;
        EXPECT_EQ(frame->has_n, 1) << c.residue;
        EXPECT_EQ(frame->has_p, 0) << c.residue;
        EXPECT_EQ(frame->has_o3, 0) << c.residue;
        const StandardBase* base = standard_base_for(c.letter);
        const int c1 = find_standard_atom(base->count, base->names.data(), "C1*");
        // c1 and n are the placed template C1* and glycosidic N (N9 for purines, N1 for
        // pyrimidines), matched to 1e-9.
        expect_near(frame->c1, where.Apply(base->coords[static_cast<size_t>(c1)]), 1e-9, c.residue);
        const int n = find_standard_atom(base->count, base->names.data(), c.purine ? "N9" : "N1");
        expect_near(frame->n, where.Apply(base->coords[static_cast<size_t>(n)]), 1e-9, c.residue);
    }
}

// Noise on the atoms moves the frame little; the fit uses ring atoms only,
// so a wild exocyclic atom does not move it at all.
TEST(BaseFrameFit, OnlyRingAtomsCount) {
    const Placement where = placement(-15, 20, 5, COORD(1, 2, 3));
    auto atoms = placed_base("G", where);
    for (AtomDraft& atom : atoms) {
        // O6 and N2 lie outside the ring; moving them 3 along x must leave origin and normal
        // within 1e-5.
        if (atom.name == "O6" || atom.name == "N2") atom.x += 3.0;
    }
    auto residue = make_residue("G", atoms);
    auto frame = fit_base_frame(*residue, 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(frame);
    expect_near(frame->origin, where.t, 1e-5, "origin");
    expect_near(frame->axis[2], where.Column(2), 1e-5, "normal");
}

TEST(BaseFrameFit, TooFewRingAtomsOrNoBaseGiveNoFrame) {
    const Placement where = placement(0, 0, 0, COORD());
    auto keep = [&](const char* letter, std::vector<std::string> names) {
        std::vector<AtomDraft> kept;
        for (const AtomDraft& atom : placed_base(letter, where)) {
            for (const std::string& n : names) {
                if (atom.name == n) kept.push_back(atom);
            }
        }
        return kept;
    };
    // N1 and C2 are the only ring atoms kept; C1*, O2 and N4 do not count. The match gives 2, and
    // two ring atoms give no frame.
    auto two = make_residue("C", keep("C", {"N1", "C2", "C1*", "O2", "N4"}));
    BaseMatch match;
    EXPECT_EQ(match_standard_base(*two, match), 2);
    EXPECT_FALSE(fit_base_frame(*two, 0, 0, 0, 0, nullptr));
    // Three ring atoms are enough for a frame.
    auto three = make_residue("C", keep("C", {"N1", "C2", "N3"}));
    EXPECT_TRUE(fit_base_frame(*three, 0, 0, 0, 0, nullptr));
    // A protein residue matches no base atom and gets no frame.
    auto protein = make_residue("ALA", {{"N"}, {"CA", 1.5}, {"C", 2, 1.4}, {"O", 3, 1.4}});
    EXPECT_EQ(match_standard_base(*protein, match), 0);
    EXPECT_FALSE(fit_base_frame(*protein, 0, 0, 0, 0, nullptr));
}

// The phosphorus and O3* are found with either prime.
TEST(BaseFrameFit, BackboneAtomsWithEitherPrime) {
    const Placement where = placement(0, 0, 0, COORD());
    for (char prime : {'*', '\''}) {
        auto atoms = placed_base("A", where, prime);
        // P and O3 are stored as given, at positions unrelated to the base.
        atoms.emplace_back("P", 1, 2, 3);
        atoms.emplace_back(std::string("O3") + prime, 4, 5, 6);
        auto residue = make_residue("A", atoms);
        auto frame = fit_base_frame(*residue, 0, 0, 0, 0, nullptr);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->has_p, 1);
        EXPECT_EQ(frame->has_o3, 1);
        expect_near(frame->p, COORD(1, 2, 3), 1e-9, "P");
        expect_near(frame->o3, COORD(4, 5, 6), 1e-9, "O3*");
    }
}

// A symmetry copy: the frame is that of the moved atoms. P 21 21 21's second
// operator is (-x+1/2, -y, z+1/2); one cell shift along a on top.
TEST(BaseFrameFit, SymmetryCopyIsTheFrameOfTheMovedBase) {
    CrystalInfo crystal;
    crystal.a = 30;
    crystal.b = 40;
    crystal.c = 50;
    crystal.alpha = crystal.beta = crystal.gamma = 90;
    crystal.ComputeFracMatrix();
    crystal.ComputeOrthMatrix();
    SymmetryOperator identity;
    // The identity operator comes first, so index 1 selects the second one.
    identity.rotation[0] = identity.rotation[4] = identity.rotation[8] = 1;
    SymmetryOperator second;
    second.rotation[0] = -1;
    second.rotation[4] = -1;
    second.rotation[8] = 1;
    // Translations are fractional: half of a is 15 and half of c is 25 in this 30 × 40 × 50 cell.
    second.translation[0] = 0.5;
    second.translation[2] = 0.5;
    crystal.operators = {identity, second};

    const Placement where = placement(10, 20, 30, COORD(3, 4, 5));
    auto atoms = placed_base("T", where);
    atoms.emplace_back("P", 1, 2, 3);
    auto residue = make_residue("T", atoms);
    // Operator index 1 with a shift of one cell along a; the frame reports both back as op and
    // shift[0].
    auto frame = fit_base_frame(*residue, 1, 1, 0, 0, &crystal);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsCopy());
    EXPECT_EQ(frame->op, 1);
    EXPECT_EQ(frame->shift[0], 1);
    // (x, y, z) -> (-x + 15 + 30, -y, z + 25): a rotation of 180 degrees about z.
    auto moved = [](const COORD& p) { return COORD(-p.x + 45, -p.y, p.z + 25); };
    expect_near(frame->origin, moved(where.t), 1e-5, "origin");
    const COORD x = where.Column(0), y = where.Column(1), z = where.Column(2);
    // A 180-degree turn about z negates the x and y components of each axis and keeps z.
    expect_near(frame->axis[0], COORD(-x.x, -x.y, x.z), 1e-6, "x");
    expect_near(frame->axis[1], COORD(-y.x, -y.y, y.z), 1e-6, "y");
    expect_near(frame->axis[2], COORD(-z.x, -z.y, z.z), 1e-6, "z");
    expect_near(frame->p, moved(COORD(1, 2, 3)), 1e-6, "P");
}

// Slabs: each corner is the template corner placed like the base; a
// residue with two ring atoms gets none; the colour follows the mode.
TEST(BaseBlocks, OneSlabPerFittedResidue) {
    ValidationEntry entry(1, 1);
    Chain chain;
    chain.type = 7;
    chain.colour_slot = 4;
    const Placement where = placement(45, 30, -60, COORD(-5, 6, 7));
    chain.AddResidue(make_residue("G", placed_base("G", where), "A", 1));
    // The cytosine is cut down to N1 and C2, two ring atoms, so three residues yield two slabs.
    auto two = placed_base("C", where);
    two.erase(std::remove_if(two.begin(), two.end(),
                             [](const AtomDraft& a) { return a.name != "N1" && a.name != "C2"; }),
              two.end());
    chain.AddResidue(make_residue("C", two, "A", 2));
    chain.AddResidue(make_residue("U", placed_base("U", where), "A", 3));
    entry.AddBaseBlocks(&chain, kColorByChain);
    ASSERT_EQ(entry.base_blocks.size(), 2u);

    // The purine slab is a box 4.5 across, spanning 0.5 to 5.0 in y, 0.5 thick. The pyrimidine box
    // differs only in starting at y = 2.0.
    const COORD purine[8] = {{-2.25, 5.0, 0.25}, {-2.25, 0.5, 0.25}, {-2.25, 0.5, -0.25}, {-2.25, 5.0, -0.25},
                             {2.25, 5.0, 0.25},  {2.25, 0.5, 0.25},  {2.25, 0.5, -0.25},  {2.25, 5.0, -0.25}};
    for (int k = 0; k < 8; ++k) {
        expect_near(entry.base_blocks[0]->corners[static_cast<size_t>(k)], where.Apply(purine[k]), 1e-5,
                    "purine corner " + std::to_string(k));
        COORD pyrimidine = purine[k];
        // 0.5 is exactly representable, so the equality test picks out the four inner corners.
        if (pyrimidine.y == 0.5) pyrimidine.y = 2.0;
        expect_near(entry.base_blocks[1]->corners[static_cast<size_t>(k)], where.Apply(pyrimidine), 1e-5,
                    "pyrimidine corner " + std::to_string(k));
    }
    EXPECT_EQ(entry.base_blocks[0]->colour, color_index_for(kColorByChain, "G", 7, 4));
    // Colour by chain uses chain type 7 and slot 4, which gives index 3.
    EXPECT_EQ(entry.base_blocks[0]->colour, 3);  // chain rows 4 and 5 share blue

    // After ClearGraphics the count starts again from zero, so re-adding in another mode gives 2,
    // not 4.
    entry.ClearGraphics();
    entry.AddBaseBlocks(&chain, kColorByResidue);
    ASSERT_EQ(entry.base_blocks.size(), 2u);
    EXPECT_EQ(entry.base_blocks[0]->colour, 2);   // guanine
    EXPECT_EQ(entry.base_blocks[1]->colour, 20);  // uracil
    // A null chain adds no slab.
    entry.AddBaseBlocks(nullptr, kColorByResidue);
    EXPECT_EQ(entry.base_blocks.size(), 2u);
}

}  // namespace
