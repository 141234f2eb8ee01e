// KeyIndex: a chain's lookup of its residue keys by up to three texts (the
// packed bits of each), an ordered multimap in flat form.
//
// Entries of equal texts keep the order they were added in, and a lookup
// gives the earliest. The entries live in sorted runs, oldest first, whose
// sizes fall like the digits of a binary counter: an addition starts a run of
// one and merges it with its elders while they are no larger, so each entry
// moves about log n times, and a lookup is a binary search per run (about
// log n runs). 32 bytes per entry where a tree would take a node of its own.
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

    size_t size() const { return size_; }
    void clear() {
        runs_.clear();
        size_ = 0;
    }

  private:
    struct Entry {
        Text text;
        int k;
    };
    using Run = std::vector<Entry>;
    static bool Before(const Entry& a, const Entry& b) { return a.text < b.text; }
    // The first entry of the run not before the text.
    static Run::const_iterator LowerBound(const Run& run, const Text& text);
    void MergeLastTwo();
    void DropRunIfEmpty(size_t r);

    // Each run sorted by text, equal texts in the order added; every entry
    // of a run was added before every entry of the runs after it.
    std::vector<Run> runs_;
    size_t size_ = 0;
};
