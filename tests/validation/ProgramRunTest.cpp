// Whole runs of the program on real entries, one file and list mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidationTestSupport.h"

namespace {

class ProgramRun : public vt::ScratchDir {
protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        gz_ = vt::read_file(vt::kTestData + "/entries/1A8O.pdb.gz");
        const std::string plain = (dir_ / "1A8O.pdb").string();
        int status = -1;
        run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/1A8O.pdb.gz"}, {plain}, &status);
        ASSERT_EQ(status, 0);
        run_csh_command({"compress", "-c", "--", plain}, {(dir_ / "1A8O.pdb.Z").string()}, &status);
        ASSERT_EQ(status, 0);
        vt::fs::create_directory(dir_ / "in");
        vt::fs::copy_file(plain, dir_ / "in" / "1A8O.pdb");
        vt::write_file(dir_ / "in" / "1A8O.pdb.gz", gz_);
        vt::fs::copy_file(dir_ / "1A8O.pdb.Z", dir_ / "in" / "1A8O.pdb.Z");
        in_ = (dir_ / "in").string() + "/";
    }

    // After a run only the program's own outputs may stay.
    void expect_no_temporaries(const std::string& context) {
        for (const std::string& name : entries()) {
            EXPECT_TRUE(name == "validation.err" || name == "VALIDATION.summary" || name == "CifParser.log" ||
                        name.find('.') != std::string::npos)
                << context << ": left behind " << name;
        }
    }

    std::string gz_, in_;
};

TEST_F(ProgramRun, PlainAndCompressedForms) {
    for (const char* name : {"1A8O.pdb", "1A8O.pdb.gz", "1A8O.pdb.Z"}) {
        Run r = run({"-path", vt::kDataRoot, "-f", in_ + name, "-l"});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
        EXPECT_EQ(r.out.find("Can not"), std::string::npos) << r.out;
        expect_no_temporaries(name);
    }
    // The inputs are untouched.
    EXPECT_EQ(vt::read_file(in_ + "1A8O.pdb.gz"), gz_);
}

TEST_F(ProgramRun, HostileFileNamesAreValidatedLikeAnyOther) {
    const std::string names[] = {"a b.pdb.Z", "it's;touch pwned.pdb.Z", "-x.pdb.gz", "$(touch pwned).pdb",
                                 "\"q\".pdb.Z"};
    for (const std::string& name : names) {
        if (name.ends_with(".Z"))
            vt::fs::copy_file(in_ + "1A8O.pdb.Z", in_ + name);
        else if (name.ends_with(".gz"))
            vt::write_file(in_ + name, gz_);
        else
            vt::fs::copy_file(in_ + "1A8O.pdb", in_ + name);
        Run r = run({"-path", vt::kDataRoot, "-f", in_ + name, "-l"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out.find("Can not"), std::string::npos) << name << ": " << r.out;
        expect_no_temporaries(name);
    }
    // A name given relative to the working directory, with a leading dash.
    vt::write_file("-y.pdb.gz", gz_);
    Run r = run({"-path", vt::kDataRoot, "-f", "-y.pdb.gz", "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(vt::fs::exists("pwned"));
    EXPECT_FALSE(vt::fs::exists(dir_ / "in" / "pwned"));
}

TEST_F(ProgramRun, ListModeGoesOnPastBadEntries) {
    vt::write_file(in_ + "cut.pdb.gz", gz_.substr(0, gz_.size() / 2));
    vt::write_file(in_ + "text.pdb.gz", "HEADER    not compressed\n");
    vt::fs::create_directory(in_ + "folder.pdb");
    const std::string listed[] = {in_ + "1A8O.pdb", in_ + "missing.pdb", in_ + "cut.pdb.gz",
                                  in_ + "folder.pdb", in_ + "text.pdb.gz", in_ + "1A8O.pdb.gz",
                                  std::string(300, 'n'), in_ + "1A8O.pdb.Z"};
    std::string list;
    for (const std::string& name : listed) list += name + "\n \t";
    vt::write_file(dir_ / "list", list + "\n\n   ");

    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l", "-filename", "FIRST"});
    EXPECT_EQ(r.status, 0);
    const std::string expected = "File " + in_ + "missing.pdb did not exist.\n" +
                                 "Can not decompress file " + in_ + "cut.pdb.gz!\n" +
                                 "Can not read file " + in_ + "folder.pdb!\n" +
                                 "Can not decompress file " + in_ + "text.pdb.gz!\n" +
                                 "File name too long: " + std::string(300, 'n') + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.find("No file Name"), std::string::npos);
    const std::string summary = vt::read_file("VALIDATION.summary");
    EXPECT_EQ(summary.substr(0, 46), "  Annotator  Structure ID  Validation Message\n");
    const std::string log = vt::read_file("validation.err");
    EXPECT_NE(log.find("--> Can not decompress file " + in_ + "cut.pdb.gz!\n"), std::string::npos) << log;
    expect_no_temporaries("list");
}

TEST_F(ProgramRun, EmptyListGivesTheHeaderAlone) {
    vt::write_file(dir_ / "list", " \n\t\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(vt::read_file("VALIDATION.summary"), "  Annotator  Structure ID  Validation Message\n");
}

TEST_F(ProgramRun, UnknownFormatEndsTheListAtTheFirstExistingFile) {
    vt::write_file(dir_ / "list", "missing1 " + in_ + "1A8O.pdb " + in_ + "missing2\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, 28), "File missing1 did not exist.");
    EXPECT_NE(r.out.find("Usage: validation"), std::string::npos);
    EXPECT_EQ(r.out.find("missing2"), std::string::npos);
    expect_no_temporaries("unknown -o");
}

TEST_F(ProgramRun, SummaryThatCannotBeCreatedIsLoggedAndTheRunGoesOn) {
    vt::fs::create_directory("VALIDATION.summary");
    vt::write_file(dir_ / "list", in_ + "1A8O.pdb\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
    EXPECT_EQ(r.status, 0);
    const std::string log = vt::read_file("validation.err");
    EXPECT_NE(log.find("Can not create file VALIDATION.summary"), std::string::npos) << log;
}

}  // namespace
