// Conformance of CIF data files to a dictionary: "Diagnostics.log".
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "DicTestSupport.h"
#include "cif/CifFileObj.h"

namespace {

class DataCheckingTest : public ::testing::Test {
protected:
    DicTempDir dir;
    std::unique_ptr<DICFileObj> ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicParsed dic = DicParse(DicDataPath("check.dic"), ddl.get());

    // Checks a data file; returns the result, the log in *log.
    int Check(const std::string& cif, std::string* log) {
        CifFileObj data("data.odb", 2);
        char* messages = nullptr;
        EXPECT_EQ(data.ParseCif(cif.c_str(), &messages), 0);
        EXPECT_EQ(messages, nullptr) << messages;
        delete[] messages;
        std::filesystem::remove("Diagnostics.log");
        const int result = data.DataChecking(dic.file.get());
        *log = DicReadFile("Diagnostics.log");
        return result;
    }
};

TEST_F(DataCheckingTest, DictionaryFixtureReadsCleanly) { EXPECT_EQ(dic.messages, ""); }

// Each data fixture NAME.cif gives exactly NAME.golden
// (VALIDATION_UPDATE_GOLDEN=1 rewrites them).
TEST_F(DataCheckingTest, Fixtures) {
    struct Case {
        const char* name;
        int result;
    };
    // check_ok: every check passes, "." and "?" are never checked, bounds
    // and enumerations compare as numbers; check_bad: a key repeated,
    // mandatory item and category missing, parents absent or missing, type
    // pattern refused or matched in part, range bounds (exclusive, equal,
    // minimum only), enumerations, a pattern that does not compile.
    for (const Case& c : {Case{"check_ok", 1}, Case{"check_bad", 0}}) {
        std::string log;
        EXPECT_EQ(Check(DicDataPath(std::string(c.name) + ".cif"), &log), c.result) << c.name;
        const std::string golden = DicDataPath(std::string(c.name) + ".golden");
        if (std::getenv("VALIDATION_UPDATE_GOLDEN")) DicWriteFile(golden, log);
        EXPECT_EQ(log, DicReadFile(golden)) << c.name;
    }
}

TEST_F(DataCheckingTest, LogIsAppendedAndSecondDictionaryBlockIsNamed) {
    // A second dictionary block in the same object.
    char* messages = nullptr;
    ISTable* contents = nullptr;
    dic.file->ParseDictionary(DicDataPath("frames.dic").c_str(), ddl.get(), &contents, &messages);
    delete[] messages;
    delete contents;
    DicWriteFile("Diagnostics.log", "earlier\n");
    CifFileObj data("data.odb", 2);
    ASSERT_EQ(data.ParseCif(DicDataPath("check_ok.cif").c_str(), &messages), 0);
    EXPECT_EQ(data.DataChecking(dic.file.get()), 1);
    EXPECT_EQ(DicReadFile("Diagnostics.log"), "earlier\nWARNING - dictionary has 2 datablocks\n");
}

TEST_F(DataCheckingTest, DictionaryWithoutDefinitionTablesIsReported) {
    DICFileObj empty("empty.odb", 2);
    CifFileObj data("data.odb", 2);
    char* messages = nullptr;
    ASSERT_EQ(data.ParseCif(DicDataPath("check_ok.cif").c_str(), &messages), 0);
    EXPECT_EQ(data.DataChecking(&empty), CifFileObjBase::kCheckNoDictionary);
    EXPECT_NE(DicReadFile("Diagnostics.log").find("ERROR - dictionary table category is missing"), std::string::npos);
}

// A log that cannot be made or written is a failure of the check, not a
// clean result.
TEST_F(DataCheckingTest, UnwritableLogIsAFailure) {
    CifFileObj data("data.odb", 2);
    char* messages = nullptr;
    ASSERT_EQ(data.ParseCif(DicDataPath("check_bad.cif").c_str(), &messages), 0);
    delete[] messages;
    std::filesystem::create_directory("Diagnostics.log");
    errno = 0;
    EXPECT_EQ(data.DataChecking(dic.file.get()), CifFileObjBase::kCheckLogFailed);
    EXPECT_EQ(errno, EISDIR);
    std::filesystem::remove("Diagnostics.log");
    if (std::filesystem::exists("/dev/full")) {
        std::filesystem::create_symlink("/dev/full", "Diagnostics.log");
        errno = 0;
        EXPECT_EQ(data.DataChecking(dic.file.get()), CifFileObjBase::kCheckLogFailed);
        EXPECT_EQ(errno, ENOSPC);
    }
}

TEST(UnescapeConstruct, Escapes) {
    struct Case {
        const char* in;
        const char* out;
    };
    CifFileObjBase file("x.odb", 2);
    for (const Case& c : {Case{"a\\nb", "a\nb"}, Case{"a\\tb", "a\tb"}, Case{"a\\\\b", "a\\b"},
                          Case{"a\\\\tb", "a\\tb"}, Case{"\\.x\\", "\\.x\\"}, Case{"", ""}}) {
        CifString out;
        file.UnescapeConstruct(CifString(c.in), out);
        EXPECT_STREQ(out.Text(), c.out) << c.in;
    }
}

}  // namespace

namespace {

// Every mmCIF entry of Debian's biopython test set, checked against the
// PDBx dictionary: no crash, a log for every entry.
TEST(DataCheckingReal, BiopythonEntriesAgainstPdbx) {
    const std::string pdb = "/usr/share/doc/python-biopython-doc/Tests/PDB";
    const char* const ddlPath = "/usr/share/libcifpp/mmcif_ddl.dic";
    const char* const pdbxPath = "/usr/share/libcifpp/mmcif_pdbx.dic";
    ASSERT_TRUE(std::filesystem::exists(pdb) && std::filesystem::exists(pdbxPath))
        << "python-biopython-doc or libcifpp-data is not installed (scripts/setup.sh installs them)";
    DicTempDir dir;
    auto ddl = DicLoadDdl(ddlPath);
    DicParsed dic = DicParse(pdbxPath, ddl.get());
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pdb)) {
        std::string name = entry.path().filename().string();
        if (name.find(".cif") == std::string::npos) continue;
        std::string path = entry.path().string();
        if (name.size() > 3 && name.substr(name.size() - 3) == ".gz") {
            const std::string cmd = "gzip -dc '" + path + "' > entry.cif";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << name;
            path = "entry.cif";
        }
        CifFileObj data("data.odb", 2);
        char* messages = nullptr;
        ASSERT_EQ(data.ParseCif(path.c_str(), &messages), 0) << name;
        delete[] messages;
        std::filesystem::remove("Diagnostics.log");
        const int result = data.DataChecking(dic.file.get());
        EXPECT_TRUE(result == 0 || result == 1) << name;
        EXPECT_TRUE(std::filesystem::exists("Diagnostics.log")) << name;
        ++checked;
    }
    EXPECT_GE(checked, 17);

    // Bond orders are written in capitals; their type is case-insensitive.
    DicWriteFile("bonds.cif",
                 "data_ABC\nloop_\n_chem_comp_bond.comp_id\n_chem_comp_bond.atom_id_1\n"
                 "_chem_comp_bond.atom_id_2\n_chem_comp_bond.value_order\n"
                 "ABC C1 C2 SING\nABC C2 O1 DOUB\nABC C2 N1 Arom\nABC N1 C3 BOND\n");
    CifFileObj bonds("data.odb", 2);
    char* messages = nullptr;
    ASSERT_EQ(bonds.ParseCif("bonds.cif", &messages), 0);
    delete[] messages;
    std::filesystem::remove("Diagnostics.log");
    bonds.DataChecking(dic.file.get());
    const std::string log = DicReadFile("Diagnostics.log");
    EXPECT_EQ(log.find("value_order SING"), std::string::npos) << log;
    EXPECT_EQ(log.find("value_order DOUB"), std::string::npos) << log;
    EXPECT_EQ(log.find("value_order Arom"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR - for _chem_comp_bond.value_order BOND is NOT defined in the enumeration list (row 3)"),
              std::string::npos)
        << log;
}

}  // namespace
