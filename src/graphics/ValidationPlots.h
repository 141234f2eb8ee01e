// The plot pages of a nucleic-acid entry: six torsion scattergrams over the
// A-, B- and Z-DNA regions, the bond-length and bond-angle histograms with
// their standard values, and the base-morphology histograms. Each draws
// into a document the caller opened or moved to a fresh page.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphics/HistogramStandard.h"
#include "graphics/NameIndexWalk.h"
#include "graphics/PSPlot.h"
#include "model/EntryRecords.h"

using ScatterPoints = std::vector<std::unique_ptr<ScatterPoint>>;

// zeta/alpha(+1), zeta/beta(+1), zeta/epsilon, alpha/gamma, zeta/chi and
// delta/chi points, first angle on x, in degrees.
void PlotTorsionScattergrams(PSPlot& plot, const std::string& subtitle,
                             const std::array<ScatterPoints, 6>& points);
// One scattergram in the current plot box: axes, regions, each point as its
// residue number.
void DrawScattergramPanel(PSPlot& plot, const ScatterPoints& points, const std::string& x_label,
                          const std::string& y_label, const int* region_map);

// The grid of small histograms on a page, in points.
struct HistogramCells {
    double cell_width, cell_height;
    double left, right, bottom, top;  // margins inside the page box
    int columns, rows;                // 0 and 0: as many as fit
};

// Title kinds: 0 sugar-phosphate lengths, 1 base lengths, 2 sugar-phosphate
// angles, 3 base angles, 4 and 5 main-chain lengths and angles.
//
// One histogram per table row that has values: `names` files the record
// positions under the row's name (the base letter and the name for the base
// plots), `value_at` reads a record's value.
void PlotGeometryHistograms(PSPlot& plot, const HistogramCells& cells, StandardTable table,
                            int x_format, int title_kind, char letter, const std::string& subtitle,
                            TblIndexObj& names, const ValueAt& value_at);
// The eight base-morphology histograms, keyed "Buckle" ... "Twist".
void PlotMorphologyHistograms(PSPlot& plot, const HistogramCells& cells, int x_format,
                              const std::string& subtitle, TblIndexObj& names,
                              const ValueAt& value_at);

void DrawGeometryPageTitle(PSPlot& plot, const std::string& subtitle, int title_kind, char letter);
void DrawGeometryCaption(PSPlot& plot, int title_kind);
void DrawMorphologyPageTitle(PSPlot& plot, const std::string& subtitle);
void DrawMorphologyCaption(PSPlot& plot);

// The value range of one histogram and its 60 bins.
struct HistogramRange {
    double lo, hi;
};
// From the values' extremes and, when used, the row's standards: four
// standard deviations about each mean, widened to hold every value; without
// standards a quarter of the spread on each side. A range of no width is
// widened by kFlatRangeMargin on each side.
inline constexpr double kFlatRangeMargin = 1.0;
HistogramRange histogram_range(double smallest, double largest, const HistogramStandard* row);
// The bin of a value in a range of `bins` bins; a value at hi goes into the
// last one.
int histogram_bin(double value, const HistogramRange& range, int bins);
// Upper end of the frequency axis: 4 (k + 1) for the smallest k >= 1 with
// 4 k >= the largest count.
int frequency_axis_top(int largest_count);
