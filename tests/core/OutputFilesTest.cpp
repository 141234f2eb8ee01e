// Whole-file outputs under a file-size limit: a write that is cut short is a
// lost output, never a shorter file under the output's name.
#include "core/OutputFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "../support/FileSizeLimit.h"
#include "CoreTestSupport.h"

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
        {
            std::FILE* f = std::fopen("X.letter", "w");
            ASSERT_NE(f, nullptr);
            std::fputs(earlier.c_str(), f);
            std::fclose(f);
        }
        EXPECT_EQ(commit_under_limit("X.letter", c.bytes, c.writes), c.fits ? 1 : 0);
        const std::string now = ReadWholeFile("X.letter");
        const std::string expected = c.fits ? std::string(c.bytes, 'x') : earlier;
        EXPECT_EQ(now.size(), expected.size());
        EXPECT_TRUE(now == expected);
        EXPECT_EQ(WorkDirEntries(), std::set<std::string>{"X.letter"});  // no temporary left
    }
}

}  // namespace
