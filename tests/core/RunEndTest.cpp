// However a run ends (a stop signal, a kill outright, a program error), no
// program it started goes on, and what it can remove goes with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/ChildWatch.h"
#include "../support/TempDir.h"
#include "CoreTestSupport.h"
#include "core/ErrorLog.h"
#include "core/FileLock.h"
#include "core/ShellCommand.h"
#include "core/TempCleanup.h"

namespace {

namespace fs = std::filesystem;

bool is_empty(const TempDir& dir) {
    return fs::is_empty(dir.path());
}

// A program that starts one of its own, which says its pid on the watch and
// waits; the first waits for it. With `ignore_term` neither heeds SIGTERM.
std::vector<std::string> program_pair(const ChildWatch& watch, bool ignore_term, const std::string& then = "") {
    std::string script = ignore_term ? "trap '' TERM; " : "";
    script += "sleep 300 & echo $! > " + watch.Path() + "; " + then + "wait";
    return {"sh", "-c", script};
}

// The run's files: a temporary in `files`, and its scratch folder under
// `base`, which becomes TMPDIR.
void make_run_files(const TempDir& files, const TempDir& base) {
    setenv("TMPDIR", base.path().c_str(), 1);
    if (make_run_scratch_folder().empty()) _exit(20);
    std::string pattern = files.path() + "/XXXXXX";
    if (make_temporary(pattern.data(), 0) < 0) _exit(21);
}

// Whether the folder can be taken now; the lock is given back at once.
bool folder_free(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return taken;
}

// Forks a run that does `body` (which is not to return) while the watch
// follows what the run starts; the run's pid.
template <typename Body>
pid_t start_run(ChildWatch& watch, Body body) {
    std::fflush(nullptr);
    const pid_t run = fork();
    if (run == 0) {
        body();
        _exit(3);
    }
    watch.CloseWriteEnd();
    return run;
}

// The wait status of the run once it has ended; -1 when it cannot be had.
int ended(pid_t run) {
    int status = 0;
    return waitpid(run, &status, 0) == run ? status : -1;
}

TEST(RunEnd, EveryStopSignalEndsTheProgramsAndRemovesTheRunsFiles) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXCPU, SIGALRM, SIGQUIT, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir files("runend-files"), base("runend-base");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t run = start_run(watch, [&] {
            install_temporary_cleanup();
            make_run_files(files, base);
            run_csh_command(program_pair(watch, false));
        });
        ASSERT_GT(run, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        ASSERT_EQ(kill(run, sig), 0);
        const int status = ended(run);
        // Ended by that same signal, and no core file for it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(WIFSIGNALED(status) && WCOREDUMP(status));
        EXPECT_TRUE(watch.WaitUntilAllGone());
        EXPECT_TRUE(has_ended(program));
        EXPECT_TRUE(is_empty(files));
        EXPECT_TRUE(is_empty(base));
        if (still_running(program)) kill(program, SIGKILL);
    }
}

// SIGKILL leaves the run no moment to act: the programs it started learn of
// its end from the system and end too, and the folder stays taken until
// they have. A program that does not heed SIGTERM is killed after a grace.
TEST(RunEnd, ARunKilledOutrightTakesItsProgramsWithItAndHoldsTheFolderTillThen) {
    for (const bool ignore_term : {false, true}) {
        SCOPED_TRACE(ignore_term ? "programs that ignore SIGTERM" : "programs that end on SIGTERM");
        TempDir held("runend-held");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t run = start_run(watch, [&] {
            if (chdir(held.path().c_str()) != 0) _exit(20);
            const int lock = lock_working_folder();
            if (lock < 0) _exit(21);
            keep_descriptor_while_children_run(lock);
            install_temporary_cleanup();
            run_csh_command(program_pair(watch, ignore_term));
        });
        ASSERT_GT(run, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        ASSERT_EQ(kill(run, SIGKILL), 0);
        const int status = ended(run);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The programs have the grace still: no second run may start here.
        if (ignore_term) {
            EXPECT_FALSE(folder_free(held.path()));
        }
        EXPECT_TRUE(watch.WaitUntilAllGone());
        EXPECT_TRUE(has_ended(program));
        // Then the folder is given back (the watcher ends just after them).
        bool free = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(free = folder_free(held.path())) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(free);
        if (still_running(program)) kill(program, SIGKILL);
    }
}

// The fatal-error exit cleans up before its apology, whether a signal
// brought it (here SIGABRT, sent by the program the run waits for) or
// ordinary code called it.
TEST(RunEnd, TheFatalErrorExitEndsTheProgramAndRemovesTheRunsFiles) {
    for (const bool by_signal : {true, false}) {
        SCOPED_TRACE(by_signal ? "SIGABRT" : "a direct call");
        TempDir files("runend-files"), base("runend-base"), logs("runend-log");
        const std::string log = logs.file("validation.err");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t run = start_run(watch, [&] {
            open_error_log("validation", log.c_str());
            install_temporary_cleanup();
            install_program_error_handler(1);
            make_run_files(files, base);
            if (by_signal) {
                run_csh_command(program_pair(watch, false, "kill -ABRT $PPID; "));
            } else {
                run_csh_command({"sh", "-c", "echo $$ > " + watch.Path()});
                program_error_handler(0);
            }
        });
        ASSERT_GT(run, 0);
        const pid_t program = watch.WaitForPid();
        const int status = ended(run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_GT(program, 0);
        EXPECT_TRUE(watch.WaitUntilAllGone());
        EXPECT_TRUE(has_ended(program));
        EXPECT_TRUE(is_empty(files));
        EXPECT_TRUE(is_empty(base));
        EXPECT_NE(ReadWholeFile(log).find("Sorry, a program error occurred."), std::string::npos)
            << ReadWholeFile(log);
        if (still_running(program)) kill(program, SIGKILL);
    }
}

}  // namespace
