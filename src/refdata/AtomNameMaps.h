// Atom-name maps between naming conventions ("1HB" and "HB2", "O1P" and
// "OP1", "C5*" and "C5'"): four fixed tables giving, for a residue name,
// the list of (first name, second name) pairs to convert by. Several
// residues share one list; the lists are constant.
#pragma once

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
