// The conformation wheel and the torsion standards: the file reader and its
// faults, the installed standards checked against 1LCD's measured torsions
// (gemmi), and the wheel pages through Ghostscript, also when the standards
// file is missing or broken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "core/ErrorLog.h"
#include "graphics/ConformationWheel.h"
#include "graphics/TorsionStandards.h"
#include "refdata/DataRoot.h"

namespace {

// The position of a name here is its sector number: chi is 6, alpha 0, zeta 5 and delta 3, as
// AssignSectors returns them further down.
const char* const kSectorNames[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "chi"};

std::string one_standard(const std::string& name, const std::string& torsions, int count) {
    // count is the number of torsion lines that follow the name line, and the other fields are
    // fixed values the reader accepts.
    return name + " 1 " + std::to_string(count) + " 0 0 0\n" + torsions;
}

std::string standards_file(int count, const std::string& body) {
    // The header line, a description, comment and blank lines, then the standard count, in the
    // layout ReadsItsLayout checks.
    return "# comment\nZEB torsion file v1\n\n# between\nsome description\n# before the count\n" +
           std::to_string(count) + "\n" + body;
}

struct ReadResult {
    bool ok;
    std::vector<TorsionStandard> standards;
    std::string message;
};

ReadResult read_text(const std::string& text) {
    TempDir dir("torsions");
    const std::string path = dir.write("torsions", text);
    ReadResult r;
    // A fresh temporary directory per call keeps one case's file from being read by the next.
    r.ok = ReadTorsionStandardsFile(path, r.standards, r.message);
    // The path inside the message is the temporary one.
    const size_t at = r.message.find(path);
    // Only the first occurrence is replaced, which is enough for the one-path messages expected
    // here.
    if (at != std::string::npos) r.message.replace(at, path.size(), "PATH");
    return r;
}

TEST(TorsionStandardsFile, ReadsItsLayout) {
    // The note keeps everything after the four numbers, its leading blank and line end included,
    // and a torsion with no note gets just "\n". B-DNA shows a name alone on its line, with its
    // header and real fields on the following lines and blanks before a torsion name.
    const std::string text = standards_file(
        2, one_standard("A-DNA", "alpha 260 330 293 17 A family\nchi 180 220 199 9\n", 2) +
               "B-DNA\n2 1\n3.4 36 10\n  beta 135 210 176 14 B\n");
    const ReadResult r = read_text(text);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.standards.size(), 2u);
    EXPECT_EQ(r.standards[0].name, "A-DNA");
    ASSERT_EQ(r.standards[0].torsions.size(), 2u);
    EXPECT_EQ(r.standards[0].torsions[0].name, "alpha");
    EXPECT_DOUBLE_EQ(r.standards[0].torsions[0].low, 260);
    EXPECT_DOUBLE_EQ(r.standards[0].torsions[0].high, 330);
    EXPECT_DOUBLE_EQ(r.standards[0].torsions[0].mean, 293);
    EXPECT_DOUBLE_EQ(r.standards[0].torsions[0].spread, 17);
    EXPECT_EQ(r.standards[0].torsions[0].note, " A family\n");
    EXPECT_EQ(r.standards[0].torsions[1].note, "\n");
    EXPECT_EQ(r.standards[1].header, 2);
    EXPECT_DOUBLE_EQ(r.standards[1].reals[1], 36);
    EXPECT_EQ(r.standards[1].torsions[0].name, "beta");

    // Lines and names of any length.
    const std::string note(300, 'x');
    const std::string long_name(40, 'S');
    const ReadResult wide = read_text(standards_file(
        1, one_standard(long_name, "zeta 1 2 1.5 1 " + note + "\n", 1) + "# " + note + "\n"));
    ASSERT_TRUE(wide.ok) << wide.message;
    EXPECT_EQ(wide.standards[0].name, long_name);
    EXPECT_EQ(wide.standards[0].torsions[0].note, " " + note + "\n");
}

TEST(TorsionStandardsFile, FaultsGiveTheirMessages) {
    std::string many;
    // Each standard here is one torsion line of 14 characters, so deep.substr(0, 29 * 14) keeps
    // exactly 29 lines.
    for (int i = 0; i < 39; ++i) many += one_standard("S" + std::to_string(i), "chi 1 2 1.5 1\n", 1);
    std::string deep;
    for (int i = 0; i < 30; ++i) deep += "chi 1 2 1.5 1\n";
    const struct {
        const char* what;
        std::string text;
        bool ok;
        const char* message;
    } cases[] = {
        {"no header", "# only\nZEB torsions\n1\n", false,
         "warning: standard torsion file PATH corrupted.\n"},
        {"only the description", "ZEB torsion file\ndescription\n# end\n", false,
         "Error: standard torsion file PATH empty.\n"},
        {"empty", "", false, "warning: standard torsion file PATH corrupted.\n"},
        {"39 standards", standards_file(39, many), true, ""},
        {"40 standards", standards_file(40, many), false, "Torsion file too big.\n"},
        {"too deep", standards_file(1, one_standard("D", deep, 30)), false,
         "Torsion standards file too deep.\n"},
        {"29 deep", standards_file(1, one_standard("D", deep.substr(0, 29 * 14), 29)), true, ""},
        {"standard missing", standards_file(2, one_standard("A", "chi 1 2 3 4\n", 1)), false,
         "standard torsions file PATH corrupted.\n"},
        {"last line without line end", standards_file(1, one_standard("A", "chi 1 2 3 4", 1)), false,
         "error: standard torsions file PATH corrupted.\n"},
        {"torsion cut short", standards_file(1, one_standard("A", "chi 1 2\n", 1)), false,
         "error: standard torsions file PATH corrupted.\n"},
        {"count 0", standards_file(0, ""), true, ""},
        {"count not a number", standards_file(0, "").replace(
                                   standards_file(0, "").find("\n0\n"), 3, "\nx\n"),
         false, "warning: standard torsion file PATH corrupted.\n"},
    };
    for (const auto& c : cases) {
        const ReadResult r = read_text(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        if (!r.ok) {
            // A failed read leaves no partial standards behind.
            EXPECT_TRUE(r.standards.empty()) << c.what;
        }
    }
    std::vector<TorsionStandard> standards;
    std::string message;
    EXPECT_FALSE(ReadTorsionStandardsFile("/nonexistent/torsions", standards, message));
    EXPECT_EQ(message, "warning: standard torsion file /nonexistent/torsions not found.\n");
    // A line of blanks, or one whose first non-blank character is '#', is a comment. A '#' later
    // in the line is not.
    EXPECT_TRUE(is_comment_line("  \t"));
    EXPECT_TRUE(is_comment_line("  # x"));
    EXPECT_FALSE(is_comment_line(" x #"));
}

bool clockwise_in(double v, double low, double high) {
    return low <= high ? (v >= low && v <= high) : (v >= low || v <= high);
}

// The installed standards: A-, B- and Z-DNA over the seven sector names,
// and 1LCD's B-DNA torsions as gemmi measures them in the B-DNA ranges.
TEST(TorsionStandardsFile, InstalledStandardsHoldMeasuredBDna) {
    std::vector<TorsionStandard> standards;
    std::string message;
    ASSERT_TRUE(ReadTorsionStandardsFile(std::string(DATAROOT_DIR) + "/data/ascii/torsions",
                                         standards, message))
        << message;
    ASSERT_EQ(standards.size(), 3u);
    EXPECT_EQ(standards[0].name, "A-DNA");
    EXPECT_EQ(standards[1].name, "B-DNA");
    EXPECT_EQ(standards[2].name, "Z-DNA");
    for (const TorsionStandard& s : standards) {
        // Every standard must carry all seven sector names, or the wheel would have rings without
        // ranges.
        for (const std::string name : kSectorNames) {
            bool found = false;
            for (const StandardTorsion& t : s.torsions) found = found || t.name == name;
            EXPECT_TRUE(found) << s.name << " " << name;
        }
        for (const StandardTorsion& t : s.torsions) {
            // Each mean must lie inside its own range, wrapped ranges included, and every spread
            // must be positive.
            EXPECT_TRUE(clockwise_in(t.mean, t.low, t.high)) << s.name << " " << t.name;
            EXPECT_GT(t.spread, 0);
        }
    }

    ValidationEntry entry(0, 0);
    ASSERT_TRUE(gt::load_1lcd_geometry(entry));
    int total = 0;
    std::vector<int> inside(3, 0);
    for (const auto& value : entry.four_atom_values) {
        std::string name = value->label;
        // Labels are lower-cased because standard names are matched case-sensitively against the
        // lower-case sector names.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ++total;
        for (size_t s = 0; s < 3; ++s) {
            bool in = false;
            for (const StandardTorsion& t : standards[s].torsions)
                in = in || (t.name == name && clockwise_in(value->value, t.low, t.high));
            // A value counts for a standard when some torsion of the same name there has a range
            // containing it.
            inside[s] += in;
        }
    }
    ASSERT_GT(total, 400);
    // Over four fifths of more than 400 measured torsions must fall in B-DNA ranges, and B-DNA
    // must beat both A and Z.
    EXPECT_GT(inside[1], total * 4 / 5) << inside[1] << " of " << total;
    EXPECT_GT(inside[1], inside[0]);
    EXPECT_GT(inside[1], inside[2]);
}

TEST(ConformationWheel, CompassAngles) {
    const struct {
        double torsion, arc;
    } cases[] = {{0, 90}, {360, 90}, {90, 0}, {180, 270}, {270, 180}, {300, 150}, {-30, 120}};
    // The arc is 90 minus the torsion, wrapped into 0..360: 180 gives -90, which is 270, 300 gives
    // 150, and -30 gives 120.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(compass_angle(c.torsion), c.arc) << c.torsion;
}

// A data root of its own for the lookups of one test, with the error log
// in it.
class WheelRoot : public ::testing::Test {
  protected:
    // The cached standards are reset after data_root moves, so this test reads its own file rather
    // than one remembered from an earlier test.
    void SetUp() override {
        saved_ = data_root;
        data_root = dir_.path();
        std::filesystem::create_directories(dir_.file("data/ascii"));
        ResetTorsionStandards();
        open_error_log("validation", dir_.file("validation.err").c_str());
    }
    void TearDown() override {
        // Teardown undoes SetUp in reverse order and resets the cache again so no standard
        // outlives the test.
        close_error_log();
        data_root = saved_;
        ResetTorsionStandards();
    }
    // The file goes at data/ascii/torsions under the temporary root, the path the readers build
    // from data_root.
    void Install(const std::string& text) { dir_.write("data/ascii/torsions", text); }
    void InstallReal() {
        Install(gt::read_file(std::string(DATAROOT_DIR) + "/data/ascii/torsions"));
    }
    std::string Log() {
        // The log is closed so its text is on disk before reading, then reopened for the rest of
        // the test.
        close_error_log();
        const std::string text = gt::read_file(dir_.file("validation.err"));
        open_error_log("validation", dir_.file("validation.err").c_str());
        return text;
    }

    TempDir dir_{"wheel"};
    std::string saved_;
};

std::string wheel_page(ValidationEntry& entry, int mode, const std::string& id = "1LCD") {
    return gt::document_text([&](PSPlot& plot) {
        DrawConformationWheel(plot, id, mode,
                              entry.name_indexes[ValidationEntry::kFourAtomLabels],
                              [&](int slot) { return entry.four_atom_values.at(static_cast<size_t>(slot))->value; });
    });
}

TEST_F(WheelRoot, ThreeWheelsOverTheStandards) {
    InstallReal();
    ValidationEntry entry(0, 0);
    ASSERT_TRUE(gt::load_1lcd_geometry(entry));
    // Mode 1 draws one wheel per standard, three in all.
    const std::string text = wheel_page(entry, 1);
    // Boxes 217 points wide: fs 8.68, R 82.46, ring width 10.3075.
    EXPECT_NE(text.find("304.50 652.50 82.46 0.00 360.00 arc\nstroke"), std::string::npos);
    // The second ring lies one ring width inside the outer one: 82.46 - 10.3075 is about 72.15.
    EXPECT_NE(text.find("304.50 652.50 72.15 0.00 360.00 arc\nstroke"), std::string::npos);
    EXPECT_NE(text.find("/Symbol findfont    8.68000"), std::string::npos);
    EXPECT_NE(text.find("(\\141) dup"), std::string::npos);
    EXPECT_NE(text.find("(Torsion Wheel for Structure 1LCD Overlayed Over Standard Ranges.)"),
              std::string::npos);
    EXPECT_NE(text.find("(\\(a\\) A-DNA, \\(b\\) B-DNA, \\(c\\) Z-DNA.)"), std::string::npos);
    // The expected ranges of every torsion line of the three standards.
    EXPECT_EQ(gt::count_of(text, "0.41 0.93 1.00 RS"), 7 + 9 + 14);
    EXPECT_EQ(gt::count_of(text, "0.75 0.75 0.75 RS"), 7 + 9 + 14);
    // One stroke per measured value in each wheel, on top of the rings.
    const int strokes = gt::count_of(text, " L\n");
    // At least one stroke per measured value in each of the three wheels. Other lines also end in
    // " L", hence GE.
    EXPECT_GE(strokes, 3 * static_cast<int>(entry.four_atom_values.size()));
    EXPECT_EQ(Log().find("not found"), std::string::npos);
    if (gt::ghostscript_available()) {
        const auto r = gt::ghostscript_text(text);
        EXPECT_TRUE(r.Accepted()) << r.output;
    }
}

TEST_F(WheelRoot, OneWheelWithoutStandard) {
    ValidationEntry entry(0, 0);
    entry.AddFourAtomValue("A", "DA", 1, "", "ALPHA", "", 300, 1, nullptr, nullptr, nullptr,
                           nullptr);
    // Mode 2 draws a single wheel without standards, so no grey bands appear and no file is
    // needed.
    const std::string text = wheel_page(entry, 2);
    EXPECT_NE(text.find("(Conformation Wheel) dup"), std::string::npos);
    gt::keep_document("wheel-alone.ps", text);
    EXPECT_EQ(text.find("0.75 0.75 0.75 RS"), std::string::npos);
    // A measured alpha of 300 degrees at ten o'clock on the outermost ring.
    const size_t at = text.rfind(" L\n", text.find("/Symbol findfont", text.find("%%Page: 1 1")));
    const size_t start = text.rfind('\n', at - 1) + 1;
    double x0, y0, x1, y1;
    ASSERT_EQ(std::sscanf(text.c_str() + start, "%lf %lf %lf %lf L", &x0, &y0, &x1, &y1), 4);
    const double cx = 306, cy = 370;  // the box 116..496 x 180..560
    // compass_angle(300) is 90 - 300 + 360 = 150, which atan2 measures counter-clockwise from the
    // x axis.
    EXPECT_NEAR(std::atan2(y0 - cy, x0 - cx) * 180 / kPi, 150, 0.1);
    EXPECT_NEAR(std::hypot(x0 - cx, y0 - cy), 190 - 3 * 15.2, 0.01);
    // The stroke runs inward from the ring's outer radius to seven eighths of it.
    EXPECT_NEAR(std::hypot(x1 - cx, y1 - cy), (190 - 3 * 15.2) * 7 / 8, 0.01);
    EXPECT_EQ(Log().find("torsion"), std::string::npos);  // no standard asked for
}

TEST_F(WheelRoot, MissingFileIsLoggedOnceAndTheWheelsDrawnWithoutStandards) {
    ValidationEntry entry(0, 0);
    ASSERT_TRUE(gt::load_1lcd_geometry(entry));
    const std::string text = wheel_page(entry, 1);
    // The second page goes unchecked. It only shows that the failed read is remembered rather than
    // retried and logged again.
    wheel_page(entry, 1);  // a second entry of the run
    const std::string log = Log();
    EXPECT_EQ(gt::count_of(log, "warning: standard torsion file " + dir_.file("data/ascii/torsions") +
                                    " not found."),
              1)
        << log;
    // A missing standard is logged once per name for the run, not once per page.
    EXPECT_EQ(gt::count_of(log, "standard A-DNA not found in library."), 1) << log;
    EXPECT_EQ(gt::count_of(log, "standard Z-DNA not found in library."), 1) << log;
    EXPECT_EQ(text.find("0.41 0.93 1.00 RS"), std::string::npos);
    EXPECT_EQ(gt::count_of(text, "82.46 0.00 360.00 arc\nstroke"), 3);  // three wheels still
    if (gt::ghostscript_available()) {
        EXPECT_TRUE(gt::ghostscript_text(text).Accepted());
    }
}

TEST_F(WheelRoot, BrokenFilesAreLoggedAndTheRunGoesOn) {
    const struct {
        const char* what;
        std::string text;
        const char* logged;
    } cases[] = {
        {"bad header", "ZEB torsions\n", "corrupted."},
        {"capital torsion name",
         standards_file(1, one_standard("A-DNA", "ALPHA 260 330 293 17\n", 1)),
         "error: torsion ALPHA not found in library."},
        {"too big", standards_file(40, ""), "Torsion file too big."},
    };
    for (const auto& c : cases) {
        // Without the reset, the first case's standards or failure would be remembered and the new
        // file never read.
        ResetTorsionStandards();
        Install(c.text);
        ValidationEntry entry(0, 0);
        ASSERT_TRUE(gt::load_1lcd_geometry(entry));
        const std::string text = wheel_page(entry, 1);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.what;
        EXPECT_EQ(gt::count_of(text, "82.46 0.00 360.00 arc\nstroke"), 3) << c.what;
    }
}

// Each torsion takes the ring of its name in the sector table (alpha the
// outermost, chi the innermost), whatever order the wheel was filled in.
TEST_F(WheelRoot, TorsionsTakeTheSectorsOfTheirNames) {
    TorsionStandard standard;
    auto add = [&standard](const char* name) {
        StandardTorsion torsion;
        torsion.name = name;
        standard.torsions.push_back(torsion);
    };
    // Names arrive out of sector order, with alpha twice, and each still maps to its own sector in
    // both orders.
    for (const char* name : {"chi", "alpha", "zeta", "alpha", "delta"}) add(name);
    ValidationEntry entry(0, 0);
    TblIndexObj& names = entry.name_indexes[ValidationEntry::kFourAtomLabels];
    std::vector<ConformationWheel> wheels;
    for (const int order : {1, 2}) {
        wheels.push_back(
            BuildConformationWheel("1LCD", order, 1, "", names, [](int) { return 0.0; }));
        EXPECT_EQ(wheels.back().AssignSectors(standard), (std::vector<int>{6, 0, 5, 0, 3}))
            << order;
    }
    EXPECT_EQ(Log().find("torsion"), std::string::npos);

    add("Beta");  // names are case-sensitive
    // One unknown name empties the result for the whole standard and logs an error.
    EXPECT_TRUE(wheels[1].AssignSectors(standard).empty());
    EXPECT_NE(Log().find("error: torsion Beta not found in library."), std::string::npos);
}

TEST_F(WheelRoot, StandardsReadFromTheDataRoot) {
    // With no file, the read fails and every lookup returns nullptr.
    EXPECT_FALSE(ReadTorsionStandards());
    EXPECT_NE(Log().find("warning: standard torsion file " + dir_.file("data/ascii/torsions") +
                         " not found."),
              std::string::npos);
    EXPECT_EQ(FindTorsionStandard("B-DNA"), nullptr);

    InstallReal();
    // The reset is needed after installing, because the earlier failure would otherwise still
    // stand.
    ResetTorsionStandards();
    EXPECT_TRUE(ReadTorsionStandards());
    for (const char* name : {"A-DNA", "B-DNA", "Z-DNA"}) {
        EXPECT_NE(FindTorsionStandard(name), nullptr) << name;
    }
}

TEST_F(WheelRoot, MeanOfZeroDrawsNoBands) {
    // chi has a mean of 0, so its range is drawn but its bands are not.
    Install(standards_file(
        1, one_standard("A-DNA", "alpha 260 330 293 17\nchi 180 220 0 9\n", 2)));
    ValidationEntry entry(0, 0);
    const std::string text = wheel_page(entry, 1);
    EXPECT_EQ(gt::count_of(text, "0.41 0.93 1.00 RS"), 2);  // both ranges
    EXPECT_EQ(gt::count_of(text, "0.75 0.75 0.75 RS"), 1);  // alpha's bands only
}

TEST_F(WheelRoot, IdentifiersFromTheInputAreEscaped) {
    InstallReal();
    ValidationEntry entry(0, 0);
    ASSERT_TRUE(gt::load_1lcd_geometry(entry));
    // Unescaped, this identifier would end the string and run PostScript
    // that fails.
    const std::string id = "1(X) pop 1 0 div (\\";
    for (int mode : {1, 2}) {
        const std::string text = wheel_page(entry, mode, id);
        gt::keep_document("wheel-hostile-" + std::to_string(mode) + ".ps", text);
        // Parentheses and backslashes in the identifier come out backslash-escaped inside the
        // PostScript string.
        EXPECT_NE(text.find("1\\(X\\) pop 1 0 div \\(\\\\"), std::string::npos) << mode;
        if (gt::ghostscript_available()) {
            const auto r = gt::ghostscript_text(text);
            EXPECT_TRUE(r.Accepted()) << mode << r.output;
        }
    }
}

}  // namespace
