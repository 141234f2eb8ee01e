// KeyIndex: a chain's lookup of its residue keys by up to three texts (the
// packed bits of each), an ordered multimap in flat form.
//
// Entries of equal texts keep the order they were added in, and a lookup
// gives the earliest. The entries live in one sorted run and a short run of
// recent additions, which is merged into the sorted run once it outgrows
// the square root of the index. A lookup is a binary search and a scan of
// the recent run, an addition mostly an append: 32 bytes per entry where a
// tree would take a node of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class KeyIndex {
  public:
    using Text = std::array<uint64_t, 3>;

    // Adds key k under the text, after the keys already there.
    void Add(const Text& text, int k);
    // The earliest key added under the text; -1 when none.
    int First(const Text& text) const;
    // Removes key k from under the text; false when it is not there.
    bool Remove(const Text& text, int k);
    // Removes key k from under whatever text holds it; false when none.
    bool Remove(int k);

    size_t size() const { return sorted_.size() + recent_.size(); }
    void clear() {
        sorted_.clear();
        recent_.clear();
    }

  private:
    struct Entry {
        Text text;
        int k;
    };
    static bool Before(const Entry& a, const Entry& b) { return a.text < b.text; }
    // The first sorted entry not before the text.
    std::vector<Entry>::const_iterator LowerBound(const Text& text) const;
    void MergeRecent();

    std::vector<Entry> sorted_;  // by text; equal texts in the order added
    std::vector<Entry> recent_;  // in the order added, all after sorted_'s
};
