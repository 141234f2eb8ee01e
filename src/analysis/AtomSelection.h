// The atom-selection language of the contact searches: keyword terms
// ("atnum 1 -1", "kind hetas", ...) combined by prefix "and" and "or" over
// parenthesised groups, read by recursive descent. Texts arrive lower-cased
// (CrystalAtomSet::Select).
#pragma once

#include <memory>

#include "analysis/ContactSearch.h"

class CrystalAtomSet;

// One token: kind "logical", "numeric", "string", "Empty" or "badInput";
// text up to 49 characters (longer words are cut, their rest consumed).
struct SelectionToken {
    char kind[20] = "Empty";
    char text[50] = "";
    bool IsToken() const;
};

// The whole text from `start`: null when it does not parse or anything but
// white space follows the expression.
std::unique_ptr<AtomList> parse_selection(const char* text, int start, int* end, CrystalAtomSet& set);
std::unique_ptr<AtomList> parse_selection_expression(const char* text, int start, int* end, CrystalAtomSet& set);
std::unique_ptr<AtomList> parse_selection_term(const char* text, int start, int* end, CrystalAtomSet& set);
std::unique_ptr<AtomList> parse_selection_group(const char* text, int start, int* end, CrystalAtomSet& set);
std::unique_ptr<AtomList> parse_selection_and(const char* text, int start, int* end, CrystalAtomSet& set);
std::unique_ptr<AtomList> parse_selection_or(const char* text, int start, int* end, CrystalAtomSet& set);

SelectionToken next_selection_token(const char* text, int start, int* end);
// The characters of a word (letters and digits, lower-cased) or a number
// (optional "-", digits, optional ".", digits) into `out` (50 bytes).
void read_selection_word(const char* text, char* out, int start, int* end);
void read_selection_number(const char* text, char* out, int start, int* end);
bool only_white_space_after(const char* text, int position);

// The help text of the term "h".
extern const char* const kSelectionHelp;
