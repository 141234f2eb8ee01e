// What a test can learn of another process from /proc, and the waits and
// limits the run-end tests share. Header only.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The state letter of the process ('R', 'S', 'T', 'Z', ...), or 0 when it
// is gone.
inline char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    const size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

// Whether the process is stopped: in state 'T', or waiting in state 'D' for
// a child of its own that is stopped (a shell stopped while it starts a
// program waits so for the vfork child, whose stop holds it too).
inline bool is_stopped(pid_t pid) {
    const char state = process_state(pid);
    if (state == 'T') return true;
    if (state != 'D') return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; in >> child;)
        if (process_state(child) == 'T') return true;
    return false;
}

// Waits (a minute at most) until the process is stopped, or at work again
// (`stopped` false); true once it is.
inline bool comes_to(pid_t pid, bool stopped) {
    for (int waited = 0; waited < 6000; ++waited) {
        if (process_state(pid) == 0) return false;
        if (is_stopped(pid) == stopped) return true;
        ::usleep(10000);
    }
    return false;
}

// What the descriptor of the process refers to ("pipe:[1234]", a path), or
// empty.
inline std::string descriptor_target(pid_t pid, int fd) {
    char target[256];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t got = ::readlink(link.c_str(), target, sizeof target);
    return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
}

// Whether the process is blocked in read() on what this process's
// descriptor `fd` refers to (either end of a pipe names the pipe). /proc
// shows the call and its arguments only while the process sleeps in it.
inline bool is_blocked_reading(pid_t pid, int fd) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    std::string first;
    if (!(in >> call >> first) || call != SYS_read) return false;  // "running", or another call
    const std::string target = descriptor_target(::getpid(), fd);
    return !target.empty() && descriptor_target(pid, static_cast<int>(std::stol(first, nullptr, 16))) == target;
}

// Waits (a minute at most) until the process is blocked in read() on what
// `fd` refers to; true once it is.
inline bool comes_to_block_reading(pid_t pid, int fd) {
    for (int waited = 0; waited < 6000; ++waited) {
        if (is_blocked_reading(pid, fd)) return true;
        const char state = process_state(pid);
        if (state == 0 || state == 'Z') return false;
        ::usleep(10000);
    }
    return false;
}

// Sends the signal to a child of this process and waits until the child
// has stopped; its wait status (-1 when it cannot be had).
inline int stop_child_by(pid_t pid, int sig) {
    int status = 0;
    if (::kill(pid, sig) != 0 || ::waitpid(pid, &status, WUNTRACED) != pid) return -1;
    return status;
}

// The first word after `label` on the line of /proc/PID/`file` that starts
// with it, or empty.
inline std::string proc_field(pid_t pid, const std::string& file, const std::string& label) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(label, 0) != 0) continue;
        std::istringstream fields(line.substr(label.size()));
        std::string word;
        fields >> word;
        return word;
    }
    return "";
}

// Whether the process ignores the signal, by the mask /proc shows.
inline bool ignores_signal(pid_t pid, int sig) {
    const std::string mask = proc_field(pid, "status", "SigIgn:");
    return !mask.empty() && (std::stoull(mask, nullptr, 16) >> (sig - 1)) & 1;
}

// Waits until the process ignores the signal (a minute at most).
inline bool comes_to_ignore(pid_t pid, int sig) {
    for (int waited = 0; waited < 6000; ++waited) {
        if (ignores_signal(pid, sig)) return true;
        ::usleep(10000);
    }
    return false;
}

// Allows core files in this process and what it starts, as far as the hard
// limit lets it: the soft limit is raised to the hard one. False when the
// hard limit allows none.
inline bool allow_core_files() {
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_max == 0) return false;
    core.rlim_cur = core.rlim_max;
    return ::setrlimit(RLIMIT_CORE, &core) == 0;
}

// The soft core limit of the process as /proc shows it ("0", "unlimited",
// a number of bytes), or empty.
inline std::string soft_core_limit(pid_t pid) {
    return proc_field(pid, "limits", "Max core file size");
}

// ASAN_OPTIONS for a program that is to keep the core limit it is given: a
// sanitized build otherwise sets its own limit to 0 when it starts.
inline std::string sanitizer_keeps_core_limit() {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string text = options != nullptr ? options : "";
    return "ASAN_OPTIONS=" + text + (text.empty() ? "" : ":") + "disable_coredump=0";
}

// Whether a core file would be written into the working folder of the
// process that dumps it: the system's pattern is a plain relative name.
inline bool core_files_land_in_the_folder() {
    std::ifstream in("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(in, pattern);
    return !pattern.empty() && pattern[0] != '|' && pattern.find('/') == std::string::npos;
}

// The wait status of the child once it has ended; when it has not within a
// minute it is killed and -1 returned, so that a fault cannot hang the test.
inline int wait_within_a_minute(pid_t pid) {
    int status = 0;
    for (int waited = 0; waited < 6000; ++waited) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got < 0) return -1;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// The PATH of this process (the usual folders when it has none).
inline std::string search_path() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

// The environment entry PATH with `folder` first, then this process's PATH.
inline std::string path_with(const std::string& folder) {
    return "PATH=" + folder + ":" + search_path();
}

// The full path of a program found in the folders of `dirs` (a PATH), or
// empty.
inline std::string found_in_path(const std::string& name, const std::string& dirs = search_path()) {
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}
