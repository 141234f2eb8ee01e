// Atom-level reports of single residues: missing and extra atoms against the
// component dictionary, the terminal-hydrogen note, and the five report
// lines of the letter's atom block.
#include "analysis/AtomReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

using analysis_test::AtomDraft;
using analysis_test::make_residue;

struct P3 {
    double x, y, z;
};

class AtomReports : public ::testing::Test {
  protected:
    void SetUp() override { analysis_test::load_library(); }

    // The component's atoms, heavy ones or hydrogens.
    static std::vector<std::string> component_atoms(const char* id, bool hydrogens) {
        std::vector<std::string> names;
        const ChemComponent* component = find_component(id);
        if (component == nullptr) return names;
        for (int i = 0; i < component->atomCount; ++i) {
            const ComponentAtom* atom = component->GetAtom(i);
            if ((atom->hydrogen != 0) == hydrogens) names.push_back(atom->name);
        }
        return names;
    }

    static std::string joined(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names) text += n + " ";
        return text;
    }

    static void mark_hydrogens(Residue& residue) {
        for (int slot = 0; slot < residue.AtomCount(); ++slot) {
            Atom& atom = *residue.GetAtom(slot);
            const char* name = atom.GetAuthAtomId();
            const char first = name[0] >= '0' && name[0] <= '9' ? name[1] : name[0];
            atom.SetHydrogen(first == 'H' || first == 'D');
        }
    }
};

// A residue lacking part of its component: the heavy atoms are listed in
// dictionary order (OXT never); hydrogens only when they are expected.
TEST_F(AtomReports, MissingAtomsFollowTheDictionary) {
    const std::vector<std::string> heavy = component_atoms("LYS", false);
    const std::vector<std::string> hydrogens = component_atoms("LYS", true);
    ASSERT_GE(heavy.size(), 9u) << "no LYS in the dictionary";
    std::vector<std::string> expected_heavy;
    for (const std::string& name : heavy) {
        if (name != "N" && name != "CA" && name != "C" && name != "O" && name != "OXT")
            expected_heavy.push_back(name);
    }
    for (int nmr : {0, 1}) {
        auto residue = make_residue("LYS", {{"N"}, {"CA"}, {"C"}, {"O"}}, "A", 5);
        list_missing_atoms(*residue, kind_ATOMP, 0, nmr);
        std::string expected = joined(expected_heavy);
        if (nmr == 1) {
            // In dictionary order, heavy atoms and hydrogens as the
            // dictionary mixes them; compare as sets of names.
            for (const std::string& h : hydrogens) {
                if (h != "HXT" && h != "HN2") expected += h + " ";
            }
        }
        std::vector<std::string> got, want;
        std::istringstream a(residue->GetMissingAtoms()), b(expected);
        for (std::string w; a >> w;) got.push_back(w);
        for (std::string w; b >> w;) want.push_back(w);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "nmr " << nmr;
        EXPECT_EQ(residue->GetExtraAtoms(), "") << "nmr " << nmr;
    }
}

// Extra atoms are the residue's names that the component lacks; OXT, a
// deuterium of a dictionary hydrogen and the N-terminal 1H/2H/3H are not.
TEST_F(AtomReports, ExtraAtomsAndTheirExceptions) {
    const std::vector<std::string> hydrogens = component_atoms("LYS", true);
    ASSERT_FALSE(hydrogens.empty()) << "no LYS in the dictionary";
    // A deuterium named after the dictionary's last hydrogen (not the
    // amide H, which a chain's first residue may lack).
    const std::string hydrogen = hydrogens.back();
    std::string deuterium = hydrogen;
    deuterium[deuterium.find('H')] = 'D';
    const struct {
        int first_residue;
        std::vector<AtomDraft> extra_atoms;
        const char* extra;
    } cases[] = {
        {0, {{"XX1", 0, 0, 0, "", "C"}}, "XX1 "},
        {0, {{"OXT", 0, 0, 0, "", "O"}}, ""},
        {0, {{deuterium, 0, 0, 0, "", "D"}}, ""},
        {1, {{"1H", 0, 0, 0, "", "H"}, {"2H", 0, 0, 0, "", "H"}, {"3H", 0, 0, 0, "", "H"}}, ""},
        {0, {{"1H", 0, 0, 0, "", "H"}}, "1H "},
    };
    for (const auto& c : cases) {
        std::vector<AtomDraft> atoms;
        for (const std::string& name : component_atoms("LYS", false)) {
            if (name != "OXT") atoms.push_back({name});
        }
        for (const AtomDraft& draft : c.extra_atoms) atoms.push_back(draft);
        auto residue = make_residue("LYS", atoms, "A", 5);
        mark_hydrogens(*residue);
        list_missing_atoms(*residue, kind_ATOMP, c.first_residue, 1);
        EXPECT_EQ(residue->GetExtraAtoms(), c.extra) << c.extra_atoms.front().name;
        // A deuterium stands for its hydrogen, which is not missing.
        const bool deuterated = c.extra_atoms.front().name == deuterium;
        EXPECT_EQ(residue->GetMissingAtoms().find(hydrogen + " ") == std::string::npos, deuterated)
            << residue->GetMissingAtoms();
    }
}

// A water oxygen under another name is the water's O; the first
// nucleotide of a chain lacks no phosphate, a later one does.
TEST_F(AtomReports, WaterOxygenAndFirstNucleotide) {
    auto water = make_residue("HOH", {{"OW1", 0, 0, 0, "", "O"}}, "W", 1);
    list_missing_atoms(*water, kind_HETAS, 0, 0);
    EXPECT_EQ(water->GetMissingAtoms(), "");
    EXPECT_EQ(water->GetExtraAtoms(), "");

    std::vector<AtomDraft> atoms;
    for (const std::string& name : component_atoms("C", false)) {
        if (name != "P" && name != "O1P" && name != "O2P" && name != "OP1" && name != "OP2") atoms.push_back({name});
    }
    ASSERT_FALSE(atoms.empty()) << "no C in the dictionary";
    auto first = make_residue("C", atoms, "B", 1);
    list_missing_atoms(*first, kind_ATOMN, 1, 0);
    auto later = make_residue("C", atoms, "B", 2);
    list_missing_atoms(*later, kind_ATOMN, 0, 0);
    EXPECT_EQ(first->GetMissingAtoms().find("P "), std::string::npos) << first->GetMissingAtoms();
    EXPECT_EQ(later->GetMissingAtoms().rfind("P ", 0), 0u) << later->GetMissingAtoms();
}

// A deoxynucleotide under its current names (DA with OP1, HO5', H2'): the
// phosphate of a chain's first residue, the terminal OP3 and HO3' and a
// 5' hydroxyl hydrogen are no findings; its H2' is a real hydrogen.
TEST_F(AtomReports, DeoxynucleotideUnderCurrentNames) {
    std::vector<AtomDraft> atoms;
    for (const std::string& name : component_atoms("DA", false)) {
        if (name != "P" && name != "OP1" && name != "OP2" && name != "OP3") atoms.push_back({name});
    }
    ASSERT_FALSE(atoms.empty()) << "the data root's dictionary has no DA";
    ASSERT_NE(find_component("DA")->FindAtom("OP1"), nullptr) << "the dictionary's DA lost its current names";
    atoms.push_back({"HO5'", 0, 0, 0, "", "H"});
    auto first = make_residue("DA", atoms, "B", 1);
    mark_hydrogens(*first);
    list_missing_atoms(*first, kind_ATOMN, 1, 1);
    std::istringstream words(first->GetMissingAtoms());
    std::set<std::string> missing;
    for (std::string w; words >> w;) missing.insert(w);
    for (const char* absent : {"P", "OP1", "OP2", "OP3", "HO3'", "HOP3", "HOP2"})
        EXPECT_EQ(missing.count(absent), 0u) << absent << " in " << first->GetMissingAtoms();
    if (find_component("DA")->FindAtom("H2'") != nullptr) {
        EXPECT_EQ(missing.count("H2'"), 1u) << first->GetMissingAtoms();
    }
    EXPECT_EQ(first->GetExtraAtoms(), "");

    // A later residue lacks its phosphate.
    auto later = make_residue("DA", atoms, "B", 2);
    mark_hydrogens(*later);
    list_missing_atoms(*later, kind_ATOMN, 0, 0);
    EXPECT_EQ(later->GetMissingAtoms(), "P OP1 OP2 ");
    EXPECT_EQ(later->GetExtraAtoms(), "HO5' ");
}

TEST_F(AtomReports, TerminalHydrogenNote) {
    const struct {
        std::vector<AtomDraft> atoms;
        const char* note;
    } cases[] = {
        {{{"N"}, {"H"}, {"1H"}, {"2H"}}, "H is extra (1H, 2H already exist) "},
        {{{"N"}, {"H"}}, "H "},
        {{{"N"}, {"H"}, {"1H"}, {"2H"}, {"3H"}}, "H is extra (1H, 2H, 3H already exist) "},
        {{{"N"}, {"H"}, {"3H"}}, "H is extra (3H already exist) "},
        {{{"N"}, {"1H"}}, ""},
    };
    for (const auto& c : cases) {
        auto residue = make_residue("GLY", c.atoms);
        check_terminal_hydrogens(*residue);
        EXPECT_EQ(residue->GetExtraAtoms(), c.note) << c.note;
    }
}

// One line per finding of each report, in the letter's formats.
TEST_F(AtomReports, ReportLines) {
    const struct {
        const char* what;
        std::vector<AtomDraft> atoms;
        std::vector<float> occupancies;
        const char* ins_code;
        const char* expected;
    } cases[] = {
        {"alt", {{"CA", 1, 2, 3, "A"}, {"CA", 4, 5, 6, "1"}}, {}, "",
         " Atom CA   ALA  A   10 (   4.000   5.000   6.000) has alt ID '1'\n"},
        {"occupancy", {{"CA", 1, 2, 3, "A"}, {"CA", 4, 5, 6, "B"}}, {0.6f, 0.5f}, "",
         "\nAtom 'CA ALA 10 A' has occupancy 1.100\n"},
        {"occupancy", {{"CA", 1, 2, 3, "A"}, {"CA", 4, 5, 6, "B"}}, {0.5f, 0.5f}, "", ""},
        {"occupancy",
         {{"CA", 0, 0, 0, "A"}, {"CA", 1, 0, 0, "B"}, {"CA", 2, 0, 0, "C"}, {"CA", 3, 0, 0, "D"},
          {"CA", 4, 0, 0, "E"}, {"CA", 5, 0, 0, "F"}, {"CA", 6, 0, 0, "G"}, {"CA", 7, 0, 0, "H"},
          {"CA", 8, 0, 0, "I"}, {"CA", 9, 0, 0, "J"}},
         {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, "", ""},
        {"insertion", {{"N", 0, 0, 0}, {"CA", 1.5, 0, 0}}, {}, "1",
         "Residue ALA  A   10 has wrong insertion code '1'\n"},
        {"insertion", {{"N", 0, 0, 0}}, {}, "A", ""},
        {"insertion", {{"N", 0, 0, 0}}, {}, "b", ""},
        {"duplicate", {{"N", 1, 2, 3}, {"CA", 1.001, 2, 3}}, {}, "",
         "\nAtoms with same coordinates:\n"
         "\tATOM      1    N ALA A  10    "
         "   1.000   2.000   3.000  1.00  0.00\n"
         "\tATOM      2   CA ALA A  10    "
         "   1.001   2.000   3.000  1.00  0.00\n"},
        {"duplicate", {{"CA", 1, 2, 3, "A"}, {"CA", 1, 2, 3, "B"}}, {}, "", ""},
        {"duplicate", {{"N", 1, 2, 3}, {"CA", 1.0025, 2, 3}}, {}, "", ""},
        // A line written three times: each repeat once, with the first.
        {"duplicate", {{"N", 1, 2, 3}, {"N", 1, 2, 3}, {"N", 1, 2, 3}}, {}, "",
         "\nAtoms with same coordinates:\n"
         "\tATOM      1    N ALA A  10    "
         "   1.000   2.000   3.000  1.00  0.00\n"
         "\tATOM      2    N ALA A  10    "
         "   1.000   2.000   3.000  1.00  0.00\n"
         "\nAtoms with same coordinates:\n"
         "\tATOM      1    N ALA A  10    "
         "   1.000   2.000   3.000  1.00  0.00\n"
         "\tATOM      3    N ALA A  10    "
         "   1.000   2.000   3.000  1.00  0.00\n"},
    };
    for (const auto& c : cases) {
        auto residue = make_residue("ALA", c.atoms, "A", 10);
        for (int slot = 0; slot < residue->AtomCount(); ++slot) {
            Atom& atom = *residue->GetAtom(slot);
            atom.SetOccupancy(c.occupancies.empty() ? 1.0f : c.occupancies[static_cast<size_t>(slot)]);
            atom.SetInsCode(c.ins_code);
        }
        std::string text;
        const std::string what = c.what;
        if (what == "alt") report_alt_id_atoms(*residue, text);
        if (what == "occupancy") report_partial_occupancy(*residue, text);
        if (what == "insertion") report_wrong_insertion_code(*residue, text);
        if (what == "duplicate") report_duplicate_atoms(*residue, text);
        EXPECT_EQ(text, c.expected) << what;
    }
}

// "Atoms with same coordinates" from the definition, pair by pair: each atom
// j (slot order) with the first atom i before it whose alternate location
// is compatible and whose x, y and z differ from j's by less than 0.002 A,
// each difference rounded to single precision; the pairs in the order (i, j).
std::string same_coordinates_pair_by_pair(const Residue& residue) {
    std::vector<std::pair<int, int>> pairs;
    for (int j = 1; j < residue.AtomCount(); ++j) {
        const Atom& b = *residue.GetAtom(j);
        for (int i = 0; i < j; ++i) {
            const Atom& a = *residue.GetAtom(i);
            const bool compatible = a.GetLabelAltId()[0] == '\0' || b.GetLabelAltId()[0] == '\0' ||
                                    std::string(a.GetLabelAltId()) == b.GetLabelAltId();
            const COORD p = a.GetCoord(), q = b.GetCoord();
            if (compatible && std::fabs(static_cast<float>(p.x - q.x)) < 0.002f &&
                std::fabs(static_cast<float>(p.y - q.y)) < 0.002f && std::fabs(static_cast<float>(p.z - q.z)) < 0.002f) {
                pairs.emplace_back(i, j);
                break;
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& [i, j] : pairs) report_same_coordinates(*residue.GetAtom(i), *residue.GetAtom(j), text, 0);
    return text;
}

// Random residues of up to 200 atoms on a few places: offsets at and around
// the 0.002 A limit, exact copies, alternate locations, coordinates that are
// no numbers, -0 beside 0, and places far out.
TEST_F(AtomReports, SameCoordinatesAsThePairByPairDefinition) {
    std::mt19937 rng(2);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const double offsets[] = {0, 0.001, -0.001, 0.0019, -0.0019, 0.002, -0.002, 0.0021, 0.004, -0.0041, 0.5};
    const char* alts[] = {"", "", "A", "B"};
    int reported = 0;
    for (int trial = 0; trial < 150; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::vector<P3> places;
        for (int k = 0, n = 1 + pick(6); k < n; ++k) places.push_back({0.003 * pick(5), 1.0 + 0.0035 * pick(3), 2.0});
        if (pick(4) == 0) places.push_back({-2e7, 5e6, 1.0});
        if (pick(4) == 0) places.push_back({-0.0, 1.0, 2.0});  // on 0.0 and itself, but not the same bits
        if (pick(4) == 0) places.push_back({1e17, 1.0, 2.0});  // beyond the outermost cells
        std::vector<AtomDraft> atoms;
        for (int k = 0, n = pick(200); k < n; ++k) {
            if (!atoms.empty() && pick(5) == 0) {  // a line written again
                atoms.push_back(atoms[static_cast<size_t>(pick(static_cast<int>(atoms.size())))]);
                continue;
            }
            const P3 at = places[static_cast<size_t>(pick(static_cast<int>(places.size())))];
            auto moved = [&](double v) {
                const double offset = offsets[pick(11)];
                return offset == 0 ? v : v + offset;  // -0 + 0 would be 0
            };
            double x = moved(at.x), y = moved(at.y), z = moved(at.z);
            if (pick(30) == 0) y = std::numeric_limits<double>::quiet_NaN();
            atoms.emplace_back("C" + std::to_string(pick(3)), x, y, z, alts[pick(4)]);
        }
        auto residue = make_residue("UNK", atoms, "A", 10);
        std::string text;
        report_duplicate_atoms(*residue, text);
        ASSERT_EQ(text, same_coordinates_pair_by_pair(*residue));
        reported += text.empty() ? 0 : 1;
    }
    EXPECT_GT(reported, 100);
}

// The four atoms of a glycine written 60 times over, in place or 40 A apart
// (1,250 copies, 5,000 atoms in one residue).
TEST_F(AtomReports, SameCoordinatesOfCopiesOfAResidue) {
    const AtomDraft glycine[] = {{"N", 0, 0, 0}, {"CA", 1.458, 0, 0}, {"C", 2.0, 1.42, 0}, {"O", 1.3, 2.4, 0}};
    std::vector<AtomDraft> in_place, apart;
    for (const AtomDraft& atom : glycine) {
        for (int k = 0; k < 60; ++k) in_place.push_back(atom);
    }
    for (int k = 0; k < 1250; ++k) {
        for (AtomDraft atom : glycine) {
            atom.x += 40.0 * (k % 11), atom.y += 40.0 * (k / 11 % 11), atom.z += 40.0 * (k / 121);
            apart.push_back(atom);
        }
    }
    std::string text;
    report_duplicate_atoms(*make_residue("GLY", apart), text);
    EXPECT_EQ(text, "");
    // Each copy once, with the first: 4 x 59 reports.
    report_duplicate_atoms(*make_residue("GLY", in_place), text);
    std::istringstream lines(text);
    int headings = 0, firsts = 0;
    std::string line, first_line;
    while (std::getline(lines, line)) {
        if (line == "Atoms with same coordinates:") {
            ++headings;
            std::getline(lines, line);
            const int serial = std::stoi(line.substr(7, 5));
            if ((serial - 1) % 60 == 0) ++firsts;
        }
    }
    EXPECT_EQ(headings, 4 * 59);
    EXPECT_EQ(firsts, 4 * 59);
}

// Occupancy lines: the insertion code and chain decide the form.
TEST_F(AtomReports, OccupancyLineForms) {
    const struct {
        const char* ins;
        const char* chain;
        const char* line;
    } cases[] = {
        {"A", "B", "Atom 'CA SER 7A B' has occupancy 1.250\n"},
        {"A", "", "\nAtom 'CA SER 7A' has occupancy 1.250\n"},
        {"", "B", "\nAtom 'CA SER 7 B' has occupancy 1.250\n"},
        {"", "", "\nAtom 'CA SER 7' has occupancy 1.250\n"},
    };
    for (const auto& c : cases) {
        auto residue = make_residue("SER", {{"CA"}}, c.chain, 7);
        residue->GetAtom(0)->SetInsCode(c.ins);
        std::string text;
        report_occupancy_line(text, *residue->GetAtom(0), "CA", 1.25);
        EXPECT_EQ(text, c.line);
    }
}

// An atom whose element disagrees with the dictionary's; the model number
// appears for entries of several models.
TEST_F(AtomReports, ElementMismatch) {
    auto residue = make_residue("ALA", {{"N", 0, 0, 0, "", "N"}, {"CA", 1.5, 0, 0, "", "CA"}}, "A", 3);
    std::string one, several;
    report_element_mismatch(*residue, -1, one);
    report_element_mismatch(*residue, 2, several);
    EXPECT_EQ(one, "     ALA(    A   3)         CA        CA      C \n");
    EXPECT_EQ(several, "     ALA(  2 A   3)         CA        CA      C \n");
    auto unknown = make_residue("UNK", {{"CA", 0, 0, 0, "", "CA"}});
    std::string none;
    report_element_mismatch(*unknown, -1, none);
    EXPECT_EQ(none, "");
}

}  // namespace
