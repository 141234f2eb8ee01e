/*
 * Builds and writes an entry's line in the summary file. summary_facts_of gathers the annotator,
 * identifier, counters and report texts from the entry, and WriteSummaryLine adds the lost-output
 * flag. write_summary_line then prints one phrase per finding, or "OK" when there are none.
 */
#include "validation/SummaryLine.h"

#include "core/CifString.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

void write_summary_line(FILE* summary, const SummaryFacts& facts) {
    // The annotator is padded to 11 columns and the identifier to 12, so phrases start in a fixed
    // column.
    std::fprintf(summary, "%-11s  %-12s ", facts.annotator.c_str(), facts.entry_id.c_str());
    bool found = false;
    if (facts.no_coordinates) {
        std::fputs("no coordinates read, ", summary);
        found = true;
    }
    if (facts.outputs_lost) {
        std::fputs("output(s) not written, ", summary);
        found = true;
    }
    for (int i = 0; i < kUsedErrorCounters && facts.counters != nullptr; ++i) {
        const int count = facts.counters[i];
        if (count == 0) continue;
        // The first three phrases are formats that take the count; later phrases are fixed text,
        // printed once whatever the nonzero count.
        if (i < 3)
            std::fprintf(summary, kErrorCounterPhrases[i], count);
        else
            std::fputs(kErrorCounterPhrases[i], summary);
        found = true;
    }
    if (!facts.report_text.empty()) {
        const std::string& text = facts.report_text;
        // Any "ATOM" or "HETATM" in the collected report text counts as an alternate-conformation
        // finding.
        if (text.find("ATOM") != std::string::npos || text.find("HETATM") != std::string::npos) {
            std::fputs("alternate conformation, ", summary);
            found = true;
        }
        if (text.find("Error: Z value is") != std::string::npos) {
            std::fputs("Z-value error, ", summary);
            found = true;
        }
    }
    if (!facts.unrecognised.empty()) {
        std::fprintf(summary, "Unrecognized residue(s): %s", facts.unrecognised.c_str());
        found = true;
    }
    std::fputs(found ? "\n" : "OK\n", summary);
    std::fflush(summary);
}

SummaryFacts summary_facts_of(Structure& entry) {
    SummaryFacts facts;
    if (entry.cif_file) {
        const ISTable* status =
            entry.cif_file->GetTable(entry.entry_id.c_str(), "zeb_database_status");
        if (!table_has_no_data(status)) {
            CifString annotator;
            // Only row 0 of zeb_database_status is read, and only when the table has data.
            get_cif_cell(annotator, status, "vorn_annotator", 0);
            facts.annotator = annotator.Text();
        }
    }
    facts.entry_id = entry.entry_id;
    // The pointer refers into the entry's own counters, so the facts must not outlive the entry.
    facts.counters = entry.error_counters.data();
    facts.report_text = entry.reading_report;
    facts.unrecognised = entry.unrecognized_names;
    facts.no_coordinates = entry.models.empty();
    return facts;
}

void WriteSummaryLine(Structure& entry, FILE* summary, bool outputs_lost) {
    if (summary == nullptr) return;
    SummaryFacts facts = summary_facts_of(entry);
    facts.outputs_lost = outputs_lost;
    write_summary_line(summary, facts);
}
