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

// The signals that suspend a job (Ctrl-Z, a background job at the
// terminal): the run's programs are suspended with it.
constexpr int kSuspendSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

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

// Suspends the run's programs with the run and lets them go on with it.
// Only async-signal-safe calls here.
void suspend_run(int signal_number) {
    const int saved_errno = errno;
    const pid_t child = g_child;
    const bool group = g_child_leads_group != 0;
    // SIGSTOP, not the signal itself: the child's group is not the
    // terminal's, and a program may catch SIGTSTP.
    if (child > 0) {
        if (!group || kill(-child, SIGSTOP) != 0) kill(child, SIGSTOP);
    }
    struct sigaction own {};
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, &own);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigset_t before;
    sigprocmask(SIG_UNBLOCK, &just_this, &before);
    raise(signal_number);  // the run stops here until it is continued
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(signal_number, &own, nullptr);
    if (child > 0 && g_child == child) signal_child(child, group, SIGCONT);
    errno = saved_errno;
}

// Every signal the handlers take: blocked while a slot changes or a child
// is being recorded, and while one of the handlers runs.
sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    for (int sig : kSuspendSignals) sigaddset(&set, sig);
    return set;
}

// Signals blocked while a slot changes, so the handler sees it whole.
class SignalsHeld {
  public:
    SignalsHeld() {
        const sigset_t set = handled_signals();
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

namespace {

// Installs `handler` for the signal unless whoever started the run ignores
// it (nohup, a background job of a script): that stays so, for the run and
// the programs it starts. 0 when sigaction failed.
int take_signal(int sig, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) return 0;
    if (current.sa_handler == SIG_IGN) return 1;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handled_signals();
    action.sa_flags = flags;
    return sigaction(sig, &action, nullptr) == 0 ? 1 : 0;
}

// In a child: the default action again for a signal the run handles; an
// ignored one stays ignored.
void default_if_ours(int sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) return;
    if (current.sa_handler == stop_run || current.sa_handler == suspend_run) signal(sig, SIG_DFL);
}

}  // namespace

int install_temporary_cleanup() {
    int ok = 1;
    for (int sig : kStopSignals) ok &= take_signal(sig, stop_run, 0);
    // The run goes on where it was once continued.
    for (int sig : kSuspendSignals) ok &= take_signal(sig, suspend_run, SA_RESTART);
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
    g_not_the_run = 1;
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

pid_t fork_waited_child() {
    SignalsHeld held;
    const bool own_group = g_installed != 0;
    const pid_t run = getpid();
    // The child goes on only once its watcher is in place, so that a run
    // killed at any moment leaves no program of it unwatched.
    int ready[2] = {-1, -1};
    if (own_group && pipe2(ready, O_CLOEXEC) != 0) ready[0] = ready[1] = -1;
    const pid_t pid = fork();
    if (pid == 0) {
        g_not_the_run = 1;
        g_child = 0;
        g_watcher = 0;
        for (int sig : kStopSignals) default_if_ours(sig);
        for (int sig : kSuspendSignals) default_if_ours(sig);
        if (g_file_size_signal_at_start != 0)
            signal(SIGXFSZ, g_file_size_signal_at_start == 2 ? SIG_IGN : SIG_DFL);
        // No core file of a program of the run, however it ends: it would
        // land in the working folder, and a core of gzip holds the
        // depositor's data.
        struct rlimit core {};
        if (getrlimit(RLIMIT_CORE, &core) == 0) {
            core.rlim_cur = 0;
            setrlimit(RLIMIT_CORE, &core);
        }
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
        g_child_leads_group = own_group ? 1 : 0;
        g_child = pid;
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
