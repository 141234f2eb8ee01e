/*
 * Builds an entry's drawing lists from one model: bond lines between atoms, and ribbon segments
 * along each polymer chain's backbone. BuildMoleculeModel walks the visible chains and gives short
 * or non-polymer chains bond lines only. Polymer chains get base blocks when asked for nucleic
 * chains, bond lines while the visible atom count stays under kBondLineAtomLimit, and ribbons.
 * TraceBackbone splits a chain into runs of linked residues and hands each run's backbone points
 * to BuildRibbon. BuildRibbon derives guide directions, interpolates Hermite curves between the
 * points, and writes the pieces through PieceWriter into a new segment appended to entry.ribbons.
 */
#include "graphics/MoleculeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/BaseFrames.h"
#include "graphics/ColorTable.h"
#include "graphics/SceneGeometry.h"
#include "model/AtomPairs.h"
#include "model/Chain.h"
#include "model/Residue.h"
#include "refdata/RecordToken.h"

namespace {

// Below this length a direction is taken as undefined.
constexpr double kShortest = 1e-9;

// out = v / |v|; false (out untouched) when v is too short or not finite.
bool UnitOf(const COORD& v, COORD& out) {
    const double length = Length(v);
    // The negated test also rejects NaN and infinite lengths.
    if (!std::isfinite(length) || length < kShortest) return false;
    out.SetScaled(1.0 / length, v);
    return true;
}

// Some unit vector perpendicular to v (v need not be a unit vector).
COORD AnyPerpendicular(const COORD& v) {
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    // This picks the coordinate axis along which v is smallest (ties go to x, then y), so the
    // cross product stays well away from zero; e.g. v = (0,0,5) picks x and gives (0,1,0). A zero
    // v falls back to (0,0,1).
    const COORD axis = ax <= ay && ax <= az ? COORD(1, 0, 0) : ay <= az ? COORD(0, 1, 0) : COORD(0, 0, 1);
    COORD out(0, 0, 1);
    if (!UnitOf(Cross(v, axis), out)) out = COORD(0, 0, 1);
    return out;
}

// The first defined direction along the points, else the x axis.
COORD ChainDirection(const COORD* points, int n) {
    COORD direction(1, 0, 0);
    // This uses the first step between two distinct points; fewer than two points, or all points
    // coincident, leave the x axis.
    for (int i = 1; i < n; ++i) {
        if (UnitOf(Minus(points[i], points[i - 1]), direction)) break;
    }
    return direction;
}

// Directions that could not be formed take the nearest defined one before
// them, leading ones the first defined one; with none defined all take
// `fallback`.
void FillUndefined(std::vector<COORD>& directions, const std::vector<char>& defined, int first,
                   int last, const COORD& fallback) {
    int first_defined = -1;
    for (int i = first; i <= last; ++i) {
        if (defined[static_cast<size_t>(i)]) {
            first_defined = i;
            break;
        }
    }
    if (first_defined < 0) {
        for (int i = first; i <= last; ++i) directions[static_cast<size_t>(i)] = fallback;
        return;
    }
    // Example: defined flags 0,1,0,1 make entry 0 copy entry 1 and entry 2 copy entry 1; entries
    // that are defined stay as they are.
    for (int i = first; i < first_defined; ++i)
        directions[static_cast<size_t>(i)] = directions[static_cast<size_t>(first_defined)];
    for (int i = first_defined + 1; i <= last; ++i) {
        if (!defined[static_cast<size_t>(i)])
            directions[static_cast<size_t>(i)] = directions[static_cast<size_t>(i - 1)];
    }
}

// Builds the pieces of one segment. The side of a piece is unit(G x X);
// a guide of zero length (two opposite guides meeting) takes the one before
// it, and a side that cannot be formed takes the one before it made
// perpendicular to this guide, so every piece keeps a usable frame.
class PieceWriter {
  public:
    PieceWriter(RibbonSegment& segment, const Chain& chain, int mode)
        : segment_(segment), chain_(chain), mode_(mode) {}

    void Add(const COORD& position, COORD guide, const COORD& across, const Residue* residue) {
        // The negated comparison also catches NaN lengths, and the first piece with no usable
        // guide takes one perpendicular to its direction.
        if (!(Length(guide) >= kShortest)) guide = have_last_ ? last_guide_ : AnyPerpendicular(across);
        COORD side;
        if (!UnitOf(Cross(guide, across), side)) {
            COORD unit_guide = guide;
            unit_guide.Normalize();
            COORD kept = have_last_ ? last_side_ : AnyPerpendicular(guide);
            // The previous side is projected onto the plane perpendicular to this guide, so the
            // frame turns as little as possible from piece to piece.
            kept.AddScaled(-Dot(kept, unit_guide), unit_guide);
            if (!UnitOf(kept, side)) side = AnyPerpendicular(guide);
        }
        last_guide_ = guide;
        last_side_ = side;
        have_last_ = true;
        const int colour =
            color_index_for(mode_, residue != nullptr ? residue->GetName() : "", chain_.type, chain_.colour_slot);
        // BuildRibbon sizes the pieces vector in advance, and each Add fills the next slot.
        RibbonPiece& piece = segment_.pieces[static_cast<size_t>(segment_.piece_count++)];
        set_ribbon_piece(piece, position, guide, side, colour);
    }

  private:
    RibbonSegment& segment_;
    const Chain& chain_;
    int mode_;
    COORD last_guide_;
    COORD last_side_;
    bool have_last_ = false;
};

// Atoms of a nucleotide atom name given with "*" for the prime; where the
// residue has none, those with "'" (current atom names, as in "DA").
std::vector<Atom*> NucleotideAtoms(Residue& residue, const char* star_name) {
    std::vector<Atom*> atoms = residue.FindAtomsByName(star_name);
    // The primed spelling is tried only when the star spelling finds nothing and the name has a
    // '*'.
    if (!atoms.empty() || std::strchr(star_name, '*') == nullptr) return atoms;
    std::string primed = star_name;
    std::replace(primed.begin(), primed.end(), '*', '\'');
    return residue.FindAtomsByName(primed.c_str());
}

// O3* of the previous nucleotide bonded to P of this one.
int NucleotidesLinked(Residue& previous, Residue& residue) {
    // The star spelling is tried first, then the primed one.
    if (residues_linked_by_names("O3*", previous, "P", residue)) return 1;
    return residues_linked_by_names("O3'", previous, "P", residue);
}

Atom* BackboneAtom(Residue& residue, bool nucleic) {
    // The first atom found in each list's order stands for the residue, e.g. CA, or C when CA is
    // absent.
    static const char* const kProtein[] = {"CA", "C", "N", "O"};
    static const char* const kNucleic[] = {"P", "C5*", "C4*", "C3*", "O5*", "O3*"};
    if (nucleic) {
        for (const char* name : kNucleic) {
            if (Atom* atom = find_nucleotide_atom(residue, name)) return atom;
        }
    } else {
        for (const char* name : kProtein) {
            if (Atom* atom = residue.FindAtom(name)) return atom;
        }
    }
    return nullptr;
}

std::vector<Atom*> AllAtoms(const Residue& residue) {
    std::vector<Atom*> atoms;
    atoms.reserve(static_cast<size_t>(residue.OrderCount()));
    for (int i = 0; i < residue.OrderCount(); ++i) {
        if (Atom* atom = residue.AtomAtOrder(i)) atoms.push_back(atom);
    }
    return atoms;
}

// Walks the chain's backbone, handing every run of linked residues to
// BuildRibbon.
void TraceBackbone(ValidationEntry& entry, Chain& chain, int mode) {
    const bool nucleic = chain.type == kind_ATOMN;
    const int count = chain.OrderedResidueCount();
    std::vector<COORD> points;
    std::vector<Residue*> residues;
    points.reserve(static_cast<size_t>(count));
    residues.reserve(static_cast<size_t>(count));
    // Runs of one or two points are handed on as well; BuildRibbon draws nothing for them.
    auto flush = [&] {
        if (!points.empty())
            BuildRibbon(entry, chain, static_cast<int>(points.size()), points.data(), residues.data(), mode);
        points.clear();
        residues.clear();
    };
    Residue* previous = nullptr;
    for (int k = 0; k < count; ++k) {
        Residue* residue = chain.ResidueAtOrder(k);
        if (residue == nullptr) continue;
        if (previous != nullptr) {
            const int linked = nucleic ? NucleotidesLinked(*previous, *residue)
                                       : residues_linked_by_names("C", *previous, "N", *residue);
            // An unlinked pair ends the run before this residue, so the ribbon breaks at the gap.
            if (!linked) flush();
        }
        // A residue with no backbone atom adds no point, but it still becomes the previous residue
        // for the next link test.
        if (Atom* atom = BackboneAtom(*residue, nucleic)) {
            points.push_back(atom->GetCoord());
            residues.push_back(residue);
        }
        previous = residue;
    }
    flush();
}

}  // namespace

void ValidationEntry::AddBondLine(Atom* first, int first_colour, Atom* second, int second_colour) {
    auto line = std::make_unique<BondLine>();
    line->first = first;
    line->second = second;
    line->first_colour = first_colour;
    line->second_colour = second_colour;
    bond_lines.push_back(std::move(line));
}

void smooth_points(COORD* points, int n, int passes) {
    // Endpoints never move; each pass replaces every interior point by the weights 1, 2 and 1 over
    // four, all read from the previous pass. For example 0, 4, 0 becomes 0, 2, 0.
    if (points == nullptr || n < 3) return;
    std::vector<COORD> before(points, points + n);
    for (int pass = 0; pass < passes; ++pass) {
        for (int j = 1; j < n - 1; ++j) {
            COORD p = before[static_cast<size_t>(j - 1)];
            p.AddScaled(2.0, before[static_cast<size_t>(j)]).Add(before[static_cast<size_t>(j + 1)]).Scale(0.25);
            points[j] = p;
        }
        for (int j = 1; j < n - 1; ++j) before[static_cast<size_t>(j)] = points[j];
    }
}

void hermite_set_controls(HermiteControls& curve, const COORD& p0, const COORD& p1, const COORD& t0,
                          const COORD& t1) {
    curve = {p0, p1, t0, t1};
}

COORD hermite_point(const HermiteControls& curve, double t) {
    const double t2 = t * t, t3 = t2 * t;
    // These are the cubic Hermite basis functions: t = 0 gives p0 and t = 1 gives p1, with t0 and
    // t1 used as the end tangents as given.
    const double h00 = 2 * t3 - 3 * t2 + 1;
    const double h01 = -2 * t3 + 3 * t2;
    const double h10 = t3 - 2 * t2 + t;
    const double h11 = t3 - t2;
    COORD q;
    q.SetScaled(h00, curve.p0);
    q.AddScaled(h01, curve.p1).AddScaled(h10, curve.t0).AddScaled(h11, curve.t1);
    return q;
}

void set_ribbon_piece(RibbonPiece& piece, const COORD& position, const COORD& guide,
                      const COORD& side, int colour) {
    piece.position = position;
    piece.guide = guide;
    piece.side = side;
    piece.colour = colour;
}

void BuildRibbon(ValidationEntry& entry, const Chain& chain, int n, COORD* P,
                 Residue* const* R, int mode) {
    // A ribbon needs at least three points; fewer draw nothing.
    if (n < 3 || P == nullptr || R == nullptr) return;
    const bool nucleic = chain.type == kind_ATOMN;
    const auto at = [](int i) { return static_cast<size_t>(i); };
    const COORD chain_direction = ChainDirection(P, n);
    const COORD fallback_guide = AnyPerpendicular(chain_direction);

    // Guide directions: from the midpoint of the neighbours towards the
    // point; three points on a line give none, and the neighbour's is used.
    std::vector<COORD> D(at(n));
    std::vector<char> defined(at(n), 0);
    for (int i = 1; i <= n - 2; ++i) {
        COORD mid;
        mid.SetMidpoint(P[i - 1], P[i + 1]);
        // The guide points outward from the bend; on a straight run the point equals the midpoint
        // and has no guide.
        defined[at(i)] = UnitOf(Minus(P[i], mid), D[at(i)]) ? 1 : 0;
    }
    FillUndefined(D, defined, 1, n - 2, fallback_guide);
    D[0] = D[1];
    D[at(n - 1)] = D[at(n - 2)];

    if (nucleic) {
        // The smoothing changes the caller's points in place, so the pieces follow the smoothed
        // backbone.
        smooth_points(P, n, 4);
        for (int i = 0; i <= n - 2; ++i) {
            // The sign flips keep each guide within 90 degrees of the one before, so the averaging
            // below does not cancel them.
            if (Dot(D[at(i)], D[at(i + 1)]) < 0) D[at(i + 1)].Negate();
        }
        const std::vector<COORD> before = D;
        for (int i = 1; i <= n - 2; ++i) {
            COORD sum = before[at(i - 1)];
            sum.Add(before[at(i)]).Add(before[at(i + 1)]);
            if (!UnitOf(sum, D[at(i)])) D[at(i)] = before[at(i)];
        }
    }

    // Every guide perpendicular to the chain direction; a guide along the
    // chain (or a chain direction of zero length) takes its neighbour's.
    {
        const std::vector<COORD> before = D;
        std::fill(defined.begin(), defined.end(), 0);
        for (int i = 0; i < n; ++i) {
            const COORD V = i == 0 ? Minus(P[1], P[0])
                            : i == n - 1 ? Minus(P[n - 1], P[n - 2])
                                         : Minus(P[i + 1], P[i - 1]);
            // (V x D) x V is the part of D perpendicular to V, scaled by |V| squared, which UnitOf
            // then normalizes.
            defined[at(i)] = UnitOf(Cross(Cross(V, before[at(i)]), V), D[at(i)]) ? 1 : 0;
        }
        FillUndefined(D, defined, 0, n - 1, fallback_guide);
    }

    auto segment = std::make_unique<RibbonSegment>();
    // The loop writes 4(n-2) pieces and the closing steps write 3 more, giving 4n-5; e.g. n = 3
    // gives 7.
    segment->pieces.resize(at(4 * n - 5));
    segment->piece_count = 0;
    PieceWriter writer(*segment, chain, mode);

    COORD T = chain_direction;
    UnitOf(Minus(P[1], P[0]), T);
    COORD H;
    // Tangents are half the span between neighbours, so each interval runs from the tangent at
    // P[i] to that at P[i+1], which is half of P[i+2] - P[i].
    H.SetScaled(0.5, Minus(P[1], P[0]));
    HermiteControls curve;
    for (int i = 0; i <= n - 3; ++i) {
        const COORD Tp = T, Hp = H;
        const COORD step = Minus(P[i + 2], P[i]);
        UnitOf(step, T);  // coincident points keep the tangent before them
        H.SetScaled(0.5, step);
        hermite_set_controls(curve, P[i], P[i + 1], Hp, H);
        // Each interval gets samples at t = 0, 0.25, 0.5 and 0.75; the first two take R[i]'s
        // colour and the last two take R[i+1]'s.
        for (int j = 0; j < 4; ++j) {
            const double t = j * 0.25;
            const COORD Q = hermite_point(curve, t);
            COORD S;
            S.SetScaled(1.0 - t, Tp);
            S.AddScaled(t, T);
            COORD G;
            G.SetScaled(1.0 - t, D[at(i)]);
            G.AddScaled(t, D[at(i + 1)]);
            writer.Add(Q, G, S, j < 2 ? R[i] : R[i + 1]);
        }
    }

    // Three closing pieces over the last interval.
    writer.Add(P[n - 2], D[at(n - 2)], T, R[n - 2]);
    const COORD Tp = T;
    UnitOf(Minus(P[n - 1], P[n - 2]), T);
    COORD Q;
    Q.SetMidpoint(P[n - 2], P[n - 1]);
    COORD G;
    G.SetMidpoint(D[at(n - 2)], D[at(n - 1)]);
    // When the two end guides point opposite ways their mean is zero, and the earlier guide is
    // used.
    if (!UnitOf(G, G)) G = D[at(n - 2)];
    COORD S;
    S.SetMidpoint(Tp, T);
    writer.Add(Q, G, S, R[n - 1]);
    // The last direction is half the final step, from the midpoint to the end point.
    writer.Add(P[n - 1], D[at(n - 1)], Minus(P[n - 1], Q), R[n - 1]);

    entry.ribbons.push_back(std::move(segment));
}

void BuildBondLines(ValidationEntry& entry, Chain& chain, int mode) {
    const bool protein = chain.type == kind_ATOMP;
    const bool nucleic = chain.type == kind_ATOMN;
    Residue* previous = nullptr;
    int previous_colour = 0;
    for (int k = 0; k < chain.OrderedResidueCount(); ++k) {
        Residue* residue = chain.ResidueAtOrder(k);
        if (residue == nullptr) continue;
        const int colour = color_index_for(mode, residue->GetName(), chain.type, chain.colour_slot);
        if (previous != nullptr) {
            std::vector<Atom*> from, to;
            if (protein || nucleic) {
                // Between residues only the link atoms are tried: protein C to N, nucleic O3* (or
                // O3') to P, and for other chains every atom of one residue against every atom of
                // the next.
                from = protein ? previous->FindAtomsByName("C") : NucleotideAtoms(*previous, "O3*");
                to = residue->FindAtomsByName(protein ? "N" : "P");
            } else {
                from = AllAtoms(*previous);
                to = AllAtoms(*residue);
            }
            // Coincident copies of an atom (a line written many times over)
            // are drawn once, so that their bonds are too.
            drop_repeated_atoms(from);
            drop_repeated_atoms(to);
            for (const auto& [i, j] : bonded_pairs_between(from, to))
                entry.AddBondLine(from[i], previous_colour, to[j], colour);
        }
        for (const auto& [a, b] : residue->FindBondedPairs(Residue::Repeats::kOnce))
            entry.AddBondLine(a, colour, b, colour);
        previous = residue;
        previous_colour = colour;
    }
}

void BuildMoleculeModel(ValidationEntry& entry, Model& model, int mode, int with_base_blocks) {
    // The count covers every atom of every visible chain, and it decides for all polymer chains
    // alike whether they also get bond lines.
    long atom_count = 0;
    for (int c = 0; c < model.OrderedChainCount(); ++c) {
        const Chain* chain = model.ChainAtOrder(c);
        if (chain == nullptr || chain->visible <= 0) continue;
        for (int k = 0; k < chain->OrderedResidueCount(); ++k) {
            if (const Residue* residue = chain->ResidueAtOrder(k)) atom_count += residue->AtomCount();
        }
    }
    for (int c = 0; c < model.OrderedChainCount(); ++c) {
        Chain* chain = model.ChainAtOrder(c);
        if (chain == nullptr || chain->visible <= 0) continue;
        const bool polymer = chain->type == kind_ATOMN || chain->type == kind_ATOMP;
        // Non-polymers and chains of two residues or fewer get bond lines only, since a ribbon
        // needs at least three points.
        if (chain->OrderedResidueCount() <= 2 || !polymer) {
            BuildBondLines(entry, *chain, mode);
            continue;
        }
        if (with_base_blocks != 0 && chain->type == kind_ATOMN) entry.AddBaseBlocks(chain, mode);
        if (atom_count < kBondLineAtomLimit) BuildBondLines(entry, *chain, mode);
        TraceBackbone(entry, *chain, mode);
    }
}
