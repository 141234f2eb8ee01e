/*
 * Helpers for odbtool: turning errno and table-file status codes into messages, checking that
 * every table of a file loads, and writing an output through a temporary that a signal handler
 * removes. OdbOutput::Open records the temporary's path in one fixed buffer, and Commit and
 * Discard clear it, so a HUP, INT, PIPE, TERM or XFSZ signal arriving between Open and Commit
 * deletes the unfinished file before the process dies. An existing target that is not a regular
 * file is written directly, with no temporary, unless the output is a table file, which refuses
 * it.
 */
#include "Support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "table/FileNavigator.h"
#include "table/TblFileObj.h"

std::string odb_errno_text(int error) { return std::strerror(error); }

// ENODEV is what Open returns when a table file's target is a device or a pipe; an error of zero
// gives the generic text.
std::string odb_write_failure(const std::string& path, int error) {
    if (error == ENODEV) return "cannot write " + path + ": a table file cannot be a device or a pipe";
    return "cannot write " + path + ": " + (error != 0 ? odb_errno_text(error) : std::string("write failed"));
}

// TBL_TABLE_READ is answered here, before the navigator's texts are consulted; an unknown status
// reads as "status N".
std::string odb_status_text(int status) {
    if (status == TBL_TABLE_READ) return "a stored table cannot be read back";
    const char* text = FileNavigatorErrorText(status);
    return text ? text : "status " + std::to_string(status);
}

// The errno text is used only when opening itself failed with a system error; any other status
// means the file was read but is not a valid table file.
std::string odb_open_failure(const TblFileObj& file, const std::string& path) {
    if (file.OpenStatus() == FN_OPEN_ERROR && file.SystemError() != 0)
        return "cannot open " + path + ": " + odb_errno_text(file.SystemError());
    return path + " is not a valid table file: " + odb_status_text(file.OpenStatus());
}

// Skips directory entries flagged as deleted and stops at the first table that does not load,
// reporting it on stderr under the given prefix.
bool odb_load_all_tables(TblFileObj& file, const std::string& path, const char* prefix) {
    const auto& records = file.TableDirectory().GetData();
    const auto& deleted = file.TableDirectory().GetDeletedFlags();
    for (uint32_t p = 0; p < records.Count(); ++p) {
        if (deleted[p] != 0) continue;
        int status = 0;
        if (file.GetTableByKey(records[p].key, &status) != nullptr) continue;
        std::fprintf(stderr, "%s: %s is not a valid table file: table \"%s\": %s\n", prefix, path.c_str(),
                     records[p].key ? records[p].key : "", odb_status_text(status).c_str());
        return false;
    }
    return true;
}

namespace {

// The temporary of the open output, for the signal handler.
char g_temporary[4096];

// Resetting to the default action and raising the signal again ends the process with that signal's
// usual status, after the unfinished output is gone.
void RemoveTemporaryAndDie(int sig) {
    if (g_temporary[0] != '\0') ::unlink(g_temporary);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A path that does not fit with its terminator (4096 characters need 4097 bytes) is not tracked,
// so a signal then leaves that temporary behind.
void Track(const std::string& temporary) {
    if (temporary.size() < sizeof g_temporary) {
        std::memcpy(g_temporary, temporary.c_str(), temporary.size() + 1);
    } else {
        g_temporary[0] = '\0';
    }
}

}  // namespace

void odb_clean_up_on_signals() {
    for (int sig : {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGXFSZ}) {
        // A signal the caller chose to ignore stays ignored.
        if (std::signal(sig, RemoveTemporaryAndDie) == SIG_IGN) std::signal(sig, SIG_IGN);
    }
}

// An output that was never committed is discarded on destruction.
OdbOutput::~OdbOutput() { Discard(); }

// Discarding first drops the temporary of an earlier Open. A directory gives EISDIR and any other
// non-regular target gives ENODEV for a table file; for other kinds such a target is written
// directly.
int OdbOutput::Open(const std::string& path, Kind kind) {
    Discard();
    path_ = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced; a table file needs a file.
        if (kind == kTableFile || S_ISDIR(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        direct_ = true;
        return 0;
    }
    const int r = file_.Create(path, kind == kTableFile ? 0600 : 0666);
    if (r == 0) Track(file_.Path());
    return r;
}

// A direct output has nothing to rename; the tracking is cleared whether or not the commit
// succeeded.
int OdbOutput::Commit() {
    if (direct_) return 0;
    const int r = file_.Commit();
    g_temporary[0] = '\0';
    return r;
}

void OdbOutput::Discard() {
    g_temporary[0] = '\0';
    file_.Discard();
}
