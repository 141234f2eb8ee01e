// Token rules and grammar flow of the CIF reader, seen through the grammar
// hooks of CifScanner.
#include "cif/CifScanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CifTestSupport.h"

namespace {

// Records every hook as a short word; values in brackets.
class TraceScanner : public CifScanner {
public:
    // Writes the text to in.cif in the current directory, which each test sets up with
    // ScopedTempDir. The file is opened in binary mode, so carriage returns and zero bytes reach
    // the scanner unchanged. The log is opened before RunGrammar, and the grammar's result is
    // returned: 0 for a clean text and 1 after an error in these tests.
    int Run(const std::string& text) {
        WriteTextFile("in.cif", text);
        FILE* f = std::fopen("in.cif", "rb");
        // CifParser.log receives messages such as the unclosed text field one.
        // LogIsTruncatedPerParse shows that each run starts it empty.
        OpenLog("CifParser.log", nullptr);
        int rc = RunGrammar(f);
        std::fclose(f);
        return rc;
    }
    // Hook words in call order, joined by single blanks; it stays empty when no hook fires, as
    // with empty input.
    std::string trace;

    void SetItemName(const char* t, int n) override { Add("N", std::string(t, n)); }
    void AddItemValue() override { Add("item"); }
    void ResetLoop() override { Add("loop"); }
    void BeginLoop() override { Add("first"); }
    void AddLoopItem() override { Add("next"); }
    void AddLoopValue() override { Add("lv"); }
    // Records the line the scanner has reached when an item or loop ends, which can lie past its
    // last value. For "loop_ _a.b 1 2\n\n\n_c.d 3\n" this is end@4, the line of the next name.
    void CheckLoopCount() override { Add("end@" + std::to_string(Line())); }
    void SetValue(const char* t, int n) override { Add("V", std::string(t, n)); }
    void SetTextValue(const char* t, int n) override { Add("T", std::string(t, n)); }
    void SetInapplicable() override { Add("."); }
    void SetUnknown() override { Add("?"); }
    void BeginBlock(const char* t, int n) override { Add("B", std::string(t, n)); }
    // Appends the current line to the message, e.g. "parse error@1".
    void Error(const char* m) override { Add("E", std::string(m) + "@" + std::to_string(Line())); }

private:
    // Puts no blank before the first word, so a trace never starts or ends with a blank.
    void Add(const std::string& word) { trace += (trace.empty() ? "" : " ") + word; }
    // The caller builds the value with an explicit length, so carriage returns and zero bytes stay
    // in the bracketed text.
    void Add(const std::string& word, const std::string& value) { Add(word + "[" + value + "]"); }
};

// Title for SCOPED_TRACE, the input text, the expected RunGrammar result and the expected hook
// trace.
struct TokenCase {
    const char* title;
    std::string input;
    int result;
    const char* trace;
};

// The rules shown: keywords match in any case, and a bare "stop_" is skipped. A quote closes only
// before white space, so "'it''s' " yields it''s, while a quote at the very end of input is kept
// as part of the value. A ";" opens a text field only at the start of a line, and the field's
// final newline is dropped. For "_a.b 1 2\n_c.d 3\n" the stray value gives an error, yet parsing
// goes on and the result is 0.
const std::vector<TokenCase> kTokenCases = {
    {"single item", "_a.b 1\n", 0, "N[_a.b] V[1] item end@1"},
    {"keywords in any case", "DATA_x\nLOOP_ _a.b 1\nData_Block1\n", 0,
     "B[DATA_x] loop N[_a.b] first V[1] lv end@3 B[Data_Block1]"},
    {"bare data_", "data_\n", 0, "B[data_]"},
    {"loop_x is a value", "_a.b loop_x\n", 0, "N[_a.b] V[loop_x] item end@1"},
    {"stop_ is skipped, stop_x is a value", "_a.b stop_ stop_x\n", 0,
     "N[_a.b] V[stop_x] item end@1"},
    {"dots, question marks and a lone underscore",
     "loop_ _a.b . ? .5 ?x _\n", 0, "loop N[_a.b] first . lv ? lv V[.5] lv V[?x] lv V[_] lv end@2"},
    {"semicolon inside a line is a value", "loop_ _a.b abc ; def\n", 0,
     "loop N[_a.b] first V[abc] lv V[;] lv V[def] lv end@2"},
    {"carriage return belongs to the value", "_a.b x\r\n_a.c y\r\n", 0,
     "N[_a.b] V[x\r] item end@1 N[_a.c] V[y\r] item end@2"},
    {"quoted values on one line", "loop_ _a.b 'a b' 'c d'\n", 0,
     "loop N[_a.b] first V[a b] lv V[c d] lv end@2"},
    {"inner quote not followed by white space", "_a.b 'it''s' \n", 0,
     "N[_a.b] V[it''s] item end@1"},
    {"double quotes", "_a.b \"x 'y\"\t\n", 0, "N[_a.b] V[x 'y] item end@1"},
    {"quote mix", "_a.b \"a\"b\" \n", 0, "N[_a.b] V[a\"b] item end@1"},
    {"empty quotes", "_a.b '' \n", 0, "N[_a.b] V[] item end@1"},
    {"quoted value at the very end keeps its quotes", "_a.b 'x'", 0, "N[_a.b] V['x'] item end@1"},
    {"unclosed quote runs to white space", "_a.b 'x y\n", 1, "N[_a.b] V['x] item end@1 E[parse error@1]"},
    {"comment", "# one\n_a.b 1 # two\n#three", 0, "N[_a.b] V[1] item end@2"},
    {"hash inside a value", "_a.b x#y\n", 0, "N[_a.b] V[x#y] item end@1"},
    {"text field", "_a.b\n;\nfirst line\nsecond line\n;\n", 0,
     "N[_a.b] T[\nfirst line\nsecond line] item end@6"},
    {"text field keeps the opening line's rest", "_a.b\n;abc\ndef\n;\n", 0,
     "N[_a.b] T[abc\ndef] item end@5"},
    {"text field keeps comments, quotes and keywords",
     "_a.b\n;\n# c 'q' r\ndata_x loop_ _x.y . ?\n  \"z\"\t\n;\n", 0,
     "N[_a.b] T[\n# c 'q' r\ndata_x loop_ _x.y . ?\n  \"z\"\t] item end@7"},
    {"closing line with trailing text", "_a.b\n;\nx\n;abc\n", 0, "N[_a.b] T[\nx;abc] item end@5"},
    {"closing line with blanks", "_a.b\n;\nx\n;  \t\n_c.d 1\n", 0,
     "N[_a.b] T[\nx] item end@5 N[_c.d] V[1] item end@5"},
    {"empty text field", "_a.b\n;\n;\n", 0, "N[_a.b] T[] item end@4"},
    {"loop with text fields", "loop_\n_a.b\n_a.c\n;\nx\n;\n2\n", 0,
     "loop N[_a.b] first N[_a.c] next T[\nx] lv V[2] lv end@8"},
    {"line count at a loop's end", "loop_ _a.b 1 2\n\n\n_c.d 3\n", 0,
     "loop N[_a.b] first V[1] lv V[2] lv end@4 N[_c.d] V[3] item end@4"},
    {"bytes above 127 are ordinary", "_a.b caf\xc3\xa9 \xff\xfe\n", 1,
     "N[_a.b] V[caf\xc3\xa9] item end@1 E[parse error@1]"},
    {"value without a name", "_a.b 1 2\n_c.d 3\n", 0,
     "N[_a.b] V[1] item end@1 E[parse error@1] N[_c.d] V[3] item"},
    {"names of another category continue the loop header",
     "loop_ _a.b\n_c.d 1\n", 0, "loop N[_a.b] first N[_c.d] next V[1] lv end@3"},
    {"loop without values", "loop_ _a.b\n", 1, "loop N[_a.b] first E[parse error@2]"},
    {"empty input", "", 0, ""},
};

// A fresh scanner for each case, all in one directory; in.cif and the log are overwritten on each
// run.
TEST(CifScannerTokens, Table) {
    ScopedTempDir dir;
    for (const auto& c : kTokenCases) {
        SCOPED_TRACE(c.title);
        TraceScanner s;
        EXPECT_EQ(s.Run(c.input), c.result);
        EXPECT_EQ(s.trace, c.trace);
    }
}

// Like TokenCase, plus the exact log contents expected after the run.
struct UnclosedCase {
    const char* title;
    std::string input;
    const char* trace;
    const char* log;
};

// An unclosed text field makes RunGrammar return 1 and reports the line where input ran out. A
// closing ";" with no newline after it does not close the field. Inside a loop the loop is ended
// first (end@3), then the error follows.
TEST(CifScannerTokens, UnclosedTextFields) {
    const UnclosedCase cases[] = {
        {"no closing line", "data_a\n_a.b\n;\nabc", "B[data_a] N[_a.b] E[parse error@4]",
         "String is not not finish at line 4\n"},
        {"closing semicolon without newline", "data_a\n_a.b\n;\nabc\n;",
         "B[data_a] N[_a.b] E[parse error@5]", "String is not not finish at line 5\n"},
        {"field opened in a loop", "loop_ _a.b 1\n;\n", "loop N[_a.b] first V[1] lv end@3 E[parse error@3]",
         "String is not not finish at line 3\n"},
    };
    ScopedTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TraceScanner s;
        EXPECT_EQ(s.Run(c.input), 1);
        EXPECT_EQ(s.trace, c.trace);
        // Compared whole, so the log must hold exactly one message line.
        EXPECT_EQ(ReadTextFile("CifParser.log"), c.log);
    }
}

// Text written to the log beforehand is gone after a clean parse, which writes nothing to it.
TEST(CifScannerTokens, LogIsTruncatedPerParse) {
    ScopedTempDir dir;
    WriteTextFile("CifParser.log", "old content\n");
    TraceScanner s;
    EXPECT_EQ(s.Run("_a.b 1\n"), 0);
    EXPECT_EQ(ReadTextFile("CifParser.log"), "");
}

TEST(CifScannerTokens, LongTokensGrowTheBuffer) {
    ScopedTempDir dir;
    const std::string big(300000, 'x');
    const std::string field(200000, 'y');
    TraceScanner s;
    EXPECT_EQ(s.Run("_a.b " + big + "\n_a.c\n;\n" + field + "\n;\n"), 0);
    EXPECT_EQ(s.trace, "N[_a.b] V[" + big + "] item end@1 N[_a.c] T[\n" + field + "] item end@6");
}

// stdout is flushed first, so output buffered earlier is not captured. Control bytes and bytes
// above 127 must not make the scanner print anything.
TEST(CifScannerTokens, NothingReachesStandardOutput) {
    ScopedTempDir dir;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    TraceScanner s;
    const char kInput[] = "_a.b \x01\x7f\x80\xff\n;x\n;\n";
    s.Run(std::string(kInput, sizeof kInput - 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The explicit length 9 keeps the embedded zero byte. The expected trace is built with length 25
// for the same reason.
TEST(CifScannerTokens, ZeroByteIsAnOrdinaryCharacter) {
    ScopedTempDir dir;
    TraceScanner s;
    EXPECT_EQ(s.Run(std::string("_a.b x\0y\n", 9)), 0);
    EXPECT_EQ(s.trace, std::string("N[_a.b] V[x\0y] item end@1", 25));
}

TEST(CifScannerTokens, ParsesAreIndependent) {
    // An abandoned parse with an open text field leaves nothing behind.
    ScopedTempDir dir;
    {
        TraceScanner s;
        EXPECT_EQ(s.Run("_a.b\n;\nopen"), 1);
    }
    TraceScanner s;
    EXPECT_EQ(s.Run(";x\n_a.b 1\n"), 1);
    EXPECT_EQ(s.trace, "E[parse error@3]");
    TraceScanner t;
    // A third scanner parses cleanly after the two failures.
    EXPECT_EQ(t.Run("_a.b 1\n"), 0);
    EXPECT_EQ(t.trace, "N[_a.b] V[1] item end@1");
}

}  // namespace
