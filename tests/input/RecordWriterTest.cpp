// Stored records written back in fixed columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

using input_test::TempDir;

// Each test gets a fresh entry named TEST, whose name appears in logged messages, and a temporary
// folder for written files.
class RecordWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        input_test::load_library();
        entry_ = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
        entry_->SetName("TEST");
    }

    // Appends one record of the named kind and sets each listed field by its number; the record is
    // returned so a test can read its fields back.
    TextRecord* Add(const char* record_name, std::vector<std::pair<int, std::string>> fields) {
        const int t = get_token_index(record_name);
        TextRecord* record = entry_->Records(t)->Append(record_tokens[t]);
        for (const auto& [f, text] : fields) record_set_field(record, text.c_str(), f);
        return record;
    }

    // The lines WriteRecords writes for a kind, and what it returned.
    std::vector<std::string> Write(const char* record_name, int layout, int* remarks, int mark = 0,
                                   int* status = nullptr) {
        // Every call writes the same file, opened with "w", so only the lines of the latest write
        // are returned.
        const std::string path = dir_.file("out");
        FILE* out = std::fopen(path.c_str(), "w");
        // The remark counter is passed through, so a test sees how the write changed it.
        const int result = entry_->WriteRecords(out, get_token_index(record_name), layout, remarks, mark);
        std::fclose(out);
        if (status != nullptr) *status = result;
        return input_test::split_lines(input_test::read_file(path));
    }

    TempDir dir_;
    std::unique_ptr<ValidationEntry> entry_;
};

// The text is longer than one line. The first line is filled to exactly 80 columns: 10 for the
// name and 70 of text ending at "ASSEMBLY,". The rest goes on a line numbered 2, whose text starts
// after column 11 and is padded with 47 blanks to 80.
TEST_F(RecordWriter, ContinuedTextRunsOverNumberedLines) {
    Add("KEYWDS", {{2, "CAPSID, CORE PROTEIN, HIV, C-TERMINAL DOMAIN, VIRAL PROTEIN, ASSEMBLY, MATURATION, "
                       "RETROVIRUS"}});
    int remarks = 0;
    const auto lines = Write("KEYWDS", 2, &remarks);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "KEYWDS    CAPSID, CORE PROTEIN, HIV, C-TERMINAL DOMAIN, VIRAL PROTEIN, ASSEMBLY,");
    EXPECT_EQ(lines[1], "KEYWDS   2 MATURATION, RETROVIRUS" + std::string(47, ' '));
    // Writing lines of other kinds leaves the remark counter at zero.
    EXPECT_EQ(remarks, 0);
}

// Written text read back: every word once, in order, whatever the length,
// and no line without text. KEYWDS runs of blanks are written as one, so the
// text written is shorter than the text stored.
TEST_F(RecordWriter, ContinuedTextComesBackWholeAndNothingMore) {
    // Each case is one stored text of the given word count, with the gap placed between its words.
    struct Case {
        const char* record;
        int field;
        int words;
        const char* gap;
    };
    // Gaps of three and two blanks test the squeezing of blank runs, and 12000 TITLE words test a
    // very long continuation.
    const Case cases[] = {{"KEYWDS", 2, 40, "   "}, {"TITLE", 2, 12000, " "}, {"KEYWDS", 2, 3000, "  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " of " + std::to_string(c.words) + " words");
        // A fresh entry for each case keeps the records of earlier cases out of the write.
        entry_ = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
        std::string text;
        for (int w = 0; w < c.words; ++w) text += "WORD" + std::to_string(w) + (w + 1 < c.words ? c.gap : "");
        Add(c.record, {{c.field, text}});
        int remarks = 0;
        const auto lines = Write(c.record, 2, &remarks);
        std::string words;
        for (const std::string& line : lines) {
            // Each line, first or continued, is padded to exactly 80 characters.
            ASSERT_EQ(line.size(), 80u) << line;
            // The first ten columns hold the name and the continuation number, and the text comes
            // after them.
            const std::string content = line.substr(10);
            ASSERT_NE(content.find_first_not_of(' '), std::string::npos) << "a line without text";
            // A blank before each line's text keeps the last word of one line from running into
            // the first word of the next.
            words += " " + content;
        }
        std::istringstream in(words);
        int w = 0;
        // Word n must be WORDn, so any lost, repeated or reordered word fails here.
        for (std::string word; in >> word; ++w) ASSERT_EQ(word, "WORD" + std::to_string(w));
        EXPECT_EQ(w, c.words);
    }
}

// Five REMARK records under numbers 2, 3 and 465 are written as eight lines, because each number's
// group starts with a line that holds only the number.
TEST_F(RecordWriter, RemarksGetTheirEmptyFirstLines) {
    Add("REMARK", {{1, "2"}, {2, "RESOLUTION. 2.00 ANGSTROMS."}});
    Add("REMARK", {{1, "2"}, {2, "SECOND LINE"}});
    Add("REMARK", {{1, "3"}, {2, "REFINEMENT."}});
    Add("REMARK", {{1, "465"}, {2, "  M RES C SSSEQI"}});
    Add("REMARK", {{1, "465"}, {2, "    Met A     1"}});
    int remarks = 0;
    const auto lines = Write("REMARK", 2, &remarks);
    const std::vector<std::string> expected = {
        "REMARK   2", "REMARK   2 RESOLUTION. 2.00 ANGSTROMS.", "REMARK   2 SECOND LINE", "REMARK   3",
        "REMARK   3 REFINEMENT.", "REMARK 465", "REMARK 465   M RES C SSSEQI", "REMARK 465     Met A     1",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 80u) << i;
        // Leading blanks of the stored text are kept, as the REMARK 465 lines show.
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << i;
        // Only blanks may follow the expected text.
        EXPECT_EQ(lines[i].find_last_not_of(' ') + 1, expected[i].size()) << i;
    }
    // The counter counts all eight written lines, the number-only first lines among them.
    EXPECT_EQ(remarks, 8);
}

// A mark of 1 puts an asterisk in front of the line, and text fields come out in upper case, the
// code 1a8o included.
TEST_F(RecordWriter, CaseMarksAndLayouts) {
    TextRecord* header = Add("HEADER", {{1, "Viral protein"}, {2, "27-MAR-98"}, {3, "1a8o"}});
    int remarks = 0;
    auto lines = Write("HEADER", 2, &remarks, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "*HEADER    VIRAL PROTEIN                           27-MAR-98   1A8O              ");
    // Upper case goes into the line only; the stored text is kept.
    EXPECT_STREQ(record_get_field(header, 1), "Viral protein");

    // ZEB-only kinds and fields are left out of the PDB layout.
    Add("LINK", {{1, "C"}, {3, "MSE"}, {4, "A"}, {5, "151"}, {7, "N"}, {9, "ASP"}, {10, "A"}, {11, "152"},
                 {13, "1555"}, {14, "1555"}, {15, "1.33"}, {16, "covale"}});
    // Layout 2 is the PDB form, in which field 16 is not written.
    lines = Write("LINK", 2, &remarks);
    EXPECT_EQ(lines[0], "LINK         C   MSE A 151                 N   ASP A 152     1555   1555  1.33  ");
    // Layout 1 adds field 16 after column 80 in upper case, behind one blank.
    lines = Write("LINK", 1, &remarks);
    EXPECT_EQ(lines[0].substr(80, 7), " COVALE");
    Add("ZEBFIL", {{1, "ZEB000001"}});
    // ZEBFIL records are written only in layout 1.
    EXPECT_TRUE(Write("ZEBFIL", 2, &remarks).empty());
    EXPECT_EQ(Write("ZEBFIL", 1, &remarks).size(), 1u);
}

// Field 2 holds a letter O in place of a zero. It is left blank in the line and logged, while the
// angles of 90 are written as 90.00.
TEST_F(RecordWriter, NumbersThatAreNotNumbersAndFailedWrites) {
    Add("CRYST1", {{1, "27.330"}, {2, "42.O10"}, {3, "48.650"}, {4, "90"}, {5, "90"}, {6, "90"}, {7, "P 21 21 21"},
                   {8, "4"}});
    TempDir log;
    // Messages go to a log file in a folder of its own, so the test can read them back.
    open_error_log("test", log.file("err").c_str());
    int remarks = 0;
    const auto lines = Write("CRYST1", 2, &remarks);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CRYST1   27.330            48.650  90.00  90.00  90.00 P 21 21 21    4          ");

    // A stream that cannot take the lines is reported, not passed over.
    FILE* full = std::fopen("/dev/full", "w");
    // Writing to /dev/full fails; where the device does not exist, this part is skipped.
    if (full != nullptr) {
        // The failed write returns -1.
        EXPECT_EQ(entry_->WriteRecords(full, kind_CRYST1 - 1, 2, &remarks, 0), -1);
        std::fclose(full);
    }
    close_error_log();
    const std::string text = input_test::read_file(log.file("err"));
    // The log names the kind, the field number and the value that did not parse.
    EXPECT_NE(text.find("Token CRYST1 Field 2 suppose to be float, but got 42.O10"), std::string::npos) << text;
    if (full != nullptr) {
        // The failure message starts with the entry's name.
        EXPECT_NE(text.find("TEST: writing CRYST1 records failed"), std::string::npos) << text;
    }
}

}  // namespace
