/*
 * Builds the HTML entry page of one structure in two stages. GatherEntryPageData turns the
 * structure into an EntryPageData of finished HTML strings, taking the citation, crystallization
 * and refinement texts from the EntryPageTexts functions and writing the plain SEQRES lines to
 * SEQUENCE.DAT along the way. WriteEntryPageBody then writes the sections, hiding some by letter
 * kind and method bits. WriteEntryPage joins the two stages.
 */
#include "graphics/EntryPage.h"

#include <cstring>
#include <vector>

#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "core/TextUtil.h"
#include "graphics/CompoundNames.h"
#include "graphics/EntrySource.h"
#include "graphics/HtmlWriter.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace es = entry_source;

namespace {

// These are bits of Structure::method. Either bit hides the crystal-only sections, and the NMR bit
// alone also hides the refinement sentence.
constexpr int kNmrBit = 4;
constexpr int kModelBit = 8;
// A sequence line breaks once its column reaches this.
constexpr size_t kSequenceColumns = 54;

// normalize_white_space edits a C string in place, so the text is copied into a NUL-terminated
// buffer and read back up to its first NUL.
std::string normalized(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    normalize_white_space(buffer.data());
    return std::string(buffer.data());
}

std::string cell_text(const CrystalInfo& c) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "<pre>\n%6s = %7.2lf %6s = %7.2lf %6s = %7.2lf (&Aring;ngstroms)\n"
                  "%6s = %7.2lf %6s = %7.2lf %6s = %7.2lf (degrees)\n</pre>\n",
                  "A", c.a, "B", c.b, "C", c.c, "alpha", c.alpha, "beta", c.beta, "gamma", c.gamma);
    return buffer;
}

void write_sequence_file(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_whole_file("SEQUENCE.DAT", text);
}

}  // namespace

// The HTML column count starts at 6 + chain id length + 2, the width of the "Chain X: " prefix,
// and grows by each code's length. Once the count reaches 54, the current code is followed by a
// line break and the count restarts at 0. Multi-character codes are put in parentheses in the HTML
// and left out of the plain line. The plain line also skips names that are not three letters long.
SequenceLines format_sequence(const std::string& chain_id, const std::vector<std::string>& names) {
    SequenceLines out;
    out.html = "Chain " + html_escape(chain_id) + ": ";
    size_t column = 6 + chain_id.size() + 2;
    out.plain = chain_id + " ";
    for (const std::string& name : names) {
        const std::string code = amino_acid_three_to_one(name.c_str());
        if (name.size() == 3 && code.size() == 1) out.plain += code;
        const std::string shown = code.size() > 1 ? "(" + html_escape(code) + ")" : html_escape(code);
        if (column < kSequenceColumns) {
            out.html += shown;
            column += code.size();
        } else {
            out.html += shown + "<br>\n";
            column = 0;
        }
    }
    return out;
}

EntryPageData GatherEntryPageData(const Structure& s, const std::string& identifier,
                                  const std::string& pdb_id) {
    EntryPageData data;
    data.heading = "VORN ID: " + html_escape(identifier);
    if (!pdb_id.empty()) data.heading += "    PDB ID: " + html_escape(pdb_id);

    data.features = format_nucleic_acid_features(s, data.nucleic_acid);

    std::string compound, modifiers;
    // When formatting fails, the failure is logged and the section is left out; a blank compound
    // is skipped without a message. Any comma in the modifiers makes the label plural, so "x, y"
    // gives "Modifiers: x, y".
    if (!format_compound_name(s, compound, modifiers)) {
        error_log_printf(1, "%s: the compound name cannot be formatted; the entry page leaves it out.",
                         s.name.c_str());
    } else if (!compound.empty()) {
        if (modifiers.empty())
            data.compound = compound + "\n";
        else
            data.compound = compound + "\n<br>\nModifier" + (count_commas(modifiers) > 0 ? "s" : "") +
                            ": " + modifiers + "\n";
    }

    if (!s.seqres.empty()) {
        std::vector<std::string> plain_lines;
        for (const auto& sequence : s.seqres) {
            SequenceLines lines = format_sequence(sequence->chain_id, sequence->elements);
            // The plain line starts with the chain id and a blank, so short lines are dropped. For
            // example, chain "A" with two codes gives "A XY", length 4, which stays out of
            // SEQUENCE.DAT while its HTML line is kept.
            if (lines.plain.size() > 4) plain_lines.push_back(std::move(lines.plain));
            data.sequences.push_back(std::move(lines.html));
        }
        // SEQUENCE.DAT is written only when SEQRES sequences exist, even if every plain line was
        // filtered out.
        write_sequence_file(plain_lines);
    }

    data.citation = entry_citation(s);

    // Crystal data with a nonzero placeholder supplies neither space group nor cell.
    if (s.crystal && s.crystal->placeholder == 0) {
        if (!s.crystal->space_group.empty()) data.space_group = space_group_html(s.crystal->space_group);
        data.cell = cell_text(*s.crystal);
    }

    data.crystallization = entry_crystallization(s);
    data.refinement = entry_refinement(s);
    return data;
}

void WriteEntryPageBody(FILE* out, const EntryPageData& data, int letter_kind, int method) {
    // With method 8 the page hides space group, cell and crystallization but still shows
    // refinement; with method 4 all four are hidden.
    const bool nmr_or_model = (method & (kNmrBit | kModelBit)) != 0;
    if (!data.heading.empty()) html_heading(out, 1, data.heading);
    html_paragraph(out);

    // Features and the compound name appear only for letter kind 0.
    if (letter_kind == 0 && !data.features.empty()) {
        html_heading(out, 2, data.nucleic_acid != 0 ? "Nucleic acid features" : "Features");
        html_paragraph(out);
        html_text(out, data.features);
        html_paragraph(out);
    }
    if (letter_kind == 0 && !data.compound.empty()) {
        html_heading(out, 2, "Compound name");
        html_text(out, data.compound);
        html_paragraph(out);
    }
    if (!data.sequences.empty()) {
        html_heading(out, 2, nmr_or_model ? "Sequence" : "Sequence in asymmetric unit");
        html_begin_list(out, "itemize");
        for (const std::string& line : data.sequences) html_list_item(out, nullptr, line);
        html_end_list(out, "itemize");
    }

    html_heading(out, 2, "Citation");
    if (!data.citation.authors.empty()) {
        html_text(out, data.citation.authors);
        html_line_break(out);
    }
    if (!data.citation.title.empty()) {
        html_text(out, data.citation.title);
        html_line_break(out);
    }
    html_text(out, data.citation.journal);
    html_paragraph(out);

    if (!data.space_group.empty() && !nmr_or_model) {
        html_heading(out, 2, "Space group");
        html_text(out, "\n");
        html_text(out, data.space_group);
        html_text(out, "\n");
        html_paragraph(out);
    }
    if (!data.cell.empty() && !nmr_or_model) {
        html_heading(out, 2, "Cell constants");
        html_open_tag(out, "pre");
        html_text(out, data.cell);
        html_close_tag(out, "pre");
        html_paragraph(out);
    }
    if (data.crystallization && !nmr_or_model) {
        const CrystallizationText& c = *data.crystallization;
        html_heading(out, 2, "Crystallization conditions");
        html_begin_list(out, "itemize");
        for (const std::string* item : {&c.method, &c.drop, &c.reservoir, &c.soaking}) {
            if (!item->empty()) html_list_item(out, nullptr, *item);
        }
        html_end_list(out, "itemize");
        html_text(out, "\n");
    }
    if (!data.refinement.empty() && (method & kNmrBit) == 0) {
        html_heading(out, 2, "Refinement");
        html_text(out, "\n");
        html_text(out, data.refinement);
        html_paragraph(out);
    }
    html_paragraph(out);
}

void WriteEntryPage(const Structure& s, FILE* out, int letter_kind) {
    const std::string page_id = es::lower(normalized(s.entry_id));
    const std::string pdb_id = es::first_field(s, kind_PDBFIL, 1);
    const EntryPageData data = GatherEntryPageData(s, s.entry_id, pdb_id);
    // The data is gathered before the null check, so SEQUENCE.DAT is produced even without a page
    // stream.
    if (out == nullptr) return;
    html_begin_page(out, "VORN Tessary Entry for Structure " + html_escape(page_id));
    WriteEntryPageBody(out, data, letter_kind, s.method);
    html_end_page(out);
}

void WriteEntryPage(const Structure& s, const std::string& base_name, int letter_kind) {
    WholeOutputFile page(base_name + ".html");
    FILE* out = page.Open();
    WriteEntryPage(s, out, letter_kind);
    // The page is committed only when Open returned a stream.
    if (out != nullptr) page.Commit();
}
