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

// Biological units: no generation rows, so no chain records.
void ReadBiolGenFromTokens(ValidationEntry& entry);
void ReadBiolGenFromCif(ValidationEntry& entry);
void WriteChainTokens(ValidationEntry& entry);

// Base pairs: none found, so no pair or step parameters.
void AnalyzeBasePairs(ValidationEntry& entry);

// Backbone torsions and bond and angle deviations: none.
void ComputeBackboneGeometry(ValidationEntry& entry);

// Around the letter's template: no close contacts, no link or
// terminal-atom findings.
void FindCloseContacts(ValidationEntry& entry, double distance, int with_symmetry);
void CheckLinkRecords(ValidationEntry& entry, FILE* letter);
void CheckTerminalAtoms(ValidationEntry& entry, std::string& text);

// The letter content checks: no findings.
void CheckEntryContents(ValidationEntry& entry, FILE* letter, int skip_flag, int is_public);

// The mmCIF checks of the content driver (sequence conflicts, rule tables,
// experiment, header, source and reference checks, dictionary compliance):
// the first group always, the second unless `is_public`. No findings.
void CheckMmcifContents(ValidationEntry& entry, FILE* letter, int is_public);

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
void PlotGeometryHistograms(PSPlot& plot, const HistogramPlot& spec, const std::string& subtitle,
                            const ValidationEntry& entry);
void PlotMorphologyHistograms(PSPlot& plot, const HistogramLayout& layout, int tick_format,
                              const std::string& subtitle, const MorphologyValues& values);
void WriteStructureViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                         const std::string& entry_id, int separate_files);
void WritePackingViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                       const std::string& entry_id, int separate_files);

}  // namespace pending
