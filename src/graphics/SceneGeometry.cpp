/*
 * Keeps an axis-aligned box around scene points in view coordinates and builds the cross-section
 * of each ribbon piece. A box starts empty through reset_bounds and grows through extend_bounds as
 * points arrive; ribbon_piece_corners feeds each piece's rotated position into it.
 * get_bounds_centre then reads the centre and extent, and gives zeros while no finite point has
 * been added.
 */
#include "graphics/SceneGeometry.h"

#include <cmath>

namespace {

bool Finite(const COORD& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void reset_bounds(SceneBounds& bounds) {
    bounds = SceneBounds();
}

void extend_bounds(SceneBounds& bounds, const COORD& point, double margin) {
    if (!Finite(point)) return;
    // The empty box holds +1e20 and -1e20, so fmin and fmax let the first point set both ends; a
    // point with x = 3 and margin 0.5 gives min.x 2.5 and max.x 3.5.
    bounds.min.x = std::fmin(bounds.min.x, point.x - margin);
    bounds.min.y = std::fmin(bounds.min.y, point.y - margin);
    bounds.min.z = std::fmin(bounds.min.z, point.z - margin);
    bounds.max.x = std::fmax(bounds.max.x, point.x + margin);
    bounds.max.y = std::fmax(bounds.max.y, point.y + margin);
    bounds.max.z = std::fmax(bounds.max.z, point.z + margin);
}

void get_bounds_centre(const SceneBounds& bounds, COORD& centre, COORD& size) {
    if (bounds.Empty()) {
        centre = COORD();
        size = COORD();
        return;
    }
    centre.SetMidpoint(bounds.min, bounds.max);
    size.SetDifference(bounds.max, bounds.min);
}

void ribbon_piece_corners(RibbonPiece& piece, const double* view, SceneBounds& bounds) {
    COORD p = piece.position;
    COORD g = piece.guide;
    COORD w = piece.side;
    p.Rotate3(view);
    // Rotated copies are used, so piece.position, guide and side keep their model values and only
    // work receives the view-space ones.
    g.Rotate3(view);
    w.Rotate3(view);
    auto& c = piece.work;
    c[0] = p;
    c[0].AddScaled(kRibbonHalfWidth, w).AddScaled(kRibbonHalfThickness, g);
    c[1] = p;
    c[1].AddScaled(kRibbonHalfWidth, w).AddScaled(-kRibbonHalfThickness, g);
    c[2] = p;
    c[2].AddScaled(-kRibbonHalfWidth, w).AddScaled(-kRibbonHalfThickness, g);
    c[3] = p;
    c[3].AddScaled(-kRibbonHalfWidth, w).AddScaled(kRibbonHalfThickness, g);
    c[4] = g;
    c[5] = w;
    c[6] = g;
    c[6].Negate();
    c[7] = w;
    c[7].Negate();
    extend_bounds(bounds, p, 0.5);
}
