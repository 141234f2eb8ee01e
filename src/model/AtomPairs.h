// Pairs among the atoms of a residue or of two neighbours, found in time
// that grows with the atoms and the pairs found, not with the square of the
// atoms: a residue of a broken file can hold tens of thousands of atoms (a
// ligand written once per chain of a large assembly, a line repeated many
// times over). Short lists are simply scanned.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/AtomGeometry.h"

// Positions in the lists, first list's first.
using AtomIndexPair = std::pair<uint32_t, uint32_t>;

// An atom's place by the bits of its coordinates: a line read twice gives
// the same bits, and equal bits are the same place.
std::array<uint64_t, 3> place_bits(const Atom& atom);

// Every pair i < j of the list with compatible alternate locations that
// Atom::IsBondedTo bonds, in the order (i, j) of two nested loops.
std::vector<AtomIndexPair> bonded_pairs_within(AtomList atoms);

// Every pair (i of the first list, j of the second) with compatible
// alternate locations that Atom::IsBondedTo bonds, first list outermost.
std::vector<AtomIndexPair> bonded_pairs_between(AtomList first, AtomList second);

// Removes each atom that repeats an earlier atom of the list: the same
// label residue name, PDB-file atom name, alternate-location id and place,
// the coordinates compared by their bits (a line read twice gives the same
// bits). The others keep their order.
void drop_repeated_atoms(std::vector<Atom*>& atoms);
