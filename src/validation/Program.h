// The whole run of the `validation` program, from its command line to its
// exit status; `main` only calls this.
#pragma once

// 0 after a run (also when an input was missing); 1 for an unusable command
// line, an unknown -o value or a missing or unreadable list file; 2 when an
// output (a work copy, a letter, the summary, the sequence report, the error
// log, ...) could not be written; 3 when the one file of a -f run gave no
// coordinates (a list run says so in the file's summary line); -1 when the
// reference data cannot be loaded.
inline constexpr int kOutputsNotWritten = 2;
inline constexpr int kNoCoordinatesRead = 3;
int RunValidationProgram(int argc, const char* const* argv);
