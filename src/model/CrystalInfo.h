// The crystal record of a structure: cell, Z, space group, the matrices
// between Cartesian (orthogonal) and fractional coordinates, and the
// symmetry operators, with the symmetry codes "%d_%d%d%d" that name an
// operator and a lattice shift ("1_555" is the identity).
//
// Unlike the row-vector helpers of COORD, the matrices here multiply column
// vectors, v' = M v (row-major storage). Fractional f and orthogonal p relate
// by f = F p + v and p = O (f - v): F the fractionalisation matrix in use, v
// its vector, O the orthogonalisation matrix in use.
#pragma once

#include <string>
#include <vector>

#include "model/Coord.h"

struct SymmetryOperator {
    double rotation[9] = {};     // fractional, integral values
    double translation[3] = {};  // numerator / denominator, 0 when the denominator is 0
    int numerator[3] = {};
    int denominator[3] = {};
};

class CrystalInfo {
public:
    int placeholder = 0;  // 1 when the cell was replaced by the 1000 Angstrom placeholder
    double a = 0, b = 0, c = 0;
    double alpha = 0, beta = 0, gamma = 0;
    int z = 0;                         // molecules in the cell, 0 when not given
    std::string space_group;           // normalised, e.g. "P 21 21 21"
    std::string full_space_group;      // extended name while it is taken over
    char field9 = 0;                   // first character of CRYST1 field 9
    double frac[9] = {};               // fractionalisation matrix in use
    double frac_vector[3] = {};        // its vector, 0 unless a SCALE matrix was taken
    double orth[9] = {};               // orthogonalisation matrix in use
    double cell_frac[9] = {};          // always the matrix computed from the cell
    std::vector<SymmetryOperator> operators;

    int OperatorCount() const { return static_cast<int>(operators.size()); }

    // Whether the cell can make the matrices: finite positive edges, angles
    // strictly between 0 and 180 degrees that leave the cell a volume.
    bool HasProperCell() const;
    // F from the cell, as the matrix in use and as the cell matrix; vector 0.
    void ComputeFracMatrix();
    // O from the cell.
    void ComputeOrthMatrix();
    // Takes S and U as the matrix and vector in use when S is plausible;
    // 1 when S is rejected (no significant element, or an identity-like
    // first one), else 0.
    int SetScale(const double* S, const double* U);
    // Normalises the white space of the name and copies its operators from
    // the space-group table: 1 when found; 0 (no operators) when the table
    // lacks the name (logged there) or cannot be read.
    int LoadSpaceGroup();
    // The code of the operator matching a fractional rotation and
    // translation: "%d_%d%d%d", empty when none matches.
    std::string FindSymmetryCode(const double* rotation, const double* translation) const;
    // Operator n (0-based) with lattice shifts in orthogonal space; false
    // for an operator number out of range.
    bool OperatorToOrthogonal(int n, int sa, int sb, int sc, double* rotation, double* translation) const;
};

// Direction 1: orthogonal to fractional; 2: fractional to orthogonal; any
// other value, or no record: nothing.
void crystal_convert_xyz(double& x, double& y, double& z, const CrystalInfo* info, int direction);
void crystal_convert_point(COORD& p, const CrystalInfo* info, int direction);
// out = R p + t with the rotation and translation of an operator.
void crystal_apply_matrix(COORD& out, COORD p, const SymmetryOperator& op);
// p becomes O (R(n) (F p + v) + t(n) + (sa, sb, sc) - v). Returns false, p
// unchanged, when there is no record or no operator n (0-based).
bool crystal_symmetry_point(COORD& p, const CrystalInfo* info, int n, int sa, int sb, int sc);
bool crystal_symmetry_xyz(double& x, double& y, double& z, const CrystalInfo* info, int n, int sa, int sb,
                          int sc);

// The operator text of a code such as "2_655" ("-x+1,1/2+y,-z" style);
// empty without a record or for an operator number out of range.
std::string symmetry_code_to_text(const CrystalInfo* info, const char* code);
// The text of operator n (0-based) with lattice shifts; empty when out of
// range.
std::string symmetry_operator_text(const CrystalInfo* info, int n, int k, int l, int m);
// The code of an orthogonal-space transformation, empty when none matches.
std::string symmetry_code_of_transform(const CrystalInfo* info, const double* rotation, const double* translation);
// One rotation row as text: (1, -1, 0) gives "x-y"; magnitudes are not written.
std::string operator_row_text(const int* row);

// Column-vector products: out = A B, out = M v.
void Matrix3Multiply(double* out, const double* A, const double* B);
void Matrix3TimesVector(double* out, const double* M, const double* v);
