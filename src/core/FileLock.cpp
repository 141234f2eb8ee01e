#include "core/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/ErrorLog.h"

namespace {

#ifdef F_OFD_SETLK
// The open-file-description form of a classic command, or 0 when none.
int ofd_command(int cmd) {
    switch (cmd) {
    case F_GETLK:
        return F_OFD_GETLK;
    case F_SETLK:
        return F_OFD_SETLK;
    case F_SETLKW:
        return F_OFD_SETLKW;
    default:
        return 0;
    }
}
#endif

int lock_call(int fd, int cmd, struct flock* description) {
#ifdef F_OFD_SETLK
    if (int ofd = ofd_command(cmd); ofd != 0) {
        description->l_pid = 0;  // required by the open-file commands
        int rc = fcntl(fd, ofd, description);
        // EINVAL: a kernel without open-file locks; retry the classic way.
        if (rc != -1 || errno != EINVAL) return rc;
    }
#endif
    return fcntl(fd, cmd, description);
}

struct flock describe(int type, int start, int whence, int len) {
    struct flock description {};
    description.l_type = static_cast<short>(type);
    description.l_whence = static_cast<short>(whence);
    description.l_start = start;
    description.l_len = len;
    return description;
}

}  // namespace

int fcntl_lock(int fd, int cmd, int type, int start, int whence, int len) {
    struct flock description = describe(type, start, whence, len);
    return lock_call(fd, cmd, &description);
}

int test_file_lock(int fd, int type, int start, int whence, int len) {
    struct flock description = describe(type, start, whence, len);
    if (lock_call(fd, F_GETLK, &description) == -1) {
        error_log_printf(1, "fcntl error");
        return -1;  // unknown counts as locked, never as free
    }
    if (description.l_type == F_UNLCK) return 0;
    // An open-file lock has no owning process (-1); a holder outside our
    // process namespace shows as 0, which must not read as "free".
    return description.l_pid > 0 ? description.l_pid : -1;
}

int lock_working_folder() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    // flock, not fcntl: a folder cannot be opened for writing, and the
    // lock belongs to this open folder, not to every descriptor of it the
    // process may have.
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int err = errno == EAGAIN ? EWOULDBLOCK : errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}
