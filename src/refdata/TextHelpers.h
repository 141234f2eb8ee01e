// Helpers for CIF cell values and plain texts that readers, the component
// dictionary, the checks and the pages share.
//
// A CIF value is unset when it is "", ".", "?" or "@".
#pragma once

#include <cstddef>
#include <string>

#include "core/CifArray.h"
#include "core/CifString.h"

class ISTable;

int cif_value_is_set(const CifString& value);
int cif_value_is_set(const char* value);

// 1 when the table is absent, has no rows, or no row holds a set value in a
// column other than entry_id.
int table_has_no_data(const ISTable* table);
// 1 when no cell of the row holds a set value, the column named `ignored`
// (without regard to case; null for none) apart. `names` are the table's
// column names, `count` of them.
int row_has_no_data(const ISTable* table, const CifArray<CifString>& names, int count, int row,
                    const char* ignored);

// Copies a cell, its white space normalised. ".", "?" and "@" give an empty
// text and 0; anything else 1 (an empty cell, a missing column or row give
// an empty text and 1).
int get_cif_cell(CifString& out, const ISTable* table, int column, int row);
int get_cif_cell(CifString& out, const ISTable* table, const char* column, int row);

// Copies the next blank-separated word of text into word (at most
// word_size - 1 characters; empty when there is none) and returns where the
// word ended, for the next call; null when no word was found or nothing
// follows it. Only the blank separates words.
const char* next_word(const char* text, char* word, size_t word_size);

// A charge as "+n" or "-n": "2-" and "-2" give "-2", "1" gives "+1"; an
// empty text and "0" stay.
void format_charge_text(std::string& text);
// "Last, First" becomes "First Last" ("First" ending in "." joins without
// the blank); a name without an inner comma stays.
void reorder_author_name(std::string& name);
// Today's local date as YYYY-MM-DD.
std::string today_date();
// The value folded into the window of width upper - lower that ends at
// upper: (-180, 180] for -180 and 180.
double wrap_value(double value, double lower, double upper);
