// The table form of a component: the data block named after its id, with
// the categories chem_comp (one row), vorn_modification, chem_comp_atom and
// chem_comp_bond. Item names come in two generations, the system's own
// (zeb_, vorn_) and the public pdbx_ ones; the reader takes both.
#pragma once

#include <string>

class ChemComponent;
class TblFileObj;

// Fills a new, empty component from its block. 0 when read completely, -1
// otherwise; an atom or bond table that is faulty (a row of another
// component, a repeated atom or bond, a bond to an unknown atom) leaves the
// component without atoms, with a message on standard output. hold != 0
// makes an empty status "HOLD".
int read_chem_comp(ChemComponent* component, TblFileObj* file, const char* block, int hold);

// Hands the component's tables to the file under block = its id: chem_comp,
// vorn_modification (own names only, when there are modifications),
// chem_comp_atom and chem_comp_bond, atoms in output order and every bond
// once. pdbx = 0 writes the system's own item names, otherwise the pdbx_ ones.
void write_chem_comp(ChemComponent* component, TblFileObj* file, int pdbx);

// Formula weight of a text like "C10 H14 N5 O6 P1"; -1 for a null or empty
// formula.
double weight_of_formula(const char* formula);
