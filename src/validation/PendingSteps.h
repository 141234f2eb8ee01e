// Steps of the run that later work supplies (the analyses, the letter
// checks, the entry page, the plots, the pictures and PROCHECK). Each one
// here does what the real step does when it finds nothing or has nothing to
// draw, so the pipelines and the output stage already run in their final
// order. Whoever brings a real step replaces its call and deletes it here.
#pragma once

#include <cstdio>
#include <string>

#include "graphics/PSPlot.h"
#include "model/ValidationEntry.h"
#include "validation/OutputStage.h"

namespace pending {

// Base pairs: none found, so no pair or step parameters.
void AnalyzeBasePairs(ValidationEntry& entry);

}  // namespace pending
