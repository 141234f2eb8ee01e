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

// Today's nucleotide names take the older spelling of the pairs of the
// newer-name table (read backwards): in a deoxynucleotide "DA" (named "A"
// from then on) and in a ribonucleotide "A", whose H2' differ.
TEST_F(HydrogenNames, TodaysNucleotideNames) {
    struct Case {
        const char* residue;
        std::vector<std::string> atoms;
        const char* residue_after;
        std::vector<std::string> atoms_after;
    };
    const std::vector<Case> cases = {
        {"DA", {"P", "OP1", "OP2", "OP3", "O5'", "C1'", "H5'", "H5''", "H2'", "H2''", "H61", "H62", "HO5'", "HO3'"},
         "A", {"P", "O1P", "O2P", "O3P", "O5*", "C1*", "1H5*", "2H5*", "1H2*", "2H2*", "1H6", "2H6", "H5T", "HO3*"}},
        {"A", {"O2'", "H2'", "HO2'", "H1'", "HOP2", "HOP3"}, "A", {"O2*", "H2*", "2HO*", "H1*", "2HOP", "3HOP"}},
        {"DT", {"C7", "H71", "H72", "H73", "H3", "C2'"}, "T", {"C5M", "1H5M", "2H5M", "3H5M", "H3", "C2*"}},
        {"DC", {"H41", "H42", "H5"}, "C", {"1H4", "2H4", "H5"}},
        {"DG", {"H21", "H22", "H1", "O6"}, "G", {"1H2", "2H2", "H1", "O6"}},
        {"U", {"O2'", "H2'", "H3"}, "U", {"O2*", "H2*", "H3"}},
        {"DU", {"C2'", "H2'", "H2''"}, "U", {"C2*", "1H2*", "2H2*"}},
        {"DI", {"C1'", "H1'"}, "I", {"C1*", "H1*"}},
        // A deoxy residue under its older name: no O2', so H2' is 1H2*.
        {"C", {"C2'", "H2'", "H2''"}, "C", {"C2*", "1H2*", "2H2*"}},
        // Other residues keep names that look alike, a ligand with a
        // ribose among them (ATP is no nucleotide component).
        {"DAL", {"C1'", "OP1"}, "DAL", {"C1'", "OP1"}},
        {"ATP", {"C1'", "O3'", "H5''"}, "ATP", {"C1'", "O3'", "H5''"}},
        // A modified nucleotide takes the older spelling of every
        // nucleotide's sugar-phosphate names, as the dictionary spells it;
        // its other names stay. 5MC is one the readers list, 5CM a DNA
        // component of the dictionary only.
        {"5MC", {"OP1", "OP2", "OP3", "C1'", "H5''", "HO5'", "HOP2", "O1'", "CM5", "H41"},
         "5MC", {"O1P", "O2P", "O3P", "C1*", "H5**", "H5T", "2HOP", "O4*", "CM5", "H41"}},
        {"5CM", {"OP1", "O3'", "C5A", "H2''", "H41"}, "5CM", {"O1P", "O3*", "C5A", "H2**", "H41"}},
        // A modified nucleotide written in the older names keeps them.
        {"PSU", {"O1P", "O2P", "C1*", "O3*"}, "PSU", {"O1P", "O2P", "C1*", "O3*"}},
        // RIA's two ribose ring oxygens, O1' and O4', would both be O4*:
        // the dictionary keeps the library's names, and so does the reader.
        {"RIA", {"O1'", "O4'", "C1'", "OP1", "P'"}, "RIA", {"O1'", "O4'", "C1'", "OP1", "P'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.residue);
        std::vector<analysis_test::AtomDraft> drafts;
        for (const std::string& name : c.atoms) drafts.push_back({name});
        auto residue = make_residue(c.residue, drafts);
        remediate_hydrogen_names(*residue, 2, 1, 0, 0);
        EXPECT_STREQ(residue->GetName(), c.residue_after);
        EXPECT_EQ(atom_names(*residue), c.atoms_after);
        for (int slot = 0; slot < residue->AtomCount(); ++slot) {
            const Atom* atom = residue->GetAtom(slot);
            EXPECT_STREQ(atom->GetAuthAtomId(), atom->GetLabelAtomId());
            EXPECT_STREQ(atom->GetLabelCompId(), c.residue_after);
            // The file's own names stay with the atom and its residue.
            EXPECT_EQ(atom->GetZebAuthAtomName(), c.atoms[static_cast<size_t>(slot)]);
            EXPECT_STREQ(atom->GetAuthCompId(), c.residue);
            EXPECT_NE(residue->FindAtom(atom->GetLabelAtomId()), nullptr) << atom->GetLabelAtomId();
        }
        EXPECT_STREQ(residue->GetAuthName(), c.residue);
    }
}

// mmCIF input with all four author columns keeps its PDB-file numbering as
// read, but its atom names are looked up like the label names: they take
// the same older spelling, nucleotides and water alike.
TEST_F(HydrogenNames, AuthorColumnsTakeTheSameSpelling) {
    auto dna = make_residue("DA", {{"C1'"}, {"OP1"}, {"H2''"}});
    dna->GetAtom(1)->SetAuthAtomId("O1P");  // an author column already older
    remediate_hydrogen_names(*dna, 2, 1, 1, 1);
    EXPECT_EQ(atom_names(*dna), (std::vector<std::string>{"C1*", "O1P", "2H2*"}));
    for (const char* name : {"C1*", "O1P", "2H2*"}) EXPECT_NE(dna->FindAtom(name), nullptr) << name;
    EXPECT_STREQ(dna->GetAtom(0)->GetAuthAtomId(), "C1*");
    EXPECT_STREQ(dna->GetAtom(0)->GetZebAuthAtomName(), "C1'");
    EXPECT_STREQ(dna->GetAtom(0)->GetAuthCompId(), "DA");

    auto water = make_residue("HOH", {{"O"}, {"H1"}, {"H2"}});
    remediate_hydrogen_names(*water, 2, 1, 1, 1);
    EXPECT_STREQ(water->GetAtom(1)->GetAuthAtomId(), "1H");
    EXPECT_NE(water->FindAtom("2H"), nullptr);
}

// Readers that do not remediate (ZEB text) still give today's nucleotide
// names their older spelling, and leave every other name alone.
TEST_F(HydrogenNames, OlderSpellingWithoutRemediation) {
    auto dna = make_residue("DT", {{"C7"}, {"O3'"}, {"H71"}});
    use_older_nucleotide_names(*dna);
    EXPECT_STREQ(dna->GetName(), "T");
    EXPECT_EQ(atom_names(*dna), (std::vector<std::string>{"C5M", "O3*", "1H5M"}));
    EXPECT_NE(dna->FindAtom("O3*"), nullptr);
    EXPECT_STREQ(dna->GetAtom(1)->GetAuthAtomId(), "O3*");

    auto water = make_residue("WAT", {{"OW"}, {"H1"}});
    use_older_nucleotide_names(*water);
    EXPECT_STREQ(water->GetName(), "WAT");
    EXPECT_EQ(atom_names(*water), (std::vector<std::string>{"OW", "H1"}));

    // A declared link's atom name in the residue's spelling.
    auto rna = make_residue("A", {{"O2*"}, {"P"}});
    EXPECT_EQ(older_atom_name(*rna, "OP1"), "O1P");
    EXPECT_EQ(older_atom_name(*rna, "H2'"), "H2*");
    auto ligand = make_residue("NA", {{"NA"}});
    EXPECT_EQ(older_atom_name(*ligand, "NA'"), "NA'");

    // Modified nucleotides the same way, named by the readers' list (OMC)
    // or by their dictionary component (5CM).
    auto methylated = make_residue("5CM", {{"OP1"}, {"O3'"}, {"C5A"}});
    use_older_nucleotide_names(*methylated);
    EXPECT_EQ(atom_names(*methylated), (std::vector<std::string>{"O1P", "O3*", "C5A"}));
    EXPECT_NE(methylated->FindAtom("O3*"), nullptr);
    EXPECT_EQ(older_atom_name(*methylated, "OP2"), "O2P");
    auto omc = make_residue("OMC", {{"C1*"}});
    EXPECT_EQ(older_atom_name(*omc, "O3'"), "O3*");
}

TEST_F(HydrogenNames, MapsOfTheUnreachedRenamings) {
    auto residue = make_residue("ALA", {{"OXT"}, {"N"}});
    apply_new_atom_name_map(*residue);
    EXPECT_EQ(residue->GetAtom(0)->GetLabelAtomId(), std::string("O''"));
}

}  // namespace
