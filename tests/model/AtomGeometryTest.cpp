#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ModelTestSupport.h"
#include "model/AtomGeometry.h"

namespace {

using model_test::MakeAtom;

std::unique_ptr<Atom> At(double x, double y, double z, const char* alt = "", const char* name = "C") {
    return MakeAtom(name, "ALA", "A", 1, x, y, z, alt);
}

// The usual torsion (positive when the near bond turns clockwise onto the
// far one, viewed along a2 -> a3), in (-180, 180].
double UsualTorsion(const Atom& a1, const Atom& a2, const Atom& a3, const Atom& a4) {
    COORD b1, b2, b3, n1, n2;
    b1.SetDifference(a2.GetCoord(), a1.GetCoord());
    b2.SetDifference(a3.GetCoord(), a2.GetCoord());
    b3.SetDifference(a4.GetCoord(), a3.GetCoord());
    n1.SetCross(b1, b2);
    n2.SetCross(b2, b3);
    return std::atan2(Length(b2) * Dot(b1, n2), Dot(n1, n2)) * 180.0 / kPi;
}

TEST(AtomGeometry, BondAngle) {
    auto a = At(1, 0, 0), b = At(0, 0, 0), c = At(0, 1, 0), d = At(-2, 0, 0), e = At(3, 0, 0);
    EXPECT_NEAR(bond_angle(*a, *b, *c), 90.0, 1e-12);
    EXPECT_NEAR(bond_angle(*a, *b, *d), 180.0, 1e-12);
    EXPECT_NEAR(bond_angle(*a, *b, *e), 0.0, 1e-6);
}

TEST(AtomGeometry, TorsionFoldsPositiveValuesBelowZero) {
    // Bond a2-a3 along z; a1 on x; a4 turned by phi about z.
    const struct {
        double phi;
        double expected;
    } cases[] = {{180, -180}, {60, -300}, {-60, -60}, {-179, -179}, {179, -181}, {1, -359}, {-90, -90}};
    for (const auto& c : cases) {
        const double r = c.phi * kPi / 180.0;
        auto a1 = At(1, 0, 0), a2 = At(0, 0, 0), a3 = At(0, 0, 1.5), a4 = At(std::cos(r), std::sin(r), 1.5);
        EXPECT_NEAR(UsualTorsion(*a1, *a2, *a3, *a4), c.phi, 1e-9);
        EXPECT_NEAR(torsion_angle(*a1, *a2, *a3, *a4), c.expected, 1e-9) << c.phi;
    }
}

TEST(AtomGeometry, TorsionAgreesWithTheUsualFormulaForRandomPoints) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-5.0, 5.0);
    for (int i = 0; i < 500; ++i) {
        std::unique_ptr<Atom> p[4];
        for (auto& atom : p) atom = At(coord(rng), coord(rng), coord(rng));
        const double usual = UsualTorsion(*p[0], *p[1], *p[2], *p[3]);
        const double ours = torsion_angle(*p[0], *p[1], *p[2], *p[3]);
        EXPECT_GT(ours, -360.0);
        EXPECT_LE(ours, 0.0);
        // Same angle modulo 360.
        EXPECT_NEAR(std::remainder(ours - usual, 360.0), 0.0, 1e-6) << usual << " " << ours;
    }
}

TEST(AtomGeometry, SignedAngle2d) {
    EXPECT_EQ(signed_angle_2d(0, 0, 1, 0), 0.0);
    EXPECT_EQ(signed_angle_2d(1, 0, 1e-9, -1e-9), 0.0);
    EXPECT_NEAR(signed_angle_2d(1, 0, 0, 1), -1.5 * kPi, 1e-12);
    EXPECT_NEAR(signed_angle_2d(0, 1, 1, 0), -0.5 * kPi, 1e-12);
    EXPECT_NEAR(signed_angle_2d(2, 0, 5, 0), 0.0, 1e-12);
    EXPECT_NEAR(signed_angle_2d(1, 0, -3, 0), -kPi, 1e-12);
}

TEST(AtomGeometry, ChiralVolumeAndElevation) {
    auto a1 = At(0, 0, 0), a2 = At(1, 0, 0), a3 = At(0, 1, 0);
    double elevation = 0;
    auto above = At(0, 0, 2);
    EXPECT_NEAR(chiral_volume(*a1, *a2, *a3, *above, &elevation), 2.0, 1e-12);
    EXPECT_NEAR(elevation, 90.0, 1e-9);
    auto slanted = At(1, 0, 1);
    EXPECT_NEAR(chiral_volume(*a1, *a2, *a3, *slanted, &elevation), 1.0, 1e-12);
    EXPECT_NEAR(elevation, 45.0, 1e-9);
    auto below = At(0.5, 0.5, -1);
    EXPECT_NEAR(chiral_volume(*a1, *a2, *a3, *below, &elevation), -1.0, 1e-12);
    EXPECT_LT(elevation, 0.0);
    double x, y, z;
    cross_product_xyz(1, 2, 3, 4, -5, 6, x, y, z);
    EXPECT_EQ(x, 27);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(z, -13);
}

TEST(AtomGeometry, AlternateLocationsCombine) {
    auto a = At(0, 0, 0, "A"), none = At(1, 0, 0), b = At(2, 0, 0, "B"), a2 = At(3, 0, 0, "A");
    std::vector<Atom*> A{a.get()}, N{none.get()}, B{b.get()}, A2{a2.get()};
    EXPECT_TRUE(all_bond_angles(A, N, B).empty());
    ASSERT_EQ(all_bond_angles(A, N, A2).size(), 1u);
    // Two atoms of one id and one without: a fourth without an id or with
    // that id completes them, another id does not.
    EXPECT_EQ(atom_quadruples(A, N, A2, N).size(), 1u);
    EXPECT_EQ(atom_quadruples(A, N, A2, A).size(), 1u);
    EXPECT_TRUE(atom_quadruples(A, N, A2, B).empty());
    // Empty lists give nothing.
    EXPECT_TRUE(all_bond_distances({}, A).empty());
    EXPECT_TRUE(all_torsion_angles(A, N, {}, B).empty());
}

TEST(AtomGeometry, DistancesKeepTheCompatiblePairsInLoopOrder) {
    auto a = At(0, 0, 0, "A"), b = At(0, 0, 1, "B"), x = At(3, 0, 0, "A"), y = At(0, 4, 0);
    std::vector<Atom*> first{a.get(), b.get()}, second{x.get(), y.get()};
    const auto rows = all_bond_distances(first, second);
    ASSERT_EQ(rows.size(), 3u);  // b with x is left out
    EXPECT_EQ(rows[0].first, a.get());
    EXPECT_EQ(rows[0].second, x.get());
    EXPECT_DOUBLE_EQ(rows[0].distance, 3.0);
    EXPECT_EQ(rows[1].second, y.get());
    EXPECT_DOUBLE_EQ(rows[1].distance, 4.0);
    EXPECT_EQ(rows[2].first, b.get());
    EXPECT_EQ(rows[2].second, y.get());
    EXPECT_NEAR(rows[2].distance, std::sqrt(17.0), 1e-12);
}

// Arg 27 of a real entry: CZ is written once without an id and once as B,
// NH1 and NH2 as A and B. A torsion over CZ and NH1 takes CZ with either
// NH1, and CZ(B) only with NH1(B).
TEST(AtomGeometry, TorsionsOverTheAlternatesOfARealResidue) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded()) << "the build's data root does not load";
    std::vector<model_test::ReadResidue> residues = model_test::ReadPdbResidues("disordered.pdb");
    Residue* arg = nullptr;
    for (auto& r : residues) {
        if (r.residue->GetAuthNumber() == 27) arg = r.residue.get();
    }
    ASSERT_NE(arg, nullptr);
    const std::vector<Atom*> cd = arg->FindAtomsByName("CD"), ne = arg->FindAtomsByName("NE"),
                             cz = arg->FindAtomsByName("CZ"), nh1 = arg->FindAtomsByName("NH1"),
                             nh2 = arg->FindAtomsByName("NH2");
    ASSERT_EQ(cz.size(), 2u);
    ASSERT_EQ(nh1.size(), 2u);
    const auto torsions = all_torsion_angles(cd, ne, cz, nh1);
    ASSERT_EQ(torsions.size(), 3u);
    const char* expected_alts[3][2] = {{"", "A"}, {"", "B"}, {"B", "B"}};
    for (size_t i = 0; i < torsions.size(); ++i) {
        const AtomTorsionRow& row = torsions[i];
        EXPECT_STREQ(row.atoms[2]->GetLabelAltId(), expected_alts[i][0]);
        EXPECT_STREQ(row.atoms[3]->GetLabelAltId(), expected_alts[i][1]);
        const double usual = UsualTorsion(*row.atoms[0], *row.atoms[1], *row.atoms[2], *row.atoms[3]);
        EXPECT_NEAR(std::remainder(row.torsion - usual, 360.0), 0.0, 1e-9);
    }
    // The guanidinium group of one conformation is planar: NE, NH1 and NH2
    // lie in a plane with CZ; the B atoms with CZ(B) are.
    const auto quads = atom_quadruples(cz, ne, nh1, nh2);
    ASSERT_EQ(quads.size(), 3u);  // CZ with A/A and B/B, CZ(B) with B/B
    double elevation = 0;
    const AtomQuadrupleRow& bb = quads[2];
    EXPECT_STREQ(bb.atoms[0]->GetLabelAltId(), "B");
    EXPECT_LT(std::fabs(chiral_volume(*bb.atoms[0], *bb.atoms[1], *bb.atoms[2], *bb.atoms[3], &elevation)), 0.1);
    const auto angles = all_bond_angles(ne, cz, nh1);
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NEAR(angles[2].angle, 120.0, 5.0);
}

// The chirality of CA over two conformations: each CA is measured with its
// own CB only, and a mirrored CB shows as a change of sign.
TEST(AtomGeometry, ChiralityPerConformation) {
    auto ca_a = At(0, 0, 0, "A", "CA"), ca_b = At(0.05, 0, 0, "B", "CA");
    auto n = At(-0.5, 1.36, 0, "", "N"), c = At(1.52, 0, 0, "", "C");
    auto cb_a = At(-0.5, -0.7, -1.2, "A", "CB"), cb_b = At(-0.5, -0.7, 1.2, "B", "CB");
    std::vector<Atom*> cas{ca_a.get(), ca_b.get()}, ns{n.get()}, cs{c.get()}, cbs{cb_a.get(), cb_b.get()};
    const auto quads = atom_quadruples(cas, ns, cs, cbs);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].atoms[3], cb_a.get());
    EXPECT_EQ(quads[1].atoms[3], cb_b.get());
    const double va = chiral_volume(*quads[0].atoms[0], *quads[0].atoms[1], *quads[0].atoms[2], *quads[0].atoms[3], nullptr);
    const double vb = chiral_volume(*quads[1].atoms[0], *quads[1].atoms[1], *quads[1].atoms[2], *quads[1].atoms[3], nullptr);
    EXPECT_GT(va, 1.0);
    EXPECT_LT(vb, -1.0);
}

// A residue written several times over (an ensemble without MODEL records)
// holds several atoms of each name and id. They combine copy by copy: the
// k-th N with the k-th CA, each N-CA at the bond length the copies were
// built with, never the 10 A between two copies.
TEST(AtomGeometry, CopiesOfAResidueCombineCopyByCopy) {
    std::vector<std::unique_ptr<Atom>> held;
    auto make = [&](double x, const char* alt, const char* name) {
        held.push_back(At(x, 0, 0, alt, name));
        return held.back().get();
    };
    std::vector<Atom*> n, ca, ca_alt, c;
    // (copies in file order, not in the order of their places)
    for (const double x : {20.0, 0.0, 10.0}) {
        n.push_back(make(x, "", "N"));
        ca.push_back(make(x + 1.458, "", "CA"));
        ca_alt.push_back(make(x + 1.40, "A", "CA"));
        ca_alt.push_back(make(x + 1.50, "B", "CA"));
    }
    c.push_back(make(-1.33, "", "C"));  // a name present once

    const auto pairs = all_bond_distances(n, ca);
    ASSERT_EQ(pairs.size(), 3u);
    for (size_t k = 0; k < pairs.size(); ++k) {
        EXPECT_EQ(pairs[k].first, n[k]);
        EXPECT_EQ(pairs[k].second, ca[k]);
        EXPECT_NEAR(pairs[k].distance, 1.458, 1e-9);
    }
    // The atom alone in its list goes with every copy.
    const auto alone = all_bond_distances(c, n);
    ASSERT_EQ(alone.size(), 3u);
    for (size_t k = 0; k < alone.size(); ++k) EXPECT_EQ(alone[k].second, n[k]);
    // Copies with alternate locations: each N with both conformers of its
    // own copy, in loop order.
    const auto alternates = all_bond_distances(n, ca_alt);
    ASSERT_EQ(alternates.size(), 6u);
    for (size_t k = 0; k < alternates.size(); ++k) {
        EXPECT_EQ(alternates[k].first, n[k / 2]);
        EXPECT_EQ(alternates[k].second, ca_alt[k]);
        EXPECT_NEAR(alternates[k].distance, k % 2 == 0 ? 1.40 : 1.50, 1e-9);
    }
}

// Atoms that repeat an earlier atom's name, id and place count once; many
// copies give as many rows as copies, not the product of the list sizes
// (300 copies of four atoms would be 8.1e9 quadruples).
TEST(AtomGeometry, RepeatedAtomsCountOnceAndCopiesStayLinear) {
    std::vector<std::unique_ptr<Atom>> held;
    std::vector<Atom*> same[4], copies[4];
    const double chain[4][3] = {{1, 1, 0}, {0, 0, 0}, {1.5, 0, 0}, {2.5, 1, 0.5}};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 60; ++k) {
            held.push_back(At(chain[i][0], chain[i][1], chain[i][2]));
            same[i].push_back(held.back().get());
        }
        for (int k = 0; k < 300; ++k) {
            held.push_back(At(chain[i][0] + 20.0 * k, chain[i][1], chain[i][2]));
            copies[i].push_back(held.back().get());
        }
    }
    const auto once = all_torsion_angles(same[0], same[1], same[2], same[3]);
    ASSERT_EQ(once.size(), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(once[0].atoms[i], same[i][0]);
    EXPECT_EQ(all_bond_angles(same[0], same[1], same[2]).size(), 1u);

    const auto quads = atom_quadruples(copies[0], copies[1], copies[2], copies[3]);
    ASSERT_EQ(quads.size(), 300u);
    const double expected = torsion_angle(*copies[0][0], *copies[1][0], *copies[2][0], *copies[3][0]);
    size_t visited = 0;
    for_each_torsion_angle(copies[0], copies[1], copies[2], copies[3], [&](const AtomTorsionRow& row) {
        EXPECT_EQ(row.atoms[0], copies[0][visited]);
        EXPECT_EQ(row.atoms[3], copies[3][visited]);
        EXPECT_NEAR(row.torsion, expected, 1e-9);
        ++visited;
    });
    EXPECT_EQ(visited, 300u);
}

}  // namespace
