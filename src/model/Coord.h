// COORD: a point or vector in Cartesian space (Angstrom), with the vector,
// rotation and viewing-matrix helpers built on it.
//
// Matrix layouts: 3x3 matrices are nine doubles, row-major; 4x4 matrices are
// sixteen doubles, row-major. Every helper here uses the row-vector
// convention, p' = p M, so a 4x4 translation sits in row 3 (indexes 12-14).
// Angles are in degrees unless a name says radians.
#pragma once

struct COORD {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    COORD() = default;
    COORD(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    void SetSum(const COORD& u, const COORD& v);
    void SetDifference(const COORD& u, const COORD& v);
    void SetScaled(double s, const COORD& u);
    void ScaleFrom(double s, const COORD& v) { SetScaled(s, v); }  // the same as SetScaled
    void SetAxpy(const COORD& u, double s, const COORD& v);  // u + s v
    void SetCross(const COORD& u, const COORD& v);
    void SetMidpoint(const COORD& u, const COORD& v);

    COORD& Add(const COORD& v);
    COORD& Subtract(const COORD& v);
    COORD& Scale(double s);
    COORD& AddScaled(double s, const COORD& v);
    COORD& Negate();
    // Unit length; the zero vector stays the zero vector.
    COORD& Normalize();
    COORD& Reciprocal();

    // Angle in degrees between this and v. When either is shorter than 1e-7
    // the result is 0 and neither changes; otherwise both are normalised in
    // place (the caller's v too).
    double AngleTo(COORD& v);
    // Normalises d in place, removes from this its component along d and
    // normalises the rest.
    void MakePerpendicularTo(COORD& d);

    // this = this M, upper-left 3x3 block of a 4x4 matrix, no translation.
    void Rotate3(const double* m4);
    // Homogeneous transform by a 4x4 matrix with the perspective divide.
    void Transform4(const double* m4);
    // this M (3x3 block) + the translation of row 3, no divide.
    void Transform4Affine(const double* m4);

    // out(i) = M(i,0) x + M(i,1) y + M(i,2) z + M(i,3) for a 3x4 row-major
    // matrix (column-vector convention, as the crystal code uses).
    static void ApplyMatrix3x4(COORD& out, COORD p, const double* m34);
};

inline constexpr double kPi = 3.141592653589793;

// Every structure fits well within a million Angstrom of the origin; a
// coordinate beyond that (or one that is no finite number) is refused where
// it is read, so that no conversion to a grid or cell index overflows.
inline constexpr double kMaxCoordinate = 1e6;
inline bool is_sensible_coordinate(double v) {
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

double Dot(COORD u, COORD v);
double Distance(COORD u, COORD v);
double Length(COORD v);
// Signed angle in degrees from u to v about the axis, both taken in the
// plane perpendicular to it; in [-180, 180].
double TorsionAngle(COORD u, COORD v, COORD axis);
double DegToRad(double degrees);
double RadToDeg(double radians);
// Arc cosine in degrees, clamped: 0 for x >= 1, 180 for x <= -1.
double AcosDeg(double x);

// Rotation by the angle about the axis, right-handed, as p M. The axis is
// normalised in place; an axis shorter than 1e-7 gives the identity.
void AxisAngleMatrix(double* m3, COORD& axis, double degrees);
// out = the unit vector of v turned about the axis (normalised in place).
// v should be perpendicular to the axis. When it is not (|v . axis| above
// 1e-7) its component along the axis is removed first and the result is 1;
// a v without a perpendicular component leaves out unchanged and gives -1.
// 0 otherwise.
int RotateAboutAxis(const COORD& v, COORD& axis, double degrees, COORD& out);
// out[i] = in[i] M for three vectors.
void MatrixTimesVectors(COORD* out, const double* m3, const COORD* in);

void Matrix4Identity(double* m);
// a = a b.
void Matrix4Multiply(double* a, const double* b);
void Matrix4RotateX(double* m, double radians);
void Matrix4RotateY(double* m, double radians);
void Matrix4RotateZ(double* m, double radians);
void Matrix4Translate(double* m, double tx, double ty, double tz);
void Matrix4Scale(double* m, double sx, double sy, double sz);
void Matrix4Ortho(double* m, double left, double right, double bottom, double top, double near,
                  double far);

// Least-squares superposition of n point pairs (quaternion method): the
// transform T moves each point a of the first set onto its partner b of the
// second, b(k) ~ sum_l a(l) T(3l + k) + T(9 + k): a 3x3 rotation in the
// row-vector layout (T[0..8]) and a translation (T[9..11]). Read as a
// column-vector matrix, T[0..8] is the rotation carrying the second set onto
// the first. centroidA and centroidB receive the two centroids. Sets are
// n x 3 doubles; n must be at least 1.
void SuperposeLeastSquares(int n, const double* first, const double* second, double* transform,
                           double* centroidA, double* centroidB);
