// Standard bases placed by known rotations and translations, for the base
// frame and base-pair tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "analysis/BaseFrames.h"
#include "model/CrystalInfo.h"

namespace base_pair_test {

using analysis_test::AtomDraft;

// A rotation (column vectors, row-major) from three angles in degrees:
// about z, then y, then x.
struct Placement {
    double r[9];
    COORD t;
    COORD Apply(const COORD& s) const {
        return COORD(r[0] * s.x + r[1] * s.y + r[2] * s.z + t.x, r[3] * s.x + r[4] * s.y + r[5] * s.z + t.y,
                     r[6] * s.x + r[7] * s.y + r[8] * s.z + t.z);
    }
    COORD Column(int k) const { return COORD(r[k], r[3 + k], r[6 + k]); }
};

inline Placement placement(double az, double ay, double ax, COORD t) {
    const double a = az * kPi / 180, b = ay * kPi / 180, c = ax * kPi / 180;
    const double rz[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
    const double ry[9] = {std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
    const double rx[9] = {1, 0, 0, 0, std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c)};
    double zy[9];
    Placement p{};
    Matrix3Multiply(zy, rz, ry);
    Matrix3Multiply(p.r, zy, rx);
    p.t = t;
    return p;
}

// Every atom of the standard base of `letter`, placed; names with "*"
// written with `prime` instead.
inline std::vector<AtomDraft> placed_base(const char* letter, const Placement& where, char prime = '*') {
    const StandardBase* base = standard_base_for(letter);
    std::vector<AtomDraft> atoms;
    for (int k = 0; k < base->count; ++k) {
        std::string name = base->names[static_cast<size_t>(k)];
        for (char& c : name) {
            if (c == '*') c = prime;
        }
        const COORD p = where.Apply(base->coords[static_cast<size_t>(k)]);
        atoms.emplace_back(name, p.x, p.y, p.z);
    }
    return atoms;
}

inline Placement identity_placement() { return placement(0, 0, 0, COORD()); }

// Rotation by the angle (degrees, right-handed) about the line through
// `point` along `axis`.
inline Placement about_axis(COORD axis, double degrees, COORD point = COORD()) {
    axis.Normalize();
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    Placement p{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                 t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c},
                COORD()};
    const COORD moved = p.Apply(point);
    p.t = COORD(point.x - moved.x, point.y - moved.y, point.z - moved.z);
    return p;
}

// outer after inner.
inline Placement compose(const Placement& outer, const Placement& inner) {
    Placement p{};
    Matrix3Multiply(p.r, outer.r, inner.r);
    p.t = outer.Apply(inner.t);
    return p;
}

}  // namespace base_pair_test
