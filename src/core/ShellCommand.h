// Starting child programs. This is the one place where the program runs
// another one; no shell is involved, so arguments built from input (file
// names, identifiers) reach the child exactly as given and are never parsed
// as commands. Callers put "--" before such arguments when the child
// program would otherwise read a leading '-' as an option.
#pragma once

#include <string>
#include <vector>

// Where the child's output goes. An empty file keeps the parent's streams;
// otherwise the runner creates (or truncates) the file and sends the child's
// standard output there, and its standard error too when withErrors is set.
// A non-zero maxBytes caps the size of every file the child writes: at that
// size its next write fails (or the signal for it ends the child). A lower
// limit the run was given stays.
struct ChildOutput {
    std::string file;
    bool withErrors = false;
    unsigned long long maxBytes = 0;
};

// Runs argv[0] (searched in PATH when it has no '/') with the arguments
// argv[1..] and waits for it. Returns the process id of the finished child,
// also when the program could not be started or ended with a non-zero status
// (both are logged). Returns -1, after logging why, when there is nothing to
// run, the output file cannot be opened or no process can be created.
// When exit_status is given it receives the child's exit status, or -1 when
// the child did not run or was ended by a signal.
// A run stopped by a stop signal while it waits passes the signal on to the
// child and the programs it started, and waits for the child before it ends;
// a run killed outright takes them with it (RunPrograms.h). The child reads
// no standard input while that handler is installed.
int run_csh_command(const std::vector<std::string>& argv, const ChildOutput& output = {},
                    int* exit_status = nullptr);
