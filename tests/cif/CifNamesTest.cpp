/*
 * Tests the CIF name helpers. get_item_name and get_category_name split a name such as
 * "_cell.length_a" at its first dot into item and category, through both a char-buffer overload
 * and a std::string overload. str_upper_copy and str_lower_copy return case-changed copies that
 * the caller releases with free. Each split case runs through both overloads with the same
 * expectations, so the two forms must agree.
 */
#include "cif/CifNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// itemResult is what get_item_name returns. get_category_name is expected to return 1 for every
// non-null name in the table, even the empty one.
struct NameCase {
    const char* name;
    int itemResult;
    const char* item;
    const char* category;
};

const std::vector<NameCase> kNameCases = {
    {"_atom_site.id", 1, "id", "atom_site"},
    {"_cell.length_a", 1, "length_a", "cell"},
    {"_nodot", 0, "", "nodot"},
    {"_.x", 0, "", ""},           // dot at position 1: no item part
    {"_a.", 1, "", "a"},          // ends in its first dot: empty item, success
    {"_a.b.c", 1, "b.c", "a"},    // only the first dot splits
    {".a.b", 1, "b", "a"},        // the first character is never examined
    {"ab", 0, "", "b"},           // too short for an item part
    {"_", 0, "", ""},
    {"", 0, "", ""},
};

TEST(CifNames, SplitsItemNames) {
    for (const auto& c : kNameCases) {
        SCOPED_TRACE(c.name);
        // Each buffer is one longer than the name, which is the most either part can need. It is
        // filled with 'x' so that a missing terminator shows up in the string comparison.
        std::vector<char> item(std::strlen(c.name) + 1, 'x');
        std::vector<char> category(std::strlen(c.name) + 1, 'x');
        EXPECT_EQ(get_item_name(item.data(), c.name), c.itemResult);
        EXPECT_STREQ(item.data(), c.item);
        EXPECT_EQ(get_category_name(category.data(), c.name), 1);
        EXPECT_STREQ(category.data(), c.category);

        // Prefilled so that a result which appends instead of replacing fails.
        std::string itemString = "junk";
        std::string categoryString = "junk";
        EXPECT_EQ(get_item_name(itemString, c.name), c.itemResult);
        EXPECT_EQ(itemString, c.item);
        EXPECT_EQ(get_category_name(categoryString, c.name), 1);
        EXPECT_EQ(categoryString, c.category);
    }
}

// A null name makes both functions return 0, and each still leaves an empty string in the buffer.
TEST(CifNames, NullNameFails) {
    char out[4] = "xyz";
    EXPECT_EQ(get_item_name(out, nullptr), 0);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "xyz");
    EXPECT_EQ(get_category_name(out, nullptr), 0);
    EXPECT_STREQ(out, "");
}

TEST(CifNames, LongNamesAreNotCut) {
    const std::string category(300, 'c');
    const std::string item(250, 'i');
    const std::string name = "_" + category + "." + item;
    std::string a, b;
    EXPECT_EQ(get_item_name(a, name), 1);
    EXPECT_EQ(a, item);
    get_category_name(b, name);
    EXPECT_EQ(b, category);
}

TEST(CifNames, CaseCopies) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"abc1", "ABC1", "abc1"},
        {"ABC1", "ABC1", "abc1"},
        {"", "", ""},
        {"Mixed_Case.x\xe9", "MIXED_CASE.X\xe9", "mixed_case.x\xe9"},
    };
    for (const auto& c : cases) {
        // Held with free as the deleter so the copies are released even when an expectation fails;
        // the last case's final byte must pass through both copies unchanged.
        std::unique_ptr<char, decltype(&std::free)> up(str_upper_copy(c.in), &std::free);
        std::unique_ptr<char, decltype(&std::free)> low(str_lower_copy(c.in), &std::free);
        EXPECT_STREQ(up.get(), c.upper);
        EXPECT_STREQ(low.get(), c.lower);
    }
}

}  // namespace
