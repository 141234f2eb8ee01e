// The letter's residue sections and the structure-factor block, written
// from an entry built in memory through the section dispatcher.
#include "validation/ResidueSections.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "validation/EntryLetter.h"
#include "validation/LetterSections.h"

namespace {

using vt::MakeAtom;

class ResidueSections : public vt::ScratchDir {
  protected:
    // Called again by the table tests for each case: a fresh entry in a
    // fresh folder, the case before's folder removed.
    void SetUp() override {
        vt::ScratchDir::SetUp();
        if (!vt::filter_library_loaded()) GTEST_SKIP() << "no data root";
        entry_ = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
        entry_->SetName("TEST");
        entry_->SetFormat(kInputPdb);
        entry_->method = 2;
        entry_->AddModel();
    }

    // A protein chain of one residue with the named atoms.
    Residue& add_residue(const char* chain_id, const char* name, int number,
                         std::initializer_list<const char*> atoms) {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        chain->label_asym_id = chain->auth_asym_id = chain_id;
        chain->chain_number = entry_->models.front()->ChainCount();
        auto residue = std::make_unique<Residue>();
        residue->SetName(name);
        std::string report;
        double x = 0;
        for (const char* atom : atoms) residue->AddAtom(MakeAtom(atom, name, chain_id, number, x += 1.0, 0, 0), report);
        Residue& made = *residue;
        chain->AddResidue(std::move(residue));
        entry_->models.front()->AddChain(std::move(chain));
        return made;
    }

    TextRecord* add_record(int kind, std::initializer_list<std::pair<int, const char*>> fields) {
        TextRecord* record = entry_->Records(kind - 1)->Append(record_tokens[kind - 1]);
        for (const auto& [field, text] : fields) record_set_field(record, text, field);
        return record;
    }

    // The section as the letter writer calls it, after the opening
    // placeholder; the template's unread rest goes to `rest`.
    std::string section(const std::string& name, const std::string& text, std::string* rest = nullptr) {
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        LetterTemplate tmpl(in);
        EntryLetterSource source(*entry_);
        const std::string written =
            vt::written_by([&](FILE* letter) { WriteLetterSection(source, tmpl, letter, name); });
        if (rest != nullptr) {
            rest->clear();
            for (std::string line; tmpl.ReadLine(line);) *rest += line;
        }
        std::fclose(in);
        return written;
    }

    std::unique_ptr<ValidationEntry> entry_;
};

// The report printed is the entry's own: a "validation.alignment" that
// another entry left in the folder is never copied.
TEST_F(ResidueSections, MissingResiduesListTheMisresRecords) {
    vt::write_file("validation.alignment", "\n   PDB Chain_ID: Z (an older entry)\n");
    entry_->alignment_report = "\n   PDB Chain_ID: A\n";
    const std::string tmpl = "heading\n$$@MISSING RESIDUES@$$ dropped\nafter\n";
    std::string rest;
    EXPECT_EQ(section("MISSING RESIDUES", tmpl, &rest), "\n\n   PDB Chain_ID: A\n");
    EXPECT_EQ(rest, "after\n");

    add_record(kind_MISRES, {{3, "A"}, {4, "GLY"}, {5, "12"}, {6, "B"}});
    add_record(kind_MISRES, {{2, "2"}, {4, "MET"}, {5, "1"}});
    EXPECT_EQ(section("MISSING RESIDUES", tmpl, &rest),
              "heading\n"
              "     GLY(    A  12B)\n"
              "     MET(  2     1 )\n"
              "\n\n   PDB Chain_ID: A\n");
    EXPECT_EQ(rest, "after\n");
}

// Fifteen names: ten on the first row, five on a row that starts at
// column 28; a section with no row drops its block.
TEST_F(ResidueSections, MissingAtomRowsWrap) {
    const std::string tmpl = "MISSING ATOMS heading\n$$@MISSING ATOMS@$$\nafter\n";
    std::string rest;
    EXPECT_EQ(section("MISSING ATOMS", tmpl, &rest), "");
    EXPECT_EQ(rest, "after\n");

    Residue& residue = add_residue("A", "UNK", 7, {"CA"});  // no component: its list stays as given
    residue.MissingAtoms() = "A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 A13 A14 A15 ";
    EXPECT_EQ(section("MISSING ATOMS", tmpl, &rest),
              "MISSING ATOMS heading\n"
              "     UNK(    A   7)          A1   A2   A3   A4   A5   A6   A7   A8   A9  A10 \n" +
                  std::string(27, ' ') + " A11  A12  A13  A14  A15 \n");
    EXPECT_EQ(rest, "after\n");
    EXPECT_EQ(entry_->error_counters[kCountExtraAtom], 0);
}

// Extra atoms of an NMR entry: the terminal-hydrogen note of each protein
// chain's first residue, unless a declared link holds its N; one count per
// residue listed; model numbers with several models.
TEST_F(ResidueSections, ExtraAtomsWithTheTerminalHydrogenNote) {
    entry_->method = 4;
    add_residue("A", "GLY", 1, {"N", "H", "1H", "2H", "CA"});
    add_residue("B", "GLY", 1, {"N", "H", "CA"});
    auto link = std::make_unique<LinkRecord>();
    link->atom_name2 = "N";
    link->chain_number2 = 1;
    link->residue_position2 = 0;
    entry_->links.push_back(std::move(link));
    const std::string tmpl = "EXTRA heading\n$$@EXTRA ATOMS@$$\n";
    EXPECT_EQ(section("EXTRA ATOMS", tmpl),
              "EXTRA heading\n"
              "     GLY(    A   1)           H   is extra (1H,   2H already exist) \n");
    EXPECT_EQ(entry_->error_counters[kCountExtraAtom], 1);

    // Not NMR: no note.
    SetUp();
    add_residue("A", "GLY", 1, {"N", "H", "1H", "CA"});
    EXPECT_EQ(section("EXTRA ATOMS", tmpl), "");
    EXPECT_EQ(entry_->error_counters[kCountExtraAtom], 0);
}

// Which end of a declared link holds a chain's first "N": each end is told
// by its own chain number, position and atom name, and either end counts.
// Chain A is chain 0, chain B chain 1; both start with an N-terminal
// residue that gets the note unless a link holds its N.
TEST_F(ResidueSections, TerminalHydrogenNoteFollowsTheLinkEndThatHoldsTheFirstNitrogen) {
    struct End {
        const char* atom;
        int chain;
        int position;
    };
    const struct Case {
        const char* name;
        End first, second;
        bool note_a, note_b;
    } cases[] = {
        {"N of A as partner 1", {"N", 0, 0}, {"SG", 1, 3}, false, true},
        {"N of A as partner 2", {"SG", 1, 3}, {"N", 0, 0}, false, true},
        {"N of B as partner 1", {"N", 1, 0}, {"C", 0, 4}, true, false},
        {"N of B as partner 2", {"C", 0, 4}, {"N", 1, 0}, true, false},
        {"both first N", {"N", 1, 0}, {"N", 0, 0}, false, false},
        {"partner 2 N further on, partner 1 at the start", {"C", 0, 0}, {"N", 1, 4}, true, true},
        {"partner 1 N further on, partner 2 at the start", {"N", 0, 4}, {"C", 1, 0}, true, true},
        {"N of the second position", {"N", 0, 1}, {"N", 1, 1}, true, true},
        {"other atoms of the first position", {"CA", 0, 0}, {"OXT", 1, 0}, true, true},
        {"a chain that is not there", {"N", 2, 0}, {"SG", 3, 0}, true, true},
    };
    const std::string tmpl = "EXTRA heading\n$$@EXTRA ATOMS@$$\n";
    const std::string note_a = "     GLY(    A   1)           H   is extra";
    const std::string note_b = "     GLY(    B   1)           H   is extra";
    for (const Case& c : cases) {
        SetUp();
        entry_->method = 4;
        add_residue("A", "GLY", 1, {"N", "H", "1H", "2H", "CA"});
        add_residue("B", "GLY", 1, {"N", "H", "1H", "2H", "CA"});
        entry_->AddLink(c.first.atom, "", c.first.chain, c.first.position, c.second.atom, "", c.second.chain,
                        c.second.position, "", "", "covale");
        const std::string text = section("EXTRA ATOMS", tmpl);
        EXPECT_EQ(text.find(note_a) != std::string::npos, c.note_a) << c.name << "\n" << text;
        EXPECT_EQ(text.find(note_b) != std::string::npos, c.note_b) << c.name << "\n" << text;
        EXPECT_EQ(entry_->error_counters[kCountExtraAtom], (c.note_a ? 1 : 0) + (c.note_b ? 1 : 0)) << c.name;
    }
}

TEST_F(ResidueSections, StructureFactorBlockNeedsASingleY) {
    const std::string tmpl = "received $$@HEADER 4@$$\n$$@STRUCTURE FACTOR@$$ dropped\nafter\n";
    const struct {
        const char* flag;
        const char* shown;
    } cases[] = {{"Y", "received \n"}, {"YES", ""}, {"N", ""}, {"", ""}};
    for (const auto& c : cases) {
        SetUp();
        add_record(kind_RECVD1, {{5, "N"}});
        add_record(kind_RECVD1, {{5, c.flag}});
        std::string rest;
        EXPECT_EQ(section("STRUCTURE FACTOR", tmpl, &rest), c.shown) << c.flag;
        EXPECT_EQ(rest, "after\n") << c.flag;
    }
}

}  // namespace
