// The entry's line of "VALIDATION.summary": who annotates it, its
// identifier, and one phrase per kind of finding the letter counted.
#pragma once

#include <cstdio>
#include <string>

#include "model/Structure.h"

struct SummaryFacts {
    std::string annotator;  // zeb_database_status.vorn_annotator, may be empty
    std::string entry_id;
    const int* counters = nullptr;  // kUsedErrorCounters values, in counter order
    std::string report_text;        // what the reading and the post-read steps collected
    std::string unrecognised;       // residue names no component describes
    bool no_coordinates = false;    // the input gave no model: no letter was written
    bool outputs_lost = false;      // an output of the entry could not be written
};

// Writes the line and flushes the file: "OK" when nothing was found, never
// for an entry without coordinates or with an output lost.
void write_summary_line(FILE* summary, const SummaryFacts& facts);

// The facts of an entry after its letter: the annotator from its CIF
// tables, its counters and its reports.
SummaryFacts summary_facts_of(Structure& entry);

// The entry's line, appended to the open summary file; `outputs_lost` when
// one of the entry's outputs could not be written.
void WriteSummaryLine(Structure& entry, FILE* summary, bool outputs_lost = false);
