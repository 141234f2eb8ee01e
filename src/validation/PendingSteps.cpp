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

void WriteEntryPage(ValidationEntry&, const std::string&, int) {}

void WriteStructureViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}
void WritePackingViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}

void RunProcheck(ValidationEntry&, const std::string&) {}

}  // namespace pending
