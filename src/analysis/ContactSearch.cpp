#include "analysis/ContactSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/CrystalAtomSet.h"

namespace {

void copy_text(char* out, size_t size, const char* in) {
    if (in == nullptr) in = "";
    size_t i = 0;
    for (; i + 1 < size && in[i] != 0; ++i) out[i] = in[i];
    out[i] = 0;
}

// The squared distance of a fractional difference in the set's cell,
// evaluated in double and rounded to float; both searches use it so that
// they agree to the last bit at the window's edges.
float cell_distance_sq(const CrystalAtomSet& set, double dx, double dy, double dz) {
    const double a = set.GetCellA();
    const double b = set.GetCellB();
    const double c = set.GetCellC();
    const double cos_alpha = set.GetCosAlpha();
    const double cos_beta = set.GetCosBeta();
    const double cos_gamma = set.GetCosGamma();
    const double d = (a * dx) * (a * dx) + (b * dy) * (b * dy) + (c * dz) * (c * dz) +
                     2.0 * a * b * dx * dy * cos_gamma + 2.0 * a * c * dx * dz * cos_beta +
                     2.0 * b * c * dy * dz * cos_alpha;
    return static_cast<float>(d);
}

// Consecutive nucleotides: O3*/C3* of residue r against P, O1P, O2P or O5*
// of residue r + 1.
bool nucleic_backbone_link(const char* first, const char* second) {
    static const char* const kPairs[][2] = {
        {"O3*", "P"}, {"C3*", "P"}, {"O3*", "O1P"}, {"O3*", "O2P"}, {"O3*", "O5*"}};
    for (const auto& pair : kPairs) {
        if (std::strcmp(first, pair[0]) == 0 && std::strcmp(second, pair[1]) == 0) return true;
    }
    return false;
}

// The pair rules after the distance test: same residue in the same image,
// and the bonds between consecutive residues of a polymer. A chain of PDB
// text keeps its file id for each record kind, so a water chain numbered
// from 1 shares its id with the protein it surrounds: one residue also
// needs one kind.
bool pair_allowed(const ContactAtom& a, const ContactAtom& b, const int shift[3]) {
    const bool same_chain = std::strcmp(a.GetChain(), b.GetChain()) == 0;
    if (b.GetResidueNumber() == a.GetResidueNumber() && same_chain && shift[0] == 0 && shift[1] == 0 &&
        shift[2] == 0 && a.GetSymmetryIndex() == b.GetSymmetryIndex() &&
        std::strcmp(a.GetKind(), b.GetKind()) == 0)
        return false;
    if (!same_chain) return true;
    const int ra = a.GetResidueNumber();
    const int rb = b.GetResidueNumber();
    if (std::strcmp(a.GetKind(), "ATOMN") == 0 && std::strcmp(b.GetKind(), "ATOMN") == 0) {
        if (static_cast<long>(rb) == static_cast<long>(ra) + 1 && nucleic_backbone_link(a.GetAtomName(), b.GetAtomName()))
            return false;
        if (static_cast<long>(ra) == static_cast<long>(rb) + 1 && nucleic_backbone_link(b.GetAtomName(), a.GetAtomName()))
            return false;
    }
    if (std::strcmp(a.GetKind(), "ATOMP") == 0 && std::strcmp(b.GetKind(), "ATOMP") == 0) {
        if (std::strcmp(a.GetAtomName(), "C") == 0 && std::strcmp(b.GetAtomName(), "N") == 0 && ra < rb) return false;
        if (std::strcmp(b.GetAtomName(), "C") == 0 && std::strcmp(a.GetAtomName(), "N") == 0 && rb < ra) return false;
        const long diff = static_cast<long>(ra) - static_cast<long>(rb);
        if (diff == 1 || diff == -1) return false;
    }
    return true;
}

bool alt_locs_differ(const ContactAtom& a, const ContactAtom& b) {
    return a.GetAltLoc() != 0 && b.GetAltLoc() != 0 && a.GetAltLoc() != b.GetAltLoc();
}

// The shift of `b`'s image moved by `offset` (whole cells) relative to `a`;
// false when the rules leave the pair out.
bool pair_shift(const ContactAtom& a, const ContactAtom& b, const int offset[3], int shift[3]) {
    for (int k = 0; k < 3; ++k) shift[k] = b.Shift(k) + offset[k] - a.Shift(k);
    return pair_allowed(a, b, shift);
}

// Appends the pair of `a` and the image of `b` moved by `offset` when the
// rules allow it.

void add_pair(AtomPairList& out, const ContactAtom& a, const ContactAtom& b, const int offset[3], float d2) {
    int shift[3];
    if (!pair_shift(a, b, offset, shift)) return;
    AtomPair pair;
    pair.first = a;
    pair.first.SetShift(0, 0, 0);
    pair.second = b;
    pair.second.SetCoord(b.X() + offset[0], b.Y() + offset[1], b.Z() + offset[2]);
    pair.second.SetShift(shift[0], shift[1], shift[2]);
    pair.distance = std::sqrt(static_cast<double>(d2));
    out.Append(std::move(pair));
}

}  // namespace

// ---------------------------------------------------------------- ContactAtom

ContactAtom::ContactAtom() {
    copy_text(residue_name_, sizeof residue_name_, "   ");
    copy_text(atom_name_, sizeof atom_name_, "   ");
    copy_text(kind_, sizeof kind_, "      ");
}

void ContactAtom::SetChain(const char* text) { copy_text(chain_, sizeof chain_, text); }
void ContactAtom::SetResidueName(const char* text) { copy_text(residue_name_, sizeof residue_name_, text); }
void ContactAtom::SetAtomName(const char* text) { copy_text(atom_name_, sizeof atom_name_, text); }
void ContactAtom::SetElement(const char* text) { copy_text(element_, sizeof element_, text); }
void ContactAtom::SetKind(const char* text) { copy_text(kind_, sizeof kind_, text); }

void ContactAtom::Fractionalise() {
    if (owner_ == nullptr) return;
    const float (*m)[4] = owner_->GetFracMatrix();
    const double x = xyz_[0], y = xyz_[1], z = xyz_[2];
    for (int r = 0; r < 3; ++r) xyz_[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
}

ContactAtom ContactAtom::TransformedCopy(const SymOp& op) const {
    ContactAtom copy = *this;
    const double x = xyz_[0], y = xyz_[1], z = xyz_[2];
    for (int r = 0; r < 3; ++r)
        copy.xyz_[r] = op.matrix[r][0] * x + op.matrix[r][1] * y + op.matrix[r][2] * z + op.matrix[r][3];
    copy.symmetry_index_ = op.index;
    return copy;
}

void ContactAtom::WrapIntoCell() {
    for (int k = 0; k < 3; ++k) {
        const double v = xyz_[k];
        if (!std::isfinite(v) || std::fabs(v) > 1e9) {  // no cell holds it; keep it out of the int range
            shift_[k] = 0;
            xyz_[k] = 0.0;
            continue;
        }
        const double s = v >= 0.0 ? -std::floor(v) : std::ceil(-v);
        shift_[k] = static_cast<int>(s);
        xyz_[k] = v + s;
    }
}

void ContactAtom::ComputeGridCell() {
    const CellGrid* grid = owner_ != nullptr ? owner_->GetGrid() : nullptr;
    const int n = grid != nullptr ? grid->GetSize() : 1;
    for (int k = 0; k < 3; ++k) {
        double v = std::floor(n * xyz_[k]);
        if (!(v >= 0.0)) v = 0.0;
        if (v > n - 1) v = n - 1;
        cell_[k] = static_cast<int>(v);
    }
}

float ContactAtom::DistanceSquared(const ContactAtom& other) const {
    return cell_distance_sq(*owner_, xyz_[0] - other.xyz_[0], xyz_[1] - other.xyz_[1], xyz_[2] - other.xyz_[2]);
}

float ContactAtom::Distance(const ContactAtom& other) const {
    return std::sqrt(DistanceSquared(other));
}

// ---------------------------------------------------------------- lists

AtomList* AtomList::Intersection(const AtomList& first, const AtomList& second) {
    auto* out = new AtomList;
    for (ContactAtom* a : first) {
        for (ContactAtom* b : second) {
            if (a->GetSymmetryIndex() == b->GetSymmetryIndex() && a->GetSerial() == b->GetSerial()) {
                out->Append(b);
                break;
            }
        }
    }
    return out;
}

AtomList* AtomList::UnionInto(const AtomList& first, AtomList* second) {
    for (ContactAtom* a : first) {
        bool present = false;
        for (ContactAtom* b : second->atoms_) {
            if (a->GetSymmetryIndex() == b->GetSymmetryIndex() && a->GetSerial() == b->GetSerial()) {
                present = true;
                break;
            }
        }
        if (!present) second->Append(a);
    }
    return second;
}

void AtomPairList::Concatenate(AtomPairList& other) {
    if (pairs_.empty()) {
        pairs_.swap(other.pairs_);
    } else {
        pairs_.insert(pairs_.end(), std::make_move_iterator(other.pairs_.begin()),
                      std::make_move_iterator(other.pairs_.end()));
    }
    other.pairs_.clear();
}

AtomPairList& AtomPairList::Remove(int i) {
    if (i >= 0 && i < Count()) pairs_.erase(pairs_.begin() + i);
    return *this;
}

namespace {

bool same_place(const ContactAtom& x, const ContactAtom& y) {
    return x.GetResidueNumber() == y.GetResidueNumber() &&
           std::strcmp(x.GetChain(), y.GetChain()) == 0 &&
           std::strcmp(x.GetResidueName(), y.GetResidueName()) == 0 &&
           std::strcmp(x.GetAtomName(), y.GetAtomName()) == 0;
}

}  // namespace

int is_reverse_duplicate(const AtomPair& a, const AtomPair& b) {
    if (&a == &b) return 1;
    return std::fabs(a.distance - b.distance) <= 0.01 && same_place(a.first, b.second) &&
                   same_place(b.first, a.second)
               ? 1
               : 0;
}

void remove_reverse_duplicates(AtomPairList& list) {
    for (int i = 1; i < list.Count();) {
        bool duplicate = false;
        for (int j = 0; j < i && !duplicate; ++j)
            duplicate = is_reverse_duplicate(list.Item(j), list.Item(i)) != 0;
        if (duplicate)
            list.Remove(i);
        else
            ++i;
    }
}

// ---------------------------------------------------------------- grid

CellGrid::CellGrid(int n, CrystalAtomSet* owner) : n_(n < 1 ? 1 : n), owner_(owner) {}

void CellGrid::Build() {
    const size_t count = static_cast<size_t>(n_) * static_cast<size_t>(n_) * static_cast<size_t>(n_);
    cells_.resize(count);
    for (int k = 0; k < n_; ++k)
        for (int j = 0; j < n_; ++j)
            for (int i = 0; i < n_; ++i) InitCell(GetCell(i, j, k), i, j, k);
}

void CellGrid::InitCell(GridCell& cell, int i, int j, int k) const {
    const int index[3] = {i, j, k};
    cell.occupied = 0;
    for (int a = 0; a < 3; ++a) {
        cell.next[a] = static_cast<int16_t>((index[a] + 1) % n_);
        cell.span[a] = 1;
        cell.wrap[a] = static_cast<int16_t>(index[a] + 1 == n_ ? 1 : 0);
    }
    cell.selected.Clear();
}

void CellGrid::ResetWalkState() {
    if (cells_.empty()) return;
    for (int k = 0; k < n_; ++k)
        for (int j = 0; j < n_; ++j)
            for (int i = 0; i < n_; ++i) {
                GridCell& cell = GetCell(i, j, k);
                if (cell.occupied != 0 || cell.span[0] != 1 || !cell.selected.IsEmpty()) InitCell(cell, i, j, k);
            }
}

void contact_reach(const CrystalAtomSet& set, double upper, int reach[3]) {
    const CellGrid* grid = set.GetGrid();
    const int n = grid != nullptr ? grid->GetSize() : 1;
    for (int k = 0; k < 3; ++k) {
        const double size = set.GetCellEdge(k) / n;
        double r = size > 0.0 ? std::floor(upper / size + 1.0) : 1.0;
        if (!(r >= 1.0)) r = 1.0;
        if (r > 1 << 20) r = 1 << 20;
        reach[k] = static_cast<int>(r);
    }
}

void mark_selected_atoms(const AtomList& atoms) {
    for (ContactAtom* atom : atoms) {
        CellGrid* grid = atom->GetOwner()->GetGrid();
        GridCell& cell = grid->GetCell(atom->GridCell(0), atom->GridCell(1), atom->GridCell(2));
        cell.SetOccupied();
        cell.AddSelectedAtom(atom);
    }
}

AtomList keep_first_operator_atoms(AtomList& atoms) {
    AtomList kept;
    for (ContactAtom* atom : atoms) {
        if (atom->GetSymmetryIndex() == 0) kept.Append(atom);
    }
    atoms.Clear();
    return kept;
}

// ---------------------------------------------------------------- the walk

AtomPairList test_cell_pairs(const ContactAtom& atom, double lower_sq, double upper_sq, const GridCell& cell,
                             const int offset[3]) {
    AtomPairList out;
    for (ContactAtom* b : cell.GetSelectedAtoms()) {
        if (alt_locs_differ(atom, *b)) continue;
        const float d2 = cell_distance_sq(*atom.GetOwner(), atom.X() - (b->X() + offset[0]),
                                          atom.Y() - (b->Y() + offset[1]), atom.Z() - (b->Z() + offset[2]));
        if (!(lower_sq <= d2 && d2 <= upper_sq)) continue;
        add_pair(out, atom, *b, offset, d2);
    }
    return out;
}

AtomPairList walk_neighbour_cells(const ContactAtom& atom, double lower, double upper, const int reach[3]) {
    AtomPairList result;
    CellGrid& grid = *atom.GetOwner()->GetGrid();
    const int n = grid.GetSize();
    const double lower_sq = lower * lower;
    const double upper_sq = upper * upper;
    int start[3];
    int base[3];
    for (int a = 0; a < 3; ++a) {
        start[a] = atom.GridCell(a) - reach[a];
        base[a] = 0;
        if (start[a] < 0) {
            const int q = start[a] / n;
            const int r = start[a] % n;
            if (r != 0) {
                base[a] = q - 1;
                start[a] = r + n;
            } else {
                base[a] = q;
                start[a] = 0;
            }
        }
    }
    const int width[3] = {2 * reach[0] + 1, 2 * reach[1] + 1, 2 * reach[2] + 1};
    int k = start[2], oz = base[2];
    for (int cz = 0; cz < width[2];) {
        int j = start[1], oy = base[1];
        GridCell* last = nullptr;
        for (int cy = 0; cy < width[1];) {
            int i = start[0], ox = base[0];
            for (int cx = 0; cx < width[0];) {
                GridCell& cell = grid.GetCell(i, j, k);
                if (cell.IsOccupied()) {
                    const int offset[3] = {ox, oy, oz};
                    AtomPairList found = test_cell_pairs(atom, lower_sq, upper_sq, cell, offset);
                    result.Concatenate(found);
                }
                GridCell& next = grid.GetCell(cell.next[0], j, k);
                if (!next.IsOccupied() && cell.span[0] + next.span[0] < n) {
                    cell.next[0] = next.next[0];
                    cell.span[0] = static_cast<int16_t>(cell.span[0] + next.span[0]);
                    cell.wrap[0] = static_cast<int16_t>(cell.wrap[0] + next.wrap[0]);
                }
                i = cell.next[0];
                ox += cell.wrap[0];
                cx += cell.span[0];
                last = &cell;
            }
            j = last->next[1];
            oy += last->wrap[1];
            cy += last->span[1];
        }
        k = last->next[2];
        oz += last->wrap[2];
        cz += last->span[2];
    }
    return result;
}

AtomPairList find_contacts_by_walk(const AtomList& first, const AtomList& second, double lower, double upper) {
    AtomPairList result;
    if (first.IsEmpty()) return result;
    CrystalAtomSet& set = *first.Item(0)->GetOwner();
    if (set.GetGrid() == nullptr) return result;
    int reach[3];
    contact_reach(set, upper, reach);
    mark_selected_atoms(second);
    for (ContactAtom* atom : first) {
        if (atom->GetSymmetryIndex() != 0) continue;
        AtomPairList found = walk_neighbour_cells(*atom, lower, upper, reach);
        result.Concatenate(found);
    }
    return result;
}

// ---------------------------------------------------------------- bin search

namespace {

// The cell's metric G (f' G f is a squared length) as its Cholesky factor:
// p = U f with U upper triangular and U'U = G; false for a cell that is not
// a proper parallelepiped. The cosines are the set's (floats).
bool cell_embedding(double a, double b, double c, double ca, double cb, double cg, double u[3][3],
                    double inverse_diag[3]) {
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    double l[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = g[i][j];
            for (int k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
            if (i == j) {
                if (!(sum > 0.0) || !std::isfinite(sum)) return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) u[i][j] = l[j][i];
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    if (!(det > 0.0)) return false;
    inverse_diag[0] = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det;
    inverse_diag[1] = (g[0][0] * g[2][2] - g[0][2] * g[2][0]) / det;
    inverse_diag[2] = (g[0][0] * g[1][1] - g[0][1] * g[1][0]) / det;
    for (double v : {inverse_diag[0], inverse_diag[1], inverse_diag[2]})
        if (!(v > 0.0) || !std::isfinite(v)) return false;
    return true;
}

bool cell_embedding(const CrystalAtomSet& set, double u[3][3], double inverse_diag[3]) {
    return cell_embedding(set.GetCellA(), set.GetCellB(), set.GetCellC(), set.GetCosAlpha(),
                          set.GetCosBeta(), set.GetCosGamma(), u, inverse_diag);
}

// The reach of `upper` along axis k in cells is upper / (the spacing of the
// cell's planes across k) = upper x sqrt(the k-th diagonal element of G^-1).
double search_cells(const double inverse_diag[3], double upper) {
    double cells = 1.0;
    for (int k = 0; k < 3; ++k)
        cells *= 1.0 + 2.0 * std::max(upper, 0.0) * std::sqrt(inverse_diag[k]);
    return cells;
}

// One image of a second-selection atom: its position in the list and the
// whole cells added.
struct Ghost {
    int index;
    int offset[3];
};

struct Candidate {
    int walk[3];  // position in the walk window: z, y, x
    int index;
    int offset[3];
    float d2;
    bool operator<(const Candidate& o) const {
        if (walk[0] != o.walk[0]) return walk[0] < o.walk[0];
        if (walk[1] != o.walk[1]) return walk[1] < o.walk[1];
        if (walk[2] != o.walk[2]) return walk[2] < o.walk[2];
        return index < o.index;
    }
};

}  // namespace

namespace {

// The bin layout: bins no smaller than the upper limit along each axis,
// and of those only the rows, columns and layers that hold a ghost, each
// axis numbered on its own (atoms wrapped to the far side of a large cell
// leave the empty stretch between out).
struct BinLayout {
    double bin = 0.0;
    long dims[3] = {0, 0, 0};
    std::vector<int32_t> packed[3];  // bin index along the axis -> packed index, -1 when empty
    long packed_dims[3] = {0, 0, 0};
};

// The pairs of find_contacts in its order that the pair rules allow, each
// given to `emit(a, b, offset, d2)`, until `max_tests` images have been
// compared (a walking atom is served whole or not at all).
template <typename Emit>
ContactSearchResult search_bins(const AtomList& first, const AtomList& second, double lower,
                                double upper, Emit&& emit, size_t max_tests) {
    ContactSearchResult result;
    if (first.IsEmpty() || second.IsEmpty()) return result;
    CrystalAtomSet& set = *first.Item(0)->GetOwner();
    CellGrid* grid = set.GetGrid();
    if (grid == nullptr) return result;
    double u[3][3];
    double inverse_diag[3];
    // Too small a cell puts thousands of copies of every atom within reach;
    // no real crystal comes near the limit.
    if (!cell_embedding(set, u, inverse_diag) ||
        search_cells(inverse_diag, upper) > kMaxContactSearchCells) {
        result.end = ContactSearchResult::kCellTooSmall;
        return result;
    }
    const int n = grid->GetSize();
    int reach[3];
    contact_reach(set, upper, reach);

    // The fractional box of the first selection's walking atoms, widened by
    // the largest fractional reach of the upper limit along each axis.
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {-lo[0], -lo[0], -lo[0]};
    int walkers = 0;
    for (const ContactAtom* a : first) {
        if (a->GetSymmetryIndex() != 0) continue;
        ++walkers;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], a->Coord(k));
            hi[k] = std::max(hi[k], a->Coord(k));
        }
    }
    if (walkers == 0) return result;
    const double limit = std::max(upper, 0.0) * (1.0 + 1e-6) + 1e-9;
    for (int k = 0; k < 3; ++k) {
        const double h = limit * std::sqrt(inverse_diag[k]);
        lo[k] -= h;
        hi[k] += h;
    }
    auto embed = [&u](double f0, double f1, double f2, double p[3]) {
        for (int r = 0; r < 3; ++r) p[r] = u[r][0] * f0 + u[r][1] * f1 + u[r][2] * f2;
    };

    // Every image of the second selection inside that box.
    std::vector<Ghost> ghosts;
    std::vector<float> where;  // Cartesian position of each ghost
    const int count2 = second.Count();
    ghosts.reserve(static_cast<size_t>(count2));
    where.reserve(3 * static_cast<size_t>(count2));
    for (int j = 0; j < count2; ++j) {
        const ContactAtom* b = second.Item(j);
        int from[3], to[3];
        bool empty = false;
        for (int k = 0; k < 3; ++k) {
            from[k] = static_cast<int>(std::ceil(lo[k] - b->Coord(k)));
            to[k] = static_cast<int>(std::floor(hi[k] - b->Coord(k)));
            if (from[k] > to[k]) empty = true;
        }
        if (empty) continue;
        for (int oz = from[2]; oz <= to[2]; ++oz)
            for (int oy = from[1]; oy <= to[1]; ++oy)
                for (int ox = from[0]; ox <= to[0]; ++ox) {
                    ghosts.push_back(Ghost{j, {ox, oy, oz}});
                    double p[3];
                    embed(b->X() + ox, b->Y() + oy, b->Z() + oz, p);
                    where.insert(where.end(), {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
                }
    }
    if (ghosts.empty()) return result;

    // Bins no smaller than the upper limit (with room for rounding), fewer
    // than a few per image once the empty rows are left out.
    double pmin[3] = {where[0], where[1], where[2]};
    double pmax[3] = {where[0], where[1], where[2]};
    for (size_t g = 0; g < ghosts.size(); ++g)
        for (int k = 0; k < 3; ++k) {
            pmin[k] = std::min(pmin[k], static_cast<double>(where[3 * g + k]));
            pmax[k] = std::max(pmax[k], static_cast<double>(where[3 * g + k]));
        }
    BinLayout layout;
    layout.bin = std::max(upper * (1.0 + 1e-4) + 1e-3, 0.5);
    auto bin_of = [&](const double p[3], long b[3]) {
        for (int k = 0; k < 3; ++k) b[k] = static_cast<long>(std::floor((p[k] - pmin[k]) / layout.bin));
    };
    const double budget = 4.0 * static_cast<double>(ghosts.size()) + 64.0;
    std::vector<uint32_t> bin_index(ghosts.size());
    for (;;) {
        bool fits = true;
        for (int k = 0; k < 3; ++k) {
            const double d = (pmax[k] - pmin[k]) / layout.bin + 1.0;
            fits = fits && d <= budget;
            layout.dims[k] = fits ? static_cast<long>(d) : 0;
        }
        if (fits) {
            for (int k = 0; k < 3; ++k) layout.packed[k].assign(static_cast<size_t>(layout.dims[k]), -1);
            for (size_t g = 0; g < ghosts.size(); ++g) {
                const double p[3] = {where[3 * g], where[3 * g + 1], where[3 * g + 2]};
                long b[3];
                bin_of(p, b);
                for (int k = 0; k < 3; ++k) layout.packed[k][static_cast<size_t>(std::clamp(b[k], 0L, layout.dims[k] - 1))] = 0;
            }
            double product = 1.0;
            for (int k = 0; k < 3; ++k) {
                int32_t next = 0;
                for (int32_t& v : layout.packed[k])
                    if (v == 0) v = next++;
                layout.packed_dims[k] = next;
                product *= next;
            }
            fits = product <= budget;
        }
        if (fits) break;
        layout.bin *= 1.5;
    }
    const long* dims = layout.dims;
    const long* pdims = layout.packed_dims;
    auto packed_cell = [&](long x, long y, long z) -> long {
        const int32_t px = layout.packed[0][static_cast<size_t>(x)];
        const int32_t py = layout.packed[1][static_cast<size_t>(y)];
        const int32_t pz = layout.packed[2][static_cast<size_t>(z)];
        if (px < 0 || py < 0 || pz < 0) return -1;
        return (static_cast<long>(pz) * pdims[1] + py) * pdims[0] + px;
    };
    const size_t bins = static_cast<size_t>(pdims[0] * pdims[1] * pdims[2]);
    std::vector<uint32_t> start(bins + 1, 0);
    for (size_t g = 0; g < ghosts.size(); ++g) {
        const double p[3] = {where[3 * g], where[3 * g + 1], where[3 * g + 2]};
        long b[3];
        bin_of(p, b);
        for (int k = 0; k < 3; ++k) b[k] = std::clamp(b[k], 0L, dims[k] - 1);
        bin_index[g] = static_cast<uint32_t>(packed_cell(b[0], b[1], b[2]));
        ++start[bin_index[g] + 1];
    }
    for (size_t i = 0; i < bins; ++i) start[i + 1] += start[i];
    std::vector<Ghost> sorted(ghosts.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t g = 0; g < ghosts.size(); ++g) sorted[fill[bin_index[g]]++] = ghosts[g];
    }
    std::vector<Ghost>().swap(ghosts);
    std::vector<float>().swap(where);
    std::vector<uint32_t>().swap(bin_index);

    const double lower_sq = lower * lower;
    const double upper_sq = upper * upper;
    std::vector<Candidate> candidates;
    for (const ContactAtom* a : first) {
        if (a->GetSymmetryIndex() != 0) continue;
        double p[3];
        embed(a->X(), a->Y(), a->Z(), p);
        long b[3];
        bin_of(p, b);
        long from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            from[k] = std::max(b[k] - 1, 0L);
            to[k] = std::min(b[k] + 1, dims[k] - 1);
        }
        candidates.clear();
        for (long z = from[2]; z <= to[2]; ++z)
            for (long y = from[1]; y <= to[1]; ++y)
                for (long x = from[0]; x <= to[0]; ++x) {
                    const long cell = packed_cell(x, y, z);
                    if (cell < 0) continue;
                    const uint32_t from_ghost = start[static_cast<size_t>(cell)];
                    const uint32_t to_ghost = start[static_cast<size_t>(cell) + 1];
                    // Atoms piled on one spot cost a test per pair, kept
                    // or not: the work is what is counted.
                    if (to_ghost - from_ghost > max_tests - result.tests) {
                        result.end = ContactSearchResult::kTestLimit;
                        return result;
                    }
                    result.tests += to_ghost - from_ghost;
                    for (uint32_t g = from_ghost; g < to_ghost; ++g) {
                        const Ghost& ghost = sorted[g];
                        const ContactAtom* other = second.Item(ghost.index);
                        if (alt_locs_differ(*a, *other)) continue;
                        int walk[3];
                        bool inside = true;
                        for (int k = 0; k < 3; ++k) {
                            walk[2 - k] = other->GridCell(k) + n * ghost.offset[k] - (a->GridCell(k) - reach[k]);
                            if (walk[2 - k] < 0 || walk[2 - k] > 2 * reach[k]) inside = false;
                        }
                        if (!inside) continue;
                        const float d2 = cell_distance_sq(set, a->X() - (other->X() + ghost.offset[0]),
                                                          a->Y() - (other->Y() + ghost.offset[1]),
                                                          a->Z() - (other->Z() + ghost.offset[2]));
                        if (!(lower_sq <= d2 && d2 <= upper_sq)) continue;
                        // The rules first: fewer candidates to sort.
                        int shift[3];
                        if (!pair_shift(*a, *other, ghost.offset, shift)) continue;
                        candidates.push_back(Candidate{{walk[0], walk[1], walk[2]},
                                                       ghost.index,
                                                       {ghost.offset[0], ghost.offset[1], ghost.offset[2]},
                                                       d2});
                    }
                }
        std::sort(candidates.begin(), candidates.end());
        for (const Candidate& c : candidates) emit(*a, *second.Item(c.index), c.offset, c.d2);
    }
    return result;
}

}  // namespace

double contact_search_cells(const CrystalAtomSet& set, double upper) {
    double u[3][3];
    double inverse_diag[3];
    if (!cell_embedding(set, u, inverse_diag)) return std::numeric_limits<double>::infinity();
    return search_cells(inverse_diag, upper);
}

double contact_search_cells(double a, double b, double c, double alpha, double beta, double gamma,
                            double upper) {
    CrystalAtomSet set;
    set.SetCell(a, b, c, alpha, beta, gamma);
    return contact_search_cells(set, upper);
}

AtomPairList find_contacts(const AtomList& first, const AtomList& second, double lower, double upper) {
    AtomPairList result;
    search_bins(
        first, second, lower, upper,
        [&result](const ContactAtom& a, const ContactAtom& b, const int offset[3], float d2) {
            add_pair(result, a, b, offset, d2);
        },
        SIZE_MAX);
    return result;
}

ContactSearchResult for_each_contact(const AtomList& first, const AtomList& second, double lower,
                                     double upper, const ContactVisitor& visit, size_t max_tests) {
    return search_bins(
        first, second, lower, upper,
        [&visit](const ContactAtom& a, const ContactAtom& b, const int offset[3], float d2) {
            int shift[3];
            if (pair_shift(a, b, offset, shift))
                visit(a, b, shift, std::sqrt(static_cast<double>(d2)));
        },
        max_tests);
}
