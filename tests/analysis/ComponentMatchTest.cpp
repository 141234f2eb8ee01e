// Non-standard residues renamed to their dictionary components by matching
// bond graphs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "model/AnalysisSteps.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"

namespace {

using analysis_test::atom_names;
using analysis_test::AtomDraft;
using analysis_test::make_residue;

class ComponentMatch : public ::testing::Test {
  protected:
    void SetUp() override { analysis_test::load_library(); }

    // The component's heavy atoms at its own coordinates, with the names
    // given by `rename` (dictionary name -> residue name).
    std::vector<AtomDraft> heavy_atoms(const char* id, const std::vector<std::pair<std::string, std::string>>& rename) {
        std::vector<AtomDraft> drafts;
        // A missing component gives an empty list, which the tests treat as the component being
        // absent from the loaded data.
        const ChemComponent* component = find_component(id);
        if (component == nullptr) return drafts;
        for (int i = 0; i < component->atomCount; ++i) {
            const ComponentAtom* atom = component->GetAtom(i);
            // Hydrogens are skipped, so the drafts carry heavy atoms only.
            if (atom->hydrogen) continue;
            std::string name = atom->name;
            // Each pair is tested against the dictionary name, not the running name, so {PA→PG,
            // PG→PA} swaps the two names instead of chaining them back to PA.
            for (const auto& [from, to] : rename) {
                if (atom->name == from) name = to;
            }
            // Dictionary coordinates are held as text and parsed with atof; the alternate location
            // is left empty.
            drafts.push_back({name, std::atof(atom->x.c_str()), std::atof(atom->y.c_str()), std::atof(atom->z.c_str()),
                             "", atom->element});
        }
        return drafts;
    }
};

TEST_F(ComponentMatch, ShuffledLigandNamesComeBack) {
    const std::vector<AtomDraft> named = heavy_atoms("ATP", {});
    ASSERT_FALSE(named.empty()) << "the data root has no component ATP";
    // Exchange the names of two phosphorus atoms and of two oxygens.
    auto residue = make_residue("ATP", heavy_atoms("ATP", {{"PA", "PG"}, {"PG", "PA"}, {"O1A", "O2G"}, {"O2G", "O1A"}}));
    std::string report;
    match_residue_to_component(*residue, report);
    // An empty report means the match succeeded without any message.
    EXPECT_EQ(report, "");
    std::vector<std::string> expected;
    for (const AtomDraft& draft : named) expected.push_back(draft.name);
    // The atoms keep their order, so the restored names must equal the dictionary's heavy-atom
    // names position by position.
    EXPECT_EQ(atom_names(*residue), expected);
    EXPECT_NE(residue->FindAtom("PA"), nullptr);
    EXPECT_STREQ(residue->FindAtom("PA")->GetAuthAtomId(), "PA");

    // Already named like the component: nothing changes.
    auto same = make_residue("ATP", named);
    match_residue_to_component(*same, report);
    EXPECT_EQ(atom_names(*same), expected);
}

TEST_F(ComponentMatch, SpecialResiduesAndFailures) {
    std::string report;
    // UNL atoms keep their given names even though they lie 1.5 Å apart.
    auto unl = make_residue("UNL", {{"X1", 0, 0, 0}, {"X2", 1.5, 0, 0}});
    match_residue_to_component(*unl, report);
    EXPECT_EQ(atom_names(*unl), (std::vector<std::string>{"X1", "X2"}));

    // The atoms are spaced 5 and 4 Å apart along x, yet CH1 and CH2 are expected as CM1 and CM2
    // while C1 keeps its name.
    auto tml = make_residue("TML", {{"CH1"}, {"CH2", 5}, {"C1", 9}});
    match_residue_to_component(*tml, report);
    EXPECT_EQ(atom_names(*tml), (std::vector<std::string>{"CM1", "CM2", "C1"}));
    EXPECT_NE(tml->FindAtom("CM2"), nullptr);
    EXPECT_EQ(report, "");

    // This runs only when the dictionary holds ZN as a single atom; that atom's name then replaces
    // ZN1.
    if (find_component("ZN") != nullptr && find_component("ZN")->atomCount == 1) {
        auto zinc = make_residue("ZN", {{"ZN1"}});
        match_residue_to_component(*zinc, report);
        EXPECT_EQ(atom_names(*zinc), (std::vector<std::string>{find_component("ZN")->GetAtom(0)->name}));
    }

    // A component absent from the dictionary leaves a message naming the residue, with a leading
    // and a trailing newline.
    auto unknown = make_residue("QQ9", {{"C1", 0, 0, 0, "", "C"}, {"C2", 1.5, 0, 0, "", "C"}});
    match_residue_to_component(*unknown, report);
    EXPECT_EQ(report, "\nCan't create Graph for QQ9\n");

    const std::vector<AtomDraft> atp = heavy_atoms("ATP", {});
    if (atp.empty()) return;
    std::vector<AtomDraft> apart = atp;
    // Moving the first three heavy atoms 50 Å along x splits the residue into two unbonded parts.
    for (size_t i = 0; i < 3; ++i) apart[i].x += 50;
    auto broken = make_residue("ATP", apart, "B", 501);
    // The report accumulates across calls, so the earlier message is cleared before this check.
    report.clear();
    match_residue_to_component(*broken, report);
    EXPECT_EQ(report, "\nResidue (B ATP 501) is not connected\n");
}

TEST_F(ComponentMatch, AlternateLocations) {
    const std::vector<AtomDraft> named = heavy_atoms("ATP", {});
    ASSERT_FALSE(named.empty()) << "the data root has no component ATP";
    // Conformers A and B, both with PA and PG exchanged; B lies far away so
    // that it would break the graph if it took part.
    std::vector<AtomDraft> drafts;
    for (const char* alt : {"A", "B"}) {
        for (AtomDraft draft : heavy_atoms("ATP", {{"PA", "PG"}, {"PG", "PA"}})) {
            draft.alt = alt;
            // Conformer B is moved 40 Å away, so it would break the graph if it were matched
            // together with A.
            if (std::string(alt) == "B") draft.x += 40;
            drafts.push_back(draft);
        }
    }
    auto residue = make_residue("ATP", drafts);
    std::string report;
    match_residue_to_component(*residue, report);
    EXPECT_EQ(report, "");
    const std::vector<std::string> names = atom_names(*residue);
    // Names come back as the A block followed by the B block, and each block must be restored to
    // the dictionary order on its own.
    for (size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(names[i], named[i].name);
        EXPECT_EQ(names[i + named.size()], named[i].name);
    }
}

}  // namespace
