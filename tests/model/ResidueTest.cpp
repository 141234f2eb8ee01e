/*
 * Tests Residue on atoms made directly with MakeAtom, on PDB lines formatted here, and on a
 * residue read from a data file. The covered areas are alternate-location bookkeeping and its
 * reports, the name index and its rebuild, and ANISOU, SIGATM and SIGUIJ records matched to atoms
 * by serial and name. Also covered are numberings taken from record slots, nearness and bonding,
 * merging, copying and the atom walk. Tests that go through AddAtomFromRecord or element-based
 * links first require the filter library. The death test is compiled only when MODEL_WALK_CHECKS
 * is set.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ModelTestSupport.h"
#include "model/Residue.h"
#include "model/WalkCursor.h"
#include "refdata/RecordToken.h"

using model_test::AtomNames;
using model_test::MakeAtom;
using model_test::ParsePdbResidues;

namespace {

// Writes the fixed columns that ParsePdbResidues slices: serial 7–11, name 13–16, alt 17, residue
// 18–20, chain 22, number 23–26, insertion 27, x, y and z in 31–54, then occupancy 1.00 and B
// 20.00. An empty alt or insertion still takes its one column as a space.
std::string AtomLine(const char* record, int serial, const char* name, const char* alt,
                     const char* residue, const char* chain, int number, const char* ins, double x,
                     double y, double z) {
    char line[96];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s%1s%-3s %1s%4d%1s   %8.3f%8.3f%8.3f%6.2f%6.2f\n",
                  record, serial, name, alt, residue, chain, number, ins, x, y, z, 1.0, 20.0);
    return line;
}

// Chain is always A and the alt column is blank. The six integers first..first+5 fill columns
// 29–70, seven columns each, matching the ANISOU slicing of ParsePdbResidues.
std::string AnisouLine(const char* record, int serial, const char* name, const char* residue,
                       int number, int first) {
    char line[96];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s %-3s A%4d  %7d%7d%7d%7d%7d%7d\n", record, serial,
                  name, residue, number, first, first + 1, first + 2, first + 3, first + 4, first + 5);
    return line;
}

Residue MakeResidue(const char* name) {
    Residue residue;
    residue.SetName(name);
    return residue;
}

// Restarts the search one character past each hit, so overlapping occurrences are counted too.
int CountOf(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Residue, AlternateLocationsAndRepeatedNames) {
    struct Case {
        const char* what;
        const char* first_alt;
        const char* second_alt;
        int reports;
        const char* alt_ids;
    };
    // Distinct ids are both recorded, as "AB", with no report. A blank id followed by "A", or "A"
    // given twice, each produce one report. In every case both atoms are kept and FindAtom returns
    // the first.
    for (const Case& c : {Case{"two alternates", "A", "B", 0, "AB"},
                          Case{"without then with id", "", "A", 1, "A"},
                          Case{"same id twice", "A", "A", 1, "A"}}) {
        SCOPED_TRACE(c.what);
        Residue residue = MakeResidue("ALA");
        std::string report;
        residue.AddAtom(MakeAtom("CA", "ALA", "A", 1, 0, 0, 0, c.first_alt), report);
        residue.AddAtom(MakeAtom("CA", "ALA", "A", 1, 0.5, 0, 0, c.second_alt), report);
        EXPECT_EQ(CountOf(report, "Missing Alternate Conformation ID:"), c.reports);
        EXPECT_STREQ(residue.GetAltIds(), c.alt_ids);
        const std::vector<Atom*> found = residue.FindAtomsByName("CA");
        ASSERT_EQ(found.size(), 2u);  // both are kept
        EXPECT_STREQ(found[0]->GetLabelAltId(), c.first_alt);
        EXPECT_EQ(residue.FindAtom("CA"), found[0]);
    }
}

TEST(Residue, AlternateIdsOfAnyNumberAreNotedInOrder) {
    Residue residue = MakeResidue("ALA");
    EXPECT_STREQ(residue.GetAltIds(), "");
    EXPECT_EQ(residue.GetMissingAtoms(), "");  // lists nobody wrote read empty
    std::string report;
    // The ids are deliberately unsorted. GetAltIds must keep the order in which each id was first
    // met, and all ten ids are recorded.
    const std::string ids = "BADCFEHGJI";
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string alt(1, ids[i]);
        residue.AddAtom(MakeAtom("CA", "ALA", "A", 1, static_cast<double>(i), 0, 0, alt.c_str()), report);
        residue.AddAtom(MakeAtom("CB", "ALA", "A", 1, static_cast<double>(i), 1, 0, alt.c_str()), report);
    }
    EXPECT_EQ(residue.GetAltIds(), ids);
    EXPECT_EQ(residue.FindAtomsByName("CB").size(), ids.size());
}

// The report opens with a heading line, then gives each atom as a tab-indented PDB-style line.
// Each line has the serial, name with alt, residue, chain, number and insertion code, then
// coordinates to three decimals, occupancy 1.00 and B 0.00. A blank chain or insertion code is
// printed as a space.
TEST(Residue, ReportLinesOfSameCoordinates) {
    auto a = MakeAtom("CA", "ALA", "A", 12, 1.0, 2.0, 3.0, "A");
    a->SetId(7);
    a->SetInsCode("B");
    auto b = MakeAtom("CB", "ALA", "", 12, -1.5, 22.25, 103.0);
    b->SetId(8);
    std::string report;
    report_same_coordinates(*a, *b, report, 0);
    EXPECT_EQ(report,
              "\nAtoms with same coordinates:\n"
              "\tATOM      7   CAAALA A  12B      1.000   2.000   3.000  1.00  0.00\n"
              "\tATOM      8   CB ALA    12      -1.500  22.250 103.000  1.00  0.00\n");
}

// A water oxygen given as OW is renamed to O in both the label and author names, and the name
// index finds it under O.
TEST(Residue, WaterOxygenIsNamedO) {
    Residue water = MakeResidue("HOH");
    std::string report;
    water.AddAtom(MakeAtom("OW", "HOH", "W", 1, 0, 0, 0), report);
    water.AddAtom(MakeAtom("H1", "HOH", "W", 1, 1, 0, 0), report);
    EXPECT_EQ(AtomNames(water), (std::vector<std::string>{"O", "H1"}));
    EXPECT_STREQ(water.GetAtom(0)->GetAuthAtomId(), "O");
    EXPECT_NE(water.FindAtom("O"), nullptr);
}

// N gets its ANISOU although CA was added after it, so matching goes by serial and name and not by
// the last atom. The SIGUIJ values go into CA's ESD block. Serial 9, name CB, has no atom, so its
// record is reported once.
TEST(Residue, AuxiliaryRecordsGoToTheAtomOfTheirSerialAndName) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    std::string report;
    const std::string text = AtomLine("ATOM", 1, "N", "", "ALA", "A", 5, "", 1, 2, 3) +
                             AtomLine("ATOM", 2, "CA", "", "ALA", "A", 5, "", 2, 2, 3) +
                             AnisouLine("ANISOU", 1, "N", "ALA", 5, 100) +
                             AnisouLine("SIGUIJ", 2, "CA", "ALA", 5, 7) +
                             AnisouLine("ANISOU", 9, "CB", "ALA", 5, 500);
    auto residues = ParsePdbResidues(text, report);
    ASSERT_EQ(residues.size(), 1u);
    Residue& residue = *residues[0].residue;
    ASSERT_EQ(residue.AtomCount(), 2);
    const Atom* n = residue.FindAtom("N");
    const Atom* ca = residue.FindAtom("CA");
    EXPECT_EQ(n->HasAniso(), 1);  // not the atom added last
    EXPECT_EQ(n->GetAniso(), (Atom::AnisoBlock{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(ca->HasAniso(), 0);
    EXPECT_EQ(ca->HasAnisoEsd(), 1);
    EXPECT_EQ(ca->GetAnisoEsd()[0], 7);
    EXPECT_EQ(CountOf(report, "ANISOU record of serial 9, name CB"), 1) << report;
    EXPECT_EQ(report.find("ATOM"), std::string::npos);  // the summary looks for that word
}

TEST(Residue, AuxiliaryRecordWithoutAtomIsReported) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    Residue residue = MakeResidue("ALA");
    // Builds the slot array by hand as ParsePdbResidues does: slot 0 holds the record, 1 the
    // serial, 2 the atom name and 4 the residue name.
    char buffers[26][800] = {};
    char* fields[26];
    for (int i = 0; i < 26; ++i) fields[i] = buffers[i];
    std::snprintf(buffers[0], 800, "SIGATM");
    std::snprintf(buffers[1], 800, "4");
    std::snprintf(buffers[2], 800, "CA");
    std::snprintf(buffers[4], 800, "ALA");
    std::string report;
    residue.AddAtomFromRecord(get_token_index("SIGATM"), fields, 1, report);
    EXPECT_EQ(residue.AtomCount(), 0);
    EXPECT_NE(report.find("SIGATM record of serial 4, name CA"), std::string::npos);

    // Once an atom with serial 4 exists, the same SIGATM slots attach to it: slot 8 becomes ESD
    // entry 0 and slot 12 becomes entry 4.
    residue.AddAtom(MakeAtom("CA", "ALA", "A", 1, 0, 0, 0), report);
    residue.GetAtom(0)->SetId(4);
    std::snprintf(buffers[8], 800, "0.01");
    std::snprintf(buffers[12], 800, "1.5");
    residue.AddAtomFromRecord(get_token_index("SIGATM"), fields, 1, report);
    EXPECT_EQ(residue.GetAtom(0)->HasEsd(), 1);
    EXPECT_FLOAT_EQ(residue.GetAtom(0)->GetEsd()[0], 0.01f);
    EXPECT_FLOAT_EQ(residue.GetAtom(0)->GetEsd()[4], 1.5f);
}

TEST(Residue, TerminalOxygensOfAminoAcids) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    // A GLY's OT1 and OT2 become O and OXT, and the ANISOU for serial 2, name OT2, still finds the
    // renamed atom. The DA residue in chain B is a separate residue and keeps OT.
    const std::string text = AtomLine("ATOM", 1, "OT1", "", "GLY", "A", 9, "", 0, 0, 0) +
                             AtomLine("ATOM", 2, "OT2", "", "GLY", "A", 9, "", 1, 0, 0) +
                             AnisouLine("ANISOU", 2, "OT2", "GLY", 9, 10) +
                             AtomLine("ATOM", 3, "OT", "", "DA", "B", 1, "", 5, 0, 0);
    auto residues = ParsePdbResidues(text);
    ASSERT_EQ(residues.size(), 2u);
    EXPECT_EQ(AtomNames(*residues[0].residue), (std::vector<std::string>{"O", "OXT"}));
    EXPECT_STREQ(residues[0].residue->GetAtom(1)->GetAuthAtomId(), "OXT");
    EXPECT_EQ(residues[0].residue->GetAtom(1)->HasAniso(), 1);
    EXPECT_EQ(AtomNames(*residues[1].residue), (std::vector<std::string>{"OT"}));
}

TEST(Residue, NumberingsFromRecordFields) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    char buffers[26][800] = {};
    char* fields[26];
    for (int i = 0; i < 26; ++i) fields[i] = buffers[i];
    // Slots 0–12 hold the token, serial, name, empty alt, residue, chain, number, insertion code,
    // x, y, z, occupancy and B.
    const char* values[] = {"ATOMP", "12", "CB", "", "SER", "B", "40", "A", "1.0", "2.0", "3.0", "0.5", "30"};
    for (int i = 0; i < 13; ++i) std::snprintf(buffers[i], 800, "%s", values[i]);
    std::string report;

    Residue pdb = MakeResidue("SER");
    // With flag 1, the author and Zeb fields all come from slots 2–6, and the footnote id reads
    // -10000.
    pdb.AddAtomFromRecord(get_token_index("ATOMP"), fields, 1, report);
    const Atom& a = *pdb.GetAtom(0);
    EXPECT_EQ(a.GetAuthSeqId(), 40);
    EXPECT_STREQ(a.GetAuthAsymId(), "B");
    EXPECT_EQ(a.GetZebAuthSeqId(), 40);
    EXPECT_STREQ(a.GetZebAuthCompId(), "SER");
    EXPECT_STREQ(a.GetZebAuthAsymId(), "B");
    EXPECT_STREQ(a.GetZebAuthAtomName(), "CB");
    EXPECT_EQ(a.GetFootnoteId(), -10000);
    EXPECT_FLOAT_EQ(a.GetOccupancy(), 0.5f);

    // With flag 0, the author fields come from slots 13 and above: slot 13 gives footnote 3, 16
    // the author residue SEP and 20 the Zeb residue XSR. Number slots left empty read -99999,
    // although slot 6 still holds 40.
    Residue zeb = MakeResidue("SER");
    std::snprintf(buffers[13], 800, "3");
    std::snprintf(buffers[16], 800, "SEP");
    std::snprintf(buffers[20], 800, "XSR");
    zeb.AddAtomFromRecord(get_token_index("ATOMP"), fields, 0, report);
    const Atom& z = *zeb.GetAtom(0);
    EXPECT_EQ(z.GetAuthSeqId(), -99999);  // empty number field
    EXPECT_STREQ(z.GetAuthCompId(), "SEP");
    EXPECT_EQ(z.GetZebAuthSeqId(), -99999);
    EXPECT_STREQ(z.GetZebAuthCompId(), "XSR");
    EXPECT_EQ(z.GetFootnoteId(), 3);
}

TEST(Residue, RenamedAtomsNeedTheirIndexRebuilt) {
    // Renaming an atom through its setters leaves the residue's name index keyed by the old name
    // until RebuildNameIndex runs.
    Residue residue = MakeResidue("ALA");
    std::string report;
    residue.AddAtom(MakeAtom("CA", "ALA", "A", 1, 0, 0, 0), report);
    Atom* atom = residue.GetAtom(0);
    atom->SetLabelAtomId("CX");
    atom->SetAuthAtomId("CX");
    EXPECT_EQ(residue.FindAtom("CX"), nullptr);
    EXPECT_EQ(residue.FindAtom("CA"), atom);
    residue.RebuildNameIndex();
    EXPECT_EQ(residue.FindAtom("CX"), atom);
    EXPECT_EQ(residue.FindAtom("CA"), nullptr);
}

TEST(Residue, NameKeysCannotRunTogether) {
    // "AL" + "ACB" and "ALA" + "CB" are one text when joined without a
    // separator; the residue named ALA must not find the first.
    Residue residue = MakeResidue("ALA");
    std::string report;
    // The atom's residue name is AL, not ALA. The add produces no report, and the atom is not
    // found under CB.
    residue.AddAtom(MakeAtom("ACB", "AL", "A", 1, 0, 0, 0), report);
    EXPECT_EQ(residue.FindAtom("CB"), nullptr);
    EXPECT_TRUE(residue.FindAtomsByName("CB").empty());
    residue.AddAtom(MakeAtom("CB", "ALA", "A", 1, 1, 0, 0), report);
    EXPECT_EQ(residue.FindAtomsByName("CB").size(), 1u);
    EXPECT_TRUE(report.empty());
}

// The atoms are 7.0 apart and count as near; at 7.01 apart they do not.
TEST(Residue, NearnessAndLinks) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    std::string report;
    Residue a = MakeResidue("GLY");
    Residue b = MakeResidue("GLY");
    a.AddAtom(MakeAtom("C", "GLY", "A", 1, 0, 0, 0, "A", "C"), report);
    b.AddAtom(MakeAtom("N", "GLY", "A", 2, 7.0, 0, 0, "", "N"), report);
    EXPECT_EQ(a.IsNear(b), 1);
    b.GetAtom(0)->SetCoord(7.01, 0, 0);
    EXPECT_EQ(a.IsNear(b), 0);

    // At 1.6 apart, C of a and N of b link both by name and by element, in either order. Giving N
    // alt B, against C's alt A, breaks every link check.
    b.GetAtom(0)->SetCoord(1.6, 0, 0);
    EXPECT_EQ(residues_linked_by_names("C", a, "N", b), 1);
    EXPECT_EQ(a.LinkedByElements(b, "C", "N"), 1);
    EXPECT_EQ(b.LinkedByElements(a, "C", "N"), 1);  // either way round
    EXPECT_EQ(a.LinkedByElements(b, "O", "P"), 0);
    b.GetAtom(0)->SetLabelAltId("B");
    EXPECT_EQ(residues_linked_by_names("C", a, "N", b), 0);
    EXPECT_EQ(a.LinkedByElements(b, "C", "N"), 0);
    EXPECT_EQ(a.IsLinkedTo(b), 0);
}

TEST(Residue, NamesMetFollowSetNameAndMerge) {
    Residue residue;
    residue.SetName("ALA");
    EXPECT_EQ(residue.GetNamesMet(), "ALA");
    // SetName replaces the names met, while Merge appends the other residue's name after a space
    // and moves its atoms in, so the count becomes 1.
    residue.SetName("GLY");
    EXPECT_EQ(residue.GetNamesMet(), "GLY");
    auto other = std::make_unique<Residue>();
    other->SetName("SER");
    std::string report;
    other->AddAtom(MakeAtom("OG", "SER", "A", 1, 0, 0, 0), report);
    residue.Merge(std::move(other), report);
    EXPECT_EQ(residue.GetNamesMet(), "GLY SER");
    EXPECT_EQ(residue.AtomCount(), 1);
    // A name that is only part of a name met is a name of its own.
    auto part = std::make_unique<Residue>();
    part->SetName("GL");
    residue.Merge(std::move(part), report);
    EXPECT_EQ(residue.GetNamesMet(), "GLY SER GL");
}

TEST(Residue, BondedPairsOfARealResidueKeepConformationsApart) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    std::string report;
    // A real arginine with alternate conformations, read from the test data and parsed in the same
    // way as the formatted lines.
    auto residues = model_test::ParsePdbResidues(model_test::ReadDataFile("model/1AH7_arg.pdb"), report);
    ASSERT_EQ(residues.size(), 1u);
    Residue& arg = *residues[0].residue;
    ASSERT_EQ(arg.AtomCount(), 14);
    EXPECT_STREQ(arg.GetAltIds(), "BA");  // in the order first met: CZ B, then NH1 A
    EXPECT_EQ(CountOf(report, "Missing Alternate Conformation ID:"), 1);  // CZ without id, then CZ B
    // Every bonded pair must have compatible alternate locations and lie within 1.9 apart.
    const auto pairs = arg.FindBondedPairs();
    EXPECT_FALSE(pairs.empty());
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(alt_locations_compatible(*a, *b), 1);
        EXPECT_LE(Atom::Distance(*a, *b), 1.9);
    }
    // NH1 A pairs with CZ (no id) but never with CZ B.
    int nh1a_links = 0;
    // Each pair is examined from both ends, so an NH1 A atom is counted whichever side of the pair
    // it is on.
    for (const auto& [a, b] : pairs) {
        for (const Atom* atom : {a, b}) {
            const Atom* partner = atom == a ? b : a;
            if (std::string(atom->GetLabelAtomId()) == "NH1" && std::string(atom->GetLabelAltId()) == "A") {
                ++nh1a_links;
                EXPECT_STRNE(partner->GetLabelAltId(), "B");
            }
        }
    }
    EXPECT_EQ(nh1a_links, 1);
}

// CopyFrom carries over the name, both numbers, the monomer type and the missing- and extra-atom
// lists, and builds its own atoms and name index. IsSingleAtom reads 0 on the copy although the
// source was set to 1.
TEST(Residue, CopyKeepsAtomsAndNumbers) {
    Residue residue = MakeResidue("TYR");
    residue.SetNumber(3);
    residue.SetAuthNumber(103);
    residue.SetMonomerType(3);
    residue.SetSingleAtom(1);
    residue.MissingAtoms() = "OH";
    residue.ExtraAtoms() = "HXT";
    std::string report;
    residue.AddAtom(MakeAtom("CA", "TYR", "A", 103, 1, 2, 3, "A"), report);
    residue.AddAtom(MakeAtom("CA", "TYR", "A", 103, 1, 2, 4, "B"), report);
    Residue copy;
    copy.CopyFrom(residue);
    EXPECT_STREQ(copy.GetName(), "TYR");
    EXPECT_EQ(copy.GetNumber(), 3);
    EXPECT_EQ(copy.GetAuthNumber(), 103);
    EXPECT_EQ(copy.GetMonomerType(), 3);
    EXPECT_EQ(copy.IsSingleAtom(), 0);
    EXPECT_EQ(copy.GetMissingAtoms(), "OH");
    EXPECT_EQ(copy.GetExtraAtoms(), "HXT");
    copy.MissingAtoms() += " CZ";  // the copy owns its lists
    EXPECT_EQ(residue.GetMissingAtoms(), "OH");
    ASSERT_EQ(copy.AtomCount(), 2);
    EXPECT_NE(copy.GetAtom(0), residue.GetAtom(0));
    EXPECT_EQ(copy.GetAtom(1)->GetCoord().z, 4.0);
    EXPECT_EQ(copy.FindAtomsByName("CA").size(), 2u);
}

TEST(Residue, WalkFollowsTheAtomOrder) {
    Residue residue = MakeResidue("SER");
    std::string report;
    for (const char* name : {"N", "CA", "C"}) residue.AddAtom(MakeAtom(name, "SER", "A", 1, 0, 0, 0), report);
    std::vector<std::string> walked;
    // GetFirstAtom and GetNextAtom step a cursor held by the residue itself. After GetLastAtom,
    // GetPrevAtom steps back from the end.
    for (Atom* a = residue.GetFirstAtom(); a != nullptr; a = residue.GetNextAtom()) walked.emplace_back(a->GetLabelAtomId());
    EXPECT_EQ(walked, (std::vector<std::string>{"N", "CA", "C"}));
    EXPECT_STREQ(residue.GetLastAtom()->GetLabelAtomId(), "C");
    EXPECT_STREQ(residue.GetPrevAtom()->GetLabelAtomId(), "CA");
    // After ClearAtomOrder, the walk follows only what the InsertAtomOrder calls build, here C,
    // CA, N, instead of the order in which atoms were added.
    residue.ClearAtomOrder();
    residue.InsertAtomOrder(5, "", 0);
    residue.InsertAtomOrder(1, "B", 1);
    residue.InsertAtomOrder(1, "A", 2);
    EXPECT_EQ(AtomNames(residue), (std::vector<std::string>{"C", "CA", "N"}));
}

#if MODEL_WALK_CHECKS
// Both loops move the residue's single walk cursor. With checks compiled in, starting the inner
// walk aborts with a message containing "nested".
TEST(ResidueDeathTest, NestedWalksAreCaught) {
    Residue residue = MakeResidue("SER");
    std::string report;
    for (const char* name : {"N", "CA"}) residue.AddAtom(MakeAtom(name, "SER", "A", 1, 0, 0, 0), report);
    EXPECT_DEATH(
        {
            for (Atom* a = residue.GetFirstAtom(); a != nullptr; a = residue.GetNextAtom()) {
                for (Atom* b = residue.GetFirstAtom(); b != nullptr; b = residue.GetNextAtom()) {
                }
            }
        },
        "nested");
}
#endif
