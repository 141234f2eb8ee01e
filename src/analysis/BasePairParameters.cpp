// Pair and step parameters: the accepted pairs laid out in helices (stacks
// of consecutive pairs found through a grid on the pair centres), the bases
// of each pair put in strand order, and six rigid-body parameters per pair
// and per step from the middle frames.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "analysis/BasePairs.h"
#include "model/Atom.h"
#include "model/Residue.h"
#include "model/ValidationEntry.h"

namespace {

// Largest distance between two pair centres for them to count as stacked neighbours in a helix.
constexpr double kNeighbourReach = 7.5;
// An O3*–P distance at or below this counts as a backbone link, both in backbone_link and in the
// bonded check of OrderStrands.
constexpr double kLinkDistance = 2.5;
// At most this many nearest pairs are kept per pair when looking for neighbours.
constexpr int kNearestPairs = 8;

// Family of the edges (1 Watson-Crick, 2 Hoogsteen, 3 sugar) and the
// orientation (1 cis, 2 trans); 0 when any is unknown.
int pair_family(int edge1, int edge2, int orientation) {
    // The edge order does not matter. For example, edges 2 and 1 in cis give kCis[1][2] = 3, and
    // in trans 4, so families run from 1 to 12.
    if (edge1 < 1 || edge1 > 3 || edge2 < 1 || edge2 > 3 || orientation < 1 || orientation > 2) return 0;
    const int low = std::min(edge1, edge2), high = std::max(edge1, edge2);
    static const int kCis[4][4] = {{0, 0, 0, 0}, {0, 1, 3, 5}, {0, 3, 7, 9}, {0, 5, 9, 11}};
    return kCis[low][high] + (orientation == 2 ? 1 : 0);
}

std::string symmetry_code(const BaseFrame& frame) {
    // An untouched frame gets the identity code. A copy gets operator+1, then each shift plus 5;
    // for example, op 1 with shifts (0, -1, 0) gives "2_545".
    if (!frame.IsCopy()) return "1_555";
    return std::to_string(frame.op + 1) + "_" + std::to_string(frame.shift[0] + 5) +
           std::to_string(frame.shift[1] + 5) + std::to_string(frame.shift[2] + 5);
}

struct BaseNames {
    std::string label_chain;
    std::string auth_chain;
    std::string residue;
    std::string ins_code;
    int number = 0;
    int auth_number = 0;
};

// Chain ids and insertion code come from the residue's first atom and stay empty when it has none.
// Name and numbers come from the residue.
BaseNames names_of(const BaseFrame& frame) {
    BaseNames names;
    Residue& residue = *frame.residue;
    if (const Atom* first = residue.FrontAtom()) {
        names.label_chain = first->GetLabelAsymId();
        names.auth_chain = first->GetAuthAsymId();
        names.ins_code = first->GetInsCode();
    }
    names.residue = residue.GetAuthName();
    names.number = residue.GetNumber();
    names.auth_number = residue.GetAuthNumber();
    return names;
}

// The two normals are added or subtracted so that they reinforce each other. The result is not
// normalised; callers use it only for signs and for comparisons against the same vector.
COORD mean_normal(const BaseFrame& a, const BaseFrame& b) {
    COORD m;
    if (Dot(a.axis[2], b.axis[2]) > 0)
        m.SetSum(a.axis[2], b.axis[2]);
    else
        m.SetDifference(a.axis[2], b.axis[2]);
    return m;
}

// Distance of the P (which 1) or O3* (which 0) atoms of two frames; -1 when
// either is missing.
double atom_distance(const BaseFrame& a, int which_a, const BaseFrame& b, int which_b) {
    const bool has_a = which_a ? a.has_p : a.has_o3;
    const bool has_b = which_b ? b.has_p : b.has_o3;
    if (!has_a || !has_b) return -1;
    return Distance(which_a ? a.p : a.o3, which_b ? b.p : b.o3);
}

// A link in either direction counts.
bool linked(const BaseFrame& a, const BaseFrame& b) { return backbone_link(a, b) != 0; }

// x, y and z axes pairwise with positive dot products.
bool parallel(const BaseFrame& a, const BaseFrame& b) {
    return Dot(a.axis[0], b.axis[0]) > 0 && Dot(a.axis[1], b.axis[1]) > 0 && Dot(a.axis[2], b.axis[2]) > 0;
}

double angle_sum(const BaseFrame& a, const BaseFrame& b) {
    return AcosDeg(Dot(a.axis[0], b.axis[0])) + AcosDeg(Dot(a.axis[1], b.axis[1])) +
           AcosDeg(Dot(a.axis[2], b.axis[2]));
}

// Same x, opposite y and z: the second frame is the first turned half a turn about their common x
// axis.
bool pair_in_standard_orientation(const BaseFrame& a, const BaseFrame& b) {
    return Dot(a.axis[0], b.axis[0]) > 0 && Dot(a.axis[1], b.axis[1]) < 0 && Dot(a.axis[2], b.axis[2]) < 0;
}

// True when pair 2 looks crossed against pair 1 (a2 belongs with b1's
// strand), judged by the frames' orientations where no backbone link tells.
bool cross_pair_test(const BaseFrame& a1, const BaseFrame& b1, const BaseFrame& a2, const BaseFrame& b2) {
    // Any backbone link between the four bases settles that the pairs are laid as given.
    if (linked(a1, a2) || linked(b1, b2) || linked(a1, b2) || linked(b1, a2)) return false;
    const bool aa = parallel(a1, a2), bb = parallel(b1, b2);
    const bool ab = parallel(a1, b2), ba = parallel(b1, a2);
    if (aa && bb) return false;
    // When neither same-strand match is parallel, any parallel cross match means crossed. When one
    // same-strand and one cross match are parallel, the smaller sum of axis angles decides.
    if (!aa && !bb) return ab || ba;
    if (ab && aa) return angle_sum(a1, b2) < angle_sum(a1, a2);
    if (ba && aa) return angle_sum(b1, a2) < angle_sum(a1, a2);
    if (ab && bb) return angle_sum(a1, b2) < angle_sum(b1, b2);
    if (ba && bb) return angle_sum(b1, a2) < angle_sum(b1, b2);
    return false;
}

// The two bases of a pair, exchanged when its swap flag is set.
std::pair<int, int> pair_bases(const BasePairing& pair, int swap) {
    return swap ? std::make_pair(pair.second, pair.first) : std::make_pair(pair.first, pair.second);
}

// Reverses order[start, end).
void reverse_range(std::vector<int>& order, size_t start, size_t end) {
    std::reverse(order.begin() + static_cast<long>(start), order.begin() + static_cast<long>(end));
}

// Backbone links of a helix's steps, forward and backward, per strand.
struct LinkCounts {
    // Forward means the earlier pair's base's O3* links to the later one's P (backbone_link 1);
    // backward is the reverse.
    int forward1 = 0, backward1 = 0, forward2 = 0, backward2 = 0;
};

// The ordering of one search's pairs into helices and strands.
class HelixLayout {
  public:
    // Only references are kept: pairs and frames must outlive the layout. OrderStrands writes the
    // chosen base order back into the pairs.
    HelixLayout(std::vector<BasePairing>& pairs, FrameList& frames) : pairs_(pairs), frames_(frames) {}

    // False when the helices cannot be laid out within the end entries.
    bool Order();
    void OrderStrands();
    const std::vector<std::pair<size_t, size_t>>& Helices() const { return helices_; }
    const std::vector<int>& OrderArray() const { return order_; }

  private:
    // In neighbours_, a == -2 marks a pair with neighbours b and c on opposite faces. Otherwise b
    // is its nearest neighbour and c, if set, a pair further along the same side. In ends_, a is
    // the end pair itself.
    struct Entry {
        int a = -1, b = -1, c = -1;
    };

    const BaseFrame& F(int index) const { return *frames_[static_cast<size_t>(index)]; }
    // The pair centre is the midpoint of its two base origins.
    COORD Centre(int p) const {
        COORD c;
        c.SetMidpoint(F(pairs_[static_cast<size_t>(p)].first).origin, F(pairs_[static_cast<size_t>(p)].second).origin);
        return c;
    }
    std::pair<int, int> Bases(int p) const {
        return pair_bases(pairs_[static_cast<size_t>(p)], swap_[static_cast<size_t>(p)]);
    }
    // Only the swap flag toggles; the pair's bases are exchanged once, at the end of OrderStrands.
    void Flip(int p) { swap_[static_cast<size_t>(p)] ^= 1; }
    int Link(int base_a, int base_b) const { return backbone_link(F(base_a), F(base_b)); }
    int helix_link_summary(size_t start, size_t end, LinkCounts& counts);
    void OrderHelixStrands(size_t start, size_t end);

    std::vector<BasePairing>& pairs_;
    FrameList& frames_;
    // neighbours_ and swap_ are indexed by pair; ends_ lists candidate helix starts in pair order.
    // order_ is the placement order, and helices_ holds half-open ranges into it.
    std::vector<Entry> neighbours_;
    std::vector<Entry> ends_;
    std::vector<int> order_;
    std::vector<std::pair<size_t, size_t>> helices_;
    std::vector<int> swap_;
};

bool HelixLayout::Order() {
    const int n = static_cast<int>(pairs_.size());
    neighbours_.assign(static_cast<size_t>(n), Entry{});
    swap_.assign(static_cast<size_t>(n), 0);
    std::vector<COORD> centres;
    for (int p = 0; p < n; ++p) centres.push_back(Centre(p));

    // Only pairs within two reaches can matter: a pair beyond its nearest
    // neighbour must lie within one reach of that neighbour.
    const double reach = 2 * kNeighbourReach;
    std::map<std::tuple<long, long, long>, std::vector<int>> cells;
    // floor keeps negative coordinates in their own cell: with a reach of 15, -0.5 maps to cell -1
    // and 14.9 to cell 0.
    auto cell = [&](double v) { return static_cast<long>(std::floor(v / reach)); };
    for (int p = 0; p < n; ++p) {
        const COORD& c = centres[static_cast<size_t>(p)];
        cells[{cell(c.x), cell(c.y), cell(c.z)}].push_back(p);
    }

    for (int i = 0; i < n; ++i) {
        // With fewer than three pairs the search is skipped. The fallback after the loop then
        // builds the ends from the pair count and one distance.
        if (n - 1 < 2) break;
        const COORD& ci = centres[static_cast<size_t>(i)];
        std::vector<std::pair<double, int>> near;
        for (long dx = -1; dx <= 1; ++dx) {
            for (long dy = -1; dy <= 1; ++dy) {
                for (long dz = -1; dz <= 1; ++dz) {
                    const auto found = cells.find({cell(ci.x) + dx, cell(ci.y) + dy, cell(ci.z) + dz});
                    if (found == cells.end()) continue;
                    for (int j : found->second) {
                        const double d = Distance(ci, centres[static_cast<size_t>(j)]);
                        if (j != i && d <= reach) near.emplace_back(d, j);
                    }
                }
            }
        }
        // Ascending distance; equal distances in pair order.
        std::sort(near.begin(), near.end());
        // Candidates beyond the reach are already dropped, so only up to eight nearest within 15
        // remain.
        if (near.size() > kNearestPairs) near.resize(kNearestPairs);
        // With no neighbour within 7.5 the pair stands alone and becomes a helix of its own.
        if (near.empty() || near[0].first > kNeighbourReach) {
            ends_.push_back({i, -1, -1});
            continue;
        }
        const BasePairing& pi = pairs_[static_cast<size_t>(i)];
        const COORD m = mean_normal(F(pi.first), F(pi.second));
        // The projection is the signed offset of pair i from pair j along the mean normal of pair
        // i. Opposite signs put two neighbours on opposite faces of pair i.
        auto projection = [&](int j) {
            COORD d;
            d.SetDifference(ci, centres[static_cast<size_t>(j)]);
            return Dot(m, d);
        };
        const int j1 = near[0].second;
        const double s = projection(j1);
        // When the second and third nearest both lie opposite the nearest, the one with the
        // smaller offset along the normal is tried first.
        if (near.size() > 2 && near[1].first <= kNeighbourReach && near[2].first <= kNeighbourReach &&
            s * projection(near[1].second) < 0 && s * projection(near[2].second) < 0 &&
            std::fabs(projection(near[2].second)) < std::fabs(projection(near[1].second)))
            std::swap(near[1], near[2]);
        int other_side = -1;
        // The first close neighbour on the face opposite the nearest makes pair i an inner pair of
        // a stack.
        for (size_t k = 1; k < near.size() && near[k].first <= kNeighbourReach; ++k) {
            if (s * projection(near[k].second) < 0) {
                other_side = near[k].second;
                break;
            }
        }
        if (other_side >= 0) {
            neighbours_[static_cast<size_t>(i)] = {-2, j1, other_side};
            continue;
        }
        // Pair i has neighbours on one face only, so it ends a helix. The end entry starts with i,
        // then its nearest neighbour.
        Entry end{i, j1, -1};
        Entry self{-1, j1, -1};
        if (near.size() > 1) {
            const int j2 = near[1].second;
            COORD beyond;
            beyond.SetDifference(centres[static_cast<size_t>(j2)], centres[static_cast<size_t>(j1)]);
            // j2 joins only when it lies beyond j1 as seen from i (its step from j1 points away
            // from i) and is within reach of j1.
            if (s * Dot(m, beyond) < 0 && Length(beyond) <= kNeighbourReach) end.c = self.c = j2;
        }
        ends_.push_back(end);
        neighbours_[static_cast<size_t>(i)] = self;
    }
    // No end was found, either because fewer than three pairs exist or because every pair has
    // neighbours on both faces. The layout then starts at pair 0. Two pairs within 7.5 form one
    // two-pair helix; otherwise each is its own helix.
    if (ends_.empty()) {
        ends_.push_back({0, -1, -1});
        if (n == 2) {
            if (Distance(centres[0], centres[1]) > kNeighbourReach) {
                ends_.push_back({1, -1, -1});
            } else {
                ends_[0] = {0, 1, -1};
                ends_.push_back({1, 0, -1});
            }
        }
    }

    std::vector<int> placed(static_cast<size_t>(n), 0);
    int placed_count = 0;
    auto place = [&](int p) {
        placed[static_cast<size_t>(p)] = 1;
        order_.push_back(p);
        ++placed_count;
    };
    size_t next_end = 0;
    while (placed_count < n) {
        // Pairs are still unplaced but no end entries remain, so the layout fails and the caller
        // records no parameters.
        if (next_end >= ends_.size()) return false;
        const Entry& end = ends_[next_end++];
        const size_t start = order_.size();
        for (int p : {end.a, end.b, end.c}) {
            if (p >= 0 && !placed[static_cast<size_t>(p)]) place(p);
        }
        // Every pair of this end was placed already, typically because it is the far end of a
        // helix laid from its other end.
        if (order_.size() == start) continue;
        // Each pass places at most one pair, so n passes bound the walk from the last placed pair.
        for (int additions = 0; additions < n; ++additions) {
            const Entry& nb = neighbours_[static_cast<size_t>(order_.back())];
            // An inner pair continues to whichever of its two neighbours is still free. The helix
            // stops when both or neither are free.
            if (nb.a == -2) {
                const bool a_placed = placed[static_cast<size_t>(nb.b)] != 0;
                const bool b_placed = placed[static_cast<size_t>(nb.c)] != 0;
                if (a_placed == b_placed) break;
                place(a_placed ? nb.c : nb.b);
                continue;
            }
            // A pair with one face of neighbours stops the walk, adding its single neighbour first
            // only when no second one was recorded.
            if (nb.b >= 0 && !placed[static_cast<size_t>(nb.b)] && nb.c == -1) place(nb.b);
            break;
        }
        helices_.emplace_back(start, order_.size());
    }
    return true;
}

// Counts the strand links of a helix and settles its direction; 0 for a
// helix whose strands link both ways (nothing is changed then).
int HelixLayout::helix_link_summary(size_t start, size_t end, LinkCounts& counts) {
    counts = LinkCounts();
    // Each step compares consecutive pairs' bases on strand I (first bases) and on strand II
    // (second bases).
    for (size_t k = start; k + 1 < end; ++k) {
        const auto [a0, b0] = Bases(order_[k]);
        const auto [a1, b1] = Bases(order_[k + 1]);
        const int l1 = Link(a0, a1), l2 = Link(b0, b1);
        counts.forward1 += l1 == 1;
        counts.backward1 += l1 == -1;
        counts.forward2 += l2 == 1;
        counts.backward2 += l2 == -1;
    }
    const auto [forward1, backward1, forward2, backward2] = counts;
    if ((forward1 && backward1) || (forward2 && backward2)) return 0;
    const int first_pair = order_[start], last_pair = order_[end - 1];
    if (forward1 && !backward1 && backward2 && !forward2) {
        // The helix is antiparallel. When the first pair's strand-I base has a higher frame index
        // than the last pair's strand-II base, every pair is flipped and the range reversed. For
        // example, 10 versus 3 makes the new first pair start with base 3.
        if (Bases(first_pair).first > Bases(last_pair).second) {
            for (size_t k = start; k < end; ++k) Flip(order_[k]);
            reverse_range(order_, start, end);
        }
    } else if (forward1 && !backward1 && forward2 && !backward2) {
        if (Bases(first_pair).second < Bases(first_pair).first) {
            for (size_t k = start; k < end; ++k) Flip(order_[k]);
        }
    }
    // 1 is returned for a settled direction, including a helix without any links.
    return 1;
}

void HelixLayout::OrderHelixStrands(size_t start, size_t end) {
    if (end - start >= 2) {
        // The first step decides the direction of strand I.
        const int link = Link(Bases(order_[start]).first, Bases(order_[start + 1]).first);
        if (link == -1) {
            Flip(order_[start]);
        } else if (link == 0) {
            reverse_range(order_, start, end);
            const int again = Link(Bases(order_[start]).first, Bases(order_[start + 1]).first);
            if (again == -1)
                Flip(order_[start]);
            else if (again == 0)
                reverse_range(order_, start, end);
        }
    }
    for (size_t k = start; k + 1 < end; ++k) {
        const int p0 = order_[k], p1 = order_[k + 1];
        const auto [a0, b0] = Bases(p0);
        const auto [a1, b1] = Bases(p1);
        const BaseFrame &fa0 = F(a0), &fb0 = F(b0), &fa1 = F(a1), &fb1 = F(b1);
        bool flip = false;
        {
            COORD x0, x1, z0, z1;
            x0.SetSum(fa0.axis[0], fb0.axis[0]);
            x1.SetSum(fa1.axis[0], fb1.axis[0]);
            z0.SetDifference(fa0.axis[2], fb0.axis[2]);
            z1.SetDifference(fa1.axis[2], fb1.axis[2]);
            z0.Normalize();
            z1.Normalize();
            // Crossed by geometry: both pairs in the half-turn orientation, summed x axes within
            // 125 degrees, no same-strand link, and the normalised z differences of the pairs
            // opposed.
            flip = pair_in_standard_orientation(fa0, fb0) && pair_in_standard_orientation(fa1, fb1) &&
                   x0.AngleTo(x1) <= 125.0 && !linked(fa0, fa1) && !linked(fb0, fb1) && Dot(z0, z1) < 0;
        }
        if (!flip && fa0.has_o3 && fb0.has_o3 && fa1.has_o3 && fb1.has_o3) {
            // Crossed when each first base's O3* is nearer the other pair's opposite base than its
            // own strand partner.
            flip = Distance(fa0.o3, fb1.o3) < Distance(fa0.o3, fa1.o3) &&
                   Distance(fb0.o3, fa1.o3) < Distance(fb0.o3, fb1.o3);
        }
        if (!flip) flip = !linked(fa0, fa1) && !linked(fb0, fb1) && (linked(fa0, fb1) || linked(fb0, fa1));
        if (!flip) flip = cross_pair_test(fa0, fb0, fa1, fb1);
        if (flip) Flip(p1);
        // After the tests, a strand-I step that runs backward is turned by flipping the later pair
        // again.
        if (Link(a0, Bases(p1).first) == -1) Flip(p1);
    }

    LinkCounts counts;
    if (helix_link_summary(start, end, counts) == 0) {
        if (counts.forward1 > counts.backward1) {
            const bool second_backward = counts.backward2 > counts.forward2;
            const bool second_forward = counts.forward2 > counts.backward2;
            for (size_t k = start; k + 1 < end; ++k) {
                const int p0 = order_[k], p1 = order_[k + 1];
                {
                    const auto [a0, b0] = Bases(p0);
                    const auto [a1, b1] = Bases(p1);
                    if (Link(a0, a1) == 0) {
                        const int l2 = Link(b0, b1);
                        if ((l2 == 1 && second_backward) || (l2 == -1 && second_forward)) Flip(p1);
                    }
                }
                const auto [a0, b0] = Bases(p0);
                const auto [a1, b1] = Bases(p1);
                // A step with no same-strand links is decided by its cross links, read against
                // strand II's majority. Either the earlier or the later pair is flipped.
                if (Link(a0, a1) == 0 && Link(b0, b1) == 0) {
                    if ((second_backward && Link(b0, a1) == 1) || (second_forward && Link(a0, b1) == -1))
                        Flip(p0);
                    else if ((second_forward && Link(b0, a1) == -1) || (second_backward && Link(a0, b1) == 1))
                        Flip(p1);
                }
            }
        }
    } else {
        // Flipping pairs or reversing the helix changes no step's linkedness.
        const int links = counts.forward1 + counts.backward1 + counts.forward2 + counts.backward2;
        if (links > 0) {
            // Each step with no same-strand link but a forward a0→b1 link, or cross links both
            // ways, gets its later pair flipped.
            for (size_t k = start; k + 1 < end; ++k) {
                const auto [a0, b0] = Bases(order_[k]);
                const auto [a1, b1] = Bases(order_[k + 1]);
                if (Link(a0, a1) != 0 || Link(b0, b1) != 0) continue;
                if (Link(a0, b1) == 1 || (Link(a0, b1) != 0 && Link(b0, a1) != 0)) Flip(order_[k + 1]);
            }
        }
    }
    // The counts are taken again, and the direction is settled again after the fixes; the result
    // is not needed.
    helix_link_summary(start, end, counts);
}

void HelixLayout::OrderStrands() {
    // A first base whose own P and O3* are bonded leaves the strands as found.
    for (const auto& [start, end] : helices_) {
        for (size_t k = start; k < end; ++k) {
            const BaseFrame& first = F(pairs_[static_cast<size_t>(order_[k])].first);
            const double d = atom_distance(first, 1, first, 0);
            if (d >= 0 && d <= kLinkDistance) return;
        }
    }
    for (const auto& [start, end] : helices_) OrderHelixStrands(start, end);
    // The swaps are written into the pairs, and the edges are moved along so that each stays with
    // its base.
    for (size_t p = 0; p < pairs_.size(); ++p) {
        if (!swap_[p]) continue;
        BasePairing& pair = pairs_[p];
        std::swap(pair.first, pair.second);
        std::swap(pair.first_edge, pair.second_edge);
    }
}

}  // namespace

// Returns 1 when a's O3* is within 2.5 of b's P (a precedes b), -1 for the reverse, 0 otherwise.
// The forward test wins when both hold.
int backbone_link(const BaseFrame& a, const BaseFrame& b) {
    if (a.has_o3 && b.has_p && Distance(a.o3, b.p) <= kLinkDistance) return 1;
    if (a.has_p && b.has_o3 && Distance(a.p, b.o3) <= kLinkDistance) return -1;
    return 0;
}

// Both frames are turned half the normal angle gamma about the hinge za×zb, toward each other, so
// they share the normal zm. omega is the torsion of their y axes about zm, and the middle y
// bisects them. Parameters 0–2 are the origin offset along the middle axes, 3–4 are gamma split by
// the hinge's phase phi against ym, and 5 is omega. All angles are in degrees.
void frame_step_parameters(const COORD* axes_a, const COORD& origin_a, const COORD* axes_b, const COORD& origin_b,
                           std::array<double, 6>& parameters, COORD* middle_axes, COORD& middle_origin) {
    COORD za = axes_a[2], zb = axes_b[2];
    COORD hinge;
    hinge.SetCross(za, zb);
    const double gamma = za.AngleTo(zb);
    COORD a[3], b[3];
    double rotation[9];
    COORD axis = hinge;
    AxisAngleMatrix(rotation, axis, gamma / 2);
    MatrixTimesVectors(a, rotation, axes_a);
    axis = hinge;
    AxisAngleMatrix(rotation, axis, -gamma / 2);
    MatrixTimesVectors(b, rotation, axes_b);
    const COORD zm = b[2];
    const double omega = TorsionAngle(a[1], b[1], zm);
    COORD ym;
    // With y axes at ±180 degrees their sum vanishes, so the turned b frame's x axis (negated at
    // -180) serves as the middle y.
    if (std::fabs(omega - 180) < 1e-7) {
        ym = b[0];
    } else if (std::fabs(omega + 180) < 1e-7) {
        ym = b[0];
        ym.Negate();
    } else {
        ym.SetSum(a[1], b[1]);
        ym.Normalize();
    }
    COORD xm;
    xm.SetCross(ym, zm);
    middle_origin.SetMidpoint(origin_a, origin_b);
    COORD d;
    d.SetDifference(origin_b, origin_a);
    parameters[0] = Dot(d, xm);
    parameters[1] = Dot(d, ym);
    parameters[2] = Dot(d, zm);
    // A zero hinge means the normals are parallel; the hinge has no direction there, so its
    // torsion is not used.
    if (Length(hinge) < 1e-10) {
        // Parallel normals: no bend, whatever the hinge.
        parameters[3] = parameters[4] = 0;
    } else {
        const double phi = DegToRad(TorsionAngle(hinge, ym, zm));
        // For example, gamma 10 with phi 90 gives 10 and 0; with phi 0 it gives 0 and 10.
        parameters[3] = gamma * std::sin(phi);
        parameters[4] = gamma * std::cos(phi);
    }
    parameters[5] = omega;
    middle_axes[0] = xm;
    middle_axes[1] = ym;
    middle_axes[2] = zm;
}

// The shared frames' axes are changed in place: first each pair's second normal is aligned with
// the first, then all normals may be turned along the helix. Pair records come from the middle
// frames, and step records from consecutive middle frames.
void compute_helix_parameters(ValidationEntry& entry, const std::vector<BasePairing>& pairs, FrameList& frames) {
    auto frame = [&](int index) -> BaseFrame& { return *frames[static_cast<size_t>(index)]; };
    const size_t n = pairs.size();
    for (const BasePairing& pair : pairs) {
        BaseFrame& second = frame(pair.second);
        // Negating y and z together is a half turn about x, so the frame stays right-handed.
        if (Dot(frame(pair.first).axis[2], second.axis[2]) < 0) {
            second.axis[1].Negate();
            second.axis[2].Negate();
        }
    }
    if (n > 1) {
        size_t against = 0;
        for (int strand = 0; strand < 2; ++strand) {
            COORD step;
            for (size_t i = 0; i < n; ++i) {
                auto base = [&](size_t k) { return strand == 0 ? pairs[k].first : pairs[k].second; };
                // step is not updated for the last pair, so the last base is tested against the
                // previous step of its strand.
                if (i + 1 < n) step.SetDifference(frame(base(i + 1)).origin, frame(base(i)).origin);
                if (Dot(frame(base(i)).axis[2], step) < 0) ++against;
            }
        }
        // Only when all 2n tests point against the helix are x and z of every base negated (a half
        // turn about y). For example, with three pairs all six tests must agree.
        if (against == 2 * n) {
            for (const BasePairing& pair : pairs) {
                for (int index : {pair.first, pair.second}) {
                    frame(index).axis[0].Negate();
                    frame(index).axis[2].Negate();
                }
            }
        }
    }

    std::vector<COORD> middle_axes(3 * n);
    std::vector<COORD> middle_origins(n);
    for (size_t i = 0; i < n; ++i) {
        const BasePairing& pair = pairs[i];
        const BaseFrame& first = frame(pair.first);
        const BaseFrame& second = frame(pair.second);
        auto record = std::make_unique<PairParameterRecord>();
        // The pair's parameters are measured from the second base's frame to the first's, and its
        // middle frame is kept for the steps.
        frame_step_parameters(second.axis, second.origin, first.axis, first.origin, record->parameters,
                              &middle_axes[3 * i], middle_origins[i]);
        const BaseNames one = names_of(first), two = names_of(second);
        record->label_chain1 = one.label_chain;
        record->label_chain2 = two.label_chain;
        record->auth_chain1 = one.auth_chain;
        record->residue_name1 = one.residue;
        record->auth_chain2 = two.auth_chain;
        record->residue_name2 = two.residue;
        record->ins_code1 = one.ins_code;
        record->ins_code2 = two.ins_code;
        record->symmetry1 = "1_555";
        record->symmetry2 = symmetry_code(second);
        // Only types 1 to 29 are written; others leave the field as the record's default.
        if (pair.type >= 1 && pair.type <= 29) record->pair_type = std::to_string(pair.type);
        const int family = pair_family(pair.first_edge, pair.second_edge, pair.orientation);
        // Types 19 and 20 without known edges still get family 1.
        if (family > 0)
            record->family = std::to_string(family);
        else if (pair.type == 19 || pair.type == 20)
            record->family = "1";
        record->residue_number1 = one.number;
        record->auth_number1 = one.auth_number;
        record->residue_number2 = two.number;
        record->auth_number2 = two.auth_number;
        entry.pair_parameters.push_back(std::move(record));
    }
    for (size_t i = 1; i < n; ++i) {
        auto record = std::make_unique<StepParameterRecord>();
        COORD axes[3];
        COORD origin;
        frame_step_parameters(&middle_axes[3 * (i - 1)], middle_origins[i - 1], &middle_axes[3 * i], middle_origins[i],
                              record->parameters, axes, origin);
        const BaseFrame* bases[4] = {&frame(pairs[i - 1].first), &frame(pairs[i - 1].second), &frame(pairs[i].first),
                                     &frame(pairs[i].second)};
        for (size_t k = 0; k < 4; ++k) {
            const BaseNames names = names_of(*bases[k]);
            record->label_chains[k] = names.label_chain;
            record->auth_chains[k] = names.auth_chain;
            record->residue_names[k] = names.residue;
            record->ins_codes[k] = names.ins_code;
            // Bases 1 and 3 (each pair's first base) are always written as 1_555; the second bases
            // carry their own code.
            record->symmetries[k] = k % 2 == 0 ? "1_555" : symmetry_code(*bases[k]);
        }
        // Numbers of bases 1, 3, 2, 4.
        const size_t numbered[4] = {0, 2, 1, 3};
        for (size_t k = 0; k < 4; ++k) {
            // Each base takes two slots: the residue number, then the author number.
            record->numbers[2 * k] = bases[numbered[k]]->residue->GetNumber();
            record->numbers[2 * k + 1] = bases[numbered[k]]->residue->GetAuthNumber();
        }
        // The middle frame of the step: its origin and helix axis.
        record->extra = {origin.x, origin.y, origin.z, axes[2].x, axes[2].y, axes[2].z};
        entry.step_parameters.push_back(std::move(record));
    }
}

void compute_pair_and_step_parameters(ValidationEntry& entry, std::vector<BasePairing>& pairs, FrameList& frames) {
    if (pairs.empty()) return;
    HelixLayout layout(pairs, frames);
    // A layout that cannot place every pair gives no records. OrderStrands must follow Order,
    // since it walks the helices and writes the swaps into pairs.
    if (!layout.Order()) return;
    layout.OrderStrands();
    for (const auto& [start, end] : layout.Helices()) {
        std::vector<BasePairing> helix;
        // Each helix gets its own copy of the pairs in layout order, so records follow helix by
        // helix. A one-pair helix yields a pair record and no steps.
        for (size_t k = start; k < end; ++k) helix.push_back(pairs[static_cast<size_t>(layout.OrderArray()[k])]);
        compute_helix_parameters(entry, helix, frames);
    }
}
