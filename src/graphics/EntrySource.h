// Reading the values of the entry page from a structure: the first record of
// a kind and its fields, and single cells of the mmCIF tables of the
// structure's data block.
#pragma once

#include <string>

#include "model/Structure.h"

class ISTable;

namespace entry_source {

// The record kind of a template name (index + 1), 0 when there is none.
int kind_of(const char* record_name);
// The first record of a kind, or null.
const TextRecord* first_record(const Structure& s, int kind);
bool has_record(const Structure& s, int kind);
// A field of a record as text; empty for a missing record or field.
std::string field(const TextRecord* record, int number);
// A field of the first record of a kind.
std::string first_field(const Structure& s, int kind, int number);
// The first JRNL sub-record of that name, or null.
const TextRecord* first_jrnl(const Structure& s, const char* name);

// The table of the structure's data block when it holds data, else null
// (also for input without CIF file).
const ISTable* table(const Structure& s, const char* name);
// A cell with its white space normalised; ".", "?" and "@" read as empty.
std::string cell(const ISTable* table, const char* column, int row = 0);
// Rows of the table that are not deleted.
int row_count(const ISTable* table);

// Lower and upper case of a whole text (C locale).
std::string lower(std::string text);
std::string upper(std::string text);

}  // namespace entry_source
