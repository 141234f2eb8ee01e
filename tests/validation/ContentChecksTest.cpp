// The letter's content checks on small entries built in memory: duplicate
// residues, residue references of records and categories, the crystal
// checks, the header records, the atom-level block and the -public matrix.
#include "validation/ContentChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "core/CifString.h"
#include "table/ISTable.h"
#include "validation/DuplicateResidues.h"
#include "validation/FeatureReferences.h"

namespace {

using vt::MakeAtom;

// A residue for a test chain: its name, its number, and an insertion code that defaults to empty.
// A residue with the same number but a different code ("10" and "10A") counts as a different
// place.
struct Placed {
    const char* name;
    int number;
    const char* ins = "";
};

// Each test gets a fresh ValidationEntry from SetUp. Tests that call SetUp() again replace entry_
// outright, so records, models and error counters start over. x_ is not reset, so atom positions
// keep growing across those calls.
class ContentChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skips before anything is built when the filter library has no data root.
        if (!vt::filter_library_loaded()) GTEST_SKIP() << "no data root";
        complete_residue_reference_table();
        // The entry is sized by both token counts, so Records(index) exists for any index that
        // get_token_index returns in add_record.
        entry_ = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
        entry_->SetName("TEST");
        entry_->SetEntryId("1TST");
        entry_->SetFormat(kInputPdb);
        // AtomLevelBlock expects the occupancy report under method 2; switching to 4 suppresses
        // the whole atom-level block.
        entry_->method = 2;
    }

    // A chain added as it is (no merging), each residue one CA atom.
    Chain& add_chain(const char* id, std::initializer_list<Placed> residues, int model = 0) {
        while (static_cast<int>(entry_->models.size()) <= model) entry_->AddModel();
        // The chain is built in full and only then handed to the model. Each residue gets its
        // number and author number set explicitly.
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        chain->label_asym_id = chain->auth_asym_id = id;
        for (const Placed& p : residues) {
            auto residue = std::make_unique<Residue>();
            residue->SetName(p.name);
            residue->SetNumber(p.number);
            residue->SetAuthNumber(p.number);
            // Each CA sits at (x_, 0, 0) and x_ then grows by 3.8, so no two atoms made here share
            // coordinates. Only the deliberate pair in AtomLevelBlock is reported as same
            // coordinates.
            auto atom = MakeAtom("CA", p.name, id, p.number, x_, 0, 0, "", "C");
            atom->SetInsCode(p.ins);
            x_ += 3.8;
            // AddAtom's messages land in this string and are ignored.
            std::string report;
            residue->AddAtom(std::move(atom), report);
            chain->AddResidue(std::move(residue));
        }
        // The reference is taken before the move. The Chain object itself stays where it is once
        // the unique_ptr passes to the model, so the returned reference stays usable.
        Chain& made = *chain;
        entry_->models[static_cast<size_t>(model)]->AddChain(std::move(chain));
        return made;
    }

    // Appends one record of the named token and fills the numbered fields. Field numbers are
    // positions within that token: for HELIX, 3/4/5 are the start residue's name, chain and
    // number, and 7/8/9 are the end's.
    TextRecord* add_record(const char* kind, std::initializer_list<std::pair<int, const char*>> fields) {
        const int index = get_token_index(kind);
        EXPECT_GE(index, 0) << kind;
        TextRecord* record = entry_->Records(index)->Append(record_tokens[index]);
        for (const auto& [field, text] : fields) record_set_field(record, text, field);
        return record;
    }

    // Everything the callback writes to the FILE* comes back as one string, which the tests
    // compare with the expected letter.
    std::string letter_of(const std::function<void(FILE*)>& write) { return vt::written_by(write); }

    // Checks every record of the entry against the first model only, using the residue reference
    // rows.
    std::string record_checks() {
        return letter_of([&](FILE* letter) {
            CheckRecordResidues(*entry_->models.front(), entry_->records, kResidueReferenceRows,
                                residue_reference_records, 1, *entry_, letter);
        });
    }

    std::unique_ptr<ValidationEntry> entry_;
    // The x coordinate of the next atom made by add_chain.
    double x_ = 0;
};

TEST_F(ContentChecks, DuplicateResidues) {
    // chains and ids are parallel: chain i gets id ids[i]. count is the number of duplicate groups
    // expected, one per shared place, not one per residue.
    const struct {
        std::vector<std::vector<Placed>> chains;  // chain A, B, A again, ...
        std::vector<const char*> ids;
        const char* letter;
        int count;
    } cases[] = {
        {{{{"ALA", 10}}, {{"GLY", 10}}},
         {"A", "A"},
         "TEST: Error: Residues ( ALA GLY ) have same chain_ID 'A' and residue number '10'\n",
         1},
        {{{{"ALA", 10}, {"SER", 10, "A"}}}, {"A"}, "", 0},
        {{{{"ALA", 5}}, {{"GLY", 5}}, {{"SER", 5}}},
         {"A", "A", "A"},
         "TEST: Error: Residues ( ALA GLY SER ) have same chain_ID 'A' and residue number '5'\n",
         1},
        {{{{"ALA", 5}}, {{"GLY", 5}}}, {"A", "B"}, "", 0},
        // Long chain ids and numbers with an insertion code are kept whole.
        {{{{"ALA", -9999, "A"}}, {{"GLY", -9999, "A"}}},
         {"ABCD", "ABCD"},
         "TEST: Error: Residues ( ALA GLY ) have same chain_ID 'ABCD' and residue number '-9999A'\n",
         1},
    };
    // SetUp is rerun so each case starts from an empty entry with zeroed counters.
    for (const auto& c : cases) {
        SetUp();
        for (size_t i = 0; i < c.chains.size(); ++i) {
            // No residue number is set here, unlike add_chain; the number reaches the residue only
            // through the atom made by MakeAtom, yet the expected letters still name it.
            Chain& chain = add_chain(c.ids[i], {});
            for (const Placed& p : c.chains[i]) {
                auto residue = std::make_unique<Residue>();
                residue->SetName(p.name);
                // x_ is not advanced here, so all these atoms share one x; the same-coordinate
                // check is not exercised by this test.
                auto atom = MakeAtom("CA", p.name, c.ids[i], p.number, x_, 0, 0, "", "C");
                atom->SetInsCode(p.ins);
                std::string report;
                residue->AddAtom(std::move(atom), report);
                chain.AddResidue(std::move(residue));
            }
        }
        // CheckDuplicateResidues adds its findings to count through the pointer, so it must start
        // at zero for each case.
        int count = 0;
        EXPECT_EQ(letter_of([&](FILE* letter) {
                      CheckDuplicateResidues(*entry_->models.front(), *entry_, letter, &count);
                  }),
                  c.letter);
        EXPECT_EQ(count, c.count) << c.letter;
    }
}

// Many chains (some sharing an id) with numbers and insertion codes drawn at
// random: the groups reported are those of a plain map from (chain id,
// number text) to the names in the order they came, in the map's order.
TEST_F(ContentChecks, DuplicateResiduesOnGeneratedChains) {
    // "A" and "B" each appear twice, so their residues pool under one id. The map orders ids as
    // text: "1" < "A" < "AA" < "B" < "C" < "b".
    const char* const ids[] = {"B", "A", "AA", "b", "A", "C", "B", "1"};
    const char* const names[] = {"ALA", "GLY", "SER", "HOH", "LONGNAME"};
    const char* const codes[] = {"", "", "", "A", "B", "Z"};
    // The fixed seed makes the drawn residues, and so the expected letter, the same on every run.
    std::mt19937 random(7);
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> places;
    for (const char* id : ids) {
        Chain& chain = add_chain(id, {});
        for (int i = 0; i < 80; ++i) {
            const char* name = names[random() % 5];
            // random() % 60 gives 0..59, so numbers run from -10 to 49.
            const int number = static_cast<int>(random() % 60) - 10;
            // Half the draws have no insertion code; the rest are A, B or Z.
            const char* code = codes[random() % 6];
            auto residue = std::make_unique<Residue>();
            residue->SetName(name);
            auto atom = MakeAtom("CA", name, id, number, x_, 0, 0, "", "C");
            x_ += 3.8;
            atom->SetInsCode(code);
            std::string report;
            residue->AddAtom(std::move(atom), report);
            chain.AddResidue(std::move(residue));
            // The key uses the number as text plus its code, e.g. {"A", "-3B"}. Its order is
            // textual, so "49" sorts before "5" and "-1" before "0". Names keep the order they
            // were added, across both chains that share an id.
            places[{id, std::to_string(number) + code}].push_back(name);
        }
    }
    std::string expected;
    int groups = 0;
    for (const auto& [place, found] : places) {
        // A place holding one residue is not a duplicate.
        if (found.size() < 2) continue;
        expected += "TEST: Error: Residues ( ";
        for (const std::string& n : found) expected += n + " ";
        expected += ") have same chain_ID '" + place.first + "' and residue number '" + place.second + "'\n";
        ++groups;
    }
    // Guards that the draw really produced many groups, so the comparison tests something.
    ASSERT_GT(groups, 50);
    int count = 0;
    EXPECT_EQ(letter_of([&](FILE* letter) { CheckDuplicateResidues(*entry_->models.front(), *entry_, letter, &count); }),
              expected);
    // One count per reported group.
    EXPECT_EQ(count, groups);
}

// Models are checked each by itself; skipped positions and gaps take no
// part.
TEST_F(ContentChecks, DuplicatesWithinOneModelOnly) {
    add_chain("A", {{"ALA", 1}}, 0);
    add_chain("A", {{"ALA", 1}}, 1);
    Chain& skipped = add_chain("B", {{"GLY", 3}, {"SER", 3}});
    // The residue that GetResidueKey(1) returns is marked skip. With it marked, GLY 3 and SER 3 of
    // chain B must not be reported.
    skipped.GetResidueKey(1)->skip = 1;
    int count = 0;
    // Each model is checked by itself with one shared count, so the two chains A holding ALA 1 in
    // different models never meet.
    for (auto& model : entry_->models) {
        EXPECT_EQ(letter_of([&](FILE* letter) { CheckDuplicateResidues(*model, *entry_, letter, &count); }), "");
    }
    EXPECT_EQ(count, 0);
}

TEST_F(ContentChecks, RecordReferencesNamingAbsentResidues) {
    add_chain("A", {{"ALA", 1}, {"GLY", 2}, {"SER", 3, "B"}});
    // HELIX: start residue present, end absent; SHEET: both absent (one with
    // an insertion code); SSBOND on a blank chain; SITE with no residue
    // name; LINK naming an absent atom; HET, CISPEP and DBREF never checked.
    add_record("HELIX", {{3, "ALA"}, {4, "A"}, {5, "1"}, {7, "CYS"}, {8, "A"}, {9, "9"}});
    // The end's number 12 and code C are reported joined as "SSEQ: 12C".
    add_record("SHEET", {{4, "SER"}, {5, "A"}, {6, "3"}, {7, "B"}, {8, "TRP"}, {9, "A"}, {10, "12"}, {11, "C"}});
    // No chain field is set for CYS 4, so the letter shows a blank chain ("CHNID:   "). The second
    // residue, GLY A 2, exists.
    add_record("SSBOND", {{2, "CYS"}, {4, "4"}, {6, "GLY"}, {7, "A"}, {8, "2"}});
    // With no residue name, the report omits the RES part.
    add_record("SITE", {{5, "A"}, {6, "40"}});
    // GLY 2 holds only a CA, so OG is reported with an ATOM part.
    add_record("LINK", {{1, "OG"}, {3, "GLY"}, {4, "A"}, {5, "2"}, {7, "CA"}, {9, "ALA"}, {10, "A"}, {11, "1"}});
    add_record("HET", {{1, "HEM"}, {2, "A"}, {3, "200"}});
    add_record("CISPEP", {{2, "PRO"}, {3, "A"}, {4, "77"}});
    // HEM 200, PRO 77 and residue 500 are all absent, yet none appears in the expected letter.
    // That letter lists the findings as HELIX, LINK, SHEET, SITE, SSBOND, not in the order the
    // records were added.
    add_record("DBREF", {{2, "A"}, {3, "500"}});
    EXPECT_EQ(record_checks(),
              "TEST: Error: Record (RES: CYS CHNID: A SSEQ: 9) in Token 'HELIX' can not be found in coordinates\n"
              "TEST: Error: Record (ATOM: OG RES: GLY CHNID: A SSEQ: 2) in Token 'LINK' can not be found in "
              "coordinates\n"
              "TEST: Error: Record (RES: TRP CHNID: A SSEQ: 12C) in Token 'SHEET' can not be found in coordinates\n"
              "TEST: Error: Record (CHNID: A SSEQ: 40) in Token 'SITE' can not be found in coordinates\n"
              "TEST: Error: Record (RES: CYS CHNID:   SSEQ: 4) in Token 'SSBOND' can not be found in coordinates\n");
    // The SHEET start (SER 3B) and the LINK's second atom (CA of ALA 1) are found.
    EXPECT_EQ(entry_->error_counters[kCountFeatureMismatch], 0);
}

// Categories of mmCIF input: typed rows by their label, unchecked types
// skipped, blank insertion codes printed as a blank, each finding counted.
TEST_F(ContentChecks, FeatureReferencesOfCategories) {
    add_chain("A", {{"ALA", 1}, {"CYS", 2}});
    ISTable conn("struct_conn");
    const char* columns[] = {"conn_type_id",       "ptnr1_label_atom_id", "ptnr1_auth_asym_id",
                             "ptnr1_auth_comp_id", "ptnr1_auth_seq_id",   "ptnr2_label_atom_id",
                             "ptnr2_auth_asym_id", "ptnr2_auth_comp_id",  "ptnr2_auth_seq_id"};
    for (const char* column : columns) conn.AddColumn(column);
    // disulf and hydbnd rows name an absent partner and are reported under SSBOND and HYDBND.
    // covale and metalc rows also name absent residues (XXX 99, ZN 100) but produce nothing. The
    // link row's residues both exist.
    const std::vector<std::vector<const char*>> rows = {
        {"disulf", "CA", "A", "CYS", "2", "SG", "A", "CYS", "30"},
        {"covale", "C", "A", "ALA", "1", "N", "A", "XXX", "99"},
        {"metalc", "SG", "A", "CYS", "2", "ZN", "A", "ZN", "100"},
        {"link", "CA", "A", "ALA", "1", "CA", "A", "CYS", "2"},
        {"hydbnd", "CA", "A", "ALA", "1", "N", "B", "GLY", "3"},
    };
    for (const auto& row : rows) {
        conn.AddRow();
        const int r = conn.NumRows() - 1;
        // Cells are filled by column index, in the order of the columns array.
        for (int c = 0; c < static_cast<int>(row.size()); ++c) conn.UpdateCell(CifString(row[static_cast<size_t>(c)]), c, r);
    }
    ISTable range("struct_sheet_range");
    for (const char* column : {"beg_auth_asym_id", "beg_auth_comp_id", "beg_auth_seq_id", "end_auth_asym_id",
                               "end_auth_comp_id", "end_auth_seq_id"})
        range.AddColumn(column);
    range.AddRow();
    const int r = range.NumRows() - 1;
    const char* values[] = {"A", "ALA", "1", "A", "VAL", "8"};
    for (int c = 0; c < 6; ++c) range.UpdateCell(CifString(values[c]), c, r);

    int count = 0;
    const std::string letter = letter_of([&](FILE* out) {
        // struct_conn is checked with feature_references[4] and struct_sheet_range with [1]. Both
        // write to the same letter and count.
        CheckFeatureResidues(*entry_->models.front(), conn, feature_references[4], out, *entry_, &count);
        CheckFeatureResidues(*entry_->models.front(), range, feature_references[1], out, *entry_, &count);
    });
    // Category reports end with " )", a blank before the closing parenthesis that record reports
    // lack.
    EXPECT_EQ(letter,
              "TEST: Error: Record (ATOM: SG RES: CYS CHNID: A SSEQ: 30 ) in Token 'SSBOND' can not be found in "
              "coordinates\n"
              "TEST: Error: Record (ATOM: N RES: GLY CHNID: B SSEQ: 3 ) in Token 'HYDBND' can not be found in "
              "coordinates\n"
              "TEST: Error: Record (RES: VAL CHNID: A SSEQ: 8 ) in Token 'SHEET' can not be found in coordinates\n");
    // Three findings: SG CYS 30, N GLY B 3 and the sheet's end VAL A 8. The sheet's start ALA A 1
    // exists.
    EXPECT_EQ(count, 3);
}

TEST_F(ContentChecks, CrystalChecks) {
    const struct {
        const char* group;
        double a, alpha, beta, gamma;
        int z;
        const char* letter;
        int space_group, large_cell, z_value;
    } cases[] = {
        {"P 1 21 1", 50, 90, 90, 90, 2, "TEST: Error: Space Group 'P 1 21 1', alpha=90.00 beta=90.00 gamma=90.00\n",
         1, 0, 0},
        {"P 1 21 1", 50, 90.005, 95, 90, 2, "", 0, 0, 0},
        {"P 1 21 1", 50, 90.02, 95, 90, 2, "TEST: Error: Space Group 'P 1 21 1', alpha=90.02 beta=95.00 gamma=90.00\n",
         1, 0, 0},
        {"P 1 1 21", 50, 90, 90, 90, 2, "TEST: Error: Space Group 'P 1 1 21', alpha=90.00 beta=90.00 gamma=90.00\n",
         1, 0, 0},
        {"H 3", 50, 90, 90, 120, 3, "", 0, 0, 0},
        {"H 3 2", 50, 90, 90, 90, 6, "TEST: Error: Space Group 'H 3 2', alpha=90.00 beta=90.00 gamma=90.00\n", 1, 0,
         0},
        {"R 3", 50, 80, 80, 80.02, 3, "TEST: Error: Space Group 'R 3', alpha=80.00 beta=80.00 gamma=80.02\n", 1, 0, 0},
        {"P 21 21 21", 250, 90, 90, 90, 4, "", 0, 0, 0},
        {"P 21 21 21", 250.5, 90, 90, 90, 4,
         "TEST:  WARNING: Since one (or more) cell dimension is larger than 250 A.\n"
         "               Please check the structure packing with zebview.\n"
         "               If there is large empty space, ask the author to confirm\n"
         "               the accuracy of cell dimensions in the file.\n\n",
         0, 1, 0},
        {"P 21 21 21", 50, 90, 90, 90, 0, "TEST: Error: Z value\n", 0, 0, 1},
    };
    for (const auto& c : cases) {
        CrystalInfo crystal;
        crystal.space_group = c.group;
        crystal.a = c.a;
        // b and c stay at 40, so only a decides the large-cell case.
        crystal.b = crystal.c = 40;
        crystal.alpha = c.alpha;
        crystal.beta = c.beta;
        crystal.gamma = c.gamma;
        crystal.z = c.z;
        // A zeroed counter array per case, passed instead of the entry's error_counters.
        std::array<int, kErrorCounterCount> counters{};
        EXPECT_EQ(letter_of([&](FILE* out) { CheckCrystalRecord(*entry_, crystal, out, counters.data()); }),
                  c.letter)
            << c.group << " " << c.alpha;
        EXPECT_EQ(counters[kCountSpaceGroup], c.space_group) << c.group;
        EXPECT_EQ(counters[kCountLargeCell], c.large_cell) << c.group;
        EXPECT_EQ(counters[kCountZValue], c.z_value) << c.group;
    }
}

TEST_F(ContentChecks, HeaderRecords) {
    // An entry with no records reports both the missing KEYWDS and the missing TITLE, and counts
    // each once.
    EXPECT_EQ(letter_of([&](FILE* out) { CheckHeaderRecords(*entry_, out); }),
              "TEST: Missing KEYWDS records\n\nTEST: Missing TITLE record\n\n");
    EXPECT_EQ(entry_->error_counters[kCountKeywords], 1);
    EXPECT_EQ(entry_->error_counters[kCountTitle], 1);

    SetUp();
    add_record("KEYWDS", {{2, "VIRAL PROTEIN"}});
    add_record("TITLE", {{2, "A TITLE"}});
    // DTTEMP's field 1 holds the temperature text; the warning repeats it as written.
    add_record("DTTEMP", {{1, "-173.5"}});
    EXPECT_EQ(letter_of([&](FILE* out) { CheckHeaderRecords(*entry_, out); }), "TEMPERATURE WARNING: -173.5\n");
    EXPECT_EQ(entry_->error_counters[kCountKeywords], 0);
    EXPECT_EQ(entry_->error_counters[kCountTitle], 0);

    SetUp();
    add_record("KEYWDS", {{2, "X"}});
    add_record("TITLE", {{2, "Y"}});
    // With both records present and a temperature of 100, the letter is empty.
    add_record("DTTEMP", {{1, "100"}});
    EXPECT_EQ(letter_of([&](FILE* out) { CheckHeaderRecords(*entry_, out); }), "");
}

// The atom-level block: one report per kind, each counted once per entry,
// model numbers only for entries of several models.
TEST_F(ContentChecks, AtomLevelBlock) {
    Chain& chain = add_chain("A", {{"ALA", 1}, {"GLY", 2}});
    Residue& ala = *chain.GetResidue(0);
    std::string report;
    // A second CA of ALA 1, alternate location "1", only 0.0005 from the first. Its occupancy of
    // 0.5 plus the first atom's 0.6 gives the "occupancy 1.100" report. The two atoms are listed
    // as having the same coordinates (0.0005 prints as 0.001), and the alt ID is reported.
    auto second = MakeAtom("CA", "ALA", "A", 1, 0.0005, 0, 0, "1", "C");
    second->SetOccupancy(0.5f);
    ala.GetAtom(0)->SetOccupancy(0.6f);
    ala.AddAtom(std::move(second), report);
    // An N atom given element "C", so it is reported with type C against N from the component.
    auto wrong = MakeAtom("N", "GLY", "A", 2, 10, 0, 0, "", "C");
    chain.GetResidue(1)->AddAtom(std::move(wrong), report);
    const std::string letter = letter_of([&](FILE* out) { WriteAtomLevelReports(*entry_, out); });
    EXPECT_EQ(letter,
              "\n==> The following atoms have wrong atom type\n\n"
              "     RES MOD#C SEQ          ATOMS    TYPE    TYPE FROM COMPONENT.CIF\n\n"
              "     GLY(    A   2)         N         C       N \n\n\n"
              "\nAtom 'CA ALA 1 A' has occupancy 1.100\n\n\n"
              "\nAtoms with same coordinates:\n"
              "\tATOM      0   CA ALA A   1    "
              "   0.000   0.000   0.000  0.60  0.00\n"
              "\tATOM      0   CA1ALA A   1    "
              "   0.001   0.000   0.000  0.50  0.00\n\n\n"
              " Atom CA   ALA  A    1 (   0.001   0.000   0.000) has alt ID '1'\n\n\n");
    for (int counter : {kCountAtomType, kCountOccupancy, kCountSameCoordinates, kCountAlternateLocation})
        EXPECT_EQ(entry_->error_counters[counter], 1) << counter;
    // No insertion codes were set, so that counter stays zero.
    EXPECT_EQ(entry_->error_counters[kCountInsertionCode], 0);

    // NMR entries get no occupancy report.
    SetUp();
    Chain& nmr = add_chain("A", {{"ALA", 1}});
    // The NMR chain's CA sits at x_ (7.6 after the first chain), 2.6 from this conformer at x 5,
    // so only occupancy and alt ID can apply. The two occupancies sum to 2.000.
    auto conformer = MakeAtom("CA", "ALA", "A", 1, 5, 0, 0, "B", "C");
    nmr.GetResidue(0)->AddAtom(std::move(conformer), report);
    entry_->method = 4;
    // Under method 4 the letter is empty: neither the occupancy nor the alt ID 'B' is reported.
    EXPECT_EQ(letter_of([&](FILE* out) { WriteAtomLevelReports(*entry_, out); }), "");
    entry_->method = 2;
    EXPECT_NE(letter_of([&](FILE* out) { WriteAtomLevelReports(*entry_, out); }).find("has occupancy 2.000"),
              std::string::npos);
}

// What each kind of entry gets, with and without -public.
TEST_F(ContentChecks, PublicMatrix) {
    const struct {
        int kind;
        int is_public;
        bool models;
        bool header_checks;
        bool other_checks;
    } cases[] = {
        {kInputPdb, 0, true, true, true},   {kInputPdb, 1, true, false, true},
        {kInputMmcif, 0, true, false, true}, {kInputMmcif, 1, true, false, true},
        {kInputZeb, 0, true, false, false}, {kInputPdb, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SetUp();
        entry_->SetFormat(c.kind);
        // ALA 7 and GLY 7 in one chain form the duplicate "Residues ( ALA GLY )" that other_checks
        // expects.
        if (c.models) add_chain("A", {{"ALA", 7}, {"GLY", 7}});
        auto crystal = std::make_unique<CrystalInfo>();
        crystal->space_group = "P 1 21 1";
        crystal->a = crystal->b = crystal->c = 40;
        // All angles of 90 in P 1 21 1 trigger the space group error, as in CrystalChecks.
        crystal->alpha = crystal->beta = crystal->gamma = 90;
        crystal->z = 2;
        entry_->crystal = std::move(crystal);
        // This reading report is expected verbatim in the letter wherever the other checks run.
        entry_->reading_report = "\nTEST: Error: Z value is 4. It should be 2.\n\n";
        const std::string letter = letter_of([&](FILE* out) {
            CheckEntryContents(*entry_, out, kResidueReferenceRows, residue_reference_records,
                               kFeatureReferenceRows, feature_references, 1, c.is_public);
        });
        const std::string context = std::to_string(c.kind) + (c.is_public ? " public" : "");
        EXPECT_EQ(letter.find("Missing KEYWDS") != std::string::npos, c.header_checks) << context;
        EXPECT_EQ(letter.find("Missing TITLE") != std::string::npos, c.header_checks) << context;
        EXPECT_EQ(letter.find("Error: Space Group") != std::string::npos, c.other_checks) << context;
        EXPECT_EQ(letter.find("Error: Z value is 4") != std::string::npos, c.other_checks) << context;
        EXPECT_EQ(letter.find("Error: Residues ( ALA GLY )") != std::string::npos, c.other_checks) << context;
        // The redundancy counter moves only when the other checks run.
        EXPECT_EQ(entry_->error_counters[kCountResidueRedundancy], c.other_checks ? 1 : 0) << context;
    }
    // A placeholder cell skips the crystal checks.
    SetUp();
    add_chain("A", {{"ALA", 7}});
    entry_->crystal = std::make_unique<CrystalInfo>();
    // A placeholder cell of P 1 with 1000 Å edges gives no space-group or large-cell report. With
    // a single residue and -public on, the letter is empty.
    entry_->crystal->placeholder = 1;
    entry_->crystal->space_group = "P 1";
    entry_->crystal->a = entry_->crystal->b = entry_->crystal->c = 1000;
    const std::string letter = letter_of([&](FILE* out) {
        CheckEntryContents(*entry_, out, kResidueReferenceRows, residue_reference_records, kFeatureReferenceRows,
                           feature_references, 1, 1);
    });
    EXPECT_EQ(letter, "");
}

}  // namespace
