#include "graphics/ViewOrientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

COORD viewed(COORD p, const double* view) {
    p.Rotate3(view);
    return p;
}

// The views come from an iterative least-squares fit, good to about 1e-7.
void expect_near(const COORD& got, const COORD& want, double tolerance = 1e-6) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

void expect_identity(const double* view) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(view[i], i % 5 == 0 ? 1.0 : 0.0) << "element " << i;
}

// --- the fixed tilt

TEST(ViewTilt, IndexZeroTurnsTenDegreesAboutXThenMinusTenAboutY) {
    double m[16];
    view_tilt_matrix(0, m);
    const double s = std::sin(10 * kDegree);
    const double c = std::cos(10 * kDegree);
    // (0, 1, 0) about x by 10: (0, c, s); about y by -10: x' = x c - z s,
    // z' = x s + z c.
    expect_near(viewed(COORD(0, 1, 0), m), COORD(-s * s, c, s * c));
    expect_near(viewed(COORD(1, 0, 0), m), COORD(c, 0, s));
    expect_near(viewed(COORD(0, 0, 1), m), COORD(-s * c, -s, c * c));
    EXPECT_EQ(m[15], 1.0);
    EXPECT_EQ(m[12], 0.0);
}

TEST(ViewTilt, OtherIndexesAndOutOfRange) {
    double m[16];
    view_tilt_matrix(1, m);
    // About x by -100: (0, 1, 0) -> (0, cos -100, sin -100); then y by 10
    // moves only x and z.
    const double s10 = std::sin(10 * kDegree), c10 = std::cos(10 * kDegree);
    const double s100 = std::sin(-100 * kDegree), c100 = std::cos(-100 * kDegree);
    expect_near(viewed(COORD(0, 1, 0), m), COORD(s100 * s10, c100, s100 * c10));
    view_tilt_matrix(2, m);
    // About y by 100: (1, 0, 0) -> (cos 100, 0, -sin 100); then x by -10:
    // y' = y cos + z sin 10, z' = -y sin 10 + z cos.
    const double sy = std::sin(100 * kDegree), cy = std::cos(100 * kDegree);
    expect_near(viewed(COORD(1, 0, 0), m), COORD(cy, -sy * s10, -sy * c10));
    view_tilt_matrix(7, m);
    expect_identity(m);
}

// --- the crystal-packing view

// Cell edge vectors in the usual orthogonal frame (a along x, b in the xy
// plane), from the cell parameters.
void cell_vectors(double a, double b, double c, double alpha, double beta, double gamma, COORD out[3]) {
    const double ca = std::cos(alpha * kDegree), cb = std::cos(beta * kDegree);
    const double cg = std::cos(gamma * kDegree), sg = std::sin(gamma * kDegree);
    const double v = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    out[0] = COORD(a, 0, 0);
    out[1] = COORD(b * cg, b * sg, 0);
    out[2] = COORD(c * cb, c * (ca - cb * cg) / sg, c * v / sg);
}

CrystalInfo make_cell(double a, double b, double c, double alpha = 90, double beta = 90, double gamma = 90) {
    CrystalInfo crystal;
    crystal.a = a;
    crystal.b = b;
    crystal.c = c;
    crystal.alpha = alpha;
    crystal.beta = beta;
    crystal.gamma = gamma;
    crystal.space_group = "P 21 21 21";
    crystal.ComputeFracMatrix();
    crystal.ComputeOrthMatrix();
    return crystal;
}

struct CellCase {
    double a, b, c, alpha, beta, gamma;
    int code;
};

class PackingView : public ::testing::TestWithParam<CellCase> {};

TEST_P(PackingView, TheLongestCellAxisPointsUpThePage) {
    const CellCase k = GetParam();
    const CrystalInfo crystal = make_cell(k.a, k.b, k.c, k.alpha, k.beta, k.gamma);
    Model model;
    ValidationEntry::List<BasePairRecord> none;
    double view[16];
    int code = 2;
    COORD axes[3];
    OrientView(model, &crystal, view, 1, none, code, axes);
    EXPECT_EQ(code, k.code);
    expect_near(axes[0], COORD(1, 0, 0));
    expect_near(axes[1], COORD(0, 1, 0));
    expect_near(axes[2], COORD(0, 0, 1));
    EXPECT_EQ(view[15], 1.0);
    EXPECT_EQ(view[12], 0.0);

    COORD edges[3];
    cell_vectors(k.a, k.b, k.c, k.alpha, k.beta, k.gamma, edges);
    COORD up = edges[k.code];
    up.Normalize();
    // Without the tilt the longest edge is exactly upright; with it, it is
    // the tilt's image of (0, 1, 0).
    double tilt[16];
    view_tilt_matrix(0, tilt);
    expect_near(viewed(up, view), viewed(COORD(0, 1, 0), tilt));
    // A rotation: lengths and angles are kept.
    for (const COORD& e : edges) EXPECT_NEAR(Length(viewed(e, view)), Length(e), 1e-6 * Length(e));
    // The other two edges: code 0 puts b across (x), code 1 puts c across,
    // code 2 puts a across; the one left goes into the page.
    const int across = k.code == 0 ? 1 : k.code == 1 ? 2 : 0;
    COORD side = edges[across];
    side.Normalize();
    const COORD seen = viewed(side, view);
    const COORD tilted_x = viewed(COORD(1, 0, 0), tilt);
    EXPECT_GT(Dot(seen, tilted_x), 0.9) << "edge " << across << " across the page";
}

// Ties: a = c keeps c (code 2); b must be strictly longer than a and c.
INSTANTIATE_TEST_SUITE_P(Cells, PackingView,
                         ::testing::Values(CellCase{50, 50, 50, 90, 90, 90, 2},  // cubic
                                           CellCase{60, 50, 40, 90, 90, 90, 0},
                                           CellCase{40, 60, 50, 90, 90, 90, 1},
                                           CellCase{50, 40, 50, 90, 90, 90, 2},
                                           CellCase{50, 50, 40, 90, 90, 90, 0},
                                           CellCase{40, 50, 50, 90, 90, 90, 2},
                                           CellCase{45, 80, 60, 90, 110, 90, 1},    // monoclinic, b unique
                                           CellCase{90, 50, 70, 90, 105, 90, 0}));  // monoclinic, a longest

TEST(PackingViewScale, AScaleOriginShiftDoesNotTurnTheView) {
    CrystalInfo plain = make_cell(40, 60, 50);
    CrystalInfo shifted = plain;
    shifted.frac_vector[0] = 0.25;
    shifted.frac_vector[1] = -0.5;
    shifted.frac_vector[2] = 0.125;
    Model model;
    ValidationEntry::List<BasePairRecord> none;
    double v1[16], v2[16];
    int code1 = 2, code2 = 2;
    COORD axes[3];
    OrientView(model, &plain, v1, 1, none, code1, axes);
    OrientView(model, &shifted, v2, 1, none, code2, axes);
    EXPECT_EQ(code2, 1);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(v1[i], v2[i], 1e-12) << i;
}

TEST(PackingViewScale, NoCrystalOrNoCellKeepsTheIdentity) {
    Model model;
    ValidationEntry::List<BasePairRecord> none;
    double view[16];
    int code = 2;
    COORD axes[3];
    OrientView(model, nullptr, view, 1, none, code, axes);
    expect_identity(view);
    EXPECT_EQ(code, 2);
    CrystalInfo empty;  // all zero: no directions
    OrientView(model, &empty, view, 1, none, code, axes);
    expect_identity(view);
}

// --- base pairs

struct BaseSite {
    char chain;
    const char* residue;
    COORD centre;  // mean position of the residue's atoms
};

// Three atoms around the centre, their mean exactly the centre.
std::string residue_lines(const BaseSite& site, int number, int& serial, const char* kind = "ATOM") {
    static const char* kNames[3] = {"P", "C1*", "N1"};
    static const COORD kOffsets[3] = {COORD(1.0, 0.0, 0.2), COORD(-0.5, 0.8, -0.1), COORD(-0.5, -0.8, -0.1)};
    std::string text;
    for (int k = 0; k < 3; ++k) {
        char line[128];
        std::snprintf(line, sizeof line, "%-6s%5d  %-3s %-3s %c%4d    %8.3f%8.3f%8.3f  1.00 20.00\n", kind,
                      serial++, kNames[k], site.residue, site.chain, number, site.centre.x + kOffsets[k].x,
                      site.centre.y + kOffsets[k].y, site.centre.z + kOffsets[k].z);
        text += line;
    }
    return text;
}

std::string ca_lines(char chain, int number, const COORD& ca, int& serial, bool with_ca = true) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  %-3s ALA %c%4d    %8.3f%8.3f%8.3f  1.00 20.00\n"
                  "ATOM  %5d  CB  ALA %c%4d    %8.3f%8.3f%8.3f  1.00 20.00\n",
                  serial, with_ca ? "CA" : "CG", chain, number, ca.x, ca.y, ca.z, serial + 1, chain, number, ca.x + 1.5,
                  ca.y, ca.z);
    serial += 2;
    return line;
}

class BasePairView : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!model_test::FilterLibraryLoaded()) GTEST_SKIP() << "filter library not loaded";
    }

    // Builds the model from PDB text: residues in file order, chains
    // split at TER lines.
    void Build(const std::string& text) {
        std::string report, unrecognized;
        model_test::BuildModel(model, model_test::ParsePdbResidues(text), report, unrecognized);
    }

    int ChainPosition(const std::string& label) {
        for (int p = 0; p < model.ChainCount(); ++p) {
            Chain* chain = model.GetChain(p);
            if (chain != nullptr && chain->label_asym_id == label) return p;
        }
        ADD_FAILURE() << "no chain " << label;
        return -1;
    }

    void AddPair(const std::string& c1, int r1, const std::string& c2, int r2, const std::string& symmetry = "") {
        auto record = std::make_unique<BasePairRecord>();
        record->first_id = c1;
        record->first_chain = ChainPosition(c1);
        record->first_number = r1;
        record->second_id = c2;
        record->second_chain = ChainPosition(c2);
        record->second_number = r2;
        record->symmetry = symmetry;
        record->name = "A-T PAIR";
        pairs.push_back(std::move(record));
    }

    void Orient() {
        int code = 2;
        COORD axes[3] = {COORD(7, 7, 7), COORD(7, 7, 7), COORD(7, 7, 7)};
        OrientView(model, nullptr, view, 0, pairs, code, axes);
        EXPECT_EQ(code, 2);
        expect_near(axes[0], COORD(7, 7, 7));  // set by the cell orientation only
    }

    // Strand A: DA at the given centres; strand B: DT partners.
    std::string Duplex(const std::vector<COORD>& a, const std::vector<COORD>& b, int& serial) {
        std::string text;
        for (size_t i = 0; i < a.size(); ++i) text += residue_lines({'A', "DA", a[i]}, static_cast<int>(i + 1), serial);
        text += "TER\n";
        for (size_t i = 0; i < b.size(); ++i) text += residue_lines({'B', "DT", b[i]}, static_cast<int>(i + 11), serial);
        text += "TER\n";
        return text;
    }

    Model model;
    ValidationEntry::List<BasePairRecord> pairs;
    double view[16];
};

TEST_F(BasePairView, TheDuplexStandsUprightWithTheFirstPairAcross) {
    // First pair at z = 0 from (-5, 0, 0) to (5, 0, 0), last pair at z = -10:
    // P = 0, Q = (0, 0, -10); A = unit(P - Q) = z, F = 10 x,
    // G = unit(F x A) = -y, H = A x G = x. So x stays, z goes up (y) and
    // -y comes towards the viewer (z).
    int serial = 1;
    Build(Duplex({COORD(-5, 0, 0), COORD(-5, 1, -3.4), COORD(-5, 0, -10)},
                 {COORD(5, 0, 0), COORD(5, -1, -3.4), COORD(5, 0, -10)}, serial));
    ASSERT_EQ(model.GetChain(ChainPosition("A"))->type, kind_ATOMN);
    AddPair("A", 0, "B", 0);
    AddPair("A", 1, "B", 1);
    AddPair("A", 2, "B", 2);
    Orient();
    expect_near(viewed(COORD(1, 0, 0), view), COORD(1, 0, 0));
    expect_near(viewed(COORD(0, 1, 0), view), COORD(0, 0, -1));
    expect_near(viewed(COORD(0, 0, 1), view), COORD(0, 1, 0));
    EXPECT_EQ(view[15], 1.0);
}

TEST_F(BasePairView, ATwistedDuplexLooksAcrossItsAxis) {
    // A helix about an arbitrary axis: the view takes the axis (last pair
    // to first) to +y and the first pair's direction into the xy plane
    // with positive x.
    COORD axis(1, 2, 2);
    axis.Normalize();  // (1/3, 2/3, 2/3)
    const COORD u(2.0 / 3, -2.0 / 3, 1.0 / 3);  // perpendicular to the axis
    COORD w;
    w.SetCross(axis, u);
    std::vector<COORD> a, b;
    for (int i = 0; i < 6; ++i) {
        const double t = 36.0 * i * kDegree;
        COORD radial;
        radial.SetScaled(std::cos(t), u);
        radial.AddScaled(std::sin(t), w);
        COORD base;
        base.SetScaled(3.4 * i, axis);
        COORD p = base, q = base;
        p.AddScaled(9.0, radial);
        q.AddScaled(-9.0, radial);
        a.push_back(p);
        b.push_back(q);
    }
    int serial = 1;
    Build(Duplex(a, b, serial));
    for (int i = 0; i < 6; ++i) AddPair("A", i, "B", i);
    Orient();
    COORD pq;  // from the last pair's midpoint to the first's
    pq.SetScaled(-3.4 * 5, axis);
    pq.Normalize();
    // The atoms are written with three decimals.
    expect_near(viewed(pq, view), COORD(0, 1, 0), 1e-4);
    COORD across;
    across.SetDifference(b[0], a[0]);
    const COORD seen = viewed(across, view);
    EXPECT_NEAR(seen.z, 0.0, 2e-3);
    EXPECT_GT(seen.x, 17.99);  // 18 long and perpendicular to the axis
}

TEST_F(BasePairView, WithAProteinTheHelixLiesAcrossThePageAboveIt) {
    // Same duplex as the upright case; the protein's CA atoms centre on
    // (0, -20, -5). A = unit(Q - P) = -z; D = (0, 20, 0); B = unit(A x D) =
    // x; E = B x A = y. So -z goes right, y stays up, x comes forward.
    int serial = 1;
    std::string text = Duplex({COORD(-5, 0, 0), COORD(-5, 1, -3.4), COORD(-5, 0, -10)},
                              {COORD(5, 0, 0), COORD(5, -1, -3.4), COORD(5, 0, -10)}, serial);
    text += ca_lines('P', 1, COORD(-2, -20, -5), serial);
    text += ca_lines('P', 2, COORD(0, -21, -5), serial);
    text += ca_lines('P', 3, COORD(2, -19, -5), serial);
    text += "TER\n";
    Build(text);
    ASSERT_EQ(model.GetChain(ChainPosition("P"))->type, kind_ATOMP);
    AddPair("A", 0, "B", 0);
    AddPair("A", 2, "B", 2);
    Orient();
    expect_near(viewed(COORD(0, 0, -1), view), COORD(1, 0, 0));
    expect_near(viewed(COORD(0, 1, 0), view), COORD(0, 1, 0));
    expect_near(viewed(COORD(1, 0, 0), view), COORD(0, 0, 1));
    // The protein lies below the helix.
    const COORD below = viewed(COORD(0, -20, 5), view);
    EXPECT_LT(below.y, -19.9);
}

TEST_F(BasePairView, AProteinWithoutCaAtomsCountsAsNoProtein) {
    int serial = 1;
    std::string text = Duplex({COORD(-5, 0, 0), COORD(-5, 0, -10)}, {COORD(5, 0, 0), COORD(5, 0, -10)}, serial);
    text += ca_lines('P', 1, COORD(-2, -20, -5), serial, false);
    text += ca_lines('P', 2, COORD(0, -21, -5), serial, false);
    text += ca_lines('P', 3, COORD(2, -19, -5), serial, false);
    text += "TER\n";
    Build(text);
    ASSERT_EQ(model.GetChain(ChainPosition("P"))->type, kind_ATOMP);
    AddPair("A", 0, "B", 0);
    AddPair("A", 1, "B", 1);
    Orient();
    // The upright view of the duplex alone.
    expect_near(viewed(COORD(1, 0, 0), view), COORD(1, 0, 0));
    expect_near(viewed(COORD(0, 0, 1), view), COORD(0, 1, 0));
}

TEST_F(BasePairView, WithoutTwoDifferentMatchingPairsTheViewIsTheIdentity) {
    int serial = 1;
    Build(Duplex({COORD(-5, 0, 0), COORD(-5, 0, -10)}, {COORD(5, 0, 0), COORD(5, 0, -10)}, serial));
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> records;  // c1, r1, c2, r2, symmetry
    };
    const Case cases[] = {
        {"no records", {}},
        {"one record", {{"A", "0", "B", "0", ""}}},
        {"the same pair twice", {{"A", "0", "B", "0", ""}, {"A", "0", "B", "0", ""}}},
        {"pairs sharing the first base", {{"A", "0", "B", "0", ""}, {"A", "0", "B", "1", ""}}},
        {"pairs sharing the second base", {{"A", "0", "B", "1", ""}, {"A", "1", "B", "1", ""}}},
        {"a base paired with itself", {{"A", "0", "A", "0", ""}, {"A", "1", "B", "1", ""}}},
        {"second pair of another symmetry", {{"A", "0", "B", "0", ""}, {"A", "1", "B", "1", "2_555"}}},
        {"chains in the other order", {{"B", "0", "A", "0", ""}, {"B", "1", "A", "1", ""}}},
        {"a residue that is not there", {{"A", "0", "B", "0", ""}, {"A", "1", "B", "7", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pairs.clear();
        for (const auto& r : c.records) AddPair(r[0], std::stoi(r[1]), r[2], std::stoi(r[3]), r[4]);
        Orient();
        expect_identity(view);
    }
}

TEST_F(BasePairView, OnlyTheFirstTwoDrawnNucleicChainsCount) {
    int serial = 1;
    std::string text = Duplex({COORD(-5, 0, 0), COORD(-5, 0, -10)}, {COORD(5, 0, 0), COORD(5, 0, -10)}, serial);
    text += residue_lines({'C', "DA", COORD(0, 30, 0)}, 21, serial);
    text += residue_lines({'C', "DA", COORD(0, 30, 9)}, 22, serial);
    text += "TER\n";
    Build(text);
    // Pairs between A and C are not used: strand 2 is B.
    AddPair("A", 0, "C", 0);
    AddPair("A", 1, "C", 1);
    Orient();
    expect_identity(view);
    // Hiding B from the picture makes C the second strand.
    model.GetChain(ChainPosition("B"))->visible = 0;
    Orient();
    // P = mid((-5, 0, 0), (0, 30, 0)), Q = mid((-5, 0, -10), (0, 30, 9)):
    // P - Q = (0, 0, 0.5) goes up.
    expect_near(viewed(COORD(0, 0, 1), view), COORD(0, 1, 0));
}

TEST_F(BasePairView, ASingleNucleicChainServesAsBothStrands) {
    // A hairpin: residues 0-1 pair with 3-2 of the same chain.
    int serial = 1;
    std::string text;
    const COORD sites[4] = {COORD(-5, 0, 0), COORD(-5, 0, -10), COORD(5, 0, -10), COORD(5, 0, 0)};
    for (int i = 0; i < 4; ++i) text += residue_lines({'A', "DA", sites[i]}, i + 1, serial);
    text += "TER\n";
    Build(text);
    AddPair("A", 0, "A", 3);
    AddPair("A", 1, "A", 2);
    Orient();
    expect_near(viewed(COORD(1, 0, 0), view), COORD(1, 0, 0));
    expect_near(viewed(COORD(0, 0, 1), view), COORD(0, 1, 0));
}

TEST_F(BasePairView, ASymmetryCopyAsSecondStrandUsesThePairsNamingThatCopy) {
    int serial = 1;
    Build(Duplex({COORD(-5, 0, 0), COORD(-5, 0, -10)}, {COORD(5, 0, 0), COORD(5, 0, -10)}, serial));
    Chain* copy = model.GetChain(ChainPosition("B"));
    copy->copy_number = 2;
    // Pairs with the identity are not about this copy.
    AddPair("A", 0, "B", 0);
    AddPair("A", 1, "B", 1);
    Orient();
    expect_identity(view);
    pairs.clear();
    AddPair("A", 0, "B", 0, "2_555");
    AddPair("A", 1, "B", 1, "2_555");
    Orient();
    expect_near(viewed(COORD(0, 0, 1), view), COORD(0, 1, 0));
    // A copy shifted by one cell along b is "2_565".
    copy->lattice_shift[1] = 1;
    Orient();
    expect_identity(view);
    pairs.clear();
    AddPair("A", 0, "B", 0, "2_565");
    AddPair("A", 1, "B", 1, "2_565");
    Orient();
    expect_near(viewed(COORD(0, 0, 1), view), COORD(0, 1, 0));
}

}  // namespace
