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
                                         path_with(bin)});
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

const std::string kSummaryHeader = "  Annotator  Structure ID  Validation Message\n";
const std::string kSlurmScript = vt::kTestData + "/../../scripts/slurm-array.sh";

// The indented block that follows the README's sentence holding `phrase`,
// without the indent. The sentence may be wrapped anywhere: it is looked
// for with line ends as blanks. Empty when there is no such block.
std::string readme_block_after(const std::string& phrase) {
    const std::string readme = vt::read_file(vt::kTestData + "/../../README.md");
    std::string flat = readme;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    const size_t sentence = flat.find(phrase);
    if (sentence == std::string::npos) return "";
    size_t at = readme.find("\n\n    ", sentence);
    if (at == std::string::npos) return "";
    at += 2;
    std::string block;
    while (at < readme.size() && readme.compare(at, 4, "    ") == 0) {
        const size_t end = std::min(readme.find('\n', at), readme.size());
        block += readme.substr(at + 4, end - at - 4) + "\n";
        at = end + 1;
    }
    return block;
}

// Entries as a user has them: four in the working folder, listed by `ls`
// into all.list (names relative to that folder), and one elsewhere added by
// its absolute name. The data root is reached by the relative name
// ../root, and the program is first in PATH, as installed.
struct ListedEntries {
    // Each absolute name, with the identifier a list run gives its entry.
    std::map<std::string, std::string> identifier_of;
    // PATH as above, and a HOME in the test's folder, for whatever the
    // recipes' tools keep there.
    std::vector<std::string> environment;

    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& [name, id] : identifier_of) all.insert(name);
        return all;
    }
};

void lay_out_listed_entries(const vt::fs::path& dir, ListedEntries& entries) {
    vt::fs::create_directory_symlink(vt::kDataRoot, dir / "root");
    vt::fs::create_directory(dir / "bin");
    vt::fs::create_symlink(vt::kProgram, dir / "bin" / "validation");
    vt::fs::create_directory(dir / "home");
    entries.environment = {path_with(dir / "bin"), "HOME=" + (dir / "home").string()};

    const std::string here = vt::fs::current_path().string() + "/";
    const std::pair<const char*, const char*> in_folder[] = {
        {"1A8O.pdb.gz", "1A8O"},
        {"2BEG.pdb.gz", "2BEG"},
        {"2XHE_backbone.pdb.gz", "2XHE_BACKBONE"},
        {"3JQH.pdb.gz", "3JQH"}};
    for (const auto& [name, id] : in_folder) {
        vt::fs::copy_file(vt::kTestData + "/entries/" + name, name);
        entries.identifier_of[here + name] = id;
    }
    vt::fs::create_directory(dir / "elsewhere");
    const std::string absolute = (dir / "elsewhere" / "1LCD.pdb.gz").string();
    vt::fs::copy_file(vt::kTestData + "/entries/1LCD.pdb.gz", absolute);
    entries.identifier_of[absolute] = "1LCD";
    int status = -1;
    run_csh_command({"bash", "-c", "ls *.pdb.gz > all.list"}, {}, &status);
    ASSERT_EQ(status, 0);
    vt::write_file("all.list", vt::read_file("all.list") + absolute + "\n");
}

// Runs `script` with bash in the working folder, in the entries'
// environment, its output to `out`. Its status.
int run_bash(const std::string& script, const ListedEntries& entries, const std::string& out) {
    std::vector<std::string> command = {"env"};
    command.insert(command.end(), entries.environment.begin(), entries.environment.end());
    command.insert(command.end(), {"bash", "-c", script});
    int status = -1;
    run_csh_command(command, {out, true}, &status);
    return status;
}

// The listed entries that the run folder's summary has a line for, each
// with its letter in the folder. The summary holds the header and those
// lines alone, and no name in the folder's log was missing.
std::set<std::string> entries_validated_in(const vt::fs::path& folder,
                                           const ListedEntries& entries) {
    const std::string summary = vt::read_file(folder / "VALIDATION.summary");
    EXPECT_TRUE(summary.starts_with(kSummaryHeader)) << folder << ":\n" << summary;
    EXPECT_EQ(vt::read_file(folder / "validation.err").find("did not exist"), std::string::npos)
        << folder;
    std::set<std::string> validated;
    for (const auto& [name, id] : entries.identifier_of) {
        if (summary.find(" " + id + " ") == std::string::npos) continue;
        validated.insert(name);
        EXPECT_TRUE(vt::fs::is_regular_file(folder / (id + ".letter"))) << folder << ": " << name;
    }
    EXPECT_EQ(vt::line_count(summary), 1 + validated.size()) << folder << ":\n" << summary;
    return validated;
}

// Every listed entry validated exactly once, by the run folders (run-*) of
// the working folder together, and their summaries gathered into one with
// the header once and a line per entry.
void expect_each_entry_validated_once(const ListedEntries& entries) {
    std::set<std::string> reached;
    int folders = 0;
    for (const auto& e : vt::fs::directory_iterator(".")) {
        const std::string folder = e.path().filename().string();
        if (!folder.starts_with("run-")) continue;
        ++folders;
        for (const std::string& name : entries_validated_in(folder, entries))
            EXPECT_TRUE(reached.insert(name).second) << name << " again in " << folder;
    }
    EXPECT_GT(folders, 1);
    EXPECT_EQ(reached, entries.names());

    const std::string gathered = vt::read_file("VALIDATION.summary");
    EXPECT_TRUE(gathered.starts_with(kSummaryHeader)) << gathered;
    EXPECT_EQ(vt::line_count(gathered), 1 + entries.identifier_of.size()) << gathered;
    for (const auto& [name, id] : entries.identifier_of) {
        const size_t first = gathered.find(" " + id + " ");
        EXPECT_NE(first, std::string::npos) << id << "\n" << gathered;
        EXPECT_EQ(gathered.find(" " + id + " ", first + 1), std::string::npos) << id << "\n"
                                                                               << gathered;
    }
}

// A folder of its own under `dir` for one case of a table, with the working
// folder `working` in it, which becomes the working folder. The folder, for
// lay_out_listed_entries.
vt::fs::path enter_case_folder(const vt::fs::path& dir, size_t number, const std::string& working) {
    const vt::fs::path folder = dir / ("case-" + std::to_string(number));
    vt::fs::create_directories(folder / working);
    vt::fs::current_path(folder / working);
    return folder;
}

// Runs `check(folder, listed)` on entries laid out by lay_out_listed_entries
// in each kind of working folder the recipes must work in: a plain one, and
// one whose path holds a blank.
template <typename Check>
void in_each_working_folder(const vt::fs::path& dir, Check check) {
    const char* const working_folders[] = {"work", "with blank"};
    for (size_t i = 0; i < std::size(working_folders); ++i) {
        SCOPED_TRACE(working_folders[i]);
        const vt::fs::path folder = enter_case_folder(dir, i, working_folders[i]);
        ListedEntries listed;
        ASSERT_NO_FATAL_FAILURE(lay_out_listed_entries(folder, listed));
        check(folder, listed);
    }
}

// The README's recipe for spreading a long list over several folders,
// taken from the README itself and run with bash as a user copies it: in a
// folder of entries whose list `ls` made (names relative to that folder)
// plus one absolute name, with a data root given by a relative name, also
// in a folder whose path holds a blank. Every name reaches a run, each
// part's summary has a line per name of the part and each entry its letter.
TEST_F(RunFolder, TheReadmeRecipeForSplittingAListWorksAsCopied) {
    std::string recipe =
        readme_block_after("split it and give each part a working directory of its own");
    ASSERT_NE(recipe.find("validation "), std::string::npos) << recipe;
    // The data root by a name relative to the folder the recipe runs in.
    ASSERT_NE(recipe.find("ROOT"), std::string::npos) << recipe;
    recipe = replaced(recipe, "ROOT", "../root");
    in_each_working_folder(dir_, [&](const vt::fs::path& folder, const ListedEntries& listed) {
        const std::string out = (folder / "stdout").string();
        const int status = run_bash(recipe, listed, out);
        const std::string said = vt::read_file(out);
        EXPECT_EQ(status, 0) << recipe << said;
        EXPECT_EQ(said.find("did not exist"), std::string::npos) << recipe << said;

        std::set<std::string> reached;
        int parts = 0;
        for (const std::string& part : entries()) {
            if (!part.starts_with("part.")) continue;
            SCOPED_TRACE(part);
            ++parts;
            // Each name of the part as its run reaches it, made absolute.
            const vt::fs::path run_folder = vt::fs::current_path() / ("run-" + part);
            std::istringstream words(vt::read_file(part));
            std::set<std::string> names;
            for (std::string word; words >> word;) {
                const std::string name = (run_folder / word).lexically_normal().string();
                names.insert(name);
                EXPECT_TRUE(reached.insert(name).second) << word;
            }
            EXPECT_EQ(entries_validated_in(run_folder, listed), names);
        }
        EXPECT_GT(parts, 1);
        EXPECT_EQ(reached, listed.names());
    });
}

// A stand-in for ssh: `fake-ssh [OPTION...] LOGIN [--] COMMAND...` runs
// COMMAND on this machine the way ssh runs it on the host, its words joined
// with blanks, through a shell started in the login folder (HOME). As a
// login, it sets SHELL, which GNU parallel's side on the host runs each job
// with: the test's own environment may not have it.
const char* const kFakeSsh =
    "#!/bin/sh\n"
    "SHELL=/bin/sh; export SHELL\n"
    "while [ \"$#\" -gt 0 ]; do\n"
    "  case $1 in -*) shift ;; *) break ;; esac\n"
    "done\n"
    "shift\n"
    "[ \"${1-}\" = -- ] && shift\n"
    "cd \"$HOME\" && exec sh -c \"$*\"\n";

// The README's GNU parallel recipe, taken from the README and run with bash
// as a user copies it, on entries listed as for the split recipe; two names
// a part instead of 50 and two parts at a time, so that a handful of entries
// make more parts than run at once. Each entry is validated once, in some
// part's folder, and the gathered summary has the header once and a line
// per entry. Run on a host over ssh (here a stand-in that logs in to this
// machine), the parts still work in the working folder: nothing of theirs
// lands in the login folder. Both also in a working folder whose path holds
// a blank. HOME is the test's: the tools keep nothing in the user's.
TEST_F(RunFolder, TheReadmeRecipeForGnuParallelWorksAsCopied) {
    int status = -1;
    run_csh_command({"parallel", "--version"}, {(dir_ / "stdout").string(), true}, &status);
    ASSERT_EQ(status, 0) << "GNU parallel is needed: bash scripts/setup.sh --tests installs it";
    std::string recipe = readme_block_after("With GNU parallel, list runs take the list");
    ASSERT_NE(recipe.find("parallel "), std::string::npos) << recipe;
    ASSERT_NE(recipe.find("-N 50"), std::string::npos) << recipe;
    ASSERT_NE(recipe.find("ROOT"), std::string::npos) << recipe;
    recipe = replaced(recipe, "ROOT", "../root");
    struct Case {
        const char* what;
        const char* options;
        const char* working;
    };
    const Case cases[] = {
        {"on this machine", "-N 2 -j 2", "work"},
        {"over ssh", "-N 2 -j 2 --ssh fake-ssh -S host1", "work"},
        {"on this machine, in a folder whose path holds a blank", "-N 2 -j 2", "with blank"},
        {"over ssh, in a folder whose path holds a blank", "-N 2 -j 2 --ssh fake-ssh -S host1",
         "with blank"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const vt::fs::path folder = enter_case_folder(dir_, i, c.working);
        ListedEntries listed;
        ASSERT_NO_FATAL_FAILURE(lay_out_listed_entries(folder, listed));
        vt::write_file(folder / "bin" / "fake-ssh", kFakeSsh);
        ASSERT_EQ(chmod((folder / "bin" / "fake-ssh").c_str(), 0755), 0);

        const std::string copied = replaced(recipe, "-N 50", c.options);
        const std::string out = (folder / "stdout").string();
        status = run_bash(copied, listed, out);
        const std::string said = vt::read_file(out);
        EXPECT_EQ(status, 0) << copied << said;
        EXPECT_EQ(said.find("did not exist"), std::string::npos) << copied << said;
        EXPECT_EQ(said.find("--citation"), std::string::npos) << said;
        expect_each_entry_validated_once(listed);
        // GNU parallel's own notes (.parallel) and nothing else.
        for (const auto& e : vt::fs::directory_iterator(folder / "home"))
            EXPECT_EQ(e.path().filename(), ".parallel") << e.path();
    }
}

// Runs scripts/slurm-array.sh with bash, started in `started_in`, with the
// Slurm variables `slurm` and none of those the test itself may have been
// given; output to `out`. Its status.
int run_slurm_script(const vt::fs::path& started_in, const std::vector<std::string>& slurm,
                     const ListedEntries& listed, const std::vector<std::string>& args,
                     const std::string& out) {
    std::vector<std::string> command = {"env", "-C", started_in.string()};
    for (const char* name :
         {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN",
          "SLURM_ARRAY_TASK_MAX", "SLURM_ARRAY_TASK_STEP", "SLURM_SUBMIT_DIR"})
        command.insert(command.end(), {"-u", name});
    command.insert(command.end(), listed.environment.begin(), listed.environment.end());
    command.insert(command.end(), slurm.begin(), slurm.end());
    command.insert(command.end(), {"bash", kSlurmScript});
    command.insert(command.end(), args.begin(), args.end());
    int status = -1;
    run_csh_command(command, {out, true}, &status);
    return status;
}

// The variables Slurm sets for task `task` of `--array=0-(count-1)`
// submitted from `submitted`: the range and step too, as for every task.
std::vector<std::string> slurm_task_variables(int task, int count, const std::string& submitted) {
    return {"SLURM_ARRAY_TASK_ID=" + std::to_string(task),
            "SLURM_ARRAY_TASK_COUNT=" + std::to_string(count),
            "SLURM_ARRAY_TASK_MIN=0",
            "SLURM_ARRAY_TASK_MAX=" + std::to_string(count - 1),
            "SLURM_ARRAY_TASK_STEP=1",
            "SLURM_SUBMIT_DIR=" + submitted};
}

// The script run as Slurm runs task `task` of an array of `count`
// submitted from the working folder.
int run_slurm_task(int task, int count, const vt::fs::path& started_in, const ListedEntries& listed,
                   const std::vector<std::string>& args, const std::string& out) {
    return run_slurm_script(started_in, slurm_task_variables(task, count, vt::fs::current_path().string()),
                            listed, args, out);
}

// scripts/slurm-array.sh run as Slurm runs each task of an array of 4, in
// the submit folder, with the list and the data root given by relative
// names. Task k validates the list's lines k and k+4 (counted from 0) in
// run-k; together the tasks validate each entry once, and the README's
// lines gather one summary. A task run again, started in another folder
// (as `sbatch --chdir` does), rewrites its own folder and nothing else. The
// same in a submit folder whose path holds a blank.
TEST_F(RunFolder, SlurmArrayTasksValidateEachEntryOnceInFoldersOfTheirOwn) {
    in_each_working_folder(dir_, [&](const vt::fs::path& folder, const ListedEntries& listed) {
        const std::string here = vt::fs::current_path().string();
        // The list's lines, as absolute names.
        std::vector<std::string> lines;
        std::istringstream list(vt::read_file("all.list"));
        for (std::string line; std::getline(list, line);)
            lines.push_back(line.starts_with("/") ? line : here + "/" + line);
        ASSERT_EQ(lines.size(), 5u);
        for (int task = 0; task < 4; ++task) {
            SCOPED_TRACE("task " + std::to_string(task));
            const std::string out = (folder / ("stdout-" + std::to_string(task))).string();
            EXPECT_EQ(run_slurm_task(task, 4, here, listed, {"all.list", "../root"}, out), 0)
                << vt::read_file(out);
            std::set<std::string> share;
            for (size_t line = task; line < lines.size(); line += 4) share.insert(lines[line]);
            EXPECT_EQ(entries_validated_in("run-" + std::to_string(task), listed), share);
        }

        std::string gather = readme_block_after(
            "For 100 tasks, and the summaries gathered once every task has ended");
        const size_t sbatch = gather.find("sbatch --array=0-");
        ASSERT_NE(sbatch, std::string::npos) << gather;
        ASSERT_TRUE(sbatch == 0 || gather[sbatch - 1] == '\n') << gather;
        const size_t sbatch_end = gather.find('\n', sbatch);
        ASSERT_NE(gather.substr(sbatch, sbatch_end - sbatch).find(" scripts/slurm-array.sh "),
                  std::string::npos)
            << gather;
        gather.erase(sbatch, sbatch_end + 1 - sbatch);
        EXPECT_EQ(run_bash(gather, listed, (folder / "stdout").string()), 0)
            << gather << vt::read_file(folder / "stdout");
        expect_each_entry_validated_once(listed);

        // Run again: only run-2 changes, and its outputs are written anew.
        vt::fs::create_directory(folder / "started-here");
        auto around = folder_as_it_is();
        around.erase("run-2");
        std::map<std::string, std::map<std::string, Seen>> others;
        for (const char* other : {"run-0", "run-1", "run-3"})
            others[other] = folder_as_it_is(other);
        const auto elsewhere = folder_as_it_is(folder / "elsewhere");
        const auto own = folder_as_it_is("run-2");
        const std::string out = (folder / "stdout-again").string();
        EXPECT_EQ(
            run_slurm_task(2, 4, folder / "started-here", listed, {"all.list", "../root"}, out), 0)
            << vt::read_file(out);
        auto around_after = folder_as_it_is();
        around_after.erase("run-2");
        EXPECT_EQ(around_after, around);
        for (const auto& [other, seen] : others) EXPECT_EQ(folder_as_it_is(other), seen) << other;
        EXPECT_EQ(folder_as_it_is(folder / "elsewhere"), elsewhere);
        EXPECT_TRUE(vt::fs::is_empty(folder / "started-here"));
        EXPECT_EQ(entries_validated_in("run-2", listed), std::set<std::string>{lines[2]});
        const auto own_after = folder_as_it_is("run-2");
        for (const std::string& name :
             {std::string("VALIDATION.summary"), listed.identifier_of.at(lines[2]) + ".letter"}) {
            ASSERT_EQ(own.count(name), 1u) << name;
            ASSERT_EQ(own_after.count(name), 1u) << name;
            EXPECT_NE(own_after.at(name), own.at(name)) << name;
        }
    });
}

// A task ends with its list run's status: here 255, the data root cannot
// be loaded (a relative root that does not exist in the submit folder).
TEST_F(RunFolder, ASlurmArrayTaskEndsWithItsListRunsStatus) {
    ListedEntries listed;
    ASSERT_NO_FATAL_FAILURE(lay_out_listed_entries(dir_, listed));
    const std::string out = (dir_ / "stdout").string();
    EXPECT_EQ(run_slurm_task(1, 4, vt::fs::current_path(), listed, {"all.list", "no-root"}, out),
              255);
    EXPECT_EQ(vt::read_file(out), "Initial filter libaray failed\n");
    EXPECT_TRUE(vt::fs::exists("run-1/validation.err"));
}

// Started outside Slurm, as a task of an array that does not run from 0 to
// N-1, or without its list or data root, the script says how it is meant to
// be started and ends with 1, and a submit folder it cannot enter or a list
// it cannot read is named: in every case before it makes any folder.
TEST_F(RunFolder, TheSlurmArrayScriptStartedWronglySaysHowAndEndsWith1) {
    ListedEntries listed;
    ASSERT_NO_FATAL_FAILURE(lay_out_listed_entries(dir_, listed));
    const std::string usage =
        "Usage: sbatch --array=0-N-1 scripts/slurm-array.sh LIST ROOT [validation options]\n";
    const std::string here = vt::fs::current_path().string();
    struct Case {
        const char* what;
        std::vector<std::string> slurm;
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<std::string> list_and_root = {"all.list", "../root"};
    const Case cases[] = {
        {"no Slurm variables", {}, list_and_root, usage},
        {"no submit folder",
         {"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=4"},
         list_and_root,
         usage},
        {"not an array", {"SLURM_SUBMIT_DIR=" + here}, list_and_root, usage},
        {"a task past the count",
         {"SLURM_ARRAY_TASK_ID=4", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_SUBMIT_DIR=" + here},
         list_and_root,
         usage},
        {"an array from 1",
         {"SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=1",
          "SLURM_ARRAY_TASK_MAX=4", "SLURM_SUBMIT_DIR=" + here},
         list_and_root,
         usage},
        {"an array with a step",
         {"SLURM_ARRAY_TASK_ID=2", "SLURM_ARRAY_TASK_COUNT=4", "SLURM_ARRAY_TASK_MIN=0",
          "SLURM_ARRAY_TASK_MAX=6", "SLURM_ARRAY_TASK_STEP=2", "SLURM_SUBMIT_DIR=" + here},
         list_and_root,
         usage},
        {"no data root", slurm_task_variables(0, 4, here), {"all.list"}, usage},
        {"a list that is not there",
         slurm_task_variables(0, 4, here),
         {"missing.list", "../root"},
         "slurm-array.sh: cannot read the list missing.list\n"},
        {"a submit folder that is not there",
         slurm_task_variables(0, 4, here + "/gone"),
         list_and_root,
         "slurm-array.sh: the submit folder " + here + "/gone is not there\n"},
    };
    const auto before = folder_as_it_is();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = (dir_ / "stdout").string();
        const int status = run_slurm_script(here, c.slurm, listed, c.args, out);
        const std::string said = vt::read_file(out);
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(folder_as_it_is(), before);
    }
}

}  // namespace
