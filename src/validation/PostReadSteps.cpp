// The steps between reading an input and reporting on it: every polymer
// chain aligned with its SEQRES, MISRES records for the gaps, and the
// coordinate checks that write "validation.alignment".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CifString.h"
#include "core/ErrorLog.h"
#include "input/FixedColumn.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "table/ISTable.h"
#include "validation/OutputNames.h"

namespace {

// The fixed output name that CheckCoordinates overwrites through write_whole_file at the end of
// each call.
constexpr const char* kAlignmentFile = "validation.alignment";
// C-OXT distances strictly above this limit are reported; a distance of exactly 1.6 passes.
constexpr double kLongestCarboxylBond = 1.6;
// Row length handed to each chain's PrintAlignment for the reference model.
constexpr int kAlignmentRowLength = 15;

// True only for kind_ATOMN and kind_ATOMP chains; BuildMisresRecords skips every other chain kind.
bool is_polymer_kind(int type) {
    return type > 0 && (type == kind_ATOMN || type == kind_ATOMP);
}

// The record list of a kind, null when the templates lack it.
RecordList* records_of_kind(Structure& s, int kind) {
    // Kinds count from 1 while Records is indexed from 0, so kind k reads slot k-1; a kind of 0 or
    // less yields null.
    return kind > 0 ? s.Records(kind - 1) : nullptr;
}

// A terminal carboxyl whose C-OXT bond is too long for one.
void check_terminal_carboxyl(const Structure& s, const Model& model, const Chain& chain,
                             std::string& report) {
    // Only protein chains (kind_ATOMP) are checked, and a chain with no ordered residues is
    // skipped before ResidueAtOrder(count - 1) could be reached with -1.
    if (chain.type != kind_ATOMP || chain.OrderedResidueCount() == 0) return;
    Residue& last = *chain.ResidueAtOrder(chain.OrderedResidueCount() - 1);
    const Atom* c = last.FindAtom("C");
    const Atom* oxt = last.FindAtom("OXT");
    // A last residue missing either C or OXT gives no warning.
    if (c == nullptr || oxt == nullptr) return;
    const double distance = Atom::Distance(*c, *oxt);
    if (distance <= kLongestCarboxylBond) return;
    report += "WARNING: Distance of C-OXT bond for residue ";
    // The model number is added only for multi-model entries; the single-model line omits it.
    if (s.ModelCount() > 1) {
        report +=
            format_text("(%s %d %s (Model %d)) is %.2f\n\n", last.GetName(), last.GetAuthNumber(),
                        chain.auth_asym_id.c_str(), model.model_number, distance);
    } else {
        report += format_text("(%s %d %s) is %.2f\n\n", last.GetName(), last.GetAuthNumber(),
                              chain.auth_asym_id.c_str(), distance);
    }
}

// Linear scan using IsSameAs; CheckCoordinates calls it once per chain to decide whether
// distinct_model already holds an equal chain.
bool has_same_chain(const Model& model, const Chain& chain) {
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        if (model.ChainAtOrder(i)->IsSameAs(chain)) return true;
    }
    return false;
}

// The biological-unit rows, without the empty slots the list may end in.
std::vector<BiolGenRecord*> biological_unit_rows(Structure& s) {
    // Null entries in biol_gen are dropped, so a row's index here is its position among the
    // non-empty rows only.
    std::vector<BiolGenRecord*> rows;
    for (auto& row : s.biol_gen) {
        if (row) rows.push_back(row.get());
    }
    return rows;
}

// Chains of the identity rows take their new identifiers; the last model's
// renamings fill the structure's rename table.
void rename_biological_unit_chains(Structure& s, Model& model, bool last_model,
                                   const std::vector<BiolGenRecord*>& rows) {
    // Taken flags are cleared for every model, so each model's chains can claim the same rows
    // again.
    for (BiolGenRecord* row : rows) row->taken = 0;
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        Chain& chain = *model.ChainAtOrder(i);
        size_t found = rows.size();
        // Finds the first untaken identity row ("1_555") whose old_chain_id equals the chain's
        // label; the loop ends as soon as found is set. A chain with no such row keeps its
        // identifiers.
        for (size_t r = 0; r < rows.size() && found == rows.size(); ++r) {
            const BiolGenRecord& row = *rows[r];
            if (row.taken == 0 && row.symmetry_code == "1_555" &&
                row.old_chain_id == chain.label_asym_id)
                found = r;
        }
        if (found == rows.size()) continue;
        BiolGenRecord& row = *rows[found];
        // Order numbers count from 1 over the non-empty rows, e.g. a match at index 2 gives
        // order_number 3.
        chain.order_number = static_cast<int>(found) + 1;
        chain.first_position = row.order_value;
        chain.copy_group = row.unit_number;
        chain.label_asym_id = row.new_chain_id;
        // The author chain id is replaced only when new_chain_ids is nonzero; the label id is
        // always replaced.
        if (s.new_chain_ids != 0) chain.auth_asym_id = row.new_auth_chain_id;
        chain.extra_chain_id = row.blank_chain_flag;
        // Renames are recorded, and rows rewritten, only on the last model. The rewrite of
        // old_chain_id persists across models while the taken flags do not, so doing it earlier
        // would stop the later models' chains from matching.
        if (last_model) {
            s.chain_renames.push_back({row.old_chain_id, row.new_chain_id});
            // Later rows of the same chain now name it by its new identifier.
            const std::string old_id = row.old_chain_id;
            for (BiolGenRecord* other : rows) {
                if (other->taken == 0 && other->old_chain_id == old_id) {
                    other->old_chain_id = row.new_chain_id;
                    other->taken = 1;
                }
            }
        }
        // Marks the row so no later chain of this model can claim it.
        row.taken = 1;
    }
}

// Fills in a Z the input left at 0: the crystal record, the CRYST1 record,
// or the first row of the CIF "cell" table.
void store_z_value(Structure& s, int z) {
    // The crystal record is always updated. A non-empty CRYST1 list then takes the value in field
    // 8 and the CIF table is left alone.
    s.crystal->z = z;
    RecordList* cryst1 = records_of_kind(s, kind_CRYST1);
    if (cryst1 != nullptr && cryst1->First() != nullptr) {
        record_set_field_int(cryst1->First(), z, 8);
        return;
    }
    if (!s.cif_file) return;
    ISTable* cell = s.cif_file->GetTable(s.entry_id.c_str(), "cell");
    // Only row 0 of the "cell" table is changed. A missing table, an empty table, a deleted first
    // row or a missing Z_PDB column leaves the CIF untouched.
    if (cell == nullptr || cell->NumRows() == 0 || cell->IsRowDeleted(0)) return;
    const int column = cell->GetColumnIndex("Z_PDB");
    if (column < 0) return;
    cell->UpdateCell(CifString(std::to_string(z).c_str()), column, 0);
    // The table is the file object's own; a file open for update also
    // marks it for writing back.
    if (s.cif_file->GetMode() == 3) s.cif_file->WriteTable(cell, s.entry_id.c_str(), "cell");
}

// Z against the polymer chains of one entity times the symmetry operators.
void check_z_value(Structure& s) {
    // Skips entries without a crystal record, with a placeholder cell, or with no models.
    if (!s.crystal || s.crystal->placeholder != 0 || s.models.empty()) return;
    const Model& reference = *s.models[static_cast<size_t>(s.reference_model)];
    // Expected Z is the reference model's largest polymer-chain count for one entity times the
    // operator count, e.g. 2 chains × 4 operators = 8.
    const int expected = reference.max_polymer_chains_per_entity * s.crystal->OperatorCount();
    if (expected == 0) return;
    const int stated = s.crystal->z;
    // With that example, a stated Z of 0 is filled in as 8, a stated 4 adds "Z value is 4. It
    // should be 8.", and a stated 8 adds nothing.
    if (stated == 0) {
        store_z_value(s, expected);
    } else if (stated != expected) {
        s.reading_report += format_text("\n%s: Error: Z value is %d. It should be %d.\n\n",
                                        s.name.c_str(), stated, expected);
    }
}

}  // namespace

// Assigns each chain of every model its SEQRES sequence. Taken flags stop two chains of one model
// with the same label and type from sharing a sequence, and they are reset per model so every
// model matches again from the start.
void Structure::AlignAllChains() {
    std::vector<char> taken(seqres.size());
    for (auto& model : models) {
        std::fill(taken.begin(), taken.end(), 0);
        for (int i = 0; i < model->OrderedChainCount(); ++i) {
            Chain& chain = *model->ChainAtOrder(i);
            // Positions count from 1 in chain order; rename_biological_unit_chains may later
            // overwrite this and copy_group.
            chain.first_position = i + 1;
            chain.copy_group = 1;
            const Sequence* sequence = nullptr;
            for (size_t k = 0; k < seqres.size() && sequence == nullptr; ++k) {
                if (taken[k] == 0 && seqres[k]->chain_id == chain.label_asym_id &&
                    seqres[k]->type == chain.type) {
                    taken[k] = 1;
                    sequence = seqres[k].get();
                }
            }
            // A chain with no matching untaken sequence is aligned against null.
            chain.AlignSequence(sequence, nullptr);
        }
    }
}

// Builds MISRES rows only when the list exists and is still empty, so any MISRES records already
// present are kept unchanged. One record is added per residue key that has no residue and is not
// marked skip.
void Structure::BuildMisresRecords() {
    RecordList* misres = records_of_kind(*this, kind_MISRES);
    if (models.empty() || misres == nullptr || misres->First() != nullptr) return;
    // record_tokens is indexed from 0, like Records, hence kind_MISRES - 1.
    const RecordToken& token = record_tokens[kind_MISRES - 1];
    for (auto& model : models) {
        for (int i = 0; i < model->OrderedChainCount(); ++i) {
            const Chain& chain = *model->ChainAtOrder(i);
            if (!is_polymer_kind(chain.type)) continue;
            for (int j = 0; j < chain.KeyCount(); ++j) {
                const ResidueKey& key = *chain.GetResidueKey(j);
                if (key.skip != 0 || key.residue != nullptr) continue;
                TextRecord* record = misres->Append(token);
                // Field 1 is the key's 1-based position in the chain, e.g. key index 4 gives 5.
                record_set_field_int(record, j + 1, 1);
                // The model number goes in field 2 only when there are several models.
                if (ModelCount() > 1) record_set_field_int(record, model->model_number, 2);
                record_set_field(record, chain.auth_asym_id.c_str(), 3);
                record_set_field(record, key.seqres_name.c_str(), 4);
                record_set_field(record, key.auth_number.c_str(), 5);
            }
        }
    }
}

// Runs in a fixed order: collect distinct chains and check carboxyls, assign entities, check and
// print sequences for the reference model, rename biological-unit chains and copy entities into
// every model, check Z, then write the report file.
void Structure::CheckCoordinates() {
    if (models.empty()) return;
    std::string report;
    reference_model = 0;
    // A fresh distinct_model on each call, so chains from an earlier call never count as already
    // seen.
    distinct_model = std::make_unique<Model>();

    for (size_t m = 0; m < models.size(); ++m) {
        const Model& model = *models[m];
        for (int i = 0; i < model.OrderedChainCount(); ++i) {
            const Chain& chain = *model.ChainAtOrder(i);
            if (!has_same_chain(*distinct_model, chain)) {
                distinct_model->AddChainCopy(chain);
                // reference_model ends as the last model that added a new chain, e.g. if models 0
                // and 1 are identical and model 2 adds a chain, the reference is 2.
                reference_model = static_cast<int>(m);
            }
            // The carboxyl check runs on every chain of every model, including chains that repeat
            // an earlier model.
            check_terminal_carboxyl(*this, model, chain, report);
        }
    }
    // Entities are assigned once on the distinct chains and copied to each model at the end of the
    // renaming loop.
    distinct_model->AssignEntities();

    Model& reference = *models[static_cast<size_t>(reference_model)];
    // A flag shared by pointer across all the CheckSequence calls, together with the two error
    // counters they add to.
    int header_pending = 1;
    int small_mismatches = 0;
    for (int i = 0; i < reference.OrderedChainCount(); ++i) {
        small_mismatches += reference.ChainAtOrder(i)->CheckSequence(
            report, &header_pending, &error_counters[kCountSequenceMismatch],
            &error_counters[kCountSequenceLink]);
    }
    // Any nonzero total from CheckSequence adds the explanatory paragraph once, after all the
    // chains.
    if (small_mismatches != 0) {
        report +=
            "\nThere were mismatches between the deposited sequence and sequence\n"
            "in coordinates involving alanines and/or glycines. The residue\n"
            "names have been changed to match the deposited sequence and/or\n"
            "the sequence database unless engineered mutation were specified\n"
            "in the deposition. The missing side chain atoms are listed in\n"
            "remark 470.\n\n";
    }
    for (int i = 0; i < reference.OrderedChainCount(); ++i) {
        reference.ChainAtOrder(i)->PrintAlignment(report, kAlignmentRowLength);
    }

    const std::vector<BiolGenRecord*> rows = biological_unit_rows(*this);
    // Serials count from 1 over non-empty rows only.
    for (size_t r = 0; r < rows.size(); ++r) rows[r]->serial = static_cast<int>(r) + 1;
    // Emptied so that only this call's last-model renames remain, and reserved because at most one
    // rename is added per row.
    chain_renames.clear();
    chain_renames.reserve(rows.size());
    for (size_t m = 0; m < models.size(); ++m) {
        if (!rows.empty())
            rename_biological_unit_chains(*this, *models[m], m + 1 == models.size(), rows);
        // Entities are copied after renaming, for every model, whether or not any rows exist.
        models[m]->CopyEntities(*distinct_model);
    }

    // Runs after the models are renamed, using the reference_model chosen above.
    check_z_value(*this);
    alignment_report = std::move(report);
    alignment_report += '\n';
    // The report, ending with one extra newline, replaces the file each time.
    write_whole_file(kAlignmentFile, alignment_report);
}
