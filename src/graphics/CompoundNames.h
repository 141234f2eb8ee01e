// The readable HTML texts of the entry page that the input holds only as
// codes and upper-case text: the nucleic-acid features line, the compound
// name with its modified bases marked and explained, the space-group name
// with subscripts, and the name-table look-ups. Input texts are escaped
// before any markup is added.
#pragma once

#include <string>

class Structure;

// Longest text the replacement steps and the modifier scan accept: a
// result of this length or more is refused.
inline constexpr size_t kCompoundTextLimit = 2000;

// In-place replacement of a non-empty pattern, scanning left to right.
// repl_subst replaces every occurrence (never rescanning inserted text),
// repl_subst_one the first, repl_subst_last one that ends the text. They
// return the number of replacements, or -1, with the text unchanged and a
// log line, when the result would reach kCompoundTextLimit characters.
int repl_subst(std::string& text, const std::string& replacement, const std::string& pattern);
int repl_subst_one(std::string& text, const std::string& replacement, const std::string& pattern);
int repl_subst_last(std::string& text, const std::string& replacement, const std::string& pattern);
int count_commas(const std::string& text);

// Replace the text by the HTML form of the row whose key equals it; an
// absent key leaves it. Each returns whether the key was found.
bool lookup_formula_html(std::string& text);
bool lookup_chemical_html(std::string& text);
bool lookup_compound_html(std::string& text);

// "P 21 21 21" gives "P2<SUB>1</SUB>2<SUB>1</SUB>2<SUB>1</SUB>": blanks go,
// the second of two digits 1-9 becomes a subscript.
std::string space_group_html(const std::string& name);

// The features line (conformation, molecule, strand description, special
// feature, modified / mismatch / drug marks); sets the flag when the
// heading is to read "Nucleic acid features".
std::string format_nucleic_acid_features(const Structure& s, int& nucleic_acid_flag);

// Marks each modified base of the strands of `name` (mode 0) with a small
// superscript and collects the legend in `list`. False, with a log line, on
// a strand that opens twice, a modifier that ends too far out, or a twelfth
// modifier; the name is then unchanged.
bool add_superscripts(std::string& list, std::string& name, int mode);

// The compound name of the entry (first COMPND record) as HTML and the
// modifier legend. False when the name cannot be formatted; both outputs
// are then empty.
bool format_compound_name(const Structure& s, std::string& compound, std::string& modifiers);
