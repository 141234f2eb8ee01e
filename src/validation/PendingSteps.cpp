#include "validation/PendingSteps.h"

namespace pending {

void WriteStructureViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}
void WritePackingViews(ValidationEntry&, PSPlot&, const std::string&, const std::string&, int) {}

}  // namespace pending
