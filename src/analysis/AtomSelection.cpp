/*
 * Parses a text atom selection into an AtomList drawn from a CrystalAtomSet, by recursive descent.
 * next_selection_token cuts the text into "logical" tokens (a parenthesis), "string" tokens (a
 * letter-led alphanumeric word) and "numeric" tokens. Every parser takes a start offset, reports
 * through `end` where it stopped, and returns null when its form does not match.
 * parse_selection_expression tries a keyword term, then a parenthesized group, then "and" and
 * "or", which recurse through groups; parse_selection is the entry point and also demands that
 * only white space follows.
 */
#include "analysis/AtomSelection.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/CrystalAtomSet.h"

// Printed when the first word of a term is "h"; that term then returns null, so the selection
// itself fails.
const char* const kSelectionHelp =
    "Choose one of the following\n"
    "   atnum <first> <last> (use -1 for max)\n"
    "   resnum <residue number>\n"
    "   restype <type of residue> (e.g. G, ASP, etc.)\n"
    "   chain <chain id> (e.g. A, B, etc.)\n"
    "   attype <type of residue> <type of atom> (e.g. G N7)\n"
    "   atname <type of atom> (e.g. N7)\n"
    "   atlike <atom type substring> (e.g. *, P, N)\n"
    "   kind <atom label> (e.g. hetas, atom, atomn, atomp, etc.)\n"
    "   or boolean combinations of the above, in the form\n"
    "      and (expression) (expression)\n"
    "      or (expression) (expression)\n"
    "     where an expression is one of the above or a boolean\n"
    "     combination, itself.\n"
    "     Caution:  booleans slow things down!\n"
    "\n";

namespace {

// The word and number readers store at most 49 characters plus the terminator; longer runs are
// still consumed, but the extra characters are dropped.
constexpr size_t kTokenTextSize = 50;

bool is_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

void set_kind(SelectionToken& token, const char* kind) {
    std::snprintf(token.kind, sizeof token.kind, "%s", kind);
}

bool has_kind(const SelectionToken& token, const char* kind) {
    return std::strcmp(token.kind, kind) == 0;
}

bool has_text(const SelectionToken& token, const char* text) {
    return token.IsToken() && std::strcmp(token.text, text) == 0;
}

}  // namespace

bool SelectionToken::IsToken() const {
    return !has_kind(*this, "Empty") && !has_kind(*this, "badInput");
}

// Reads the run of letters and digits from `start`, each passed through lower_ascii_char; from
// "ASP) ..." it stores four characters and leaves `end` on the ')'.
void read_selection_word(const char* text, char* out, int start, int* end) {
    int p = start;
    size_t n = 0;
    while (text[p] != 0 && std::isalnum(static_cast<unsigned char>(text[p])) != 0) {
        if (n + 1 < kTokenTextSize) out[n++] = lower_ascii_char(text[p]);
        ++p;
    }
    out[n] = 0;
    *end = p;
}

// Accepts an optional leading '-', then digits, then optionally '.' and more digits: "-12.5x"
// gives "-12.5" with `end` on the 'x'. A lone "-" yields the text "-", which strtol later reads as
// 0.
void read_selection_number(const char* text, char* out, int start, int* end) {
    int p = start;
    size_t n = 0;
    auto take = [&]() {
        if (n + 1 < kTokenTextSize) out[n++] = text[p];
        ++p;
    };
    if (text[p] == '-') take();
    while (is_digit(text[p])) take();
    if (text[p] == '.') {
        take();
        while (is_digit(text[p])) take();
    }
    out[n] = 0;
    *end = p;
}

// Skips every character that cannot start a token (spaces, commas and other punctuation, but not
// parentheses or '-'), so "atnum 5,10" reads as three tokens. At the end of the text the token
// keeps its default kind and `end` points at the terminator.
SelectionToken next_selection_token(const char* text, int start, int* end) {
    SelectionToken token;
    int p = start;
    while (text[p] != 0 && text[p] != '(' && text[p] != ')' && !is_letter(text[p]) && !is_digit(text[p]) &&
           text[p] != '-')
        ++p;
    if (text[p] == 0) {
        *end = p;
        return token;  // Empty
    }
    if (text[p] == '(' || text[p] == ')') {
        set_kind(token, "logical");
        token.text[0] = text[p];
        token.text[1] = 0;
        *end = p + 1;
    } else if (is_letter(text[p])) {
        set_kind(token, "string");
        read_selection_word(text, token.text, p, end);
    } else {
        set_kind(token, "numeric");
        read_selection_number(text, token.text, p, end);
    }
    return token;
}

bool only_white_space_after(const char* text, int position) {
    for (const char* p = text + position; *p != 0; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p)) == 0) return false;
    }
    return true;
}

// The first word must name a row of kKeywords and each value must have the kind that row lists; on
// any failure `end` stays at `start`. A selection that finds no atoms still returns a non-null
// list, so it counts as a match.
std::unique_ptr<AtomList> parse_selection_term(const char* text, int start, int* end, CrystalAtomSet& set) {
    *end = start;
    int p = start;
    const SelectionToken keyword = next_selection_token(text, p, &p);
    if (!keyword.IsToken()) return nullptr;
    if (std::strcmp(keyword.text, "h") == 0) {
        std::fputs(kSelectionHelp, stdout);
        return nullptr;
    }
    struct Keyword {
        const char* name;
        const char* values[2];
    };
    static const Keyword kKeywords[] = {
        {"atnum", {"numeric", "numeric"}}, {"resnum", {"numeric", nullptr}}, {"restype", {"string", nullptr}},
        {"chain", {"string", nullptr}},    {"attype", {"string", "string"}}, {"atname", {"string", nullptr}},
        {"atlike", {"string", nullptr}},   {"kind", {"string", nullptr}},
    };
    const Keyword* found = nullptr;
    for (const Keyword& k : kKeywords) {
        if (std::strcmp(keyword.text, k.name) == 0) found = &k;
    }
    if (found == nullptr) return nullptr;
    SelectionToken values[2];
    // Reads one or two values, as the row asks; a missing value or one of the wrong kind, such as
    // "resnum A", fails the term.
    for (int v = 0; v < 2 && found->values[v] != nullptr; ++v) {
        values[v] = next_selection_token(text, p, &p);
        if (!values[v].IsToken() || !has_kind(values[v], found->values[v])) return nullptr;
    }
    auto number = [](const SelectionToken& t) { return static_cast<int>(std::strtol(t.text, nullptr, 10)); };
    auto list = std::make_unique<AtomList>();
    const std::string name = found->name;
    if (name == "atnum") {
        int last = number(values[1]);
        // A negative last serial, as in "atnum 5 -1", means every serial up to GetAtomCount().
        if (last < 0) last = set.GetAtomCount();
        *list = set.SelectBySerialRange(number(values[0]), last);
    } else if (name == "resnum") {
        *list = set.SelectByResidueNumber(number(values[0]));
    } else if (name == "restype") {
        *list = set.SelectByResidueName(values[0].text);
    } else if (name == "chain") {
        *list = set.SelectByChain(values[0].text);
    } else if (name == "attype") {
        *list = set.SelectByResidueAndAtom(values[0].text, values[1].text);
    } else if (name == "atname") {
        *list = set.SelectByAtomName(values[0].text);
    } else if (name == "atlike") {
        *list = set.SelectByAtomSubstring(values[0].text);
    } else {
        *list = set.SelectByKind(values[0].text);
    }
    *end = p;
    return list;
}

std::unique_ptr<AtomList> parse_selection_group(const char* text, int start, int* end, CrystalAtomSet& set) {
    *end = start;
    int p = start;
    if (!has_text(next_selection_token(text, p, &p), "(")) return nullptr;
    auto inner = parse_selection_expression(text, p, &p, set);
    if (!inner) return nullptr;
    if (!has_text(next_selection_token(text, p, &p), ")")) return nullptr;
    *end = p;
    return inner;
}

// Both operands must be parenthesized groups, as in "and (chain A) (resnum 12)"; the result is
// AtomList::Intersection of the two lists.
std::unique_ptr<AtomList> parse_selection_and(const char* text, int start, int* end, CrystalAtomSet& set) {
    *end = start;
    int p = start;
    if (!has_text(next_selection_token(text, p, &p), "and")) return nullptr;
    auto first = parse_selection_group(text, p, &p, set);
    if (!first) return nullptr;
    auto second = parse_selection_group(text, p, &p, set);
    if (!second) return nullptr;
    *end = p;
    return std::unique_ptr<AtomList>(AtomList::Intersection(*first, *second));
}

std::unique_ptr<AtomList> parse_selection_or(const char* text, int start, int* end, CrystalAtomSet& set) {
    *end = start;
    int p = start;
    if (!has_text(next_selection_token(text, p, &p), "or")) return nullptr;
    auto first = parse_selection_group(text, p, &p, set);
    if (!first) return nullptr;
    auto second = parse_selection_group(text, p, &p, set);
    if (!second) return nullptr;
    // UnionInto is given both operand lists, and `second` is the list this "or" returns.
    AtomList::UnionInto(*first, second.get());
    *end = p;
    return second;
}

// The order matters: "and" and "or" are not in the term keyword table, so the term step fails on
// them and the later steps get a chance. A leading "(" likewise fails the term step and is taken
// by the group step.
std::unique_ptr<AtomList> parse_selection_expression(const char* text, int start, int* end, CrystalAtomSet& set) {
    using Step = std::unique_ptr<AtomList> (*)(const char*, int, int*, CrystalAtomSet&);
    for (Step step : {parse_selection_term, parse_selection_group, parse_selection_and, parse_selection_or}) {
        auto list = step(text, start, end, set);
        if (list) return list;
    }
    *end = start;
    return nullptr;
}

std::unique_ptr<AtomList> parse_selection(const char* text, int start, int* end, CrystalAtomSet& set) {
    auto list = parse_selection_expression(text, start, end, set);
    // Trailing text that is not white space, as in "chain A junk", rejects the whole selection
    // even though its term matched.
    if (!list || !only_white_space_after(text, *end)) return nullptr;
    return list;
}
