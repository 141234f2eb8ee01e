// Scene geometry shared by the PostScript and VRML pictures: the bounding
// box of a scene in view coordinates and the cross-section corners of a
// ribbon piece.
#pragma once

#include "model/Coord.h"
#include "model/EntryRecords.h"

// Vector arithmetic by value, for the picture builder and the renderer.
inline COORD Sum(const COORD& u, const COORD& v) {
    COORD w;
    w.SetSum(u, v);
    return w;
}
inline COORD Minus(const COORD& u, const COORD& v) {
    COORD w;
    w.SetDifference(u, v);
    return w;
}
inline COORD Cross(const COORD& u, const COORD& v) {
    COORD w;
    w.SetCross(u, v);
    return w;
}

// The bounding box of a scene in view coordinates. A fresh or reset box is
// empty (minimum +1e20, maximum -1e20 on every axis).
struct SceneBounds {
    COORD min{1e20, 1e20, 1e20};
    COORD max{-1e20, -1e20, -1e20};

    bool Empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

void reset_bounds(SceneBounds& bounds);
// Widens the box by the point plus and minus the margin on each axis.
// Points that are not finite are ignored, so one bad coordinate cannot turn
// the whole picture into NaN.
void extend_bounds(SceneBounds& bounds, const COORD& point, double margin);
// The centre of the box and its extent on each axis; both are 0 for an
// empty box.
void get_bounds_centre(const SceneBounds& bounds, COORD& centre, COORD& size);

// Half width and half thickness of the ribbon band.
inline constexpr double kRibbonHalfWidth = 0.5;
inline constexpr double kRibbonHalfThickness = 0.2;

// Fills piece.work in view coordinates: the position P, guide G and side W
// are turned by the upper-left 3x3 part of the view matrix, then
//   c0 = P + 0.5 W + 0.2 G, c1 = P + 0.5 W - 0.2 G,
//   c2 = P - 0.5 W - 0.2 G, c3 = P - 0.5 W + 0.2 G,
//   c4 = G, c5 = W, c6 = -G, c7 = -W (the face normals).
// The bounds are extended by P with margin 0.5.
void ribbon_piece_corners(RibbonPiece& piece, const double* view, SceneBounds& bounds);
