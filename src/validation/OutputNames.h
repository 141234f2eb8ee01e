// The base name that every output of an entry is named after ("%s.letter",
// "%s.html", "%s.ps", the per-plot and picture files, the PROCHECK files).
// It comes from text the depositor controls (the mmCIF block name, the ZEB
// file id) or from the command line, so it is checked before any file is
// made from it: an output must land in the working folder under a plain name.
#pragma once

#include <cstdio>
#include <string>

// Longest base name taken; the longest suffix added to it stays well inside
// a file name's limit.
inline constexpr size_t kMaxOutputBaseName = 200;

// True when `name` is a usable base name: 1 to 200 bytes of letters, digits,
// ".", "_" and "-", not starting with "." or "-".
bool IsSafeOutputBaseName(const std::string& name);

// `wanted` when it is usable; else the input file's own base name
// (`input_name`, the part after the last "/") when that is; else the input's
// base name with each refused byte made "_", a refused first byte made "_"
// and the length cut to the limit ("entry" when nothing is left).
std::string SafeOutputBaseName(const std::string& wanted, const std::string& input_name);

// Outputs that could not be written. The run goes on with the next output
// and the next entry, and ends with a status that is not 0.
//
// Says "Can not write file %s!" on standard output and in the error log and
// counts the failure.
void report_output_failure(const std::string& file);
// Counts a failure whose message was given already.
void count_output_failure();
int output_failure_count();
void reset_output_failures();

// Writes a whole-file output through a temporary beside it that takes the
// output's name only once it is complete: a write that fails leaves the
// earlier file as it was.
class WholeOutputFile {
  public:
    explicit WholeOutputFile(std::string name) : name_(std::move(name)) {}
    ~WholeOutputFile();
    WholeOutputFile(const WholeOutputFile&) = delete;
    WholeOutputFile& operator=(const WholeOutputFile&) = delete;

    // The stream to write; null (and the failure reported) when the
    // temporary cannot be made.
    FILE* Open();
    // Closes and renames; false (the failure reported, the temporary gone)
    // when anything written was lost.
    bool Commit();

  private:
    std::string name_;
    std::string temp_;
    FILE* stream_ = nullptr;
};
