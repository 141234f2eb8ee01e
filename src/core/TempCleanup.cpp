#include "core/TempCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

void remove_temporaries(int signal_number) {
    for (Slot& slot : g_slots) {
        if (slot.used) unlink(slot.path);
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
    action.sa_handler = remove_temporaries;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    action.sa_flags = 0;
    int ok = 1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigaction(sig, &action, nullptr) != 0) ok = 0;
    }
    return ok;
}

int registered_temporary_count() {
    int count = 0;
    for (const Slot& slot : g_slots) count += slot.used ? 1 : 0;
    return count;
}
