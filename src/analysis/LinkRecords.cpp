// Declared links: LINK records of text input and the struct_conn and
// vorn_struct_link rows of mmCIF input become the entry's LinkRecords, each
// partner resolved to a chain number and a residue position of the first
// model.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/HydrogenNames.h"
#include "input/MmcifItems.h"
#include "model/Chain.h"
#include "model/Model.h"
#include "model/RecordStore.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// A decimal integer: leading blanks, an optional sign, digits up to the first
// other character; 0 without digits.
int read_int(const char* text) { return text != nullptr ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0; }

// The cell's text copied into a std::string, so it outlives the CifString. Callers pass -1 for an
// item the table lacks, and the result is then whatever get_cif_cell leaves in `out`.
std::string value_cell(const ISTable& table, int column, int row) {
    CifString out;
    get_cif_cell(out, &table, column, row);
    return std::string(out.View());
}

// The symmetry code in the system's spelling "%d_%d%d%d", the identity as
// the empty text: LINK records write "1555" or "2655", mmCIF rows "1_555".
std::string link_symmetry(std::string code) {
    // Trims blanks at both ends; a code of blanks only becomes empty, and empty input returns
    // empty.
    const size_t first = code.find_first_not_of(' ');
    code = first == std::string::npos ? std::string() : code.substr(first, code.find_last_not_of(' ') - first + 1);
    // Only a bare run of at least four digits gains the underscore, three digits from the end:
    // "1555" becomes "1_555", "2655" becomes "2_655", "12555" becomes "12_555". Codes that already
    // hold "_" (mmCIF) pass unchanged.
    if (code.size() >= 4 && code.find('_') == std::string::npos &&
        code.find_first_not_of("0123456789") == std::string::npos)
        code.insert(code.size() - 3, "_");
    // Both spellings of the identity, "1555" and "1_555", end up here as "1_555" and become empty.
    return code == "1_555" ? std::string() : code;
}

// struct_conn rows that declare a link: the old "link" type, and the
// covalent and metal-coordination bonds of the archive's files (the ones
// PDB files write as LINK records).
bool is_link_type(const std::string& type) {
    // Case-insensitive; "covale" is matched as a prefix, so every conn_type_id starting with it
    // counts. Any other type, such as "hydrog", is not a link.
    return strcasecmp(type.c_str(), "link") == 0 || strncasecmp(type.c_str(), "covale", 6) == 0 ||
           strcasecmp(type.c_str(), "metalc") == 0;
}

// Side 1 compares the record's first partner; any other value compares its second.
bool same_partner(const LinkRecord& r, int side, const char* atom, const char* alt, int chain, int position) {
    if (side == 1)
        return r.atom_name1 == atom && r.alt_id1 == alt && r.chain_number1 == chain && r.residue_position1 == position;
    return r.atom_name2 == atom && r.alt_id2 == alt && r.chain_number2 == chain && r.residue_position2 == position;
}

// Lets every field be compared and stored as text, with null read as "".
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// The partner's atom name in the spelling the readers gave the residue's
// atoms (a LINK to "OP1" of a nucleotide names its "O1P").
std::string partner_atom_name(const Model& model, int chain_number, int position, const char* atom_name) {
    // When the chain or the residue at `position` is not found, the name is kept as given (null
    // becomes "").
    const Chain* chain = model.FindChainByNumber(chain_number);
    const ResidueKey* key = chain != nullptr ? chain->FindResidueKeyByPosition(position) : nullptr;
    if (key == nullptr || key->residue == nullptr) return text_or_empty(atom_name);
    return older_atom_name(*key->residue, atom_name);
}

}  // namespace

void ValidationEntry::AddLink(const char* atom_name1, const char* alt_id1, int chain_number1,
                              int residue_position1, const char* atom_name2, const char* alt_id2,
                              int chain_number2, int residue_position2, const char* symmetry1,
                              const char* symmetry2, const char* link_type) {
    // Nulls become "" before the duplicate test, so a null and an empty field count as equal.
    atom_name1 = text_or_empty(atom_name1);
    alt_id1 = text_or_empty(alt_id1);
    atom_name2 = text_or_empty(atom_name2);
    alt_id2 = text_or_empty(alt_id2);
    symmetry1 = text_or_empty(symmetry1);
    symmetry2 = text_or_empty(symmetry2);
    // Each call scans every stored link.
    for (const auto& r : links) {
        const bool same = same_partner(*r, 1, atom_name1, alt_id1, chain_number1, residue_position1) &&
                          same_partner(*r, 2, atom_name2, alt_id2, chain_number2, residue_position2) &&
                          r->symmetry1 == symmetry1 && r->symmetry2 == symmetry2;
        // A link given again with its partners in the other order, symmetry codes swapped with
        // them, is the same link. The link type takes no part in either test, so the first
        // record's type stays.
        const bool swapped = same_partner(*r, 2, atom_name1, alt_id1, chain_number1, residue_position1) &&
                             same_partner(*r, 1, atom_name2, alt_id2, chain_number2, residue_position2) &&
                             r->symmetry2 == symmetry1 && r->symmetry1 == symmetry2;
        if (same || swapped) return;
    }
    auto record = std::make_unique<LinkRecord>();
    record->atom_name1 = atom_name1;
    record->alt_id1 = alt_id1;
    record->chain_number1 = chain_number1;
    record->residue_position1 = residue_position1;
    record->atom_name2 = atom_name2;
    record->alt_id2 = alt_id2;
    record->chain_number2 = chain_number2;
    record->residue_position2 = residue_position2;
    record->symmetry1 = symmetry1;
    record->symmetry2 = symmetry2;
    record->link_type = text_or_empty(link_type);
    links.push_back(std::move(record));
}

void ValidationEntry::ReadLinkRecords() {
    // kind_LINK counts from 1; 0 or less means the input has no LINK records, and Records takes
    // the 0-based kind.
    if (models.empty() || kind_LINK <= 0) return;
    RecordList* list = Records(kind_LINK - 1);
    if (list == nullptr) return;
    // Partners resolve against the first model only.
    const Model& model = *models.front();
    for (TextRecord* r = list->First(); r != nullptr; r = r->next) {
        // Field numbers: 1 atom, 2 alternate location, 3 residue name, 4 chain, 5 residue number,
        // 6 insertion code; 7 to 12 the same for the second partner; 13 and 14 the symmetry codes;
        // 16 the link type.
        auto field = [r](int k) { return text_or_empty(record_get_field(r, k)); };
        int chain1 = -1, position1 = -1, chain2 = -1, position2 = -1;
        // A record with a partner that does not resolve is dropped without notice.
        if (!model.FindResidueIndexByAuthChain(field(4), field(3), read_int(field(5)), field(6), &chain1,
                                               &position1))
            continue;
        if (!model.FindResidueIndexByAuthChain(field(10), field(9), read_int(field(11)), field(12), &chain2,
                                               &position2))
            continue;
        AddLink(partner_atom_name(model, chain1, position1, field(1)).c_str(), field(2), chain1, position1,
                partner_atom_name(model, chain2, position2, field(7)).c_str(), field(8), chain2, position2,
                link_symmetry(field(13)).c_str(), link_symmetry(field(14)).c_str(), field(16));
    }
    // The links live in the link list from now on.
    list->Clear();
}

void ValidationEntry::ReadStructConn(ISTable* table, int flag) {
    if (models.empty() || table == nullptr) return;
    const Model& model = *models.front();
    // flag 1 reads vorn_struct_link rows; any other value reads struct_conn.
    const char* category = flag == 1 ? "vorn_struct_link" : "struct_conn";
    auto column = [&](const std::string& item) { return local_item_column(table, category, item.c_str()); };
    struct Partner {
        int atom, alt, symmetry, comp, chain, number, ins;
    };
    Partner partners[2];
    for (int p = 0; p < 2; ++p) {
        const std::string n = std::to_string(p + 1);
        const std::string ptnr = "ptnr" + n + "_";
        Partner& q = partners[p];
        q.atom = column(ptnr + "label_atom_id");
        q.symmetry = column(ptnr + "symmetry");
        // The two categories name the alternate-location and insertion-code items differently.
        q.alt = column(flag == 1 ? ptnr + "label_alt_id" : "zeb_" + ptnr + "label_alt_loc");
        q.ins = column(flag == 1 ? ptnr + "label_ins_code" : "zeb_" + ptnr + "label_ins_code");
        // This system's files give the PDB numbering in the label items;
        // public files give it in the author items.
        q.comp = column(ptnr + "auth_comp_id");
        q.chain = column(ptnr + "auth_asym_id");
        q.number = column(ptnr + "auth_seq_id");
        // A negative column means the item is absent. If any of the three author items is missing,
        // all three switch to the label items, so one partner never mixes the two numberings.
        if (q.comp < 0 || q.chain < 0 || q.number < 0) {
            q.comp = column(ptnr + "label_comp_id");
            q.chain = column(ptnr + "label_asym_id");
            q.number = column(ptnr + "label_seq_id");
        }
    }
    // vorn_struct_link has no type item; the -1 column is never read, because the type test below
    // is skipped for flag 1.
    const int typeColumn = flag == 1 ? -1 : table->GetColumnIndex("conn_type_id");
    for (int row = 0; row < table->NumRows() - table->DeletedCount(); ++row) {
        if (flag != 1 && !is_link_type(value_cell(*table, typeColumn, row))) continue;
        int chain[2] = {-1, -1};
        int position[2] = {-1, -1};
        bool resolved = true;
        // Stops at the first partner that fails, and the row is skipped.
        for (int p = 0; p < 2 && resolved; ++p) {
            const Partner& q = partners[p];
            // The three label-column arguments are -1; the lookup gets only the columns chosen
            // above, whether author or label items. A return other than 1 counts as unresolved.
            resolved = model.FindResidueIndexByCifRow(*table, row, -1, -1, -1, q.comp, q.chain, q.number, q.ins,
                                                      &chain[p], &position[p]) == 1;
        }
        if (!resolved) continue;
        const std::string atom1 =
            partner_atom_name(model, chain[0], position[0], value_cell(*table, partners[0].atom, row).c_str());
        const std::string atom2 =
            partner_atom_name(model, chain[1], position[1], value_cell(*table, partners[1].atom, row).c_str());
        // The struct_conn type is not passed on, so these links carry an empty link type.
        AddLink(atom1.c_str(), value_cell(*table, partners[0].alt, row).c_str(), chain[0], position[0],
                atom2.c_str(), value_cell(*table, partners[1].alt, row).c_str(), chain[1], position[1],
                link_symmetry(value_cell(*table, partners[0].symmetry, row)).c_str(),
                link_symmetry(value_cell(*table, partners[1].symmetry, row)).c_str(), "");
    }
}

int Model::FindResidueIndexByCifRow(const ISTable& table, int row, int label_name_column,
                                    int label_chain_column, int label_number_column, int auth_name_column,
                                    int auth_chain_column, int auth_number_column, int ins_code_column,
                                    int* chain_number, int* position) const {
    *chain_number = -1;
    *position = -1;
    int number = kAbsentResidueNumber;
    CifString cell;
    const std::string insCode = value_cell(table, ins_code_column, row);
    const std::string labelName = value_cell(table, label_name_column, row);
    const std::string labelChain = value_cell(table, label_chain_column, row);
    // Only a cell get_cif_cell reads (it returns 1) sets the number; otherwise it stays
    // kAbsentResidueNumber.
    if (get_cif_cell(cell, &table, label_number_column, row) == 1)
        number = read_int(cell.Text());
    // The label lookup runs only with chain, name and number all present; when it succeeds the
    // author items are not looked at.
    if (!labelChain.empty() && !labelName.empty() && number != kAbsentResidueNumber &&
        FindResidueIndexByLabelChain(labelChain.c_str(), labelName.c_str(), number, insCode.c_str(), chain_number,
                                     position) == 1)
        return 1;
    const std::string authName = value_cell(table, auth_name_column, row);
    const std::string authChain = value_cell(table, auth_chain_column, row);
    // An unread author number leaves the label number in place: label number 12 with no author
    // number gives an author lookup with 12.
    if (get_cif_cell(cell, &table, auth_number_column, row) == 1)
        number = read_int(cell.Text());
    // Needs all three author columns to exist, though their cells may be empty.
    if (auth_name_column >= 0 && auth_chain_column >= 0 && auth_number_column >= 0 &&
        FindResidueIndexByAuthChain(authChain.c_str(), authName.c_str(), number, insCode.c_str(), chain_number,
                                    position) == 1)
        return 1;
    *chain_number = -1;
    *position = -1;
    // Both outputs are set back to -1 here, whatever the failed lookups wrote.
    return 0;
}
