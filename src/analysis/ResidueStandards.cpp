/*
 * Maps a "<residue><kind>" key such as "ALA3" to a row of residue_standards(), through an ordered
 * index filled once in table order, so the position a search returns is the row number.
 */
#include "analysis/ResidueStandards.h"

#include "core/CifString.h"
#include "table/TblIndexObj.h"

namespace {

// Node positions are insertion numbers, so a node's position is its row.
TblIndexObj& standard_index() {
    static TblIndexObj index;
    return index;
}
bool index_built = false;

std::string row_key(const ResidueStandard& row) { return row.residue + std::to_string(row.monomer_kind); }

}  // namespace

void build_standard_index() {
    // The flag limits the fill to the first call.
    if (index_built) return;
    TblIndexObj& index = standard_index();
    index.Clear();
    for (const ResidueStandard& row : residue_standards()) index.Insert(CifString(row_key(row).c_str()));
    index_built = true;
}

const ResidueStandard* find_residue_standard(const std::string& key) {
    build_standard_index();
    const int position = standard_index().Search(CifString(key.c_str()));
    const auto& rows = residue_standards();
    // A negative or out-of-range position yields null.
    if (position < 0 || position >= static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<size_t>(position)];
}
