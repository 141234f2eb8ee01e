// Whole runs that write the entry page of the bundled entries: the page of
// 1A8O as its records give it, "SEQUENCE.DAT", and tidy's verdict on every
// page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidationTestSupport.h"

namespace {

class EntryPageRun : public vt::ScratchDir {
  protected:
    std::string unpack(const std::string& name) {
        const std::string plain = (dir_ / name).string();
        int status = -1;
        run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/" + name + ".gz"}, {plain},
                        &status);
        EXPECT_EQ(status, 0) << name;
        return plain;
    }

    // tidy's messages; empty when it found nothing. Its errors fail the test.
    std::string tidy(const std::string& page) {
        int status = -1;
        const std::string report = (dir_ / "tidy.txt").string();
        run_csh_command({"tidy", "-q", "-e", page}, ChildOutput{report, true}, &status);
        const std::string text = vt::read_file(report);
        EXPECT_LT(status, 2) << page << "\n" << text;
        EXPECT_EQ(text.find("Error:"), std::string::npos) << page << "\n" << text;
        return text;
    }
};

TEST_F(EntryPageRun, PdbEntry1A8O) {
    Run r = run({"-path", vt::kDataRoot, "-f", unpack("1A8O.pdb")});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string html = vt::read_file("1A8O.html");
    // From the entry's own records: HEADER / CRYST1 / JRNL / SEQRES.
    for (const char* part : {
             "<title> VORN Tessary Entry for Structure 1a8o </title>",
             "<h1> VORN ID: 1A8O </h1>",
             "<h2> Sequence in asymmetric unit </h2>\n<ul>\n<li>  Chain A: (MSE)DIRQGPKEPFRDYVDRF",
             "<h2> Citation </h2>\nT.R. GAMBLE, S. YOO, F.F. VAJDOS",
             "STRUCTURE OF THE CARBOXYL-TERMINAL DIMERIZATION DOMAIN OF THE HIV-1 CAPSID PROTEIN.<br>",
             "<i>SCIENCE,</i>\n<b>278</b>, p. 849, 1997.",
             "<h2> Space group </h2>\n\nP4<SUB>3</SUB>2<SUB>1</SUB>2\n",
             "     A =   41.98      B =   41.98      C =   88.92 (&Aring;ngstroms)",
             " alpha =   90.00   beta =   90.00  gamma =   90.00 (degrees)",
             "<h2> Refinement </h2>\n\nThe R value is ",
             " in the resolution range 25.00 to 1.70 &Aring;",
         }) {
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    }
    // One chain; MSE is no three-letter amino-acid name of the code table.
    EXPECT_EQ(vt::read_file("SEQUENCE.DAT"),
              "A DIRQGPKEPFRDYVDRFYKTLRAEQASQEVKNWTETLLVQNANPDCKTILKALGPGATLEETACQG\n");
    tidy("1A8O.html");
}

TEST_F(EntryPageRun, PagesOfTheBundledEntriesPassTidy) {
    struct Input {
        const char* file;
        const char* format;
        const char* page;
    };
    for (const Input& input : {Input{"1A8O.cif", "2", "1A8O.html"}, Input{"1LCD.pdb", "0", "1LCD.html"},
                               Input{"2BEG.pdb", "0", "2BEG.html"}, Input{"2XHE.pdb", "0", "2XHE.html"}}) {
        Run r = run({"-path", vt::kDataRoot, "-f", unpack(input.file), "-o", input.format});
        ASSERT_EQ(r.status, 0) << input.file << "\n" << r.out;
        ASSERT_TRUE(vt::fs::exists(input.page)) << input.file;
        tidy(input.page);
    }
    // 2BEG is an NMR entry: no crystal sections.
    const std::string nmr = vt::read_file("2BEG.html");
    EXPECT_NE(nmr.find("<h2> Sequence </h2>"), std::string::npos);
    EXPECT_EQ(nmr.find("Space group"), std::string::npos);
    EXPECT_EQ(nmr.find("<h2> Refinement </h2>"), std::string::npos);
}

}  // namespace
