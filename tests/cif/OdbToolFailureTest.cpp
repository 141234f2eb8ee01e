// odbtool when things go wrong: outputs replace their file only when they
// are complete, every failure is said (with the file and the system's
// reason) and ends with a status other than 0.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "DicTestSupport.h"
#include "table/FileNavigator.h"
#include "table/TblFileObj.h"

namespace {

namespace fs = std::filesystem;

// After a kill, status stays -1 and signal holds the signal number; err is the whole standard
// error text.
struct ToolRun {
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;
    std::string err;
};

// Runs a command line through the shell, odbtool's path put for "odbtool".
ToolRun Shell(const std::string& line) {
    // Each "odbtool " that starts the line or follows a space or ';' becomes ODBTOOL_PATH.
    // Replacing 7 characters keeps the space, and the search resumes after the inserted path, so
    // the path itself is never searched again.
    std::string cmd = line;
    for (size_t at = cmd.find("odbtool "); at != std::string::npos; at = cmd.find("odbtool ", at + 1)) {
        if (at > 0 && cmd[at - 1] != ' ' && cmd[at - 1] != ';') continue;
        cmd.replace(at, 7, ODBTOOL_PATH);
        at += std::string(ODBTOOL_PATH).size();
    }
    // "exec 2>err.txt" sends the standard error of the whole line, the shell's own messages
    // included, to err.txt.
    const int status = std::system(("exec 2>err.txt; " + cmd).c_str());
    ToolRun r;
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    // For example SIGXFSZ when the file-size limit stops a writer.
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.err = DicReadFile("err.txt");
    return r;
}

// Names in the working folder, temporaries (hidden files) included.
std::vector<std::string> Entries() {
    std::vector<std::string> out;
    // directory_iterator leaves out "." and "..", so every name has at least one character.
    for (const auto& e : fs::directory_iterator(".")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool AnyTemporary() {
    for (const std::string& n : Entries())
        if (n[0] == '.') return true;
    return false;
}

// Makes a stored table unreadable: its column count becomes -1.
void DamageTable(const std::string& file, const char* block, const char* table) {
    // The inner scope closes the table file before FileNavigator opens it again.
    int objectId = -1;
    {
        TblFileObj f(file.c_str(), 1);
        ASSERT_EQ(f.OpenStatus(), 0);
        const int pos = f.FindTableByName(block, table);
        ASSERT_GE(pos, 0) << table;
        // The directory entry at the table's position gives the object whose words are changed.
        objectId = f.TableDirectory().GetData()[static_cast<uint32_t>(pos)].objectId;
    }
    FileNavigator nav;
    ASSERT_EQ(nav.OpenFile(file.c_str(), 3), 0);
    ASSERT_EQ(nav.ReadFileHeader(), 0);
    int moved = -1;
    // The word at objectId + 4 is overwritten; going by this helper's comment, it holds the column
    // count.
    ASSERT_EQ(nav.UpdateWord(-1, objectId + 4, moved), 0);
    ASSERT_EQ(nav.CloseFile(), 0);
}

class OdbToolFailures : public ::testing::Test {
protected:
    // Each test starts from old.odb, made from one item and a two-row loop, and keeps its bytes
    // for later comparison.
    void SetUp() override {
        DicWriteFile("clean.cif", "data_a\n_x.y 1\nloop_ _z.k _z.v 1 a 2 b\n");
        ASSERT_EQ(Shell("odbtool from-cif clean.cif old.odb").status, 0);
        old_ = DicReadFile("old.odb");
        ASSERT_FALSE(old_.empty());
    }
    // Untouched means byte-equal to the bytes kept in SetUp, with no temporary left behind.
    void ExpectOldUntouched(const char* what) {
        EXPECT_EQ(DicReadFile("old.odb"), old_) << what;
        EXPECT_FALSE(AnyTemporary()) << what;
    }

    DicTempDir dir;
    std::string old_;
    // Appended to from-dic and to-dic commands.
    const std::string ddl = " --ddl " + DicDataPath("mini_ddl.dic");
};

}  // namespace

TEST_F(OdbToolFailures, FailedWritersLeaveTheOldFile) {
    ToolRun r = Shell("odbtool from-dic missing.dic old.odb" + ddl);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: cannot read missing.dic: No such file or directory\n");
    ExpectOldUntouched("from-dic of a missing dictionary");

    // A text field opened with ';' is never closed, so parsing fails with status 1.
    DicWriteFile("cut.cif", "data_a\n_x.y 1\n_x.z\n;\nnever closed\n");
    r = Shell("odbtool from-cif cut.cif old.odb");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("odbtool: cut.cif has errors; old.odb is left as it was"), std::string::npos) << r.err;
    ExpectOldUntouched("from-cif of a truncated text");

    DicWriteFile("bad.dic", DicReadFile(DicDataPath("parse_error.dic")));
    r = Shell("odbtool from-dic bad.dic old.odb" + ddl);
    EXPECT_EQ(r.status, 1);
    ExpectOldUntouched("from-dic of a dictionary with a syntax error");
}

// A writer stopped half-way (here by the file-size limit) leaves the old file
// and no temporary, whether the signal ends it or, ignored, fails its write.
TEST_F(OdbToolFailures, WritersStoppedHalfWayLeaveTheOldFile) {
    // 4000 rows make the output larger than "ulimit -f 64" allows.
    std::string big = "data_big\nloop_ _r.a _r.b _r.c\n";
    for (int i = 0; i < 4000; ++i) big += std::to_string(i) + " value_" + std::to_string(i) + " 'some text'\n";
    DicWriteFile("big.cif", big);

    // exec puts odbtool in the shell's place, so the reported status is odbtool's own death by
    // SIGXFSZ.
    ToolRun r = Shell("ulimit -f 64; exec odbtool from-cif big.cif old.odb");
    EXPECT_EQ(r.signal, SIGXFSZ);
    ExpectOldUntouched("killed");

    // The ignored signal is inherited, so the write fails instead with "File too large" and
    // odbtool exits with 1.
    r = Shell("trap '' XFSZ; ulimit -f 64; odbtool from-cif big.cif old.odb");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "odbtool: cannot write old.odb: File too large\n");
    ExpectOldUntouched("write failed");

    // Without the limit the same conversion succeeds and still leaves no temporary.
    ASSERT_EQ(Shell("odbtool from-cif big.cif old.odb").status, 0);
    EXPECT_FALSE(AnyTemporary());
}

TEST_F(OdbToolFailures, FullDisksAndDevices) {
    if (!fs::exists("/dev/full")) GTEST_SKIP();
    // from-cif refuses a device target with status 2, and /dev/full is still a character device
    // afterwards.
    ToolRun r = Shell("odbtool from-cif clean.cif /dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: cannot write /dev/full: a table file cannot be a device or a pipe\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // to-cif writes into the device and fails with status 1; to-dic fails the same way but with
    // status 2.
    r = Shell("odbtool to-cif old.odb /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "odbtool: cannot write /dev/full: No space left on device\n");

    ASSERT_EQ(Shell("odbtool from-dic " + DicDataPath("check.dic") + " check.odb" + ddl).status, 0);
    r = Shell("odbtool to-dic check.odb /dev/full" + ddl);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: cannot write /dev/full: No space left on device\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // The check's log on a full disk, and where a folder takes its place.
    fs::create_symlink("/dev/full", "Diagnostics.log");
    // Diagnostics.log is a link to /dev/full, so writing the check's log fails.
    r = Shell("odbtool check check.odb " + DicDataPath("check_bad.cif"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: cannot write Diagnostics.log: No space left on device\n");
    fs::remove("Diagnostics.log");
    // A folder named Diagnostics.log cannot be opened as the log.
    fs::create_directory("Diagnostics.log");
    r = Shell("odbtool check check.odb " + DicDataPath("check_bad.cif"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: cannot write Diagnostics.log: Is a directory\n");
}

TEST_F(OdbToolFailures, DamagedTablesAndDictionaries) {
    // Table z of block a is stored as "_0_z", the name the message gives.
    DamageTable("old.odb", "a", "z");
    ToolRun r = Shell("odbtool to-cif old.odb out.cif");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "odbtool: old.odb is not a valid table file: table \"_0_z\": a stored table cannot be read back\n");
    // A failed to-cif creates no out.cif at all.
    EXPECT_FALSE(fs::exists("out.cif"));
    EXPECT_FALSE(AnyTemporary());

    ASSERT_EQ(Shell("odbtool from-dic " + DicDataPath("check.dic") + " check.odb" + ddl).status, 0);
    // With item_type damaged, both check and to-dic stop with status 2, where to-cif above gave 1.
    DamageTable("check.odb", "check.dic", "item_type");
    for (const std::string& command : {"check check.odb " + DicDataPath("check_ok.cif"), "to-dic check.odb out.dic" + ddl}) {
        r = Shell("odbtool " + command);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_EQ(r.err,
                  "odbtool: check.odb is not a valid table file: table \"_0_item_type\": a stored table cannot be "
                  "read back\n")
            << command;
    }
    EXPECT_FALSE(fs::exists("out.dic"));

    // A table file that holds no dictionary.
    r = Shell("odbtool check old.odb clean.cif");
    // old.odb still has its damaged table, which is reported first. A sound table file with no
    // definition tables gets the "not a dictionary" message.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: old.odb is not a valid table file: table \"_0_z\": a stored table cannot be read back\n");
    ASSERT_EQ(Shell("odbtool from-cif clean.cif plain.odb").status, 0);
    r = Shell("odbtool check plain.odb clean.cif");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "odbtool: plain.odb is not a dictionary: a definition table is missing (see Diagnostics.log)\n");
}

// Inputs that cannot be read are named with the system's reason.
TEST_F(OdbToolFailures, UnreadableInputsSayWhy) {
    // A folder used as input must fail with "Is a directory".
    fs::create_directory("folder");
    struct Case {
        std::string command;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"cif folder", 2, "odbtool: cannot read folder: Is a directory\n"},
        {"cif missing.cif", 2, "odbtool: cannot read missing.cif: No such file or directory\n"},
        {"from-cif folder x.odb", 2, "odbtool: cannot read folder: Is a directory\n"},
        {"to-cif missing.odb x.cif", 2, "odbtool: cannot open missing.odb: No such file or directory\n"},
        {"to-cif folder x.cif", 2, "odbtool: cannot open folder: Is a directory\n"},
        {"to-dic missing.odb x.dic" + ddl, 2, "odbtool: cannot open missing.odb: No such file or directory\n"},
        {"check missing.odb clean.cif", 2, "odbtool: cannot open missing.odb: No such file or directory\n"},
        {"check old.odb folder", 2, "odbtool: cannot read folder: Is a directory\n"},
        {"from-dic folder x.odb" + ddl, 2, "odbtool: cannot read folder: Is a directory\n"},
        {"from-dic " + DicDataPath("check.dic") + " x.odb --ddl folder", 2,
         "odbtool: cannot read folder: Is a directory\n"},
        {"dump clean.cif", 1, "odbtool dump: clean.cif is not a valid table file: File header inconsistency\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Shell("odbtool " + c.command);
        EXPECT_EQ(r.status, c.status) << c.command;
        EXPECT_EQ(r.err, c.message) << c.command;
    }
    // None of the failed runs that name x.odb creates it.
    EXPECT_FALSE(fs::exists("x.odb"));
    EXPECT_FALSE(AnyTemporary());
}
