// Shared pieces of the VRML tests: text written by the layout functions to
// memory, and a real VRML97 reader (tovrmlx3d) as the judge of a file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "graphics/VrmlLayout.h"

extern char** environ;

namespace vt {

// What `write` puts out through the layout functions, from a fresh layout.
template <typename Write>
std::string layout_text(Write write, bool* fault = nullptr) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    vrml_set_file(out);
    write();
    if (fault != nullptr) *fault = vrml_layout_fault();
    vrml_set_file(nullptr);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

struct ReaderResult {
    int status = -1;
    std::string errors;  // the reader's standard error
    // The reader exits 0 on some broken files: only its messages tell.
    bool Accepted() const {
        return status == 0 && errors.find("Error") == std::string::npos &&
               errors.find("Invalid") == std::string::npos &&
               errors.find("Warning") == std::string::npos;
    }
};

// Runs `program args... file` (no shell) with standard output discarded and
// standard error captured.
inline ReaderResult run_reader(std::vector<std::string> argv, const std::string& file) {
    ReaderResult r;
    TempDir dir("vrml-reader");
    const std::string err_file = dir.file("stderr");
    argv.push_back(file);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.errors = "Error: could not start " + argv[0];
        return r;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    std::ifstream in(err_file);
    std::stringstream s;
    s << in.rdbuf();
    r.errors = s.str();
    return r;
}

// tovrmlx3d --encoding classic FILE: reads VRML 2.0 and writes it back.
inline ReaderResult read_vrml(const std::string& file) {
    return run_reader({"tovrmlx3d", "--encoding", "classic"}, file);
}

// With VALIDATION_KEEP_PLOTS set, the file is also copied there, to be
// looked at.
inline void keep_file(const std::string& name, const std::string& text) {
    const char* keep_dir = std::getenv("VALIDATION_KEEP_PLOTS");
    if (keep_dir == nullptr) return;
    std::ofstream(std::string(keep_dir) + "/" + name, std::ios::binary) << text;
}

}  // namespace vt
