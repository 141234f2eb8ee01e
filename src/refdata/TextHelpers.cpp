#include "refdata/TextHelpers.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/TextUtil.h"
#include "table/ISTable.h"

namespace {

bool is_null_text(const char* text, size_t length) {
    return length == 1 && (text[0] == '.' || text[0] == '?' || text[0] == '@');
}

// Whether normalize_white_space would change the text: most cells are
// single words and are passed on without a copy.
bool needs_normalizing(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() == ' ' || text.back() == ' ') return true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n') return true;
        if (c == ' ' && (text[i - 1] == ' ' || text[i - 1] == '(')) return true;
    }
    return false;
}

std::string normalized(std::string text) {
    normalize_white_space(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

int cif_value_is_set(const CifString& value) {
    return value.Length() != 0 && !is_null_text(value.Text(), value.Length()) ? 1 : 0;
}

int cif_value_is_set(const char* value) {
    return value != nullptr && value[0] != '\0' && !is_null_text(value, std::strlen(value)) ? 1 : 0;
}

int row_has_no_data(const ISTable* table, const CifArray<CifString>& names, int count, int row,
                    const char* ignored) {
    if (table == nullptr) return 1;
    CifString cell;
    for (int c = 0; c < count && static_cast<uint32_t>(c) < names.Count(); ++c) {
        if (ignored != nullptr && strcasecmp(names[static_cast<uint32_t>(c)].Text(), ignored) == 0)
            continue;
        const int column = table->GetColumnIndex(names[static_cast<uint32_t>(c)]);
        if (column < 0 || table->GetCell(cell, column, row) < 0) continue;
        if (cif_value_is_set(cell)) return 0;
    }
    return 1;
}

int table_has_no_data(const ISTable* table) {
    if (table == nullptr) return 1;
    const int rows = table->NumRows() - table->DeletedCount();
    if (rows <= 0) return 1;
    CifStringArray* names = table->GetColumnNames();
    int empty = 1;
    for (int row = 0; row < rows && empty; ++row) {
        if (!row_has_no_data(table, *names, table->NumColumns(), row, "entry_id")) empty = 0;
    }
    delete names;
    return empty;
}

int get_cif_cell(CifString& out, const ISTable* table, int column, int row) {
    out.Clear();
    if (table == nullptr || column < 0 || table->GetCell(out, column, row) < 0) {
        out.Clear();
        return 1;
    }
    if (is_null_text(out.Text(), out.Length())) {
        out.Clear();
        return 0;
    }
    if (needs_normalizing(out.View())) out = CifString(normalized(std::string(out.View())).c_str());
    return 1;
}

int get_cif_cell(CifString& out, const ISTable* table, const char* column, int row) {
    return get_cif_cell(out, table,
                        table != nullptr && column != nullptr ? table->GetColumnIndex(column) : -1,
                        row);
}

const char* next_word(const char* text, char* word, size_t word_size) {
    if (word != nullptr && word_size > 0) word[0] = '\0';
    if (text == nullptr) return nullptr;
    while (*text == ' ') ++text;
    if (*text == '\0') return nullptr;
    const char* end = text;
    while (*end != '\0' && *end != ' ') ++end;
    if (word != nullptr && word_size > 0) {
        const size_t n = std::min(static_cast<size_t>(end - text), word_size - 1);
        std::memcpy(word, text, n);
        word[n] = '\0';
    }
    return *end == '\0' ? nullptr : end;
}

void format_charge_text(std::string& text) {
    if (text.empty() || text == "0") return;
    const long number = std::strtol(text.c_str(), nullptr, 10);
    char buffer[32];
    if (text.back() == '-' || number < 0) {
        std::snprintf(buffer, sizeof buffer, "-%ld", std::labs(number));
    } else if (number > 0) {
        std::snprintf(buffer, sizeof buffer, "+%ld", number);
    } else {
        return;
    }
    text = buffer;
}

void reorder_author_name(std::string& name) {
    const size_t comma = name.rfind(',');
    if (comma == std::string::npos || comma == 0) return;
    const std::string last = normalized(name.substr(0, comma));
    const std::string first = normalized(name.substr(comma + 1));
    if (first.empty()) {
        name = last;
    } else {
        name = first + (first.back() == '.' ? "" : " ") + last;
    }
}

std::string today_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

double wrap_value(double value, double lower, double upper) {
    const double width = upper - lower;
    if (width == 0.0) return value;
    const double d = value - std::floor(value / width) * width;
    return d > upper ? d - width : d;
}
