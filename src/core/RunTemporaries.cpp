#include "core/RunTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/RunState.h"

using run_state::SignalsHeld;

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

}  // namespace

void run_state::remove_run_files() {
    for (Slot& slot : g_slots) {
        if (slot.used) unlink(slot.path);
    }
    if (g_scratch_set) remove_tree(g_scratch);
}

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
