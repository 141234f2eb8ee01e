// The letter's content checks: the findings about one entry that follow the
// template text, each written into the letter and counted in the entry's
// error counters, which the summary line prints.
#pragma once

#include <cstdio>

#include "validation/FeatureReferences.h"
#include "validation/ResidueReferences.h"

class CrystalInfo;
class Structure;
class ValidationEntry;

// In order: crystal checks, the reading report, residue references,
// duplicate residues, the record checks of PDB input (not with `is_public`)
// or the mmCIF checks, then the atom-level reports. ZEB input and entries
// without models get nothing.
void CheckEntryContents(ValidationEntry& entry, FILE* letter, int reference_rows,
                        const ResidueReferenceRecord* references, int feature_rows,
                        const FeatureReference* features, int skip_het_cispep, int is_public);

// Space group against the cell angles, cell edges above 250 A, a Z of 0.
// The caller skips a placeholder cell.
void CheckCrystalRecord(const Structure& entry, const CrystalInfo& crystal, FILE* letter,
                        int* counters);

// KEYWDS, DTTEMP and TITLE of PDB input. A record kind the templates lack
// skips its check (with an error-log line).
void CheckHeaderRecords(Structure& entry, FILE* letter);

// The five atom-level reports over every residue of every model.
void WriteAtomLevelReports(Structure& entry, FILE* letter);
