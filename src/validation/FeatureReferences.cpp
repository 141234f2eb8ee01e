/*
 * Checks that residue and atom references point at something in the first model, and writes one
 * letter line for each end that cannot be found. PDB text records are read through
 * ResidueReferenceRecord rows of field numbers. mmCIF categories are read through the
 * feature_references rows of column names. Either way, each end becomes a Reference of five texts
 * that ChainsById looks up among the visible chains. The two paths format their messages
 * differently, and only the category path counts mismatches.
 */
#include "validation/FeatureReferences.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/CifString.h"
#include "model/Model.h"
#include "model/RecordStore.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

// Each row gives the category, its type item, the number of ends, and per end the atom, chain,
// residue name, number and insertion-code columns. An empty atom column makes that end a residue
// reference.
const FeatureReference feature_references[kFeatureReferenceRows] = {
    {"struct_conf", "conf_type_id", 2,
     {{"", "beg_auth_asym_id", "beg_auth_comp_id", "beg_auth_seq_id", "zeb_beg_label_ins_code_pdb"},
      {"", "end_auth_asym_id", "end_auth_comp_id", "end_auth_seq_id", "zeb_end_label_ins_code_pdb"}}},
    {"struct_sheet_range", "SHEET", 2,
     {{"", "beg_auth_asym_id", "beg_auth_comp_id", "beg_auth_seq_id", "zeb_beg_label_ins_code_pdb"},
      {"", "end_auth_asym_id", "end_auth_comp_id", "end_auth_seq_id", "zeb_end_label_ins_code_pdb"}}},
    {"struct_sheet_hbond", "SHEET", 2,
     {{"range_1_beg_label_atom_id", "zeb_range_1_beg_auth_asym_id", "zeb_range_1_beg_auth_comp_id",
       "range_1_beg_auth_seq_id", "zeb_range_1_beg_label_ins_code"},
      {"range_1_end_label_atom_id", "zeb_range_1_end_auth_asym_id", "zeb_range_1_end_auth_comp_id",
       "range_1_end_auth_seq_id", "zeb_range_1_end_label_ins_code"}}},
    {"struct_site_gen", "SITE", 1,
     {{"", "auth_asym_id", "auth_comp_id", "auth_seq_id", "zeb_label_ins_code"}}},
    {"struct_conn", "conn_type_id", 2,
     {{"ptnr1_label_atom_id", "ptnr1_auth_asym_id", "ptnr1_auth_comp_id", "ptnr1_auth_seq_id",
       "zeb_ptnr1_label_ins_code"},
      {"ptnr2_label_atom_id", "ptnr2_auth_asym_id", "ptnr2_auth_comp_id", "ptnr2_auth_seq_id",
       "zeb_ptnr2_label_ins_code"}}},
    {"vorn_struct_link", "LINK", 2,
     {{"ptnr1_label_atom_id", "ptnr1_label_asym_id", "ptnr1_label_comp_id", "ptnr1_label_seq_id",
       "ptnr1_label_ins_code"},
      {"ptnr2_label_atom_id", "ptnr2_label_asym_id", "ptnr2_label_comp_id", "ptnr2_label_seq_id",
       "ptnr2_label_ins_code"}}},
};

namespace {

// The five texts of one end of a reference. Values are kept whole, however
// long their names or chain ids.
struct Reference {
    // A field or column that is absent leaves its text empty.
    std::string atom, chain, name, number, ins_code;

    // An end with all five texts empty is not looked up.
    bool empty() const {
        return atom.empty() && chain.empty() && name.empty() && number.empty() && ins_code.empty();
    }
};

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    // The first call only measures. The buffer gets one extra byte for the terminating NUL, and
    // the resize drops it. A zero or negative length gives an empty string.
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The model's visible chains by author chain id, in chain order: the
// lookup of Model::FindResidueByAuthChain without a walk over every chain
// per reference (entries may hold thousands of ligand chains and records).
class ChainsById {
  public:
    explicit ChainsById(const Model& model) {
        for (int i = 0; i < model.OrderedChainCount(); ++i) {
            Chain* chain = model.ChainAtOrder(i);
            // Invisible chains are left out, and chains sharing an id stay in chain order.
            if (chain->visible) chains_[chain->auth_asym_id].push_back(chain);
        }
    }

    // The atoms or the residue of a reference.
    bool Found(const Reference& r) const {
        const auto found = chains_.find(r.chain);
        if (found == chains_.end()) return false;
        // A non-numeric number becomes 0; the insertion code is passed separately.
        const int number = std::atoi(r.number.c_str());
        for (const Chain* chain : found->second) {
            Residue* residue = chain->FindResidueByAuth(r.name.c_str(), number, r.ins_code.c_str());
            if (residue == nullptr) continue;
            // The first residue found decides, as in the model's own lookup.
            return r.atom.empty() || !residue->FindAtomsByName(r.atom.c_str()).empty();
        }
        // Reached when the chain id is unknown or no chain with it holds the residue.
        return false;
    }

  private:
    std::unordered_map<std::string, std::vector<Chain*>> chains_;
};

void write_not_found(FILE* letter, const Structure& entry, const std::string& description,
                     const std::string& label) {
    std::fprintf(letter, "%s: Error: Record (%s) in Token '%s'", entry.name.c_str(), description.c_str(),
                 label.c_str());
    std::fputs(" can not be found in coordinates\n", letter);
}

// Record messages leave an empty insertion code out.
std::string record_description(Reference r) {
    // An empty chain id is printed as one space so the field stays visible.
    if (r.chain.empty()) r.chain = " ";
    const bool ins = !r.ins_code.empty();
    if (!r.atom.empty()) {
        return ins ? format("ATOM: %s RES: %s CHNID: %s SSEQ: %s%s", r.atom.c_str(), r.name.c_str(),
                            r.chain.c_str(), r.number.c_str(), r.ins_code.c_str())
                   : format("ATOM: %s RES: %s CHNID: %s SSEQ: %s", r.atom.c_str(), r.name.c_str(),
                            r.chain.c_str(), r.number.c_str());
    }
    const bool name = !r.name.empty();
    if (ins && name)
        return format("RES: %s CHNID: %s SSEQ: %s%s", r.name.c_str(), r.chain.c_str(), r.number.c_str(),
                      r.ins_code.c_str());
    if (ins)
        return format("CHNID: %s SSEQ: %s%s", r.chain.c_str(), r.number.c_str(), r.ins_code.c_str());
    if (name) return format("RES: %s CHNID: %s SSEQ: %s", r.name.c_str(), r.chain.c_str(), r.number.c_str());
    // Example: name "ALA", chain "A", number "12" and no atom or code give "CHNID: A SSEQ: 12"
    // only when the name is also empty; with the name it is "RES: ALA CHNID: A SSEQ: 12".
    return format("CHNID: %s SSEQ: %s", r.chain.c_str(), r.number.c_str());
}

// Category messages print an empty insertion code as a blank.
std::string feature_description(Reference r) {
    if (r.chain.empty()) r.chain = " ";
    // The blank keeps the form fixed; for example number "12" prints as "SSEQ: 12 ".
    if (r.ins_code.empty()) r.ins_code = " ";
    if (!r.atom.empty())
        return format("ATOM: %s RES: %s CHNID: %s SSEQ: %s%s", r.atom.c_str(), r.name.c_str(),
                      r.chain.c_str(), r.number.c_str(), r.ins_code.c_str());
    return format("RES: %s CHNID: %s SSEQ: %s%s", r.name.c_str(), r.chain.c_str(), r.number.c_str(),
                  r.ins_code.c_str());
}

std::string record_text(const TextRecord* record, int field) {
    // Field 0 marks a part the end does not have, such as the atom of a residue-level record.
    if (field == 0) return {};
    const char* text = record_get_field(record, field);
    return text != nullptr ? text : "";
}

std::string cell_text(const ISTable& table, int column, int row) {
    // A column index of -1 marks an item the table lacks or the end does not use.
    if (column < 0) return {};
    CifString value;
    get_cif_cell(value, &table, column, row);
    return value.Text();
}

// The label of a typed category row, or empty when the row is not checked.
std::string label_of_type(const std::string& category, const std::string& type) {
    // Any category other than struct_conf and struct_conn gives empty, so all its rows are skipped
    // when its type item is a column.
    if (category == "struct_conf") return type == "HELIX" || type == "TURN" ? type : std::string();
    if (category == "struct_conn") {
        if (type == "hydbnd") return "HYDBND";
        if (type == "disulf") return "SSBOND";
        if (type == "link") return "LINK";
        if (type == "sltbrg") return "SLTBRG";
        if (type == "modres") return "MODRES";
    }
    return {};
}

}  // namespace

void CheckRecordResidues(Model& first_model, std::vector<RecordList>& records, int row_count,
                         const ResidueReferenceRecord* rows, int skip_het_cispep,
                         const Structure& entry, FILE* letter) {
    // DBREF rows are skipped by template index.
    const int dbref = get_token_index("DBREF");
    const ChainsById chains(first_model);
    for (int i = 0; i < row_count; ++i) {
        const ResidueReferenceRecord& row = rows[i];
        // With skip_het_cispep set, the HET and CISPEP rows are skipped.
        if (skip_het_cispep != 0 &&
            (std::strcmp(row.record_name, "HET") == 0 || std::strcmp(row.record_name, "CISPEP") == 0))
            continue;
        // Rows with no template, or with a template beyond the record lists, are skipped.
        if (row.template_index < 0 || row.template_index == dbref ||
            row.template_index >= static_cast<int>(records.size()))
            continue;
        const char* token_name = record_tokens[row.template_index].name;
        for (const TextRecord* record = records[static_cast<size_t>(row.template_index)].First();
             record != nullptr; record = record->next) {
            // At most four ends per record are read.
            for (int end = 0; end < row.end_count && end < 4; ++end) {
                const int* fields = row.ends[end];
                const Reference r{record_text(record, fields[0]), record_text(record, fields[1]),
                                  record_text(record, fields[2]), record_text(record, fields[3]),
                                  record_text(record, fields[4])};
                if (r.empty() || chains.Found(r)) continue;
                write_not_found(letter, entry, record_description(r), token_name);
            }
        }
    }
}

void CheckFeatureResidues(Model& first_model, const ISTable& table, const FeatureReference& row,
                          FILE* letter, const Structure& entry, int* mismatches) {
    const int type_column = table.GetColumnIndex(row.type_item);
    // Column indices are resolved once per table. Ends beyond end_count and empty names get -1.
    int columns[3][5];
    for (int end = 0; end < 3; ++end) {
        for (int item = 0; item < 5; ++item) {
            const char* name = end < row.end_count ? row.ends[end][item] : nullptr;
            columns[end][item] = name != nullptr && name[0] != '\0' ? table.GetColumnIndex(name) : -1;
            if (columns[end][item] < 0) columns[end][item] = -1;
        }
    }
    const ChainsById chains(first_model);
    const std::string category = row.category;
    std::string label = row.type_item;
    // The label starts as the type item and is kept for every row when that item is not a column.
    for (int r = 0; r < static_cast<int>(table.NumRows()); ++r) {
        if (type_column >= 0) {
            label = label_of_type(category, cell_text(table, type_column, r));
            if (label.empty()) continue;
        }
        // At most three ends per row are read.
        for (int end = 0; end < row.end_count && end < 3; ++end) {
            const int* c = columns[end];
            const Reference ref{cell_text(table, c[0], r), cell_text(table, c[1], r), cell_text(table, c[2], r),
                                cell_text(table, c[3], r), cell_text(table, c[4], r)};
            if (ref.empty() || chains.Found(ref)) continue;
            write_not_found(letter, entry, feature_description(ref), label);
            // Each unfound end counts once, so one row can add two.
            if (mismatches != nullptr) ++*mismatches;
        }
    }
}
