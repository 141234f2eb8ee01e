/*
 * Lays out fixed-column record text: printf formats per token field, atom names placed in their
 * four columns, padding between fields, and the mixed-case form of all-capital text. Field layouts
 * come from the global tables record_tokens and jrnl_tokens, chosen by the journal flag. Every
 * layout function reads them through the bounds-checked field_of. to_mixed_case applies its
 * generic casing first and then apply_reserved_words, so reserved replacements override the
 * casing. A last step capitalizes the first character.
 */
#include "refdata/RecordText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/TextUtil.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// An unset table, or a token or field out of range, gives null. Callers then write nothing instead
// of indexing past the table.
const TokenField* field_of(int token_index, int field, int journal) {
    const RecordToken* table = journal ? jrnl_tokens : record_tokens;
    const int count = journal ? jrnl_token_count : record_token_count;
    if (table == nullptr || token_index < 0 || token_index >= count) return nullptr;
    const RecordToken& token = table[token_index];
    if (field < 0 || field >= static_cast<int>(token.fields.size())) return nullptr;
    return &token.fields[static_cast<size_t>(field)];
}

bool is_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Writes text into line at column, keeping the line's last byte for the
// terminator.
void put(char* line, size_t line_size, int column, const char* text) {
    // Nothing is written when the column is at or past the line's last byte. snprintf cuts the
    // text at the line's end and always terminates it.
    if (line == nullptr || line_size == 0 || column < 0 ||
        static_cast<size_t>(column) >= line_size - 1)
        return;
    std::snprintf(line + column, line_size - static_cast<size_t>(column), "%s", text);
}

}  // namespace

// Only atom tokens, in the two layouts named, are redirected. Fields 2, 4, 5 and 6 map to base+3,
// base+1, base+2 and base. For example, in the PDB layout field 2 becomes 18.
int atom_record_field_map(int token_index, int field, int mode) {
    if ((mode != kLayoutPdb && mode != kLayoutZebAuthor) || get_atom_token_flags(token_index) == 0)
        return field;
    const int base = mode == kLayoutPdb ? 15 : 19;
    switch (field) {
        case 2:
            return base + 3;  // atom name
        case 4:
            return base + 1;  // residue name
        case 5:
            return base + 2;  // chain
        case 6:
            return base;  // residue number
        default:
            return field;
    }
}

// For the journal table, a type below 3 gives "%Nd", and a string type is left-justified when odd,
// right-justified when even. Records take the type from the mapped field (TER keeps its own) but
// the width and precision from this field, so width 8 and precision 3 give "%8.3lf". A failed
// lookup leaves the format empty.
void token_field_format(int token_index, int field, char* format, size_t size, int journal,
                        int mode) {
    if (format == nullptr || size == 0) return;
    format[0] = '\0';
    const TokenField* f = field_of(token_index, field, journal);
    if (f == nullptr) return;
    if (journal) {
        if (f->type < 3) {
            std::snprintf(format, size, "%%%dd", f->width);
        } else {
            std::snprintf(format, size, f->type % 2 != 0 ? "%%-%ds" : "%%%ds", f->width);
        }
        return;
    }
    const int governing =
        token_index == kind_TER - 1 ? field : atom_record_field_map(token_index, field, mode);
    const TokenField* g = field_of(token_index, governing, 0);
    if (g == nullptr) g = f;
    if (g->type < 3) {
        std::snprintf(format, size, "%%%d.%dlf", f->width, f->precision);
    } else {
        std::snprintf(format, size, g->type % 2 != 0 ? "%%-%ds" : "%%%ds", f->width);
    }
}

void format_atom_name(const char* element, int column, char* line, size_t line_size,
                      const char* atom_name, const char* residue_name, int alignment) {
    const std::string name = atom_name != nullptr ? atom_name : "";
    const std::string residue = residue_name != nullptr ? residue_name : "";
    char text[64];
    // A water oxygen is always written " O  ", whatever its full name.
    if (residue == "HOH" && !name.empty() && name[0] == 'O') {
        std::snprintf(text, sizeof text, " %c  ", 'O');
        put(line, line_size, column, text);
        return;
    }
    // Four characters fill the columns; longer names are written whole.
    if (name.size() >= 4 || name.empty()) {
        std::snprintf(text, sizeof text, "%-4s", name.c_str());
        put(line, line_size, column, text);
        return;
    }
    std::string symbol = element != nullptr ? element : "";
    int a = alignment;
    // A caller's alignment is used only when the element is known and the alignment is not
    // negative. Otherwise the component's alignment applies, and failing that a value derived from
    // the element: "CA" with element "CA" gives 0, "CA" with "C" gives 1, and "1HB" with "H"
    // (found at 1) gives 0.
    if (symbol.empty() || a < 0) {
        a = component_atom_alignment(residue.c_str(), name.c_str());
        if (a < 0) {
            if (symbol.empty()) symbol = element_from_atom_name(name.c_str());
            const size_t at = symbol.empty() ? std::string::npos : name.find(symbol);
            const bool second_letter = symbol.size() == 1 && name.size() > 1 &&
                                       name[1] == symbol[0] && symbol != "D" && symbol != "H" &&
                                       symbol != "C";
            a = at == 1 || symbol.size() == 2 || second_letter ? 0 : 1;
        }
    }
    // Patterns are indexed by name length 1 to 3. An alignment of 0 starts at the first column and
    // any other value at the second, so "N" with 1 gives " N  ".
    static const char* const kFirstColumn[] = {"%s   ", "%2s  ", "%3s "};
    static const char* const kSecondColumn[] = {" %s  ", " %2s ", " %3s"};
    const char* pattern = (a == 0 ? kFirstColumn : kSecondColumn)[name.size() - 1];
    std::snprintf(text, sizeof text, pattern, name.c_str());
    put(line, line_size, column, text);
}

void pad_to_column(int token_index, int field, char* line, int* position, int journal,
                   size_t line_size) {
    // Delegates to the column-based overload with this field's start column and the previous
    // field's start and width. Field 0 or a missing field leaves the line and position unchanged.
    if (field < 1) return;
    const TokenField* here = field_of(token_index, field, journal);
    const TokenField* before = field_of(token_index, field - 1, journal);
    if (here == nullptr || before == nullptr) return;
    pad_to_column(here->start_column, before->start_column, before->width, line, position,
                  line_size);
}

void apply_reserved_words(char* text) {
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    for (int r = 0; r < reserved_word_count; ++r) {
        const ReservedWord& w = reserved_words[r];
        if (w.word[0] == '\0' || w.length <= 0) continue;
        const size_t n = static_cast<size_t>(w.length);
        const bool single_a = std::strcmp(w.word, "A") == 0;
        // A match is replaced only as a whole word. At the start, the next character must not be a
        // letter. Elsewhere, the previous character must not be a letter and the next must lie
        // outside 'A'..'z'. A lone "A" must also sit between spaces. The copy never exceeds the
        // word's length, so the text never grows. The search resumes after the word.
        for (char* hit = std::strstr(text, w.word); hit != nullptr;) {
            const size_t at = static_cast<size_t>(hit - text);
            const char after = at + n < length ? text[at + n] : '\0';
            bool replace;
            if (at == 0) {
                replace = !is_letter(after);
            } else {
                const char before = text[at - 1];
                replace = !is_letter(before) && !(after >= 'A' && after <= 'z');
                if (single_a) replace = replace && before == ' ' && after == ' ';
            }
            if (replace) {
                const size_t count = std::min({n, std::strlen(w.replacement), length - at});
                std::memcpy(hit, w.replacement, count);
            }
            if (at + n >= length) break;
            hit = std::strstr(text + at + n, w.word);
        }
    }
    // A capital after ":" and ".".
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != ':' && text[i] != '.') continue;
        // Non-letters such as spaces and digits are skipped, so "x. 2b" becomes "x. 2B".
        size_t j = i + 1;
        while (j < length && !is_letter(text[j])) ++j;
        if (j < length)
            text[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[j])));
    }
    for (char* hit = std::strstr(text, " a Resolution"); hit != nullptr;
         hit = std::strstr(hit + 1, " a Resolution")) {
        // For example, "2 a Resolution" becomes "2 A Resolution".
        if (hit > text && std::isdigit(static_cast<unsigned char>(hit[-1]))) hit[1] = 'A';
    }
    for (char* hit = std::strstr(text, "Ribonuclease a"); hit != nullptr;
         hit = std::strstr(hit + 1, "Ribonuclease a"))
        hit[13] = 'A';
}

// Text that already has a lowercase letter is only space-normalized, and its first character is
// returned. Otherwise '*' and '$' are removed and each letter after a non-letter is capitalized,
// so "ALPHA-2 CHAIN" becomes "Alpha-2 Chain".
char to_mixed_case(char* text) {
    if (text == nullptr) return '\0';
    normalize_formula_spaces(text);
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::islower(static_cast<unsigned char>(*p))) return text[0];
    }
    char* out = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '*' && *p != '$') *out++ = *p;
    }
    *out = '\0';
    // The flag starts true, so the first letter is capitalized.
    bool after_other = true;
    for (char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        *p = static_cast<char>(after_other ? std::toupper(c) : std::tolower(c));
        after_other = !is_letter(*p);
    }
    apply_reserved_words(text);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text[0];
}
