// TEMPORARY: stand-ins for helpers of the reference-data branch that is
// built alongside; replaced by theirs when it lands.
#pragma once

#include <string>

#include "core/CifString.h"

class ISTable;

int cif_value_is_set(const CifString& value);
int table_has_no_data(ISTable* table);
int get_cif_cell(CifString& out, ISTable* table, int column, int row);
std::string today_date();
void format_charge_text(char* text);
float formula_term_weight(const char* term);
