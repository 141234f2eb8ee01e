// The signals that end or suspend a run. The stop signals (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGXCPU, SIGALRM, SIGQUIT, SIGUSR1, SIGUSR2) are passed on
// to the program the run waits for (RunPrograms.h); once it has ended, the
// run removes its temporaries and scratch folder (RunTemporaries.h) and ends
// by the same signal. Ctrl-Z suspends the program with the run.
#pragma once

// Installs the handler of the stop signals: it passes the signal on to the
// child being waited for and waits until that child has ended (after a
// grace of 5 seconds it is killed with all it started), then removes every
// remembered temporary and the run's scratch folder and ends the process by
// the same signal (without a core file). SIGTSTP, SIGTTIN and SIGTTOU
// suspend the child's whole group with the run, and it goes on when the run
// is continued. A signal ignored when this is called stays ignored, for the
// run and its children. The run's own soft core limit becomes 0. 1 when
// installed.
int install_run_signal_handlers();

// The same clean-up for the fatal-error exit: the child is passed SIGTERM,
// waited for and killed after the grace time, and the temporaries and the
// scratch folder are removed. Async-signal-safe; nothing in a process forked
// from the run.
void end_run_for_fatal_error();

// Sets SIGXFSZ to be ignored, so that a write past the file-size limit
// (ulimit -f) fails with EFBIG and is reported as a lost output, the way a
// full disk is, instead of ending the run with its work files left behind.
// Children from fork_waited_child get back the action the run started with:
// whether a limit ends them is not the run's to change.
void ignore_file_size_signal();
