// Atom-level reports of one residue against its dictionary component: the
// atoms it lacks, the atoms the component does not know, a note on an
// N-terminal hydrogen, wrong element symbols, bad alternate-location ids and
// insertion codes, atoms on top of each other and occupancies above 1.
//
// Names are the names after hydrogen remediation and component matching;
// atoms marked removed take no part.
#pragma once

#include <string>

class Atom;
class Residue;

// Appends the terminal-hydrogen note ("H ", "H is extra " and which of
// 1H, 2H, 3H exist) to the residue's extra-atom list when it has an "H".
void check_terminal_hydrogens(Residue& residue);

// Fills the residue's missing-atom list (component atoms it lacks) and
// extra-atom list (its atoms the component lacks). `chain_kind` is the
// chain's record kind; `first_residue` 1 for the first residue of its chain;
// `nmr` 1 when hydrogens are expected.
void list_missing_atoms(Residue& residue, int chain_kind, int first_residue, int nmr);

// Each appends finished report lines to `text`. `model_number` is negative
// for an entry of one model.
void report_element_mismatch(Residue& residue, int model_number, std::string& text);
void report_alt_id_atoms(Residue& residue, std::string& text);
void report_duplicate_atoms(Residue& residue, std::string& text);
void report_partial_occupancy(Residue& residue, std::string& text);
void report_wrong_insertion_code(Residue& residue, std::string& text);

// One "has occupancy" line for `atom_name`, placed by the residue fields of
// `first_atom`.
void report_occupancy_line(std::string& text, const Atom& first_atom, const char* atom_name,
                           double sum);
