// odbtool cif / from-cif / to-cif, run as a separate process.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CifTestSupport.h"

namespace {

// status stays -1 unless the child exits normally; out and err are read back from files.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Forks a child that redirects stdout and stderr to tool.out and tool.err and then runs
// ODBTOOL_PATH, with the path as argv[0]. The child exits with 127 if a file cannot be opened or
// the exec fails. The parent reads both files only after waitpid returns, so it sees the complete
// output; a child killed by a signal leaves status at -1.
ToolRun RunTool(const std::vector<std::string>& args) {
    ToolRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int out = open("tool.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("tool.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(ODBTOOL_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ODBTOOL_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = ReadTextFile("tool.out");
    run.err = ReadTextFile("tool.err");
    return run;
}

// Two blocks, a category with two single items, a two-row loop and a text field.
const char kClean[] =
    "data_one\n_cell.a 1\n_cell.b 'x y'\nloop_ _atom.id _atom.n\n1 N\n2 CA\ndata_two\n_t.v\n;\nline\n;\n";

TEST(CifTool, Cif) {
    ScopedTempDir dir;
    WriteTextFile("clean.cif", kClean);
    WriteTextFile("warn.cif", "data_a\n_x.y 1\n_x.y 2\n");
    WriteTextFile("error.cif", "data_a\n_x.y 1 2\n");

    ToolRun r = RunTool({"cif", "clean.cif"});
    EXPECT_EQ(r.status, 0);
    // One line per table: block, table, live rows, columns.
    EXPECT_EQ(r.out, "one\tcell\t1\t2\none\tatom\t2\t2\ntwo\tt\t1\t1\n");
    EXPECT_EQ(r.err, "");

    r = RunTool({"cif", "clean.cif", "--cells"});
    EXPECT_EQ(r.status, 0);
    // The text-field value begins with a newline, so its row prints as an empty line followed by
    // "line".
    EXPECT_EQ(r.out, "one\tcell\t1\t2\n1\tx y\none\tatom\t2\t2\n1\tN\n2\tCA\ntwo\tt\t1\t1\n\nline\n");

    r = RunTool({"cif", "warn.cif"});
    EXPECT_EQ(r.status, 0);
    // A duplicate item name is only a warning, and the status stays 0.
    EXPECT_EQ(r.err, "Warning - Duplicate item name _x.y at line 3\n");

    r = RunTool({"cif", "error.cif"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR - parse error at line 2\n");
    // A parse error gives status 1, but the table read before the error is still listed.
    EXPECT_EQ(r.out, "a\tx\t1\t1\n");

    r = RunTool({"cif", "absent.cif"});
    // An unreadable input and a missing argument both give status 2.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");

    EXPECT_EQ(RunTool({"cif"}).status, 2);
}

TEST(CifTool, FromCifAndToCif) {
    ScopedTempDir dir;
    WriteTextFile("clean.cif", kClean);
    // The cell listing of the CIF text is the reference for both directions of the round trip.
    const ToolRun listing = RunTool({"cif", "clean.cif", "--cells"});

    ToolRun r = RunTool({"from-cif", "clean.cif", "clean.odb"});
    EXPECT_EQ(r.status, 0);
    r = RunTool({"dump", "clean.odb", "--cells"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listing.out);

    r = RunTool({"to-cif", "clean.odb", "back.cif"});
    EXPECT_EQ(r.status, 0);
    r = RunTool({"cif", "back.cif", "--cells"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listing.out);

    r = RunTool({"from-cif", "absent.cif", "x.odb"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: cannot read absent.cif: No such file or directory\n");
    // A text with errors gives no table file.
    WriteTextFile("error.cif", "data_a\n_x.y 1 2\n");
    r = RunTool({"from-cif", "error.cif", "error.odb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR - parse error at line 2\nodbtool: error.cif has errors; error.odb is left as it was\n");
    // The table file is only created when the text parses without errors.
    EXPECT_FALSE(std::filesystem::exists("error.odb"));

    // A CIF text given where a table file is expected gives 2; an output path in a missing
    // directory gives 1.
    EXPECT_EQ(RunTool({"to-cif", "clean.cif", "x.cif"}).status, 2);
    EXPECT_EQ(RunTool({"to-cif", "clean.odb", "no_such_dir/x.cif"}).status, 1);
}

}  // namespace
