// Lines joined into records and SEQRES records turned into sequences.
#include <gtest/gtest.h>

#include <string>

#include "InputTestSupport.h"
#include "input/FixedColumn.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

using input_test::read_structure_text;

class RecordReading : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }
};

// Five lines give four chains: A runs over serial numbers 1 and 2, B holds names that are not
// residues, C holds one-letter nucleotides, and D holds only water.
TEST_F(RecordReading, SequencesFromSeqresRecords) {
    const std::string text =
        "SEQRES   1 A    5  ALA GLY SER                                                  \n"
        "SEQRES   2 A    5  ... TRP                                                      \n"
        "SEQRES   1 B    2  XYZ QQQ                                                      \n"
        "SEQRES   1 C    3    A   C   G                                                  \n"
        "SEQRES   1 D    2  HOH HOH                                                      \n";
    auto read = read_structure_text(text);
    Structure& s = *read.entry;
    // The two lines of chain A become one sequence, so five lines give four sequences.
    ASSERT_EQ(s.seqres.size(), 4u);
    EXPECT_EQ(s.seqres[0]->chain_id, "A");
    // The "..." filler on A's second line is not kept as an element: three names plus TRP give
    // four.
    EXPECT_EQ(s.seqres[0]->elements, (std::vector<std::string>{"ALA", "GLY", "SER", "TRP"}));
    EXPECT_EQ(s.seqres[0]->type, kind_ATOMP);
    EXPECT_EQ(s.seqres[1]->type, kind_HETAIN);  // names the dictionary does not know
    // The one-letter names A, C and G give the nucleic kind.
    EXPECT_EQ(s.seqres[2]->type, kind_ATOMN);
    EXPECT_EQ(s.seqres[3]->type, kind_ATOMN);  // nothing counted
    // Collected once: a second call changes nothing.
    s.CollectSeqres();
    EXPECT_EQ(s.seqres.size(), 4u);
    // Without models the sequence records stay as read.
    s.WriteSeqresRecords(1);
    // The kind constant less one is used as the record index; a count of five means each input
    // line is still its own SEQRES record.
    EXPECT_EQ(s.CountRecords(kind_SEQRES - 1), 5);
}

// Three ways of continuing are covered: TITLE and HETNAM lines with a continuation number join
// into one record, a line ending in a hyphen joins the next without a blank, and a REVDAT
// continuation joins the record of its revision number.
TEST_F(RecordReading, ContinuationRulesOfTheTemplates) {
    const std::string text =
        "TITLE     THE FIRST PART OF A TITLE THAT IS CONTINUED ON THE NEXT LINE WITH A   \n"
        "TITLE    2 HYPHEN-                                                              \n"
        "TITLE    3 ATED WORD                                                            \n"
        "HETNAM     NAG 2-ACETAMIDO-2-DEOXY-BETA-                                        \n"
        "HETNAM   2 NAG  D-GLUCOPYRANOSE                                                 \n"
        "HETNAM      ZN ZINC ION                                                         \n"
        "REVDAT   2   28-OCT-98 1A8O    1       REMARK                                   \n"
        "REVDAT   1   14-OCT-98 1A8O    0                                                \n"
        "REVDAT   1 2             1A8O    0       JRNL                                   \n"
        "REMARK   2                                                                      \n"
        "REMARK   2 RESOLUTION. 2.00 ANGSTROMS.                                          \n"
        "LINK         C   MSE A 151                 N   ASP A 152     1555   1555  1.33  \n"
        "LINK         N   MSE A 185                 C   TRP A 184     1555   1555  1.33  \n";
    auto read = read_structure_text(text);
    Structure& s = *read.entry;
    ASSERT_EQ(s.CountRecords(get_token_index("TITLE")), 1);
    // Field 2 of TITLE holds the joined text, with a blank at ordinary line ends and none after
    // "HYPHEN-".
    EXPECT_EQ(input_test::record_text(s, "TITLE", 0, 2),
              "THE FIRST PART OF A TITLE THAT IS CONTINUED ON THE NEXT LINE WITH A HYPHEN-ATED WORD");
    ASSERT_EQ(s.CountRecords(kind_HETNAM - 1), 2);
    // NAG's two lines join as "BETA-" plus "D-GLUCOPYRANOSE", and the leading blank of the second
    // line is dropped; the ZN line starts a second record, whose field 2 holds the het code.
    EXPECT_EQ(input_test::record_text(s, "HETNAM", 0, 3), "2-ACETAMIDO-2-DEOXY-BETA-D-GLUCOPYRANOSE");
    EXPECT_EQ(input_test::record_text(s, "HETNAM", 1, 2), "ZN");
    ASSERT_EQ(s.CountRecords(get_token_index("REVDAT")), 2);
    // The line numbered "1 2" continues revision 1, which is the second record in file order, so
    // that record's field 6 gets JRNL.
    EXPECT_EQ(input_test::record_text(s, "REVDAT", 1, 6), "JRNL");
    // REMARK lines are not joined: each of the two REMARK 2 lines, the blank one included, stays a
    // record.
    EXPECT_EQ(s.CountRecords(kind_REMARK - 1), 2);
    EXPECT_EQ(s.CountRecords(kind_LINK - 1), 2);
    // LINK fields are taken by column: field 3 is the first residue name and field 13 a symmetry
    // code.
    EXPECT_EQ(input_test::record_text(s, "LINK", 1, 3), "MSE");
    EXPECT_EQ(input_test::record_text(s, "LINK", 1, 13), "1555");
}

}  // namespace
