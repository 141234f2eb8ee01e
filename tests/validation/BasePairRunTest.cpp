// Whole runs on biopython's 1LCD, whose 11-base-pair DNA duplex (strands B
// and C, current atom names) gets its pairs listed with -o 3 and its base
// morphology plotted in a full run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "ValidationTestSupport.h"

namespace {

class BasePairRun : public vt::ScratchDir {
  protected:
    std::string Entry() {
        const std::string input = (dir_ / "1LCD.pdb.gz").string();
        vt::fs::copy_file(vt::kTestData + "/entries/1LCD.pdb.gz", input, vt::fs::copy_options::overwrite_existing);
        return input;
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Eleven pair lines, B n with C 12 - n, then ten step lines, each half of a
// step line one strand.
TEST_F(BasePairRun, ListingOfTheDuplex) {
    const Run r = run({"-path", vt::kDataRoot, "-f", Entry(), "-o", "3"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 21u) << r.out;
    for (int i = 0; i < 11; ++i) {
        char chain1[8], name1[8], chain2[8], name2[8];
        int n1 = 0, n2 = 0;
        double p[6];
        ASSERT_EQ(std::sscanf(lines[static_cast<size_t>(i)].c_str(), "%7s %7s %d --- %7s %7s %d: %lf %lf %lf %lf %lf %lf",
                              chain1, name1, &n1, chain2, name2, &n2, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]),
                  12)
            << lines[static_cast<size_t>(i)];
        EXPECT_STREQ(chain1, "B");
        EXPECT_STREQ(chain2, "C");
        EXPECT_EQ(n1, i + 1);
        EXPECT_EQ(n2, 11 - i);
    }
    for (int i = 0; i < 10; ++i) {
        char c[4][8], n[4][8];
        int k[4];
        double p[6];
        ASSERT_EQ(std::sscanf(lines[static_cast<size_t>(11 + i)].c_str(),
                              "%7s %7s %d (%7s %7s %d) --- %7s %7s %d (%7s %7s %d): %lf %lf %lf %lf %lf %lf", c[0],
                              n[0], &k[0], c[1], n[1], &k[1], c[2], n[2], &k[2], c[3], n[3], &k[3], &p[0], &p[1],
                              &p[2], &p[3], &p[4], &p[5]),
                  18)
            << lines[static_cast<size_t>(11 + i)];
        EXPECT_EQ(k[0], i + 1);
        EXPECT_EQ(k[1], i + 2);
        EXPECT_EQ(k[2], 11 - i);
        EXPECT_EQ(k[3], 10 - i);
        EXPECT_GT(p[2], 2.5);   // rise
        EXPECT_LT(p[2], 4.5);
        EXPECT_GT(p[5], 15.0);  // twist
        EXPECT_LT(p[5], 50.0);
    }
}

// A full run puts the morphology page into the document (and with -s into
// "%s-mor.ps"); Ghostscript reads both.
TEST_F(BasePairRun, MorphologyPageOfAFullRun) {
    if (!gt::ghostscript_available()) GTEST_SKIP() << "no Ghostscript";
    for (bool separate : {false, true}) {
        std::vector<std::string> args = {"-path", vt::kDataRoot, "-f", Entry()};
        if (separate) args.push_back("-s");
        const Run r = run(args);
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string file = separate ? "1LCD-mor.ps" : "1LCD.ps";
        ASSERT_TRUE(vt::fs::exists(file)) << file;
        const std::string text = vt::read_file(file);
        EXPECT_NE(text.find("(Base Morphology Parameters)"), std::string::npos) << file;
        for (const char* name : {"(Buckle)", "(Propeller)", "(Opening)", "(Slide)", "(Rise)", "(Tilt)", "(Roll)",
                                 "(Twist)"})
            EXPECT_NE(text.find(name), std::string::npos) << file << " " << name;
        const auto gs = gt::ghostscript(file);
        EXPECT_TRUE(gs.Accepted()) << file << ": " << gs.output;
        if (const char* keep = std::getenv("VALIDATION_KEEP_PLOTS"))
            vt::fs::copy_file(file, vt::fs::path(keep) / file, vt::fs::copy_options::overwrite_existing);
        for (const std::string& name : entries()) vt::fs::remove_all(name);
    }
}

}  // namespace
