// The run's temporary files and its scratch folder: remembered from the
// moment they are made, so that a run stopped by a signal or ended by a
// program error removes them (RunSignals.h) and leaves no copy of the
// depositor's file, nor any other scratch file, behind. A run killed outright
// (SIGKILL) cannot remove them.
#pragma once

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
