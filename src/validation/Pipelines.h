// One pipeline per -o value: each turns a cleaned work copy into a read,
// checked and reported entry, then forgets it.
#pragma once

#include <cstdio>
#include <string>

#include "validation/RunOptions.h"

// `name` is the structure name, `work_file` the work copy. `base_name` is the
// output base name (-filename), filled with the entry identifier when empty.
// `summary` is the open "VALIDATION.summary" in list mode, else null.
void RunPdbValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary);
void RunZebValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name);
void RunCifValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary);
// -o 3: the base-pair and base-step listing of a PDB input on standard output.
void RunBasePairListing(const std::string& name, const std::string& work_file);
