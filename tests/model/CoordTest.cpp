#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/Coord.h"

namespace {

void ExpectNear(const COORD& p, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

TEST(Coord, ArithmeticAndReturnsThis) {
    COORD u(1, 2, 3), v(4, -5, 6), p;
    p.SetSum(u, v);
    ExpectNear(p, 5, -3, 9);
    p.SetDifference(u, v);
    ExpectNear(p, -3, 7, -3);
    p.SetAxpy(u, 2, v);
    ExpectNear(p, 9, -8, 15);
    p.SetCross(u, v);
    ExpectNear(p, 27, 6, -13);
    p.SetMidpoint(u, v);
    ExpectNear(p, 2.5, -1.5, 4.5);
    p.SetScaled(-2, u);
    ExpectNear(p, -2, -4, -6);
    p.ScaleFrom(0.5, v);
    ExpectNear(p, 2, -2.5, 3);
    p.ScaleFrom(3, p);  // may scale itself
    ExpectNear(p, 6, -7.5, 9);
    p = u;
    p.Add(v).Scale(2).Subtract(u).Negate().AddScaled(3, COORD(1, 0, 0));
    ExpectNear(p, -6, -(2 * -3 - 2), -(2 * 9 - 3));
    // The cross product may write over one of its operands.
    p = u;
    p.SetCross(p, v);
    ExpectNear(p, 27, 6, -13);
    EXPECT_DOUBLE_EQ(Dot(u, v), 4 - 10 + 18);
    EXPECT_DOUBLE_EQ(Distance(COORD(1, 1, 1), COORD(4, 5, 1)), 5.0);
    EXPECT_DOUBLE_EQ(Length(COORD(0, 3, 4)), 5.0);
}

TEST(Coord, NormalizeLeavesTheZeroVectorAlone) {
    COORD zero;
    zero.Normalize();
    ExpectNear(zero, 0, 0, 0, 0);
    COORD v(0, 0, -2);
    ExpectNear(v.Normalize(), 0, 0, -1);
}

TEST(Coord, AcosDegClamps) {
    EXPECT_EQ(AcosDeg(1.0000001), 0.0);
    EXPECT_EQ(AcosDeg(-2), 180.0);
    EXPECT_NEAR(AcosDeg(0.5), 60.0, 1e-12);
    EXPECT_NEAR(RadToDeg(DegToRad(37.5)), 37.5, 1e-12);
}

TEST(Coord, AngleToNormalisesBothUnlessDegenerate) {
    COORD tiny(1e-8, 0, 0), other(0, 5, 0);
    EXPECT_EQ(tiny.AngleTo(other), 0.0);
    ExpectNear(tiny, 1e-8, 0, 0, 0);
    ExpectNear(other, 0, 5, 0, 0);

    COORD a(3, 0, 0), b(2, 2, 0);
    EXPECT_NEAR(a.AngleTo(b), 45.0, 1e-12);
    ExpectNear(a, 1, 0, 0);
    ExpectNear(b, std::sqrt(0.5), std::sqrt(0.5), 0);
}

TEST(Coord, TorsionAngleSignFollowsTheAxis) {
    struct Case {
        COORD u, v, axis;
        double expected;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 90},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -90},
        {{1, 0, 5}, {-1, 0, -3}, {0, 0, 2}, 180},  // components along the axis drop out
        {{1, 0, 0}, {1, 1, 7}, {0, 0, 1}, 45},
        {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(TorsionAngle(c.u, c.v, c.axis), c.expected, 1e-9) << c.expected;
}

TEST(Coord, AxisAngleMatrixTurnsRightHanded) {
    double m[9];
    COORD axis(0, 0, 5);
    AxisAngleMatrix(m, axis, 90);
    ExpectNear(axis, 0, 0, 1);  // normalised in place
    COORD in[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, out[3];
    MatrixTimesVectors(out, m, in);
    ExpectNear(out[0], 0, 1, 0);
    ExpectNear(out[1], -1, 0, 0);
    ExpectNear(out[2], 0, 0, 1);

    COORD none(0, 0, 1e-9);
    AxisAngleMatrix(m, none, 30);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], i % 4 == 0 ? 1.0 : 0.0);

    // Writing over the input is allowed.
    COORD axis2(1, 1, 1);
    AxisAngleMatrix(m, axis2, 120);
    COORD frame[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    MatrixTimesVectors(frame, m, frame);
    ExpectNear(frame[0], 0, 1, 0);
    ExpectNear(frame[1], 0, 0, 1);
    ExpectNear(frame[2], 1, 0, 0);
}

TEST(Coord, RotateAboutAxisReportsInsteadOfExiting) {
    COORD axis(0, 0, 2), out(9, 9, 9);
    EXPECT_EQ(RotateAboutAxis(COORD(2, 0, 0), axis, 90, out), 0);
    ExpectNear(out, 0, 1, 0);

    // Not perpendicular: the part across the axis is turned, and it says so.
    EXPECT_EQ(RotateAboutAxis(COORD(1, 0, 1), axis, 90, out), 1);
    ExpectNear(out, 0, 1, 0);

    // Along the axis there is nothing to turn: out is left as it was.
    out = COORD(7, 7, 7);
    EXPECT_EQ(RotateAboutAxis(COORD(0, 0, 3), axis, 90, out), -1);
    ExpectNear(out, 7, 7, 7, 0);
}

TEST(Coord, FourByFourBuildersUseRowVectors) {
    double m[16], t[16];
    Matrix4RotateZ(m, kPi / 2);
    COORD p(1, 0, 0);
    p.Rotate3(m);
    ExpectNear(p, 0, 1, 0);
    Matrix4RotateX(m, kPi / 2);
    p = COORD(0, 1, 0);
    p.Rotate3(m);
    ExpectNear(p, 0, 0, 1);
    Matrix4RotateY(m, kPi / 2);
    p = COORD(0, 0, 1);
    p.Rotate3(m);
    ExpectNear(p, 1, 0, 0);

    // Scale, then translate: a = a b applies a first.
    Matrix4Scale(m, 2, 3, 4);
    Matrix4Translate(t, 1, 1, 1);
    Matrix4Multiply(m, t);
    p = COORD(1, 1, 1);
    p.Transform4(m);
    ExpectNear(p, 3, 4, 5);
    p = COORD(1, 1, 1);
    p.Transform4Affine(m);
    ExpectNear(p, 3, 4, 5);
    p = COORD(1, 1, 1);
    p.Rotate3(m);  // no translation
    ExpectNear(p, 2, 3, 4);

    Matrix4Ortho(m, -10, 30, 0, 5, 1, 11);
    p = COORD(30, 0, -1);
    p.Transform4(m);
    ExpectNear(p, 1, -1, -1);
    p = COORD(-10, 5, -11);
    p.Transform4(m);
    ExpectNear(p, -1, 1, 1);

    // Perspective divide by the fourth column.
    Matrix4Identity(m);
    m[11] = 1.0;  // w = z + 1
    p = COORD(2, 4, 1);
    p.Transform4(m);
    ExpectNear(p, 1, 2, 0.5);
}

TEST(Coord, ApplyMatrix3x4UsesColumnVectors) {
    const double m[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
    COORD out;
    COORD::ApplyMatrix3x4(out, COORD(1, 0, 5), m);
    ExpectNear(out, 1, 3, 8);
}

// Applies a superposition transform (row-vector layout) to one point.
COORD Move(const double* T, const double* p) {
    COORD r;
    r.x = p[0] * T[0] + p[1] * T[3] + p[2] * T[6] + T[9];
    r.y = p[0] * T[1] + p[1] * T[4] + p[2] * T[7] + T[10];
    r.z = p[0] * T[2] + p[1] * T[5] + p[2] * T[8] + T[11];
    return r;
}

TEST(Coord, SuperpositionRecoversQuarterTurnAndShift) {
    const std::vector<double> A = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 1, 1, 1};
    std::vector<double> B;
    for (size_t i = 0; i < A.size(); i += 3) {  // 90 degrees about z, then (1, 2, 3)
        B.push_back(-A[i + 1] + 1);
        B.push_back(A[i] + 2);
        B.push_back(A[i + 2] + 3);
    }
    double T[12], cA[3], cB[3];
    SuperposeLeastSquares(5, A.data(), B.data(), T, cA, cB);
    // Row-vector layout of the quarter turn: p' = p T.
    const double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(T[i], expected[i], 1e-9) << i;
    EXPECT_NEAR(T[9], 1, 1e-9);
    EXPECT_NEAR(T[10], 2, 1e-9);
    EXPECT_NEAR(T[11], 3, 1e-9);
    EXPECT_NEAR(cA[0], 0.4, 1e-12);
    EXPECT_NEAR(cA[1], 0.6, 1e-12);
    EXPECT_NEAR(cA[2], 0.8, 1e-12);
    EXPECT_NEAR(cB[0], 0.4, 1e-12);
    EXPECT_NEAR(cB[1], 2.4, 1e-12);
    EXPECT_NEAR(cB[2], 3.8, 1e-12);
}

TEST(Coord, SuperpositionRecoversRandomRigidMotions) {
    std::mt19937 rng(14);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uni(-20, 20);
    for (int trial = 0; trial < 200; ++trial) {
        // A random rotation from a random unit quaternion.
        double w = gauss(rng), x = gauss(rng), y = gauss(rng), z = gauss(rng);
        const double n = std::sqrt(w * w + x * x + y * y + z * z);
        w /= n, x /= n, y /= n, z /= n;
        const double R[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                             2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                             2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
        const double shift[3] = {uni(rng), uni(rng), uni(rng)};
        const int count = 3 + trial % 20;
        std::vector<double> A, B;
        for (int i = 0; i < count; ++i) {
            const double p[3] = {uni(rng), uni(rng), uni(rng)};
            for (int k = 0; k < 3; ++k) {
                A.push_back(p[k]);
                B.push_back(R[3 * k] * p[0] + R[3 * k + 1] * p[1] + R[3 * k + 2] * p[2] + shift[k]);
            }
        }
        double T[12], cA[3], cB[3];
        SuperposeLeastSquares(count, A.data(), B.data(), T, cA, cB);
        // The iteration stops at a threshold relative to the data: within
        // a few millionths of the 40-Angstrom spread here.
        for (int i = 0; i < count; ++i) {
            const COORD moved = Move(T, &A[3 * i]);
            ASSERT_NEAR(moved.x, B[3 * i], 1e-4) << "trial " << trial;
            ASSERT_NEAR(moved.y, B[3 * i + 1], 1e-4) << "trial " << trial;
            ASSERT_NEAR(moved.z, B[3 * i + 2], 1e-4) << "trial " << trial;
        }
    }
}

TEST(Coord, SuperpositionEndsOnDegenerateSets) {
    // All points at one place: the key matrix is zero, no iteration can
    // help, and the call must still return (with the shift between them).
    const double A[9] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    const double B[9] = {4, 4, 4, 4, 4, 4, 4, 4, 4};
    double T[12], cA[3], cB[3];
    SuperposeLeastSquares(3, A, B, T, cA, cB);
    const COORD moved = Move(T, A);
    ExpectNear(moved, 4, 4, 4);

    // A diagonal correlation matrix (points on the axes, identical sets):
    // the key matrix is diagonal already, the identity comes back.
    const double axes[18] = {1, 0, 0, -1, 0, 0, 0, 2, 0, 0, -2, 0, 0, 0, 3, 0, 0, -3};
    SuperposeLeastSquares(6, axes, axes, T, cA, cB);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(T[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << i;
}

}  // namespace
