#include "core/TempCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Every signal whose default action ends a process and that shells, pipes
// and batch systems send: each stops the run the same way. SIGXFSZ is not
// among them: a write past the file-size limit is a lost output.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGXCPU,
                                SIGALRM, SIGQUIT, SIGUSR1, SIGUSR2};

// How long a child that was passed a stop signal may take to end before it
// and everything it started are killed.
constexpr int kChildGraceMs = 5000;

constexpr int kSlots = 64;
constexpr size_t kPathBytes = 4096;

// A slot is filled before it is marked used, and marked free before it is
// reused, so the handler never reads a half-written name.
struct Slot {
    volatile sig_atomic_t used = 0;
    char path[kPathBytes] = {};
};
Slot g_slots[kSlots];

volatile sig_atomic_t g_installed = 0;
// Set in the processes forked here (a child before its exec, a watcher):
// the run's files are the run's to remove, never theirs.
volatile sig_atomic_t g_not_the_run = 0;
// The child being waited for (0: none), and whether it leads a group.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_child_leads_group = 0;
// The watcher of that child (0: none), and the descriptor it keeps.
volatile sig_atomic_t g_watcher = 0;
volatile sig_atomic_t g_kept_descriptor = -1;
// The run's scratch folder, filled before it is marked set; and the TMPDIR
// it replaced.
char g_scratch[kPathBytes] = {};
volatile sig_atomic_t g_scratch_set = 0;
std::string g_tmpdir_before;
bool g_had_tmpdir = false;

// How deep remove_tree goes below its folder: deeper than any program's
// scratch files, shallow enough for the stop handler's stack.
constexpr int kTreeDepth = 16;

int remove_entries(int dir, int depth);

// Removes `name` in the folder `dir`, a folder with what it holds.
int remove_at(int dir, const char* name, int depth) {
    if (unlinkat(dir, name, 0) == 0 || errno == ENOENT) return 0;
    if (errno != EISDIR) return -1;
    if (depth >= kTreeDepth) {
        errno = ENOTEMPTY;
        return -1;
    }
    const int sub = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return -1;
    remove_entries(sub, depth + 1);
    close(sub);
    return unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : -1;
}

// Removes what the folder holds. Read again from the start until a pass
// removes nothing, so that names missed while the folder changed are met.
int remove_entries(int dir, int depth) {
    alignas(struct dirent64) char buffer[4096];
    for (int pass = 0; pass < 64; ++pass) {
        if (lseek(dir, 0, SEEK_SET) != 0) return -1;
        bool removed = false;
        bool left = false;
        ssize_t got;
        while ((got = getdents64(dir, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (remove_at(dir, name, depth) == 0)
                    removed = true;
                else
                    left = true;
            }
        }
        if (got < 0) return -1;
        if (!removed) return left ? -1 : 0;
    }
    return -1;
}

// What SIGXFSZ did when the run started: 0 not changed by the run, 1 the
// default action, 2 ignored.
sig_atomic_t g_file_size_signal_at_start = 0;

void pause_briefly() {
    const struct timespec step {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

// Sends the signal to the child's group (or to the child alone), waking a
// stopped one so that it can act on it.
void signal_child(pid_t child, bool group, int signal_number) {
    if (!group || kill(-child, signal_number) != 0) kill(child, signal_number);
    if (signal_number != SIGKILL && (!group || kill(-child, SIGCONT) != 0)) kill(child, SIGCONT);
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

// Ends the child being waited for: passes it the signal and collects it,
// and kills it with all it started when it takes longer than the grace
// time. Then ends its watcher. Async-signal-safe.
void end_child(int signal_number) {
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

void remove_run_files() {
    for (Slot& slot : g_slots) {
        if (slot.used) unlink(slot.path);
    }
    if (g_scratch_set) remove_tree(g_scratch);
}

// Only async-signal-safe calls here.
void stop_run(int signal_number) {
    if (!g_not_the_run) {
        end_child(signal_number);
        remove_run_files();
    }
    // Ends by the same signal, so that the shell sees 128+N; a core file
    // would be one more thing left in the folder.
    if (signal_number == SIGQUIT || signal_number == SIGXCPU) {
        struct rlimit none {};
        if (getrlimit(RLIMIT_CORE, &none) == 0) {
            none.rlim_cur = 0;
            setrlimit(RLIMIT_CORE, &none);
        }
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Signals blocked while a slot changes, so the handler sees it whole.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kStopSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

  private:
    sigset_t old_;
};

}  // namespace

void register_temporary(const char* path) {
    if (path == nullptr || path[0] == '\0' || std::strlen(path) >= kPathBytes) return;
    SignalsHeld held;
    for (Slot& slot : g_slots) {
        if (slot.used) continue;
        std::memcpy(slot.path, path, std::strlen(path) + 1);
        slot.used = 1;
        return;
    }
}

void unregister_temporary(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    SignalsHeld held;
    for (Slot& slot : g_slots) {
        if (slot.used && std::strcmp(slot.path, path) == 0) {
            slot.used = 0;
            return;
        }
    }
}

int make_temporary(char* pattern, int flags) {
    SignalsHeld held;
    const int fd = mkostemp(pattern, flags);
    if (fd >= 0) register_temporary(pattern);
    return fd;
}

int install_temporary_cleanup() {
    struct sigaction action {};
    action.sa_handler = stop_run;
    sigemptyset(&action.sa_mask);
    for (int sig : kStopSignals) sigaddset(&action.sa_mask, sig);
    action.sa_flags = 0;
    int ok = 1;
    for (int sig : kStopSignals) {
        if (sigaction(sig, &action, nullptr) != 0) ok = 0;
    }
    g_installed = 1;
    return ok;
}

void ignore_file_size_signal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    if (sigaction(SIGXFSZ, &ignore, &before) != 0) return;
    if (g_file_size_signal_at_start == 0)
        g_file_size_signal_at_start = before.sa_handler == SIG_IGN ? 2 : 1;
}

namespace {

// Closes every descriptor but `kept`.
void close_all_but(int kept) {
    if (kept < 0) {
        close_range(0, ~0U, 0);
        return;
    }
    if (kept > 0) close_range(0, static_cast<unsigned>(kept) - 1, 0);
    close_range(static_cast<unsigned>(kept) + 1, ~0U, 0);
}

// The watcher of a child: a process of the run's own, doing nothing while
// the run lives. Should the run end without ending the child (SIGKILL, the
// out-of-memory killer), the system tells the watcher, and the watcher ends
// the child's group: first by SIGTERM, so that a program can remove what it
// made, then by SIGKILL. It keeps the descriptor of the folder lock, so the
// folder stays taken until the run's programs are gone.
[[noreturn]] void watch_child(pid_t run, pid_t child, int kept) {
    g_not_the_run = 1;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    close_all_but(kept);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t death;
    sigemptyset(&death);
    sigaddset(&death, SIGTERM);
    while (getppid() == run) sigwaitinfo(&death, nullptr);
    if (kill(-child, SIGTERM) == 0) kill(-child, SIGCONT);
    for (int waited = 0; waited < kChildGraceMs / 10 && kill(-child, 0) == 0; ++waited) pause_briefly();
    kill(-child, SIGKILL);
    _exit(0);
}

}  // namespace

pid_t fork_waited_child() {
    SignalsHeld held;
    const bool own_group = g_installed != 0;
    const pid_t run = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        g_not_the_run = 1;
        g_child = 0;
        g_watcher = 0;
        for (int sig : kStopSignals) {
            struct sigaction current {};
            if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == stop_run) signal(sig, SIG_DFL);
        }
        if (g_file_size_signal_at_start != 0)
            signal(SIGXFSZ, g_file_size_signal_at_start == 2 ? SIG_IGN : SIG_DFL);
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
        return 0;  // the signals held come back as `held` ends
    }
    if (pid > 0) {
        // Also made by the parent, so the group exists whichever runs first.
        if (own_group) setpgid(pid, pid);
        g_child_leads_group = own_group ? 1 : 0;
        g_child = pid;
        if (own_group) {
            const pid_t watcher = fork();
            if (watcher == 0) watch_child(run, pid, g_kept_descriptor);
            g_watcher = watcher > 0 ? watcher : 0;
        }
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
    if (g_child == pid) {
        g_child = 0;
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

void end_run_for_fatal_error() {
    if (g_not_the_run) return;
    end_child(SIGTERM);
    remove_run_files();
}

int registered_temporary_count() {
    int count = 0;
    for (const Slot& slot : g_slots) count += slot.used ? 1 : 0;
    return count;
}

int remove_tree(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    return remove_at(AT_FDCWD, path, 0);
}

std::string make_run_scratch_folder() {
    const char* before = std::getenv("TMPDIR");
    std::string pattern = std::string(before != nullptr && before[0] != '\0' ? before : "/tmp") + "/validation-XXXXXX";
    if (pattern.size() >= kPathBytes) {
        errno = ENAMETOOLONG;
        return {};
    }
    SignalsHeld held;  // made and known to the handler at once
    if (g_scratch_set) {
        errno = EEXIST;
        return {};
    }
    if (mkdtemp(pattern.data()) == nullptr) return {};
    std::memcpy(g_scratch, pattern.c_str(), pattern.size() + 1);
    g_scratch_set = 1;
    g_had_tmpdir = before != nullptr;
    g_tmpdir_before = before != nullptr ? before : "";
    setenv("TMPDIR", g_scratch, 1);
    return pattern;
}

int remove_run_scratch_folder() {
    SignalsHeld held;
    if (!g_scratch_set) return 0;
    const int removed = remove_tree(g_scratch);
    g_scratch_set = 0;
    if (g_had_tmpdir)
        setenv("TMPDIR", g_tmpdir_before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    return removed;
}
