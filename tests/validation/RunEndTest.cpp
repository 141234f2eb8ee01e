// However a run of the program ends (killed outright, a closed output pipe,
// a CPU-time limit), no program it started goes on writing in the working
// folder, and the run leaves no temporary and no scratch folder where it
// could remove them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RunFixture.h"
#include "ValidationTestSupport.h"

namespace {

using RunEnd = vt::RunFixture;

// Each name of the working folder with its size and change time, so that a
// file still growing or rewritten shows.
std::map<std::string, std::pair<long long, long long>> folder_now() {
    std::map<std::string, std::pair<long long, long long>> seen;
    for (const auto& e : vt::fs::directory_iterator(".")) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        seen[e.path().filename().string()] = {static_cast<long long>(st.st_size),
                                              st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
    }
    return seen;
}

// Whether a process may take the working folder now (given back at once).
bool folder_free_now() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool taken = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return taken;
}

// Waits (a minute at most) until no process holds the working folder: the
// run's watcher gives it back once the run's programs have ended.
bool folder_given_back() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (folder_free_now()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A stand-in for one of the programs a run starts, first in PATH: it does
// `first`, says its pid on the watch and then does `work` until it is
// ended. What a test relies on once it has the pid belongs in `first`.
vt::fs::path stand_in(const vt::fs::path& bin, const std::string& name, const std::string& first,
                      const std::string& work) {
    vt::fs::create_directories(bin);
    vt::write_file(bin / name, "#!/bin/sh\n" + first + "echo $$ > \"$WATCH\"\n" + work);
    vt::fs::permissions(bin / name, vt::fs::perms::owner_all);
    return bin;
}

// A run killed with SIGKILL while the GIF converter works, and while gzip
// inflates a .Z input into the work copy, the run alone or its whole process
// group (timeout -s KILL, a batch system): the programs end with it (the
// converter renames no image into the folder), and from then on nothing in
// the folder changes. The programs here do not heed SIGTERM: until they are
// killed after the grace, the folder stays taken. The temporaries that only
// the run could remove stay.
TEST_F(RunEnd, ARunKilledOutrightLeavesNoProgramWritingInTheFolder) {
    const std::string pdb_z = in_ + "1A8O.pdb.Z";
    vt::write_file(pdb_z, pdb_);
    struct Case {
        const char* what;
        const char* program;
        const char* work;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        // The colour step of the converter, as netpbm's, reads its image
        // and waits.
        {"the GIF converter", "pnmquant", "cat > /dev/null\nexec sleep 300\n",
         {"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-s"}},
        // gzip writing into the work copy for as long as it is let.
        {"gzip of a .Z input", "gzip", "while :; do echo 'REMARK   a line inflated'; sleep 0.01; done\n",
         {"-path", vt::kDataRoot, "-f", pdb_z, "-l"}},
    };
    for (const bool whole_group : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(whole_group ? "the run's group killed" : "the run killed");
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const vt::fs::path bin = stand_in(dir_ / "bin" / c.program, c.program, "trap '' TERM\n", c.work);
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        // The run's TMPDIR folder, which only the run could remove, stays
        // in the test's folder.
        vt::fs::create_directories(dir_ / "tmp");
        const pid_t pid = spawn_program(c.args, (dir_ / "stdout").string(), whole_group,
                                        {"WATCH=" + watch.Path(), "TMPDIR=" + (dir_ / "tmp").string(),
                                         path_with(bin)});
        watch.CloseWriteEnd();
        ASSERT_GT(pid, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0) << vt::read_file(dir_ / "stdout");
        ASSERT_EQ(kill(whole_group ? -pid : pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The program has its grace still: no second run may start here.
        EXPECT_TRUE(still_running(program));
        EXPECT_FALSE(folder_free_now());

        EXPECT_TRUE(watch.WaitUntilAllGone());
        EXPECT_TRUE(has_ended(program)) << "the stand-in is still at work";
        const auto after = folder_now();
        EXPECT_TRUE(folder_given_back());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(folder_now(), after);
        EXPECT_EQ(after.count("1A8O-asym.gif"), 0u);
        for (const auto& [name, seen] : after) EXPECT_EQ(name.find(".gif."), std::string::npos) << name;
        if (still_running(program)) kill(program, SIGKILL);
    }
}

// How a run ended, as a shell gives it.
int shell_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A list run whose standard output is a pipe nobody reads (as after
// `| head -1` has ended) dies by SIGPIPE at its first message, in the middle
// of an entry; one under a CPU-time limit gets SIGXCPU. Either way the run
// ends by that signal and leaves no work copy, no temporary and no scratch
// folder; the entries it finished keep their summary lines.
TEST_F(RunEnd, AClosedOutputPipeOrACpuLimitLeavesNoTemporaries) {
    const vt::fs::path tmp = dir_ / "tmp";
    vt::fs::create_directory(tmp);
    std::string list;
    for (int i = 0; i < 200; ++i) list += in_ + "1A8O.cif\n";
    vt::write_file(dir_ / "list", list);
    std::vector<std::string> args;
    std::vector<char*> argv =
        program_argv(args, {"-path", vt::kDataRoot, "-o", "2", "-l", "-list", (dir_ / "list").string()});
    const std::string tmpdir = "TMPDIR=" + tmp.string();

    for (const int sig : {SIGPIPE, SIGXCPU}) {
        SCOPED_TRACE(strsignal(sig));
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        // A folder at the report's name: the run says so on standard output.
        if (sig == SIGPIPE) vt::fs::create_directory("validation.alignment");
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            putenv(const_cast<char*>(tmpdir.c_str()));
            if (sig == SIGPIPE) {
                dup2(out[1], STDOUT_FILENO);
            } else {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                // One second of CPU time, then SIGXCPU; the hard limit
                // stays far away.
                struct rlimit cpu {1, 600};
                if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(126);
            }
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[0]);  // nobody reads: the first write meets a closed pipe
        close(out[1]);
        EXPECT_EQ(shell_status(pid), 128 + sig);
        for (const std::string& name : entries()) {
            EXPECT_NE(name.size(), 6u) << "work copy left: " << name;
            EXPECT_EQ(name.find("special_cif_"), std::string::npos) << name;
            EXPECT_EQ(name.find(".letter."), std::string::npos) << name;
        }
        EXPECT_TRUE(vt::fs::is_empty(tmp)) << vt::fs::directory_iterator(tmp)->path();
        EXPECT_FALSE(vt::fs::exists("core"));
        // Each line of the summary is whole.
        const std::string summary = vt::read_file("VALIDATION.summary");
        EXPECT_TRUE(summary.empty() || summary.back() == '\n') << summary;
    }
}

// A stand-in for gzip that waits for the file `go` and then inflates as
// gzip does; empty when no gzip is installed.
std::string waiting_gzip(const vt::fs::path& go) {
    const std::string gzip = found_in_path("gzip");
    if (gzip.empty()) return "";
    return "until [ -e " + go.string() + " ]; do sleep 0.01; done\nexec " + gzip + " \"$@\"\n";
}

// Under nohup (SIGHUP ignored when the run starts) a list run outlives a
// hangup of its whole group, and so does the gzip it runs: every entry is
// validated and the run ends with 0.
TEST_F(RunEnd, AListRunUnderNohupOutlivesAHangup) {
    int status = -1;
    run_csh_command({"compress", "-c", "--", in_ + "1A8O.pdb"}, {in_ + "1A8O.pdb.Z"}, &status);
    ASSERT_EQ(status, 0);
    vt::fs::copy_file(vt::kTestData + "/entries/2BEG.pdb.gz", in_ + "2BEG.pdb.gz");
    vt::fs::copy_file(vt::kTestData + "/entries/1LCD.pdb.gz", in_ + "1LCD.pdb.gz");
    vt::write_file(dir_ / "list", in_ + "1A8O.pdb.Z\n" + in_ + "2BEG.pdb.gz\n" + in_ + "1A8O.cif\n" + in_ +
                                      "1LCD.pdb.gz\n");
    const vt::fs::path go = dir_ / "go";
    const std::string work = waiting_gzip(go);
    ASSERT_FALSE(work.empty()) << "no gzip installed";
    const vt::fs::path bin = stand_in(dir_ / "bin", "gzip", "", work);
    ChildWatch watch;
    ASSERT_TRUE(watch.Ok());
    const pid_t pid = start_program({"-path", vt::kDataRoot, "-l", "-list", (dir_ / "list").string()},
                                    (dir_ / "stdout").string(), {"WATCH=" + watch.Path(), path_with(bin)}, [] {
                                        setpgid(0, 0);
                                        signal(SIGHUP, SIG_IGN);
                                    });
    watch.CloseWriteEnd();
    ASSERT_GT(pid, 0);
    const pid_t program = watch.WaitForPid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(-pid, SIGHUP), 0);
    kill(-program, SIGHUP);
    vt::write_file(go, "");
    const int ended = wait_within_a_minute(pid);
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended << vt::read_file(dir_ / "stdout");
    const std::string summary = vt::read_file("VALIDATION.summary");
    EXPECT_EQ(vt::line_count(summary), 5u) << summary;
    for (const char* id : {" 1A8O ", " 2BEG ", " 1LCD "}) EXPECT_NE(summary.find(id), std::string::npos) << summary;
    EXPECT_EQ(vt::read_file(dir_ / "stdout").find("Can not"), std::string::npos) << vt::read_file(dir_ / "stdout");
    EXPECT_TRUE(watch.WaitUntilAllGone());
}

// No program of a run leaves a core file, though cores are allowed for the
// run: when the run passes on a signal whose default action dumps core
// (SIGQUIT during the GIF converter's colour step, SIGXCPU during gzip of a
// .Z input), nor when a program that raised its own core limit crashes (the
// limit it is given is the hard one too). Each stand-in writes its core
// limit, as it has it then, before it says its pid. The run's own limit is
// 0 as well.
TEST_F(RunEnd, NoProgramOfARunLeavesACoreFile) {
    struct rlimit core {};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0) GTEST_SKIP() << "the hard core limit allows no core file here";
    const std::string pdb_z = in_ + "1A8O.pdb.Z";
    vt::write_file(pdb_z, pdb_);
    struct Case {
        const char* what;
        const char* program;
        int sig;  // sent to the run; 0: the program crashes of itself
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"SIGQUIT to the run", "pnmquant", SIGQUIT, {"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-s"}},
        {"SIGXCPU to the run", "gzip", SIGXCPU, {"-path", vt::kDataRoot, "-f", pdb_z, "-l"}},
        {"a crash", "gzip", 0, {"-path", vt::kDataRoot, "-f", pdb_z, "-l"}},
    };
    const vt::fs::path tmp = dir_ / "tmp";
    vt::fs::create_directories(tmp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const vt::fs::path limit = dir_ / (std::string("limit-") + c.what);
        std::string first = "ulimit -c > '" + limit.string() + "'\n";
        if (c.sig == 0) first = "ulimit -S -c unlimited 2> /dev/null\n" + first;
        const vt::fs::path bin = stand_in(dir_ / "bin" / c.what, c.program, first,
                                          c.sig == 0 ? "kill -SEGV $$\n" : "exec sleep 300\n");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t pid = start_program(c.args, (dir_ / "stdout").string(),
                                        {"WATCH=" + watch.Path(), "TMPDIR=" + tmp.string(), path_with(bin),
                                         sanitizer_keeps_core_limit()},
                                        [] { allow_core_files(); });
        watch.CloseWriteEnd();
        ASSERT_GT(pid, 0);
        const pid_t program = watch.WaitForPid();
        ASSERT_GT(program, 0);
        EXPECT_EQ(vt::read_file(limit), "0\n");
        if (c.sig != 0) {
            EXPECT_EQ(soft_core_limit(pid), "0");
            ASSERT_EQ(kill(pid, c.sig), 0);
        }
        const int status = wait_within_a_minute(pid);
        if (c.sig != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig && !WCOREDUMP(status)) << status;
        } else {
            // The work copy could not be made: the entry is not validated.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status << vt::read_file(dir_ / "stdout");
        }
        EXPECT_TRUE(watch.WaitUntilAllGone());
        if (core_files_land_in_the_folder()) {
            for (const std::string& name : entries()) EXPECT_NE(name.rfind("core", 0), 0u) << name;
        }
        EXPECT_TRUE(vt::fs::is_empty(tmp));
        if (still_running(program)) kill(program, SIGKILL);
    }
}

// Ctrl-Z suspends the run's programs with it: the GIF converter's colour
// step does nothing while the job is suspended, and once it is continued
// the run ends as it would have, with its images.
TEST_F(RunEnd, ASuspendedRunSuspendsTheConverter) {
    const std::string quantizer = found_in_path("pnmquant");
    if (quantizer.empty()) GTEST_SKIP() << "pnmquant (netpbm) is not installed";
    const vt::fs::path go = dir_ / "go";
    const vt::fs::path bin = stand_in(dir_ / "bin", "pnmquant", "",
                                      "until [ -e " + go.string() + " ]; do sleep 0.01; done\nexec " + quantizer +
                                          " \"$@\"\n");
    ChildWatch watch;
    ASSERT_TRUE(watch.Ok());
    // A job of its own, with this test in another group of the session.
    const pid_t pid = start_program({"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-s"}, (dir_ / "stdout").string(),
                                    {"WATCH=" + watch.Path(), path_with(bin)}, [] { setpgid(0, 0); });
    watch.CloseWriteEnd();
    ASSERT_GT(pid, 0);
    const pid_t program = watch.WaitForPid();
    ASSERT_GT(program, 0);
    int status = stop_child_by(pid, SIGTSTP);
    ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
    EXPECT_TRUE(comes_to(program, true));
    vt::write_file(go, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(vt::fs::exists("1A8O-asym.gif"));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    status = wait_within_a_minute(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << vt::read_file(dir_ / "stdout");
    EXPECT_TRUE(vt::fs::exists("1A8O-asym.gif"));
    EXPECT_TRUE(watch.WaitUntilAllGone());
}

// A list run fed through a pipe, suspended (Ctrl-Z) while it waits for the
// next name and then continued, goes on reading: the names written after
// are validated, and the run ends as it would have.
TEST_F(RunEnd, AListRunSuspendedWhileItWaitsForANameGoesOn) {
    int names[2];
    ASSERT_EQ(pipe(names), 0);
    const pid_t pid = start_program({"-path", vt::kDataRoot, "-o", "2", "-l", "-list", "/dev/stdin"},
                                    (dir_ / "stdout").string(), {}, [&] {
                                        setpgid(0, 0);  // a job, with this test in another group
                                        dup2(names[0], STDIN_FILENO);
                                        close(names[0]);
                                        close(names[1]);
                                    });
    ASSERT_GT(pid, 0);
    const std::string name = in_ + "1A8O.cif\n";
    EXPECT_EQ(write(names[1], name.data(), name.size()), static_cast<ssize_t>(name.size()));
    // The first entry done, the run waits in the read for the next name.
    EXPECT_TRUE(summary_comes_to(2)) << vt::read_file(dir_ / "stdout");
    EXPECT_TRUE(comes_to_block_reading(pid, names[1]));
    const int stopped = stop_child_by(pid, SIGTSTP);
    EXPECT_TRUE(stopped != -1 && WIFSTOPPED(stopped)) << stopped;
    EXPECT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(write(names[1], name.data(), name.size()), static_cast<ssize_t>(name.size()));
    close(names[1]);
    close(names[0]);  // only now: a run gone early leaves this test no SIGPIPE
    const int status = wait_within_a_minute(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << vt::read_file(dir_ / "stdout");
    const std::string summary = vt::read_file("VALIDATION.summary");
    EXPECT_EQ(vt::line_count(summary), 3u) << summary;
    size_t entries = 0;
    for (size_t at = 0; (at = summary.find(" 1A8O ", at)) != std::string::npos; ++at) ++entries;
    EXPECT_EQ(entries, 2u) << summary;
}

}  // namespace
