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

// Pictures: nothing drawn.
void WriteStructureViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                         const std::string& entry_id, int separate_files);
void WritePackingViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                       const std::string& entry_id, int separate_files);

}  // namespace pending
