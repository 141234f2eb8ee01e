/*
 * Draws the validation plot pages on a PSPlot: one page of six torsion scattergrams, and paged
 * grids of small histograms for bond geometry and base morphology. The histogram plotters lay out
 * cells through CellGrid. Whenever the grid is full, its Next callback writes the caption, starts
 * a new page and redraws the title. draw_histogram fills each cell in two passes over the values
 * found through the name index. The first pass finds the extremes that histogram_range turns into
 * an axis range; the second counts the 60 bins that histogram_bin assigns, and frequency_axis_top
 * sizes the y axis from the tallest bin.
 */
#include "graphics/ValidationPlots.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graphics/RegionMaps.h"
#include "refdata/ResidueTables.h"

namespace {

// Every histogram has this many bins; the bar width is the range divided by it.
constexpr int kBins = 60;
// Cell edges that meet the area's edge exactly must not spill over it
// through rounding of the gaps.
constexpr double kEdgeTolerance = 1e-9;

const COORD kBarColour(0.5, 0.0, 1.0);

double centre_x(const PSPlot& plot) {
    return (plot.PageBox().x_min + plot.PageBox().x_max) / 2;
}

void caption_line(PSPlot& plot, double above_bottom, const std::string& text) {
    // Captions are left-aligned 10 points in from the page's left edge, with above_bottom measured
    // up from its bottom edge.
    plot.DrawEscapedText(text, kHelvetica, 10, plot.PageBox().x_min + 10,
                         plot.PageBox().y_min + above_bottom, kAlignStart);
}

const char* base_name(char letter) {
    switch (letter) {
        case 'A': return "Adenine";
        case 'C': return "Cytosine";
        case 'G': return "Guanine";
        case 'T': return "Thymine";
        case 'U': return "Uracil";
        // For any other letter the name is empty, so a base title then reads only " Bond Lengths"
        // or " Bond Angles".
        default: return "";
    }
}

// Where the histograms of a page go, and the cell of the next one.
class CellGrid {
  public:
    // The drawing area is the page box less the margins. When either count is 0, both are
    // recomputed to fit, and the space left over is shared out as one gap per column and per row,
    // each gap placed before its cell. For an area 500 wide with 150-wide cells, Fit gives 2
    // columns and gap_x is (500 - 300) / 2 = 100.
    CellGrid(const PSPlot& plot, const HistogramCells& c) : cells_(c) {
        const Box& page = plot.PageBox();
        left_ = page.x_min + c.left;
        right_ = page.x_max - c.right;
        bottom_ = page.y_min + c.bottom;
        top_ = page.y_max - c.top;
        columns_ = c.columns;
        rows_ = c.rows;
        if (columns_ == 0 || rows_ == 0) {
            columns_ = Fit(right_ - left_, c.cell_width);
            rows_ = Fit(top_ - bottom_, c.cell_height);
        }
        gap_x_ = columns_ > 0 ? (right_ - left_ - columns_ * c.cell_width) / columns_ : 0;
        gap_y_ = rows_ > 0 ? (top_ - bottom_ - rows_ * c.cell_height) / rows_ : 0;
    }

    // The next cell; `new_page` runs first when the page is full.
    template <typename NewPage>
    Box Next(NewPage new_page) {
        Box b;
        // Column k (counted from 1) starts after k gaps and k - 1 cells; with left 50, gap 100,
        // width 150 and column 2, x_min = 50 + 200 + 150 = 400 and x_max = 550.
        b.x_min = left_ + column_ * gap_x_ + (column_ - 1) * cells_.cell_width;
        b.x_max = b.x_min + cells_.cell_width;
        // A cell past the right edge wraps to column 1 of the next row.
        if (b.x_max > right_ + kEdgeTolerance) {
            column_ = 1;
            ++row_;
            b.x_min = left_ + gap_x_;
            b.x_max = b.x_min + cells_.cell_width;
        }
        // Rows count down from the top, so row 1's cell ends one gap below the top edge.
        b.y_min = top_ - row_ * (gap_y_ + cells_.cell_height);
        b.y_max = b.y_min + cells_.cell_height;
        if (b.y_min < bottom_ - kEdgeTolerance) {
            // new_page runs before the box is reset to row 1 and column 1, so the callback can
            // still finish the old page (caption) and title the new one.
            new_page();
            row_ = 1;
            column_ = 1;
            b.x_min = left_ + gap_x_;
            b.x_max = b.x_min + cells_.cell_width;
            b.y_min = top_ - (gap_y_ + cells_.cell_height);
            b.y_max = b.y_min + cells_.cell_height;
        }
        // The column advances after every cell, so the next call looks one column to the right.
        ++column_;
        return b;
    }

  private:
    // Counts the whole cells that fit, less one when the leftover is under half a cell, so the
    // gaps keep some room; never below 1. For extent 500 and cell 150, n is 3, but the leftover of
    // 50 is under 75, so the result is 2.
    static int Fit(double extent, double cell) {
        if (cell <= 0) return 1;
        int n = static_cast<int>(extent / cell);
        if (extent - n * cell < cell / 2) --n;
        return std::max(n, 1);
    }

    HistogramCells cells_;
    double left_, right_, bottom_, top_;
    int columns_, rows_;
    double gap_x_, gap_y_;
    // column_ and row_ are the 1-based place of the next cell.
    int column_ = 1;
    int row_ = 1;
};

struct Extremes {
    double smallest = 1000;
    double largest = -1000;
};

// One histogram of the values filed under `key` in the cell.
// The values filed under any of the keys.
void draw_histogram(PSPlot& plot, const Box& cell, const std::string& title, TblIndexObj& names,
                    const std::vector<std::string>& keys, const ValueAt& value_at, const HistogramStandard* row,
                    int x_ticks) {
    // First pass: the smallest and largest value over every slot of every key, starting from 1000
    // and -1000.
    Extremes e;
    for (const std::string& key : keys) {
        for_each_slot(names, key, [&](int slot) {
            const double v = value_at(slot);
            e.smallest = std::min(e.smallest, v);
            e.largest = std::max(e.largest, v);
        });
    }
    const HistogramRange range = histogram_range(e.smallest, e.largest, row);
    std::vector<int> counts(kBins, 0);
    int largest_count = 0;
    for (const std::string& key : keys) {
        for_each_slot(names, key, [&](int slot) {
            // Second pass: each value raises its bin's count, and the tallest bin is tracked for
            // the y axis.
            int& count = counts[static_cast<size_t>(histogram_bin(value_at(slot), range, kBins))];
            largest_count = std::max(largest_count, ++count);
        });
    }
    // A tallest bin of 10 gives k = 3 and an axis top of 16.
    const int y_top = frequency_axis_top(largest_count);

    plot.SetTickCounts(x_ticks, 4);
    plot.SetXRange(range.lo, range.hi);
    plot.SetYRange(0, y_top);
    plot.SetTitle(title);
    plot.SetXLabel("");
    plot.SetYLabel("Frequency");
    plot.SetPlotXExtent(cell.x_min, cell.x_max);
    plot.SetPlotYExtent(cell.y_min, cell.y_max);
    plot.DrawAxes(0, kHelvetica, 10, 8, 0, 20, 1);

    const double width = (range.hi - range.lo) / kBins;
    for (int j = 0; j < kBins; ++j) {
        if (counts[static_cast<size_t>(j)] == 0) continue;
        // Empty bins draw nothing; each bar spans its bin on x and runs from 0 to its count.
        plot.DrawBar(range.lo + j * width, range.lo + (j + 1) * width, 0,
                     counts[static_cast<size_t>(j)], kBarColour);
    }
    // With standards, each of up to two means gets a line of style 1 across the whole frequency
    // axis, and the points one standard deviation either side get lines of style 3.
    if (row != nullptr && row->use_standards != 0) {
        const float means[2] = {row->value1, row->value2};
        const float sigmas[2] = {row->sigma1, row->sigma2};
        for (int s = 0; s < row->count && s < 2; ++s) {
            const double mean = means[s], sd = sigmas[s];
            plot.DrawDataLine(mean, 0, mean, y_top, 1);
            plot.DrawDataLine(mean - sd, 0, mean - sd, y_top, 3);
            plot.DrawDataLine(mean + sd, 0, mean + sd, y_top, 3);
        }
    }
}

}  // namespace

HistogramRange histogram_range(double smallest, double largest, const HistogramStandard* row) {
    // The range starts inverted so the first mean sets both ends. For one mean of 100 with sd 5 it
    // becomes 80..120; a smallest value of 70 then moves lo to 70 - 5 = 65.
    HistogramRange r{1000, -1000};
    if (row != nullptr && row->use_standards != 0) {
        const float means[2] = {row->value1, row->value2};
        const float sigmas[2] = {row->sigma1, row->sigma2};
        double low_sd = 0, high_sd = 0;
        for (int s = 0; s < row->count && s < 2; ++s) {
            const double mean = means[s], sd = sigmas[s];
            if (mean - 4 * sd < r.lo) {
                r.lo = mean - 4 * sd;
                // low_sd and high_sd remember the sd of whichever mean set that end, and are used
                // as padding when the values reach past it.
                low_sd = sd;
            }
            if (mean + 4 * sd > r.hi) {
                r.hi = mean + 4 * sd;
                high_sd = sd;
            }
        }
        if (r.lo > smallest) r.lo = smallest - low_sd;
        if (largest > r.hi) r.hi = largest + high_sd;
    } else {
        // Without standards, values 10..30 give d = 5 and a range of 5..35.
        const double d = (largest - smallest) / 4;
        r.lo = smallest - d;
        r.hi = largest + d;
    }
    // All values equal and nothing else to span: a range of no width would
    // make bins of no width.
    if (!(r.hi - r.lo > 1e-9)) {
        // All values at 7 without standards give lo = hi = 7, which becomes 6..8.
        const double mid = (r.hi + r.lo) / 2;
        r.lo = mid - kFlatRangeMargin;
        r.hi = mid + kFlatRangeMargin;
    }
    return r;
}

int histogram_bin(double value, const HistogramRange& range, int bins) {
    const double width = (range.hi - range.lo) / bins;
    // For range 0..60 with 60 bins the width is 1: value 12.7 truncates to bin 12, and value 60
    // gives 60, which the clamp turns into 59; values below lo end in bin 0.
    int bin = static_cast<int>((value - range.lo) / width);
    return std::clamp(bin, 0, bins - 1);
}

int frequency_axis_top(int largest_count) {
    int k = 1;
    while (4 * k < largest_count) ++k;
    return 4 * (k + 1);
}

void DrawScattergramPanel(PSPlot& plot, const ScatterPoints& points, const std::string& x_label,
                          const std::string& y_label, const int* region_map) {
    // The title and labels are kept on the plot, so each panel sets its own; the plot extents must
    // already be set by the caller.
    plot.SetTitle("");
    plot.SetXLabel(x_label);
    plot.SetYLabel(y_label);
    plot.DrawAxes(0, kSymbol, 12, 7, 25, 30, 0);
    plot.DrawRegionMap(region_map);
    const COORD black(0, 0, 0);
    for (const auto& point : points) {
        char label[16];
        // Each marker is labelled with its residue number; 16 characters hold any int.
        std::snprintf(label, sizeof label, "%d", point->residue_number);
        plot.DrawMarker(point->first, point->second, black, 1, 1, label);
    }
}

void PlotTorsionScattergrams(PSPlot& plot, const std::string& subtitle,
                             const std::array<ScatterPoints, 6>& points) {
    // Every panel shares the 0..360 range on both axes, set once before the loop.
    plot.SetXRange(0, 360);
    plot.SetYRange(0, 360);
    const Box& page = plot.PageBox();
    plot.DrawText("Scattergrams of Selected Torsion Angles", kHelvetica, 25, centre_x(plot),
                  page.y_max - 30, kAlignCentre);
    plot.DrawEscapedText(subtitle, kHelvetica, 15, centre_x(plot), page.y_max - 50, kAlignCentre);

    char next_alpha[16], next_beta[16];
    // The y labels of the first two panels are built here, in buffers that outlive the panels
    // table whose pointers refer to them.
    std::snprintf(next_alpha, sizeof next_alpha, "%s + 1", "a");
    std::snprintf(next_beta, sizeof next_beta, "%s + 1", "b");
    const struct {
        double x0, x1, y0, y1;
        const char* x_label;
        const char* y_label;
    } panels[6] = {
        {105, 270, 540, 705, "z", next_alpha}, {345, 510, 540, 705, "z", next_beta},
        {105, 270, 335, 495, "z", "e"},        {345, 510, 335, 495, "a", "g"},
        {105, 270, 125, 290, "z", "c"},        {345, 510, 125, 290, "d", "c"},
    };
    // Panel i takes points[i] and kTorsionRegionMaps[i], so the panels table, the points and the
    // region maps must stay in the same order.
    for (size_t i = 0; i < 6; ++i) {
        plot.SetPlotXExtent(panels[i].x0, panels[i].x1);
        plot.SetPlotYExtent(panels[i].y0, panels[i].y1);
        DrawScattergramPanel(plot, points[i], panels[i].x_label, panels[i].y_label,
                             kTorsionRegionMaps[i]);
    }

    caption_line(plot, 35,
                 "Based on analysis of selected structures of resolution of "
                 "at least 1.9 Angstroms, A DNA (yellow), B DNA (blue), Z DNA");
    caption_line(plot, 25,
                 "(red), A and B DNA (green), A and Z DNA (orange), B and Z "
                 "DNA (purple), A, B and Z DNA (brown). [Schneider, B. et al.");
    caption_line(plot, 15,
                 "Conformations of the sugar-phosphate backbone in helical DNA crystal "
                 "structures. Biopolymers 42, 113-124 (1997).]");
}

void DrawGeometryPageTitle(PSPlot& plot, const std::string& subtitle, int title_kind,
                           char letter) {
    std::string title;
    // Kinds outside 0..5 leave the title empty, so only the subtitle is drawn.
    switch (title_kind) {
        case 0: title = "Sugar and Phosphate Bond Lengths"; break;
        case 1: title = std::string(base_name(letter)) + " Bond Lengths"; break;
        case 2: title = "Sugar and Phosphate Bond Angles"; break;
        case 3: title = std::string(base_name(letter)) + " Bond Angles"; break;
        case 4: title = "Main-Chain Bond Lengths"; break;
        case 5: title = "Main-Chain Bond Angles"; break;
        default: break;
    }
    const double y_max = plot.PageBox().y_max;
    if (!title.empty())
        plot.DrawText(title, kHelvetica, 30, centre_x(plot), y_max - 33, kAlignCentre);
    plot.DrawEscapedText(subtitle, kHelvetica, 20, centre_x(plot), y_max - 63, kAlignCentre);
}

void DrawGeometryCaption(PSPlot& plot, int title_kind) {
    const char* const first =
        "Solid and dashed lines represent the mean and standard "
        "deviation values as compilation of covalent geometries for small";
    // Kinds 0 and 2 share one reference caption, 1 and 3 another, and 4 and 5 a third; other kinds
    // draw none. Lines at 35, 25 and 15 points stack downward from the top line.
    switch (title_kind) {
        case 0:
        case 2:
            caption_line(plot, 35, first);
            caption_line(plot, 25,
                         "molecule crystal structures. [Gelbin, A., Schneider, B., Clowney, L., "
                         "Hsieh, S.-H., Olson, W.K. & Berman, H.M. (1996).");
            caption_line(plot, 15,
                         "Geometric parameters in nucleic acids: sugar and phosphate "
                         "constituents. J. Am. Chem. Soc. 118, 519-529.]");
            break;
        case 1:
        case 3:
            caption_line(plot, 35, first);
            caption_line(plot, 25,
                         "molecule crystal structures. [Clowney, L., Jain, S.C., Srinivasan, "
                         "A.R., Westbrook, J., Olson, W.K. & Berman, H.M. (1996).");
            caption_line(plot, 15,
                         "Geometric parameters in nucleic acids: nitrogenous bases. "
                         "J. Am. Chem. Soc. 118, 509-518.]");
            break;
        case 4:
        case 5:
            caption_line(plot, 35, "Black bars > 2.0 st. devs. from mean.");
            caption_line(plot, 25,
                         "Solid and dashed lines represent the mean and standard "
                         "deviation values as per Engh & Huber small-molecule data.");
            break;
        default: break;
    }
}

void DrawMorphologyPageTitle(PSPlot& plot, const std::string& subtitle) {
    const double y_max = plot.PageBox().y_max;
    plot.DrawText("Base Morphology Parameters", kHelvetica, 30, centre_x(plot), y_max - 33,
                  kAlignCentre);
    plot.DrawEscapedText(subtitle, kHelvetica, 20, centre_x(plot), y_max - 63, kAlignCentre);
}

void DrawMorphologyCaption(PSPlot& plot) {
    caption_line(plot, 35,
                 "Dickerson, R.E. et al. (1989). Definitions and nomenclature of nucleic acid "
                 "structure parameters.");
    caption_line(plot, 25, "EMBO J. 8, 1-4.");
}

void PlotGeometryHistograms(PSPlot& plot, const HistogramCells& cells, StandardTable table,
                            int x_format, int title_kind, char letter, const std::string& subtitle,
                            TblIndexObj& names, const ValueAt& value_at) {
    plot.SetTickLabelFormats(x_format, 0);
    DrawGeometryPageTitle(plot, subtitle, title_kind, letter);
    CellGrid grid(plot, cells);
    // A base's records are filed under its residue name, as the author
    // names give it: "A" or today's "DA".
    std::vector<std::string> prefixes = {letter != ' ' ? std::string(1, letter) : std::string()};
    if (letter != ' ' && current_deoxy_name(letter) != nullptr) prefixes.emplace_back(current_deoxy_name(letter));
    for (const HistogramStandard& row : table) {
        std::vector<std::string> keys;
        for (const std::string& prefix : prefixes) {
            const std::string key = prefix + row.name;
            // Only keys found in the index are kept; a row with none takes no cell.
            if (names.Search(CifString(key.c_str())) >= 0) keys.push_back(key);
        }
        if (keys.empty()) continue;
        // The lambda runs only when the page is full: it draws the finished page's caption, then
        // starts a new page and draws the title again.
        const Box cell = grid.Next([&] {
            DrawGeometryCaption(plot, title_kind);
            plot.NewPage(1);
            DrawGeometryPageTitle(plot, subtitle, title_kind, letter);
        });
        draw_histogram(plot, cell, row.name, names, keys, value_at, &row, 4);
    }
    // The last page's caption is drawn after the loop, because no new page follows it.
    DrawGeometryCaption(plot, title_kind);
}

void PlotMorphologyHistograms(PSPlot& plot, const HistogramCells& cells, int x_format,
                              const std::string& subtitle, TblIndexObj& names,
                              const ValueAt& value_at) {
    static const char* const kNames[] = {"Buckle", "Propeller", "Opening", "Slide",
                                         "Rise",   "Tilt",      "Roll",    "Twist"};
    plot.SetTickLabelFormats(x_format, 0);
    DrawMorphologyPageTitle(plot, subtitle);
    CellGrid grid(plot, cells);
    for (const char* name : kNames) {
        // Names missing from the index take no cell; these histograms have no standards (a null
        // row) and use 6 x ticks.
        if (names.Search(CifString(name)) < 0) continue;
        const Box cell = grid.Next([&] {
            plot.NewPage(1);
            DrawMorphologyPageTitle(plot, subtitle);
        });
        draw_histogram(plot, cell, name, names, {name}, value_at, nullptr, 6);
    }
    DrawMorphologyCaption(plot);
}
