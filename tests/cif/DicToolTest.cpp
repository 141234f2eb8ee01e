// odbtool from-dic, to-dic and check.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "DicTestSupport.h"

namespace {

int Odbtool(const std::string& args) {
    const std::string cmd = std::string(ODBTOOL_PATH) + " " + args + " 2>stderr.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DicTool, FromDicExitCodes) {
    DicTempDir dir;
    const std::string ddl = " --ddl " + DicDataPath("mini_ddl.dic");
    struct Case {
        std::string dic;
        int status;
    };
    for (const Case& c : {Case{DicDataPath("frames.dic"), 0}, Case{DicDataPath("parse_error.dic"), 1},
                          Case{"missing.dic", 2}}) {
        EXPECT_EQ(Odbtool("from-dic " + c.dic + " out.odb" + ddl), c.status) << c.dic;
    }
    EXPECT_EQ(Odbtool("from-dic " + DicDataPath("frames.dic") + " out.odb --ddl missing.dic"), 2);
}

TEST(DicTool, FromDicToDicAndCheck) {
    DicTempDir dir;
    const std::string ddl = " --ddl " + DicDataPath("mini_ddl.dic");
    ASSERT_EQ(Odbtool("from-dic " + DicDataPath("check.dic") + " check.odb" + ddl), 0);
    EXPECT_EQ(DicReadFile("stderr.txt"), "");

    // The table file gives the same text as the parsed dictionary.
    ASSERT_EQ(Odbtool("to-dic check.odb back.dic" + ddl), 0);
    auto ddlObj = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicParsed p = DicParse(DicDataPath("check.dic"), ddlObj.get());
    p.file->WriteDictionaryFile("direct.dic", ddlObj.get(), p.contents.get());
    EXPECT_EQ(DicReadFile("back.dic"), DicReadFile("direct.dic"));

    EXPECT_EQ(Odbtool("check check.odb " + DicDataPath("check_bad.cif")), 0);
    EXPECT_EQ(DicReadFile("Diagnostics.log"), DicReadFile(DicDataPath("check_bad.golden")));
    EXPECT_EQ(Odbtool("check missing.odb " + DicDataPath("check_bad.cif")), 2);
    EXPECT_EQ(Odbtool("check check.odb missing.cif"), 2);
}

// Written and read again, a dictionary comes back with the same tables:
// check.dic lists an item in its parent's frame as well as in its own.
TEST(DicTool, RoundTripsKeepTheTables) {
    DicTempDir dir;
    const std::string ddl = " --ddl " + DicDataPath("mini_ddl.dic");
    ASSERT_EQ(Odbtool("from-dic " + DicDataPath("check.dic") + " c0.odb" + ddl), 0);
    for (int round = 1; round <= 2; ++round) {
        const std::string before = "c" + std::to_string(round - 1), after = "c" + std::to_string(round);
        ASSERT_EQ(Odbtool("to-dic " + before + ".odb " + after + ".dic" + ddl), 0);
        ASSERT_EQ(Odbtool("from-dic " + after + ".dic " + after + ".odb" + ddl), 0);
        for (const std::string& f : {before, after}) {
            ASSERT_EQ(Odbtool("dump " + f + ".odb >" + f + ".rows"), 0);
            ASSERT_EQ(Odbtool("dump --cells " + f + ".odb >" + f + ".cells"), 0);
        }
        // Rows per table; after the first round (absent values all read
        // back alike) every cell.
        EXPECT_EQ(DicReadFile(after + ".rows"), DicReadFile(before + ".rows")) << round;
        EXPECT_NE(DicReadFile(after + ".rows").find("check.dic\titem\t12\t3"), std::string::npos);
        if (round == 2) {
            EXPECT_EQ(DicReadFile(after + ".cells"), DicReadFile(before + ".cells"));
        }
    }
}

}  // namespace
