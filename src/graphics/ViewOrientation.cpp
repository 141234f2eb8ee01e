/*
 * Builds the starting view matrix for an entry. OrientView starts from identity, then either turns
 * the crystal cell so its longest edge is upright, or lines the view up with a nucleic-acid double
 * helix taken from the base-pair records. Both paths build an orthonormal frame from cell or model
 * vectors and pass it, with target axes, to set_view_rotation. That function gets the rotation
 * from a three-point least-squares superposition and writes it transposed into the view's upper
 * 3x3. view_tilt_matrix supplies fixed tilts, one of which the cell path multiplies in afterwards.
 */
#include "graphics/ViewOrientation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/Atom.h"
#include "model/Chain.h"
#include "model/Residue.h"
#include "refdata/RecordToken.h"

namespace {

// Shorter than this a direction is not defined.
constexpr double kTiny = 1e-6;

// The view whose rotation carries the three frame vectors onto the three
// target vectors: element (i, j) is R(j, i), R the rotation of the
// superposition read for column vectors, so a row vector p is viewed at R p.
void set_view_rotation(const COORD* frame, const COORD* target, double* view) {
    // The targets form the first point set and the frame the second; each vector is one point,
    // with x, y and z in consecutive slots.
    double first[9];
    double second[9];
    for (int k = 0; k < 3; ++k) {
        first[3 * k] = target[k].x;
        first[3 * k + 1] = target[k].y;
        first[3 * k + 2] = target[k].z;
        second[3 * k] = frame[k].x;
        second[3 * k + 1] = frame[k].y;
        second[3 * k + 2] = frame[k].z;
    }
    double transform[12];
    double centroid_first[3];
    double centroid_second[3];
    SuperposeLeastSquares(3, first, second, transform, centroid_first, centroid_second);
    for (int i = 0; i < 3; ++i) {
        // Only the upper-left 3x3 of the 4x4 view (row stride 4) is written, from transform[3 * j
        // + i]; the rest of view keeps what the caller set.
        for (int j = 0; j < 3; ++j) view[4 * i + j] = transform[3 * j + i];
    }
}

// The orthogonal direction of a fractional vector. The difference of two
// converted points, so that the origin shift of a SCALE matrix drops out.
COORD cell_direction(const CrystalInfo* crystal, const COORD& fractional) {
    COORD tip = fractional;
    COORD origin;
    crystal_convert_point(tip, crystal, 2);
    // Both points go through the same conversion, so the difference is a pure direction.
    crystal_convert_point(origin, crystal, 2);
    tip.Subtract(origin);
    return tip;
}

// The longest cell edge upright, the others across and into the page.
void orient_cell(const CrystalInfo* crystal, double* view, int& longest_axis, COORD* axis_points) {
    if (crystal == nullptr) return;
    // The caller's value is the start. a longer than c chooses 0, b longer than both chooses 1,
    // and a value still outside 0..2 becomes 2. With a = 30, b = 40, c = 50 neither test fires, so
    // -1 becomes 2 but a caller's 0 or 1 stands.
    if (crystal->a > crystal->c) longest_axis = 0;
    if (crystal->b > std::max(crystal->a, crystal->c)) longest_axis = 1;
    if (longest_axis < 0 || longest_axis > 2) longest_axis = 2;
    if (axis_points != nullptr) {
        axis_points[0] = COORD(1, 0, 0);
        axis_points[1] = COORD(0, 1, 0);
        axis_points[2] = COORD(0, 0, 1);
    }

    COORD e0 = cell_direction(crystal, COORD(1, 0, 0));
    COORD along_b = cell_direction(crystal, COORD(0, 1, 0));
    // Directions too short to normalise leave the view unrotated, with longest_axis and
    // axis_points already set.
    if (Length(e0) < kTiny || Length(along_b) < kTiny) return;
    e0.Normalize();
    along_b.Normalize();
    COORD e2;
    e2.SetCross(e0, along_b);
    if (Length(e2) < kTiny) return;  // a and b parallel: no cell
    e2.Normalize();
    COORD e1;
    // e1 = e2 x e0 completes a right-handed orthonormal frame: e0 along a, e1 in the a-b plane, e2
    // normal to that plane.
    e1.SetCross(e2, e0);
    e1.Normalize();

    // Row longest_axis gives the targets of e0, e1 and e2; for example, row 0 sends e0 (along a)
    // to y, upright, e1 to x and e2 to -z.
    static const COORD kTargets[3][3] = {
        {COORD(0, 1, 0), COORD(1, 0, 0), COORD(0, 0, -1)},
        {COORD(0, 0, -1), COORD(0, 1, 0), COORD(1, 0, 0)},
        {COORD(1, 0, 0), COORD(0, 0, -1), COORD(0, 1, 0)},
    };
    const COORD frame[3] = {e0, e1, e2};
    set_view_rotation(frame, kTargets[longest_axis], view);
    double tilt[16];
    view_tilt_matrix(0, tilt);
    // The fixed tilt of view_tilt_matrix(0) is combined into the view after the cell rotation.
    Matrix4Multiply(view, tilt);
}

Residue* find_residue(Model& model, int chain_position, int residue_position) {
    Chain* chain = model.GetChain(chain_position);
    if (chain == nullptr) return nullptr;
    ResidueKey* key = chain->FindResidueKeyByPosition(residue_position);
    // Null when the chain position or the residue position has no entry.
    return key != nullptr ? key->residue : nullptr;
}

// The mean position of a residue's atoms; 0, 0, 0 without atoms.
COORD residue_centre(const Residue& residue) {
    COORD sum;
    int count = 0;
    for (int i = 0; i < residue.OrderCount(); ++i) {
        if (const Atom* atom = residue.AtomAtOrder(i)) {
            sum.Add(atom->GetCoord());
            ++count;
        }
    }
    // Orders with no atom are skipped and not counted, so they do not pull the mean toward the
    // origin.
    if (count > 0) sum.Scale(1.0 / count);
    return sum;
}

// Across the double helix of the first two drawn nucleic-acid chains.
void orient_base_pairs(Model& model, double* view, const ValidationEntry::List<BasePairRecord>& base_pairs) {
    Chain* strands[2] = {nullptr, nullptr};
    int strand_count = 0;
    bool protein = false;
    COORD protein_centre;
    int ca_count = 0;
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        Chain* chain = model.ChainAtOrder(i);
        if (chain == nullptr || chain->visible <= 0) continue;
        // A kind is tested only when its value is positive, so a kind of 0 matches no chain.
        if (kind_ATOMN > 0 && chain->type == kind_ATOMN) {
            // Only the first two visible nucleic-acid chains in draw order are kept; later ones
            // are ignored.
            if (strand_count < 2) strands[strand_count++] = chain;
        } else if (kind_ATOMP > 0 && chain->type == kind_ATOMP) {
            protein = true;
            for (int k = 0; k < chain->OrderedResidueCount(); ++k) {
                Residue* residue = chain->ResidueAtOrder(k);
                Atom* ca = residue != nullptr ? residue->FindAtom("CA") : nullptr;
                if (ca == nullptr) continue;
                protein_centre.Add(ca->GetCoord());
                ++ca_count;
            }
        }
    }
    if (strand_count == 0) return;
    // A single strand is paired with itself, so only records that pair the chain with itself
    // match.
    if (strand_count == 1) strands[1] = strands[0];
    // Protein chains without a single CA have no centre: draw as without.
    if (ca_count == 0) protein = false;
    if (protein) protein_centre.Scale(1.0 / ca_count);

    std::string code;
    // For copy 1 the symmetry code is empty; copy 2 with shifts 0, -1, 0 gives "2_545".
    if (strands[1]->copy_number != 1) {
        char text[64];
        std::snprintf(text, sizeof text, "%d_%d%d%d", strands[1]->copy_number, strands[1]->lattice_shift[0] + 5,
                      strands[1]->lattice_shift[1] + 5, strands[1]->lattice_shift[2] + 5);
        code = text;
    }
    const BasePairRecord* first = nullptr;
    const BasePairRecord* last = nullptr;
    for (const auto& record : base_pairs) {
        if (!record || record->first_id != strands[0]->label_asym_id ||
            record->second_id != strands[1]->label_asym_id || record->symmetry != code) {
            continue;
        }
        // first is the first matching record and last the final match after it; with a single
        // match last stays null and the view is left as it is.
        if (first == nullptr) {
            first = record.get();
        } else {
            last = record.get();
        }
    }
    if (first == nullptr || last == nullptr) return;
    Residue* r1 = find_residue(model, first->first_chain, first->first_number);
    Residue* r2 = find_residue(model, first->second_chain, first->second_number);
    Residue* r3 = find_residue(model, last->first_chain, last->first_number);
    Residue* r4 = find_residue(model, last->second_chain, last->second_number);
    if (r1 == nullptr || r2 == nullptr || r3 == nullptr || r4 == nullptr) return;
    // The four residues must be distinct so that the midpoints and the vectors between them are
    // defined.
    if (r1 == r2 || r3 == r4 || r1 == r3 || r2 == r4) return;

    const COORD c1 = residue_centre(*r1);
    const COORD c2 = residue_centre(*r2);
    const COORD c3 = residue_centre(*r3);
    const COORD c4 = residue_centre(*r4);
    COORD p;
    p.SetMidpoint(c1, c2);
    COORD q;
    q.SetMidpoint(c3, c4);

    COORD frame[3];
    const COORD target[3] = {COORD(1, 0, 0), COORD(0, 1, 0), COORD(0, 0, 1)};
    if (protein) {
        // The helix from left (first pair) to right (last pair), the protein
        // below it.
        COORD a;
        a.SetDifference(q, p);
        COORD middle;
        middle.SetMidpoint(p, q);
        COORD d;
        d.SetDifference(middle, protein_centre);
        if (Length(a) < kTiny) return;
        a.Normalize();
        COORD b;
        // b = a x d is normal to both the helix axis and the protein direction. e = b x a is the
        // part of d across the axis, pointing from the protein toward the helix; mapping a to x, e
        // to y and b to z puts the protein below the helix.
        b.SetCross(a, d);
        if (Length(b) < kTiny) return;
        b.Normalize();
        COORD e;
        e.SetCross(b, a);
        frame[0] = a;
        frame[1] = e;
        frame[2] = b;
    } else {
        // The helix upright from the last pair to the first, the first
        // pair across the page.
        COORD a;
        a.SetDifference(p, q);
        if (Length(a) < kTiny) return;
        a.Normalize();
        COORD f;
        // f runs across the first pair from c1 to c2. g = f x a is normal to both, and h = a x g
        // is the part of f across the axis; h maps to x, a to y and g to z.
        f.SetDifference(c2, c1);
        COORD g;
        g.SetCross(f, a);
        if (Length(g) < kTiny) return;
        g.Normalize();
        COORD h;
        h.SetCross(a, g);
        frame[0] = h;
        frame[1] = a;
        frame[2] = g;
    }
    set_view_rotation(frame, target, view);
}

}  // namespace

void view_tilt_matrix(int index, double* matrix) {
    const double pi = std::acos(-1.0);
    const double degree = pi / 180.0;
    double second[16];
    // Index 0 turns 10 degrees about X and -10 about Y; indexes 1 and 2 turn 100 degrees about X
    // or Y with a 10-degree turn about the other axis; any other index gives the identity and
    // returns before the multiply.
    switch (index) {
        case 0:
            Matrix4RotateX(matrix, 10.0 * degree);
            Matrix4RotateY(second, -10.0 * degree);
            break;
        case 1:
            Matrix4RotateX(matrix, -100.0 * degree);
            Matrix4RotateY(second, 10.0 * degree);
            break;
        case 2:
            Matrix4RotateY(matrix, 100.0 * degree);
            Matrix4RotateX(second, -10.0 * degree);
            break;
        default:
            Matrix4Identity(matrix);
            return;
    }
    Matrix4Multiply(matrix, second);
}

void OrientView(Model& model, const CrystalInfo* crystal, double* view, int cell_flag,
                const ValidationEntry::List<BasePairRecord>& base_pairs, int& longest_axis, COORD* axis_points) {
    // The view is reset to identity first, so it stays unrotated when neither path applies or a
    // path stops on degenerate geometry; cell_flag takes priority over the base pairs, and a null
    // crystal leaves the identity.
    Matrix4Identity(view);
    if (cell_flag) {
        orient_cell(crystal, view, longest_axis, axis_points);
    } else if (!base_pairs.empty()) {
        orient_base_pairs(model, view, base_pairs);
    }
}
