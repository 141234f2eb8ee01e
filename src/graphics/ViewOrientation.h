// The fixed direction from which every molecular picture is drawn, chosen
// from the structure itself: the crystal-packing view stands the longest
// cell edge upright (slightly tilted); the views of a nucleic-acid structure
// look across its double helix, given by two base pairs, with the helix
// upright or, with a protein present, lying across the page above it; every
// other view keeps the model's own axes.
#pragma once

#include "model/Coord.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"

// Fills `view` (4x4, row vectors) with the rotation of the picture.
// With `cell_flag` set the cell of `crystal` decides: `longest_axis` (2 on
// entry) becomes 0, 1 or 2 for edge a, b or c, and `axis_points` receives
// fractional vectors along a, b and c. Otherwise the first two drawn
// nucleic-acid chains and their base pairs decide; without two different
// matching pairs the view is the identity.
void OrientView(Model& model, const CrystalInfo* crystal, double* view, int cell_flag,
                const ValidationEntry::List<BasePairRecord>& base_pairs, int& longest_axis,
                COORD* axis_points);

// The fixed tilts: index 0 turns 10 degrees about x, then -10 about y;
// index 1 -100 about x, then 10 about y; index 2 100 about y, then -10
// about x. Any other index gives the identity.
void view_tilt_matrix(int index, double* matrix);
