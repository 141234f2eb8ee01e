// Temporaries removed when a run is stopped by a signal, and the error log
// noticing that its writes were lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/TempDir.h"
#include "../support/TestTemp.h"
#include "core/ErrorLog.h"
#include "core/ShellCommand.h"
#include "core/RunPrograms.h"
#include "core/RunSignals.h"
#include "core/RunTemporaries.h"

namespace {

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// An empty file of the test's own under the temporary folder.
std::string make_temp() {
    std::string pattern = test_temp_pattern("tempcleanup");
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    return pattern;
}

TEST(RunTemporaries, EachStopSignalRemovesTheRegisteredFilesOnly) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string kept = make_temp(), removed = make_temp(), forgotten = make_temp();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            install_run_signal_handlers();
            register_temporary(removed.c_str());
            register_temporary(forgotten.c_str());
            unregister_temporary(forgotten.c_str());
            raise(sig);
            _exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        EXPECT_FALSE(exists(removed)) << sig;
        EXPECT_TRUE(exists(kept)) << sig;
        EXPECT_TRUE(exists(forgotten)) << sig;
        unlink(kept.c_str());
        unlink(forgotten.c_str());
    }
}

TEST(RunTemporaries, AMadeTemporaryIsRegisteredBeforeASignalCanLandAndGoesWithIt) {
    // The stop signals wait while make_temporary makes and registers the
    // file, so a signal at any moment after it finds the name held.
    const std::string made_pattern = test_temp_pattern("tempcleanup-made");
    int names[2];
    ASSERT_EQ(pipe(names), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(names[0]);
        install_run_signal_handlers();
        std::string pattern = made_pattern;
        const int fd = make_temporary(pattern.data(), 0);
        if (fd < 0) _exit(2);
        if (write(names[1], pattern.data(), pattern.size()) != static_cast<ssize_t>(pattern.size())) _exit(3);
        raise(SIGTERM);
        _exit(0);  // not reached
    }
    close(names[1]);
    std::string made(made_pattern.size(), '\0');
    const ssize_t got = read(names[0], made.data(), made.size());
    close(names[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ASSERT_EQ(got, static_cast<ssize_t>(made.size()));
    EXPECT_EQ(made.rfind(test_temp_root() + "/tempcleanup-made-", 0), 0u) << made;
    EXPECT_NE(made, made_pattern);
    EXPECT_FALSE(exists(made)) << made;

    // In this process: made, registered once, and the pattern filled in.
    const int before = registered_temporary_count();
    std::string pattern = made_pattern;
    const int fd = make_temporary(pattern.data(), 0);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_NE(pattern, made_pattern);
    EXPECT_TRUE(exists(pattern));
    EXPECT_EQ(registered_temporary_count(), before + 1);
    unlink(pattern.c_str());
    unregister_temporary(pattern.c_str());
    EXPECT_EQ(registered_temporary_count(), before);
    char bad[] = "/no/such/folder/XXXXXX";
    EXPECT_EQ(make_temporary(bad, 0), -1);
    EXPECT_EQ(registered_temporary_count(), before);
}

// A folder of the test's own under the temporary folder, removed with what
// it holds.
class ScratchBase : public TempDir {
  public:
    ScratchBase() : TempDir("tempcleanup-base") {}
    int count() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path())) ++n;
        return n;
    }
};

// What a program the run starts leaves in its TMPDIR: folders in folders,
// files, and links that lead out of the folder, which are removed without
// being followed.
const char* const kChildScratch =
    "mkdir -p \"$TMPDIR/a/b/c\" && echo x > \"$TMPDIR/a/b/c/f\" && echo y > \"$TMPDIR/pnm.tmp\" && "
    "ln -s \"$OUTSIDE\" \"$TMPDIR/a/out\" && ln -s \"$OUTSIDE/kept\" \"$TMPDIR/kept\"";

TEST(RunTemporaries, TheRunsScratchFolderIsTheChildrensTmpdirAndGoesWithAllItHolds) {
    ScratchBase base, outside;
    ASSERT_FALSE(base.path().empty());
    ASSERT_FALSE(outside.path().empty());
    std::ofstream(outside.path() + "/kept") << "kept\n";
    const char* before = std::getenv("TMPDIR");
    const std::string tmpdir_before = before != nullptr ? before : "";
    setenv("TMPDIR", base.path().c_str(), 1);
    setenv("OUTSIDE", outside.path().c_str(), 1);

    const std::string folder = make_run_scratch_folder();
    ASSERT_EQ(folder.rfind(base.path() + "/validation-", 0), 0u) << folder;
    EXPECT_EQ(std::getenv("TMPDIR"), folder);
    int status = -1;
    run_csh_command({"sh", "-c", kChildScratch}, {}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(folder + "/a/b/c/f"));
    EXPECT_EQ(remove_run_scratch_folder(), 0);
    EXPECT_EQ(base.count(), 0);
    EXPECT_EQ(std::getenv("TMPDIR"), base.path());
    EXPECT_TRUE(exists(outside.path() + "/kept"));
    EXPECT_EQ(remove_run_scratch_folder(), 0);  // once gone, nothing more to do

    // Stopped while the program works: the folder goes after it has ended.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            close(ready[0]);
            install_run_signal_handlers();
            if (make_run_scratch_folder().empty()) _exit(2);
            const std::string script = std::string(kChildScratch) + " && echo ready >&" + std::to_string(ready[1]) +
                                       " && exec sleep 60";
            run_csh_command({"sh", "-c", script});
            _exit(3);  // not reached: the signal ends the run
        }
        close(ready[1]);
        char said[8] = {};
        const ssize_t got = read(ready[0], said, sizeof said);
        close(ready[0]);
        EXPECT_GT(got, 0);
        kill(run, sig);
        int ended = 0;
        ASSERT_EQ(waitpid(run, &ended, 0), run);
        EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == sig) << ended;
        EXPECT_EQ(base.count(), 0);
        EXPECT_TRUE(exists(outside.path() + "/kept"));
    }
    if (before != nullptr)
        setenv("TMPDIR", tmpdir_before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    unsetenv("OUTSIDE");
}

TEST(RunTemporaries, RegistrationsAreCountedAndFreedAgain) {
    const int before = registered_temporary_count();
    register_temporary("a");
    register_temporary("b");
    register_temporary("");
    register_temporary(nullptr);
    register_temporary(std::string(5000, 'x').c_str());  // too long to hold
    EXPECT_EQ(registered_temporary_count(), before + 2);
    unregister_temporary("a");
    unregister_temporary("c");
    unregister_temporary("b");
    EXPECT_EQ(registered_temporary_count(), before);
}

// Past the file-size limit the run's own write fails (EFBIG) and the run
// lives on; a child program it starts gets the action of SIGXFSZ the run
// was started with.
TEST(RunTemporaries, AWritePastTheSizeLimitFailsInTheRunAndChildrenKeepTheirStartingAction) {
    for (const auto start : {SIG_DFL, SIG_IGN}) {
        SCOPED_TRACE(start == SIG_DFL ? "started with the default action" : "started ignoring it");
        const std::string path = make_temp();
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            signal(SIGXFSZ, start);
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            ignore_file_size_signal();
            const std::string block(8192, 'x');
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
            errno = 0;
            const ssize_t first = write(fd, block.data(), block.size());
            const ssize_t second = write(fd, block.data(), block.size());
            if (first != 4096 || second != -1 || errno != EFBIG) _exit(10);
            const pid_t child = fork_waited_child();
            if (child == 0) {
                struct sigaction action {};
                sigaction(SIGXFSZ, nullptr, &action);
                _exit(action.sa_handler == start ? 0 : 11);
            }
            int status = 0;
            if (child < 0 || wait_for_child(child, &status) != child || !WIFEXITED(status)) _exit(12);
            _exit(WEXITSTATUS(status));
        }
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        unlink(path.c_str());
    }
}

TEST(ErrorLogFailure, WritesToAFullDeviceAreNoticed) {
    ASSERT_EQ(open_error_log("test", "/dev/full"), 1);
    EXPECT_EQ(error_log_failed(), 0);
    error_log_printf(1, "lost %d", 1);
    EXPECT_EQ(error_log_failed(), 1);
    close_error_log();
    EXPECT_EQ(error_log_failed(), 1);
    const std::string path = make_temp();
    ASSERT_EQ(open_error_log("test", path.c_str()), 1);
    error_log_printf(1, "kept");
    close_error_log();
    EXPECT_EQ(error_log_failed(), 0);
    unlink(path.c_str());
}

// Entries lost are counted, whether the write failed or the log asked for
// could not be opened; entries above the verbosity, or with no log asked
// for, were never meant for the file.
TEST(ErrorLogFailure, EntriesThatMissTheFileAreCounted) {
    const std::string path = make_temp();
    struct Case {
        const char* what;
        const char* file;  // null: no log asked for
        long lost;
    };
    const Case cases[] = {
        {"a full device", "/dev/full", 3},
        {"a log that cannot be opened", "/nonexistent/folder/log", 3},
        {"a log that takes them", path.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_error_log("test", c.file);
        const long before = error_log_lost_count();
        error_log_printf(1, "an error");
        error_log_message(2, "a warning");
        error_log_line(1, "a line");
        error_log_printf(3, "a message above the verbosity");
        EXPECT_EQ(error_log_lost_count() - before, c.lost);
        close_error_log();
    }
    const long before = error_log_lost_count();
    error_log_printf(1, "no log open");
    EXPECT_EQ(error_log_lost_count(), before);
    unlink(path.c_str());
}

}  // namespace
