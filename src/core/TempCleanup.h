// Temporary files removed when the run is stopped by SIGINT, SIGTERM or
// SIGHUP: a stopped run must not leave a copy of the depositor's file (or
// any other scratch file) in the working folder.
#pragma once

// Remembers a temporary by name until it is forgotten again; a name relative
// to the working folder stays valid as the run never changes folder. Up to
// 64 names of up to 4095 bytes are held; others are not covered.
void register_temporary(const char* path);
void unregister_temporary(const char* path);

// mkostemp with the name remembered at once: the three signals wait while
// the file is made and its name registered, so a run stopped in between
// cannot leave it behind. The descriptor, or -1 (errno set, nothing kept).
int make_temporary(char* pattern, int flags);

// Installs the handler of the three signals: it removes every remembered
// temporary, then ends the process by the same signal. 1 when installed.
int install_temporary_cleanup();

// The number of temporaries remembered now.
int registered_temporary_count();
