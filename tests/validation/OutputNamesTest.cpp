// The base name of an entry's outputs: names that would leave the working
// folder, hide the file or carry control bytes are replaced.
#include <gtest/gtest.h>

#include <string>

#include "validation/OutputNames.h"

namespace {

TEST(OutputNames, PlainNamesAreKeptOthersFallBackToTheInputName) {
    const std::string long_ok(200, 'a');
    const struct {
        std::string wanted, input, expected;
    } cases[] = {
        {"1ABC", "in/1abc.cif", "1ABC"},
        {"1abc_v2-final.x", "x.cif", "1abc_v2-final.x"},
        {long_ok, "x.cif", long_ok},
        {long_ok + "a", "x.cif", "x.cif"},
        {"../x", "/data/in/1abc.cif", "1abc.cif"},
        {"/abs/path/X", "1abc.cif", "1abc.cif"},
        {"a/b", "1abc.cif", "1abc.cif"},
        {".", "1abc.cif", "1abc.cif"},
        {"..", "1abc.cif", "1abc.cif"},
        {".hidden", "1abc.cif", "1abc.cif"},
        {"-rf", "1abc.cif", "1abc.cif"},
        {"", "1abc.cif", "1abc.cif"},
        {"a\nb", "1abc.cif", "1abc.cif"},
        {"a'b\"c", "1abc.cif", "1abc.cif"},
        {"a b", "1abc.cif", "1abc.cif"},
        {std::string("a\0b", 3), "1abc.cif", "1abc.cif"},
        {"\xc3\xa9t\xc3\xa9", "1abc.cif", "1abc.cif"},
        // The input's own name breaks the rule too: made plain.
        {"../x", "dir/my file;rm.cif", "my_file_rm.cif"},
        {"../x", ".hidden.pdb", "_hidden.pdb"},
        {"../x", "-x.pdb", "_x.pdb"},
        {"../x", std::string(250, 'b'), std::string(200, 'b')},
        {"../x", "dir/", "entry"},
    };
    for (const auto& c : cases) {
        const std::string got = SafeOutputBaseName(c.wanted, c.input);
        EXPECT_EQ(got, c.expected) << c.wanted << " / " << c.input;
        EXPECT_TRUE(IsSafeOutputBaseName(got)) << got;
    }
}

}  // namespace
