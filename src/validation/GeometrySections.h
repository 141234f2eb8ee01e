// The covalent-geometry and stereochemistry sections of the letter:
// ".cov-bond-rpt", ".cov-angle-rpt", "CHIRALITY" and "EZ".
#pragma once

#include <cstdio>
#include <string>

#include "model/ValidationEntry.h"
#include "validation/Letter.h"

// True for the four section names written here.
bool is_geometry_section(const std::string& name);

// The RMS deviation of the list and every record beyond 6 RMSD of its
// standard; each listed record adds 1 to the bad-bond-distance (bonds) or
// bad-bond-angle (angles) counter. `model_count` above 1 adds the model
// column.
void PrintBondReport(const ValidationEntry::List<GeometryDeviation>& bonds, int model_count, int& counter,
                     FILE* letter);
void PrintAngleReport(const ValidationEntry::List<GeometryDeviation>& angles, int model_count, int& counter,
                      FILE* letter);

// One of the four sections from the entry's results.
void WriteGeometrySection(ValidationEntry& entry, LetterTemplate& tmpl, FILE* letter, const std::string& name);
