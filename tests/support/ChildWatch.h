// Follows a child program and every program it starts, for tests that stop
// a run while the child works. Each of them inherits the write end of a
// pipe; once the fake child is at work, it writes the process id the test
// asks for into it (opened by the name Path()). The pipe reaches its end
// only when none of them holds it any more, that is when all of them have
// ended. No timing is assumed: the minute allowed for each wait only
// keeps a failing test from hanging. Header only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// Whether the process is at work: one that has ended but was not collected
// (its parent gone too) is not.
inline bool still_running(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    const size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || stat.compare(name_end + 1, 2, " Z") != 0;
}

// True once the process has ended. A process closes its descriptors (so the
// watch may already have seen it go) a moment before it has ended; the
// minute allowed only keeps a failing test from hanging.
inline bool has_ended(pid_t pid) {
    for (int waited = 0; waited < 6000; ++waited) {
        if (!still_running(pid)) return true;
        ::usleep(10000);
    }
    return false;
}

class ChildWatch {
  public:
    ChildWatch() {
        // Not close-on-exec: every process started from here holds it.
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~ChildWatch() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    bool Ok() const { return fds_[0] >= 0; }
    // The name by which a program opens the write end.
    std::string Path() const { return "/dev/fd/" + std::to_string(fds_[1]); }
    // Called once the process under test has been started: from then on
    // only it and its descendants hold the write end.
    void CloseWriteEnd() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }
    // The process id the fake child wrote, or -1 when none came.
    pid_t WaitForPid() {
        std::string line;
        char c = 0;
        while (Readable() && ::read(fds_[0], &c, 1) == 1) {
            if (c == '\n') return line.empty() ? -1 : static_cast<pid_t>(std::stol(line));
            line += c;
        }
        return -1;
    }
    // True once every holder of the write end has ended.
    bool WaitUntilAllGone() {
        char buffer[256];
        for (;;) {
            if (!Readable()) return false;
            const ssize_t got = ::read(fds_[0], buffer, sizeof buffer);
            if (got == 0) return true;
            if (got < 0) return false;
        }
    }

  private:
    bool Readable() {
        pollfd p{fds_[0], POLLIN, 0};
        return ::poll(&p, 1, 60000) == 1;
    }
    int fds_[2] = {-1, -1};
};
