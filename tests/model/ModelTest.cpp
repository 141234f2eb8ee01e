// Model: placement of residues into chains, finishing, lookups, ordering,
// hiding, entities and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/TempDir.h"
#include "ModelTestSupport.h"
#include "core/ErrorLog.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/Sequence.h"
#include "model/WalkCursor.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

using model_test::AtomNames;
using model_test::BuildModel;
using model_test::MakeAtom;
using model_test::ReadPdbResidues;
using model_test::ReadResidue;
using model_test::ResidueNames;

namespace {

// SetUp asserts the filter library loaded, ending the test there otherwise. Add passes the
// residue's new_chain flag and moves the residue into the model; report and unrecognized gather
// output from every Add of one test, which lets a test read what its earlier calls noted.
class ModelTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(model_test::FilterLibraryLoaded()); }

    void Add(Model& model, ReadResidue r) {
        model.AddResidue(r.new_chain, std::move(r.residue), report, unrecognized);
    }

    std::string report;
    std::string unrecognized;
};

// Residue of the given atoms (name, element, x, y, z), one label chain id.
struct AtomDraft {
    const char* name;
    const char* element;
    double x, y, z;
    // Drafts written without an alt id get an empty one.
    const char* alt = "";
};

// The number serves as both residue number and author number; every atom takes the residue's name,
// label and number plus the given group, and AddAtom's message is dropped.
ReadResidue MakeResidue(const char* name, const char* label, int number,
                        std::vector<AtomDraft> atoms, const char* group = "HETATM") {
    ReadResidue r;
    r.residue = std::make_unique<Residue>();
    r.residue->SetName(name);
    r.residue->SetNumber(number);
    r.residue->SetAuthNumber(number);
    std::string ignored;
    for (const AtomDraft& draft : atoms) {
        auto atom = MakeAtom(draft.name, name, label, number, draft.x, draft.y, draft.z, draft.alt, draft.element);
        atom->SetGroupPDB(group);
        r.residue->AddAtom(std::move(atom), ignored);
    }
    return r;
}

// Lists each chain in model order as "label:count", for example "A:3", so one comparison checks
// the chains' order, labels and sizes.
std::vector<std::string> ChainSizes(Model& model) {
    std::vector<std::string> sizes;
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        const Chain& chain = *model.ChainAtOrder(i);
        sizes.push_back(chain.label_asym_id + ":" + std::to_string(chain.OrderedResidueCount()));
    }
    return sizes;
}

// The label is set on every atom of the residue.
void Relabel(Residue& residue, const char* label) {
    for (int i = 0; i < residue.AtomCount(); ++i) residue.GetAtom(i)->SetLabelAsymId(label);
}

}  // namespace

// The file holds eight residues; only the three polymer ones are kept. Setting new_chain on ASP
// starts a second chain even though ASP is linked to the residue before it.
TEST_F(ModelTest, PolymerResiduesLinkedCNFormOneChainUnlessTerIntervenes) {
    auto residues = ReadPdbResidues("model/1A8O_part.pdb");
    ASSERT_EQ(residues.size(), 8u);  // MSE, ASP, ILE and five waters
    residues.resize(3);
    Model joined;
    for (auto& r : residues) Add(joined, std::move(r));
    EXPECT_EQ(ChainSizes(joined), (std::vector<std::string>{"A:3"}));

    residues = ReadPdbResidues("model/1A8O_part.pdb");
    residues.resize(3);
    residues[1].new_chain = 1;  // a TER before ASP
    Model split;
    for (auto& r : residues) Add(split, std::move(r));
    EXPECT_EQ(ChainSizes(split), (std::vector<std::string>{"A:1", "A:2"}));
}

TEST_F(ModelTest, ABondDoesNotJoinAcrossLabelChainIds) {
    auto residues = ReadPdbResidues("model/1A8O_part.pdb");
    // Only ILE is relabeled, so ASP and ILE, though bonded, fall into chains A and B.
    Relabel(*residues[2].residue, "B");  // ILE, bonded to ASP
    Model model;
    for (int i = 0; i < 3; ++i) Add(model, std::move(residues[static_cast<size_t>(i)]));
    EXPECT_EQ(ChainSizes(model), (std::vector<std::string>{"A:2", "B:1"}));
}

TEST_F(ModelTest, WatersJoinTheWaterChainOfTheirLabel) {
    auto residues = ReadPdbResidues("model/1A8O_part.pdb");
    Relabel(*residues[7].residue, "W");
    Model model;
    // All eight residues go in: the three polymer residues form A:3, four waters a water chain of
    // A, and the relabeled last water its own chain W.
    for (auto& r : residues) Add(model, std::move(r));
    EXPECT_EQ(ChainSizes(model), (std::vector<std::string>{"A:3", "A:4", "W:1"}));
    EXPECT_EQ(model.ChainAtOrder(1)->type, kind_HETAS);
}

// Two conformations of ASP and one SER atom at residue 52 merge into one residue: 2 + 2 + 1 gives
// five atoms, alt ids in the order met and both names.
TEST_F(ModelTest, AResidueMetAgainIsMerged) {
    // The same residue written twice, each time with one conformation.
    auto first = MakeResidue("ASP", "A", 52, {{"N", "N", 0, 0, 0, "A"}, {"CA", "C", 1.45, 0, 0, "A"}});
    auto again = MakeResidue("ASP", "A", 52, {{"N", "N", 0, 0.2, 0, "B"}, {"CA", "C", 1.45, 0.2, 0, "B"}});
    // A different residue at the same place (microheterogeneity).
    auto other = MakeResidue("SER", "A", 52, {{"CB", "C", 2, 1, 0, "C"}});
    Model model;
    Add(model, std::move(first));
    Add(model, std::move(again));
    Add(model, std::move(other));
    ASSERT_EQ(ChainSizes(model), (std::vector<std::string>{"A:1"}));
    const Residue& merged = *model.ChainAtOrder(0)->ResidueAtOrder(0);
    EXPECT_EQ(merged.AtomCount(), 5);
    EXPECT_STREQ(merged.GetAltIds(), "ABC");
    EXPECT_EQ(merged.GetNamesMet(), "ASP SER");
}

TEST_F(ModelTest, NucleotidesWithModernNamesFormOneChain) {
    Model model;
    // An empty unrecognized string shows each of the three nucleotide names was found.
    BuildModel(model, ReadPdbResidues("model/1LCD_part.pdb"), report, unrecognized);
    ASSERT_EQ(ChainSizes(model), (std::vector<std::string>{"B:3"}));
    const Chain& dna = *model.ChainAtOrder(0);
    EXPECT_EQ(ResidueNames(dna), (std::vector<std::string>{"DA", "DA", "DT"}));
    EXPECT_EQ(dna.type, kind_ATOMN);
    EXPECT_EQ(dna.nucleic_kind, 1);
    EXPECT_EQ(dna.ResidueAtOrder(0)->GetMonomerType(), 1);
    EXPECT_TRUE(unrecognized.empty()) << unrecognized;
}

// Every atom gets the group "ATOMS" before building; the four residues of label C end in one
// chain.
TEST_F(ModelTest, SaccharidesOfOneLabelChainJoinByTheirOCLinks) {
    auto residues = ReadPdbResidues("model/a_structure_nag.pdb");
    ASSERT_EQ(residues.size(), 4u);
    for (auto& r : residues) {
        for (int i = 0; i < r.residue->AtomCount(); ++i) r.residue->GetAtom(i)->SetGroupPDB("ATOMS");
    }
    Model model;
    BuildModel(model, std::move(residues), report, unrecognized, false);
    EXPECT_EQ(ChainSizes(model), (std::vector<std::string>{"C:4"}));
    EXPECT_EQ(model.ChainAtOrder(0)->type, kind_ATOMS);
}

// Two linked saccharides under labels C and D start as separate chains beside E, three visible
// chains in all. Finish moves D's residue into C and hides chain D, the second chain, instead of
// removing it, so ChainCount stays 3 while the ordered list shows two.
TEST_F(ModelTest, FinishMergesLinkedSaccharideChains) {
    auto residues = ReadPdbResidues("model/a_structure_nag.pdb");
    residues.resize(2);
    const char* labels[] = {"C", "D"};
    for (size_t i = 0; i < residues.size(); ++i) {
        Relabel(*residues[i].residue, labels[i]);
        for (int a = 0; a < residues[i].residue->AtomCount(); ++a) residues[i].residue->GetAtom(a)->SetGroupPDB("ATOMS");
    }
    // A third saccharide far from both.
    residues.push_back(MakeResidue("NAG", "E", 9, {{"C1", "C", 90, 90, 90}, {"O4", "O", 91.4, 90, 90}}, "ATOMS"));
    Model model;
    BuildModel(model, std::move(residues), report, unrecognized, false);
    EXPECT_EQ(model.VisibleChainCount(), 3);
    model.Finish({});
    EXPECT_EQ(ChainSizes(model), (std::vector<std::string>{"C:2", "E:1"}));
    EXPECT_EQ(model.ChainCount(), 3);
    EXPECT_TRUE(model.IsHidden(1));
}

TEST_F(ModelTest, SaccharideMergingFollowsChainOrder) {
    // Chain P links Q only through R: P takes R, and Q was looked at before
    // R joined P, so Q stays on its own. In the order P, R, Q all three join.
    auto saccharide = [](const char* label, std::vector<AtomDraft> atoms) {
        return MakeResidue("GLC", label, 1, std::move(atoms), "ATOMS");
    };
    // P's carbon and R's O4 lie 1.4 apart, as do R's O6 at 30 and Q's carbon at 31.4; P and Q are
    // 31.4 apart, so only R links them.
    const AtomDraft p_carbon{"C1", "C", 0, 0, 0};
    const AtomDraft r_oxygens[] = {{"O4", "O", 1.4, 0, 0}, {"O6", "O", 30, 0, 0}};
    const AtomDraft q_carbon{"C1", "C", 31.4, 0, 0};

    Model model;
    Add(model, saccharide("P", {p_carbon}));
    Add(model, saccharide("Q", {q_carbon}));
    Add(model, saccharide("R", {r_oxygens[0], r_oxygens[1]}));
    model.Finish({});
    EXPECT_EQ(ChainSizes(model), (std::vector<std::string>{"P:2", "Q:1"}));

    Model ordered;
    Add(ordered, saccharide("P", {p_carbon}));
    Add(ordered, saccharide("R", {r_oxygens[0], r_oxygens[1]}));
    Add(ordered, saccharide("Q", {q_carbon}));
    ordered.Finish({});
    EXPECT_EQ(ChainSizes(ordered), (std::vector<std::string>{"P:3"}));
}

TEST_F(ModelTest, UnknownResidueNamesAreNotedOnce) {
    // Both names are checked absent from the component library first, so the test stays about
    // unknown names.
    ASSERT_EQ(find_component("Q0Q"), nullptr);
    ASSERT_EQ(find_component("Q0"), nullptr);
    Model model;
    Add(model, MakeResidue("UNL", "A", 1, {{"C1", "C", 0, 0, 0}}));
    Add(model, MakeResidue("Q0Q", "B", 1, {{"C1", "C", 10, 0, 0}}));
    Add(model, MakeResidue("Q0Q", "C", 1, {{"C1", "C", 20, 0, 0}}));
    Add(model, MakeResidue("Q0", "D", 1, {{"C1", "C", 30, 0, 0}}));  // part of a name noted
    // UNL is not noted, and Q0Q appears once though two residues carry it; each noted name is
    // followed by a space.
    EXPECT_EQ(unrecognized, "Q0Q Q0 ");
    model.Finish({});
    // After Finish every chain of an unknown or UNL residue has kind_HETAIN.
    for (int i = 0; i < model.OrderedChainCount(); ++i) EXPECT_EQ(model.ChainAtOrder(i)->type, kind_HETAIN);
}

// The atoms come out of order with one name, XX, that ALA lacks; the expected order is read from
// the component itself, not written into the test.
TEST_F(ModelTest, FinishOrdersAtomsByComponent) {
    Model model;
    Add(model, MakeResidue("ALA", "A", 1,
                           {{"CB", "C", 2.0, 1.0, 0}, {"XX", "C", 3, 3, 3}, {"O", "O", 2.3, -1.0, 0},
                            {"N", "N", 0, 0, 0}, {"C", "C", 1.9, 0, 0}, {"CA", "C", 1.46, 0, 0}},
                           "ATOM"));
    model.Finish({});
    // The component's order of the five atoms it knows, then the stranger.
    ChemComponent* component = find_component("ALA");
    ASSERT_NE(component, nullptr);
    std::vector<std::string> expected;
    for (int i = 0; i < component->atomCount; ++i) {
        const std::string name = component->GetAtom(i)->name;
        if (name == "N" || name == "CA" || name == "C" || name == "O" || name == "CB") expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), 5u);
    expected.push_back("XX");
    const Residue& ala = *model.ChainAtOrder(0)->ResidueAtOrder(0);
    EXPECT_EQ(AtomNames(ala), expected);
}

TEST_F(ModelTest, ChainOrderByKindPutsWaterLast) {
    Model model;
    // Builds a one-residue chain of the given kind, with the id as both its atom label and auth
    // id.
    auto chain_of = [](int type, const char* name, const char* id) {
        auto chain = std::make_unique<Chain>();
        auto r = MakeResidue(name, id, 1, {{"C1", "C", 0, 0, 0}});
        chain->AddResidue(std::move(r.residue));
        chain->type = type;
        chain->auth_asym_id = id;
        return chain;
    };
    model.AddChain(chain_of(kind_HETAS, "HOH", "W"));
    model.AddChain(chain_of(kind_ATOMP, "ALA", "P"));
    model.AddChain(chain_of(kind_ATOMN, "DA", "N"));
    model.AddChain(chain_of(kind_HETAIN, "ATP", "L"));
    model.AddChain(chain_of(kind_HETAS, "SO4", "S"));
    EXPECT_EQ(model_test::WalkChainIds(model), (std::vector<std::string>{"W", "P", "N", "L", "S"}));
    model.SortChainsByKind();
    // Nucleic before protein, then the ligand, then the two kind_HETAS chains with water after
    // sulfate.
    EXPECT_EQ(model_test::WalkChainIds(model), (std::vector<std::string>{"N", "P", "L", "S", "W"}));

    std::vector<std::string> walked;
    // The cursor walk must visit the chains in the same order as WalkChainIds.
    for (Chain* c = model.GetFirstChain(); c != nullptr; c = model.GetNextChain()) walked.push_back(c->auth_asym_id);
    EXPECT_EQ(walked, model_test::WalkChainIds(model));
    EXPECT_EQ(model.GetCurrentChain()->auth_asym_id, "W");  // the cursor stays on the last

    EXPECT_EQ(model.HideWaterAndCopies(), 4);
    // The water chain, added first at index 0, is hidden, and GetChain gives nullptr for it.
    EXPECT_EQ(model.GetChain(0), nullptr);
    EXPECT_EQ(model_test::WalkChainIds(model), (std::vector<std::string>{"N", "P", "L", "S"}));
}

TEST_F(ModelTest, EmptyModelAndGrowingChainArray) {
    Model model;
    EXPECT_EQ(model.GetFirstChain(), nullptr);
    EXPECT_EQ(model.GetCurrentChain(), nullptr);
    EXPECT_EQ(model.GetChain(0), nullptr);
    std::vector<Chain*> made;
    // Pointers taken while the chain array grows must still hold after later additions.
    for (int i = 0; i < 6; ++i) {
        model.AddChain(std::make_unique<Chain>());
        made.push_back(model.GetChain(i));
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(model.GetChain(i), made[static_cast<size_t>(i)]);
    EXPECT_EQ(model.FindChainByNumber(4), made[4]);
    EXPECT_EQ(model.FindChainPosition(5), 5);
    EXPECT_EQ(model.FindChainPosition(6), -1);
    // Two chains now share number 1; after sorting, the lookup must still return made[1].
    made[3]->chain_number = 1;
    model.SortChainsByKind();
    EXPECT_EQ(model.FindChainByNumber(1), made[1]);  // the lower position of two
}

TEST_F(ModelTest, LookupsByChainIdAndNumbering) {
    Model model;
    BuildModel(model, ReadPdbResidues("model/1A8O_part.pdb"), report, unrecognized);
    int chain_number = 0;
    int position = 0;
    // The three polymer residues are MSE, ASP, ILE, so ILE 153 lies at position 2 counting from 0.
    ASSERT_NE(model.FindResidueByAuthChain("A", "ASP", 152, ""), nullptr);
    EXPECT_EQ(model.FindResidueByAuthChain("B", "ASP", 152, ""), nullptr);
    EXPECT_EQ(model.FindResidueIndexByAuthChain("A", "ILE", 153, "", &chain_number, &position), 1);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(model.FindChainByNumber(chain_number)->FindResidueKeyByPosition(position)->seqres_name, "ILE");
    EXPECT_EQ(model.FindResidueIndexByLabelChain("A", "HOH", 1003, "", &chain_number, &position), 1);
    EXPECT_EQ(position, 3);
    // A miss returns 0 and sets both outputs to -1.
    EXPECT_EQ(model.FindResidueIndexByLabelChain("Z", "HOH", 1003, "", &chain_number, &position), 0);
    EXPECT_EQ(chain_number, -1);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(model.FindAtomsByAuthChain("CA", "A", "ASP", 152, "").size(), 1u);
    // ASP has no CZ, so the atom lookup returns an empty list.
    EXPECT_TRUE(model.FindAtomsByAuthChain("CZ", "A", "ASP", 152, "").empty());

    // A chain hidden from the pictures is passed over by the residue lookups,
    // not by the index lookups.
    model.ChainAtOrder(0)->visible = 0;
    EXPECT_EQ(model.FindResidueByAuthChain("A", "ASP", 152, ""), nullptr);
    EXPECT_EQ(model.FindResidueByLabelChain("A", "ASP", 152, ""), nullptr);
    EXPECT_EQ(model.FindResidueIndexByAuthChain("A", "ASP", 152, "", &chain_number, &position), 1);
}

TEST_F(ModelTest, EntitiesOfDistinctChains) {
    // Builds a polymer chain of the given residues, each with one CA 3.8 apart along x, numbered
    // from 1.
    auto polymer = [](const char* label, std::vector<const char*> names) {
        auto chain = std::make_unique<Chain>();
        int number = 1;
        for (const char* name : names) {
            auto r = MakeResidue(name, label, number, {{"CA", "C", 3.8 * number, 0, 0}}, "ATOM");
            chain->AddResidue(std::move(r.residue));
            ++number;
        }
        chain->type = kind_ATOMP;
        chain->label_asym_id = label;
        return chain;
    };
    Model distinct;
    distinct.AddChain(polymer("A", {"ALA", "GLY"}));
    distinct.AddChain(polymer("B", {"SER"}));
    distinct.AddChain(polymer("C", {"ALA", "GLY"}));
    distinct.AssignEntities();
    std::vector<int> entities;
    for (int i = 0; i < 3; ++i) entities.push_back(distinct.GetChain(i)->entity_number);
    // A and C carry the same sequence and share entity 1; B's SER gets 2; chains of equal residues
    // get equal masses.
    EXPECT_EQ(entities, (std::vector<int>{1, 2, 1}));
    EXPECT_GT(distinct.GetChain(0)->mass, 0.0f);
    EXPECT_EQ(distinct.GetChain(2)->mass, distinct.GetChain(0)->mass);

    Model model;
    model.AddChain(polymer("A", {"ALA", "GLY"}));
    model.AddChain(polymer("D", {"ALA", "GLY"}));
    model.AddChain(polymer("B", {"SER"}));
    // D matches the ALA-GLY sequence of entity 1 and B the SER of entity 2; two chains share
    // entity 1, giving the maximum of 2.
    EXPECT_EQ(model.CopyEntities(distinct), 0);
    EXPECT_EQ(model.GetChain(1)->entity_number, 1);
    EXPECT_EQ(model.GetChain(2)->entity_number, 2);
    EXPECT_EQ(model.max_polymer_chains_per_entity, 2);
}

namespace {

// A cubic cell of 10 angstroms with P 1, or P 21 when screw is set.
CrystalInfo Cell(bool screw) {
    CrystalInfo crystal;
    crystal.a = crystal.b = crystal.c = 10.0;
    crystal.alpha = crystal.beta = crystal.gamma = 90.0;
    // Both matrices are computed only after the edges and angles are set; a later change of edges
    // needs both computed again, as the tiny cell does.
    crystal.ComputeFracMatrix();
    crystal.ComputeOrthMatrix();
    SymmetryOperator identity;
    // The diagonal sits at rotation[0], [4] and [8], a 3x3 matrix stored by rows.
    identity.rotation[0] = identity.rotation[4] = identity.rotation[8] = 1;
    crystal.operators.push_back(identity);
    if (screw) {
        SymmetryOperator twofold;  // -x, y + 1/2, -z
        twofold.rotation[0] = -1;
        twofold.rotation[4] = 1;
        twofold.rotation[8] = -1;
        // The half shift is stored both as 0.5 and as the fraction 1/2.
        twofold.translation[1] = 0.5;
        twofold.numerator[1] = 1;
        twofold.denominator[1] = 2;
        crystal.operators.push_back(twofold);
    }
    return crystal;
}

}  // namespace

TEST_F(ModelTest, PackingCopiesMoveIntoTheCell) {
    Model p1;
    Add(p1, MakeResidue("ZN", "A", 1, {{"ZN", "ZN", 25, 3, 4}}));
    p1.MakePackingCopies(Cell(false));
    ASSERT_EQ(p1.ChainCount(), 1);
    const COORD moved = p1.ChainAtOrder(0)->ResidueAtOrder(0)->AtomAtOrder(0)->GetCoord();
    // x 25 in a 10 cell is two cells out, so the atom moves to 5.
    EXPECT_NEAR(moved.x, 5, 1e-9);
    EXPECT_NEAR(moved.y, 3, 1e-9);
    EXPECT_NEAR(moved.z, 4, 1e-9);

    Model p21;
    Add(p21, MakeResidue("ZN", "A", 1, {{"ZN", "ZN", 25, 3, 4}}));
    p21.MakePackingCopies(Cell(true));
    ASSERT_EQ(p21.ChainCount(), 2);
    const Chain& copy = *p21.GetChain(1);
    EXPECT_EQ(copy.copy_number, 2);
    EXPECT_EQ(copy.colour_slot, 2);
    EXPECT_EQ(p21.GetChain(0)->colour_slot, 0);
    // The twofold maps (5, 3, 4) to (-5, 8, -4), and moving into the cell gives (5, 8, 6).
    const COORD mate = copy.ResidueAtOrder(0)->AtomAtOrder(0)->GetCoord();
    EXPECT_NEAR(mate.x, 5, 1e-9);
    EXPECT_NEAR(mate.y, 8, 1e-9);
    EXPECT_NEAR(mate.z, 6, 1e-9);
    // The source is untouched apart from its own move into the cell.
    EXPECT_NEAR(p21.GetChain(0)->ResidueAtOrder(0)->AtomAtOrder(0)->GetCoord().x, 5, 1e-9);

    // No chain is labeled "NONE", so no copy is made and the count stays 2.
    EXPECT_EQ(p21.AddSymmetryCopy(9, 9, 0, "NONE", "", "", Cell(true), 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(p21.ChainCount(), 2);
}

TEST_F(ModelTest, PackingShiftsOfAChainSpreadOverManyCells) {
    // Forty atoms in forty cells along x, three more in the cell of the
    // last: the shift met most often wins, however many cells there are.
    std::vector<AtomDraft> atoms;
    static const char* const kNames[] = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10"};
    // Atom i sits at 10 * i + 5, one atom in each of cells 0 to 39.
    for (int i = 0; i < 40; ++i) atoms.push_back({kNames[i % 10], "C", 10.0 * i + 5.0, 5, 5});
    // Three more atoms at 395 to 397 give cell 39 four votes against one for each other cell, so
    // the shift is -39 and atom 0 moves from 5 to 5 - 390 = -385.
    for (int i = 0; i < 3; ++i) atoms.push_back({kNames[i], "C", 395.0 + i, 6, 5});
    Model model;
    Add(model, MakeResidue("LIG", "A", 1, atoms));
    model.MakePackingCopies(Cell(false));
    const Residue& residue = *model.GetChain(0)->ResidueAtOrder(0);
    EXPECT_NEAR(residue.AtomAtOrder(39)->GetCoord().x, 5.0, 1e-9);  // cell 39 moved to cell 0
    EXPECT_NEAR(residue.AtomAtOrder(0)->GetCoord().x, -385.0, 1e-9);
    EXPECT_EQ(model.GetChain(0)->lattice_shift[0], -39);
}

// In a cell of tiny edges a sensible coordinate lies more cells out than an
// int counts: such atoms do not vote on the chain's shift (the conversion
// would overflow), the others do, and the log says how many were left out.
TEST_F(ModelTest, PackingShiftsLeaveOutAtomsBeyondAnyWholeNumberOfCells) {
    CrystalInfo tiny = Cell(false);
    // Edges of 1e-4: the third atom at x 9e5 lies 9e9 cells out, beyond the range of an int, while
    // the first two lie 1.5 cells out along x, shifted back one to 0.00005.
    tiny.a = tiny.b = tiny.c = 1e-4;
    tiny.ComputeFracMatrix();
    tiny.ComputeOrthMatrix();
    Model model;
    Add(model, MakeResidue("LIG", "A", 1,
                           {{"C1", "C", 0.00015, 0.00025, 0.00035},
                            {"C2", "C", 0.00015, 0.00025, 0.00035},
                            {"C3", "C", 9e5, 0.00025, 0.00035}}));
    TempDir dir;
    // The error log goes to a temporary file, which is read only after close_error_log.
    open_error_log("test", dir.file("validation.err").c_str());
    model.MakePackingCopies(tiny);
    close_error_log();
    const Residue& residue = *model.GetChain(0)->ResidueAtOrder(0);
    // The two atoms near the origin decide: one cell back along each axis.
    EXPECT_NEAR(residue.AtomAtOrder(0)->GetCoord().x, 0.00005, 1e-9);
    EXPECT_NEAR(residue.AtomAtOrder(0)->GetCoord().z, 0.00005, 1e-9);
    EXPECT_EQ(model.GetChain(0)->lattice_shift[0], -1);
    std::ifstream in(dir.file("validation.err"));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Crystal packing: 1 atom copies lie beyond any whole number of unit cells"),
              std::string::npos)
        << log;
}

TEST_F(ModelTest, WaterChainsMergeIntoTheFirst) {
    Model model;
    // Waters labeled A and B start in two chains, one and two residues long.
    Add(model, MakeResidue("HOH", "A", 5, {{"O", "O", 0, 0, 0}}));
    Add(model, MakeResidue("HOH", "B", 7, {{"O", "O", 5, 0, 0}}));
    Add(model, MakeResidue("HOH", "B", 8, {{"O", "O", 9, 0, 0}}));
    ASSERT_EQ(ChainSizes(model), (std::vector<std::string>{"A:1", "B:2"}));
    model.MergeWaterChains();
    ASSERT_EQ(ChainSizes(model), (std::vector<std::string>{"A:3"}));
    const Chain& water = *model.ChainAtOrder(0);
    // The merged chain's auth id is cleared and its residues are renumbered 1, 2, 3.
    EXPECT_EQ(water.auth_asym_id, "");
    std::vector<int> numbers;
    for (int i = 0; i < water.OrderedResidueCount(); ++i) numbers.push_back(water.ResidueAtOrder(i)->GetAuthNumber());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
}

TEST_F(ModelTest, SymmetryCopyTakesItsNewIds) {
    Model model;
    Add(model, MakeResidue("ZN", "A", 1, {{"ZN", "ZN", 1, 2, 3}}));
    const CrystalInfo crystal = Cell(true);
    model.ConvertCoordinates(crystal, 1);
    // Operator 1, the twofold, with one cell along x: (1, 2, 3) becomes (-1, 2 + 5, -3), then (9,
    // 7, -3) after the cell shift.
    ASSERT_EQ(model.AddSymmetryCopy(5, 7, 3, "A", "B", "X", crystal, 1, 1, 0, 0, 0), 1);
    model.ConvertCoordinates(crystal, 2);
    const Chain& copy = *model.GetChain(1);
    EXPECT_EQ(copy.label_asym_id, "B");
    EXPECT_EQ(copy.auth_asym_id, "X");
    EXPECT_EQ(copy.order_number, 5);
    EXPECT_EQ(copy.first_position, 7);
    EXPECT_EQ(copy.copy_group, 3);
    EXPECT_EQ(copy.chain_number, 1);
    EXPECT_EQ(copy.lattice_shift[0], 1);
    const Atom& atom = *copy.ResidueAtOrder(0)->AtomAtOrder(0);
    EXPECT_STREQ(atom.GetLabelAsymId(), "B");
    EXPECT_NEAR(atom.GetCoord().x, 9, 1e-9);  // -x + 1 cell
    EXPECT_NEAR(atom.GetCoord().y, 7, 1e-9);
    EXPECT_NEAR(atom.GetCoord().z, -3, 1e-9);
    EXPECT_EQ(model.HideWaterAndCopies(), 1);
}

#if MODEL_WALK_CHECKS
// With walk checks compiled in, starting a second chain walk inside the first must stop the
// process with a message containing "nested"; EXPECT_DEATH runs the loops in a child process.
TEST_F(ModelTest, NestedChainWalksAreCaught) {
    Model model;
    model.AddChain(std::make_unique<Chain>());
    model.AddChain(std::make_unique<Chain>());
    EXPECT_DEATH(
        {
            for (Chain* a = model.GetFirstChain(); a != nullptr; a = model.GetNextChain()) {
                for (Chain* b = model.GetFirstChain(); b != nullptr; b = model.GetNextChain()) {
                }
            }
        },
        "nested");
}
#endif
