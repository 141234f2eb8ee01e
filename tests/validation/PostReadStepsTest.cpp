// The steps between reading and reporting, on entries built in memory:
// chains given their SEQRES, MISRES records for the gaps, and the
// coordinate checks with "validation.alignment".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "table/ISTable.h"
#include "core/ErrorLog.h"
#include "validation/Pipelines.h"

namespace {

// Every test in this group needs the build's data root loaded; a failed ASSERT in SetUp is fatal,
// so gtest does not run the test body, and the base class is set up first.
class PostRead : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        ASSERT_TRUE(vt::filter_library_loaded()) << "the build's data root does not load";
    }

    // Walks the MISRES list from First through the next pointers and copies fields 1 to 5 of each
    // record as strings, so a test can compare whole rows at once. An empty list gives an empty
    // vector. It uses the same list index that InputMisresRecordsAreKept appends to.
    static std::vector<std::vector<std::string>> misres_fields(Structure& s) {
        std::vector<std::vector<std::string>> rows;
        for (TextRecord* r = s.Records(kind_MISRES - 1)->First(); r != nullptr; r = r->next) {
            std::vector<std::string> fields;
            for (int f = 1; f <= 5; ++f) fields.push_back(record_get_field(r, f));
            rows.push_back(fields);
        }
        return rows;
    }
};

// Returns the i-th chain in the ordered chain list of the zero-based model index. Neither index is
// range-checked, so callers check OrderedChainCount first or rely on what the builder made.
Chain& chain_at(ValidationEntry& e, int model, int i) {
    return *e.models[static_cast<size_t>(model)]->ChainAtOrder(i);
}

// B's only SEQRES is of protein kind and comes first, yet chain A still takes the later A
// sequence, and nucleic chain B takes none. The A sequence has an extra leading MET, so A gets
// three keys (MET ALA GLY) and key 0 has no residue. Each chain also gets first_position i+1 and
// copy group 1.
TEST_F(PostRead, EachChainTakesTheFirstUntakenSequenceOfItsIdAndKind) {
    auto e = vt::EntryBuilder()
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Nucleic("B", {{"DA", 1}, {"DC", 2}})
                 .Seqres("B", kind_ATOMP, {"ALA", "GLY"})  // another kind: B gets none
                 .Seqres("A", kind_ATOMP, {"MET", "ALA", "GLY"})
                 .Build();
    e->AlignAllChains();
    ValidationEntry& entry = *e;
    ASSERT_EQ(entry.models[0]->OrderedChainCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Chain& c = chain_at(entry, 0, i);
        EXPECT_EQ(c.first_position, i + 1);
        EXPECT_EQ(c.copy_group, 1);
        // The expectation depends on the chain's type, not its position, so the test holds
        // whichever order the two chains are listed in.
        if (c.type == kind_ATOMP) {
            EXPECT_EQ(c.aligned, 1);
            ASSERT_EQ(c.KeyCount(), 3);
            EXPECT_EQ(std::string(c.GetResidueKey(0)->seqres_name.c_str()), "MET");
            EXPECT_EQ(c.GetResidueKey(0)->residue, nullptr);
        } else {
            EXPECT_EQ(c.aligned, 0) << "a protein sequence is not a nucleic-acid chain's";
        }
    }
}

// Two chains share the id A. With one A sequence, only the first chain is aligned. With two, each
// chain takes its own. The second entry checks that taking is per model: one sequence is enough
// for model 2's chain even though model 1's chain took it.
TEST_F(PostRead, TwoChainsOfOneIdTakeOneSequenceEachOnlyWhenThereAreTwo) {
    for (int sequences : {1, 2}) {
        vt::EntryBuilder b;
        b.SeparateProtein("A", {{"ALA", 1}, {"GLY", 2}})
            .SeparateProtein("A", {{"ALA", 1}, {"GLY", 2}});
        for (int i = 0; i < sequences; ++i) b.Seqres("A", kind_ATOMP, {"ALA", "GLY"});
        auto e = b.Build();
        e->AlignAllChains();
        EXPECT_EQ(chain_at(*e, 0, 0).aligned, 1) << sequences;
        // With sequences == 1 this expects 0: the second chain of id A may not reuse the sequence
        // the first one took.
        EXPECT_EQ(chain_at(*e, 0, 1).aligned, sequences == 2 ? 1 : 0) << sequences;
    }
    // In the next model the sequences are free again.
    auto e = vt::EntryBuilder()
                 .Model(1)
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Model(2)
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Seqres("A", kind_ATOMP, {"ALA", "GLY"})
                 .Build();
    e->AlignAllChains();
    EXPECT_EQ(chain_at(*e, 1, 0).aligned, 1);
}

// Residues 4 and 5 are absent from the coordinates, and SEQRES names them THR and VAL. Each gap
// position gives one row: fields 1 and 5 hold the number, field 3 the chain, field 4 the SEQRES
// name, and field 2 stays empty for a single model. A second BuildMisresRecords leaves the count
// at 2, so nothing is appended twice.
TEST_F(PostRead, MisresRecordsNameTheGapPositions) {
    auto e = vt::EntryBuilder()
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LYS", 6}})
                 .Seqres("A", kind_ATOMP, {"ALA", "GLY", "SER", "THR", "VAL", "LYS"})
                 .Build();
    e->AlignAllChains();
    e->BuildMisresRecords();
    const std::vector<std::vector<std::string>> expected = {{"4", "", "A", "THR", "4"},
                                                            {"5", "", "A", "VAL", "5"}};
    EXPECT_EQ(misres_fields(*e), expected);
    // Run again: the records made first count as the input's own.
    e->BuildMisresRecords();
    EXPECT_EQ(misres_fields(*e).size(), 2u);
}

// Each model gets its own MISRES row for the GLY 2 gap. Field 2 holds the model's model_number (1
// and 7), not its index, once there are several models.
TEST_F(PostRead, MisresRecordsCarryTheModelNumberOfSeveralModels) {
    auto e = vt::EntryBuilder()
                 .Model(1)
                 .Protein("A", {{"ALA", 1}, {"LYS", 3}})
                 .Model(7)
                 .Protein("A", {{"ALA", 1}, {"LYS", 3}})
                 .Seqres("A", kind_ATOMP, {"ALA", "GLY", "LYS"})
                 .Build();
    e->AlignAllChains();
    e->BuildMisresRecords();
    const std::vector<std::vector<std::string>> expected = {{"2", "1", "A", "GLY", "2"},
                                                            {"2", "7", "A", "GLY", "2"}};
    EXPECT_EQ(misres_fields(*e), expected);
}

// A MISRES record is appended before alignment, as if it came from the input. The gap at GLY 2
// would otherwise yield a built row. Afterwards only the record with field 1 "99" is left, so
// input MISRES records suppress the built ones.
TEST_F(PostRead, InputMisresRecordsAreKept) {
    auto e = vt::EntryBuilder()
                 .Protein("A", {{"ALA", 1}, {"LYS", 3}})
                 .Seqres("A", kind_ATOMP, {"ALA", "GLY", "LYS"})
                 .Build();
    // The record is made with the token at the same index as the list, like records of that kind
    // read from input.
    TextRecord* own = e->Records(kind_MISRES - 1)->Append(record_tokens[kind_MISRES - 1]);
    record_set_field(own, "99", 1);
    e->AlignAllChains();
    e->BuildMisresRecords();
    ASSERT_EQ(misres_fields(*e).size(), 1u);
    EXPECT_EQ(misres_fields(*e)[0][0], "99");
}

// 1.6 is not reported, so the test is strictly greater than 1.6. The distance prints with two
// decimals. A 0.0 distance gives no OXT atom and no finding. With two models, each model's residue
// is reported and tagged "(Model n)". The file always ends with one extra newline, even with no
// findings.
TEST_F(PostRead, CarboxylBondLongerThan1Point6IsReported) {
    const struct {
        double distance;
        int models;
        const char* expected;
    } cases[] = {
        {1.6, 1, ""},
        {1.61, 1, "WARNING: Distance of C-OXT bond for residue (GLY 2 A) is 1.61\n\n"},
        {0.0, 1, ""},  // no OXT
        {1.75, 2,
         "WARNING: Distance of C-OXT bond for residue (GLY 2 A (Model 1)) is 1.75\n\n"
         "WARNING: Distance of C-OXT bond for residue (GLY 2 A (Model 2)) is 1.75\n\n"},
    };
    // Each case builds a fresh entry and reads the file right after. The expected text holds only
    // that case's findings, so each run replaces the file rather than appending to it.
    for (const auto& c : cases) {
        vt::EntryBuilder b;
        for (int m = 1; m <= c.models; ++m)
            b.Model(m).Protein("A", {{"ALA", 1}, {"GLY", 2}}, c.distance);
        auto e = b.Build();
        e->AlignAllChains();
        e->CheckCoordinates();
        // The trailing "\n" appended here is written even when there is no finding, as the
        // empty-expected cases show.
        EXPECT_EQ(vt::read_file("validation.alignment"), std::string(c.expected) + "\n")
            << c.distance;
    }
}

// All 20 models repeat the same two chains. The distinct set therefore holds only model 1's two
// chains, and the reference is index 0.
TEST_F(PostRead, IdenticalModelsGiveTheFirstModelsChainsAndReferenceZero) {
    vt::EntryBuilder b;
    for (int m = 1; m <= 20; ++m)
        b.Model(m).Protein("A", {{"ALA", 1}, {"GLY", 2}}).Protein("B", {{"SER", 1}});
    auto e = b.Build();
    e->AlignAllChains();
    e->CheckCoordinates();
    EXPECT_EQ(e->reference_model, 0);
    ASSERT_TRUE(e->distinct_model);
    EXPECT_EQ(e->distinct_model->OrderedChainCount(), 2);
}

// Model 2 differs at residue 2 (SER for GLY), so it adds a second distinct chain. Model 3 repeats
// model 1 and adds none. The reference is 1, the zero-based index of model 2, and the distinct
// model holds two chains.
TEST_F(PostRead, ReferenceModelIsTheLastThatAddsADistinctChain) {
    auto e = vt::EntryBuilder()
                 .Model(1)
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Model(2)
                 .Protein("A", {{"ALA", 1}, {"SER", 2}})
                 .Model(3)
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Build();
    e->AlignAllChains();
    e->CheckCoordinates();
    EXPECT_EQ(e->reference_model, 1);
    EXPECT_EQ(e->distinct_model->OrderedChainCount(), 2);
}

// SEQRES has TRP at 2 where the coordinates have GLY, and THR and VAL at 4 and 5 have no
// coordinates. The report lists the mismatch first, then per chain a SEQRES row and a COORDS row.
// There the mismatched name is lower-case and the gaps are "...". Exactly one mismatch is counted.
TEST_F(PostRead, SequenceReportWithMismatchesAndGaps) {
    auto e = vt::EntryBuilder()
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}, {"SER", 3}, {"LYS", 6}})
                 .Seqres("A", kind_ATOMP, {"ALA", "TRP", "SER", "THR", "VAL", "LYS"})
                 .Build();
    e->AlignAllChains();
    e->CheckCoordinates();
    const std::string report = vt::read_file("validation.alignment");
    // The first 53 characters cover the leading blank line, the mismatch line and its blank line,
    // and the word that begins the following text.
    EXPECT_EQ(report.substr(0, 53), "\n   MISMATCH: ChainID=A ResNum=2 (TRP <---> GLY)\n\nThe")
        << report;
    EXPECT_NE(report.find("remark 470.\n\n\n   PDB Chain_ID: A\n\n"), std::string::npos) << report;
    EXPECT_NE(
        report.find("   SEQRES: ALA TRP SER THR VAL LYS \n   COORDS: ALA gly SER ... ... LYS \n"),
        std::string::npos)
        << report;
    EXPECT_EQ(e->error_counters[kCountSequenceMismatch], 1);
}

// With no models, none of the three steps touches the alignment file, so the previous content
// survives, and no distinct model is made.
TEST_F(PostRead, EntryWithoutModelsLeavesTheOldReportAlone) {
    vt::write_file("validation.alignment", "older\n");
    auto e = vt::EntryBuilder().Build();
    e->AlignAllChains();
    e->BuildMisresRecords();
    e->CheckCoordinates();
    EXPECT_EQ(vt::read_file("validation.alignment"), "older\n");
    EXPECT_FALSE(e->distinct_model);
}

// Z is expected to be chains per entity times operators: the two identical chains form one entity,
// and four operators give 8. A stated 0 is filled with 8 and written into CRYST1 field 8. A stated
// 4 is kept and reported, and 8 is kept silently. Without CRYST1, z is still filled, and a
// placeholder cell leaves z at 0.
TEST_F(PostRead, ZAgainstEntitiesTimesOperators) {
    const struct {
        int stated;
        bool cryst1;
        int placeholder;
        int z_after;
        const char* cryst1_z;
        bool error;
    } cases[] = {
        {0, true, 0, 8, "8", false},  // one entity of two chains, four operators
        {4, true, 0, 4, "4", true},  {8, true, 0, 8, "8", false}, {0, false, 0, 8, nullptr, false},
        {0, true, 1, 0, "0", false},  // the placeholder cell is not checked
    };
    for (const auto& c : cases) {
        auto e = vt::EntryBuilder()
                     .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                     .Protein("B", {{"ALA", 1}, {"GLY", 2}})
                     .Crystal("P 21 21 21", c.stated, c.cryst1, c.placeholder)
                     .Build();
        // The expected 8 depends on this space group giving exactly four operators, so the test
        // stops here if it does not.
        ASSERT_EQ(e->crystal->OperatorCount(), 4);
        e->AlignAllChains();
        e->CheckCoordinates();
        EXPECT_EQ(e->crystal->z, c.z_after) << c.stated;
        if (c.cryst1_z != nullptr) {
            EXPECT_STREQ(record_get_field(e->Records(kind_CRYST1 - 1)->First(), 8), c.cryst1_z)
                << c.stated;
        }
        // The error text is fixed to the 4-versus-8 case. Only the case with stated Z 4 expects it
        // in reading_report.
        const std::string error = "\nTEST: Error: Z value is 4. It should be 8.\n\n";
        EXPECT_EQ(e->reading_report.find(error) != std::string::npos, c.error)
            << c.stated << e->reading_report;
        // The Z finding is the letter's, not the alignment report's.
        EXPECT_EQ(vt::read_file("validation.alignment").find("Z value"), std::string::npos);
    }
}

// Two models, each with chains A and B, are renamed by biol_gen rows. A becomes C with author id X
// (unit 1, order 5), and B becomes E with author id Z (unit 2, order 7). The 2_555 row for A does
// not rename, and the trailing null slot must be skipped. Both models end up with labels C,E and
// author ids X,Z.
TEST_F(PostRead, BiologicalUnitRowsRenameChains) {
    auto e = vt::EntryBuilder()
                 .Model(1)
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Protein("B", {{"SER", 1}, {"GLY", 2}})
                 .Model(2)
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}})
                 .Protein("B", {{"SER", 1}, {"GLY", 2}})
                 .Build();
    // Builds a row with every field the step reads; blank_chain_flag is always "N", which the
    // chain later carries as extra_chain_id.
    auto row = [](const char* old_id, const char* new_id, const char* auth, const char* code,
                  int unit, int order) {
        auto r = std::make_unique<BiolGenRecord>();
        r->old_chain_id = old_id;
        r->new_chain_id = new_id;
        r->new_auth_chain_id = auth;
        r->symmetry_code = code;
        r->unit_number = unit;
        r->order_value = order;
        r->blank_chain_flag = "N";
        return r;
    };
    e->biol_gen.push_back(row("A", "C", "X", "1_555", 1, 5));
    // Its symmetry code is not 1_555, and the rename list later holds no A→D entry.
    e->biol_gen.push_back(row("A", "D", "Y", "2_555", 1, 6));  // a copy, not a renaming
    e->biol_gen.push_back(row("B", "E", "Z", "1_555", 2, 7));
    e->biol_gen.push_back(nullptr);  // an empty slot at the end
    e->AlignAllChains();
    e->CheckCoordinates();

    for (int m = 0; m < 2; ++m) {
        std::vector<std::string> labels, auths;
        for (int i = 0; i < 2; ++i) {
            labels.push_back(chain_at(*e, m, i).label_asym_id);
            auths.push_back(chain_at(*e, m, i).auth_asym_id);
        }
        EXPECT_EQ(labels, (std::vector<std::string>{"C", "E"})) << m;
        EXPECT_EQ(auths, (std::vector<std::string>{"X", "Z"})) << m;
    }
    // The renamed A chain of model 2 takes its first position from the row's order_value (5) and
    // its copy group from unit_number (1).
    const Chain& c = chain_at(*e, 1, 0);
    EXPECT_EQ(c.order_number, 1);
    EXPECT_EQ(c.first_position, 5);
    EXPECT_EQ(c.copy_group, 1);
    EXPECT_EQ(c.extra_chain_id, "N");
    // B's chain gets order number 3, the same value the test expects below as the serial of the
    // third row.
    EXPECT_EQ(chain_at(*e, 1, 1).order_number, 3);
    // The last model's renamings; rows of a renamed chain follow its new id.
    ASSERT_EQ(e->chain_renames.size(), 2u);
    EXPECT_EQ(e->chain_renames[0].old_id, "A");
    EXPECT_EQ(e->chain_renames[0].new_id, "C");
    EXPECT_EQ(e->chain_renames[1].old_id, "B");
    EXPECT_EQ(e->biol_gen[1]->old_chain_id, "C");
    EXPECT_EQ(e->biol_gen[2]->serial, 3);
}

// With new_chain_ids set to 0, the label id still becomes C, but the author id stays the one read
// (A) instead of X.
TEST_F(PostRead, BiologicalUnitsKeepAuthorIdsWhenAskedTo) {
    auto e = vt::EntryBuilder().Protein("A", {{"ALA", 1}, {"GLY", 2}}).Build();
    auto r = std::make_unique<BiolGenRecord>();
    r->old_chain_id = "A";
    r->new_chain_id = "C";
    r->new_auth_chain_id = "X";
    e->biol_gen.push_back(std::move(r));
    e->new_chain_ids = 0;
    e->AlignAllChains();
    e->CheckCoordinates();
    EXPECT_EQ(chain_at(*e, 0, 0).label_asym_id, "C");
    EXPECT_EQ(chain_at(*e, 0, 0).auth_asym_id, "A");
}

// A directory stands at validation.alignment, so the report cannot be opened. The steps log "Can
// not write file" to the error log opened around them and leave the directory in place.
TEST_F(PostRead, AlignmentFileThatCannotBeCreatedIsSkipped) {
    vt::fs::create_directory("validation.alignment");
    auto e = vt::EntryBuilder().Protein("A", {{"ALA", 1}, {"GLY", 2}}).Build();
    open_error_log("validation", "validation.err");
    e->AlignAllChains();
    e->CheckCoordinates();
    close_error_log();
    EXPECT_TRUE(vt::fs::is_directory("validation.alignment"));
    EXPECT_NE(vt::read_file("validation.err")
                  .find("Can not write file validation.alignment!"),
              std::string::npos)
        << vt::read_file("validation.err");
}

}  // namespace

namespace {

// Reading and the steps after it on 1A8O (P 43 21 2, eight operators, one
// protein chain A).
class RealEntries : public vt::ScratchDir {
  protected:
    // Like PostRead, these tests need the data root, and a fatal failure here keeps the test body
    // from running.
    void SetUp() override {
        vt::ScratchDir::SetUp();
        ASSERT_TRUE(vt::filter_library_loaded()) << "the build's data root does not load";
    }

    // `before` runs between reading and the steps after it.
    std::unique_ptr<ValidationEntry> prepared(
        const std::string& name, int format, const std::string& text,
        const std::function<void(ValidationEntry&)>& before = {}) {
        // Writes the text under name, reads it with the given format and name, and returns null if
        // reading fails. Otherwise the optional hook edits the entry before PrepareEntry runs the
        // post-read steps, so rows the hook adds take part in them.
        vt::write_file(name, text);
        RunOptions options;
        auto entry = ReadEntry(format, name, name, options);
        if (!entry) return entry;
        if (before) before(*entry);
        PrepareEntry(format, *entry);
        return entry;
    }

    // Decompresses the test-data file with gzip into "plain", reads it and deletes it. The exit
    // status is not checked; callers notice a failed decompression when their ASSERT on a known
    // substring fails.
    static std::string entry_text(const char* file) {
        std::string text;
        int status = -1;
        run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/" + file}, {"plain"},
                        &status);
        text = vt::read_file("plain");
        vt::fs::remove("plain");
        return text;
    }
};

// The stated Z is replaced with 0, 4 and 8 in the CIF and PDB text of 1A8O. A 0 is filled with 8
// and an 8 is kept, both without error. A 4 is kept and reported in reading_report. In the CIF
// case the cell table's Z_PDB is also rewritten.
TEST_F(RealEntries, MissingZIsFilledAndAWrongOneReported) {
    const std::string cif = entry_text("1A8O.cif.gz");
    const std::string pdb = entry_text("1A8O.pdb.gz");
    const std::string cif_z = "_cell.Z_PDB              8 ";
    const std::string pdb_z = "P 43 21 2     8";
    ASSERT_NE(cif.find(cif_z), std::string::npos);
    ASSERT_NE(pdb.find(pdb_z), std::string::npos);
    // Replaces the first occurrence only. The ASSERTs above guarantee that from is present;
    // std::string::replace throws out_of_range on npos.
    auto with = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string error = "\n1A8O.x: Error: Z value is 4. It should be 8.\n\n";

    for (const char* z : {"0", "4", "8"}) {
        auto e = prepared("1A8O.x", kFormatCif,
                          with(cif, cif_z, std::string("_cell.Z_PDB              ") + z + " "));
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->crystal);
        // Only the case "4" keeps its stated value; "0" and "8" both end as 8.
        EXPECT_EQ(e->crystal->z, z[0] == '4' ? 4 : 8) << z;
        EXPECT_EQ(e->reading_report.find(error) != std::string::npos, z[0] == '4') << z;
        ISTable* cell = e->cif_file->GetTable(e->entry_id.c_str(), "cell");
        ASSERT_NE(cell, nullptr);
        CifString value;
        cell->GetCell(value, cell->GetColumnIndex("Z_PDB"), 0);
        EXPECT_STREQ(value.Text(), z[0] == '4' ? "4" : "8") << z;

        // The same run in PDB format, where Z lives in CRYST1 field 8 instead of a CIF cell.
        e = prepared("1A8O.x", kFormatPdb, with(pdb, pdb_z, std::string("P 43 21 2     ") + z));
        ASSERT_TRUE(e);
        EXPECT_STREQ(record_get_field(e->Records(kind_CRYST1 - 1)->First(), 8),
                     z[0] == '4' ? "4" : "8")
            << z;
        EXPECT_EQ(e->reading_report.find(error) != std::string::npos, z[0] == '4') << z;
    }
}

// For each format, a row renaming A to K with author id Q in unit 2 is added between reading and
// the post-read steps. The protein chain keeps label A but takes author id Q and copy group 2, and
// the single rename A→K is recorded.
TEST_F(RealEntries, BiologicalUnitRowsRenameTheChainsRead) {
    for (int format : {kFormatPdb, kFormatCif}) {
        const std::string text = entry_text(format == kFormatPdb ? "1A8O.pdb.gz" : "1A8O.cif.gz");
        auto e = prepared("1A8O.x", format, text, [](ValidationEntry& entry) {
            auto row = std::make_unique<BiolGenRecord>();
            row->old_chain_id = "A";
            row->new_chain_id = "K";
            row->new_auth_chain_id = "Q";
            row->unit_number = 2;
            entry.biol_gen.push_back(std::move(row));
        });
        ASSERT_TRUE(e);
        const Model& model = *e->models[0];
        bool renamed = false;
        for (int i = 0; i < model.OrderedChainCount(); ++i) {
            const Chain& chain = *model.ChainAtOrder(i);
            // Only protein chains are checked; renamed stays false if no protein chain exists,
            // failing the test below.
            if (chain.type != kind_ATOMP) continue;
            // K for the post-read step; the chain records then give the
            // first chain of the renaming sequence its letter.
            EXPECT_EQ(chain.label_asym_id, "A") << format;
            EXPECT_EQ(chain.auth_asym_id, "Q") << format;
            EXPECT_EQ(chain.copy_group, 2) << format;
            renamed = true;
        }
        EXPECT_TRUE(renamed) << format;
        ASSERT_EQ(e->chain_renames.size(), 1u) << format;
        EXPECT_EQ(e->chain_renames[0].old_id, "A");
        EXPECT_EQ(e->chain_renames[0].new_id, "K");
    }
}

}  // namespace
