#include "validation/SummaryLine.h"

const char* const kSummaryPhrases[kErrorCounterCount] = {
    "%d close contact(s), ",
    "%d bad bond distance(s), ",
    "%d bad bond angles(s), ",
    "wrong terminal atom(s), ",
    "sequence(s) coordinates mismatch, ",
    "structural feature(s) coordinates mismatch, ",
    "chirality error, ",
    "space group error, ",
    "Z-value error, ",
    "missing keywords, ",
    "remark 3 or 200 error, ",
    "PDB ID mismatch, ",
    "missing source information, ",
    "PDB Chain ID mismatch, ",
    "DBREF error, ",
    "SEQADV error, ",
    "missing db_name in vorn_database_related category, ",
    "citation, ",
    "PDB chain ID and number redundancy, ",
    "sequence link, ",
    "link record(s), ",
    "extra atom(s), ",
    "zeb_database_proc category, ",
    "mmCIF dictionary compliance, ",
    "multiple source information, ",
    "atom type error, ",
    "occupancy error, ",
    "same coordinates, ",
    "missing TITLE, ",
    "wrong date, ",
    "MAD experiment, ",
    "wrong alternate location indicator, ",
    "wrong wavelength, ",
    "wrong insertion code, ",
    "large cell dimensions, ",
    "missing PubMed ID, ",
};

void write_summary_line(FILE* summary, const SummaryFacts& facts) {
    std::fprintf(summary, "%-11s  %-12s ", facts.annotator.c_str(), facts.entry_id.c_str());
    bool found = false;
    for (int i = 0; i < kErrorCounterCount && facts.counters != nullptr; ++i) {
        const int count = facts.counters[i];
        if (count == 0) continue;
        if (i < 3)
            std::fprintf(summary, kSummaryPhrases[i], count);
        else
            std::fputs(kSummaryPhrases[i], summary);
        found = true;
    }
    if (!facts.report_text.empty()) {
        const std::string& text = facts.report_text;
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
