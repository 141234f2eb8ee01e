#include "model/PointCells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The outermost cell number; its neighbours still fit an int64_t.
constexpr double kOuterCell = 0x1p62;

}  // namespace

bool PointCells::CellOf(const COORD& p, Cell& cell) const {
    const double v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(v[k])) return false;
        // Monotonic in the coordinate, so a pair less than a width apart
        // stays in neighbouring cells after the clamp.
        cell[static_cast<std::size_t>(k)] =
            static_cast<int64_t>(std::clamp(std::floor(v[k] / width_), -kOuterCell, kOuterCell));
    }
    return true;
}

void PointCells::Add(const COORD& p, uint32_t id) {
    Entry e;
    if (CellOf(p, e.cell)) {
        e.id = id;
        entries_.push_back(e);
    }
}

void PointCells::Sort() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.id < b.id;
    });
}

std::size_t PointCells::First(const Cell& cell) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), cell,
                               [](const Entry& e, const Cell& c) { return e.cell < c; });
    return static_cast<std::size_t>(it - entries_.begin());
}
