// What the odbtool commands share: messages that name a file and say why it
// failed, a check that every table of a table file reads back, and outputs
// that replace their file only when complete.
#pragma once

#include <string>

#include "core/ReplacementFile.h"

class TblFileObj;

// The text of a table-file status (a navigator or table-file code).
std::string odb_status_text(int status);
// Why a table file could not be opened: the system's reason, else what is
// wrong with its contents. As "cannot open PATH: REASON" or "PATH is not a
// valid table file: TEXT".
std::string odb_open_failure(const TblFileObj& file, const std::string& path);
// Reads every table; on the first that cannot be read back, prints
// "PREFIX: PATH is not a valid table file: table "KEY": REASON" and returns
// false.
bool odb_load_all_tables(TblFileObj& file, const std::string& path, const char* prefix);
// The C library's text for an errno value.
std::string odb_errno_text(int error);
// "cannot write PATH: REASON" for an errno value of an output.
std::string odb_write_failure(const std::string& path, int error);

// Where a command writes its output. A regular file (or a new one) is
// written under a temporary name beside it and replaces it only on Commit;
// until then, and whatever happens to the command, the old file stays as
// it was. Text can also go to a special file (a device, a pipe), written
// directly; a table file cannot.
class OdbOutput {
public:
    enum Kind { kText, kTableFile };
    ~OdbOutput();
    // 0, or the errno value that says why the output cannot be written
    // (ENODEV: a table file asked of a special file).
    int Open(const std::string& path, Kind kind);
    // The name to write to.
    const std::string& Path() const { return direct_ ? path_ : file_.Path(); }
    // 0, or the errno value of the failure.
    int Commit();
    void Discard();

private:
    std::string path_;
    bool direct_ = false;
    ReplacementFile file_;
};

// Removes the temporary of an output still open when a signal ends the
// command, then ends it as the signal would have.
void odb_clean_up_on_signals();
