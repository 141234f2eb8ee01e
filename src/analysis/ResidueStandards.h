// Standard bond lengths and bond angles of the amino acids and nucleotides,
// against which the backbone-geometry step measures every residue, and the
// standards of the link to the preceding residue.
//
// One block per residue name and monomer kind (1 deoxynucleotide, 2
// ribonucleotide, 3 amino acid). An entry may carry up to four values (for
// example the peptide and the charged-terminus form, or the C2'-endo and
// C3'-endo sugar); the checks use the first, or the one nearest to the
// observation.
#pragma once

#include <string>
#include <vector>

struct StandardValue {
    float ideal = 0.0f;  // Angstrom or degrees
    float sigma = 0.0f;
    const char* label = "";  // atom types or sugar pucker: data only
};

struct BondStandard {
    const char* label;        // class label, e.g. "N-CA (except Gly,Pro)"
    const char* short_label;  // e.g. "N-CA"
    const char* atoms[2];
    std::vector<StandardValue> values;  // 1 to 4
};

struct AngleStandard {
    const char* label;
    const char* short_label;
    const char* atoms[3];
    std::vector<StandardValue> values;
};

struct StandardBlock {
    const char* residue;
    std::vector<BondStandard> bonds;    // at most 25
    std::vector<AngleStandard> angles;  // at most 37
};

struct ResidueStandard {
    const char* residue;  // "ALA", "A", ...
    int monomer_kind;     // 1 deoxy, 2 ribo nucleotide, 3 amino acid
    const StandardBlock* block;
};

// The 30 rows, sorted by residue name and kind.
const std::vector<ResidueStandard>& residue_standards();

// Fills the lookup by "<residue><kind>" ("ALA3", "A1") once per run.
void build_standard_index();
// The row of that key, or null.
const ResidueStandard* find_residue_standard(const std::string& key);

// The standards of the link from the previous residue to the current one.
struct LinkStandards {
    BondStandard bond;                         // atom 1 previous, atom 2 current
    std::vector<AngleStandard> previous_two;   // atoms 1, 2 previous; 3 current
    std::vector<AngleStandard> current_two;    // atom 1 previous; 2, 3 current
};

// By chain kind (true for protein) and current residue name: "GLY", "PRO",
// any other protein residue, or the nucleic-acid link.
const LinkStandards& link_standards(bool protein, const char* residue_name);
