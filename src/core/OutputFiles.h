// The outputs of a run ("%s.letter", "%s.html", "%s.ps", the pictures, ...):
// each is written whole under a temporary name beside it and takes its name
// only when complete, and one that could not be written is reported and
// counted, so that the run ends with a status that says so.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

// Says "Can not write file %s!" on standard output and in the error log and
// counts the failure. The run goes on with the next output and the next
// entry.
void report_output_failure(const std::string& file);
// Counts a failure whose message was given already.
void count_output_failure();
int output_failure_count();
void reset_output_failures();

// Writes a whole-file output through a temporary beside it that takes the
// output's name only once it is complete: a write that fails, or a run
// stopped half-way, leaves the earlier file as it was. A symbolic link at
// the name is replaced, not written through.
class WholeOutputFile {
  public:
    explicit WholeOutputFile(std::string name) : name_(std::move(name)) {}
    // Removes the temporary unless it was committed.
    ~WholeOutputFile();
    WholeOutputFile(const WholeOutputFile&) = delete;
    WholeOutputFile& operator=(const WholeOutputFile&) = delete;

    // The stream to write; null (and the failure reported) when the
    // temporary cannot be made.
    FILE* Open();
    // Closes and renames; false (the failure reported, the temporary gone)
    // when anything written was lost.
    bool Commit();
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
    std::string temp_;
    FILE* stream_ = nullptr;
};

// Writes `text` whole into `file`; false (reported) when it could not be.
bool write_whole_file(const std::string& file, const std::string& text);

// For the files a run writes as it goes (the summary, the parser's log):
// makes `name` a new empty file of its own, whatever stood there. A link, an
// earlier file, a pipe or a device at the name is replaced, never written
// through: the file is made under a temporary name beside it and renamed
// over the name at once. The write-only descriptor (close-on-exec), or -1
// with errno set (EISDIR for a folder at the name); nothing is reported.
int create_fresh_file(const std::string& name);
// The same as a stream.
FILE* create_fresh_stream(const std::string& name);
// For a log that successive runs add to: a regular file at `name` is
// opened for appending; a missing name is created; anything else (a link, a
// pipe, a device) is replaced as by create_fresh_file. Null with errno set.
FILE* open_own_file_for_append(const std::string& name);
