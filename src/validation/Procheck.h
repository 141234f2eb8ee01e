// The PROCHECK run: when its scripts are installed under the data root
// ("procheck/procheck1.scr"), the protein chains of the entry go into
// "<base>.PDB", the script suited to the entry runs with its report in
// "procheck.out", and the coordinate file and the script's work files are
// removed again. The script is started directly with an argument vector.
#pragma once

#include <cstdio>
#include <string>

class Structure;

// Writes the protein chains of every model in PDB columns (MODEL / ENDMDL
// around each model when there are several, TER after each chain, END).
// Returns the number of protein chains written.
int write_procheck_coordinates(const Structure& s, FILE* out);

void RunProcheck(const Structure& s, const std::string& base_name);
