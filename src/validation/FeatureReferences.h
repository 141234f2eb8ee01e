// Residue references of records (PDB input) and of mmCIF feature categories:
// every residue or atom a feature names must exist in the first model.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "validation/ResidueReferences.h"

class ISTable;
class Model;
class RecordList;
class Structure;

// One mmCIF category whose rows name residues: the item giving each row's
// feature type (or, when the category has no such item, the label of every
// row), and per end the items of atom name, chain, residue name, residue
// number and insertion code ("" when there is none).
struct FeatureReference {
    const char* category;
    const char* type_item;
    int end_count;
    const char* ends[3][5];
};

inline constexpr int kFeatureReferenceRows = 6;
extern const FeatureReference feature_references[kFeatureReferenceRows];

// The records of every row of the table (HET and CISPEP rows skipped with
// `skip_het_cispep`, DBREF never checked); one letter line per reference
// that names no residue or atom. Counts nothing. `records` is indexed by
// template index.
void CheckRecordResidues(Model& first_model, std::vector<RecordList>& records, int row_count,
                         const ResidueReferenceRecord* rows, int skip_het_cispep,
                         const Structure& entry, FILE* letter);

// The rows of one category; each missing reference is a letter line and
// one more in `*mismatches`.
void CheckFeatureResidues(Model& first_model, const ISTable& table, const FeatureReference& row,
                          FILE* letter, const Structure& entry, int* mismatches);
