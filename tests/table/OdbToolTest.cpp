/*
 * Runs the odbtool program through the shell and checks its dump output, exit codes and error
 * messages. Odbtool collects standard output from the pipe and standard error from stderr.txt in
 * the test's directory, and returns the exit status or -1. One test writes two tables with
 * TblFileObj and reads the dump back, with and without cells. The other gives the tool a non-table
 * file, a missing file and a directory.
 */
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FileNavigatorTestSupport.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

using namespace tfile_test;

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

ToolRun Odbtool(const std::string& args) {
    ToolRun r;
    // popen captures only standard output, so standard error goes to a file that is read after the
    // child exits.
    const std::string cmd = std::string(ODBTOOL_PATH) + " " + args + " 2>stderr.txt";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    // The status stays -1 when popen fails or the child does not exit normally.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    auto bytes = ReadBytes("stderr.txt");
    r.err.assign(bytes.begin(), bytes.end());
    return r;
}

class OdbToolTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
};

}  // namespace

TEST_F(OdbToolTest, DumpListsTablesAndCells) {
    {
        TblFileObj f("dump.odb", 2);
        auto* t = new ISTable("cat");
        t->AddColumn("a");
        t->AddColumn("b");
        for (int r = 0; r < 3; ++r) {
            t->AddRow();
            t->UpdateCell(CifString(("v" + std::to_string(r)).c_str()), 0, r);
        }
        t->UpdateCell(CifString("x y"), 1, 2);
        t->MarkRowDeleted(1);
        f.WriteTable(t, "block1", "cat");
        f.WriteTable(new ISTable("empty"), "block2", "empty");
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    ToolRun plain = Odbtool("dump dump.odb");
    EXPECT_EQ(plain.status, 0) << plain.err;
    // Each table gives its block, its name and two counts. Row 1 is marked deleted and left out,
    // so cat shows 2 and 2: two columns and the two remaining rows.
    EXPECT_EQ(plain.out, "block1\tcat\t2\t2\nblock2\tempty\t0\t0\n");
    ToolRun cells = Odbtool("dump dump.odb --cells");
    EXPECT_EQ(cells.status, 0);
    // With --cells, each live row follows its table line with its cells separated by tabs. Row 0's
    // empty second cell leaves a trailing tab.
    EXPECT_EQ(cells.out, "block1\tcat\t2\t2\nv0\t\nv2\tx y\nblock2\tempty\t0\t0\n");
}

TEST_F(OdbToolTest, DumpRefusesFilesThatAreNotTableFiles) {
    // Three blocks' worth of 0xab bytes cannot pass the header check.
    WriteBytes("junk.odb", std::vector<unsigned char>(3 * 8192, 0xab));
    std::filesystem::create_directory("folder.odb");
    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case& c : {Case{"junk.odb", "odbtool dump: junk.odb is not a valid table file: File header size inconsistent\n"},
                          Case{"missing.odb", "odbtool dump: cannot open missing.odb: No such file or directory\n"},
                          Case{"folder.odb", "odbtool dump: cannot open folder.odb: Is a directory\n"}}) {
        ToolRun r = Odbtool(std::string("dump ") + c.name);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
    }
    // Running dump with no file name exits with status 2, apart from the status 1 used for bad
    // files.
    EXPECT_EQ(Odbtool("dump").status, 2);
}
