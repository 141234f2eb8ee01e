// The command line: option reading, and the usage and failure table of the
// program run as a separate process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidationTestSupport.h"
#include "validation/RunOptions.h"

namespace {

using vt::fs::path;

// Exact usage text printed for any command line the program cannot use; the failure table compares
// output to it byte for byte.
const std::string kUsage =
    "Usage: validation -f file_name -o num -public -exchange\n"
    "[-o  option:\n"
    "    num = 0, PDB format file\n"
    "    num = 1, ZEB format file\n"
    "    num = 2, mmCIF format file\n"
    "    Default: num = 0\n"
    "]\n";

struct Parsed {
    int status;
    RunOptions options;
};

// argv[0] is prepended, and data_root is preset to a marker so a test can see whether parsing
// touched it; without -path it must still read "/root-before".
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "validation");
    Parsed p;
    p.options.data_root = "/root-before";
    p.status = parse_command_line(static_cast<int>(args.size()), args.data(), p.options);
    return p;
}

TEST(ParseCommandLine, OptionsAndTheirValues) {
    // These option names are accepted in other cases (-O, -S, -L, -Exchange, -PUBLIC, -FileName)
    // while their values keep theirs, as "OUT" shows; "-O 2" selects mmCIF.
    Parsed p = parse({"-f", "in.pdb", "-O", "2", "-S", "-L", "-Exchange", "-PUBLIC", "-FileName", "OUT",
                      "-path", "/data", "-zota"});
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.options.input, "in.pdb");
    EXPECT_EQ(p.options.format, kFormatCif);
    EXPECT_TRUE(p.options.separate_files);
    EXPECT_TRUE(p.options.letter_only);
    EXPECT_TRUE(p.options.exchange);
    EXPECT_TRUE(p.options.is_public);
    EXPECT_EQ(p.options.base_name, "OUT");
    EXPECT_EQ(p.options.data_root, "/data");
    EXPECT_EQ(p.options.letter_kind, kLetterZota);

    Parsed defaults = parse({"-f", "x"});
    EXPECT_EQ(defaults.options.format, kFormatPdb);
    EXPECT_EQ(defaults.options.letter_kind, kLetterDefault);
    EXPECT_EQ(defaults.options.data_root, "/root-before");
    EXPECT_FALSE(defaults.options.letter_only || defaults.options.separate_files);
}

TEST(ParseCommandLine, LaterOptionsWinAndValuesAreTakenWhateverTheyLookLike) {
    // -p and -zota both set letter_kind and the last one given wins: "-p -zota" ends as Zota,
    // "-zota -P" as Kemt.
    EXPECT_EQ(parse({"-f", "x", "-p", "-zota"}).options.letter_kind, kLetterZota);
    EXPECT_EQ(parse({"-f", "x", "-zota", "-P"}).options.letter_kind, kLetterKemt);
    EXPECT_EQ(parse({"-f", "a", "-f", "b"}).options.input, "b");
    // The word after -f is taken as the file name even when it looks like an option, so "-l" here
    // names the input and leaves letter_only off.
    EXPECT_EQ(parse({"-f", "-l"}).options.input, "-l");
    EXPECT_FALSE(parse({"-f", "-l"}).options.letter_only);
    // -f and -list can be given together, and -LIST is recognized in upper case.
    Parsed both = parse({"-f", "a", "-LIST", "names"});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.options.list, "names");
}

// Text that is no number is unknown, never the number its leading digits
// make ("2x" once ran as mmCIF, "abc" as PDB).
TEST(ParseCommandLine, FormatIsAWholeNumberFrom0To3) {
    // A value counts only when the whole text is a decimal number from 0 to 3, with an optional
    // sign; spaces, trailing text, hex, decimals and overflowing digits are unknown, including
    // 4294967298, which is 2^32 + 2 and so 2 if it wrapped in 32 bits.
    constexpr int kUnknown = kUnknownFormat;
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},          {"1", 1},           {"2", 2},         {"3", 3},         {"+1", 1},
        {"02", 2},         {"-0", 0},          {"4", kUnknown},  {"-1", kUnknown}, {"3x", kUnknown},
        {"2x", kUnknown},  {"x", kUnknown},    {"abc", kUnknown}, {"", kUnknown},  {" 2", kUnknown},
        {"2 ", kUnknown},  {"+", kUnknown},    {"0x2", kUnknown}, {"2.0", kUnknown},
        {"99999999999999999999", kUnknown},    {"4294967298", kUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_format_number(c.text), c.value) << "'" << c.text << "'";
}

TEST(ParseCommandLine, UnusableCommandLines) {
    // Names one character over each limit must fail while names exactly at the limit must pass,
    // which pins both bounds.
    const std::string long_input(kMaxInputName + 1, 'a');
    const std::string long_base(kMaxBaseName + 1, 'b');
    const std::string fits_input(kMaxInputName, 'a');
    const std::string fits_base(kMaxBaseName, 'b');
    // Every case must return 1: nothing given, no input, an option without its value, an unknown
    // option, an empty or over-long name, and "-F" and "-PATH", which unlike the other options are
    // not accepted in upper case.
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"-l"},
        {"-F", "x"},
        {"-f", "x", "-PATH", "/r"},
        {"-f", "x", "-q"},
        {"-f"},
        {"-list"},
        {"-f", "x", "-o"},
        {"-f", "x", "-path"},
        {"-f", "x", "-filename"},
        {"-f", long_input.c_str()},
        {"-list", long_input.c_str()},
        {"-f", "x", "-filename", long_base.c_str()},
        {"-f", ""},
    };
    for (const auto& args : bad) {
        std::string shown;
        // Each argument is cut to 20 characters so the long names do not flood the failure
        // message.
        for (const char* a : args) shown += std::string(a).substr(0, 20) + " ";
        EXPECT_EQ(parse(args).status, 1) << shown;
    }
    EXPECT_EQ(parse({"-f", fits_input.c_str(), "-filename", fits_base.c_str()}).status, 0);
}

// The program's own failures, each in a fresh working directory.
class ProgramFailures : public vt::ScratchDir {};

// Runs the real program per case: status 1 with usage for unusable command lines, 255 when the
// data root gives no filter library, 3 when the input cannot be validated; a missing input is
// reported before an unknown -o value, so a bad format shows as usage only once the file exists.
TEST_F(ProgramFailures, UsageAndFailureTable) {
    vt::fs::create_directory(dir_ / "empty-root");
    vt::fs::create_directory(dir_ / "list-dir");
    vt::write_file(dir_ / "input.pdb", "HEADER    TEST\nEND\n");
    const std::string root = vt::kDataRoot;
    const std::string empty_root = (dir_ / "empty-root").string();
    const std::string list_dir = (dir_ / "list-dir").string();
    const std::string input = (dir_ / "input.pdb").string();
    const std::string missing = (dir_ / "missing").string();

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"-f", input, "-unknown"}, 1, kUsage},
        {{"-path", root}, 1, kUsage},
        {{"-F", input, "-path", root}, 1, kUsage},
        {{"-path", root, "-f"}, 1, kUsage},
        {{"-path", root, "-f", input, "-filename"}, 1, kUsage},
        {{"-path", root, "-f", std::string(300, 'x')}, 1, kUsage},
        {{"-path", empty_root, "-f", input}, 255, "Initial filter libaray failed\n"},
        {{"-path", empty_root, "-list", missing}, 255, "Initial filter libaray failed\n"},
        {{"-path", root, "-list", missing}, 1, "File " + missing + " did not exist.\n"},
        {{"-path", root, "-list", list_dir}, 1, "Can not read file " + list_dir + "!\n\n"},
        {{"-path", root, "-f", input, "-o", "4"}, 1, kUsage},
        {{"-path", root, "-f", input, "-o", "-1"}, 1, kUsage},
        // An input never validated.
        {{"-path", root, "-f", missing, "-o", "4"}, 3, "File " + missing + " did not exist.\n"},
        {{"-path", root, "-f", missing}, 3, "File " + missing + " did not exist.\n"},
        {{"-path", root, "-f", "-l"}, 3, "File -l did not exist.\n"},
        // An -o value that is no number is unknown.
        {{"-path", root, "-f", input, "-o", "abc"}, 1, kUsage},
        {{"-path", root, "-f", input, "-o", "2x"}, 1, kUsage},
        {{"-path", root, "-f", input, "-o", ""}, 1, kUsage},
        {{"-path", root, "-f", input, "-o", "3x"}, 1, kUsage},
        {{"-path", root, "-f", missing, "-o", "abc"}, 3, "File " + missing + " did not exist.\n"},
        // A header without atoms: read, but nothing to validate.
        {{"-path", root, "-f", input, "-o", "3"}, 3, "input.pdb: no coordinates read.\n"},
        {{"-path", root, "-f", input, "-o", "+0", "-P", "-Zota", "-S", "-L", "-public", "-exchange"}, 3,
         "input.pdb: no coordinates read.\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a.substr(0, 40) + " ";
        Run r = run(c.args);
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
        // Nothing but the error log is left in the working directory.
        for (const std::string& name : entries()) EXPECT_EQ(name, "validation.err") << shown;
    }
}

// VORNROOT supplies the data root when -path is absent, -path overrides a bad VORNROOT, and a bad
// VORNROOT alone fails with 255; the variable is set in this process so the child runs inherit it,
// and it is unset before any check runs.
TEST_F(ProgramFailures, DataRootComesFromTheEnvironmentUnlessGiven) {
    // A single atom is enough input for a run to finish with status 0.
    vt::write_file("input.pdb", "ATOM      1  N   GLY A   1      10.000  10.000  10.000  1.00 20.00           N\nEND\n");
    ::setenv("VORNROOT", vt::kDataRoot.c_str(), 1);
    Run with_env = run({"-f", "input.pdb"});
    ::setenv("VORNROOT", (dir_ / "nowhere").c_str(), 1);
    Run overridden = run({"-f", "input.pdb", "-path", vt::kDataRoot});
    Run bad_env = run({"-f", "input.pdb"});
    ::unsetenv("VORNROOT");
    EXPECT_EQ(with_env.status, 0) << with_env.out;
    EXPECT_EQ(overridden.status, 0) << overridden.out;
    EXPECT_EQ(bad_env.status, 255);
    EXPECT_EQ(bad_env.out, "Initial filter libaray failed\n");
}

// A missing input gives status 3, and its message is also written to validation.err under a line
// naming the program, with "--> " before it.
TEST_F(ProgramFailures, MessagesAboutInputsAlsoReachTheErrorLog) {
    Run r = run({"-path", vt::kDataRoot, "-f", "no-such.pdb"});
    EXPECT_EQ(r.status, 3);
    const std::string log = vt::read_file("validation.err");
    EXPECT_NE(log.find("Error message from validation on "), std::string::npos) << log;
    EXPECT_NE(log.find("--> File no-such.pdb did not exist.\n"), std::string::npos) << log;
}

}  // namespace
