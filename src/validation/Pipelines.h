// One pipeline per -o value: each turns a cleaned work copy into a read,
// checked and reported entry, then forgets it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "validation/RunOptions.h"

class ValidationEntry;

// `name` is the structure name, `work_file` the work copy. `base_name` is the
// output base name (-filename), filled with the entry identifier when empty.
// `summary` is the open "VALIDATION.summary" in list mode, else null.
// Each returns false when the input gave no coordinates (it could not be
// read, or it holds no atom): said on standard output and in the error log.
bool RunPdbValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary);
bool RunZebValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name);
bool RunCifValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary);
// -o 3: the base-pair and base-step listing of a PDB input on standard output.
bool RunBasePairListing(const std::string& name, const std::string& work_file);

// The two halves of every pipeline, apart for callers that time them.
// ReadEntry makes the entry of the -o format (PDB, ZEB, mmCIF or the
// listing's PDB), reads the work copy into it and imports its header; null,
// with a message, when the input could not be read. PrepareEntry runs the
// steps after reading: alignment with SEQRES, MISRES records, biological
// units and links, the coordinate checks, the chain records and the
// re-indexing.
std::unique_ptr<ValidationEntry> ReadEntry(int format, const std::string& name,
                                           const std::string& work_file, const RunOptions& options);
void PrepareEntry(int format, ValidationEntry& entry);

// One line per base pair, then one per base step, in list order; nothing
// for an entry without pairs.
void PrintBasePairParameters(const ValidationEntry& entry, FILE* out);
