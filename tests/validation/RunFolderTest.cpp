// A working folder holds one run at a time, a command line that cannot be
// used changes no file in it, and the programs a run starts keep their
// scratch files in a folder of the run's own that goes with the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunFixture.h"
#include "ValidationTestSupport.h"
#include "core/FileLock.h"

namespace {

using RunFolder = vt::RunFixture;

// What each name in the folder is: its inode, its change time and its bytes,
// so that a file rewritten, replaced or touched shows.
struct Seen {
    ino_t inode = 0;
    long long changed = 0;
    std::string bytes;
    bool operator==(const Seen&) const = default;
};

std::map<std::string, Seen> folder_as_it_is(const vt::fs::path& folder = ".") {
    std::map<std::string, Seen> seen;
    for (const auto& e : vt::fs::directory_iterator(folder)) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        Seen s;
        s.inode = st.st_ino;
        s.changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
        if (S_ISREG(st.st_mode)) s.bytes = vt::read_file(e.path());
        seen[e.path().filename().string()] = s;
    }
    return seen;
}

int wait_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A finished output of a run of 1A8O: "1A8O.letter", "1A8O-asym.gif", ...,
// or one of the run's own files.
bool is_finished_output(const std::string& name) {
    if (name == "SEQUENCE.DAT" || name == "validation.alignment" || name == "validation.err") return true;
    const size_t dot = name.rfind('.');
    if (!name.starts_with("1A8O") || dot == std::string::npos) return false;
    const std::string suffix = name.substr(dot + 1);
    const std::set<std::string> kinds = {"letter", "html", "ps", "wrl", "gif"};
    if (kinds.count(suffix) == 0) return false;
    const std::string middle = name.substr(4, dot - 4);  // "" or "-asym", ...
    return middle.empty() || (middle[0] == '-' && middle.find('.') == std::string::npos);
}

const std::string kInUse = " is in use by another validation run; start this run in a folder of its own.\n";

// A folder another run holds: a list run and an -f run end at once with 1,
// say which folder, and change nothing in it, the error log included: none
// is made, and a link at its name stays a link.
TEST_F(RunFolder, ARunInAFolderHeldByAnotherEndsAtOnceAndChangesNothing) {
    vt::write_file("VALIDATION.summary", "an earlier summary\n");
    vt::write_file("validation.alignment", "an earlier report\n");
    vt::write_file(dir_ / "list", in_ + "1A8O.pdb\n");
    vt::write_file(dir_ / "log-elsewhere", "a log elsewhere\n");
    const int held = lock_working_folder();
    ASSERT_GE(held, 0);
    const std::vector<std::string> runs[] = {
        {"-path", vt::kDataRoot, "-list", (dir_ / "list").string()},
        {"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l"},
        {"-path", vt::kDataRoot, "-f", in_ + "missing.pdb"},
    };
    for (const char* log : {"an earlier log", "no log", "a link"}) {
        SCOPED_TRACE(log);
        vt::fs::remove("validation.err");
        if (log == std::string("an earlier log")) vt::write_file("validation.err", "an earlier log\n");
        if (log == std::string("a link")) vt::fs::create_symlink(dir_ / "log-elsewhere", "validation.err");
        const auto before = folder_as_it_is();
        for (const auto& args : runs) {
            SCOPED_TRACE(args[3]);
            const Run r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "Folder " + (dir_ / "work").string() + kInUse);
            EXPECT_EQ(folder_as_it_is(), before);
        }
        EXPECT_EQ(vt::read_file(dir_ / "log-elsewhere"), "a log elsewhere\n");
    }
    close(held);
    EXPECT_EQ(run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l"}).status, 0);
}

// A folder that cannot be locked at all (here one its user may not read, so
// that it cannot be opened) is no folder in use: the run goes on, and says
// on standard output and in the log that a second run would not be noticed.
TEST_F(RunFolder, AFolderThatCannotBeLockedIsNamedAndTheRunGoesOn) {
    const vt::fs::path closed = dir_ / "closed";
    vt::fs::create_directory(closed);
    ASSERT_EQ(chmod(closed.c_str(), 0300), 0);
    std::string why;
    const auto prefix = unreadable_to_runs(closed.string(), why);
    if (!why.empty()) {
        chmod(closed.c_str(), 0700);
        GTEST_SKIP() << why;
    }
    std::vector<std::string> command = prefix;
    for (const char* word : {"sh", "-c", "cd \"$0\" && exec \"$@\""}) command.push_back(word);
    command.push_back(closed.string());
    const Run r = run_behind((dir_ / "stdout").string(), command,
                             {"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l"});
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    const std::string said = "The folder " + closed.string() +
                             " cannot be locked (Permission denied); a second run in it would not be noticed.";
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, said + "\n");
    EXPECT_NE(vt::read_file(closed / "validation.err").find("--> " + said + "\n"), std::string::npos)
        << vt::read_file(closed / "validation.err");
    EXPECT_TRUE(vt::fs::exists(closed / "1A8O.letter"));
}

// Two list runs started side by side in one folder: the second ends with 1
// while the first is at work, and the first writes every line of its
// summary and a letter of its own report for each entry. A run killed
// outright leaves no lock behind.
TEST_F(RunFolder, TwoListRunsSideBySideDoNotSpoilEachOther) {
    // Entries with different sequence reports, so that a letter with
    // another entry's report shows.
    int status = -1;
    run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/2XHE.pdb.gz"}, {in_ + "2XHE.pdb"}, &status);
    ASSERT_EQ(status, 0);
    std::string first, second;
    for (int i = 0; i < 8; ++i) {
        first += in_ + (i % 2 == 0 ? "1A8O.pdb\n" : "2XHE.pdb\n");
        second += in_ + "2XHE.pdb\n";
    }
    vt::write_file(dir_ / "first", first);
    vt::write_file(dir_ / "second", second);
    const pid_t a = spawn_program({"-path", vt::kDataRoot, "-list", (dir_ / "first").string(), "-l"},
                                  (dir_ / "out-a").string());
    ASSERT_GT(a, 0);
    // At work once it has made its summary.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!vt::fs::exists("VALIDATION.summary") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const pid_t b = spawn_program({"-path", vt::kDataRoot, "-list", (dir_ / "second").string(), "-l"},
                                  (dir_ / "out-b").string());
    ASSERT_GT(b, 0);
    EXPECT_EQ(wait_status(b), 1);
    EXPECT_EQ(vt::read_file(dir_ / "out-b"), "Folder " + (dir_ / "work").string() + kInUse);
    EXPECT_EQ(wait_status(a), 0) << vt::read_file(dir_ / "out-a");

    const std::string summary = vt::read_file("VALIDATION.summary");
    EXPECT_EQ(vt::line_count(summary), 9u) << summary;
    const std::string letter1 = vt::read_file("1A8O.letter");
    const std::string letter2 = vt::read_file("2XHE.letter");
    // Each letter holds its own entry's sequence report only: 1A8O has no
    // SEQRES and so no alignment block, 2XHE one per chain.
    EXPECT_EQ(letter1.find("PDB Chain_ID:"), std::string::npos) << letter1;
    EXPECT_NE(letter2.find("PDB Chain_ID: B"), std::string::npos) << letter2;

    // Killed outright: the folder is free again at once. (Its TMPDIR folder,
    // which only the run could remove, stays in the test's folder.)
    vt::fs::create_directory(dir_ / "tmp");
    const pid_t killed = spawn_program({"-path", vt::kDataRoot, "-list", (dir_ / "second").string(), "-l"},
                                       (dir_ / "out-a").string(), false, {"TMPDIR=" + (dir_ / "tmp").string()});
    ASSERT_GT(killed, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(killed, SIGKILL);
    EXPECT_EQ(wait_status(killed), 128 + SIGKILL);
    EXPECT_EQ(run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l"}).status, 0);
}

// Every usage fault is found before anything is written: the run ends with
// 1 and the usage text, and the folder is as it was, byte for byte. An
// unknown -o value for an -f input that does not exist still gives the
// missing-file message, as for any format.
TEST_F(RunFolder, ACommandLineThatCannotBeUsedChangesNoFile) {
    vt::write_file("VALIDATION.summary", "an earlier summary\n");
    vt::write_file("validation.alignment", "an earlier report\n");
    vt::write_file("validation.err", "an earlier log\n");
    vt::write_file("1A8O.letter", "an earlier letter\n");
    vt::write_file(dir_ / "list", in_ + "1A8O.pdb\n");
    const std::string list = (dir_ / "list").string();
    const std::string pdb = in_ + "1A8O.pdb";
    const auto before = folder_as_it_is();
    const std::vector<std::string> refused[] = {
        {"-o", "4", "-list", list},
        {"-o", "abc", "-list", list},
        {"-o", "4", "-list", (dir_ / "missing-list").string()},
        {"-o", "4", "-f", pdb},
        {"-o", "-1", "-f", pdb},
        {"-o", "2x", "-f", pdb, "-list", list},
        {"-f", pdb, "-bogus"},
        {"-F", pdb},
        {"-f", pdb, "-filename", std::string(100, 'n')},
        {"-list", list, "-o"},
        {"-s", "-l"},
    };
    for (std::vector<std::string> args : refused) {
        std::string shown;
        for (const std::string& a : args) shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        args.insert(args.begin(), {"-path", vt::kDataRoot});
        const Run r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.starts_with("Usage: validation -f file_name -o num -public -exchange\n")) << r.out;
        EXPECT_EQ(folder_as_it_is(), before);
    }
    const Run r = run({"-path", vt::kDataRoot, "-o", "4", "-f", in_ + "missing.pdb"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "File " + in_ + "missing.pdb did not exist.\n");
}

// The programs a run starts keep their scratch files in the run's own
// folder under TMPDIR. A -s run stopped at any moment, the converter's
// colour step included, leaves nothing there, and nothing in the working
// folder but finished outputs; a run that ends leaves nothing there either.
TEST_F(RunFolder, ASeparateFilesRunStoppedAtAnyMomentLeavesOnlyFinishedOutputs) {
    const vt::fs::path tmp = dir_ / "tmp";
    vt::fs::create_directory(tmp);
    // The colour step holds a scratch file in TMPDIR, as netpbm's does, and
    // waits there to be stopped.
    const vt::fs::path bin = dir_ / "bin";
    vt::fs::create_directory(bin);
    vt::write_file(bin / "pnmquant",
                   "#!/bin/sh\n"
                   "scratch=$(mktemp \"$TMPDIR/pnmquant_XXXX.pnm\") || exit 1\n"
                   "cat > \"$scratch\"\n"
                   "echo $$ > \"$WATCH\"\n"
                   "exec sleep 300\n");
    ASSERT_EQ(chmod((bin / "pnmquant").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    const std::string environment_tmp = "TMPDIR=" + tmp.string();
    const std::vector<std::string> args = {"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-s"};
    const std::string out = (dir_ / "stdout").string();

    // The outputs of a -s run of 1A8O, finished: none half-written, no
    // temporary beside one ("<name>.XXXXXX"), no work copy.
    auto only_finished_outputs = [&]() {
        for (const std::string& name : entries()) {
            EXPECT_TRUE(is_finished_output(name)) << "left: " << name;
            if (name.ends_with(".gif")) {
                EXPECT_EQ(vt::read_file(name).substr(0, 4), "GIF8") << name;
            }
        }
        EXPECT_TRUE(vt::fs::is_empty(tmp)) << vt::fs::directory_iterator(tmp)->path();
    };

    {
        SCOPED_TRACE("stopped at the colour step");
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t pid = spawn_program(args, out, false,
                                        {environment_tmp, "WATCH=" + watch.Path(),
                                         "PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
        watch.CloseWriteEnd();
        ASSERT_GT(pid, 0);
        ASSERT_GT(watch.WaitForPid(), 0) << vt::read_file(out);
        // The colour step's scratch file is in the run's folder, not in TMPDIR itself.
        std::vector<std::string> inside;
        for (const auto& e : vt::fs::recursive_directory_iterator(tmp)) inside.push_back(e.path().string());
        EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), [&](const std::string& p) {
            return p.starts_with((tmp / "validation-").string()) && p.find("/pnmquant_") != std::string::npos;
        }));
        kill(pid, SIGTERM);
        EXPECT_EQ(wait_status(pid), 128 + SIGTERM);
        EXPECT_TRUE(watch.WaitUntilAllGone());
        only_finished_outputs();
    }

    // The real converter, stopped after each of these delays; the last ones
    // fall after the run's end.
    for (int ms : {0, 100, 300, 600, 900, 1300, 1800, 2500, 4000}) {
        SCOPED_TRACE("stopped after " + std::to_string(ms) + " ms");
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const pid_t pid = spawn_program(args, out, false, {environment_tmp});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(pid, SIGTERM);
        const int status = wait_status(pid);
        EXPECT_TRUE(status == 128 + SIGTERM || status == 0) << status;
        only_finished_outputs();
        if (status == 0) {
            EXPECT_TRUE(vt::fs::exists("1A8O-asym.gif"));
        }
    }
}

// The README's recipe for spreading a long list over several folders,
// taken from the README itself and run with bash as a user copies it: in a
// folder of entries whose list `ls` made (names relative to that folder)
// plus one absolute name, with a data root given by a relative name. Every
// name reaches a run, each part's summary has a line per name of the part
// and each entry its letter.
TEST_F(RunFolder, TheReadmeRecipeForSplittingAListWorksAsCopied) {
    std::string readme = vt::read_file(vt::kTestData + "/../../README.md");
    ASSERT_FALSE(readme.empty());
    // The recipe is the indented block after the sentence that asks for it,
    // which may be wrapped anywhere: looked for with line ends as blanks.
    std::string flat = readme;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    const size_t sentence = flat.find("split it and give each part a working directory of its own");
    ASSERT_NE(sentence, std::string::npos);
    size_t at = readme.find("\n\n    ", sentence);
    ASSERT_NE(at, std::string::npos);
    at += 2;
    std::string recipe;
    while (at < readme.size() && readme.compare(at, 4, "    ") == 0) {
        const size_t end = std::min(readme.find('\n', at), readme.size());
        recipe += readme.substr(at + 4, end - at - 4) + "\n";
        at = end + 1;
    }
    ASSERT_NE(recipe.find("validation "), std::string::npos) << recipe;
    // The data root by a name relative to the folder the recipe runs in.
    const size_t root_word = recipe.find("ROOT");
    ASSERT_NE(root_word, std::string::npos) << recipe;
    recipe = replaced(recipe, "ROOT", "../root");
    vt::fs::create_directory_symlink(vt::kDataRoot, dir_ / "root");
    // The program as the user has it installed: first in PATH.
    vt::fs::create_directory(dir_ / "bin");
    vt::fs::create_symlink(vt::kProgram, dir_ / "bin" / "validation");
    const char* path = std::getenv("PATH");
    const std::string environment_path = "PATH=" + (dir_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");

    // Entries in the working folder, listed by ls, and one elsewhere named
    // by its absolute name. The identifier a list run gives each file.
    const std::map<std::string, std::string> identifiers = {
        {"1A8O.pdb.gz", "1A8O"}, {"2BEG.pdb.gz", "2BEG"}, {"2XHE_backbone.pdb.gz", "2XHE_BACKBONE"},
        {"3JQH.pdb.gz", "3JQH"}, {"1LCD.pdb.gz", "1LCD"}};
    for (const char* name : {"1A8O.pdb.gz", "2BEG.pdb.gz", "2XHE_backbone.pdb.gz", "3JQH.pdb.gz"})
        vt::fs::copy_file(vt::kTestData + "/entries/" + name, name);
    vt::fs::create_directory(dir_ / "elsewhere");
    const std::string absolute = (dir_ / "elsewhere" / "1LCD.pdb.gz").string();
    vt::fs::copy_file(vt::kTestData + "/entries/1LCD.pdb.gz", absolute);
    int status = -1;
    run_csh_command({"bash", "-c", "ls *.pdb.gz > all.list"}, {}, &status);
    ASSERT_EQ(status, 0);
    vt::write_file("all.list", vt::read_file("all.list") + absolute + "\n");
    const std::string here = vt::fs::current_path().string() + "/";
    const std::set<std::string> listed = {here + "1A8O.pdb.gz", here + "2BEG.pdb.gz", here + "2XHE_backbone.pdb.gz",
                                          here + "3JQH.pdb.gz", absolute};

    const std::string out = (dir_ / "stdout").string();
    run_csh_command({"env", environment_path, "bash", "-c", recipe}, {out, true}, &status);
    const std::string said = vt::read_file(out);
    EXPECT_EQ(status, 0) << recipe << said;
    EXPECT_EQ(said.find("did not exist"), std::string::npos) << recipe << said;

    std::set<std::string> reached;
    int parts = 0;
    for (const std::string& part : entries()) {
        if (!part.starts_with("part.")) continue;
        SCOPED_TRACE(part);
        ++parts;
        std::istringstream words(vt::read_file(part));
        std::vector<std::string> names;
        for (std::string word; words >> word;) names.push_back(word);
        const vt::fs::path folder = "run-" + part;
        const std::string summary = vt::read_file(folder / "VALIDATION.summary");
        EXPECT_EQ(vt::line_count(summary), 1 + names.size()) << summary;
        EXPECT_EQ(vt::read_file(folder / "validation.err").find("did not exist"), std::string::npos);
        for (const std::string& name : names) {
            EXPECT_TRUE(reached.insert(name).second) << name;
            const auto id = identifiers.find(vt::fs::path(name).filename().string());
            ASSERT_NE(id, identifiers.end()) << name;
            EXPECT_NE(summary.find(" " + id->second + " "), std::string::npos) << summary;
            EXPECT_TRUE(vt::fs::is_regular_file(folder / (id->second + ".letter"))) << name;
        }
    }
    EXPECT_GT(parts, 1);
    EXPECT_EQ(reached, listed);
}

}  // namespace
