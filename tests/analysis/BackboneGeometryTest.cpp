// The backbone-geometry step on chains built from known bond lengths,
// angles and torsions: the values come back, and the records follow the
// rules for termini, links, breaks, alternate locations and chain kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "GeometryTestSupport.h"
#include "analysis/BackboneGeometry.h"

namespace {

using namespace geometry_test;

class BackboneGeometry : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(library_loaded()); }

    // One protein chain of the named residues.
    ValidationEntry& Protein(const std::vector<std::string>& names, double phi = -60.0, double psi = -45.0,
                             std::vector<double> c_n = {}) {
        // Builds model 1 with one kind_ATOMP chain and adds residue i of a single peptide()
        // backbone under number i+1. The tests use c_n[i] for the peptide bond leading into
        // residue i+1: {0, 0, 0, 1.75, 0} stretches the bond before residue 4.
        Model& model = t.NewModel(1);
        Chain& chain = t.NewChain(model, kind_ATOMP);
        const Backbone backbone = peptide(names, phi, psi, 180.0, c_n);
        for (size_t i = 0; i < names.size(); ++i) t.Add(chain, names[i], static_cast<int>(i) + 1, backbone.residues[i]);
        return *t.entry;
    }

    // Owns the model, chains and entry; the ValidationEntry reference that Protein returns points
    // into it.
    TestEntry t;
};

// Scans the list in its stored order and keeps records whose residue number matches, and whose
// label also matches when one is given. The returned raw pointers stay valid only while the list
// keeps its records. Tests that index the result depend on that order.
std::vector<const GeometryDeviation*> records_of(const ValidationEntry::List<GeometryDeviation>& list,
                                                 int residue_number, const std::string& label = "") {
    std::vector<const GeometryDeviation*> found;
    for (const auto& r : list) {
        if (r->residue_number == residue_number && (label.empty() || r->label == label)) found.push_back(r.get());
    }
    return found;
}

// Three alanines with phi -65 and psi -40 and every length and angle ideal, so each measured value
// should equal the value it was built from.
TEST_F(BackboneGeometry, IdealPeptideGivesBackItsValues) {
    ValidationEntry& entry = Protein({"ALA", "ALA", "ALA"}, -65.0, -40.0);
    ComputeBackboneGeometry(entry);
    // The first call sets geometry_done to 1; the second call further down relies on this to add
    // no new records.
    EXPECT_EQ(entry.geometry_done, 1);
    // Only the backbone bonds are checked by value; other short labels, such as C-O or CA-CB, fall
    // through both ifs.
    for (const auto& r : entry.bond_deviations) {
        if (r->short_label == "N-CA") { EXPECT_NEAR(r->value, 1.458, 1e-6); }
        if (r->short_label == "CA-C") { EXPECT_NEAR(r->value, 1.525, 1e-6); }
        if (r->short_label == "C-N") { EXPECT_NEAR(r->value, 1.329, 1e-6); }
    }
    for (const auto& r : entry.angle_deviations) {
        if (r->short_label == "N-CA-C") { EXPECT_NEAR(r->value, 111.2, 1e-6); }
        if (r->short_label == "C-N-CA") { EXPECT_NEAR(r->value, 121.7, 1e-6); }
    }
    // Residue 2 carries its own phi and psi; 1 and 3 lack one of them.
    ASSERT_EQ(entry.torsions.size(), 1u);
    // A torsion record pairs phi (first) with psi (second). Only the middle residue of three has
    // both a preceding C and a following N, so there is exactly one.
    EXPECT_EQ(entry.torsions[0]->residue_number, 2);
    EXPECT_NEAR(entry.torsions[0]->first, -65.0, 1e-6);
    EXPECT_NEAR(entry.torsions[0]->second, -40.0, 1e-6);
    // Two peptide links in three residues give two omegas. fabs accepts either sign of a trans
    // omega, because 180 and -180 are the same angle.
    int omegas = 0;
    for (const auto& v : entry.four_atom_values) {
        if (v->label == "OMEGA") {
            ++omegas;
            EXPECT_NEAR(std::fabs(v->value), 180.0, 1e-6);
            EXPECT_EQ(v->short_label, "CA-C-N-CA");
        }
    }
    EXPECT_EQ(omegas, 2);
    // A second call adds nothing.
    const size_t bonds = entry.bond_deviations.size();
    ComputeBackboneGeometry(entry);
    EXPECT_EQ(entry.bond_deviations.size(), bonds);
}

TEST_F(BackboneGeometry, GlycineOwnChecksAndGlycineLink) {
    ValidationEntry& entry = Protein({"ALA", "GLY"});
    ComputeBackboneGeometry(entry);
    // Glycine has no CB, so its own bonds are N-CA, CA-C and C-O. The C-N bond from residue 1 is
    // filed with the later residue.
    EXPECT_EQ(records_of(entry.bond_deviations, 2).size(), 3u + 1u);  // own three, the link bond
    const auto link_bond = records_of(entry.bond_deviations, 2, "C-N (except Pro)");
    ASSERT_EQ(link_bond.size(), 1u);
    // The standard is cast to float so that EXPECT_FLOAT_EQ can compare it within a few float
    // ulps. The "except Pro" row applies because the following residue is glycine, not proline.
    EXPECT_FLOAT_EQ(static_cast<float>(link_bond[0]->standard), 1.329f);
    // Own two angles plus C-N-CA (Gly) on residue 2; CA-C-N (Gly) and
    // O-C-N go with residue 1's fields (their first atom).
    const auto angles2 = records_of(entry.angle_deviations, 2);
    // The Gly-specific angle rows are chosen by the residue on each side of the link. Residue 2
    // holds N-CA-C (Gly), C-N-CA (Gly) and one other own angle.
    EXPECT_EQ(angles2.size(), 3u);
    EXPECT_EQ(records_of(entry.angle_deviations, 2, "C-N-CA (Gly)").size(), 1u);
    EXPECT_EQ(records_of(entry.angle_deviations, 1, "CA-C-N (Gly)").size(), 1u);
    EXPECT_EQ(records_of(entry.angle_deviations, 1, "O-C-N (except Pro)").size(), 1u);
    EXPECT_EQ(records_of(entry.angle_deviations, 2, "N-CA-C (Gly)").size(), 1u);
}

TEST_F(BackboneGeometry, AsiIsSkippedAndBreaksTheLink) {
    // ASI in the middle is not measured at all, and it also removes both links it takes part in.
    // Without a linked neighbour on each side, no residue gets a phi/psi pair, so torsions stays
    // empty.
    ValidationEntry& entry = Protein({"ALA", "ASI", "ALA"});
    ComputeBackboneGeometry(entry);
    EXPECT_TRUE(records_of(entry.bond_deviations, 2).empty());
    EXPECT_TRUE(records_of(entry.angle_deviations, 2).empty());
    // Residue 3's link bond needs residue 2's C, so it disappears along with residue 2.
    EXPECT_TRUE(records_of(entry.bond_deviations, 3, "C-N (except Pro)").empty());
    for (const auto& v : entry.four_atom_values) EXPECT_NE(v->residue_number, 2);
    EXPECT_TRUE(entry.torsions.empty());
}

TEST_F(BackboneGeometry, ChargedAminoGroupTakesTheNearerValueOnlyAtTheStart) {
    // N-CA of 1.49 in every residue: the first one compares with 1.491
    // (NH3), the others always with 1.458.
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    const Backbone backbone = peptide({"LYS", "LYS", "LYS"});
    for (int i = 0; i < 3; ++i) {
        auto atoms = backbone.residues[static_cast<size_t>(i)];
        // Moves N along the CA-to-N direction to exactly 1.49 from CA, keeping the bond direction
        // of the ideal backbone.
        atoms[0].at = atoms[1].at + 1.49 * unit(atoms[0].at - atoms[1].at);
        // Last residue: a C-O of 1.25 takes the carboxylate value.
        if (i == 2) atoms[3].at = atoms[2].at + 1.25 * unit(atoms[3].at - atoms[2].at);
        // The middle residue gets the same 1.25 C-O, yet it is compared with 1.231 further down.
        // The carboxylate value 1.249 is therefore chosen by the residue being last, not by which
        // standard is nearer.
        if (i == 1) atoms[3].at = atoms[2].at + 1.25 * unit(atoms[3].at - atoms[2].at);
        t.Add(chain, "LYS", i + 1, atoms);
    }
    ComputeBackboneGeometry(*t.entry);
    // Returns the standard of the first matching bond record, or -1.0 when none exists. A missing
    // record then fails the float comparison instead of reading past the list.
    auto standard = [&](int number, const char* short_label) {
        for (const auto& r : t.entry->bond_deviations) {
            if (r->residue_number == number && r->short_label == short_label) return r->standard;
        }
        return -1.0;
    };
    // At the start, 1.49 lies 0.001 from 1.491 but 0.032 from 1.458, so the NH3 value is taken.
    // Residues 2 and 3 keep 1.458 despite the same distance.
    EXPECT_FLOAT_EQ(static_cast<float>(standard(1, "N-CA")), 1.491f);
    EXPECT_FLOAT_EQ(static_cast<float>(standard(2, "N-CA")), 1.458f);
    EXPECT_FLOAT_EQ(static_cast<float>(standard(3, "N-CA")), 1.458f);
    EXPECT_FLOAT_EQ(static_cast<float>(standard(2, "C-O")), 1.231f);
    EXPECT_FLOAT_EQ(static_cast<float>(standard(3, "C-O")), 1.249f);
    for (const auto& r : t.entry->bond_deviations) {
        if (r->residue_number == 1 && r->short_label == "N-CA") {
            EXPECT_NEAR(r->value, 1.49, 1e-9);
            // The sigma 0.021 travels with the NH3 standard, not with the ordinary N-CA row.
            EXPECT_FLOAT_EQ(static_cast<float>(r->sigma), 0.021f);
        }
    }
}

TEST_F(BackboneGeometry, ChainBreakGivesNoLinkNoPhiNoPsi) {
    // C-N of 1.75 before residue 4: not linked (the limit is exclusive).
    ValidationEntry& entry = Protein({"ALA", "ALA", "ALA", "ALA", "ALA"}, -60.0, -45.0, {0, 0, 0, 1.75, 0});
    // The 1.75 C-N before residue 4 breaks only that link.
    ComputeBackboneGeometry(entry);
    // The links before residues 3 and 5 are unaffected, so a break removes only records that need
    // both residues 3 and 4.
    EXPECT_TRUE(records_of(entry.bond_deviations, 4, "C-N (except Pro)").empty());
    EXPECT_EQ(records_of(entry.bond_deviations, 3, "C-N (except Pro)").size(), 1u);
    EXPECT_EQ(records_of(entry.bond_deviations, 5, "C-N (except Pro)").size(), 1u);
    // Both angles that span the break go away: C-N-CA would be filed on residue 4 and CA-C-N on
    // residue 3.
    EXPECT_TRUE(records_of(entry.angle_deviations, 4, "C-N-CA (except Gly,Pro)").empty());
    EXPECT_TRUE(records_of(entry.angle_deviations, 3, "CA-C-N (except Gly,Pro)").empty());
    for (const auto& v : entry.four_atom_values) {
        if (v->label == "PHI") { EXPECT_NE(v->residue_number, 4); }
        if (v->label == "PSI") { EXPECT_NE(v->residue_number, 3); }  // PSI is filed with its third atom's residue
    }
    // Residue 2 has both neighbours linked; 3 lacks its psi, 4 its phi.
    ASSERT_EQ(entry.torsions.size(), 1u);
    EXPECT_EQ(entry.torsions[0]->residue_number, 2);
    // 1.7499 links.
    TestEntry other;
    // A separate entry holds a bond of 1.7499, just under the limit, which still links. With the
    // 1.75 above, this shows linking needs a distance strictly below 1.75.
    Model& model = other.NewModel(1);
    Chain& chain = other.NewChain(model, kind_ATOMP);
    const Backbone backbone = peptide({"ALA", "ALA"}, -60.0, -45.0, 180.0, {0, 1.7499});
    other.Add(chain, "ALA", 1, backbone.residues[0]);
    other.Add(chain, "ALA", 2, backbone.residues[1]);
    ComputeBackboneGeometry(*other.entry);
    EXPECT_EQ(records_of(other.entry->bond_deviations, 2, "C-N (except Pro)").size(), 1u);
}

TEST_F(BackboneGeometry, TwoAlternateLocationsGiveTwoRecords) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    const Backbone backbone = peptide({"SER"});
    auto atoms = backbone.residues[0];
    const P ca = atoms[1].at, cb = atoms[4].at;
    // place(a, b, c, length, angle, torsion) puts the new atom at length from c, with angle
    // b-c-new and torsion a-b-c-new. Here the two OG copies get 1.40/111 and 1.43/112, which the
    // checks below read back.
    atoms.push_back({"OG", place(atoms[0].at, ca, cb, 1.40, 111.0, 60.0), "A"});
    atoms.push_back({"OG", place(atoms[0].at, ca, cb, 1.43, 112.0, -60.0), "B"});
    t.Add(chain, "SER", 1, atoms);
    ComputeBackboneGeometry(*t.entry);
    const auto og = records_of(t.entry->bond_deviations, 1, "CB-OG (Ser)");
    // One bond record per alternate location, in the order A then B, the order the atoms were
    // added.
    ASSERT_EQ(og.size(), 2u);
    EXPECT_NEAR(og[0]->value, 1.40, 1e-9);
    EXPECT_NEAR(og[1]->value, 1.43, 1e-9);
    // atoms[1] is OG, the second atom of CB-OG, so its alt id tells the two records apart.
    EXPECT_STREQ(og[0]->atoms[1]->GetLabelAltId(), "A");
    EXPECT_STREQ(og[1]->atoms[1]->GetLabelAltId(), "B");
    const auto angle = records_of(t.entry->angle_deviations, 1, "CA-CB-OG (Ser)");
    ASSERT_EQ(angle.size(), 2u);
    EXPECT_NEAR(angle[0]->value, 111.0, 1e-9);
    EXPECT_NEAR(angle[1]->value, 112.0, 1e-9);
}

// Four residues written many times over: each line repeated in place, or
// the whole chain repeated 30 A further on each time (an ensemble without
// MODEL records). Copies are measured copy by copy and a repeated line
// once, so every record holds a value of the single chain.
TEST_F(BackboneGeometry, RepeatedAtomLinesAreMeasuredCopyByCopy) {
    const std::vector<std::string> names = {"ALA", "SER", "GLY", "LEU"};
    // The reference run measures the four residues once; each case below must reproduce its values
    // record by record.
    const Backbone backbone = peptide(names, -65.0, -40.0);
    TestEntry single;
    {
        Chain& chain = single.NewChain(single.NewModel(1), kind_ATOMP);
        for (size_t i = 0; i < names.size(); ++i)
            single.Add(chain, names[i], static_cast<int>(i) + 1, backbone.residues[i]);
    }
    ComputeBackboneGeometry(*single.entry);
    ASSERT_GT(single.entry->four_atom_values.size(), 0u);

    const struct {
        const char* what;
        bool in_place;
        size_t copies;  // records per record of the single chain
    } cases[] = {{"each line 12 times in place", true, 1}, {"the chain 12 times, 30 A apart", false, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestEntry many;
        Chain& chain = many.NewChain(many.NewModel(1), kind_ATOMP);
        for (size_t i = 0; i < names.size(); ++i) {
            std::vector<AtomAt> atoms;
            // The loop runs k over 12 times the residue's atom count. In place, copy = k % 12 and
            // which = k / 12, so each line repeats 12 times in a row. Otherwise copy = k / size
            // and which = k % size. For a five-atom residue, k = 7 gives copy 1 and atom 2, moved
            // 30 along x.
            for (int k = 0; k < 12 * static_cast<int>(backbone.residues[i].size()); ++k) {
                const int copy = c.in_place ? k % 12 : k / static_cast<int>(backbone.residues[i].size());
                const int which = c.in_place ? k / 12 : k % static_cast<int>(backbone.residues[i].size());
                AtomAt atom = backbone.residues[i][static_cast<size_t>(which)];
                // A 30 shift is far beyond the 1.75 link limit, so no copy bonds to another copy.
                if (!c.in_place) atom.at.x += 30.0 * copy;
                atoms.push_back(atom);
            }
            many.Add(chain, names[i], static_cast<int>(i) + 1, atoms);
        }
        ComputeBackboneGeometry(*many.entry);
        const ValidationEntry& one = *single.entry;
        const ValidationEntry& all = *many.entry;
        // Bonds, angles and four-atom values scale by copies: ×1 for repeated lines, ×12 for
        // repeated chains.
        EXPECT_EQ(all.bond_deviations.size(), c.copies * one.bond_deviations.size());
        EXPECT_EQ(all.angle_deviations.size(), c.copies * one.angle_deviations.size());
        EXPECT_EQ(all.four_atom_values.size(), c.copies * one.four_atom_values.size());
        // The phi/psi pair count stays that of the single chain in both layouts.
        EXPECT_EQ(all.torsions.size(), one.torsions.size());
        // Finds the first record with the same residue and label in the single-chain run. It
        // returns -1000 when there is none, so a stray record fails the comparison.
        auto value_of = [](const auto& list, const auto& record) {
            for (const auto& r : list) {
                if (r->residue_number == record.residue_number && r->label == record.label) return r->value;
            }
            return -1000.0;
        };
        for (const auto& r : all.bond_deviations) EXPECT_NEAR(r->value, value_of(one.bond_deviations, *r), 1e-8);
        for (const auto& r : all.angle_deviations) EXPECT_NEAR(r->value, value_of(one.angle_deviations, *r), 1e-6);
        // (an omega of 180 may come back as -180 from the moved copies)
        for (const auto& r : all.four_atom_values)
            EXPECT_NEAR(std::remainder(r->value - value_of(one.four_atom_values, *r), 360.0), 0.0, 1e-4);
    }
}

// Two linked nucleotides with every backbone torsion set.
struct NucleotidePair {
    std::vector<AtomAt> first, second;
};

// Builds two linked nucleotides atom by atom with place(). delta sets residue 1's C5*-C4*-C3*-O3*
// torsion; residue 2's delta is fixed at -30.
NucleotidePair nucleotides(double delta) {
    // Residue 1: O5*, C5*, C4*, C3*, O3*, plus the sugar ring and a base
    // atom for chi; residue 2: P, O1P, O2P, O5*, C5*, C4*, C3*, O3*.
    const P o5 = {0, 0, 0}, c5 = {1.44, 0, 0};
    const P c4 = place({0, 1, 0}, o5, c5, 1.51, 110.0, 0.0);
    const P c3 = place(o5, c5, c4, 1.52, 115.0, 50.0);
    const P o3 = place(c5, c4, c3, 1.42, 110.0, delta);
    const P o4 = place(c3, c5, c4, 1.45, 109.0, -120.0);
    const P c1 = place(c5, c4, o4, 1.42, 110.0, 140.0);
    const P c2 = place(c4, o4, c1, 1.52, 106.0, -20.0);
    // N1 and the C2 placed after it give residue 1 the base atoms for chi (O4*-C1*-N1-C2), set to
    // 60.
    const P n1 = place(c4, o4, c1, 1.47, 108.0, 100.0);
    const P c2b = place(o4, c1, n1, 1.38, 118.0, 60.0);
    // O3*-P is 1.607, the link length the bond check reads back.
    const P p = place(c4, c3, o3, 1.607, 119.7, -160.0);      // epsilon
    const P o5b = place(c3, o3, p, 1.593, 104.0, -70.0);      // zeta
    const P c5b = place(o3, p, o5b, 1.44, 120.9, -60.0);      // alpha
    const P c4b = place(p, o5b, c5b, 1.51, 110.0, 175.0);     // beta
    const P c3b = place(o5b, c5b, c4b, 1.52, 115.0, 55.0);    // gamma
    const P o3b = place(c5b, c4b, c3b, 1.42, 110.0, -30.0);   // delta, -30
    // O1P and O2P sit at ±120 about the O5*-O3*-P frame, each making a 108 angle with O3* at P.
    const P o1p = place(o5b, o3, p, 1.485, 108.0, 120.0);
    const P o2p = place(o5b, o3, p, 1.485, 108.0, -120.0);
    return {
        {{"O5*", o5}, {"C5*", c5}, {"C4*", c4}, {"C3*", c3}, {"O3*", o3}, {"O4*", o4}, {"C1*", c1}, {"C2*", c2},
         {"N1", n1}, {"C2", c2b}},
        {{"P", p}, {"O1P", o1p}, {"O2P", o2p}, {"O5*", o5b}, {"C5*", c5b}, {"C4*", c4b}, {"C3*", c3b}, {"O3*", o3b}},
    };
}

// Returns the first four-atom value with this label and residue, or kNoTorsion when none is filed.
double torsion_of(const ValidationEntry& entry, const std::string& name, int number) {
    for (const auto& v : entry.four_atom_values) {
        if (v->label == name && v->residue_number == number) return v->value;
    }
    return kNoTorsion;
}

TEST_F(BackboneGeometry, NucleicTorsionsFoldIntoZeroTo360AndDnaGetsScatterPoints) {
    Model& model = t.NewModel(1);
    // A chain made with "B", 1 receives scatter points; the next test shows one made with "R", 2
    // does not.
    Chain& chain = t.NewChain(model, kind_ATOMN, "B", 1);
    const NucleotidePair pair = nucleotides(80.0);
    t.Add(chain, "C", 1, pair.first);
    t.Add(chain, "C", 2, pair.second);
    ValidationEntry& entry = *t.entry;
    ComputeBackboneGeometry(entry);
    // Each torsion is filed with the residue of its third atom.
    EXPECT_NEAR(torsion_of(entry, "DELTA", 1), 80.0, 1e-6);
    // Negative torsions are reported plus 360: -30 becomes 330, -160 becomes 200.
    EXPECT_NEAR(torsion_of(entry, "DELTA", 2), 330.0, 1e-6);  // -30
    EXPECT_NEAR(torsion_of(entry, "EPSILON", 1), 200.0, 1e-6);  // -160
    EXPECT_NEAR(torsion_of(entry, "ZETA", 2), 290.0, 1e-6);     // -70
    EXPECT_NEAR(torsion_of(entry, "ALPHA", 2), 300.0, 1e-6);    // -60
    EXPECT_NEAR(torsion_of(entry, "BETA", 2), 175.0, 1e-6);
    EXPECT_NEAR(torsion_of(entry, "GAMMA", 2), 55.0, 1e-6);
    EXPECT_NEAR(torsion_of(entry, "CHI", 1), 60.0, 1e-6);
    // The zeta/alpha point is filed on residue 1, although both torsions are filed on residue 2.
    // first is zeta (290) and second is alpha (300).
    ASSERT_EQ(entry.scatter[ValidationEntry::kZetaAlpha].size(), 1u);
    EXPECT_EQ(entry.scatter[ValidationEntry::kZetaAlpha][0]->residue_number, 1);
    EXPECT_NEAR(entry.scatter[ValidationEntry::kZetaAlpha][0]->first, 290.0, 1e-6);
    EXPECT_NEAR(entry.scatter[ValidationEntry::kZetaAlpha][0]->second, 300.0, 1e-6);
    EXPECT_EQ(entry.scatter[ValidationEntry::kZetaBeta].size(), 1u);
    EXPECT_EQ(entry.scatter[ValidationEntry::kZetaEpsilon].size(), 1u);
    ASSERT_EQ(entry.scatter[ValidationEntry::kAlphaGamma].size(), 1u);
    // Unlike the zeta pairs, the alpha/gamma point is filed on residue 2.
    EXPECT_EQ(entry.scatter[ValidationEntry::kAlphaGamma][0]->residue_number, 2);
    ASSERT_EQ(entry.scatter[ValidationEntry::kZetaChi].size(), 1u);
    EXPECT_NEAR(entry.scatter[ValidationEntry::kZetaChi][0]->second, 60.0, 1e-6);
    // Residue 1 has delta and chi; residue 2 has no base.
    ASSERT_EQ(entry.scatter[ValidationEntry::kDeltaChi].size(), 1u);
    EXPECT_EQ(entry.scatter[ValidationEntry::kDeltaChi][0]->residue_number, 1);
    EXPECT_NEAR(entry.scatter[ValidationEntry::kDeltaChi][0]->first, 80.0, 1e-6);
    // The link: O3*-P 1.607 filed with the second residue, C3*-O3*-P with the first.
    const auto link = records_of(entry.bond_deviations, 2, "P-O3'");
    ASSERT_EQ(link.size(), 1u);
    EXPECT_NEAR(link[0]->value, 1.607, 1e-6);
    EXPECT_EQ(records_of(entry.angle_deviations, 1, "C3'-O3'-P").size(), 1u);
    const auto o3p = records_of(entry.angle_deviations, 2, "O3'-P-O1P/O2P");
    ASSERT_EQ(o3p.size(), 2u);
    for (const auto* r : o3p) EXPECT_NEAR(r->value, 108.0, 1e-6);
    // For 108, |108 - 110.5| = 2.5 is smaller than |108 - 105.2| = 2.8, so 110.5 is chosen.
    for (const auto* r : o3p) EXPECT_FLOAT_EQ(static_cast<float>(r->standard), 110.5f);  // nearer than 105.2
    // No torsion record (those are protein phi/psi).
    EXPECT_TRUE(entry.torsions.empty());
}

TEST_F(BackboneGeometry, RnaGivesTorsionsButNoScatterPoints) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMN, "R", 2);
    const NucleotidePair pair = nucleotides(80.0);
    t.Add(chain, "C", 1, pair.first);
    t.Add(chain, "C", 2, pair.second);
    ComputeBackboneGeometry(*t.entry);
    EXPECT_NEAR(torsion_of(*t.entry, "ZETA", 2), 290.0, 1e-6);
    // A chain built as "R", 2 still gets torsions, but every scatter list stays empty.
    for (const auto& list : t.entry->scatter) EXPECT_TRUE(list.empty());
}

TEST_F(BackboneGeometry, SugarRowsTakeTheNearerPucker) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMN, "B", 1);
    std::vector<AtomAt> atoms = nucleotides(80.0).first;
    for (AtomAt& s : atoms) {
        // atoms[3] is C3* in the order nucleotides() returns; O3* is moved to exactly 1.420 from
        // it.
        if (s.name == "O3*") s.at = atoms[3].at + 1.420 * unit(s.at - atoms[3].at);  // C3*-O3*
    }
    Residue& residue = t.Add(chain, "C", 1, atoms);
    residue.SetMonomerType(1);
    ComputeBackboneGeometry(*t.entry);
    const auto c3o3 = records_of(t.entry->bond_deviations, 1, "C3'-O3'");
    ASSERT_EQ(c3o3.size(), 1u);
    // 1.420 is 0.001 from 1.419 but 0.015 from 1.435, so the C3'-endo row and its sigma 0.006 are
    // taken.
    EXPECT_FLOAT_EQ(static_cast<float>(c3o3[0]->standard), 1.419f);  // C3'-endo, nearer than 1.435
    EXPECT_FLOAT_EQ(static_cast<float>(c3o3[0]->sigma), 0.006f);
    // The label uses primes, but the short label keeps the "*" spelling of the atom names in the
    // residue.
    EXPECT_EQ(c3o3[0]->short_label, "C3*-O3*");
}

TEST_F(BackboneGeometry, OtherChainKindsAreNotMeasured) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_HETAIN);
    const Backbone backbone = peptide({"ALA", "ALA"});
    t.Add(chain, "ALA", 1, backbone.residues[0]);
    t.Add(chain, "ALA", 2, backbone.residues[1]);
    ComputeBackboneGeometry(*t.entry);
    // A kind_HETAIN chain of ordinary alanines yields no bonds and no four-atom values.
    EXPECT_TRUE(t.entry->bond_deviations.empty());
    EXPECT_TRUE(t.entry->four_atom_values.empty());
    Residue a, b;
    // Calling between_residue_deviations directly with a kind_HETAIN chain and empty residues also
    // records nothing and returns 0.
    EXPECT_EQ(between_residue_deviations(*t.entry, 1, kind_HETAIN, a, b), 0);
}

}  // namespace
