// The structdump tool run as a separate process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputTestSupport.h"

namespace {

using input_test::TempDir;

// Holds the exit status and the captured output of one tool run; the status stays -1 unless the
// command sets it.
struct ToolRun {
    int status = -1;
    std::string out;  // standard output, with standard error after it when asked for
};

// Runs the tool under the data root with the given arguments and sends its output to the file out
// in the folder, which is then read back. With with_errors, standard error goes into the same
// file.
ToolRun structdump(const std::vector<std::string>& args, const TempDir& dir, bool with_errors = false) {
    std::vector<std::string> argv = {std::string(TOOLS_DIR) + "/structdump", "--root", DATAROOT_DIR};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolRun run;
    run_csh_command(argv, ChildOutput{dir.file("out"), with_errors}, &run.status);
    run.out = input_test::read_file(dir.file("out"));
    return run;
}

// The 1A8O entry is unpacked into a plain .pdb file and dumped with default options.
TEST(Structdump, DumpsWhatTheReaderMade) {
    TempDir dir;
    const std::string pdb =
        dir.write("1A8O.pdb", input_test::read_entry_text(std::string(input_test::kEntryDir) + "/1A8O.pdb.gz"));
    const ToolRun run = structdump({pdb}, dir);
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> lines = input_test::split_lines(run.out);
    // Lines are tab separated: the entry line comes first, then the model, then its chains.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "entry\t1A8O\t2\t1");
    EXPECT_EQ(lines[1].rfind("model\t1\t", 0), 0u);
    EXPECT_EQ(lines[2], "chain\t1\tA\tA\tATOMP\t70\t556");
    // Looks for an exact whole line anywhere in the dump.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("seqres\tA\t70"));
    EXPECT_TRUE(has("records\tCOMPND\t6"));
    EXPECT_TRUE(has("records\tSCALE\t3"));
}

TEST(Structdump, ZebFormsAndFailures) {
    TempDir dir;
    // A minimal ZEB file, one data block with one HEADER item, yields one HEADER record when read
    // with -o 1.
    const std::string zeb = dir.write("z.zeb", "data_ZEB1\n_ZEB_HEADER.Classification 'A B'\n");
    ToolRun run = structdump({"-o", "1", zeb}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("records\tHEADER\t1"), std::string::npos) << run.out;

    // An unreadable input ends with status 1 and a message on standard error, so with_errors is
    // set to capture it.
    run = structdump({dir.file("missing.pdb")}, dir, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("missing.pdb could not be read"), std::string::npos) << run.out;

    // An -o value of 7 ends with status 2, apart from the status 1 of an unreadable input.
    run = structdump({"-o", "7", zeb}, dir, true);
    EXPECT_EQ(run.status, 2);
}

}  // namespace

namespace {

// The tool reads the cleaned work copy the validation run reads: a .gz
// entry and an mmCIF file with CR LF line ends dump as their plain forms.
TEST(Structdump, CompressedAndCrlfInputsDumpAsTheirPlainForms) {
    TempDir dir;
    const std::string entries = std::string(input_test::kEntryDir) + "/";
    const std::string pdb = dir.write("1A8O.pdb", input_test::read_entry_text(entries + "1A8O.pdb.gz"));
    const std::string cif_text = input_test::read_entry_text(entries + "1A8O.cif.gz");
    const std::string cif = dir.write("1A8O.cif", cif_text);
    std::string crlf;
    // A carriage return goes before every line feed.
    for (char c : cif_text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::string cif_crlf = dir.write("crlf.cif", crlf);

    const ToolRun plain = structdump({pdb}, dir);
    ASSERT_EQ(plain.status, 0);
    // The .gz entry is passed to the tool directly and must dump exactly as the plain file does.
    const ToolRun gz = structdump({entries + "1A8O.pdb.gz"}, dir);
    EXPECT_EQ(gz.status, 0);
    EXPECT_EQ(gz.out, plain.out);

    // The mmCIF pair is read with -o 2, and the CR LF copy must give the same dump as the plain
    // file.
    const ToolRun cif_plain = structdump({"-o", "2", cif}, dir);
    ASSERT_EQ(cif_plain.status, 0);
    const ToolRun cif_cr = structdump({"-o", "2", cif_crlf}, dir);
    EXPECT_EQ(cif_cr.status, 0);
    EXPECT_EQ(cif_cr.out, cif_plain.out);
}

}  // namespace
