/*
 * Loads the item_type, item_type_list, item_range and item_enumeration tables of a dictionary's
 * first block into maps keyed by lower-cased item name. Lookup returns an item's type code, its
 * ranges, its enumeration values and a pattern, which is compiled as a POSIX extended regex on
 * first use and then kept for the object's lifetime. Classify sends the exact int and float
 * constructs and single "[...]*" classes to scanners here, and leaves every other construct to
 * regexec, whose verdicts go into a bounded per-pattern cache. ColumnMatcher reads that cache for
 * one column and stops filling it once a sample shows mostly misses. RangeAccepts and
 * EnumerationAccepts compare numerically for int and float, and as text otherwise.
 */
#include "cif/ItemDefinitions.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "table/CifFileObjBase.h"
#include "table/ISTable.h"

namespace {

// Item names in CIF do not depend on case; names are ASCII, folded in place.
std::string lower(std::string text) {
    // Only ASCII letters are folded; bytes of 128 and above are left as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A negative column or a failing GetCell gives an empty string.
std::string cell(const ISTable& table, int column, int row) {
    CifString out;
    if (column < 0 || table.GetCell(out, column, row) != 0) return {};
    return std::string(out.Text(), out.Length());
}

// An empty, "." or "?" bound leaves that side of a range open.
bool open_bound(const std::string& v) { return v.empty() || v == "." || v == "?"; }

// The number a text starts with, as strtod and strtol read it.
double as_double(std::string_view v) {
    const std::string s(v);
    return std::strtod(s.c_str(), nullptr);
}
long as_long(std::string_view v) {
    const std::string s(v);
    return std::strtol(s.c_str(), nullptr, 10);
}

template <typename T>
bool accepts(bool has_min, bool has_max, T lo, T hi, T x) {
    // Bounds are exclusive unless min equals max. Example: min 0 and max 10 reject 0 and 10 but
    // accept 5, while min 3 and max 3 accept only 3.
    if (has_min && has_max) return lo == hi ? x == lo : (x > lo && x < hi);
    if (has_min) return x > lo;
    if (has_max) return x < hi;
    return true;
}

// The verdicts remembered per type stay bounded; values past the bound are
// matched each time they come.
constexpr std::size_t kVerdictLimit = std::size_t{1} << 18;

}  // namespace

// regfree runs only after a successful regcomp.
ItemDefinitions::TypePattern::~TypePattern() {
    if (compiled) regfree(&plain);
}

// With a null dictionary, every map stays empty and every lookup is untyped.
ItemDefinitions::ItemDefinitions(CifFileObjBase* dictionary) : dictionary_(dictionary) {
    if (dictionary_ == nullptr) return;
    // The first block: the current block of a dictionary read from a table
    // file (a text parse of several dictionaries leaves the last current).
    char* first = dictionary_->GetBlockName(0);
    block_ = first != nullptr ? first : "";
    delete[] first;

    if (ISTable* t = Table("item_type")) {
        const int name = t->GetColumnIndex("name");
        const int code = t->GetColumnIndex("code");
        type_codes_.reserve(static_cast<std::size_t>(t->NumRows()));
        for (int r = 0; name >= 0 && code >= 0 && r < t->NumRows(); ++r) {
            if (t->IsRowDeleted(r)) continue;
            // emplace keeps the first row when a name appears more than once.
            type_codes_.emplace(lower(cell(*t, name, r)), cell(*t, code, r));  // the first row counts
        }
    }
    if (ISTable* t = Table("item_type_list")) {
        const int code = t->GetColumnIndex("code");
        const int construct = t->GetColumnIndex("construct");
        const int primitive = t->GetColumnIndex("primitive_code");
        for (int r = 0; code >= 0 && construct >= 0 && r < t->NumRows(); ++r) {
            if (t->IsRowDeleted(r)) continue;
            // The type is caseless when primitive_code is "uchar" in any case; a missing primitive
            // column gives an empty cell, which means case-sensitive.
            Construct c{cell(*t, construct, r), strcasecmp(cell(*t, primitive, r).c_str(), "uchar") == 0};
            constructs_.emplace(cell(*t, code, r), std::move(c));
        }
    }
    if (ISTable* t = Table("item_range")) {
        const int name = t->GetColumnIndex("name");
        const int min = t->GetColumnIndex("minimum");
        const int max = t->GetColumnIndex("maximum");
        for (int r = 0; name >= 0 && r < t->NumRows(); ++r) {
            if (t->IsRowDeleted(r)) continue;
            // Several range rows for one item accumulate; a missing minimum or maximum column
            // leaves that bound open.
            ranges_[lower(cell(*t, name, r))].push_back({cell(*t, min, r), cell(*t, max, r)});
        }
    }
    if (ISTable* t = Table("item_enumeration")) {
        const int name = t->GetColumnIndex("name");
        const int value = t->GetColumnIndex("value");
        for (int r = 0; name >= 0 && value >= 0 && r < t->NumRows(); ++r) {
            if (t->IsRowDeleted(r)) continue;
            enumerations_[lower(cell(*t, name, r))].push_back(cell(*t, value, r));
        }
    }
}

ItemDefinitions::~ItemDefinitions() = default;

ISTable* ItemDefinitions::Table(const char* name) const {
    if (dictionary_ == nullptr) return nullptr;
    return dictionary_->GetTable(block_.c_str(), name);
}

// Each code is built once and kept. A code with no construct is stored as null, so it is never
// looked up again. A construct that fails to compile stays with compiled false, which
// usable_pattern rejects.
ItemDefinitions::TypePattern* ItemDefinitions::PatternOf(const std::string& code) {
    auto found = patterns_.find(code);
    if (found != patterns_.end()) return found->second.get();
    std::unique_ptr<TypePattern> made;
    auto construct = constructs_.find(code);
    if (construct != constructs_.end()) {
        made = std::make_unique<TypePattern>();
        made->caseless = construct->second.caseless;
        const std::string text = UnescapeConstruct(construct->second.text);
        made->compiled = regcomp(&made->plain, text.c_str(), REG_EXTENDED) == 0;
        made->Classify(text);
    }
    TypePattern* pattern = made.get();
    patterns_.emplace(code, std::move(made));
    return pattern;
}

// The Item copies the ranges and enumeration, but pattern points into patterns_, so it stays valid
// only as long as this object.
ItemDefinitions::Item ItemDefinitions::Lookup(std::string_view name) {
    Item item;
    const std::string key = lower(std::string(name));
    auto type = type_codes_.find(key);
    if (type != type_codes_.end()) {
        item.typed = true;
        item.code = type->second;
        item.pattern = PatternOf(item.code);
    }
    auto range = ranges_.find(key);
    if (range != ranges_.end()) item.ranges = range->second;
    auto values = enumerations_.find(key);
    if (values != enumerations_.end()) item.enumeration = values->second;
    return item;
}

namespace {

// Non-null only for a typed item whose construct compiled; every other item matches as kNoPattern.
ItemDefinitions::TypePattern* usable_pattern(const ItemDefinitions::Item& item) {
    ItemDefinitions::TypePattern* p = item.pattern;
    return item.typed && p != nullptr && p->compiled ? p : nullptr;
}

// Classify compares construct text with these two strings exactly, so any other spelling of the
// same pattern goes to regexec.
const char* const kIntConstruct = "[+-]?[0-9]+";
const char* const kFloatConstruct = "-?(([0-9]+)[.]?|([0-9]*[.][0-9]+))([(][0-9]+[)])?([eE][+-]?[0-9]+)?";

bool digit(char c) { return c >= '0' && c <= '9'; }

// Number of consecutive digits from at, stopping at n.
std::size_t digits_from(const char* s, std::size_t at, std::size_t n) {
    std::size_t end = at;
    while (end < n && digit(s[end])) ++end;
    return end - at;
}

// True for "[...]*": one bracket expression (classes, collating elements and
// equivalence classes inside it included) followed by a star, and nothing
// else.
bool one_bracket_star(const std::string& c) {
    // Examples: "[A-Za-z0-9 ]*" and "[[:alpha:]]*" qualify, while "[abc]+" and "[a]*x" do not.
    // Inside "[[:alpha:]]", the scan jumps from "[:" to just past ":]".
    if (c.size() < 3 || c[0] != '[') return false;
    std::size_t i = 1;
    if (i < c.size() && c[i] == '^') ++i;
    // A ']' right after '[' or '[^' belongs to the set and does not close it.
    if (i < c.size() && c[i] == ']') ++i;  // a leading ']' is literal
    while (i < c.size() && c[i] != ']') {
        if (c[i] == '[' && i + 1 < c.size() && (c[i + 1] == ':' || c[i + 1] == '.' || c[i + 1] == '=')) {
            const char close[3] = {c[i + 1], ']', '\0'};
            const std::size_t end = c.find(close, i + 2);
            if (end == std::string::npos) return false;
            i = end + 2;
        } else {
            ++i;
        }
    }
    return i < c.size() && c.compare(i, std::string::npos, "]*") == 0;
}

// Leftmost-longest match of "[+-]?[0-9]+" in s[0, n), up to a zero.
bool match_int(const char* s, std::size_t n, std::size_t& start, std::size_t& length) {
    // Returns the first position where an int can start, with the full digit run from there.
    // Example: "x-12y" gives start 1 and length 3. A sign without a digit after it is passed over,
    // so "+a5" gives start 2 and length 1.
    for (std::size_t i = 0; i < n && s[i] != '\0'; ++i) {
        const bool sign = (s[i] == '+' || s[i] == '-') && i + 1 < n && digit(s[i + 1]);
        if (!sign && !digit(s[i])) continue;
        start = i;
        const std::size_t at = sign ? i + 1 : i;
        length = at - i + digits_from(s, at, n);
        return true;
    }
    return false;
}

// The number part of the float construct can start at `at`: a digit, or a
// dot before a digit.
bool float_core_at(const char* s, std::size_t at, std::size_t n) {
    return at < n && (digit(s[at]) || (s[at] == '.' && at + 1 < n && digit(s[at + 1])));
}

// Leftmost-longest match of the float construct in s[0, n), up to a zero.
// Of the ways the number part can end, the last one leaves the longest whole
// match: the shorter ones end before a dot or a digit, where the optional
// "(digits)" and exponent cannot follow.
bool match_float(const char* s, std::size_t n, std::size_t& start, std::size_t& length) {
    // Example: in "a-1.5(2)e3x", the match starts at 1 with length 9, covering "-1.5(2)e3". An
    // exponent with no digits is left out, so "2e" matches only "2"; "(" without digits and a
    // closing ")" is left out too.
    for (std::size_t i = 0; i < n && s[i] != '\0'; ++i) {
        const bool minus = s[i] == '-' && float_core_at(s, i + 1, n);
        if (!minus && !float_core_at(s, i, n)) continue;
        start = i;
        std::size_t q = minus ? i + 1 : i;
        q += digits_from(s, q, n);
        if (q < n && s[q] == '.') {
            ++q;
            q += digits_from(s, q, n);
        }
        if (q < n && s[q] == '(') {
            const std::size_t d = digits_from(s, q + 1, n);
            if (d > 0 && q + 1 + d < n && s[q + 1 + d] == ')') q += d + 2;
        }
        if (q < n && (s[q] == 'e' || s[q] == 'E')) {
            std::size_t e = q + 1;
            if (e < n && (s[e] == '+' || s[e] == '-')) ++e;
            const std::size_t d = digits_from(s, e, n);
            if (d > 0) q = e + d;
        }
        length = q - i;
        return true;
    }
    return false;
}

}  // namespace

// Only compiled patterns get a special form; everything else stays kRegex.
void ItemDefinitions::TypePattern::Classify(const std::string& construct) {
    form = Form::kRegex;
    if (!compiled) return;
    if (construct == kIntConstruct) {
        form = Form::kInt;
    } else if (construct == kFloatConstruct) {
        form = Form::kFloat;
    } else if (one_bracket_star(construct)) {
        // A byte is admitted when regexec takes it whole as a one-character
        // value (a star always matches, if only the empty text).
        for (int c = 1; c < 256; ++c) {
            const char text[2] = {static_cast<char>(c), '\0'};
            regmatch_t m[1];
            admits[c] = regexec(&plain, text, 1, m, 0) == 0 && m[0].rm_so == 0 && m[0].rm_eo == 1;
        }
        form = Form::kCharRun;
    }
}

ItemDefinitions::TypePattern::Verdict ItemDefinitions::TypePattern::Run(const char* text,
                                                                          std::size_t length) const {
    Verdict verdict{kNone, 0, 0};
    // Uses the leftmost match regexec reports; kWhole only when that match spans the whole length.
    // Example: "[0-9]+" on "ab12" gives start 2, length 2 and kPart.
    if (form == Form::kRegex) {
        regmatch_t m[1];
        if (regexec(&plain, text, 1, m, 0) == 0) {
            verdict.start = static_cast<std::size_t>(m[0].rm_so);
            verdict.length = static_cast<std::size_t>(m[0].rm_eo - m[0].rm_so);
            verdict.kind = verdict.length == length ? kWhole : kPart;
        }
        return verdict;
    }
    // regexec sees the text up to its first zero; no form admits a zero, so
    // a match ends before it, and the searches for a start stop there.
    bool found = true;
    if (form == Form::kInt) {
        found = match_int(text, length, verdict.start, verdict.length);
    } else if (form == Form::kFloat) {
        found = match_float(text, length, verdict.start, verdict.length);
    } else {
        // A character run always starts at 0 and ends at the first byte not admitted. Example:
        // "[a-z]*" on "ab1c" gives length 2 and kPart, and an empty value gives kWhole.
        std::size_t run = 0;
        while (run < length && admits[static_cast<unsigned char>(text[run])]) ++run;
        verdict.length = run;
    }
    if (found) verdict.kind = verdict.length == length ? kWhole : kPart;
    return verdict;
}

ItemDefinitions::TypePattern::Verdict ItemDefinitions::MatchValue(const Item& item, std::string_view value) {
    TypePattern* p = usable_pattern(item);
    if (p == nullptr) return {kNoPattern, 0, 0};
    // Verdicts of the scanned forms are not cached.
    if (p->form != TypePattern::Form::kRegex) return p->Run(value.data(), value.size());  // a view: no zero needed
    auto known = p->verdicts.find(value);
    if (known != p->verdicts.end()) return known->second;
    std::string v(value);  // regexec wants the terminating zero
    const TypePattern::Verdict verdict = p->Run(v.c_str(), v.size());
    // Once the cache reaches kVerdictLimit, verdicts are still computed but no longer stored.
    if (p->verdicts.size() < kVerdictLimit) p->verdicts.emplace(std::move(v), verdict);
    return verdict;
}

// pattern_ is null for an untyped item or a construct that did not compile.
ItemDefinitions::ColumnMatcher::ColumnMatcher(const Item& item) : pattern_(usable_pattern(item)) {}

// Copies the value into scratch_ to get the terminating zero that regexec needs, reusing the
// buffer across calls.
ItemDefinitions::TypePattern::Verdict ItemDefinitions::ColumnMatcher::Match(std::string_view value) {
    scratch_.assign(value);
    return MatchText(scratch_.c_str(), scratch_.size());
}

ItemDefinitions::TypePattern::Verdict ItemDefinitions::ColumnMatcher::MatchText(const char* text,
                                                                                 std::size_t length) {
    if (pattern_ == nullptr) return {kNoPattern, 0, 0};
    // Runs directly once caching is off for this column, and for the scanned forms.
    if (!remember_ || pattern_->form != TypePattern::Form::kRegex) return pattern_->Run(text, length);
    const std::string_view value(text, length);
    ++looked_;
    auto known = pattern_->verdicts.find(value);
    if (known != pattern_->verdicts.end()) {
        // The decision is made once, at kSample lookups: caching stays on only when a quarter or
        // fewer of them missed. looked_ stops growing once caching is off, and it passes kSample
        // once caching stays on, so the test never repeats.
        if (looked_ == kSample) remember_ = missed_ * 4 <= kSample;
        return known->second;
    }
    ++missed_;
    const TypePattern::Verdict verdict = pattern_->Run(text, length);
    if (pattern_->verdicts.size() < kVerdictLimit) pattern_->verdicts.emplace(std::string(value), verdict);
    if (looked_ == kSample) remember_ = missed_ * 4 <= kSample;
    return verdict;
}

// Items without ranges and codes other than "int" and "float" always pass; otherwise a value must
// satisfy at least one range. Example: float ranges "0.0" to "." reject "-1".
bool ItemDefinitions::RangeAccepts(const Item& item, std::string_view value) {
    if (item.ranges.empty()) return true;
    const bool is_float = item.code == "float";
    if (!is_float && item.code != "int") return true;
    for (const Range& r : item.ranges) {
        const bool has_min = !open_bound(r.min);
        const bool has_max = !open_bound(r.max);
        const bool ok =
            is_float ? accepts(has_min, has_max, has_min ? as_double(r.min) : 0.0,
                               has_max ? as_double(r.max) : 0.0, as_double(value))
                     : accepts(has_min, has_max, has_min ? as_long(r.min) : 0L, has_max ? as_long(r.max) : 0L,
                               as_long(value));
        if (ok) return true;
    }
    return false;
}

bool ItemDefinitions::EnumerationAccepts(const Item& item, std::string_view value, bool caseless) {
    if (item.enumeration.empty()) return true;
    // Numbers are compared by their leading number, so for float "1.0" equals the enumerated "1".
    if (item.code == "float") {
        const double x = as_double(value);
        for (const std::string& e : item.enumeration)
            if (as_double(e) == x) return true;
        return false;
    }
    if (item.code == "int") {
        const long x = as_long(value);
        for (const std::string& e : item.enumeration)
            if (as_long(e) == x) return true;
        return false;
    }
    for (const std::string& e : item.enumeration) {
        // Lengths are checked first, so strncasecmp compares the whole value and a prefix never
        // matches.
        if (e.size() != value.size()) continue;
        if (caseless ? strncasecmp(e.data(), value.data(), e.size()) == 0 : e == value) return true;
    }
    return false;
}

std::string ItemDefinitions::UnescapeConstruct(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char next = s[i + 1];
            if (next == 'n') { out += '\n'; ++i; continue; }
            if (next == 't') { out += '\t'; ++i; continue; }
            if (next == '\\') { out += '\\'; ++i; continue; }
        }
        out += s[i];
    }
    return out;
}
