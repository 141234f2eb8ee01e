// Runs a piece of a test in a child process whose files cannot grow past a
// limit: a write past it fails (EFBIG) instead of ending the process, the
// way a nearly full disk behaves. Shared by the tests of every folder
// (header only, the C library alone).
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

// The child's exit status: what `body` returned (0 to 255), or -1 when the
// child could not run or did not end normally.
template <class Body>
int with_file_size_limit(rlim_t bytes, Body body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        const int result = body();
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
