#include "graphics/SceneGeometry.h"

#include <cmath>

namespace {

constexpr double kEmptyLow = 1e20;
constexpr double kEmptyHigh = -1e20;

bool Finite(const COORD& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void SceneBounds::Reset() {
    min_ = COORD(kEmptyLow, kEmptyLow, kEmptyLow);
    max_ = COORD(kEmptyHigh, kEmptyHigh, kEmptyHigh);
}

void SceneBounds::Extend(const COORD& point, double margin) {
    if (!Finite(point)) return;
    min_.x = std::fmin(min_.x, point.x - margin);
    min_.y = std::fmin(min_.y, point.y - margin);
    min_.z = std::fmin(min_.z, point.z - margin);
    max_.x = std::fmax(max_.x, point.x + margin);
    max_.y = std::fmax(max_.y, point.y + margin);
    max_.z = std::fmax(max_.z, point.z + margin);
}

bool SceneBounds::Empty() const {
    return min_.x > max_.x || min_.y > max_.y || min_.z > max_.z;
}

void SceneBounds::CentreAndSize(COORD& centre, COORD& size) const {
    if (Empty()) {
        centre = COORD();
        size = COORD();
        return;
    }
    centre.SetMidpoint(min_, max_);
    size.SetDifference(max_, min_);
}

void ribbon_piece_corners(RibbonPiece& piece, const double* view, SceneBounds& bounds) {
    COORD p = piece.position;
    COORD g = piece.guide;
    COORD w = piece.side;
    p.Rotate3(view);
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
    bounds.Extend(p, 0.5);
}
