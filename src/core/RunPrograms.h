// The programs a run starts (gzip, the GIF converter, PROCHECK) and how they
// are watched: each leads a process group of its own, gets the stop signals
// the run is given (RunSignals.h), and outlives no run. A watcher process
// waits beside each one and ends its whole group should the run be killed
// outright (SIGKILL, the out-of-memory killer, a kill of the run's own
// group): SIGTERM first, so a program can remove what it made, then SIGKILL
// after a grace of 5 seconds.
#pragma once

#include <sys/types.h>

// fork() for a child that the run waits for with wait_for_child. The stop
// signals wait until the child is recorded, so from its first moment on the
// handler passes them on to it. The child gets SIGTERM should the run end
// before it (the parent-death signal). While the handlers are installed the
// child leads a process group of its own and the signal goes to the whole
// group, reaching the programs the child starts in turn; such a child is not
// in the terminal's foreground, so it reads /dev/null instead of the
// terminal. A watcher process then waits beside it, a member of its group,
// and ends the whole group if the run is killed outright, also by a kill of
// the run's own group; the child returns only once its watcher is in place
// (and ends with 1 should the run be gone before that). In the child
// (result 0) the signals the run handles have their default actions again
// (ignored ones stay ignored), SIGXFSZ the action the run started with, and
// its core limit is 0, the hard one too.
pid_t fork_waited_child();

// Waits until the child from fork_waited_child has ended, forgets it, ends
// its watcher and only then collects it, so that the handler never signals a
// process that has taken over its number. waitpid's result: the pid, or -1
// when the child was collected elsewhere.
pid_t wait_for_child(pid_t pid, int* status);

// A descriptor that the watcher of every child keeps open (the folder lock):
// after a run killed outright it stays open until the run's programs have
// ended. -1 for none.
void keep_descriptor_while_children_run(int fd);
