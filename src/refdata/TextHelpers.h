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
// The same with the column to pass over named (without regard to case;
// null for none).
int table_has_no_data_except(const ISTable* table, const char* ignored);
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
// "First Last" becomes "Last, First": the part after the last full stop
// inside the name (else after the last blank) goes to the front, then a
// comma and a blank ("J.R.SMITH" gives "SMITH, J.R."); white space is
// normalised. A single word stays.
void name_last_first(std::string& name);
// A charge as "n+" or "n-": "+2" and "2" give "2+", "-2" and "2-" give
// "2-"; an empty text and "0" stay.
void charge_text_sign_last(std::string& text);

// List items. Each copies the next item of text into item (at most
// item_size - 1 characters, blanks around it dropped; empty when there is
// none) and returns where the next item starts, or null after the last one.
// A list separated by "," or by the word "AND" or "and".
const char* next_list_item(const char* text, char* item, size_t item_size);
// A list separated by the word "AND".
const char* next_and_item(const char* text, char* item, size_t item_size);
// A list separated by the character `separator`; blanks after it are skipped.
const char* next_item_until(const char* text, char separator, char* item, size_t item_size);

// Where to cut text so that the first piece holds at most `length`
// characters: at the last blank within reach, else after the last letter,
// digit, ".", "(" or "[" that is not followed by a hyphen, else at
// `length`. The text's own length when it fits.
size_t break_text(const char* text, size_t length);

// Date layouts of convert_date, by mode:
//   1  ZEB text       DD-MMM-YYYY  27-MAR-1998 (DD-MMM-YY when length < 11)
//   2  PDB            DD-MMM-YY    27-MAR-98
//   3  mmCIF          YYYY-MM-DD   1998-03-27
//   4  letter         Mmm. D, YYYY Mar. 27, 1998
//   5  mmCIF, checked YYYY-MM-DD   1998-03-27; a date that does not read
//                                  gives an empty text
// Two-digit years 70 to 99 are 1970 to 1999, 00 to 69 are 2000 to 2069.
inline constexpr int kDateZebText = 1;
inline constexpr int kDatePdb = 2;
inline constexpr int kDateMmcif = 3;
inline constexpr int kDateLetter = 4;
inline constexpr int kDateChecked = 5;

// Writes the date in the layout of `mode`, at most `length` characters,
// into out. The text is read up to its first ";" or blank; a year alone
// (four digits) is passed on as it is. Day-first (27-MAR-98, 27/03/1998)
// and year-first (1998-03-27, 1998-MAR-27) forms, and the compact ones
// (19980327, 980327), are read. 1 when converted; otherwise 0, with
// "Date %s format error at  *%s*" in the error log and, but in mode 5,
// "Date format is not converted" and the input cut to `length` in out.
int convert_date(int mode, const char* date, std::string& out, size_t length);

// Today's local date as YYYY-MM-DD.
std::string today_date();
// The value folded into the window of width upper - lower that ends at
// upper: (-180, 180] for -180 and 180.
double wrap_value(double value, double lower, double upper);
