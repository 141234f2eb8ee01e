/*
 * Tests for Chain: how its residue keys are built from added residues, how its lookups by PDB or
 * label numbering answer, how its walk skips gap keys, and how it judges type, mass, sameness,
 * SEQRES records and molecule text. The helpers in the anonymous namespace build one-atom
 * residues, gap keys and whole chains. Tests that edit keys through MutableKeys call
 * RebuildIndexes before any lookup or walk, and one test shows an auth number edited on a key
 * stays unknown to lookups until Reindex(0). The walk keeps its place in the chain itself, so the
 * death test expects nested walks to be caught when MODEL_WALK_CHECKS is on.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ModelTestSupport.h"
#include "model/Chain.h"
#include "model/RecordStore.h"
#include "model/Sequence.h"
#include "model/WalkCursor.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

using model_test::MakeAtom;
using model_test::ResidueNames;

namespace {

// A residue of one atom (or of the named atoms, one angstrom apart).
std::unique_ptr<Residue> OneResidue(const char* name, int number, const char* ins = "",
                                    std::vector<const char*> atoms = {"CA"}, const char* chain = "A") {
    // Both the label number and the PDB number are set to the same value, so label and author
    // lookups agree unless a test changes one of them afterwards.
    auto residue = std::make_unique<Residue>();
    residue->SetName(name);
    residue->SetNumber(number);
    residue->SetAuthNumber(number);
    std::string report;
    // Each listed atom is placed one unit further along x, so the atoms of a residue never share a
    // position.
    double x = 0;
    for (const char* atom_name : atoms) {
        auto atom = MakeAtom(atom_name, name, chain, number, x, 0, 0);
        // The insertion code is set on every atom, and the key built for the residue takes its
        // ins_code from them, as the first test checks with SER 2 "A".
        atom->SetInsCode(ins);
        residue->AddAtom(std::move(atom), report);
        x += 1.0;
    }
    return residue;
}

// A key for a SEQRES position without coordinates: only seqres_name is real, and every name and
// number text is "...", the marker the alignment code uses for a gap.
std::unique_ptr<ResidueKey> GapKey(const char* seqres_name) {
    auto key = std::make_unique<ResidueKey>();
    key->seqres_name = seqres_name;
    key->coord_name = key->label_number = key->auth_name = key->auth_number = "...";
    key->zeb_auth_name = key->zeb_auth_number = "...";
    return key;
}

// The type is set after the residues are added, so AddResidue sees the default type 0.
Chain ChainOf(std::vector<std::unique_ptr<Residue>> residues, int type = 0) {
    Chain chain;
    for (auto& r : residues) chain.AddResidue(std::move(r));
    chain.type = type;
    return chain;
}

// Residues are numbered 1, 2, 3 in list order, one CA atom each.
std::vector<std::unique_ptr<Residue>> Residues(std::initializer_list<const char*> names) {
    std::vector<std::unique_ptr<Residue>> residues;
    int number = 1;
    for (const char* name : names) residues.push_back(OneResidue(name, number++));
    return residues;
}

}  // namespace

// GLY 2 and SER 2A share the number 2 and differ only by insertion code, so each author lookup
// must match the code exactly. FindResidueKeyByNumber counts residues by the order they were
// added, from 0, so 1 gives GLY, while position 2 belongs to the third key.
TEST(Chain, KeysFromTheResiduesFirstAtoms) {
    Chain chain;
    chain.AddResidue(OneResidue("ALA", 1));
    chain.AddResidue(OneResidue("GLY", 2));
    chain.AddResidue(OneResidue("SER", 2, "A"));
    ASSERT_EQ(chain.KeyCount(), 3);
    EXPECT_EQ(chain.GetResidueKey(1)->auth_number, "2");
    EXPECT_EQ(chain.GetResidueKey(2)->auth_number, "2");
    EXPECT_EQ(chain.GetResidueKey(1)->ins_code, "");
    EXPECT_EQ(chain.GetResidueKey(2)->ins_code, "A");
    EXPECT_EQ(chain.GetResidueKey(2)->seqres_name, "SER");
    EXPECT_EQ(chain.GetResidueKey(2)->position, 2);
    EXPECT_STREQ(chain.FindResidueByAuthNumber(2, "A")->GetName(), "SER");
    EXPECT_STREQ(chain.FindResidueByAuthNumber(2, "")->GetName(), "GLY");
    EXPECT_STREQ(chain.FindResidueByAuth("SER", 2, "A")->GetName(), "SER");
    EXPECT_EQ(chain.FindResidueByAuth("SER", 2, ""), nullptr);
    EXPECT_STREQ(chain.FindResidueByLabel("GLY", 2, "")->GetName(), "GLY");
    EXPECT_EQ(chain.FindResidueKeyByNumber(1)->seqres_name, "GLY");
    EXPECT_EQ(chain.FindResidueKeyByPosition(7), nullptr);
    // Indexes outside 0..KeyCount()-1 give null rather than failing.
    EXPECT_EQ(chain.GetResidueKey(3), nullptr);
    EXPECT_EQ(chain.GetResidueKey(-1), nullptr);
    // The current residue is the one added last.
    EXPECT_STREQ(chain.GetCurrentResidue()->GetName(), "SER");
}

// Label numbering 1, PDB numbering 10: each lookup answers only to its
// own numbering, with every alternate location of the name.
TEST(Chain, AtomsByLabelOrPdbNumbering) {
    // Two alternate CA atoms and one CB, all with label number 1 and PDB number 10, so each lookup
    // can be checked against the wrong numbering.
    auto residue = std::make_unique<Residue>();
    residue->SetName("ALA");
    std::string report;
    using NameAlt = std::pair<const char*, const char*>;
    for (const auto& [name, alt] : {NameAlt{"CA", "A"}, NameAlt{"CA", "B"}, NameAlt{"CB", ""}}) {
        auto atom = MakeAtom(name, "ALA", "A", 1, 0, 0, 0, alt);
        atom->SetAuthSeqId(10);
        residue->AddAtom(std::move(atom), report);
    }
    Chain chain;
    chain.AddResidue(std::move(residue));

    // Every alternate location of the name comes back, in the order the atoms were added.
    const std::vector<Atom*> by_label = chain.FindAtomsByLabel("CA", "ALA", 1, "");
    ASSERT_EQ(by_label.size(), 2u);
    EXPECT_STREQ(by_label[0]->GetLabelAltId(), "A");
    EXPECT_STREQ(by_label[1]->GetLabelAltId(), "B");
    // The vectors compare pointer by pointer, so both lookups must return the very same atoms in
    // the same order.
    EXPECT_EQ(chain.FindAtomsByAuth("CA", "ALA", 10, ""), by_label);
    EXPECT_EQ(chain.FindAtomsByAuth("CB", "ALA", 10, "").size(), 1u);
    EXPECT_TRUE(chain.FindAtomsByLabel("CA", "ALA", 10, "").empty());
    EXPECT_TRUE(chain.FindAtomsByAuth("CA", "ALA", 1, "").empty());
    EXPECT_TRUE(chain.FindAtomsByAuth("CA", "GLY", 10, "").empty());
    EXPECT_TRUE(chain.FindAtomsByAuth("CG", "ALA", 10, "").empty());

    // The scheme dispatch: 1 label, 2 PDB numbering, anything else nothing.
    EXPECT_EQ(chain.FindAtoms(1, "CA", "ALA", 1, ""), by_label);
    // Scheme 2 searches by the PDB number 10, scheme 1 by the label number 1.
    EXPECT_EQ(chain.FindAtoms(2, "CA", "ALA", 10, ""), by_label);
    EXPECT_TRUE(chain.FindAtoms(3, "CA", "ALA", 1, "").empty());
}

TEST(Chain, NumberTextsAreWholeAndKeysUnambiguous) {
    Chain chain;
    auto absent = OneResidue("HOH", 0, "B");
    // -99999 is stored and shown in full as the author number, not cut or treated as a missing
    // value.
    absent->GetAtom(0)->SetAuthSeqId(-99999);
    chain.AddResidue(std::move(absent));
    // The pair "1A" number 1 and "A" number 11 would read "11A" if name and number were simply run
    // together; both lookups must still find their own residue.
    chain.AddResidue(OneResidue("1A", 1));  // number 1, name "1A"
    chain.AddResidue(OneResidue("A", 11));  // number 11, name "A"
    EXPECT_EQ(chain.GetResidueKey(0)->auth_number, "-99999");
    EXPECT_EQ(chain.GetResidueKey(0)->ins_code, "B");
    EXPECT_STREQ(chain.FindResidueByAuthNumber(-99999, "B")->GetName(), "HOH");
    EXPECT_STREQ(chain.FindResidueByAuth("A", 11, "")->GetName(), "A");
    EXPECT_STREQ(chain.FindResidueByAuth("1A", 1, "")->GetName(), "1A");
    // Splitting the same characters another way, as a name, number and insertion code, finds
    // nothing.
    EXPECT_EQ(chain.FindResidueByAuth("A", 1, "1"), nullptr);
    EXPECT_EQ(chain.FindResidueByAuthNumber(1, "1"), nullptr);
}

TEST(Chain, WalkSkipsGapKeys) {
    Chain chain = ChainOf(Residues({"ALA", "GLY", "SER"}));
    auto& keys = chain.MutableKeys();
    // A gap key inside the chain and one at its end.
    keys.insert(keys.begin() + 1, GapKey("VAL"));
    keys.push_back(GapKey("LYS"));
    // Keys were changed directly, so the indexes must be rebuilt before the walk and the lookups.
    chain.RebuildIndexes();
    EXPECT_EQ(ResidueNames(chain), (std::vector<std::string>{"ALA", "GLY", "SER"}));
    std::vector<std::string> walked;
    int last_flags = 0;
    for (Residue* r = chain.GetFirstResidue(); r != nullptr; r = chain.GetNextResidue()) {
        walked.emplace_back(r->GetName());
        // IsLastResidue counts keys, not residues: SER is not last while a gap key follows it.
        last_flags += chain.IsLastResidue();
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"ALA", "GLY", "SER"}));
    EXPECT_EQ(last_flags, 0);  // a gap key follows SER
    keys.pop_back();
    chain.RebuildIndexes();
    // With the trailing gap key gone, SER is both the last residue and the last key.
    EXPECT_STREQ(chain.GetLastResidue()->GetName(), "SER");
    EXPECT_EQ(chain.IsLastResidue(), 1);
}

TEST(Chain, ReleasedResiduesLeaveTheKeys) {
    Chain chain = ChainOf(Residues({"NAG", "NAG"}));
    // The residues are handed out to the caller, but their keys stay, so the walk finds nothing
    // while KeyCount is still 2.
    auto released = chain.ReleaseResidues();
    EXPECT_EQ(released.size(), 2u);
    EXPECT_EQ(chain.GetFirstResidue(), nullptr);
    EXPECT_EQ(chain.KeyCount(), 2);
}

TEST(Chain, SameSequenceAndSameEntity) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    auto waters = [](int n) {
        std::vector<std::unique_ptr<Residue>> residues;
        for (int i = 0; i < n; ++i) residues.push_back(OneResidue("HOH", i + 1));
        return ChainOf(std::move(residues), kind_HETAS);
    };
    const Chain w10 = waters(10);
    const Chain w200 = waters(200);
    // Water chains of 10 and 200 molecules compare the same, so the number of residues does not
    // decide it for this kind.
    EXPECT_EQ(w10.IsSameAs(w200), 1);
    EXPECT_EQ(w10.IsSameEntityAs(w200), 1);

    const Chain nag1 = ChainOf(Residues({"NAG"}), kind_ATOMS);
    const Chain nag1b = ChainOf(Residues({"NAG"}), kind_ATOMS);
    const Chain nag2 = ChainOf(Residues({"NAG", "BMA"}), kind_ATOMS);
    Chain nag2b = ChainOf(Residues({"NAG", "BMA"}), kind_ATOMS);
    EXPECT_EQ(nag1.IsSameAs(nag1b), 1);
    EXPECT_EQ(nag2.IsSameAs(nag2b), 0);  // saccharide chains only match as single residues
    EXPECT_EQ(nag2.IsSameEntityAs(nag2b), 1);
    // Entity sameness also depends on label_asym_id: the same residues under another label are not
    // the same entity.
    nag2b.label_asym_id = "X";
    EXPECT_EQ(nag2.IsSameEntityAs(nag2b), 0);

    const Chain p1 = ChainOf(Residues({"ALA", "GLY"}), kind_ATOMP);
    Chain p2 = ChainOf(Residues({"ALA", "GLY"}), kind_ATOMP);
    const Chain p3 = ChainOf(Residues({"ALA", "SER"}), kind_ATOMP);
    const Chain n1 = ChainOf(Residues({"ALA", "GLY"}), kind_ATOMN);
    EXPECT_EQ(p1.IsSameAs(p2), 1);
    EXPECT_EQ(p1.IsSameAs(p3), 0);
    EXPECT_EQ(p1.IsSameAs(n1), 0);
    // A skipped key makes chains with the same residues differ.
    p2.GetResidueKey(1)->skip = 1;
    EXPECT_EQ(p1.IsSameAs(p2), 0);
}

TEST(Chain, ReindexNumbersTheSequence) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    Chain chain = ChainOf(Residues({"ALA", "GLY"}), kind_ATOMP);
    chain.label_asym_id = "Q";
    chain.auth_asym_id = "P";
    auto& keys = chain.MutableKeys();
    // After the insert, keys[2] is GLY and keys[1] the gap key.
    keys.insert(keys.begin() + 1, GapKey("VAL"));
    chain.RebuildIndexes();
    keys[2]->auth_number = "40";  // a new PDB number the indexes do not know yet

    // Mode 1 gives every key, gap keys included, label numbers 1, 2, 3 and writes them with the
    // chain's label id and type onto the atoms.
    chain.Reindex(1);
    EXPECT_EQ(keys[0]->label_number, "1");
    EXPECT_EQ(keys[1]->label_number, "2");
    EXPECT_EQ(keys[2]->label_number, "3");
    const Atom& gly = *keys[2]->residue->GetAtom(0);
    EXPECT_EQ(gly.GetLabelSeqId(), 3);
    EXPECT_STREQ(gly.GetLabelAsymId(), "Q");
    EXPECT_STREQ(gly.GetGroupPDB(), "ATOMP");
    EXPECT_EQ(gly.GetAuthSeqId(), 2);  // mode 1 keeps the PDB numbering
    EXPECT_NE(chain.FindResidueByAuth("GLY", 2, ""), nullptr);
    EXPECT_EQ(chain.FindResidueByAuth("GLY", 40, ""), nullptr);
    EXPECT_NE(chain.FindResidueByLabel("GLY", 3, ""), nullptr);

    // Mode 0 writes the keys' PDB numbers and the author chain id onto the atoms and the residue,
    // and the lookups then find GLY by 40.
    chain.Reindex(0);
    EXPECT_EQ(gly.GetAuthSeqId(), 40);
    EXPECT_STREQ(gly.GetAuthAsymId(), "P");
    EXPECT_EQ(keys[2]->residue->GetAuthNumber(), 40);
    EXPECT_NE(chain.FindResidueByAuth("GLY", 40, ""), nullptr);

    keys[0]->skip = 1;  // a skipped key leaves the numbering and the walk
    chain.Reindex(1);
    // With ALA skipped the gap key becomes 1 and GLY 2.
    EXPECT_EQ(keys[2]->label_number, "2");
    EXPECT_EQ(ResidueNames(chain), (std::vector<std::string>{"GLY"}));

    int counter = 100;
    // Starting from 100, GLY ends with 102 and the counter is left at that same number, ready for
    // whatever is numbered next.
    chain.Renumber(counter);
    EXPECT_EQ(counter, 102);
    EXPECT_EQ(keys[2]->auth_number, "102");
    EXPECT_EQ(gly.GetAuthSeqId(), 102);
}

TEST(Chain, TypeByVote) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    std::vector<std::unique_ptr<Sequence>> seqres;
    seqres.push_back(std::make_unique<Sequence>());
    seqres.back()->chain_id = "A";
    for (const char* name : {"GLY", "DA", "DC"}) seqres.back()->Append(name);
    const std::vector<std::unique_ptr<Sequence>> none;

    struct Case {
        const char* what;
        std::vector<const char*> names;
        const char* label;
        const std::vector<std::unique_ptr<Sequence>>* sequences;
        // The expected kind is reached through a pointer to the kind variable and read in the
        // loop.
        int* expected;
    };
    const Case cases[] = {
        {"one ALA not in SEQRES", {"ALA"}, "A", &seqres, &kind_HETAIN},
        {"one GLY in SEQRES", {"GLY"}, "A", &seqres, &kind_ATOMP},
        {"one water", {"HOH"}, "A", &seqres, &kind_HETAS},
        {"tie goes to nucleic", {"DA", "ALA", "DC", "GLY"}, "A", &seqres, &kind_ATOMN},
        {"polymer without its SEQRES", {"ALA", "GLY"}, "B", &seqres, &kind_HETAIN},
        {"no SEQRES at all", {"ALA", "GLY"}, "B", &none, &kind_ATOMP},
        {"unknown names", {"XQ1", "XQ2"}, "A", &seqres, &kind_HETAIN},
    };
    // The SEQRES sequence has chain id "A", so only chains labelled "A" find it. The cases show B
    // failing to find its SEQRES gives a ligand type, while an empty SEQRES list leaves a polymer
    // as protein.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain chain;
        int number = 1;
        for (const char* name : c.names) chain.AddResidue(OneResidue(name, number++));
        chain.label_asym_id = c.label;
        chain.DetermineType(*c.sequences);
        EXPECT_EQ(chain.type, *c.expected);
    }
}

TEST(Chain, NucleicKindAndMonomerTypes) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<const char*>>> residues;
        int nucleic_kind;
        std::vector<int> monomer_types;
    };
    const Case cases[] = {
        {"DNA", {{"DA", {"P", "O3*"}}, {"DC", {"P", "O3*"}}}, 1, {1, 1}},
        {"RNA and DNA", {{"A", {"P", "O2*"}}, {"DC", {"P", "O3*"}}}, 3, {2, 1}},
        {"modified ribonucleotide", {{"A", {"P", "O2*"}}, {"PSU", {"P", "O2*"}}}, 6, {2, 2}},
        {"lone phosphate", {{"DA", {"P", "O3*"}}, {"DC", {"P"}}}, 1, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain chain;
        int number = 1;
        // Monomer types follow the atoms in these cases: O2* gives 2, O3* without O2* gives 1, and
        // a residue with only P gives 0. The chain's nucleic_kind is 1 for DNA alone, 3 for RNA
        // with DNA, and 6 for RNA with a modified residue.
        for (const auto& [name, atoms] : c.residues) chain.AddResidue(OneResidue(name, number++, "", atoms));
        chain.DetermineType({});
        ASSERT_EQ(chain.type, kind_ATOMN);
        EXPECT_EQ(chain.nucleic_kind, c.nucleic_kind);
        std::vector<int> types;
        for (int i = 0; i < chain.ResidueCount(); ++i) types.push_back(chain.GetResidue(i)->GetMonomerType());
        EXPECT_EQ(types, c.monomer_types);
    }
}

TEST(Chain, MassOfPolymersAndWater) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    Chain dna = ChainOf(Residues({"DA", "DC"}), kind_ATOMN);
    dna.ComputeMass();
    // The two-nucleotide chain weighs its two component weights less one water, 18.0152, and less
    // a further 62.9726.
    const float expected = component_molecular_weight("DA") + component_molecular_weight("DC") -
                           18.0152f - 62.9726f;
    EXPECT_FLOAT_EQ(dna.mass, expected);
    Chain water = ChainOf(Residues({"HOH", "HOH"}), kind_HETAS);
    water.ComputeMass();
    // Two waters give the mass of one, so a water chain is not summed residue by residue.
    EXPECT_FLOAT_EQ(water.mass, 18.0152f);
}

TEST(Chain, SequenceRecords) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    const int seqres = get_token_index("SEQRES");
    ASSERT_GE(seqres, 0);
    // The first four fields of a SEQRES record come before the residue names, so the rest is the
    // number of names one record holds.
    const int per_record = record_tokens[seqres].field_count - 4;
    ASSERT_GT(per_record, 0);

    RecordList records;
    Chain two = ChainOf(Residues({"ALA", "GLY"}), kind_ATOMP);
    two.WriteSequenceRecords(2, seqres, records);
    // A two-residue protein chain writes no SEQRES record in this mode.
    EXPECT_EQ(records.First(), nullptr);

    std::vector<std::unique_ptr<Residue>> residues;
    // Two more residues than one record holds, alternating ALA and GLY, so the names spill into a
    // second record.
    for (int i = 0; i < per_record + 2; ++i) residues.push_back(OneResidue(i % 2 ? "GLY" : "ALA", i + 1));
    Chain chain = ChainOf(std::move(residues), kind_ATOMP);
    chain.auth_asym_id = "B";
    chain.label_asym_id = "C";
    chain.WriteSequenceRecords(2, seqres, records);
    ASSERT_NE(records.First(), nullptr);
    const TextRecord* first = records.First();
    EXPECT_STREQ(record_get_field(first, 2), "B");
    // The count field holds the whole chain's length, not the names in this record.
    EXPECT_EQ(record_get_field(first, 3), std::to_string(per_record + 2));
    EXPECT_STREQ(record_get_field(first, 4), "ALA");
    EXPECT_STREQ(record_get_field(first, 5), "GLY");
    const TextRecord* second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next, nullptr);
    // The second record starts at residue index per_record, so its first name follows that index's
    // parity.
    EXPECT_STREQ(record_get_field(second, 4), per_record % 2 ? "GLY" : "ALA");
    // Only two names fill the second record; the fields after them stay empty.
    EXPECT_STREQ(record_get_field(second, 6), "");

    RecordList zeb;
    // Mode 1 writes the label chain id C instead of the author id B.
    chain.WriteSequenceRecords(1, seqres, zeb);
    EXPECT_STREQ(record_get_field(zeb.First(), 2), "C");
}

TEST(Chain, InsertSkipAndReplace) {
    Chain chain = ChainOf(Residues({"ALA", "GLY", "SER"}));
    // Index 0 puts VAL after the first key, not before it.
    chain.InsertResidue(OneResidue("VAL", 10), 0);
    EXPECT_EQ(ResidueNames(chain), (std::vector<std::string>{"ALA", "VAL", "GLY", "SER"}));
    // VAL was added fourth, so by creation order it is number 3 though it sits second.
    EXPECT_EQ(chain.FindResidueKeyByNumber(3)->seqres_name, "VAL");
    EXPECT_EQ(chain.FindResidueKeyByNumber(1)->seqres_name, "GLY");
    EXPECT_STREQ(chain.FindResidueByAuth("SER", 3, "")->GetName(), "SER");

    EXPECT_EQ(chain.SkipResidue("GLY", 2, ""), 1);
    EXPECT_EQ(ResidueNames(chain), (std::vector<std::string>{"ALA", "VAL", "SER"}));
    EXPECT_EQ(chain.FindResidueByAuth("GLY", 2, ""), nullptr);
    // Skipping again returns 0, since the skipped residue is no longer found by its PDB number.
    EXPECT_EQ(chain.SkipResidue("GLY", 2, ""), 0);

    auto replacement = OneResidue("SER", 3, "", {"CA", "CB"});
    Residue* fresh = replacement.get();
    // The replacement finds its key by name and PDB number, SER 3, and takes the old residue's
    // place there.
    EXPECT_EQ(chain.ReplaceResidue(std::move(replacement)), 1);
    EXPECT_EQ(chain.FindResidueByAuth("SER", 3, ""), fresh);
}

TEST(Chain, CopiedKeysHaveNoResidues) {
    Chain source = ChainOf(Residues({"ALA", "GLY"}), kind_ATOMP);
    source.label_asym_id = "A";
    Chain copy;
    // Only the keys, the type and the labels are copied: every copied key has no residue, so the
    // walk finds nothing.
    copy.CopyKeys(source);
    EXPECT_EQ(copy.KeyCount(), 2);
    EXPECT_EQ(copy.type, kind_ATOMP);
    EXPECT_EQ(copy.label_asym_id, "A");
    EXPECT_EQ(copy.GetResidueKey(1)->residue, nullptr);
    EXPECT_EQ(copy.GetResidueKey(1)->seqres_name, "GLY");
    EXPECT_EQ(copy.GetFirstResidue(), nullptr);
}

TEST(Chain, MoleculeDescriptions) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    struct Case {
        std::vector<std::pair<const char*, std::vector<const char*>>> residues;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {{{"DC", {"C1*"}}, {"DG", {"P", "C1*"}}, {"A", {"P", "O2*"}}, {"5MC", {"P", "C1*"}}},
         kind_ATOMN,
         "5'-D(*(DC)P*(DG))-R(P*A)-D(P*(5MC))-3'"},  // names other than A C G I T U in parentheses
        {{{"NAG", {"C1"}}, {"NAG", {"C1"}}}, kind_ATOMS, "2-MER"},
        {{{"UNL", {"C1"}}}, kind_HETAIN, "UNKNOWN LIGAND"},
        {{{"Q0Q", {"C1"}}}, kind_HETAIN, ""},
    };
    for (const Case& c : cases) {
        Chain chain;
        int number = 1;
        for (const auto& [name, atoms] : c.residues) chain.AddResidue(OneResidue(name, number++, "", atoms));
        chain.type = c.type;
        // Nucleic chains first get their monomer types from DetermineType, since the text splits
        // DNA and RNA parts by them.
        if (c.type == kind_ATOMN) chain.DetermineType({});
        std::string text;
        chain.DescribeMolecule(text);
        EXPECT_EQ(text, c.text);
    }
    Chain haem;
    haem.AddResidue(OneResidue("HEM", 1, "", {"FE"}));
    haem.type = kind_HETAIN;
    std::string name;
    haem.DescribeMolecule(name);
    // HEM gives the component's name, while the unknown Q0Q above gives an empty text.
    EXPECT_FALSE(name.empty());  // the component's name
}

#if MODEL_WALK_CHECKS
// The walk keeps one position in the chain, so an inner walk started inside an outer one is
// expected to abort with a "nested" message.
TEST(ChainDeathTest, NestedWalksAreCaught) {
    Chain chain = ChainOf(Residues({"ALA", "GLY"}));
    EXPECT_DEATH(
        {
            for (Residue* a = chain.GetFirstResidue(); a != nullptr; a = chain.GetNextResidue()) {
                for (Residue* b = chain.GetFirstResidue(); b != nullptr; b = chain.GetNextResidue()) {
                }
            }
        },
        "nested");
}
#endif
