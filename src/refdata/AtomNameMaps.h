// Atom-name maps between naming conventions ("1HB" and "HB2", "O1P" and
// "OP1", "C5*" and "C5'"): four fixed tables giving, for a residue name,
// the list of (first name, second name) pairs to convert by. Several
// residues share one list; the lists are constant.
#pragma once

#include <string>

struct AtomNamePair {
    const char* first;
    const char* second;
};

struct AtomNameMap {
    int count;
    const AtomNamePair* pairs;
};

// Indexes the four tables by residue name. Done by init_filter_library;
// lookups before it find nothing.
void init_atom_name_maps();

// The map of a residue name (exact, case-sensitive), or null when the table
// has no row for it.
const AtomNameMap* find_carbon_hydrogen_map(const char* residue_name);    // carbon-bound H
const AtomNameMap* find_nitrogen_hydrogen_map(const char* residue_name);  // N-bound and other H
const AtomNameMap* find_hydrogen_shift_map(const char* residue_name);     // 1HB -> 2HB, ...
const AtomNameMap* find_new_atom_name_map(const char* residue_name);      // O1P -> OP1, C5* -> C5'

// Today's name of a nucleotide atom ("OP1", "C1'", "H2''", "H71") in the
// older spelling that the component dictionary and the analyses use ("O1P",
// "C1*", "2H2*", "1H5M"), for a residue of base A, C, G, I, T or U: the
// pairs of the newer-name table read backwards, with the phosphate and
// terminal hydrogens that table lacks. H2' is "1H2*" when `deoxy` is set,
// else "H2*". Null when the name has no older spelling here.
const char* older_nucleotide_atom_name(const char* base, int deoxy, const char* name);
// The older spelling of a nucleotide atom name that no base's table above
// decides, for every nucleotide, the modified ones included: today's
// phosphate names OP1, OP2, OP3, HOP2, HOP3 and HO5' as O1P, O2P, O3P, 2HOP,
// 3HOP and H5T; otherwise "*" for each "'" among the first five characters,
// then O1* (an old name of the ring oxygen) as O4* and O5T as O3P. False
// when the name stays as it is.
bool older_nucleotide_spelling(std::string& name);
