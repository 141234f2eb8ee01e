// However a run ends (a stop signal, a kill outright, a program error), no
// program it started goes on, and what it can remove goes with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/ChildWatch.h"
#include "../support/ProcessState.h"
#include "../support/TempDir.h"
#include "CoreTestSupport.h"
#include "core/ErrorLog.h"
#include "core/FileLock.h"
#include "core/ShellCommand.h"
#include "core/RunPrograms.h"
#include "core/RunSignals.h"
#include "core/RunTemporaries.h"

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
            install_run_signal_handlers();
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
// A kill of the run's whole process group (timeout -s KILL, a batch
// system) ends the same way.
TEST(RunEnd, ARunKilledOutrightTakesItsProgramsWithItAndHoldsTheFolderTillThen) {
    for (const bool whole_group : {false, true})
    for (const bool ignore_term : {false, true}) {
        SCOPED_TRACE(ignore_term ? "programs that ignore SIGTERM" : "programs that end on SIGTERM");
        SCOPED_TRACE(whole_group ? "the run's group killed" : "the run killed");
        TempDir held("runend-held");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t run = start_run(watch, [&] {
            if (whole_group) setpgid(0, 0);
            if (chdir(held.path().c_str()) != 0) _exit(20);
            const int lock = lock_working_folder();
            if (lock < 0) _exit(21);
            keep_descriptor_while_children_run(lock);
            install_run_signal_handlers();
            run_csh_command(program_pair(watch, ignore_term));
        });
        ASSERT_GT(run, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        if (whole_group) setpgid(run, run);  // made before the program was
        ASSERT_EQ(kill(whole_group ? -run : run, SIGKILL), 0);
        const int status = ended(run);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The programs have the grace still: no second run may start here.
        if (ignore_term) {
            EXPECT_FALSE(folder_free(held.path()));
            EXPECT_TRUE(still_running(program));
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

// The fatal-error exit cleans up before its apology, whether a crash
// signal brought it (sent by the program the run waits for) or ordinary code
// called it (signal 0 here).
TEST(RunEnd, TheFatalErrorExitEndsTheProgramAndRemovesTheRunsFiles) {
    for (const int crash : {SIGABRT, SIGSEGV, SIGTRAP, SIGBUS, SIGFPE, SIGILL, SIGSYS, 0}) {
        const bool by_signal = crash != 0;
        SCOPED_TRACE(by_signal ? strsignal(crash) : "a direct call");
        TempDir files("runend-files"), base("runend-base"), logs("runend-log");
        const std::string log = logs.file("validation.err");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t run = start_run(watch, [&] {
            open_error_log("validation", log.c_str());
            install_run_signal_handlers();
            install_program_error_handler(1);
            make_run_files(files, base);
            if (by_signal) {
                run_csh_command(program_pair(watch, false, "kill -" + std::to_string(crash) + " $PPID; "));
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

// A program that does not heed the stop signal does not keep the run: after
// the grace it is killed, and so is one the program left at work in its
// group, though the program itself ended. The run then ends by the signal.
TEST(RunEnd, AProgramThatIgnoresTheStopSignalIsKilledAfterTheGrace) {
    for (const bool left_behind : {false, true}) {
        SCOPED_TRACE(left_behind ? "a program left behind in the group" : "the program itself");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        // Left behind: the program ends on SIGTERM, the one it started
        // ignores it.
        const std::vector<std::string> program =
            left_behind ? std::vector<std::string>{"sh", "-c", "(trap '' TERM; exec sleep 300) & echo $! > " +
                                                               watch.Path() + "; wait"}
                        : program_pair(watch, true);
        const pid_t run = start_run(watch, [&] {
            install_run_signal_handlers();
            run_csh_command(program);
        });
        ASSERT_GT(run, 0);
        const pid_t sleeper = watch.WaitForPid();
        ASSERT_GT(sleeper, 0);
        // Only a program known to ignore it makes the case.
        ASSERT_TRUE(comes_to_ignore(sleeper, SIGTERM));
        ASSERT_EQ(kill(run, SIGTERM), 0);
        const int status = wait_within_a_minute(run);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_TRUE(has_ended(sleeper));
        EXPECT_TRUE(watch.WaitUntilAllGone());
        if (still_running(sleeper)) kill(sleeper, SIGKILL);
    }
}

// SIGKILL gives the run no moment, but its programs get their grace: one
// that takes a moment to remove what it made on SIGTERM does so.
TEST(RunEnd, AProgramOfARunKilledOutrightHasTimeToRemoveWhatItMade) {
    TempDir files("runend-files");
    const std::string made = files.file("made");
    ChildWatch watch;
    ASSERT_TRUE(watch.Ok());
    const std::string script = "trap 'sleep 0.3; rm -f " + made + "; exit 0' TERM; : > " + made + "; echo $$ > " +
                               watch.Path() + "; while :; do sleep 0.05; done";
    const pid_t run = start_run(watch, [&] {
        install_run_signal_handlers();
        run_csh_command({"sh", "-c", script});
    });
    ASSERT_GT(run, 0);
    const pid_t program = watch.WaitForPid();
    ASSERT_GT(program, 0);
    ASSERT_TRUE(fs::exists(made));
    ASSERT_EQ(kill(run, SIGKILL), 0);
    ended(run);
    EXPECT_TRUE(watch.WaitUntilAllGone());
    EXPECT_TRUE(has_ended(program));
    EXPECT_FALSE(fs::exists(made));
    if (still_running(program)) kill(program, SIGKILL);
}

// The children of this process, by /proc.
std::string own_children() {
    const std::string self = std::to_string(getpid());
    return ReadWholeFile("/proc/" + self + "/task/" + self + "/children");
}

// Each program's watcher goes with it: after a run of programs nothing the
// run forked is left, however many it ran.
TEST(RunEnd, NoWatcherOutlivesItsProgram) {
    ChildWatch watch;
    ASSERT_TRUE(watch.Ok());
    const pid_t run = start_run(watch, [&] {
        install_run_signal_handlers();
        for (int i = 0; i < 4; ++i)
            if (run_csh_command({"true"}) <= 0) _exit(20);
        _exit(own_children().empty() ? 0 : 21);
    });
    ASSERT_GT(run, 0);
    const int status = wait_within_a_minute(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A signal ignored by whoever started the run (nohup, a background job of a
// script) stays ignored, by the run and by the programs it starts: the run
// and its program get it and go on, and the run ends as it would have.
TEST(RunEnd, ASignalIgnoredWhenTheRunStartsStaysIgnored) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXCPU, SIGALRM, SIGQUIT, SIGUSR1, SIGUSR2, SIGTSTP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir files("runend-files");
        const std::string go = files.file("go");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t run = start_run(watch, [&] {
            // A group of its own, with this test in another of the same
            // session: a job that Ctrl-Z would stop.
            setpgid(0, 0);
            signal(sig, SIG_IGN);
            install_run_signal_handlers();
            int status = -1;
            run_csh_command({"sh", "-c", "echo $$ > " + watch.Path() + "; until [ -e " + go + " ]; do sleep 0.01; done"},
                            {}, &status);
            _exit(status == 0 ? 0 : 22);
        });
        ASSERT_GT(run, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        EXPECT_TRUE(ignores_signal(program, sig));
        ASSERT_EQ(kill(run, sig), 0);
        kill(-program, sig);
        ASSERT_TRUE(WriteWholeFile(go, ""));
        const int status = wait_within_a_minute(run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(watch.WaitUntilAllGone());
        if (still_running(program)) kill(program, SIGKILL);
    }
}

// Ctrl-Z (and a background job stopped at the terminal) suspends the run's
// programs with it, each time, and they go on when it is continued; the run
// then ends as it would have. A SIGSTOP from outside stops the run alone, as
// ever.
TEST(RunEnd, ASuspendedRunSuspendsItsPrograms) {
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir files("runend-files");
        const std::string go = files.file("go");
        const std::string done = files.file("done");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t run = start_run(watch, [&] {
            setpgid(0, 0);  // not orphaned: this test is its parent
            install_run_signal_handlers();
            int status = -1;
            run_csh_command({"sh", "-c",
                             "echo $$ > " + watch.Path() + "; until [ -e " + go + " ]; do sleep 0.01; done; : > " + done},
                            {}, &status);
            _exit(status == 0 ? 0 : 22);
        });
        ASSERT_GT(run, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        const bool with_programs = sig != SIGSTOP;
        // A job is suspended and continued as often as its user likes.
        for (const bool last : {false, true}) {
            SCOPED_TRACE(last ? "suspended again" : "suspended once");
            const int status = stop_child_by(run, sig);
            ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
            if (with_programs) {
                EXPECT_TRUE(comes_to(program, true));
                if (last) {
                    // It cannot see the sign to go on while suspended.
                    ASSERT_TRUE(WriteWholeFile(go, ""));
                    usleep(200 * 1000);
                    EXPECT_FALSE(fs::exists(done));
                }
            } else {
                EXPECT_FALSE(is_stopped(program));
                if (last) {
                    ASSERT_TRUE(WriteWholeFile(go, ""));
                }
            }
            ASSERT_EQ(kill(run, SIGCONT), 0);
            // The run wakes its programs once its handler is back in place:
            // from then on the next Ctrl-Z meets the handler.
            EXPECT_TRUE(comes_to(program, false) || !still_running(program));
        }
        const int status = wait_within_a_minute(run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(fs::exists(done));
        EXPECT_TRUE(watch.WaitUntilAllGone());
        if (still_running(program)) kill(program, SIGKILL);
    }
}

// No program of the run leaves a core file, however it ends: by a crash of
// its own, also after it tried to raise its own core limit, or by a stop
// signal the run passes on. Cores are allowed for the test; the run lowers
// only its own soft limit, so a program could raise its own again but for
// the hard limit it is given. Each program says its core limit, and where
// the system writes cores into the working folder, none may be found there.
TEST(RunEnd, NoProgramOfTheRunLeavesACoreFile) {
    struct rlimit core {};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0) GTEST_SKIP() << "the hard core limit allows no core file here";
    const struct {
        const char* what;
        int sig;
        bool raises_its_limit;
    } cases[] = {
        {"a crash", SIGSEGV, false},
        {"a crash after the program raised its core limit", SIGSEGV, true},
        {"SIGQUIT passed on", SIGQUIT, false},
        {"SIGXCPU passed on", SIGXCPU, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder("runend-core");
        const std::string limit = folder.file("limit");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const std::string report = std::string(c.raises_its_limit ? "ulimit -S -c unlimited 2> /dev/null; " : "") +
                                   "ulimit -c > " + limit + "; echo $$ > " + watch.Path() + "; ";
        // SIGSEGV: the program crashes on its own; else the run is stopped.
        const std::string script = c.sig == SIGSEGV ? report + "kill -SEGV $$" : report + "exec sleep 300";
        const pid_t run = start_run(watch, [&] {
            if (!allow_core_files() || chdir(folder.path().c_str()) != 0) _exit(20);
            install_run_signal_handlers();
            run_csh_command({"sh", "-c", script});
            _exit(0);
        });
        ASSERT_GT(run, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        if (c.sig != SIGSEGV) {
            ASSERT_EQ(kill(run, c.sig), 0);
        }
        const int status = wait_within_a_minute(run);
        if (c.sig == SIGSEGV) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig && !WCOREDUMP(status)) << status;
        }
        EXPECT_TRUE(watch.WaitUntilAllGone());
        EXPECT_TRUE(has_ended(program));
        EXPECT_EQ(ReadWholeFile(limit), "0\n");
        if (core_files_land_in_the_folder()) {
            for (const auto& e : fs::directory_iterator(folder.path()))
                EXPECT_NE(e.path().filename().string().rfind("core", 0), 0u) << e.path();
        }
        if (still_running(program)) kill(program, SIGKILL);
    }
}

// What the run in a PID namespace below reports by its exit status.
enum NamespaceOutcome {
    kHeld = 0,            // the stranger took the number only once the watcher was gone, and lives
    kNoNamespace = 77,    // no private PID and mount namespace can be made here
    kNoProc = 78,         // no /proc of its own
    kNoLastPid = 79,      // ns_last_pid cannot be written
    kNeverFree = 80,      // the number never came free
    kStrangerKilled = 81  // the stranger that took the number was killed
};

// Inside a fresh PID namespace (this is its first process, and so collects
// every orphan): a run is killed outright while its program works. The
// program ends, and the moment its number is free again a stranger takes it
// (ns_last_pid) and leads a group of that number. Nothing of the run may
// signal the stranger.
[[noreturn]] void number_taken_by_a_stranger() {
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) _exit(kNoProc);
    ChildWatch watch;
    if (!watch.Ok()) _exit(90);
    const pid_t run = start_run(watch, [&] {
        install_run_signal_handlers();
        run_csh_command({"sh", "-c", "echo $$ > " + watch.Path() + "; exec sleep 300"});
    });
    const pid_t program = watch.WaitForPid();
    if (run <= 0 || program <= 0) _exit(91);
    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
    waitpid(program, nullptr, 0);  // an orphan now: this process collects it
    pid_t stranger = -1;
    for (int tries = 0; tries < 3000 && stranger < 0; ++tries) {
        const int last = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        const std::string number = std::to_string(program - 1);
        const bool set = last >= 0 && write(last, number.data(), number.size()) == static_cast<ssize_t>(number.size());
        if (last >= 0) close(last);
        if (!set) _exit(kNoLastPid);
        const pid_t pid = fork();
        if (pid == 0) {
            setsid();
            for (;;) pause();
        }
        if (pid == program) {
            stranger = pid;
            break;
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        waitpid(-1, nullptr, WNOHANG);  // the watcher, once it has ended
        usleep(10000);
    }
    if (stranger < 0) _exit(kNeverFree);
    // Every other process of the run ends; then the stranger must live.
    for (int waited = 0; waited < 6000; ++waited) {
        const std::string self = std::to_string(getpid());
        std::string children = ReadWholeFile("/proc/" + self + "/task/" + self + "/children");
        if (children == std::to_string(stranger) + " " || children.empty()) break;
        waitpid(-1, nullptr, WNOHANG);
        usleep(10000);
    }
    const bool alive = waitpid(stranger, nullptr, WNOHANG) == 0;
    kill(stranger, SIGKILL);
    _exit(alive ? kHeld : kStrangerKilled);
}

// The watcher never signals a process that is not the run's: the number of
// the program's group cannot pass to another process while the watcher may
// still signal it.
TEST(RunEnd, TheWatcherSignalsNoProcessThatTookTheGroupsNumber) {
    std::fflush(nullptr);
    const pid_t outer = fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) _exit(kNoNamespace);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNoNamespace);
        const pid_t first = fork();
        if (first == 0) number_taken_by_a_stranger();
        int status = 0;
        if (first < 0 || waitpid(first, &status, 0) != first) _exit(92);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 93);
    }
    int status = 0;
    ASSERT_EQ(waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    switch (WEXITSTATUS(status)) {
        case kNoNamespace: GTEST_SKIP() << "no private PID and mount namespace can be made here";
        case kNoProc: GTEST_SKIP() << "no /proc can be mounted in a private PID namespace here";
        case kNoLastPid: GTEST_SKIP() << "/proc/sys/kernel/ns_last_pid cannot be written here";
        default: EXPECT_EQ(WEXITSTATUS(status), kHeld);
    }
}

// A read of the run that Ctrl-Z interrupts goes on once the run is
// continued: it returns what comes after, not EINTR.
TEST(RunEnd, AReadInterruptedBySuspendingTheRunGoesOn) {
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(strsignal(sig));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            setpgid(0, 0);  // not orphaned: this test is its parent
            close(fds[1]);
            install_run_signal_handlers();
            char byte = 0;
            const ssize_t got = read(fds[0], &byte, 1);
            _exit(got == 1 && byte == 'x' ? 0 : 1);
        }
        // Suspended in the read, not before it.
        EXPECT_TRUE(comes_to_block_reading(run, fds[1]));
        const int stopped = stop_child_by(run, sig);
        EXPECT_TRUE(stopped != -1 && WIFSTOPPED(stopped)) << stopped;
        EXPECT_EQ(kill(run, SIGCONT), 0);
        EXPECT_EQ(write(fds[1], "x", 1), 1);
        close(fds[1]);
        close(fds[0]);  // only now: a run gone early leaves this test no SIGPIPE
        const int status = wait_within_a_minute(run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Kills every child of this process and collects it, and what comes to it
// on the way (this process may be a subreaper), until none is left.
void kill_and_collect_children() {
    for (;;) {
        std::istringstream children(own_children());
        for (pid_t child; children >> child;) kill(child, SIGKILL);
        if (waitpid(-1, nullptr, 0) < 0 && errno != EINTR) return;
    }
}

// What a subreaper below the test reports by its exit status.
enum SubreaperOutcome {
    kAsItShould = 0,       // the watcher ended by itself, the programs by SIGTERM
    kWatcherKilled = 1,    // the watcher waited out its grace and was killed with the group
    kProgramNotEnded = 2,  // the run's programs did not end
    kNoSubreaper = 77,     // no subreaper can be made here
    kNotSetUp = 90         // the run or its program did not start as the case needs
};

// What an outcome means, for a failure message.
const char* outcome_said(int outcome) {
    switch (outcome) {
        case kAsItShould: return "as it should";
        case kWatcherKilled: return "the watcher waited out its grace and was killed with the group";
        case kProgramNotEnded: return "the run's programs did not end";
        case kNotSetUp: return "the run or its program did not start as the case needs";
        default: return "the subreaper did not end by itself";
    }
}

// Forks a process that collects the orphans of what it starts (a subreaper,
// as a container's init or a service manager is), in this test's session
// and group, so that the program group of a run it starts is not orphaned
// when the run goes. It does `body`, then kills and collects whatever is
// left. The body's outcome, by the subreaper's exit status; -1 without one.
template <typename Body>
int under_a_subreaper(Body body) {
    std::fflush(nullptr);
    const pid_t reaper = fork();
    if (reaper == 0) {
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) _exit(kNoSubreaper);
        const int outcome = body();
        kill_and_collect_children();
        _exit(outcome);
    }
    // The body's waits are each bounded.
    const int status = reaper > 0 ? ended(reaper) : -1;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a run of `script` as its program (which says its pid on the
// watch), does `before` with the run's and the program's pid once the
// program is at work, then kills the run outright and collects it: the
// program and its watcher are this process's children from then on. The
// program's pid, or -1.
template <typename Before>
pid_t kill_run_at_work(ChildWatch& watch, const std::string& script, Before before) {
    const pid_t run = start_run(watch, [&] {
        setpgid(0, 0);  // a job, which Ctrl-Z can suspend
        install_run_signal_handlers();
        run_csh_command({"sh", "-c", script});
    });
    if (run <= 0) return -1;
    const pid_t program = watch.WaitForPid();
    const bool ready = program > 0 && before(run, program);
    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
    return ready ? program : -1;
}

// The watcher of the program among this process's children: the member of
// the program's group that is not the program; -1 when there is none.
pid_t watcher_among_children(pid_t program) {
    std::istringstream children(own_children());
    for (pid_t child; children >> child;)
        if (child != program && getpgid(child) == program) return child;
    return -1;
}

// Under a subreaper: a run is killed outright, its program ends on SIGTERM
// and stays a zombie, not collected; the watcher is collected alone. How the
// watcher ended.
int watcher_beside_a_zombie() {
    ChildWatch watch;
    if (!watch.Ok()) return kNotSetUp;
    const pid_t program = kill_run_at_work(watch, "echo $$ > " + watch.Path() + "; exec sleep 300",
                                           [](pid_t, pid_t) { return true; });
    const pid_t watcher = program > 0 ? watcher_among_children(program) : -1;
    if (watcher < 0) return kNotSetUp;
    const int status = wait_within_a_minute(watcher);
    if (process_state(program) != 'Z') return kProgramNotEnded;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return kAsItShould;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? kWatcherKilled : kNotSetUp;
}

// Under a parent that does not collect orphans at once (a container's init,
// a subreaper), the program of a run killed outright stays a zombie in its
// group once it has ended. The watcher counts it as ended: it ends at once,
// instead of waiting out its grace and killing the group, itself with it.
TEST(RunEnd, AWatcherTakesAProgramLeftAZombieAsEnded) {
    const int outcome = under_a_subreaper(watcher_beside_a_zombie);
    if (outcome == kNoSubreaper) GTEST_SKIP() << "no subreaper can be made here";
    EXPECT_EQ(outcome, kAsItShould) << outcome_said(outcome);
}

// A program stopped when its run is killed outright, its group not
// orphaned by the kill (the run's parent, in the same session, takes it):
// stopped alone (kill -STOP), or with the run by Ctrl-Z. The watcher, which
// Ctrl-Z does not stop, wakes the program to take the SIGTERM, and the
// program removes what it made.
TEST(RunEnd, AStoppedProgramOfARunKilledOutrightIsWokenToEnd) {
    for (const bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "the run suspended by Ctrl-Z" : "the program stopped alone");
        TempDir files("runend-files");
        const std::string made = files.file("made");
        const int outcome = under_a_subreaper([&] {
            ChildWatch watch;
            if (!watch.Ok()) return kNotSetUp;
            const std::string script = "trap 'rm -f " + made + "; exit 0' TERM; : > " + made + "; echo $$ > " +
                                       watch.Path() + "; while :; do sleep 0.05; done";
            const pid_t program = kill_run_at_work(watch, script, [&](pid_t run, pid_t pid) {
                if (!fs::exists(made)) return false;
                if (suspended) {
                    const int status = stop_child_by(run, SIGTSTP);
                    if (status == -1 || !WIFSTOPPED(status)) return false;
                } else if (kill(pid, SIGSTOP) != 0) {
                    return false;
                }
                return comes_to(pid, true);
            });
            if (program < 0) return kNotSetUp;
            return watch.WaitUntilAllGone() ? kAsItShould : kProgramNotEnded;
        });
        if (outcome == kNoSubreaper) GTEST_SKIP() << "no subreaper can be made here";
        EXPECT_EQ(outcome, kAsItShould) << outcome_said(outcome);
        EXPECT_FALSE(fs::exists(made));
    }
}

}  // namespace
