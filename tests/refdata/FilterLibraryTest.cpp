// Filter-library start-up, reserved words, atom-name maps, the component
// doors, and the refdata tool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "core/ErrorLog.h"
#include "refdata/AtomNameMaps.h"
#include "refdata/ChemComponent.h"
#include "refdata/DataRoot.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "refdata/SpaceGroup.h"

namespace {

using refdata_test::TempDir;

// A missing file reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A data root holding the built templates, the built component dictionary
// (unless left out) and the given reserved words.
void make_root(const TempDir& root, const std::string* reserved_words, bool dictionary = true) {
    // The token templates are copied into the root, because start-up fails without them.
    root.write("data/binary/zeb_tokens.odb",
               read_file(std::string(DATAROOT_DIR) + "/data/binary/zeb_tokens.odb"));
    if (dictionary) {
        // The large built dictionary is linked rather than copied.
        std::filesystem::create_symlink(std::string(DATAROOT_DIR) + "/data/binary/component.odb",
                                        root.file("data/binary/component.odb"));
    }
    // Passing nullptr leaves Reserved_Word.file absent, which ReservedWordFiles expects to produce
    // a message on standard output.
    if (reserved_words != nullptr) root.write("data/ascii/Reserved_Word.file", *reserved_words);
}

class FilterLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(log_.path().empty());
        open_error_log("test", log_.file("validation.err").c_str());
    }
    void TearDown() override {
        close_error_log();
        // Tests start the library from other roots, so the built library is loaded again for the
        // tests that follow.
        refdata_test::load_built_library();
    }
    std::string Log() const { return read_file(log_.file("validation.err")); }

    TempDir log_;
};

TEST_F(FilterLibrary, StartsFromTheBuiltRootAndFailsWithoutTemplates) {
    // Start-up returns 1 on success and 0 on failure.
    ASSERT_EQ(init_filter_library(DATAROOT_DIR), 1);
    EXPECT_EQ(data_root, DATAROOT_DIR);
    EXPECT_GT(reserved_word_count, 0);
    EXPECT_NE(find_carbon_hydrogen_map("GLY"), nullptr);

    TempDir empty;
    // A root without zeb_tokens.odb fails, and the log names the missing file.
    EXPECT_EQ(init_filter_library(empty.path().c_str()), 0);
    EXPECT_NE(Log().find("zeb_tokens.odb"), std::string::npos) << Log();
    free_filter_library();

    // Without the component dictionary every residue would be unknown: the
    // start-up fails and says why.
    TempDir noDictionary;
    // The templates are present here but the dictionary is not.
    make_root(noDictionary, nullptr, false);
    EXPECT_EQ(init_filter_library(noDictionary.path().c_str()), 0);
    EXPECT_NE(Log().find("Component dictionary " + noDictionary.path() +
                         "/data/binary/component.odb cannot be opened: No such file or directory"),
              std::string::npos)
        << Log();
    free_filter_library();
}

TEST_F(FilterLibrary, ReservedWordFiles) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> words;  // word=replacement:length
        bool logged;
    };
    // Each case gives the file text, the words expected in the form word=replacement:length, and
    // whether the log grows. For example, "Atp ATP" has no length, so it is skipped and logged
    // while its neighbours are kept; a length of 0 or a non-number is rejected; the 30-character
    // word is dropped and logged but "Of of 2" after it is kept; blank lines, CRLF endings and
    // text after the length pass silently.
    const std::vector<Case> cases = {
        {"empty", "", {}, false},
        {"two lines", "Dna DNA 3\nRna RNA 3\n", {"Dna=DNA:3", "Rna=RNA:3"}, false},
        {"last line without a line end", "Dna DNA 3\nRna RNA 3", {"Dna=DNA:3", "Rna=RNA:3"}, false},
        {"short line skipped", "Dna DNA 3\nAtp ATP\nRna RNA 3\n", {"Dna=DNA:3", "Rna=RNA:3"}, true},
        {"length not a number", "Dna DNA three\n", {}, true},
        {"length zero", "Dna DNA 0\n", {}, true},
        {"word too long", std::string(30, 'x') + " y 1\nOf of 2\n", {"Of=of:2"}, true},
        {"blank lines and CRLF", "\n  \nOf of 2\r\n", {"Of=of:2"}, false},
        {"long line", "A a 1 " + std::string(200, 'z') + "\n", {"A=a:1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        make_root(root, &c.text);
        // Taken before start-up, so only this case's messages are measured.
        const std::string before = Log();
        ASSERT_EQ(init_filter_library(root.path().c_str()), 1);
        std::vector<std::string> words;
        for (int i = 0; i < reserved_word_count; ++i) {
            words.push_back(std::string(reserved_words[i].word) + "=" +
                            reserved_words[i].replacement + ":" +
                            std::to_string(reserved_words[i].length));
        }
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(Log().size() > before.size(), c.logged) << Log().substr(before.size());
    }
    // A missing file: a message on standard output, no words, start-up goes on.
    TempDir root;
    make_root(root, nullptr);
    testing::internal::CaptureStdout();
    // A missing word file still lets start-up succeed.
    EXPECT_EQ(init_filter_library(root.path().c_str()), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Open input-file: " + root.path() + "/data/ascii/Reserved_Word.file error!\n");
    EXPECT_EQ(reserved_word_count, 0);
    // With no words, the table stays unallocated.
    EXPECT_EQ(reserved_words, nullptr);
}

TEST_F(FilterLibrary, ComponentDoors) {
    ASSERT_EQ(init_filter_library(DATAROOT_DIR), 1);
    // The name UNL in any letter case is accepted as a known placeholder: the kind is HETAIN, the
    // unknown flag is cleared and nothing is logged.
    for (const char* unl : {"UNL", "unl", "Unl"}) {
        int unknown = 7;
        EXPECT_EQ(residue_token(unl, &unknown), kind_HETAIN);
        EXPECT_EQ(unknown, 0);
    }
    EXPECT_EQ(Log().find("Unrecognized"), std::string::npos);
    int unknown = 0;
    // An unknown name also gets HETAIN, but the flag is set to 1 and the name is logged.
    EXPECT_EQ(residue_token("QZQ", &unknown), kind_HETAIN);
    EXPECT_EQ(unknown, 1);
    EXPECT_NE(Log().find("Unrecognized residue name QZQ"), std::string::npos);
    // A null flag pointer is accepted.
    EXPECT_EQ(residue_token("QZQ", nullptr), kind_HETAIN);  // a name the library lacks
    EXPECT_EQ(find_component(nullptr), nullptr);

    // The record kind is the record type's template, set on first request.
    struct Case {
        const char* residue;
        int kind;
    };
    for (const Case& c : {Case{"ALA", kind_ATOMP}, Case{"+G", kind_ATOMN}, Case{"HOH", kind_HETAS},
                          Case{"ZN", kind_HETAI}, Case{"HEM", kind_HETAIN}, Case{"NAG", kind_ATOMS}}) {
        int u = 7;
        // A kind of 0 or less would mean the record kind globals were not set up.
        EXPECT_GT(c.kind, 0) << c.residue;
        EXPECT_EQ(residue_token(c.residue, &u), c.kind) << c.residue;
        EXPECT_EQ(u, 0);
    }
    ChemComponent* ala = find_component("ALA");
    ASSERT_NE(ala, nullptr);
    // The kind is set only on the first request, so a changed value survives the next lookup.
    ala->recordKind = 999;  // not set again
    EXPECT_EQ(find_component("ALA")->recordKind, 999);
    // Restored, because the component stays shared for the rest of the process.
    ala->recordKind = kind_ATOMP;

    // With '+' stripped, variant 1 of A is the component ANOO, and variant 0 is A itself.
    ChemComponent* deoxy = find_component_variant("+A", 1);
    ASSERT_NE(deoxy, nullptr);
    EXPECT_EQ(deoxy->id, "ANOO");
    EXPECT_EQ(find_component_variant("A", 0)->id, "A");
    EXPECT_EQ(component_atom_alignment("ALA", "CA"), 1);
    EXPECT_EQ(component_atom_alignment("ALA", "1HB"), 0);
    // -1 is returned when the atom or the residue is unknown.
    EXPECT_EQ(component_atom_alignment("ALA", "XX"), -1);
    EXPECT_EQ(component_atom_alignment("QZQ", "CA"), -1);
    ASSERT_NE(component_formula("ALA"), nullptr);
    EXPECT_STREQ(component_formula("ALA"), "C3 H5 N1 O2");
    // An unknown residue has no formula.
    EXPECT_EQ(component_formula("QZQ"), nullptr);
}

TEST_F(FilterLibrary, AMissingSpaceGroupTableIsReportedOnce) {
    TempDir root;
    make_root(root, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_EQ(init_filter_library(root.path().c_str()), 1);
    // Discards the message about the missing word file.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(get_space_group("P 1"), nullptr);
    EXPECT_EQ(get_space_group("P 21 21 21"), nullptr);
    const std::string log = Log();
    const size_t first = log.find("space_group.odb cannot be read");
    ASSERT_NE(first, std::string::npos) << log;
    // A second lookup must not report the missing table again, and the warning marker appears in
    // the log.
    EXPECT_EQ(log.find("space_group.odb", first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("Warning message"), std::string::npos);

    // The built root has the table.
    ASSERT_EQ(init_filter_library(DATAROOT_DIR), 1);
    EXPECT_NE(get_space_group("P 1"), nullptr);
}

// ---- atom-name maps ----------------------------------------------------------------

std::vector<std::string> pairs_of(const AtomNameMap* map) {
    // A null map gives an empty list.
    std::vector<std::string> pairs;
    for (int i = 0; map != nullptr && i < map->count; ++i)
        pairs.push_back(std::string(map->pairs[i].first) + ">" + map->pairs[i].second);
    return pairs;
}

TEST(AtomNameMaps, LookupsByResidueName) {
    init_atom_name_maps();
    // Calling init twice must change nothing.
    init_atom_name_maps();  // building the indexes again changes nothing
    EXPECT_EQ(pairs_of(find_carbon_hydrogen_map("GLY")),
              (std::vector<std::string>{"HA2>1HA", "HA3>2HA"}));
    EXPECT_EQ(find_carbon_hydrogen_map("ALA"), nullptr);
    // Names match case-sensitively, and empty or null names find nothing.
    EXPECT_EQ(find_carbon_hydrogen_map("gly"), nullptr);
    EXPECT_EQ(find_carbon_hydrogen_map(""), nullptr);
    EXPECT_EQ(find_carbon_hydrogen_map(nullptr), nullptr);
    // Some residues share one map object, so the pointers are equal.
    EXPECT_EQ(find_new_atom_name_map("I"), find_new_atom_name_map("U"));
    EXPECT_EQ(find_carbon_hydrogen_map("ARG"), find_carbon_hydrogen_map("DPR"));
    EXPECT_EQ(pairs_of(find_hydrogen_shift_map("PRO")),
              (std::vector<std::string>{"HT1>H2", "HT2>H3", "1HB>2HB", "2HB>3HB", "1HG>2HG",
                                        "2HG>3HG", "1HD>2HD", "2HD>3HD"}));
    EXPECT_EQ(pairs_of(find_nitrogen_hydrogen_map("T")),
              (std::vector<std::string>{"H51>1H5M", "H52>2H5M", "H53>3H5M", "3H>H3"}));

    // Repeated pairs belong to the lists.
    const std::vector<std::string> a = pairs_of(find_new_atom_name_map("A"));
    EXPECT_EQ(std::count(a.begin(), a.end(), "C4*>C4'"), 2);
    EXPECT_EQ(a.front(), "O1P>OP1");
    EXPECT_EQ(a.back(), "2H6>H62");
    const std::vector<std::string> gly = pairs_of(find_nitrogen_hydrogen_map("GLY"));
    // Exactly two of GLY's pairs map to 1HA, from HA1 or HA3.
    EXPECT_EQ(std::count(gly.begin(), gly.end(), "HA1>1HA") +
                  std::count(gly.begin(), gly.end(), "HA3>1HA"),
              2);
    EXPECT_EQ(find_nitrogen_hydrogen_map("ARG")->count, 32);
    EXPECT_EQ(find_new_atom_name_map("T")->count, 24);

    // Pairs a finder with every residue name it must know; the names in others must be found by
    // none of them.
    struct Table {
        const AtomNameMap* (*find)(const char*);
        const char* residues;
    };
    const std::vector<Table> tables = {
        {find_carbon_hydrogen_map,
         "A ARG ASN ASP C CYS DAR DAS DCY DGL DGN DIL DLE DLY DPN DPR DSN DSP DTR DTY G GLN GLU "
         "GLY HIS ILE LEU LYS "
         "MET PHE PRO SER T TRP TYR U"},
        {find_nitrogen_hydrogen_map,
         "A ALA ARG ASN ASP C CYS DAL DAR DAS DCY DGL DGN DIL DLE DLY DPN DPR DSN DSP DTH DTR DTY "
         "DVA G GLY GLN GLU "
         "HIS ILE LEU LYS MET PHE PRO SER T THR TRP TYR VAL"},
        {find_hydrogen_shift_map,
         "ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER TRP TYR"},
        {find_new_atom_name_map,
         "A ALA ARG ASN ASP C CYS G GLN GLU GLY HIS I ILE LEU LYS MET PHE PRO SER T THR TRP TYR U "
         "VAL"},
    };
    const std::vector<std::string> others = {"MSE", "HOH", "N", "DA", "SEP"};
    for (const Table& t : tables) {
        std::istringstream names(t.residues);
        std::string name;
        int found = 0;
        while (names >> name) {
            const AtomNameMap* map = t.find(name.c_str());
            ASSERT_NE(map, nullptr) << name;
            EXPECT_GT(map->count, 0) << name;
            ++found;
        }
        // Guards against an empty residue list passing without checking anything.
        EXPECT_GT(found, 0);
        for (const std::string& other : others) EXPECT_EQ(t.find(other.c_str()), nullptr) << other;
    }
}

// ---- the refdata tool ------------------------------------------------------------------

std::string tool(const std::string& args) {
    // Standard error is discarded, so only standard output is compared.
    return std::string(TOOLS_DIR) + "/refdata " + args + " 2>/dev/null";
}

TEST(RefdataTool, KindsAndTokens) {
    refdata_test::load_built_library();
    // kinds prints one "name<TAB>value" line per record kind global, in the order of
    // record_kind_globals.
    const auto kinds = refdata_test::run_command(tool("--root " DATAROOT_DIR " kinds"));
    ASSERT_EQ(kinds.status, 0);
    std::istringstream lines(kinds.out);
    std::string line;
    size_t n = 0;
    for (const RecordKindGlobal& k : record_kind_globals()) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, std::string(k.name) + "\t" + std::to_string(*k.kind));
        EXPECT_GT(*k.kind, 0);
        ++n;
    }
    // 104 lines and nothing after them.
    EXPECT_EQ(n, 104u);
    EXPECT_FALSE(std::getline(lines, line));

    // The token output is compared whole, line by line and field by field.
    const auto scale = refdata_test::run_command(tool("--root " DATAROOT_DIR " token SCALE2"));
    ASSERT_EQ(scale.status, 0);
    EXPECT_EQ(scale.out,
              "SCALE\t0\t0\t0\t1\t0\t0\n"
              "Record_Name\t3\t6\t0\t1\t0\t0\n"
              "Row_Element_1\t2\t10\t6\t11\t0\t0\n"
              "Row_Element_2\t2\t10\t6\t21\t0\t0\n"
              "Row_Element_3\t2\t10\t6\t31\t0\t0\n"
              "Translation\t2\t10\t5\t46\t0\t0\n");
    // The root is taken from VORNROOT when --root is not given.
    const auto hetnam =
        refdata_test::run_command("VORNROOT=" DATAROOT_DIR " " + tool("token HETNAM"));
    ASSERT_EQ(hetnam.status, 0);
    EXPECT_EQ(hetnam.out.substr(0, hetnam.out.find('\n')), "HETNAM\t3\t2\t4\t0\t0\t0");

    // Exit 1 for an unknown token or an unusable root, and 2 for a missing argument.
    EXPECT_EQ(refdata_test::run_command(tool("--root " DATAROOT_DIR " token NOPE")).status, 1);
    EXPECT_EQ(refdata_test::run_command(tool("--root /nonexistent/root kinds")).status, 1);
    EXPECT_EQ(refdata_test::run_command(tool("--root " DATAROOT_DIR " token")).status, 2);
}

}  // namespace

namespace {

// ---- the builder steps -------------------------------------------------------------

TEST(DataBuilder, PublishesReadableFilesAndKeepsThemOnAFailedBuild) {
    for (const char* file : {"/data/binary/zeb_tokens.odb", "/data/ascii/Reserved_Word.file"}) {
        struct stat info {};
        ASSERT_EQ(stat((std::string(DATAROOT_DIR) + file).c_str(), &info), 0) << file;
        // Files in a shared root must be readable by every user.
        EXPECT_EQ(info.st_mode & 0444, 0444u) << file << ": a shared root is read by every user";
    }

    TempDir source, out;
    // Runs only the tokens and reserved-words steps, from source into out.
    const std::string build = std::string(TOOLS_DIR) + "/databuild --source " + source.path() +
                              " --out " + out.path() +
                              " --only tokens --only reserved-words 2>/dev/null";
    source.write("zeb_tokens.cif",
                 read_file(std::string(TEST_DATA_DIR) + "/../../data/zeb_tokens.cif"));
    source.write("Reserved_Word.file", "Dna DNA 3\n");
    // This first build is good; its output is the file later builds must keep.
    ASSERT_EQ(refdata_test::run_command(build).status, 0);
    const std::string built = read_file(out.file("data/binary/zeb_tokens.odb"));
    ASSERT_FALSE(built.empty());

    // A source with a syntax error or without one of the five tables fails
    // the step and leaves the file of the last good build.
    const std::vector<std::string> broken = {
        "data_ZEB_TOKENS\nloop_\n_zeb_token.name\n'unterminated\n",
        "data_ZEB_TOKENS\nloop_\n_zeb_token.name\nHEADER\n",
    };
    for (const std::string& text : broken) {
        source.write("zeb_tokens.cif", text);
        EXPECT_NE(refdata_test::run_command(build).status, 0) << text;
        // A failed step must leave the last good file exactly as it was.
        EXPECT_EQ(read_file(out.file("data/binary/zeb_tokens.odb")), built);
        // Only the published file may stay in data/binary; no temporary file is left.
        for (const auto& e : std::filesystem::directory_iterator(out.file("data/binary")))
            EXPECT_EQ(e.path().filename().string(), "zeb_tokens.odb") << "left behind";
    }
    // The build log names the missing table.
    EXPECT_NE(read_file(out.file("databuild.log")).find("ZEB_TOKENS has no table zeb_field"),
              std::string::npos);
}

}  // namespace
