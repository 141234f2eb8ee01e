// Whole runs of the program on real entries, one file and list mode.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "validation/Letter.h"

namespace {

class ProgramRun : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        vt::fs::create_directory(dir_ / "in");
        in_ = (dir_ / "in").string() + "/";
        gz_ = vt::read_file(vt::kTestData + "/entries/1A8O.pdb.gz");
        install("1A8O.pdb");
        install("1A8O.cif");
    }

    // A bundled entry under in/ as it is, gzipped, and compressed (.Z).
    void install(const std::string& name) {
        const std::string gz = vt::kTestData + "/entries/" + name + ".gz";
        const std::string plain = in_ + name;
        int status = -1;
        run_csh_command({"gzip", "-dc", "--", gz}, {plain}, &status);
        ASSERT_EQ(status, 0);
        run_csh_command({"compress", "-c", "--", plain}, {plain + ".Z"}, &status);
        ASSERT_EQ(status, 0);
        vt::fs::copy_file(gz, plain + ".gz");
    }

    // After a run only the program's own outputs may stay: the run's logs
    // and reports, and the letters named in `letters`; anything else (a
    // work copy, a table temporary, a stray letter) is left behind.
    void expect_only_outputs(const std::string& context, const std::set<std::string>& letters) {
        static const std::set<std::string> kRunFiles = {
            "in",           "list",       "validation.err", "VALIDATION.summary", "validation.alignment",
            "CifParser.log", "Diagnostics.log"};
        for (const std::string& name : entries()) {
            EXPECT_TRUE(kRunFiles.count(name) || letters.count(name)) << context << ": left behind " << name;
        }
    }

    std::string gz_, in_;
};

TEST_F(ProgramRun, PlainAndCompressedForms) {
    const struct {
        const char* name;
        const char* format;
        const char* title;  // of the letter's record placeholders
    } inputs[] = {
        {"1A8O.pdb", "0", "HIV CAPSID C-TERMINAL DOMAIN"},
        {"1A8O.pdb.gz", "0", "HIV CAPSID"},
        {"1A8O.pdb.Z", "0", "HIV CAPSID"},
        {"1A8O.cif", "2", "1A8O"},
        {"1A8O.cif.gz", "2", "1A8O"},
        {"1A8O.cif.Z", "2", "1A8O"},
    };
    for (const auto& input : inputs) {
        for (const char* output : {"1A8O.letter", "validation.alignment", "validation.err"}) {
            vt::fs::remove(output);
        }
        const time_t before = std::time(nullptr);
        Run r = run({"-path", vt::kDataRoot, "-f", in_ + input.name, "-o", input.format, "-l"});
        EXPECT_EQ(r.status, 0) << input.name << "\n" << r.out;
        EXPECT_EQ(r.out, "") << input.name;
        const std::string letter = vt::read_file("1A8O.letter");
        EXPECT_NE(letter.find("Dear Depositor,"), std::string::npos) << input.name;
        EXPECT_NE(letter.find(input.title), std::string::npos) << input.name;
        const bool dated = letter.find(letter_date_text(before)) != std::string::npos ||
                           letter.find(letter_date_text(std::time(nullptr))) != std::string::npos;
        EXPECT_TRUE(dated) << letter;
        EXPECT_EQ(letter.find("$$@"), std::string::npos) << input.name;
        EXPECT_TRUE(vt::fs::exists("validation.alignment")) << input.name;
        EXPECT_TRUE(vt::fs::exists("validation.err")) << input.name;
        expect_only_outputs(input.name, {"1A8O.letter"});
    }
    // The inputs are untouched; -l writes no entry page.
    EXPECT_EQ(vt::read_file(in_ + "1A8O.pdb.gz"), gz_);
    EXPECT_FALSE(vt::fs::exists("1A8O.html"));
}

// What the letter of biopython's 1A8O.cif reports: one angle outlier, the
// checks of the local categories a public file lacks, range bounds of the
// dictionary, no PubMed ID in its citation.
const std::string k1A8OCifFindings =
    "1 bad bond angles(s), DBREF error, zeb_database_proc category, mmCIF dictionary compliance, "
    "missing PubMed ID, ";

TEST_F(ProgramRun, MmcifListWithAnnotatorAndUnreadableEntries) {
    // The annotator of the entry's status category heads its line.
    std::string cif = vt::read_file(in_ + "1A8O.cif");
    vt::write_file(
        in_ + "annotated.cif",
        cif + "#\n_zeb_database_status.entry_id 1A8O\n_zeb_database_status.vorn_annotator JD\n");
    vt::write_file(in_ + "notcif.cif", "this is not a CIF file\n");
    vt::write_file(in_ + "empty.cif", "");
    vt::write_file(dir_ / "list", in_ + "notcif.cif " + in_ + "annotated.cif " + in_ +
                                      "empty.cif " + in_ + "1A8O.cif.gz\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "2", "-l"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "notcif.cif: the file could not be read; no reports are written.\n"
              "empty.cif: the file could not be read; no reports are written.\n");
    EXPECT_EQ(vt::read_file("VALIDATION.summary"),
              "  Annotator  Structure ID  Validation Message\n"
              "JD           1A8O         " + k1A8OCifFindings + "\n" + std::string(11, ' ') + "  1A8O         " +
                  k1A8OCifFindings + "\n");
    const std::string log = vt::read_file("validation.err");
    EXPECT_NE(log.find("notcif.cif"), std::string::npos) << log;
    expect_only_outputs("mmCIF list", {"1A8O.letter"});
}

TEST_F(ProgramRun, MissingResiduesShowInTheAlignmentReport) {
    // 2XHE's backbone with its whole header: REMARK 465 lists the residues
    // that chain B lacks.
    Run r =
        run({"-path", vt::kDataRoot, "-f", vt::kTestData + "/entries/2XHE_backbone.pdb.gz", "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string report = vt::read_file("validation.alignment");
    const std::string chain_b = vt::read_file(vt::kTestData + "/2XHE_B.alignment");
    const size_t at = report.find("\n   PDB Chain_ID: B\n");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_EQ(report.substr(at, chain_b.size()), chain_b);
    EXPECT_NE(
        report.find("   SEQRES: PRO ALA GLU ALA SER ASP ALA ALA GLY GLY ALA GLU ALA GLN ILE \n"
                    "   COORDS: ... ... ... ... ... ... ... ... ... ... ... ... ... ... ... \n"),
        std::string::npos);
    // The letter's sequence section carries the same report.
    EXPECT_NE(vt::read_file("2XHE_BACKBONE.letter").find(chain_b), std::string::npos);
}

TEST_F(ProgramRun, ZebInputGetsItsLetterButNoSummaryLine) {
    ASSERT_TRUE(vt::filter_library_loaded());
    // 1A8O in the ZEB text form and in the CIF form, as our writer makes them.
    {
        ValidationEntry entry(record_token_count, jrnl_token_count);
        entry.SetName("1A8O.pdb");
        entry.SetInputFile((in_ + "1A8O.pdb").c_str());
        ASSERT_EQ(entry.ReadTextFile(2, 0), 1);
        for (auto [name, format] : {std::pair{"zeb.txt", 1}, std::pair{"zeb.cif", 6}}) {
            entry.SetOutputFile((in_ + name).c_str());
            ASSERT_EQ(entry.WriteFile(format, 0, 0, 0, 0), 0) << name;
        }
    }
    vt::write_file(dir_ / "list", in_ + "zeb.txt " + in_ + "zeb.cif\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "1", "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(vt::read_file("VALIDATION.summary"),
              "  Annotator  Structure ID  Validation Message\n");
    // One form has an identifier to name its letter after; the other has
    // none, and its letter takes the input file's own name.
    EXPECT_TRUE(vt::fs::exists("ZEB.letter"));
    EXPECT_TRUE(vt::fs::exists("zeb.cif.letter"));
    EXPECT_TRUE(vt::fs::exists("validation.alignment"));
    expect_only_outputs("ZEB", {"ZEB.letter", "zeb.cif.letter"});
}

TEST_F(ProgramRun, BasePairListingOfAProteinPrintsNothing) {
    Run r = run({"-path", vt::kDataRoot, "-f", in_ + "1A8O.pdb", "-o", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(vt::fs::exists("validation.alignment"));
    EXPECT_FALSE(vt::fs::exists("1A8O.letter"));
    expect_only_outputs("-o 3", {});
}

TEST_F(ProgramRun, HostileFileNamesAreValidatedLikeAnyOther) {
    // Each input with the name its outputs get: the file's own name without
    // its compression ending, every byte outside letters, digits, ".", "_"
    // and "-" (and a leading "-") made "_".
    const std::pair<std::string, std::string> names[] = {{"a b.pdb.Z", "a_b.pdb"},
                                                         {"it's;touch pwned.pdb.Z", "it_s_touch_pwned.pdb"},
                                                         {"-x.pdb.gz", "_x.pdb"},
                                                         {"$(touch pwned).pdb", "__touch_pwned_.pdb"},
                                                         {"\"q\".pdb.Z", "_q_.pdb"}};
    for (const auto& [name, base] : names) {
        if (name.ends_with(".Z"))
            vt::fs::copy_file(in_ + "1A8O.pdb.Z", in_ + name);
        else if (name.ends_with(".gz"))
            vt::write_file(in_ + name, gz_);
        else
            vt::fs::copy_file(in_ + "1A8O.pdb", in_ + name);
        Run r = run({"-path", vt::kDataRoot, "-f", in_ + name, "-l"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out.find("Can not"), std::string::npos) << name << ": " << r.out;
        EXPECT_TRUE(vt::fs::exists(base + ".letter")) << name;
        expect_only_outputs(name, {base + ".letter"});
        vt::fs::remove(base + ".letter");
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
    // A plain entry cut in the middle of its coordinates is read as far as
    // it goes.
    const std::string plain = vt::read_file(in_ + "1A8O.pdb");
    vt::write_file(in_ + "half.pdb", plain.substr(0, plain.find("ATOM    300 ")));
    vt::fs::create_directory(in_ + "folder.pdb");
    const std::string listed[] = {in_ + "1A8O.pdb",      in_ + "missing.pdb", in_ + "cut.pdb.gz",
                                  in_ + "folder.pdb",    in_ + "text.pdb.gz", in_ + "1A8O.pdb.gz",
                                  std::string(300, 'n'), in_ + "half.pdb",    in_ + "1A8O.pdb.Z"};
    std::string list;
    for (const std::string& name : listed) list += name + "\n \t";
    vt::write_file(dir_ / "list", list + "\n\n   ");

    Run r = run(
        {"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l", "-filename", "FIRST"});
    EXPECT_EQ(r.status, 0);
    const std::string expected = "File " + in_ + "missing.pdb did not exist.\n" +
                                 "Can not decompress file " + in_ + "cut.pdb.gz!\n" +
                                 "Can not read file " + in_ + "folder.pdb!\n" +
                                 "Can not decompress file " + in_ + "text.pdb.gz!\n" +
                                 "File name too long: " + std::string(60, 'n') + "...\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.find("No file Name"), std::string::npos);
    // One line per entry read, in list order; -filename names the first
    // entry's outputs only.
    const std::string summary = vt::read_file("VALIDATION.summary");
    const std::string none(11, ' ');
    EXPECT_EQ(summary, "  Annotator  Structure ID  Validation Message\n" + none +
                           "  1A8O         1 bad bond angles(s), \n" + none + "  1A8O         1 bad bond angles(s), \n" +
                           none + "  HALF         1 bad bond angles(s), \n" + none +
                           "  1A8O         1 bad bond angles(s), \n");
    EXPECT_TRUE(vt::fs::exists("FIRST.letter"));
    EXPECT_TRUE(vt::fs::exists("1A8O.letter"));
    EXPECT_TRUE(vt::fs::exists("HALF.letter"));
    // Each entry left out is named in the error log as on standard output.
    const std::string log = vt::read_file("validation.err");
    for (size_t at = 0, end; (end = expected.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_NE(log.find("--> " + expected.substr(at, end + 1 - at)), std::string::npos)
            << expected.substr(at, end - at) << "\n" << log;
    expect_only_outputs("list", {"FIRST.letter", "1A8O.letter", "HALF.letter"});
}

TEST_F(ProgramRun, EmptyListGivesTheHeaderAlone) {
    vt::write_file(dir_ / "list", " \n\t\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(vt::read_file("VALIDATION.summary"),
              "  Annotator  Structure ID  Validation Message\n");
}

// An unknown -o value makes the command line unusable: a list run ends
// before its first name, with nothing written.
TEST_F(ProgramRun, UnknownFormatEndsAListRunBeforeItsFirstName) {
    vt::write_file(dir_ / "list", "missing1 " + in_ + "1A8O.pdb " + in_ + "missing2\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-o", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with("Usage: validation")) << r.out;
    EXPECT_EQ(r.out.find("missing"), std::string::npos);
    EXPECT_TRUE(entries().empty());
}

TEST_F(ProgramRun, SummaryThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
    vt::fs::create_directory("VALIDATION.summary");
    vt::write_file(dir_ / "list", in_ + "1A8O.pdb\n");
    Run r = run({"-path", vt::kDataRoot, "-list", (dir_ / "list").string(), "-l"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Can not write file VALIDATION.summary!\n");
    EXPECT_TRUE(vt::fs::exists("1A8O.letter"));
    const std::string log = vt::read_file("validation.err");
    EXPECT_NE(log.find("Can not create file VALIDATION.summary"), std::string::npos) << log;
}

}  // namespace
