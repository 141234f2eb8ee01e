// Whole runs of the program in a scratch working folder, with the real
// entry 1A8O (PDB and mmCIF) unpacked into a folder beside it, and the ways
// of starting a run that the run-level tests share: behind another command,
// under a file-size limit, or spawned to be stopped.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ValidationTestSupport.h"
#include "../support/ChildWatch.h"
#include "../support/ProcessState.h"

namespace vt {

class RunFixture : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        fs::create_directory(dir_ / "in");
        in_ = (dir_ / "in").string() + "/";
        for (const char* name : {"1A8O.pdb", "1A8O.cif"}) {
            int status = -1;
            run_csh_command({"gzip", "-dc", "--", kTestData + "/entries/" + name + ".gz"},
                            {in_ + name}, &status);
            ASSERT_EQ(status, 0);
        }
        cif_ = read_file(in_ + "1A8O.cif");
        pdb_ = read_file(in_ + "1A8O.pdb");
    }

    // Every file under the scratch folder, outside the working folder.
    std::vector<std::string> outside_files() {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (e.is_directory()) continue;
            const std::string path = e.path().string();
            if (path.starts_with((dir_ / "work").string()) || path.starts_with(in_)) continue;
            if (e.path().filename() == "stdout" || e.path().filename() == "list") continue;
            found.push_back(path);
        }
        return found;
    }

    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        size_t at = 0;
        while ((at = text.find(from, at)) != std::string::npos) {
            text.replace(at, from.size(), to);
            at += to.size();
        }
        return text;
    }

    // Runs the program behind `prefix` (a command that then runs it).
    static Run run_behind(const std::string& out, std::vector<std::string> prefix,
                                   const std::vector<std::string>& args) {
        prefix.push_back(kProgram);
        prefix.insert(prefix.end(), args.begin(), args.end());
        Run r;
        run_csh_command(prefix, {out, true}, &r.status);
        r.out = read_file(out);
        return r;
    }
    
    // The command to put before a program so that `unreadable` (a file of
    // mode 0, a folder of mode 0300) cannot be read by it: none for an
    // ordinary user; root runs it as itself, behind setpriv without the
    // capabilities to read any file, so that the program and the data root
    // are reached wherever they are. `why` tells when that cannot be done.
    std::vector<std::string> unreadable_to_runs(const std::string& unreadable, std::string& why) {
        why.clear();
        const int fd = open(unreadable.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        close(fd);
        const std::vector<std::string> prefix = {"setpriv",   "--bounding-set", "-dac_override,-dac_read_search",
                                                 "--inh-caps", "-all",          "--ambient-caps",
                                                 "-all",      "--"};
        const auto status_behind = [&](std::vector<std::string> command) {
            command.insert(command.begin(), prefix.begin(), prefix.end());
            int status = -1;
            run_csh_command(command, {(dir_ / "stdout").string(), true}, &status);
            return status;
        };
        if (status_behind({"ls", "--", kDataRoot, kProgram}) != 0)
            why = "setpriv could not run the program without the capabilities to read any file: " +
                  read_file(dir_ / "stdout");
        else if (status_behind({"sh", "-c", "exec 3< \"$0\"", unreadable}) == 0)
            why = "a program run behind setpriv still read " + unreadable;
        return prefix;
    }

    // Runs the program with file sizes capped at `kib` KiB by the shell, the
    // signal of the limit left at its default: the program makes a write past
    // it fail, the way a nearly full disk behaves.
    static Run run_with_file_limit(const std::string& out, int kib,
                                            const std::vector<std::string>& args) {
        return run_behind(out,
                          {"bash", "-c", "ulimit -f " + std::to_string(kib) + " && exec \"$@\"", "bash"},
                          args);
    }

    // The argument vector of the program with `options`; it points into
    // `args`, which must outlive it.
    static std::vector<char*> program_argv(std::vector<std::string>& args, const std::vector<std::string>& options) {
        args = {kProgram};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return argv;
    }

    // Runs the program in a forked child whose files cannot grow past
    // `bytes`, with SIGXFSZ at its default action; the status as a shell
    // gives it (128 + the signal when a signal ended the run). With
    // `soft_only` the hard limit stays unlimited, as after `ulimit -S -f`.
    Run run_with_forked_limit(rlim_t bytes, const std::vector<std::string>& options, bool soft_only = false) {
        std::vector<std::string> args;
        std::vector<char*> argv = program_argv(args, options);
        const std::string out = (dir_ / "stdout").string();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_DFL);
            // A program the limit ends must leave no core file either.
            allow_core_files();
            std::string sanitizer = sanitizer_keeps_core_limit();
            putenv(sanitizer.data());
            struct rlimit limit {};
            limit.rlim_cur = bytes;
            limit.rlim_max = soft_only ? RLIM_INFINITY : bytes;
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Run r;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = read_file(out);
        return r;
    }

    // Starts the program with standard output to `out` (in a process group
    // of its own when `group`), `environment` added to this one's; its pid,
    // or -1.
    static pid_t spawn_program(const std::vector<std::string>& options, const std::string& out, bool group = false,
                               const std::vector<std::string>& environment = {}) {
        std::vector<std::string> args;
        std::vector<char*> argv = program_argv(args, options);
        std::vector<std::string> env_text = environment;
        for (char** e = environ; *e != nullptr; ++e) env_text.push_back(*e);
        std::vector<char*> env;
        for (std::string& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (group) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), env.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return pid;
    }

    // Starts the program with standard output to `out` and `environment`
    // added to this one's, after `setup` has run in the forked child (it
    // may set limits and signal actions); its pid.
    template <typename Setup>
    static pid_t start_program(const std::vector<std::string>& options, const std::string& out,
                               const std::vector<std::string>& environment, Setup setup) {
        std::vector<std::string> args;
        std::vector<char*> argv = program_argv(args, options);
        std::vector<std::string> added = environment;
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            setup();
            for (std::string& e : added) putenv(e.data());
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits (two minutes at most) until the working folder's summary has
    // `lines` lines, as a list run writes each entry's line when the entry
    // is done; true once it has.
    static bool summary_comes_to(size_t lines) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (line_count(read_file("VALIDATION.summary")) < lines) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // spawn_program with WATCH naming the watch's pipe.
    static pid_t spawn_watched(const std::vector<std::string>& options, ChildWatch& watch, bool group,
                               const std::string& out) {
        const pid_t pid = spawn_program(options, out, group, {"WATCH=" + watch.Path()});
        watch.CloseWriteEnd();
        return pid;
    }

    std::string in_, cif_, pdb_;
};

}  // namespace vt
