// PointCells: points sorted into cubic cells, for searches that must find
// every pair of points that differ by less than the cell width in each
// coordinate. Such a pair lies in one cell or in two neighbouring ones, so a
// search looks at 27 cells instead of at every point.
//
// A point with a coordinate that is no finite number gets no cell and is
// near nothing. Finite points beyond the outermost cells share them, so no
// pair is lost however far out they lie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Coord.h"

class PointCells {
  public:
    explicit PointCells(double width) : width_(width) {}

    // Point `id` (the caller's number, say its position in a list) at p.
    void Add(const COORD& p, uint32_t id);
    // Once after the last Add, before any search.
    void Sort();

    // Calls visit(id) for every point in p's cell and the 26 around it (a
    // point at p itself included), cell by cell, ids ascending within a cell.
    template <class Visit>
    void ForEachNear(const COORD& p, Visit&& visit) const {
        Cell centre;
        if (!CellOf(p, centre)) return;
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                // The three cells along z are one run of the sorted entries.
                const Cell low{centre[0] + dx, centre[1] + dy, centre[2] - 1};
                for (std::size_t at = First(low); at < entries_.size(); ++at) {
                    const Entry& e = entries_[at];
                    if (e.cell[0] != low[0] || e.cell[1] != low[1] || e.cell[2] > centre[2] + 1) break;
                    visit(e.id);
                }
            }
        }
    }

  private:
    using Cell = std::array<int64_t, 3>;
    struct Entry {
        Cell cell;
        uint32_t id;
    };
    // False for a point that is no finite number.
    bool CellOf(const COORD& p, Cell& cell) const;
    // The first entry at or after the cell.
    std::size_t First(const Cell& cell) const;

    double width_;
    std::vector<Entry> entries_;
};
