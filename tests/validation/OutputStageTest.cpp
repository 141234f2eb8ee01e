// The output stage: which reports an entry gets, the nucleic-acid plots it
// asks for, the base-morphology values and the base-pair listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "validation/OutputStage.h"
#include "validation/Pipelines.h"

namespace {

// Fixture for the output-stage tests: each test runs inside its own scratch folder from
// vt::ScratchDir, and entries() lists the files a call left there.
class OutputStage : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        // The plans and reports need the filter library from the build's data root, so each test
        // stops here before its body if that root does not load.
        ASSERT_TRUE(vt::filter_library_loaded()) << "the build's data root does not load";
    }

    // Options for the letter-only path, under which only a .letter file is expected in the scratch
    // folder.
    static RunOptions letter_only() {
        RunOptions options;
        options.data_root = vt::kDataRoot;
        options.letter_only = true;
        return options;
    }
};

// Builds an entry with protein chain P and one nucleic chain per kind, named A to D, so at most
// four kinds fit the ids.
std::unique_ptr<ValidationEntry> nucleic_entry(std::initializer_list<int> kinds) {
    vt::EntryBuilder b;
    b.Protein("P", {{"ALA", 1}, {"GLY", 2}});
    const char* ids[] = {"A", "B", "C", "D"};
    size_t i = 0;
    for (size_t k = 0; k < kinds.size(); ++k) b.Nucleic(ids[i++], {{"DA", 1}, {"DC", 2}});
    auto e = b.Build();
    // The kinds as the reader's typing would set them.
    auto kind = kinds.begin();
    // Walks the first model's chains in order and hands out the next kind only to chains typed
    // kind_ATOMN, so protein chain P takes none and the Nth nucleic chain gets the Nth kind.
    for (int c = 0; c < e->models[0]->OrderedChainCount(); ++c) {
        Chain& chain = *e->models[0]->ChainAtOrder(c);
        if (chain.type == kind_ATOMN) chain.nucleic_kind = *kind++;
    }
    return e;
}

// Each mask equals the bitwise OR of the chain kinds: {1,2} gives 1|2 = 3, {2,6} gives 2|6 = 6,
// and a repeated kind changes nothing.
TEST_F(OutputStage, NucleicAcidMaskOfTheFirstModel) {
    const struct {
        std::initializer_list<int> kinds;
        int mask;
    } cases[] = {{{}, 0}, {{1}, 1}, {{1, 1}, 1}, {{1, 2}, 3}, {{6}, 6}, {{2, 6}, 6}};
    for (const auto& c : cases) {
        auto e = nucleic_entry(c.kinds);
        EXPECT_EQ(nucleic_acid_mask(*e), c.mask) << c.kinds.size();
    }
    auto empty = vt::EntryBuilder().Build();
    // An entry built with no chains, and hence no first model to read, yields 0.
    EXPECT_EQ(nucleic_acid_mask(*empty), 0);
}

// Mask 0 gives no plot; mask 1 alone picks the true variants of both sugar-phosphate tables, while
// 2, 3 and 6 pick the false ones. Comparing data() pointers checks the plan refers to the same
// table storage, not merely equal rows.
TEST_F(OutputStage, HistogramPlanFollowsTheMaskAndTheBasesMet) {
    auto e = nucleic_entry({1});
    EXPECT_TRUE(histogram_plan(*e, 0).empty());

    std::vector<HistogramPlot> plan = histogram_plan(*e, 1);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].table.data(), sugar_phosphate_bonds(true).data());
    EXPECT_EQ(plan[1].table.data(), sugar_phosphate_angles(true).data());
    for (int mask : {2, 3, 6}) {
        plan = histogram_plan(*e, mask);
        EXPECT_EQ(plan[0].table.data(), sugar_phosphate_bonds(false).data()) << mask;
        EXPECT_EQ(plan[1].table.data(), sugar_phosphate_angles(false).data()) << mask;
    }

    // Bond names T, A and DA and angle names T and C add per-letter plots after the two general
    // ones, ordered by letter with bond before angle; DA adds none, so plan[3] is -angle-C and
    // plan[5] is -angle-T.
    e->name_indexes[ValidationEntry::kBondResidues].Insert(CifString("T"));
    e->name_indexes[ValidationEntry::kBondResidues].Insert(CifString("A"));
    e->name_indexes[ValidationEntry::kBondResidues].Insert(CifString("DA"));
    e->name_indexes[ValidationEntry::kAngleResidues].Insert(CifString("T"));
    e->name_indexes[ValidationEntry::kAngleResidues].Insert(CifString("C"));
    plan = histogram_plan(*e, 1);
    std::vector<std::string> suffixes;
    for (const HistogramPlot& p : plan) suffixes.push_back(p.suffix);
    EXPECT_EQ(suffixes, (std::vector<std::string>{"-bond", "-angle", "-bond-A", "-angle-C",
                                                  "-bond-T", "-angle-T"}));

    const HistogramPlot& c_angles = plan[3];
    EXPECT_EQ(c_angles.layout.cell_width, 120);
    // Packs columns and rows into one number, so 34 means 3 columns by 4 rows, room for the 12
    // rows of the C angle table.
    EXPECT_EQ(c_angles.layout.columns * 10 + c_angles.layout.rows, 34);
    EXPECT_EQ(c_angles.title_kind, 3);
    EXPECT_EQ(c_angles.letter, 'C');
    EXPECT_TRUE(c_angles.angles);
    EXPECT_EQ(c_angles.names, ValidationEntry::kAngleResidueClasses);
    const HistogramPlot& t_angles = plan[5];
    // 90090 packs a 90 by 90 cell; 44 gives a 4 by 4 grid for the 14 T angle rows.
    EXPECT_EQ(t_angles.layout.cell_width * 1000 + t_angles.layout.cell_height, 90090);
    EXPECT_EQ(t_angles.layout.columns * 10 + t_angles.layout.rows, 44);
    EXPECT_EQ(plan[0].tick_format, 3);
    EXPECT_EQ(plan[0].letter, ' ');
    EXPECT_EQ(plan[0].names, ValidationEntry::kBondClasses);
}

// Fixes the row count of every standard table, and checks that each row holds one or two reference
// values with a positive first sigma.
TEST_F(OutputStage, EveryStandardTableFitsItsGrid) {
    const struct {
        StandardTable table;
        size_t rows;
    } tables[] = {
        {sugar_phosphate_bonds(true), 12},
        {sugar_phosphate_bonds(false), 12},
        {sugar_phosphate_angles(true), 20},
        {sugar_phosphate_angles(false), 20},
        {base_bonds('A'), 11},
        {base_angles('A'), 17},
        {base_bonds('C'), 8},
        {base_angles('C'), 12},
        {base_bonds('G'), 12},
        {base_angles('G'), 19},
        {base_bonds('T'), 9},
        {base_angles('T'), 14},
        {base_bonds('U'), 8},
        {base_angles('U'), 12},
    };
    for (const auto& t : tables) {
        EXPECT_EQ(t.table.size(), t.rows) << t.table[0].name;
        for (const HistogramStandard& row : t.table) {
            EXPECT_TRUE(row.count == 1 || row.count == 2) << row.name;
            // A row with count 1 must leave value2 and sigma2 at zero; a row with count 2 must not
            // have both zero.
            EXPECT_EQ(row.count == 1, row.value2 == 0.0f && row.sigma2 == 0.0f) << row.name;
            EXPECT_GT(row.sigma1, 0.0f) << row.name;
        }
    }
    // A letter outside A, C, G, T and U gives an empty table.
    EXPECT_TRUE(base_bonds('X').empty());

    auto e = nucleic_entry({1});
    for (const char* base : {"A", "C", "G", "T", "U"}) {
        e->name_indexes[ValidationEntry::kBondResidues].Insert(CifString(base));
        e->name_indexes[ValidationEntry::kAngleResidues].Insert(CifString(base));
    }
    const std::vector<HistogramPlot> plan = histogram_plan(*e, 1);
    // Two general plots plus bond and angle plots for each of the five letters makes 12.
    ASSERT_EQ(plan.size(), 12u);
    for (const HistogramPlot& p : plan) {
        // Each table must fit its grid, since columns times rows is the number of cells the plot
        // has.
        EXPECT_LE(p.table.size(), static_cast<size_t>(p.layout.columns * p.layout.rows))
            << p.suffix;
    }
}

// Base-morphology values need at least three base pairs, and each kind of parameter set counts
// only when there are two or more sets.
TEST_F(OutputStage, MorphologyValuesNeedThreePairsAndTwoSets) {
    const struct {
        int pairs, pair_sets, step_sets;
        std::vector<std::string> names;
    } cases[] = {
        {2, 2, 1, {}},
        {3, 2, 1, {"Buckle", "Propeller", "Opening", "Buckle", "Propeller", "Opening"}},
        {3,
         1,
         2,
         {"Slide", "Rise", "Tilt", "Roll", "Twist", "Slide", "Rise", "Tilt", "Roll", "Twist"}},
        {3, 1, 1, {}},
        {3, 0, 0, {}},
    };
    for (const auto& c : cases) {
        auto e = vt::EntryBuilder().Build();
        for (int i = 0; i < c.pairs; ++i)
            e->base_pairs.push_back(std::make_unique<BasePairRecord>());
        for (int i = 0; i < c.pair_sets; ++i) {
            auto p = std::make_unique<PairParameterRecord>();
            // Set i has buckle 4.0 + i at index 3, so records[0] is 4.0 from set 0 and records[3]
            // is 5.0 from set 1.
            p->parameters = {1, 2, 3, 4.0 + i, 5, 6};
            e->pair_parameters.push_back(std::move(p));
        }
        for (int i = 0; i < c.step_sets; ++i) {
            auto s = std::make_unique<StepParameterRecord>();
            // Each step set gives five labels, Slide to Twist, so the second set's Twist is
            // records[9] with 36.0 + 1 = 37.0.
            s->parameters = {1, 2, 3, 4, 5, 36.0 + i};
            e->step_parameters.push_back(std::move(s));
        }
        MorphologyValues values;
        collect_morphology_values(*e, values);
        std::vector<std::string> names;
        for (const GeometryDeviation& r : values.records) names.push_back(r.label);
        EXPECT_EQ(names, c.names) << c.pairs << " " << c.pair_sets << " " << c.step_sets;
        // Every record label must be counted as a node in values.names, duplicates included, so
        // six labels give six nodes.
        EXPECT_EQ(values.names.NodeCount(), static_cast<int>(names.size()));
        if (c.pair_sets == 2 && !names.empty()) {
            EXPECT_EQ(values.records[0].value, 4.0);  // buckle of the first set
            EXPECT_EQ(values.records[3].value, 5.0);  // of the second
        }
        if (c.step_sets == 2) {
            EXPECT_EQ(values.records[9].value, 37.0);  // twist of the second step
        }
    }
}

TEST_F(OutputStage, BasePairListing) {
    auto e = vt::EntryBuilder().Build();
    // An entry with no pair or step records writes nothing at all.
    EXPECT_EQ(vt::written_by([&](FILE* out) { PrintBasePairParameters(*e, out); }), "");

    auto pair = std::make_unique<PairParameterRecord>();
    pair->label_chain1 = "A";
    pair->residue_name1 = "DG";
    pair->residue_number1 = 1;
    pair->label_chain2 = "B";
    pair->residue_name2 = "DC";
    pair->residue_number2 = 24;
    pair->parameters = {-0.1, -0.15, 0.2, 3.5, -12.25, 1.0};
    e->pair_parameters.push_back(std::move(pair));
    // Each pair line prints chain, residue name and number for both bases, then the six parameters
    // in fields of nine with three decimals.
    EXPECT_EQ(vt::written_by([&](FILE* out) { PrintBasePairParameters(*e, out); }),
              "A DG 1 --- B DC 24:   -0.100   -0.150    0.200    3.500  -12.250    1.000\n");

    auto step = std::make_unique<StepParameterRecord>();
    step->label_chains = {"A", "B", "A", "B"};
    step->residue_names = {"DG", "DC", "DA", "DT"};
    // Names and chains print in the order 0, 2, 1, 3 and numbers from the even indexes 0, 2, 4, 6,
    // giving 1, 2, 24 and 23; the odd ones do not appear in the line.
    step->numbers = {1, 101, 2, 102, 24, 124, 23, 123};  // bases 1, 3, 2, 4
    step->parameters = {0, -0.5, 3.3, 1, 2, 36};
    e->step_parameters.push_back(std::move(step));
    const std::string listing =
        vt::written_by([&](FILE* out) { PrintBasePairParameters(*e, out); });
    // The text after the first newline skips the pair line and leaves only the step line.
    EXPECT_EQ(listing.substr(listing.find('\n') + 1),
              "A DG 1 (A DA 2) --- B DC 24 (B DT 23):    0.000   -0.500    3.300    1.000    2.000 "
              "  36.000\n");
}

TEST_F(OutputStage, LetterOnlyWritesTheLetterAlone) {
    auto e = vt::EntryBuilder().Protein("A", {{"ALA", 1}, {"GLY", 2}}).Build();
    std::string base;
    // With an empty base, WriteOutputs fills it with the entry's name, here 1TST, and that name
    // prefixes the only file written.
    WriteOutputs(*e, base, letter_only());
    EXPECT_EQ(base, "1TST");
    EXPECT_EQ(entries(), (std::set<std::string>{"1TST.letter"}));
    const std::string letter = vt::read_file("1TST.letter");
    EXPECT_FALSE(letter.empty());
    // The letter must not keep any $$@ sequence.
    EXPECT_EQ(letter.find("$$@"), std::string::npos);

    std::string given = "OWN";
    // A base the caller supplies is kept and used as the file name.
    WriteOutputs(*e, given, letter_only());
    EXPECT_TRUE(vt::fs::exists("OWN.letter"));
}

TEST_F(OutputStage, EntryWithoutModelsGetsOnlyItsPage) {
    auto e = vt::EntryBuilder().Build();
    std::string base;
    RunOptions options = letter_only();
    options.letter_only = false;
    // With letter_only off, an entry with no models still gets its 1TST.html page and no other
    // file.
    WriteOutputs(*e, base, options);
    EXPECT_EQ(entries(), std::set<std::string>{"1TST.html"});
}

TEST_F(OutputStage, LetterThatCannotBeCreatedIsSkipped) {
    // A folder at the letter's path makes the file impossible to create.
    vt::fs::create_directory("1TST.letter");
    auto e = vt::EntryBuilder().Protein("A", {{"ALA", 1}, {"GLY", 2}}).Build();
    std::string base;
    // The log is opened before the call and closed after it, so the message is in validation.err
    // when it is read.
    open_error_log("validation", "validation.err");
    WriteOutputs(*e, base, letter_only());
    close_error_log();
    EXPECT_TRUE(vt::fs::is_directory("1TST.letter"));
    EXPECT_NE(vt::read_file("validation.err").find("Can not write file 1TST.letter!"),
              std::string::npos)
        << vt::read_file("validation.err");
}

}  // namespace

// A sequence report that could not be written is a lost output, and the
// letter still prints this entry's report: never the older file that stands
// at the name.
TEST_F(OutputStage, TheLetterPrintsItsEntrysReportWhenTheFileWasNotWritten) {
    // A sequence report that cannot be written is counted as one output failure, yet the report
    // text stays on the entry.
    auto e = vt::EntryBuilder()
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Seqres("A", kind_ATOMP, {"MET", "ALA", "GLY"})
                 .Build();
    // A folder at validation.alignment blocks that file while the chains are aligned and the
    // coordinates are checked.
    vt::fs::create_directory("validation.alignment");
    const int failures = output_failure_count();
    e->AlignAllChains();
    e->CheckCoordinates();
    EXPECT_EQ(output_failure_count(), failures + 1);
    ASSERT_NE(e->alignment_report.find("SEQRES: MET ALA GLY"), std::string::npos) << e->alignment_report;

    vt::fs::remove("validation.alignment");
    const std::string older = "\n   PDB Chain_ID: B\n\n   SEQRES: ARG VAL GLN\n";
    // A stale alignment file with other residues is put at the name before the letter is written.
    vt::write_file("validation.alignment", older);
    std::string base;
    WriteOutputs(*e, base, letter_only());
    const std::string letter = vt::read_file("1TST.letter");
    EXPECT_NE(letter.find(e->alignment_report), std::string::npos) << letter;
    EXPECT_EQ(letter.find("ARG VAL GLN"), std::string::npos) << letter;
    // Writing the letter neither rewrites nor removes the older file.
    EXPECT_EQ(vt::read_file("validation.alignment"), older);
}
