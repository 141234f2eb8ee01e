// Biological-unit rows from struct_biol_gen or STBIOL records, and the
// renaming that gives every chain and every symmetry copy a new chain
// identifier and rewrites the SEQIFO records.
//
// The list searches that the renaming repeats per chain are done through
// hash indexes built once per step, so an entry of thousands of chains is
// renamed in time linear in its chains and rows.
#include "analysis/BiolUnits.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

#include "cif/CifFileObj.h"
#include "input/MmcifItems.h"
#include "model/Model.h"
#include "model/RecordStore.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// The code of a row that is the chain itself rather than a symmetry copy; ExpandSymmetryCopies
// writes it back onto a row once that row's copy has been added.
constexpr const char* kIdentityCode = "1_555";

// Decimal text as strtol with base 10 reads it: 0 without digits.
int read_int(const char* text) {
    // strtol stops at the first character outside the number, so "3_555" gives 3, which is how
    // ExpandSymmetryCopies takes the operator number from the front of a symmetry code.
    return text != nullptr ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

bool is_identity(const BiolGenRecord& record) {
    return record.symmetry_code == kIdentityCode;
}

bool is_copy(const BiolGenRecord* record) {
    return record != nullptr && !is_identity(*record);
}

const char* field_text(const TextRecord* record, int field) {
    const char* text = record_get_field(record, field);
    return text != nullptr ? text : "";
}

// An empty string counts as blank, so a missing order field and one holding only spaces both mark
// the order as missing.
bool blank_text(const char* text) {
    for (; *text != '\0'; ++text) {
        if (std::isspace(static_cast<unsigned char>(*text)) == 0) return false;
    }
    return true;
}

// Record kinds are 1-based while Records takes a 0-based index; a kind of 0 or less gives nullptr.
RecordList* records_of_kind(Structure& s, int kind) {
    return kind > 0 ? s.Records(kind - 1) : nullptr;
}

// The copy rows of each old chain identifier, in list order.
std::unordered_map<std::string, std::vector<int>> copies_by_old_chain(const BiolGenList& list) {
    // One pass from the front leaves each vector in ascending row order, so a chain's copies come
    // from one hash lookup instead of a scan of the list; null rows and identity rows are left
    // out.
    std::unordered_map<std::string, std::vector<int>> copies;
    for (size_t i = 0; i < list.size(); ++i) {
        if (is_copy(list[i].get())) copies[list[i]->old_chain_id].push_back(static_cast<int>(i));
    }
    return copies;
}

std::unique_ptr<BiolGenRecord> copy_row(const BiolGenRecord& row, const std::string& new_chain_id) {
    auto out = std::make_unique<BiolGenRecord>(row);
    out->new_chain_id = new_chain_id;
    out->taken = 0;
    return out;
}

Model* reference_model_of(Structure& s) {
    if (s.models.empty()) return nullptr;
    // An out-of-range reference index falls back to the first model: with three models, -1 and 5
    // both give models[0].
    const size_t index = s.reference_model >= 0 && s.reference_model < s.ModelCount()
                             ? static_cast<size_t>(s.reference_model)
                             : 0;
    return s.models[index].get();
}

}  // namespace

// --- the identifier sequence

std::string ChainIdSequence::At(long index) {
    // Bijective base 26, the lowest digit first: 0 "A", 25 "Z", 26 "AA",
    // 27 "BA", 701 "ZZ", 702 "AAA".
    std::string id;
    // rest holds index + 1 so that each digit runs 1..26, and one is taken off before both the
    // remainder and the division; for 27, rest 28 gives 'B' and leaves 1, which gives 'A': "BA".
    for (long rest = index + 1; rest > 0; rest = (rest - 1) / 26)
        id.push_back(static_cast<char>('A' + (rest - 1) % 26));
    return id;
}

void ChainIdSequence::Advance() {
    current_ = At(++index_);
}

// --- list searches

int next_identity_record(int count, const BiolGenList& records, int start) {
    // count is clamped to the list size, and a start of -1 or lower scans from row 0.
    const int end = std::min(count, static_cast<int>(records.size()));
    for (int i = std::max(start + 1, 0); i < end; ++i) {
        if (records[static_cast<size_t>(i)] && is_identity(*records[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

int next_symmetry_copy(int count, const BiolGenList& records, int model, int start) {
    const int end = std::min(count, static_cast<int>(records.size()));
    if (model < 0 || model >= end || !records[static_cast<size_t>(model)]) return -1;
    const std::string& old_id = records[static_cast<size_t>(model)]->old_chain_id;
    for (int i = std::max(start + 1, 0); i < end; ++i) {
        const BiolGenRecord* r = records[static_cast<size_t>(i)].get();
        if (is_copy(r) && r->old_chain_id == old_id) return i;
    }
    return -1;
}

int next_copy_of_chain(int count, const BiolGenList& records, int start, const std::string& chain_id) {
    const int end = std::min(count, static_cast<int>(records.size()));
    int first = -1;
    // This pass starts at row 0 whatever start is, and it takes a row of any kind; if that row is
    // a copy, its old identifier still names the source chain, so that chain's copies are
    // returned.
    for (int i = 0; i < end && first < 0; ++i) {
        if (records[static_cast<size_t>(i)] && records[static_cast<size_t>(i)]->new_chain_id == chain_id) first = i;
    }
    if (first < 0) return -1;
    const std::string& old_id = records[static_cast<size_t>(first)]->old_chain_id;
    for (int i = std::max(start + 1, 0); i < end; ++i) {
        const BiolGenRecord* r = records[static_cast<size_t>(i)].get();
        if (is_copy(r) && r->old_chain_id == old_id) return i;
    }
    return -1;
}

// --- readers

void ValidationEntry::ReadBiolGenFromCif() {
    // The records are cleared before any early return, so the STBIOL list is empty after this call
    // whatever is read.
    if (RecordList* stbiol = records_of_kind(*this, kind_STBIOL)) stbiol->Clear();
    if (!cif_file) return;
    const char* block = entry_id.c_str();
    ISTable* gen = cif_file->GetTable(block, "struct_biol_gen");
    // biol_gen is cleared only below, so an entry without struct_biol_gen data keeps its current
    // rows.
    if (table_has_no_data(gen)) return;

    // The local item, or its public twin in a public file.
    const int new_auth_column = local_item_column(gen, "struct_biol_gen", "zeb_new_pdb_asym_id");
    // Without the column, new_chain_ids is set to 0, and the index test below never matches
    // because no column index is negative.
    if (new_auth_column < 0) new_chain_ids = 0;

    biol_gen.clear();
    const int rows = gen->NumRows() - gen->DeletedCount();
    biol_gen.reserve(static_cast<size_t>(rows));
    CifString cell;
    for (int row = 0; row < rows; ++row) {
        auto record = std::make_unique<BiolGenRecord>();
        // These seed values stay for any cell that is missing, "?" or ".", the CIF markers of
        // unknown and inapplicable values.
        record->serial = row;
        record->order_value = row;
        record->unit_number = 1;
        for (int column = 0; column < gen->NumColumns(); ++column) {
            cell.Clear();
            if (gen->GetCell(cell, column, row) < 0) continue;
            const std::string value(cell.View());
            if (value.empty() || value == "?" || value == ".") continue;
            const std::string_view item = gen->ColumnName(column).View();
            if (item == "biol_id") {
                record->unit_number = read_int(value.c_str());
            } else if (item == "asym_id") {
                record->old_chain_id = value;
            } else if (item == "zeb_new_asym_id") {
                record->new_chain_id = value;
            } else if (column == new_auth_column) {
                record->new_auth_chain_id = value;
            } else if (item == "symmetry") {
                record->symmetry_code = value;
            } else if (item == "vorn_pdb_order") {
                record->order_value = read_int(value.c_str());
            }
        }
        biol_gen.push_back(std::move(record));
    }

    ISTable* asym = cif_file->GetTable(block, "struct_asym");
    if (table_has_no_data(asym)) return;
    const int id_column = asym->GetColumnIndex("id");
    const int flag_column = asym->GetColumnIndex("vorn_blank_PDB_chainid_flag");
    if (id_column < 0 || flag_column < 0) return;
    // The first struct_asym row of each id.
    std::unordered_map<std::string, int> first_row;
    const int asym_rows = asym->NumRows() - asym->DeletedCount();
    for (int row = 0; row < asym_rows; ++row) {
        cell.Clear();
        if (asym->GetCell(cell, id_column, row) < 0) continue;
        // emplace leaves a key that is already present alone, so a repeated id keeps its first
        // row.
        first_row.emplace(std::string(cell.View()), row);
    }
    for (auto& record : biol_gen) {
        if (!is_identity(*record)) continue;
        const auto found = first_row.find(record->old_chain_id);
        if (found == first_row.end()) continue;
        cell.Clear();
        if (asym->GetCell(cell, flag_column, found->second) < 0) continue;
        const std::string flag(cell.View());
        // Only a single Y or N, in either case, is copied, and only onto identity rows; any other
        // value leaves the flag as it was.
        if (flag == "Y" || flag == "N" || flag == "y" || flag == "n") record->blank_chain_flag = flag;
    }
}

void ValidationEntry::ReadBiolGenFromTokens() {
    RecordList* stbiol = records_of_kind(*this, kind_STBIOL);
    // Without STBIOL records biol_gen is left as it is; otherwise it is rebuilt from them and the
    // records are cleared, so afterwards the rows live only in biol_gen.
    if (stbiol == nullptr || stbiol->First() == nullptr) return;

    biol_gen.clear();
    bool order_missing = false;
    bool has_copy = false;
    for (const TextRecord* r = stbiol->First(); r != nullptr; r = r->next) {
        auto record = std::make_unique<BiolGenRecord>();
        record->serial = read_int(field_text(r, 1));
        const char* order = field_text(r, 15);
        // One blank order field is enough to renumber every matched row below, not only the blank
        // one.
        if (blank_text(order))
            order_missing = true;
        else
            record->order_value = read_int(order);
        record->unit_number = read_int(field_text(r, 2));
        record->old_chain_id = field_text(r, 3);
        record->new_chain_id = field_text(r, 12);
        record->new_auth_chain_id = field_text(r, 13);
        record->blank_chain_flag = field_text(r, 16);
        record->symmetry_code = field_text(r, 4);
        record->taken = 0;
        if (!is_identity(*record)) has_copy = true;
        biol_gen.push_back(std::move(record));
    }
    stbiol->Clear();

    // Renaming runs only when some row is a copy; a list of identity rows keeps the identifiers
    // read from the records.
    if (has_copy) AssignBiolGenChainIds();

    Model* reference = reference_model_of(*this);
    if (!order_missing || reference == nullptr) return;
    // Order values by chain kind, proteins first. A row whose new chain
    // identifier names no chain keeps the value it has (0 when it had none).
    std::unordered_map<std::string, const Chain*> chain_of_label;
    for (int i = 0; i < reference->OrderedChainCount(); ++i) {
        const Chain* chain = reference->ChainAtOrder(i);
        // emplace keeps the first chain in order when a label is repeated.
        chain_of_label.emplace(chain->label_asym_id, chain);
    }
    // The array order is the ranking: each pass numbers the rows of one kind in list order, so
    // rows [nucleic, protein, protein] get 3, 1 and 2.
    const int kinds[] = {kind_ATOMP, kind_ATOMN,  kind_ATOMS,  kind_HETAD, kind_HETAI,
                         kind_HETIC, kind_HETAC, kind_HETAIN, kind_HETAS};
    std::vector<int> kind_of_row(biol_gen.size(), -1);
    for (size_t i = 0; i < biol_gen.size(); ++i) {
        if (!biol_gen[i]) continue;
        const auto found = chain_of_label.find(biol_gen[i]->new_chain_id);
        if (found != chain_of_label.end()) kind_of_row[i] = found->second->type;
    }
    int counter = 1;
    for (const int kind : kinds) {
        for (size_t i = 0; i < biol_gen.size(); ++i) {
            // Unmatched rows hold -1, and the kind > 0 test keeps any kind constant of 0 or less
            // from matching them.
            if (biol_gen[i] && kind_of_row[i] == kind && kind > 0) biol_gen[i]->order_value = counter++;
        }
    }
}

// --- renaming

void ValidationEntry::AssignBiolGenChainIds() {
    // Each identity row is placed and followed at once by every copy of its old chain, all with
    // consecutive identifiers: rows [A 1_555, B 1_555, A 2_555] become A, then its copy as B, then
    // chain B as C. Copies whose old chain has no identity row are not placed, and their slots
    // stay empty at the end of the list.
    BiolGenList old = std::move(biol_gen);
    biol_gen.clear();
    biol_gen.resize(old.size());
    const auto copies = copies_by_old_chain(old);
    ChainIdSequence ids;
    size_t out = 0;
    // Two identity rows of one chain both take its copies, so the rows can
    // outnumber the slots: the list grows then.
    auto place = [&](const BiolGenRecord& row) {
        if (out == biol_gen.size()) biol_gen.emplace_back();
        biol_gen[out++] = copy_row(row, ids.Current());
        ids.Advance();
    };
    for (const auto& row : old) {
        if (!row || !is_identity(*row)) continue;
        place(*row);
        const auto found = copies.find(row->old_chain_id);
        if (found == copies.end()) continue;
        for (const int p : found->second) place(*old[static_cast<size_t>(p)]);
    }
}

// The list is rebuilt from the reference model's chains, the chains of every model are relabelled
// from the identity rows, and the SEQIFO records are rewritten from the first model.
void ValidationEntry::WriteChainTokens() {
    Model* reference = reference_model_of(*this);
    if (reference == nullptr) return;

    // Rebuild the list from the reference model's chains.
    BiolGenList old = std::move(biol_gen);
    biol_gen.clear();
    const auto copies = copies_by_old_chain(old);
    size_t copy_count = 0;
    for (const auto& [id, rows] : copies) copy_count += rows.size();
    // The first row of each new chain identifier.
    std::unordered_map<std::string, int> first_by_new;
    if (copy_count > 0) {
        for (size_t i = 0; i < old.size(); ++i) {
            if (old[i]) first_by_new.emplace(old[i]->new_chain_id, static_cast<int>(i));
        }
    }
    biol_gen.reserve(copy_count + static_cast<size_t>(reference->VisibleChainCount()));
    ChainIdSequence ids;
    for (int i = 0; i < reference->OrderedChainCount(); ++i) {
        Chain& chain = *reference->ChainAtOrder(i);
        // Both identifiers of the identity row are set to the generated one, so the rebuilt list
        // no longer carries the input's old identifiers.
        const std::string id = ids.Current();
        auto row = std::make_unique<BiolGenRecord>();
        row->serial = static_cast<int>(biol_gen.size()) + 1;
        // The serial counts copy rows too: a first chain with two copies takes 1, its copies take
        // 2 and 3, and the next chain takes 4.
        chain.order_number = row->serial;
        row->order_value = chain.first_position;
        row->unit_number = chain.copy_group;
        row->old_chain_id = id;
        row->new_chain_id = id;
        row->new_auth_chain_id = chain.auth_asym_id;
        row->blank_chain_flag = chain.extra_chain_id;
        row->symmetry_code = kIdentityCode;
        biol_gen.push_back(std::move(row));
        if (copy_count > 0) {
            // The chain's current label is matched against the old rows' new identifiers, and that
            // row's old identifier leads to the copies; a label that matches no old row gets no
            // copies.
            const auto first = first_by_new.find(chain.label_asym_id);
            const auto chain_copies =
                first == first_by_new.end()
                    ? copies.end()
                    : copies.find(old[static_cast<size_t>(first->second)]->old_chain_id);
            if (chain_copies != copies.end()) {
                for (const int p : chain_copies->second) {
                    const BiolGenRecord& copy = *old[static_cast<size_t>(p)];
                    auto made = std::make_unique<BiolGenRecord>();
                    made->serial = static_cast<int>(biol_gen.size()) + 1;
                    made->order_value = copy.order_value;
                    made->unit_number = copy.unit_number;
                    made->new_auth_chain_id = copy.new_auth_chain_id;
                    made->blank_chain_flag = copy.blank_chain_flag;
                    made->symmetry_code = copy.symmetry_code;
                    made->old_chain_id = id;
                    // Copies take the identifiers right after their chain's: chain A with two
                    // copies gives B and C, and the Advance below gives the next chain D.
                    ids.Advance();
                    made->new_chain_id = ids.Current();
                    biol_gen.push_back(std::move(made));
                }
            }
        }
        ids.Advance();
    }
    old.clear();

    for (const auto& row : biol_gen) {
        // A single order value of 0 or less replaces every row's order value with its serial.
        if (row->order_value > 0) continue;
        for (auto& each : biol_gen) each->order_value = each->serial;
        break;
    }

    const int count = static_cast<int>(biol_gen.size());
    for (auto& model : models) {
        // The search carries over from chain to chain, so the i-th chain takes the i-th identity
        // row and copy rows are passed over.
        int search = -1;
        for (int i = 0; i < model->OrderedChainCount(); ++i) {
            Chain& chain = *model->ChainAtOrder(i);
            search = next_identity_record(count, biol_gen, search);
            if (search < 0) continue;
            const BiolGenRecord& row = *biol_gen[static_cast<size_t>(search)];
            chain.label_asym_id = row.new_chain_id;
            chain.first_position = row.order_value;
        }
        if (model != models.front()) continue;

        RecordList* seqifo = records_of_kind(*this, kind_SEQIFO);
        if (seqifo == nullptr) continue;
        seqifo->Clear();
        const RecordToken& token = record_tokens[kind_SEQIFO - 1];
        int serial = 0;
        int nucleic = 0;
        int protein = 0;
        for (int i = 0; i < model->OrderedChainCount(); ++i) {
            const Chain& chain = *model->ChainAtOrder(i);
            // Only aligned chains get a record, so serials have no gaps; nucleic and protein
            // chains are counted apart, so chains [protein, nucleic, protein] get 1, 1 and 2 in
            // field 6, and chains of other kinds get neither field 5 nor field 6.
            if (chain.aligned == 0) continue;
            TextRecord* record = seqifo->Append(token);
            record_set_field_int(record, ++serial, 1);
            record_set_field(record, chain.label_asym_id.c_str(), 2);
            record_set_field(record, chain.auth_asym_id.c_str(), 3);
            record_set_field(record, chain.zeb_auth_asym_id.c_str(), 4);
            if (chain.type == kind_ATOMN) {
                record_set_field(record, "NA", 5);
                record_set_field_int(record, ++nucleic, 6);
            } else if (chain.type == kind_ATOMP) {
                record_set_field(record, "PR", 5);
                record_set_field_int(record, ++protein, 6);
            }
            record_set_field(record, "N", 7);
            record_set_field_int(record, chain.entity_number, 9);
        }
    }
}

void ValidationEntry::ExpandSymmetryCopies(int flag) {
    // Coordinates are converted only when a crystal, a model and a copy row all exist; the two
    // ConvertCoordinates calls bracket every AddSymmetryCopy call.
    if (models.empty() || !crystal) return;
    bool any_copy = false;
    for (const auto& row : biol_gen) any_copy = any_copy || is_copy(row.get());
    if (!any_copy) return;
    Model& first = *models.front();
    first.ConvertCoordinates(*crystal, 1);
    for (auto& row : biol_gen) {
        if (!is_copy(row.get())) continue;
        const std::string& code = row->symmetry_code;
        const size_t bar = code.find('_');
        // A code needs three characters after its underscore; "2_565" gives operator index 1 and
        // shifts 0, 1 and 0, since each digit is taken less 5.
        if (bar == std::string::npos || code.size() < bar + 4) continue;
        const int op = read_int(code.c_str()) - 1;
        const int a = code[bar + 1] - '5';
        const int b = code[bar + 2] - '5';
        const int c = code[bar + 3] - '5';
        const char* new_label = flag != 0 ? row->new_chain_id.c_str() : "";
        // A nonzero result turns the row into an identity row, so a later call no longer treats it
        // as a copy.
        if (first.AddSymmetryCopy(row->serial, row->order_value, row->unit_number,
                                  row->old_chain_id.c_str(), new_label,
                                  row->new_auth_chain_id.c_str(), *crystal, op, a, b, c, 1) != 0)
            row->symmetry_code = kIdentityCode;
    }
    first.ConvertCoordinates(*crystal, 2);
}
