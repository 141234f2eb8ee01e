#include "core/ShellCommand.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/ErrorLog.h"
#include "core/RunPrograms.h"

namespace {

// Makes fd the child's descriptor `target`, open across exec.
void attach(int fd, int target) {
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

void log_exit_status(const std::string& program, int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        error_log_printf(2, "Command %s ended with exit status %d", program.c_str(), WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        error_log_printf(2, "Command %s ended by signal %d", program.c_str(), WTERMSIG(status));
}

}  // namespace

int run_csh_command(const std::vector<std::string>& argv, const ChildOutput& output, int* exit_status) {
    if (exit_status) *exit_status = -1;
    if (argv.empty() || argv[0].empty()) {
        error_log_printf(1, "Error occurred during execl() %s", std::strerror(ENOENT));
        return -1;
    }
    // Everything the child needs is prepared here: after fork it only
    // rearranges descriptors and calls exec.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int fd = -1;
    if (!output.file.empty()) {
        fd = open(output.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            error_log_printf(1, "Error occurred during open() %s: %s", output.file.c_str(), std::strerror(errno));
            return -1;
        }
    }

    // A cap only lowers the limit the run was given, never raises it.
    struct rlimit cap {};
    const bool capped = output.maxBytes != 0 && getrlimit(RLIMIT_FSIZE, &cap) == 0;
    if (capped) {
        const rlim_t wanted = static_cast<rlim_t>(output.maxBytes);
        if (cap.rlim_cur == RLIM_INFINITY || wanted < cap.rlim_cur) cap.rlim_cur = wanted;
    }

    std::fflush(nullptr);  // keep buffered output ahead of the child's
    // A stop signal from here on reaches the child too (see RunSignals.h).
    pid_t pid = fork_waited_child();
    if (pid < 0) {
        int err = errno;
        if (fd >= 0) close(fd);
        error_log_printf(1, "Error occurred during fork() %s", std::strerror(err));
        return -1;
    }
    if (pid == 0) {
        if (fd >= 0) {
            attach(fd, STDOUT_FILENO);
            if (output.withErrors) attach(fd, STDERR_FILENO);
        }
        if (capped) setrlimit(RLIMIT_FSIZE, &cap);
        execvp(args[0], args.data());
        error_log_printf(1, "Error occurred during execl() %s", std::strerror(errno));
        _exit(1);  // not exit(): the parent's buffers and handlers are not ours
    }

    if (fd >= 0) close(fd);
    int status = 0;
    if (wait_for_child(pid, &status) == pid) {  // else collected elsewhere
        log_exit_status(argv[0], status);
        if (exit_status && WIFEXITED(status)) *exit_status = WEXITSTATUS(status);
    }
    return pid;
}
