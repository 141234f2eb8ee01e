// Whole runs on hostile or broken inputs and in a hostile working folder:
// outputs stay inside the folder, failures are never reported as success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/ChildWatch.h"
#include "EntryFixture.h"
#include "RunFixture.h"
#include "ValidationTestSupport.h"

namespace {

using RunFaults = vt::RunFixture;

TEST_F(RunFaults, OutputNamesNeverLeaveTheWorkingFolder) {
    vt::fs::create_directory(dir_ / "abs");
    const struct {
        const char* block;
        const char* letter;  // expected in the working folder
    } cases[] = {
        {"../x", "bad.cif.letter"},
        {"/ABS/X", "bad.cif.letter"},
        {".", "bad.cif.letter"},
        {"-x", "bad.cif.letter"},
        {"A'B\"C", "bad.cif.letter"},
        {"1A8O", "1A8O.letter"},
    };
    for (const auto& c : cases) {
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        std::string block = c.block;
        if (block == "/ABS/X") block = (dir_ / "abs" / "X").string();
        vt::write_file(in_ + "bad.cif", replaced(cif_, "data_1A8O", "data_" + block));
        Run r = run({"-path", vt::kDataRoot, "-f", in_ + "bad.cif", "-o", "2", "-l"});
        EXPECT_EQ(r.status, 0) << c.block << "\n" << r.out;
        EXPECT_TRUE(vt::fs::exists(c.letter)) << c.block;
        EXPECT_EQ(outside_files(), std::vector<std::string>()) << c.block;
        for (const std::string& name : entries()) {
            EXPECT_FALSE(name.starts_with(".")) << c.block << ": " << name;
            EXPECT_EQ(name.find_first_of("'\"\n"), std::string::npos) << c.block << ": " << name;
        }
    }
    // A -filename that climbs out is refused the same way.
    Run r = run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l", "-filename", "../up"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(vt::fs::exists("1A8O.pdb.letter"));
    EXPECT_FALSE(vt::fs::exists(dir_ / "up.letter"));
}

TEST_F(RunFaults, EntriesWithoutCoordinatesAreNotReportedAsOk) {
    const std::string gz = vt::read_file(vt::kTestData + "/entries/1A8O.pdb.gz");
    vt::write_file(in_ + "empty.pdb", "");
    vt::write_file(in_ + "nuls.pdb", std::string(4096, '\0'));
    // A gzip whose content is another gzip: the inner one is no text.
    int status = -1;
    run_csh_command({"gzip", "-c", "--", vt::kTestData + "/entries/1A8O.pdb.gz"},
                    {in_ + "twice.pdb.gz"}, &status);
    ASSERT_EQ(status, 0);
    std::string header_only =
        pdb_.substr(0, std::min(pdb_.find("\nATOM "), pdb_.find("\nHETATM")) + 1);
    vt::write_file(in_ + "header.pdb", header_only);
    vt::write_file(dir_ / "list", in_ + "empty.pdb " + in_ + "nuls.pdb " + in_ +
                                      "twice.pdb.gz " + in_ + "header.pdb " + in_ + "1A8O.pdb\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string summary = vt::read_file("VALIDATION.summary");
    // Only the whole entry gets its findings (1A8O has one angle outlier);
    // each of the others is either refused on standard output or says in
    // its line that it has no coordinates, never "OK".
    size_t none = 0, at = 0;
    EXPECT_EQ(summary.find("OK\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("1A8O         1 bad bond angles(s), \n"), std::string::npos) << summary;
    while ((at = summary.find("no coordinates read", at)) != std::string::npos) ++none, ++at;
    EXPECT_GE(none, 3u) << summary;
    for (const char* id : {"EMPTY", "NULS", "TWICE", "HEADER"}) {
        const size_t line = summary.find(std::string(id) + " ");
        const bool refused = r.out.find(id) != std::string::npos;
        EXPECT_TRUE(refused || (line != std::string::npos &&
                                summary.compare(summary.find("  ", line), 0, "") == 0 &&
                                summary.find("no coordinates read", line) ==
                                    summary.find_first_not_of(' ', line + std::strlen(id))))
            << id << "\n" << summary;
    }
    EXPECT_TRUE(vt::fs::exists("1A8O.letter"));

    // An mmCIF file without atom_site.
    const size_t site = cif_.find("_atom_site.");
    ASSERT_NE(site, std::string::npos);
    const size_t loop = cif_.rfind("loop_", site);
    const size_t next = cif_.find("\n#", site);
    vt::write_file(in_ + "nosite.cif", cif_.substr(0, loop) + cif_.substr(next + 1));
    vt::write_file(dir_ / "list", in_ + "nosite.cif\n");
    r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "2", "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(vt::read_file("VALIDATION.summary").find("OK"), std::string::npos)
        << vt::read_file("VALIDATION.summary");
    EXPECT_NE(vt::read_file("VALIDATION.summary").find("no coordinates read"), std::string::npos);
}

// A single run has no summary line to say it: the status and the error log
// do, for every format, while a whole entry still ends with 0.
TEST_F(RunFaults, ASingleRunWithoutCoordinatesEndsWithAFailure) {
    vt::write_file(in_ + "empty.pdb", "");
    vt::write_file(in_ + "header.pdb", pdb_.substr(0, std::min(pdb_.find("\nATOM "), pdb_.find("\nHETATM")) + 1));
    const size_t loop = cif_.rfind("loop_", cif_.find("_atom_site."));
    vt::write_file(in_ + "nosite.cif", cif_.substr(0, loop) + cif_.substr(cif_.find("\n#", loop) + 1));
    struct Case {
        const char* file;
        const char* format;
        int status;
    };
    const Case cases[] = {
        {"empty.pdb", "0", 3},  {"header.pdb", "0", 3}, {"header.pdb", "1", 3}, {"header.pdb", "3", 3},
        {"nosite.cif", "2", 3}, {"1A8O.pdb", "0", 0},   {"1A8O.cif", "2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " -o " + c.format);
        vt::fs::remove("validation.err");
        const Run r = run({"-path", vt::kDataRoot, "-f", in_ + c.file, "-o", c.format, "-l"});
        EXPECT_EQ(r.status, c.status) << r.out;
        const std::string said = std::string(c.file) + ": no coordinates read.";
        EXPECT_EQ(r.out.find(said) != std::string::npos, c.status != 0) << r.out;
        EXPECT_EQ(vt::read_file("validation.err").find(said) != std::string::npos, c.status != 0);
    }
}

// A -f run of an input that was never validated ends with 3, whatever kept
// it from the pipeline, and keeps its message; whole entries are controls.
TEST_F(RunFaults, ASingleRunOfAnInputNotValidatedEndsWith3) {
    const std::string gz = vt::read_file(vt::kTestData + "/entries/1A8O.pdb.gz");
    vt::write_file(in_ + "1A8O.pdb.gz", gz);
    vt::write_file(in_ + "cut.pdb.gz", gz.substr(0, gz.size() / 2));
    vt::write_file(in_ + "text.pdb.gz", "HEADER    not compressed\n");
    vt::write_file(in_ + "header.pdb", pdb_.substr(0, std::min(pdb_.find("\nATOM "), pdb_.find("\nHETATM")) + 1));
    vt::fs::create_directory(in_ + "folder.pdb");
    ASSERT_EQ(mkfifo((in_ + "pipe.pdb").c_str(), 0600), 0);
    // A file its user may not read. A user who reads it all the same (root)
    // makes that run without the capabilities that allow it, still as
    // itself, so that the run reaches the program and the data root
    // wherever they are.
    const std::string secret = in_ + "secret.pdb";
    vt::write_file(secret, pdb_);
    ASSERT_EQ(chmod(secret.c_str(), 0), 0);
    std::string not_tried;  // why the unreadable input could not be tried
    const std::vector<std::string> unprivileged = unreadable_to_runs(secret, not_tried);

    struct Case {
        std::string input;
        const char* format;
        std::string message;  // standard output, also in the error log
        int status;
    };
    const Case cases[] = {
        {in_ + "missing.pdb", "0", "File " + in_ + "missing.pdb did not exist.\n", 3},
        {in_ + "missing.pdb", "7", "File " + in_ + "missing.pdb did not exist.\n", 3},
        {"/dev/zero", "0", "Can not read file /dev/zero!\n", 3},
        {in_ + "pipe.pdb", "0", "Can not read file " + in_ + "pipe.pdb!\n", 3},
        {in_ + "folder.pdb", "0", "Can not read file " + in_ + "folder.pdb!\n", 3},
        {secret, "0", "Can not read file " + secret + "!\n", 3},
        {in_ + "cut.pdb.gz", "0", "Can not decompress file " + in_ + "cut.pdb.gz!\n", 3},
        {in_ + "text.pdb.gz", "2", "Can not decompress file " + in_ + "text.pdb.gz!\n", 3},
        {in_ + "header.pdb", "0", "header.pdb: no coordinates read.\n", 3},
        {in_ + "1A8O.pdb", "0", "", 0},
        {in_ + "1A8O.pdb.gz", "0", "", 0},
        {in_ + "1A8O.cif", "2", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " -o " + c.format);
        if (c.input == secret && !not_tried.empty()) continue;
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const std::vector<std::string> args = {"-path", vt::kDataRoot, "-f", c.input, "-o", c.format, "-l"};
        const Run r = c.input == secret ? run_behind((dir_ / "stdout").string(), unprivileged, args) : run(args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out, c.message);
        if (!c.message.empty()) {
            EXPECT_NE(vt::read_file("validation.err").find("--> " + c.message), std::string::npos)
                << vt::read_file("validation.err");
        }
        // No work copy left; a whole entry has its letter.
        for (const std::string& name : entries()) EXPECT_NE(name.size(), 6u) << name;
        EXPECT_EQ(vt::fs::exists("1A8O.letter"), c.status == 0);
    }

    // A work copy that cannot be written is a lost output: 2.
    vt::fs::create_directory(dir_ / "gone");
    vt::fs::current_path(dir_ / "gone");
    vt::fs::remove(dir_ / "gone");
    const Run r = run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l"});
    vt::fs::current_path(dir_ / "work");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Can not write a work copy of " + in_ + "1A8O.pdb!\n"), std::string::npos) << r.out;
    if (!not_tried.empty()) GTEST_SKIP() << "the unreadable input was not tried: " << not_tried;
}

// An input not validated whose run also lost an output ends with 2: the
// annotator must look for the output.
TEST_F(RunFaults, ALostOutputOutranksAnInputNotValidated) {
    vt::write_file(in_ + "header.pdb", pdb_.substr(0, std::min(pdb_.find("\nATOM "), pdb_.find("\nHETATM")) + 1));
    struct Case {
        const char* what;
        std::string input;
        bool letter_only;
        const char* taken;  // a folder under the output's name
        int status;
    };
    const Case cases[] = {
        {"the page of a header without atoms", in_ + "header.pdb", false, "HEADER.html", 2},
        {"the log of a header without atoms", in_ + "header.pdb", true, "validation.err", 2},
        {"the log of a missing input", in_ + "missing.pdb", true, "validation.err", 2},
        {"nothing lost", in_ + "header.pdb", false, nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        if (c.taken != nullptr) vt::fs::create_directory(c.taken);
        std::vector<std::string> args = {"-path", vt::kDataRoot, "-f", c.input};
        if (c.letter_only) args.push_back("-l");
        const Run r = run(args);
        EXPECT_EQ(r.status, c.status) << r.out;
        const bool missing = c.input.ends_with("missing.pdb");
        EXPECT_NE(r.out.find(missing ? "did not exist." : "header.pdb: no coordinates read."), std::string::npos)
            << r.out;
        if (c.taken != nullptr) {
            EXPECT_NE(r.out.find("Can not write file " + std::string(c.taken) + "!"), std::string::npos) << r.out;
        }
    }
}

// Under a file-size limit with its signal at the default action, as a
// user's shell leaves it, a run ends with 2, names every output it lost
// and leaves only finished files: no temporary, no work copy, no file cut
// at the limit.
TEST_F(RunFaults, ARunUnderAFileSizeLimitEndsWith2AndLeavesOnlyFinishedFiles) {
    constexpr rlim_t kLimit = 400 * 1024;
    int status = -1;
    run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/2XHE.pdb.gz"}, {in_ + "2XHE.pdb"}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_GT(vt::fs::file_size(in_ + "2XHE.pdb"), kLimit);
    vt::fs::copy_file(vt::kTestData + "/entries/2XHE.pdb.gz", in_ + "2XHE.pdb.gz");
    run_csh_command({"compress", "-c", "--", in_ + "2XHE.pdb"}, {in_ + "2XHE.pdb.Z"}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_LT(vt::fs::file_size(in_ + "2XHE.pdb.Z"), kLimit);
    const struct {
        const char* input;
        bool work_copy_fits;  // else the run is made with -l
        bool soft_only;       // the hard limit unlimited (ulimit -S -f)
    } cases[] = {
        {"1A8O.pdb", true, false},  // the plots and the packing do not fit
        {"1A8O.cif", true, false},
        {"2XHE.pdb", false, false},
        {"2XHE.pdb.gz", false, false},
        {"2XHE.pdb.Z", false, false},  // nor gzip's output, which the limit ends
        // The soft limit is the one that ends gzip.
        {"2XHE.pdb.Z", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + (c.soft_only ? ", soft limit only" : ""));
        std::vector<std::string> args = {"-path", vt::kDataRoot, "-f", in_ + c.input};
        if (std::string(c.input).ends_with(".cif")) args.insert(args.end(), {"-o", "2"});
        if (!c.work_copy_fits) args.push_back("-l");
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const Run whole = run(args);
        ASSERT_EQ(whole.status, 0) << whole.out;
        const std::set<std::string> finished = entries();

        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const Run r = run_with_forked_limit(kLimit, args, c.soft_only);
        EXPECT_EQ(r.status, 2) << r.out;
        // Each output lost is named, and nothing else is said.
        std::set<std::string> said;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) said.insert(line);
        std::set<std::string> lost;
        if (c.work_copy_fits) {
            for (const std::string& name : finished) {
                if (!vt::fs::exists(name)) lost.insert("Can not write file " + name + "!");
            }
            EXPECT_FALSE(lost.empty());
        } else {
            lost.insert("Can not write a work copy of " + in_ + c.input + "!");
        }
        EXPECT_EQ(said, lost);
        for (const std::string& name : entries()) {
            EXPECT_TRUE(finished.count(name) || name == "validation.err") << name;
            EXPECT_LT(vt::fs::file_size(name), kLimit) << name;
        }
    }
}

TEST_F(RunFaults, OutputsThatCannotBeWrittenEndTheRunWithAFailure) {
    // The letter cut short by a full disk: the earlier letter stays whole.
    const std::string old_letter = "an earlier letter\n";
    vt::write_file("1A8O.letter", old_letter);
    // A small entry, so that only the letter (its template text) passes the
    // limit of 1 KiB.
    std::string small;
    int atoms = 0;
    size_t at = 0;
    while (at < pdb_.size()) {
        const size_t end = pdb_.find('\n', at);
        const std::string line = pdb_.substr(at, end - at + 1);
        at = end + 1;
        const bool atom = line.starts_with("ATOM") || line.starts_with("HETATM");
        if (line.starts_with("HEADER") || line.starts_with("CRYST1") || (atom && atoms++ < 4))
            small += line;
    }
    ASSERT_LT(small.size(), 1000u);
    vt::write_file(in_ + "1A8O.pdb", small);
    Run r = run_with_file_limit((dir_ / "stdout").string(), 1,
                                {"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Can not write file 1A8O.letter!"), std::string::npos) << r.out;
    EXPECT_EQ(vt::read_file("1A8O.letter"), old_letter);
    for (const std::string& name : entries())
        EXPECT_FALSE(name.find("XXXXXX") != std::string::npos || name.size() == 6) << name;

    // An error log that cannot be opened: the run goes on and says so, and
    // the summary line of an entry whose messages were lost says so too.
    // (The missing file and the coordinate that is no number give the log
    // something to write; 1A8O itself gives it nothing.)
    vt::fs::remove("validation.err");
    vt::fs::create_directory("validation.err");
    const size_t atom = pdb_.find("\nATOM ") + 1;
    vt::write_file(in_ + "nan.pdb", pdb_.substr(0, atom + 30) + "     nan" + pdb_.substr(atom + 38));
    vt::write_file(dir_ / "list", in_ + "missing.pdb " + in_ + "nan.pdb " + in_ + "1A8O.pdb\n");
    r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Can not write file validation.err!"), std::string::npos) << r.out;
    EXPECT_TRUE(vt::fs::exists("1A8O.letter"));
    const std::string summary = vt::read_file("VALIDATION.summary");
    EXPECT_NE(summary.find("\n             NAN          output(s) not written, "), std::string::npos) << summary;
    const size_t whole = summary.find("\n             1A8O ");
    ASSERT_NE(whole, std::string::npos) << summary;
    EXPECT_EQ(summary.substr(whole + 1, summary.find('\n', whole + 1) - whole).find("not written"), std::string::npos)
        << summary;

}

// Every output of a full run is written whole or not at all, and one that
// is lost ends the run with status 2 and shows in the summary line.
TEST_F(RunFaults, EveryOutputOfAFullRunIsWholeOrReported) {
    // A disk that fills up past 200 KiB: the work copy, the letter, the
    // page and the asymmetric unit fit; the plot document and the packing
    // world do not, and their earlier files stay as they were.
    vt::write_file("1A8O.ps", "an earlier plot\n");
    vt::write_file("1A8O-packing.wrl", "an earlier world\n");
    Run r = run_with_file_limit((dir_ / "stdout").string(), 200, {"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "Can not write file 1A8O-packing.wrl!\nCan not write file 1A8O.ps!\n");
    EXPECT_EQ(vt::read_file("1A8O.ps"), "an earlier plot\n");
    EXPECT_EQ(vt::read_file("1A8O-packing.wrl"), "an earlier world\n");
    // The page links the world that was made, not the one that was lost.
    const std::string page = vt::read_file("1A8O.html");
    EXPECT_NE(page.find("<a href = \"./1A8O-asym.wrl\">"), std::string::npos) << page;
    EXPECT_EQ(page.find("1A8O-packing.wrl"), std::string::npos) << page;
    EXPECT_EQ(vt::read_file("1A8O-asym.wrl").substr(0, 15), "#VRML V2.0 utf8");
    const std::set<std::string> written = {"1A8O-asym.wrl", "1A8O-packing.wrl", "1A8O.html",      "1A8O.letter",
                                           "1A8O.ps",       "SEQUENCE.DAT",     "validation.alignment",
                                           "validation.err"};
    EXPECT_EQ(entries(), written);  // no temporary left behind

    // Names taken by folders: each of these outputs is lost alone, the
    // others are written, and the entry's summary line says so.
    for (const std::string& name : entries()) vt::fs::remove_all(name);
    for (const char* taken : {"1A8O.html", "1A8O-asym.wrl", "SEQUENCE.DAT"}) vt::fs::create_directory(taken);
    vt::write_file(dir_ / "list", in_ + "1A8O.pdb\n");
    r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string()});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out,
              "Can not write file SEQUENCE.DAT!\nCan not write file 1A8O-asym.wrl!\n"
              "Can not write file 1A8O.html!\n");
    for (const char* made : {"1A8O.letter", "1A8O.ps", "1A8O-packing.wrl"})
        EXPECT_TRUE(vt::fs::is_regular_file(made)) << made;
    const std::string summary = vt::read_file("VALIDATION.summary");
    EXPECT_NE(summary.find("1A8O         output(s) not written, 1 bad bond angles(s), \n"), std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("OK"), std::string::npos) << summary;
}

TEST_F(RunFaults, AWorkingFolderThatTakesNoFilesEndsTheRunWithAFailure) {
    // A folder removed while it is the working folder takes no new files
    // (whoever runs the test, unlike one without write permission).
    vt::fs::create_directory(dir_ / "gone");
    vt::write_file(dir_ / "list", in_ + "1A8O.pdb " + in_ + "1A8O.cif\n");
    vt::fs::current_path(dir_ / "gone");
    vt::fs::remove(dir_ / "gone");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
    vt::fs::current_path(dir_ / "work");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Can not write a work copy of " + in_ + "1A8O.pdb!"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Can not write file VALIDATION.summary!"), std::string::npos) << r.out;
}

TEST_F(RunFaults, OnlyRegularFilesAreRead) {
    const std::string fifo = in_ + "pipe.pdb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    vt::write_file(dir_ / "list", "/dev/zero /dev/null " + fifo + " " + in_ + "1A8O.pdb\n");
    // A run that hangs on a device is cut off rather than holding the suite.
    Run r = run_behind((dir_ / "stdout").string(), {"timeout", "120"},
                       {"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Can not read file /dev/zero!\nCan not read file /dev/null!\nCan not read file " +
                         fifo + "!\n");
    EXPECT_NE(vt::read_file("VALIDATION.summary").find("1A8O         1 bad bond angles(s), \n"), std::string::npos);
}

TEST_F(RunFaults, CompressionBombsAreStoppedAndTheListGoesOn) {
    // 100 MiB of one coordinate line, some 300 times smaller under either
    // compressor: each stops past 64 MiB, since no structure file shrinks a
    // hundredfold.
    std::string block;
    while (block.size() < (1u << 20))
        block += "HETATM    1  O   HOH A   1       1.000   2.000   3.000  1.00 10.00           O\n";
    const std::string gz = in_ + "bomb.pdb.gz";
    gzFile out = gzopen(gz.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(gzwrite(out, block.data(), static_cast<unsigned>(block.size())),
                  static_cast<int>(block.size()));
    ASSERT_EQ(gzclose(out), Z_OK);

    const std::string plain = in_ + "bomb.txt";
    {
        FILE* f = std::fopen(plain.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    const std::string z = in_ + "bomb.pdb.Z";
    int packed = -1;
    run_csh_command({"compress", "-c", plain}, {z}, &packed);
    ASSERT_EQ(packed, 0);
    vt::fs::remove(plain);

    for (const std::string& bomb : {gz, z}) {
        SCOPED_TRACE(bomb);
        ASSERT_LT(vt::fs::file_size(bomb), 1u << 20);
        vt::write_file(dir_ / "list", bomb + " " + in_ + "1A8O.pdb\n");
        vt::fs::remove("VALIDATION.summary");
        Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "Can not decompress file " + bomb + ": it inflates too far!\n");
        EXPECT_NE(vt::read_file("VALIDATION.summary").find("1A8O         1 bad bond angles(s), \n"),
                  std::string::npos);
        for (const std::string& name : entries()) EXPECT_NE(name.size(), 6u) << name;
        // Alone, it is an input not validated.
        r = run({"-path", vt::kDataRoot, "-f", bomb, "-l"});
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_EQ(r.out, "Can not decompress file " + bomb + ": it inflates too far!\n");
    }
}

// A list run stopped by each signal while it works on an entry leaves no
// temporary: neither the work copy nor the mmCIF table file.
TEST_F(RunFaults, StoppedRunsLeaveNoTemporaries) {
    std::string list;
    for (int i = 0; i < 200; ++i) list += in_ + "1A8O.cif\n";
    vt::write_file(dir_ / "list", list);
    const std::string out = (dir_ / "stdout").string();
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        const pid_t pid =
            spawn_program({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "2", "-l"}, out);
        ASSERT_GT(pid, 0);
        // Waits until a work copy exists (a six-letter name), then stops it.
        bool seen = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!seen && std::chrono::steady_clock::now() < end) {
            for (const std::string& name : entries()) seen = seen || name.size() == 6;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(seen) << sig;
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
        for (const std::string& name : entries()) {
            EXPECT_NE(name.size(), 6u) << sig << ": left " << name;
            EXPECT_EQ(name.find("special_cif_"), std::string::npos) << name;
            EXPECT_EQ(name.find(".letter."), std::string::npos) << name;
        }
    }
}

// A run with -s stopped while the GIF converter works on a picture, by a
// signal to the program alone or to its process group (the converter's own
// group is another): the converter and the program it started end before
// the run does, and neither a temporary nor an unfinished output is left.
TEST_F(RunFaults, AStoppedRunLeavesNoConverterAtWorkAndNoHalfOutputs) {
    const vt::fs::path root = dir_ / "root";
    vt::fs::create_directories(root / "bin");
    vt::fs::create_directory_symlink(vt::fs::path(vt::kDataRoot) / "data", root / "data");
    const std::string converter = (root / "bin" / "ps2gif.pl").string();
    // It waits for a program of its own, which says the converter's pid once
    // both run.
    vt::write_file(converter,
                   "#!/usr/bin/perl\n"
                   "my $pid = fork() // die;\n"
                   "if ($pid == 0) {\n"
                   "    open(my $w, '>', $ENV{WATCH}) or die;\n"
                   "    print $w getppid(), \"\\n\";\n"
                   "    close $w;\n"
                   "    sleep 300;\n"
                   "    exit 0;\n"
                   "}\n"
                   "waitpid($pid, 0);\n");
    ASSERT_EQ(chmod(converter.c_str(), 0755), 0);
    const std::string out = (dir_ / "stdout").string();
    for (const bool group : {false, true}) {
        const int sig = group ? SIGINT : SIGTERM;
        SCOPED_TRACE(group ? "SIGINT to the group" : "SIGTERM to the program");
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        ChildWatch watch;
        ASSERT_TRUE(watch.Ok());
        const pid_t pid = spawn_watched({"-path", root.string(), "-f", in_ + "1A8O.pdb", "-s"}, watch, group, out);
        ASSERT_GT(pid, 0);
        const pid_t child = watch.WaitForPid();
        ASSERT_GT(child, 0) << vt::read_file(out);
        ASSERT_EQ(kill(group ? -pid : pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        const bool left = kill(child, 0) == 0;
        EXPECT_FALSE(left);
        EXPECT_TRUE(watch.WaitUntilAllGone());
        // The letter and the first picture were finished; the entry page and
        // "1A8O.ps" were not, and the converter made no image.
        const std::set<std::string> names = entries();
        EXPECT_TRUE(names.count("1A8O.letter") && names.count("1A8O-asym.ps"));
        for (const std::string& name : names) {
            EXPECT_NE(name.size(), 6u) << name;
            EXPECT_TRUE(name != "1A8O.html" && name != "1A8O.ps") << name;
            EXPECT_EQ(name.find(".gif"), std::string::npos) << name;
            // A temporary beside its output: "<name>.XXXXXX".
            EXPECT_EQ(name.find(".ps."), std::string::npos) << name;
            EXPECT_EQ(name.find(".html."), std::string::npos) << name;
        }
        if (left) kill(child, SIGKILL);
    }
}

// PROCHECK works on "<base>.PDB" and leaves work files beside it: a run
// stopped while the script works removes them all.
TEST_F(RunFaults, AStoppedProcheckLeavesNoWorkFiles) {
    const vt::fs::path root = dir_ / "root";
    vt::fs::create_directories(root / "procheck");
    for (const char* folder : {"data", "bin"})
        vt::fs::create_directory_symlink(vt::fs::path(vt::kDataRoot) / folder, root / folder);
    const std::string script = (root / "procheck" / "procheck1.scr").string();
    // Makes the work files, says its pid, and waits.
    vt::write_file(script,
                   "#!/usr/bin/perl\n"
                   "(my $base = $ARGV[0]) =~ s/\\.PDB$//;\n"
                   "for my $s (qw(lan nb new out pln rin sco sdh sum)) { open(my $f, '>', \"$base.$s\"); }\n"
                   "open(my $w, '>', $ENV{WATCH}) or die;\n"
                   "print $w \"$$\\n\";\n"
                   "close $w;\n"
                   "sleep 300;\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    ChildWatch watch;
    ASSERT_TRUE(watch.Ok());
    const std::string out = (dir_ / "stdout").string();
    const pid_t pid = spawn_watched({"-path", root.string(), "-f", in_ + "1A8O.pdb"}, watch, false, out);
    ASSERT_GT(pid, 0);
    const pid_t child = watch.WaitForPid();
    ASSERT_GT(child, 0) << vt::read_file(out);
    EXPECT_TRUE(vt::fs::exists("1A8O.PDB") && vt::fs::exists("1A8O.sum"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(watch.WaitUntilAllGone());
    for (const char* suffix : {"PDB", "lan", "nb", "new", "out", "pln", "rin", "sco", "sdh", "sum"})
        EXPECT_FALSE(vt::fs::exists(std::string("1A8O.") + suffix)) << suffix;
    EXPECT_TRUE(vt::fs::exists("1A8O.letter"));
}

TEST_F(RunFaults, AtomSiteWithoutCoordinatesOrNamesIsNotRead) {
    // One coordinate of the first atom row made text.
    const size_t first_atom = cif_.find("\nATOM ");
    ASSERT_NE(first_atom, std::string::npos);
    const size_t line_end = cif_.find('\n', first_atom + 1);
    std::string row = cif_.substr(first_atom, line_end - first_atom);
    const size_t dot = row.find('.', row.find(" MSE "));  // the first real number
    const size_t start = row.rfind(' ', dot) + 1;
    const size_t stop = row.find(' ', dot);
    std::string bad_number = cif_;
    bad_number.replace(first_atom + start, stop - start, "abc");
    const struct {
        const char* name;
        std::string text;
        const char* item;
    } cases[] = {
        {"nox.cif", replaced(cif_, "_atom_site.Cartn_x", "_atom_site.Cartn_q"), "Cartn_x"},
        {"noname.cif", replaced(cif_, "_atom_site.label_atom_id", "_atom_site.label_atom_q"),
         "label_atom_id"},
        {"abc.cif", bad_number, "Cartn_"},
    };
    for (const auto& c : cases) {
        for (const std::string& name : entries()) vt::fs::remove_all(name);
        vt::write_file(in_ + c.name, c.text);
        Run r = run({"-path", vt::kDataRoot, "-f", in_ + c.name, "-o", "2", "-l"});
        EXPECT_EQ(r.status, 3) << c.name;
        EXPECT_EQ(r.out, std::string(c.name) + ": the file could not be read; no reports are written.\n");
        EXPECT_FALSE(vt::fs::exists("1A8O.letter")) << c.name;
        const std::string log = vt::read_file("validation.err");
        EXPECT_NE(log.find(std::string(c.name) + ": atom_site"), std::string::npos) << log;
        EXPECT_NE(log.find(c.item), std::string::npos) << log;
    }
}

TEST_F(RunFaults, LettersCarryTheTitleAndTheIdentifierOfEitherForm) {
    // The mmCIF letter gets the title of _struct.title as the PDB letter
    // gets its TITLE records.
    Run r = run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.cif", "-o", "2", "-l"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string cif_letter = vt::read_file("1A8O.letter");
    EXPECT_NE(cif_letter.find("HIV CAPSID C-TERMINAL DOMAIN"), std::string::npos) << cif_letter;
    r = run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-l"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string pdb_letter = vt::read_file("1A8O.letter");
    const size_t title = pdb_letter.find("HIV CAPSID C-TERMINAL DOMAIN");
    ASSERT_NE(title, std::string::npos);
    const size_t line = pdb_letter.rfind('\n', title) + 1;
    const std::string title_line = pdb_letter.substr(line, pdb_letter.find('\n', title) - line);
    EXPECT_NE(cif_letter.find(title_line), std::string::npos) << title_line;

    // A PDB file without HEADER: the identifier its outputs are named by.
    std::string headless = pdb_;
    headless.erase(0, headless.find('\n') + 1);
    ASSERT_FALSE(headless.starts_with("HEADER"));
    vt::write_file(in_ + "headless.pdb", headless);
    r = run({"-path", vt::kDataRoot, "-f", in_ + "headless.pdb", "-l"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string letter_name;
    for (const std::string& name : entries()) {
        if (name.ends_with(".letter") && name != "1A8O.letter") letter_name = name;
    }
    ASSERT_FALSE(letter_name.empty());
    const std::string id = letter_name.substr(0, letter_name.size() - 7);
    const std::string letter = vt::read_file(letter_name);
    EXPECT_EQ(letter.find("entry ."), std::string::npos) << letter;
    EXPECT_NE(letter.find("entry " + id), std::string::npos) << letter;
    EXPECT_NE(pdb_letter.find("entry 1A8O"), std::string::npos) << pdb_letter;
}

}  // namespace

namespace {

// The text with each line that starts with `record` passed through `edit`
// (its 0-based count among those lines and the line).
std::string edit_lines(const std::string& text, const std::string& record,
                       const std::function<std::string(int, std::string)>& edit) {
    std::string out;
    int count = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind(record, 0) == 0) line = edit(count++, line);
        out += line + "\n";
        at = end + 1;
    }
    return out;
}

}  // namespace

// The whole road (plots, pictures, packing) on a real entry whose every
// seventh atom has a coordinate that is no finite number: those atoms are
// left out where they are read, each with a line, and nothing overflows.
// A cell angle of 180 degrees gives the placeholder cell with a line.
TEST_F(RunFaults, CoordinatesAndCellsThatAreNoNumbersAreRefusedWhereRead) {
    static const char* const kBad[] = {"     nan", "    1e30", "    -inf"};
    const std::string text = edit_lines(pdb_, "ATOM  ", [](int n, std::string line) {
        if (n % 7 == 3) line.replace(30 + 8 * (n % 3), 8, kBad[n / 7 % 3]);
        return line;
    });
    vt::write_file(in_ + "bad.pdb", text);
    Run r = run({"-path", vt::kDataRoot, "-f", in_ + "bad.pdb"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
    const std::string log = vt::read_file("validation.err");
    size_t refused = 0;
    for (size_t at = 0; (at = log.find("not a finite number of sensible size; not read.", at)) !=
                        std::string::npos;
         ++at)
        ++refused;
    EXPECT_GT(refused, 60u) << log;
    for (const char* value : {"\"nan\"", "\"1e30\"", "\"-inf\""})
        EXPECT_NE(log.find(value), std::string::npos) << value;
    EXPECT_NE(vt::read_file("BAD.letter").find("has the coordinate \"nan\""), std::string::npos);
    for (const char* output : {"BAD.ps", "BAD.html", "BAD-packing.wrl"})
        EXPECT_TRUE(vt::fs::exists(output)) << output;

    for (const std::string& name : entries()) vt::fs::remove_all(name);
    vt::write_file(in_ + "flat.pdb", edit_lines(pdb_, "CRYST1", [](int, std::string line) {
                       return line.replace(33, 7, " 180.00");
                   }));
    r = run({"-path", vt::kDataRoot, "-f", in_ + "flat.pdb", "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    const char kCell[] =
        "flat.pdb: the cell 41.980 41.980 88.920 180.00 90.00 90.00 is not a possible crystal cell";
    EXPECT_NE(vt::read_file("validation.err").find(kCell), std::string::npos)
        << vt::read_file("validation.err");
    EXPECT_NE(vt::read_file("FLAT.letter").find(kCell), std::string::npos);
}

// A real entry with a cell of 0.2 A edges: the contact search would compare
// every atom with thousands of copies of every other; it is refused at
// once, the log names the cell, and the letter's four contact sections say
// that they were not searched.
TEST_F(RunFaults, ACellTooSmallForAnyCrystalIsNamedAndNotSearched) {
    const std::string text = edit_lines(pdb_, "CRYST1", [](int, const std::string&) {
        return std::string(
            "CRYST1    0.200    0.200    0.200  90.00  90.00  90.00 P 1           1          ");
    });
    vt::write_file(in_ + "small.pdb", text);
    Run r = run({"-path", vt::kDataRoot, "-f", in_ + "small.pdb", "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string log = vt::read_file("validation.err");
    EXPECT_NE(log.find("small.pdb: close contacts were not searched: the unit cell "
                       "0.200 0.200 0.200 90.00 90.00 90.00 is too small for any crystal"),
              std::string::npos)
        << log;
    const std::string letter = vt::read_file("SMALL.letter");
    const std::string line = "Not searched: the unit cell (0.200 0.200 0.200 90.00 90.00 90.00)\n";
    size_t sections = 0;
    for (size_t at = 0; (at = letter.find(line, at)) != std::string::npos; ++at) ++sections;
    EXPECT_EQ(sections, 4u) << letter;
}
