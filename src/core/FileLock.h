// Advisory whole-file and record locks shared between processes.
//
// Lock types, whence values and commands are the system's: F_RDLCK (0),
// F_WRLCK (1), F_UNLCK (2); SEEK_SET (0); F_GETLK (5), F_SETLK (6),
// F_SETLKW (7). Start 0 with length 0 covers the whole file however it grows.
//
// Locks belong to the open file (where the kernel supports open-file-
// description locks) rather than to the process, so closing some other
// descriptor of the same file does not drop them; a lock is released by
// unlocking or by closing the descriptor that took it. On older kernels the
// classic per-process locks are used instead.
#pragma once

// Sets, clears or queries a lock through fcntl. Returns fcntl's result:
// 0 on success, -1 on failure (errno tells why).
int fcntl_lock(int fd, int cmd, int type, int start, int whence, int len);

// 0 when no other holder has a lock conflicting with the described one.
// Otherwise the holder's process id, or -1 when the holder is not a process
// (an open-file lock) or the query itself failed (logged as "fcntl error"):
// anything but 0 means "locked".
int test_file_lock(int fd, int type, int start, int whence, int len);

// Takes the working folder for this process alone, so that two runs never
// share the files they write there under fixed names. The lock is an
// advisory lock on the folder itself: it leaves no file behind and the
// system drops it when the process ends, however it ends. Returns the
// descriptor that holds it (close-on-exec; closing it releases the lock), or
// -1 with errno EWOULDBLOCK when another process holds the folder, or
// another errno when the folder cannot be locked at all.
int lock_working_folder();
