// InsertAllNumbered against InsertAll on the same keys: the same nodes,
// links, heights and cursor, whatever the numbering of the texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "table/TblIndexObj.h"

namespace {

// Slots is asserted first so that Node(s) below stays in range for both trees, and a data mismatch
// stops the test, since links compared against a different key mean nothing.
void ExpectSameTree(const TblIndexObj& got, const TblIndexObj& want) {
    ASSERT_EQ(got.Slots(), want.Slots());
    EXPECT_EQ(got.Root(), want.Root());
    EXPECT_EQ(got.Current(), want.Current());
    EXPECT_EQ(got.NodeCount(), want.NodeCount());
    for (int s = 0; s < static_cast<int>(want.Slots()); ++s) {
        const auto& g = got.Node(s);
        const auto& w = want.Node(s);
        ASSERT_EQ(g.data.View(), w.data.View()) << "slot " << s;
        EXPECT_EQ(g.index, w.index) << "slot " << s;
        EXPECT_EQ(g.parent, w.parent) << "slot " << s;
        EXPECT_EQ(g.left, w.left) << "slot " << s;
        EXPECT_EQ(g.right, w.right) << "slot " << s;
        EXPECT_EQ(g.height, w.height) << "slot " << s;
    }
}

// Returns slot numbers rather than keys, so equal texts in different slots still tell apart; the
// walk moves the cursor, which is why the tree is not const.
std::vector<int> InOrder(TblIndexObj& t) {
    std::vector<int> slots;
    for (int s = t.GetFirst(); s != -1; s = t.GetNext()) slots.push_back(s);
    return slots;
}

// Texts with repeats among them (one text under several numbers), long
// ones kept on the heap, prefixes of each other and the empty text.
std::vector<CifString> RandomTexts(std::mt19937& random, int count) {
    static const char* const kWords[] = {"", "A", "AB", "ABC", "N-CA", "CA-C", "C-O", "P-O1P/O2P", "ALAC-N-CA",
                                         "GLYCA-C-O", "a longer class label", "a longer class label too"};
    std::vector<CifString> texts;
    for (int i = 0; i < count; ++i) {
        std::string text = kWords[random() % (sizeof kWords / sizeof kWords[0])];
        // One text in three gets a digit 0 to 4 appended, so "AB" may become "AB3": more distinct
        // texts, and texts that extend one another.
        if (random() % 3 == 0) text += std::to_string(random() % 5);
        texts.emplace_back(text.c_str());
    }
    return texts;
}

}  // namespace

TEST(TblIndexObjInsertAllNumbered, SameTreeAsInsertAllOnRandomKeys) {
    std::mt19937 random(2024);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round draws 1 to 30 texts and 1 to 400 numbers, so most texts are used many times
        // over.
        const std::vector<CifString> texts = RandomTexts(random, 1 + static_cast<int>(random() % 30));
        std::vector<int32_t> numbers(1 + random() % 400);
        // Some rounds leave texts unused.
        const size_t used = round % 4 == 0 ? 1 + random() % texts.size() : texts.size();
        for (auto& number : numbers) number = static_cast<int32_t>(random() % used);
        std::vector<CifString> keys;
        // keys spells out the numbered texts one by one, which is the input InsertAll takes for
        // the same tree.
        for (const int32_t number : numbers) keys.push_back(texts[static_cast<size_t>(number)]);

        TblIndexObj bulk;
        bulk.InsertAll(keys);
        TblIndexObj numbered;
        numbered.InsertAllNumbered(texts, numbers);
        // The numbered tree must match the bulk one node for node, heights and cursor included,
        // not only in order.
        ExpectSameTree(numbered, bulk);
        EXPECT_TRUE(numbered.IsWellFormed());
        EXPECT_TRUE(numbered.IsOrdered());

        // The walk a run of Inserts gives.
        TblIndexObj one_by_one;
        for (const CifString& key : keys) one_by_one.Insert(key);
        // Against the run of Inserts only the in-order walk is compared, not the shape.
        EXPECT_EQ(InOrder(numbered), InOrder(one_by_one));
    }
}

TEST(TblIndexObjInsertAllNumbered, FilledFoldedOrBadNumbersAsInserts) {
    // Slots 0 and 3 hold the same text "b", so two numbers give equal keys; "A" and "a" are equal
    // only when folded.
    const std::vector<CifString> texts = {CifString("b"), CifString("A"), CifString("a"), CifString("b")};
    const std::vector<int32_t> numbers = {2, 0, 1, 3, 2, 1};
    std::vector<CifString> keys;
    for (const int32_t number : numbers) keys.push_back(texts[static_cast<size_t>(number)]);

    // Pass 0 starts from an index that already holds "c"; pass 1 starts empty but case-folded. In
    // both, InsertAllNumbered is expected to give exactly the tree of one Insert per key.
    for (int folded = 0; folded < 2; ++folded) {
        SCOPED_TRACE(folded ? "case-folded" : "filled");
        TblIndexObj want;
        TblIndexObj got;
        want.SetCaseSense(folded);
        got.SetCaseSense(folded);
        if (!folded) {
            want.Insert(CifString("c"));
            got.Insert(CifString("c"));
        }
        for (const CifString& key : keys) want.Insert(key);
        got.InsertAllNumbered(texts, numbers);
        ExpectSameTree(got, want);
    }

    // A number out of range adds nothing at all.
    TblIndexObj bad;
    // With four texts, 4 is out of range, and the valid 0 before it must not be inserted either;
    // -1 is rejected the same way, and empty inputs add no slot.
    bad.InsertAllNumbered(texts, {0, 4});
    bad.InsertAllNumbered(texts, {-1});
    EXPECT_EQ(bad.Slots(), 0u);
    EXPECT_EQ(bad.Root(), -1);
    bad.InsertAllNumbered({}, {});
    EXPECT_EQ(bad.Slots(), 0u);
}
