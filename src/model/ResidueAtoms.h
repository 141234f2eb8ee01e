// A residue's atoms against its dictionary component: element symbols,
// name-alignment codes and hydrogen flags, and the component order in which
// the residue is walked.
#pragma once

class Residue;

// Element, alignment code and hydrogen flag of every atom, from the
// component where it knows the atom, else from the atom name. A residue of
// exactly one atom gets its single-atom flag.
void assign_atom_elements(Residue& residue);

// Orders the atom walk by the components of the residue's names: known
// atoms in component order (hydrogens shifted by 3), the numbered hydrogens
// 1H-3H after the heavy atoms, unknown atoms after the component's atoms in
// input order, and atoms whose residue name matches none of the names last.
// Nothing changes for "UNL" or when a name has no component.
void order_atoms_by_component(Residue& residue);

// 0 or 1: where a fixed-column atom name starts within its four columns.
int atom_name_alignment(const char* atom_name, const char* element);

// Renames atoms "H" to "H1" (label atom name).
void rename_atoms_by_map(Residue& residue);
