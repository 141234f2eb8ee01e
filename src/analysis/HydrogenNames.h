// Hydrogen and nucleotide atom names of a residue brought into one
// convention. remediate_hydrogen_names, which the readers call for every
// residue, is declared with the model (model/AnalysisSteps.h).
#pragma once

#include <string>

class Residue;

// Renames hydrogens through the carbon-hydrogen map (two hydrogens of one
// group at a time, only when both are present), then the nitrogen-hydrogen
// map of the residue name; both name indexes follow.
void apply_hydrogen_name_maps(Residue& residue);
// "1HB" -> "2HB" style shifts of the residue name's shift map (label and
// PDB-file names); the name indexes follow.
void apply_hydrogen_shift_map(Residue& residue);
// The label names of the new-name map ("O1P" -> "OP1", "C5*" -> "C5'") and
// "OXT" -> "O''"; the name indexes are not updated.
void apply_new_atom_name_map(Residue& residue);

// An atom name met outside the coordinates (a declared link) in the spelling
// the readers gave the residue's atoms: "OP1" of a nucleotide is "O1P".
std::string older_atom_name(Residue& residue, const char* atom_name);
