/*
 * KeyIndex is checked against a std::multimap kept by Reference. The first test fills enough
 * entries for several merges, with one text shared by every seventh key, then removes by text and
 * by key and clears. The second runs twenty seeded rounds of random additions, lookups, removals
 * and clears, comparing every answer with Reference and the sizes after each step.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "model/KeyIndex.h"

namespace {

using Text = KeyIndex::Text;

// The index must answer as an ordered multimap does: the earliest key added
// under a text, whatever additions, removals and merges came between.
class Reference {
  public:
    void Add(const Text& text, int k) { map_.emplace(text, k); }
    int First(const Text& text) const {
        auto at = map_.find(text);
        return at != map_.end() ? at->second : -1;
    }
    // Erases an entry only when both its text and its key match; a key filed under another text,
    // or already gone, gives false.
    bool Remove(const Text& text, int k) {
        for (auto [at, end] = map_.equal_range(text); at != end; ++at) {
            if (at->second == k) {
                map_.erase(at);
                return true;
            }
        }
        return false;
    }
    // Searches every text for the key and erases the first entry holding it.
    bool Remove(int k) {
        for (auto at = map_.begin(); at != map_.end(); ++at) {
            if (at->second == k) {
                map_.erase(at);
                return true;
            }
        }
        return false;
    }
    size_t size() const { return map_.size(); }
    void clear() { map_.clear(); }

  private:
    std::multimap<Text, int> map_;
};

}  // namespace

// Keys 3, 10, 17 and so on take the shared text; the others take {k, 0, 0}, which never equals {1,
// 2, 3} because its second field is 0. Removing 3 makes 10 the first; the second removal of 3
// finds nothing; removing 10 by key alone makes 17 the first.
TEST(KeyIndex, EqualTextsKeepTheirOrderAcrossMerges) {
    KeyIndex index;
    const Text shared{1, 2, 3};
    // Enough entries for several merges, the shared text among them.
    for (int k = 0; k < 2000; ++k) index.Add(k % 7 == 3 ? shared : Text{static_cast<uint64_t>(k), 0, 0}, k);
    EXPECT_EQ(index.size(), 2000u);
    EXPECT_EQ(index.First(shared), 3);
    EXPECT_TRUE(index.Remove(shared, 3));
    EXPECT_FALSE(index.Remove(shared, 3));
    EXPECT_EQ(index.First(shared), 10);
    EXPECT_TRUE(index.Remove(10));
    EXPECT_EQ(index.First(shared), 17);
    EXPECT_EQ(index.First(Text{1, 2, 4}), -1);
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.First(shared), -1);
}

TEST(KeyIndex, RandomOperationsAnswerAsAnOrderedMultimap) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        KeyIndex index;
        Reference reference;
        // Few distinct texts, so that many keys share one.
        const uint64_t texts = 1 + rng() % 64;
        // Odd rounds add texts mostly in order, as a chain's residues come.
        uint64_t rising = 0;
        // In odd rounds nine draws in ten climb by 0 or 1 and wrap modulo texts, for example
        // rising 7 with texts 5 gives {2, 0, 0}; other draws pick any first field and a second
        // field of 0 or 1, which doubles the distinct texts.
        auto random_text = [&] {
            if (round % 2 == 1 && rng() % 10 != 0) {
                rising += rng() % 2;
                return Text{rising % texts, 0, 0};
            }
            return Text{rng() % texts, rng() % 2, 0};
        };
        int next_key = 0;
        const int steps = 200 + static_cast<int>(rng() % 3000);
        for (int step = 0; step < steps; ++step) {
            // Of each hundred draws, 55 add, 30 look up, 8 remove by text and key, 6 remove by key
            // alone and 1 clears both.
            const unsigned what = rng() % 100;
            if (what < 55) {
                const Text text = random_text();
                index.Add(text, next_key);
                reference.Add(text, next_key);
                // next_key is never reset, clear included, so every key added is new.
                ++next_key;
            } else if (what < 85) {
                const Text text = random_text();
                ASSERT_EQ(index.First(text), reference.First(text)) << "step " << step;
            } else if (what < 93) {
                const Text text = random_text();
                // The key is drawn from all keys ever issued, so it may be gone already or filed
                // under another text; both cases must give false in both structures. With no key
                // issued yet, 0 is used, avoiding a modulo by zero.
                const int k = next_key > 0 ? static_cast<int>(rng() % static_cast<unsigned>(next_key)) : 0;
                ASSERT_EQ(index.Remove(text, k), reference.Remove(text, k)) << "step " << step;
            } else if (what < 99) {
                const int k = next_key > 0 ? static_cast<int>(rng() % static_cast<unsigned>(next_key)) : 0;
                ASSERT_EQ(index.Remove(k), reference.Remove(k)) << "step " << step;
            } else {
                index.clear();
                reference.clear();
            }
            ASSERT_EQ(index.size(), reference.size());
        }
        // Sweeps every text random_text can produce: first field below texts, second field 0 or 1.
        for (uint64_t t = 0; t < texts; ++t) {
            for (uint64_t second = 0; second < 2; ++second) {
                EXPECT_EQ(index.First(Text{t, second, 0}), reference.First(Text{t, second, 0}));
            }
        }
    }
}
