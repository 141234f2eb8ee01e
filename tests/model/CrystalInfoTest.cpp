/*
 * Checks how CrystalInfo turns cell edges and angles into fractional and orthogonal matrices, when
 * it accepts a file's scale matrix, how it loads and names space groups, and how symmetry codes
 * and symmetry mates are built and read back. The Cell helper fills the edges, angles and group,
 * loads the group when one is named, then computes the fractional and then the orthogonal matrix.
 * Later tests compare these matrices, run points through both conversions, and round-trip
 * operators through codes. LoadSpaceGroup reads its table from a root set by set_space_group_root,
 * so the tests that change that root set it back to DATAROOT_DIR.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "../support/TempDir.h"
#include "core/ErrorLog.h"
#include "model/CrystalInfo.h"
#include "refdata/SpaceGroup.h"

namespace {

// Angles are in degrees, as the AngleTo checks below show. An empty group skips loading, so the
// cell has no operators; a named group must load, or LoadSpaceGroup returns something other than 1
// and the test fails.
CrystalInfo Cell(double a, double b, double c, double alpha, double beta, double gamma, const char* group = "") {
    CrystalInfo info;
    info.a = a, info.b = b, info.c = c;
    info.alpha = alpha, info.beta = beta, info.gamma = gamma;
    info.space_group = group;
    if (*group) {
        set_space_group_root(DATAROOT_DIR);
        EXPECT_EQ(info.LoadSpaceGroup(), 1) << group;
    }
    info.ComputeFracMatrix();
    info.ComputeOrthMatrix();
    return info;
}

// Reads column j of a row-major 3x3 matrix from elements j, 3+j and 6+j; for orth the three
// columns are the a, b and c edges in orthogonal space.
COORD Column(const double* m, int j) { return COORD(m[j], m[3 + j], m[6 + j]); }

TEST(CrystalInfo, RightAnglesGiveExactZeros) {
    // A beta of 90.0004 still gives exact zeros off the diagonal, so an angle this close to 90
    // counts as a right angle; with no scale matrix set, cell_frac equals frac.
    const CrystalInfo info = Cell(41.98, 41.98, 88.92, 90, 90.0004, 90);
    for (int i = 0; i < 9; ++i) {
        if (i % 4 != 0) {
            EXPECT_EQ(info.frac[i], 0.0) << i;
            EXPECT_EQ(info.orth[i], 0.0) << i;
        }
    }
    EXPECT_DOUBLE_EQ(info.frac[8], 1 / 88.92);
    EXPECT_DOUBLE_EQ(info.orth[4], 41.98);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(info.cell_frac[i], info.frac[i]);
}

TEST(CrystalInfo, ObliqueCellsConvertBothWays) {
    // A triclinic, a hexagonal, a monoclinic and a rhombohedral cell.
    const double cells[][6] = {{30, 40, 50, 70, 80, 100}, {122.057, 122.057, 42.555, 90, 90, 120},
                               {55.2, 71.3, 33.1, 90, 104.5, 90}, {80, 80, 80, 70, 70, 70}};
    // A fixed seed keeps the random points the same on every run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uni(-100, 100);
    for (const auto& c : cells) {
        const CrystalInfo info = Cell(c[0], c[1], c[2], c[3], c[4], c[5]);
        // a along x, b in the x-y plane; the edges and angles of the cell.
        const COORD A = Column(info.orth, 0), B = Column(info.orth, 1), C = Column(info.orth, 2);
        EXPECT_NEAR(A.y, 0, 1e-12);
        EXPECT_NEAR(A.z, 0, 1e-12);
        EXPECT_NEAR(B.z, 0, 1e-12);
        EXPECT_NEAR(Length(A), c[0], 1e-9);
        EXPECT_NEAR(Length(B), c[1], 1e-9);
        EXPECT_NEAR(Length(C), c[2], 1e-9);
        // AngleTo normalises both operands in place, so it is given copies and A, B and C keep
        // their lengths.
        COORD a1 = B, c1 = C;
        EXPECT_NEAR(a1.AngleTo(c1), c[3], 1e-9);
        COORD a2 = A, c2 = C;
        EXPECT_NEAR(a2.AngleTo(c2), c[4], 1e-9);
        COORD a3 = A, b3 = B;
        EXPECT_NEAR(a3.AngleTo(b3), c[5], 1e-9);
        // F O = I, and points survive the trip.
        double I[9];
        Matrix3Multiply(I, info.frac, info.orth);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(I[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
        for (int k = 0; k < 20; ++k) {
            const COORD p(uni(rng), uni(rng), uni(rng));
            COORD q = p;
            // Mode 1 takes orthogonal to fractional and mode 2 takes it back, so a point must
            // return to where it started.
            crystal_convert_point(q, &info, 1);
            crystal_convert_point(q, &info, 2);
            EXPECT_NEAR(Distance(p, q), 0, 1e-9);
        }
    }
    // Fractional (1, 0, 0) is the a edge; other directions do nothing.
    const CrystalInfo info = Cell(30, 40, 50, 70, 80, 100);
    double x = 1, y = 0, z = 0;
    // Mode 2 takes fractional (1, 0, 0) to x = 30, the length of a; mode 3 and a null info both
    // leave x at 30.
    crystal_convert_xyz(x, y, z, &info, 2);
    EXPECT_NEAR(x, 30, 1e-12);
    crystal_convert_xyz(x, y, z, &info, 3);
    EXPECT_NEAR(x, 30, 1e-12);
    crystal_convert_xyz(x, y, z, nullptr, 1);
    EXPECT_NEAR(x, 30, 1e-12);
}

TEST(CrystalInfo, ScaleMatrixIsTakenOnlyWhenPlausible) {
    // The file's own matrix equal to the cell's (4ZHL): the matrices stay,
    // the vector is taken.
    CrystalInfo info = Cell(122.057, 122.057, 42.555, 90, 90, 120);
    // The -0.0 entries compare equal to 0, and these six-decimal values round to the cell's own
    // matrix, so SetScale returns 0, keeps frac and stores only the shift as frac_vector.
    const double same[9] = {0.008193, 0.004730, 0, -0.0, 0.009460, 0, 0, -0.0, 0.023499};
    const double shift[3] = {0.5, 0, 0.25};
    const CrystalInfo before = info;
    EXPECT_EQ(info.SetScale(same, shift), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(info.frac[i], before.frac[i]);
    EXPECT_EQ(info.frac_vector[0], 0.5);
    EXPECT_EQ(info.frac_vector[2], 0.25);

    // A different matrix: taken, and O becomes its inverse.
    const double other[9] = {0.01, 0.002, 0.001, 0, 0.02, 0.003, 0, 0, 0.04};
    // orth is recomputed as the inverse of the new matrix, while cell_frac still holds the matrix
    // built from the cell.
    EXPECT_EQ(info.SetScale(other, shift), 0);
    double I[9];
    Matrix3Multiply(I, info.frac, info.orth);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(I[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(info.cell_frac[i], before.frac[i]);
    // With the vector, p = O (f - v).
    double x = 0.5, y = 0, z = 0.25;
    crystal_convert_xyz(x, y, z, &info, 2);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    EXPECT_NEAR(z, 0, 1e-12);

    // Identity-like or empty: rejected, nothing changes.
    const double ones[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double tinyFirst[9] = {0.000001, 0.9, 0, 0, 1, 0, 0, 0, 1};
    const double zero[9] = {};
    const CrystalInfo kept = info;
    // Each rejected matrix returns 1 and leaves frac as it was.
    for (const double* S : {ones, tinyFirst, zero}) {
        EXPECT_EQ(info.SetScale(S, shift), 1);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(info.frac[i], kept.frac[i]);
    }
    // A singular matrix is taken, but O cannot follow it.
    const double singular[9] = {0.01, 0, 0, 0.01, 0, 0, 0, 0, 0.02};
    // Returns 0, but with no inverse orth keeps its earlier value.
    EXPECT_EQ(info.SetScale(singular, shift), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(info.orth[i], kept.orth[i]);
}

TEST(CrystalInfo, UnknownSpaceGroupLeavesNoOperatorsAndTheRunGoesOn) {
    set_space_group_root(DATAROOT_DIR);
    CrystalInfo info;
    // Runs of spaces and the tab collapse to single spaces, and the ends are trimmed, as the next
    // check shows.
    info.space_group = "  P  21 21\t21 ";
    EXPECT_EQ(info.LoadSpaceGroup(), 1);
    EXPECT_EQ(info.space_group, "P 21 21 21");
    ASSERT_EQ(info.OperatorCount(), 4);
    EXPECT_EQ(info.operators[1].translation[0], 0.5);
    EXPECT_EQ(info.operators[1].denominator[0], 2);

    {
        // The error log is pointed at a file in a temporary directory so the message about the
        // unknown group can be read back.
        const TempDir dir("crystal");
        ASSERT_FALSE(dir.path().empty());
        const std::string log = dir.file("validation.err");
        ASSERT_EQ(open_error_log("validation", log.c_str()), 1);
        info.space_group = "P 21 21 21 X";
        // An unknown name returns 0 and leaves no operators from the earlier load.
        EXPECT_EQ(info.LoadSpaceGroup(), 0);
        EXPECT_EQ(info.OperatorCount(), 0);
        close_error_log();
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Space group P 21 21 21 X is not found"), std::string::npos);
    }

    // Without a table: no operators either, and codes are empty.
    set_space_group_root("/nonexistent");
    info.space_group = "P 1";
    EXPECT_EQ(info.LoadSpaceGroup(), 0);
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, T[3] = {};
    EXPECT_EQ(info.FindSymmetryCode(I, T), "");
    // Later tests load tables from the real root.
    set_space_group_root(DATAROOT_DIR);
}

TEST(CrystalInfo, SymmetryCodesWithTolerancesAndWideShifts) {
    const CrystalInfo info = Cell(50, 60, 70, 90, 105, 90, "P 1 21 1");
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The diagonal is off by 0.03 and 0.02 but still rounds to the twofold (-1, 1, -1).
    const double screw[9] = {-1, 0, 0, 0, 0.97, 0, 0, 0, -1.02};  // rounds to the twofold
    // A code is the operator number, then each lattice shift plus 5. For example, 1.08 rounds to
    // shift 1, digit 6; for operator 2, t_y = -0.45 minus its own 1/2 gives -0.95, shift -1, digit
    // 4. A shift of 5 is written 10 and -6 is written -1. A translation more than 0.1 from a whole
    // cell is rejected, so 0.35 is 0.15 from the screw's 1/2 and gives no code.
    struct Case {
        const double* R;
        double t[3];
        const char* code;
    } cases[] = {
        {I, {0, 0, 0}, "1_555"},
        {I, {1.08, 0, 0}, "1_655"},
        {I, {1.2, 0, 0}, ""},
        {I, {-0.95, 3.92, -5.0}, "1_490"},
        {I, {5, 0, -6}, "1_105-1"},  // outside -5..4 a shift takes more than one digit
        {screw, {0, 0.5, 0}, "2_555"},
        {screw, {-1, -0.45, 2}, "2_447"},
        {screw, {0, 0.35, 0}, ""},
        // The translation tolerance is 0.1 of a cell edge, on either side.
        {I, {1.099, 0, 0}, "1_655"},
        {I, {1.101, 0, 0}, ""},
        {I, {0, -0.901, 0}, "1_545"},
        {I, {0, -0.899, 0}, ""},
        {screw, {0, 0.599, 0}, "2_555"},
        {screw, {0, 0.601, 0}, ""},
        {screw, {0, 0.401, 0}, "2_555"},
        {screw, {0, 0.399, 0}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(info.FindSymmetryCode(c.R, c.t), c.code) << c.code;
}

TEST(CrystalInfo, CodeToTextAndOperatorTexts) {
    const CrystalInfo info = Cell(50, 60, 70, 90, 105, 90, "P 1 21 1");
    // A shift digit raises the matching constant: 655 turns -x into 1-x. The codes "2" and "2_56"
    // give the same text as "2_555". A missing, zero, negative, non-numeric, out-of-range or
    // overflowing operator number gives "".
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {
        {"1_555", "x,y,z"},     {"2_555", "-x,1/2+y,-z"}, {"2_655", "1-x,1/2+y,-z"},
        {"2_565", "-x,3/2+y,-z"}, {"2_545", "-x,-1/2+y,-z"}, {"1_456", "-1+x,y,1+z"},
        {"2", "-x,1/2+y,-z"},   {"2_56", "-x,1/2+y,-z"},  {"3_555", ""},
        {"0_555", ""},          {"-1_555", ""},           {"", ""},
        {"x_555", ""},          {"99999999999999999999_555", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(symmetry_code_to_text(&info, c.code), c.text) << c.code;
    EXPECT_EQ(symmetry_code_to_text(nullptr, "1_555"), "");
    // Operator indices here are zero-based, so with two operators only 0 and 1 are valid.
    EXPECT_EQ(symmetry_operator_text(&info, -1, 0, 0, 0), "");
    EXPECT_EQ(symmetry_operator_text(&info, 2, 0, 0, 0), "");

    // Only the sign and the letter of each nonzero coefficient are written, so {0, 2, 0} gives
    // "y"; an all-zero row gives "".
    const int rows[][3] = {{1, -1, 0}, {0, 2, 0}, {-1, 1, 0}, {0, 0, 0}, {0, 0, -1}, {1, 1, 1}};
    const char* texts[] = {"x-y", "y", "-x+y", "", "-z", "x+y+z"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(operator_row_text(rows[i]), texts[i]);
}

TEST(CrystalInfo, OrthogonalTransformsFindTheirCodes) {
    // Writer and reader of codes on random operators and shifts: the code of
    // an operator taken to orthogonal space is that operator's code.
    std::mt19937 rng(3);
    // Shifts run from -5 to 4, so each digit s + 5 is a single digit from 0 to 9 and the code can
    // be rebuilt with to_string.
    std::uniform_int_distribution<int> shift(-5, 4);
    const struct {
        double cell[6];
        const char* group;
    } crystals[] = {{{50, 60, 70, 90, 105, 90}, "P 1 21 1"},       {{41.98, 41.98, 88.92, 90, 90, 90}, "P 43 21 2"},
                    {{146.2, 146.2, 214.861, 90, 90, 120}, "P 65 2 2"}, {{122.057, 122.057, 42.555, 90, 90, 120}, "H 3"},
                    {{80, 80, 80, 70, 70, 70}, "R 3 2(RHOM)"},     {{30, 40, 50, 70, 80, 100}, "P -1"}};
    for (const auto& x : crystals) {
        const CrystalInfo info = Cell(x.cell[0], x.cell[1], x.cell[2], x.cell[3], x.cell[4], x.cell[5], x.group);
        for (int n = 0; n < info.OperatorCount(); ++n) {
            const int s[3] = {shift(rng), shift(rng), shift(rng)};
            double R[9], T[3];
            ASSERT_TRUE(info.OperatorToOrthogonal(n, s[0], s[1], s[2], R, T));
            const std::string code = std::to_string(n + 1) + "_" + std::to_string(s[0] + 5) +
                                     std::to_string(s[1] + 5) + std::to_string(s[2] + 5);
            EXPECT_EQ(symmetry_code_of_transform(&info, R, T), code) << x.group;
        }
        double R[9], T[3];
        // An index one past the last operator is refused.
        EXPECT_FALSE(info.OperatorToOrthogonal(info.OperatorCount(), 0, 0, 0, R, T));
    }
}

TEST(CrystalInfo, SymmetryMatesOfPoints) {
    // An orthorhombic cell, so a fractional shift of one is simply one edge length.
    const CrystalInfo info = Cell(10, 20, 30, 90, 90, 90, "P 21 21 21");
    // Operator 2 of P 21 21 21 is -x+1/2,-y,z+1/2.
    ASSERT_EQ(symmetry_operator_text(&info, 1, 0, 0, 0), "1/2-x,-y,1/2+z");
    COORD p(1, 2, 3);
    // Operator 1 takes fractional (0.1, 0.1, 0.1) to (0.4, -0.1, 0.6). The shifts (0, 1, -1) move
    // it to (0.4, 0.9, -0.4), which is (4, 18, -12) in orthogonal space.
    ASSERT_TRUE(crystal_symmetry_point(p, &info, 1, 0, 1, -1));
    EXPECT_NEAR(p.x, 4, 1e-12);
    EXPECT_NEAR(p.y, 18, 1e-12);
    EXPECT_NEAR(p.z, -12, 1e-12);
    COORD q(1, 2, 3);
    // An index past the end, a negative index and a null info each return false and leave the
    // point untouched.
    EXPECT_FALSE(crystal_symmetry_point(q, &info, 4, 0, 0, 0));
    EXPECT_FALSE(crystal_symmetry_point(q, &info, -1, 0, 0, 0));
    EXPECT_FALSE(crystal_symmetry_point(q, nullptr, 0, 0, 0, 0));
    EXPECT_EQ(q.x, 1);
    // A lattice shift of the identity is one cell edge.
    double x = 1, y = 2, z = 3;
    // Shifting by one cell along a adds 10 to x.
    ASSERT_TRUE(crystal_symmetry_xyz(x, y, z, &info, 0, 1, 0, 0));
    EXPECT_NEAR(x, 11, 1e-12);
    COORD out;
    // Applies the operator directly to fractional coordinates: (1/2 - 0.1, -0.1, 1/2 + 0.1).
    crystal_apply_matrix(out, COORD(0.1, 0.1, 0.1), info.operators[1]);
    EXPECT_NEAR(out.x, 0.4, 1e-12);
    EXPECT_NEAR(out.y, -0.1, 1e-12);
    EXPECT_NEAR(out.z, 0.6, 1e-12);
}

// Largest change of an interatomic distance when every operator of the
// cell's group moves two points.
double WorstDistortion(const CrystalInfo& info) {
    // When a group's operators fit the cell, they keep distances, so any change in the distance
    // between these two points shows a mismatch.
    const COORD p(12.5, -3.25, 7.75), q(-4.5, 9.25, 15.5);
    double worst = 0;
    for (int n = 0; n < info.OperatorCount(); ++n) {
        COORD a = p, b = q;
        crystal_symmetry_point(a, &info, n, 0, 0, 0);
        crystal_symmetry_point(b, &info, n, 0, 0, 0);
        worst = std::max(worst, std::fabs(Distance(a, b) - Distance(p, q)));
    }
    return worst;
}

TEST(CrystalInfo, RhombohedralNamesMatchTheirCells) {
    // "R 3" and "H 3" as files write them go with a hexagonal cell (4ZHL);
    // "(RHOM)" with a rhombohedral one. The other reading of either name
    // would distort every symmetry mate.
    EXPECT_LT(WorstDistortion(Cell(122.057, 122.057, 42.555, 90, 90, 120, "H 3")), 1e-9);
    EXPECT_LT(WorstDistortion(Cell(122.057, 122.057, 42.555, 90, 90, 120, "R 3")), 1e-9);
    EXPECT_LT(WorstDistortion(Cell(122.057, 122.057, 42.555, 90, 90, 120, "R 3 2")), 1e-9);
    EXPECT_GT(WorstDistortion(Cell(122.057, 122.057, 42.555, 90, 90, 120, "R 3(RHOM)")), 1.0);
    EXPECT_LT(WorstDistortion(Cell(80, 80, 80, 70, 70, 70, "R 3(RHOM)")), 1e-9);
    EXPECT_LT(WorstDistortion(Cell(80, 80, 80, 70, 70, 70, "R 3 2(RHOM)")), 1e-9);
    EXPECT_GT(WorstDistortion(Cell(80, 80, 80, 70, 70, 70, "R 3")), 1.0);
}

}  // namespace
