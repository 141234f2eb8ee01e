// The dictionary scanner and grammar, observed through the grammar's calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DicTestSupport.h"
#include "cif/DICScanner.h"

namespace {

// Records every grammar call as one short line; statements carry the
// save-frame state seen when they run.
class Recorder : public DICScanner {
public:
    // Grammar calls in the order they arrived, one line per call.
    std::vector<std::string> events;

    // The name and value setters only store what they receive; the statement calls after them read
    // it. Quoted and bare values print inside '', text fields inside <>, and the "." and "?"
    // markers print bare. So ".5" can be told apart from the inapplicable marker.
    void SetItemName(std::string_view n) override { name_ = n; }
    void SetValue(std::string_view v) override { value_ = "'" + std::string(v) + "'"; }
    void SetTextValue(std::string_view t) override { value_ = "<" + std::string(t) + ">"; }
    void SetInapplicable() override { value_ = "."; }
    void SetUnknown() override { value_ = "?"; }
    // Loop resets, loop-count checks and errors are recorded without the frame state.
    void ResetLoop() override { events.push_back("loop_"); }
    void ItemValue() override { Add("item " + name_ + " " + value_); }
    void LoopFirstItem() override { Add("first " + name_); }
    void LoopItem() override { Add("name " + name_); }
    void LoopValue() override { Add("value " + value_); }
    void CheckLoopCount() override { events.push_back("check"); }
    void BeginSaveFrame(std::string_view h) override { Add("save " + std::string(h)); }
    void EndSaveFrame() override { Add("end"); }
    void BeginBlock(std::string_view h) override { Add("data " + std::string(h)); }
    // Line() is read when the error is reported, so the number shows where the scanner stood at
    // that moment.
    void Error(const char* m) override { events.push_back(std::string("error ") + m + " " + std::to_string(Line())); }

private:
    // The tests expect state 0 outside a frame, 1 in a frame whose name has no leading underscore,
    // and 2 in an item frame such as "save__a.b".
    void Add(const std::string& e) { events.push_back(e + " [" + std::to_string(SaveFrameState()) + "]"); }
    std::string name_, value_;
};

struct ScanRun {
    int result;
    std::vector<std::string> events;
    std::vector<std::string> log;
};

// Each run writes its text to a fresh temporary directory. The recorder lives in an inner scope,
// so it is destroyed before the input is closed and the log is read.
ScanRun Parse(const std::string& text) {
    DicTempDir dir;
    DicWriteFile("in.dic", text);
    FILE* f = std::fopen("in.dic", "r");
    ScanRun run{};
    {
        Recorder r;
        // The log is opened before the input is set and the grammar runs. Later tests read the
        // messages from this file.
        r.OpenLog("DICParser.log", nullptr);
        r.SetInput(f);
        run.result = r.RunGrammar();
        run.events = r.events;
    }
    std::fclose(f);
    // An empty vector means the scanner logged nothing.
    run.log = DicReadLines("DICParser.log");
    return run;
}

using Lines = std::vector<std::string>;

// A "save_" with leading blanks still closes the frame. A "check" follows each statement inside
// the frame, and the statement after "end" is back in state 0.
TEST(DicScanner, CategoryFrameTokensAndState) {
    ScanRun r = Parse("data_d\nsave_cat\n_category.id cat\n save_\n_x.y 1\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, (Lines{"data data_d [0]", "save save_cat [1]", "item _category.id 'cat' [1]",
                                "check", "end [0]", "item _x.y '1' [0]"}));
    EXPECT_TRUE(r.log.empty());
}

// "save__" gives state 1 because its name is a lone underscore, while "save___x" gives state 2.
TEST(DicScanner, HeadingWordsInAnyCase) {
    struct Case { const char* heading; int state; };
    for (const Case& c : {Case{"save__a.b", 2}, Case{"SAVE__a.b", 2}, Case{"Save_x", 1},
                          Case{"save__", 1}, Case{"save___x", 2}}) {
        ScanRun r = Parse(std::string(c.heading) + "\n_a.b 1\nsave_\n");
        ASSERT_EQ(r.result, 0) << c.heading;
        ASSERT_GE(r.events.size(), 2u);
        EXPECT_EQ(r.events[0], "save " + std::string(c.heading) + " [" + std::to_string(c.state) + "]");
        EXPECT_EQ(r.events[1], "item _a.b '1' [" + std::to_string(c.state) + "]");
    }
}

// A new heading inside an open frame is logged and dropped. Its statement joins the first frame,
// which stays in state 1.
TEST(DicScanner, SecondHeadingInsideFrameIsDropped) {
    ScanRun r = Parse("save_one\n_a.b 1\nsave__two.x\n_a.c 2\nsave_\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, (Lines{"save save_one [1]", "item _a.b '1' [1]", "check",
                                "item _a.c '2' [1]", "check", "end [0]"}));
    EXPECT_EQ(r.log, (Lines{"Syntax error line 3 with _two.x, end of save expected"}));
}

TEST(DicScanner, BareSaveOutsideFrameIsLoggedAndIgnored) {
    ScanRun r = Parse("_a.b 1\n\nsave_\n_a.c 2\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, (Lines{"item _a.b '1' [0]", "item _a.c '2' [0]"}));
    EXPECT_EQ(r.log, (Lines{"Syntax error line 3 no open save frame "}));
}

TEST(DicScanner, FrameWordsInsideTextFieldAreText) {
    ScanRun r = Parse("_a.b\n;\nsave_x\n save_ data_q loop_ # c 'q' x\n;\n_a.c 1\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, (Lines{"item _a.b <\nsave_x\n save_ data_q loop_ # c 'q' x> [0]",
                                "item _a.c '1' [0]"}));
}

TEST(DicScanner, TextFieldClosingLine) {
    // What is left of the closing line joins the field; nothing of it is lost.
    ScanRun r = Parse("_a.b\n;first\nsecond\n;tail;  \n_a.c\n;\n;\n");
    EXPECT_EQ(r.events, (Lines{"item _a.b <first\nsecond;tail> [0]", "item _a.c <> [0]"}));
}

// Words that only begin with loop_ or stop_ are plain values. A quote closes only when a blank
// follows it: "'a'b'" yields a'b, and the bare word c' keeps its quote. The final lone "stop_"
// produces no event.
TEST(DicScanner, KeywordsValuesAndMarkers) {
    ScanRun r = Parse("data_\nloop_ _a.x _a.y loop_x stop_x . ? .5 ?x _ 'a'b' c' d\nstop_\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, (Lines{"data data_ [0]", "loop_", "first _a.x [0]", "name _a.y [0]",
                                "value 'loop_x' [0]", "value 'stop_x' [0]", "value . [0]",
                                "value ? [0]", "value '.5' [0]", "value '?x' [0]", "value '_' [0]",
                                "value 'a'b' [0]", "value 'c'' [0]", "value 'd' [0]"}));
}

TEST(DicScanner, QuotesAndLineEnds) {
    ScanRun r = Parse("_a.b \"x y\"\n_a.c 'open quote\n_a.d ''\n_a.e v\r\n");
    EXPECT_EQ(r.events, (Lines{"item _a.b 'x y' [0]", "item _a.c ''open' [0]", "error parse error 2"}));
    // 'quote' has no item name: outside a frame the parse ends at once.
    EXPECT_EQ(r.result, 1);
    // A carriage return stays in the value. A quote closed by end of input, with no blank after
    // it, is kept with both quotes.
    r = Parse("_a.d ''\n_a.e v\r\n_a.f 'end'");
    EXPECT_EQ(r.events, (Lines{"item _a.d '' [0]", "item _a.e 'v\r' [0]", "item _a.f ''end'' [0]"}));
}

// Only the frame heading is emitted; the item whose field never closes is lost, and the parse ends
// with result 1.
TEST(DicScanner, UnterminatedTextField) {
    ScanRun r = Parse("save_c\n_a.b\n;\nno end\n;x");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.events, (Lines{"save save_c [1]", "error parse error 5"}));
    EXPECT_EQ(r.log, (Lines{"String is not not finish at line 5"}));
}

// Inside a frame a stray value is reported and the following statements still arrive. Outside a
// frame the same error ends the parse.
TEST(DicScanner, RecoveryInsideFrameOnly) {
    ScanRun r = Parse("save_c\n_a.b 1\nstray\n_a.c 2\n_a.d 3\nsave_\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, (Lines{"save save_c [1]", "item _a.b '1' [1]", "check",
                                "error parse error 3", "item _a.c '2' [1]",
                                "item _a.d '3' [1]", "check", "end [0]"}));
    r = Parse("_a.b 1\nstray\n_a.c 2\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.events, (Lines{"item _a.b '1' [0]", "error parse error 2"}));
}

TEST(DicScanner, BrokenLastStatementKeepsFrameOpenInGrammar) {
    // The frame's end is discarded during recovery; the grammar closes the
    // frame at the next statement and "save_" only.
    ScanRun r = Parse("save_c\n_a.b\nsave_\n_a.c 2\nsave_x\n");
    EXPECT_EQ(r.events, (Lines{"save save_c [1]", "error parse error 3", "item _a.c '2' [0]"}));
    // The grammar reports failure even though statements were delivered after the error.
    EXPECT_EQ(r.result, 1);
}

// Statements may come before any data_ heading, and loop names and values carry the item frame's
// state.
TEST(DicScanner, StatementsBeforeFirstBlockAndLoopValueState) {
    ScanRun r = Parse("save__a.b\nloop_ _x.p _x.q 1 2 3\nsave_\ndata_b\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.events, (Lines{"save save__a.b [2]", "loop_", "first _x.p [2]", "name _x.q [2]",
                                "value '1' [2]", "value '2' [2]", "value '3' [2]", "check",
                                "end [0]", "data data_b [0]"}));
}

TEST(DicScanner, LineCountsThroughQuotesAndFields) {
    ScanRun r = Parse("_a.b 'x'\n\n_a.c\n;\n1\n2\n;\nsave_\n");
    EXPECT_EQ(r.log, (Lines{"Syntax error line 8 no open save frame "}));
}

// Bytes above 127 pass into the value unchanged.
TEST(DicScanner, EightBitBytesAreOrdinary) {
    ScanRun r = Parse("_a.b \xc3\xa9t\xc3\xa9\n");
    EXPECT_EQ(r.events, (Lines{"item _a.b '\xc3\xa9t\xc3\xa9' [0]"}));
}

}  // namespace
