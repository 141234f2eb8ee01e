// The residue standards as data, one row per bond or angle.
//
// Amino acids: R. A. Engh and R. Huber, "Accurate bond and angle parameters
// for X-ray protein structure refinement", Acta Cryst. A47 (1991) 392-400,
// Table 3 (bond lengths) and Table 4 (bond angles), with the atom-type
// labels of their Table 1. Where the tables give a separate value for the
// charged terminal forms (NH3 amino group, OC carboxylate), it follows as
// the second value; histidine's imidazole ring carries the neutral (HD1)
// form first and the doubly protonated form second.
//
// Nucleotide sugar-phosphate backbone: G. Parkinson, J. Vojtechovsky,
// L. Clowney, A. T. Brunger and H. M. Berman, "New parameters for the
// refinement of nucleic acid-containing structures", Acta Cryst. D52 (1996)
// 57-64, Tables 2 (deoxyribose) and 3 (ribose): the C2'-endo value first,
// then the C3'-endo value; phosphate terms have one value ("s"), the
// O-P-O angles with O1P or O2P a "large" and a "small" one.
//
// Bases: L. Clowney, S. C. Jain, A. R. Srinivasan, J. Westbrook, W. K. Olson
// and H. M. Berman, "Geometric parameters in nucleic acids: nitrogenous
// bases", J. Am. Chem. Soc. 118 (1996) 509-518; H. A. Gelbin et al.,
// "Geometric parameters in nucleic acids: sugar and phosphate
// constituents", J. Am. Chem. Soc. 118 (1996) 519-529 for the glycosidic
// terms.
//
// Nucleotide atom names use "*" for the prime. The short label of a
// nucleotide row is its atom names in alphabetical order (the two outer
// atoms of an angle), which is how the plots group them.
#include <algorithm>
#include <memory>
#include <string>

#include "analysis/ResidueStandards.h"

namespace {

using V = std::vector<StandardValue>;

// Packs one bond row. The two label pointers are stored as given, so they must outlive the row.
// String literals do, and so do the texts that keep returns.
BondStandard bond(const char* label, const char* short_label, const char* a1, const char* a2, V values) {
    return BondStandard{label, short_label, {a1, a2}, std::move(values)};
}

// Packs one angle row, as bond does for two atoms. The second atom is the one that every short
// label in this file puts in the middle, and sorted_angle_label keeps it there too.
AngleStandard angle(const char* label, const char* short_label, const char* a1, const char* a2, const char* a3,
                    V values) {
    return AngleStandard{label, short_label, {a1, a2, a3}, std::move(values)};
}

// ---------------------------------------------------------------- amino acids

// The backbone rows every amino acid but glycine and proline starts with.
std::vector<BondStandard> backbone_bonds() {
    // Each call returns new rows, so every block built from them owns its own copies. Pro writes
    // the CA-C and C-O rows out by hand instead of calling this, and Gly repeats only C-O. N-CA
    // and C-O carry a second value and CA-C has one.
    return {
        bond("N-CA (except Gly,Pro)", "N-CA", "N", "CA", {{1.458f, 0.019f, "NH1-CH1E"}, {1.491f, 0.021f, "NH3-CH1E"}}),
        bond("CA-C (except Gly)", "CA-C", "CA", "C", {{1.525f, 0.021f, "CH1E-C"}}),
        bond("C-O", "C-O", "C", "O", {{1.231f, 0.020f, "C-O"}, {1.249f, 0.019f, "C-OC"}}),
    };
}

// Only CA-C-O has a second value. Pro repeats both of these rows in its own head. Gly has its own
// CA-C-O with a single value and a wider sigma, 2.1 against 1.7.
std::vector<AngleStandard> backbone_angles() {
    return {
        angle("N-CA-C (except Gly,Pro)", "N-CA-C", "N", "CA", "C", {{111.2f, 2.8f, "NH1-CH1E-C"}}),
        angle("CA-C-O (except Gly)", "CA-C-O", "CA", "C", "O",
              {{120.8f, 1.7f, "CH1E-C-O"}, {117.0f, 2.5f, "CH1E-C-OC"}}),
    };
}

// CB on CA: CH2E side chains (all but Ala, Gly, Ile, Pro, Thr, Val); the
// class without a residue note, as are CA-CB-CG of Arg, Gln, Glu, Lys, Met.
std::vector<BondStandard> cb_bond() {
    // A single row, placed by amino_acid after the head bonds and before the side-chain bonds. Its
    // numbers and atom types are the same as Pro's own CA-CB row.
    return {bond("CA-CB", "CA-CB", "CA", "CB", {{1.530f, 0.020f, "CH1E-CH2E"}})};
}
// These are appended after the backbone angles. Pro repeats the C-CA-CB values from here, but its
// N-CA-CB is different (103.0 against 110.5).
std::vector<AngleStandard> cb_angles() {
    return {
        angle("N-CA-CB", "N-CA-CB", "N", "CA", "CB", {{110.5f, 1.7f, "NH1-CH1E-CH2E"}}),
        angle("C-CA-CB", "C-CA-CB", "C", "CA", "CB", {{110.1f, 1.9f, "C-CH1E-CH2E"}}),
    };
}
// Beta-branched: Ile, Thr, Val.
std::vector<BondStandard> branched_cb_bond() {
    // This differs from cb_bond in value, sigma and atom types (CH1E on both sides). That is why
    // Ile, Thr and Val are built through branched and not through usual.
    return {bond("CA-CB (Ile,Thr,Val)", "CA-CB", "CA", "CB", {{1.540f, 0.027f, "CH1E-CH1E"}})};
}
// Only branched uses these. It places them after the backbone angles and before the side-chain
// angles.
std::vector<AngleStandard> branched_cb_angles() {
    return {
        angle("N-CA-CB (Ile,Thr,Val)", "N-CA-CB", "N", "CA", "CB", {{111.5f, 1.7f, "NH1-CH1E-CH1E"}}),
        angle("C-CA-CB (Ile,Thr,Val)", "C-CA-CB", "C", "CA", "CB", {{109.1f, 2.2f, "C-CH1E-CH1E"}}),
    };
}

// A block of backbone rows, the CB rows and the residue's own side chain.
StandardBlock amino_acid(const char* name, std::vector<BondStandard> head_bonds, std::vector<AngleStandard> head_angles,
                         std::vector<BondStandard> cb_bonds, std::vector<AngleStandard> cb_angles_rows,
                         std::vector<BondStandard> side_bonds, std::vector<AngleStandard> side_angles) {
    // The head rows seed the block. The CB rows are appended next and the side-chain rows last,
    // with bonds and angles kept apart. So a residue's bonds read backbone, CB, side chain. For
    // example Ala has 3 + 1 + 0 = 4 bonds and 2 + 2 + 0 = 4 angles, and Arg has 3 + 1 + 6 = 10
    // bonds and 2 + 2 + 7 = 11 angles.
    StandardBlock block{name, std::move(head_bonds), std::move(head_angles)};
    for (auto& b : cb_bonds) block.bonds.push_back(std::move(b));
    for (auto& b : side_bonds) block.bonds.push_back(std::move(b));
    for (auto& a : cb_angles_rows) block.angles.push_back(std::move(a));
    for (auto& a : side_angles) block.angles.push_back(std::move(a));
    return block;
}

// This builds the residues with a CH2E side chain: the standard head, then cb_bond and cb_angles,
// then the side-chain rows given here.
StandardBlock usual(const char* name, std::vector<BondStandard> side_bonds, std::vector<AngleStandard> side_angles) {
    return amino_acid(name, backbone_bonds(), backbone_angles(), cb_bond(), cb_angles(), std::move(side_bonds),
                      std::move(side_angles));
}

// Works like usual but takes the beta-branched CB rows. It is used only for ILE, THR and VAL.
StandardBlock branched(const char* name, std::vector<BondStandard> side_bonds, std::vector<AngleStandard> side_angles) {
    return amino_acid(name, backbone_bonds(), backbone_angles(), branched_cb_bond(), branched_cb_angles(),
                      std::move(side_bonds), std::move(side_angles));
}

// Ala calls amino_acid directly because its methyl CB rows (CH3E) match neither CB set. The two
// empty lists leave it with no side-chain rows.
const StandardBlock kAla = amino_acid(
    "ALA", backbone_bonds(), backbone_angles(),
    {bond("CA-CB (Ala)", "CA-CB", "CA", "CB", {{1.521f, 0.033f, "CH1E-CH3E"}})},
    {angle("N-CA-CB (Ala)", "N-CA-CB", "N", "CA", "CB", {{110.4f, 1.5f, "NH1-CH1E-CH3E"}}),
     angle("C-CA-CB (Ala)", "C-CA-CB", "C", "CA", "CB", {{110.5f, 1.5f, "C-CH1E-CH3E"}})},
    {}, {});

// Gly is a plain aggregate and does not go through amino_acid. It has no CB and its own N-CA,
// CA-C, N-CA-C and CA-C-O values, so the block holds 3 bonds and 2 angles. Only its C-O row
// matches backbone_bonds.
const StandardBlock kGly = {
    "GLY",
    {
        bond("N-CA (Gly)", "N-CA", "N", "CA", {{1.451f, 0.016f, "NH1-CH2G"}}),
        bond("CA-C (Gly)", "CA-C", "CA", "C", {{1.516f, 0.018f, "CH2G-C"}}),
        bond("C-O", "C-O", "C", "O", {{1.231f, 0.020f, "C-O"}, {1.249f, 0.019f, "C-OC"}}),
    },
    {
        angle("N-CA-C (Gly)", "N-CA-C", "N", "CA", "C", {{112.5f, 2.9f, "NH1-CH2G-C"}}),
        angle("CA-C-O (Gly)", "CA-C-O", "CA", "C", "O", {{120.8f, 2.1f, "CH2G-C-O"}}),
    },
};

// Pro passes its own head rows because N-CA and N-CA-C take proline values. CA-C, C-O and CA-C-O
// repeat the backbone numbers. The side chain ends with CD-N and CA-N-CD, the rows that close the
// ring back onto N. The block has 3 + 1 + 3 = 7 bonds and 2 + 2 + 4 = 8 angles.
const StandardBlock kPro = amino_acid(
    "PRO",
    {
        bond("N-CA (Pro)", "N-CA", "N", "CA", {{1.466f, 0.015f, "N-CH1E"}}),
        bond("CA-C (except Gly)", "CA-C", "CA", "C", {{1.525f, 0.021f, "CH1E-C"}}),
        bond("C-O", "C-O", "C", "O", {{1.231f, 0.020f, "C-O"}, {1.249f, 0.019f, "C-OC"}}),
    },
    {
        angle("N-CA-C (Pro)", "N-CA-C", "N", "CA", "C", {{111.8f, 2.5f, "N-CH1E-C"}}),
        angle("CA-C-O (except Gly)", "CA-C-O", "CA", "C", "O",
              {{120.8f, 1.7f, "CH1E-C-O"}, {117.0f, 2.5f, "CH1E-C-OC"}}),
    },
    {bond("CA-CB (Pro)", "CA-CB", "CA", "CB", {{1.530f, 0.020f, "CH1E-CH2E"}})},
    {angle("N-CA-CB (Pro)", "N-CA-CB", "N", "CA", "CB", {{103.0f, 1.1f, "N-CH1E-CH2E"}}),
     angle("C-CA-CB (Pro)", "C-CA-CB", "C", "CA", "CB", {{110.1f, 1.9f, "C-CH1E-CH2E"}})},
    {
        bond("CB-CG (Pro)", "CB-CG", "CB", "CG", {{1.492f, 0.050f, "CH2E-CH2P"}}),
        bond("CG-CD (Pro)", "CG-CD", "CG", "CD", {{1.503f, 0.034f, "CH2P-CH2P"}}),
        bond("CD-N (Pro)", "CD-N", "CD", "N", {{1.473f, 0.014f, "CH2P-N"}}),
    },
    {
        angle("CA-CB-CG (Pro)", "CA-CB-CG", "CA", "CB", "CG", {{104.5f, 1.9f, "CH1E-CH2E-CH2P"}}),
        angle("CB-CG-CD (Pro)", "CB-CG-CD", "CB", "CG", "CD", {{106.1f, 3.2f, "CH2E-CH2P-CH2P"}}),
        angle("CG-CD-N (Pro)", "CG-CD-N", "CG", "CD", "N", {{103.2f, 1.5f, "CH2P-CH2P-N"}}),
        angle("CA-N-CD (Pro)", "CA-N-CD", "CA", "N", "CD", {{112.0f, 1.4f, "CH1E-N-CH2P"}}),
    });

// NH1 and NH2 share one class label and the same values but keep separate short labels and atoms,
// so each terminal nitrogen is measured on its own. Asp, Glu, Leu, Phe, Tyr and Val use the same
// pattern for their twin atoms.
const StandardBlock kArg = usual(
    "ARG",
    {
        bond("CB-CG (Arg,Gln,Glu,Lys)", "CB-CG", "CB", "CG", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CG-CD (Arg,Lys)", "CG-CD", "CG", "CD", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CD-NE (Arg)", "CD-NE", "CD", "NE", {{1.460f, 0.018f, "CH2E-NH1"}}),
        bond("NE-CZ (Arg)", "NE-CZ", "NE", "CZ", {{1.329f, 0.014f, "NH1-C"}}),
        bond("CZ-NH1/NH2 (Arg)", "CZ-NH1", "CZ", "NH1", {{1.326f, 0.018f, "C-NC2"}}),
        bond("CZ-NH1/NH2 (Arg)", "CZ-NH2", "CZ", "NH2", {{1.326f, 0.018f, "C-NC2"}}),
    },
    {
        angle("CA-CB-CG", "CA-CB-CG", "CA", "CB", "CG", {{114.1f, 2.0f, "CH1E-CH2E-CH2E"}}),
        angle("CB-CG-CD (Arg,Lys)", "CB-CG-CD", "CB", "CG", "CD", {{111.3f, 2.3f, "CH2E-CH2E-CH2E"}}),
        angle("CG-CD-NE (Arg)", "CG-CD-NE", "CG", "CD", "NE", {{112.0f, 2.2f, "CH2E-CH2E-NH1"}}),
        angle("CD-NE-CZ (Arg)", "CD-NE-CZ", "CD", "NE", "CZ", {{124.2f, 1.5f, "CH2E-NH1-C"}}),
        angle("NE-CZ-NH1/NH2 (Arg)", "NE-CZ-NH1", "NE", "CZ", "NH1", {{120.0f, 1.9f, "NH1-C-NC2"}}),
        angle("NE-CZ-NH1/NH2 (Arg)", "NE-CZ-NH2", "NE", "CZ", "NH2", {{120.0f, 1.9f, "NH1-C-NC2"}}),
        angle("NH1-CZ-NH2 (Arg)", "NH1-CZ-NH2", "NH1", "CZ", "NH2", {{119.7f, 1.8f, "NC2-C-NC2"}}),
    });

// The two ends of the amide differ. OD1 takes the carbonyl (C-O) numbers and ND2 the amide (C-NH2)
// numbers, unlike Asp, whose two oxygen rows are equal.
const StandardBlock kAsn = usual(
    "ASN",
    {
        bond("CB-CG (Asn,Asp)", "CB-CG", "CB", "CG", {{1.516f, 0.025f, "CH2E-C"}}),
        bond("CG-OD1 (Asn)", "CG-OD1", "CG", "OD1", {{1.231f, 0.020f, "C-O"}}),
        bond("CG-ND2 (Asn)", "CG-ND2", "CG", "ND2", {{1.328f, 0.021f, "C-NH2"}}),
    },
    {
        angle("CA-CB-CG (Asn,Asp)", "CA-CB-CG", "CA", "CB", "CG", {{112.6f, 1.0f, "CH1E-CH2E-C"}}),
        angle("CB-CG-OD1 (Asn)", "CB-CG-OD1", "CB", "CG", "OD1", {{120.8f, 2.0f, "CH2E-C-O"}}),
        angle("CB-CG-ND2 (Asn)", "CB-CG-ND2", "CB", "CG", "ND2", {{116.4f, 1.5f, "CH2E-C-NH2"}}),
        angle("OD1-CG-ND2 (Asn)", "OD1-CG-ND2", "OD1", "CG", "ND2", {{122.6f, 1.0f, "O-C-NH2"}}),
    });

// Both oxygens take the carboxylate (C-OC) numbers, 1.249 and 0.019. These are the same as the
// second value of the backbone C-O row.
const StandardBlock kAsp = usual(
    "ASP",
    {
        bond("CB-CG (Asn,Asp)", "CB-CG", "CB", "CG", {{1.516f, 0.025f, "CH2E-C"}}),
        bond("CG-OD1/OD2 (Asp)", "CG-OD1", "CG", "OD1", {{1.249f, 0.019f, "C-OC"}}),
        bond("CG-OD1/OD2 (Asp)", "CG-OD2", "CG", "OD2", {{1.249f, 0.019f, "C-OC"}}),
    },
    {
        angle("CA-CB-CG (Asn,Asp)", "CA-CB-CG", "CA", "CB", "CG", {{112.6f, 1.0f, "CH1E-CH2E-C"}}),
        angle("CB-CG-OD1/OD2 (Asp)", "CB-CG-OD1", "CB", "CG", "OD1", {{118.4f, 2.3f, "CH2E-C-OC"}}),
        angle("CB-CG-OD1/OD2 (Asp)", "CB-CG-OD2", "CB", "CG", "OD2", {{118.4f, 2.3f, "CH2E-C-OC"}}),
        angle("OD1-CG-OD2 (Asp)", "OD1-CG-OD2", "OD1", "CG", "OD2", {{122.9f, 2.4f, "OC-C-OC"}}),
    });

// Each Cys row carries two values. The first is for the SH1E sulfur and the second for the SM
// type, which Met's CG-SD row also uses.
const StandardBlock kCys = usual(
    "CYS", {bond("CB-SG (Cys)", "CB-SG", "CB", "SG", {{1.808f, 0.033f, "CH2E-SH1E"}, {1.822f, 0.033f, "CH2E-SM"}})},
    {angle("CA-CB-SG (Cys)", "CA-CB-SG", "CA", "CB", "SG",
           {{114.4f, 2.3f, "CH1E-CH2E-SH1E"}, {114.0f, 1.8f, "CH1E-CH2E-SM"}})});

// Gln shares CB-CG and CA-CB-CG with Arg, Glu and Lys, and CG-CD and CB-CG-CD with Glu. Its amide
// rows repeat Asn's numbers one carbon further out, for example CD-OE1 matches CG-OD1 at 1.231.
const StandardBlock kGln = usual(
    "GLN",
    {
        bond("CB-CG (Arg,Gln,Glu,Lys)", "CB-CG", "CB", "CG", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CG-CD (Gln,Glu)", "CG-CD", "CG", "CD", {{1.516f, 0.025f, "CH2E-C"}}),
        bond("CD-OE1 (Gln)", "CD-OE1", "CD", "OE1", {{1.231f, 0.020f, "C-O"}}),
        bond("CD-NE2 (Gln)", "CD-NE2", "CD", "NE2", {{1.328f, 0.021f, "C-NH2"}}),
    },
    {
        angle("CA-CB-CG", "CA-CB-CG", "CA", "CB", "CG", {{114.1f, 2.0f, "CH1E-CH2E-CH2E"}}),
        angle("CB-CG-CD (Gln,Glu)", "CB-CG-CD", "CB", "CG", "CD", {{112.6f, 1.7f, "CH2E-CH2E-C"}}),
        angle("CG-CD-OE1 (Gln)", "CG-CD-OE1", "CG", "CD", "OE1", {{120.8f, 2.0f, "CH2E-C-O"}}),
        angle("CG-CD-NE2 (Gln)", "CG-CD-NE2", "CG", "CD", "NE2", {{116.4f, 1.5f, "CH2E-C-NH2"}}),
        angle("OE1-CD-NE2 (Gln)", "OE1-CD-NE2", "OE1", "CD", "NE2", {{122.6f, 1.0f, "O-C-NH2"}}),
    });

// Glu has the same chain as Gln up to CD. Its carboxylate rows repeat Asp's bond and angle numbers
// one carbon further out.
const StandardBlock kGlu = usual(
    "GLU",
    {
        bond("CB-CG (Arg,Gln,Glu,Lys)", "CB-CG", "CB", "CG", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CG-CD (Gln,Glu)", "CG-CD", "CG", "CD", {{1.516f, 0.025f, "CH2E-C"}}),
        bond("CD-OE1/OE2 (Glu)", "CD-OE1", "CD", "OE1", {{1.249f, 0.019f, "C-OC"}}),
        bond("CD-OE1/OE2 (Glu)", "CD-OE2", "CD", "OE2", {{1.249f, 0.019f, "C-OC"}}),
    },
    {
        angle("CA-CB-CG", "CA-CB-CG", "CA", "CB", "CG", {{114.1f, 2.0f, "CH1E-CH2E-CH2E"}}),
        angle("CB-CG-CD (Gln,Glu)", "CB-CG-CD", "CB", "CG", "CD", {{112.6f, 1.7f, "CH2E-CH2E-C"}}),
        angle("CG-CD-OE1/OE2 (Glu)", "CG-CD-OE1", "CG", "CD", "OE1", {{118.4f, 2.3f, "CH2E-C-OC"}}),
        angle("CG-CD-OE1/OE2 (Glu)", "CG-CD-OE2", "CG", "CD", "OE2", {{118.4f, 2.3f, "CH2E-C-OC"}}),
        angle("OE1-CD-OE2 (Glu)", "OE1-CD-OE2", "OE1", "CD", "OE2", {{122.9f, 2.4f, "OC-C-OC"}}),
    });

// The first three bonds and the first five angles carry one value each. The three ring bonds and
// three ring angles after them carry two. A two-value row's first value has the same atom types as
// the one-value rows beside it (NH1 on ND1, CR1E on CD2).
const StandardBlock kHis = usual(
    "HIS",
    {
        bond("CB-CG (His)", "CB-CG", "CB", "CG", {{1.497f, 0.014f, "CH2E-C5"}}),
        bond("CG-ND1 (His)", "CG-ND1", "CG", "ND1", {{1.378f, 0.011f, "C5-NH1"}}),
        bond("CG-CD2 (His)", "CG-CD2", "CG", "CD2", {{1.354f, 0.011f, "C5-CR1E"}}),
        bond("ND1-CE1 (His)", "ND1-CE1", "ND1", "CE1", {{1.345f, 0.020f, "NH1-CRH"}, {1.321f, 0.010f, "NH1-CRHH"}}),
        bond("CD2-NE2 (His)", "CD2-NE2", "CD2", "NE2", {{1.382f, 0.011f, "CR1E-NR"}, {1.374f, 0.011f, "CR1H-NH1"}}),
        bond("CE1-NE2 (His)", "CE1-NE2", "CE1", "NE2", {{1.319f, 0.013f, "CRH-NR"}, {1.321f, 0.010f, "CRHH-NH1"}}),
    },
    {
        angle("CA-CB-CG (His)", "CA-CB-CG", "CA", "CB", "CG", {{113.8f, 1.0f, "CH1E-CH2E-C5"}}),
        angle("CB-CG-ND1 (His)", "CB-CG-ND1", "CB", "CG", "ND1", {{122.7f, 1.5f, "CH2E-C5-NH1"}}),
        angle("CB-CG-CD2 (His)", "CB-CG-CD2", "CB", "CG", "CD2", {{131.2f, 1.3f, "CH2E-C5-CR1E"}}),
        angle("ND1-CG-CD2 (His)", "ND1-CG-CD2", "ND1", "CG", "CD2", {{106.1f, 1.0f, "NH1-C5-CR1E"}}),
        angle("CG-ND1-CE1 (His)", "CG-ND1-CE1", "CG", "ND1", "CE1", {{109.3f, 1.7f, "C5-NH1-CRH"}}),
        angle("CG-CD2-NE2 (His)", "CG-CD2-NE2", "CG", "CD2", "NE2",
              {{109.5f, 1.0f, "C5-CR1E-NR"}, {107.2f, 1.0f, "C5-CR1H-NH1"}}),
        angle("ND1-CE1-NE2 (His)", "ND1-CE1-NE2", "ND1", "CE1", "NE2",
              {{111.7f, 1.3f, "NH1-CRH-NR"}, {108.4f, 1.0f, "NH1-CRHH-NH1"}}),
        angle("CD2-NE2-CE1 (His)", "CD2-NE2-CE1", "CD2", "NE2", "CE1",
              {{105.3f, 1.3f, "CR1E-NR-CRH"}, {109.0f, 1.0f, "CR1H-NH1-CRHH"}}),
    });

// Ile goes through branched, so its own rows start at CB. CG1 is a CH2E carbon with a CD1 beyond
// it. The CG2 methyl bond and CA-CB-CG2 angle are the rows shared with Thr and Val.
const StandardBlock kIle = branched(
    "ILE",
    {
        bond("CB-CG1 (Ile)", "CB-CG1", "CB", "CG1", {{1.530f, 0.020f, "CH1E-CH2E"}}),
        bond("CB-CG2 (Ile,Thr,Val)", "CB-CG2", "CB", "CG2", {{1.521f, 0.033f, "CH1E-CH3E"}}),
        bond("CG1-CD1 (Ile)", "CG1-CD1", "CG1", "CD1", {{1.513f, 0.039f, "CH2E-CH3E"}}),
    },
    {
        angle("CA-CB-CG1 (Ile)", "CA-CB-CG1", "CA", "CB", "CG1", {{110.4f, 1.7f, "CH1E-CH1E-CH2E"}}),
        angle("CA-CB-CG2 (Ile,Thr,Val)", "CA-CB-CG2", "CA", "CB", "CG2", {{110.5f, 1.7f, "CH1E-CH1E-CH3E"}}),
        angle("CG1-CB-CG2 (Ile)", "CG1-CB-CG2", "CG1", "CB", "CG2", {{110.7f, 3.0f, "CH2E-CH1E-CH3E"}}),
        angle("CB-CG1-CD1 (Ile)", "CB-CG1-CD1", "CB", "CG1", "CD1", {{113.8f, 2.1f, "CH1E-CH2E-CH3E"}}),
    });

// Leu uses usual although its side chain branches. The branch sits at CG, one atom further out, so
// the CB rows are the CH2E ones and the branching shows only in CG's CH1E type.
const StandardBlock kLeu = usual(
    "LEU",
    {
        bond("CB-CG (Leu)", "CB-CG", "CB", "CG", {{1.530f, 0.020f, "CH2E-CH1E"}}),
        bond("CG-CD1/CD2 (Leu)", "CG-CD1", "CG", "CD1", {{1.521f, 0.033f, "CH1E-CH3E"}}),
        bond("CG-CD1/CD2 (Leu)", "CG-CD2", "CG", "CD2", {{1.521f, 0.033f, "CH1E-CH3E"}}),
    },
    {
        angle("CA-CB-CG (Leu)", "CA-CB-CG", "CA", "CB", "CG", {{116.3f, 3.5f, "CH1E-CH2E-CH1E"}}),
        angle("CB-CG-CD1/CD2 (Leu)", "CB-CG-CD1", "CB", "CG", "CD1", {{110.7f, 3.0f, "CH2E-CH1E-CH3E"}}),
        angle("CB-CG-CD1/CD2 (Leu)", "CB-CG-CD2", "CB", "CG", "CD2", {{110.7f, 3.0f, "CH2E-CH1E-CH3E"}}),
        angle("CD1-CG-CD2 (Leu)", "CD1-CG-CD2", "CD1", "CG", "CD2", {{110.8f, 2.2f, "CH3E-CH1E-CH3E"}}),
    });

// CB-CG, CG-CD and CD-CE all carry the same 1.520 and 0.030 CH2E-CH2E numbers, as do Arg's CB-CG
// and CG-CD. Only the CE-NZ amine row differs.
const StandardBlock kLys = usual(
    "LYS",
    {
        bond("CB-CG (Arg,Gln,Glu,Lys)", "CB-CG", "CB", "CG", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CG-CD (Arg,Lys)", "CG-CD", "CG", "CD", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CD-CE (Lys)", "CD-CE", "CD", "CE", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CE-NZ (Lys)", "CE-NZ", "CE", "NZ", {{1.489f, 0.030f, "CH2E-NH3"}}),
    },
    {
        angle("CA-CB-CG", "CA-CB-CG", "CA", "CB", "CG", {{114.1f, 2.0f, "CH1E-CH2E-CH2E"}}),
        angle("CB-CG-CD (Arg,Lys)", "CB-CG-CD", "CB", "CG", "CD", {{111.3f, 2.3f, "CH2E-CH2E-CH2E"}}),
        angle("CG-CD-CE (Lys)", "CG-CD-CE", "CG", "CD", "CE", {{111.3f, 2.3f, "CH2E-CH2E-CH2E"}}),
        angle("CD-CE-NZ (Lys)", "CD-CE-NZ", "CD", "CE", "NZ", {{111.9f, 3.2f, "CH2E-CH2E-NH3"}}),
    });

// Met's CB-CG has the same numbers and atom types as the shared CB-CG row of Arg, Gln, Glu and
// Lys, but it has its own class label. Its two sulfur bonds, CG-SD and SD-CE, carry the widest
// sigmas of any Met row, and SD-CE is the widest of the amino-acid bond rows.
const StandardBlock kMet = usual(
    "MET",
    {
        bond("CB-CG (Met)", "CB-CG", "CB", "CG", {{1.520f, 0.030f, "CH2E-CH2E"}}),
        bond("CG-SD (Met)", "CG-SD", "CG", "SD", {{1.803f, 0.034f, "CH2E-SM"}}),
        bond("SD-CE (Met)", "SD-CE", "SD", "CE", {{1.791f, 0.059f, "SM-CH3E"}}),
    },
    {
        angle("CA-CB-CG", "CA-CB-CG", "CA", "CB", "CG", {{114.1f, 2.0f, "CH1E-CH2E-CH2E"}}),
        angle("CB-CG-SD (Met)", "CB-CG-SD", "CB", "CG", "SD", {{112.7f, 3.0f, "CH2E-CH2E-SM"}}),
        angle("CG-SD-CE (Met)", "CG-SD-CE", "CG", "SD", "CE", {{100.9f, 2.2f, "CH2E-SM-CH3E"}}),
    });

// The six-ring rows shared by Phe and Tyr (CZ is CR1E in Phe, CY2 in Tyr).
const StandardBlock kPhe = usual(
    "PHE",
    {
        bond("CB-CG (Phe)", "CB-CG", "CB", "CG", {{1.502f, 0.023f, "CH2E-CF"}}),
        bond("CG-CD1/CD2 (Phe)", "CG-CD1", "CG", "CD1", {{1.384f, 0.021f, "CF-CR1E"}}),
        bond("CG-CD1/CD2 (Phe)", "CG-CD2", "CG", "CD2", {{1.384f, 0.021f, "CF-CR1E"}}),
        bond("CD-CE (Phe)", "CD1-CE1", "CD1", "CE1", {{1.382f, 0.030f, "CR1E-CR1E"}}),
        bond("CD-CE (Phe)", "CD2-CE2", "CD2", "CE2", {{1.382f, 0.030f, "CR1E-CR1E"}}),
        bond("CE-CZ (Phe)", "CE1-CZ", "CE1", "CZ", {{1.382f, 0.030f, "CR1E-CR1E"}}),
        bond("CE-CZ (Phe)", "CE2-CZ", "CE2", "CZ", {{1.382f, 0.030f, "CR1E-CR1E"}}),
    },
    {
        angle("CA-CB-CG (Phe)", "CA-CB-CG", "CA", "CB", "CG", {{113.8f, 1.0f, "CH1E-CH2E-CF"}}),
        angle("CB-CG-CD1/CD2 (Phe)", "CB-CG-CD1", "CB", "CG", "CD1", {{120.7f, 1.7f, "CH2E-CF-CR1E"}}),
        angle("CB-CG-CD1/CD2 (Phe)", "CB-CG-CD2", "CB", "CG", "CD2", {{120.7f, 1.7f, "CH2E-CF-CR1E"}}),
        angle("CD1-CG-CD2 (Phe)", "CD1-CG-CD2", "CD1", "CG", "CD2", {{118.6f, 1.5f, "CR1E-CF-CR1E"}}),
        angle("CG-CD-CE (Phe)", "CG-CD1-CE1", "CG", "CD1", "CE1", {{120.7f, 1.7f, "CF-CR1E-CR1E"}}),
        angle("CG-CD-CE (Phe)", "CG-CD2-CE2", "CG", "CD2", "CE2", {{120.7f, 1.7f, "CF-CR1E-CR1E"}}),
        angle("CD-CE-CZ (Phe)", "CD1-CE1-CZ", "CD1", "CE1", "CZ", {{120.0f, 1.8f, "CR1E-CR1E-CR1E"}}),
        angle("CD-CE-CZ (Phe)", "CD2-CE2-CZ", "CD2", "CE2", "CZ", {{120.0f, 1.8f, "CR1E-CR1E-CR1E"}}),
        angle("CE1-CZ-CE2 (Phe)", "CE1-CZ-CE2", "CE1", "CZ", "CE2", {{120.0f, 1.8f, "CR1E-CR1E-CR1E"}}),
    });

// Ser adds one side-chain bond and one angle, so its block ends with 5 bonds and 5 angles.
const StandardBlock kSer = usual("SER", {bond("CB-OG (Ser)", "CB-OG", "CB", "OG", {{1.417f, 0.020f, "CH2E-OH1"}})},
                                 {angle("CA-CB-OG (Ser)", "CA-CB-OG", "CA", "CB", "OG", {{111.1f, 2.0f, "CH1E-CH2E-OH1"}})});

// Thr is branched like Ile. OG1 takes the place of Ile's CG1, and the CG2 methyl bond and
// CA-CB-CG2 angle are the same shared rows.
const StandardBlock kThr = branched(
    "THR",
    {
        bond("CB-OG1 (Thr)", "CB-OG1", "CB", "OG1", {{1.433f, 0.016f, "CH1E-OH1"}}),
        bond("CB-CG2 (Ile,Thr,Val)", "CB-CG2", "CB", "CG2", {{1.521f, 0.033f, "CH1E-CH3E"}}),
    },
    {
        angle("CA-CB-OG1 (Thr)", "CA-CB-OG1", "CA", "CB", "OG1", {{109.6f, 1.5f, "CH1E-CH1E-OH1"}}),
        angle("CA-CB-CG2 (Ile,Thr,Val)", "CA-CB-CG2", "CA", "CB", "CG2", {{110.5f, 1.7f, "CH1E-CH1E-CH3E"}}),
        angle("OG1-CB-CG2 (Thr)", "OG1-CB-CG2", "OG1", "CB", "CG2", {{109.3f, 2.0f, "OH1-CH1E-CH3E"}}),
    });

// Trp is the largest amino-acid block, with 3 + 1 + 11 = 15 bonds and 2 + 2 + 16 = 20 angles.
// Every ring row has its own class label, because no two Trp ring atoms are twins.
const StandardBlock kTrp = usual(
    "TRP",
    {
        bond("CB-CG (Trp)", "CB-CG", "CB", "CG", {{1.498f, 0.031f, "CH2E-C5W"}}),
        bond("CG-CD1 (Trp)", "CG-CD1", "CG", "CD1", {{1.365f, 0.025f, "C5W-CR1E"}}),
        bond("CG-CD2 (Trp)", "CG-CD2", "CG", "CD2", {{1.433f, 0.018f, "C5W-CW"}}),
        bond("CD1-NE1 (Trp)", "CD1-NE1", "CD1", "NE1", {{1.374f, 0.021f, "CR1E-NH1"}}),
        bond("NE1-CE2 (Trp)", "NE1-CE2", "NE1", "CE2", {{1.370f, 0.011f, "NH1-CW"}}),
        bond("CD2-CE2 (Trp)", "CD2-CE2", "CD2", "CE2", {{1.409f, 0.017f, "CW-CW"}}),
        bond("CD2-CE3 (Trp)", "CD2-CE3", "CD2", "CE3", {{1.398f, 0.016f, "CW-CR1E"}}),
        bond("CE2-CZ2 (Trp)", "CE2-CZ2", "CE2", "CZ2", {{1.394f, 0.021f, "CW-CR1W"}}),
        bond("CE3-CZ3 (Trp)", "CE3-CZ3", "CE3", "CZ3", {{1.382f, 0.030f, "CR1E-CR1E"}}),
        bond("CZ2-CH2 (Trp)", "CZ2-CH2", "CZ2", "CH2", {{1.368f, 0.019f, "CR1W-CR1W"}}),
        bond("CZ3-CH2 (Trp)", "CZ3-CH2", "CZ3", "CH2", {{1.400f, 0.025f, "CR1E-CR1W"}}),
    },
    {
        angle("CA-CB-CG (Trp)", "CA-CB-CG", "CA", "CB", "CG", {{113.6f, 1.9f, "CH1E-CH2E-C5W"}}),
        angle("CB-CG-CD1 (Trp)", "CB-CG-CD1", "CB", "CG", "CD1", {{126.9f, 1.5f, "CH2E-C5W-CR1E"}}),
        angle("CB-CG-CD2 (Trp)", "CB-CG-CD2", "CB", "CG", "CD2", {{126.8f, 1.4f, "CH2E-C5W-CW"}}),
        angle("CD1-CG-CD2 (Trp)", "CD1-CG-CD2", "CD1", "CG", "CD2", {{106.3f, 0.8f, "CR1E-C5W-CW"}}),
        angle("CG-CD1-NE1 (Trp)", "CG-CD1-NE1", "CG", "CD1", "NE1", {{110.2f, 1.3f, "C5W-CR1E-NH1"}}),
        angle("CD1-NE1-CE2 (Trp)", "CD1-NE1-CE2", "CD1", "NE1", "CE2", {{108.9f, 1.8f, "CR1E-NH1-CW"}}),
        angle("NE1-CE2-CD2 (Trp)", "NE1-CE2-CD2", "NE1", "CE2", "CD2", {{107.4f, 1.3f, "NH1-CW-CW"}}),
        angle("CG-CD2-CE2 (Trp)", "CG-CD2-CE2", "CG", "CD2", "CE2", {{107.2f, 0.8f, "C5W-CW-CW"}}),
        angle("CG-CD2-CE3 (Trp)", "CG-CD2-CE3", "CG", "CD2", "CE3", {{133.9f, 0.9f, "C5W-CW-CR1E"}}),
        angle("CE2-CD2-CE3 (Trp)", "CE2-CD2-CE3", "CE2", "CD2", "CE3", {{118.8f, 1.0f, "CW-CW-CR1E"}}),
        angle("NE1-CE2-CZ2 (Trp)", "NE1-CE2-CZ2", "NE1", "CE2", "CZ2", {{130.1f, 1.5f, "NH1-CW-CR1W"}}),
        angle("CD2-CE2-CZ2 (Trp)", "CD2-CE2-CZ2", "CD2", "CE2", "CZ2", {{122.4f, 1.0f, "CW-CW-CR1W"}}),
        angle("CD2-CE3-CZ3 (Trp)", "CD2-CE3-CZ3", "CD2", "CE3", "CZ3", {{118.6f, 1.3f, "CW-CR1E-CR1E"}}),
        angle("CE2-CZ2-CH2 (Trp)", "CE2-CZ2-CH2", "CE2", "CZ2", "CH2", {{117.5f, 1.1f, "CW-CR1W-CR1W"}}),
        angle("CE3-CZ3-CH2 (Trp)", "CE3-CZ3-CH2", "CE3", "CZ3", "CH2", {{121.1f, 1.3f, "CR1E-CR1E-CR1W"}}),
        angle("CZ2-CH2-CZ3 (Trp)", "CZ2-CH2-CZ3", "CZ2", "CH2", "CZ3", {{121.5f, 1.3f, "CR1W-CR1W-CR1E"}}),
    });

// Tyr follows Phe's ring layout, but the CZ rows take the CY2 type. It adds a CZ-OH bond and two
// CE-CZ-OH angles, for 3 + 1 + 8 = 12 bonds and 2 + 2 + 11 = 15 angles.
const StandardBlock kTyr = usual(
    "TYR",
    {
        bond("CB-CG (Tyr)", "CB-CG", "CB", "CG", {{1.512f, 0.015f, "CH2E-CY"}}),
        bond("CG-CD1/CD2 (Tyr)", "CG-CD1", "CG", "CD1", {{1.389f, 0.015f, "CY-CR1E"}}),
        bond("CG-CD1/CD2 (Tyr)", "CG-CD2", "CG", "CD2", {{1.389f, 0.015f, "CY-CR1E"}}),
        bond("CD-CE (Tyr)", "CD1-CE1", "CD1", "CE1", {{1.382f, 0.030f, "CR1E-CR1E"}}),
        bond("CD-CE (Tyr)", "CD2-CE2", "CD2", "CE2", {{1.382f, 0.030f, "CR1E-CR1E"}}),
        bond("CE-CZ (Tyr)", "CE1-CZ", "CE1", "CZ", {{1.378f, 0.013f, "CR1E-CY2"}}),
        bond("CE-CZ (Tyr)", "CE2-CZ", "CE2", "CZ", {{1.378f, 0.013f, "CR1E-CY2"}}),
        bond("CZ-OH (Tyr)", "CZ-OH", "CZ", "OH", {{1.376f, 0.021f, "CY2-OH1"}}),
    },
    {
        angle("CA-CB-CG (Tyr)", "CA-CB-CG", "CA", "CB", "CG", {{113.9f, 1.8f, "CH1E-CH2E-CY"}}),
        angle("CB-CG-CD1/CD2 (Tyr)", "CB-CG-CD1", "CB", "CG", "CD1", {{120.8f, 1.5f, "CH2E-CY-CR1E"}}),
        angle("CB-CG-CD1/CD2 (Tyr)", "CB-CG-CD2", "CB", "CG", "CD2", {{120.8f, 1.5f, "CH2E-CY-CR1E"}}),
        angle("CD1-CG-CD2 (Tyr)", "CD1-CG-CD2", "CD1", "CG", "CD2", {{118.4f, 1.5f, "CR1E-CY-CR1E"}}),
        angle("CG-CD-CE (Tyr)", "CG-CD1-CE1", "CG", "CD1", "CE1", {{121.2f, 1.5f, "CY-CR1E-CR1E"}}),
        angle("CG-CD-CE (Tyr)", "CG-CD2-CE2", "CG", "CD2", "CE2", {{121.2f, 1.5f, "CY-CR1E-CR1E"}}),
        angle("CD-CE-CZ (Tyr)", "CD1-CE1-CZ", "CD1", "CE1", "CZ", {{119.6f, 1.8f, "CR1E-CR1E-CY2"}}),
        angle("CD-CE-CZ (Tyr)", "CD2-CE2-CZ", "CD2", "CE2", "CZ", {{119.6f, 1.8f, "CR1E-CR1E-CY2"}}),
        angle("CE1-CZ-CE2 (Tyr)", "CE1-CZ-CE2", "CE1", "CZ", "CE2", {{119.9f, 1.8f, "CR1E-CY2-CR1E"}}),
        angle("CE-CZ-OH (Tyr)", "CE1-CZ-OH", "CE1", "CZ", "OH", {{120.1f, 2.7f, "CR1E-CY2-OH1"}}),
        angle("CE-CZ-OH (Tyr)", "CE2-CZ-OH", "CE2", "CZ", "OH", {{120.1f, 2.7f, "CR1E-CY2-OH1"}}),
    });

// Val's two methyls carry identical CH1E-CH3E numbers. The CG1 rows have a Val class label and the
// CG2 rows the one shared with Ile and Thr.
const StandardBlock kVal = branched(
    "VAL",
    {
        bond("CB-CG1/CG2 (Val)", "CB-CG1", "CB", "CG1", {{1.521f, 0.033f, "CH1E-CH3E"}}),
        bond("CB-CG2 (Ile,Thr,Val)", "CB-CG2", "CB", "CG2", {{1.521f, 0.033f, "CH1E-CH3E"}}),
    },
    {
        angle("CA-CB-CG1/CG2 (Val)", "CA-CB-CG1", "CA", "CB", "CG1", {{110.5f, 1.7f, "CH1E-CH1E-CH3E"}}),
        angle("CA-CB-CG2 (Ile,Thr,Val)", "CA-CB-CG2", "CA", "CB", "CG2", {{110.5f, 1.7f, "CH1E-CH1E-CH3E"}}),
        angle("CG1-CB-CG2 (Val)", "CG1-CB-CG2", "CG1", "CB", "CG2", {{110.8f, 2.2f, "CH3E-CH1E-CH3E"}}),
    });

// ---------------------------------------------------------------- nucleotides

// Short labels: the atom names sorted (bonds) or the outer two sorted
// around the middle one (angles).
std::string sorted_bond_label(const char* a1, const char* a2) {
    // Orders the names by character code, so the label does not depend on which atom the row lists
    // first. For example "O3*", "C3*" gives "C3*-O3*".
    std::string x = a1, y = a2;
    if (y < x) std::swap(x, y);
    return x + "-" + y;
}
// Only the two outer atoms are ordered and the middle one stays in place. For example C8, N9, C1*
// gives "C1*-N9-C8", and C6, N1, C2 gives "C2-N1-C6".
std::string sorted_angle_label(const char* a1, const char* a2, const char* a3) {
    std::string x = a1, y = a3;
    if (y < x) std::swap(x, y);
    return x + "-" + a2 + "-" + y;
}

// The labels must outlive the blocks: keep them in a list that never moves.
const char* keep(std::string text) {
    // Each text lives in its own heap string owned by a unique_ptr, so growing the vector never
    // moves a text and every pointer returned stays valid. Nothing here ever removes an entry, so
    // the texts last as long as the blocks that point at them.
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>(std::move(text)));
    return kept.back()->c_str();
}

// A nucleotide bond row. The short label is derived from the atom names and kept, so callers pass
// only the long label.
BondStandard nb(const char* label, const char* a1, const char* a2, V values) {
    return bond(label, keep(sorted_bond_label(a1, a2)), a1, a2, std::move(values));
}
// The angle counterpart of nb. The short label comes from sorted_angle_label, so swapping the
// outer atoms of a row does not change it.
AngleStandard na(const char* label, const char* a1, const char* a2, const char* a3, V values) {
    return angle(label, keep(sorted_angle_label(a1, a2, a3)), a1, a2, a3, std::move(values));
}

// C2'-endo and C3'-endo values.
V pucker(float v2, float s2, float v3, float s3) {
    // The order is fixed: the C2'-endo value first, then the C3'-endo value, each labelled with
    // its pucker.
    return {{v2, s2, "C2'-endo"}, {v3, s3, "C3'-endo"}};
}
// One value labelled "s". It serves the phosphate rows, every base row and the two glycosidic
// terms on the sugar side.
V single(float v, float s) { return {{v, s, "s"}}; }

// One sugar's numbers: deoxyribose (DNA) or ribose (RNA).
struct SugarValues {
    // The struct is filled positionally, so kDeoxyribose and kRibose must list their values in
    // exactly this member order: nine bonds, then twelve angles, then the two glycosidic terms, 23
    // entries in all.
    V o5_c5, c5_c4, c4_o4, c3_c4, c3_o3, c2_c3, c1_c2, o4_c1, c1_n;
    V o5_c5_c4, c5_c4_c3, c5_c4_o4, c3_c4_o4, c4_o4_c1, o4_c1_c2, c1_c2_c3, c2_c3_c4, c2_c3_o3, c4_c3_o3,
        o4_c1_n, c2_c1_n;
    // nucleotide reads only one of the two: c1_n9_c4 for a purine and c1_n1_c2 for a pyrimidine.
    V c1_n9_c4, c1_n1_c2;  // glycosidic, sugar side
};

// This is defined above the nucleotide blocks, so it is already initialized when they are built
// from it. For example its ninth entry, c1_n, gives 1.468 for C2'-endo and 1.488 for C3'-endo.
const SugarValues kDeoxyribose = {
    pucker(1.440f, 0.016f, 1.420f, 0.021f), pucker(1.512f, 0.007f, 1.509f, 0.011f),
    pucker(1.446f, 0.010f, 1.449f, 0.009f), pucker(1.529f, 0.010f, 1.521f, 0.010f),
    pucker(1.435f, 0.013f, 1.419f, 0.006f), pucker(1.516f, 0.008f, 1.518f, 0.012f),
    pucker(1.518f, 0.010f, 1.519f, 0.010f), pucker(1.420f, 0.011f, 1.418f, 0.012f),
    pucker(1.468f, 0.014f, 1.488f, 0.013f),
    pucker(109.4f, 0.8f, 110.9f, 2.0f), pucker(114.1f, 1.8f, 115.7f, 1.2f),
    pucker(109.3f, 1.9f, 109.8f, 1.1f), pucker(106.0f, 0.6f, 104.5f, 0.4f),
    pucker(110.1f, 1.0f, 110.3f, 0.7f), pucker(105.9f, 0.8f, 106.8f, 0.5f),
    pucker(102.5f, 1.2f, 102.4f, 0.8f), pucker(103.1f, 0.9f, 102.2f, 0.7f),
    pucker(109.4f, 2.5f, 112.6f, 3.3f), pucker(109.7f, 2.5f, 112.3f, 2.0f),
    pucker(108.0f, 0.7f, 108.3f, 0.3f), pucker(114.3f, 1.4f, 112.6f, 1.9f),
    single(125.9f, 1.4f), single(117.8f, 1.4f),
};

// Same layout as kDeoxyribose; only the numbers differ. The O2' rows that only ribose has are not
// part of this table and are added by nucleotide.
const SugarValues kRibose = {
    pucker(1.440f, 0.016f, 1.423f, 0.014f), pucker(1.509f, 0.012f, 1.508f, 0.007f),
    pucker(1.454f, 0.010f, 1.451f, 0.013f), pucker(1.527f, 0.011f, 1.521f, 0.010f),
    pucker(1.427f, 0.012f, 1.417f, 0.014f), pucker(1.525f, 0.011f, 1.523f, 0.011f),
    pucker(1.526f, 0.008f, 1.529f, 0.011f), pucker(1.415f, 0.012f, 1.412f, 0.013f),
    pucker(1.464f, 0.014f, 1.483f, 0.015f),
    pucker(109.4f, 0.8f, 111.6f, 1.7f), pucker(115.2f, 1.4f, 116.0f, 1.6f),
    pucker(109.1f, 1.2f, 109.8f, 0.9f), pucker(106.1f, 0.8f, 104.0f, 1.0f),
    pucker(109.7f, 0.7f, 109.9f, 0.8f), pucker(105.8f, 1.0f, 107.6f, 0.9f),
    pucker(101.5f, 0.8f, 101.3f, 0.7f), pucker(102.6f, 1.0f, 102.6f, 1.0f),
    pucker(109.5f, 2.2f, 113.7f, 1.6f), pucker(109.4f, 2.1f, 113.0f, 2.0f),
    pucker(108.2f, 0.8f, 108.5f, 0.7f), pucker(114.0f, 1.3f, 112.0f, 1.1f),
    single(127.1f, 1.8f), single(117.9f, 1.3f),
};

// The base's own rows and its glycosidic angle on the base side.
struct BaseRows {
    // nucleotide appends these after the sugar rows. The bonds go in order, and the angles come
    // after the glycosidic and O2' angles.
    std::vector<BondStandard> bonds;
    std::vector<AngleStandard> angles;
    AngleStandard glycosidic;  // C8-N9-C1' or C6-N1-C1'
};

// Each call builds new rows, and nb and na keep new label texts each time, so kDeoxyA and kRiboA
// get separate copies. Adenine has 11 bonds (both rings plus C6-N6) and 15 angles.
BaseRows adenine() {
    return {
        {
            nb("N1-C2", "N1", "C2", single(1.339f, 0.009f)), nb("C2-N3", "C2", "N3", single(1.331f, 0.009f)),
            nb("N3-C4", "N3", "C4", single(1.344f, 0.006f)), nb("C4-C5", "C4", "C5", single(1.383f, 0.007f)),
            nb("C5-C6", "C5", "C6", single(1.406f, 0.009f)), nb("C6-N1", "C6", "N1", single(1.351f, 0.007f)),
            nb("C5-N7", "C5", "N7", single(1.388f, 0.006f)), nb("N7-C8", "N7", "C8", single(1.311f, 0.007f)),
            nb("C8-N9", "C8", "N9", single(1.373f, 0.008f)), nb("N9-C4", "N9", "C4", single(1.374f, 0.006f)),
            nb("C6-N6", "C6", "N6", single(1.335f, 0.008f)),
        },
        {
            na("C6-N1-C2", "C6", "N1", "C2", single(118.6f, 0.6f)), na("N1-C2-N3", "N1", "C2", "N3", single(129.3f, 0.5f)),
            na("C2-N3-C4", "C2", "N3", "C4", single(110.6f, 0.5f)), na("N3-C4-C5", "N3", "C4", "C5", single(126.8f, 0.7f)),
            na("C4-C5-C6", "C4", "C5", "C6", single(117.0f, 0.5f)), na("C5-C6-N1", "C5", "C6", "N1", single(117.7f, 0.5f)),
            na("C4-C5-N7", "C4", "C5", "N7", single(110.7f, 0.5f)), na("C5-N7-C8", "C5", "N7", "C8", single(103.9f, 0.5f)),
            na("N7-C8-N9", "N7", "C8", "N9", single(113.8f, 0.5f)), na("C8-N9-C4", "C8", "N9", "C4", single(105.8f, 0.4f)),
            na("N9-C4-C5", "N9", "C4", "C5", single(105.8f, 0.4f)), na("N3-C4-N9", "N3", "C4", "N9", single(127.4f, 0.8f)),
            na("C6-C5-N7", "C6", "C5", "N7", single(132.3f, 0.7f)), na("N1-C6-N6", "N1", "C6", "N6", single(118.6f, 0.6f)),
            na("C5-C6-N6", "C5", "C6", "N6", single(123.7f, 0.8f)),
        },
        na("C8-N9-C1'", "C8", "N9", "C1*", single(127.7f, 1.8f)),
    };
}

// Cytosine is a single six-ring: 8 bonds and 10 angles, with O2 and N4 as the atoms outside the
// ring. Its glycosidic row runs C6, N1, C1*.
BaseRows cytosine() {
    return {
        {
            nb("N1-C2", "N1", "C2", single(1.397f, 0.010f)), nb("C2-N3", "C2", "N3", single(1.353f, 0.008f)),
            nb("N3-C4", "N3", "C4", single(1.335f, 0.007f)), nb("C4-C5", "C4", "C5", single(1.425f, 0.008f)),
            nb("C5-C6", "C5", "C6", single(1.339f, 0.008f)), nb("C6-N1", "C6", "N1", single(1.367f, 0.006f)),
            nb("C2-O2", "C2", "O2", single(1.240f, 0.009f)), nb("C4-N4", "C4", "N4", single(1.335f, 0.009f)),
        },
        {
            na("C6-N1-C2", "C6", "N1", "C2", single(120.3f, 0.4f)), na("N1-C2-N3", "N1", "C2", "N3", single(119.2f, 0.7f)),
            na("C2-N3-C4", "C2", "N3", "C4", single(119.9f, 0.5f)), na("N3-C4-C5", "N3", "C4", "C5", single(121.9f, 0.4f)),
            na("C4-C5-C6", "C4", "C5", "C6", single(117.4f, 0.5f)), na("C5-C6-N1", "C5", "C6", "N1", single(121.0f, 0.5f)),
            na("N1-C2-O2", "N1", "C2", "O2", single(118.9f, 0.6f)), na("N3-C2-O2", "N3", "C2", "O2", single(121.9f, 0.7f)),
            na("N3-C4-N4", "N3", "C4", "N4", single(118.0f, 0.7f)), na("C5-C4-N4", "C5", "C4", "N4", single(120.2f, 0.7f)),
        },
        na("C6-N1-C1'", "C6", "N1", "C1*", single(120.8f, 1.2f)),
    };
}

// Guanine has 12 bonds and 17 angles, the most of the five bases. With the ribose rows this fills
// a block to 25 bonds and 37 angles.
BaseRows guanine() {
    return {
        {
            nb("N1-C2", "N1", "C2", single(1.373f, 0.008f)), nb("C2-N3", "C2", "N3", single(1.323f, 0.008f)),
            nb("N3-C4", "N3", "C4", single(1.350f, 0.007f)), nb("C4-C5", "C4", "C5", single(1.379f, 0.007f)),
            nb("C5-C6", "C5", "C6", single(1.419f, 0.010f)), nb("C6-N1", "C6", "N1", single(1.391f, 0.007f)),
            nb("C5-N7", "C5", "N7", single(1.388f, 0.006f)), nb("N7-C8", "N7", "C8", single(1.305f, 0.006f)),
            nb("C8-N9", "C8", "N9", single(1.374f, 0.007f)), nb("N9-C4", "N9", "C4", single(1.375f, 0.008f)),
            nb("C2-N2", "C2", "N2", single(1.341f, 0.010f)), nb("C6-O6", "C6", "O6", single(1.237f, 0.009f)),
        },
        {
            na("C6-N1-C2", "C6", "N1", "C2", single(125.1f, 0.6f)), na("N1-C2-N3", "N1", "C2", "N3", single(123.9f, 0.6f)),
            na("C2-N3-C4", "C2", "N3", "C4", single(111.9f, 0.5f)), na("N3-C4-C5", "N3", "C4", "C5", single(128.6f, 0.5f)),
            na("C4-C5-C6", "C4", "C5", "C6", single(118.8f, 0.6f)), na("C5-C6-N1", "C5", "C6", "N1", single(111.5f, 0.5f)),
            na("C4-C5-N7", "C4", "C5", "N7", single(110.8f, 0.4f)), na("C5-N7-C8", "C5", "N7", "C8", single(104.3f, 0.5f)),
            na("N7-C8-N9", "N7", "C8", "N9", single(113.1f, 0.5f)), na("C8-N9-C4", "C8", "N9", "C4", single(106.4f, 0.4f)),
            na("N9-C4-C5", "N9", "C4", "C5", single(105.4f, 0.4f)), na("N3-C4-N9", "N3", "C4", "N9", single(126.0f, 0.6f)),
            na("C6-C5-N7", "C6", "C5", "N7", single(130.4f, 0.6f)), na("N1-C2-N2", "N1", "C2", "N2", single(116.2f, 0.9f)),
            na("N3-C2-N2", "N3", "C2", "N2", single(119.9f, 0.7f)), na("N1-C6-O6", "N1", "C6", "O6", single(119.9f, 0.6f)),
            na("C5-C6-O6", "C5", "C6", "O6", single(128.6f, 0.6f)),
        },
        na("C8-N9-C1'", "C8", "N9", "C1*", single(127.0f, 1.3f)),
    };
}

// The methyl carbon is named C5M here and in both of its rows. Thymine has 9 bonds and 12 angles.
BaseRows thymine() {
    return {
        {
            nb("N1-C2", "N1", "C2", single(1.376f, 0.008f)), nb("C2-N3", "C2", "N3", single(1.373f, 0.008f)),
            nb("N3-C4", "N3", "C4", single(1.382f, 0.008f)), nb("C4-C5", "C4", "C5", single(1.445f, 0.009f)),
            nb("C5-C6", "C5", "C6", single(1.339f, 0.007f)), nb("C6-N1", "C6", "N1", single(1.378f, 0.007f)),
            nb("C2-O2", "C2", "O2", single(1.220f, 0.008f)), nb("C4-O4", "C4", "O4", single(1.228f, 0.009f)),
            nb("C5-C5M", "C5", "C5M", single(1.496f, 0.006f)),
        },
        {
            na("C6-N1-C2", "C6", "N1", "C2", single(121.3f, 0.5f)), na("N1-C2-N3", "N1", "C2", "N3", single(114.6f, 0.6f)),
            na("C2-N3-C4", "C2", "N3", "C4", single(127.2f, 0.6f)), na("N3-C4-C5", "N3", "C4", "C5", single(115.2f, 0.6f)),
            na("C4-C5-C6", "C4", "C5", "C6", single(118.0f, 0.6f)), na("C5-C6-N1", "C5", "C6", "N1", single(123.7f, 0.6f)),
            na("N1-C2-O2", "N1", "C2", "O2", single(123.1f, 0.8f)), na("N3-C2-O2", "N3", "C2", "O2", single(122.3f, 0.6f)),
            na("N3-C4-O4", "N3", "C4", "O4", single(119.9f, 0.6f)), na("C5-C4-O4", "C5", "C4", "O4", single(124.9f, 0.7f)),
            na("C4-C5-C5M", "C4", "C5", "C5M", single(119.0f, 0.6f)), na("C6-C5-C5M", "C6", "C5", "C5M", single(122.9f, 0.6f)),
        },
        na("C6-N1-C1'", "C6", "N1", "C1*", single(120.4f, 1.5f)),
    };
}

// Uracil has the same ring atoms as thymine but no C5M: 8 bonds and 10 angles.
BaseRows uracil() {
    return {
        {
            nb("N1-C2", "N1", "C2", single(1.381f, 0.009f)), nb("C2-N3", "C2", "N3", single(1.373f, 0.007f)),
            nb("N3-C4", "N3", "C4", single(1.380f, 0.009f)), nb("C4-C5", "C4", "C5", single(1.431f, 0.009f)),
            nb("C5-C6", "C5", "C6", single(1.337f, 0.009f)), nb("C6-N1", "C6", "N1", single(1.375f, 0.009f)),
            nb("C2-O2", "C2", "O2", single(1.219f, 0.009f)), nb("C4-O4", "C4", "O4", single(1.232f, 0.008f)),
        },
        {
            na("C6-N1-C2", "C6", "N1", "C2", single(121.0f, 0.6f)), na("N1-C2-N3", "N1", "C2", "N3", single(114.9f, 0.6f)),
            na("C2-N3-C4", "C2", "N3", "C4", single(127.0f, 0.6f)), na("N3-C4-C5", "N3", "C4", "C5", single(114.6f, 0.6f)),
            na("C4-C5-C6", "C4", "C5", "C6", single(119.7f, 0.6f)), na("C5-C6-N1", "C5", "C6", "N1", single(122.7f, 0.5f)),
            na("N1-C2-O2", "N1", "C2", "O2", single(122.8f, 0.7f)), na("N3-C2-O2", "N3", "C2", "O2", single(122.2f, 0.7f)),
            na("N3-C4-O4", "N3", "C4", "O4", single(119.4f, 0.7f)), na("C5-C4-O4", "C5", "C4", "O4", single(125.9f, 0.6f)),
        },
        na("C6-N1-C1'", "C6", "N1", "C1*", single(121.2f, 1.4f)),
    };
}

// A nucleotide block: phosphate and sugar rows, the ribose 2'-hydroxyl for
// RNA, then the base. `purine` picks N9 (else N1) as the glycosidic atom.
StandardBlock nucleotide(const char* name, bool ribo, bool purine, BaseRows base) {
    // The sugar table is chosen once, and every sugar row below reads from it.
    const SugarValues& s = ribo ? kRibose : kDeoxyribose;
    // The base nitrogen name used by the C1' bond and by the two angles centred on C1'.
    const char* n = purine ? "N9" : "N1";
    // The block starts empty. Bonds are added as phosphate, sugar, the optional 2'-hydroxyl, then
    // the base.
    StandardBlock block{name, {}, {}};
    auto& b = block.bonds;
    // O1P and O2P get separate rows with the same values, like the twin-atom rows of the amino
    // acids.
    b.push_back(nb("P-O1P/O2P", "P", "O1P", single(1.485f, 0.017f)));
    b.push_back(nb("P-O1P/O2P", "P", "O2P", single(1.485f, 0.017f)));
    b.push_back(nb("P-O5'", "P", "O5*", single(1.593f, 0.010f)));
    b.push_back(nb("O5'-C5'", "O5*", "C5*", s.o5_c5));
    b.push_back(nb("C5'-C4'", "C5*", "C4*", s.c5_c4));
    b.push_back(nb("C4'-O4'", "C4*", "O4*", s.c4_o4));
    b.push_back(nb("C3'-C4'", "C3*", "C4*", s.c3_c4));
    // The atoms are listed as O3*, C3*, but the short label still comes out "C3*-O3*" because nb
    // sorts the names.
    b.push_back(nb("C3'-O3'", "O3*", "C3*", s.c3_o3));
    b.push_back(nb("C2'-C3'", "C2*", "C3*", s.c2_c3));
    b.push_back(nb("C1'-C2'", "C1*", "C2*", s.c1_c2));
    b.push_back(nb("O4'-C1'", "O4*", "C1*", s.o4_c1));
    // For a purine this row has atoms C1*, N9 and the short label "C1*-N9". For a pyrimidine it
    // has "C1*-N1".
    b.push_back(nb("C1'-N1/N9", "C1*", n, s.c1_n));
    // Only ribose has O2'. The row goes in before the base rows, so each base bond sits one place
    // later in a ribo block than in a deoxy block.
    if (ribo) b.push_back(nb("C2'-O2'", "C2*", "O2*", pucker(1.412f, 0.009f, 1.413f, 0.013f)));
    for (auto& row : base.bonds) b.push_back(std::move(row));

    auto& a = block.angles;
    a.push_back(na("O1P-P-O2P", "O1P", "P", "O2P", single(119.6f, 1.5f)));
    // Both O5'-P-O1P/O2P rows carry the large and the small value, in that order.
    const V large_small = {{110.7f, 1.2f, "large"}, {105.7f, 0.9f, "small"}};
    a.push_back(na("O5'-P-O1P/O2P", "O5*", "P", "O1P", large_small));
    a.push_back(na("O5'-P-O1P/O2P", "O5*", "P", "O2P", large_small));
    // P-O5'-C5' has a single value, the same for both sugars. The rows after it take their numbers
    // from the sugar table.
    a.push_back(na("P-O5'-C5'", "P", "O5*", "C5*", single(120.9f, 1.6f)));
    a.push_back(na("O5'-C5'-C4'", "O5*", "C5*", "C4*", s.o5_c5_c4));
    a.push_back(na("C5'-C4'-C3'", "C5*", "C4*", "C3*", s.c5_c4_c3));
    a.push_back(na("C5'-C4'-O4'", "C5*", "C4*", "O4*", s.c5_c4_o4));
    a.push_back(na("C3'-C4'-O4'", "C3*", "C4*", "O4*", s.c3_c4_o4));
    a.push_back(na("C4'-O4'-C1'", "C4*", "O4*", "C1*", s.c4_o4_c1));
    a.push_back(na("O4'-C1'-C2'", "O4*", "C1*", "C2*", s.o4_c1_c2));
    a.push_back(na("C1'-C2'-C3'", "C1*", "C2*", "C3*", s.c1_c2_c3));
    a.push_back(na("C2'-C3'-C4'", "C2*", "C3*", "C4*", s.c2_c3_c4));
    a.push_back(na("C2'-C3'-O3'", "C2*", "C3*", "O3*", s.c2_c3_o3));
    a.push_back(na("C4'-C3'-O3'", "C4*", "C3*", "O3*", s.c4_c3_o3));
    a.push_back(na("O4'-C1'-N1/N9", "O4*", "C1*", n, s.o4_c1_n));
    a.push_back(na("C2'-C1'-N1/N9", "C2*", "C1*", n, s.c2_c1_n));
    // Only the sugar-side glycosidic angle that fits the base is added. c1_n9_c4 has no
    // counterpart row in a pyrimidine block, and c1_n1_c2 none in a purine block.
    if (purine)
        a.push_back(na("C1'-N9-C4", "C1*", "N9", "C4", s.c1_n9_c4));
    else
        a.push_back(na("C1'-N1-C2", "C1*", "N1", "C2", s.c1_n1_c2));
    // base is this call's own copy, so its glycosidic row and, below, its angle rows can be moved
    // out.
    a.push_back(std::move(base.glycosidic));
    // The two O2' angles come after the glycosidic angles and before the base angles, so base
    // angles also sit two places later in ribo blocks.
    if (ribo) {
        a.push_back(na("C1'-C2'-O2'", "C1*", "C2*", "O2*", pucker(110.6f, 3.0f, 108.4f, 2.0f)));
        a.push_back(na("C3'-C2'-O2'", "C3*", "C2*", "O2*", pucker(113.3f, 2.9f, 110.8f, 2.3f)));
    }
    // For ribo guanine the count is 12 + 1 + 12 = 25 bonds and 16 + 2 + 2 + 17 = 37 angles.
    for (auto& row : base.angles) a.push_back(std::move(row));
    return block;
}

// Each base gets both a deoxy block and a ribo block, thymine and uracil included. That makes ten
// blocks, listed by residue_standards as kinds 1 and 2.
const StandardBlock kDeoxyA = nucleotide("A", false, true, adenine());
const StandardBlock kRiboA = nucleotide("A", true, true, adenine());
const StandardBlock kDeoxyC = nucleotide("C", false, false, cytosine());
const StandardBlock kRiboC = nucleotide("C", true, false, cytosine());
const StandardBlock kDeoxyG = nucleotide("G", false, true, guanine());
const StandardBlock kRiboG = nucleotide("G", true, true, guanine());
const StandardBlock kDeoxyT = nucleotide("T", false, false, thymine());
const StandardBlock kRiboT = nucleotide("T", true, false, thymine());
const StandardBlock kDeoxyU = nucleotide("U", false, false, uracil());
const StandardBlock kRiboU = nucleotide("U", true, false, uracil());

}  // namespace

// The rows point at the namespace-scope blocks above. A row's position in this list is the number
// the standard index returns for its key.
const std::vector<ResidueStandard>& residue_standards() {
    // Each key, built from the residue plus its kind, is distinct, for example "A1", "A2", "ALA3".
    // The rows go by name and then by kind, so "A" comes before "ALA" and "T" before "THR".
    static const std::vector<ResidueStandard> rows = {
        {"A", 1, &kDeoxyA},  {"A", 2, &kRiboA},  {"ALA", 3, &kAla}, {"ARG", 3, &kArg}, {"ASN", 3, &kAsn},
        {"ASP", 3, &kAsp},   {"C", 1, &kDeoxyC}, {"C", 2, &kRiboC}, {"CYS", 3, &kCys}, {"G", 1, &kDeoxyG},
        {"G", 2, &kRiboG},   {"GLN", 3, &kGln},  {"GLU", 3, &kGlu}, {"GLY", 3, &kGly}, {"HIS", 3, &kHis},
        {"ILE", 3, &kIle},   {"LEU", 3, &kLeu},  {"LYS", 3, &kLys}, {"MET", 3, &kMet}, {"PHE", 3, &kPhe},
        {"PRO", 3, &kPro},   {"SER", 3, &kSer},  {"T", 1, &kDeoxyT}, {"T", 2, &kRiboT}, {"THR", 3, &kThr},
        {"TRP", 3, &kTrp},   {"TYR", 3, &kTyr},  {"U", 1, &kDeoxyU}, {"U", 2, &kRiboU}, {"VAL", 3, &kVal},
    };
    return rows;
}

const LinkStandards& link_standards(bool protein, const char* residue_name) {
    // All four link sets are built on the first call and returned by reference after that, so a
    // caller may hold the reference for the rest of the run. The Gly link differs from the general
    // peptide link only in CA-C-N and C-N-CA; C-N and O-C-N are the same rows.
    static const LinkStandards kGlyLink = {
        bond("C-N (except Pro)", "C-N", "C", "N", {{1.329f, 0.014f, "C-NH1"}}),
        {angle("CA-C-N (Gly)", "CA-C-N", "CA", "C", "N", {{116.4f, 2.1f, "CH2G-C-NH1"}}),
         angle("O-C-N (except Pro)", "O-C-N", "O", "C", "N", {{123.0f, 1.6f, "O-C-NH1"}})},
        {angle("C-N-CA (Gly)", "C-N-CA", "C", "N", "CA", {{120.6f, 1.7f, "C-NH1-CH2G"}})},
    };
    // Every Pro link row has its own numbers and N atom type, and C-N-CA has a 5.0 sigma, the
    // widest in the link sets.
    static const LinkStandards kProLink = {
        bond("C-N (Pro)", "C-N", "C", "N", {{1.341f, 0.016f, "C-N"}}),
        {angle("CA-C-N (Pro)", "CA-C-N", "CA", "C", "N", {{116.9f, 1.5f, "CH1E-C-N"}}),
         angle("O-C-N (Pro)", "O-C-N", "O", "C", "N", {{122.0f, 1.4f, "O-C-N"}})},
        {angle("C-N-CA (Pro)", "C-N-CA", "C", "N", "CA", {{122.6f, 5.0f, "C-N-CH1E"}})},
    };
    // Used for every protein residue that is neither GLY nor PRO.
    static const LinkStandards kPeptideLink = {
        bond("C-N (except Pro)", "C-N", "C", "N", {{1.329f, 0.014f, "C-NH1"}}),
        {angle("CA-C-N (except Gly,Pro)", "CA-C-N", "CA", "C", "N", {{116.2f, 2.0f, "CH1E-C-NH1"}}),
         angle("O-C-N (except Pro)", "O-C-N", "O", "C", "N", {{123.0f, 1.6f, "O-C-NH1"}})},
        {angle("C-N-CA (except Gly,Pro)", "C-N-CA", "C", "N", "CA", {{121.7f, 1.8f, "C-NH1-CH1E"}})},
    };
    // Shared by the two O3'-P-O1P/O2P angles, with the large value first as in the phosphate
    // angles of nucleotide.
    static const V kO3Po = {{110.5f, 1.1f, "large"}, {105.2f, 2.2f, "small"}};
    // The short labels are written out here, but in the sorted form that nb and na would give, for
    // example "O3*-P" and "O2P-P-O3*". The bond lists O3* first because LinkStandards puts the
    // previous residue's atom first.
    static const LinkStandards kPhosphodiester = {
        bond("P-O3'", "O3*-P", "O3*", "P", {{1.607f, 0.012f, "s"}}),
        {angle("C3'-O3'-P", "C3*-O3*-P", "C3*", "O3*", "P", {{119.7f, 1.2f, "s"}})},
        {angle("O3'-P-O5'", "O3*-P-O5*", "O3*", "P", "O5*", {{104.0f, 1.9f, "s"}}),
         angle("O3'-P-O1P/O2P", "O2P-P-O3*", "O3*", "P", "O2P", kO3Po),
         angle("O3'-P-O1P/O2P", "O1P-P-O3*", "O3*", "P", "O1P", kO3Po)},
    };
    // Nucleic-acid chains get the phosphodiester link whatever the residue name.
    if (!protein) return kPhosphodiester;
    // A null name becomes empty and falls through to the general peptide link. Matching is exact
    // and case-sensitive, so "gly" also gets the general link.
    const std::string name = residue_name != nullptr ? residue_name : "";
    if (name == "GLY") return kGlyLink;
    if (name == "PRO") return kProLink;
    return kPeptideLink;
}
