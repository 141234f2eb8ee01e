// Bond angles, torsions and chiral volumes of atoms, and the list builders
// that measure every combination of alternate conformations that may be
// combined, without mixing conformations.
//
// Atoms combine when all the non-empty alternate-location ids among them are
// equal (exact text); an atom without an id combines with any. Copies of an
// atom (below) combine copy by copy.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "model/Atom.h"

// One measured combination. Atoms are the caller's (owned by their residues).
struct AtomDistanceRow {
    double distance = 0.0;  // Angstrom
    const Atom* first = nullptr;
    const Atom* second = nullptr;
};

struct AtomAngleRow {
    double angle = 0.0;  // degrees
    const Atom* first = nullptr;
    const Atom* second = nullptr;  // the vertex
    const Atom* third = nullptr;
};

struct AtomQuadrupleRow {
    const Atom* atoms[4] = {};
};

struct AtomTorsionRow {
    double torsion = 0.0;  // degrees, in (-360, 0]
    const Atom* atoms[4] = {};
};

// Candidates for one position, e.g. every alternate location of one atom name.
using AtomList = std::span<Atom* const>;

// True when the atoms' non-empty alternate-location ids are all equal.
bool alt_locations_combine(std::span<const Atom* const> atoms);

// Angle at a2 in degrees, 0 to 180.
double bond_angle(const Atom& a1, const Atom& a2, const Atom& a3);
// Torsion about the a2-a3 bond in degrees, in (-360, 0]: the usual value for
// -180 to 0, the usual value minus 360 for positive ones (+60 gives -300).
// Callers fold it into their own range.
double torsion_angle(const Atom& a1, const Atom& a2, const Atom& a3, const Atom& a4);
// Signed volume ((a2 - a1) x (a3 - a1)) . (a4 - a1) in cubic Angstrom;
// elevation receives the angle in degrees of a4 above the plane of the
// first three.
double chiral_volume(const Atom& a1, const Atom& a2, const Atom& a3, const Atom& a4, double* elevation);
// Angle in radians between the 2-D vectors (a, b) and (c, d), in (-2 pi, 0];
// 0 when either vector is shorter than 1e-8 in both components.
double signed_angle_2d(double a, double b, double c, double d);
void cross_product_xyz(double ux, double uy, double uz, double vx, double vy, double vz, double& x, double& y,
                       double& z);

// Atoms of one list that share an alternate-location id are copies of one
// atom: a residue written twice over, or an ensemble without MODEL records.
// They combine copy by copy (the k-th atom of an id in one list with the
// k-th of each other list), an atom alone in its list (repeats aside) with every
// copy, and an atom that repeats an earlier one's id and position counts
// once. So the combinations stay as many as the atoms, not their product.
// Lists that repeat no id (every ordinary entry) combine by their ids alone.
namespace atom_combination_detail {
bool plain_longer_list(AtomList list);
// Small lists whose atoms carry distinct ids: every tuple is a candidate.
inline bool plain_list(AtomList list) { return list.size() <= 1 || plain_longer_list(list); }
// The combining tuples of lists that repeat an id, N atoms each, in the
// order of the nested loops (first list outermost).
void copy_combinations(std::span<const AtomList> lists, std::vector<const Atom*>& tuples);
}  // namespace atom_combination_detail

// Calls visit(atoms) for every combinable tuple of the lists (one atom from
// each, non-empty alternate-location ids all equal, copies as above), first
// list outermost, last list fastest; nothing when a list is empty. The
// visiting forms below make no list, for callers that ask many times per
// residue.
template <std::size_t N, class Visit>
void for_each_atom_combination(const std::array<AtomList, N>& lists, Visit&& visit) {
    std::size_t total = 1;
    bool plain = true;
    for (const AtomList& list : lists) {
        if (list.empty()) return;
        total *= list.size();
        if (plain && !atom_combination_detail::plain_list(list)) plain = false;
    }
    std::array<const Atom*, N> atoms{};
    if (total == 1) {  // one atom of each name, the usual case
        for (std::size_t i = 0; i < N; ++i) atoms[i] = lists[i][0];
        if (alt_locations_combine(atoms)) visit(atoms);
        return;
    }
    if (!plain) {
        std::vector<const Atom*> tuples;
        atom_combination_detail::copy_combinations(lists, tuples);
        for (std::size_t at = 0; at < tuples.size(); at += N) {
            for (std::size_t i = 0; i < N; ++i) atoms[i] = tuples[at + i];
            visit(atoms);
        }
        return;
    }
    std::array<std::size_t, N> at{};
    for (std::size_t done = 0; done < total; ++done) {
        for (std::size_t i = 0; i < N; ++i) atoms[i] = lists[i][at[i]];
        if (alt_locations_combine(atoms)) visit(atoms);
        // Odometer, last list fastest: the first list is the outer loop.
        for (std::size_t i = N; i-- > 0;) {
            if (++at[i] < lists[i].size()) break;
            at[i] = 0;
        }
    }
}

// Each row of all_bond_distances, in its order.
template <class Visit>
void for_each_bond_distance(AtomList first, AtomList second, Visit&& visit) {
    for_each_atom_combination<2>({first, second}, [&](const std::array<const Atom*, 2>& a) {
        visit(AtomDistanceRow{Atom::Distance(*a[0], *a[1]), a[0], a[1]});
    });
}

// Each row of all_bond_angles, in its order.
template <class Visit>
void for_each_bond_angle(AtomList first, AtomList second, AtomList third, Visit&& visit) {
    for_each_atom_combination<3>({first, second, third}, [&](const std::array<const Atom*, 3>& a) {
        visit(AtomAngleRow{bond_angle(*a[0], *a[1], *a[2]), a[0], a[1], a[2]});
    });
}

// Each row of all_torsion_angles, in its order.
template <class Visit>
void for_each_torsion_angle(AtomList first, AtomList second, AtomList third, AtomList fourth, Visit&& visit) {
    for_each_atom_combination<4>({first, second, third, fourth}, [&](const std::array<const Atom*, 4>& a) {
        visit(AtomTorsionRow{torsion_angle(*a[0], *a[1], *a[2], *a[3]), {a[0], a[1], a[2], a[3]}});
    });
}

// Every combinable pair, first list in the outer loop; empty when a list is
// empty.
std::vector<AtomDistanceRow> all_bond_distances(AtomList first, AtomList second);
// Every combinable triple with the angle at the middle atom.
std::vector<AtomAngleRow> all_bond_angles(AtomList first, AtomList second, AtomList third);
// Every combinable quadruple, first list outermost.
std::vector<AtomQuadrupleRow> atom_quadruples(AtomList first, AtomList second, AtomList third, AtomList fourth);
// Every combinable quadruple with its torsion.
std::vector<AtomTorsionRow> all_torsion_angles(AtomList first, AtomList second, AtomList third, AtomList fourth);
