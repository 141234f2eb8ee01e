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
#include "cif/CifFileObj.h"
#include "cif/ItemDefinitions.h"
#include "table/ISTable.h"

namespace {

using Verdict = ItemDefinitions::TypePattern::Verdict;

// Returns the cell's text, or "" when the column is absent or GetCell fails, so a missing column
// and an empty cell read alike; the text is copied by its length, so zero bytes inside it survive.
std::string cell(ISTable& table, const char* column, int row) {
    CifString out;
    const int c = table.GetColumnIndex(column);
    if (c < 0 || table.GetCell(out, c, row) != 0) return {};
    return std::string(out.Text(), out.Length());
}

// The verdict by its definition: the first match of the construct.
Verdict expected(const regex_t& pattern, const std::string& value) {
    // One match slot and no flags. regexec reads the value as a C string, so it stops at the first
    // zero byte; with no match the verdict is kNone at 0 with length 0.
    regmatch_t m[1];
    if (regexec(&pattern, value.c_str(), 1, m, 0) != 0) return {ItemDefinitions::kNone, 0, 0};
    const auto start = static_cast<std::size_t>(m[0].rm_so);
    const auto length = static_cast<std::size_t>(m[0].rm_eo - m[0].rm_so);
    // kWhole only when the match covers the whole std::string. For example, "[0-9]+" on "a12"
    // matches at 1 with length 2, and 2 is not 3, so the verdict is kPart. For "12\0" "34" a match
    // of "12" is also kPart, since the size is 5.
    return {length == value.size() ? ItemDefinitions::kWhole : ItemDefinitions::kPart, start, length};
}

// Numbers in every written form, and what surrounds them in bad data.
std::vector<std::string> generated_values() {
    // Fixed values first: empty and blank text, the CIF placeholders "." and "?", signs and
    // exponents alone, broken numbers, control and non-ASCII bytes, and atom, date and
    // symmetry-like codes.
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
    // Long values: a match can run hundreds of characters. The last value ends in '~' after 500
    // letters, so a letter-run construct such as "[A-Z]*" gives kPart at 0 with length 500.
    values.push_back(std::string(300, '9'));
    values.push_back(std::string(200, '1') + "." + std::string(200, '2') + "e-" + std::string(50, '3'));
    values.push_back(std::string(500, 'A') + "~");
    // The length-taking constructor keeps the zero. The value has size 5, while regexec sees only
    // "12".
    values.push_back(std::string("12\0" "34", 5));  // a zero inside: matched up to it

    // Random texts over the characters numbers are written with, plus junk
    // (a zero among them), then over every byte.
    const std::string alphabet = std::string("0123456789.-+eE() ?x_,;'\"\t") + '\0';
    // A fixed seed makes the generated set, and any value that fails, the same on every run.
    std::mt19937 random(20251215);
    for (int i = 0; i < 6000; ++i) {
        // Lengths 0 to 13, so the empty string also comes up among the random texts.
        const std::size_t length = random() % 14;
        std::string v;
        for (std::size_t k = 0; k < length; ++k) v += alphabet[random() % alphabet.size()];
        values.push_back(v);
    }
    for (int i = 0; i < 1500; ++i) {
        const std::size_t length = 1 + random() % 6;
        std::string v;
        // Bytes 1 to 255; the zero byte is left out here because the alphabet above already covers
        // it.
        for (std::size_t k = 0; k < length; ++k) v += static_cast<char>(1 + random() % 255);
        values.push_back(v);
    }
    // Coordinates, occupancies and ids as entries write them.
    for (int i = 0; i < 3000; ++i) {
        char text[64];
        // whole is in -10000..9999, and %03u pads the fraction to three digits: whole -42 with 7
        // gives "-42.007" and "-42".
        const int whole = static_cast<int>(random() % 20000) - 10000;
        std::snprintf(text, sizeof text, "%d.%03u", whole, static_cast<unsigned>(random() % 1000));
        values.push_back(text);
        std::snprintf(text, sizeof text, "%d", whole);
        values.push_back(text);
    }
    return values;
}

// For each type code that an item uses, the construct from the dictionary is compiled with
// REG_EXTENDED. Every generated value must then get the same verdict from the column matcher, from
// MatchValue and from a repeating column as from regexec.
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
    // emplace keeps the first name found for a code, so each code is checked through one item
    // only.
    for (int r = 0; r < types->NumRows(); ++r) item_of_code.emplace(cell(*types, "code", r), cell(*types, "name", r));

    const std::vector<std::string> values = generated_values();
    int codes = 0;
    for (int r = 0; r < list->NumRows(); ++r) {
        const std::string code = cell(*list, "code", r);
        auto named = item_of_code.find(code);
        // Codes that no item_type row names are skipped and are not counted in codes.
        if (named == item_of_code.end()) continue;
        regex_t pattern;
        // The stored construct is unescaped before regcomp, and these are the patterns the
        // verdicts must agree with.
        const std::string construct = ItemDefinitions::UnescapeConstruct(cell(*list, "construct", r));
        ASSERT_EQ(regcomp(&pattern, construct.c_str(), REG_EXTENDED), 0) << code;
        ++codes;
        // The item looked up by name must carry the same code as the list row, or the comparison
        // would test some other pattern.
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
            // i % 7 cycles through the first seven fixed values, from "" to "e", so each has been
            // seen before after the first seven rounds.
            const std::string& r7 = values[i % 7];
            const Verdict want7 = expected(pattern, r7);
            const Verdict c = repeating.MatchText(r7.c_str(), r7.size());
            EXPECT_TRUE(c.kind == want7.kind && c.start == want7.start && c.length == want7.length)
                << code << " '" << r7 << "' (repeating column)";
        }
        regfree(&pattern);
        if (code == "int" || code == "float" || code == "code" || code == "ucode" || code == "atcode" ||
            code == "line" || code == "text") {
            // These common codes must be matched by a hand-written form, not through regexec.
            EXPECT_NE(item.pattern->form, ItemDefinitions::TypePattern::Form::kRegex) << code;
        }
        // Only regex-form patterns can remember verdicts, so the remembering checks apply to them
        // alone.
        if (item.pattern->form != ItemDefinitions::TypePattern::Form::kRegex) continue;  // nothing remembered
        // After a column of mostly new values the matcher must have stopped remembering, while the
        // seven-value column must still remember.
        EXPECT_FALSE(distinct.Remembers()) << code;
        EXPECT_TRUE(repeating.Remembers()) << code;
    }
    // Fewer than ten codes would mean the dictionary's tables were mostly not read.
    EXPECT_GE(codes, 10);  // int, float, code, ucode, atcode, line, text, ...
}

// Two verdicts are equal only when kind, start and length all agree.
bool same(const Verdict& a, const Verdict& b) {
    return a.kind == b.kind && a.start == b.start && a.length == b.length;
}

// Constructs near the forms matched by hand, some of them and some not: the
// verdicts are regexec's either way.
TEST(ItemDefinitionsForms, ConstructsNearTheHandMatchedForms) {
    // Bracket constructs close to the hand-matched forms. "[]*" is rejected by regcomp, and
    // "[a-z]*[0-9]*" joins two runs.
    const std::vector<std::string> constructs = {
        "[a]b*",        "[a]*b",       "[]a]*",         "[^a-c]*",      "[[:digit:]x]*", "[[.-.]a]*",
        "[a-z]+",       "[a-z]",       "[0-9]*",        "[][_ ]*",      "[+-]?[0-9]+$",  "-?[0-9]+",
        "[+-]?[0-9]*",  "[a-z]*[0-9]*", "[[=a=]b]*",    "[]*",          "[a-]*",         ".*",
    };
    // A small dictionary text: item_type_list rows "cN" of type char, each with its construct in a
    // semicolon text field, and item_type rows that give item '_t.iN' the code "cN".
    std::string dictionary = "data_forms\nloop_\n_item_type_list.code\n_item_type_list.primitive_code\n"
                             "_item_type_list.construct\n";
    for (std::size_t i = 0; i < constructs.size(); ++i)
        dictionary += "c" + std::to_string(i) + " char\n;" + constructs[i] + "\n;\n";
    dictionary += "loop_\n_item_type.name\n_item_type.code\n";
    for (std::size_t i = 0; i < constructs.size(); ++i)
        dictionary += "'_t.i" + std::to_string(i) + "' c" + std::to_string(i) + "\n";
    DicTempDir dir;
    DicWriteFile("forms.cif", dictionary);
    CifFileObj file("forms.odb", 2);
    char* messages = nullptr;
    // The parser allocates the messages buffer, and the caller frees it with delete[].
    ASSERT_EQ(file.ParseCif("forms.cif", &messages), 0);
    delete[] messages;
    ItemDefinitions definitions(&file);

    const std::vector<std::string> values = generated_values();
    for (std::size_t i = 0; i < constructs.size(); ++i) {
        const ItemDefinitions::Item item = definitions.Lookup("_t.i" + std::to_string(i));
        regex_t pattern;
        const int status = regcomp(&pattern, constructs[i].c_str(), REG_EXTENDED);
        // When regcomp rejects the construct, MatchValue must answer kNoPattern instead of any
        // verdict.
        if (status != 0) {  // "[]*": no pattern at all
            EXPECT_EQ(definitions.MatchValue(item, "a").kind, ItemDefinitions::kNoPattern) << constructs[i];
            continue;
        }
        ASSERT_NE(item.pattern, nullptr) << constructs[i];
        ItemDefinitions::ColumnMatcher column(item);
        for (const std::string& v : values) {
            const Verdict want = expected(pattern, v);
            EXPECT_TRUE(same(column.Match(v), want)) << constructs[i] << " '" << v << "'";
            EXPECT_TRUE(same(definitions.MatchValue(item, v), want)) << constructs[i] << " '" << v << "'";
        }
        regfree(&pattern);
    }
    // The forms the bracket test must tell: matched by hand or by regexec.
    using Form = ItemDefinitions::TypePattern::Form;
    // A whole construct made of one bracket followed by '*' is expected as kCharRun, even with a
    // leading ']', a class name or a collating element. A literal after the bracket, or '+' in
    // place of '*', keeps kRegex.
    const std::map<std::string, Form> forms = {{"[a]b*", Form::kRegex},    {"[a]*b", Form::kRegex},
                                               {"[]a]*", Form::kCharRun},  {"[[:digit:]x]*", Form::kCharRun},
                                               {"[a-z]+", Form::kRegex},   {"[[.-.]a]*", Form::kCharRun}};
    for (std::size_t i = 0; i < constructs.size(); ++i) {
        auto form = forms.find(constructs[i]);
        if (form == forms.end()) continue;
        const ItemDefinitions::Item item = definitions.Lookup("_t.i" + std::to_string(i));
        ASSERT_NE(item.pattern, nullptr);
        EXPECT_EQ(item.pattern->form, form->second) << constructs[i];
    }
}

TEST(ItemDefinitionsColumn, NoPatternForUntypedItems) {
    // With no file there are no definitions, so "_atom_site.id" gets no pattern and both matchers
    // say kNoPattern.
    ItemDefinitions definitions(nullptr);
    const ItemDefinitions::Item item = definitions.Lookup("_atom_site.id");
    ItemDefinitions::ColumnMatcher column(item);
    EXPECT_EQ(column.Match("1").kind, ItemDefinitions::kNoPattern);
    EXPECT_EQ(definitions.MatchValue(item, "1").kind, ItemDefinitions::kNoPattern);
}

}  // namespace
