/*
 * Holds the residue-reference table and fills each row's template index by looking its record name
 * up among the loaded record templates. Every row starts at -1, so
 * complete_residue_reference_table has to run after the templates are loaded and before any check
 * reads an index.
 */
#include "validation/ResidueReferences.h"

#include "refdata/RecordToken.h"

// Each row gives name, template index, end count, group, then one group of five field numbers per
// end; HET, for example, has one end whose atom field is 0 because that record names no atom.
ResidueReferenceRecord residue_reference_records[kResidueReferenceRows] = {
    {"CISPEP", -1, 2, 2, {{0, 3, 2, 4, 5}, {0, 7, 6, 8, 9}}},
    {"DBREF", -1, 2, 3, {{0, 2, 0, 3, 4}, {0, 2, 0, 5, 6}}},
    {"HELIX", -1, 2, 1, {{0, 4, 3, 5, 6}, {0, 8, 7, 9, 10}}},
    {"HET", -1, 1, 2, {{0, 2, 1, 3, 4}}},
    {"HYDBND", -1, 3, 3, {{1, 4, 3, 5, 6}, {7, 9, 0, 10, 11}, {12, 15, 14, 16, 17}}},
    {"LINK", -1, 2, 2, {{1, 4, 3, 5, 6}, {7, 10, 9, 11, 12}}},
    {"MODRES", -1, 1, 3, {{0, 3, 2, 4, 5}}},
    {"SHEET", -1, 4, 1, {{0, 5, 4, 6, 7}, {0, 9, 8, 10, 11}, {13, 15, 14, 16, 17}, {18, 20, 19, 21, 22}}},
    {"SITE", -1, 4, 3, {{0, 5, 4, 6, 7}, {0, 9, 8, 10, 11}, {0, 13, 12, 14, 15}, {0, 17, 16, 18, 19}}},
    {"SLTBRG", -1, 2, 3, {{1, 4, 3, 5, 6}, {7, 10, 9, 11, 12}}},
    {"SSBOND", -1, 2, 1, {{0, 3, 2, 4, 5}, {0, 7, 6, 8, 9}}},
    {"TURN", -1, 2, 1, {{0, 4, 3, 5, 6}, {0, 8, 7, 9, 10}}},
};

void complete_residue_reference_table() {
    for (ResidueReferenceRecord& row : residue_reference_records)
        row.template_index = get_token_index(row.record_name);
}
