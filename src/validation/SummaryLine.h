// The entry's line of "VALIDATION.summary": who annotates it, its
// identifier, and one phrase per kind of finding the letter counted.
#pragma once

#include <cstdio>
#include <string>

// The structure's error counters, in summary order.
inline constexpr int kErrorCounterCount = 36;

// Phrase of each counter; the first three carry the count ("%d").
extern const char* const kSummaryPhrases[kErrorCounterCount];

struct SummaryFacts {
    std::string annotator;          // zeb_database_status.vorn_annotator, may be empty
    std::string entry_id;
    const int* counters = nullptr;  // kErrorCounterCount values
    std::string report_text;        // what the reading and the post-read steps collected
    std::string unrecognised;       // residue names no component describes
};

// Writes the line and flushes the file: "OK" when nothing was found.
void write_summary_line(FILE* summary, const SummaryFacts& facts);
