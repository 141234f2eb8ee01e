#include "validation/PendingSteps.h"

namespace pending {

void ReadBiolGenFromTokens(ValidationEntry&) {}
void ReadBiolGenFromCif(ValidationEntry&) {}
void WriteChainTokens(ValidationEntry&) {}

void AnalyzeBasePairs(ValidationEntry&) {}

void ComputeBackboneGeometry(ValidationEntry&) {}

void FindCloseContacts(ValidationEntry&, double, int) {}
void CheckLinkRecords(ValidationEntry&, FILE*) {}
void CheckTerminalAtoms(ValidationEntry&, std::string& text) {
    text.clear();
}

void CheckEntryContents(ValidationEntry&, FILE*, int, int) {}
void CheckMmcifContents(ValidationEntry&, FILE*, int) {}

bool PSPlot::Open(const std::string&, int) {
    return true;
}
void PSPlot::NewPage(int) {}
void PSPlot::Close() {}

void PlotTorsionScattergrams(PSPlot&, const std::string&, const ValidationEntry&) {}
void DrawConformationWheel(PSPlot&, const std::string&, int, const ValidationEntry&) {}
void PlotGeometryHistograms(PSPlot&, const HistogramPlot&, const std::string&,
                            const ValidationEntry&) {}
void PlotMorphologyHistograms(PSPlot&, const HistogramLayout&, int, const std::string&,
                              const MorphologyValues&) {}
void WriteStructureViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}
void WritePackingViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}

}  // namespace pending
