/*
 * Vector arithmetic on COORD points, plus the rotation, projection and least-squares fitting built
 * on it. The Set* members overwrite this from their arguments, and the in-place members return
 * *this so that calls can be chained. The free functions take COORD by value, so they work on
 * copies. The matrix helpers read flat double arrays, and the index pattern fixes the convention:
 * the 4x4 builders, Rotate3, Transform4 and AxisAngleMatrix treat a point as a row vector, while
 * ApplyMatrix3x4 multiplies it as a column vector. SuperposeLeastSquares builds a symmetric 4x4
 * matrix from the two point sets, diagonalises it with the Jacobi routine and turns the chosen
 * eigenvector into a rotation plus a translation.
 */
#include "model/Coord.h"

#include <cmath>
#include <cstring>

// Each output component reads only the same component of u and v, so u or v may be this object.
void COORD::SetSum(const COORD& u, const COORD& v) {
    x = u.x + v.x;
    y = u.y + v.y;
    z = u.z + v.z;
}

void COORD::SetDifference(const COORD& u, const COORD& v) {
    x = u.x - v.x;
    y = u.y - v.y;
    z = u.z - v.z;
}

void COORD::SetScaled(double s, const COORD& u) {
    x = s * u.x;
    y = s * u.y;
    z = s * u.z;
}

void COORD::SetAxpy(const COORD& u, double s, const COORD& v) {
    x = u.x + s * v.x;
    y = u.y + s * v.y;
    z = u.z + s * v.z;
}

void COORD::SetCross(const COORD& u, const COORD& v) {
    const COORD r(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    *this = r;  // u or v may be this object
}

void COORD::SetMidpoint(const COORD& u, const COORD& v) {
    x = (u.x + v.x) * 0.5;
    y = (u.y + v.y) * 0.5;
    z = (u.z + v.z) * 0.5;
}

COORD& COORD::Add(const COORD& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

COORD& COORD::Subtract(const COORD& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

COORD& COORD::Scale(double s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

COORD& COORD::AddScaled(double s, const COORD& v) {
    x += s * v.x;
    y += s * v.y;
    z += s * v.z;
    return *this;
}

COORD& COORD::Negate() {
    x = -x;
    y = -y;
    z = -z;
    return *this;
}

// A zero vector is left as it is instead of being divided by zero; any non-zero length, however
// small, is scaled to 1.
COORD& COORD::Normalize() {
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len > 0.0) Scale(1.0 / len);
    return *this;
}

COORD& COORD::Reciprocal() {
    x = 1.0 / x;
    y = 1.0 / y;
    z = 1.0 / z;
    return *this;
}

double COORD::AngleTo(COORD& v) {
    if (Length(*this) < 1e-7 || Length(v) < 1e-7) return 0.0;
    Normalize();
    v.Normalize();
    // AcosDeg clamps its input because the dot product of two unit vectors can land just outside
    // [-1, 1] through rounding, where std::acos would return NaN.
    return AcosDeg(Dot(*this, v));
}

void COORD::MakePerpendicularTo(COORD& d) {
    d.Normalize();
    // With d of unit length, this minus (this . d) d has no component along d. When this is
    // parallel to d the remainder is zero or nearly so, and Normalize leaves an exact zero as
    // zero.
    AddScaled(-Dot(*this, d), d);
    Normalize();
}

void COORD::Rotate3(const double* m) {
    // The copy is needed because x is overwritten before y and z read it. Indexes 0, 4 and 8 are
    // column 0 of the row-major 4x4, so this computes p M with p as a row vector.
    const COORD p = *this;
    x = p.x * m[0] + p.y * m[4] + p.z * m[8];
    y = p.x * m[1] + p.y * m[5] + p.z * m[9];
    z = p.x * m[2] + p.y * m[6] + p.z * m[10];
}

void COORD::Transform4(const double* m) {
    const COORD p = *this;
    // w comes from column 3. For an affine matrix (m[3] = m[7] = m[11] = 0, m[15] = 1), w is 1 and
    // the result equals Transform4Affine.
    const double w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    x = (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) / w;
    y = (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) / w;
    z = (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) / w;
}

void COORD::Transform4Affine(const double* m) {
    const COORD p = *this;
    x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
}

void COORD::ApplyMatrix3x4(COORD& out, COORD p, const double* m) {
    // p is taken by value, so out may be the caller's p. Each row of m (0-3, 4-7, 8-11) gives one
    // output component, which is the column-vector convention.
    out.x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
    out.y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
    out.z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
}

double Dot(COORD u, COORD v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

double Length(COORD v) { return std::sqrt(Dot(v, v)); }

double Distance(COORD u, COORD v) {
    // u is a copy, so the caller's point does not change.
    u.Subtract(v);
    return Length(u);
}

double DegToRad(double degrees) { return degrees * kPi / 180.0; }

double RadToDeg(double radians) { return radians * 180.0 / kPi; }

double AcosDeg(double x) {
    if (x >= 1.0) return 0.0;
    if (x <= -1.0) return 180.0;
    return RadToDeg(std::acos(x));
}

double TorsionAngle(COORD u, COORD v, COORD axis) {
    // The first call normalises the local copy of axis, and both projections and the sign test use
    // that copy.
    u.MakePerpendicularTo(axis);
    v.MakePerpendicularTo(axis);
    double angle = u.AngleTo(v);
    COORD n;
    n.SetCross(u, v);
    // AngleTo alone is unsigned, so the side of the axis the cross product falls on supplies the
    // sign. Example with axis z: u = (1,0,0) and v = (0,1,0) give n = +z and 90, while v =
    // (0,-1,0) gives n = -z and -90.
    if (Dot(n, axis) < 0.0) angle = -angle;
    return angle;
}

void AxisAngleMatrix(double* m, COORD& axis, double degrees) {
    if (Length(axis) < 1e-7) {
        // i % 4 == 0 picks indexes 0, 4 and 8, the diagonal of a 3x3.
        for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
        return;
    }
    axis.Normalize();
    const double a = DegToRad(degrees);
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    // Rodrigues' rotation matrix, transposed for p M. Example: axis z at 90 degrees gives c = 0
    // and s = 1, so m[1] = 1 and m[3] = -1, and (1,0,0) M = (0,1,0): x turns toward y,
    // right-handed.
    m[0] = c + t * x * x;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[3] = t * x * y - s * z;
    m[4] = c + t * y * y;
    m[5] = t * y * z + s * x;
    m[6] = t * x * z + s * y;
    m[7] = t * y * z - s * x;
    m[8] = c + t * z * z;
}

int RotateAboutAxis(const COORD& v, COORD& axis, double degrees, COORD& out) {
    COORD start = v;
    int status = 0;
    if (std::fabs(Dot(v, axis)) > 1e-7) {
        // Turn only the part of v that lies across the axis.
        COORD unitAxis = axis;
        unitAxis.Normalize();
        start.AddScaled(-Dot(start, unitAxis), unitAxis);
        if (Length(start) < 1e-7) return -1;
        status = 1;
    }
    double m[9];
    AxisAngleMatrix(m, axis, degrees);
    // Indexes 0, 3 and 6 are column 0 of the 3x3, so r = start M with start as a row vector,
    // matching the layout AxisAngleMatrix builds.
    COORD r(start.x * m[0] + start.y * m[3] + start.z * m[6],
            start.x * m[1] + start.y * m[4] + start.z * m[7],
            start.x * m[2] + start.y * m[5] + start.z * m[8]);
    // Normalising drops the length of v, so only the turned direction comes back.
    out = r.Normalize();
    return status;
}

void MatrixTimesVectors(COORD* out, const double* m, const COORD* in) {
    for (int i = 0; i < 3; ++i) {
        // Each input is copied before it is written, so out and in may be the same array.
        const COORD p = in[i];
        out[i].x = p.x * m[0] + p.y * m[3] + p.z * m[6];
        out[i].y = p.x * m[1] + p.y * m[4] + p.z * m[7];
        out[i].z = p.x * m[2] + p.y * m[5] + p.z * m[8];
    }
}

void Matrix4Identity(double* m) {
    // i % 5 == 0 picks indexes 0, 5, 10 and 15, the diagonal of a 4x4.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void Matrix4Multiply(double* a, const double* b) {
    double copy[16];
    // a is written while its entries are still needed for later sums, so the products read from
    // this copy.
    std::memcpy(copy, a, sizeof copy);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += copy[4 * i + k] * b[4 * k + j];
            a[4 * i + j] = sum;
        }
    }
}

void Matrix4RotateX(double* m, double a) {
    Matrix4Identity(m);
    // In p M form, (0,1,0) becomes (0, cos a, sin a): y turns toward z, right-handed about x. The
    // Y and Z builders below follow the same pattern.
    m[5] = m[10] = std::cos(a);
    m[6] = std::sin(a);
    m[9] = -std::sin(a);
}

void Matrix4RotateY(double* m, double a) {
    Matrix4Identity(m);
    m[0] = m[10] = std::cos(a);
    m[8] = std::sin(a);
    m[2] = -std::sin(a);
}

void Matrix4RotateZ(double* m, double a) {
    Matrix4Identity(m);
    m[0] = m[5] = std::cos(a);
    m[1] = std::sin(a);
    m[4] = -std::sin(a);
}

void Matrix4Translate(double* m, double tx, double ty, double tz) {
    Matrix4Identity(m);
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

void Matrix4Scale(double* m, double sx, double sy, double sz) {
    Matrix4Identity(m);
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
}

void Matrix4Ortho(double* m, double l, double r, double b, double t, double n, double f) {
    Matrix4Identity(m);
    // Maps x in [l, r] and y in [b, t] onto [-1, 1]; for example, l = 0 and r = 10 send x = 0 to
    // -1 and x = 10 to 1. Likewise z = -n goes to -1 and z = -f goes to 1.
    m[0] = 2.0 / (r - l);
    m[12] = -(r + l) / (r - l);
    m[5] = 2.0 / (t - b);
    m[13] = -(t + b) / (t - b);
    m[10] = -2.0 / (f - n);
    m[14] = -(f + n) / (f - n);
}

namespace {

// One Jacobi rotation of the pair (r, q) of the symmetric 4x4 matrix F,
// accumulated into the eigenvector matrix V.
void JacobiRotate(double F[4][4], double V[4][4], int r, int q) {
    const double v = F[r][r], w = F[q][q], t = F[r][q];
    const double A = (v - w) / 2.0;
    // When the two diagonal entries are equal (|A| < 1e-10), g = 1 and s = c = 1/sqrt(2), a
    // 45-degree rotation; otherwise the sign of A picks the direction of the turn.
    const double g = std::fabs(A) < 1e-10 ? 1.0 : -t / std::sqrt(t * t + A * A) * A / std::fabs(A);
    const double s = g / std::sqrt(2.0 * (1.0 + std::sqrt(1.0 - g * g)));
    const double c = std::sqrt(1.0 - s * s);
    for (int j = 0; j < 4; ++j) {
        const double fq = F[j][q], fr = F[j][r];
        F[j][q] = c * fq + s * fr;
        F[j][r] = c * fr - s * fq;
        const double vq = V[j][q], vr = V[j][r];
        V[j][q] = c * vq + s * vr;
        V[j][r] = c * vr - s * vq;
    }
    for (int j = 0; j < 4; ++j) {
        // The loop above updated only columns r and q; copying them into rows r and q keeps F
        // symmetric.
        F[r][j] = F[j][r];
        F[q][j] = F[j][q];
    }
    // The loop also overwrote the entries where rows and columns r and q cross, so those are set
    // last from the saved v, w and t.
    F[r][r] = w * s * s + v * c * c - 2.0 * t * s * c;
    F[q][q] = w * c * c + v * s * s + 2.0 * t * s * c;
    F[r][q] = F[q][r] = (c * c - s * s) * t + (v - w) * s * c;
}

}  // namespace

void SuperposeLeastSquares(int n, const double* A, const double* B, double* T, double* cA,
                           double* cB) {
    // Each centroid is accumulated as a sum of coordinate / n.
    for (int k = 0; k < 3; ++k) cA[k] = cB[k] = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            cA[k] += A[3 * i + k] / n;
            cB[k] += B[3 * i + k] / n;
        }
    }
    // R is the cross-covariance of the centred sets: R[k][l] sums (a_k - cA_k)(b_l - cB_l) over
    // the pairs.
    double R[3][3] = {};
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            for (int l = 0; l < 3; ++l) R[k][l] += (A[3 * i + k] - cA[k]) * (B[3 * i + l] - cB[l]);
        }
    }
    const double Rxx = R[0][0], Rxy = R[0][1], Rxz = R[0][2];
    const double Ryx = R[1][0], Ryy = R[1][1], Ryz = R[1][2];
    const double Rzx = R[2][0], Rzy = R[2][1], Rzz = R[2][2];
    double F[4][4];
    // F is the symmetric 4x4 matrix whose eigenvector for the largest eigenvalue is the best-fit
    // quaternion. Its layout must stay consistent with the quaternion-to-matrix formulas that fill
    // T below.
    F[0][0] = Ryy - Rxx - Rzz;
    F[1][1] = Rxx - Ryy - Rzz;
    F[2][2] = Rzz - Rxx - Ryy;
    F[3][3] = Rxx + Ryy + Rzz;
    F[0][1] = F[1][0] = -Rxy - Ryx;
    F[0][2] = F[2][0] = -Ryz - Rzy;
    F[0][3] = F[3][0] = Rxz - Rzx;
    F[1][2] = F[2][1] = Rxz + Rzx;
    F[1][3] = F[3][1] = Ryz - Rzy;
    F[2][3] = F[3][2] = Rxy - Ryx;

    double V[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double offDiagonal = 0.0;
    for (int q = 1; q < 4; ++q) {
        for (int r = 0; r < q; ++r) offDiagonal += F[q][r] * F[q][r];
    }
    // The square root of twice the lower-triangle sum is the Frobenius norm of the off-diagonal
    // part of F.
    const double norm = std::sqrt(2.0 * offDiagonal);
    // A zero norm means F is diagonal already (and the sweeps below would
    // never end); a norm that is not a number means the input was not either.
    if (norm > 0.0 && std::isfinite(norm)) {
        double threshold = norm;
        do {
            // Each pass quarters the threshold, and the passes stop once the threshold is at most
            // 2.5e-6 times the norm. Since 0.25^9 is about 3.8e-6 and 0.25^10 about 9.5e-7, that
            // makes ten passes.
            threshold *= 0.25;
            // Each rotation zeroes its pair; rounding cannot keep a sweep
            // going, but bound the sweeps all the same.
            for (int sweep = 0; sweep < 100; ++sweep) {
                bool rotated = false;
                for (int q = 1; q < 4; ++q) {
                    for (int r = 0; r < q; ++r) {
                        if (std::fabs(F[r][q]) >= threshold) {
                            JacobiRotate(F, V, r, q);
                            rotated = true;
                        }
                    }
                }
                if (!rotated) break;
            }
        } while (threshold > 0.25 * 1e-5 * norm);
    }

    // Jacobi leaves the eigenvalues on the diagonal of F and the eigenvectors in the columns of V;
    // column p, belonging to the largest eigenvalue, is the quaternion.
    int p = 0;
    for (int i = 1; i < 4; ++i) {
        if (F[i][i] > F[p][p]) p = i;
    }
    const double q0 = V[0][p], q1 = V[1][p], q2 = V[2][p], q3 = V[3][p];
    T[0] = q1 * q1 + q3 * q3 - q0 * q0 - q2 * q2;
    T[1] = 2.0 * (q2 * q3 - q0 * q1);
    T[2] = 2.0 * (q1 * q2 + q0 * q3);
    T[3] = -2.0 * (q0 * q1 + q2 * q3);
    T[4] = q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3;
    T[5] = 2.0 * (q1 * q3 - q0 * q2);
    T[6] = 2.0 * (q1 * q2 - q0 * q3);
    T[7] = -2.0 * (q1 * q3 + q0 * q2);
    T[8] = q2 * q2 + q3 * q3 - q0 * q0 - q1 * q1;
    // The translation is chosen so that the first centroid lands exactly on the second: cA T + t =
    // cB.
    for (int k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (int l = 0; l < 3; ++l) sum += T[3 * l + k] * cA[l];
        T[9 + k] = cB[k] - sum;
    }
}
