// Residues of one model that share a chain id and a residue number with
// insertion code.
#pragma once

#include <cstdio>

class Model;
class Structure;

// One letter line per group of residues with the same chain id and number
// text, listing their names; one more in `*count` per group. Skipped
// sequence positions and gaps take no part.
void CheckDuplicateResidues(Model& model, const Structure& entry, FILE* letter, int* count);
