// The VRML 2.0 world of one molecular picture: the graphics lists of the
// entry (ribbon segments, bond lines, base blocks) and optionally the edges
// of the unit cell, in view coordinates, inside a Collision group, followed
// by navigation settings and a viewpoint that looks at the whole scene.
#pragma once

#include <string>

#include "model/Coord.h"
#include "model/ValidationEntry.h"

// Writes the scene into `file_name`. `view` is the 4x4 view matrix (only
// its rotation is applied); `colour_mode` 3 (by residue), 5 (by chain) or 7
// (by model); `cell_box` eight cell corners already in view coordinates, or
// null; `rotation_kind` 0 for a still scene, 1, 2 or 3 for a spin about x,
// y or z. The file takes its name only when complete; false (the failure
// reported) when it could not be created or written completely.
bool WriteVrmlScene(ValidationEntry& entry, const std::string& file_name, const double* view,
                    int colour_mode, const COORD* cell_box, int rotation_kind);
