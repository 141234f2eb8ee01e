// One input file from its name to its reports: checks, the cleaned work
// copy, the pipeline of its format, and the work copy's removal.
#pragma once

#include <cstdio>
#include <string>

#include "validation/RunOptions.h"

enum class FileOutcome {
    kValidated,   // handed to its pipeline
    kNoCoordinates,  // handed to its pipeline, which read no coordinates
    kSkipped,     // not validated (missing, unreadable, ...): reported on standard output
                  // and in the error log; a list run goes on
    kBadFormat,   // unknown -o value: the usage text was printed; the run ends with status 1
};

// `base_name` is the output base name (may be empty); `summary` the open
// "VALIDATION.summary" in list mode, else null.
FileOutcome ValidateFile(const RunOptions& options, const std::string& input, std::string& base_name,
                         FILE* summary);

// A message about the command line or an input file: standard output and the
// error log (level 1) get the same text.
void report_file_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));
