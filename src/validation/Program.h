// The whole run of the `validation` program, from its command line to its
// exit status; `main` only calls this.
#pragma once

// 0 after a run that validated its entry (a list run: after the list, whatever
// its entries gave); 1 for an unusable command line, an unknown -o value or a
// missing or unreadable list file; 2 when an output (a work copy, a letter,
// the summary, the sequence report, the error log, ...) could not be written;
// 3 when the one file of a -f run was not validated: missing, not a regular
// file, unreadable, not decompressed, or without coordinates (a list run
// names such a file and goes on); -1 when the reference data cannot be
// loaded. A lost output outranks an input not validated.
inline constexpr int kOutputsNotWritten = 2;
inline constexpr int kInputNotValidated = 3;
int RunValidationProgram(int argc, const char* const* argv);
