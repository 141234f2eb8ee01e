#include "validation/PendingSteps.h"

namespace pending {

void AnalyzeBasePairs(ValidationEntry&) {}

void WriteStructureViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}
void WritePackingViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}

}  // namespace pending
