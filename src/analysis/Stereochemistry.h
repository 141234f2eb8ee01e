// Stereochemical naming problems of protein and nucleic-acid residues, for
// two sections of the letter: chiral centres whose handedness is inverted,
// and terminal nitrogens or amide hydrogens of Arg, Asn and Gln whose names
// look exchanged.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class Atom;
class ValidationEntry;

// One variant of a chirality definition: a centre, three neighbours and
// the sign the chiral volume must have.
struct ChiralVariant {
    const char* centre;
    const char* neighbours[3];
    float sign;  // +1 or -1
};

struct ChiralDefinition {
    int mode;  // 0 all atoms in the residue; 1 neighbour 2 from the previous residue
    std::vector<ChiralVariant> variants;  // 1 or 2
};

struct ChiralityRow {
    const char* residue;
    std::vector<ChiralDefinition> definitions;
};

// The 26 rows (nucleotides A C G I T U, then the amino acids).
const std::vector<ChiralityRow>& chirality_rows();
// Fills the name lookup anew.
void build_chirality_index();
// The row of that exact residue name, or null.
const ChiralityRow* find_chirality_row(const std::string& residue_name);

// One inverted centre.
struct ChiralityError {
    int model_number;
    std::string chain_id;      // the chain's author id
    std::string residue_name;
    int residue_number;        // author number
    const Atom* centre;
    const Atom* neighbour;     // the third neighbour
};

// One atom of a pair whose names look exchanged.
struct NameChangeAtom {
    int model_number;
    std::string chain_id;
    std::string residue_name;
    int residue_number;
    const Atom* atom;
};

std::vector<ChiralityError> find_chirality_errors(ValidationEntry& entry);
// Both atoms of each listed pair, in order.
std::vector<NameChangeAtom> find_atom_name_changes(ValidationEntry& entry);

// The letter sections. `copy_heading` copies the section's template text up
// to the next placeholder; it runs once, before the table or, with nothing
// to report, alone. PrintChiralityErrors counts each row in the entry's
// chirality counter; both return 1 when nothing was listed, else 0.
int PrintChiralityErrors(ValidationEntry& entry, const std::function<void()>& copy_heading, FILE* letter);
int PrintAtomNameChanges(ValidationEntry& entry, const std::function<void()>& copy_heading, FILE* letter);
