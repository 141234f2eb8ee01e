// Water, nucleotide and hydrogen names brought into one convention, and the
// three residue numberings completed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "analysis/HydrogenNames.h"
#include "model/AnalysisSteps.h"

namespace {

using analysis_test::atom_names;
using analysis_test::make_residue;

class HydrogenNames : public ::testing::Test {
  protected:
    void SetUp() override { analysis_test::load_library(); }
};

TEST_F(HydrogenNames, RenamingRules) {
    struct Case {
        const char* residue;
        std::vector<std::string> atoms;
        const char* residue_after;
        std::vector<std::string> atoms_after;
        int result;
    };
    const std::vector<Case> cases = {
        {"WAT", {"OW", "H1", "H2"}, "HOH", {"O", "1H", "2H"}, 1},
        {"TIP3", {"OH2"}, "HOH", {"O"}, 0},
        {"TIP", {"OXX", "HW1"}, "HOH", {"O", "HW1"}, 1},
        {"W", {"O"}, "HOH", {"O"}, 0},
        {"WATER", {"OW"}, "WATER", {"OW"}, 0},
        {"SOL", {"OW"}, "SOL", {"OW"}, 0},
        // Today's H5'' is the second 5' hydrogen, 2H5*, also alone.
        {"A", {"O1'", "C5'", "O5T", "H5''"}, "A", {"O4*", "C5*", "O3P", "2H5*"}, 1},
        // Today's methyl hydrogens of thymine, H71 to H73, are 1H5M to 3H5M.
        {"T", {"C7", "H71", "1H7", "2H7M", "CM5"}, "T", {"C5M", "1H5M", "1H5M", "2H5M", "C5M"}, 1},
        {"U", {"C7", "C5'"}, "U", {"C7", "C5*"}, 0},
        {"+A", {"C5'", "H61", "H62"}, "+A", {"C5*", "H61", "H62"}, 1},
        {"I", {"C1'", "H61"}, "I", {"C1*", "H61"}, 1},
        {"ARG", {"N", "HB2"}, "ARG", {"N", "2HB"}, 1},  // the carbon map needs HB3 too; the nitrogen map does not
        {"ARG", {"HB2", "HB3", "HH11"}, "ARG", {"1HB", "2HB", "1HH1"}, 1},
        {"A", {"H61", "H62", "H5'", "H5''"}, "A", {"1H6", "2H6", "1H5*", "2H5*"}, 1},
        {"GLY", {"HA2", "HA3", "H1"}, "GLY", {"1HA", "2HA", "1H"}, 1},
        {"LIG", {"D1"}, "LIG", {"D1"}, 1},
        {"LIG", {"C1", "N2"}, "LIG", {"C1", "N2"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<analysis_test::AtomDraft> drafts;
        for (const std::string& name : c.atoms) drafts.push_back({name});
        auto residue = make_residue(c.residue, drafts);
        const int result = remediate_hydrogen_names(*residue, 2, 1, 0, 0);
        SCOPED_TRACE(c.residue);
        EXPECT_EQ(result, c.result);
        EXPECT_STREQ(residue->GetName(), c.residue_after);
        EXPECT_EQ(atom_names(*residue), c.atoms_after);
        // The PDB-file names and the name index follow the renaming.
        for (int slot = 0; slot < residue->AtomCount(); ++slot) {
            const Atom* atom = residue->GetAtom(slot);
            EXPECT_STREQ(atom->GetAuthAtomId(), atom->GetLabelAtomId());
            EXPECT_STREQ(atom->GetLabelCompId(), c.residue_after);
            EXPECT_NE(residue->FindAtom(atom->GetLabelAtomId()), nullptr) << atom->GetLabelAtomId();
        }
    }
}

TEST_F(HydrogenNames, HydrogenFlags) {
    auto residue = make_residue("LIG", {{"D1"}, {"C1"}});
    EXPECT_EQ(remediate_hydrogen_names(*residue, 2, 1, 0, 0), 1);
    EXPECT_EQ(residue->GetAtom(0)->IsHydrogen(), 1);
    EXPECT_EQ(residue->GetAtom(1)->IsHydrogen(), 0);
}

TEST_F(HydrogenNames, NumberingsAreCompleted) {
    auto residue = make_residue("ALA", {{"N"}, {"CA"}});
    Atom* atom = residue->GetAtom(0);
    atom->SetAuthSeqId(kAbsentResidueNumber);
    atom->SetAuthAsymId("");
    atom->SetAuthCompId("");
    atom->SetAuthAtomId("");
    atom->SetZebAuthSeqId(kAbsentResidueNumber);
    residue->RebuildNameIndex();
    remediate_hydrogen_names(*residue, 2, 1, 0, 0);
    EXPECT_EQ(atom->GetAuthSeqId(), 1);
    EXPECT_STREQ(atom->GetAuthAsymId(), "A");
    EXPECT_STREQ(atom->GetAuthCompId(), "ALA");
    EXPECT_STREQ(atom->GetAuthAtomId(), "N");
    EXPECT_EQ(atom->GetZebAuthSeqId(), 1);
    EXPECT_STREQ(atom->GetZebAuthAsymId(), "A");
    EXPECT_STREQ(atom->GetZebAuthCompId(), "ALA");
    EXPECT_STREQ(atom->GetZebAuthAtomName(), "N");
    EXPECT_NE(residue->FindAtom("N"), nullptr);

    // With both chain items an empty PDB-file chain stays empty; the
    // original-author chain then takes it as it is.
    auto both = make_residue("ALA", {{"N"}});
    both->GetAtom(0)->SetAuthAsymId("");
    remediate_hydrogen_names(*both, 2, 1, 0, 1);
    EXPECT_STREQ(both->GetAtom(0)->GetAuthAsymId(), "");
    EXPECT_STREQ(both->GetAtom(0)->GetZebAuthAsymId(), "");

    // Format 7 overwrites the PDB-file numbering from the label numbering.
    auto converted = make_residue("ALA", {{"N"}}, "B", 12);
    converted->GetAtom(0)->SetAuthSeqId(99);
    converted->GetAtom(0)->SetAuthAsymId("Z");
    remediate_hydrogen_names(*converted, 7, 1, 0, 0);
    EXPECT_EQ(converted->GetAtom(0)->GetAuthSeqId(), 12);
    EXPECT_STREQ(converted->GetAtom(0)->GetAuthAsymId(), "B");
}

TEST_F(HydrogenNames, MapsOfTheUnreachedRenamings) {
    auto residue = make_residue("ALA", {{"OXT"}, {"N"}});
    apply_new_atom_name_map(*residue);
    EXPECT_EQ(residue->GetAtom(0)->GetLabelAtomId(), std::string("O''"));
}

}  // namespace
