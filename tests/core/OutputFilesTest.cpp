// Whole-file outputs under a file-size limit: a write that is cut short is a
// lost output, never a shorter file under the output's name.
#include "core/OutputFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "../support/FileSizeLimit.h"
#include "CoreTestSupport.h"
#include "core/ShellCommand.h"

namespace {

constexpr rlim_t kLimit = 8192;

// Writes `bytes` bytes through WholeOutputFile in `writes` calls of fwrite,
// in a child whose files cannot grow past kLimit; the child ends with 1
// when Commit said the output was written, 0 when it said it was lost.
int commit_under_limit(const std::string& name, size_t bytes, size_t writes) {
    return with_file_size_limit(kLimit, [&] {
        WholeOutputFile out(name);
        FILE* stream = out.Open();
        if (stream == nullptr) return 2;
        const std::string text(bytes / writes, 'x');
        for (size_t i = 0; i < writes; ++i) std::fwrite(text.data(), 1, text.size(), stream);
        return out.Commit() ? 1 : 0;
    });
}

TEST(WholeOutputFile, AWriteCutShortByTheSizeLimitIsLostAndTheEarlierFileStays) {
    const struct {
        const char* what;
        size_t bytes;
        size_t writes;
        bool fits;
    } cases[] = {
        // One write larger than the stream's buffer goes to the file at once
        // and fails there: nothing is left in the buffer for the last flush
        // to fail on, only the stream's error mark tells.
        {"one 20,000-byte write", 20000, 1, false},
        {"many small writes", 20000, 500, false},
        {"one write that fits", 8000, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir("outputfiles");
        ASSERT_FALSE(dir.Path().empty());
        const std::string earlier = "an earlier letter\n";
        ASSERT_TRUE(WriteWholeFile("X.letter", earlier));
        EXPECT_EQ(commit_under_limit("X.letter", c.bytes, c.writes), c.fits ? 1 : 0);
        const std::string now = ReadWholeFile("X.letter");
        const std::string expected = c.fits ? std::string(c.bytes, 'x') : earlier;
        EXPECT_EQ(now.size(), expected.size());
        EXPECT_TRUE(now == expected);
        EXPECT_EQ(WorkDirEntries(), std::set<std::string>{"X.letter"});  // no temporary left
    }
}

// What can stand at the name of a file a run writes as it goes.
enum class Standing { kNothing, kEarlierFile, kLinkOut, kDanglingLink, kPipe, kPipeWithReader, kFolder };

void put(Standing standing, const std::string& name, const std::string& outside) {
    switch (standing) {
        case Standing::kNothing:
            break;
        case Standing::kEarlierFile:
            ASSERT_TRUE(WriteWholeFile(name, "earlier\n"));
            break;
        case Standing::kLinkOut:
            std::filesystem::create_symlink(outside, name);
            break;
        case Standing::kDanglingLink:
            std::filesystem::create_symlink(outside + ".none", name);
            break;
        case Standing::kPipe:
        case Standing::kPipeWithReader:
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
            break;
        case Standing::kFolder:
            std::filesystem::create_directory(name);
            break;
    }
}

// Writes `text` through the stream and closes it; false when that failed.
bool write_and_close(FILE* stream, const char* text) {
    const bool put = std::fputs(text, stream) >= 0;
    return std::fclose(stream) == 0 && put;
}

TEST(RunningOutputs, AFreshFileOrAnAppendedLogNeverWritesThroughItsName) {
    const struct {
        const char* what;
        Standing standing;
        const char* fresh;     // the file after create_fresh_stream and "new\n"; null: not made
        const char* appended;  // after open_own_file_for_append and "new\n"
    } cases[] = {
        {"nothing", Standing::kNothing, "new\n", "new\n"},
        {"an earlier file", Standing::kEarlierFile, "new\n", "earlier\nnew\n"},
        {"a link to a file outside", Standing::kLinkOut, "new\n", "new\n"},
        {"a link to nothing", Standing::kDanglingLink, "new\n", "new\n"},
        {"a pipe nobody reads", Standing::kPipe, "new\n", "new\n"},
        {"a pipe with a reader", Standing::kPipeWithReader, "new\n", "new\n"},
        {"a folder", Standing::kFolder, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir("runningoutputs");
        ASSERT_FALSE(dir.Path().empty());
        const std::string outside = dir.Path().string() + ".outside";
        ASSERT_TRUE(WriteWholeFile(outside, "kept\n"));
        for (const bool append : {false, true}) {
            SCOPED_TRACE(append ? "appended" : "fresh");
            const std::string name = append ? "run.log" : "run.summary";
            put(c.standing, name, outside);
            int reader = -1;
            if (c.standing == Standing::kPipeWithReader) {
                reader = open(name.c_str(), O_RDONLY | O_NONBLOCK);
                ASSERT_GE(reader, 0);
            }
            FILE* stream = append ? open_own_file_for_append(name) : create_fresh_stream(name);
            const char* expected = append ? c.appended : c.fresh;
            if (expected == nullptr) {
                EXPECT_EQ(stream, nullptr);
                EXPECT_EQ(errno, EISDIR);
                EXPECT_TRUE(std::filesystem::is_directory(name));
                continue;
            }
            ASSERT_NE(stream, nullptr);
            EXPECT_TRUE(write_and_close(stream, "new\n"));
            if (reader >= 0) {
                char byte = 0;
                EXPECT_LE(read(reader, &byte, 1), 0) << "the reader got what was written";
                close(reader);
            }
            // A pipe left at the name would hold the read below.
            ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
            EXPECT_EQ(ReadWholeFile(name), expected);
        }
        EXPECT_EQ(ReadWholeFile(outside), "kept\n");
        EXPECT_FALSE(std::filesystem::exists(outside + ".none"));
        std::set<std::string> made = {"run.summary", "run.log"};
        EXPECT_EQ(WorkDirEntries(), made);  // no temporary left beside them
        std::filesystem::remove(outside);
    }
}

// A child's list of the files it holds open: device and inode, one a line.
const char kListOpenFiles[] =
    "import os\n"
    "for fd in os.listdir('/proc/self/fd'):\n"
    "    try:\n"
    "        st = os.stat(int(fd))\n"
    "    except OSError:\n"
    "        continue\n"
    "    print('%d:%d' % (st.st_dev, st.st_ino))\n";

std::set<std::string> listed_ids(const std::string& listing) {
    std::set<std::string> ids;
    std::istringstream in(ReadWholeFile(listing));
    for (std::string line; std::getline(in, line);) ids.insert(line);
    return ids;
}

std::string id_of(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The log's descriptor does not pass to the programs the run starts, however
// the log came to be opened.
TEST(RunningOutputs, TheLogIsNotPassedToChildPrograms) {
    const struct {
        const char* what;
        Standing standing;
    } cases[] = {
        {"appended to an earlier file", Standing::kEarlierFile},
        {"created", Standing::kNothing},
        {"made in place of a link", Standing::kDanglingLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir("runningoutputs");
        ASSERT_FALSE(dir.Path().empty());
        put(c.standing, "run.log", dir.Path().string() + ".outside");
        FILE* log = open_own_file_for_append("run.log");
        ASSERT_NE(log, nullptr);
        struct stat st {};
        ASSERT_EQ(fstat(fileno(log), &st), 0);
        int status = -1;
        run_csh_command({"/usr/bin/python3", "-c", kListOpenFiles}, ChildOutput{"open.txt"}, &status);
        std::fclose(log);
        EXPECT_EQ(status, 0);
        const std::set<std::string> open = listed_ids("open.txt");
        struct stat listing {};
        ASSERT_EQ(stat("open.txt", &listing), 0);
        EXPECT_TRUE(open.count(id_of(listing)));  // the child's standard output is listed
        EXPECT_FALSE(open.count(id_of(st))) << "the child holds the log open";
    }
}

// A second run appends to the log the first one made; its mode is what a
// file made by open(2) under the umask would get.
TEST(RunningOutputs, AppendedLogsAccumulateWithTheUsualMode) {
    ScopedWorkDir dir("runningoutputs");
    ASSERT_FALSE(dir.Path().empty());
    const mode_t old_mask = umask(027);
    ASSERT_TRUE(write_and_close(open_own_file_for_append("run.log"), "first\n"));
    ASSERT_TRUE(write_and_close(open_own_file_for_append("run.log"), "second\n"));
    ASSERT_TRUE(write_and_close(create_fresh_stream("run.summary"), "x\n"));
    umask(old_mask);
    EXPECT_EQ(ReadWholeFile("run.log"), "first\nsecond\n");
    struct stat st {};
    ASSERT_EQ(stat("run.log", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(stat("run.summary", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
