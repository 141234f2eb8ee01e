// The letter's contact tables and water lines over contact lists filled
// by hand on an entry read from PDB text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../input/InputTestSupport.h"
#include "analysis/CloseContacts.h"
#include "core/ErrorLog.h"
#include "model/Model.h"
#include "validation/ContactSections.h"

namespace {

const char kEntry[] =
    "HEADER    TEST                                    01-JAN-00   1TST              \n"
    "CRYST1   40.000   40.000   40.000  90.00  90.00  90.00 P 1           1          \n"
    "ATOM      1  N   GLY A   1      10.000  10.000  10.000  1.00 20.00           N  \n"
    "ATOM      2  CA  GLY A   1      11.000  10.000  10.000  1.00 20.00           C  \n"
    "ATOM      3  N   GLY A   5      12.000  10.000  10.000  1.00 20.00           N  \n"
    "ATOM      4  CA  GLY A   5      13.000  10.000  10.000  1.00 20.00           C  \n"
    "HETATM    5  O   HOH A 101       1.500   2.000   3.000  1.00 30.00           O  \n"
    "END\n";

// Builds one contact between two GLY residues with chains left empty for protein() to fill; op 1
// and zero shifts print as the symmetry code (  1,  5,  5,  5), because each shift prints offset
// by 5.
std::unique_ptr<CloseContact> contact(const char* atom1, int number1, const char* atom2, int number2, double d,
                                      int op = 1, int sa = 0, int sb = 0, int sc = 0) {
    auto c = std::make_unique<CloseContact>();
    c->atom_name1 = atom1;
    c->residue_name1 = "GLY";
    c->residue_number1 = number1;
    c->atom_name2 = atom2;
    c->residue_name2 = "GLY";
    c->residue_number2 = number2;
    c->operator_number = static_cast<int16_t>(op);
    c->shift_a = sa, c->shift_b = sb, c->shift_c = sc;
    c->distance = d;
    c->model_number = 1;
    return c;
}

class ContactSections : public ::testing::Test {
  protected:
    // Every chain whose first residue is not HOH is taken as the protein chain, so with one
    // protein chain and one water chain each id is set once; later tests key contacts by these
    // label ids.
    void SetUp() override {
        input_test::load_library();
        read = input_test::read_structure_text(kEntry);
        ASSERT_TRUE(read.entry) << read.log;
        e = read.entry.get();
        // The reader's label chain id of the protein and the water.
        Model& model = *e->models.front();
        for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
            Residue* r = chain->GetFirstResidue();
            (std::string(r->GetName()) == "HOH" ? water_chain : protein_chain) = chain->label_asym_id;
        }
    }
    // Both ends go in the protein chain, so the contacts pair residues 1 and 5 of the same chain.
    std::unique_ptr<CloseContact> protein(std::unique_ptr<CloseContact> c) {
        c->chain1 = c->chain2 = protein_chain;
        return c;
    }
    // Each call writes a fresh letter file and reads it back, but the entry's error counters are
    // not reset, so rows counted by one call add to those counted by earlier calls.
    std::string section(const std::string& name) {
        input_test::TempDir dir;
        FILE* out = std::fopen(dir.file("letter").c_str(), "w");
        WriteContactLetterSection(*e, name, out);
        std::fclose(out);
        return input_test::read_file(dir.file("letter"));
    }

    input_test::ReadResult read;
    ValidationEntry* e = nullptr;
    std::string protein_chain, water_chain;
};

// The table heading; it is printed only when a list has rows, while an empty list prints "none"
// instead.
const char kHeading[] =
    "   Chain Atom    Res  Seq   Chain Atom    Res  Seq   Symm_Code         Distance\n"
    "   -------------------------------------------------------------------------\n";

// Sections named with a leading dot indent "none" by six spaces, the "CLOSE CONTACT" sections by
// five, and an empty list adds nothing to the close-contact counter.
TEST_F(ContactSections, EmptyListsWriteNone) {
    EXPECT_EQ(section(".1.close"), "      none\n\n");
    EXPECT_EQ(section(".close"), "      none\n\n");
    EXPECT_EQ(section("CLOSE CONTACT1"), "     none\n\n");
    EXPECT_EQ(section("CLOSE CONTACT2"), "     none\n\n");
    EXPECT_EQ(e->error_counters[kCountCloseContact], 0);
}

// Rows come out by rising distance whatever the push order: 2.05, 2.05, 2.10 from pushes of 2.10,
// 2.05, 2.05; an alternate location prints as "(B)" after the atom name.
TEST_F(ContactSections, TablesAreSortedByDistanceAndCounted) {
    auto& asym = e->contacts[ValidationEntry::kAsymContacts];
    asym.push_back(protein(contact("N", 1, "N", 5, 2.10)));
    asym.push_back(protein(contact("CA", 1, "CA", 5, 2.05)));
    asym.push_back(protein(contact("N", 1, "CA", 5, 2.05)));
    asym.back()->alt_id2 = 'B';
    const std::string text = section(".1.close");
    EXPECT_EQ(text, std::string(kHeading) +
                        "       A  CA     GLY    1 -     A  CA     GLY    5  (  1,  5,  5,  5)  Dist = 2.05\n"
                        "       A  N      GLY    1 -     A  CA (B) GLY    5  (  1,  5,  5,  5)  Dist = 2.05\n"
                        "       A  N      GLY    1 -     A  N      GLY    5  (  1,  5,  5,  5)  Dist = 2.10\n");
    EXPECT_EQ(e->error_counters[kCountCloseContact], 3);

    // Operator 3 with shifts (1, 0, -1) prints as (  3,  6,  5,  4), each shift plus 5; this row
    // raises the counter from 3 to 4.
    e->contacts[ValidationEntry::kSymmetryContacts].push_back(protein(contact("N", 1, "CA", 5, 1.9, 3, 1, 0, -1)));
    EXPECT_NE(section(".close").find("(  3,  6,  5,  4)  Dist = 1.90\n"), std::string::npos);
    EXPECT_EQ(e->error_counters[kCountCloseContact], 4);
}

TEST_F(ContactSections, DeclaredLinksAreLeftOut) {
    auto& asym = e->contacts[ValidationEntry::kAsymContacts];
    asym.push_back(protein(contact("N", 1, "N", 5, 2.10)));
    int chain = -1, position1 = -1, position5 = -1;
    Model& model = *e->models.front();
    // Each lookup returns 1 when found and gives the chain index and residue position that AddLink
    // takes.
    ASSERT_EQ(model.FindResidueIndexByLabelChain(protein_chain.c_str(), "GLY", 1, "", &chain, &position1), 1);
    ASSERT_EQ(model.FindResidueIndexByLabelChain(protein_chain.c_str(), "GLY", 5, "", &chain, &position5), 1);
    // Declared in the other order: still the same link.
    e->AddLink("N", "", chain, position5, "N", "", chain, position1, "", "", "covale");
    EXPECT_EQ(section(".1.close"), "      none\n\n");
    asym.push_back(protein(contact("CA", 1, "CA", 5, 2.0)));
    // With a linked and an unlinked pair in the list, only the unlinked CA pair is printed.
    const std::string text = section(".1.close");
    EXPECT_NE(text.find("CA     GLY    5"), std::string::npos);
    EXPECT_EQ(text.find("Dist = 2.10"), std::string::npos);
    // The symmetry table keeps links.
    e->contacts[ValidationEntry::kSymmetryContacts].push_back(protein(contact("N", 1, "N", 5, 2.10, 2)));
    EXPECT_NE(section(".close").find("Dist = 2.10"), std::string::npos);
}

// A zinc of chain B bound to the SG of a cysteine of chain A by a LINK
// record, declared from either end: the asymmetric-unit table leaves the
// pair out whichever atom the contact names first, and keeps a pair of the
// same residues that the link does not name.
TEST(ContactSectionsLinks, LinkBetweenTwoChainsIsLeftOutInEitherOrder) {
    // This test reads its own entry, so it loads the library itself instead of using the fixture.
    input_test::load_library();
    const std::string cys_first = "LINK         SG  CYS A  10                ZN    ZN B 201     1555   1555  2.30  \n";
    const std::string zinc_first = "LINK        ZN    ZN B 201                 SG  CYS A  10     1555   1555  2.30  \n";
    const std::string atoms =
        "CRYST1   40.000   40.000   40.000  90.00  90.00  90.00 P 1           1          \n"
        "ATOM      1  N   CYS A  10      10.000  10.000  10.000  1.00 20.00           N  \n"
        "ATOM      2  CA  CYS A  10      11.400  10.000  10.000  1.00 20.00           C  \n"
        "ATOM      3  SG  CYS A  10      12.400  11.500  10.000  1.00 20.00           S  \n"
        "HETATM    4 ZN    ZN B 201      12.400  13.800  10.000  1.00 20.00          ZN  \n"
        "END\n";
    const char* header = "HEADER    TEST                                    01-JAN-00   1TST              \n";
    struct End {
        std::string chain, residue, atom;
        int number = 0;
    };
    for (const std::string& link : {cys_first, zinc_first}) {
        input_test::ReadResult read = input_test::read_structure_text(header + link + atoms);
        ASSERT_TRUE(read.entry) << read.log;
        ValidationEntry& e = *read.entry;
        // The LINK record becomes one entry of links whichever residue it names first.
        e.ReadLinkRecords();
        ASSERT_EQ(e.links.size(), 1u) << link;
        // The two ends as the model names them.
        auto end = [&](const char* residue, const char* atom) {
            End out;
            Model& model = *e.models.front();
            for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain())
                for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue())
                    for (Atom* a = r->GetFirstAtom(); a != nullptr; a = r->GetNextAtom())
                        if (std::string(a->GetAuthCompId()) == residue && std::string(a->GetAuthAtomId()) == atom)
                            out = {a->GetLabelAsymId(), residue, atom, a->GetLabelSeqId()};
            return out;
        };
        const End sg = end("CYS", "SG"), zinc = end("ZN", "ZN"), ca = end("CYS", "CA");
        ASSERT_FALSE(sg.chain.empty());
        ASSERT_FALSE(zinc.chain.empty());
        // The link has to join two different label chains for this test to cover links across
        // chains.
        ASSERT_NE(sg.chain, zinc.chain);
        auto contact = [](const End& a, const End& b, double d) {
            auto c = std::make_unique<CloseContact>();
            c->chain1 = a.chain, c->residue_name1 = a.residue, c->atom_name1 = a.atom, c->residue_number1 = a.number;
            c->chain2 = b.chain, c->residue_name2 = b.residue, c->atom_name2 = b.atom, c->residue_number2 = b.number;
            c->operator_number = 1;
            c->distance = d;
            return c;
        };
        auto table = [&]() {
            input_test::TempDir dir;
            FILE* out = std::fopen(dir.file("letter").c_str(), "w");
            WriteContactLetterSection(e, ".1.close", out);
            std::fclose(out);
            return input_test::read_file(dir.file("letter"));
        };
        auto& asym = e.contacts[ValidationEntry::kAsymContacts];
        // Both atom orders at the linked distance; neither may appear in the table.
        asym.push_back(contact(sg, zinc, 2.30));
        asym.push_back(contact(zinc, sg, 2.30));
        EXPECT_EQ(table(), "      none\n\n") << link;
        // The CA of the same cysteine is no part of the link.
        asym.push_back(contact(zinc, ca, 2.10));
        const std::string text = table();
        EXPECT_NE(text.find("CA     CYS   10  (  1,  5,  5,  5)  Dist = 2.10"), std::string::npos) << link << text;
        EXPECT_EQ(text.find("Dist = 2.30"), std::string::npos) << link << text;
    }
}

TEST_F(ContactSections, NmrEntriesShowTheModel) {
    // Method 4 switches the heading to a Mol_ID column, and each row then shows the contact's
    // model number, here 7.
    e->method = 4;
    auto c = protein(contact("N", 1, "N", 5, 2.10));
    c->model_number = 7;
    e->contacts[ValidationEntry::kAsymContacts].push_back(std::move(c));
    const std::string text = section(".1.close");
    EXPECT_NE(text.find("   Mol_ID            Distance\n"), std::string::npos) << text;
    EXPECT_NE(text.find("GLY    5        7            Dist = 2.10\n"), std::string::npos) << text;
}

// An isolated water prints as its input HETATM record; the moved copy prints coordinates shifted
// by whole cells: with a 40 Å cell, shift a +1 takes x from 1.5 to 41.5 and shift c -1 takes z
// from 3.0 to -37.0.
TEST_F(ContactSections, WaterLinesWithAndWithoutTheMove) {
    auto water = std::make_unique<CloseContact>();
    water->atom_name1 = "O";
    water->residue_name1 = "HOH";
    // The label residue number the reader gave the water.
    Model& model = *e->models.front();
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain())
        if (chain->label_asym_id == water_chain) water->residue_number1 = chain->GetFirstResidue()->GetFirstAtom()->GetLabelSeqId();
    water->chain1 = water_chain;
    // Status 1 is set on both lines, since the moved copy is made from this contact after this
    // point.
    water->status = 1;
    auto moved = std::make_unique<CloseContact>(*water);
    moved->shift_a = 1;
    moved->shift_c = -1;
    e->contacts[ValidationEntry::kIsolatedWaters].push_back(std::move(water));
    e->contacts[ValidationEntry::kMovedWaters].push_back(std::move(moved));
    const std::string isolated = section("CLOSE CONTACT1");
    EXPECT_EQ(isolated.rfind("HETATM    5  O   HOH", 0), 0u) << isolated;
    EXPECT_NE(isolated.find("   1.500   2.000   3.000"), std::string::npos) << isolated;
    const std::string placed = section("CLOSE CONTACT2");
    EXPECT_NE(placed.find("  41.500   2.000 -37.000"), std::string::npos) << placed;
}

// A search that stopped at a limit says so where its list begins, with the
// limit, before the rows it found or "none"; a search not run says that
// instead of "none".
TEST_F(ContactSections, SearchesCutShortOrNotRunSaySoAtTheirList) {
    // Notes are kept per list; a stopped note carries the limit and the unit it counts, and both
    // appear in the first line.
    auto& notes = e->contact_notes;
    notes[ValidationEntry::kAsymContacts] = {ContactSearchNote::kStopped, 100000, "close contacts"};
    e->contacts[ValidationEntry::kAsymContacts].push_back(protein(contact("N", 1, "N", 5, 2.10)));
    EXPECT_EQ(
        section(".1.close"),
        "      The search stopped at its limit of 100000 close contacts;\n"
        "      more may exist.\n" +
            std::string(kHeading) +
            "       A  N      GLY    1 -     A  N      GLY    5  (  1,  5,  5,  5)  Dist = 2.10\n");
    // With no rows, the stopped note still comes first, then "none".
    notes[ValidationEntry::kSymmetryContacts] = {ContactSearchNote::kStopped, 50000000,
                                                 "atom pairs tested"};
    EXPECT_EQ(section(".close"),
              "      The search stopped at its limit of 50000000 atom pairs tested;\n"
              "      more may exist.\n"
              "      none\n\n");
    // The water lists print the stopped note with the wording "may be incomplete or wrong" rather
    // than "more may exist", and with the five-space indent.
    notes[ValidationEntry::kIsolatedWaters] = notes[ValidationEntry::kSymmetryContacts];
    EXPECT_EQ(section("CLOSE CONTACT1"),
              "     The search stopped at its limit of 50000000 atom pairs tested;\n"
              "     this list may be incomplete or wrong.\n"
              "     none\n\n");

    // A not-searched note replaces "none" in all four sections and prints the cell parameters, the
    // 40 Å P1 cell of kEntry here.
    for (ContactSearchNote& note : notes) note = {ContactSearchNote::kNotSearched, 0, ""};
    for (const char* name : {".1.close", ".close", "CLOSE CONTACT1", "CLOSE CONTACT2"}) {
        // Sections named with a leading dot indent by six spaces, the others by five.
        const std::string indent = name[0] == '.' ? "      " : "     ";
        EXPECT_EQ(section(name),
                  indent +
                      "Not searched: the unit cell (40.000 40.000 40.000 90.00 90.00 "
                      "90.00)\n" +
                      indent + "is too small for a real crystal.\n\n")
            << name;
    }
    // Only the row printed above counted.
    EXPECT_EQ(e->error_counters[kCountCloseContact], 1);
}

// The contact search at its record limit on atoms piled on one spot, as the
// letter prints it: the line with the limit, then the contacts found.
TEST(ContactSectionsOfASearch, TheRecordLimitIsStatedAboveTheTable) {
    // Sixty CA atoms at one point are all 0 Å apart, well inside the 3.5 Å cutoff, so every pair
    // is a contact and the search must hit its limit.
    input_test::load_library();
    std::string text =
        "HEADER    TEST                                    01-JAN-00   1TST              \n"
        "CRYST1   40.000   40.000   40.000  90.00  90.00  90.00 P 1           1          \n";
    for (int i = 1; i <= 60; ++i)
        text += input_test::atom_line("ATOM", i, " CA", ' ', "ALA", 'A', i, ' ', 10.0, 10.0, 10.0) +
                "\n";
    text += "END\n";
    input_test::ReadResult read = input_test::read_structure_text(text);
    ASSERT_TRUE(read.entry) << read.log;
    input_test::TempDir dir;
    // The error log is opened only around the search and closed before the letter is written.
    open_error_log("test", dir.file("validation.err").c_str());
    FindCloseContacts(*read.entry, 3.5, 1, ContactLimits{500});  // of 1,711 pairs
    close_error_log();
    FILE* out = std::fopen(dir.file("letter").c_str(), "w");
    WriteContactLetterSection(*read.entry, ".1.close", out);
    std::fclose(out);
    const std::vector<std::string> lines =
        input_test::split_lines(input_test::read_file(dir.file("letter")));
    // Two note lines, two heading lines and exactly 500 rows, one per recorded contact.
    ASSERT_EQ(lines.size(), 4u + 500u);
    EXPECT_EQ(lines[0], "      The search stopped at its limit of 500 close contacts;");
    EXPECT_EQ(lines[1], "      more may exist.");
    EXPECT_EQ(lines[2].rfind("   Chain Atom", 0), 0u);
    // lines[4] is the first row after the note and the heading; its atoms coincide, so it prints
    // Dist = 0.00.
    EXPECT_NE(lines[4].find("Dist = 0.00"), std::string::npos);
    // The counter equals the number of printed rows, so it stops at the limit and not at the full
    // pair count.
    EXPECT_EQ(read.entry->error_counters[kCountCloseContact], 500);
}

}  // namespace
