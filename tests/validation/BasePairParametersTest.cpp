// The base-pair listing of `-o 3` on synthetic duplexes whose pair and step
// parameters are known: tools/duplex/make_duplex.py places the standard bases
// from the definitions of the parameters (the pair's middle frame, the
// step's middle frame), the program has to give the same values back. The
// generator itself is checked against gemmi: its ideal B-form has the rise
// and the twist of the screw that takes one pair onto the next, and its
// propeller is the angle between the planes of the two bases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"

namespace {

const std::string kGenerator = std::string(TEST_DATA_DIR) + "/../../tools/duplex/make_duplex.py";
const char kPython[] = "/usr/bin/python3";

constexpr double kLengthTolerance = 0.01;  // Angstrom
constexpr double kAngleTolerance = 0.05;   // degrees

using Six = std::array<double, 6>;

struct PairLine {
    std::string chain1, name1;
    int number1 = 0;
    std::string chain2, name2;
    int number2 = 0;
    Six values{};
};

struct StepLine {
    std::string chain1, name1;
    int number1 = 0;  // first base of the earlier pair
    std::string chain3, name3;
    int number3 = 0;  // first base of the later pair
    std::string chain2, name2;
    int number2 = 0;  // second base of the earlier pair
    std::string chain4, name4;
    int number4 = 0;  // second base of the later pair
    Six values{};
};

struct Listing {
    std::vector<PairLine> pairs;
    std::vector<StepLine> steps;
    std::vector<std::string> other;  // lines of neither form
};

std::string format_six(const Six& v) {
    char text[128];
    std::snprintf(text, sizeof text, "%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f", v[0], v[1], v[2], v[3], v[4], v[5]);
    return text;
}

// The line read as a pair line; true when it is exactly one, as printed.
bool read_pair_line(const std::string& line, PairLine& p) {
    std::istringstream in(line);
    std::string dashes, number2;
    if (!(in >> p.chain1 >> p.name1 >> p.number1 >> dashes >> p.chain2 >> p.name2 >> number2)) return false;
    if (number2.empty() || number2.back() != ':') return false;
    p.number2 = std::atoi(number2.c_str());
    for (double& v : p.values) {
        if (!(in >> v)) return false;
    }
    char head[256];
    std::snprintf(head, sizeof head, "%s %s %d --- %s %s %d: ", p.chain1.c_str(), p.name1.c_str(), p.number1,
                  p.chain2.c_str(), p.name2.c_str(), p.number2);
    return line == head + format_six(p.values);
}

bool read_step_line(const std::string& line, StepLine& s) {
    std::istringstream in(line);
    std::string chain3, number3, dashes, chain4, number4;
    if (!(in >> s.chain1 >> s.name1 >> s.number1 >> chain3 >> s.name3 >> number3 >> dashes >> s.chain2 >> s.name2 >>
          s.number2 >> chain4 >> s.name4 >> number4)) {
        return false;
    }
    if (chain3.size() < 2 || chain4.size() < 2) return false;
    s.chain3 = chain3.substr(1);
    s.chain4 = chain4.substr(1);
    s.number3 = std::atoi(number3.c_str());
    s.number4 = std::atoi(number4.c_str());
    for (double& v : s.values) {
        if (!(in >> v)) return false;
    }
    char head[256];
    std::snprintf(head, sizeof head, "%s %s %d (%s %s %d) --- %s %s %d (%s %s %d): ", s.chain1.c_str(),
                  s.name1.c_str(), s.number1, s.chain3.c_str(), s.name3.c_str(), s.number3, s.chain2.c_str(),
                  s.name2.c_str(), s.number2, s.chain4.c_str(), s.name4.c_str(), s.number4);
    return line == head + format_six(s.values);
}

// Pair lines first, then step lines; anything else is kept to be reported.
Listing parse_listing(const std::string& out) {
    Listing listing;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        PairLine p;
        StepLine s;
        if (read_step_line(line, s)) {
            listing.steps.push_back(s);
        } else if (listing.steps.empty() && read_pair_line(line, p)) {
            listing.pairs.push_back(p);
        } else {
            listing.other.push_back(line);
        }
    }
    return listing;
}

// Angles compared on the circle (a twist of 180 may print as -180).
double angle_difference(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

const char* const kPairNames[] = {"shear", "stretch", "stagger", "buckle", "propeller", "opening"};
const char* const kStepNames[] = {"shift", "slide", "rise", "tilt", "roll", "twist"};

void expect_six(const Six& got, const Six& want, const char* const names[], const std::string& where) {
    for (int k = 0; k < 6; ++k) {
        const bool angle = k >= 3;
        const double diff = angle ? angle_difference(got[k], want[k]) : std::fabs(got[k] - want[k]);
        EXPECT_LE(diff, angle ? kAngleTolerance : kLengthTolerance)
            << where << " " << names[k] << ": got " << got[k] << ", expected " << want[k];
    }
}

std::string six_text(const Six& v) {
    char text[128];
    std::snprintf(text, sizeof text, "%.6f,%.6f,%.6f,%.6f,%.6f,%.6f", v[0], v[1], v[2], v[3], v[4], v[5]);
    return text;
}

// One synthetic duplex: strand I (chain A) 5'->3' pairs with strand II
// (chain B) numbered 5'->3' the other way, so pair k is A k with B n+1-k.
struct DuplexCase {
    const char* label;
    const char* sequence;
    int pairs;
    Six pair;
    Six step;
    std::vector<std::string> options;  // further generator options
};

void PrintTo(const DuplexCase& c, std::ostream* out) {
    *out << c.label;
}

const Six kNoPair = {0, 0, 0, 0, 0, 0};
const Six kBForm = {0, 0, 3.38, 0, 0, 36};

class BasePairParameters : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        if (!vt::fs::exists(kPython)) GTEST_SKIP() << "no python3";
    }

    // Writes the duplex into `name`; false when the generator fails.
    bool generate(const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {kPython, kGenerator};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(name);
        int status = -1;
        const std::string log = (dir_ / "generator.log").string();
        run_csh_command(argv, ChildOutput{log, true}, &status);
        EXPECT_EQ(status, 0) << vt::read_file(log);
        return status == 0;
    }

    bool generate_case(const std::string& name, const DuplexCase& c) {
        std::vector<std::string> args = {"--sequence", c.sequence,      "--pairs", std::to_string(c.pairs),
                                         "--pair",     six_text(c.pair), "--step", six_text(c.step)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        return generate(name, args);
    }

    Listing listing(const std::string& name) {
        Run r = run({"-path", vt::kDataRoot, "-f", name, "-o", "3"});
        EXPECT_EQ(r.status, 0) << r.out;
        return parse_listing(r.out);
    }

    // The listing holds exactly the pairs and steps of the duplex, strand I
    // first, with the parameters it was built with. With `strand2_first`
    // the file holds chain B first, so chain B is strand I: the pairs come
    // in the other order and shear, buckle, shift and tilt change sign
    // (the parameters of the complementary strand).
    void expect_duplex(const Listing& got, const std::string& sequence, int n, bool rna,
                       const std::vector<Six>& pairs, const std::vector<Six>& steps, const std::string& label,
                       bool strand2_first = false) {
        EXPECT_TRUE(got.other.empty()) << label << ": unexpected line " << got.other.front();
        ASSERT_EQ(got.pairs.size(), static_cast<size_t>(n)) << label;
        ASSERT_EQ(got.steps.size(), static_cast<size_t>(n - 1)) << label;
        auto letter = [&](int k) { return sequence[static_cast<size_t>(k) % sequence.size()]; };
        auto name = [&](char b) {
            if (b == 'P') return std::string("PSU");
            return (rna ? "" : "D") + std::string(1, b);
        };
        auto partner = [&](char b) {
            switch (b) {
                case 'A': return rna ? 'U' : 'T';
                case 'G': case 'I': return 'C';
                case 'C': return 'G';
                default: return 'A';  // T, U and pseudouridine
            }
        };
        // Base k (0-based) of strand I as the listing names it; the generator's
        // pair k is A k+1 with B n-k.
        auto base1 = [&](int k) {
            if (strand2_first) return "B " + name(partner(letter(n - 1 - k))) + " " + std::to_string(k + 1);
            return "A " + name(letter(k)) + " " + std::to_string(k + 1);
        };
        auto base2 = [&](int k) {
            if (strand2_first) return "A " + name(letter(n - 1 - k)) + " " + std::to_string(n - k);
            return "B " + name(partner(letter(k))) + " " + std::to_string(n - k);
        };
        auto seen = [](const std::string& chain, const std::string& residue, int number) {
            return chain + " " + residue + " " + std::to_string(number);
        };
        for (int k = 0; k < n; ++k) {
            const PairLine& p = got.pairs[static_cast<size_t>(k)];
            const std::string where = label + " pair " + std::to_string(k + 1);
            EXPECT_EQ(seen(p.chain1, p.name1, p.number1), base1(k)) << where;
            EXPECT_EQ(seen(p.chain2, p.name2, p.number2), base2(k)) << where;
            Six want = pairs[static_cast<size_t>(strand2_first ? n - 1 - k : k)];
            if (strand2_first) want[0] = -want[0], want[3] = -want[3];
            expect_six(p.values, want, kPairNames, where);
        }
        for (int k = 0; k + 1 < n; ++k) {
            const StepLine& s = got.steps[static_cast<size_t>(k)];
            const std::string where = label + " step " + std::to_string(k + 1);
            EXPECT_EQ(seen(s.chain1, s.name1, s.number1), base1(k)) << where;
            EXPECT_EQ(seen(s.chain3, s.name3, s.number3), base1(k + 1)) << where;
            EXPECT_EQ(seen(s.chain2, s.name2, s.number2), base2(k)) << where;
            EXPECT_EQ(seen(s.chain4, s.name4, s.number4), base2(k + 1)) << where;
            Six want = steps[static_cast<size_t>(strand2_first ? n - 2 - k : k)];
            if (strand2_first) want[0] = -want[0], want[3] = -want[3];
            expect_six(s.values, want, kStepNames, where);
        }
    }
};

// Each duplex built with the same parameters at every pair and step.
class BasePairDuplex : public BasePairParameters, public ::testing::WithParamInterface<DuplexCase> {};

TEST_P(BasePairDuplex, GivesItsParametersBack) {
    const DuplexCase& c = GetParam();
    ASSERT_TRUE(generate_case("duplex.pdb", c));
    auto has = [&c](const char* option) {
        return std::find(c.options.begin(), c.options.end(), option) != c.options.end();
    };
    expect_duplex(listing("duplex.pdb"), c.sequence, c.pairs, has("--rna"), std::vector<Six>(c.pairs, c.pair),
                  std::vector<Six>(c.pairs - 1, c.step), c.label, has("--strand2-first"));
}

std::string case_name(const ::testing::TestParamInfo<DuplexCase>& info) {
    std::string name;
    for (const char* p = info.param.label; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        else if (*p == ' ' || *p == '.') name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BasePairDuplex,
    ::testing::Values(
        DuplexCase{"ideal B-form", "ACGT", 12, kNoPair, kBForm, {}},
        DuplexCase{"propeller", "ACGT", 10, {0, 0, 0, 0, -15, 0}, kBForm, {}},
        DuplexCase{"buckle", "GATC", 10, {0, 0, 0, 10, 0, 0}, kBForm, {}},
        DuplexCase{"opening", "ACGT", 8, {0, 0, 0, 0, 0, 4}, kBForm, {}},
        DuplexCase{"shear stretch stagger", "ACGT", 8, {0.3, -0.2, 0.4, 0, 0, 0}, kBForm, {}},
        DuplexCase{"roll", "ACGT", 10, kNoPair, {0, 0, 3.38, 0, 8, 36}, {}},
        DuplexCase{"tilt", "CGTA", 10, kNoPair, {0, 0, 3.38, -5, 0, 36}, {}},
        DuplexCase{"slide", "ACGT", 10, kNoPair, {0, -1.5, 3.38, 0, 0, 36}, {}},
        DuplexCase{"shift", "ACGT", 10, kNoPair, {0.8, 0, 3.38, 0, 0, 36}, {}},
        DuplexCase{"all twelve", "AGCT", 12, {0.2, -0.15, 0.3, -6, -12, 2}, {0.4, -0.9, 3.3, 3, 5, 33}, {}},
        DuplexCase{"A-form RNA", "ACGU", 12, {0, 0, 0, 0, -10, 0}, {0, -1.5, 3.3, 0, 8, 32}, {"--rna"}},
        DuplexCase{"primed atom names", "ACGT", 8, {0, 0, 0, 0, -10, 0}, {0.3, -0.5, 3.38, 2, 4, 36}, {"--prime"}},
        DuplexCase{"no backbone atoms", "ACGT", 8, {0, 0, 0, 0, -10, 0}, {0.3, -0.5, 3.38, 2, 4, 36},
                   {"--no-backbone"}},
        DuplexCase{"two pairs", "GC", 2, {0, 0, 0, 3, -9, 0}, {0, 0, 3.38, 0, 0, 36}, {}},
        DuplexCase{"inosine and pseudouridine", "AIGPCU", 12, {0, 0, 0, 0, -10, 0}, {0, -1.5, 3.3, 0, 8, 32},
                   {"--rna"}},
        DuplexCase{"strand II first in the file", "ACGT", 10, {0.2, -0.15, 0.3, -6, -12, 2},
                   {0.4, -0.9, 3.3, 3, 5, 33}, {"--strand2-first"}}),
    case_name);

// Twist near a half turn: the middle frame of the step is nearly undefined
// (the two rotated y axes almost cancel), yet twist and rise come back, and
// at 175 degrees so do shift and slide. Without backbone atoms nothing but
// the frames decides the strands.
INSTANTIATE_TEST_SUITE_P(
    HalfTurn, BasePairDuplex,
    ::testing::Values(
        DuplexCase{"twist 180", "ACGT", 6, kNoPair, {0, 0, 3.38, 0, 0, 180}, {"--no-backbone"}},
        DuplexCase{"twist 179.5", "ACGT", 6, kNoPair, {0, 0, 3.38, 0, 0, 179.5}, {"--no-backbone"}},
        DuplexCase{"twist 175 shift slide", "ACGT", 6, kNoPair, {0.5, -0.7, 3.38, 0, 0, 175}, {"--no-backbone"}}),
    case_name);

// Every pair and every step different, so that values given to the wrong
// pair, a step read backwards or a strand taken for the other shows.
TEST_F(BasePairParameters, EachPairAndStepKeepsItsOwnValues) {
    const int n = 16;
    const std::string sequence = "AACGTTGCAGCTTACG";
    std::vector<Six> pairs, steps;
    std::string params;
    unsigned seed = 12345;
    auto next = [&seed](double low, double high) {
        seed = seed * 1103515245u + 12345u;
        return low + (high - low) * ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int k = 0; k < n; ++k) {
        pairs.push_back({next(-0.3, 0.3), next(-0.2, 0.2), next(-0.3, 0.3), next(-8, 8), next(-18, 0), next(-4, 4)});
        params += "pair " + std::to_string(k + 1);
        for (double v : pairs.back()) params += " " + std::to_string(v);
        params += "\n";
    }
    for (int k = 0; k + 1 < n; ++k) {
        steps.push_back({next(-0.6, 0.6), next(-1.5, 0.5), next(3.1, 3.6), next(-4, 4), next(-4, 10), next(28, 40)});
        params += "step " + std::to_string(k + 1);
        for (double v : steps.back()) params += " " + std::to_string(v);
        params += "\n";
    }
    // The values as the generator reads them back from the text.
    for (auto* list : {&pairs, &steps}) {
        for (Six& v : *list) {
            for (double& x : v) x = std::stod(std::to_string(x));
        }
    }
    vt::write_file("params", params);
    ASSERT_TRUE(generate("varied.pdb", {"--sequence", sequence, "--pairs", std::to_string(n), "--params", "params"}));
    expect_duplex(listing("varied.pdb"), sequence, n, false, pairs, steps, "varied");
}

// One pair: a duplex of one base pair (two chains of one residue, polymers
// by their SEQRES), and one of two whose second bases stand 4 A further
// apart than a pair, too far for any hydrogen bond.
TEST_F(BasePairParameters, OnePairPrintsOneLineAndNothingElse) {
    vt::write_file("params", "pair 2 0 4 0 0 0 0\n");
    const Six values = {0.1, -0.1, 0.2, 4, -11, 2};
    const struct {
        const char* label;
        const char* pairs;
        const char* partner;  // as the listing names it
        std::vector<std::string> options;
    } cases[] = {{"one pair", "1", "B DC 1", {}}, {"second pair apart", "2", "B DC 2", {"--params", "params"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"--sequence", "GC", "--pairs", c.pairs, "--pair", six_text(values)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (!generate("one.pdb", args)) continue;
        Run r = run({"-path", vt::kDataRoot, "-f", "one.pdb", "-o", "3"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        const Listing got = parse_listing(r.out);
        EXPECT_TRUE(got.other.empty()) << r.out;
        EXPECT_TRUE(got.steps.empty()) << r.out;
        ASSERT_EQ(got.pairs.size(), 1u) << r.out;
        const PairLine& p = got.pairs[0];
        EXPECT_EQ(p.chain1 + " " + p.name1 + " " + std::to_string(p.number1), "A DG 1");
        EXPECT_EQ(p.chain2 + " " + p.name2 + " " + std::to_string(p.number2), c.partner);
        expect_six(p.values, values, kPairNames, c.label);
    }
}

// The generator against gemmi, independently of any parameter code: in
// the ideal B-form of a homopolymer every pair is the previous one turned
// by the screw of 36 degrees about and 3.38 A along the helix axis; the
// C1*-C1* distance of a Watson-Crick pair in the standard frame is 10.70 A;
// a propeller-only pair has its two base planes 15 degrees apart.
TEST_F(BasePairParameters, GeneratorAgreesWithGemmi) {
    int status = -1;
    run_csh_command({kPython, "-c", "import gemmi"}, ChildOutput{"/dev/null", true}, &status);
    if (status != 0) GTEST_SKIP() << "no python3-gemmi";
    ASSERT_TRUE(generate("polya.pdb", {"--sequence", "A", "--pairs", "8"}));
    ASSERT_TRUE(generate("prop.pdb", {"--sequence", "G", "--pairs", "3", "--pair", "0,0,0,0,-15,0"}));
    const std::string program = R"(
import gemmi, math, sys
def pair_atoms(model, k, n):
    a = model['A'][k]
    b = model['B'][n - 1 - k]
    return [at.pos for at in a if at.name != 'O3*'] + [at.pos for at in b if at.name != 'O3*']
def screw(tr):
    m = tr.mat.tolist()
    angle = math.degrees(math.acos(max(-1.0, min(1.0, (m[0][0] + m[1][1] + m[2][2] - 1) / 2))))
    axis = [m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]]
    size = math.sqrt(sum(c * c for c in axis))
    t = tr.vec.tolist()
    return angle, sum(a * b for a, b in zip(axis, t)) / size
st = gemmi.read_structure(sys.argv[1])
model = st[0]
n = len(model['A'])
print('cell %.1f %s %d %d' % (st.cell.a, st.spacegroup_hm, len(model), n))  # chains, residues
for k in range(n - 1):
    fixed = pair_atoms(model, k + 1, n)
    moving = pair_atoms(model, k, n)
    sup = gemmi.superpose_positions(fixed, moving)
    angle, rise = screw(sup.transform)
    print('step %d %.3f %.3f %.4f' % (k + 1, angle, rise, sup.rmsd))
for k in range(n):
    c1 = model['A'][k]['C1*'][0].pos.dist(model['B'][n - 1 - k]['C1*'][0].pos)
    print('c1 %d %.3f' % (k + 1, c1))
prop = gemmi.read_structure(sys.argv[2])[0]
ring = ['N1', 'C2', 'N3', 'C4', 'C5', 'C6']
purine = ring + ['N7', 'C8', 'N9']
for k in range(3):
    planes = []
    for res in (prop['A'][k], prop['B'][2 - k]):
        planes.append(gemmi.find_best_plane([res[name][0] for name in (purine if res.name == 'DG' else ring)]))
    cosine = abs(sum(p * q for p, q in zip(planes[0][:3], planes[1][:3])))
    print('planes %d %.3f' % (k + 1, math.degrees(math.acos(min(1.0, cosine)))))
)";
    const std::string out = (dir_ / "gemmi.out").string();
    run_csh_command({kPython, "-c", program, "polya.pdb", "prop.pdb"}, ChildOutput{out, true}, &status);
    const std::string text = vt::read_file(out);
    ASSERT_EQ(status, 0) << text;
    std::istringstream in(text);
    std::string word;
    int steps = 0, c1s = 0, planes = 0;
    while (in >> word) {
        if (word == "cell") {
            double a = 0;
            std::string p, one;
            int chains = 0, residues = 0;
            in >> a >> p >> one >> chains >> residues;
            EXPECT_DOUBLE_EQ(a, 200.0);
            EXPECT_EQ(p + " " + one, "P 1");
            EXPECT_EQ(chains, 2);
            EXPECT_EQ(residues, 8);
        } else if (word == "step") {
            int k = 0;
            double twist = 0, rise = 0, rmsd = 0;
            in >> k >> twist >> rise >> rmsd;
            EXPECT_NEAR(twist, 36.0, kAngleTolerance) << "step " << k;
            EXPECT_NEAR(rise, 3.38, kLengthTolerance) << "step " << k;
            EXPECT_LT(rmsd, 0.002) << "step " << k;
            ++steps;
        } else if (word == "c1") {
            int k = 0;
            double distance = 0;
            in >> k >> distance;
            EXPECT_NEAR(distance, 10.700, 0.002) << "pair " << k;
            ++c1s;
        } else if (word == "planes") {
            int k = 0;
            double angle = 0;
            in >> k >> angle;
            EXPECT_NEAR(angle, 15.0, kAngleTolerance) << "pair " << k;
            ++planes;
        }
    }
    EXPECT_EQ(steps, 7) << text;
    EXPECT_EQ(c1s, 8) << text;
    EXPECT_EQ(planes, 3) << text;
}

}  // namespace
