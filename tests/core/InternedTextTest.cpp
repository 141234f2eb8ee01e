/*
 * Tests InternedText, which keeps one shared stored copy for each distinct text. Values made from
 * a literal, a std::string or a string_view slice with equal content all point to the same stored
 * string. Default, null and empty texts are the same value. Earlier values stay readable after
 * many insertions, reassignment rebinds only one object, embedded zero bytes are kept, and a value
 * prints its text to a stream.
 */
#include "core/InternedText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

TEST(InternedText, EqualTextsShareOneCopyWhereverTheyComeFrom) {
    const std::string owned = "CA-C";
    const InternedText a("CA-C");
    const InternedText b(owned);
    const InternedText c(std::string_view("xCA-Cx").substr(1, 4));
    // Equal addresses from str() show that the three values share one stored copy, not three equal
    // strings.
    EXPECT_EQ(&a.str(), &b.str());
    EXPECT_EQ(&a.str(), &c.str());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == InternedText("CA-N"));
    EXPECT_TRUE(a == "CA-C");
    EXPECT_TRUE(a == owned);
    EXPECT_STREQ(a.c_str(), "CA-C");
    EXPECT_EQ(a.size(), 4u);
}

TEST(InternedText, EmptyNullAndDefaultAreOneText) {
    const InternedText none;
    const InternedText null(static_cast<const char*>(nullptr));
    const InternedText blank("");
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none == null);
    EXPECT_TRUE(none == blank);
    EXPECT_STREQ(null.c_str(), "");
    EXPECT_FALSE(none == InternedText(" "));
}

TEST(InternedText, CopiesStayValidAndReassignmentRebinds) {
    // Many distinct texts make the shared set rehash: earlier values must
    // still read back.
    std::vector<InternedText> texts;
    for (int i = 0; i < 20000; ++i) texts.emplace_back(std::to_string(i) + "-name");
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(texts[static_cast<size_t>(i)].str(), std::to_string(i) + "-name");
    InternedText t = texts[7];
    EXPECT_TRUE(t == texts[7]);
    // Assignment points t at another stored text, leaving texts[7] and its text unchanged.
    t = "ALA";
    EXPECT_EQ(t.str(), "ALA");
    EXPECT_EQ(texts[7].str(), "7-name");
    // Texts with zero bytes inside are kept whole.
    const InternedText zero(std::string_view("A\0B", 3));
    EXPECT_EQ(zero.size(), 3u);
    EXPECT_FALSE(zero == InternedText("A"));
    std::ostringstream out;
    out << InternedText("HOH");
    EXPECT_EQ(out.str(), "HOH");
}
