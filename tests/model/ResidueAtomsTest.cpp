// Elements, alignment codes and atom order of residues by their component.
#include <gtest/gtest.h>

#include <string>

#include "ModelTestSupport.h"
#include "model/Residue.h"
#include "model/ResidueAtoms.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"

using model_test::AtomNames;
using model_test::MakeAtom;

namespace {

class ResidueAtomsTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(model_test::FilterLibraryLoaded()); }

    // A residue of the named atoms (label and PDB names alike), each with its
    // residue name and alternate location, the symbols left empty.
    static Residue Make(const char* name, std::vector<std::pair<const char*, const char*>> atoms,
                        const char* atom_residue = nullptr) {
        Residue residue;
        residue.SetName(name);
        std::string report;
        double x = 0;
        for (const auto& [atom_name, alt] : atoms) {
            residue.AddAtom(MakeAtom(atom_name, atom_residue ? atom_residue : name, "A", 1, x, 0, 0, alt),
                            report);
            x += 1.5;
        }
        return residue;
    }

    static const Atom& Named(Residue& residue, const char* name) {
        for (int i = 0; i < residue.AtomCount(); ++i) {
            if (std::string(residue.GetAtom(i)->GetAuthAtomId()) == name) return *residue.GetAtom(i);
        }
        ADD_FAILURE() << "no atom " << name;
        return *residue.GetAtom(0);
    }
};

}  // namespace

TEST(AtomNameAlignment, Cases) {
    struct Case {
        const char* name;
        const char* element;
        int code;
    };
    for (const Case& c : {Case{"CA", "C", 1}, Case{"FE", "FE", 0}, Case{"1HB", "H", 0},
                          Case{"N", "N", 1}, Case{"HG21", "H", 0}, Case{"OXT", "O", 1},
                          Case{"NO", "O", 0}, Case{"HH", "H", 1}, Case{"OO", "O", 0},
                          Case{"C1", "", 1}, Case{"XYZ", "ABC", 1}}) {
        EXPECT_EQ(atom_name_alignment(c.name, c.element), c.code) << c.name << " " << c.element;
    }
}

TEST_F(ResidueAtomsTest, AmbiguousGuessesSettleTogether) {
    Residue both = Make("XQZ", {{"CA", ""}, {"CD", ""}});
    assign_atom_elements(both);
    EXPECT_STREQ(Named(both, "CA").GetTypeSymbol(), "C");
    EXPECT_STREQ(Named(both, "CD").GetTypeSymbol(), "C");
    EXPECT_EQ(Named(both, "CA").IsHydrogen(), 0);

    Residue alone = Make("XQZ", {{"CA", ""}});
    assign_atom_elements(alone);
    EXPECT_STREQ(Named(alone, "CA").GetTypeSymbol(), "CA");
    EXPECT_EQ(alone.IsSingleAtom(), 1);

    Residue hydrogen = Make("XQZ", {{"HG", ""}, {"C1", ""}});
    assign_atom_elements(hydrogen);
    EXPECT_STREQ(Named(hydrogen, "HG").GetTypeSymbol(), "HG");
    EXPECT_EQ(Named(hydrogen, "HG").IsHydrogen(), 0);  // no component: no hydrogen flags
}

TEST_F(ResidueAtomsTest, ComponentAtomsGiveElementAndAlignment) {
    ChemComponent* ala = find_component("ALA");
    ASSERT_NE(ala, nullptr);
    Residue residue = Make("ALA", {{"CA", ""}, {"HG", ""}, {"1H", ""}, {"N", ""}});
    residue.GetAtom(3)->SetTypeSymbol("X");  // a symbol already set stays
    assign_atom_elements(residue);
    const _SIndex* ca = ala->FindAtom("CA");
    ASSERT_NE(ca, nullptr);
    EXPECT_STREQ(Named(residue, "CA").GetTypeSymbol(), ala->GetAtom(ca->GetIndex())->element.c_str());
    EXPECT_EQ(Named(residue, "CA").GetAlign(), ala->GetAtom(ca->GetIndex())->align);
    EXPECT_STREQ(Named(residue, "HG").GetTypeSymbol(), "H");  // a protein's HG is no mercury
    EXPECT_EQ(Named(residue, "HG").IsHydrogen(), 1);
    EXPECT_STREQ(Named(residue, "1H").GetTypeSymbol(), "H");
    EXPECT_EQ(Named(residue, "1H").IsHydrogen(), 1);
    EXPECT_STREQ(Named(residue, "N").GetTypeSymbol(), "X");
    EXPECT_EQ(residue.IsSingleAtom(), 0);
}

TEST_F(ResidueAtomsTest, WaterOxygenIsLookedUpAsO) {
    Residue water = Make("HOH", {{"O", ""}});
    water.GetAtom(0)->SetAuthAtomId("OW1");
    assign_atom_elements(water);
    EXPECT_STREQ(water.GetAtom(0)->GetTypeSymbol(), "O");
    EXPECT_EQ(water.IsSingleAtom(), 1);
}

TEST_F(ResidueAtomsTest, SingleAtomCountsOnlyAtomsNotRemoved) {
    Residue residue = Make("XQZ", {{"C1", ""}, {"C2", ""}});
    residue.RemoveAtomsByName("C2");
    assign_atom_elements(residue);
    EXPECT_EQ(residue.IsSingleAtom(), 1);
    EXPECT_EQ(residue.OrderCount(), 1);
}

TEST_F(ResidueAtomsTest, OrderFollowsTheComponent) {
    // The data root's serine: N H CA HA CB 2HB 1HB OG HG C O OXT, seven
    // heavy atoms, hydrogens among them.
    ChemComponent* ser = find_component("SER");
    ASSERT_NE(ser, nullptr);
    ASSERT_EQ(ser->atomCount, 12);
    ASSERT_EQ(ser->heavyAtomCount, 7);
    for (const auto& [name, position] : std::vector<std::pair<const char*, int>>{
             {"N", 0}, {"CA", 2}, {"CB", 4}, {"OG", 7}, {"C", 9}, {"O", 10}}) {
        ASSERT_NE(ser->FindAtom(name), nullptr) << name;
        ASSERT_EQ(ser->FindAtom(name)->GetIndex(), position) << name;
    }

    Residue residue = Make("SER", {{"ZZ2", ""},
                                   {"OG", ""},
                                   {"CA", "B"},
                                   {"2H", ""},
                                   {"C", ""},
                                   {"ZZ1", ""},
                                   {"N", ""},
                                   {"1H", ""},
                                   {"CB", ""},
                                   {"O", ""},
                                   {"CA", "A"}});
    assign_atom_elements(residue);
    order_atoms_by_component(residue);
    std::vector<std::string> walked;
    for (Atom* a = residue.GetFirstAtom(); a != nullptr; a = residue.GetNextAtom()) {
        walked.push_back(std::string(a->GetLabelAtomId()) + a->GetLabelAltId());
    }
    // Component order, the two conformations of CA together by indicator;
    // 1H and 2H at the heavy-atom count + 1 and + 2 (2H before C, which has
    // the same place but came later); the atoms the component lacks last, in
    // input order.
    EXPECT_EQ(walked, (std::vector<std::string>{"N", "CAA", "CAB", "CB", "OG", "1H", "2H", "C", "O",
                                                "ZZ2", "ZZ1"}));
}

TEST_F(ResidueAtomsTest, OrderIsLeftAloneWithoutComponents) {
    Residue unl = Make("UNL", {{"C2", ""}, {"C1", ""}});
    order_atoms_by_component(unl);
    EXPECT_EQ(AtomNames(unl), (std::vector<std::string>{"C2", "C1"}));

    // SER met together with a name the dictionary lacks keeps its order.
    Residue mixed = Make("SER", {{"OG", ""}, {"N", ""}});
    auto other = std::make_unique<Residue>();
    other->SetName("XQZ");
    std::string report;
    other->AddAtom(MakeAtom("C9", "XQZ", "A", 1, 9, 9, 9), report);
    mixed.Merge(std::move(other), report);
    order_atoms_by_component(mixed);
    EXPECT_EQ(AtomNames(mixed), (std::vector<std::string>{"OG", "N", "C9"}));
}

TEST_F(ResidueAtomsTest, AtomsOfNoMergedNameStayAtTheEnd) {
    // Two names met; the atom whose residue name is neither keeps its place
    // in the walk, after the others, instead of vanishing from it.
    Residue residue = Make("SER", {{"OG", ""}, {"N", ""}});
    auto gly = std::make_unique<Residue>();
    gly->SetName("GLY");
    std::string report;
    gly->AddAtom(MakeAtom("CA", "GLY", "A", 1, 5, 0, 0, "B"), report);
    residue.Merge(std::move(gly), report);
    auto stray = MakeAtom("C7", "ALA", "A", 1, 8, 0, 0);
    residue.AddAtom(std::move(stray), report);
    order_atoms_by_component(residue);
    const std::vector<std::string> names = AtomNames(residue);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.back(), "C7");
    EXPECT_EQ(names[2], "CA");  // GLY's block follows SER's
}

TEST_F(ResidueAtomsTest, RenameMapTurnsHIntoH1) {
    Residue residue = Make("ALA", {{"H", ""}, {"CA", ""}});
    rename_atoms_by_map(residue);
    EXPECT_STREQ(residue.GetAtom(0)->GetLabelAtomId(), "H1");
    EXPECT_STREQ(residue.GetAtom(1)->GetLabelAtomId(), "CA");
}
