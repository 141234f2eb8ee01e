// Source organism of the polymer entities, PDB chain identifiers and the
// sequence-reference categories of mmCIF input.
#include <strings.h>

#include <set>
#include <string>

#include "model/Chain.h"
#include "model/Model.h"
#include "refdata/RecordToken.h"
#include "table/ISTable.h"
#include "validation/MmcifCheckSteps.h"

namespace mmcif_checks {

namespace {

// Applied to entity ids: empty, "?" and "." do not count, so such rows take no part in the
// duplicate check.
bool is_set_id(const std::string& v) { return !v.empty() && v != "?" && v != "."; }

// A source name counts as missing when blank, a null marker, or "na" in any of three spellings.
bool missing_source_name(const std::string& v) {
    return v.empty() || v == "." || v == "?" || v == "na" || v == "Na" || v == "NA";
}

// Maps an entity src_method to its source category and the name items that must be filled.
// item_count says how many entries of items are used, so the nullptr slots are never read.
struct SourceKind {
    const char* method;
    const char* category;
    const char* items[2];
    int item_count;
};

const SourceKind kSources[] = {
    {"MAN", "entity_src_gen", {"zeb_gene_src_scientific_name", "zeb_host_org_scientific_name"}, 2},
    {"NAT", "entity_src_nat", {"zeb_organism_scientific", nullptr}, 1},
    {"SYN", "vorn_entity_src_syn", {"details", nullptr}, 1},
};

// chain_column names the column holding the PDB chain id, and counter is charged for each finding
// alongside the general chain or id counter.
struct ReferenceKind {
    const char* category;
    const char* chain_column;
    ErrorCounter counter;
};

void check_reference_rows(Context& c, const ReferenceKind& kind) {
    ISTable* t = c.Present(kind.category);
    if (t == nullptr) return;
    const std::string name = kind.category;
    const std::string no_chain = "WARNING: No PDB Chain ID(s) in " + name + " category\n\n";
    // Either missing column gives one uncounted warning and ends the check before any row is read.
    if (t->GetColumnIndex(kind.chain_column) < 0) {
        c.Write(no_chain);
        return;
    }
    if (t->GetColumnIndex("zeb_pdb_id_code") < 0) {
        c.Write("WARNING: No PDB ID in " + name + " category\n\n");
        return;
    }
    ISTable* gen = c.Present("struct_biol_gen");
    const int gen_rows = live_rows(gen);
    for (int row = 0; row < live_rows(t); ++row) {
        const std::string chain = cif_cell(t, kind.chain_column, row);
        const std::string pdb_id = cif_cell(t, "zeb_pdb_id_code", row);
        if (chain.empty()) {
            ++c.Count(kind.counter);
            ++c.Count(kCountPdbChainId);
            c.Write(no_chain);
        } else if (gen != nullptr && gen_rows > 0) {
            bool known = false;
            for (int g = 0; g < gen_rows && !known; ++g) {
                std::string new_chain;
                known = stored_cell(gen, "zeb_new_pdb_asym_id", g, new_chain) && new_chain == chain;
            }
            if (!known) {
                ++c.Count(kind.counter);
                ++c.Count(kCountPdbChainId);
                c.Write("ERROR: PDB Chain ID(s) mismatch in " + name + " category\n\n");
            }
        }
        // Compared without case against the id that CheckPdbIds stored, so that step must run
        // earlier. One row can produce both a chain finding and an id finding.
        if (!equal_no_case(pdb_id, c.pdb_id)) {
            ++c.Count(kind.counter);
            ++c.Count(kCountPdbId);
            c.Write("WARNING: PDB ID '" + pdb_id + "' in " + name + " category is different '" + c.pdb_id +
                    "' from database_2 category\n\n");
        }
    }
}

}  // namespace

void CheckMultipleSources(Context& c) {
    // Entity ids are collected across all three source categories, so an id in two rows, within
    // one category or across two, is an error. Each further occurrence writes one line.
    std::set<std::string> seen;
    for (const char* category : {"entity_src_gen", "entity_src_nat", "vorn_entity_src_syn"}) {
        ISTable* t = c.Present(category);
        if (t == nullptr) continue;
        for (int row = 0; row < live_rows(t); ++row) {
            std::string id;
            stored_cell(t, "entity_id", row, id);
            if (!is_set_id(id)) continue;
            if (!seen.insert(id).second) {
                c.Write("ERROR: entity '" + id + "' had multiple source information\n\n");
                ++c.Count(kCountMultipleSource);
            }
        }
    }
}

void CheckEntitySources(Context& c) {
    ISTable* entity = c.Present("entity");
    ISTable* asym = c.Present("struct_asym");
    if (entity == nullptr || asym == nullptr) return;
    for (int row = 0; row < live_rows(entity); ++row) {
        if (!equal_no_case(cif_cell(entity, "type", row), "POLYMER")) continue;
        const std::string id = cif_cell(entity, "id", row);
        // Only polymer entities whose first struct_asym row, found by exact entity_id text, has
        // zeb_type PR or ATOMP are checked. Entities with no struct_asym row are skipped.
        int first = -1;
        for (int a = 0; a < live_rows(asym) && first < 0; ++a)
            if (cif_cell(asym, "entity_id", a) == id) first = a;
        if (first < 0) continue;
        const std::string type = cif_cell(asym, "zeb_type", first);
        if (!equal_no_case(type, "PR") && !equal_no_case(type, "ATOMP")) continue;

        const std::string method = cif_cell(entity, "src_method", row);
        const SourceKind* kind = nullptr;
        for (const SourceKind& k : kSources)
            if (equal_no_case(method, k.method)) kind = &k;
        // An src_method outside MAN, NAT and SYN, compared without case, is not checked.
        if (kind == nullptr) continue;
        const std::string category = kind->category;
        ISTable* source = c.Present(kind->category);
        if (source == nullptr) {
            c.Write("WARNING: No " + category + " category for entity " + id + "\n\n");
            ++c.Count(kCountSourceInformation);
            continue;
        }
        int found = -1;
        // The source row is found by entity_id compared without case, and only the first matching
        // row is checked.
        for (int s = 0; s < live_rows(source) && found < 0; ++s)
            if (equal_no_case(cif_cell(source, "entity_id", s), id)) found = s;
        if (found < 0) {
            c.Write("WARNING: missing " + category + " information for entity " + id + "\n\n");
            ++c.Count(kCountSourceInformation);
            continue;
        }
        // Each empty or "na" name item is its own finding, so an MAN entity lacking both names is
        // counted twice.
        for (int i = 0; i < kind->item_count; ++i) {
            std::string value;
            stored_cell(source, kind->items[i], found, value);
            if (!missing_source_name(value)) continue;
            ++c.Count(kCountSourceInformation);
            c.Write("WARNING: missing " + category + "." + kind->items[i] + " for entity " + id + "\n\n");
        }
    }
}

void CheckNewChainIds(Context& c) {
    ISTable* gen = c.Present("struct_biol_gen");
    if (gen == nullptr || c.entry.models.empty()) return;
    if (gen->GetColumnIndex("asym_id") < 0 || gen->GetColumnIndex("zeb_new_pdb_asym_id") < 0) return;
    // Only the chains of the first model are compared.
    Model& model = *c.entry.models.front();
    for (int row = 0; row < live_rows(gen); ++row) {
        const std::string asym = cif_cell(gen, "asym_id", row);
        const std::string new_chain = cif_cell(gen, "zeb_new_pdb_asym_id", row);
        for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
            if (asym != chain->label_asym_id) continue;
            // A chain is reported when its label_asym_id equals the row's asym_id, it is of kind
            // ATOMP or ATOMN, and the row's zeb_new_pdb_asym_id is empty. Every matching chain
            // writes its own warning.
            if (chain->type != kind_ATOMP && chain->type != kind_ATOMN) continue;
            if (!new_chain.empty()) continue;
            ++c.Count(kCountPdbChainId);
            c.Write("WARNING: NO PDB Chain ID for macromolecule(s)\n\n");
        }
    }
}

void CheckStructRefNames(Context& c) {
    ISTable* t = c.Present("struct_ref");
    if (t == nullptr || t->GetColumnIndex("db_name") < 0) return;
    for (int row = 0; row < live_rows(t); ++row) {
        const std::string name = cif_cell(t, "db_name", row);
        bool accepted = false;
        // Five database names are accepted, compared without case; any other, empty included, is
        // reported and counted.
        for (const char* known : {"PIR", "SWS", "GB", "PRF", "EMBL"}) accepted = accepted || equal_no_case(name, known);
        if (accepted) continue;
        c.Write("WARNING: db_name=" + name + " in struct_ref category\n\n");
        ++c.Count(kCountDbref);
    }
}

void CheckStructRefSeq(Context& c) {
    // Both sequence-reference categories go through check_reference_rows and differ only in the
    // chain column and the counter charged.
    check_reference_rows(c, {"struct_ref_seq", "zeb_chain_id", kCountDbref});
}

void CheckStructRefSeqDif(Context& c) {
    check_reference_rows(c, {"struct_ref_seq_dif", "zeb_pdb_chain_id", kCountSeqadv});
}

void CheckRelatedEntries(Context& c) {
    ISTable* t = c.Present("vorn_database_related");
    if (t == nullptr) return;
    for (int row = 0; row < live_rows(t); ++row) {
        const std::string id = cif_cell(t, "db_id", row);
        // Only rows that name a related entry id but leave db_name empty are reported.
        if (id.empty() || !cif_cell(t, "db_name", row).empty()) continue;
        c.Write("WARNING: No DB_NAME for related entry " + id + " in vorn_database_related category\n\n");
        ++c.Count(kCountRelatedEntries);
    }
}

void CheckMissingResidueChains(Context& c) {
    ISTable* t = c.Present("vorn_missing_residue_list");
    if (t == nullptr) return;
    const char* message = "WARNING: No PDB Chain ID(s) in vorn_missing_residue_list category\n\n";
    // Without the column, one warning covers the whole category; otherwise each row with an empty
    // chain id gets its own warning and count.
    if (t->GetColumnIndex("pdb_chain_id") < 0) {
        c.Write(message);
        ++c.Count(kCountPdbChainId);
        return;
    }
    for (int row = 0; row < live_rows(t); ++row) {
        if (!cif_cell(t, "pdb_chain_id", row).empty()) continue;
        c.Write(message);
        ++c.Count(kCountPdbChainId);
    }
}

}  // namespace mmcif_checks
