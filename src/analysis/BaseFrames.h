// Base frames: every nucleotide base gets a reference frame by a
// least-squares fit of a standard base onto its ring atoms. The pair search
// works on these frames; the pictures draw the same fit as a flat slab.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/Coord.h"

class Atom;
class CrystalInfo;
class Residue;

// One standard base in its own frame (the base lies in the x-y plane).
// Names are sorted byte-wise so that they can be searched by bisection.
struct StandardBase {
    int count = 0;
    std::array<const char*, 12> names{};
    std::array<COORD, 12> coords{};
};

// The standard base of a parent-base letter "A", "C", "G", "P", "T", "U";
// null for any other text.
const StandardBase* standard_base_for(const char* letter);

// Index of the name among the first `count` sorted names, or -1.
int find_standard_atom(int count, const char* const* names, const char* atom_name);

using SlabCorners = std::array<COORD, 8>;

// The parent-base letter of a residue name, as the base tables key it: the
// nucleotide table's parent ("5MC" -> "C", "I" -> "G", "PSU" -> "P"), and
// for the deoxy names "DA", "DC", "DG", "DI", "DT", "DU" that the table
// does not list the base they carry. A leading "+" is passed over; any
// other name comes back unchanged.
std::string base_letter(const char* residue_name);

// The first atom of a nucleotide atom name given with "*" for the prime
// ("C1*"); where the residue has none, the same name with "'" ("C1'"), as
// entries with current atom names give it.
Atom* find_nucleotide_atom(Residue& residue, const char* star_name);

// The ring atoms of the residue matched with its standard base.
struct BaseMatch {
    std::vector<COORD> observed;
    std::vector<COORD> standard;
    const SlabCorners* corners = nullptr;  // the slab template of the base kind
    int purine = 0;                        // 1 for "A" and "G"
};

// Number of ring atoms matched (0 when the residue has no standard base);
// fills the two point lists pairwise in ring order.
int match_standard_base(Residue& residue, BaseMatch& match);

// One fitted base, possibly a symmetry copy (operator 0-based, lattice
// shifts). Axes are unit vectors in orthogonal coordinates; z is the base
// normal. The four extra atoms are valid where their flag is 1.
struct BaseFrame {
    Residue* residue = nullptr;  // not owned
    int op = 0;
    int shift[3] = {0, 0, 0};
    int has_p = 0;
    int has_o3 = 0;
    int has_n = 0;   // the glycosidic nitrogen: N9 of purines, N1 of pyrimidines
    int has_c1 = 0;
    COORD origin;
    COORD axis[3];
    COORD p;
    COORD o3;
    COORD n;
    COORD c1;

    // True when any of the operator number and shifts is non-zero.
    bool IsCopy() const { return op != 0 || shift[0] != 0 || shift[1] != 0 || shift[2] != 0; }
};

// The rotation R (column-vector, row-major) and origin of the fit: a
// standard point s lands on R s + origin.
struct BaseFit {
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    COORD origin;
};
// Least-squares fit of the matched points (at least three).
BaseFit fit_matched_points(const BaseMatch& match);

// The frame of the residue's base, moved by the operator and shifts when
// any is non-zero; null when fewer than 3 ring atoms match.
std::unique_ptr<BaseFrame> fit_base_frame(Residue& residue, int op, int shift_a, int shift_b,
                                          int shift_c, const CrystalInfo* crystal);
