/*
 * Finds bonded atom pairs within one list or between two, and drops atoms that repeat an earlier
 * one. Short lists, or two lists whose sizes multiply to at most kScanLimit squared, are tested
 * pair by pair. Longer ones go through a PointCells grid of the atoms, whose cells are wider than
 * any bond the test passes, so only nearby candidates are tested. The results are then sorted back
 * into nested-loop order. Repeats are found by sorting keys so that copies of one atom stand next
 * to each other.
 */
#include "model/AtomPairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "model/PointCells.h"

namespace {

// Lists (or products of two list sizes) up to this size are scanned pair by
// pair: the cells would cost more than they save.
constexpr size_t kScanLimit = 32;

// Wider than any pair the bond test accepts (its distance is rounded to
// single precision, so a little more than the longest bond may pass).
constexpr double kBondCell = Atom::kLongestBond + 0.05;

// A pair counts only when both the alternate-location test and IsBondedTo return nonzero.
bool bonded(const Atom& a, const Atom& b) { return alt_locations_compatible(a, b) != 0 && a.IsBondedTo(b) != 0; }

// Each atom is entered under its position in the list, so the indices ForEachNear returns can
// index the same list again; Sort runs before any lookup.
PointCells bond_cells(AtomList atoms) {
    PointCells cells(kBondCell);
    for (uint32_t i = 0; i < atoms.size(); ++i) cells.Add(atoms[i]->GetCoord(), i);
    cells.Sort();
    return cells;
}

}  // namespace

std::array<uint64_t, 3> place_bits(const Atom& atom) {
    const COORD p = atom.GetCoord();
    // bit_cast keeps the exact stored doubles, so equality here means bitwise equality, not
    // closeness.
    return {std::bit_cast<uint64_t>(p.x), std::bit_cast<uint64_t>(p.y), std::bit_cast<uint64_t>(p.z)};
}

std::vector<AtomIndexPair> bonded_pairs_within(AtomList atoms) {
    std::vector<AtomIndexPair> pairs;
    const auto n = static_cast<uint32_t>(atoms.size());
    // For example 32 atoms make 496 tests in the loop, while 33 atoms go through the cells.
    if (n <= kScanLimit) {
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t j = i + 1; j < n; ++j) {
                if (bonded(*atoms[i], *atoms[j])) pairs.emplace_back(i, j);
            }
        }
        return pairs;
    }
    const PointCells cells = bond_cells(atoms);
    for (uint32_t i = 0; i < n; ++i) {
        cells.ForEachNear(atoms[i]->GetCoord(), [&](uint32_t j) {
            // Each near atom is reported from both sides, and also finds itself; j > i keeps one
            // copy of each pair.
            if (j > i && bonded(*atoms[i], *atoms[j])) pairs.emplace_back(i, j);
        });
    }
    // Cell order is not list order; sorting restores the (i, j) order that the scan gives.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<AtomIndexPair> bonded_pairs_between(AtomList first, AtomList second) {
    std::vector<AtomIndexPair> pairs;
    // For example 30 by 30 (900) is scanned, while 40 by 30 (1200) uses cells built on the second
    // list.
    if (first.size() * second.size() <= kScanLimit * kScanLimit) {
        for (uint32_t i = 0; i < first.size(); ++i) {
            for (uint32_t j = 0; j < second.size(); ++j) {
                if (bonded(*first[i], *second[j])) pairs.emplace_back(i, j);
            }
        }
        return pairs;
    }
    const PointCells cells = bond_cells(second);
    for (uint32_t i = 0; i < first.size(); ++i) {
        cells.ForEachNear(first[i]->GetCoord(), [&](uint32_t j) {
            if (bonded(*first[i], *second[j])) pairs.emplace_back(i, j);
        });
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void drop_repeated_atoms(std::vector<Atom*>& atoms) {
    const auto n = static_cast<uint32_t>(atoms.size());
    if (n < 2) return;
    struct Key {
        const char* residue;
        const char* name;
        const char* alt;
        std::array<uint64_t, 3> place;
        uint32_t at;
    };
    std::vector<Key> keys;
    keys.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const Atom& a = *atoms[i];
        keys.push_back({a.GetLabelCompId(), a.GetAuthAtomId(), a.GetLabelAltId(), place_bits(a), i});
    }
    // Compares all but the position in the list.
    auto compare = [](const Key& a, const Key& b) {
        if (const int c = std::strcmp(a.residue, b.residue); c != 0) return c;
        if (const int c = std::strcmp(a.name, b.name); c != 0) return c;
        if (const int c = std::strcmp(a.alt, b.alt); c != 0) return c;
        return a.place == b.place ? 0 : a.place < b.place ? -1 : 1;
    };
    // Ties fall back to the list position, so the first atom in each run of equal keys is the
    // earliest one in the list.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a.at < b.at;
    });
    std::vector<char> repeat(n, 0);
    for (uint32_t k = 1; k < n; ++k) {
        // Every member of a run after its first is marked. For example, if atom 2 repeats atom 0,
        // the sorted order is 0, 2, 1, so atom 2 is marked.
        if (compare(keys[k - 1], keys[k]) == 0) repeat[keys[k].at] = 1;
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // This compacts the list in place, so kept atoms keep their relative order.
        if (repeat[i] == 0) atoms[kept++] = atoms[i];
    }
    atoms.resize(kept);
}
