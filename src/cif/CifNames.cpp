/*
 * Splits CIF names of the form "_category.item" at the first dot found at index 1 or later, so the
 * leading character never counts as category text, and makes case-converted copies of C strings.
 * The char* overloads write into caller buffers, and the string overloads share the same split
 * helpers.
 */
#include "cif/CifNames.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Position of the first "." at index 1 or later, or npos.
size_t first_dot(std::string_view name) {
    if (name.size() < 2) return std::string_view::npos;
    return name.find('.', 1);
}

// For example, "_atom_site.id" has its dot at 10 and yields item "id" with a return of 1. "_.x"
// has its dot at 1 and yields 0, because the category part would be empty.
int split_item(std::string_view name, std::string_view& item) {
    item = {};
    if (name.size() <= 2) return 0;
    size_t dot = first_dot(name);
    if (dot == std::string_view::npos || dot == 1) return 0;
    item = name.substr(dot + 1);
    return 1;
}

// "_cell" without a dot gives "cell", "_cell.length_a" gives "cell", "_." gives an empty view, and
// a name shorter than two characters gives an empty view.
std::string_view split_category(std::string_view name) {
    if (name.size() < 2) return {};
    size_t dot = first_dot(name);
    if (dot == std::string_view::npos) return name.substr(1);
    return name.substr(1, dot - 1);
}

// A null text yields an empty copy. calloc zeroes the buffer, so the terminator is already in
// place, and null is returned only when allocation fails. Each byte is widened through unsigned
// char before the ctype calls, because passing a negative value to them is undefined.
char* case_copy(const char* text, int (*convert)(int), int (*accept)(int)) {
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::calloc(n + 1, 1));
    if (copy == nullptr) return nullptr;
    for (size_t i = 0; i < n; ++i) {
        int c = static_cast<unsigned char>(text[i]);
        copy[i] = static_cast<char>(accept(c) ? convert(c) : c);
    }
    return copy;
}

}  // namespace

int get_item_name(char* out, const char* name) {
    out[0] = '\0';
    if (name == nullptr) return 0;
    std::string_view item;
    if (!split_item(name, item)) return 0;
    if (!item.empty()) std::memcpy(out, item.data(), item.size());
    out[item.size()] = '\0';
    return 1;
}

int get_category_name(char* out, const char* name) {
    out[0] = '\0';
    if (name == nullptr) return 0;
    std::string_view cat = split_category(name);
    if (!cat.empty()) std::memcpy(out, cat.data(), cat.size());
    out[cat.size()] = '\0';
    return 1;
}

// When the split fails, out is left empty and 0 is returned. The category overload below always
// returns 1.
int get_item_name(std::string& out, std::string_view name) {
    std::string_view item;
    int ok = split_item(name, item);
    out.assign(item);
    return ok;
}

int get_category_name(std::string& out, std::string_view name) {
    out.assign(split_category(name));
    return 1;
}

char* str_upper_copy(const char* text) {
    return case_copy(text, [](int c) { return std::toupper(c); }, [](int c) { return std::islower(c); });
}

char* str_lower_copy(const char* text) {
    return case_copy(text, [](int c) { return std::tolower(c); }, [](int c) { return std::isupper(c); });
}
