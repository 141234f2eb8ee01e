// Loading the filter library for a subcommand, its error log shown on
// standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Command.h"
#include "core/ErrorLog.h"
#include "refdata/FilterLibrary.h"

namespace {

std::string g_log_path;

// The log is written to a file of its own (stdio on a second description of
// standard error would overwrite what the command prints there) and copied
// to standard error at exit.
void show_log() {
    free_filter_library();
    close_error_log();
    if (FILE* log = std::fopen(g_log_path.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0)
            std::fwrite(buffer, 1, n, stderr);
        std::fclose(log);
    }
    unlink(g_log_path.c_str());
}

}  // namespace

bool load_filter_library(const std::string& root) {
    char name[] = "/tmp/refdata-log-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
        close(fd);
        g_log_path = name;
        if (open_error_log("refdata", name) != 0) {
            std::atexit(show_log);
        } else {
            unlink(name);
        }
    }
    if (init_filter_library(root.c_str()) != 0) return true;
    std::fprintf(stderr, "refdata: cannot load the filter library of the data root \"%s\"\n",
                 root.c_str());
    return false;
}
