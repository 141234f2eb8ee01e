// Type-pattern verdicts of ItemDefinitions on the PDBx dictionary's own
// patterns: MatchValue and the column matcher (remembering and direct)
// against a plain regexec of each construct on a large generated set of
// values.
#include <gtest/gtest.h>
#include <regex.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DicTestSupport.h"
#include "cif/ItemDefinitions.h"
#include "table/ISTable.h"

namespace {

using Verdict = ItemDefinitions::TypePattern::Verdict;

std::string cell(ISTable& table, const char* column, int row) {
    CifString out;
    const int c = table.GetColumnIndex(column);
    if (c < 0 || table.GetCell(out, c, row) != 0) return {};
    return std::string(out.Text(), out.Length());
}

// The verdict by its definition: the first match of the construct.
Verdict expected(const regex_t& pattern, const std::string& value) {
    regmatch_t m[1];
    if (regexec(&pattern, value.c_str(), 1, m, 0) != 0) return {ItemDefinitions::kNone, 0, 0};
    const auto start = static_cast<std::size_t>(m[0].rm_so);
    const auto length = static_cast<std::size_t>(m[0].rm_eo - m[0].rm_so);
    return {length == value.size() ? ItemDefinitions::kWhole : ItemDefinitions::kPart, start, length};
}

// Numbers in every written form, and what surrounds them in bad data.
std::vector<std::string> generated_values() {
    std::vector<std::string> values = {
        "",      " ",     ".",     "?",     "-",     "+",     "e",     "E",      "()",     "(1)",
        "1",     "-1",    "+1",    "01",    "1.",    ".1",    "-.1",   "+.1",    "1.0",    "-0.000",
        "1e5",   "1E-5",  "1e+5",  "1.e5",  ".5e-3", "1.5(3)", "1.5(",  "1.5(3",  "1.5(3)e4", "1.5e",
        "1.5e+", "--1",   "1..2",  "1.2.3", " 1",    "1 ",    "1 2",   "a1",     "1a",     "0x1F",
        "inf",   "NaN",   "1,5",   "1;",    "A",     "CA",    "HOH",   "N1'",    "C5*",    "ATOM",
        "HETATM", "yes",  "x-ray", "2024-02-29", "2024-2-9", "1999-12-31:12:30", "1_555", "12_565",
        "193",   "_a.b",  "_cell.length_a", "a b\tc", "line\nbreak", "\"q\"", "'s'", "a\\b",
        "\x01\x7f", "\xc3\xa9", "#", "$", "1\xff",
    };
    values.push_back(std::string(300, '9'));
    values.push_back(std::string(200, '1') + "." + std::string(200, '2') + "e-" + std::string(50, '3'));
    values.push_back(std::string(500, 'A') + "~");
    values.push_back(std::string("12\0" "34", 5));  // a zero inside: matched up to it

    // Random texts over the characters numbers are written with, plus junk.
    const std::string alphabet = "0123456789.-+eE() ?x_,;'\"\t";
    std::mt19937 random(20251215);
    for (int i = 0; i < 4000; ++i) {
        const std::size_t length = random() % 12;
        std::string v;
        for (std::size_t k = 0; k < length; ++k) v += alphabet[random() % alphabet.size()];
        values.push_back(v);
    }
    // Coordinates, occupancies and ids as entries write them.
    for (int i = 0; i < 3000; ++i) {
        char text[64];
        const int whole = static_cast<int>(random() % 20000) - 10000;
        std::snprintf(text, sizeof text, "%d.%03u", whole, static_cast<unsigned>(random() % 1000));
        values.push_back(text);
        std::snprintf(text, sizeof text, "%d", whole);
        values.push_back(text);
    }
    return values;
}

TEST(ItemDefinitionsPdbx, VerdictsAgreeWithTheDictionaryPatterns) {
    const char* const ddlPath = "/usr/share/libcifpp/mmcif_ddl.dic";
    const char* const pdbxPath = "/usr/share/libcifpp/mmcif_pdbx.dic";
    ASSERT_TRUE(std::filesystem::exists(pdbxPath)) << "libcifpp-data is not installed (scripts/setup.sh installs it)";
    DicTempDir dir;
    auto ddl = DicLoadDdl(ddlPath);
    DicParsed dic = DicParse(pdbxPath, ddl.get());
    ItemDefinitions definitions(dic.file.get());

    // One item of each type code the dictionary uses.
    ISTable* types = definitions.Table("item_type");
    ISTable* list = definitions.Table("item_type_list");
    ASSERT_NE(types, nullptr);
    ASSERT_NE(list, nullptr);
    std::map<std::string, std::string> item_of_code;
    for (int r = 0; r < types->NumRows(); ++r) item_of_code.emplace(cell(*types, "code", r), cell(*types, "name", r));

    const std::vector<std::string> values = generated_values();
    int codes = 0;
    for (int r = 0; r < list->NumRows(); ++r) {
        const std::string code = cell(*list, "code", r);
        auto named = item_of_code.find(code);
        if (named == item_of_code.end()) continue;
        regex_t pattern;
        const std::string construct = ItemDefinitions::UnescapeConstruct(cell(*list, "construct", r));
        ASSERT_EQ(regcomp(&pattern, construct.c_str(), REG_EXTENDED), 0) << code;
        ++codes;
        const ItemDefinitions::Item item = definitions.Lookup(named->second);
        ASSERT_EQ(item.code, code);

        // The whole list as one column of new values (matched directly once
        // judged), each value again through MatchValue (remembered now), and
        // a column repeating a few values (remembered throughout).
        ItemDefinitions::ColumnMatcher distinct(item);
        ItemDefinitions::ColumnMatcher repeating(item);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string& v = values[i];
            const Verdict want = expected(pattern, v);
            const Verdict b = distinct.Match(v);
            EXPECT_TRUE(b.kind == want.kind && b.start == want.start && b.length == want.length)
                << code << " '" << v << "' (column)";
            const Verdict a = definitions.MatchValue(item, v);
            EXPECT_TRUE(a.kind == want.kind && a.start == want.start && a.length == want.length)
                << code << " '" << v << "'";
            const std::string& r7 = values[i % 7];
            const Verdict want7 = expected(pattern, r7);
            const Verdict c = repeating.MatchText(r7.c_str(), r7.size());
            EXPECT_TRUE(c.kind == want7.kind && c.start == want7.start && c.length == want7.length)
                << code << " '" << r7 << "' (repeating column)";
        }
        EXPECT_FALSE(distinct.Remembers()) << code;
        EXPECT_TRUE(repeating.Remembers()) << code;
        regfree(&pattern);
    }
    EXPECT_GE(codes, 10);  // int, float, code, ucode, atcode, line, text, ...
}

TEST(ItemDefinitionsColumn, NoPatternForUntypedItems) {
    ItemDefinitions definitions(nullptr);
    const ItemDefinitions::Item item = definitions.Lookup("_atom_site.id");
    ItemDefinitions::ColumnMatcher column(item);
    EXPECT_EQ(column.Match("1").kind, ItemDefinitions::kNoPattern);
    EXPECT_EQ(definitions.MatchValue(item, "1").kind, ItemDefinitions::kNoPattern);
}

}  // namespace
