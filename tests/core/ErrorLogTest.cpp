/*
 * Tests the error log: opening and closing a log file, writers that put a header with program
 * name, level and time stamp above each "--> " text, verbosity filtering, echo to standard output,
 * printf-style formatting, and a fatal exit that writes an apology and ends the process. The
 * fixture gives each test its own work directory, sets TZ to UTC and swaps the log's clock for
 * fixed_clock, so stamps come from g_now. Tests advance g_now to move stamps and debug timings.
 * Death tests run the fatal paths in a child process with EXPECT_EXIT, then read the file the
 * child wrote.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/ErrorLog.h"
#include "core/TextUtil.h"

namespace {

// With set_error_log_clock(fixed_clock) in effect, the log's stamps follow g_now: adding 61 to
// kMonday turns 09:14:07 into 09:15:08.
time_t g_now = 0;
time_t fixed_clock() {
    return g_now;
}

// Mon Jan  5 09:14:07 2004 UTC: a one-digit day, so ctime has a double blank.
constexpr time_t kMonday = 1073294047;
// The expected stamp has one blank after the month and no trailing newline, unlike raw ctime text.
const std::string kStamp = "Mon Jan 5 09:14:07 2004";

std::string read_file(const std::string& path) { return ReadWholeFile(path); }

// The newline is added whatever the text holds, so a text already ending in a newline is followed
// by an empty line, as in GoldenRun's first entry.
std::string entry(const std::string& header, const std::string& text) {
    return header + "\n--> " + text + "\n";
}

// Each test runs in a fresh directory, in UTC, on a fixed clock, with the
// log's defaults restored.
class ErrorLog : public ::testing::Test {
  protected:
    // TZ is saved before being overridden so TearDown can restore or unset it. Level 2 keeps
    // errors (1) and warnings (2), and echo starts off.
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        if (had_tz_) old_tz_ = tz;
        UseZone("UTC");
        g_now = kMonday;
        set_error_log_clock(fixed_clock);
        set_error_log_level(2);
        set_error_log_echo(0);
    }
    // The log is closed first so no open file outlives this test's directory. tzset follows the TZ
    // change so later time conversions use the restored zone.
    void TearDown() override {
        close_error_log();
        set_error_log_clock(nullptr);
        set_error_log_level(2);
        set_error_log_echo(0);
        if (had_tz_) {
            setenv("TZ", old_tz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    ScopedWorkDir dir_{"errorlog"};
    bool had_tz_ = false;
    std::string old_tz_;
};

// At the default level 2, levels 3 and 4 are dropped, a null text or %s argument is written as
// "(null)", and nothing is written after close_error_log. No open or close notes appear because
// those use the level-3 header seen in HeaderPerLevel.
TEST_F(ErrorLog, GoldenRun) {
    ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    error_log_printf(1, "File %s did not exist.\n", "abc");
    g_now += 61;
    error_log_printf(2, "%s: chain %c has %d residues, %f of them odd\n", "1ABC", 'A', 12, 0.5);
    error_log_printf(3, "a message nobody reads");
    error_log_printf(4, "debug %d", 4);
    error_log_message(2, nullptr);
    const char* volatile none = nullptr;  // hidden from the format checker
    error_log_printf(1, "name %s", none);
    close_error_log();
    error_log_printf(1, "after closing");

    const std::string later = "Mon Jan 5 09:15:08 2004";
    EXPECT_EQ(read_file("validation.err"),
              entry("Error message from validation on " + kStamp, "File abc did not exist.\n") +
                  entry("Warning message from validation on " + later,
                        "1ABC: chain A has 12 residues, 0.500000 of them odd\n") +
                  entry("Warning message from validation on " + later, "(null)") +
                  entry("Error message from validation on " + later, "name (null)"));
}

// Levels 1 to 3 have fixed headers. Level 4 and up show the level in two columns and the seconds
// since opening with two decimals, here 3.00 after g_now += 3. Levels 0 and below write nothing,
// and 11 is above the verbosity of 10.
TEST_F(ErrorLog, HeaderPerLevel) {
    set_error_log_level(10);
    ASSERT_EQ(open_error_log("prog", "levels.err"), 1);
    g_now += 3;
    struct Case {
        int level;
        std::string header;  // empty: no entry
    };
    const std::vector<Case> cases = {
        {1, "Error message from prog on Mon Jan 5 09:14:10 2004"},
        {2, "Warning message from prog on Mon Jan 5 09:14:10 2004"},
        {3, "Message from prog on Mon Jan 5 09:14:10 2004"},
        {4, "Debug[ 4] message from prog on Mon Jan 5 09:14:10 2004 (    3.00 secs)"},
        {10, "Debug[10] message from prog on Mon Jan 5 09:14:10 2004 (    3.00 secs)"},
        {0, ""},
        {11, ""},
        {-1, ""},
    };
    // At verbosity 10, opening writes a level-3 note stamped before g_now moved.
    std::string expected = entry("Message from prog on " + kStamp, "(Re)opening error log ... ");
    for (const Case& c : cases) {
        error_log_printf(c.level, "level %d", c.level);
        if (!c.header.empty()) expected += entry(c.header, "level " + std::to_string(c.level));
    }
    close_error_log();
    // Closing adds a level-3 note stamped at the current g_now.
    expected += entry("Message from prog on Mon Jan 5 09:14:10 2004", "Closing error log...");
    EXPECT_EQ(read_file("levels.err"), expected);
}

TEST_F(ErrorLog, DefaultVerbosityKeepsErrorsAndWarningsOnly) {
    ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    for (int level = -1; level <= 11; ++level) {
        error_log_printf(level, "printf %d", level);
        error_log_message(level, "message");
    }
    close_error_log();
    EXPECT_EQ(read_file("validation.err"),
              entry("Error message from validation on " + kStamp, "printf 1") +
                  entry("Error message from validation on " + kStamp, "message") +
                  entry("Warning message from validation on " + kStamp, "printf 2") +
                  entry("Warning message from validation on " + kStamp, "message"));
}

// Verbosity 0 drops even level-1 errors, yet the file is still created, so reading it gives an
// empty string.
TEST_F(ErrorLog, VerbosityZeroSilences) {
    set_error_log_level(0);
    ASSERT_EQ(open_error_log("p", "quiet.err"), 1);
    error_log_printf(1, "not written");
    error_log_message(1, "not written");
    close_error_log();
    EXPECT_EQ(read_file("quiet.err"), "");
}

// A null program name becomes "Unknown", and a 150-character name is cut to 99 characters. Opening
// b.err also switches the program name used in headers.
TEST_F(ErrorLog, ProgramName) {
    ASSERT_EQ(open_error_log(nullptr, "a.err"), 1);
    error_log_message(1, "x");
    const std::string long_name(150, 'n');
    ASSERT_EQ(open_error_log(long_name.c_str(), "b.err"), 1);
    error_log_message(1, "y");
    close_error_log();
    EXPECT_EQ(read_file("a.err"), entry("Error message from Unknown on " + kStamp, "x"));
    EXPECT_EQ(read_file("b.err"),
              entry("Error message from " + std::string(99, 'n') + " on " + kStamp, "y"));
}

TEST_F(ErrorLog, OpeningAndReopening) {
    // A log that cannot be opened leaves the module closed; messages drop.
    EXPECT_EQ(open_error_log("p", "no/such/dir/x.err"), 0);
    error_log_printf(1, "dropped");
    EXPECT_FALSE(std::filesystem::exists("no/such/dir/x.err"));

    // No file name: nothing open, nothing written.
    EXPECT_EQ(open_error_log("p", nullptr), 1);
    error_log_printf(1, "dropped");

    // Appending: a second run adds to the first.
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(open_error_log("p", "run.err"), 1);
        error_log_printf(1, "run %d", run);
        close_error_log();
    }
    EXPECT_EQ(read_file("run.err"), entry("Error message from p on " + kStamp, "run 1") +
                                        entry("Error message from p on " + kStamp, "run 2"));

    // Opening another file closes the first.
    ASSERT_EQ(open_error_log("p", "first.err"), 1);
    error_log_printf(1, "one");
    ASSERT_EQ(open_error_log("p", "second.err"), 1);
    error_log_printf(1, "two");
    close_error_log();
    EXPECT_EQ(read_file("first.err"), entry("Error message from p on " + kStamp, "one"));
    EXPECT_EQ(read_file("second.err"), entry("Error message from p on " + kStamp, "two"));
}

// Reopening restarts the debug timer: 100 seconds pass before the second open and only 2 after it.
// The entry therefore shows 2.00 secs, while its stamp is kMonday + 102, which is 09:15:49.
TEST_F(ErrorLog, DebugTimingRestartsOnReopen) {
    set_error_log_level(5);
    ASSERT_EQ(open_error_log("p", "t.err"), 1);
    g_now += 100;
    ASSERT_EQ(open_error_log("p", "t2.err"), 1);
    g_now += 2;
    error_log_printf(5, "timed");
    close_error_log();
    EXPECT_NE(read_file("t2.err").find("Debug[ 5] message from p on Mon Jan 5 09:15:49 2004 "
                                       "(    2.00 secs)\n--> timed\n"),
              std::string::npos);
}

// error_log_line writes "--> " and the text with no header, and error_log_printf_bare writes only
// the formatted text. Both add a newline, obey the verbosity and write nothing after closing.
TEST_F(ErrorLog, HeaderlessWriters) {
    ASSERT_EQ(open_error_log("p", "bare.err"), 1);
    error_log_line(1, "line");
    error_log_line(2, nullptr);
    error_log_line(3, "filtered");
    error_log_printf_bare(2, "bare %d", 7);
    error_log_printf_bare(3, "filtered");
    close_error_log();
    error_log_line(1, "closed");
    EXPECT_EQ(read_file("bare.err"), "--> line\n--> (null)\nbare 7\n");
}

// Echo copies an entry's "--> " line to standard output for levels within the verbosity. The
// level-4 entry stays unechoed even at verbosity 5.
TEST_F(ErrorLog, Echo) {
    ASSERT_EQ(open_error_log("p", "echo.err"), 1);
    set_error_log_echo(1);
    ::testing::internal::CaptureStdout();
    error_log_printf(1, "one");
    error_log_printf(2, "two");
    error_log_printf(3, "three");  // above the verbosity
    set_error_log_level(5);
    error_log_printf(3, "three again");
    error_log_printf(4, "debug is never echoed");
    error_log_echo(1, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "--> one\n--> two\n--> three again\n--> (null)\n");
    set_error_log_echo(0);
}

// A conversion the formatter does not know (%y) is copied as it stands without taking an argument,
// so %d still gets 5. A lone % or an unfinished spec at the end is copied too. A * width or
// precision takes an int argument, the l, ll and z modifiers are honoured, and a 250000-character
// argument is written whole.
TEST_F(ErrorLog, FormatExpansion) {
    // Formats held in variables also reach conversions the compiler would
    // reject in a literal.
    const char* unknown = "%y and %d";
    const char* cut = "cut %";
    const char* cut_spec = "cut %-5";
    const std::string huge(250000, 'h');
    ASSERT_EQ(open_error_log("p", "fmt.err"), 1);
    std::string all;  // what the log should hold
    // Each call adds its expected text plus a newline, since the bare writer ends every line.
    auto run = [&](const std::string& expected, auto&&... args) {
        error_log_printf_bare(1, args...);
        all += expected + "\n";
    };
    run("\a\a\aSorry", "%c%c%cSorry", 7, 7, 7);
    run("-42 and 0", "%d and %d", -42, 0);
    run("3.141590", "%f", 3.14159);
    const char* volatile none = nullptr;  // hidden from the format checker
    run("(null)!", "%s!", static_cast<const char*>(none));
    run("100%", "100%%");
    run("%y and 5", unknown, 5);
    run("cut %", cut);
    run("cut %-5", cut_spec);
    run("[   42|ab    |3.14]", "[%5d|%-6s|%.2f]", 42, "ab", 3.14159);
    run("[7   |x]", "[%-*d|%.*s]", 4, 7, 1, "xyz");
    run("-5 -6 7 8 ff 1e+06", "%ld %lld %zu %u %x %g", -5L, -6LL, size_t{7}, 8u, 255, 1e6);
    run(huge + "|", "%s|", huge.c_str());
    close_error_log();

    EXPECT_EQ(read_file("fmt.err"), all);
}

// ---- the fatal-error exit ------------------------------------------------------

std::string apology(const std::string& stamp, const std::string& program = "validation") {
    // The fatal exit writes its apology as three level-1 entries, each repeating the header, so
    // the header is built once and used three times.
    const std::string header = "Error message from " + program + " on " + stamp;
    return entry(header, "\n\n\a\a\aSorry, a program error occurred.\n") +
           entry(header, "  Please take a note of what you were doing,\n") +
           entry(header, "  and contact the ZEB administration. \n\n");
}

using ErrorLogDeathTest = ErrorLog;

// program_error_handler runs in the child process that EXPECT_EXIT starts. The parent then reads
// the file the child appended to in the shared working directory.
TEST_F(ErrorLogDeathTest, DirectCallLogsApologyAndExits1) {
    ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    EXPECT_EXIT(program_error_handler(0), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("validation.err"), apology(kStamp));
}

TEST_F(ErrorLogDeathTest, SignalSafeExitWritesTheSameText) {
    ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    EXPECT_EXIT(fatal_error_exit(SIGSEGV), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("validation.err"), apology(kStamp));
}

// With no log open, the signal-safe exit still ends with code 1.
TEST_F(ErrorLogDeathTest, SignalSafeExitWithoutLogJustExits) {
    EXPECT_EXIT(fatal_error_exit(SIGSEGV), ::testing::ExitedWithCode(1), "");
}

// The signal-safe time stamp is worked out by hand from the UTC offset; it
// must equal the normalised ctime text.
TEST_F(ErrorLogDeathTest, SignalSafeTimeStampMatchesCtime) {
    struct Case {
        const char* zone;
        time_t when;
    };
    const std::vector<Case> cases = {
        {"UTC", kMonday},
        {"UTC", 951868799},                      // leap day, last second
        {"UTC", 946598400},                      // 1999-12-31, a two-digit day
        {"UTC", -31536000},                      // 1969
        {"EST5EDT,M3.2.0,M11.1.0", 1720000000},  // summer time
        {"EST5EDT,M3.2.0,M11.1.0", 1705000000},
        {"JST-9", 1073250000},  // the date moves forward across midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.when));
        UseZone(c.zone);
        g_now = c.when;
        char expected[64];
        ASSERT_NE(ctime_r(&c.when, expected), nullptr);
        // normalize_white_space turns ctime_r's text into the stamp form, with single blanks and
        // no newline. stamp.err is removed next because the log appends, so the file holds only
        // this case's apology.
        normalize_white_space(expected);
        std::filesystem::remove("stamp.err");
        ASSERT_EQ(open_error_log("validation", "stamp.err"), 1);
        EXPECT_EXIT(fatal_error_exit(SIGSEGV), ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(read_file("stamp.err"), apology(expected));
        // The parent's log is closed before the next case reopens it under another zone.
        close_error_log();
    }
}

// The log is opened under winter time, and then the clock moves to a summer date. Both the normal
// entry and the apology must carry the summer stamp, so the fatal exit's offset follows g_now and
// not the offset in force at open.
TEST_F(ErrorLogDeathTest, SignalSafeTimeStampFollowsSummerTime) {
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    g_now = 1705000000;  // January
    ASSERT_EQ(open_error_log("validation", "dst.err"), 1);
    g_now = 1720000000;  // July: one hour more
    error_log_printf(1, "summer");
    char expected[64];
    ASSERT_NE(ctime_r(&g_now, expected), nullptr);
    normalize_white_space(expected);
    EXPECT_EXIT(fatal_error_exit(SIGSEGV), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("dst.err"),
              entry("Error message from validation on " + std::string(expected), "summer") +
                  apology(expected));
}

// The handler is installed inside the child, so the test process keeps its own signal
// dispositions. The file is removed first because each open appends.
TEST_F(ErrorLogDeathTest, InstalledHandlerCatchesSignals) {
    for (int sig : {SIGSEGV, SIGABRT, SIGTRAP}) {
        SCOPED_TRACE(sig);
        std::filesystem::remove("validation.err");
        ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
        EXPECT_EXIT(
            {
                install_program_error_handler(1);
                raise(sig);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(read_file("validation.err"), apology(kStamp));
        close_error_log();
    }
}

// Deep enough to run off the stack; the handler must still get to work.
volatile int g_depth_limit = 1 << 30;
// The volatile frame, written before and read back after the recursive call, keeps each call's
// 4096 bytes on the stack, so the stack overflows long before depth reaches g_depth_limit.
int recurse_forever(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depth_limit) return 0;
    return recurse_forever(depth + 1) + frame[0];
}

// The apology must still be written when the fault comes from an exhausted stack.
TEST_F(ErrorLogDeathTest, StackOverflowReachesTheHandler) {
    ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    EXPECT_EXIT(
        {
            install_program_error_handler(1);
            recurse_forever(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file("validation.err"), apology(kStamp));
}

// install_program_error_handler() should return 0 in builds defining VALIDATION_SANITIZED and 1
// otherwise. Calling it in a child and reporting through the exit code (3 for a match, 4
// otherwise) keeps the handlers out of the test process.
TEST_F(ErrorLogDeathTest, InstallationSkippedUnderSanitizers) {
#if defined(VALIDATION_SANITIZED)
    const int expected = 0;
#else
    const int expected = 1;
#endif
    EXPECT_EXIT(_exit(install_program_error_handler() == expected ? 3 : 4),
                ::testing::ExitedWithCode(3), "");
}

}  // namespace
