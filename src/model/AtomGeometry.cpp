#include "model/AtomGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/Atom.h"
#include "model/Coord.h"

namespace {

double squared_distance(const Atom& a, const Atom& b) {
    COORD d;
    d.SetDifference(a.GetCoord(), b.GetCoord());
    return Dot(d, d);
}

struct Vec2 {
    double x, y;
};

// Projection of u on the plane perpendicular to the bond vector b (both
// taken from the bond's far atom), in a frame with b along the view.
Vec2 project_on_bond_plane(const COORD& u, const COORD& b, double e, double o, double len) {
    if (1.0 - e * e <= 0.0 || !(o > 1e-9)) return {u.x, e * u.y};
    const double t = b.y / o;
    const double v = b.x / o;
    const double g = (v * b.x + t * b.y) / len;
    return {t * u.x - v * u.y, e * (v * u.x + t * u.y) - g * u.z};
}

}  // namespace

bool alt_locations_combine(std::span<const Atom* const> atoms) {
    const char* seen = nullptr;
    for (const Atom* atom : atoms) {
        const char* alt = atom->GetLabelAltId();
        if (alt[0] == '\0') continue;
        if (seen == nullptr) {
            seen = alt;
        } else if (std::strcmp(seen, alt) != 0) {
            return false;
        }
    }
    return true;
}

double bond_angle(const Atom& a1, const Atom& a2, const Atom& a3) {
    const double s12 = squared_distance(a1, a2);
    const double s23 = squared_distance(a2, a3);
    const double s13 = squared_distance(a1, a3);
    const double cosine = std::clamp((s12 + s23 - s13) / (2.0 * std::sqrt(s12 * s23)), -1.0, 1.0);
    return std::acos(cosine) * 180.0 / std::acos(-1.0);
}

double signed_angle_2d(double a, double b, double c, double d) {
    if ((std::fabs(a) < 1e-8 && std::fabs(b) < 1e-8) || (std::fabs(c) < 1e-8 && std::fabs(d) < 1e-8)) return 0.0;
    const double l1 = std::sqrt(a * a + b * b);
    const double l2 = std::sqrt(c * c + d * d);
    a /= l1;
    b /= l1;
    c /= l2;
    d /= l2;
    const double u = std::acos(std::clamp(a * c + b * d, -1.0, 1.0));
    const double k = a * d - b * c;
    return k > 0.0 ? -(2.0 * std::acos(-1.0) - u) : -u;
}

double torsion_angle(const Atom& a1, const Atom& a2, const Atom& a3, const Atom& a4) {
    const COORD origin = a3.GetCoord();
    COORD u1, u2, u4;
    u1.SetDifference(a1.GetCoord(), origin);
    u2.SetDifference(a2.GetCoord(), origin);
    u4.SetDifference(a4.GetCoord(), origin);
    const double len = Length(u2);
    const double e = std::clamp(u2.z / len, -1.0, 1.0);
    const double o = 1.0 - e * e > 0.0 ? std::sqrt(1.0 - e * e) * len : 0.0;
    const Vec2 p1 = project_on_bond_plane(u1, u2, e, o, len);
    const Vec2 p4 = project_on_bond_plane(u4, u2, e, o, len);
    return signed_angle_2d(p4.x, p4.y, p1.x, p1.y) * 360.0 / (2.0 * std::acos(-1.0));
}

void cross_product_xyz(double ux, double uy, double uz, double vx, double vy, double vz, double& x, double& y,
                       double& z) {
    x = uy * vz - uz * vy;
    y = uz * vx - ux * vz;
    z = ux * vy - uy * vx;
}

double chiral_volume(const Atom& a1, const Atom& a2, const Atom& a3, const Atom& a4, double* elevation) {
    const COORD p1 = a1.GetCoord();
    COORD u, v, w, n;
    u.SetDifference(a2.GetCoord(), p1);
    v.SetDifference(a3.GetCoord(), p1);
    w.SetDifference(a4.GetCoord(), p1);
    cross_product_xyz(u.x, u.y, u.z, v.x, v.y, v.z, n.x, n.y, n.z);
    const double volume = Dot(n, w);
    if (elevation != nullptr) *elevation = 90.0 - AcosDeg(volume / (Length(n) * Length(w)));
    return volume;
}

namespace {

// The rows a visiting form gives, as one list.
template <typename Row, std::size_t N, typename Visit>
std::vector<Row> collect(const std::array<AtomList, N>& lists, Visit&& each) {
    std::vector<Row> rows;
    size_t total = 1;
    for (const AtomList& list : lists) total *= list.size();
    rows.reserve(total);
    each([&](const Row& row) { rows.push_back(row); });
    return rows;
}

}  // namespace

std::vector<AtomDistanceRow> all_bond_distances(AtomList first, AtomList second) {
    return collect<AtomDistanceRow>(std::array<AtomList, 2>{first, second},
                                    [&](auto add) { for_each_bond_distance(first, second, add); });
}

std::vector<AtomAngleRow> all_bond_angles(AtomList first, AtomList second, AtomList third) {
    return collect<AtomAngleRow>(std::array<AtomList, 3>{first, second, third},
                                 [&](auto add) { for_each_bond_angle(first, second, third, add); });
}

std::vector<AtomQuadrupleRow> atom_quadruples(AtomList first, AtomList second, AtomList third, AtomList fourth) {
    const std::array<AtomList, 4> lists{first, second, third, fourth};
    return collect<AtomQuadrupleRow>(lists, [&](auto add) {
        for_each_atom_combination<4>(lists, [&](const std::array<const Atom*, 4>& a) {
            add(AtomQuadrupleRow{{a[0], a[1], a[2], a[3]}});
        });
    });
}

std::vector<AtomTorsionRow> all_torsion_angles(AtomList first, AtomList second, AtomList third, AtomList fourth) {
    return collect<AtomTorsionRow>(std::array<AtomList, 4>{first, second, third, fourth},
                                   [&](auto add) { for_each_torsion_angle(first, second, third, fourth, add); });
}
