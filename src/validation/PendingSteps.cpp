#include "validation/PendingSteps.h"

namespace pending {

void AnalyzeBasePairs(ValidationEntry&) {}


void WriteEntryPage(ValidationEntry&, const std::string&, int) {}

void WriteStructureViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}
void WritePackingViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}

void RunProcheck(ValidationEntry&, const std::string&) {}

}  // namespace pending
