/*
 * Base-pair analysis that leaves the entry untouched, adding no pair or step parameters.
 */
#include "validation/PendingSteps.h"

namespace pending {

void AnalyzeBasePairs(ValidationEntry&) {}

}  // namespace pending
