/*
 * Checks that ReplacementFile stages writes in a temporary and swaps it in only on Commit. Create
 * makes the temporary and leaves the target alone. Commit renames it over the target and keeps the
 * old mode. Discard, or destruction without Commit, removes it. Each test runs in a scoped work
 * folder, and Entries counts what is in it, so a stray temporary shows up as an extra entry.
 */
#include "core/ReplacementFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "CoreTestSupport.h"

namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
    static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
    static int Entries() { return static_cast<int>(WorkDirEntries().size()); }
    // Masking with 07777 keeps the permission and set-id/sticky bits and drops the file-type bits;
    // if stat fails, the zeroed struct gives 0.
    static mode_t Mode(const std::string& name) {
        struct stat st {};
        stat(name.c_str(), &st);
        return st.st_mode & 07777;
    }

    ScopedWorkDir dir_{"replace"};
};

}  // namespace

TEST_F(ReplacementFileTest, CommitReplacesAndKeepsTheMode) {
    Write("out.txt", "old");
    chmod("out.txt", 0640);
    ReplacementFile f;
    ASSERT_EQ(f.Create("out.txt", 0600), 0);
    EXPECT_NE(f.Path(), "out.txt");
    EXPECT_EQ(ReadWholeFile("out.txt"), "old");
    Write(f.Path(), "new");
    ASSERT_EQ(f.Commit(), 0);
    EXPECT_EQ(ReadWholeFile("out.txt"), "new");
    EXPECT_EQ(Mode("out.txt"), 0640u);
    // One entry means the temporary was renamed onto the target, with no copy left behind.
    EXPECT_EQ(Entries(), 1);
}

TEST_F(ReplacementFileTest, DiscardedOrAbandonedLeavesTheOldFileAndNoTemporary) {
    Write("out.txt", "old");
    {
        ReplacementFile f;
        ASSERT_EQ(f.Create("out.txt", 0600), 0);
        Write(f.Path(), "half");
        f.Discard();
        EXPECT_EQ(Entries(), 1);
    }
    {
        ReplacementFile f;
        ASSERT_EQ(f.Create("out.txt", 0600), 0);
        Write(f.Path(), "half");
    }
    EXPECT_EQ(ReadWholeFile("out.txt"), "old");
    EXPECT_EQ(Entries(), 1);
}

TEST_F(ReplacementFileTest, NewFilesTakeTheModeLessTheUmask) {
    const mode_t mask = umask(022);
    ReplacementFile f;
    ASSERT_EQ(f.Create("fresh.txt", 0666), 0);
    ASSERT_EQ(f.Commit(), 0);
    // The old umask is restored before checking: 0666 less 022 gives 0644.
    umask(mask);
    EXPECT_EQ(Mode("fresh.txt"), 0644u);
}

TEST_F(ReplacementFileTest, ALinkKeepsPointingAtTheNewFile) {
    fs::create_directory("real");
    Write("real/data.txt", "old");
    fs::create_symlink("real/data.txt", "link.txt");
    ReplacementFile f;
    ASSERT_EQ(f.Create("link.txt", 0600), 0);
    // The temporary must sit in the link's target folder, so the rename replaces the real file and
    // the link survives.
    EXPECT_EQ(f.Path().find(dir_.Path().string() + "/real/"), 0u) << f.Path();
    Write(f.Path(), "new");
    ASSERT_EQ(f.Commit(), 0);
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(ReadWholeFile("link.txt"), "new");
}

TEST_F(ReplacementFileTest, FailuresSayWhy) {
    ReplacementFile f;
    EXPECT_EQ(f.Create("no/such/dir/out.txt", 0600), ENOENT);
    EXPECT_EQ(f.Path(), "");
    EXPECT_EQ(f.Commit(), EINVAL);
    // The target's place is taken by a folder: the rename fails and the
    // temporary goes.
    fs::create_directory("taken");
    fs::create_directory("taken/inside");
    ASSERT_EQ(f.Create("taken", 0600), 0);
    // A file cannot be renamed over a non-empty directory.
    EXPECT_NE(f.Commit(), 0);
    EXPECT_TRUE(fs::is_directory("taken"));
    EXPECT_EQ(Entries(), 1);
}
