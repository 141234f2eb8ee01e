/*
 * Pairs each local mmCIF item of this system with the public dictionary item that holds the same
 * value, so readers can fall back to the public one when the local name is absent. kTwins is the
 * single table of pairs. item_twins hands it out with its length, local_item_column resolves a
 * column by the asked name and then by the pair's public item, and local_category_table resolves a
 * whole table the same way. Every match is an exact, case-sensitive strcmp, and the first matching
 * row is taken.
 */
#include "input/MmcifItems.h"

#include <cstring>
#include <iterator>

#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

// Each row reads local category, local item, public category, public item. Only the
// zeb_poly_seq_scheme rows name a different category; the others rename an item within one
// category.
constexpr ItemTwin kTwins[] = {
    {"atom_site", "zeb_model", "atom_site", "pdbx_PDB_model_num"},
    {"atom_site", "zeb_ins_code", "atom_site", "pdbx_PDB_ins_code"},
    {"atom_site", "zeb_label_seq_num", "atom_site", "pdbx_label_seq_num"},
    {"atom_site", "zeb_not_in_asym", "atom_site", "pdbx_not_in_asym"},
    {"atom_site", "zeb_PDB_residue_no", "atom_site", "pdbx_PDB_residue_no"},
    {"atom_site", "zeb_PDB_residue_name", "atom_site", "pdbx_PDB_residue_name"},
    {"atom_site", "zeb_PDB_strand_id", "atom_site", "pdbx_PDB_strand_id"},
    {"atom_site", "zeb_PDB_atom_name", "atom_site", "pdbx_PDB_atom_name"},
    {"atom_site", "zeb_auth_seq_id", "atom_site", "pdbx_auth_seq_id"},
    {"atom_site", "zeb_auth_comp_id", "atom_site", "pdbx_auth_comp_id"},
    {"atom_site", "zeb_auth_asym_id", "atom_site", "pdbx_auth_asym_id"},
    {"atom_site", "zeb_auth_atom_name", "atom_site", "pdbx_auth_atom_name"},
    {"struct_asym", "zeb_pdb_id", "struct_asym", "pdbx_PDB_id"},
    {"struct_asym", "zeb_type", "struct_asym", "pdbx_type"},
    {"entity_poly", "zeb_seq_one_letter_code", "entity_poly", "pdbx_seq_one_letter_code"},
    {"entity_poly", "zeb_seq_three_letter_code", "entity_poly", "pdbx_seq_three_letter_code"},
    {"entity_poly", "zeb_chain_id", "entity_poly", "pdbx_strand_id"},
    {"entity_poly", "vorn_seq_align_begin", "entity_poly", "pdbx_seq_align_begin"},
    {"zeb_poly_seq_scheme", "id", "pdbx_poly_seq_scheme", "asym_id"},
    {"zeb_poly_seq_scheme", "entity_id", "pdbx_poly_seq_scheme", "entity_id"},
    {"zeb_poly_seq_scheme", "mon_id", "pdbx_poly_seq_scheme", "mon_id"},
    {"zeb_poly_seq_scheme", "pdb_num", "pdbx_poly_seq_scheme", "pdb_seq_num"},
    {"zeb_poly_seq_scheme", "pdb_id", "pdbx_poly_seq_scheme", "pdb_strand_id"},
    {"struct_biol_gen", "zeb_new_pdb_asym_id", "struct_biol_gen", "pdbx_new_pdb_asym_id"},
    {"struct_ref", "vorn_db_accession", "struct_ref", "pdbx_db_accession"},
    {"struct_ref", "vorn_seq_one_letter_code", "struct_ref", "pdbx_seq_one_letter_code"},
    {"struct_ref", "vorn_align_begin", "struct_ref", "pdbx_align_begin"},
    {"struct_ref_seq", "zeb_chain_id", "struct_ref_seq", "pdbx_strand_id"},
    {"struct_ref_seq_dif", "zeb_pdb_chain_id", "struct_ref_seq_dif", "pdbx_pdb_strand_id"},
    {"struct_conn", "zeb_ptnr1_label_alt_loc", "struct_conn", "pdbx_ptnr1_label_alt_id"},
    {"struct_conn", "zeb_ptnr2_label_alt_loc", "struct_conn", "pdbx_ptnr2_label_alt_id"},
    {"struct_conn", "zeb_ptnr1_label_ins_code", "struct_conn", "pdbx_ptnr1_PDB_ins_code"},
    {"struct_conn", "zeb_ptnr2_label_ins_code", "struct_conn", "pdbx_ptnr2_PDB_ins_code"},
};

}  // namespace

// count may be null. The returned pointer is to static storage, so it stays valid for the whole
// run.
const ItemTwin* item_twins(int* count) {
    if (count != nullptr) *count = static_cast<int>(std::size(kTwins));
    return kTwins;
}

int local_item_column(const ISTable* table, const char* category, const char* item) {
    if (table == nullptr || item == nullptr) return -1;
    const int column = table->GetColumnIndex(item);
    // The asked name is tried first, so a table holding both items reads the local one; a null
    // category turns the fallback off.
    if (column >= 0 || category == nullptr) return column;
    for (const ItemTwin& twin : kTwins) {
        // Both the local category and the local item must match: ("zeb_poly_seq_scheme",
        // "pdb_num") yields the column of pdb_seq_num. The table's own name is never checked.
        if (std::strcmp(twin.category, category) == 0 && std::strcmp(twin.item, item) == 0)
            return table->GetColumnIndex(twin.public_item);
    }
    return -1;
}

ISTable* local_category_table(TblFileObj& file, const char* block, const char* category) {
    if (ISTable* table = file.GetTable(block, category)) return table;
    for (const ItemTwin& twin : kTwins) {
        // Rows whose public category equals the local one are passed over, since looking the same
        // name up again would fail again; "zeb_poly_seq_scheme" falls back to
        // "pdbx_poly_seq_scheme". category goes to strcmp, so it must not be null.
        if (std::strcmp(twin.category, category) == 0 &&
            std::strcmp(twin.public_category, category) != 0)
            return file.GetTable(block, twin.public_category);
    }
    return nullptr;
}
