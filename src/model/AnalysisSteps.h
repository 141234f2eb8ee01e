// Steps of the structural analysis that the readers call for every residue
// they build. Declared with the model they work on; defined in
// src/analysis.
#pragma once

#include <string>

class Residue;

// Completes the atoms' PDB and original-author numberings, renames
// nucleic-acid, thymine methyl and water hydrogens to the dictionary names,
// applies the atom-name maps when `apply_maps` is 1 and rebuilds the name
// indexes. 1 when an atom was renamed.
int remediate_hydrogen_names(Residue& residue, int input_format, int apply_maps,
                             int author_items_complete, int both_chain_items);

// Today's nucleotide names in the older spelling the analyses use: a
// deoxynucleotide "DA" is named "A" (label names; the PDB-file residue name
// stays), its atoms' label and PDB-file names "O1P", "C1*", "2H2*" for
// "OP1", "C1'", "H2''". remediate_hydrogen_names does this on the way; the
// readers that do not remediate call it. The name indexes follow.
void use_older_nucleotide_names(Residue& residue);

// For a residue that is not a standard residue: renames its atoms to those
// of its chemical component by matching their bond graphs; notes go to the
// report.
void match_residue_to_component(Residue& residue, std::string& report);
