#include "core/RunPrograms.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/RunState.h"

using run_state::SignalsHeld;

volatile sig_atomic_t run_state::g_not_the_run = 0;
volatile sig_atomic_t run_state::g_child = 0;
volatile sig_atomic_t run_state::g_child_leads_group = 0;

namespace {

// How long a child that was passed a stop signal may take to end before it
// and everything it started are killed.
constexpr int kChildGraceMs = 5000;

// The watcher of the child being waited for (0: none), and the descriptor
// it keeps.
volatile sig_atomic_t g_watcher = 0;
volatile sig_atomic_t g_kept_descriptor = -1;

void pause_briefly() {
    const struct timespec step {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

// Ends the watcher of the child, which has nothing left to watch.
// Async-signal-safe.
void end_watcher() {
    const pid_t watcher = g_watcher;
    if (watcher <= 0) return;
    kill(watcher, SIGKILL);
    while (waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_watcher = 0;
}

// Closes every descriptor but `kept`.
void close_all_but(int kept) {
    if (kept < 0) {
        close_range(0, ~0U, 0);
        return;
    }
    if (kept > 0) close_range(0, static_cast<unsigned>(kept) - 1, 0);
    close_range(static_cast<unsigned>(kept) + 1, ~0U, 0);
}

// The number in a text of decimal digits, or -1.
long digits_value(const char* text, size_t length) {
    if (length == 0 || length > 18) return -1;
    long value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Whether the process named `name` in /proc is at work (neither ended nor a
// zombie) in the process group `group`.
bool works_in_group(int proc, const char* name, pid_t group) {
    char path[64];
    const size_t length = std::strlen(name);
    if (length + sizeof "/stat" > sizeof path) return false;
    std::memcpy(path, name, length);
    std::memcpy(path + length, "/stat", sizeof "/stat");
    const int fd = openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char stat[512];
    const ssize_t got = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (got <= 0) return false;
    stat[got] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold any character.
    const char* at = std::strrchr(stat, ')');
    if (at == nullptr || at[1] != ' ' || at[2] == '\0' || at[3] != ' ') return false;
    const char state = at[2];
    if (state == 'Z' || state == 'X' || state == 'x') return false;
    const char* ppid = at + 4;
    const char* pgrp = std::strchr(ppid, ' ');
    if (pgrp == nullptr) return false;
    ++pgrp;
    const char* pgrp_end = std::strchr(pgrp, ' ');
    if (pgrp_end == nullptr) return false;
    return digits_value(pgrp, static_cast<size_t>(pgrp_end - pgrp)) == group;
}

// Whether a process other than this one is at work in the group. Where
// /proc cannot tell (not mounted, or showing another PID namespace), the
// answer is yes, so that the grace runs out in full.
bool others_in_group(pid_t group) {
    const pid_t self = getpid();
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return true;
    char self_link[32];
    const ssize_t link_length = readlinkat(proc, "self", self_link, sizeof self_link);
    if (link_length <= 0 || digits_value(self_link, static_cast<size_t>(link_length)) != self) {
        close(proc);
        return true;
    }
    bool others = false;
    alignas(struct dirent64) char buffer[4096];
    ssize_t got = 0;
    while (!others && (got = getdents64(proc, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got && !others;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const long pid = digits_value(entry->d_name, std::strlen(entry->d_name));
            if (pid > 0 && pid != self) others = works_in_group(proc, entry->d_name, group);
        }
    }
    close(proc);
    return others || got < 0;
}

// The watcher of a child: a process of the run's own, doing nothing while
// the run lives. Should the run end without ending the child (SIGKILL, the
// out-of-memory killer), the system tells the watcher, and the watcher ends
// the child's group: first by SIGTERM, so that a program can remove what it
// made, then by SIGKILL. It keeps the descriptor of the folder lock, so the
// folder stays taken until the run's programs are gone.
// The watcher is a member of the child's group. So a kill of the run's own
// group (timeout -s KILL, a batch system) does not reach it, and the group's
// number cannot pass to another process while the watcher may signal it:
// a number stays taken while any process belongs to its group.
[[noreturn]] void watch_child(pid_t run, pid_t child, int kept) {
    run_state::g_not_the_run = 1;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    close_all_but(kept);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A group left empty already has nothing to end, and is not to be
    // signalled: its number may be another's by now.
    setpgid(0, child);
    if (getpgrp() != child) _exit(0);
    sigset_t death;
    sigemptyset(&death);
    sigaddset(&death, SIGTERM);
    // SIGTERM also comes when the run passes a stop signal to the group.
    while (getppid() == run) sigwaitinfo(&death, nullptr);
    kill(-child, SIGTERM);  // this one holds it blocked
    kill(-child, SIGCONT);
    for (int waited = 0; waited < kChildGraceMs / 20; ++waited) {
        if (!others_in_group(child)) _exit(0);
        pause_briefly();
        pause_briefly();
    }
    kill(-child, SIGKILL);  // this one included
    _exit(0);
}

}  // namespace

namespace {

// Sends the signal to the child's group, or to the child alone when it
// leads none (or the group is gone).
void send_to_child(pid_t child, bool group, int signal_number) {
    if (!group || kill(-child, signal_number) != 0) kill(child, signal_number);
}

}  // namespace

void run_state::signal_child(pid_t child, bool group, int signal_number) {
    send_to_child(child, group, signal_number);
    if (signal_number != SIGKILL) send_to_child(child, group, SIGCONT);
}

void run_state::stop_child(pid_t child, bool group) {
    // SIGSTOP, not the signal that suspends the run: the child's group is
    // not the terminal's, and a program may catch SIGTSTP.
    send_to_child(child, group, SIGSTOP);
    // The watcher, a member of the group, goes on: should the run be killed
    // while suspended, it is the one to wake the group and end it, where
    // the system does not (a subreaper of the same session takes the group
    // over, so that it is not orphaned).
    const pid_t watcher = g_watcher;
    if (watcher > 0) kill(watcher, SIGCONT);
}

void run_state::end_child(int signal_number) {
    const pid_t child = g_child;
    const bool group = g_child_leads_group != 0;
    if (child > 0) {
        signal_child(child, group, signal_number);
        for (int waited = 0;; ++waited) {
            // Ended but not collected, so that its number, and its group's,
            // cannot have passed to another process yet.
            siginfo_t info {};
            const int got = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
            if (got == 0 && info.si_pid == child) break;
            if (got != 0 && errno != EINTR) break;  // collected elsewhere
            if (waited == kChildGraceMs / 10) signal_child(child, group, SIGKILL);
            pause_briefly();
        }
        // What the child started and left behind in its group goes too.
        if (group) kill(-child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        g_child = 0;
    }
    end_watcher();
}

pid_t fork_waited_child() {
    SignalsHeld held;
    const bool own_group = run_state::g_installed != 0;
    const pid_t run = getpid();
    // The child goes on only once its watcher is in place, so that a run
    // killed at any moment leaves no program of it unwatched.
    int ready[2] = {-1, -1};
    if (own_group && pipe2(ready, O_CLOEXEC) != 0) ready[0] = ready[1] = -1;
    const pid_t pid = fork();
    if (pid == 0) {
        run_state::g_not_the_run = 1;
        run_state::g_child = 0;
        g_watcher = 0;
        run_state::give_child_its_signals();
        // No core file of a program of the run, however it ends: it would
        // land in the working folder, and a core of gzip holds the
        // depositor's data. The hard limit too, so that no program can
        // raise its own again.
        const struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // A child outlives no run: SIGTERM when the run ends (a program
        // may clean up on it); a run gone already is not waited for.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != run) _exit(1);
        if (own_group) {
            setpgid(0, 0);
            // Out of the terminal's foreground: a read from it would stop the
            // child for good, and so would a write under "stty tostop".
            signal(SIGTTOU, SIG_IGN);
            const int none = open("/dev/null", O_RDONLY);
            if (none >= 0 && none != STDIN_FILENO) {
                dup2(none, STDIN_FILENO);
                close(none);
            }
        }
        if (ready[0] >= 0) {
            close(ready[1]);
            char byte = 0;
            ssize_t got;
            while ((got = read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
            }
            close(ready[0]);
            if (got != 1) _exit(1);  // the run ended before it could say so
        }
        return 0;  // the signals held come back as `held` ends
    }
    if (ready[0] >= 0) close(ready[0]);
    if (pid > 0) {
        // Also made by the parent, so the group exists whichever runs first.
        if (own_group) setpgid(pid, pid);
        run_state::g_child_leads_group = own_group ? 1 : 0;
        run_state::g_child = pid;
        if (own_group) {
            const pid_t watcher = fork();
            if (watcher == 0) watch_child(run, pid, g_kept_descriptor);
            // Also made by the parent, so the watcher is out of the run's
            // group at once.
            if (watcher > 0) setpgid(watcher, pid);
            g_watcher = watcher > 0 ? watcher : 0;
        }
    }
    if (ready[1] >= 0) {
        if (pid > 0) {
            while (write(ready[1], "w", 1) < 0 && errno == EINTR) {
            }
        }
        close(ready[1]);
    }
    return pid;
}

pid_t wait_for_child(pid_t pid, int* status) {
    siginfo_t info {};
    bool ended = true;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            ended = false;
            break;
        }
    }
    SignalsHeld held;
    pid_t got = -1;
    if (run_state::g_child == pid) {
        run_state::g_child = 0;
        end_watcher();
    }
    if (ended) {
        while ((got = waitpid(pid, status, 0)) < 0 && errno == EINTR) {
        }
    }
    return got;
}

void keep_descriptor_while_children_run(int fd) {
    g_kept_descriptor = fd;
}
