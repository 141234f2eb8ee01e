// The mmCIF content checks, one table of small hand-written entries per
// rule family: a passing row, a failing row, an absent category and the
// -public form; then the driver's order and its -public rule.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "cif/CifFileObj.h"
#include "model/CrystalInfo.h"
#include "refdata/TextHelpers.h"
#include "validation/MmcifCheckSteps.h"
#include "validation/MmcifChecks.h"

namespace {

using Step = std::function<void(mmcif_checks::Context&)>;

// One row of a rule table. The step runs on the entry built from cif (the text after "data_TEST"),
// and Run compares what it writes with letter. counter/count name the one counter expected to
// change, -1 meaning none. is_public and method go to the Context and the entry. cif is a bare
// pointer, so its text must outlive the Run call; that is why the tests keep built strings in
// local vectors.
struct Case {
    const char* label;
    Step step;
    const char* cif;  // the categories after "data_TEST"
    std::string letter;
    int counter = -1;  // ErrorCounter, -1 for none
    int count = 0;
    // Passed as the -public flag. Rows with 1 show which findings are still counted but no longer
    // written.
    int is_public = 0;
    // Stored as entry->method. Rows for the NMR check use 4, and BiologicalUnits labels 4 as an
    // NMR entry.
    int method = 2;
    // Applied after counter/count in Run, so a pair that names the same counter as counter wins.
    // It is filled only by rows that set every field before it, which is why such rows spell out
    // is_public and method.
    std::vector<std::pair<int, int>> more = {};  // further counters and counts
};

// Fixture for the mmCIF checks. Every test writes "entry.cif" and parses it through Entry, then
// inspects the text a check writes to a FILE* and the entry's error counters.
class MmcifChecks : public vt::ScratchDir {
  protected:
    // The base SetUp runs first so its scratch setup precedes any file the test writes. GTEST_SKIP
    // inside SetUp skips the whole test body when the filter library is not loaded.
    void SetUp() override {
        vt::ScratchDir::SetUp();
        if (!vt::filter_library_loaded()) GTEST_SKIP() << "no filter library";
    }

    // Builds a fresh entry whose mmCIF store is parsed from "data_TEST" plus categories. Each call
    // overwrites entry.cif, so entries made in a loop are independent. A parse that fails or
    // leaves any message fails the test but still returns the entry.
    std::unique_ptr<ValidationEntry> Entry(const std::string& categories, int method) {
        vt::write_file("entry.cif", "data_TEST\n" + categories);
        auto entry = vt::EntryBuilder().Build();
        entry->SetName("TEST");
        entry->SetEntryId("TEST");
        entry->SetFormat(kInputMmcif);
        entry->method = method;
        entry->cif_file = std::make_unique<CifFileObj>("entry.odb", 2);
        // ParseCif reports through messages, which the test expects to stay null. The message is
        // streamed only when that expectation fails, so only when it is non-null. delete[] frees
        // what came back and does nothing on null.
        char* messages = nullptr;
        EXPECT_EQ(entry->cif_file->ParseCif("entry.cif", &messages), 0);
        EXPECT_EQ(messages, nullptr) << messages;
        delete[] messages;
        return entry;
    }

    // Each case gets its own entry, so counters from earlier rows never leak into later ones.
    // vt::written_by captures what the step writes to out, and the capture must match c.letter
    // byte for byte.
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            auto entry = Entry(c.cif, c.method);
            const std::string letter = vt::written_by([&](FILE* out) {
                mmcif_checks::Context context{*entry, out, c.is_public, *entry->cif_file, "TEST", {}, {}};
                c.step(context);
            });
            EXPECT_EQ(letter, c.letter) << c.label;
            // Every counter below kUsedErrorCounters is checked, not just the expected ones. Any
            // counter a step touches without the row naming it fails the test, as does one left
            // unset.
            for (int i = 0; i < kUsedErrorCounters; ++i) {
                // E.g. the struct_ref_seq row expects kCountDbref 3, then more sets
                // kCountPdbChainId to 2 and kCountPdbId to 1, and every other counter must read 0.
                int expected = i == c.counter ? c.count : 0;
                for (const auto& [counter, count] : c.more)
                    if (counter == i) expected = count;
                EXPECT_EQ(entry->error_counters[static_cast<size_t>(i)], expected) << c.label << ": counter " << i;
            }
        }
    }
};

// Order rules compare two values that should rise or fall together. A finding is counted, and
// under -public it is written only for the R-factor messages.
TEST_F(MmcifChecks, OrderRules) {
    const char* pass = "_refine.entry_id TEST\n_refine.ls_d_res_high 1.8\n_refine.ls_d_res_low 20.0\n";
    const char* fail = "_refine.entry_id TEST\n_refine.ls_d_res_high 20.0\n_refine.ls_d_res_low 1.8\n";
    const char* reversed = "_refine.entry_id TEST\n_refine.ls_R_factor_R_work 0.25\n_refine.ls_R_factor_R_free 0.21\n";
    const char* m8 = "_refine.entry_id TEST\n_refine.ls_R_factor_R_work 0.25\n_refine.ls_R_factor_obs 0.2\n";
    // The double space after "the" is part of the expected text, since letters are compared byte
    // for byte.
    const std::string m7 =
        "ERROR: Generally, the  R-factor-free is greater than the R-factor-work\n"
        "       but they are reversed in your case. Please, confirm.\n\n";
    // "pass" has high 1.8 below low 20.0, so nothing is written. "fail" swaps them. "public"
    // counts that finding but writes nothing, while the R-factor message is written with or
    // without -public. "not a number" shows that "1.8A" stops the pair from being compared at all,
    // and "?" is treated as no value.
    Run({
        {"pass", mmcif_checks::CheckOrderRules, pass, ""},
        {"fail", mmcif_checks::CheckOrderRules, fail, "ERROR: _refine.ls_d_res_high=20.0 > _refine.ls_d_res_low=1.8\n\n",
         kCountRefinementValues, 1},
        {"absent", mmcif_checks::CheckOrderRules, "_refine.entry_id TEST\n_refine.ls_d_res_high 20.0\n", ""},
        {"public", mmcif_checks::CheckOrderRules, fail, "", kCountRefinementValues, 1, 1},
        {"message", mmcif_checks::CheckOrderRules, reversed, m7, kCountRefinementValues, 1},
        {"message public", mmcif_checks::CheckOrderRules, reversed, m7, kCountRefinementValues, 1, 1},
        {"values in the message", mmcif_checks::CheckOrderRules, m8,
         "ERROR: Please note that R-factor-work 0.25 was greater than the R-factor-obs 0.2.\n"
         "       Please provide corrected values.\n\n",
         kCountRefinementValues, 1},
        {"across categories", mmcif_checks::CheckOrderRules,
         "_reflns.entry_id TEST\n_reflns.d_resolution_high 2.0\n_refine.entry_id TEST\n_refine.ls_d_res_high 1.5\n",
         "ERROR: _reflns.d_resolution_high=2.0 > _refine.ls_d_res_high=1.5\n\n", kCountRefinementValues, 1},
        // a value that is no number is not compared
        {"not a number", mmcif_checks::CheckOrderRules,
         "_refine.entry_id TEST\n_refine.ls_d_res_high 1.8A\n_refine.ls_d_res_low -1\n", ""},
        {"null value", mmcif_checks::CheckOrderRules, "_refine.entry_id TEST\n_refine.ls_d_res_high 20\n_refine.ls_d_res_low ?\n",
         ""},
    });
}

// Required X-ray items warn once each when absent. No row here changes a counter, so these
// warnings are written but never counted.
TEST_F(MmcifChecks, RequiredXrayItems) {
    // Every required item holds a usable value, so no warning is written.
    const char* all =
        "_computing.entry_id TEST\n_computing.structure_refinement REFMAC\n"
        "_refine.entry_id TEST\n_refine.ls_R_factor_R_work 0.2\n_refine.ls_number_reflns_obs 1000\n"
        "_reflns.entry_id TEST\n_reflns.number_obs 1200\n_reflns.d_resolution_high 1.5\n_reflns.d_resolution_low 30\n";
    // The six warnings in the order the check writes them when the entry holds none of the items.
    const std::string none =
        "WARNING: Please provide the name of the refinement program.\n\n"
        "WARNING: No _refine.ls_R_factor_R_work value\n\n"
        "WARNING: Please provide the total number of crystallographically unique\n"
        "         observed reflections for the refinement.\n\n"
        "WARNING: Please provide the total number of crystallographically unique\n"
        "         observed reflections for the experiment.\n\n"
        "WARNING: Please provide the high resolution for data collection.\n\n"
        "WARNING: Please provide the low resolution for data collection.\n\n";
    // Under -public the R_factor_R_work warning is dropped and the other five keep their order.
    // Erasing exactly that warning's text from none gives the expected letter.
    std::string none_public = none;
    none_public.erase(none_public.find("WARNING: No _refine"), std::string("WARNING: No _refine.ls_R_factor_R_work value\n\n").size());
    // The first "0.2\n" in all is the R_factor_R_work value. Turning it into "?" shows that a null
    // counts as absent and draws only that one warning.
    std::string some(all);
    some.replace(some.find("0.2\n"), 4, "?\n");
    Run({
        {"all given", mmcif_checks::CheckRequiredXrayItems, all, ""},
        {"all absent", mmcif_checks::CheckRequiredXrayItems, "_exptl.entry_id TEST\n_exptl.method 'X-RAY DIFFRACTION'\n", none},
        {"one null", mmcif_checks::CheckRequiredXrayItems, some.c_str(), "WARNING: No _refine.ls_R_factor_R_work value\n\n"},
        {"public", mmcif_checks::CheckRequiredXrayItems, "_exptl.entry_id TEST\n", none_public, -1, 0, 1},
    });
}

// Ratio, difference and sigma-cutoff rules, all written as warnings that leave every counter at 0.
TEST_F(MmcifChecks, RatioAndSigmaRules) {
    const std::string r0 =
        "WARNING: Please note that the number of all unique reflections 4000 compared\n"
        "         to the number of observed unique reflections 1000 given for the refinement\n"
        "         is too high.  We are looking for all the crystallographically\n"
        "         unique measured reflections, not the total number of reflections.\n"
        "         Please provide the number of crystallographically unique measured\n"
        "         reflections for the refinement.\n\n";
    // Shell low 2.0 minus high 1.6 leaves a gap of 0.4, which is written. The 1.9 row below shows
    // where that gap stops counting.
    const std::string r4 =
        "WARNING: Please note that the low resolution range 2.0 and the high resolution\n"
        "         range 1.6 in the highest resolution shell for data collection are expected\n"
        "         to be closer to the value of the highest resolution range.  We are\n"
        "         looking for the resolution values only in the highest shell for this\n"
        "         section. Please provide the low resolution range for the highest\n"
        "         shell,if available.\n\n";
    // Three %s slots, filled in order with the sigma F cutoff, R_factor_all and R_factor_obs.
    const char* sigma = "_refine.entry_id TEST\n_refine.zeb_ls_sigma_F %s\n_refine.ls_R_factor_all %s\n_refine.ls_R_factor_obs %s\n";
    // Case keeps only a const char*, so each formatted entry must outlive Run. A static deque
    // keeps earlier strings in place when new ones are added, so their c_str pointers stay valid.
    // The 256-byte buffer holds these short arguments; snprintf would cut a longer one.
    auto refine = [&](const char* s, const char* all, const char* obs) {
        static std::deque<std::string> keep;
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, sigma, s, all, obs);
        keep.emplace_back(buffer);
        return keep.back().c_str();
    };
    // With a cutoff of 2.0, obs 0.21 above all 0.20 gives this text.
    const std::string reversed =
        "WARNING: The R-factor-all should be greater than the R-factor-obs when the\n"
        "         sigma F cutoff is greater than 0.0 but they are reversed in your\n"
        "         deposition. The values were switched, please provide correct values if\n"
        "         this is not correct.\n\n";
    // With a cutoff of 2.0, equal values give this text, and it is written even with -public.
    const std::string equal =
        "WARNING: The R-factor-all should be greater than the R-factor-obs when the\n"
        "         sigma F cutoff is greater than 0.0 but they are equal in your\n"
        "         deposition. Please provide correct values.\n\n";
    // all 2900 over obs 1000 passes and 4000 over 1000 warns. Obs 0 is reported rather than
    // divided by. With a zero cutoff, 0.20 against 0.19 warns except under -public, while 0.20
    // against 0.200 is equal as numbers and passes.
    Run({
        {"ratio pass", mmcif_checks::CheckRatioRules,
         "_refine.entry_id TEST\n_refine.ls_number_reflns_all 2900\n_refine.ls_number_reflns_obs 1000\n", ""},
        {"ratio fail", mmcif_checks::CheckRatioRules,
         "_refine.entry_id TEST\n_refine.ls_number_reflns_all 4000\n_refine.ls_number_reflns_obs 1000\n", r0},
        {"ratio public", mmcif_checks::CheckRatioRules,
         "_refine.entry_id TEST\n_refine.ls_number_reflns_all 4000\n_refine.ls_number_reflns_obs 1000\n", r0, -1, 0, 1},
        {"ratio by zero", mmcif_checks::CheckRatioRules,
         "_refine.entry_id TEST\n_refine.ls_number_reflns_all 1\n_refine.ls_number_reflns_obs 0\n",
         "WARNING: Please note that the number of all unique reflections 1 compared\n"
         "         to the number of observed unique reflections 0 given for the refinement\n"
         "         is too high.  We are looking for all the crystallographically\n"
         "         unique measured reflections, not the total number of reflections.\n"
         "         Please provide the number of crystallographically unique measured\n"
         "         reflections for the refinement.\n\n"},
        {"ratio absent", mmcif_checks::CheckRatioRules, "_refine.entry_id TEST\n_refine.ls_number_reflns_all 4000\n", ""},
        {"difference", mmcif_checks::CheckRatioRules, "_reflns_shell.d_res_low 2.0\n_reflns_shell.d_res_high 1.6\n", r4},
        // 1.9 - 1.6 is 0.3 in single precision: not larger
        {"difference at the limit", mmcif_checks::CheckRatioRules, "_reflns_shell.d_res_low 1.9\n_reflns_shell.d_res_high 1.6\n",
         ""},
        {"no cutoff differ", mmcif_checks::CheckSigmaCutoffRule, refine("0", "0.20", "0.19"),
         "WARNING: _refine.ls_R_factor_obs=0.19 is not same as _refine.ls_R_factor_all=0.20\n\n"},
        {"no cutoff differ public", mmcif_checks::CheckSigmaCutoffRule, refine("0", "0.20", "0.19"), "", -1, 0, 1},
        {"no cutoff same", mmcif_checks::CheckSigmaCutoffRule, refine("0.0", "0.20", "0.200"), ""},
        {"cutoff reversed", mmcif_checks::CheckSigmaCutoffRule, refine("2.0", "0.20", "0.21"), reversed},
        {"cutoff equal", mmcif_checks::CheckSigmaCutoffRule, refine("2.0", "0.20", "0.20"), equal, -1, 0, 1},
        {"cutoff fine", mmcif_checks::CheckSigmaCutoffRule, refine("2.0", "0.22", "0.20"), ""},
        {"sigma absent", mmcif_checks::CheckSigmaCutoffRule, "_refine.entry_id TEST\n_refine.ls_R_factor_all 0.2\n", ""},
    });
}

// Equal, positive, limit and repeat rules. "equal pass" matches 1.80 with 1.8 as numbers, and each
// warning quotes the values as written. "positive fail" reports 0.0 and -3 in their own text,
// while "?" is skipped. A value that is no number, such as "cold", is not compared against a
// limit. In "repeat fail" the three identical names give two warnings, one per repeat after the
// first, and the lower-case "doe" is not counted as the same name. Null names repeat like any
// other value. A repeated asym_id and symmetry pair in struct_biol_gen is an ERROR rather than a
// WARNING, and pdbx_ordinal alone is not checked.
TEST_F(MmcifChecks, EqualPositiveLimitAndRepeatedValues) {
    Run({
        {"equal pass", mmcif_checks::CheckEqualValues,
         "_refine.entry_id TEST\n_refine.ls_d_res_high 1.80\n_refine_ls_shell.d_res_high 1.8\n", ""},
        {"equal fail", mmcif_checks::CheckEqualValues,
         "_refine.entry_id TEST\n_refine.ls_d_res_high 1.80\n_refine_ls_shell.d_res_high 1.9\n",
         "WARNING: _refine_ls_shell.d_res_high=1.9 is not same as _refine.ls_d_res_high=1.80\n\n"},
        {"equal absent", mmcif_checks::CheckEqualValues, "_refine_ls_shell.d_res_high 1.9\n", ""},
        {"positive pass", mmcif_checks::CheckPositiveValues, "_refine.entry_id TEST\n_refine.ls_R_factor_R_free 0.25\n", ""},
        {"positive fail", mmcif_checks::CheckPositiveValues,
         "_refine.entry_id TEST\n_refine.ls_R_factor_R_free 0.0\n_refine.ls_number_reflns_R_free -3\n",
         "WARNING: _refine.ls_R_factor_R_free is 0.0\n\nWARNING: _refine.ls_number_reflns_R_free is -3\n\n"},
        {"positive absent", mmcif_checks::CheckPositiveValues, "_refine.entry_id TEST\n_refine.ls_R_factor_R_free ?\n", ""},
        {"limit pass", mmcif_checks::CheckValueLimits, "_diffrn.id 1\n_diffrn.ambient_temp 100\n", ""},
        {"limit below", mmcif_checks::CheckValueLimits, "_diffrn.id 1\n_diffrn.ambient_temp 20\n",
         "WARNING: The value of _diffrn.ambient_temp '20' is less than 50.0\n\n"},
        {"limit above", mmcif_checks::CheckValueLimits, "_reflns_shell.Rmerge_I_obs 0.45\n",
         "WARNING: The value of _reflns_shell.Rmerge_I_obs '0.45' is larger than 0.4\n\n"},
        {"limit not a number", mmcif_checks::CheckValueLimits, "_diffrn.id 1\n_diffrn.ambient_temp cold\n", ""},
        {"limit absent", mmcif_checks::CheckValueLimits, "_diffrn.id 1\n", ""},
        {"repeat pass", mmcif_checks::CheckRepeatedValues, "loop_\n_audit_author.name\n'Doe, J.'\n'Roe, R.'\n", ""},
        {"repeat fail", mmcif_checks::CheckRepeatedValues,
         "loop_\n_audit_author.name\n'Doe, J.'\n'Doe, J.'\n'Doe, J.'\n'doe, J.'\n",
         "WARNING: repeat value(s) _audit_author.name=Doe, J.\n\n"
         "WARNING: repeat value(s) _audit_author.name=Doe, J.\n\n"},
        {"repeat null values", mmcif_checks::CheckRepeatedValues,
         "loop_\n_audit_author.name\n_audit_author.pdbx_ordinal\n? 1\n? 2\nX 3\n",
         "WARNING: repeat value(s) _audit_author.name=?\n\n"},
        {"repeat pairs", mmcif_checks::CheckRepeatedValues,
         "loop_\n_struct_biol_gen.biol_id\n_struct_biol_gen.asym_id\n_struct_biol_gen.symmetry\n"
         "1 A 1_555\n1 A 2_555\n2 A 2_555\n",
         "ERROR: repeat value(s) _struct_biol_gen.asym_id=A _struct_biol_gen.symmetry=2_555\n\n"},
        {"repeat absent", mmcif_checks::CheckRepeatedValues, "loop_\n_audit_author.pdbx_ordinal\n1\n1\n", ""},
    });
}

// Entries read with the structure: SEQADV records, chains, a crystal.
TEST_F(MmcifChecks, SequenceConflicts) {
    // Three records. The second, whose details are 'ENGINEERED MUTATION', does not appear in the
    // output, since lines[1] below is the LYS row. The third has "." for its zeb_auth_seq_num.
    const char* rows =
        "loop_\n_struct_ref_seq_dif.zeb_pdb_id_code\n_struct_ref_seq_dif.mon_id\n_struct_ref_seq_dif.zeb_pdb_chain_id\n"
        "_struct_ref_seq_dif.seq_num\n_struct_ref_seq_dif.zeb_auth_seq_num\n_struct_ref_seq_dif.zeb_seq_db_name\n"
        "_struct_ref_seq_dif.zeb_seq_db_accession_code\n_struct_ref_seq_dif.db_mon_id\n_struct_ref_seq_dif.zeb_seq_db_seq_num\n"
        "_struct_ref_seq_dif.details\n"
        "1ABC ALA A 10 12 UNP P12345 GLY 40 CONFLICT\n"
        "1ABC SER A 20 ? UNP P12345 CYS 50 'ENGINEERED MUTATION'\n"
        "1ABC LYS B 30 . UNP P12345 ARG 60 conflict\n";
    // The context passes 1 for -public, so these records are written under -public too.
    auto entry = Entry(rows, 2);
    const std::string letter = vt::written_by([&](FILE* out) {
        mmcif_checks::Context c{*entry, out, 1, *entry->cif_file, "TEST", {}, {}};
        mmcif_checks::WriteSequenceConflicts(c);
    });
    const std::string head =
        "Please note that the following residues given in your SEQRES conflict\n"
        "with the sequence given in the  database. Do these conflicts represent\n"
        "mutations in the deposited sequence?  Please advise.\n\n";
    // Only the fixed header is compared as a whole. The records after it are checked column by
    // column.
    ASSERT_EQ(letter.substr(0, head.size()), head) << letter;
    // Two records in PDB columns (SEQADV: id 8-11, residue 13-15, chain
    // 17, number 19-22, database 25-28, accession 30-38, database residue
    // 40-42, its number 44-48, comment 50-70), then a blank line.
    const std::string body = letter.substr(head.size());
    // Splits the body at each new line, so a last piece without one is dropped. Three pieces with
    // an empty third mean two records followed by one blank line.
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(body.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << body;
    EXPECT_EQ(lines[2], "");
    // Columns in the existing comment count from 1, so column n is index n-1; residue 13-15, for
    // example, is substr(12, 3). The sequence number is right-aligned in its four columns, as "
    // 12".
    EXPECT_EQ(lines[0].substr(0, 6), "SEQADV");
    EXPECT_EQ(lines[0].substr(7, 4), "1ABC");
    EXPECT_EQ(lines[0].substr(12, 3), "ALA");
    EXPECT_EQ(lines[0].substr(16, 1), "A");
    EXPECT_EQ(lines[0].substr(18, 4), "  12");  // zeb_auth_seq_num replaces seq_num
    EXPECT_NE(lines[0].find("P12345"), std::string::npos);
    EXPECT_NE(lines[0].find("GLY"), std::string::npos);
    EXPECT_NE(lines[0].find("CONFLICT"), std::string::npos);
    EXPECT_EQ(lines[1].substr(12, 3), "LYS");
    // With "." as zeb_auth_seq_num, the record falls back to seq_num 30.
    EXPECT_EQ(lines[1].substr(18, 4), "  30");
    EXPECT_NE(lines[1].find("CONFLICT"), std::string::npos) << body;  // PDB columns are upper case

    // Without a details column nothing is written, although the store
    // holds SEQADV records now.
    vt::write_file("entry.cif", "data_TEST\n_struct_ref_seq_dif.mon_id ALA\n");
    // Only cif_file is swapped, and the Context reads the store through *entry->cif_file, so the
    // new single-row store is the one searched. The parse must succeed, but its messages are not
    // checked before being freed.
    auto other = std::make_unique<CifFileObj>("other.odb", 2);
    char* messages = nullptr;
    ASSERT_EQ(other->ParseCif("entry.cif", &messages), 0);
    delete[] messages;
    entry->cif_file = std::move(other);
    EXPECT_EQ(vt::written_by([&](FILE* out) {
                  mmcif_checks::Context c{*entry, out, 0, *entry->cif_file, "TEST", {}, {}};
                  mmcif_checks::WriteSequenceConflicts(c);
              }),
              "");
}

// Biological-unit text, built from struct_biol_gen rows together with the chain types in
// struct_asym and the entry's crystal.
TEST_F(MmcifChecks, BiologicalUnits) {
    // Four chains with the types A ATOMP, B PR, C HETAIN and D ATOMN. The rows below put them
    // together into units.
    const std::string asym =
        "loop_\n_struct_asym.id\n_struct_asym.zeb_type\nA ATOMP\nB PR\nC HETAIN\nD ATOMN\n";
    // Appends a four-column struct_biol_gen table, taking (biol_id, asym_id, symmetry, new chain
    // id) rows, to the struct_asym table.
    auto gen = [&](const std::string& rows) {
        return asym + "loop_\n_struct_biol_gen.biol_id\n_struct_biol_gen.asym_id\n_struct_biol_gen.symmetry\n"
                      "_struct_biol_gen.zeb_new_pdb_asym_id\n" + rows;
    };
    // A separate case type for this test, since its rows check no counters and each entry also
    // gets a crystal.
    struct Unit {
        const char* label;
        std::string cif;
        std::string letter;
        int method = 2;
    };
    // Chain C sits in the first unit but is not named in its text, and a unit of only C writes
    // nothing. Two units are listed with their chains, and method 4 or an absent table writes
    // nothing.
    const std::vector<Unit> cases = {
        {"one identity unit", gen("1 A 1_555 A\n1 B 1_555 B\n1 C 1_555 A\n"),
         "Please confirm, the biological unit is identical to the asymmetric unit.\n\n"},
        {"two identity units", gen("1 A 1_555 A\n1 D 1_555 D\n2 B 1_555 B\n"),
         "Please confirm there are 2 biological units in the asymmetric unit.\n"
         "      The biological unit 1 consists of chain(s) A, D.\n"
         "      The biological unit 2 consists of chain(s) B.\n\n"},
        {"a two-fold copy", gen("1 A 1_555 A\n1 A 2_555 A\n1 B 1_555 B\n"),
         "Please confirm that the biological unit is generated by chain A (x,y,z (1_555),\n"
         "-x,1/2+y,-z (2_555)), \n"
         "       chain B.\n\n"},
        // a copy met before its identity row has no chain to join
        {"copy before identity", gen("1 A 2_555 A\n1 A 1_555 A\n"),
         "Please confirm that the biological unit is generated by chain A.\n\n"},
        {"ligands only", gen("1 C 1_555 C\n"), ""},
        {"NMR entry", gen("1 A 1_555 A\n"), "", 4},
        {"absent", asym, ""},
    };
    for (const Unit& u : cases) {
        auto entry = Entry(u.cif, u.method);
        // A P 1 21 1 cell with right angles. LoadSpaceGroup runs after the name is set. The
        // expected 2_555 text "-x,1/2+y,-z" is that group's second symmetry operation.
        auto crystal = std::make_unique<CrystalInfo>();
        crystal->a = 50;
        crystal->b = 60;
        crystal->c = 70;
        crystal->alpha = crystal->beta = crystal->gamma = 90;
        crystal->space_group = "P 1 21 1";
        crystal->LoadSpaceGroup();
        entry->crystal = std::move(crystal);
        const std::string letter = vt::written_by([&](FILE* out) {
            mmcif_checks::Context c{*entry, out, 0, *entry->cif_file, "TEST", {}, {}};
            mmcif_checks::WriteBiologicalUnits(c);
        });
        EXPECT_EQ(letter, u.letter) << u.label;
    }
}

// Entity sources and reference categories. Entity 1 is a polymer made by "man", entity 2 a polymer
// from "nat", and entity 3 is water.
TEST_F(MmcifChecks, SourcesAndReferences) {
    const std::string entity = "loop_\n_entity.id\n_entity.type\n_entity.src_method\n1 polymer man\n2 polymer nat\n3 water nat\n";
    const std::string asym = "loop_\n_struct_asym.id\n_struct_asym.entity_id\n_struct_asym.zeb_type\nA 1 ATOMP\nB 2 PR\nC 3 HETAS\n";
    const std::string gen_ok =
        "loop_\n_entity_src_gen.entity_id\n_entity_src_gen.zeb_gene_src_scientific_name\n"
        "_entity_src_gen.zeb_host_org_scientific_name\n1 'Homo sapiens' 'Escherichia coli'\n";
    const std::string nat_ok = "loop_\n_entity_src_nat.entity_id\n_entity_src_nat.zeb_organism_scientific\n2 'Bos taurus'\n";
    const std::string database_2 = "_database_2.database_id PDB\n_database_2.database_code 1ABC\n";
    const std::string gen_table =
        "loop_\n_struct_biol_gen.biol_id\n_struct_biol_gen.asym_id\n_struct_biol_gen.symmetry\n"
        "_struct_biol_gen.zeb_new_pdb_asym_id\n1 A 1_555 A\n";
    // Wraps a step so that c.pdb_id is "1ABC" before it runs. The step is captured by value, so
    // the wrapper outlives the argument.
    auto with_pdb_id = [](Step step) {
        return [step](mmcif_checks::Context& c) {
            c.pdb_id = "1ABC";
            step(c);
        };
    };
    const std::string seq = "loop_\n_struct_ref_seq.align_id\n_struct_ref_seq.zeb_chain_id\n_struct_ref_seq.zeb_pdb_id_code\n";
    const std::string sources = entity + asym + gen_ok + nat_ok;
    // Case stores c_str pointers, so these strings are built first and kept alive for the whole
    // Run call. keep[2] shows "?" and "NA" both read as missing names. In keep[3] the only gen row
    // is for entity 5, and keep[4] gives entity 1 both a gen and a nat row.
    std::vector<std::string> keep = {
        sources,
        entity + asym + nat_ok,
        entity + asym + "loop_\n_entity_src_gen.entity_id\n_entity_src_gen.zeb_gene_src_scientific_name\n"
                        "_entity_src_gen.zeb_host_org_scientific_name\n1 ? NA\n" + nat_ok,
        entity + asym + "loop_\n_entity_src_gen.entity_id\n_entity_src_gen.zeb_gene_src_scientific_name\n5 x\n" + nat_ok,
        gen_ok + "loop_\n_entity_src_nat.entity_id\n_entity_src_nat.zeb_organism_scientific\n2 'Bos taurus'\n1 x\n",
        gen_table + seq + "1 A 1ABC\n2 B 1abc\n3 ? 1ABC\n4 A 2XYZ\n",
        seq + "1 A 1ABC\n",
        "loop_\n_struct_ref.id\n_struct_ref.db_name\n1 UNP\n2 sws\n3 GB\n4 ?\n",
        "loop_\n_vorn_database_related.db_name\n_vorn_database_related.db_id\nPDB 1XYZ\n? 2XYZ\n. ?\n",
        "loop_\n_vorn_missing_residue_list.id\n_vorn_missing_residue_list.pdb_chain_id\n1 A\n2 ?\n3 .\n",
        "loop_\n_vorn_missing_residue_list.id\n_vorn_missing_residue_list.mon_id\n1 ALA\n",
        "_struct_ref_seq_dif.mon_id ALA\n_struct_ref_seq_dif.zeb_pdb_chain_id A\n",
    };
    // In the struct_ref_seq row, "1abc" is not reported against "1ABC", so the ID is compared
    // without regard to case. Chain B is reported as not in struct_biol_gen, the "?" chain as
    // missing, and 2XYZ as a different ID. Without database_2 and with no pdb_id set, 1ABC is
    // compared with an empty ID. In struct_ref, UNP and the null row are reported while sws and GB
    // are not, and the null prints as empty. "?" and "." chains are each reported, and a missing
    // chain column is reported once for the category.
    Run({
        {"sources pass", mmcif_checks::CheckEntitySources, keep[0].c_str(), ""},
        {"source category absent", mmcif_checks::CheckEntitySources, keep[1].c_str(),
         "WARNING: No entity_src_gen category for entity 1\n\n", kCountSourceInformation, 1},
        {"source names missing", mmcif_checks::CheckEntitySources, keep[2].c_str(),
         "WARNING: missing entity_src_gen.zeb_gene_src_scientific_name for entity 1\n\n"
         "WARNING: missing entity_src_gen.zeb_host_org_scientific_name for entity 1\n\n",
         kCountSourceInformation, 2},
        {"source row missing", mmcif_checks::CheckEntitySources, keep[3].c_str(),
         "WARNING: missing entity_src_gen information for entity 1\n\n", kCountSourceInformation, 1},
        {"multiple sources", mmcif_checks::CheckMultipleSources, keep[4].c_str(),
         "ERROR: entity '1' had multiple source information\n\n", kCountMultipleSource, 1},
        {"single sources", mmcif_checks::CheckMultipleSources, keep[0].c_str(), ""},
        {"struct_ref_seq", with_pdb_id(mmcif_checks::CheckStructRefSeq), keep[5].c_str(),
         "ERROR: PDB Chain ID(s) mismatch in struct_ref_seq category\n\n"
         "WARNING: No PDB Chain ID(s) in struct_ref_seq category\n\n"
         "WARNING: PDB ID '2XYZ' in struct_ref_seq category is different '1ABC' from database_2 category\n\n",
         kCountDbref, 3, 0, 2, {{kCountPdbChainId, 2}, {kCountPdbId, 1}}},
        {"struct_ref_seq without database_2", mmcif_checks::CheckStructRefSeq, keep[6].c_str(),
         "WARNING: PDB ID '1ABC' in struct_ref_seq category is different '' from database_2 category\n\n",
         kCountPdbId, 1, 0, 2, {{kCountDbref, 1}}},
        {"struct_ref_seq absent", mmcif_checks::CheckStructRefSeq, database_2.c_str(), ""},
        {"struct_ref_seq_dif without PDB ID column", mmcif_checks::CheckStructRefSeqDif, keep[11].c_str(),
         "WARNING: No PDB ID in struct_ref_seq_dif category\n\n"},
        {"struct_ref names", mmcif_checks::CheckStructRefNames, keep[7].c_str(),
         "WARNING: db_name=UNP in struct_ref category\n\nWARNING: db_name= in struct_ref category\n\n", kCountDbref, 2},
        {"related entries", mmcif_checks::CheckRelatedEntries, keep[8].c_str(),
         "WARNING: No DB_NAME for related entry 2XYZ in vorn_database_related category\n\n", kCountRelatedEntries, 1},
        {"missing residue chains", mmcif_checks::CheckMissingResidueChains, keep[9].c_str(),
         "WARNING: No PDB Chain ID(s) in vorn_missing_residue_list category\n\n"
         "WARNING: No PDB Chain ID(s) in vorn_missing_residue_list category\n\n",
         kCountPdbChainId, 2},
        {"missing residue chain column", mmcif_checks::CheckMissingResidueChains, keep[10].c_str(),
         "WARNING: No PDB Chain ID(s) in vorn_missing_residue_list category\n\n", kCountPdbChainId, 1},
    });
}

TEST_F(MmcifChecks, StructRefSeqCountsPerFinding) {
    // An empty chain with the entry's PDB ID counts twice; with another
    // PDB ID four times.
    struct Count {
        // The expected counts of kCountDbref, kCountPdbChainId and kCountPdbId for one
        // struct_ref_seq row with a null chain and this PDB ID.
        const char* pdb_id;
        int dbref, chain, pdb;
    };
    for (const Count& n : {Count{"1ABC", 1, 1, 0}, Count{"9ZZZ", 2, 1, 1}}) {
        auto entry = Entry(std::string("loop_\n_struct_ref_seq.align_id\n_struct_ref_seq.zeb_chain_id\n"
                                       "_struct_ref_seq.zeb_pdb_id_code\n1 ? ") + n.pdb_id + "\n",
                           2);
        vt::written_by([&](FILE* out) {
            // The context carries "1ABC", so the row with 9ZZZ adds a differing-ID finding on top
            // of the empty chain.
            mmcif_checks::Context c{*entry, out, 0, *entry->cif_file, "TEST", "1ABC", {}};
            mmcif_checks::CheckStructRefSeq(c);
        });
        EXPECT_EQ(entry->error_counters[kCountDbref], n.dbref) << n.pdb_id;
        EXPECT_EQ(entry->error_counters[kCountPdbChainId], n.chain) << n.pdb_id;
        EXPECT_EQ(entry->error_counters[kCountPdbId], n.pdb) << n.pdb_id;
    }
}

// NMR software, conformer count, wavelength and MAD checks. The NMR rows use method 4.
TEST_F(MmcifChecks, ExperimentChecks) {
    const char* software = "loop_\n_vorn_nmr_software.classification\n_vorn_nmr_software.name\n";
    // In keep[3], row 1 passes with its comma-separated list, row 2's bad wavelength is reported
    // once while its "?" list is skipped, and row 3 reports both columns, for three findings. In
    // keep[4] the method "mad" in lower case still counts as MAD.
    std::vector<std::string> keep = {
        std::string(software) + "collection X\nrefinement CNS\n",
        std::string(software) + "refinement ?\n'structure solution' X\n",
        "_vorn_nmr_ensemble.entry_id TEST\n_vorn_nmr_ensemble.conformers_submitted_total_number 20\n" +
            std::string(software) + "solution X\n",
        "loop_\n_diffrn_source.diffrn_id\n_diffrn_source.vorn_wavelength\n_diffrn_source.vorn_wavelength_list\n"
        "1 1.5418 '1.0, 0.98'\n2 1.54A ?\n3 1.54A 0.9x\n",
        "_refine.entry_id TEST\n_refine.zeb_method_to_determine_struct mad\n"
        "_diffrn_radiation.diffrn_id 1\n_diffrn_radiation.vorn_diffrn_protocol 'SINGLE WAVELENGTH'\n"
        "_diffrn_source.diffrn_id 1\n_diffrn_source.vorn_wavelength_list 0.979\n",
        "_refine.entry_id TEST\n_refine.zeb_method_to_determine_struct MAD\n"
        "_diffrn_source.diffrn_id 1\n_diffrn_source.vorn_wavelength_list '0.979;0.98'\n",
        "_refine.entry_id TEST\n_refine.zeb_method_to_determine_struct MAD\n"
        "_diffrn_source.diffrn_id 1\n_diffrn_source.vorn_wavelength_list ?\n_diffrn_source.source x\n",
    };
    // These messages end without the extra blank line that other checks write. The protocol is
    // quoted in lower case. "0.979;0.98" counts as two wavelengths and passes, a "?" list reports
    // that no value is given, and SAD is not checked. The missing refinement program is written
    // even with -public.
    Run({
        {"refinement program named", mmcif_checks::CheckNmrExperiment, keep[0].c_str(), "", -1, 0, 0, 4},
        {"refinement program missing", mmcif_checks::CheckNmrExperiment, keep[1].c_str(),
         "WARNING: Please provide the name of the refinement program.\n\n", -1, 0, 0, 4},
        {"no software category", mmcif_checks::CheckNmrExperiment, "_exptl.entry_id TEST\n",
         "WARNING: Please provide the name of the refinement program.\n\n", -1, 0, 1, 4},
        // the entry has no models
        {"conformer count", mmcif_checks::CheckNmrExperiment, keep[2].c_str(),
         "WARNING: The number 20 in _vorn_nmr_ensemble.conformers_submitted_total_number is\n"
         "         different from the number of deposited conformers 0\n",
         -1, 0, 0, 4},
        {"wavelengths", mmcif_checks::CheckWavelengths, keep[3].c_str(),
         "WARNING: wrong value '1.54A' for _diffrn_source.vorn_wavelength.\n"
         "WARNING: wrong value '1.54A' for _diffrn_source.vorn_wavelength.\n"
         "WARNING: wrong value '0.9x' for _diffrn_source.vorn_wavelength_list.\n",
         kCountWavelength, 3},
        {"wavelengths absent", mmcif_checks::CheckWavelengths, "_diffrn.id 1\n", ""},
        {"MAD protocol and one wavelength", mmcif_checks::CheckMadExperiment, keep[4].c_str(),
         "WARNING: _refine.zeb_method_to_determine_struct is MAD but _diffrn_radiation.vorn_diffrn_protocol is "
         "\"single wavelength\"\n"
         "WARNING: _refine.zeb_method_to_determine_struct is MAD but there is only 0.979 in "
         "_diffrn_source.vorn_wavelength_list\n"
         "         Please provide all wavelengths used for the MAD technique.\n",
         kCountMad, 2},
        {"MAD two wavelengths", mmcif_checks::CheckMadExperiment, keep[5].c_str(), ""},
        {"MAD no wavelength", mmcif_checks::CheckMadExperiment, keep[6].c_str(),
         "WARNING: _refine.zeb_method_to_determine_struct is MAD but there is no value in "
         "_diffrn_source.vorn_wavelength_list\n",
         kCountMad, 1},
        {"not MAD", mmcif_checks::CheckMadExperiment, "_refine.entry_id TEST\n_refine.zeb_method_to_determine_struct SAD\n", ""},
    });
}

// Header checks on keywords, title, processing cycles, PDB IDs, dates and the scale matrix.
TEST_F(MmcifChecks, HeaderChecks) {
    std::vector<std::string> keep = {
        "_struct_keywords.entry_id TEST\n_struct_keywords.text 'HYDROLASE'\n_struct.entry_id TEST\n_struct.title 'A title'\n",
        "_struct_keywords.entry_id TEST\n_struct_keywords.text ?\n_struct.entry_id TEST\n_struct.title .\n",
        "loop_\n_zeb_database_proc.cycle_id\n_zeb_database_proc.date_begin_cycle\n_zeb_database_proc.date_end_cycle\n"
        "1 2001-01-05 2001-01-10\n2 2001-02-05 2001-02-01\n3 2001-03-01 2999-01-01\n",
        "loop_\n_zeb_database_proc.cycle_id\n_zeb_database_proc.date_begin_cycle\n_zeb_database_proc.date_end_cycle\n"
        "2 2001-02-01 2001-02-05\n",
        "loop_\n_zeb_database_proc.cycle_id\n_zeb_database_proc.date_begin_cycle\n_zeb_database_proc.date_end_cycle\n"
        "1 2001-02-01 ?\n",
        "_zeb_database_proc.entry_id TEST\n_zeb_database_proc.date_begin_cycle 2001-02-01\n",
        "loop_\n_database_2.database_id\n_database_2.database_code\nEBI X\nPDB 1abc\n"
        "_database.entry_id TEST\n_database.zeb_code_PDB 2XYZ\n"
        "loop_\n_database_PDB_rev.num\n_database_PDB_rev.date_original\n_database_PDB_rev.replaces\n"
        "0 2001-05-01 9ZZZ\n1 ? 1ABC\n2 ? 3XYZ\n"
        "_diffrn_detector.diffrn_id 1\n_diffrn_detector.zeb_collection_date 2001-06-01\n",
        "_atom_sites.entry_id TEST\n_atom_sites.fract_transf_matrix[1][1] 1.0\n_atom_sites.fract_transf_matrix[2][2] 1\n"
        "_atom_sites.fract_transf_matrix[3][3] 1.000001\n_atom_sites.fract_transf_matrix[1][2] 0\n"
        "_atom_sites.fract_transf_matrix[1][3] 0\n_atom_sites.fract_transf_matrix[2][1] 0\n"
        "_atom_sites.fract_transf_matrix[2][3] 0\n_atom_sites.fract_transf_matrix[3][1] 0\n",
    };
    // The processing row with an end in 2999 quotes today's date, so it is taken at run time for
    // the expected text to match on any day.
    const std::string today = today_date();
    // CheckPdbIds runs first, in the same order as the combined run further down, where it leaves
    // c.pdb_id set from database_2.
    auto pdb_ids_then_date = [](mmcif_checks::Context& c) {
        mmcif_checks::CheckPdbIds(c);
        mmcif_checks::CheckCollectionDate(c);
    };
    // Adds the ninth element, [3][2], which keep[7] lacks, so keep[7] stays the incomplete case.
    // The diagonal 1.0, 1 and 1.000001 with 0.00001 off it still reads as an identity matrix.
    std::string full_matrix = keep[7] + "_atom_sites.fract_transf_matrix[3][2] 0.00001\n";
    // Each loop replaces until nothing matches. " 0\n" never matches a pattern again, so each loop
    // ends. " 1.000001\n" is untouched by the " 1.0\n" loop because no new line follows its "1.0".
    // The 0.00001 is left in place, yet the matrix still reads as all zero.
    std::string zero_matrix = full_matrix;
    for (size_t p; (p = zero_matrix.find(" 1.0\n")) != std::string::npos;) zero_matrix.replace(p, 5, " 0\n");
    for (size_t p; (p = zero_matrix.find(" 1\n")) != std::string::npos;) zero_matrix.replace(p, 3, " 0\n");
    for (size_t p; (p = zero_matrix.find(" 1.000001\n")) != std::string::npos;) zero_matrix.replace(p, 10, " 0\n");
    // Pushed before Run takes any c_str, since growing keep may move its strings.
    keep.push_back(full_matrix);
    keep.push_back(zero_matrix);
    // "?" and "." both count as a missing title or keyword. Cycle 1 with a null end also compares
    // an empty end with its begin and is counted once more as a wrong date. In the database_2
    // table only the PDB row gives the ID '1abc'. The rev row that replaces 1ABC is not reported,
    // while 3XYZ is, and so is the original date falling before the collection date.
    Run({
        {"keywords pass", mmcif_checks::CheckKeywords, keep[0].c_str(), ""},
        {"keywords null", mmcif_checks::CheckKeywords, keep[1].c_str(), "TEST: Missing KEYWDS records\n\n", kCountKeywords, 1},
        {"keywords absent", mmcif_checks::CheckKeywords, "_struct.title X\n", "TEST: Missing KEYWDS records\n\n",
         kCountKeywords, 1},
        {"title pass", mmcif_checks::CheckTitle, keep[0].c_str(), ""},
        {"title null", mmcif_checks::CheckTitle, keep[1].c_str(), "TEST: Missing TITLE record\n\n", kCountTitle, 1},
        {"processing dates", mmcif_checks::CheckProcessingRecord, keep[2].c_str(),
         "TEST: _zeb_database_proc.date_end_cycle '2001-02-01' is before _zeb_database_proc.date_begin_cycle "
         "'2001-02-05'.\n"
         "TEST: _zeb_database_proc.date_end_cycle '2999-01-01' is after today '" + today + "'\n",
         kCountWrongDate, 2},
        {"no cycle 1", mmcif_checks::CheckProcessingRecord, keep[3].c_str(),
         "TEST: Missing cycle_id '1' in zeb_database_proc category\n\n", kCountProcessingRecord, 1},
        {"cycle 1 without end", mmcif_checks::CheckProcessingRecord, keep[4].c_str(),
         "TEST: Missing date in zeb_database_proc.date_end_cycle for cycle_id '1'\n\n"
         "TEST: _zeb_database_proc.date_end_cycle '' is before _zeb_database_proc.date_begin_cycle '2001-02-01'.\n",
         kCountProcessingRecord, 1, 0, 2, {{kCountWrongDate, 1}}},
        {"no cycle column", mmcif_checks::CheckProcessingRecord, keep[5].c_str(),
         "TEST: Missing cycle_id in zeb_database_proc category\n\n", kCountProcessingRecord, 1},
        {"no processing record", mmcif_checks::CheckProcessingRecord, "_struct.title X\n",
         "TEST: No zeb_database_proc category\n\n", kCountProcessingRecord, 1},
        {"PDB ids and dates", pdb_ids_then_date, keep[6].c_str(),
         "WARNING: PDB ID '2XYZ' in database category is different '1abc' from database_2 category\n\n"
         "WARNING: PDB ID '3XYZ' in database_PDB_rev category is different '1abc' from database_2 category\n\n"
         "WARNING: _database_PDB_rev.date_original '2001-05-01' is before _diffrn_detector.zeb_collection_date "
         "'2001-06-01'.\n",
         kCountPdbId, 2, 0, 2, {{kCountWrongDate, 1}}},
        {"matrix incomplete", mmcif_checks::CheckScaleMatrix, keep[7].c_str(),
         "ERROR: An incomplete matrix is present in atom_sites category\n\n"},
        {"matrix identity", mmcif_checks::CheckScaleMatrix, keep[8].c_str(),
         "ERROR: An identity matrix is present in atom_sites category\n\n"},
        {"matrix zero", mmcif_checks::CheckScaleMatrix, keep[9].c_str(),
         "ERROR: All values are zero in atom_sites category\n\n"},
        {"matrix absent", mmcif_checks::CheckScaleMatrix, "_atom_sites.entry_id TEST\n", ""},
    });
}

// One entry run through three checks in a row. CheckPdbIds leaves the database_2 code '1abc' in
// c.pdb_id, and the counters add up across the steps.
TEST_F(MmcifChecks, HeaderCountersOfTheProcessingRecordAndIds) {
    auto entry = Entry(
        "loop_\n_zeb_database_proc.cycle_id\n_zeb_database_proc.date_begin_cycle\n_zeb_database_proc.date_end_cycle\n"
        "1 2001-02-01 ?\n"
        "loop_\n_database_2.database_id\n_database_2.database_code\nPDB 1abc\n"
        "_database.entry_id TEST\n_database.zeb_code_PDB 2XYZ\n"
        "loop_\n_database_PDB_rev.num\n_database_PDB_rev.date_original\n_database_PDB_rev.replaces\n"
        "1 2001-05-01 1ABC\n2 ? 3XYZ\n"
        "_diffrn_detector.diffrn_id 1\n_diffrn_detector.zeb_collection_date 2001-06-01\n",
        2);
    std::string pdb_id;
    vt::written_by([&](FILE* out) {
        mmcif_checks::Context c{*entry, out, 0, *entry->cif_file, "TEST", {}, {}};
        mmcif_checks::CheckProcessingRecord(c);
        mmcif_checks::CheckPdbIds(c);
        mmcif_checks::CheckCollectionDate(c);
        pdb_id = c.pdb_id;
    });
    EXPECT_EQ(pdb_id, "1abc");
    EXPECT_EQ(entry->error_counters[kCountProcessingRecord], 1);
    EXPECT_EQ(entry->error_counters[kCountWrongDate], 2);  // begin after an empty end; collection date
    // The 2XYZ in the database category and the 3XYZ in database_PDB_rev.
    EXPECT_EQ(entry->error_counters[kCountPdbId], 2);
}

// Citation fields and hold dates. The keep strings outlive Run for the same c_str reason as above.
TEST_F(MmcifChecks, CitationsAndHoldDates) {
    const char* head =
        "loop_\n_citation.id\n_citation.journal_abbrev\n_citation.journal_id_ISSN\n_citation.page_first\n"
        "_citation.page_last\n_citation.journal_volume\n_citation.vorn_database_id_PubMed\n";
    std::vector<std::string> keep = {
        std::string(head) + "primary 'J. Mol. Biol.' 0022-2836 1 10 12 1234567\n",
        std::string(head) + "primary 'J. Mol. Biol.' ? 1 . 12A ?\n",
        std::string(head) + "primary Unpublished ? ? ? ? ?\n",
        std::string(head) + "primary 'TO BE PUBLISHED' ? ? ? ? ?\n",
        "_zeb_database_status.entry_id TEST\n_zeb_database_status.author_release_status_code HOLD\n"
        "_zeb_database_status.date_hold_coordinates ?\n_zeb_database_status.dep_release_code_struct_fact "
        "'HOLD FOR 1 YEAR'\n",
        "_zeb_database_status.entry_id TEST\n_zeb_database_status.author_release_status_code Hold\n"
        "_zeb_database_status.date_hold_coordinates ?\n",
    };
    // The failing citation writes four warnings, counting three under kCountCitation and the
    // missing PubMed ID under kCountPubMedId. A journal named Unpublished still draws its ISSN and
    // page warnings, but none for PubMed or volume, while TO BE PUBLISHED draws none at all. A
    // hold code spelt "Hold" is not matched as HOLD.
    Run({
        {"citation pass", mmcif_checks::CheckCitations, keep[0].c_str(), ""},
        {"citation fail", mmcif_checks::CheckCitations, keep[1].c_str(),
         "WARNING: No PubMed ID for primary citation\n\n"
         "WARNING: No ISSN for Journal 'J. Mol. Biol.'\n\n"
         "WARNING: Missing last page number for Journal 'J. Mol. Biol.'\n\n"
         "WARNING: Wrong Volume 12A for Journal\n\n",
         kCountCitation, 3, 0, 2, {{kCountPubMedId, 1}}},
        {"unpublished", mmcif_checks::CheckCitations, keep[2].c_str(),
         "WARNING: No ISSN for Journal 'Unpublished'\n\n"
         "WARNING: Missing first page number for Journal 'Unpublished'\n\n"
         "WARNING: Missing last page number for Journal 'Unpublished'\n\n",
         kCountCitation, 3},
        {"to be published", mmcif_checks::CheckCitations, keep[3].c_str(), ""},
        {"citation absent", mmcif_checks::CheckCitations, "_struct.title X\n", ""},
        {"hold dates", mmcif_checks::CheckHoldDates, keep[4].c_str(),
         "WARNING: No _zeb_database_status.date_hold_coordinates value for "
         "_zeb_database_status.author_release_status_code=HOLD\n\n"
         "WARNING: No _zeb_database_status.date_hold_struct_fact value for "
         "_zeb_database_status.dep_release_code_struct_fact=HOLD FOR 1 YEAR\n\n"},
        {"mixed-case hold", mmcif_checks::CheckHoldDates, keep[5].c_str(), ""},
    });
}

// The driver: the first group with -public, both groups in order without
// it, ending with the dictionary compliance copied from "Diagnostics.log".
TEST_F(MmcifChecks, DriverOrderAndPublic) {
    // A high resolution above the low, an R-free of 0.0 below R-work, a lower-case method and a
    // crystal count of 0. Together these trip the order rules, the positive rule and the
    // dictionary.
    const char* cif =
        "_refine.entry_id TEST\n_refine.ls_d_res_high 20.0\n_refine.ls_d_res_low 1.8\n"
        "_refine.ls_R_factor_R_free 0.0\n_refine.ls_R_factor_R_work 0.1\n"
        "_database_2.database_id PDB\n_database_2.database_code 1ABC\n"
        "_exptl.entry_id TEST\n_exptl.method 'x-ray diffraction'\n_exptl.crystals_number 0\n";
    auto entry = Entry(cif, 2);
    // Removed first, so that its absence after the -public run shows that this run did not write
    // it.
    std::filesystem::remove("Diagnostics.log");
    const std::string public_letter = vt::written_by([&](FILE* out) { CheckMmcifContents(*entry, out, 1); });
    EXPECT_NE(public_letter.find("ERROR: Generally"), std::string::npos);  // R-work above R-free
    EXPECT_EQ(public_letter.find("ERROR: _refine.ls_d_res_high"), std::string::npos);  // counted, not written
    EXPECT_NE(public_letter.find("WARNING: Please provide the name of the refinement program."), std::string::npos);
    EXPECT_EQ(public_letter.find("Missing KEYWDS"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("Diagnostics.log"));
    // The two order-rule findings, resolution and R factors, are both counted under -public even
    // though only one is written.
    EXPECT_EQ(entry->error_counters[kCountRefinementValues], 2);
    EXPECT_EQ(entry->error_counters[kCountKeywords], 0);

    // A second, fresh entry, so the full run's counters do not add to those of the -public run.
    auto full = Entry(cif, 2);
    const std::string letter = vt::written_by([&](FILE* out) { CheckMmcifContents(*full, out, 0); });
    const size_t order = letter.find("ERROR: _refine.ls_d_res_high=20.0 > _refine.ls_d_res_low=1.8");
    const size_t required = letter.find("WARNING: Please provide the name of the refinement program.");
    const size_t positive = letter.find("WARNING: _refine.ls_R_factor_R_free is 0.0");
    const size_t keywords = letter.find("TEST: Missing KEYWDS records");
    const size_t title = letter.find("TEST: Missing TITLE record");
    const size_t proc = letter.find("TEST: No zeb_database_proc category");
    // Only this position is asserted, and a later search that finds nothing gives npos, which
    // fails the ordering checks that follow.
    ASSERT_NE(order, std::string::npos) << letter;
    EXPECT_LT(order, required);
    EXPECT_LT(required, positive);
    EXPECT_LT(positive, keywords);
    EXPECT_LT(keywords, title);
    EXPECT_LT(title, proc);
    ASSERT_TRUE(std::filesystem::exists("Diagnostics.log"));
    const std::string log = vt::read_file("Diagnostics.log");
    // The real dictionary: the crystal count has a lower bound; the method
    // is accepted in any case.
    EXPECT_NE(log.find("_exptl.crystals_number 0 is NOT in a range"), std::string::npos) << log;
    EXPECT_EQ(log.find("_exptl.method"), std::string::npos) << log;
    // The letter must end with the whole log text, copied byte for byte.
    ASSERT_GE(letter.size(), log.size());
    EXPECT_EQ(letter.substr(letter.size() - log.size()), log);
    EXPECT_EQ(full->error_counters[kCountDictionaryCompliance], 1);
    EXPECT_EQ(full->error_counters[kCountKeywords], 1);
    EXPECT_EQ(full->error_counters[kCountTitle], 1);
    EXPECT_EQ(full->error_counters[kCountProcessingRecord], 1);
}

// Spaces, commas and semicolons all separate words, so a string of only those holds none. A
// 3000-character word still counts as one.
TEST(MmcifCheckWords, CountWords) {
    EXPECT_EQ(mmcif_checks::count_words(""), 0);
    EXPECT_EQ(mmcif_checks::count_words(" ,; ,"), 0);
    EXPECT_EQ(mmcif_checks::count_words("0.979;0.98"), 2);
    EXPECT_EQ(mmcif_checks::count_words("0.979, 0.98 ,1.0"), 3);
    EXPECT_EQ(mmcif_checks::count_words(std::string(3000, 'x') + " y"), 2);
}

}  // namespace
