// The three name tables of the entry page: modifier formulas, chemicals of
// crystallization solutions and whole compound descriptions, each a key in
// lower case with its HTML form, sorted by key in byte order.
#pragma once

#include <span>

struct NameHtmlPair {
    const char* key;
    const char* html;
};

extern const std::span<const NameHtmlPair> formula_html_table;
extern const std::span<const NameHtmlPair> chemical_html_table;
extern const std::span<const NameHtmlPair> compound_html_table;
