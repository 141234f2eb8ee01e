// The conformation wheel: the seven nucleic-acid backbone and glycosidic
// torsions of an entry on concentric rings (alpha outermost, chi innermost),
// angles read clockwise from the top, each measured value a short radial
// stroke; optionally over the expected ranges and means of a standard
// conformation.
#pragma once

#include <string>
#include <vector>

#include "graphics/NameIndexWalk.h"
#include "graphics/PSPlot.h"
#include "graphics/TorsionStandards.h"

inline constexpr int kWheelSectors = 7;
// A value that stands for "not measured".
inline constexpr double kNoTorsionValue = 1999999999;

struct WheelSector {
    std::string label;  // Symbol-font octal escape, e.g. "\141" (alpha)
    std::string name;   // the standards file's name, e.g. "alpha"
    std::vector<double> values;
};

struct ConformationWheel {
    std::string standard_name;  // empty: no standard
    std::string title;          // the entry identifier
    int caption_font = kHelveticaOblique;
    int label_font = kSymbol;
    std::vector<WheelSector> sectors;

    // The standard with each torsion's sector, or null (with a message in
    // the error log, once per run and name) when it is absent, or names a
    // torsion that no sector has.
    struct Assigned {
        const TorsionStandard* standard = nullptr;
        std::vector<int> sectors;  // per torsion of the standard
    };
    Assigned GetStandard() const;
    // The sector of each torsion of the standard (the first sector of the
    // same name); empty, with a message in the error log, when a torsion has
    // no sector.
    std::vector<int> AssignSectors(const TorsionStandard& standard) const;
};

// Mode 1 (DNA only): three wheels over the A-, B- and Z-DNA standards; any
// other mode one wheel without standard. `names` files the positions of the
// torsion records under "ALPHA" ... "CHI"; `value_at` reads a value.
void DrawConformationWheel(PSPlot& plot, const std::string& entry_id, int mode,
                           TblIndexObj& names, const ValueAt& value_at);

// Label kind 1 the nucleic-acid torsions, 2 the protein labels.
ConformationWheel BuildConformationWheel(const std::string& entry_id, int order, int label_kind,
                                         const std::string& standard_name, TblIndexObj& names,
                                         const ValueAt& value_at);
// The wheels in a columns x rows grid over the current plot box.
void DrawWheelGrid(PSPlot& plot, int columns, int rows, const std::vector<ConformationWheel>& wheels,
                   int caption);
void DrawWheel(PSPlot& plot, double x_min, double y_min, double x_max, double y_max,
               const ConformationWheel& wheel, int caption);

// The values filed under the key, in index order.
std::vector<double> collect_torsion_values(const std::string& key, TblIndexObj& names,
                                           const ValueAt& value_at);
// A torsion angle (clockwise from the top) as an arc angle (counter-clockwise
// from the right), in 0..360.
double compass_angle(double torsion, double reference = 90);
