/*
 * Turns the coded compound and feature fields of a structure into HTML strings, reading either
 * mmCIF tables or text records through entry_source. Every edit goes through the repl_subst
 * family, which builds a new string and refuses results of kCompoundTextLimit characters or more.
 * format_compound_name runs a fixed order: gather the name, escape it, lower-case a strand name
 * and mark its modifiers with add_superscripts, upper-case bases, then repair temperatures,
 * capitals and known phrases. Escaping comes before any tag is inserted, and the lower-casing lets
 * add_superscripts and the base table see one case.
 */
#include "graphics/CompoundNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/CifString.h"
#include "core/ErrorLog.h"
#include "graphics/EntrySource.h"
#include "graphics/HtmlWriter.h"
#include "graphics/NameTables.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "table/ISTable.h"

namespace es = entry_source;

namespace {

// There are eleven markers, one per modifier in order of appearance. add_superscripts indexes them
// by its count and refuses a twelfth modifier, so this length is the limit. The four symbols
// repeat, so later modifiers reuse earlier marks.
constexpr std::array<const char*, 11> kModifierMarkers = {"+", "^", "++", "^^", "+", "^",
                                                          "++", "^^", "+", "^", "++"};

bool is_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Binary search over a table that must be sorted by strcmp of its keys. The row found by
// lower_bound counts only when its key equals the text exactly, and the text is then replaced by
// that row's HTML form.
bool lookup(std::span<const NameHtmlPair> table, std::string& text) {
    // Byte-wise order, as the tables are sorted.
    auto less = [](const NameHtmlPair& row, const std::string& key) {
        return std::strcmp(row.key, key.c_str()) < 0;
    };
    auto it = std::lower_bound(table.begin(), table.end(), text, less);
    if (it == table.end() || text != it->key) return false;
    text = it->html;
    return true;
}

// When the result has reached the limit, logs the message at level 4, formatted with the original
// text, and tells the caller to keep that text.
bool refuse_long(const std::string& result, const std::string& text, const char* message) {
    if (result.size() < kCompoundTextLimit) return false;
    error_log_printf(4, message, text.c_str());
    return true;
}

// Modified bases: struct_conn_type rows of a covalent base, sugar or
// phosphate link (mmCIF input).
bool cif_marks(const Structure& s, bool* mismatch) {
    bool modified = false;
    const ISTable* types = es::table(s, "struct_conn_type");
    for (int row = 0; row < es::row_count(types); ++row) {
        const std::string id = es::lower(es::cell(types, "id", row));
        if (id == "covale_base" || id == "covale_sugar" || id == "covale_phosphate") modified = true;
        // The mismatch flag is only ever set, never cleared, and only when a pointer is given;
        // format_compound_name passes null.
        if (id == "mismat" && mismatch != nullptr) *mismatch = true;
    }
    return modified;
}

bool text_modified(const Structure& s) {
    return es::has_record(s, kind_MODIFB) || es::has_record(s, kind_MODIFP) ||
           es::has_record(s, kind_MODIFS);
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

void append_mark(std::string& text, const char* mark) {
    if (!text.empty()) text += ", ";
    text += mark;
}

// Temperatures written 291k, "4 k," or "4 k" at the end: the first form and
// digit met are repaired, nothing else.
void repair_temperature(std::string& name) {
    // repl_subst takes the replacement before the pattern, so each call upper-cases the unit.
    // "291k" gives "291K", and "4 k," gives "4K", dropping the blank and comma. A result over the
    // limit returns -1, and the search then goes on.
    for (const char* unit : {"k", "c"}) {
        const std::string lower_unit = unit;
        const std::string upper_unit = es::upper(lower_unit);
        for (int form = 0; form < 3; ++form) {
            for (char d = '0'; d <= '9'; ++d) {
                const std::string digit(1, d);
                if (form == 0) {
                    if (repl_subst(name, digit + upper_unit, digit + lower_unit) > 0) return;
                } else if (form == 1) {
                    if (repl_subst(name, digit + upper_unit, digit + " " + lower_unit + ",") > 0)
                        return;
                } else {
                    if (repl_subst_last(name, digit + upper_unit, digit + " " + lower_unit) > 0)
                        return;
                }
            }
        }
    }
}

void capitalize(std::string& name, const std::string& conformation) {
    // For a strand name under a conformation starting with P, letter runs before digits keep their
    // case.
    const bool keep_runs = starts_with(name, "5'-") && !conformation.empty() && conformation[0] == 'P';
    const size_t n = name.size();
    auto at = [&](size_t i) { return i < n ? name[i] : '\0'; };
    for (size_t i = 0; i < n; ++i) {
        // Walks back from the letter before a digit through its run of letters, upper-casing each
        // one past position 0: in "x mg2" the run "mg" becomes "MG".
        if (!keep_runs && is_letter(name[i]) && is_digit(at(i + 1))) {
            for (size_t j = i + 1; j-- > 0 && is_letter(name[j]);) {
                if (j > 0) name[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[j])));
            }
        }
        const char c = name[i];
        const char after = at(i + 2);
        // A lone letter after a blank, comma or "(" and before the end, "-", blank or ")" is
        // upper-cased: "form b" gives "form B" and "(a)" gives "(A)".
        if ((c == ' ' || c == ',' || c == '(') && is_letter(at(i + 1)) &&
            (after == '\0' || after == '-' || after == ' ' || after == ')')) {
            name[i + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i + 1])));
        } else if (c == 'n' && at(i + 1) == ',' && at(i + 2) == 'n' && !is_letter(at(i + 3))) {
            name[i] = 'N';
            name[i + 2] = 'N';
        }
    }
}

}  // namespace

// Copies unmatched characters one at a time and jumps past each match, so matches never overlap:
// pattern "aa" in "aaa" is replaced once, leaving the last "a". With no match nothing is written
// back.
int repl_subst(std::string& text, const std::string& replacement, const std::string& pattern) {
    if (pattern.empty()) return 0;
    std::string result;
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            result += replacement;
            i += pattern.size();
            ++count;
        } else {
            result += text[i++];
        }
    }
    if (count == 0) return 0;
    if (refuse_long(result, text, "Error: string %s too long in repl_subst.\n")) return -1;
    text = std::move(result);
    return count;
}

int repl_subst_one(std::string& text, const std::string& replacement, const std::string& pattern) {
    if (pattern.empty()) return 0;
    const size_t at = text.find(pattern);
    if (at == std::string::npos) return 0;
    std::string result = text.substr(0, at) + replacement + text.substr(at + pattern.size());
    if (refuse_long(result, text, "Error: string %s too short in repl_subst_one.\n")) return -1;
    text = std::move(result);
    return 1;
}

int repl_subst_last(std::string& text, const std::string& replacement, const std::string& pattern) {
    // Only a match ending exactly at the text's end counts; a text shorter than the pattern
    // returns 0 before any comparison.
    if (pattern.empty() || text.size() < pattern.size()) return 0;
    const size_t at = text.size() - pattern.size();
    if (text.compare(at, pattern.size(), pattern) != 0) return 0;
    std::string result = text.substr(0, at) + replacement;
    if (refuse_long(result, text, "Error: string %s too long in repl_subst_last.\n")) return -1;
    text = std::move(result);
    return 1;
}

int count_commas(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), ','));
}

bool lookup_formula_html(std::string& text) {
    return lookup(formula_html_table, text);
}
bool lookup_chemical_html(std::string& text) {
    return lookup(chemical_html_table, text);
}
bool lookup_compound_html(std::string& text) {
    return lookup(compound_html_table, text);
}

std::string space_group_html(const std::string& name) {
    // Any name starting with "P 21(C)" gets this fixed result, whatever follows the prefix.
    if (starts_with(name, "P 21(C)")) return "P 2<SUB>1</SUB>(C)";
    std::string out;
    auto nonzero = [](char c) { return c >= '1' && c <= '9'; };
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == ' ') continue;
        // Two adjacent digits 1-9 give a base digit plus a subscript. A 0 or a blank between them
        // breaks the pair, so "P 4 2 2" gets no subscript, while "P 41" gives "P4<SUB>1</SUB>".
        if (nonzero(c) && i + 1 < name.size() && nonzero(name[i + 1])) {
            out += c;
            out += "<SUB>";
            out += name[i + 1];
            out += "</SUB>";
            ++i;
        } else {
            out += html_escape(std::string(1, c));
        }
    }
    return out;
}

// mmCIF input reads conformation, strand and special feature from one table and keywords from
// another, and finds modified bases through cif_marks. Text input reads the same four from STRUCT,
// HEADER and STRKEY records and is the only source of the drug mark.
std::string format_nucleic_acid_features(const Structure& s, int& nucleic_acid_flag) {
    nucleic_acid_flag = 0;
    std::string text;
    bool drug = false, mismatch = false, modified = false;
    std::string conformation, strand, keywords, special;
    if (s.input_kind == kInputMmcif) {
        modified = cif_marks(s, &mismatch);
        if (const ISTable* na = es::table(s, "zeb_na_struct_keywds")) {
            conformation = es::cell(na, "conformation_type");
            strand = es::cell(na, "strand_description");
            special = es::cell(na, "special_feature");
        }
        if (const ISTable* kw = es::table(s, "struct_keywords")) keywords = es::cell(kw, "zeb_keywords");
    } else {
        drug = es::has_record(s, kind_DCHEM);
        mismatch = es::has_record(s, kind_MISMAT);
        modified = text_modified(s);
        const int structure_kind = es::kind_of("STRUCT");
        if (const TextRecord* r = es::first_record(s, structure_kind)) {
            conformation = es::field(r, 1);
            strand = es::field(r, 2);
        }
        keywords = es::first_field(s, kind_HEADER, 1);
        special = es::first_field(s, es::kind_of("STRKEY"), 2);
    }

    conformation = es::upper(conformation);
    // A first letter A, B or Z puts the whole upper-cased conformation, escaped, before a hyphen,
    // so "B" starts the line as "B-" and the molecule word follows.
    if (!conformation.empty() && (conformation[0] == 'A' || conformation[0] == 'B' || conformation[0] == 'Z')) {
        text = html_escape(conformation) + "-";
    } else if (starts_with(conformation, "RH")) {
        text = " Right handed ";
    } else if (!conformation.empty() && conformation[0] == 'U') {
        text = "Unusual ";
    }

    // Only the first matching keyword test adds a molecule word; exact "DNA" or "RNA" is tested
    // after the COMPLEX forms.
    if (starts_with(keywords, "DNA/RNA") || starts_with(keywords, "DEOXYRIBONUCLEIC ACID/RIBONUCLEIC ACID"))
        text += "Form nucleic acid hybrid";
    else if (contains(keywords, "COMPLEX") && contains(keywords, "DNA"))
        text += "DNA";
    else if (contains(keywords, "COMPLEX") && contains(keywords, "RNA"))
        text += "RNA";
    else if (keywords == "DNA")
        text += "DNA";
    else if (keywords == "RNA")
        text += "RNA";

    // The flag depends on the keywords alone, not on which branch wrote the text.
    if (contains(keywords, "COMPLEX") && (contains(keywords, "DNA") || contains(keywords, "RNA")))
        nucleic_acid_flag = 1;

    // With conformation "B", keywords "DNA" and strand "DOUBLE HELIX", the text now reads "B-DNA
    // double helix".
    if (!strand.empty()) text += " " + html_escape(es::lower(strand));

    // These cases replace everything built so far, conformation and strand included: conformation
    // "T" gives just "tRNA". The special feature and marks below are still appended.
    if (conformation == "T")
        text = "tRNA";
    else if (conformation == "P")
        text = "Protein-nucleic acid complex";
    else if (starts_with(keywords, "RIBONUCL") || starts_with(keywords, "HIV-1RT"))
        text = "Ribonuclease";
    else if (starts_with(keywords, "KIN"))
        text = "Kinase";

    if (!special.empty()) {
        std::string feature = html_escape(es::lower(special));
        // Rows are pattern, then replacement. The special feature was lower-cased first, so these
        // restore DNA and RNA where they stand next to a blank, hyphen or slash.
        static const char* const kRepairs[][2] = {
            {" dna", " DNA"}, {"-dna", "-DNA"}, {"dna-", "DNA-"}, {"/dna", "/DNA"}, {"dna/", "DNA/"},
            {" rna", " RNA"}, {"-rna", "-RNA"}, {"rna-", "RNA-"}, {"rna/", "RNA/"}, {"/rna", "/RNA"}};
        for (const auto& repair : kRepairs) repl_subst(feature, repair[1], repair[0]);
        text += ", " + feature;
    }

    // Marks are joined by ", ", and a mark on an empty text gets no leading separator.
    if (modified) append_mark(text, "modified");
    if (mismatch) append_mark(text, "mismatch");
    if (drug) append_mark(text, "bound to drug");
    return text;
}

// Scans an unchanged copy for positions and edits a second copy, so the name changes only when the
// whole scan succeeds. The legend output is cleared at the start, even when the call fails.
bool add_superscripts(std::string& list, std::string& name, int mode) {
    list.clear();
    const std::string source = name;
    std::string work = name;
    std::string legend;
    bool inside = false;
    int count = 0;
    const size_t n = source.size();
    for (size_t i = 0; i < n; ++i) {
        // A strand runs from "5'-" to "-3'", and only characters inside it can start a modifier.
        if (source.compare(i, 3, "5'-") == 0) {
            if (inside) {
                error_log_printf(4, "Something's wrong, two consecutive 5'-.\n");
                error_log_printf(4, "String %s in add_superscripts.\n", source.c_str());
                return false;
            }
            inside = true;
        } else if (source.compare(i, 3, "-3'") == 0) {
            inside = false;
            continue;
        }
        // A modifier is a character followed by "(". "*" or "(" (kind 1) take the following base
        // upper-cased, "p" (kind 2) takes no base, and "-" (kind 3) keeps the base as written. Any
        // other character starts nothing.
        if (!inside || i + 1 >= n || source[i + 1] != '(') continue;
        int kind = 0;
        switch (source[i]) {
            case '*':
            case '(': kind = 1; break;
            case 'p': kind = 2; break;
            case '-': kind = 3; break;
            default: continue;
        }
        const size_t open = i + 1;
        // Without a closing ")", the modifier runs to the end of the name. A close position at or
        // past the limit fails the whole call.
        size_t close = source.find(')', open + 1);
        if (close == std::string::npos) close = n;
        if (close >= kCompoundTextLimit) {
            error_log_printf(4, "String \"%s\" ended while searching for modifier end in ", source.c_str());
            error_log_printf(4, "add_superscripts.\n");
            return false;
        }
        const std::string modifier = source.substr(open + 1, close - open - 1);
        std::string pattern = "(" + modifier + ")";
        std::string letter;
        if (kind != 2 && close + 1 < n) {
            const char base = source[close + 1];
            pattern += base;
            letter = kind == 1 ? std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(base))))
                               : std::string(1, base);
        }
        if (count == static_cast<int>(kModifierMarkers.size())) {
            error_log_printf(4, "Error: too many modifiers in compound name.\n");
            return false;
        }
        // Trace for "5'-d(*cp*(5cm)g)-3'": the "*" before "(5cm)" is kind 1 and the pattern is
        // "(5cm)g". That becomes "G<small>+</small>", leaving "*G<small>+</small>". The legend
        // gets " + = " followed by the formula-table form of "5cm", or "5cm" itself when absent.
        if (mode == 0) {
            letter += std::string("<small>") + kModifierMarkers[static_cast<size_t>(count)] + "</small>";
            std::string formula = modifier;
            lookup_formula_html(formula);
            const std::string entry = std::string(count == 0 ? " " : ", ") +
                                      kModifierMarkers[static_cast<size_t>(count)] + " = " + formula;
            // An identical legend entry is added once. Each entry carries its own marker, so only
            // repeats under the same marker are dropped.
            if (legend.find(entry) == std::string::npos) legend += entry;
            if (repl_subst_one(work, letter, pattern) < 0) return false;
        } else {
            // Mode 1 writes the base with a plain "+" and replaces up to two occurrences per
            // modifier found.
            letter += "+";
            for (int k = 0; k < 2; ++k) {
                if (repl_subst_one(work, letter, pattern) < 0) return false;
            }
        }
        ++count;
    }
    name = std::move(work);
    list = std::move(legend);
    return true;
}

namespace {

// The compound as the COMPND records give it: the free text of older files,
// or for the token form ("MOL_ID: 1;", "MOLECULE: ...;", "CHAIN: ...;", one
// token a record) the MOLECULE values, distinct ones joined by ", ", as the
// mmCIF form names the molecules.
std::string compound_text(const Structure& s) {
    // Only the first COMPND record decides the form; the token form then walks every COMPND record
    // through next.
    std::string text = es::first_field(s, kind_COMPND, 2);
    if (!starts_with(text, "MOL_ID:")) return text;
    std::vector<std::string> molecules;
    for (const TextRecord* r = es::first_record(s, kind_COMPND); r != nullptr; r = r->next) {
        std::string value = es::field(r, 2);
        if (!starts_with(value, "MOLECULE:")) continue;
        value.erase(0, std::strlen("MOLECULE:"));
        while (!value.empty() && (value.back() == ';' || value.back() == ' ')) value.pop_back();
        // The value has lost its prefix and its trailing ";" and blanks, and now loses leading
        // blanks. An empty or already seen value is skipped, keeping first-seen order.
        const size_t first = value.find_first_not_of(' ');
        value.erase(0, first == std::string::npos ? value.size() : first);
        if (!value.empty() && std::find(molecules.begin(), molecules.end(), value) == molecules.end())
            molecules.push_back(value);
    }
    text.clear();
    for (const std::string& molecule : molecules) text += (text.empty() ? "" : ", ") + molecule;
    return text;
}

}  // namespace

bool format_compound_name(const Structure& s, std::string& compound, std::string& modifiers) {
    compound.clear();
    modifiers.clear();
    const bool cif = s.input_kind == kInputMmcif;
    // Conformation comes from the first STRUCT record. mmCIF input without any STRUCT record reads
    // it from the keywords table instead, and capitalize then uses it.
    std::string conformation = es::first_field(s, es::kind_of("STRUCT"), 1);
    if (!es::has_record(s, es::kind_of("STRUCT")) && cif) {
        conformation = es::cell(es::table(s, "zeb_na_struct_keywds"), "conformation_type");
    }
    const bool drug = es::has_record(s, kind_DCHEM) || (cif && es::table(s, "zeb_drug_info") != nullptr);
    bool modified = text_modified(s);
    if (!modified && cif) modified = cif_marks(s, nullptr);

    std::string name = compound_text(s);
    // An entry without a compound name succeeds with both outputs empty.
    if (name.empty()) return true;
    name = html_escape(name);

    if (starts_with(name, "5'-")) {
        name = es::lower(name);
        // Modifiers are marked only when the entry has modified bases or a drug. On failure the
        // legend is cleared and compound stays empty.
        if (modified || drug) {
            if (!add_superscripts(modifiers, name, 0)) {
                modifiers.clear();
                return false;
            }
        }
        // Rows are pattern, then replacement: a base letter after "*", "+" or ")" is upper-cased.
        // Every "*" is removed afterwards, so "*c" ends as "C".
        static const char* const kBaseLetters[][2] = {
            {"*a", "A"},  {"*g", "G"},  {"*c", "C"},  {"*t", "T"},  {"*u", "U"},  {"*i", "I"},
            {"+a", "+A"}, {"+g", "+G"}, {"+c", "+C"}, {"+t", "+T"}, {"+u", "+U"}, {"+i", "+I"},
            {")a", ")A"}, {")g", ")G"}, {")c", ")C"}, {")t", ")T"}, {")u", ")U"}, {")i", ")I"}};
        for (const auto& pair : kBaseLetters) repl_subst(name, pair[1], pair[0]);
        name.erase(std::remove(name.begin(), name.end(), '*'), name.end());
        // The whole name is then looked up in the compound table and replaced only on an exact
        // match.
        lookup_compound_html(name);
    }

    // Temperatures and capitals are repaired for every name, strand form or not. The phrase list
    // runs after capitalize, so its fixed casing wins.
    repair_temperature(name);
    capitalize(name, conformation);

    static const char* const kPhrases[][2] = {
        {"dna", "DNA"},         {"rna", "RNA"},     {"(ph ", "(pH "},   {"hoechst", "Hoechst"},
        {"(ii)", "(II)"},       {"(iii)", "(III)"}, {"-o-", "-O-"},     {" hcho", " HCHO"},
        {"n-", "N-"}};
    for (const auto& phrase : kPhrases) repl_subst(name, phrase[1], phrase[0]);
    // The drug-name letters are upper-cased only for entries with drug data.
    if (drug) {
        repl_subst(name, "actinomycin D", "actinomycin d");
        repl_subst(name, "triostin A", "triostin a");
        repl_subst(name, "distamycin A", "distamycin a");
    }
    compound = std::move(name);
    return true;
}
