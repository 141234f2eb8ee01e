// The validation plots: histogram ranges, bins and frequency axes, the grid
// of histograms over pages, the region maps, and whole plot pages drawn
// from 1LCD's DNA geometry (measured with gemmi) through Ghostscript.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "graphics/RegionMaps.h"
#include "graphics/ValidationPlots.h"
#include "validation/PlotStandards.h"

namespace {

// The tests speak of a 3 x 4 grid of histograms, which matches the last two numbers here; the
// expected box position in RowsWithoutValuesTakeNoCell adds 2 * 120 to reach the third column.
const HistogramCells kWide = {120, 110, 0, 25, 70, 60, 3, 4};

// Builds a single standard that applies, with mean and sd stored as floats and the second mean and
// sd left at zero; the float rounding is why the range checks use a tolerance of 1e-6.
HistogramStandard standard(double mean, double sd) {
    return {"X", 1, 1, static_cast<float>(mean), static_cast<float>(sd), 0, 0};
}

TEST(HistogramRange, StandardsAndValuesSetTheRange) {
    const HistogramStandard s = standard(1.5, 0.01);
    HistogramRange r = histogram_range(1.48, 1.52, &s);
    EXPECT_NEAR(r.lo, 1.46, 1e-6);
    EXPECT_NEAR(r.hi, 1.54, 1e-6);
    EXPECT_NEAR((r.hi - r.lo) / 60, 0.00133, 1e-5);
    r = histogram_range(1.48, 1.6, &s);
    EXPECT_NEAR(r.hi, 1.61, 1e-6);
    r = histogram_range(1.40, 1.52, &s);
    EXPECT_NEAR(r.lo, 1.39, 1e-6);

    // Two standards: the outer ends of both.
    const HistogramStandard two = {"Y", 2, 1, 110.7f, 1.2f, 105.7f, 0.9f};
    // With two standards the range spans both: 105.7 - 4 * 0.9 at the low end and 110.7 + 4 * 1.2
    // at the high end.
    r = histogram_range(106, 110, &two);
    EXPECT_NEAR(r.lo, 105.7 - 3.6, 1e-4);
    EXPECT_NEAR(r.hi, 110.7 + 4.8, 1e-4);

    // Without standards a quarter of the spread on each side.
    r = histogram_range(-10, 10, nullptr);
    // The spread is 20, so a quarter (5) is added on each side.
    EXPECT_DOUBLE_EQ(r.lo, -15);
    EXPECT_DOUBLE_EQ(r.hi, 15);
    // A third field of 0 makes the standard ignored, so this falls back to the quarter-spread
    // rule: the spread 2..4 becomes 1.5..4.5.
    const HistogramStandard unused = {"Z", 1, 0, 1.5f, 0.01f, 0, 0};
    r = histogram_range(2, 4, &unused);
    EXPECT_DOUBLE_EQ(r.lo, 1.5);
    EXPECT_DOUBLE_EQ(r.hi, 4.5);
}

// With lo equal to hi a zero-width range would leave no bin width, so the range is widened by
// kFlatRangeMargin on each side, and the value lands in the middle bin, 30 of 60.
TEST(HistogramRange, EqualValuesWithoutStandardsGetAWidenedRange) {
    const HistogramRange r = histogram_range(36.0, 36.0, nullptr);
    EXPECT_DOUBLE_EQ(r.lo, 36.0 - kFlatRangeMargin);
    EXPECT_DOUBLE_EQ(r.hi, 36.0 + kFlatRangeMargin);
    EXPECT_EQ(histogram_bin(36.0, r, 60), 30);
}

TEST(HistogramRange, BinsAndFrequencyAxis) {
    const HistogramRange r{0, 60};
    // Range 0..60 with 60 bins makes each bin 1 wide, so the bin is the integer part of the value.
    EXPECT_EQ(histogram_bin(0, r, 60), 0);
    EXPECT_EQ(histogram_bin(0.999, r, 60), 0);
    EXPECT_EQ(histogram_bin(1, r, 60), 1);
    // Values at the ends are clamped into the outermost bins rather than falling outside 0..59.
    EXPECT_EQ(histogram_bin(60, r, 60), 59);  // the upper end goes into the last bin
    EXPECT_EQ(histogram_bin(-1e-12, r, 60), 0);
    const struct {
        int largest, top;
    } axes[] = {{0, 8}, {1, 8}, {4, 8}, {5, 12}, {8, 12}, {9, 16}, {40, 44}};
    // In this table each top is the next multiple of 4 strictly above the largest count, and never
    // below 8.
    for (const auto& a : axes) EXPECT_EQ(frequency_axis_top(a.largest), a.top) << a.largest;
}

// Names filed the way the entry files deviations: one index node per
// record, the slot being the record's position.
struct Values {
    // Each Add inserts one index node, so a name's slot is the position of its value in values; a
    // repeated name gives several slots.
    TblIndexObj names;
    std::vector<double> values;
    void Add(const std::string& name, double value) {
        names.Insert(CifString(name.c_str()));
        values.push_back(value);
    }
    // The lambda captures this, so the Values object must outlive every use of the returned
    // ValueAt; at() throws on a slot with no value.
    ValueAt At() const {
        return [this](int slot) { return values.at(static_cast<size_t>(slot)); };
    }
};

// The titles of the histograms drawn, in order, and the page count.
struct Drawn {
    std::vector<std::string> titles;
    int pages = 0;
    std::string text;
};

// A blank letter means no base letter, and the flag passed before it is then 0. The page number is
// read inside the callback, while the plot is still alive.
Drawn draw_geometry(StandardTable table, Values& v, const HistogramCells& cells, char letter = ' ') {
    Drawn d;
    d.text = gt::document_text([&](PSPlot& plot) {
        PlotGeometryHistograms(plot, cells, table, 3, letter == ' ' ? 0 : 1, letter, "1ABC",
                               v.names, v.At());
        d.pages = plot.PageNumber();
    });
    return d;
}

TEST(GeometryHistograms, RowsWithoutValuesTakeNoCell) {
    const StandardTable table = sugar_phosphate_bonds(true);
    Values v;
    // The values are inserted out of table order, and "not in the table" has no row, so it must
    // take no cell.
    v.Add("C3'-O3'", 1.43);
    v.Add("P-O5'", 1.59);
    v.Add("C1'-C2'", 1.52);
    v.Add("not in the table", 9.0);
    std::string text;
    std::vector<Box> boxes;
    text = gt::document_text([&](PSPlot& plot) {
        PlotGeometryHistograms(plot, kWide, table, 3, 0, ' ', "1ABC", v.names, v.At());
        // PlotBox is read after the call, so it is the box of the last histogram drawn, C3'-O3'.
        boxes.push_back(plot.PlotBox());
    });
    // In table order, in the first three cells of row one: the last one is
    // the third column.
    const size_t a = text.find("(P-O5') dup"), b = text.find("(C1'-C2') dup"),
                 c = text.find("(C3'-O3') dup");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // Worked position: gap = 167 / 3, so the third column's left edge is 30 + 3 * gap + 2 * 120;
    // row one's top is 720 - 180 / 4 = 675.
    const double gap = (527.0 - 360.0) / 3;
    EXPECT_NEAR(boxes[0].x_min, 30 + 3 * gap + 2 * 120, 1e-9);
    EXPECT_NEAR(boxes[0].y_max, 720 - gap * 0 - (620.0 - 440.0) / 4, 1e-9);
    EXPECT_EQ(gt::count_of(text, "%%Page: 1 1"), 2);
    EXPECT_EQ(text.find("%%Page: 2 2"), std::string::npos);
    EXPECT_NE(text.find("(Sugar and Phosphate Bond Lengths)"), std::string::npos);
    EXPECT_NE(text.find("J. Am. Chem. Soc. 118, 519-529.]"), std::string::npos);
}

TEST(GeometryHistograms, TwelveFillAPageAndAThirteenthStartsTheNext) {
    // Thirteen names of a 3 x 4 grid: the caption before the page break.
    std::vector<HistogramStandard> rows;
    std::vector<std::string> names;
    // The names are built completely before rows takes their c_str pointers, so no reallocation
    // can invalidate the pointers held in rows.
    for (int i = 0; i < 13; ++i) names.push_back("N" + std::to_string(i));
    for (const std::string& n : names) rows.push_back({n.c_str(), 1, 1, 1.5f, 0.01f, 0, 0});
    for (size_t count : {12u, 13u}) {
        Values v;
        for (size_t i = 0; i < count; ++i) v.Add(names[i], 1.5);
        const Drawn d = draw_geometry(StandardTable(rows.data(), count), v, kWide);
        EXPECT_EQ(d.pages, count == 12 ? 1 : 2) << count;
        // The reference caption ends every page, so 13 histograms give it twice.
        EXPECT_EQ(gt::count_of(d.text, "519-529.]"), count == 12 ? 1 : 2) << count;
        if (count == 13) {
            const size_t caption = d.text.find("519-529.]");
            const size_t page2 = d.text.find("%%Page: 2 2");
            const size_t last = d.text.find("(N12) dup");
            EXPECT_LT(caption, page2);
            EXPECT_LT(page2, last);
            // The page title again on the new page.
            EXPECT_LT(page2, d.text.rfind("(Sugar and Phosphate Bond Lengths)"));
        }
    }
}

// Five equal values put 5 in one bin, so the axis top is 12 and the ticks step by 3; a top of 16
// would mean the axis rule changed.
TEST(GeometryHistograms, OneBinOfFiveValuesGivesAnAxisUpToTwelve) {
    const HistogramStandard row = standard(1.5, 0.01);
    Values v;
    for (int i = 0; i < 5; ++i) v.Add("X", 1.5);
    const Drawn d = draw_geometry(StandardTable(&row, 1), v, kWide);
    for (const char* tick : {"(0) dup", "(3) dup", "(6) dup", "(9) dup", "(12) dup"})
        EXPECT_NE(d.text.find(tick), std::string::npos) << tick;
    EXPECT_EQ(d.text.find("(16) dup"), std::string::npos);
    // One bar (filled and outlined), the mean and the two dashed lines.
    EXPECT_EQ(gt::count_of(d.text, "0.50 0.00 1.00 RS"), 1);
    EXPECT_EQ(gt::count_of(d.text, "[3 4 3] 0 setdash"), 2);
}

TEST(GeometryHistograms, BasePlotsLookUpTheLetterAndTheName) {
    Values v;
    // The names carry the base letter as a prefix; only the A names belong to the adenine table,
    // so the G value is not plotted and the titles are drawn without the prefix.
    v.Add("AN1-C2", 1.34);
    v.Add("GN1-C2", 1.37);
    v.Add("AC2-N3", 1.33);
    const Drawn d = draw_geometry(base_bonds('A'), v, kWide, 'A');
    EXPECT_NE(d.text.find("(Adenine Bond Lengths)"), std::string::npos);
    EXPECT_NE(d.text.find("(N1-C2) dup"), std::string::npos);
    EXPECT_NE(d.text.find("(C2-N3) dup"), std::string::npos);
    EXPECT_NE(d.text.find("509-518.]"), std::string::npos);
    // Two histograms drawn give one Frequency label each.
    EXPECT_EQ(gt::count_of(d.text, "(Frequency)"), 2);
}

TEST(MorphologyHistograms, FixedNamesAndAQuarterOfTheSpread) {
    Values v;
    v.Add("Twist", 30);
    v.Add("Buckle", -10);
    v.Add("Buckle", 10);
    // Buckle's spread -10..10 widens by 5 on each side to -15..15, while Roll's single value
    // relies on the flat-range margin.
    v.Add("Roll", 5);  // one value: a widened range
    std::string text;
    text = gt::document_text([&](PSPlot& plot) {
        PlotMorphologyHistograms(plot, kWide, 1, "1ABC", v.names, v.At());
    });
    const size_t buckle = text.find("(Buckle) dup"), roll = text.find("(Roll) dup"),
                 twist = text.find("(Twist) dup");
    EXPECT_LT(buckle, roll);
    EXPECT_LT(roll, twist);
    EXPECT_NE(text.find("(-15.0) dup"), std::string::npos);
    EXPECT_NE(text.find("(15.0) dup"), std::string::npos);
    EXPECT_NE(text.find("(Base Morphology Parameters)"), std::string::npos);
    EXPECT_EQ(gt::count_of(text, "EMBO J. 8, 1-4."), 1);
    // Morphology rows have no standards, so no dashed standard lines may appear.
    EXPECT_EQ(text.find("[3 4 3] 0 setdash"), std::string::npos);  // no standard lines
}

// Eight morphology histograms of a 3 x 4 grid on one page, from typical
// B-DNA pair and step values.
TEST(MorphologyHistograms, PageIsAcceptedByGhostscript) {
    Values v;
    // The break at i == 19 stops after the first three names, so Slide through Twist get 19 values
    // and the others 20; eight names give eight histograms, which fit the twelve cells of one
    // page.
    for (int i = 0; i < 20; ++i) {
        const double wave = std::sin(i * 1.7), other = std::cos(i * 2.3);
        v.Add("Buckle", 4 * wave);
        v.Add("Propeller", -11 + 5 * other);
        v.Add("Opening", 2 * wave * other);
        if (i == 19) break;
        v.Add("Slide", 0.4 * other);
        v.Add("Rise", 3.3 + 0.2 * wave);
        v.Add("Tilt", 2 * other);
        v.Add("Roll", 1 + 4 * wave);
        v.Add("Twist", 36 + 4 * other);
    }
    const std::string text = gt::document_text([&](PSPlot& plot) {
        PlotMorphologyHistograms(plot, kWide, 1, "1LCD", v.names, v.At());
        EXPECT_EQ(plot.PageNumber(), 1);
    });
    EXPECT_EQ(gt::count_of(text, "(Frequency)"), 8);
    gt::keep_document("morphology.ps", text);
    // The page is kept in every case, but Ghostscript is asked only where it is installed.
    if (gt::ghostscript_available()) {
        const auto r = gt::ghostscript_text(text);
        EXPECT_TRUE(r.Accepted()) << r.output;
    }
}

TEST(RegionMaps, SurveyRowsAndCellBits) {
    const char* const rows[] = {"000044400400002222202220220111100000",
                                "000044444000000002200202223331110000",
                                "004440444400000000000000222333110004"};
    const int row_numbers[] = {15, 16, 18};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < kRegionMapSide; ++i) {
            // The map is indexed as column * side + row, so each string lists one row number's 36
            // digits, one per column.
            EXPECT_EQ(kTorsionRegionMaps[1][i * kRegionMapSide + row_numbers[r]], rows[r][i] - '0')
                << "row " << row_numbers[r] << " column " << i;
        }
    }
    // Each cell is a set of bits in 0..7; each of the six maps must have more than 60 and fewer
    // than 200 cells set.
    for (int m = 0; m < 6; ++m) {
        int set = 0;
        for (int c = 0; c < kRegionMapCells; ++c) {
            EXPECT_GE(kTorsionRegionMaps[m][c], 0);
            EXPECT_LE(kTorsionRegionMaps[m][c], 7);
            set += kTorsionRegionMaps[m][c] != 0;
        }
        EXPECT_GT(set, 60) << m;
        EXPECT_LT(set, 200) << m;
    }
}

// Measured 1LCD torsions (gemmi) lie mostly inside the B-DNA regions of the
// maps, a check of the maps against an independent program's values.
TEST(RegionMaps, MeasuredBDnaFallsInTheBRegions) {
    ValidationEntry entry(0, 0);
    ASSERT_TRUE(gt::load_1lcd_geometry(entry));
    // Cells of B alone, of A alone, of Z alone, of B with others.
    int b_only = 0, a_only = 0, z_only = 0, in_b = 0, total = 0;
    for (int list = 0; list < 6; ++list) {
        for (const auto& p : entry.scatter[static_cast<size_t>(list)]) {
            // Values are divided by 10 to pick a cell, so each cell covers 10 units of each
            // torsion.
            const int i = static_cast<int>(p->first / 10), j = static_cast<int>(p->second / 10);
            const int bits = kTorsionRegionMaps[list][i * kRegionMapSide + j];
            // By this test's reading, bit 1 is A, bit 2 is B and bit 4 is Z; a cell can hold
            // several of them.
            b_only += bits == 2;
            a_only += bits == 1;
            z_only += bits == 4;
            in_b += (bits & 2) != 0;
            ++total;
        }
    }
    ASSERT_GT(total, 300);
    // Over two thirds of the points must touch B, and B-only cells must outnumber both the A-only
    // and the Z-only cells fourfold.
    EXPECT_GT(in_b, total * 2 / 3) << in_b << " of " << total;
    EXPECT_GT(b_only, 4 * a_only) << b_only << " " << a_only;
    EXPECT_GT(b_only, 4 * z_only) << b_only << " " << z_only;
}

TEST(ScattergramPage, DrawnFrom1LcdIsAcceptedByGhostscript) {
    ValidationEntry entry(0, 0);
    ASSERT_TRUE(gt::load_1lcd_geometry(entry));
    const std::string text = gt::document_text(
        [&](PSPlot& plot) { PlotTorsionScattergrams(plot, "1LCD", entry.scatter); });
    EXPECT_NE(text.find("(Scattergrams of Selected Torsion Angles)"), std::string::npos);
    EXPECT_NE(text.find("(z) dup"), std::string::npos);
    EXPECT_NE(text.find("(a + 1) dup"), std::string::npos);
    // The parentheses are escaped because they sit inside a PostScript string.
    EXPECT_NE(text.find("Biopolymers 42, 113-124 \\(1997\\).]"), std::string::npos);
    gt::keep_document("scattergrams.ps", text);
    // Every point as its residue number, in Helvetica 8.
    size_t points = 0;
    for (const auto& list : entry.scatter) points += list.size();
    // Each point sets the Helvetica 8 font once for its residue number, so the count of that line
    // must equal the total number of points in the six lists.
    EXPECT_EQ(static_cast<size_t>(gt::count_of(text, "/Helvetica findfont    8.00000")), points);
    if (gt::ghostscript_available()) {
        const auto r = gt::ghostscript_text(text);
        EXPECT_TRUE(r.Accepted()) << r.output;
    }
}

}  // namespace
