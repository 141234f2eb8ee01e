// The base-pair search and parameters: candidates from frames, hydrogen
// bonds and pair names on bases placed from the standard-base tables,
// parameters of frames built from the definitions, and the entry's
// analysis on hand-made entries, a symmetry fixture made with gemmi from
// biopython's 1LCD, and 1LCD itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../input/InputTestSupport.h"
#include "BasePairTestSupport.h"
#include "analysis/BasePairs.h"
#include "core/ErrorLog.h"
#include "core/ShellCommand.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"

namespace {

using namespace base_pair_test;

// --- frames built directly

std::unique_ptr<BaseFrame> frame_at(COORD origin, const Placement& turn, bool nitrogen = false, COORD n = COORD()) {
    auto f = std::make_unique<BaseFrame>();
    f->origin = origin;
    for (int k = 0; k < 3; ++k) f->axis[k] = turn.Column(k);
    f->has_n = nitrogen ? 1 : 0;
    f->n = n;
    return f;
}

TEST(PairCandidates, ScreenOfCouples) {
    const Placement flat = identity_placement();
    const struct Case {
        const char* what;
        COORD origin;
        Placement turn;
        bool nitrogens;
        COORD n1, n2;
        bool candidate;
    } cases[] = {
        {"side by side, 6 A", COORD(0, 6, 0), about_axis(COORD(1, 0, 0), 180), false, {}, {}, true},
        {"stacked 3.4 A apart", COORD(0, 0, 3.4), about_axis(COORD(0, 0, 1), 36), false, {}, {}, false},
        {"offset 2.5 A up, inclusive", COORD(0, 6, 2.5), flat, false, {}, {}, true},
        {"offset 2.6 A up", COORD(0, 6, 2.6), flat, false, {}, {}, false},
        {"10 A apart, inclusive", COORD(0, 10, 0), flat, false, {}, {}, true},
        {"10.1 A apart", COORD(0, 10.1, 0), flat, false, {}, {}, false},
        {"inclined 60 degrees", COORD(0, 6, 0), about_axis(COORD(0, 1, 0), 60), false, {}, {}, true},
        {"inclined 70 degrees", COORD(0, 6, 0), about_axis(COORD(0, 1, 0), 70), false, {}, {}, false},
        {"inclined 120 degrees is 60", COORD(0, 6, 0), about_axis(COORD(0, 1, 0), 120), false, {}, {}, true},
        {"nitrogens 5.9 A apart", COORD(0, 6, 0), flat, true, COORD(0, 0, 0), COORD(0, 5.9, 0), false},
        {"nitrogens 6 A apart", COORD(0, 6, 0), flat, true, COORD(0, 0, 0), COORD(0, 6, 0), true},
    };
    for (const Case& c : cases) {
        FrameList frames;
        frames.push_back(frame_at(COORD(), flat, c.nitrogens, c.n1));
        frames.push_back(frame_at(c.origin, c.turn, c.nitrogens, c.n2));
        const auto lists = find_pair_candidates(frames);
        ASSERT_EQ(lists.size(), 2u);
        EXPECT_EQ(lists[0].size(), c.candidate ? 1u : 0u) << c.what;
        EXPECT_TRUE(lists[1].empty()) << c.what;
        if (c.candidate && !lists[0].empty()) {
            EXPECT_EQ(lists[0][0].partner, 1) << c.what;
            EXPECT_EQ(lists[0][0].type, -1) << c.what;
            // 2 x vertical separation + origin distance
            EXPECT_NEAR(lists[0][0].score, 2 * std::fabs(c.origin.z) + Length(c.origin), 1e-9) << c.what;
        }
    }
}

// A couple whose lower base is a symmetry copy is held by the other base;
// the grid finds the same couples in the same order as all couples would.
TEST(PairCandidates, CopiesAndOrder) {
    FrameList frames;
    const Placement flat = identity_placement();
    frames.push_back(frame_at(COORD(0, 0, 0), flat));
    frames.push_back(frame_at(COORD(0, 6, 0), flat));
    frames.back()->op = 1;
    frames.push_back(frame_at(COORD(0, 12, 0), flat));
    frames.push_back(frame_at(COORD(50, 0, 0), flat));
    frames.push_back(frame_at(COORD(0, -5, 1), flat));
    const auto lists = find_pair_candidates(frames);
    auto partners = [&](int i) {
        std::vector<int> out;
        for (const PairCandidate& c : lists[static_cast<size_t>(i)]) out.push_back(c.partner);
        return out;
    };
    EXPECT_EQ(partners(0), (std::vector<int>{1, 4}));  // 0-2 is 12 A apart
    EXPECT_TRUE(partners(1).empty());                  // 1 is a copy: 1-2 goes to 2
    EXPECT_EQ(partners(2), (std::vector<int>{1}));
    EXPECT_TRUE(partners(3).empty());
    EXPECT_TRUE(partners(4).empty());
}

// A frame whose origin is no finite number of sensible size never makes a
// grid cell (the conversion would overflow): it is near nothing, the other
// frames pair as ever, and the log says how many were left out.
TEST(PairCandidates, FramesAtNoFinitePlaceAreLeftOut) {
    const Placement flat = identity_placement();
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    FrameList frames;
    frames.push_back(frame_at(COORD(0, 0, 0), flat));
    frames.push_back(frame_at(COORD(nan, 0, 0), flat));
    frames.push_back(frame_at(COORD(0, 6, 0), flat));
    frames.push_back(frame_at(COORD(0, 1e30, 0), flat));
    frames.push_back(frame_at(COORD(0, 0, -inf), flat));
    input_test::TempDir dir;
    open_error_log("test", dir.file("validation.err").c_str());
    const auto lists = find_pair_candidates(frames);
    close_error_log();
    ASSERT_EQ(lists.size(), 5u);
    ASSERT_EQ(lists[0].size(), 1u);
    EXPECT_EQ(lists[0][0].partner, 2);
    for (size_t i = 1; i < lists.size(); ++i) EXPECT_TRUE(lists[i].empty()) << i;
    const std::string log = input_test::read_file(dir.file("validation.err"));
    EXPECT_NE(log.find("Base pairs: 3 bases whose frame lies at no finite position are left out of "
                       "the search."),
              std::string::npos)
        << log;
}

TEST(PairSearch, BestPartnerSkipsPairedAndUnclassified) {
    CandidateList list = {{3, 5.0, 0}, {4, 4.0, -1}, {5, 4.5, 19}, {6, 4.5, 20}, {7, 1.0, 2}};
    std::vector<int> paired(8, 0);
    PairCandidate chosen;
    EXPECT_EQ(best_partner(list, paired, &chosen), 7);
    EXPECT_EQ(chosen.type, 2);
    paired[7] = 1;
    // 4 is unclassified; 5 and 6 tie and the first wins.
    EXPECT_EQ(best_partner(list, paired, &chosen), 5);
    EXPECT_EQ(chosen.type, 19);
    paired[5] = paired[6] = paired[3] = 1;
    EXPECT_EQ(best_partner(list, paired), -1);
}

TEST(PairSearch, PairNames) {
    EXPECT_EQ(pair_type_name(1), "TYPE_1_PAIR");
    EXPECT_EQ(pair_type_name(18), "TYPE_18_PAIR");
    EXPECT_EQ(pair_type_name(19), "WATSON-CRICK");
    EXPECT_EQ(pair_type_name(20), "WATSON-CRICK");
    EXPECT_EQ(pair_type_name(21), "REVERSED WATSON-CRICK");
    EXPECT_EQ(pair_type_name(23), "HOOGSTEEN");
    EXPECT_EQ(pair_type_name(24), "REVERSED HOOGSTEEN");
    EXPECT_EQ(pair_type_name(29), "TYPE_29_PAIR");
    EXPECT_EQ(pair_type_name(0), "");
    EXPECT_EQ(pair_type_name(30), "");
}

// --- parameters of frames built from the definitions: the middle frame is
// the identity at m; each frame is turned by half the twist about z and then
// by half the bend about the hinge, which lies at phi from y towards -x.

struct StepCase {
    const char* what;
    double shift, slide, rise, tilt, roll, twist;
};

void build_step(const StepCase& c, COORD m, COORD* a_axes, COORD& a_origin, COORD* b_axes, COORD& b_origin) {
    const double bend = std::hypot(c.tilt, c.roll);
    const double phi = std::atan2(c.tilt, c.roll);  // tilt = bend sin phi, roll = bend cos phi
    const COORD hinge(std::sin(phi), std::cos(phi), 0);  // y turned by -phi about z
    const Placement a = compose(about_axis(hinge, -bend / 2), about_axis(COORD(0, 0, 1), -c.twist / 2));
    const Placement b = compose(about_axis(hinge, bend / 2), about_axis(COORD(0, 0, 1), c.twist / 2));
    for (int k = 0; k < 3; ++k) {
        a_axes[k] = a.Column(k);
        b_axes[k] = b.Column(k);
    }
    const COORD half(c.shift / 2, c.slide / 2, c.rise / 2);
    a_origin = COORD(m.x - half.x, m.y - half.y, m.z - half.z);
    b_origin = COORD(m.x + half.x, m.y + half.y, m.z + half.z);
}

TEST(StepParameters, FromTheDefinitions) {
    const StepCase cases[] = {
        {"B-form", 0, 0, 3.38, 0, 0, 36},
        {"roll", 0, 0, 3.38, 0, 10, 36},
        {"tilt", 0, 0, 3.38, -8, 0, 30},
        {"all six", 0.7, -1.2, 3.1, 4, -6, 28},
        {"left-handed", -0.3, 0.4, 3.7, 2, 3, -30},
    };
    for (const StepCase& c : cases) {
        COORD a_axes[3], b_axes[3], a_origin, b_origin, middle[3], middle_origin;
        const COORD m(5, -7, 11);
        build_step(c, m, a_axes, a_origin, b_axes, b_origin);
        std::array<double, 6> p{};
        frame_step_parameters(a_axes, a_origin, b_axes, b_origin, p, middle, middle_origin);
        const double want[6] = {c.shift, c.slide, c.rise, c.tilt, c.roll, c.twist};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(p[static_cast<size_t>(k)], want[k], 1e-9) << c.what << " " << k;
        EXPECT_NEAR(Distance(middle_origin, m), 0, 1e-12) << c.what;
        EXPECT_NEAR(Dot(middle[0], COORD(1, 0, 0)), 1, 1e-9) << c.what;
        EXPECT_NEAR(Dot(middle[1], COORD(0, 1, 0)), 1, 1e-9) << c.what;
        EXPECT_NEAR(Dot(middle[2], COORD(0, 0, 1)), 1, 1e-9) << c.what;
    }
}

// A twist of exactly 180 degrees: the y axes cancel, so the middle y axis
// is the x axis of the turned second frame.
TEST(StepParameters, TwistOf180TakesTheMiddleYFromX) {
    const COORD a_axes[3] = {COORD(1, 0, 0), COORD(0, 1, 0), COORD(0, 0, 1)};
    const COORD b_axes[3] = {COORD(-1, 0, 0), COORD(0, -1, 0), COORD(0, 0, 1)};
    std::array<double, 6> p{};
    COORD middle[3], origin;
    frame_step_parameters(a_axes, COORD(), b_axes, COORD(0.5, 0.2, 3.38), p, middle, origin);
    EXPECT_NEAR(std::fabs(p[5]), 180.0, 1e-9);
    const double sign = p[5] > 0 ? 1 : -1;
    EXPECT_NEAR(middle[1].x, -sign, 1e-12);  // x of the second frame (or its negation at -180)
    EXPECT_NEAR(p[2], 3.38, 1e-12);
    EXPECT_NEAR(p[1], -0.5 * sign, 1e-12);
    EXPECT_NEAR(p[0], 0.2 * sign, 1e-12);
    EXPECT_NEAR(p[3], 0, 1e-12);
    EXPECT_NEAR(p[4], 0, 1e-12);
}

// --- entries read from PDB text

struct DraftResidue {
    std::string name;
    char chain;
    int number;
    std::vector<AtomDraft> atoms;
    char alt = ' ';
};

const char kCrystP1[] = "CRYST1  100.000  100.000  100.000  90.00  90.00  90.00 P 1           1          ";

std::string pdb_text(const std::vector<DraftResidue>& residues, const std::string& cryst1 = kCrystP1) {
    std::string text = "HEADER    TEST                                    01-JAN-00   1TST              \n";
    if (!cryst1.empty()) text += cryst1 + "\n";
    int serial = 0;
    char last_chain = 0;
    for (const DraftResidue& r : residues) {
        if (last_chain != 0 && r.chain != last_chain) text += "TER\n";
        last_chain = r.chain;
        for (const AtomDraft& a : r.atoms) {
            char name[8];
            if (a.name.size() < 4)
                std::snprintf(name, sizeof name, " %-3s", a.name.c_str());
            else
                std::snprintf(name, sizeof name, "%-4s", a.name.c_str());
            char line[128];
            std::snprintf(line, sizeof line, "ATOM  %5d %4s%c%3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                          ++serial, name, r.alt, r.name.c_str(), r.chain, r.number, a.x, a.y, a.z, 1.0, 20.0,
                          std::string(1, a.name[0]).c_str());
            text += line;
        }
    }
    text += "END\n";
    return text;
}

std::unique_ptr<ValidationEntry> read_entry(const std::string& text) {
    input_test::ReadResult read = input_test::read_structure_text(text);
    EXPECT_NE(read.status, 0) << read.log;
    return std::move(read.entry);
}

std::vector<AtomDraft> without(std::vector<AtomDraft> atoms, const std::string& name) {
    atoms.erase(std::remove_if(atoms.begin(), atoms.end(), [&](const AtomDraft& a) { return a.name == name; }),
                atoms.end());
    return atoms;
}

std::string describe(const ValidationEntry& e, const BasePairRecord& r) {
    return r.first_id + "-" + r.second_id + " " + r.name + (r.symmetry.empty() ? "" : " " + r.symmetry);
}

std::vector<std::string> pair_records(const ValidationEntry& e) {
    std::vector<std::string> out;
    for (const auto& r : e.base_pairs) out.push_back(describe(e, *r));
    return out;
}

class BasePairEntries : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }

    // Base 1 (A 1) placed by `where`; base 2 (B 1) in its Watson-Crick
    // position, turned 180 degrees about the x axis of base 1.
    std::vector<DraftResidue> couple(const char* name1, std::vector<AtomDraft> atoms1, const char* name2,
                                     const char* letter2, const Placement& second_in_first = about_axis(COORD(1, 0, 0), 180)) {
        const Placement where = placement(20, 30, 40, COORD(10, 20, 30));
        std::vector<AtomDraft> placed1;
        for (const AtomDraft& a : atoms1) {
            const COORD p = where.Apply(COORD(a.x, a.y, a.z));
            placed1.emplace_back(a.name, p.x, p.y, p.z);
        }
        // A chain of one residue would be read as a ligand: each strand gets a
        // second, lone uridine far from everything.
        return {{name1, 'A', 1, placed1},
                {"U", 'A', 2, placed_base("U", placement(0, 0, 0, COORD(60, 0, 0)))},
                {name2, 'B', 1, placed_base(letter2, compose(where, second_in_first))},
                {"U", 'B', 2, placed_base("U", placement(0, 0, 0, COORD(-60, 0, 0)))}};
    }
    std::vector<AtomDraft> standard(const char* letter) { return placed_base(letter, identity_placement()); }
};

// G-C with all three Watson-Crick bonds: type 19, three records; without
// N2 two bonds remain and no pattern of "CG" is complete: type 0, one record
// for the first base-base bond, named as a pair of the two residues.
TEST_F(BasePairEntries, GuanineCytosineThreeBondsOrTwo) {
    auto e = read_entry(pdb_text(couple("G", standard("G"), "C", "C")));
    ASSERT_TRUE(e);
    e->AnalyzeBasePairs();
    EXPECT_EQ(pair_records(*e), (std::vector<std::string>{"N1-N3 WATSON-CRICK", "N2-O2 WATSON-CRICK",
                                                          "O6-N4 WATSON-CRICK"}));
    ASSERT_EQ(e->pair_parameters.size(), 1u);
    const PairParameterRecord& pair = *e->pair_parameters[0];
    EXPECT_EQ(pair.residue_name1, "G");
    EXPECT_EQ(pair.residue_name2, "C");
    EXPECT_EQ(pair.label_chain1, "A");
    EXPECT_EQ(pair.label_chain2, "B");
    EXPECT_EQ(pair.pair_type, "19");
    EXPECT_EQ(pair.family, "1");
    EXPECT_EQ(pair.symmetry2, "1_555");
    // The ideal pair: all six pair parameters near 0 (coordinates carry
    // three decimals).
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pair.parameters[k], 0, 0.01) << k;
    for (size_t k = 3; k < 6; ++k) EXPECT_NEAR(pair.parameters[k], 0, 0.2) << k;
    EXPECT_TRUE(e->step_parameters.empty());

    auto two = read_entry(pdb_text(couple("G", without(standard("G"), "N2"), "C", "C")));
    ASSERT_TRUE(two);
    two->AnalyzeBasePairs();
    EXPECT_EQ(pair_records(*two), (std::vector<std::string>{"N1-N3 G-C PAIR"}));
    ASSERT_EQ(two->pair_parameters.size(), 1u);
    EXPECT_EQ(two->pair_parameters[0]->pair_type, "");
    // Watson-Crick edges on both sides, cis.
    EXPECT_EQ(two->pair_parameters[0]->family, "1");
}

// A second call adds nothing; an entry without a crystal record gets no
// pairs at all.
TEST_F(BasePairEntries, OnceAndOnlyWithACrystalRecord) {
    auto e = read_entry(pdb_text(couple("G", standard("G"), "C", "C")));
    ASSERT_TRUE(e);
    e->AnalyzeBasePairs();
    e->AnalyzeBasePairs();
    EXPECT_EQ(e->base_pairs.size(), 3u);
    EXPECT_EQ(e->pair_parameters.size(), 1u);

    // The text reader always gives a crystal record (a placeholder without
    // CRYST1), so take it away.
    auto bare = read_entry(pdb_text(couple("G", standard("G"), "C", "C")));
    ASSERT_TRUE(bare);
    bare->crystal.reset();
    bare->AnalyzeBasePairs();
    EXPECT_TRUE(bare->base_pairs.empty());
    EXPECT_TRUE(bare->pair_parameters.empty());
}

// Inosine is fitted and paired as G: against C it has no N2, so two bonds
// and no named pattern.
TEST_F(BasePairEntries, InosineAsGuanine) {
    auto e = read_entry(pdb_text(couple("I", without(standard("G"), "N2"), "C", "C")));
    ASSERT_TRUE(e);
    e->AnalyzeBasePairs();
    EXPECT_EQ(pair_records(*e), (std::vector<std::string>{"N1-N3 I-C PAIR"}));
    ASSERT_EQ(e->pair_parameters.size(), 1u);
    EXPECT_EQ(e->pair_parameters[0]->residue_name1, "I");
}

// Pseudouridine is fitted with its own table and bonds as U: placed where a
// U would pair with A, its O2 (at U's O4 place) meets N6 of A, which is the
// reversed Watson-Crick pattern of the table.
TEST_F(BasePairEntries, PseudouridineFittedWithItsOwnTable) {
    auto e = read_entry(pdb_text(couple("A", standard("A"), "PSU", "P")));
    ASSERT_TRUE(e);
    e->AnalyzeBasePairs();
    EXPECT_EQ(pair_records(*e),
              (std::vector<std::string>{"N1-N3 REVERSED WATSON-CRICK", "N6-O2 REVERSED WATSON-CRICK"}));
    ASSERT_EQ(e->pair_parameters.size(), 1u);
    EXPECT_EQ(e->pair_parameters[0]->pair_type, "21");
    EXPECT_EQ(e->pair_parameters[0]->residue_name2, "PSU");
}

// Two adenines bonded N6-N1 and N1-N6, the second turned 180 degrees about
// the base normal: type 1 on the Watson-Crick edges of both, the glycosidic
// bonds pointing apart (trans, family 2). The cis family of the same edges
// is the two-bond G-C couple above.
TEST_F(BasePairEntries, EdgesAndTrans) {
    const StandardBase* a = standard_base_for("A");
    const COORD n1 = a->coords[static_cast<size_t>(find_standard_atom(a->count, a->names.data(), "N1"))];
    const COORD n6 = a->coords[static_cast<size_t>(find_standard_atom(a->count, a->names.data(), "N6"))];
    COORD middle;
    middle.SetMidpoint(n1, n6);
    // In the plane, perpendicular to N1-N6, away from the ring; the two
    // bonds come out 2.9 A long.
    COORD away(n6.y - n1.y, -(n6.x - n1.x), 0);
    away.Normalize();
    const COORD centre(middle.x + 1.45 * away.x, middle.y + 1.45 * away.y, 0);
    auto e = read_entry(pdb_text(couple("A", standard("A"), "A", "A", about_axis(COORD(0, 0, 1), 180, centre))));
    ASSERT_TRUE(e);
    e->AnalyzeBasePairs();
    EXPECT_EQ(pair_records(*e), (std::vector<std::string>{"N1-N6 TYPE_1_PAIR", "N6-N1 TYPE_1_PAIR"}));
    ASSERT_EQ(e->pair_parameters.size(), 1u);
    EXPECT_EQ(e->pair_parameters[0]->pair_type, "1");
    EXPECT_EQ(e->pair_parameters[0]->family, "2");
    // Turned about the normal, the pair opens by 180 degrees.
    EXPECT_NEAR(std::fabs(e->pair_parameters[0]->parameters[5]), 180.0, 0.2);
}

// Only the first alternate location enters the first search.
TEST_F(BasePairEntries, SecondLocationAloneIsLeftOut) {
    auto residues = couple("G", standard("G"), "C", "C");
    residues[2].alt = 'B';
    auto e = read_entry(pdb_text(residues));
    ASSERT_TRUE(e);
    e->AnalyzeBasePairs();
    EXPECT_TRUE(e->base_pairs.empty());
    residues[2].alt = 'A';
    auto first = read_entry(pdb_text(residues));
    ASSERT_TRUE(first);
    first->AnalyzeBasePairs();
    EXPECT_EQ(first->base_pairs.size(), 3u);
}

// --- the symmetry search on a duplex that the crystal builds from one of
// its strands (strands B 1-4 and C 8-11 of 1LCD are both AATT). gemmi
// turns the duplex so that its two-fold is the b axis of a "P 1 2 1"
// cell, and writes the second strand out by the crystal's operator as well.

const std::string kPython = "/usr/bin/python3";
const std::string kFixtureScript = std::string(TEST_DATA_DIR) + "/../analysis/symmetry_duplex.py";

class SymmetryDuplex : public BasePairEntries {
  protected:
    void SetUp() override {
        BasePairEntries::SetUp();
        int status = -1;
        run_csh_command({kPython, "-c", "import gemmi"}, ChildOutput{"/dev/null", true}, &status);
        if (status != 0) GTEST_SKIP() << "python3-gemmi is not installed";
        const std::string entry = dir_.write("1LCD.pdb", input_test::read_entry_text(std::string(TEST_DATA_DIR) +
                                                                                       "/entries/1LCD.pdb.gz"));
        run_csh_command({kPython, kFixtureScript, entry, dir_.path()}, ChildOutput{dir_.file("fixture.log"), true},
                        &status);
        ASSERT_EQ(status, 0) << input_test::read_file(dir_.file("fixture.log"));
    }
    std::unique_ptr<ValidationEntry> analysed(const std::string& file) {
        auto e = read_entry(input_test::read_file(dir_.file(file)));
        if (e) e->AnalyzeBasePairs();
        return e;
    }
    TempDir dir_;
};

TEST_F(SymmetryDuplex, OneStrandPairsWithItsCopy) {
    auto both = analysed("both_strands.pdb");
    auto one = analysed("one_strand.pdb");
    auto p1 = analysed("one_strand_p1.pdb");
    ASSERT_TRUE(both && one && p1);
    ASSERT_EQ(both->crystal->space_group, "P 1 2 1");

    // Written out, the two strands pair as any duplex: A-T Watson-Crick.
    ASSERT_EQ(both->pair_parameters.size(), 4u);
    ASSERT_EQ(both->step_parameters.size(), 3u);
    for (const auto& r : both->base_pairs) EXPECT_EQ(r->name, "WATSON-CRICK") << describe(*both, *r);

    // From one strand: the same pairs and parameters, the second base being
    // the copy under operator 2.
    ASSERT_EQ(one->pair_parameters.size(), both->pair_parameters.size());
    ASSERT_EQ(one->step_parameters.size(), both->step_parameters.size());
    for (size_t i = 0; i < one->pair_parameters.size(); ++i) {
        const PairParameterRecord& got = *one->pair_parameters[i];
        const PairParameterRecord& want = *both->pair_parameters[i];
        EXPECT_EQ(got.label_chain1, "B");
        EXPECT_EQ(got.label_chain2, "B");
        EXPECT_EQ(got.symmetry2, "2_555");
        EXPECT_EQ(got.residue_number1, want.residue_number1);
        EXPECT_EQ(got.residue_number2, want.residue_number2);
        EXPECT_EQ(got.residue_name2, want.residue_name2);
        for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(got.parameters[k], want.parameters[k], k < 3 ? 0.01 : 0.05) << i;
    }
    for (size_t i = 0; i < one->step_parameters.size(); ++i) {
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_NEAR(one->step_parameters[i]->parameters[k], both->step_parameters[i]->parameters[k],
                        k < 3 ? 0.01 : 0.05)
                << i;
        }
        EXPECT_EQ(one->step_parameters[i]->symmetries[1], "2_555");
        EXPECT_EQ(one->step_parameters[i]->symmetries[2], "1_555");
    }
    ASSERT_EQ(one->base_pairs.size(), both->base_pairs.size());
    for (const auto& r : one->base_pairs) {
        EXPECT_EQ(r->symmetry, "2_555") << describe(*one, *r);
        EXPECT_EQ(r->name, "WATSON-CRICK");
    }

    // "P 1" has no operator to make the second strand: no search, no pairs.
    EXPECT_EQ(p1->crystal->space_group, "P 1");
    EXPECT_TRUE(p1->base_pairs.empty());
    EXPECT_TRUE(p1->pair_parameters.empty());
}

// --- biopython's 1LCD: a protein-DNA complex with an 11-base-pair duplex
// (strands B 1-11 and C 1-11, named with current atom names).

TEST_F(BasePairEntries, LacOperatorDuplex) {
    input_test::ReadResult read =
        input_test::read_structure_file(std::string(TEST_DATA_DIR) + "/entries/1LCD.pdb.gz");
    ASSERT_TRUE(read.entry);
    ValidationEntry& e = *read.entry;
    e.AnalyzeBasePairs();
    ASSERT_EQ(e.pair_parameters.size(), 11u);
    ASSERT_EQ(e.step_parameters.size(), 10u);
    for (size_t i = 0; i < 11; ++i) {
        const PairParameterRecord& pair = *e.pair_parameters[i];
        // Strand I is chain B, in order; its partner runs C 11 down to C 1.
        EXPECT_EQ(pair.label_chain1, "B") << i;
        EXPECT_EQ(pair.label_chain2, "C") << i;
        EXPECT_EQ(pair.auth_number1, static_cast<int>(i) + 1) << i;
        EXPECT_EQ(pair.auth_number2, 11 - static_cast<int>(i)) << i;
        const std::string bases = base_letter(pair.residue_name1.c_str()) + base_letter(pair.residue_name2.c_str());
        EXPECT_TRUE(bases == "AT" || bases == "TA" || bases == "GC" || bases == "CG") << bases;
        EXPECT_TRUE(pair.pair_type == "19" || pair.pair_type == "20") << i << " " << pair.pair_type;
        EXPECT_EQ(pair.family, "1");
        EXPECT_LT(std::fabs(pair.parameters[5]), 25.0) << "opening of pair " << i;
    }
    for (const auto& r : e.base_pairs) EXPECT_EQ(r->name, "WATSON-CRICK") << describe(e, *r);
    double twist = 0, rise = 0;
    for (const auto& step : e.step_parameters) {
        EXPECT_GT(step->parameters[5], 15.0);
        EXPECT_LT(step->parameters[5], 50.0);
        EXPECT_GT(step->parameters[2], 2.5);
        EXPECT_LT(step->parameters[2], 4.5);
        twist += step->parameters[5] / 10;
        rise += step->parameters[2] / 10;
    }
    // B-DNA: about 36 degrees and 3.4 A per step.
    EXPECT_NEAR(twist, 34.5, 3.0);
    EXPECT_NEAR(rise, 3.3, 0.3);
}

}  // namespace
