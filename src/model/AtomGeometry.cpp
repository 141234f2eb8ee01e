/*
 * Measures angles, torsions and chiral volumes of atoms, and enumerates the tuples of candidate
 * atoms whose alternate locations may be combined. Ordinary lists go through the odometer in the
 * header; lists that repeat an alternate-location id go to copy_combinations, which reduces each
 * list to a ListCopies (repeats dropped, copy numbers assigned, atoms bucketed by copy) and lets
 * CopyWalk descend list by list, fixing a copy number and an id on the way. The list builders at
 * the end run the visiting forms and only collect their rows.
 */
#include "model/AtomGeometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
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
    // Falls back to the unrotated frame when the bond lies along z, where there is no horizontal
    // direction to rotate by; written as !(o > 1e-9) so a not-a-number o takes this branch too.
    if (1.0 - e * e <= 0.0 || !(o > 1e-9)) return {u.x, e * u.y};
    // o is the length of the bond's x-y projection, so (v, t) is its unit direction and g the sine
    // of the bond's angle from z; the results are u's component across that direction and its
    // along-direction and z parts tilted by the bond's elevation, both in the plane perpendicular
    // to b.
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
        // Atoms without an id are skipped; the first non-empty id becomes the one every later id
        // must match, so an empty span combines.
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
    // Law of cosines on squared lengths; the clamp keeps rounding from pushing the cosine past ±1.
    // Example: s12 = s23 = 1 and s13 = 2 give cosine 0, so 90 degrees.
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
    // u is the unsigned angle in [0, pi] and the sign of the cross term k picks the side. Example:
    // (1, 0) with (0, 1) gives u = pi/2 and k = 1, so -3pi/2; swapped, k = -1 and the result is
    // -pi/2.
    const double u = std::acos(std::clamp(a * c + b * d, -1.0, 1.0));
    const double k = a * d - b * c;
    return k > 0.0 ? -(2.0 * std::acos(-1.0) - u) : -u;
}

double torsion_angle(const Atom& a1, const Atom& a2, const Atom& a3, const Atom& a4) {
    // Puts a3 at the origin so u2 is the bond vector; a1 and a4 are projected onto the plane
    // perpendicular to it and the angle from a4's projection to a1's becomes the torsion.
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
    // n is normal to the plane of a1, a2, a3; its dot product with w is the signed volume,
    // positive when a4 lies on the side n points to.
    cross_product_xyz(u.x, u.y, u.z, v.x, v.y, v.z, n.x, n.y, n.z);
    const double volume = Dot(n, w);
    // 90 minus the angle between n and w is the angle of w above that plane.
    if (elevation != nullptr) *elevation = 90.0 - AcosDeg(volume / (Length(n) * Length(w)));
    return volume;
}

namespace atom_combination_detail {

namespace {

// Lists longer than this take the general walk even when plain.
constexpr size_t kPlainCheckLimit = 8;

// A place as the bits of its coordinates: repeated lines read the same
// text, and the order stays total when a coordinate is not a number.
std::array<uint64_t, 3> place_of(const Atom& atom) {
    const COORD p = atom.GetCoord();
    return {std::bit_cast<uint64_t>(p.x), std::bit_cast<uint64_t>(p.y), std::bit_cast<uint64_t>(p.z)};
}

// One list as copies: its atoms less the repeats, each with its copy number
// (the atoms of its id before it), bucketed by copy number.
struct ListCopies {
    struct Kept {
        const Atom* atom;
        const char* alt;
        uint32_t copy;
    };
    std::vector<Kept> kept;            // in list order
    std::vector<uint32_t> by_position;  // indexes into kept, by (copy, position)
    std::vector<uint32_t> by_alt;       // the same buckets, by (copy, id, position)
    std::vector<uint32_t> bucket;       // where each copy number's bucket starts; one more at the end

    explicit ListCopies(AtomList list) {
        const uint32_t n = static_cast<uint32_t>(list.size());
        std::vector<uint32_t> order(n);
        for (uint32_t i = 0; i < n; ++i) order[i] = i;
        // Repeats: the same id and the same place as an earlier atom.
        auto alt_of = [&](uint32_t i) { return list[i]->GetLabelAltId(); };
        std::vector<std::array<uint64_t, 3>> place(n);
        for (uint32_t i = 0; i < n; ++i) place[i] = place_of(*list[i]);
        // Sorting by (id, place, position) puts equal atoms next to each other with the earliest
        // in the list first, so the scan below marks only the later ones as repeats.
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            if (const int c = std::strcmp(alt_of(a), alt_of(b)); c != 0) return c < 0;
            if (place[a] != place[b]) return place[a] < place[b];
            return a < b;
        });
        std::vector<char> repeat(n, 0);
        for (uint32_t k = 1; k < n; ++k) {
            const uint32_t a = order[k - 1], b = order[k];
            if (std::strcmp(alt_of(a), alt_of(b)) == 0 && place[a] == place[b]) repeat[b] = 1;
        }
        // Copy numbers: the place of each kept atom among those of its id.
        order.erase(std::remove_if(order.begin(), order.end(), [&](uint32_t i) { return repeat[i] != 0; }),
                    order.end());
        // Kept atoms sorted by (id, position) get their rank within their id as copy number.
        // Example: ids A, B, A at three places give copies 0, 0, 1; atoms without an id rank among
        // themselves.
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const int c = std::strcmp(alt_of(a), alt_of(b));
            return c != 0 ? c < 0 : a < b;
        });
        std::vector<uint32_t> copy(n, 0);
        for (size_t k = 1; k < order.size(); ++k) {
            if (std::strcmp(alt_of(order[k - 1]), alt_of(order[k])) == 0) copy[order[k]] = copy[order[k - 1]] + 1;
        }
        uint32_t copies = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (repeat[i] != 0) continue;
            kept.push_back({list[i], alt_of(i), copy[i]});
            copies = std::max(copies, copy[i] + 1);
        }
        // Counting sort: bucket[c + 1] first counts copy c, then the prefix sum turns bucket[c]
        // into the start of copy c. With copies 0, 0, 1 bucket becomes 0, 2, 3.
        bucket.assign(copies + 1, 0);
        for (const Kept& k : kept) ++bucket[k.copy + 1];
        for (uint32_t c = 0; c < copies; ++c) bucket[c + 1] += bucket[c];
        by_position.resize(kept.size());
        std::vector<uint32_t> next(bucket.begin(), bucket.end() - 1);
        // Filling in ascending kept order keeps list order inside each bucket, which Walk relies
        // on when it takes a whole bucket.
        for (uint32_t k = 0; k < kept.size(); ++k) by_position[next[kept[k].copy]++] = k;
        by_alt = by_position;
        for (uint32_t c = 0; c < copies; ++c) {
            // Each bucket is re-sorted by id so Find can binary-search it, while by_position keeps
            // the list order.
            std::sort(by_alt.begin() + bucket[c], by_alt.begin() + bucket[c + 1], [&](uint32_t a, uint32_t b) {
                const int d = std::strcmp(kept[a].alt, kept[b].alt);
                return d != 0 ? d < 0 : a < b;
            });
        }
    }

    bool Alone() const { return kept.size() == 1; }

    // The kept atom of copy `copy` with the id `alt`, or -1.
    int64_t Find(uint32_t copy, const char* alt) const {
        auto first = by_alt.begin() + bucket[copy];
        auto last = by_alt.begin() + bucket[copy + 1];
        auto it = std::lower_bound(first, last, alt,
                                   [&](uint32_t k, const char* a) { return std::strcmp(kept[k].alt, a) < 0; });
        if (it == last || std::strcmp(kept[*it].alt, alt) != 0) return -1;
        return *it;
    }
};

constexpr int64_t kAnyCopy = -1;

class CopyWalk {
  public:
    CopyWalk(std::span<const AtomList> lists, std::vector<const Atom*>& tuples)
        : tuples_(tuples), chosen_(lists.size()) {
        copies_.reserve(lists.size());
        for (const AtomList& list : lists) copies_.emplace_back(list);
    }

    // copy stays kAnyCopy until a list with more than one kept atom fixes it, and alt stays null
    // until a chosen atom carries a non-empty id; the recursion is as deep as there are lists.
    void Walk(size_t level, int64_t copy, const char* alt) {
        if (level == copies_.size()) {
            tuples_.insert(tuples_.end(), chosen_.begin(), chosen_.end());
            return;
        }
        const ListCopies& list = copies_[level];
        if (list.Alone() || copy == kAnyCopy) {
            // Every kept atom, in list order; the first copied list fixes the copy.
            for (const ListCopies::Kept& k : list.kept)
                Take(level, list.Alone() ? copy : static_cast<int64_t>(k.copy), alt, k);
            return;
        }
        const auto c = static_cast<uint32_t>(copy);
        // This list has no atoms of the fixed copy number, so the branch yields nothing.
        if (c + 1 >= list.bucket.size()) return;
        if (alt != nullptr) {
            // At most the atom without an id and the one with `alt`.
            int64_t found[2] = {list.Find(c, ""), list.Find(c, alt)};
            // Sorting the two kept indexes keeps list order; a missing atom is -1, sorts first and
            // is skipped.
            if (found[0] > found[1]) std::swap(found[0], found[1]);
            for (const int64_t k : found) {
                if (k >= 0) Take(level, copy, alt, list.kept[static_cast<size_t>(k)]);
            }
            return;
        }
        for (uint32_t at = list.bucket[c]; at < list.bucket[c + 1]; ++at)
            Take(level, copy, alt, list.kept[list.by_position[at]]);
    }

  private:
    // An atom without an id passes under any fixed id; one with an id must match it, or else fixes
    // it for the deeper levels.
    void Take(size_t level, int64_t copy, const char* alt, const ListCopies::Kept& k) {
        if (k.alt[0] != '\0') {
            if (alt != nullptr && std::strcmp(alt, k.alt) != 0) return;
            alt = k.alt;
        }
        chosen_[level] = k.atom;
        Walk(level + 1, copy, alt);
    }

    std::vector<ListCopies> copies_;
    std::vector<const Atom*>& tuples_;
    std::vector<const Atom*> chosen_;
};

}  // namespace

// Plain means short with no id twice; two atoms both without an id also make the list not plain.
// The limit of 8 bounds the pairwise check at 28 comparisons.
bool plain_longer_list(AtomList list) {
    if (list.size() > kPlainCheckLimit) return false;
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (std::strcmp(list[i]->GetLabelAltId(), list[j]->GetLabelAltId()) == 0) return false;
        }
    }
    return true;
}

void copy_combinations(std::span<const AtomList> lists, std::vector<const Atom*>& tuples) {
    tuples.clear();
    for (const AtomList& list : lists) {
        if (list.empty()) return;
    }
    CopyWalk(lists, tuples).Walk(0, kAnyCopy, nullptr);
}

}  // namespace atom_combination_detail

namespace {

// The rows a visiting form gives, as one list.
template <typename Row, std::size_t N, typename Visit>
std::vector<Row> collect(const std::array<AtomList, N>& lists, Visit&& each) {
    std::vector<Row> rows;
    size_t total = 1;
    bool plain = true;
    for (const AtomList& list : lists) {
        total *= list.size();
        plain = plain && atom_combination_detail::plain_list(list);
    }
    // Plain lists are short; the product bounds their rows.
    if (plain) rows.reserve(total);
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
