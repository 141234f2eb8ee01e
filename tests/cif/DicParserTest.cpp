// Dictionary text into definition tables, checked against a small DDL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <sstream>

#include "DicTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Blocks, tables and rows, then the message text, the log and the contents
// table, as one text to compare with a golden file.
std::string Snapshot(DicParsed& p) {
    std::ostringstream out;
    int n = 0;
    char** blocks = p.file->GetBlockNames(n);
    for (int b = 0; b < n; ++b) {
        out << "block " << blocks[b] << "\n";
        for (auto& t : DicTableNames(*p.file, blocks[b])) {
            out << "  table " << t << "\n";
            for (auto& r : DicRows(*p.file, blocks[b], t)) out << "    " << r << "\n";
        }
        delete[] blocks[b];
    }
    delete[] blocks;
    out << "messages\n" << p.messages << "log\n" << DicReadFile("DICParser.log") << "contents\n";
    for (int r = 0; p.contents && r < p.contents->NumRows(); ++r)
        out << "  " << DicCell(*p.contents, 0, r) << " " << DicCell(*p.contents, 1, r) << " "
            << DicCell(*p.contents, 2, r) << "\n";
    return out.str();
}

// Each fixture NAME.dic is read against the small DDL and must give exactly
// NAME.golden (set VALIDATION_UPDATE_GOLDEN=1 to rewrite them).
class DicParserGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(DicParserGolden, TablesMessagesAndLog) {
    const std::string name = GetParam();
    const std::string golden = DicDataPath(name + ".golden");
    DicTempDir dir;
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicParsed p = DicParse(DicDataPath(name + ".dic"), ddl.get());
    EXPECT_EQ(p.status, 0);
    const std::string got = Snapshot(p);
    if (std::getenv("VALIDATION_UPDATE_GOLDEN")) DicWriteFile(golden, got);
    EXPECT_EQ(got, DicReadFile(golden));
}

// frames: frame states, implicit items from the frame and block names, "."
// in loops; diagnostics: undefined categories and items, a category repeated
// in a frame, loop counts, "." rules, duplicates outside frames, an unnamed
// block; headless: no data block heading, recovery inside a frame;
// parse_error: a stray value outside frames ends the parse.
INSTANTIATE_TEST_SUITE_P(Fixtures, DicParserGolden,
                         ::testing::Values("frames", "diagnostics", "headless", "parse_error"));

}  // namespace

namespace {

class DicFileObjTest : public ::testing::Test {
protected:
    DicTempDir dir;
    std::unique_ptr<DICFileObj> ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
};

TEST_F(DicFileObjTest, MessagesAreReplacedOnlyWhenThereAreAny) {
    DICFileObj dic("d.odb", 2);
    char* messages = new char[6];
    std::strcpy(messages, "older");
    ISTable* contents = nullptr;
    EXPECT_EQ(dic.ParseDictionary(DicDataPath("frames.dic").c_str(), ddl.get(), &contents, &messages), 0);
    EXPECT_STREQ(messages, "older");
    EXPECT_EQ(dic.ParseDictionary(DicDataPath("parse_error.dic").c_str(), ddl.get(), &contents, &messages), 0);
    EXPECT_STREQ(messages, "parse error near line 3\n");
    EXPECT_EQ(dic.LastParseResult(), 1);
    // Both parses filled the same object and the same contents table.
    EXPECT_TRUE(dic.IsTablePresent("t.dic", "item"));
    EXPECT_TRUE(dic.IsTablePresent("p.dic", "dictionary"));
    EXPECT_EQ(dic.ParseDictionary("missing.dic", ddl.get(), &contents, &messages), -1);
    EXPECT_STREQ(messages, "Unable to open file.");
    delete[] messages;
    delete contents;
}

TEST_F(DicFileObjTest, NullContentsAndNullDdlAreAccepted) {
    DICFileObj dic("d.odb", 2);
    char* messages = nullptr;
    EXPECT_EQ(dic.ParseDictionary(DicDataPath("frames.dic").c_str(), nullptr, nullptr, &messages), 0);
    EXPECT_EQ(messages, nullptr);
    // Without a DDL nothing is filled in: the item frame's rows keep what they gave.
    EXPECT_EQ(DicRows(dic, "t.dic", "item_type"), (std::vector<std::string>{"code=int", "code=float"}));
}

TEST_F(DicFileObjTest, ItemAliasListing) {
    DICFileObj dic("d.odb", 2);
    EXPECT_EQ(dic.ListItemAliases(std::cout), -1);
    auto* t = new ISTable("item_aliases");
    t->AddColumn("name");
    t->AddColumn("alias_name");
    t->AddColumnValue(CifString("abcd"), 0);
    t->AddColumnValue(CifString("wxyz"), 1);
    dic.WriteTable(t, "d", "item_aliases");
    EXPECT_EQ(dic.ListItemAliasesFile("aliases.txt"), 1);
    EXPECT_EQ(DicReadFile("aliases.txt"), "abcd" + std::string(46, ' ') + "wxyz" + std::string(26, ' ') + "\n");
}

TEST_F(DicFileObjTest, DuplicateKeyRowsAreRemoved) {
    DICFileObj dic("d.odb", 2);
    auto* t = new ISTable("item_type");
    t->AddColumn("name");
    t->AddColumn("code");
    for (const char* row : {"_a.x int", "_a.y code", "_a.x float"}) {
        const int r = t->AddRow() - 1;
        std::string s(row);
        t->UpdateCell(CifString(s.substr(0, s.find(' ')).c_str()), 0, r);
        t->UpdateCell(CifString(s.substr(s.find(' ') + 1).c_str()), 1, r);
    }
    dic.WriteTable(t, "d", "item_type");
    auto* other = new ISTable("no_key");
    other->AddColumn("v");
    other->AddRow();
    other->AddRow();
    dic.WriteTable(other, "d", "no_key");
    // The DDL's category_key gives item_type the key _item_type.name.
    dic.RemoveDuplicateKeyRows(ddl.get());
    EXPECT_EQ(DicRows(dic, "d", "item_type"), (std::vector<std::string>{"name=_a.x|code=int", "name=_a.y|code=code"}));
    EXPECT_EQ(DicRows(dic, "d", "no_key").size(), 2u);
}

}  // namespace

namespace {

TEST(DicParserEdges, NullTargetParsesNothing) {
    DicTempDir dir;
    DicWriteFile("t.dic", "data_x\n_dictionary.title x\n");
    FILE* f = std::fopen("t.dic", "r");
    ASSERT_NE(f, nullptr);
    ISTable contents;
    {
        DICParser parser(f, nullptr, nullptr, &contents, nullptr);
        EXPECT_EQ(parser.Parse(), -1);
        EXPECT_EQ(dic_current_parser, &parser);
    }
    EXPECT_EQ(dic_current_parser, nullptr);
    std::fclose(f);
}

TEST(DicParserEdges, LongNamesAreKeptWhole) {
    DicTempDir dir;
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    const std::string block(300, 'b');
    const std::string category(250, 'c');
    const std::string item = "_" + category + "." + std::string(200, 'i');
    DicWriteFile("t.dic", "data_" + block + "\nsave_" + category + "\n_category.id " + category +
                              "\nsave_\nsave_" + item + "\n_item.mandatory_code no\n_item_type.code " +
                              std::string(5000, 'v') + "\nsave_\n");
    DicParsed p = DicParse("t.dic", ddl.get());
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(DicRows(*p.file, block, "category"),
              (std::vector<std::string>{"id=" + category + "|implicit_key=" + block}));
    EXPECT_EQ(DicRows(*p.file, block, "item"),
              (std::vector<std::string>{"mandatory_code=no|name=" + item + "|category_id=" + category}));
}

// Any prefix of a real dictionary is read without a crash (run under the
// sanitizers): open frames, open text fields and broken loops at the cut.
TEST(DicParserEdges, TruncatedDictionaryPrefixes) {
    const char* const pdbx = "/usr/share/libcifpp/mmcif_pdbx.dic";
    ASSERT_TRUE(std::filesystem::exists(pdbx)) << "libcifpp-data is not installed (scripts/setup.sh installs it)";
    DicTempDir dir;
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    const std::string text = DicReadFile(pdbx).substr(0, 400000);
    unsigned seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        const size_t cut = (seed >> 8) % text.size();
        DicWriteFile("cut.dic", text.substr(0, cut));
        DicParsed p = DicParse("cut.dic", ddl.get());
        EXPECT_EQ(p.status, 0) << cut;
    }
}

TEST(DicWriterEdges, BlockWithoutCategoriesWritesBlockTablesOnly) {
    DicTempDir dir;
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicWriteFile("t.dic", "data_x\n_dictionary.title x\nloop_\n_item_type_list.code\n_item_type_list.construct\n"
                          "int '[0-9]+'\ncode 'a b'\n");
    DicParsed p = DicParse("t.dic", ddl.get());
    std::ostringstream out;
    EXPECT_EQ(p.file->WriteDictionary(out, ddl.get(), p.contents.get()), 1);
    EXPECT_EQ(out.str(),
              "data_x\n# \n_dictionary.title   x \n# \nloop_\n_item_type_list.code \n_item_type_list.construct \n"
              "int  [0-9]+ \ncode 'a b'  \n");  // the last column is padded too
}

}  // namespace

namespace {

// A category written in another case than the DDL's takes the DDL's name;
// its rows join the table of that name.
TEST(DicParserEdges, CategoryNameAdoptedFromDdl) {
    DicTempDir dir;
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicWriteFile("t.dic",
                 "data_a\nsave_one\n_category.id one\nsave_\n"
                 "save_two\n_CATEGORY.id two\n_CATEGORY.mandatory_code no\nsave_\n"
                 "save_three\n_Category.id three\nsave_\n");
    DicParsed p = DicParse("t.dic", ddl.get());
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(DicTableNames(*p.file, "a"), (std::vector<std::string>{"category"}));
    EXPECT_EQ(DicRows(*p.file, "a", "category"),
              (std::vector<std::string>{"id=one|implicit_key=a|mandatory_code=?",
                                        "id=two|implicit_key=a|mandatory_code=no",
                                        "id=three|implicit_key=a|mandatory_code="}));
}

}  // namespace
