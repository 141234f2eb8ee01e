#include "validation/Pipelines.h"

// Reading, the post-read steps and the output stage join these four when
// the structure model and the readers exist; until then an input is
// checked and copied but not read.

void RunPdbValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary) {}

void RunZebValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name) {}

void RunCifValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary) {}

void RunBasePairListing(const std::string& name, const std::string& work_file) {}
