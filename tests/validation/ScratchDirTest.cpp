// The scratch folder of the validation fixtures: table tests call SetUp once
// per case, and no case's folder may outlive the test.
#include <gtest/gtest.h>

#include <string>

#include "ValidationTestSupport.h"

namespace {

namespace fs = std::filesystem;

class ScratchDirAgain : public vt::ScratchDir {};

TEST_F(ScratchDirAgain, EachSetUpGivesAFreshFolderAndRemovesTheOneBefore) {
    const fs::path started = old_;
    const fs::path first = dir_;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.string().rfind(test_temp_root() + "/validation-test-", 0), 0u) << first;
    EXPECT_EQ(fs::current_path(), first / "work");
    vt::write_file("left.txt", "x");

    SetUp();
    const fs::path second = dir_;
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(first)) << first;
    EXPECT_EQ(fs::current_path(), second / "work");
    EXPECT_TRUE(entries().empty());
    // TearDown goes back to where the test started, not into a case's folder.
    EXPECT_EQ(old_, started);

    // gtest's own TearDown after this one finds nothing left to do.
    TearDown();
    EXPECT_FALSE(fs::exists(second)) << second;
    EXPECT_EQ(fs::current_path(), started);
}

}  // namespace
