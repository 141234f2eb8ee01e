/*
 * Fits a standard nucleic-acid base onto a residue's ring atoms to give the base a local frame.
 * base_letter maps the residue name to a parent letter, standard_base_for picks that base's ideal
 * coordinates, match_standard_base pairs its ring atoms with the residue's, and fit_matched_points
 * superposes the ideal set onto the observed one. fit_base_frame turns the fit into an origin and
 * three axes, adds the P, O3*, glycosidic N and C1* positions and can move everything by a crystal
 * symmetry operation. AddBaseBlocks uses the same fit to place a box around each base of a chain
 * for drawing.
 */
#include "analysis/BaseFrames.h"

#include <cstring>

#include "model/Chain.h"
#include "model/CrystalInfo.h"
#include "model/Residue.h"
#include "model/ValidationEntry.h"
#include "refdata/ColorIndex.h"
#include "refdata/ResidueTables.h"

namespace {

// Standard bases in their own frame (Angstrom), names in byte order.
const StandardBase kAdenine = {
    11,
    {"C1*", "C2", "C4", "C5", "C6", "C8", "N1", "N3", "N6", "N7", "N9"},
    {COORD(-2.479, 5.346, 0.000), COORD(-1.912, 1.023, 0.000), COORD(-1.267, 3.124, 0.000),
     COORD(0.071, 2.771, 0.000), COORD(0.369, 1.398, 0.000), COORD(0.024, 4.897, 0.000),
     COORD(-0.668, 0.532, 0.000), COORD(-2.320, 2.290, 0.000), COORD(1.611, 0.909, 0.000),
     COORD(0.877, 3.902, 0.000), COORD(-1.291, 4.498, 0.000)}};
// Each count must equal the number of names, and the names must stay in strcmp order for
// find_standard_atom: "C1*" before "C2", and for thymine "C5" before "C5M" before "C6".
const StandardBase kCytosine = {
    9,
    {"C1*", "C2", "C4", "C5", "C6", "N1", "N3", "N4", "O2"},
    {COORD(-2.477, 5.402, 0.000), COORD(-1.472, 3.158, 0.000), COORD(0.837, 2.868, 0.000),
     COORD(1.056, 4.275, 0.000), COORD(-0.023, 5.068, 0.000), COORD(-1.285, 4.542, 0.000),
     COORD(-0.391, 2.344, 0.000), COORD(1.875, 2.027, 0.001), COORD(-2.628, 2.709, 0.001)}};
const StandardBase kGuanine = {
    12,
    {"C1*", "C2", "C4", "C5", "C6", "C8", "N1", "N2", "N3", "N7", "N9", "O6"},
    {COORD(-2.477, 5.399, 0.000), COORD(-1.999, 1.087, 0.000), COORD(-1.265, 3.177, 0.000),
     COORD(0.071, 2.833, 0.000), COORD(0.424, 1.460, 0.000), COORD(0.023, 4.962, 0.000),
     COORD(-0.700, 0.641, 0.000), COORD(-2.949, 0.139, -0.001), COORD(-2.342, 2.364, 0.001),
     COORD(0.870, 3.969, 0.000), COORD(-1.289, 4.551, 0.000), COORD(1.554, 0.955, 0.000)}};
const StandardBase kPseudouridine = {
    9,
    {"C1*", "C2", "C4", "C5", "C6", "N1", "N3", "O2", "O4"},
    {COORD(-2.506, 5.371, 0.000), COORD(1.037, 2.915, 0.000), COORD(-1.422, 3.076, 0.000),
     COORD(-1.284, 4.500, 0.000), COORD(-0.064, 5.048, 0.000), COORD(1.087, 4.295, 0.000),
     COORD(-0.229, 2.383, 0.000), COORD(2.036, 2.217, 0.000), COORD(-2.485, 2.453, 0.000)}};
const StandardBase kThymine = {
    10,
    {"C1*", "C2", "C4", "C5", "C5M", "C6", "N1", "N3", "O2", "O4"},
    {COORD(-2.481, 5.354, 0.000), COORD(-1.462, 3.135, 0.000), COORD(0.994, 2.897, 0.000),
     COORD(1.106, 4.338, 0.000), COORD(2.466, 4.961, 0.001), COORD(-0.024, 5.057, 0.000),
     COORD(-1.284, 4.500, 0.000), COORD(-0.298, 2.407, 0.000), COORD(-2.562, 2.608, 0.000),
     COORD(1.944, 2.119, 0.000)}};
const StandardBase kUracil = {
    9,
    {"C1*", "C2", "C4", "C5", "C6", "N1", "N3", "O2", "O4"},
    {COORD(-2.481, 5.354, 0.000), COORD(-1.462, 3.131, 0.000), COORD(0.989, 2.884, 0.000),
     COORD(1.089, 4.311, 0.000), COORD(-0.024, 5.053, 0.000), COORD(-1.284, 4.500, 0.000),
     COORD(-0.302, 2.397, 0.000), COORD(-2.563, 2.608, 0.000), COORD(1.935, 2.094, -0.001)}};

// Only ring atoms are fitted, in this order.
constexpr const char* kPurineRing[] = {"N9", "C8", "N7", "C5", "C6", "N1", "C2", "N3", "C4"};
// The counts 9 and 6 are repeated in match_standard_base; every ring name here appears in each
// matching standard base.
constexpr const char* kPyrimidineRing[] = {"N1", "C2", "N3", "C4", "C5", "C6"};

// The slab is 4.5 A wide and 0.5 A thick; the pyrimidine slab is shorter.
const SlabCorners kPurineSlab = {COORD(-2.25, 5.0, 0.25),  COORD(-2.25, 0.5, 0.25),
                                 COORD(-2.25, 0.5, -0.25), COORD(-2.25, 5.0, -0.25),
                                 COORD(2.25, 5.0, 0.25),   COORD(2.25, 0.5, 0.25),
                                 COORD(2.25, 0.5, -0.25),  COORD(2.25, 5.0, -0.25)};
// Corners are in standard-frame coordinates, four at x = -2.25 then the same four at x = +2.25;
// the purine box spans y 0.5 to 5.0, the pyrimidine one 2.0 to 5.0. AddBaseBlocks moves them with
// the base's fit.
const SlabCorners kPyrimidineSlab = {COORD(-2.25, 5.0, 0.25),  COORD(-2.25, 2.0, 0.25),
                                     COORD(-2.25, 2.0, -0.25), COORD(-2.25, 5.0, -0.25),
                                     COORD(2.25, 5.0, 0.25),   COORD(2.25, 2.0, 0.25),
                                     COORD(2.25, 2.0, -0.25),  COORD(2.25, 5.0, -0.25)};

// Multiplies v by a 3x3 matrix stored row by row in r[0..8].
COORD rotate(const double* r, const COORD& v) {
    return COORD(r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
                 r[6] * v.x + r[7] * v.y + r[8] * v.z);
}

}  // namespace

// Only the six one-letter names listed give a base; any other letter, or null, gives null.
const StandardBase* standard_base_for(const char* letter) {
    if (letter == nullptr) return nullptr;
    static const struct {
        const char* letter;
        const StandardBase* base;
    } kBases[] = {{"A", &kAdenine},       {"C", &kCytosine}, {"G", &kGuanine},
                  {"P", &kPseudouridine}, {"T", &kThymine},  {"U", &kUracil}};
    for (const auto& row : kBases) {
        if (std::strcmp(row.letter, letter) == 0) return row.base;
    }
    return nullptr;
}

// Binary search over names sorted by strcmp; returns the index, or -1 when absent or when count is
// 0.
int find_standard_atom(int count, const char* const* names, const char* atom_name) {
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = std::strcmp(names[middle], atom_name);
        if (order == 0) return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

std::string base_letter(const char* residue_name) {
    if (residue_name == nullptr) return std::string();
    const char* name = residue_name[0] == '+' ? residue_name + 1 : residue_name;
    std::string letter = name;
    // parent_base rewrites the name in place; the resize trims the string to the terminator it
    // leaves.
    parent_base(letter.data());
    letter.resize(std::strlen(letter.c_str()));
    // Only when parent_base left the name unchanged: a two-letter name of "D" plus one of A, C, G,
    // I, T, U loses the "D", e.g. "DT" becomes "T".
    if (letter == name && letter.size() == 2 && letter[0] == 'D' &&
        std::strchr("ACGITU", letter[1]) != nullptr) {
        letter.erase(0, 1);
        if (letter == "I") letter = "G";  // inosine pairs and fits as G
    }
    return letter;
}

// Tries the name as given, then with every '*' replaced by a prime, e.g. "O3*" then "O3'"; a name
// without '*' gets one lookup.
Atom* find_nucleotide_atom(Residue& residue, const char* star_name) {
    if (Atom* atom = residue.FindAtom(star_name)) return atom;
    if (std::strchr(star_name, '*') == nullptr) return nullptr;
    std::string primed = star_name;
    for (char& c : primed) {
        if (c == '*') c = '\'';
    }
    return residue.FindAtom(primed.c_str());
}

int match_standard_base(Residue& residue, BaseMatch& match) {
    // Clearing first means a reused match (AddBaseBlocks keeps one per chain) carries nothing from
    // an earlier residue, and an unknown base leaves it empty.
    match.observed.clear();
    match.standard.clear();
    match.corners = nullptr;
    match.purine = 0;
    const std::string letter = base_letter(residue.GetName());
    const StandardBase* base = standard_base_for(letter.c_str());
    if (base == nullptr) return 0;
    // Only A and G, inosine included through base_letter, take the purine ring and slab;
    // pseudouridine ("P") is treated as a pyrimidine.
    match.purine = letter == "A" || letter == "G" ? 1 : 0;
    match.corners = match.purine ? &kPurineSlab : &kPyrimidineSlab;
    const char* const* ring = match.purine ? kPurineRing : kPyrimidineRing;
    const int ring_count = match.purine ? 9 : 6;
    for (int k = 0; k < ring_count; ++k) {
        const int row = find_standard_atom(base->count, base->names.data(), ring[k]);
        Atom* atom = residue.FindAtom(ring[k]);
        // An atom missing from the residue is skipped together with its standard point, so
        // observed[k] and standard[k] always name the same atom.
        if (row < 0 || atom == nullptr) continue;
        match.observed.push_back(atom->GetCoord());
        match.standard.push_back(base->coords[static_cast<size_t>(row)]);
    }
    // Callers need at least three matched pairs, the fewest that fix an orientation.
    return static_cast<int>(match.observed.size());
}

BaseFit fit_matched_points(const BaseMatch& match) {
    BaseFit fit;
    const int n = static_cast<int>(match.observed.size());
    // With no points the default BaseFit is returned.
    if (n < 1) return fit;
    std::vector<double> observed;
    std::vector<double> standard;
    observed.reserve(static_cast<size_t>(n) * 3);
    standard.reserve(static_cast<size_t>(n) * 3);
    for (int k = 0; k < n; ++k) {
        const COORD& o = match.observed[static_cast<size_t>(k)];
        const COORD& s = match.standard[static_cast<size_t>(k)];
        observed.insert(observed.end(), {o.x, o.y, o.z});
        standard.insert(standard.end(), {s.x, s.y, s.z});
    }
    double transform[12] = {};
    double centre_observed[3] = {};
    double centre_standard[3] = {};
    SuperposeLeastSquares(n, observed.data(), standard.data(), transform, centre_observed,
                          centre_standard);
    // Read as a column-vector matrix, the first nine values carry the
    // standard set onto the observed one.
    std::memcpy(fit.rotation, transform, sizeof fit.rotation);
    // The origin is the observed centre minus the rotated standard centre, so R*s + origin carries
    // the standard centre onto the observed one.
    const COORD moved =
        rotate(fit.rotation, COORD(centre_standard[0], centre_standard[1], centre_standard[2]));
    fit.origin = COORD(centre_observed[0] - moved.x, centre_observed[1] - moved.y,
                       centre_observed[2] - moved.z);
    return fit;
}

std::unique_ptr<BaseFrame> fit_base_frame(Residue& residue, int op, int shift_a, int shift_b,
                                          int shift_c, const CrystalInfo* crystal) {
    BaseMatch match;
    // Fewer than three matched ring atoms give no frame.
    if (match_standard_base(residue, match) < 3) return nullptr;
    auto frame = std::make_unique<BaseFrame>();
    frame->residue = &residue;
    frame->op = op;
    frame->shift[0] = shift_a;
    frame->shift[1] = shift_b;
    frame->shift[2] = shift_c;
    // Optional atoms: each one found sets its flag and position, the glycosidic N being N9 for
    // purines and N1 otherwise; star names also match primed ones.
    struct Extra {
        const char* name;
        int* flag;
        COORD* where;
    } extras[] = {{"P", &frame->has_p, &frame->p},
                  {"O3*", &frame->has_o3, &frame->o3},
                  {match.purine ? "N9" : "N1", &frame->has_n, &frame->n},
                  {"C1*", &frame->has_c1, &frame->c1}};
    for (Extra& extra : extras) {
        if (Atom* atom = find_nucleotide_atom(residue, extra.name)) {
            *extra.flag = 1;
            *extra.where = atom->GetCoord();
        }
    }
    // For a symmetry copy the ring points and found extras are moved before the fit, so origin and
    // axes land on the copy.
    if (frame->IsCopy()) {
        for (COORD& point : match.observed)
            crystal_symmetry_xyz(point.x, point.y, point.z, crystal, op, shift_a, shift_b, shift_c);
        for (Extra& extra : extras) {
            if (*extra.flag) crystal_symmetry_point(*extra.where, crystal, op, shift_a, shift_b, shift_c);
        }
    }
    const BaseFit fit = fit_matched_points(match);
    frame->origin = fit.origin;
    // Axis k is column k of the rotation, the direction that standard axis k takes in the observed
    // structure.
    for (int k = 0; k < 3; ++k)
        frame->axis[k] = COORD(fit.rotation[k], fit.rotation[3 + k], fit.rotation[6 + k]);
    return frame;
}

void ValidationEntry::AddBaseBlocks(Chain* chain, int colour_mode) {
    if (chain == nullptr) return;
    BaseMatch match;
    // The position walk leaves the chain's cursor where the caller has it.
    for (int i = 0; i < chain->OrderedResidueCount(); ++i) {
        Residue* residue = chain->ResidueAtOrder(i);
        // Residues with fewer than three matched ring atoms get no block.
        if (residue == nullptr || match_standard_base(*residue, match) < 3) continue;
        const BaseFit fit = fit_matched_points(match);
        auto block = std::make_unique<BaseBlock>();
        // Each corner is rotated, then shifted by the origin: the same transform that carries the
        // standard base onto the residue.
        for (size_t k = 0; k < block->corners.size(); ++k) {
            block->corners[k] = rotate(fit.rotation, (*match.corners)[k]);
            block->corners[k].Add(fit.origin);
        }
        // Colour depends on the mode, residue name, chain type and the chain's colour slot.
        block->colour =
            color_index_for(colour_mode, residue->GetName(), chain->type, chain->colour_slot);
        base_blocks.push_back(std::move(block));
    }
}
