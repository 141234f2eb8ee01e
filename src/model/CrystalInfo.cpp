/*
 * Cell geometry and symmetry operators for a crystal structure. The cell parameters give the
 * fractional matrix frac, also kept in cell_frac, and its inverse orth. SetScale can later replace
 * frac, frac_vector and orth from a given SCALE matrix, and LoadSpaceGroup fills operators from
 * the space-group table by name. A symmetry move converts a point from Cartesian to fractional
 * with frac plus frac_vector, applies one operator's rotation and translation plus whole-cell
 * shifts, and converts back with orth. Symmetry codes are written as the operator number, an
 * underscore and three shift digits offset by 5; the functions at the end build and read them.
 */
#include "model/CrystalInfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/TextUtil.h"
#include "refdata/SpaceGroup.h"

namespace {

struct CellTrig {
    // Cosines of alpha, beta and gamma, the sine of gamma, and V, the cell volume divided by abc.
    double ca, cb, cg, sg, V;
};

// Cosines and sines of the cell angles; right angles are taken as exact.
CellTrig cell_trig(const CrystalInfo& c) {
    const double rad = std::acos(-1.0) / 180.0;
    // Snapping angles within 0.001 degrees of 90 gives an exact 0 rather than about 6e-17, so
    // rectangular cells get true zeros in their matrices. Example: a cubic cell gives ca = cb = cg
    // = 0, sg = 1 and V = 1.
    auto cosine = [&](double deg) { return std::fabs(deg - 90.0) < 0.001 ? 0.0 : std::cos(deg * rad); };
    CellTrig t;
    t.ca = cosine(c.alpha);
    t.cb = cosine(c.beta);
    t.cg = cosine(c.gamma);
    t.sg = std::fabs(c.gamma - 90.0) < 0.001 ? 1.0 : std::sin(c.gamma * rad);
    t.V = std::sqrt(1.0 + 2.0 * t.ca * t.cb * t.cg - t.ca * t.ca - t.cb * t.cb - t.cg * t.cg);
    return t;
}

int nearest(double v) { return static_cast<int>(std::lround(v)); }

bool valid_operator(const CrystalInfo* info, int n) { return info != nullptr && n >= 0 && n < info->OperatorCount(); }

}  // namespace

// Computes the row-major product A B into a temporary first, so out may be A or B;
// OperatorToOrthogonal passes m for both.
void Matrix3Multiply(double* out, const double* A, const double* B) {
    double r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
    }
    std::memcpy(out, r, sizeof r);
}

// Column-vector product M v; the temporary lets out and v be the same array, as
// crystal_convert_xyz uses it.
void Matrix3TimesVector(double* out, const double* M, const double* v) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = M[3 * i] * v[0] + M[3 * i + 1] * v[1] + M[3 * i + 2] * v[2];
    std::memcpy(out, r, sizeof r);
}

bool CrystalInfo::HasProperCell() const {
    // The negated tests reject NaN as well as zero, negative and infinite values.
    for (double edge : {a, b, c})
        if (!(edge > 0.0 && std::isfinite(edge))) return false;
    for (double angle : {alpha, beta, gamma})
        if (!(angle > 0.0 && angle < 180.0)) return false;
    // Angles that lay the edges (nearly) in one plane leave the cell no
    // volume; a real cell keeps a good part of a x b x c.
    const CellTrig t = cell_trig(*this);
    return t.V > 1e-3 && t.sg > 0.0;
}

void CrystalInfo::ComputeFracMatrix() {
    const CellTrig t = cell_trig(*this);
    // Row-major, upper-triangular matrix taking Cartesian to fractional coordinates in the
    // column-vector convention. Example: a cubic cell with a = b = c = 10 gives 0.1 on the
    // diagonal and zeros elsewhere.
    const double m[9] = {1.0 / a,
                         -t.cg / (a * t.sg),
                         (t.cg * t.ca - t.cb) / (t.V * a * t.sg),
                         0.0,
                         1.0 / (b * t.sg),
                         (t.cb * t.cg - t.ca) / (t.V * b * t.sg),
                         0.0,
                         0.0,
                         t.sg / (t.V * c)};
    // cell_frac keeps the cell-derived matrix even if SetScale later replaces frac. frac_vector is
    // reset because the cell alone implies no origin shift.
    std::memcpy(frac, m, sizeof m);
    std::memcpy(cell_frac, m, sizeof m);
    frac_vector[0] = frac_vector[1] = frac_vector[2] = 0.0;
}

void CrystalInfo::ComputeOrthMatrix() {
    const CellTrig t = cell_trig(*this);
    // Inverse of the fractional matrix: a lies along x and b in the xy plane. The cubic example
    // gives 10 on the diagonal.
    const double m[9] = {a,   b * t.cg, c * t.cb, 0.0, b * t.sg, c * (t.ca - t.cb * t.cg) / t.sg,
                         0.0, 0.0,      c * t.V / t.sg};
    std::memcpy(orth, m, sizeof m);
}

int CrystalInfo::SetScale(const double* S, const double* U) {
    int first = -1;
    // The first entry whose size exceeds 1e-5 is the test value. Example: an identity SCALE has
    // first = 0 and S[0] = 1 > 0.8, so the function returns 1 and changes nothing; a cell with a =
    // 50 gives S[0] = 0.02, which is accepted.
    for (int i = 0; i < 9 && first < 0; ++i) {
        if (std::fabs(S[i]) > 1e-5) first = i;
    }
    // A SCALE of ones is a placeholder, not the cell's own matrix.
    if (first < 0 || std::fabs(S[first]) > 0.8) return 1;
    // The shift vector is taken even when every matrix entry is within 5e-5 of frac; in that case
    // only frac_vector changes.
    std::memcpy(frac_vector, U, 3 * sizeof(double));
    bool differs = false;
    for (int i = 0; i < 9; ++i) differs |= std::fabs(S[i] - frac[i]) > 5e-5;
    if (!differs) return 0;
    std::memcpy(frac, S, 9 * sizeof(double));
    // The adjugate in row-major order. Divided by the determinant, expanded along row 0, it gives
    // orth as the inverse of S. A singular S leaves orth as it was, although frac already holds S.
    const double cof[9] = {S[4] * S[8] - S[5] * S[7], S[2] * S[7] - S[1] * S[8], S[1] * S[5] - S[2] * S[4],
                           S[5] * S[6] - S[3] * S[8], S[0] * S[8] - S[2] * S[6], S[2] * S[3] - S[0] * S[5],
                           S[3] * S[7] - S[4] * S[6], S[1] * S[6] - S[0] * S[7], S[0] * S[4] - S[1] * S[3]};
    const double det = S[0] * cof[0] + S[1] * cof[3] + S[2] * cof[6];
    if (det != 0.0) {
        for (int i = 0; i < 9; ++i) orth[i] = cof[i] / det;
    }
    return 0;
}

int CrystalInfo::LoadSpaceGroup() {
    // normalize_white_space works on a writable, null-terminated buffer, so the name is copied out
    // to one and back.
    std::vector<char> text(space_group.begin(), space_group.end());
    text.push_back('\0');
    normalize_white_space(text.data());
    space_group = text.data();
    // operators is cleared before the lookup, so an unknown name leaves no operators and returns
    // 0.
    operators.clear();
    const SpaceGroup* group = get_space_group(space_group.c_str());
    if (group == nullptr) return 0;
    space_group = group->name;  // the table's spelling of a compact name
    operators.resize(group->operators.size());
    for (size_t i = 0; i < operators.size(); ++i) {
        const SpaceGroupOperator& v = group->operators[i];
        SymmetryOperator& op = operators[i];
        // Each table entry holds nine rotation values followed by numerator/denominator pairs at
        // 9-10, 11-12 and 13-14. A pair of 1 and 2 gives a translation of 0.5, and a zero
        // denominator gives 0.
        for (int k = 0; k < 9; ++k) op.rotation[k] = v[static_cast<size_t>(k)];
        for (int k = 0; k < 3; ++k) {
            op.numerator[k] = v[static_cast<size_t>(9 + 2 * k)];
            op.denominator[k] = v[static_cast<size_t>(10 + 2 * k)];
            op.translation[k] =
                op.denominator[k] == 0 ? 0.0 : static_cast<double>(op.numerator[k]) / op.denominator[k];
        }
    }
    return 1;
}

std::string CrystalInfo::FindSymmetryCode(const double* Rf, const double* Tf) const {
    for (int i = 0; i < OperatorCount(); ++i) {
        const SymmetryOperator& op = operators[static_cast<size_t>(i)];
        bool match = true;
        // Rotations are compared after rounding each entry to an integer, so small numeric noise
        // does not prevent a match.
        for (int k = 0; k < 9 && match; ++k) match = nearest(Rf[k]) == nearest(op.rotation[k]);
        int shift[3] = {};
        for (int k = 0; k < 3 && match; ++k) {
            // The translation must differ from the operator's by a whole number, within 0.1, and
            // that number is the cell shift. Example: operator 2 with translation (0.5, 0, 0.5)
            // and Tf = (1.5, -1, 0.5) gives shifts (1, -1, 0) and the code 2_645.
            const double d = Tf[k] - op.translation[k];
            shift[k] = nearest(d);
            match = std::fabs(d - shift[k]) <= 0.1;
        }
        if (match) {
            return std::to_string(i + 1) + "_" + std::to_string(shift[0] + 5) + std::to_string(shift[1] + 5) +
                   std::to_string(shift[2] + 5);
        }
    }
    return {};
}

bool CrystalInfo::OperatorToOrthogonal(int n, int sa, int sb, int sc, double* rotation, double* translation) const {
    if (!valid_operator(this, n)) return false;
    const SymmetryOperator& op = operators[static_cast<size_t>(n)];
    double m[9];
    // The product orth R frac expresses the fractional rotation in Cartesian axes; the order
    // matters because matrix products do not commute.
    Matrix3Multiply(m, orth, op.rotation);
    Matrix3Multiply(m, m, frac);
    for (int i = 0; i < 9; ++i) {
        // Entries within 1e-4 of 0 or of ±1 are snapped to exact values, removing the rounding
        // left by the two products.
        if (std::fabs(m[i]) < 0.0001) m[i] = 0.0;
        if (std::fabs(std::fabs(m[i]) - 1.0) < 0.0001) m[i] = m[i] < 0 ? -1.0 : 1.0;
        rotation[i] = m[i];
    }
    // Whole-cell shifts are added in fractional units before orth turns the vector into Angstrom.
    const double t[3] = {op.translation[0] + sa, op.translation[1] + sb, op.translation[2] + sc};
    Matrix3TimesVector(translation, orth, t);
    return true;
}

void crystal_convert_xyz(double& x, double& y, double& z, const CrystalInfo* info, int direction) {
    if (info == nullptr) return;
    double p[3] = {x, y, z};
    // Direction 1 goes from Cartesian to fractional (frac p + frac_vector) and direction 2 goes
    // back (orth (p - frac_vector)). Subtracting before the matrix lets 2 undo 1 when orth is the
    // inverse of frac. Any other direction leaves the point unchanged.
    if (direction == 1) {
        Matrix3TimesVector(p, info->frac, p);
        for (int k = 0; k < 3; ++k) p[k] += info->frac_vector[k];
    } else if (direction == 2) {
        for (int k = 0; k < 3; ++k) p[k] -= info->frac_vector[k];
        Matrix3TimesVector(p, info->orth, p);
    } else {
        return;
    }
    x = p[0];
    y = p[1];
    z = p[2];
}

void crystal_convert_point(COORD& p, const CrystalInfo* info, int direction) {
    crystal_convert_xyz(p.x, p.y, p.z, info, direction);
}

void crystal_apply_matrix(COORD& out, COORD p, const SymmetryOperator& op) {
    const double* R = op.rotation;
    const double* t = op.translation;
    // Uses the column-vector convention: row i of the row-major rotation gives output i, then the
    // fractional translation is added. p is a copy, so out may be the point passed in.
    out.x = R[0] * p.x + R[1] * p.y + R[2] * p.z + t[0];
    out.y = R[3] * p.x + R[4] * p.y + R[5] * p.z + t[1];
    out.z = R[6] * p.x + R[7] * p.y + R[8] * p.z + t[2];
}

bool crystal_symmetry_xyz(double& x, double& y, double& z, const CrystalInfo* info, int n, int sa, int sb,
                          int sc) {
    if (!valid_operator(info, n)) return false;
    // Converts to fractional, applies operator n, adds (sa, sb, sc) as whole cells and converts
    // back. An invalid n returns false and leaves x, y and z untouched.
    COORD f(x, y, z);
    crystal_convert_point(f, info, 1);
    COORD moved;
    crystal_apply_matrix(moved, f, info->operators[static_cast<size_t>(n)]);
    moved.Add(COORD(sa, sb, sc));
    crystal_convert_point(moved, info, 2);
    x = moved.x;
    y = moved.y;
    z = moved.z;
    return true;
}

bool crystal_symmetry_point(COORD& p, const CrystalInfo* info, int n, int sa, int sb, int sc) {
    return crystal_symmetry_xyz(p.x, p.y, p.z, info, n, sa, sb, sc);
}

std::string operator_row_text(const int* row) {
    std::string text;
    for (int col = 0; col < 3; ++col) {
        // Any positive entry adds '+' and the axis letter, and any negative entry adds '-' and the
        // letter; zero entries are skipped. Example: (1, -1, 0) builds +x-y, which becomes x-y
        // once the leading '+' is dropped. All zeros give an empty string.
        if (row[col] >= 1) {
            text += '+';
        } else if (row[col] < 0) {
            text += '-';
        } else {
            continue;
        }
        text += static_cast<char>('x' + col);
    }
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    return text;
}

std::string symmetry_operator_text(const CrystalInfo* info, int n, int k, int l, int m) {
    if (!valid_operator(info, n)) return {};
    const SymmetryOperator& op = info->operators[static_cast<size_t>(n)];
    const int shifts[3] = {k, l, m};
    std::string text;
    for (int r = 0; r < 3; ++r) {
        const int row[3] = {nearest(op.rotation[3 * r]), nearest(op.rotation[3 * r + 1]),
                            nearest(op.rotation[3 * r + 2])};
        const std::string rowText = operator_row_text(row);
        const int p = op.numerator[r], q = op.denominator[r], s = shifts[r];
        // The shift is folded into the fraction: total = numerator + shift × denominator. Example:
        // 1/2 with shift 1 gives 3/2 and the text 3/2+x, while 1/2 with no shift gives 1/2+x. With
        // a zero total and a non-zero shift, only the shift is written.
        const long total = q != 0 ? p + static_cast<long>(s) * q : p;
        std::string prefix;
        if (total != 0) {
            prefix = std::to_string(total) + "/" + std::to_string(q);
        } else if (s != 0) {
            prefix = std::to_string(s);
        }
        if (!prefix.empty()) {
            text += prefix;
            // A '+' joins the prefix to the row unless the row already starts with '-'.
            if (!rowText.empty() && rowText[0] != '-') text += '+';
        }
        text += rowText;
        if (r < 2) text += ',';
    }
    return text;
}

std::string symmetry_code_to_text(const CrystalInfo* info, const char* code) {
    if (info == nullptr || code == nullptr) return {};
    // strtol reads the leading operator number. Example: 2_645 gives operator 2 and shifts (1, -1,
    // 0), each digit minus 5. Without an underscore, or with fewer than three characters after it,
    // the shifts stay 0.
    const long number = std::strtol(code, nullptr, 10);
    int shifts[3] = {};
    if (const char* under = std::strchr(code, '_'); under != nullptr && std::strlen(under + 1) >= 3) {
        for (int k = 0; k < 3; ++k) shifts[k] = under[1 + k] - '5';
    }
    // The number is checked against the loaded operators before it is made zero-based.
    if (number < 1 || number > info->OperatorCount()) return {};
    return symmetry_operator_text(info, static_cast<int>(number - 1), shifts[0], shifts[1], shifts[2]);
}

std::string symmetry_code_of_transform(const CrystalInfo* info, const double* R, const double* T) {
    if (info == nullptr) return {};
    double Rf[9], Tf[3];
    // Rf = frac R orth brings a Cartesian rotation into fractional axes, the reverse of
    // OperatorToOrthogonal. T is converted with frac alone, without frac_vector.
    Matrix3Multiply(Rf, info->frac, R);
    Matrix3Multiply(Rf, Rf, info->orth);
    Matrix3TimesVector(Tf, info->frac, T);
    return info->FindSymmetryCode(Rf, Tf);
}
