// Base pairs from fitted base frames: the search for close base couples,
// their hydrogen bonds and classification, the mutual-best choice of one
// partner per base, and the six pair and six step parameters of the pairs
// laid out in helices.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/BaseFrames.h"

class CrystalInfo;
class Model;
class ValidationEntry;

using FrameList = std::vector<std::unique_ptr<BaseFrame>>;

// One close base couple, held in the list of one of its two bases.
struct PairCandidate {
    int partner = -1;       // index into the frame list
    double score = 0.0;     // 2 x vertical separation + origin distance; lower is better
    int type = -1;          // -1 unclassified, 0 without a named pattern, 1-29 a pattern
    int edge = 0;           // of the holding base: 0 none, 1 Watson-Crick, 2 Hoogsteen, 3 sugar
    int partner_edge = 0;
    int orientation = 0;    // 0 not determined, 1 cis, 2 trans
};
using CandidateList = std::vector<PairCandidate>;

// One accepted pair; type, edges and orientation are those of the second
// base's candidate for the first.
struct BasePairing {
    int first = -1;
    int second = -1;
    int type = -1;
    int second_edge = 0;
    int first_edge = 0;
    int orientation = 0;
};

// One hydrogen bond of a classified couple, for the entry's base-pair
// records. Side 2 is the partner base, with its symmetry (operator 1-based).
struct HydrogenBondRecord {
    struct Side {
        std::string atom;
        std::string residue;
        std::string chain;   // label chain id
        int chain_number = -1;
        int position = -1;   // residue position in the chain
    } side[2];
    int op = 1;
    int shift[3] = {0, 0, 0};
    int type = 0;
};

// --- the search

// Every couple whose frames are close, stacked at most 2.5 A apart, at most
// 65 degrees inclined and whose glycosidic nitrogens are at least 6 A
// apart. A couple goes to the list of its lower base, or to the other's when
// the lower one is a symmetry copy. Found through a grid on the origins, in
// the order of a walk over all couples (i < j).
std::vector<CandidateList> find_pair_candidates(const FrameList& frames);

// Hydrogen bonds (2.2 to 3.5 A between the donors and acceptors of the
// two bases), pattern, edges and cis or trans of each candidate; returns one
// record per bond of each classified couple.
std::vector<HydrogenBondRecord> classify_pair_candidates(const FrameList& frames,
                                                         std::vector<CandidateList>& lists,
                                                         const CrystalInfo* crystal, Model& model);

// The distance of two atoms, the second under the operator (0-based) and
// lattice shifts of its base: through fractional coordinates and the cell
// metric when there is a symmetry.
double hbond_distance(const COORD& first, const COORD& second, const CrystalInfo* crystal, int op,
                      int shift_a, int shift_b, int shift_c);

// The partner of the lowest-scoring classified candidate whose partner is
// not yet paired (the first on equal scores), or -1; `chosen` receives it.
int best_partner(const CandidateList& list, const std::vector<int>& paired,
                 PairCandidate* chosen = nullptr);

// The hydrogen-bond records as the entry's base-pair records, in the order
// of their chains, residues and atoms.
void record_base_pairs(ValidationEntry& entry, const std::vector<HydrogenBondRecord>& records);

// The pair name of a pair type 1-29; empty otherwise.
std::string pair_type_name(int type);

// The whole search on the frames: records, mutual best pairs, then their
// parameters in the entry. Returns the number of pairs accepted.
int find_base_pairs(ValidationEntry& entry, FrameList& frames);

// --- the parameters

// The six parameters of frame B relative to frame A (axes x, y, z; origins)
// and their middle frame: for a pair shear, stretch, stagger, buckle,
// propeller, opening; for a step shift, slide, rise, tilt, roll, twist.
// Lengths in Angstrom, angles in degrees.
void frame_step_parameters(const COORD* axes_a, const COORD& origin_a, const COORD* axes_b,
                           const COORD& origin_b, std::array<double, 6>& parameters,
                           COORD* middle_axes, COORD& middle_origin);

// 1 when the O3* of a and the P of b are at most 2.5 A apart, -1 when the P
// of a and the O3* of b are, else 0.
int backbone_link(const BaseFrame& a, const BaseFrame& b);

// The pairs laid out in helices, their bases put in strand order, and one
// pair record per pair and one step record per step added to the entry.
// Reorders the pairs and may change the frames' axes.
void compute_pair_and_step_parameters(ValidationEntry& entry, std::vector<BasePairing>& pairs,
                                      FrameList& frames);

// The records of one helix whose pairs are in order.
void compute_helix_parameters(ValidationEntry& entry, const std::vector<BasePairing>& pairs,
                              FrameList& frames);
