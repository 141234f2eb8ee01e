/*
 * Tests the file-locking helpers test_file_lock, fcntl_lock and lock_working_folder by having
 * forked child processes hold or probe locks while the test process queries or takes its own. The
 * fixture writes data.odb in the current directory and keeps a read-write descriptor to it.
 * LockHolder's child takes a lock and keeps it until the holder object is destroyed.
 * in_other_process runs a probe on a fresh descriptor and reports through the exit status. Across
 * the tests, test_file_lock returns 0 for a free range, the holder's pid for a classic lock, and
 * -1 both for a lock taken through fcntl_lock and for a query that fails.
 */
#include "core/FileLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/ErrorLog.h"

namespace {

namespace fs = std::filesystem;

// Short names for the fcntl lock types that the helpers under test take as their type argument.
constexpr int kRead = F_RDLCK;
constexpr int kWrite = F_WRLCK;
constexpr int kUnlock = F_UNLCK;

// Gives each test its own work folder, with data.odb in it and held open for reading and writing.
class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        // The relative name puts the file in the current directory, and forked children inherit
        // that directory, so they reach the same file by the same name.
        std::ofstream("data.odb") << "block";
        // The descriptor is opened read-write because fcntl refuses a write lock on a descriptor
        // not open for writing.
        fd_ = open("data.odb", O_RDWR);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        // A test that closes fd_ itself sets it to -1, so it is not closed twice.
        if (fd_ >= 0) close(fd_);
    }

    ScopedWorkDir dir_{"filelock"};
    int fd_ = -1;
};

// A second process that opens data.odb itself, runs `take` on its own
// descriptor and holds whatever that took until the object goes away.
class LockHolder {
public:
    explicit LockHolder(const std::function<int(int)>& take) {
        // If either pipe fails, pid_ stays -1 and holding_ stays false, so the test's ASSERT on
        // holding() fails instead of waiting forever.
        if (pipe(ready_) != 0 || pipe(go_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open("data.odb", O_RDWR);
            // The child reports 'y' only when it both opened the file and `take` returned 0.
            char c = fd >= 0 && take(fd) == 0 ? 'y' : 'n';
            (void)!write(ready_[1], &c, 1);
            (void)!read(go_[0], &c, 1);
            // _exit skips the exit handlers and static destructors copied from the test process.
            // The child's locks go away as it exits.
            _exit(0);
        }
        char c = 'n';
        // Blocking on this read means the lock is already in place before the test starts probing.
        if (pid_ > 0 && read(ready_[0], &c, 1) == 1) holding_ = c == 'y';
    }
    // Writing to go_ lets the child exit. waitpid then makes sure its locks are gone before the
    // statement after the holder's scope runs.
    ~LockHolder() {
        char c = 'g';
        (void)!write(go_[1], &c, 1);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) close(fd);
    }
    bool holding() const { return holding_; }
    pid_t pid() const { return pid_; }

private:
    // ready_ carries the child's one-byte report to the parent. go_ carries the parent's release
    // signal to the child.
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};

int classic_lock(int fd, int type) {
    // The zero-initialised l_start and l_len make the lock cover the whole file, from offset 0 to
    // any end. It is a plain process-owned lock, for contrast with what fcntl_lock takes.
    struct flock fl {};
    fl.l_type = static_cast<short>(type);
    fl.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLK, &fl);
}

// Runs `check` in a fresh process with its own descriptor of data.odb;
// true when it returned true.
bool in_other_process(const std::function<bool(int)>& check) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("data.odb", O_RDWR);
        // Exit status 0 encodes true.
        _exit(fd >= 0 && check(fd) ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait or an abnormal exit all count as false.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string read_file(const char* name) { return ReadWholeFile(name); }

TEST_F(FileLockTest, UnheldFileIsFreeAndOwnLocksDoNotConflict) {
    EXPECT_EQ(test_file_lock(fd_, kRead, 0, SEEK_SET, 0), 0);
    EXPECT_EQ(test_file_lock(fd_, kWrite, 0, SEEK_SET, 0), 0);
    // The process's own write lock does not conflict with its own query, so the query that follows
    // still reports 0.
    ASSERT_EQ(fcntl_lock(fd_, F_SETLK, kWrite, 0, SEEK_SET, 0), 0);
    EXPECT_EQ(test_file_lock(fd_, kWrite, 0, SEEK_SET, 0), 0);
    EXPECT_EQ(fcntl_lock(fd_, F_SETLK, kUnlock, 0, SEEK_SET, 0), 0);
}

TEST_F(FileLockTest, ReadHolderIsInvisibleToReadQueriesAndNamedToWriteQueries) {
    LockHolder holder([](int fd) { return classic_lock(fd, F_RDLCK); });
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(test_file_lock(fd_, kRead, 0, SEEK_SET, 0), 0);
    // Read locks share, so only the write query sees the holder. Because it is a classic lock, the
    // answer is the holder's pid.
    EXPECT_EQ(test_file_lock(fd_, kWrite, 0, SEEK_SET, 0), holder.pid());
    EXPECT_EQ(fcntl_lock(fd_, F_SETLK, kWrite, 0, SEEK_SET, 0), -1);
    // A read lock from this process can sit alongside the holder's read lock.
    EXPECT_EQ(fcntl_lock(fd_, F_SETLK, kRead, 0, SEEK_SET, 0), 0);
}

TEST_F(FileLockTest, OpenFileLockHolderReadsAsLockedWithoutAProcess) {
    LockHolder holder([](int fd) { return fcntl_lock(fd, F_SETLK, kRead, 0, SEEK_SET, 0); });
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(test_file_lock(fd_, kRead, 0, SEEK_SET, 0), 0);
    // A conflicting lock taken through fcntl_lock is reported as -1 rather than as a pid.
    EXPECT_EQ(test_file_lock(fd_, kWrite, 0, SEEK_SET, 0), -1);
    EXPECT_EQ(fcntl_lock(fd_, F_SETLK, kWrite, 0, SEEK_SET, 0), -1);
}

TEST_F(FileLockTest, WriteHolderShutsOutReadersAndWritersUntilItLetsGo) {
    {
        // The inner scope ends the holder, and with it the child's lock, before the checks after
        // it.
        LockHolder holder([](int fd) { return fcntl_lock(fd, F_SETLK, kWrite, 0, SEEK_SET, 0); });
        ASSERT_TRUE(holder.holding());
        EXPECT_NE(test_file_lock(fd_, kRead, 0, SEEK_SET, 0), 0);
        EXPECT_NE(test_file_lock(fd_, kWrite, 0, SEEK_SET, 0), 0);
        // errno is cleared so the check reads only what this call set. POSIX allows either EAGAIN
        // or EACCES for a refused F_SETLK.
        errno = 0;
        EXPECT_EQ(fcntl_lock(fd_, F_SETLK, kRead, 0, SEEK_SET, 0), -1);
        EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << errno;
        EXPECT_EQ(fcntl_lock(fd_, F_SETLK, kWrite, 0, SEEK_SET, 0), -1);
    }
    EXPECT_EQ(test_file_lock(fd_, kWrite, 0, SEEK_SET, 0), 0);
    // F_SETLKW would block if the lock were still held. It returns at once because the holder's
    // child has already been reaped.
    EXPECT_EQ(fcntl_lock(fd_, F_SETLKW, kWrite, 0, SEEK_SET, 0), 0);
}

TEST_F(FileLockTest, RangeLocksOnlyCoverTheirRange) {
    // Length 0 reaches past the end of the file, however it grows.
    LockHolder holder([](int fd) { return fcntl_lock(fd, F_SETLK, kWrite, 100, SEEK_SET, 0); });
    ASSERT_TRUE(holder.holding());
    // Offset 0 with length 100 covers bytes 0 to 99 and stops just short of the holder's range.
    EXPECT_EQ(test_file_lock(fd_, kWrite, 0, SEEK_SET, 100), 0);
    // The file holds only five bytes, yet offset 1,000,000 is still inside the holder's open-ended
    // range.
    EXPECT_NE(test_file_lock(fd_, kWrite, 1000000, SEEK_SET, 1), 0);
    EXPECT_NE(test_file_lock(fd_, kRead, 0, SEEK_SET, 0), 0);
}

// With classic POSIX record locks, closing any descriptor of the file drops the process's locks.
// Here the lock must survive closing `other`.
TEST_F(FileLockTest, ClosingAnotherDescriptorKeepsTheLock) {
    ASSERT_EQ(fcntl_lock(fd_, F_SETLK, kWrite, 0, SEEK_SET, 0), 0);
    int other = open("data.odb", O_RDONLY);
    ASSERT_GE(other, 0);
    close(other);
    EXPECT_TRUE(in_other_process([](int fd) { return test_file_lock(fd, kRead, 0, SEEK_SET, 0) != 0; }));

    close(fd_);
    // fd_ is set to -1 so TearDown does not close it again.
    fd_ = -1;
    EXPECT_TRUE(in_other_process([](int fd) { return test_file_lock(fd, kRead, 0, SEEK_SET, 0) == 0; }));
}

TEST_F(FileLockTest, FailedQueryIsLoggedAndCountsAsLocked) {
    ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    // dup then close leaves a descriptor number that is no longer open, so each call on it fails.
    int closed = dup(fd_);
    ASSERT_GE(closed, 0);
    close(closed);
    EXPECT_NE(test_file_lock(closed, kWrite, 0, SEEK_SET, 0), 0);
    EXPECT_NE(test_file_lock(closed, kRead, 0, SEEK_SET, 0), 0);
    // fcntl_lock only returns -1 here and writes nothing to the log.
    EXPECT_EQ(fcntl_lock(closed, F_SETLK, kRead, 0, SEEK_SET, 0), -1);
    close_error_log();

    std::string log = read_file("validation.err");
    EXPECT_NE(log.find("Error message from validation on "), std::string::npos) << log;
    std::string::size_type first = log.find("--> fcntl error\n");
    ASSERT_NE(first, std::string::npos) << log;
    // One entry per failed query; fcntl_lock only returns its failure.
    EXPECT_NE(log.find("--> fcntl error\n", first + 1), std::string::npos) << log;
    // Searching on from the second entry finds nothing, so the log holds exactly two entries, one
    // for each test_file_lock call.
    EXPECT_EQ(log.find("--> fcntl error\n", log.find("--> fcntl error\n", first + 1) + 1), std::string::npos);
}

}  // namespace

// The working folder is one process's at a time; the lock leaves nothing in
// the folder and goes with its holder however that ends, kill -9 included.
// Another folder is free all along.
TEST(WorkingFolderLock, OneProcessAtATimeAndNothingLeftBehind) {
    ScopedWorkDir dir{"folderlock"};
    ASSERT_FALSE(dir.Path().empty());
    // A second folder, used to show that a lock on one folder leaves the other free.
    fs::create_directory("other");
    // Takes the folder in a child; 0 when it got it, 1 when another holds it.
    auto try_in_child = [](const char* folder) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Exit code 3 marks a failed chdir, and 2 marks any error other than EWOULDBLOCK.
            if (chdir(folder) != 0) _exit(3);
            const int fd = lock_working_folder();
            _exit(fd >= 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal reads as -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    const int held = lock_working_folder();
    ASSERT_GE(held, 0) << std::strerror(errno);
    // Close-on-exec keeps the held descriptor out of programs the process starts.
    EXPECT_EQ(fcntl(held, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // The child opens and locks the folder anew, so it conflicts with the lock this process holds.
    EXPECT_EQ(try_in_child("."), 1);
    EXPECT_EQ(try_in_child("other"), 0);
    errno = 0;
    EXPECT_EQ(lock_working_folder(), -1);  // this process too: a second run is a second open
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Closing the descriptor is what gives the folder up, as the next child shows.
    close(held);
    EXPECT_EQ(try_in_child("."), 0);

    // A holder killed outright.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const char c = lock_working_folder() >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // pause keeps the child alive, still holding the lock, until SIGKILL arrives.
        pause();
        _exit(0);
    }
    char c = 'n';
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(try_in_child("."), 1);
    // SIGKILL allows no cleanup, so only the kernel can release the lock.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(try_in_child("."), 0);
    close(ready[0]);
    close(ready[1]);

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    // Only the folder made above remains, so taking the lock left no file behind.
    EXPECT_EQ(names, std::vector<std::string>{"other"});
}
