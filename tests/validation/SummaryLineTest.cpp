// The entry's line of "VALIDATION.summary".
#include "validation/SummaryLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidationTestSupport.h"

namespace {

// Runs write_summary_line on a memory stream and returns exactly the bytes it wrote.
std::string line_of(const SummaryFacts& facts) {
    return vt::written_by([&](FILE* out) { write_summary_line(out, facts); });
}

TEST(SummaryLine, PhrasesInCounterOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> counters;  // position, value
        std::string report, unrecognised;
        std::string expected;
    };
    // The annotator is padded to 11 characters and followed by two spaces; the entry id is padded
    // to 12 and followed by one space: "ann" plus 10 spaces, then "1ABC" plus 9 spaces, 26
    // characters in all.
    const std::string start = "ann          1ABC         ";
    const std::vector<Case> cases = {
        {"nothing found", {}, "", "", start + "OK\n"},
        {"keywords and title", {{9, 1}, {28, 1}}, "", "", start + "missing keywords, missing TITLE, \n"},
        {"counts in the first three", {{0, 12}, {1, 3}, {2, 1}, {35, 2}}, "", "",
         start + "12 close contact(s), 3 bad bond distance(s), 1 bad bond angles(s), missing PubMed ID, \n"},
        {"negative counts are findings too", {{23, -1}}, "", "", start + "mmCIF dictionary compliance, \n"},
        {"alternate conformations in the report", {}, "HETATM 12 ...", "", start + "alternate conformation, \n"},
        {"Z value twice", {{8, 1}}, "\n1ABC: Error: Z value is 4. It should be 8.\n\n", "",
         start + "Z-value error, Z-value error, \n"},
        {"report without findings", {}, "some other text", "", start + "OK\n"},
        {"unrecognised residues end the line", {{21, 1}}, "", "XYZ QQQ",
         start + "extra atom(s), Unrecognized residue(s): XYZ QQQ\n"},
    };
    for (const Case& c : cases) {
        // Zeroed, so only the positions listed in the case add a phrase.
        int counters[kUsedErrorCounters] = {};
        for (auto [at, value] : c.counters) counters[at] = value;
        SummaryFacts facts{"ann", "1ABC", counters, c.report, c.unrecognised};
        EXPECT_EQ(line_of(facts), c.expected) << c.what;
    }
}

TEST(SummaryLine, EveryCounterHasItsOwnPhrase) {
    // Every counter at 1 makes every phrase appear exactly once, in array order.
    int counters[kUsedErrorCounters];
    for (int& c : counters) c = 1;
    SummaryFacts facts{"", "", counters, "", ""};
    const std::string line = line_of(facts);
    // Empty names are still padded to the full widths, so the phrases start at column 26.
    EXPECT_EQ(line.substr(0, 26), std::string(11, ' ') + "  " + std::string(12, ' ') + " ");
    size_t at = 26;
    for (int i = 0; i < kUsedErrorCounters; ++i) {
        std::string phrase = kErrorCounterPhrases[i];
        // In the first three phrases the count replaces the leading two characters, so with a
        // count of 1 they start with "1".
        if (i < 3) phrase.replace(0, 2, "1");
        ASSERT_EQ(line.compare(at, phrase.size(), phrase), 0) << i;
        at += phrase.size();
    }
    // With findings present the line ends right after the last phrase, with no "OK".
    EXPECT_EQ(line.substr(at), "\n");
}

// Padding only fills short names: a longer annotator or id is written in full, followed by the
// same two spaces or one space.
TEST(SummaryLine, LongNamesAreNotCut) {
    int counters[kUsedErrorCounters] = {};
    SummaryFacts facts{"a-very-long-annotator", "entry-id-longer-than-12", counters, "", ""};
    EXPECT_EQ(line_of(facts), "a-very-long-annotator  entry-id-longer-than-12 OK\n");
}

}  // namespace
