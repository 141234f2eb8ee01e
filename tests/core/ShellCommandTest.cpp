/*
 * Tests run_csh_command, which takes an argument vector, an optional output spec of {file, errors
 * too, size cap} and an optional status pointer, and returns the pid of the finished child or -1
 * when nothing could be started. Each test runs in its own scratch working folder with the error
 * log open there as validation.err. Results are checked from the output files, the log text and
 * the folder listing. Tests that change process-wide state (file-size and process limits, signal
 * handlers, user id) do so in a forked "run" process, so the test binary keeps its own settings.
 */
#include "core/ShellCommand.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ChildWatch.h"
#include "CoreTestSupport.h"
#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "core/RunSignals.h"
#include "core/RunTemporaries.h"

namespace {

namespace fs = std::filesystem;

class ShellCommandTest : public ::testing::Test {
protected:
    // The log is opened by a relative name, so it lands in the working folder that dir_entries
    // lists, which is why every expected listing includes validation.err.
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    }
    // Closing here lets the next test's SetUp open a fresh log.
    void TearDown() override { close_error_log(); }

    static std::string read_file(const std::string& name) { return ReadWholeFile(name); }
    std::string log() { return read_file("validation.err"); }
    static std::set<std::string> dir_entries() { return WorkDirEntries(); }

    // Scratch working folder for one test; every relative name below (outputs, log, temporaries)
    // resolves inside it.
    ScopedWorkDir dir_{"shellcmd"};
};

// If any argument reached a shell, one of the touch commands would leave a pwned file and the
// folder listing would show more than the two expected names; "*" and "~" coming back verbatim
// show no globbing or tilde expansion either.
TEST_F(ShellCommandTest, HostileArgumentsReachTheChildAsSingleUnchangedArguments) {
    const std::vector<std::string> hostile = {
        "a b",          "it's",  "\"quoted\"", "x; touch pwned1", "$(touch pwned2)", "`touch pwned3`",
        "-n",           "--",    "*",          "",                "a\nb",            "> pwned4",
        "| touch pwned5", "&& touch pwned6", "~", "$HOME",
    };
    // printf reuses its format for each remaining argument, so every hostile string yields one
    // "<...>" line: "a b" gives "<a b>\n" and "" gives "<>\n".
    std::vector<std::string> argv = {"printf", "<%s>\\n"};
    argv.insert(argv.end(), hostile.begin(), hostile.end());
    std::string expected;
    for (const std::string& a : hostile) expected += "<" + a + ">\n";

    EXPECT_GT(run_csh_command(argv, {"args.out"}), 0);
    EXPECT_EQ(read_file("args.out"), expected);
    EXPECT_EQ(dir_entries(), (std::set<std::string>{"args.out", "validation.err"}));
}

TEST_F(ShellCommandTest, NamesAfterDoubleDashAreOperandsEvenWithALeadingDash) {
    // "--" ends touch's options, so "-rf" is created as a file instead of being read as flags.
    EXPECT_GT(run_csh_command({"touch", "--", "-rf", "; rm -rf .", "$(id)"}), 0);
    EXPECT_EQ(dir_entries(), (std::set<std::string>{"-rf", "; rm -rf .", "$(id)", "validation.err"}));
}

TEST_F(ShellCommandTest, ReturnsTheProcessIdOfTheFinishedChild) {
    // $$ is the pid of the sh that printed it, so an equal return value shows the returned pid is
    // the process that ran the command.
    int pid = run_csh_command({"/bin/sh", "-c", "echo $$"}, {"pid.out"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(read_file("pid.out"), std::to_string(pid) + "\n");
    // Finished and collected: nothing left to wait for.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

// withErrors false sends only stdout to the file; true sends stderr to the same file, after stdout
// here because the script writes "out" first.
TEST_F(ShellCommandTest, RedirectsOutputAndOptionallyErrorsIntoAFreshFile) {
    struct Case {
        bool withErrors;
        const char* expected;
    };
    for (const Case& c : {Case{false, "out\n"}, Case{true, "out\nerr\n"}}) {
        // Pre-filled so a file opened without truncation would still show the old text.
        std::ofstream("run.out") << "old text that must disappear\n";
        EXPECT_GT(run_csh_command({"/bin/sh", "-c", "echo out; echo err >&2"}, {"run.out", c.withErrors}), 0);
        EXPECT_EQ(read_file("run.out"), c.expected) << "withErrors " << c.withErrors;
    }
    // A device such as /dev/null is accepted as the output file.
    EXPECT_GT(run_csh_command({"/bin/sh", "-c", "echo out; echo err >&2"}, {"/dev/null", true}), 0);
}

// A non-zero exit or a death by signal still returns the child's pid and is written to the log as
// a warning; a clean exit of true adds no line at all.
TEST_F(ShellCommandTest, NonZeroExitAndSignalsReturnNormallyAndAreLogged) {
    EXPECT_GT(run_csh_command({"false"}), 0);
    EXPECT_GT(run_csh_command({"/bin/sh", "-c", "kill -9 $$"}), 0);
    EXPECT_GT(run_csh_command({"true"}), 0);
    std::string text = log();
    EXPECT_NE(text.find("Warning message from validation on "), std::string::npos) << text;
    EXPECT_NE(text.find("--> Command false ended with exit status 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("--> Command /bin/sh ended by signal 9\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Command true"), std::string::npos) << text;
}

// status gets the exit code, or -1 when the child died by a signal or nothing was started (the
// empty program name); it starts at 99 so a value left unwritten would show.
TEST_F(ShellCommandTest, ExitStatusIsReportedWhenAsked) {
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    const Case cases[] = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"/bin/sh", "-c", "exit 42"}, 42},
        {{"/bin/sh", "-c", "kill -9 $$"}, -1},
        {{"/nonexistent/program"}, 1},  // the child reports the failed exec and ends with 1
        {{""}, -1},
    };
    for (const Case& c : cases) {
        int status = 99;
        run_csh_command(c.argv, {}, &status);
        EXPECT_EQ(status, c.status) << c.argv[0];
    }
}

// A child's size cap lowers the run's own file-size limit, never raises it:
// a user's `ulimit -S -f` holds for the programs the run starts too.
TEST_F(ShellCommandTest, ASizeCapOnlyLowersTheRunsOwnLimit) {
    // The expected size is the smaller of the run's soft limit and the cap: {4096, 65536} writes
    // 4096 because the cap cannot raise the limit, {65536, 6000} writes 6000.
    const struct {
        rlim_t run_limit;  // soft; the hard limit stays unlimited
        unsigned long long cap;
        long long written;
    } cases[] = {{RLIM_INFINITY, 6000, 6000}, {4096, 65536, 4096}, {65536, 6000, 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.run_limit) + " / " + std::to_string(c.cap));
        // Flushes stdio before forking so buffered test output is not written twice, once by each
        // process.
        std::fflush(nullptr);
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            // The ignored action passes to head, so its write at the limit fails instead of
            // killing it, and the file holds exactly the allowed bytes.
            signal(SIGXFSZ, SIG_IGN);  // head's write at the limit fails
            struct rlimit limit {};
            // Reads the current limits first so only the soft limit changes and the hard one is
            // kept.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = c.run_limit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
            run_csh_command({"head", "-c", "100000", "/dev/zero"}, {"out", false, c.cap});
            // The cap is the child's alone: the run's own limit is as before.
            struct rlimit after {};
            getrlimit(RLIMIT_FSIZE, &after);
            // Checked after the command, showing the cap was applied in the child and the run's
            // own limit is unchanged.
            if (after.rlim_cur != limit.rlim_cur || after.rlim_max != limit.rlim_max) _exit(3);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // The run shares the working folder, so the test process can measure the file head wrote.
        EXPECT_EQ(static_cast<long long>(fs::file_size("out")), c.written);
    }
}

// Both an absolute path and a name looked up on PATH fail inside the child: the exec error is
// logged as an error and the child exits 1, while the run carries on and still gets a pid back.
TEST_F(ShellCommandTest, MissingProgramEndsOnlyTheChild) {
    EXPECT_GT(run_csh_command({"/nonexistent/program", "arg"}), 0);
    EXPECT_GT(run_csh_command({"no-such-program-in-path"}), 0);
    std::string text = log();
    EXPECT_NE(text.find("Error message from validation on "), std::string::npos) << text;
    EXPECT_NE(text.find("--> Error occurred during execl() No such file or directory\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("--> Command /nonexistent/program ended with exit status 1\n"), std::string::npos) << text;
}

TEST_F(ShellCommandTest, UnopenableOutputFileStartsNothing) {
    // The output file is opened before the child is created, so a failed open returns -1 and the
    // command never runs, which the absent "ran" file shows.
    EXPECT_EQ(run_csh_command({"/bin/sh", "-c", "touch ran"}, {"no/such/dir/out"}), -1);
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_NE(log().find("--> Error occurred during open() no/such/dir/out: No such file or directory\n"),
              std::string::npos)
        << log();
    // An empty argument vector and an empty program name are both refused with -1.
    EXPECT_EQ(run_csh_command({}), -1);
    EXPECT_EQ(run_csh_command({""}), -1);
}

// The other child has exited but is left uncollected by WNOWAIT; if run_csh_command waited for any
// child it could collect this one, and the waitpid below would fail.
TEST_F(ShellCommandTest, OtherChildrenAreLeftForTheirOwners) {
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(7);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);  // ended, not collected

    EXPECT_GT(run_csh_command({"true"}), 0);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// Exit code 77 from the forked check means privileges or the limit could not be set, and the test
// is skipped instead of failed.
TEST_F(ShellCommandTest, FailedProcessCreationIsReturnedNotFatal) {
    // A process limit of 0 makes fork fail; it binds only an unprivileged
    // user, so the check runs in a child that gives up root first.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed before the user, because after giving up root the process may no
        // longer change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        struct rlimit none {0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(77);
        // The exit code carries the outcome: 0 only when the refused fork came back as -1.
        _exit(run_csh_command({"true"}) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(log().find("--> Error occurred during fork() Resource temporarily unavailable\n"), std::string::npos)
        << log();
}

// A run stopped by a signal sent to it alone while it waits for a child: the
// child and the program the child runs end before the run does, and the
// run's temporaries and unfinished output go with it.
TEST_F(ShellCommandTest, AStopSignalEndsTheChildAndItsProgramsBeforeTheRun) {
    // Each stop signal gets a fresh watch, run and child.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // The perl grandchild writes getppid(), the pid of the child run_csh_command started, to
        // watch.Path(); WaitForPid returns it, so the signal is sent only once both processes
        // exist.
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        // The child waits for a program of its own, which says the child's
        // pid once both run; neither catches the signals.
        const std::string script = "my $pid = fork() // die;\n"
                                   "if ($pid == 0) {\n"
                                   "    open(my $w, '>', '" + watch.Path() + "') or die;\n"
                                   "    print $w getppid(), \"\\n\";\n"
                                   "    close $w;\n"
                                   "    sleep 300;\n"
                                   "    exit 0;\n"
                                   "}\n"
                                   "waitpid($pid, 0);\n";
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        // The run holds a half-written WholeOutputFile and a temporary made in the working folder;
        // since the listing afterwards must show only validation.err, the signal path has to
        // remove both.
        if (run == 0) {
            install_run_signal_handlers();
            WholeOutputFile page("X.html");
            FILE* out = page.Open();
            if (out == nullptr) _exit(2);
            std::fputs("<html><body>half a page", out);
            std::fflush(out);
            char scratch[] = "./XXXXXX";
            if (make_temporary(scratch, 0) < 0) _exit(3);
            run_csh_command({"perl", "-e", script});
            // The grandchild sleeps 300 seconds, so in practice the signal arrives before this
            // line.
            _exit(0);  // reached only once the child has ended by itself
        }
        watch.CloseWriteEnd();
        const pid_t child = watch.WaitForPid();
        ASSERT_GT(child, 0);
        ASSERT_EQ(kill(run, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        // Ending by the same signal shows the run did not turn the stop into an ordinary exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        // Collected by the run before it ended, and nothing of it left.
        const bool left = kill(child, 0) == 0;
        EXPECT_FALSE(left);
        // Covers the grandchild as well as the child.
        EXPECT_TRUE(watch.WaitUntilAllGone());
        EXPECT_EQ(dir_entries(), (std::set<std::string>{"validation.err"}));
        // Kills a surviving child so its sleep does not outlast the test.
        if (left) kill(child, SIGKILL);
    }
}

}  // namespace
