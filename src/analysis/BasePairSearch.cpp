// The pair search: close base couples from a grid on the frame origins,
// their hydrogen bonds, the named hydrogen-bond patterns, edges and cis or
// trans, and the mutual-best choice of one partner per base.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

#include "analysis/BasePairs.h"
#include "analysis/PairKeys.h"
#include "core/BTreeObj.h"
#include "core/ErrorLog.h"
#include "model/Atom.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/Residue.h"
#include "model/ValidationEntry.h"

namespace {

// --- donors and acceptors; flags 3 base atom, 1 sugar atom, 0 never counted

struct PolarAtom {
    const char* name;
    // Flag 3 marks a base atom, 1 a sugar atom and 0 an atom that never makes a base bond, because
    // a bond's kind comes from the two flags ANDed together.
    int flag;
};
// find_row searches the rows with lower_bound, so the rows must stay in ascending byte order of
// their letters (A, C, G, I, T, U).
struct PolarRow {
    const char* letter;
    std::vector<PolarAtom> donors;
    std::vector<PolarAtom> acceptors;
};
// The table is a function-local static, so it is built once, on first use, and the PolarRow
// pointers kept in BaseIdentity stay valid for the rest of the run.
const std::vector<PolarRow>& polar_table() {
    static const std::vector<PolarRow> table = {
        {"A", {{"N6", 3}, {"O2*", 1}, {"C2", 0}}, {{"N1", 3}, {"N3", 3}, {"N7", 3}, {"O2*", 1}}},
        {"C", {{"N4", 3}, {"O2*", 1}, {"C5", 0}, {"C6", 0}}, {{"O2", 3}, {"N3", 3}, {"O2*", 1}}},
        {"G", {{"N1", 3}, {"N2", 3}, {"O2*", 1}}, {{"N3", 3}, {"O6", 3}, {"N7", 3}, {"O2*", 1}}},
        {"I", {{"N1", 3}, {"O2*", 1}, {"C2", 0}}, {{"N3", 3}, {"O6", 3}, {"N7", 3}, {"O2*", 1}}},
        {"T", {{"N3", 3}, {"O2*", 1}, {"C6", 0}}, {{"O2", 3}, {"O4", 3}, {"O3*", 1}}},
        {"U", {{"N3", 3}, {"O2*", 1}, {"C5", 0}, {"C6", 0}}, {{"O2", 3}, {"O4", 3}, {"O2*", 1}}},
    };
    return table;
}

// --- edges of each atom: bit 1 Watson-Crick, 2 Hoogsteen, 4 sugar

struct EdgeAtom {
    const char* name;
    // Bits can be combined: 5 is Watson-Crick plus sugar, so a bond on A's C2 counts toward both
    // edges of A.
    int bits;
};
struct EdgeRow {
    const char* letter;
    std::vector<EdgeAtom> atoms;  // by name
};
// edge_bits scans an atom list one entry at a time, so only the letter rows here need to stay
// sorted for find_row.
const std::vector<EdgeRow>& edge_table() {
    static const std::vector<EdgeRow> table = {
        {"A", {{"C2", 5}, {"N1", 1}, {"N3", 4}, {"N6", 3}, {"N7", 2}, {"O2*", 4}}},
        {"C", {{"C5", 2}, {"C6", 2}, {"N3", 1}, {"N4", 3}, {"O2", 5}, {"O2*", 4}}},
        {"G", {{"N1", 1}, {"N2", 5}, {"N3", 4}, {"N7", 2}, {"O2*", 4}, {"O6", 3}}},
        {"I", {{"C2", 5}, {"N1", 1}, {"N3", 4}, {"N7", 2}, {"O2*", 4}, {"O6", 3}}},
        {"T", {{"C6", 2}, {"N3", 1}, {"O2", 5}, {"O2*", 4}, {"O4", 3}}},
        {"U", {{"C5", 2}, {"C6", 2}, {"N3", 1}, {"O2", 5}, {"O2*", 4}, {"O4", 3}}},
    };
    return table;
}

// --- hydrogen-bond patterns by the two letters in ascending order; each
// bond is "atom of the first letter-atom of the second"

struct Pattern {
    // The number reported for the couple, 1 to 29; pair_type_name gives the names of 19 to 24.
    int type;
    std::vector<const char*> bonds;
};
struct PatternRow {
    const char* key;
    std::vector<Pattern> patterns;
};
// The shared vectors are declared before the table, so they are built before it copies them; the T
// and U rows reuse the same patterns. The key rows must stay in ascending byte order for
// find_pattern_row. Within a row the first pattern whose bonds are all found wins, so order there
// matters; for same-letter keys such as GG, patterns 6 and 7 appear in both directions.
const std::vector<PatternRow>& pattern_table() {
    static const std::vector<Pattern> at = {{20, {"N1-N3", "N6-O4"}},
                                            {21, {"N1-N3", "N6-O2"}},
                                            {23, {"N7-N3", "N6-O4"}},
                                            {24, {"N7-N3", "N6-O2"}}};
    static const std::vector<Pattern> ct = {{17, {"N3-N3", "N4-O2"}}, {18, {"N3-N3", "N4-O4"}}};
    static const std::vector<Pattern> gt = {{27, {"O6-N3", "N1-O4"}}, {28, {"O6-N3", "N1-O2"}}};
    static const std::vector<Pattern> tt = {{12, {"N3-O4", "O4-N3"}},
                                            {13, {"O2-N3", "N3-O2"}},
                                            {16, {"N3-O4", "O2-N3"}},
                                            {16, {"O4-N3", "N3-O2"}}};
    static const std::vector<PatternRow> table = {
        {"AA",
         {{1, {"N6-N1", "N1-N6"}}, {2, {"N6-N7", "N7-N6"}}, {5, {"N6-N1", "N7-N6"}}, {5, {"N1-N6", "N6-N7"}}}},
        {"AC", {{25, {"N6-N3", "N7-N4"}}, {26, {"N6-N3", "N1-N4"}}}},
        {"AG",
         {{8, {"N6-O6", "N1-N1"}}, {9, {"N6-O6", "N7-N1"}}, {10, {"N1-N2", "N6-N3"}}, {11, {"N6-N3", "N7-N2"}}}},
        {"AI", {{8, {"N6-O6", "N1-N1"}}, {9, {"N6-O6", "N7-N1"}}}},
        {"AT", at},
        {"AU", at},
        {"CC", {{14, {"N3-N4", "N4-N3"}}, {15, {"O2-N4", "N4-O2"}}}},
        {"CG", {{19, {"O2-N2", "N3-N1", "N4-O6"}}, {22, {"O2-N1", "N3-N2"}}}},
        {"CI", {{29, {"N3-N1", "N4-O6"}}}},
        {"CT", ct},
        {"CU", ct},
        {"GG",
         {{3, {"O6-N1", "N1-O6"}},
          {4, {"N3-N2", "N2-N3"}},
          {6, {"O6-N1", "N7-N2"}},
          {6, {"N1-O6", "N2-N7"}},
          {7, {"O6-N2", "N7-N1"}},
          {7, {"N2-O6", "N1-N7"}}}},
        {"GI", {{3, {"O6-N1", "N1-O6"}}, {6, {"N1-O6", "N2-N7"}}, {7, {"N2-O6", "N1-N7"}}}},
        {"GT", gt},
        {"GU", gt},
        {"II", {{3, {"N1-O6", "O6-N1"}}}},
        {"IT", gt},
        {"IU", gt},
        {"TT", tt},
        {"TU", tt},
        {"UU", tt},
    };
    return table;
}

// The binary searches order the tables byte-wise: the donor, acceptor and
// edge rows by base letter, the pattern rows by key.
template <class Row>
bool compare_base_names(const Row& row, const char* letter) {
    // Comparator in lower_bound's (element, value) form: true while the row sorts before the
    // letter being looked up.
    return std::strcmp(row.letter, letter) < 0;
}

bool compare_pattern_keys(const PatternRow& row, const std::string& key) {
    return std::strcmp(row.key, key.c_str()) < 0;
}

// Returns the row whose letter matches exactly, or nullptr. For example, "X" lands on a
// neighbouring row or on end(), the strcmp check fails, and the result is nullptr.
template <class Row>
const Row* find_row(const std::vector<Row>& table, const char* letter) {
    const auto found =
        std::lower_bound(table.begin(), table.end(), letter, compare_base_names<Row>);
    return found != table.end() && std::strcmp(found->letter, letter) == 0 ? &*found : nullptr;
}

// Same exact-match search as find_row, but over the two-letter keys; callers build the key in
// ascending letter order, such as "AU", never "UA".
const PatternRow* find_pattern_row(const std::string& key) {
    const auto& table = pattern_table();
    const auto found = std::lower_bound(table.begin(), table.end(), key, compare_pattern_keys);
    return found != table.end() && key == found->key ? &*found : nullptr;
}

// Returns -1 when the letter has no edge row or the atom is not listed. T's sugar acceptor O3*,
// for example, has no edge entry, so bonds to it are left out of the edge counts.
int edge_bits(const char* letter, const std::string& atom) {
    const EdgeRow* row = find_row(edge_table(), letter);
    if (row == nullptr) return -1;
    for (const EdgeAtom& e : row->atoms) {
        if (atom == e.name) return e.bits;
    }
    return -1;
}

// Distances are in coordinate units (Angstrom) and angles in degrees; the grid reach equals
// kMaxOriginDistance.
constexpr double kMaxOriginDistance = 10.0;
constexpr double kMaxVerticalSeparation = 2.5;
constexpr double kMaxInclination = 65.0;
constexpr double kMinNitrogenDistance = 6.0;
constexpr double kNoNitrogenDistance = 7.0;
// Hydrogen-bond distances are accepted in the closed range from 2.2 to 3.5.
constexpr double kHBondLow = 2.2;
constexpr double kHBondHigh = 3.5;

// Cells of a grid on points, for the neighbours within a reach.
class PointGrid {
  public:
    // A point that is no finite number of sensible size has no cell: it is
    // near nothing (and counted in LeftOut).
    PointGrid(const std::vector<COORD>& points, double reach) : points_(points), reach_(reach) {
        // points_ is a reference, so the vector passed in must outlive the grid.
        for (size_t i = 0; i < points.size(); ++i) {
            if (Sensible(points[i]))
                cells_[KeyOf(points[i])].push_back(static_cast<int>(i));
            else
                ++left_out_;
        }
    }
    int LeftOut() const { return left_out_; }
    // Indexes of the points within the reach of point i (i itself left
    // out), ascending.
    std::vector<int> Near(int i) const {
        std::vector<int> out;
        const COORD& p = points_[static_cast<size_t>(i)];
        if (!Sensible(p)) return out;
        const long cx = Cell(p.x), cy = Cell(p.y), cz = Cell(p.z);
        // The cell edge equals the reach, so two points within the reach differ by at most one
        // cell on each axis. Scanning the 27 cells around p therefore finds every neighbour.
        for (long dx = -1; dx <= 1; ++dx) {
            for (long dy = -1; dy <= 1; ++dy) {
                for (long dz = -1; dz <= 1; ++dz) {
                    const auto found = cells_.find(Key(cx + dx, cy + dy, cz + dz));
                    if (found == cells_.end()) continue;
                    for (int j : found->second) {
                        // The reach test is inclusive, so a point exactly at the reach counts as
                        // near.
                        if (j != i && Distance(p, points_[static_cast<size_t>(j)]) <= reach_) out.push_back(j);
                    }
                }
            }
        }
        // Cells come out of the map in key order, not point order, so the indexes are sorted to
        // give the promised ascending order.
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    static bool Sensible(const COORD& p) {
        return is_sensible_coordinate(p.x) && is_sensible_coordinate(p.y) &&
               is_sensible_coordinate(p.z);
    }
    // floor keeps every cell the same width on both sides of zero. For example, -0.5 with reach 10
    // falls in cell -1, whereas truncation would put it in cell 0 together with 0.5.
    long Cell(double v) const { return static_cast<long>(std::floor(v / reach_)); }
    static std::tuple<long, long, long> Key(long x, long y, long z) { return {x, y, z}; }
    std::tuple<long, long, long> KeyOf(const COORD& p) const { return Key(Cell(p.x), Cell(p.y), Cell(p.z)); }
    const std::vector<COORD>& points_;
    double reach_;
    std::map<std::tuple<long, long, long>, std::vector<int>> cells_;
    int left_out_ = 0;
};

// Where a base stands in the first model, found once per frame.
struct BaseIdentity {
    // Set on the first call to identify, so the model lookup runs at most once per frame, whether
    // or not it succeeds.
    int looked_up = 0;
    int found = 0;
    // Both stay -1 when the residue lookup fails.
    int chain_number = -1;
    int position = -1;
    std::string chain;    // label chain id
    std::string letter;   // donor and acceptor row ("P" read as "U")
    // Points into the static polar table; nullptr means the letter has no donor and acceptor row,
    // and found then stays 0.
    const PolarRow* polar = nullptr;
};

// Every early return leaves found at 0. This covers a residue with no atoms, a failed chain and
// position lookup, or a letter without a polar row. Candidates involving such a base then keep
// type -1.
void identify(BaseIdentity& id, const BaseFrame& frame, Model& model) {
    if (id.looked_up) return;
    id.looked_up = 1;
    Residue& residue = *frame.residue;
    const Atom* first = residue.FrontAtom();
    if (first == nullptr) return;
    id.chain = first->GetLabelAsymId();
    if (!model.FindResidueIndexByLabelChain(first->GetLabelAsymId(), residue.GetName(), first->GetLabelSeqId(), "",
                                            &id.chain_number, &id.position))
        return;
    id.letter = base_letter(residue.GetName());
    if (id.letter == "P") id.letter = "U";
    id.polar = find_row(polar_table(), id.letter.c_str());
    id.found = id.polar != nullptr;
}

// atom_i always names the atom on base i and atom_j the atom on base j, whichever side donates.
// kind is 2 when both atoms are base atoms, 1 when both flags share bit 1 with a sugar atom among
// them, and 0 otherwise.
struct Bond {
    std::string atom_i;
    std::string atom_j;
    int kind = 0;
};

}  // namespace

std::vector<CandidateList> find_pair_candidates(const FrameList& frames) {
    const int n = static_cast<int>(frames.size());
    std::vector<CandidateList> lists(static_cast<size_t>(n));
    std::vector<COORD> origins;
    origins.reserve(frames.size());
    // The origins are copied into their own vector because the grid keeps a reference to the
    // points it is given.
    for (const auto& f : frames) origins.push_back(f->origin);
    const PointGrid grid(origins, kMaxOriginDistance);
    if (grid.LeftOut() > 0)
        error_log_printf(1,
                         "Base pairs: %d bases whose frame lies at no finite position are left out "
                         "of the search.",
                         grid.LeftOut());
    for (int i = 0; i < n; ++i) {
        const BaseFrame& a = *frames[static_cast<size_t>(i)];
        for (int j : grid.Near(i)) {
            // Near lists both directions, so skipping j <= i examines each unordered couple once.
            if (j <= i) continue;
            const BaseFrame& b = *frames[static_cast<size_t>(j)];
            const double c = Dot(a.axis[2], b.axis[2]);
            // Folds the angle between the normals into 0 to 90 degrees. For example, c = -0.9
            // gives acos of about 154.2 and |154.2 - 90| = 64.2, so the angle is 25.8;
            // antiparallel bases count as only slightly inclined.
            const double angle = 90.0 - std::fabs(AcosDeg(c) - 90.0);
            const double nitrogen = a.has_n && b.has_n ? Distance(a.n, b.n) : kNoNitrogenDistance;
            COORD d;
            d.SetDifference(b.origin, a.origin);
            const double distance = Length(d);
            COORD mean;
            // The normals are added when roughly parallel and subtracted when roughly
            // antiparallel, so they reinforce each other instead of cancelling before normalising.
            if (c > 0)
                mean.SetSum(b.axis[2], a.axis[2]);
            else
                mean.SetDifference(b.axis[2], a.axis[2]);
            mean.Normalize();
            // The origin offset projected onto the mean normal, which is the stacking separation.
            const double vertical = std::fabs(Dot(d, mean));
            if (distance > kMaxOriginDistance || vertical > kMaxVerticalSeparation || angle > kMaxInclination ||
                nitrogen < kMinNitrogenDistance)
                continue;
            PairCandidate candidate;
            // Vertical offset is weighted double. For example, vertical 0.5 and distance 8.0 give
            // a score of 9.0.
            candidate.score = 2 * vertical + distance;
            // When the lower base is a symmetry copy, the candidate goes to the higher base's list
            // with the lower base as partner.
            if (a.IsCopy()) {
                candidate.partner = i;
                lists[static_cast<size_t>(j)].push_back(candidate);
            } else {
                candidate.partner = j;
                lists[static_cast<size_t>(i)].push_back(candidate);
            }
        }
    }
    return lists;
}

// Plain Cartesian distance is used when there is no symmetry (op 0 and no shifts), no crystal, or
// an out-of-range op. Otherwise both points become fractional, the operator and integer lattice
// shifts move the second, and the cell metric turns the fractional difference back into a length.
double hbond_distance(const COORD& first, const COORD& second, const CrystalInfo* crystal, int op, int shift_a,
                      int shift_b, int shift_c) {
    const bool copy = op != 0 || shift_a != 0 || shift_b != 0 || shift_c != 0;
    if (!copy || crystal == nullptr || op < 0 || op >= crystal->OperatorCount()) return Distance(first, second);
    COORD f1 = first;
    COORD f2 = second;
    crystal_convert_point(f1, crystal, 1);
    crystal_convert_point(f2, crystal, 1);
    COORD moved;
    crystal_apply_matrix(moved, f2, crystal->operators[static_cast<size_t>(op)]);
    moved.x += shift_a;
    moved.y += shift_b;
    moved.z += shift_c;
    const double dx = moved.x - f1.x, dy = moved.y - f1.y, dz = moved.z - f1.z;
    const double ca = std::cos(DegToRad(crystal->alpha));
    const double cb = std::cos(DegToRad(crystal->beta));
    const double cg = std::cos(DegToRad(crystal->gamma));
    const double a = crystal->a, b = crystal->b, c = crystal->c;
    // The fractional difference is measured through the cell metric tensor. In a cell with
    // 90-degree angles the cosine terms vanish; with a = 50 and dx = 0.06, for instance, the
    // result is 3.0.
    const double d2 = a * a * dx * dx + b * b * dy * dy + c * c * dz * dz +
                      2 * (a * b * cg * dx * dy + a * c * cb * dx * dz + b * c * ca * dy * dz);
    // Clamping to zero keeps a rounding-negative d2 out of sqrt.
    return std::sqrt(std::max(d2, 0.0));
}

std::vector<HydrogenBondRecord> classify_pair_candidates(const FrameList& frames, std::vector<CandidateList>& lists,
                                                         const CrystalInfo* crystal, Model& model) {
    std::vector<HydrogenBondRecord> records;
    const int n = static_cast<int>(frames.size());
    std::vector<BaseIdentity> ids(frames.size());
    // The last base's own list is never classified.
    for (int i = 0; i + 1 < n; ++i) {
        // Empty lists are skipped before identify, so bases without candidates are never looked up
        // here.
        if (lists[static_cast<size_t>(i)].empty()) continue;
        const BaseFrame& fi = *frames[static_cast<size_t>(i)];
        BaseIdentity& id_i = ids[static_cast<size_t>(i)];
        identify(id_i, fi, model);
        // If base i cannot be identified, every candidate in its list keeps type -1, and
        // best_partner will ignore them.
        if (!id_i.found) continue;
        for (PairCandidate& candidate : lists[static_cast<size_t>(i)]) {
            const int j = candidate.partner;
            const BaseFrame& fj = *frames[static_cast<size_t>(j)];
            BaseIdentity& id_j = ids[static_cast<size_t>(j)];
            identify(id_j, fj, model);
            if (!id_j.found) continue;

            std::vector<Bond> bonds;
            // Only base j's operator and shifts are applied; base i's coordinates are used as they
            // stand. A missing atom simply gives no bond.
            auto try_bond = [&](const PolarAtom& on_i, const PolarAtom& on_j) {
                Atom* atom_i = find_nucleotide_atom(*fi.residue, on_i.name);
                Atom* atom_j = find_nucleotide_atom(*fj.residue, on_j.name);
                if (atom_i == nullptr || atom_j == nullptr) return;
                const double d = hbond_distance(atom_i->GetCoord(), atom_j->GetCoord(), crystal, fj.op, fj.shift[0],
                                                fj.shift[1], fj.shift[2]);
                if (d < kHBondLow || d > kHBondHigh) return;
                const int both = on_i.flag & on_j.flag;
                // Example: two base atoms have flags 3 & 3 = 3, so kind 2. A base atom and a sugar
                // atom give 3 & 1 = 1, so kind 1. A flag-0 carbon gives kind 0.
                bonds.push_back({on_i.name, on_j.name, (both & 2) ? 2 : (both & 1) ? 1 : 0});
            };
            // Donors of i are tried against acceptors of j, then acceptors of i against donors of
            // j, so each direction of donation is covered.
            for (const PolarAtom& donor : id_i.polar->donors) {
                for (const PolarAtom& acceptor : id_j.polar->acceptors) try_bond(donor, acceptor);
            }
            for (const PolarAtom& acceptor : id_i.polar->acceptors) {
                for (const PolarAtom& donor : id_j.polar->donors) {
                    // O2* is both donor and acceptor on either base. Its couple with the partner's
                    // O2* was already tried in the first loop, so it is skipped here to avoid a
                    // second identical bond.
                    if (std::strcmp(acceptor.name, "O2*") == 0 && std::strcmp(donor.name, "O2*") == 0) continue;
                    try_bond(acceptor, donor);
                }
            }
            const auto base_bond =
                std::find_if(bonds.begin(), bonds.end(), [](const Bond& b) { return b.kind == 2; });
            // A couple with no base-to-base bond stays unclassified (type -1), even if it has
            // sugar bonds.
            if (base_bond == bonds.end()) continue;

            // Example: i is U and j is A. The key becomes "AU", i_first is false, and bond names
            // are written atom_j-atom_i to match the table's letter order.
            const bool i_first = id_i.letter <= id_j.letter;
            const std::string key = i_first ? id_i.letter + id_j.letter : id_j.letter + id_i.letter;
            const PatternRow* row = find_pattern_row(key);
            if (row == nullptr) continue;
            // Bonds under "first letter's atom-second letter's atom".
            std::unordered_map<std::string, size_t> index;
            for (size_t k = 0; k < bonds.size(); ++k) {
                const std::string name = i_first ? bonds[k].atom_i + "-" + bonds[k].atom_j
                                                 : bonds[k].atom_j + "-" + bonds[k].atom_i;
                index.emplace(name, k);
            }
            int type = 0;
            std::vector<size_t> matched;
            // Extra bonds beyond a pattern's list do not stop a match. For example, C-G with
            // O2-N2, N3-N1 and N4-O6 matches 19, while only O2-N1 and N3-N2 gives 22.
            for (const Pattern& pattern : row->patterns) {
                std::vector<size_t> found;
                for (const char* bond : pattern.bonds) {
                    const auto at = index.find(bond);
                    if (at == index.end()) break;
                    found.push_back(at->second);
                }
                if (found.size() == pattern.bonds.size()) {
                    type = pattern.type;
                    matched = found;
                    break;
                }
            }
            // With no named pattern, type stays 0 and only the first base-to-base bond becomes a
            // record.
            if (matched.empty()) matched.push_back(static_cast<size_t>(base_bond - bonds.begin()));

            int edge_i = 0, edge_j = 0, orientation = 0;
            // Patterns 19 and 20 (Watson-Crick C-G and A-T or A-U) keep edges 0 and orientation 0.
            if (type != 19 && type != 20) {
                int count_i[3] = {0, 0, 0};
                int count_j[3] = {0, 0, 0};
                // All bonds are counted, not just the matched ones, and an atom with combined bits
                // adds to each of its edges.
                for (const Bond& bond : bonds) {
                    const int bits_i = edge_bits(id_i.letter.c_str(), bond.atom_i);
                    const int bits_j = edge_bits(id_j.letter.c_str(), bond.atom_j);
                    if (bits_i < 0 || bits_j < 0) continue;
                    for (int e = 0; e < 3; ++e) {
                        if (bits_i & (1 << e)) ++count_i[e];
                        if (bits_j & (1 << e)) ++count_j[e];
                    }
                }
                // The strict > resolves ties toward the lower edge, so Watson-Crick wins over
                // Hoogsteen, which wins over sugar.
                auto largest = [](const int* counts) {
                    int best = 0;
                    for (int e = 1; e < 3; ++e) {
                        if (counts[e] > counts[best]) best = e;
                    }
                    return best;
                };
                const int top_i = largest(count_i), top_j = largest(count_j);
                // Each base needs at least two bonds on its leading edge. For example, A with
                // N6-O4 and N7-N3 counts Watson-Crick 1 and Hoogsteen 2 (N6 has bits 3, N7 has
                // bits 2), so its edge is 2.
                if (count_i[top_i] > 1 && count_j[top_j] > 1) {
                    edge_i = top_i + 1;
                    edge_j = top_j + 1;
                }
                // Orientation is set only when both bases have their glycosidic N and C1
                // positions.
                if (fi.has_n && fi.has_c1 && fj.has_n && fj.has_c1) {
                    COORD p, q, r, pr, qr;
                    p.SetDifference(fi.c1, fi.n);
                    q.SetDifference(fj.c1, fj.n);
                    r.SetDifference(fj.n, fi.n);
                    pr.SetCross(p, r);
                    qr.SetCross(q, r);
                    // Each glycosidic vector is crossed with the N-to-N vector. If both crosses
                    // point the same way the couple is cis (1); otherwise, including an exactly
                    // zero dot product, it is trans (2).
                    orientation = Dot(pr, qr) > 0 ? 1 : 2;
                }
            }
            // The result is written only into base i's list; find_base_pairs later mirrors it into
            // the partner's list.
            candidate.type = type;
            candidate.edge = edge_i;
            candidate.partner_edge = edge_j;
            candidate.orientation = orientation;

            for (size_t k : matched) {
                HydrogenBondRecord record;
                const BaseIdentity* sides[2] = {&id_i, &id_j};
                const Residue* residues[2] = {fi.residue, fj.residue};
                const std::string* atoms[2] = {&bonds[k].atom_i, &bonds[k].atom_j};
                for (int s = 0; s < 2; ++s) {
                    record.side[s].atom = *atoms[s];
                    record.side[s].residue = residues[s]->GetName();
                    record.side[s].chain = sides[s]->chain;
                    record.side[s].chain_number = sides[s]->chain_number;
                    record.side[s].position = sides[s]->position;
                }
                // The stored operator is 1-based, so the identity op 0 is recorded as 1.
                record.op = fj.op + 1;
                for (int s = 0; s < 3; ++s) record.shift[s] = fj.shift[s];
                record.type = type;
                records.push_back(std::move(record));
            }
        }
    }
    return records;
}

// Unclassified candidates (type -1) and partners already paired are skipped, but type 0 is
// allowed. Strict < keeps the first candidate on equal scores. chosen is overwritten at each
// improvement and left untouched when the result is -1.
int best_partner(const CandidateList& list, const std::vector<int>& paired, PairCandidate* chosen) {
    double best = 1e18;
    int partner = -1;
    for (const PairCandidate& candidate : list) {
        if (paired[static_cast<size_t>(candidate.partner)] || candidate.type < 0) continue;
        if (candidate.score < best) {
            best = candidate.score;
            partner = candidate.partner;
            if (chosen != nullptr) *chosen = candidate;
        }
    }
    return partner;
}

std::string pair_type_name(int type) {
    // Type 0 (no named pattern) and -1 also land here and return empty.
    if (type < 1 || type > 29) return std::string();
    if (type == 19 || type == 20) return "WATSON-CRICK";
    if (type == 21 || type == 22) return "REVERSED WATSON-CRICK";
    if (type == 23) return "HOOGSTEEN";
    if (type == 24) return "REVERSED HOOGSTEEN";
    return "TYPE_" + std::to_string(type) + "_PAIR";
}

void record_base_pairs(ValidationEntry& entry, const std::vector<HydrogenBondRecord>& records) {
    // Chains, residue positions and names of both sides, then the atoms;
    // equal keys keep the order found.
    BTreeObj<_BPIndex> index;
    for (size_t k = 0; k < records.size(); ++k) {
        const auto& s = records[k].side;
        _BPIndex key;
        key.SetChain1(s[0].chain.c_str());
        key.SetPosition1(s[0].position);
        key.SetResidue1(s[0].residue.c_str());
        key.SetAtom1(s[0].atom.c_str());
        key.SetChain2(s[1].chain.c_str());
        key.SetPosition2(s[1].position);
        key.SetResidue2(s[1].residue.c_str());
        key.SetAtom2(s[1].atom.c_str());
        key.SetIndex(static_cast<int>(k));
        index.Insert(key);
    }
    // Record indexes in key order; records are emitted in this order, not the order in which they
    // were found.
    std::vector<size_t> order;
    if (index.GetRoot() != -1 && index.GetFirst() >= 0) {
        do {
            order.push_back(static_cast<size_t>(index.GetCurrent().GetIndex()));
        } while (index.GetNext() == 1);
    }
    static const char* const kWatsonCrick[] = {"AT", "AU", "TA", "UA", "GC", "CG"};
    for (size_t k : order) {
        const HydrogenBondRecord& r = records[k];
        std::string symmetry;
        // Only non-identity operators get a symmetry string, with each shift offset by 5. For
        // example, op 2 with shifts (0, -1, 1) gives "2_546".
        if (r.op > 1) {
            symmetry = std::to_string(r.op) + "_" + std::to_string(r.shift[0] + 5) + std::to_string(r.shift[1] + 5) +
                       std::to_string(r.shift[2] + 5);
        }
        std::string name = pair_type_name(r.type);
        // Couples without a named type are called by their residue names. The letter pair is
        // checked in both orders against the complementary list, so "G-U", for example, becomes a
        // MISPAIR.
        if (name.empty()) {
            const std::string bases = base_letter(r.side[0].residue.c_str()) + base_letter(r.side[1].residue.c_str());
            bool complementary = false;
            for (const char* wc : kWatsonCrick) complementary = complementary || bases == wc;
            name = r.side[0].residue + "-" + r.side[1].residue + (complementary ? " PAIR" : " MISPAIR");
        }
        entry.AddBasePair(r.side[0].atom.c_str(), r.side[0].chain_number, r.side[0].position, r.side[1].atom.c_str(),
                          r.side[1].chain_number, r.side[1].position, symmetry.c_str(), name.c_str());
    }
}

int find_base_pairs(ValidationEntry& entry, FrameList& frames) {
    // No frames or no model means no search and a result of 0.
    if (frames.empty() || entry.models.empty()) return 0;
    const int n = static_cast<int>(frames.size());
    std::vector<CandidateList> lists = find_pair_candidates(frames);
    const std::vector<HydrogenBondRecord> records =
        classify_pair_candidates(frames, lists, entry.crystal.get(), *entry.models.front());
    // Records are written for every classified couple, including ones the mutual-best step below
    // does not accept.
    if (!records.empty()) record_base_pairs(entry, records);

    // Each classified couple stands in both lists.
    for (int f = 0; f + 1 < n; ++f) {
        const size_t count = lists[static_cast<size_t>(f)].size();
        for (size_t k = 0; k < count; ++k) {
            const PairCandidate c = lists[static_cast<size_t>(f)][k];
            if (c.type < 0) continue;
            CandidateList& other = lists[static_cast<size_t>(c.partner)];
            const bool known = std::any_of(other.begin(), other.end(),
                                           [f](const PairCandidate& o) { return o.partner == f; });
            if (known) continue;
            PairCandidate mirror = c;
            mirror.partner = f;
            mirror.edge = c.partner_edge;
            mirror.partner_edge = c.edge;
            other.push_back(mirror);
        }
    }

    // Mutual best: each base is tried once, in index order.
    std::vector<int> paired(frames.size(), 0);
    std::vector<BasePairing> pairs;
    for (int f = 0; f < n; ++f) {
        if (paired[static_cast<size_t>(f)]) continue;
        // Accepted only if f's best unpaired partner u also ranks f as its own best unpaired
        // partner. If u prefers another base, f stays unpaired and is not retried as f, though a
        // later base may still choose it.
        const int u = best_partner(lists[static_cast<size_t>(f)], paired);
        if (u < 0) continue;
        PairCandidate of_u;
        const int v = best_partner(lists[static_cast<size_t>(u)], paired, &of_u);
        if (v != f) continue;
        paired[static_cast<size_t>(f)] = paired[static_cast<size_t>(u)] = 1;
        // Type, edges and orientation come from u's candidate for f, so of_u.edge is u's (second)
        // edge and of_u.partner_edge is f's (first) edge.
        pairs.push_back({f, u, of_u.type, of_u.edge, of_u.partner_edge, of_u.orientation});
    }
    // Parameter computation runs only when at least one pair exists, and it may reorder pairs. The
    // return value is the number of pairs accepted.
    if (!pairs.empty()) compute_pair_and_step_parameters(entry, pairs, frames);
    return static_cast<int>(pairs.size());
}
