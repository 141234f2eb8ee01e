#include "core/RunSignals.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "core/RunState.h"

namespace {

// Every signal whose default action ends a process and that shells, pipes
// and batch systems send: each stops the run the same way. SIGXFSZ is not
// among them: a write past the file-size limit is a lost output.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGXCPU,
                                SIGALRM, SIGQUIT, SIGUSR1, SIGUSR2};

// The signals that suspend a job (Ctrl-Z, a background job at the
// terminal): the run's programs are suspended with it.
constexpr int kSuspendSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// What SIGXFSZ did when the run started: 0 not changed by the run, 1 the
// default action, 2 ignored.
sig_atomic_t g_file_size_signal_at_start = 0;

// Only async-signal-safe calls here.
void stop_run(int signal_number) {
    if (!run_state::g_not_the_run) {
        run_state::end_child(signal_number);
        run_state::remove_run_files();
    }
    // Ends by the same signal, so that the shell sees 128+N (without a core
    // file: the limit is 0 since the handlers were installed).
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Suspends the run's programs with the run and lets them go on with it.
// Only async-signal-safe calls here.
void suspend_run(int signal_number) {
    const int saved_errno = errno;
    const pid_t child = run_state::g_child;
    const bool group = run_state::g_child_leads_group != 0;
    if (child > 0) run_state::stop_child(child, group);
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
    if (child > 0 && run_state::g_child == child) run_state::signal_child(child, group, SIGCONT);
    errno = saved_errno;
}

// Installs `handler` for the signal unless whoever started the run ignores
// it (nohup, a background job of a script): that stays so, for the run and
// the programs it starts. 0 when sigaction failed.
int take_signal(int sig, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) return 0;
    if (current.sa_handler == SIG_IGN) return 1;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = run_state::handled_signals();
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

volatile sig_atomic_t run_state::g_installed = 0;

sigset_t run_state::handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    for (int sig : kSuspendSignals) sigaddset(&set, sig);
    return set;
}

void run_state::give_child_its_signals() {
    for (int sig : kStopSignals) default_if_ours(sig);
    for (int sig : kSuspendSignals) default_if_ours(sig);
    if (g_file_size_signal_at_start != 0)
        signal(SIGXFSZ, g_file_size_signal_at_start == 2 ? SIG_IGN : SIG_DFL);
}

int install_run_signal_handlers() {
    // No core file of the run: SIGQUIT and SIGXCPU end it by their default
    // action, and a core would be one more thing left in the folder (a
    // crash goes to the fatal-error exit anyway).
    struct rlimit core {};
    if (getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0) {
        core.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &core);
    }
    int ok = 1;
    for (int sig : kStopSignals) ok &= take_signal(sig, stop_run, 0);
    // The run goes on where it was once continued.
    for (int sig : kSuspendSignals) ok &= take_signal(sig, suspend_run, SA_RESTART);
    run_state::g_installed = 1;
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

void end_run_for_fatal_error() {
    if (run_state::g_not_the_run) return;
    run_state::end_child(SIGTERM);
    run_state::remove_run_files();
}
