// The atom combinations the backbone geometry measures, visited in place:
// the same tuples in the same order as all_bond_distances, all_bond_angles
// and all_torsion_angles list them, without a list made per call (the step
// asks for some forty per residue).
#pragma once

#include <array>
#include <cstddef>

#include "model/Atom.h"
#include "model/AtomGeometry.h"

// Calls visit(atoms) for every combinable tuple of the lists (one atom from
// each, non-empty alternate-location ids all equal), first list outermost,
// last list fastest; nothing when a list is empty.
template <std::size_t N, class Visit>
void for_each_atom_combination(const std::array<AtomList, N>& lists, Visit&& visit) {
    std::size_t total = 1;
    for (const AtomList& list : lists) {
        if (list.empty()) return;
        total *= list.size();
    }
    std::array<std::size_t, N> at{};
    std::array<const Atom*, N> atoms{};
    for (std::size_t done = 0; done < total; ++done) {
        for (std::size_t i = 0; i < N; ++i) atoms[i] = lists[i][at[i]];
        if (alt_locations_combine(atoms)) visit(atoms);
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
