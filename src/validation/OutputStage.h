// The reports of one entry after its pipeline read and prepared it: the
// entry page, the letter with its content checks, the plot document with
// the nucleic-acid plots, the base-pair analysis, the pictures and the
// PROCHECK run. Which of them exist depends on -l and -s, on the models, the
// nucleic-acid chains, the deviations found and the base pairs.
#pragma once

#include <string>
#include <vector>

#include "model/ValidationEntry.h"
#include "validation/PlotStandards.h"
#include "validation/RunOptions.h"

// Bitwise OR of the nucleic-acid kinds (1 DNA, 2 RNA, 3 both, 6 with
// modified nucleotides) of the first model's ATOMN chains; 0 without one.
int nucleic_acid_mask(const Structure& entry);

// Cells and grid of one page of histograms, in points.
struct HistogramLayout {
    int cell_width, cell_height;
    int left, right, bottom, top;  // margins
    int columns, rows;
};

// One bond-length or bond-angle histogram plot of a nucleic-acid entry.
struct HistogramPlot {
    std::string suffix;  // file "<base><suffix>.ps": "-bond", "-angle-A", ...
    HistogramLayout layout;
    StandardTable table;
    int tick_format;  // 3 for lengths, 1 for angles
    int title_kind;   // 0 sugar-phosphate lengths, 2 their angles, 1 base lengths, 3 base angles
    char letter;      // the base, a blank for the sugar-phosphate plots
    bool angles;      // plots the angle deviations, else the bond deviations
    ValidationEntry::NameIndex names;
};

// The histogram plots of an entry with that mask, in drawing order: the
// sugar-phosphate lengths and angles (DNA tables for mask 1, else RNA),
// then for A, C, G, T, U the base lengths and angles of the bases met among
// the deviations.
std::vector<HistogramPlot> histogram_plan(const ValidationEntry& entry, int mask);

// The values of the base-morphology plot: buckle, propeller and opening
// of each pair-parameter set (when there are two sets or more), slide,
// rise, tilt, roll and twist of each step (when there are two or more), and
// their names in a name index. Empty unless the entry holds three base
// pairs or more.
struct MorphologyValues {
    std::vector<GeometryDeviation> records;
    TblIndexObj names;
};
void collect_morphology_values(const ValidationEntry& entry, MorphologyValues& values);

// Every report of the entry. An empty `base_name` becomes the entry
// identifier; a name that is not a plain file name is replaced (see
// SafeOutputBaseName) and `base_name` holds the name used.
void WriteOutputs(ValidationEntry& entry, std::string& base_name, const RunOptions& options);
