#include "core/TempCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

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
// The child being waited for (0: none), and whether it leads a group.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_child_leads_group = 0;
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

// Only async-signal-safe calls here.
void stop_run(int signal_number) {
    const pid_t child = g_child;
    if (child > 0) {
        if (!g_child_leads_group || kill(-child, signal_number) != 0) kill(child, signal_number);
        // A stopped child would wait for SIGCONT before it could act on it.
        if (!g_child_leads_group || kill(-child, SIGCONT) != 0) kill(child, SIGCONT);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (Slot& slot : g_slots) {
        if (slot.used) unlink(slot.path);
    }
    if (g_scratch_set) remove_tree(g_scratch);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Signals blocked while a slot changes, so the handler sees it whole.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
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
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    action.sa_flags = 0;
    int ok = 1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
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

pid_t fork_waited_child() {
    SignalsHeld held;
    const bool own_group = g_installed != 0;
    const pid_t pid = fork();
    if (pid == 0) {
        g_child = 0;
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == stop_run) signal(sig, SIG_DFL);
        }
        if (g_file_size_signal_at_start != 0)
            signal(SIGXFSZ, g_file_size_signal_at_start == 2 ? SIG_IGN : SIG_DFL);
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
    }
    return pid;
}

pid_t wait_for_child(pid_t pid, int* status) {
    siginfo_t info {};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            SignalsHeld held;
            if (g_child == pid) g_child = 0;
            return -1;
        }
    }
    SignalsHeld held;
    if (g_child == pid) g_child = 0;
    pid_t got;
    while ((got = waitpid(pid, status, 0)) < 0 && errno == EINTR) {
    }
    return got;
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
