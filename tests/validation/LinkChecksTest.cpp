// The letter's link and terminal-atom checks, on small built chains and on
// the bundled entries in their PDB and mmCIF forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "core/ShellCommand.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "validation/LinkChecks.h"
#include "validation/Pipelines.h"
#include "validation/RunOptions.h"
#include "validation/SummaryLine.h"

namespace {

// Written once before the first finding; a check with no findings writes nothing at all.
const char* const kLinkHeading = "\n    CHECK 'LINK' RECORDS\n    --------------------\n\n";
const char* const kTerminalHeading =
    "\n    CHECK TERMINAL ATOMS\n    --------------------\n\n"
    "Terminal atom(s) showed in middle of sequence will be deleted:\n\n";

// Atoms default to the origin with no alternate location.
struct AtomAt {
    const char* name;
    double x = 0, y = 0, z = 0;
    const char* alt = "";
};
struct ResidueAt {
    const char* name;
    int number;
    std::vector<AtomAt> atoms;
};

// A chain of the given residues added to the last model (one is made when
// there is none); its chain number is its place in the model, from 0.
Chain& add_chain(ValidationEntry& e, const char* id, int kind, const std::vector<ResidueAt>& residues) {
    if (e.models.empty()) e.AddModel();
    auto chain = std::make_unique<Chain>();
    chain->type = kind;
    chain->label_asym_id = chain->auth_asym_id = id;
    // AddAtom's messages are collected and ignored.
    std::string report;
    for (const ResidueAt& r : residues) {
        auto residue = std::make_unique<Residue>();
        residue->SetName(r.name);
        residue->SetNumber(r.number);
        residue->SetAuthNumber(r.number);
        for (const AtomAt& a : r.atoms)
            residue->AddAtom(vt::MakeAtom(a.name, r.name, id, r.number, a.x, a.y, a.z, a.alt), report);
        chain->AddResidue(std::move(residue));
    }
    Chain& placed = *chain;
    e.models.back()->AddChain(std::move(chain));
    return placed;
}

std::string link_findings(ValidationEntry& e) {
    return vt::written_by([&](FILE* out) { CheckLinkRecords(e, out); });
}

class LinkChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each call replaces `entry`; tests call SetUp() again to start a case from an empty
        // entry.
        if (!vt::filter_library_loaded()) GTEST_SKIP() << "no data root";
        entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    }
    // Cys 5 of chain A (SG at the origin) and Zn 10 of chain B (`distance`
    // along x); the link is declared from A to B.
    void two_partners(double distance) {
        // The link below names its partners by chain place (0 for A, 1 for B) and position within
        // the chain.
        add_chain(*entry, "A", kind_ATOMP, {{"CYS", 5, {{"SG", 0, 0, 0}}}});
        add_chain(*entry, "B", kind_HETAS, {{"ZN", 10, {{"ZN", distance, 0, 0}}}});
        entry->AddLink("SG", "", 0, 0, "ZN", "", 1, 0, "", "", "metalc");
    }
    std::unique_ptr<ValidationEntry> entry;
};

TEST_F(LinkChecks, DistancesAroundTheLimitInSinglePrecision) {
    struct Case {
        double distance;
        const char* printed;  // null: nothing written
    };
    // 2.2 is 2.2000000477 in single precision, so it is reported.
    const Case cases[] = {{1.0, nullptr}, {2.19, nullptr}, {2.2, "2.200000"}, {2.21, "2.210000"}, {3.5, "3.500000"}};
    // The counter grows by one per finding, and distances print with six decimals.
    for (const Case& c : cases) {
        SetUp();
        two_partners(c.distance);
        const std::string written = link_findings(*entry);
        if (c.printed == nullptr) {
            EXPECT_EQ(written, "") << c.distance;
            EXPECT_EQ(entry->error_counters[kCountLinkRecord], 0) << c.distance;
            continue;
        }
        EXPECT_EQ(written, std::string(kLinkHeading) + "The distance " + c.printed +
                               " between 'SG CYS A 5 ' and 'ZN ZN B 10 ' is larger than 2.2 Angstroms\n")
            << c.distance;
        EXPECT_EQ(entry->error_counters[kCountLinkRecord], 1) << c.distance;
    }
}

TEST_F(LinkChecks, ALinkToAnAbsentAtomIsIncorrect) {
    add_chain(*entry, "A", kind_ATOMP, {{"CYS", 5, {{"SG", 0, 0, 0}}}});
    // An empty chain ID prints as blanks in the message, as in "(ZN 10   ZN  )".
    add_chain(*entry, "", kind_HETAS, {{"ZN", 10, {{"ZN", 2.0, 0, 0}}}});
    // SD is absent from CYS 5, so this link is reported as incorrect.
    entry->AddLink("SD", "", 0, 0, "ZN", "", 1, 0, "", "", "metalc");
    // A partner outside the model writes nothing.
    entry->AddLink("SG", "", 0, 0, "ZN", "", 7, 0, "", "", "metalc");
    // Changing the first partner's second number from 0 to 3 also writes nothing; only the SD link
    // above gives a line.
    entry->AddLink("SG", "", 0, 3, "ZN", "", 1, 0, "", "", "metalc");
    EXPECT_EQ(link_findings(*entry),
              std::string(kLinkHeading) + "incorrect LINK record between (CYS 5 A SD  ) --- (ZN 10   ZN  )\n");
    EXPECT_EQ(entry->error_counters[kCountLinkRecord], 1);
}

TEST_F(LinkChecks, AlternateLocationsAreMatchedAsDeclared) {
    // SG A and B, 2.0 A from ZN A; ZN B 3.0 away from SG A.
    add_chain(*entry, "A", kind_ATOMP, {{"CYS", 5, {{"SG", 0, 0, 0, "A"}, {"SG", 0, 1, 0, "B"}}}});
    add_chain(*entry, "B", kind_HETAS, {{"ZN", 10, {{"ZN", 2.0, 0, 0, "A"}, {"ZN", 0, 0, 3.0, "B"}}}});
    entry->AddLink("SG", "A", 0, 0, "ZN", "A", 1, 0, "", "", "metalc");
    EXPECT_EQ(link_findings(*entry), "");

    // Clearing the links leaves the counter as it was; since the first pass found nothing, the two
    // findings bring it to 2.
    entry->links.clear();
    entry->AddLink("SG", "A", 0, 0, "ZN", "C", 1, 0, "", "", "metalc");
    entry->AddLink("SG", "A", 0, 0, "ZN", "B", 1, 0, "", "", "metalc");
    EXPECT_EQ(link_findings(*entry),
              std::string(kLinkHeading) +
                  "incorrect LINK record between (CYS 5 A SG A) --- (ZN 10 B ZN C)\n"
                  "The distance 3.000000 between 'SG CYS A 5 ' and 'ZN ZN B 10 ' is larger than 2.2 Angstroms\n");
    EXPECT_EQ(entry->error_counters[kCountLinkRecord], 2);
}

std::string terminal_findings(ValidationEntry& e) {
    // "stale" shows CheckTerminalAtoms replaces the text, leaving it empty when nothing is found.
    std::string text = "stale";
    CheckTerminalAtoms(e, text);
    return text;
}

TEST_F(LinkChecks, TerminalAtomsInsideAChain) {
    const std::vector<AtomAt> plain = {{"N"}, {"CA"}, {"C"}};
    const std::vector<AtomAt> with_oxt = {{"N"}, {"CA"}, {"C"}, {"OXT"}, {"HXT"}};
    add_chain(*entry, "A", kind_ATOMP, {{"ALA", 1, plain}, {"GLY", 2, with_oxt}, {"SER", 3, with_oxt}});
    add_chain(*entry, "B", kind_ATOMP, {{"ALA", 1, with_oxt}, {"GLY", 2, with_oxt}});  // two residues
    add_chain(*entry, "C", kind_ATOMN, {{"DA", 1, {{"P"}}}, {"DC", 2, {{"P"}, {"O3P"}, {"OXT"}}}, {"DG", 3, {{"P"}}}});
    add_chain(*entry, "D", kind_HETAS, {{"HOH", 1, {{"O"}}}, {"HOH", 2, {{"OXT"}}}, {"HOH", 3, {{"O"}}}});
    // OXT and HXT of the middle GLY 2 are reported, while the last residue SER 3 is not. Chain B's
    // ALA 1 carries both yet is not reported. In the nucleic chain only O3P is reported, not OXT,
    // and the water chain is not checked.
    EXPECT_EQ(terminal_findings(*entry), std::string(kTerminalHeading) + "OXT GLY 2 A\nHXT GLY 2 A\nO3P DC 2 C\n");
    EXPECT_EQ(entry->error_counters[kCountWrongTerminalAtom], 3);

    // Only the last residue carries one: nothing.
    SetUp();
    add_chain(*entry, "A", kind_ATOMP, {{"ALA", 1, plain}, {"GLY", 2, plain}, {"SER", 3, with_oxt}});
    EXPECT_EQ(terminal_findings(*entry), "");
    EXPECT_EQ(entry->error_counters[kCountWrongTerminalAtom], 0);
}

TEST_F(LinkChecks, EveryModelIsSearched) {
    for (int m = 1; m <= 20; ++m) {
        // Each pass appends a model and add_chain fills that last model, giving 20 models each
        // with a middle OXT.
        entry->AddModel()->model_number = m;
        add_chain(*entry, "A", kind_ATOMP,
                  {{"ALA", 1, {{"N"}}}, {"GLY", 2, {{"N"}, {"OXT"}}}, {"SER", 3, {{"N"}}}});
    }
    const std::string text = terminal_findings(*entry);
    size_t lines = 0;
    for (size_t at = text.find("OXT GLY 2 A\n"); at != std::string::npos; at = text.find("OXT GLY 2 A\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(text.find(kTerminalHeading), 0u);
    // The heading is written once, not once per model.
    EXPECT_EQ(text.rfind(kTerminalHeading), 0u);
    EXPECT_EQ(entry->error_counters[kCountWrongTerminalAtom], 20);
}

// The bundled entries read and prepared the way the pipelines do.
class LinkChecksOnEntries : public vt::ScratchDir {
  protected:
    void SetUp() override {
        // The scratch folder is set up before the skip, so the base fixture is always prepared.
        vt::ScratchDir::SetUp();
        if (!vt::filter_library_loaded()) GTEST_SKIP() << "no data root";
    }
    // Writes the text to a file in the scratch folder, then reads and prepares it with default
    // options. Null is returned when reading fails, and `before` runs after preparation.
    std::unique_ptr<ValidationEntry> prepared(int format, const std::string& text,
                                              const std::function<void(ValidationEntry&)>& before = {}) {
        const std::string name = format == kFormatPdb ? "entry.pdb" : "entry.cif";
        vt::write_file(name, text);
        auto entry = ReadEntry(format, name, name, RunOptions());
        if (!entry) return entry;
        PrepareEntry(format, *entry);
        if (before) before(*entry);
        return entry;
    }
    static std::string entry_text(const std::string& file) {
        int status = -1;
        // The "--" keeps the path from being taken as an option; the status is not checked, and an
        // empty text then fails later in ReadEntry.
        run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/" + file}, {"plain"}, &status);
        std::string text = vt::read_file("plain");
        vt::fs::remove("plain");
        return text;
    }
    static std::string replaced(std::string text, const std::string& from, const std::string& to) {
        // Only the first occurrence is replaced; a missing pattern fails the test but returns the
        // text unchanged.
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }
};

// The atom of that author numbering in the first model.
Atom* find_atom(ValidationEntry& e, const char* chain, int number, const char* atom_name) {
    // Only the first model is searched, by author chain ID and author residue number.
    const Model& model = *e.models.front();
    for (int c = 0; c < model.OrderedChainCount(); ++c) {
        const Chain& ch = *model.ChainAtOrder(c);
        if (ch.auth_asym_id != chain) continue;
        for (int k = 0; k < ch.KeyCount(); ++k) {
            Residue* r = ch.GetResidueKey(k)->residue;
            // The first residue with that number ends the search, even when it lacks the atom.
            if (r != nullptr && r->GetAuthNumber() == number) return r->FindAtom(atom_name);
        }
    }
    return nullptr;
}

TEST_F(LinkChecksOnEntries, SoundLinksOfRealEntriesWriteNothing) {
    // 1A8O declares six selenomethionine peptide links (LINK records and
    // covale rows alike); 2XHE none. Both read in both forms.
    const struct {
        const char* file;
        int format;
        size_t links;
    } cases[] = {{"1A8O.pdb.gz", kFormatPdb, 6}, {"1A8O.cif.gz", kFormatCif, 6},
                 {"2XHE.pdb.gz", kFormatPdb, 0}, {"2XHE.cif.gz", kFormatCif, 0}};
    // Both forms of each entry must give the same link count and no link or terminal findings.
    for (const auto& c : cases) {
        auto e = prepared(c.format, entry_text(c.file));
        ASSERT_TRUE(e) << c.file;
        EXPECT_EQ(e->links.size(), c.links) << c.file;
        EXPECT_EQ(link_findings(*e), "") << c.file;
        EXPECT_EQ(e->error_counters[kCountLinkRecord], 0) << c.file;
        EXPECT_EQ(terminal_findings(*e), "") << c.file;
    }
}

TEST_F(LinkChecksOnEntries, AMovedPartnerIsReportedAlikeInBothForms) {
    const std::string expected = std::string(kLinkHeading) +
                                 "The distance 2.300000 between 'C MSE A 151 ' and 'N ASP A 152 ' is "
                                 "larger than 2.2 Angstroms\n";
    for (int format : {kFormatPdb, kFormatCif}) {
        auto e = prepared(format, entry_text(format == kFormatPdb ? "1A8O.pdb.gz" : "1A8O.cif.gz"));
        ASSERT_TRUE(e);
        Atom* c = find_atom(*e, "A", 151, "C");
        Atom* n = find_atom(*e, "A", 152, "N");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(n, nullptr);
        // N moved along the C-N bond to 2.3 A.
        COORD from = c->GetCoord();
        COORD to = n->GetCoord();
        const double length = c->Distance(*n);
        EXPECT_NEAR(length, 1.33, 0.01);  // as the LINK record and pdbx_dist_value state
        // Trace: scale = 2.3 / 1.33 = 1.73; N is placed at C + (N - C) * 1.73, giving a C-N
        // distance of 2.3, which is over the 2.2 limit.
        const double scale = 2.3 / length;
        n->SetCoord(from.x + (to.x - from.x) * scale, from.y + (to.y - from.y) * scale,
                    from.z + (to.z - from.z) * scale);
        EXPECT_EQ(link_findings(*e), expected) << format;
        EXPECT_EQ(e->error_counters[kCountLinkRecord], 1);
        // The counted link finding must also appear in the summary line.
        const std::string summary = vt::written_by([&](FILE* out) { WriteSummaryLine(*e, out); });
        EXPECT_NE(summary.find("link record(s)"), std::string::npos) << summary;
    }
}

TEST_F(LinkChecksOnEntries, ALinkNamingAnAbsentAtomInBothForms) {
    const std::string expected =
        std::string(kLinkHeading) + "incorrect LINK record between (MSE 151 A CZ  ) --- (ASP 152 A N  )\n";
    // Renames the LINK record's first atom from C to CZ; the mmCIF line is edited at its first
    // occurrence of the matching text.
    auto pdb = prepared(kFormatPdb, replaced(entry_text("1A8O.pdb.gz"), "LINK         C   MSE A 151",
                                             "LINK         CZ  MSE A 151"));
    auto cif = prepared(kFormatCif, replaced(entry_text("1A8O.cif.gz"), "A MSE 1  C  ?", "A MSE 1  CZ ?"));
    // The ASSERT stops the test at the first form that failed to read.
    for (auto* e : {pdb.get(), cif.get()}) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(link_findings(*e), expected);
        EXPECT_EQ(e->error_counters[kCountLinkRecord], 1);
    }
}

}  // namespace
