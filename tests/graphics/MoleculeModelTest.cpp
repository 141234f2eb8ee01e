// The picture model: ribbon segments along linked backbones (piece counts
// from the number of points, positions through the backbone atoms), bond
// lines counted from the chemistry of the residues built, the atom limit
// for sticks, and degenerate backbones that must still give finite,
// usable directions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../analysis/GeometryTestSupport.h"
#include "graphics/ColorTable.h"
#include "graphics/MoleculeModel.h"

namespace {

using namespace geometry_test;

constexpr double kTol = 1e-9;

class PictureModel : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(library_loaded()); }

    // An all-alanine helix of `count` residues; `c_n` stretches the
    // peptide bond before residue i (0-based) to that length.
    Chain& Helix(Model& model, int count, std::vector<double> c_n = {}, const char* id = "A") {
        Chain& chain = t.NewChain(model, kind_ATOMP, id);
        const Backbone backbone = peptide(std::vector<std::string>(static_cast<size_t>(count), "ALA"), -57.0,
                                          -47.0, 180.0, std::move(c_n));
        for (int i = 0; i < count; ++i) t.Add(chain, "ALA", i + 1, backbone.residues[static_cast<size_t>(i)]);
        return chain;
    }

    std::vector<int> PieceCounts() const {
        std::vector<int> counts;
        for (const auto& segment : t.entry->ribbons) counts.push_back(segment->piece_count);
        return counts;
    }

    TestEntry t;
};

COORD At(const P& p) { return COORD(p.x, p.y, p.z); }

void ExpectSame(const COORD& a, const COORD& b) {
    EXPECT_NEAR(a.x, b.x, kTol);
    EXPECT_NEAR(a.y, b.y, kTol);
    EXPECT_NEAR(a.z, b.z, kTol);
}

bool Finite(const COORD& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Every piece: finite position, a guide of non-zero length, a unit side
// at right angles to the guide.
void ExpectUsablePieces(const RibbonSegment& segment) {
    ASSERT_EQ(segment.piece_count, static_cast<int>(segment.pieces.size()));
    for (int k = 0; k < segment.piece_count; ++k) {
        const RibbonPiece& piece = segment.pieces[static_cast<size_t>(k)];
        ASSERT_TRUE(Finite(piece.position)) << "piece " << k;
        ASSERT_TRUE(Finite(piece.guide)) << "piece " << k;
        ASSERT_TRUE(Finite(piece.side)) << "piece " << k;
        EXPECT_GT(Length(piece.guide), 1e-6) << "piece " << k;
        EXPECT_NEAR(Length(piece.side), 1.0, 1e-9) << "piece " << k;
        EXPECT_NEAR(Dot(piece.side, piece.guide), 0.0, 1e-9) << "piece " << k;
    }
}

TEST_F(PictureModel, TenLinkedResiduesGiveOneSegmentOf35PiecesThroughTheCAAtoms) {
    Model& model = t.NewModel(1);
    Chain& chain = Helix(model, 10);
    BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
    ASSERT_EQ(PieceCounts(), std::vector<int>{35});
    const RibbonSegment& segment = *t.entry->ribbons[0];
    ExpectUsablePieces(segment);
    // Every fourth piece of the curve and the two ends sit on the CA atoms.
    for (int i = 0; i < 9; ++i) {
        const COORD ca = chain.ResidueAtOrder(i)->FindAtom("CA")->GetCoord();
        ExpectSame(segment.pieces[static_cast<size_t>(4 * i)].position, ca);
    }
    ExpectSame(segment.pieces[34].position, chain.ResidueAtOrder(9)->FindAtom("CA")->GetCoord());
    // Pieces 0 and 1 take residue 1's colour, 2 and 3 residue 2's: all the
    // chain's colour here (chain slot 0 is colour 1, "chain a").
    for (const RibbonPiece& piece : segment.pieces) EXPECT_EQ(piece.colour, 1);
}

TEST_F(PictureModel, BreaksSplitTheRibbonAndShortSidesGetNone) {
    struct Case {
        const char* what;
        std::vector<double> c_n;  // stretched peptide bonds
        std::vector<int> pieces;
    };
    const std::vector<Case> cases = {
        {"break after residue 5", {0, 0, 0, 0, 0, 3.0}, {15, 15}},
        {"break after residue 2", {0, 0, 3.0}, {27}},
        {"break after residue 8", {0, 0, 0, 0, 0, 0, 0, 0, 3.0}, {27}},
        {"breaks after 3 and 6", {0, 0, 0, 3.0, 0, 0, 3.0}, {7, 7, 11}},
    };
    for (const Case& c : cases) {
        TestEntry fresh;
        std::swap(t, fresh);
        Model& model = t.NewModel(1);
        Helix(model, 10, c.c_n);
        BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
        EXPECT_EQ(PieceCounts(), c.pieces) << c.what;
    }
}

TEST_F(PictureModel, ResidueWithoutBackboneAtomEndsTheSegmentOnBothSides) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    const Backbone backbone = peptide(std::vector<std::string>(10, "ALA"), -57.0, -47.0);
    for (int i = 0; i < 10; ++i) {
        std::vector<AtomAt> atoms = backbone.residues[static_cast<size_t>(i)];
        if (i == 5) atoms = {atoms.back()};  // residue 6 keeps its CB only
        t.Add(chain, "ALA", i + 1, atoms);
    }
    BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
    EXPECT_EQ(PieceCounts(), (std::vector<int>{15, 11}));
}

TEST_F(PictureModel, ShortChainsAndLigandChainsGetBondLinesOnly) {
    Model& model = t.NewModel(1);
    Helix(model, 2, {}, "A");
    // A ligand chain of three residues (a chain of other kind), each a
    // bonded C-C-O, the second bonded to the first.
    Chain& ligand = t.NewChain(model, kind_HETAIN, "B");
    t.Add(ligand, "LIG", 1, {{"C1", {0, 0, 0}}, {"C2", {1.5, 0, 0}}, {"O3", {2.2, 1.2, 0}}});
    t.Add(ligand, "LIG", 2, {{"C1", {3.0, -0.5, 0}}, {"C2", {4.5, -0.5, 0}}, {"O3", {5.2, 0.7, 0}}});
    t.Add(ligand, "LIG", 3, {{"C1", {20, 0, 0}}, {"C2", {21.5, 0, 0}}, {"O3", {22.2, 1.2, 0}}});
    BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
    EXPECT_TRUE(t.entry->ribbons.empty());
    // Dipeptide: 2 x (N-CA, CA-C, C-O, CA-CB) + the peptide bond = 9;
    // ligand: 3 x 2 within + C2(1)-C1(2) at 1.58 A = 7.
    EXPECT_EQ(t.entry->bond_lines.size(), 16u);
    int between = 0;
    for (const auto& line : t.entry->bond_lines) {
        EXPECT_LE(Distance(line->first->GetCoord(), line->second->GetCoord()), 1.75);
        if (line->first->GetLabelSeqId() != line->second->GetLabelSeqId()) ++between;
    }
    EXPECT_EQ(between, 2);
}

// The dipeptide and ligand chain above with every atom line written 7 times:
// in place (an ensemble without MODEL records collapsed onto one place)
// each bond is drawn once; with each copy 30 A further on, each copy's.
TEST_F(PictureModel, CopiesOfEveryLineInPlaceDrawEachBondOnce) {
    const Backbone dipeptide = peptide({"ALA", "ALA"}, -57.0, -47.0);
    const std::vector<AtomAt> ligand[] = {{{"C1", {0, 0, 0}}, {"C2", {1.5, 0, 0}}, {"O3", {2.2, 1.2, 0}}},
                                          {{"C1", {3.0, -0.5, 0}}, {"C2", {4.5, -0.5, 0}}, {"O3", {5.2, 0.7, 0}}},
                                          {{"C1", {20, 0, 0}}, {"C2", {21.5, 0, 0}}, {"O3", {22.2, 1.2, 0}}}};
    for (const bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "in place" : "30 A apart");
        auto copies = [&](const std::vector<AtomAt>& atoms) {
            std::vector<AtomAt> out;
            if (in_place) {
                for (const AtomAt& atom : atoms) out.insert(out.end(), 7, atom);
                return out;
            }
            for (int k = 0; k < 7; ++k) {
                for (AtomAt atom : atoms) {
                    atom.at.z += 30.0 * k;
                    out.push_back(atom);
                }
            }
            return out;
        };
        TestEntry fresh;
        std::swap(t, fresh);
        Model& model = t.NewModel(1);
        Chain& protein = t.NewChain(model, kind_ATOMP, "A");
        for (int i = 0; i < 2; ++i) t.Add(protein, "ALA", i + 1, copies(dipeptide.residues[static_cast<size_t>(i)]));
        Chain& chain = t.NewChain(model, kind_HETAIN, "B");
        for (int r = 0; r < 3; ++r) t.Add(chain, "LIG", r + 1, copies(ligand[r]));
        BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
        // 9 + 7 bonds of one copy (ShortChainsAndLigandChainsGetBondLinesOnly)
        EXPECT_EQ(t.entry->bond_lines.size(), in_place ? 16u : 7u * 16u);
        for (const auto& line : t.entry->bond_lines)
            EXPECT_LE(Distance(line->first->GetCoord(), line->second->GetCoord()), 1.75);
    }
}

TEST_F(PictureModel, UndrawnChainsAreLeftOut) {
    Model& model = t.NewModel(1);
    Helix(model, 10, {}, "A").visible = 0;
    Helix(model, 5, {}, "B");
    BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
    EXPECT_EQ(PieceCounts(), std::vector<int>{15});
    for (const auto& line : t.entry->bond_lines) EXPECT_STREQ(line->first->GetLabelAsymId(), "B");
}

TEST_F(PictureModel, ThreeThousandAtomsGetNoBondLinesForTheirPolymers) {
    // 10 alanines (50 atoms) and a chain of unbonded atoms 3 A apart that
    // brings the model to 2999 or 3000 atoms.
    for (const int total : {2999, 3000}) {
        TestEntry fresh;
        std::swap(t, fresh);
        Model& model = t.NewModel(1);
        Helix(model, 10);
        Chain& filler = t.NewChain(model, kind_HETAIN, "Z");
        int left = total - 50;
        for (int r = 0; left > 0; ++r) {
            std::vector<AtomAt> atoms;
            for (int a = 0; a < 50 && left > 0; ++a, --left)
                atoms.push_back({"C" + std::to_string(a), {100.0 + 3.0 * a, 3.0 * r, 0}});
            t.Add(filler, "UNL", r + 1, atoms);
        }
        BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
        EXPECT_EQ(PieceCounts(), std::vector<int>{35}) << total;
        // 10 x 4 bonds within the residues and 9 peptide bonds.
        EXPECT_EQ(t.entry->bond_lines.size(), total < 3000 ? 49u : 0u) << total;
    }
}

TEST_F(PictureModel, BondLinesAcrossResiduesTakeEachResiduesColour) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMN, "A", 1);
    // Two nucleotides joined O3*-P, coloured by base in mode 3.
    t.Add(chain, "G", 1, {{"C3*", {0, 0, 0}}, {"O3*", {1.4, 0, 0}}});
    t.Add(chain, "C", 2, {{"P", {3.0, 0, 0}}, {"O5*", {4.5, 0, 0}}});
    BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
    ASSERT_EQ(t.entry->bond_lines.size(), 3u);
    const BondLine& link = *t.entry->bond_lines[1];
    EXPECT_STREQ(link.first->GetLabelAtomId(), "O3*");
    EXPECT_STREQ(link.second->GetLabelAtomId(), "P");
    EXPECT_EQ(link.first_colour, 2);   // guanine
    EXPECT_EQ(link.second_colour, 4);  // cytosine
}

TEST_F(PictureModel, NucleotidesLinkThroughO3StarOrO3Prime) {
    for (const char* o3 : {"O3*", "O3'"}) {
        TestEntry fresh;
        std::swap(t, fresh);
        Model& model = t.NewModel(1);
        Chain& chain = t.NewChain(model, kind_ATOMN, "A", 1);
        // P of each nucleotide 1.6 A from O3 of the one before; a bend so
        // that the points do not lie on a line.
        for (int i = 0; i < 5; ++i)
            t.Add(chain, "DA", i + 1, {{"P", {6.0 * i, i % 2 * 2.0, 0}}, {o3, {6.0 * i + 4.4, (i + 1) % 2 * 2.0, 0}}});
        BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
        EXPECT_EQ(PieceCounts(), std::vector<int>{15}) << o3;
        EXPECT_EQ(t.entry->bond_lines.size(), 4u) << o3;
        ASSERT_FALSE(t.entry->ribbons.empty());
        ExpectUsablePieces(*t.entry->ribbons[0]);
    }
}

// CA-only residues joined through their own C and N atoms, so that the CA
// positions can be chosen freely (also on top of each other).
void AddTrace(TestEntry& t, Chain& chain, const std::vector<P>& cas) {
    for (size_t i = 0; i < cas.size(); ++i) {
        const P ca = cas[i];
        // N of residue i sits 1.33 A from C of residue i-1.
        const P c = {ca.x + 0.2, ca.y + 0.1, ca.z + 5.0 + 10.0 * static_cast<double>(i)};
        const P n = i == 0 ? P{ca.x, ca.y, ca.z - 50.0}
                           : P{cas[i - 1].x + 0.2, cas[i - 1].y + 0.1,
                               cas[i - 1].z + 5.0 + 10.0 * static_cast<double>(i - 1) + 1.33};
        t.Add(chain, "ALA", static_cast<int>(i) + 1, {{"N", n}, {"CA", ca}, {"C", c}});
    }
}

TEST_F(PictureModel, DegenerateBackbonesGiveFiniteUsablePieces) {
    const P a = {0, 0, 0}, b = {3.8, 0, 0}, c = {5.0, 3.6, 0}, d = {8.0, 4.0, 2.0}, e = {9.0, 7.0, 3.0};
    struct Case {
        const char* what;
        std::vector<P> cas;
    };
    const std::vector<Case> cases = {
        {"first two CA coincide", {a, a, b, c, d, e}},
        {"two CA coincide inside", {a, b, c, c, d, e}},
        {"last two CA coincide", {a, b, c, d, e, e}},
        {"three CA coincide", {a, b, b, b, c, d}},
        {"three CA on a line", {a, b, {7.6, 0, 0}, c, d}},
        {"a straight chain", {a, b, {7.6, 0, 0}, {11.4, 0, 0}, {15.2, 0, 0}}},
        {"every CA on one point", {a, a, a, a}},
        {"a chain that turns back on itself", {a, b, a, b, a}},
    };
    for (const Case& k : cases) {
        for (const int type : {kind_ATOMP, kind_ATOMN}) {
            TestEntry fresh;
            std::swap(t, fresh);
            Model& model = t.NewModel(1);
            Chain& chain = t.NewChain(model, kind_ATOMP);
            AddTrace(t, chain, k.cas);
            // The nucleic-acid smoothing and flips run on the same points.
            chain.type = type;
            const int n = static_cast<int>(k.cas.size());
            std::vector<COORD> points;
            std::vector<Residue*> residues;
            for (int i = 0; i < n; ++i) {
                points.push_back(At(k.cas[static_cast<size_t>(i)]));
                residues.push_back(chain.ResidueAtOrder(i));
            }
            BuildRibbon(*t.entry, chain, n, points.data(), residues.data(), kColorByResidue);
            ASSERT_EQ(t.entry->ribbons.size(), 1u) << k.what;
            EXPECT_EQ(t.entry->ribbons[0]->piece_count, 4 * n - 5) << k.what;
            SCOPED_TRACE(std::string(k.what) + (type == kind_ATOMN ? " (nucleic)" : " (protein)"));
            ExpectUsablePieces(*t.entry->ribbons[0]);
        }
    }
}

TEST_F(PictureModel, CoincidentCAAtomsStillLinkIntoOneSegment) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    AddTrace(t, chain, {{0, 0, 0}, {0, 0, 0}, {3.8, 0, 0}, {5.0, 3.6, 0}, {5.0, 3.6, 0}});
    BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
    ASSERT_EQ(PieceCounts(), std::vector<int>{15});
    ExpectUsablePieces(*t.entry->ribbons[0]);
}

TEST_F(PictureModel, FewerThanThreePointsGiveNoSegment) {
    Model& model = t.NewModel(1);
    Chain& chain = Helix(model, 2);
    COORD points[2] = {chain.ResidueAtOrder(0)->FindAtom("CA")->GetCoord(),
                       chain.ResidueAtOrder(1)->FindAtom("CA")->GetCoord()};
    Residue* residues[2] = {chain.ResidueAtOrder(0), chain.ResidueAtOrder(1)};
    BuildRibbon(*t.entry, chain, 2, points, residues, kColorByResidue);
    BuildRibbon(*t.entry, chain, 0, nullptr, nullptr, kColorByResidue);
    EXPECT_TRUE(t.entry->ribbons.empty());
}

TEST(PictureModelHelpers, SmoothingKeepsTheEndsAndAveragesFromThePassBefore) {
    // One pass on 0, 4, 0, 4, 0: (0 + 8 + 0) / 4 = 2, (4 + 0 + 4) / 4 = 2.
    COORD p[5] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, 0}};
    smooth_points(p, 5, 1);
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(p[i].x, i == 0 || i == 4 ? 0.0 : 2.0) << i;
    // Second pass: (0 + 4 + 2) / 4, (2 + 4 + 2) / 4, (2 + 4 + 0) / 4.
    smooth_points(p, 5, 1);
    EXPECT_DOUBLE_EQ(p[1].x, 1.5);
    EXPECT_DOUBLE_EQ(p[2].x, 2.0);
    EXPECT_DOUBLE_EQ(p[3].x, 1.5);
}

TEST(PictureModelHelpers, HermiteCurveMeetsItsEndsAndTangents) {
    HermiteControls curve;
    hermite_set_controls(curve, COORD(1, 2, 3), COORD(5, -1, 0), COORD(2, 0, 0), COORD(0, 3, 0));
    ExpectSame(hermite_point(curve, 0.0), COORD(1, 2, 3));
    ExpectSame(hermite_point(curve, 1.0), COORD(5, -1, 0));
    // The derivative at the ends is the tangent: a central difference.
    const double h = 1e-6;
    COORD d0 = hermite_point(curve, h);
    d0.Subtract(hermite_point(curve, 0.0)).Scale(1.0 / h);
    EXPECT_NEAR(d0.x, 2.0, 1e-4);
    EXPECT_NEAR(d0.y, 0.0, 1e-4);
    COORD d1 = hermite_point(curve, 1.0);
    d1.Subtract(hermite_point(curve, 1.0 - h)).Scale(1.0 / h);
    EXPECT_NEAR(d1.y, 3.0, 1e-4);
    // Midpoint: (p0 + p1) / 2 + (t0 - t1) / 8.
    ExpectSame(hermite_point(curve, 0.5), COORD(3.25, 0.125, 1.5));
}

}  // namespace
