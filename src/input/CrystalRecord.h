// Reading the crystal record of a structure, whatever the input format: the
// cell, Z and space group from the CIF tables `symmetry`, `cell` and
// `atom_sites` of its CIF file object and from its CRYST1 and SCALE records.
#pragma once

class Structure;

// Builds structure.crystal once (a second call changes nothing): the
// space-group name in its spaced form, the placeholder cell of 1000 A edges
// for a missing cell or the dummy cell of 1 A edges in "P 1", the space
// group's operators, the matrices from the cell, and the file's own SCALE
// matrix when it is plausible.
//
// It also cleans the input: a normalised space-group name is written back
// into the `symmetry` table; an implausible SCALE matrix (identity-like)
// takes the `atom_sites` table and every SCALE record with it. A space group
// the table lacks is logged and leaves the record without operators.
void ReadCrystalInfo(Structure& structure);
