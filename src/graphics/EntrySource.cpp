/*
 * Accessors that turn the structure's record lists and CIF tables into plain strings. Every absent
 * record, field, table or cell maps to null or an empty string, so callers can chain the accessors
 * without checks.
 */
#include "graphics/EntrySource.h"

#include <cctype>

#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace entry_source {

int kind_of(const char* record_name) {
    return get_token_index(record_name) + 1;
}

// Kinds are 1-based, so 0 and kinds past the record lists give null.
const TextRecord* first_record(const Structure& s, int kind) {
    if (kind <= 0 || kind > static_cast<int>(s.records.size())) return nullptr;
    return s.records[static_cast<size_t>(kind - 1)].First();
}

bool has_record(const Structure& s, int kind) {
    return first_record(s, kind) != nullptr;
}

std::string field(const TextRecord* record, int number) {
    if (record == nullptr) return {};
    const char* text = record_get_field(record, number);
    return text != nullptr ? std::string(text) : std::string();
}

std::string first_field(const Structure& s, int kind, int number) {
    return field(first_record(s, kind), number);
}

// A JRNL index outside jrnl_records gives null.
const TextRecord* first_jrnl(const Structure& s, const char* name) {
    const int index = get_jrnl_token_index(name);
    if (index < 0 || index >= static_cast<int>(s.jrnl_records.size())) return nullptr;
    return s.jrnl_records[static_cast<size_t>(index)].First();
}

// Gives null when there is no CIF file, when the table is missing, or when table_has_no_data
// reports it empty.
const ISTable* table(const Structure& s, const char* name) {
    if (!s.cif_file) return nullptr;
    const ISTable* t = s.cif_file->GetTable(s.entry_id.c_str(), name);
    if (t == nullptr || table_has_no_data(t)) return nullptr;
    return t;
}

std::string cell(const ISTable* t, const char* column, int row) {
    if (t == nullptr) return {};
    CifString value;
    get_cif_cell(value, t, column, row);
    return std::string(value.Text());
}

int row_count(const ISTable* t) {
    return t == nullptr ? 0 : t->NumRows() - t->DeletedCount();
}

std::string lower(std::string text) {
    // Each char goes through unsigned char because tolower is undefined for negative values other
    // than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace entry_source
