// Steps of the run that later work supplies (the analyses, the letter
// checks, the entry page, the plots, the pictures and PROCHECK). Each one
// here does what the real step does when it finds nothing or has nothing to
// draw, so the pipelines and the output stage already run in their final
// order. Whoever brings a real step replaces its call and deletes it here.
#pragma once

#include <cstdio>
#include <string>

#include "model/ValidationEntry.h"
#include "validation/OutputStage.h"

namespace pending {

// Base pairs: none found, so no pair or step parameters.
void AnalyzeBasePairs(ValidationEntry& entry);


// The HTML entry page: not written.
void WriteEntryPage(ValidationEntry& entry, const std::string& base_name, int letter_kind);

// The PostScript plot document: no pages, no file.
class PSPlot {
  public:
    bool Open(const std::string& file, int framed);
    void NewPage(int framed);
    void Close();
};

// Plots and pictures: nothing drawn.
void PlotTorsionScattergrams(PSPlot& plot, const std::string& entry_id,
                             const ValidationEntry& entry);
void DrawConformationWheel(PSPlot& plot, const std::string& entry_id, int mode,
                           const ValidationEntry& entry);
void PlotGeometryHistograms(PSPlot& plot, const HistogramPlot& plan, const std::string& subtitle,
                            const ValidationEntry& entry);
void PlotMorphologyHistograms(PSPlot& plot, const HistogramLayout& layout, int tick_format,
                              const std::string& subtitle, const MorphologyValues& values);
void WriteStructureViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                         const std::string& entry_id, int separate_files);
void WritePackingViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                       const std::string& entry_id, int separate_files);

// PROCHECK: not run (as when its scripts are not installed).
void RunProcheck(ValidationEntry& entry, const std::string& base_name);

}  // namespace pending
