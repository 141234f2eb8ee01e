/*
 * Applies the importer's in-place repairs and derived rows to the CIF tables of one data block.
 * Each public function fetches a category through the file object and edits cells or columns of
 * the ISTable it gets back. It then stores the result with WriteTable under the same block and
 * category name. The anonymous helpers turn cells into std::string, so a missing table, column or
 * row reads as empty text, and live_rows bounds every row loop. The functions keep no state
 * between calls.
 */
#include "input/MmcifTables.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "input/MmcifItems.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"
#include "table/TblIndexObj.h"

namespace {

// The cell as stored; empty for a missing column or row.
std::string raw_cell(const ISTable* table, int column, int row) {
    CifString out;
    // A negative column or a nonzero GetCell status gives empty text rather than whatever partial
    // value out may hold.
    if (table == nullptr || column < 0 || table->GetCell(out, column, row) != 0) return {};
    return std::string(out.View());
}

// get_cif_cell as a std::string: null values and missing cells are empty.
std::string value_cell(const ISTable* table, int column, int row) {
    CifString out;
    get_cif_cell(out, table, column, row);
    return std::string(out.View());
}

// "?" and "." read as empty.
std::string chain_cell(const ISTable* table, int column, int row) {
    std::string text = raw_cell(table, column, row);
    if (text == "?" || text == ".") text.clear();
    return text;
}

// The row count less the deleted rows; every row loop in this file stops here.
int live_rows(const ISTable* table) { return table->NumRows() - table->DeletedCount(); }

}  // namespace

int rename_refine_items(TblFileObj& file, const char* block) {
    static const std::pair<const char*, const char*> kRenames[] = {
        {"solvent_vdw_probe_radii", "ccp4_solvent_vdw_probe_radii"},
        {"solvent_ion_probe_radii", "ccp4_solvent_ion_probe_radii"},
        {"solvent_shrinkage_radii", "ccp4_solvent_shrinkage_radii"},
        {"sovent_shrinkage_radii", "ccp4_solvent_shrinkage_radii"},
    };
    ISTable* refine = file.GetTable(block, "refine");
    if (table_has_no_data(refine)) return 0;
    int renamed = 0;
    // Several aliases map to one target, so the check on the target stops a second rename. With
    // both solvent_shrinkage_radii and sovent_shrinkage_radii present, the first becomes
    // ccp4_solvent_shrinkage_radii and the second then keeps its name.
    for (int c = 0; c < refine->NumColumns(); ++c) {
        const std::string name(refine->ColumnName(c).View());
        for (const auto& [from, to] : kRenames) {
            if (strcasecmp(name.c_str(), from) == 0 && refine->GetColumnIndex(to) < 0) {
                refine->RenameColumn(name.c_str(), to);
                ++renamed;
                // A column is renamed at most once, by the first matching entry.
                break;
            }
        }
    }
    // The table is written back only when some column changed.
    if (renamed > 0) file.WriteTable(refine, block, "refine");
    return renamed;
}

int mark_unpublished_citation(TblFileObj& file, const char* block) {
    ISTable* citation = file.GetTable(block, "citation");
    if (table_has_no_data(citation)) return 0;
    auto value = [&](const char* item) {
        return value_cell(citation, citation->GetColumnIndex(item), 0);
    };
    // A citation with no title is left as it is, and so is one that has any journal detail, even a
    // single year.
    if (value("title").empty()) return 0;
    for (const char* item : {"journal_abbrev", "journal_volume", "page_first", "page_last", "year"})
        if (!value(item).empty()) return 0;
    citation->UpdateCell(CifString("TO BE PUBLISHED"), citation->GetColumnIndex("journal_abbrev"), 0);
    file.WriteTable(citation, block, "citation");
    return 1;
}

int experiment_method_from_text(const char* method) {
    static const std::pair<const char*, int> kPhrases[] = {
        {"X-RAY DIFFRACTION", 2},        {"X-RAY POWDER DIFFRACTION", 2},
        {"NMR", 4},                      {"SOLUTION SCATTERING", 128},
        {"THEORETICAL MODEL", 8},        {"NEUTRON DIFFRACTION", 16},
        {"ELECTRON DIFFRACTION", 32},    {"CRYO-ELECTRON MICROSCOPY", 64},
        {"ELECTRON TOMOGRAPHY", 64},     {"ELECTRON MICROSCOPY", 64},
        {"FIBER DIFFRACTION", 256},
    };
    std::string text = method != nullptr ? method : "";
    // A null or empty method counts as X-ray, the same as a block without exptl.
    if (text.empty()) return 2;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Table order decides among several phrases, not their position in the text. For example,
    // "x-ray diffraction; neutron diffraction" becomes upper case, matches X-RAY DIFFRACTION first
    // and returns 2.
    for (const auto& [phrase, code] : kPhrases)
        if (text.find(phrase) != std::string::npos) return code;
    return 1;
}

int experiment_method_from_exptl(TblFileObj& file, const char* block) {
    if (!file.IsTablePresent(block, "exptl")) return 2;
    const ISTable* exptl = file.GetTable(block, "exptl");
    // Without a method column the index is -1, raw_cell returns empty, and the result is 2.
    const std::string method = raw_cell(exptl, exptl ? exptl->GetColumnIndex("method") : -1, 0);
    return experiment_method_from_text(method.c_str());
}

std::string get_pdb_id(const ISTable* database_2) {
    if (database_2 == nullptr) return {};
    const int idColumn = database_2->GetColumnIndex("database_id");
    const int codeColumn = database_2->GetColumnIndex("database_code");
    for (int row = 0; row < live_rows(database_2); ++row) {
        // The id comparison ignores case. Only the first PDB row counts, even when its code is
        // empty.
        if (strcasecmp(value_cell(database_2, idColumn, row).c_str(), "PDB") == 0)
            return value_cell(database_2, codeColumn, row);
    }
    return {};
}

void add_release_revision(TblFileObj& file, const char* block) {
    ISTable* status = file.GetTable(block, "zeb_database_status");
    if (table_has_no_data(status)) return;
    const int dateColumn = status->GetColumnIndex("date_of_ZEB_release");
    const int codeColumn = status->GetColumnIndex("status_code");
    if (dateColumn < 0 || codeColumn < 0) return;
    const std::string date = value_cell(status, dateColumn, 0);
    // The status code is compared as stored, so only an exact "REL" passes. A null or missing date
    // also stops here.
    if (date.empty() || raw_cell(status, codeColumn, 0) != "REL") return;

    ISTable* revision = file.GetTable(block, "database_PDB_rev");
    // A missing revision category is created with one empty row and registered at once. The later
    // set calls then fill that row.
    if (revision == nullptr) {
        revision = new ISTable("database_PDB_rev");
        for (const char* column : {"num", "date", "date_original", "status", "replaces", "mod_type"})
            revision->AddColumn(column, kColText);
        revision->AddRow();
        file.WriteTable(revision, block, "database_PDB_rev");
    }
    // An existing table without rows gets one, because only row 0 is written.
    if (revision->NumRows() == 0) revision->AddRow();
    const ISTable* database_2 = file.GetTable(block, "database_2");
    // replaces stays empty when database_2 has no data or no PDB row.
    const std::string replaces = table_has_no_data(database_2) ? std::string() : get_pdb_id(database_2);
    auto set = [&](const char* column, const std::string& value) {
        int c = revision->GetColumnIndex(column);
        // Columns absent from an existing table are added as text. Other columns in row 0, such as
        // date_original or status, keep their values.
        if (c < 0) c = revision->AddColumn(column, kColText);
        revision->UpdateCell(CifString(value.c_str()), c, 0);
    };
    set("num", "1");
    set("date", date);
    set("mod_type", "0");
    set("replaces", replaces);
    file.WriteTable(revision, block, "database_PDB_rev");
}

void remap_chain_ids(TblFileObj& file, const char* block) {
    ISTable* asym = file.GetTable(block, "struct_asym");
    ISTable* biol = file.GetTable(block, "struct_biol_gen");
    ISTable* atoms = file.GetTable(block, "atom_site");
    if (table_has_no_data(asym) || table_has_no_data(biol) || table_has_no_data(atoms)) return;

    const int biolAsym = biol->GetColumnIndex("asym_id");
    const int biolNew = local_item_column(biol, "struct_biol_gen", "zeb_new_pdb_asym_id");
    const int biolSymmetry = biol->GetColumnIndex("symmetry");

    // (asym id, PDB chain id) of the polymer asyms, then (new PDB chain id,
    // old PDB chain id) for those the identity operator renames.
    std::vector<std::pair<std::string, std::string>> pairs;
    const int asymId = asym->GetColumnIndex("id");
    const int asymPdb = local_item_column(asym, "struct_asym", "zeb_pdb_id");
    const int asymType = local_item_column(asym, "struct_asym", "zeb_type");
    for (int row = 0; row < live_rows(asym); ++row) {
        const std::string type = raw_cell(asym, asymType, row);
        if (type == "ATOMN" || type == "ATOMP" || type == "NA" || type == "PR")
            pairs.emplace_back(chain_cell(asym, asymId, row), chain_cell(asym, asymPdb, row));
    }
    std::vector<std::pair<std::string, std::string>> renames;
    for (const auto& [asymName, pdbChain] : pairs) {
        for (int row = 0; row < live_rows(biol); ++row) {
            // Only the first identity-operator row for each asym is used, because of the break
            // below.
            if (raw_cell(biol, biolAsym, row) != asymName || raw_cell(biol, biolSymmetry, row) != "1_555")
                continue;
            std::string newChain = chain_cell(biol, biolNew, row);
            // An empty old id would match every empty chain cell.
            if (newChain != pdbChain && !pdbChain.empty()) renames.emplace_back(std::move(newChain), pdbChain);
            break;
        }
    }

    static const std::pair<const char*, std::vector<const char*>> kCategories[] = {
        {"ebi_validate_angle", {"auth_asym_id_1", "auth_asym_id_2", "auth_asym_id_3"}},
        {"ebi_validate_bond", {"auth_asym_id_1", "auth_asym_id_2"}},
        {"ebi_validate_peptide_omega", {"auth_asym_id_1", "auth_asym_id_2"}},
        {"ebi_validate_torsion", {"auth_asym_id"}},
        {"vorn_missing_residue_list", {"pdb_chain_id"}},
        {"struct_ref_seq", {"zeb_chain_id"}},
        {"struct_ref_seq_dif", {"zeb_pdb_chain_id"}},
    };
    if (!renames.empty()) {
        for (const auto& [category, items] : kCategories) {
            ISTable* table = file.GetTable(block, category);
            if (table_has_no_data(table)) continue;
            for (const char* item : items) {
                const int column = local_item_column(table, category, item);
                if (column < 0) continue;
                for (int row = 0; row < live_rows(table); ++row) {
                    const std::string chain = chain_cell(table, column, row);
                    // Each cell is read once and takes the first matching rename. For swapped
                    // chains {(B,A),(A,B)}, a cell "A" becomes "B" and is not turned back into
                    // "A".
                    for (const auto& [newChain, oldChain] : renames) {
                        if (chain == oldChain) {
                            table->UpdateCell(CifString(newChain.c_str()), column, row);
                            break;
                        }
                    }
                }
            }
            // Every category with data is written back, even when none of its cells matched.
            file.WriteTable(table, block, category);
        }
    }

    ISTable* contacts = file.GetTable(block, "ebi_validate_contact");
    if (table_has_no_data(contacts)) return;
    // (new PDB chain id, asym id) of every identity row, as they stand.
    std::vector<std::pair<std::string, std::string>> asymRenames;
    // The raw cells are kept here, so "?" and "." stay as they are, unlike the pairs built above.
    for (int row = 0; row < live_rows(biol); ++row) {
        if (raw_cell(biol, biolSymmetry, row) == "1_555")
            asymRenames.emplace_back(raw_cell(biol, biolNew, row), raw_cell(biol, biolAsym, row));
    }
    // The atom_site rows of the first model by PDB chain, residue name and
    // number; node n is row n, and a search lands on the first row of a key.
    TblIndexObj residues;
    residues.Clear();
    const int authAsym = atoms->GetColumnIndex("auth_asym_id");
    const int authComp = atoms->GetColumnIndex("auth_comp_id");
    const int authSeq = atoms->GetColumnIndex("auth_seq_id");
    const int modelColumn = local_item_column(atoms, "atom_site", "zeb_model");
    const int labelAsym = atoms->GetColumnIndex("label_asym_id");
    for (int row = 0; row < live_rows(atoms); ++row) {
        // Indexing stops at the first row whose model number is above 1. Without a model column,
        // every row is indexed.
        if (modelColumn >= 0 && std::atoi(raw_cell(atoms, modelColumn, row).c_str()) > 1) break;
        // Keys look like "A_ALA_12": chain, residue name and number joined by underscores. Contact
        // keys are built the same way so that they match.
        const std::string key = raw_cell(atoms, authAsym, row) + "_" + raw_cell(atoms, authComp, row) +
                                "_" + raw_cell(atoms, authSeq, row);
        residues.Insert(CifString(key.c_str()));
    }
    for (int row = 0; row < live_rows(contacts); ++row) {
        for (const char* suffix : {"_1", "_2"}) {
            const std::string asymItem = std::string("auth_asym_id") + suffix;
            const int chainColumn = contacts->GetColumnIndex(asymItem.c_str());
            const std::string key =
                raw_cell(contacts, chainColumn, row) + "_" +
                raw_cell(contacts, contacts->GetColumnIndex((std::string("auth_comp_id") + suffix).c_str()), row) +
                "_" +
                raw_cell(contacts, contacts->GetColumnIndex((std::string("auth_seq_id") + suffix).c_str()), row);
            const int node = residues.Search(CifString(key.c_str()));
            // An unmatched residue or a missing chain column leaves that side of the contact
            // unchanged.
            if (node < 0 || chainColumn < 0) continue;
            // The node is an atom_site row number. Its label_asym_id picks the new chain from the
            // identity rows.
            const std::string label = raw_cell(atoms, labelAsym, node);
            for (const auto& [newChain, asymName] : asymRenames) {
                if (label == asymName) {
                    // Each side updates only its own auth_asym_id column. A rewritten _1 id
                    // therefore does not affect the key built for _2.
                    contacts->UpdateCell(CifString(newChain.c_str()), chainColumn, row);
                    break;
                }
            }
        }
    }
    // The contact table is written back even when no side was renamed.
    file.WriteTable(contacts, block, "ebi_validate_contact");
}
