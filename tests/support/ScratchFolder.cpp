// Every test program runs in a fresh folder of its own, removed when it
// ends, so that files the code under test writes into the working directory
// (the CIF reader's "CifParser.log", reports, work copies) never land in the
// build tree or meet another test's.
#include <gtest/gtest.h>

#include <memory>

#include "ScopedWorkDir.h"

namespace {

class ScratchFolder : public ::testing::Environment {
public:
    void SetUp() override { folder_ = std::make_unique<ScopedWorkDir>("validation-test"); }
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<ScopedWorkDir> folder_;
};

[[maybe_unused]] ::testing::Environment* const scratch_folder =
    ::testing::AddGlobalTestEnvironment(new ScratchFolder);

}  // namespace
