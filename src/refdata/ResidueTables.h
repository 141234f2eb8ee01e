// Fixed residue, nucleotide and element tables and the lookups over them.
// Residue names may carry one leading "+" where a lookup says so.
#pragma once

#include <string>

// One of the 18 modified nucleotides (exact, case-sensitive); 0 for null.
int is_modified_nucleotide(const char* name);
// One of the 30 standard residues (nucleotides A C G I T U N, the amino
// acids, ASX, GLX, UNK), one leading "+" ignored.
int is_standard_residue(const char* name);
// One of the 20 amino acids or their 17 D forms, compared as whole names.
int is_amino_acid(const char* name);
// A, C, G, I, T or U, one leading "+" ignored.
int is_standard_base(const char* name);

// 0 when both are the same pointer, are equal, or one is "+" followed by the
// other, today's deoxy names read as their older spelling ("DA" as "A"); 1
// otherwise (also when exactly one is null).
int residue_names_differ(const char* a, const char* b);
// residue_names_differ of the two parent bases.
int nucleotides_differ(const char* a, const char* b);
// Replaces a nucleotide name by its parent base ("5MC" -> "C"); a name the
// table does not list stays. Parents are never longer than their names.
void parent_base(char* name);
// The older spelling of today's name of a deoxynucleotide: "DA" -> "A", and
// likewise DC, DG, DI, DT, DU. Any other name comes back as it is.
const char* older_residue_name(const char* name);
// Today's deoxy name of a base letter ('A' -> "DA"), which author residue
// names may keep; null for a letter that is not one of the six bases.
const char* current_deoxy_name(char base);

// One-letter code of the first amino acid whose three-letter name matches
// the name's first three characters without regard to case ("trp" -> "W",
// "END" -> "*"); the name itself when none does.
const char* amino_acid_three_to_one(const char* name);
// Three-letter name ("Ala") of the one-letter code, without regard to case;
// otherwise the letter itself as a text. The result stays valid until the
// next call.
const char* amino_acid_one_to_three(char letter);

// Position + 1 of the element in the element table (1 hydrogen, 26 iron),
// without regard to case; -1 when no element has that symbol.
int element_index(const char* symbol);
int is_element_symbol(const char* symbol);
// The element symbol read from a fixed-column atom name, upper case: a
// leading non-alphanumeric character, digits and "X" are passed over and a
// two-letter symbol is tried before a one-letter one (so CA reads as
// calcium); deuterium reads as "H".
std::string element_from_atom_name(const char* atom_name);

// Molecular weight of a component from the dictionary's formula; 18.0152
// for HOH and DOD, -1 when the component or its formula is missing.
float component_molecular_weight(const char* residue_name);
// Weight of one formula term such as "C3" or "N": element weight times the
// count, a term without a count counting one atom; 0 for an unknown element.
float formula_term_weight(const char* term);
// Sum of the terms of a formula text ("C3 H7 N1 O2"); -1 when it is empty.
float formula_molecular_weight(const char* formula);
