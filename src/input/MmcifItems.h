// Local mmCIF items and their public twins.
//
// This system's own files carry local items (_atom_site.zeb_model,
// _zeb_poly_seq_scheme.pdb_num, ...); public files carry the dictionary's
// items for the same values (_atom_site.pdbx_PDB_model_num,
// _pdbx_poly_seq_scheme.pdb_seq_num). With -exchange the alias translation
// renames the public items; without it the readers take the public twin
// whenever the local item is absent, so both runs read the same values.
#pragma once

class ISTable;
class TblFileObj;

struct ItemTwin {
    const char* category;      // local category name
    const char* item;          // local item
    const char* public_category;
    const char* public_item;
};

// Every pair the readers use, for the tests that hold them against the
// dictionary's alias rows.
const ItemTwin* item_twins(int* count);

// The column of the local item in a table of that local category (also
// when the table is its public twin), else of the item's public twin; a
// negative value when neither is there.
int local_item_column(const ISTable* table, const char* category, const char* item);

// The table of a local category in the block, else of its public twin
// category; null when neither is present.
ISTable* local_category_table(TblFileObj& file, const char* block, const char* category);
