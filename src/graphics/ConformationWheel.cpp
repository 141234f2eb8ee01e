/*
 * Builds torsion wheels from per-torsion value lists and draws them as PostScript rings, one ring
 * per sector from the outside in. BuildConformationWheel fills sector labels and values. DrawWheel
 * sizes the wheel to its box, asks GetStandard for a library standard and, when one is assigned,
 * paints expected bands and ranges before the black outlines, 30-degree ticks, value strokes,
 * labels and caption. DrawWheelGrid lays wheels out in plot-box cells, and DrawConformationWheel
 * chooses between three standard-overlaid wheels and a single titled one.
 */
#include "graphics/ConformationWheel.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/ErrorLog.h"

namespace {

struct SectorRow {
    const char* key;
    const char* digits;
    const char* name;
};

// Each row gives the torsion key for value look-up, the octal code used as ring label, and the
// name matched against standard torsion names. The row index is the ring index.
constexpr SectorRow kNucleicSectors[kWheelSectors] = {
    {"ALPHA", "141", "alpha"}, {"BETA", "142", "beta"}, {"GAMMA", "147", "gamma"},
    {"DELTA", "144", "delta"}, {"EPSILON", "145", "epsilon"}, {"ZETA", "172", "zeta"},
    {"CHI", "143", "chi"},
};

struct ProteinLabel {
    const char* first;
    const char* second;
    const char* name;
};
// Protein labels for the same ring positions: a first and an optional second octal code, plus the
// name used for standard matching.
constexpr ProteinLabel kProteinSectors[kWheelSectors] = {
    {"167", "", "omega"}, {"146", "", "phi"},  {"171", "", "psi"}, {"171", "061", "psi1"},
    {"152", "", "phi1"},  {"166", "", "omega1"}, {"143", "", "chi"},
};

const COORD kWhite(1, 1, 1);
const COORD kBlack(0, 0, 0);
const COORD kRangeColour(0.415, 0.934, 1.0);

// Prefixes a backslash, so the digits reach the plot text as an octal escape; the digits pass
// through unchecked.
std::string octal(const char* digits) {
    return std::string("\\") + digits;
}

// Reports each missing or unusable standard once per run.
void report_once(const std::string& message) {
    // The set lives for the whole run and keys on the full message text, so each distinct message
    // is logged once, at level 1, however many wheels ask for it.
    static std::set<std::string> reported;
    if (reported.insert(message).second) error_log_printf(1, "%s", message.c_str());
}

double rad(double degrees) {
    return degrees * kPi / 180.0;
}

}  // namespace

// Reference minus torsion, wrapped once each way into 0..360: torsion 300 with reference 90 gives
// -210, then 150. A difference beyond one full turn stays outside that range.
double compass_angle(double torsion, double reference) {
    double a = reference - torsion;
    if (a > 360) a -= 360;
    if (a < 0) a += 360;
    return a;
}

std::vector<double> collect_torsion_values(const std::string& key, TblIndexObj& names,
                                           const ValueAt& value_at) {
    std::vector<double> values;
    // Values come in the order for_each_slot visits the key's slots, and value_at maps each slot
    // to a number.
    for_each_slot(names, key, [&](int slot) { values.push_back(value_at(slot)); });
    return values;
}

ConformationWheel::Assigned ConformationWheel::GetStandard() const {
    Assigned result;
    // No name means no overlay and no log line. A missing standard, or one without torsions, is
    // logged once and also leaves standard null.
    if (standard_name.empty()) return result;
    const TorsionStandard* standard = FindTorsionStandard(standard_name);
    if (standard == nullptr || standard->torsions.empty()) {
        report_once("standard " + standard_name + " not found in library.\n");
        return result;
    }
    result.sectors = AssignSectors(*standard);
    // standard is set only when every torsion found a sector. A non-null standard therefore always
    // comes with sectors parallel to its torsions.
    if (!result.sectors.empty()) result.standard = standard;
    return result;
}

// Returns one ring index per torsion of the standard, matched by exact name against the sector
// names. A single unknown torsion empties the whole result.
std::vector<int> ConformationWheel::AssignSectors(const TorsionStandard& standard) const {
    std::vector<int> assigned;
    for (const StandardTorsion& torsion : standard.torsions) {
        int found = -1;
        for (size_t i = 0; i < sectors.size(); ++i) {
            if (sectors[i].name == torsion.name) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found < 0) {
            report_once("error: torsion " + torsion.name + " not found in library.\n");
            return {};
        }
        assigned.push_back(found);
    }
    return assigned;
}

ConformationWheel BuildConformationWheel(const std::string& entry_id, int order, int label_kind,
                                         const std::string& standard_name, TblIndexObj& names,
                                         const ValueAt& value_at) {
    ConformationWheel wheel;
    wheel.title = entry_id;
    wheel.standard_name = standard_name;
    wheel.sectors.resize(kWheelSectors);
    for (int n = 0; n < kWheelSectors; ++n) {
        const int k = order != 1 ? kWheelSectors - 1 - n : n;
        WheelSector& sector = wheel.sectors[static_cast<size_t>(k)];
        const SectorRow& row = kNucleicSectors[k];
        // label_kind 1 uses the nucleic labels and names, and 2 the protein ones; any other value
        // leaves label and name empty.
        if (label_kind == 1) {
            sector.label = octal(row.digits);
            sector.name = row.name;
        } else if (label_kind == 2) {
            const ProteinLabel& p = kProteinSectors[k];
            sector.label = octal(p.first) + (p.second[0] != '\0' ? octal(p.second) : "");
            sector.name = p.name;
        }
        // Values are always read by the ring's nucleic key, whatever label kind is chosen.
        sector.values = collect_torsion_values(row.key, names, value_at);
    }
    return wheel;
}

void DrawWheel(PSPlot& plot, double x_min, double y_min, double x_max, double y_max,
               const ConformationWheel& wheel, int caption) {
    std::string caption_text;
    if (caption != 0) {
        caption_text = wheel.standard_name.empty()
                           ? wheel.title
                           : wheel.title + " over expected ranges for " + wheel.standard_name + ".";
    }
    const double width = x_max - x_min;
    // Sizes scale with the box. For width 200 and no caption, fs = min(8, 20) = 8 and radius =
    // max(100 - 48, 100 - 24) = 76. Seven rings then give ring = 76 / 8 = 9.5, leaving one ring's
    // width at the centre.
    const double fs = std::min(width * 0.2 / 5, 20.0);
    const double cs = caption_text.empty() ? 0.0
                                           : std::min(width / static_cast<double>(caption_text.size()), 20.0);
    const double radius = std::max(width / 2 - 6 * fs, width / 2 - 3 * fs - cs);
    const int n = static_cast<int>(wheel.sectors.size());
    const double ring = radius / (n + 1);
    const double cx = (x_min + x_max) / 2;
    const double cy = (y_min + y_max) / 2;

    // A standard that cannot be had is reported once; the wheel is then
    // drawn without it.
    const ConformationWheel::Assigned assigned = wheel.GetStandard();
    const TorsionStandard* standard = assigned.standard;

    // Painted outside in, each later arc over earlier ones. Each ring gets a white full arc at its
    // outer radius, then three grey bands per torsion around the mean (± spread, ± spread/2, ± 2,
    // narrowest darkest), then a white mid-ring arc and the high-to-low range. A torsion with mean
    // 0 gets no bands.
    if (standard != nullptr) {
        for (int i = 0; i < n; ++i) {
            const double outer = radius - i * ring;
            plot.Arc(cx, cy, outer, 0, 360, kWhite, 1);
            for (size_t t = 0; t < standard->torsions.size(); ++t) {
                const StandardTorsion& s = standard->torsions[t];
                if (assigned.sectors[t] != i || s.mean == 0) continue;
                const struct {
                    double half;
                    double grey;
                } bands[3] = {{s.spread, 0.75}, {s.spread / 2, 0.6}, {2, 0.1}};
                for (const auto& band : bands) {
                    // compass_angle reverses direction, so mean + half gives the start angle and
                    // mean - half the end.
                    plot.Arc(cx, cy, outer, compass_angle(s.mean + band.half),
                             compass_angle(s.mean - band.half),
                             COORD(band.grey, band.grey, band.grey), 1);
                }
            }
            const double inner = radius - (i + 0.5) * ring;
            plot.Arc(cx, cy, inner, 0, 360, kWhite, 1);
            for (size_t t = 0; t < standard->torsions.size(); ++t) {
                const StandardTorsion& s = standard->torsions[t];
                if (assigned.sectors[t] != i) continue;
                plot.Arc(cx, cy, inner, compass_angle(s.high), compass_angle(s.low), kRangeColour, 1);
            }
        }
        plot.Arc(cx, cy, radius - n * ring, 0, 360, kWhite, 1);
    }
    // The black outlines are drawn after the overlay, one for every ring boundary including the
    // innermost.
    for (int i = 0; i <= n; ++i) plot.Arc(cx, cy, radius - i * ring, 0, 360, kBlack, 0);
    // Twelve ticks, one every 30 degrees, reach fs / 4 outside the wheel.
    for (int j = 0; j < 12; ++j) {
        const double a = rad(30.0 * j);
        plot.Line(cx + radius * std::cos(a), cy + radius * std::sin(a),
                  cx + (radius + fs / 4) * std::cos(a), cy + (radius + fs / 4) * std::sin(a));
    }
    for (int i = 0; i < n; ++i) {
        // With a standard, each value stroke spans only the inner half of its ring, below the
        // range arc; without one it spans the whole ring. Values equal to kNoTorsionValue draw
        // nothing.
        const double r = standard != nullptr ? radius - (i + 0.5) * ring : radius - i * ring;
        const double d = standard != nullptr ? ring / 2 : ring;
        for (double v : wheel.sectors[static_cast<size_t>(i)].values) {
            if (v == kNoTorsionValue) continue;
            const double a = rad(compass_angle(v));
            plot.Line(cx + r * std::cos(a), cy + r * std::sin(a), cx + (r - d) * std::cos(a),
                      cy + (r - d) * std::sin(a));
        }
    }
    plot.SetColor(0, 0, 0);
    plot.SetFont(wheel.label_font, ring / 1.2, 0);
    for (int i = 0; i < n; ++i) {
        // Each label sits ring / 2.7 below its ring's outer edge at the top, in a font of size
        // ring / 1.2.
        plot.ShowText(wheel.sectors[static_cast<size_t>(i)].label, cx,
                      cy + radius - i * ring - ring / 2.7, kAlignCentreLowered);
    }
    plot.SetColor(0, 0, 0);
    plot.SetFont(wheel.label_font, fs, 0);
    // Angle labels at the four compass points, each built from octal escapes.
    plot.ShowText(octal("060") + octal("260"), cx, cy + radius + fs / 2, kAlignCentre);
    plot.ShowText(octal("071") + octal("060") + octal("260"), cx + radius + fs / 2, cy,
                  kAlignStartLowered);
    plot.ShowText(octal("061") + octal("070") + octal("060") + octal("260"), cx,
                  cy - radius - fs / 2 - fs, kAlignCentre);
    plot.ShowText(octal("062") + octal("067") + octal("060") + octal("260"), cx - radius - fs / 2,
                  cy, kAlignEndLowered);
    // The caption size cs is the box width divided by the caption's character count, capped at 20.
    if (caption != 0 && !caption_text.empty()) {
        plot.SetFont(wheel.caption_font, cs, 0);
        plot.ShowEscapedText(caption_text, cx, y_min + fs / 2, kAlignCentre);
    }
}

void DrawWheelGrid(PSPlot& plot, int columns, int rows, const std::vector<ConformationWheel>& wheels,
                   int caption) {
    // A grid with no columns or no rows draws nothing.
    if (columns <= 0 || rows <= 0) return;
    const Box& box = plot.PlotBox();
    const double w = box.Width() / columns;
    const double h = box.Height() / rows;
    for (size_t k = 0; k < wheels.size(); ++k) {
        const int i = static_cast<int>(k);
        // Wheel k goes to column k % columns and to row k / columns, counted down from the plot
        // box's top. With 2 columns, wheel 3 lands in the second column of the second row.
        const double x0 = box.x_min + w * (i % columns);
        const double y1 = box.y_max - h * (i / columns);
        const Box cell{x0, x0 + w, y1 - h, y1};
        plot.Rectangle(cell.x_min, cell.y_min, cell.x_max, cell.y_max, kBlack, 0);
        DrawWheel(plot, cell.x_min, cell.y_min, cell.x_max, cell.y_max, wheels[k], caption);
    }
}

void DrawConformationWheel(PSPlot& plot, const std::string& entry_id, int mode,
                           TblIndexObj& names, const ValueAt& value_at) {
    const Box& page = plot.PageBox();
    const double centre = (page.x_min + page.x_max) / 2;
    if (mode == 1) {
        const char* const labels[3] = {"(a)", "(b)", "(c)"};
        const char* const standards[3] = {"A-DNA", "B-DNA", "Z-DNA"};
        for (int i = 0; i < 3; ++i) {
            // Three boxes stacked 225 units apart each hold one wheel, drawn against A-DNA, B-DNA
            // or Z-DNA without its own caption. The figure caption goes at the page foot.
            plot.DrawLabelledBox(196, 413, 545 - 225 * i, 760 - 225 * i, labels[i]);
            const std::vector<ConformationWheel> wheel = {
                BuildConformationWheel(entry_id, 2, 1, standards[i], names, value_at)};
            DrawWheelGrid(plot, 1, 1, wheel, 0);
        }
        plot.DrawEscapedText("Torsion Wheel for Structure " + entry_id +
                                 " Overlayed Over Standard Ranges.",
                             kHelvetica, 10, centre, page.y_min + 30, kAlignCentre);
        plot.DrawEscapedText("(a) A-DNA, (b) B-DNA, (c) Z-DNA.", kHelvetica, 10, centre,
                             page.y_min + 18, kAlignCentre);
        return;
    }
    // The other modes draw a titled page with a single wheel and no standard, so only the
    // outlines, ticks, values and labels appear.
    plot.SetFont(kHelvetica, 30, 0);
    plot.ShowText("Conformation Wheel", centre, page.y_max - 60, kAlignCentre);
    plot.SetFont(kHelvetica, 20, 0);
    plot.ShowEscapedText(entry_id, centre, page.y_max - 90, kAlignCentre);
    plot.DrawLabelledBox(116, 496, 180, 560, "");
    const std::vector<ConformationWheel> wheel = {
        BuildConformationWheel(entry_id, 2, 1, "", names, value_at)};
    DrawWheelGrid(plot, 1, 1, wheel, 0);
}
