/*
 * Small helpers for CIF table reading and record text: whether a CIF value or a whole table holds
 * data, reading a cell with its placeholders turned to empty text and its white space normalized,
 * today's local date, signed charge text, and the weight of one formula term. The functions share
 * no state and can be called in any order.
 */
#include "refdata/PendingHelpers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "core/TextUtil.h"
#include "table/ISTable.h"

int cif_value_is_set(const CifString& value) {
    const std::string_view v = value.View();
    return !(v.empty() || v == "." || v == "?" || v == "@");
}

// A table counts as empty when it is null, when all its rows are deleted, or when every live cell
// outside an entry_id column is unset. The first set cell found returns 0.
int table_has_no_data(ISTable* table) {
    if (table == nullptr || table->NumRows() - table->DeletedCount() <= 0) return 1;
    for (int r = 0; r < table->NumRows(); ++r) {
        if (table->IsRowDeleted(r)) continue;
        for (int c = 0; c < table->NumColumns(); ++c) {
            if (strcasecmp(table->ColumnName(c).Text(), "entry_id") == 0) continue;
            CifString cell;
            table->GetCell(cell, c, r);
            if (cif_value_is_set(cell)) return 0;
        }
    }
    return 1;
}

int get_cif_cell(CifString& out, ISTable* table, int column, int row) {
    CifString cell;
    table->GetCell(cell, column, row);
    const std::string_view v = cell.View();
    // Only the three placeholders give 0. An empty cell is not caught here: it goes through
    // normalization and returns 1.
    if (v == "." || v == "?" || v == "@") {
        out = CifString("");
        return 0;
    }
    std::string s(v);
    // Normalization works on the copy in s, so the table's own cell is left unchanged.
    normalize_white_space(s.data());
    out = CifString(s.c_str());
    return 1;
}

std::string today_date() {
    char buf[16];
    const time_t now = std::time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    // "%Y-%m-%d" gives ten characters plus the terminator, which fits in the 16-byte buffer.
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
    return buf;
}

void format_charge_text(char* text) {
    // Empty text and "0" are left as they are. Other zero texts, such as "00" or "+", match
    // neither branch below and also stay unchanged.
    if (text[0] == '\0' || std::strcmp(text, "0") == 0) return;
    const size_t n = std::strlen(text);
    const long v = std::strtol(text, nullptr, 10);
    // A trailing minus reads as negative: "2-" is parsed as 2 and rewritten as "-2", and "3"
    // becomes "+3". snprintf may write n+2 bytes, so the caller's buffer must hold one character
    // more than the text.
    if (text[n - 1] == '-' || v < 0) {
        std::snprintf(text, n + 2, "-%ld", std::labs(v));
    } else if (v > 0) {
        std::snprintf(text, n + 2, "+%ld", v);
    }
}

// The letters give the symbol and any digits after them give the count, which is 1 when there are
// none. For example, "C6" gives 12.011 × 6 = 72.066. Matching ignores case, and a symbol missing
// from the table gives 0.
float formula_term_weight(const char* term) {
    static const struct {
        const char* s;
        double w;
    } kElements[] = {{"H", 1.0079}, {"C", 12.011}, {"N", 14.0067}, {"O", 15.9994}, {"P", 30.97376}, {"S", 32.06}};
    std::string symbol;
    size_t i = 0;
    while (term[i] != '\0' && std::isalpha(static_cast<unsigned char>(term[i]))) symbol += term[i++];
    const int count = term[i] != '\0' ? std::atoi(term + i) : 1;
    for (const auto& e : kElements) {
        if (strcasecmp(e.s, symbol.c_str()) == 0) return static_cast<float>(e.w * count);
    }
    return 0.0f;
}
