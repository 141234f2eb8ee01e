// The files a run writes as it goes (the summary, the parser's log, the
// error log) and the list it reads: what stands at their names is replaced,
// never written through; one that cannot be written is named and counted;
// a list is read in bounded memory, from a file or a pipe only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "ValidationTestSupport.h"

namespace {

using RunOwnFiles = vt::RunFixture;

const std::string kHeader = "  Annotator  Structure ID  Validation Message\n";
const std::string kLine1A8O = std::string(11, ' ') + "  1A8O         1 bad bond angles(s), \n";

// What can stand at a name before the run.
enum class Standing { kLinkOut, kDanglingLink, kEarlierFile, kPipe };

TEST_F(RunOwnFiles, WhatStandsAtTheirNamesIsReplacedNotWrittenThrough) {
    const std::string outside = (dir_ / "precious").string();
    const std::string kept = "the depositor's own file\n";
    const struct {
        const char* what;
        Standing standing;
    } cases[] = {
        {"a link to a file outside", Standing::kLinkOut},
        {"a link to nothing", Standing::kDanglingLink},
        {"an earlier file", Standing::kEarlierFile},
        {"a pipe nobody reads", Standing::kPipe},
    };
    const char* const names[] = {"VALIDATION.summary", "CifParser.log", "validation.err"};
    vt::write_file(dir_ / "list", in_ + "1A8O.cif\n");
    const std::vector<std::string> args = {"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "2", "-l"};
    // What a run makes with nothing in its way.
    ASSERT_EQ(run(args).status, 0);
    const std::string summary = vt::read_file("VALIDATION.summary");
    ASSERT_TRUE(summary.starts_with(kHeader + std::string(11, ' ') + "  1A8O ")) << summary;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        vt::write_file(outside, kept);
        vt::fs::remove(dir_ / "nothing");
        for (const char* name : names) {
            switch (c.standing) {
                case Standing::kLinkOut:
                    vt::fs::create_symlink(outside, name);
                    break;
                case Standing::kDanglingLink:
                    vt::fs::create_symlink(dir_ / "nothing", name);
                    break;
                case Standing::kEarlierFile:
                    vt::write_file(name, "an earlier run's line\n");
                    break;
                case Standing::kPipe:
                    ASSERT_EQ(mkfifo(name, 0600), 0);
                    break;
            }
        }
        // A run that blocks on the pipe is cut off rather than holding the suite.
        const Run r = run_behind((dir_ / "stdout").string(), {"timeout", "120"}, args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(vt::read_file(outside), kept);
        EXPECT_FALSE(vt::fs::exists(dir_ / "nothing"));
        bool all_regular = true;
        for (const char* name : names) {
            const bool regular = vt::fs::is_regular_file(vt::fs::symlink_status(name));
            EXPECT_TRUE(regular) << name;
            all_regular = all_regular && regular;
        }
        if (!all_regular) continue;  // a pipe left there would hold the reads below
        // The summary and the parser's log start afresh; the error log is
        // added to, as runs always add to it.
        EXPECT_EQ(vt::read_file("VALIDATION.summary"), summary);
        EXPECT_EQ(vt::read_file("CifParser.log"), "");
        const std::string log = vt::read_file("validation.err");
        EXPECT_EQ(log.starts_with("an earlier run's line\n"), c.standing == Standing::kEarlierFile) << log;
        // Nothing but the run's own files, no temporary beside them.
        EXPECT_EQ(entries(), (std::set<std::string>{"1A8O.letter", "CifParser.log", "Diagnostics.log",
                                                    "VALIDATION.summary", "validation.alignment", "validation.err"}));
    }
}

TEST_F(RunOwnFiles, OneThatCannotBeWrittenIsNamedAndCounted) {
    vt::fs::create_directory("CifParser.log");
    Run r = run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.cif", "-o", "2", "-l"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "Can not write file CifParser.log!\n");
    EXPECT_TRUE(vt::fs::is_directory("CifParser.log"));
    // The entry itself is validated, and its summary line says what was lost.
    EXPECT_TRUE(vt::fs::is_regular_file("1A8O.letter"));
    vt::write_file(dir_ / "list", in_ + "1A8O.cif\n");
    r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "2", "-l"});
    EXPECT_EQ(r.status, 2) << r.out;
    const std::string summary = vt::read_file("VALIDATION.summary");
    EXPECT_TRUE(summary.starts_with(kHeader + std::string(11, ' ') + "  1A8O         output(s) not written, "))
        << summary;
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 2) << summary;
    // The CIF form of a ZEB entry is read by the same parser.
    r = run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.cif", "-o", "1", "-l"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out.find("Can not write file CifParser.log!\n"), 0u) << r.out;
}

// A socket at `path`, the way a server leaves one.
bool make_socket_file(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

TEST_F(RunOwnFiles, AListIsAFileOrAPipeAndNeverHeldWhole) {
    // A first word of 50 MB and one with a NUL byte: each is named by a
    // short prefix, and the next name is validated.
    std::string list(50u << 20, 'w');
    list += "\nnul";
    list += '\0';
    list += "name " + in_ + "1A8O.pdb\n";
    vt::write_file(dir_ / "list", list);
    list.clear();
    list.shrink_to_fit();
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 200);
    EXPECT_EQ(r.out, "File name too long: " + std::string(60, 'w') + "...\nFile name holds a NUL byte: nul...\n");
    EXPECT_LT(r.out.size(), 4096u);
    EXPECT_LT(vt::fs::file_size("validation.err"), 4096u);
    EXPECT_EQ(vt::read_file("VALIDATION.summary"), kHeader + kLine1A8O);

    // Devices and sockets are refused at once, as a folder is.
    const std::string socket_file = (dir_ / "socket").string();
    ASSERT_TRUE(make_socket_file(socket_file));
    for (const std::string& refused : {std::string("/dev/zero"), std::string("/dev/null"), socket_file}) {
        SCOPED_TRACE(refused);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        r = run_behind((dir_ / "stdout").string(), {"timeout", "60"},
                       {"-path", vt::kDataRoot, "-list", refused, "-l"});
        EXPECT_EQ(r.status, 1) << r.out.substr(0, 200);
        EXPECT_EQ(r.out, "Can not read file " + refused + "!\n\n");
        EXPECT_EQ(entries(), std::set<std::string>{"validation.err"});
    }

    // A pipe is read: a process substitution, and standard input fed by one.
    const struct {
        const char* what;
        const char* script;
    } pipes[] = {
        {"<(...)", "f=$1; shift; exec \"$@\" -list <(echo \"$f\")"},
        {"/dev/stdin", "f=$1; shift; echo \"$f\" | \"$@\" -list /dev/stdin"},
    };
    for (const auto& p : pipes) {
        SCOPED_TRACE(p.what);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        r = run_behind((dir_ / "stdout").string(), {"timeout", "120", "bash", "-c", p.script, "bash", in_ + "1A8O.pdb"},
                       {"-path", vt::kDataRoot, "-l"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(vt::read_file("VALIDATION.summary"), kHeader + kLine1A8O);
    }
}

// A list whose reading fails is no list that ended: /proc/self/mem is a
// regular file whose first read fails (EIO). The run names it as a list it
// cannot read, in validation.err too, and ends with 1; the summary it had
// begun keeps its header.
TEST_F(RunOwnFiles, AListThatCannotBeReadOnEndsTheRunWith1) {
    const Run r = run({"-path", vt::kDataRoot, "-l", "-list", "/proc/self/mem"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can not read file /proc/self/mem!\n\n");
    const std::string log = vt::read_file("validation.err");
    EXPECT_NE(log.find("Can not read file /proc/self/mem!"), std::string::npos) << log;
    EXPECT_NE(log.find("Reading the list /proc/self/mem failed (" + std::string(std::strerror(EIO)) + ")"),
              std::string::npos)
        << log;
    EXPECT_EQ(vt::read_file("VALIDATION.summary"), kHeader);
}

// A long list run stopped by SIGTERM: the summary keeps the lines of the
// entries finished before, whole, and nothing else is left behind.
TEST_F(RunOwnFiles, AStoppedListRunKeepsTheSummaryLinesOfItsFinishedEntries) {
    std::string list;
    for (int i = 0; i < 200; ++i) list += in_ + "1A8O.pdb\n";
    vt::write_file(dir_ / "list", list);
    const pid_t pid = spawn_program({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"},
                                    (dir_ / "stdout").string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(summary_comes_to(3));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    const std::string summary = vt::read_file("VALIDATION.summary");
    ASSERT_TRUE(summary.starts_with(kHeader)) << summary;
    const size_t entries_done = vt::line_count(summary) - 1;
    EXPECT_GE(entries_done, 2u);
    EXPECT_LT(entries_done, 200u);
    std::string expected = kHeader;
    for (size_t i = 0; i < entries_done; ++i) expected += kLine1A8O;
    EXPECT_EQ(summary, expected);
    for (const std::string& name : entries()) {
        EXPECT_TRUE(name == "VALIDATION.summary" || name == "validation.err" || name == "1A8O.letter" ||
                    name == "validation.alignment")
            << "left: " << name;
    }
}

// An entry's reading report reaches the error log once, before its summary
// line, whatever way the run goes on: the entry's end must not log it again.
TEST_F(RunOwnFiles, TheErrorLogHoldsEachReportOfAnEntryOnce) {
    const size_t atom = pdb_.find("\nATOM ") + 1;
    vt::write_file(in_ + "nan.pdb", pdb_.substr(0, atom + 30) + "     nan" + pdb_.substr(atom + 38));
    vt::write_file(dir_ / "list", in_ + "nan.pdb\n" + in_ + "1A8O.pdb\n");
    const std::string said = "not a finite number of sensible size; not read.";
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "-list" : "-f");
        vt::fs::remove("validation.err");
        const Run r = run({"-path", vt::kDataRoot, list ? "-list" : "-f",
                           list ? (dir_ / "list").string() : in_ + "nan.pdb", "-l"});
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string log = vt::read_file("validation.err");
        size_t count = 0;
        for (size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++count;
        EXPECT_EQ(count, 1u) << log;
    }
}

}  // namespace
