/*
 * Produces the citation, crystallization and refinement texts of the entry page. Each entry_*
 * function first reads the PDB-style records and falls back to the matching mmCIF tables when the
 * records are absent and the input is mmCIF. Raw values are HTML-escaped before build_citation and
 * build_crystallization_text add their tags and labels, so that markup is never escaped.
 */
#include "graphics/EntryPageTexts.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/CifString.h"
#include "graphics/CompoundNames.h"
#include "graphics/EntrySource.h"
#include "graphics/HtmlWriter.h"
#include "model/Structure.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace es = entry_source;

namespace {

constexpr int kNmrBit = 4;

// A non-numeric or missing field reads as 0 through atoi.
int field_number(const TextRecord* record, int field) {
    return std::atoi(es::field(record, field).c_str());
}

// A chemical's HTML form from the table, else the escaped name.
std::string chemical_html(const std::string& lower_name) {
    // The name is passed in a copy so that lookup_chemical_html can replace it. When no match is
    // reported, the lower-case name is escaped instead.
    std::string text = lower_name;
    if (lookup_chemical_html(text)) return text;
    return html_escape(lower_name);
}

std::string mixed_case(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    to_mixed_case(buffer.data());
    return std::string(buffer.data());
}

}  // namespace

// Walks the next-chain and returns field column - 1 of the first sub-record numbered `reference`,
// so column 5 reads field 4. With no match, or a null `first`, the result is empty.
std::string get_jrnl_subrecord_text(const TextRecord* first, int reference, int column) {
    for (const TextRecord* r = first; r != nullptr; r = r->next) {
        if (field_number(r, 1) == reference) return es::field(r, column - 1);
    }
    return {};
}

// Records of other solutions and empty names are skipped. Separators go only between names, so the
// result has no trailing ", ".
std::string join_solution_components(const TextRecord* first, int name_field, int solution_field,
                                     int number) {
    std::string out;
    for (const TextRecord* r = first; r != nullptr; r = r->next) {
        if (field_number(r, solution_field) != number) continue;
        const std::string name = es::lower(es::field(r, name_field));
        if (name.empty()) continue;
        if (!out.empty()) out += ", ";
        out += chemical_html(name);
    }
    return out;
}

// The text is expected to end in ", ", as the mmCIF loop builds it. Everything from the last comma
// on is erased, and the comma before it becomes " and". For example, "a, b, c, " becomes "a, b, c"
// and then "a, b and c". A comma at position 0 is left as it is.
void replace_last_comma_with_and(std::string& text) {
    if (text.empty()) return;
    const size_t last = text.rfind(',');
    if (last != std::string::npos) text.erase(last);
    const size_t before = text.rfind(',');
    if (before != std::string::npos && before > 0)
        text = text.substr(0, before) + " and" + text.substr(before + 1);
}

EntryCitation build_citation(const std::string& authors, const std::string& title,
                             const std::string& journal, const std::string& volume,
                             const std::string& first_page, const std::string& last_page,
                             const std::string& year) {
    EntryCitation citation;
    const size_t n = authors.size();
    // A blank is added after a comma that lacks one. It is also added after a period, unless the
    // next character is a blank or the one after it is a period. Runs of initials therefore stay
    // together: "A.B.SMITH,C.JONES" becomes "A.B. SMITH, C. JONES".
    for (size_t i = 0; i < n; ++i) {
        const char c = authors[i];
        citation.authors += c;
        if (c == ',' && i + 1 < n && authors[i + 1] != ' ') citation.authors += ' ';
        if (c == '.' && i + 2 < n && authors[i + 1] != ' ' && authors[i + 2] != '.')
            citation.authors += ' ';
    }
    citation.title = title;
    // The first 15 characters are compared with "to be published" without regard to case. Such a
    // journal, or an empty one, gives the fixed line "To Be Published.", so the journal line is
    // never empty.
    if (!journal.empty() && es::lower(journal.substr(0, 15)) != "to be published") {
        std::string line = "<i>";
        // A blank follows every period except a final one, so "J.MOL.BIOL." becomes "J. MOL.
        // BIOL.".
        for (size_t i = 0; i < journal.size(); ++i) {
            line += journal[i];
            if (journal[i] == '.' && i + 1 < journal.size()) line += ' ';
        }
        line += ",</i>\n";
        if (!volume.empty()) line += "<b>" + volume + "</b>, ";
        if (!first_page.empty()) {
            if (last_page.empty())
                line += "p. " + first_page;
            else
                line += "pp. " + first_page + "-" + last_page;
        }
        if (!year.empty()) line += ", " + year + ".";
        citation.journal = line;
    } else {
        citation.journal = "To Be Published.";
    }
    return citation;
}

std::optional<CrystallizationText> build_crystallization_text(const std::string& method,
                                                              const std::string& drop,
                                                              const std::string& reservoir,
                                                              const std::string& soaking) {
    // The result is empty only when all four parts are empty. Each non-empty part except the
    // method gets its label.
    if (method.empty() && drop.empty() && reservoir.empty() && soaking.empty()) return std::nullopt;
    CrystallizationText text;
    text.method = method;
    if (!drop.empty()) text.drop = "Drop: " + drop;
    if (!reservoir.empty()) text.reservoir = "Reservoir: " + reservoir;
    if (!soaking.empty()) text.soaking = "Soaking solution: " + soaking;
    return text;
}

EntryCitation entry_citation(const Structure& s) {
    std::string authors, title, journal, volume, first_page, last_page, year;
    const TextRecord* titles = es::first_jrnl(s, "TITL");
    // The reference number comes from the first TITL sub-record with a non-empty field 4. REF
    // columns 5, 7, 8, 9 and 10 then read fields 4, 6, 7, 8 and 9: journal, volume, first page,
    // year and last page.
    const TextRecord* reference = titles;
    while (reference != nullptr && es::field(reference, 4).empty()) reference = reference->next;
    if (reference != nullptr) {
        const int number = field_number(reference, 1);
        const TextRecord* refs = es::first_jrnl(s, "REF");
        authors = get_jrnl_subrecord_text(es::first_jrnl(s, "AUTH"), number, 5);
        title = get_jrnl_subrecord_text(titles, number, 5);
        journal = get_jrnl_subrecord_text(refs, number, 5);
        volume = get_jrnl_subrecord_text(refs, number, 7);
        first_page = get_jrnl_subrecord_text(refs, number, 8);
        year = get_jrnl_subrecord_text(refs, number, 9);
        last_page = get_jrnl_subrecord_text(refs, number, 10);
    } else if (s.input_kind == kInputMmcif) {
        if (const ISTable* citation = es::table(s, "citation")) {
            title = es::cell(citation, "title");
            journal = es::cell(citation, "journal_abbrev");
            volume = es::cell(citation, "journal_volume");
            first_page = es::cell(citation, "page_first");
            last_page = es::cell(citation, "page_last");
            year = es::cell(citation, "year");
            const std::string id = es::cell(citation, "id");
            const ISTable* names = es::table(s, "citation_author");
            const int id_column = names != nullptr ? names->GetColumnIndex("citation_id") : -1;
            for (int row = 0; row < es::row_count(names); ++row) {
                CifString cited;
                if (id_column < 0 || names->GetCell(cited, id_column, row) != 0) continue;
                if (id != cited.Text()) continue;
                std::string name = es::cell(names, "name", row);
                if (name.empty()) continue;
                reorder_author_name(name);
                if (!authors.empty()) authors += ", ";
                authors += name;
            }
        }
    }
    return build_citation(html_escape(authors), html_escape(title), html_escape(journal),
                          html_escape(volume), html_escape(first_page), html_escape(last_page),
                          html_escape(year));
}

std::optional<CrystallizationText> entry_crystallization(const Structure& s) {
    std::string method, drop, reservoir, soaking;
    const TextRecord* methods = es::first_record(s, kind_CRMETH);
    const TextRecord* solutions = es::first_record(s, kind_CRSOLU);
    // The record path is taken when either CRMETH or CRSOLU exists; field() returns empty for a
    // null CRMETH. Solution numbers 1, 2 and 3 pick drop, reservoir and soaking.
    if (methods != nullptr || solutions != nullptr) {
        const std::string value = es::field(methods, 2);
        if (!value.empty()) method = html_escape(mixed_case("METHOD: " + value));
        if (solutions != nullptr) {
            drop = join_solution_components(solutions, 4, 3, 1);
            reservoir = join_solution_components(solutions, 4, 3, 2);
            soaking = join_solution_components(solutions, 4, 3, 3);
        }
    } else if (s.input_kind == kInputMmcif) {
        if (const ISTable* grow = es::table(s, "exptl_crystal_grow")) {
            const std::string value = es::cell(grow, "method");
            if (!value.empty()) method = html_escape(mixed_case("METHOD: " + value));
        }
        if (const ISTable* comp = es::table(s, "exptl_crystal_grow_comp")) {
            for (int row = 0; row < es::row_count(comp); ++row) {
                const std::string sol = es::cell(comp, "sol_id", row);
                const std::string name = es::lower(es::cell(comp, "name", row));
                if (name.empty()) continue;
                // Other sol_id values are dropped. Each name gets a trailing ", " for
                // replace_last_comma_with_and.
                std::string* list = sol == "1" ? &drop : sol == "2" ? &reservoir : sol == "3" ? &soaking : nullptr;
                if (list != nullptr) *list += chemical_html(name) + ", ";
            }
            replace_last_comma_with_and(drop);
            replace_last_comma_with_and(reservoir);
            replace_last_comma_with_and(soaking);
        }
    }
    return build_crystallization_text(method, drop, reservoir, soaking);
}

std::string entry_refinement(const Structure& s) {
    if ((s.method & kNmrBit) != 0) return {};
    std::string program, r_value, reflections, low, high, sigma;
    if (s.input_kind == kInputMmcif) {
        if (const ISTable* refine = es::table(s, "refine")) {
            r_value = es::cell(refine, "ls_R_factor_obs");
            if (r_value.empty()) r_value = es::cell(refine, "ls_R_factor_R_work");
            if (r_value.empty()) r_value = es::cell(refine, "ls_R_factor_all");
            if (!r_value.empty()) {
                // The mmCIF fraction is shown as a percentage with three decimals, so "0.187"
                // gives "18.700". Record values are used as written.
                const float value = static_cast<float>(std::strtod(r_value.c_str(), nullptr));
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(value) * 100.0);
                r_value = buffer;
            }
            reflections = es::cell(refine, "ls_number_reflns_obs");
            low = es::cell(refine, "ls_d_res_low");
            high = es::cell(refine, "ls_d_res_high");
            sigma = es::cell(refine, "zeb_ls_sigma_F");
        }
        if (const ISTable* computing = es::table(s, "computing"))
            program = es::cell(computing, "structure_refinement");
    } else {
        program = es::first_field(s, kind_REFMET, 3);
        if (const TextRecord* r = es::first_record(s, kind_RFACTR)) {
            r_value = es::field(r, 7);
            if (r_value.empty()) r_value = es::field(r, 10);
            if (r_value.empty()) r_value = es::field(r, 8);
            reflections = es::field(r, 2);
            low = es::field(r, 5);
            high = es::field(r, 6);
            sigma = es::field(r, 4);
        }
    }

    // `figure` marks that a numeric clause was added. It puts a newline before the resolution
    // clause and adds the final period, so a sentence naming only the program ends with that
    // program sentence.
    std::string sentence;
    bool figure = false;
    if (!program.empty()) sentence += "The structure was refined using the " + html_escape(program) + " program. ";
    if (!r_value.empty()) {
        sentence += "The R value is " + html_escape(r_value);
        figure = true;
    }
    if (!reflections.empty()) {
        sentence += " for " + html_escape(reflections) + " reflections";
        figure = true;
    }
    // A low limit without a high one is dropped.
    if (!low.empty() && !high.empty()) {
        if (figure) sentence += "\n";
        sentence += " in the resolution range " + html_escape(low) + " to " + html_escape(high) + " &Aring;";
        figure = true;
    } else if (!high.empty()) {
        if (figure) sentence += "\n";
        sentence += "to a resolution of " + html_escape(high) + " &Aring;";
        figure = true;
    }
    if (!sigma.empty()) {
        sentence += " with Fobs > " + html_escape(sigma) + " sigma (Fobs)";
        figure = true;
    }
    if (figure) sentence += ".";
    return sentence;
}
