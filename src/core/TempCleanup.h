// Temporary files removed when the run is stopped by a signal (SIGINT,
// SIGTERM, SIGHUP, SIGPIPE, SIGXCPU, SIGALRM, SIGQUIT, SIGUSR1, SIGUSR2: the
// stop signals) or ends on a program error: a stopped run must not leave a
// copy of the depositor's file (or any other scratch file) in the working
// folder, nor a child program at work that writes into it afterwards. A run
// killed outright (SIGKILL) cannot remove its files, but the programs it
// started are ended all the same.
#pragma once

#include <sys/types.h>

#include <string>

// Remembers a temporary by name until it is forgotten again; a name relative
// to the working folder stays valid as the run never changes folder. Up to
// 64 names of up to 4095 bytes are held; others are not covered.
void register_temporary(const char* path);
void unregister_temporary(const char* path);

// mkostemp with the name remembered at once: the stop signals wait while
// the file is made and its name registered, so a run stopped in between
// cannot leave it behind. The descriptor, or -1 (errno set, nothing kept).
int make_temporary(char* pattern, int flags);

// Installs the handler of the stop signals: it passes the signal on to the
// child being waited for (below) and waits until that child has ended (after
// a grace of 5 seconds it is killed with all it started), then removes every
// remembered temporary and the run's scratch folder and ends the process by
// the same signal (without a core file). SIGTSTP, SIGTTIN and SIGTTOU
// suspend the child's whole group with the run, and it goes on when the run
// is continued. A signal ignored when this is called stays ignored, for the
// run and its children. 1 when installed.
int install_temporary_cleanup();

// The same clean-up for the fatal-error exit: the child is passed SIGTERM,
// waited for and killed after the grace time, and the temporaries and the
// scratch folder are removed. Async-signal-safe; nothing in a process forked
// from the run.
void end_run_for_fatal_error();

// A descriptor that the watcher of every child keeps open (the folder lock):
// after a run killed outright it stays open until the run's programs have
// ended. -1 for none.
void keep_descriptor_while_children_run(int fd);

// Sets SIGXFSZ to be ignored, so that a write past the file-size limit
// (ulimit -f) fails with EFBIG and is reported as a lost output, the way a
// full disk is, instead of ending the run with its work files left behind.
// Children from fork_waited_child get back the action the run started with:
// whether a limit ends them is not the run's to change.
void ignore_file_size_signal();

// fork() for a child that the run waits for with wait_for_child. The stop
// signals wait until the child is recorded, so from its first moment on the
// handler passes them on to it. The child gets SIGTERM should the run end
// before it (the parent-death signal). While the handler is installed the
// child leads a process group of its own and the signal goes to the whole
// group, reaching the programs the child starts in turn; such a child is not
// in the terminal's foreground, so it reads /dev/null instead of the
// terminal. A watcher process then waits beside it, a member of its group,
// and ends the whole group if the run is killed outright, also by a kill of
// the run's own group; the child returns only once its watcher is in place
// (and ends with 1 should the run be gone before that). In the child
// (result 0) the signals the run handles have their default actions again
// (ignored ones stay ignored), SIGXFSZ the action the run started with, and
// its core limit is 0.
pid_t fork_waited_child();

// Waits until the child from fork_waited_child has ended, forgets it, ends
// its watcher and only then collects it, so that the handler never signals a
// process that has taken over its number. waitpid's result: the pid, or -1
// when the child was collected elsewhere.
pid_t wait_for_child(pid_t pid, int* status);

// The number of temporaries remembered now.
int registered_temporary_count();

// A folder of the run's own for the scratch files of the programs it starts:
// made under $TMPDIR (/tmp when unset) and given to them as their TMPDIR,
// so that what they leave there goes with the folder. The stop handler
// removes it with everything in it, after the child it waits for has ended.
// The folder's path, or empty (errno set; TMPDIR unchanged) when it cannot
// be made.
std::string make_run_scratch_folder();
// Removes the folder with everything in it and gives the children the
// TMPDIR the run started with again. 0, or -1 when something was left.
int remove_run_scratch_folder();

// Removes `path` with everything below it, without following links; only
// async-signal-safe calls, so the stop handler can use it. 0 when it is
// gone, -1 (errno set) when something was left.
int remove_tree(const char* path);
