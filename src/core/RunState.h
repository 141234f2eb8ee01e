// What the run's signal handlers share with the code that starts the run's
// programs and keeps its temporaries (RunSignals, RunPrograms,
// RunTemporaries). Private to those three files.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace run_state {

// Set in the processes forked for the run (a child before its exec, a
// watcher): the run's files are the run's to remove, never theirs.
extern volatile sig_atomic_t g_not_the_run;
// Set once the signal handlers are installed: from then on each program of
// the run leads a process group of its own.
extern volatile sig_atomic_t g_installed;
// The child being waited for (0: none), and whether it leads a group.
extern volatile sig_atomic_t g_child;
extern volatile sig_atomic_t g_child_leads_group;

// Every signal the handlers take: blocked while a temporary's slot changes
// or a child is being recorded, and while one of the handlers runs.
sigset_t handled_signals();

// Holds the handled signals back for its lifetime, so a handler sees the
// state whole.
class SignalsHeld {
  public:
    SignalsHeld() {
        const sigset_t set = handled_signals();
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t old_;
};

// In a process forked for the run: the default action again for each
// signal the run handles (an ignored one stays ignored), and SIGXFSZ the
// action the run started with.
void give_child_its_signals();

// Sends the signal to the child's group (or to the child alone), waking a
// stopped one so that it can act on it. Async-signal-safe.
void signal_child(pid_t child, bool group, int signal_number);

// Stops the child's group (or the child alone), its watcher excepted.
// Async-signal-safe.
void stop_child(pid_t child, bool group);

// Ends the child being waited for (passed the signal, killed with all it
// started after the grace) and its watcher. Async-signal-safe.
void end_child(int signal_number);

// Removes every remembered temporary and the scratch folder.
// Async-signal-safe.
void remove_run_files();

}  // namespace run_state
