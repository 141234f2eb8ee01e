// Biological units and chain records through the pipeline steps, on the
// bundled entries in both forms and on 1A8O with REMARK 350 operators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "core/ShellCommand.h"
#include "input/HeaderImport.h"
#include "model/CrystalInfo.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "validation/Pipelines.h"
#include "validation/RunOptions.h"

namespace {

// Fixture working in a scratch directory; SetUp stops every test at once when the filter library
// cannot be loaded from the build's data root, since the reading and preparing steps below depend
// on it.
class BiolUnitsRun : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        ASSERT_TRUE(vt::filter_library_loaded()) << "the build's data root does not load";
    }
    // Decompresses a bundled gzip entry through a shell command into a scratch file named "plain",
    // reads that file back as text and deletes it so the working directory holds only what each
    // test writes.
    static std::string entry_text(const std::string& file) {
        int status = -1;
        run_csh_command({"gzip", "-dc", "--", vt::kTestData + "/entries/" + file}, {"plain"}, &status);
        std::string text = vt::read_file("plain");
        vt::fs::remove("plain");
        return text;
    }
    std::unique_ptr<ValidationEntry> prepared(int format, const std::string& text) {
        // The file name's extension follows the requested format; the entry is read with default
        // run options and only prepared when reading gave one, so a null result reaches the caller
        // to assert on.
        const std::string name = format == kFormatPdb ? "entry.pdb" : "entry.cif";
        vt::write_file(name, text);
        auto entry = ReadEntry(format, name, name, RunOptions());
        if (entry) PrepareEntry(format, *entry);
        return entry;
    }
};

// Flattens each SEQIFO record, walked as a linked list from the table at index kind_SEQIFO - 1,
// into its fields 1 to 9 joined by "|", an absent field as empty text; in "1|A|A|A|PR|1|N||1"
// field 8 is empty.
std::vector<std::string> seqifo(ValidationEntry& e) {
    std::vector<std::string> out;
    for (const TextRecord* r = e.Records(kind_SEQIFO - 1)->First(); r != nullptr; r = r->next) {
        std::string line;
        for (int f = 1; f <= 9; ++f) {
            const char* text = record_get_field(r, f);
            line += std::string(f > 1 ? "|" : "") + (text != nullptr ? text : "");
        }
        out.push_back(line);
    }
    return out;
}

// One string per biol_gen row as old>new@symmetry then the new author chain id, e.g. "A>A@1_555
// A"; a null row becomes "-" so it still takes its place in comparisons.
std::vector<std::string> rows(const ValidationEntry& e) {
    std::vector<std::string> out;
    for (const auto& r : e.biol_gen)
        out.push_back(r ? r->old_chain_id + ">" + r->new_chain_id + "@" + r->symmetry_code + " " +
                              r->new_auth_chain_id
                        : "-");
    return out;
}

// Each entry is read in both PDB and mmCIF form; SEQIFO must match exactly, and biol_gen must hold
// one identity row per ordered chain, numbered from 1, carrying that chain's label and author ids.
TEST_F(BiolUnitsRun, RealEntriesGetOneRowPerChainAndTheirChainRecords) {
    // Polymer chains as gemmi reads them: 1A8O chain A (entity 1); 2XHE
    // chains A and B (entities 1 and 2); waters besides.
    const struct {
        const char* stem;
        std::vector<std::string> seqifo;
    } cases[] = {
        {"1A8O", {"1|A|A|A|PR|1|N||1"}},
        {"2XHE", {"1|A|A|A|PR|1|N||1", "2|B|B|B|PR|2|N||2"}},
    };
    for (const auto& c : cases) {
        // forms[0] keeps the PDB rows and forms[1] the mmCIF rows until both reads are done.
        std::vector<std::string> forms[2];
        for (int format : {kFormatPdb, kFormatCif}) {
            auto e = prepared(format, entry_text(std::string(c.stem) + (format == kFormatPdb ? ".pdb.gz" : ".cif.gz")));
            ASSERT_TRUE(e) << c.stem;
            EXPECT_EQ(seqifo(*e), c.seqifo) << c.stem << " " << format;
            const Model& model = *e->models[0];
            // Asserted rather than expected because the loop below dereferences rows by index.
            ASSERT_EQ(e->biol_gen.size(), static_cast<size_t>(model.OrderedChainCount())) << c.stem;
            for (int i = 0; i < model.OrderedChainCount(); ++i) {
                const BiolGenRecord& row = *e->biol_gen[static_cast<size_t>(i)];
                EXPECT_EQ(row.symmetry_code, "1_555");
                EXPECT_EQ(row.serial, i + 1);
                EXPECT_EQ(row.new_chain_id, model.ChainAtOrder(i)->label_asym_id);
                EXPECT_EQ(row.new_auth_chain_id, model.ChainAtOrder(i)->auth_asym_id);
            }
            forms[format == kFormatPdb ? 0 : 1] = rows(*e);
        }
        // The water chains may be split differently; the polymer rows agree.
        for (size_t i = 0; i < c.seqifo.size(); ++i) {
            // Only the first seqifo.size() rows, the polymer chains, are compared; the bounds are
            // asserted first so a shorter row list cannot be indexed past its end.
            ASSERT_LT(i, forms[0].size());
            ASSERT_LT(i, forms[1].size());
            EXPECT_EQ(forms[0][i], forms[1][i]) << c.stem;
        }
    }
}

// 1A8O's own REMARK 350 (identity and -y+1,-x+1,-z+1/2) with a third
// operator -x,-y,z+1/2 for the same chain, as an mmCIF remark text.
const char* const kRemark350 = R"(
_database_PDB_remark.id 350
_database_PDB_remark.text
;BIOMOLECULE: 1
APPLY THE FOLLOWING TO CHAINS: A
  BIOMT1   1  1.000000  0.000000  0.000000        0.00000
  BIOMT2   1  0.000000  1.000000  0.000000        0.00000
  BIOMT3   1  0.000000  0.000000  1.000000        0.00000
  BIOMT1   2  0.000000 -1.000000  0.000000       41.98000
  BIOMT2   2 -1.000000  0.000000  0.000000       41.98000
  BIOMT3   2  0.000000  0.000000 -1.000000       44.46000
  BIOMT1   3 -1.000000  0.000000  0.000000        0.00000
  BIOMT2   3  0.000000 -1.000000  0.000000        0.00000
  BIOMT3   3  0.000000  0.000000  1.000000       44.46000
;
loop_
_struct_biol_gen.biol_id
_struct_biol_gen.asym_id
_struct_biol_gen.symmetry
_struct_biol_gen.zeb_new_asym_id
_struct_biol_gen.zeb_new_pdb_asym_id
_struct_biol_gen.vorn_pdb_order
1 A 1_555 A A 1
)";

// One BIOMT operator: r is the 3x3 rotation row by row and t the translation, applied as r*p + t
// by the near lambda below.
struct Biomt {
    double r[9];
    double t[3];
};

TEST_F(BiolUnitsRun, Remark350OperatorsBecomeCopiesWithTheirOwnIdentifiers) {
    // Operators 2 and 3 of kRemark350 written out by hand, so expected positions come from the
    // remark itself and not from the program's symmetry code.
    const Biomt second = {{0, -1, 0, -1, 0, 0, 0, 0, -1}, {41.98, 41.98, 44.46}};
    const Biomt third = {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 44.46}};
    vt::write_file("entry.cif", entry_text("1A8O.cif.gz") + kRemark350);
    // The entry is built step by step instead of through prepared() so the mmCIF header, including
    // the appended remark, is imported between reading and PrepareEntry; reading must return 1.
    auto e = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    e->SetName("entry.cif");
    e->SetInputFile("entry.cif");
    e->SetFormat(kInputMmcif);
    int source = 0;
    ASSERT_EQ(e->ReadMmcifFile(&source, 0, 0, 0, 1, 1), 1);
    ImportCifHeader(*e);
    PrepareEntry(kFormatCif, *e);
    // The crystal information is needed later to turn the copies' symmetry codes back into
    // coordinates.
    ASSERT_TRUE(e->crystal);

    // Chain A (the protein) is followed by its two copies; the water chain
    // takes the next identifier.
    ASSERT_EQ(e->biol_gen.size(), 4u) << e->reading_report;
    std::vector<std::string> got = rows(*e);
    EXPECT_EQ(got[0], "A>A@1_555 A");
    // Only the prefixes of the copies are checked because their symmetry codes are tested below by
    // where they move an atom.
    EXPECT_EQ(got[1].substr(0, 4), "A>B@");
    EXPECT_EQ(got[2].substr(0, 4), "A>C@");
    EXPECT_EQ(got[3].substr(0, 4), "D>D@");
    EXPECT_EQ(e->biol_gen[1]->new_auth_chain_id, "a");
    EXPECT_EQ(e->biol_gen[2]->new_auth_chain_id, "a");
    // The copies add no SEQIFO record; the single polymer entity stays one line.
    EXPECT_EQ(seqifo(*e), (std::vector<std::string>{"1|A|A|A|PR|1|N||1"}));

    // Each copy's code moves an atom where one of the remark's matrices puts
    // it, and the two copies stand for the two matrices.
    Residue* residue = e->models[0]->ChainAtOrder(0)->GetResidueKey(5)->residue;
    ASSERT_NE(residue, nullptr);
    const COORD p = residue->FrontAtom()->GetCoord();
    // near computes where matrix m sends p and accepts q if every axis is within 1e-3 of it.
    auto near = [&](const COORD& q, const Biomt& m) {
        const double want[3] = {m.r[0] * p.x + m.r[1] * p.y + m.r[2] * p.z + m.t[0],
                                m.r[3] * p.x + m.r[4] * p.y + m.r[5] * p.z + m.t[1],
                                m.r[6] * p.x + m.r[7] * p.y + m.r[8] * p.z + m.t[2]};
        return std::fabs(q.x - want[0]) < 1e-3 && std::fabs(q.y - want[1]) < 1e-3 &&
               std::fabs(q.z - want[2]) < 1e-3;
    };
    int matched_second = 0;
    int matched_third = 0;
    for (int k : {1, 2}) {
        // A code like "2_565" is read as operator number before '_' (made zero-based by -1) and
        // three digits that are lattice shifts offset by 5, so "2_565" means operator index 1 with
        // shifts 0, +1, 0.
        const std::string& code = e->biol_gen[static_cast<size_t>(k)]->symmetry_code;
        ASSERT_GE(code.size(), 5u) << code;
        const size_t bar = code.find('_');
        ASSERT_NE(bar, std::string::npos) << code;
        COORD moved = p;
        ASSERT_TRUE(crystal_symmetry_point(moved, e->crystal.get(), std::atoi(code.c_str()) - 1,
                                           code[bar + 1] - '5', code[bar + 2] - '5', code[bar + 3] - '5'));
        matched_second += near(moved, second) ? 1 : 0;
        matched_third += near(moved, third) ? 1 : 0;
        EXPECT_TRUE(near(moved, second) || near(moved, third)) << code;
    }
    // Each matrix matching exactly once shows the two copies use different operators rather than
    // one operator twice.
    EXPECT_EQ(matched_second, 1);
    EXPECT_EQ(matched_third, 1);
}

}  // namespace
