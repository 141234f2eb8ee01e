// Backbone torsions and the bond and angle deviations from the residue
// standards, measured over every protein and nucleic-acid chain of every
// model and kept in the entry's result lists for the letter and the plots.
#pragma once

#include <vector>

class Atom;
class Residue;
class ValidationEntry;

// Undefined torsion value.
inline constexpr double kNoTorsion = -360.0;

// Runs once per entry (later calls do nothing).
void ComputeBackboneGeometry(ValidationEntry& entry);

// Terminus flag: 1 first residue of a protein chain, 2 last residue of any
// chain, else 0.
void within_residue_deviations(ValidationEntry& entry, int model_number, Residue& residue, int terminus);

// 1 when a link bond shorter than 1.75 A joins the two residues (they are
// linked), else 0. `chain_type` is the chain's record kind.
int between_residue_deviations(ValidationEntry& entry, int model_number, int chain_type, Residue& previous,
                               Residue& current);

// Stores every alternate-location-compatible torsion of the four lists as a
// four-atom value and returns the first, or kNoTorsion when there is none.
double torsion_values(ValidationEntry& entry, const std::vector<Atom*> (&atoms)[4], const char* name,
                      const char* text, int chain_type, int model_number);
