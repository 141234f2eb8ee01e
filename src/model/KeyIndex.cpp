#include "model/KeyIndex.h"

#include <algorithm>
#include <iterator>

KeyIndex::Run::const_iterator KeyIndex::LowerBound(const Run& run, const Text& text) {
    return std::lower_bound(run.begin(), run.end(), text,
                            [](const Entry& entry, const Text& t) { return entry.text < t; });
}

void KeyIndex::Add(const Text& text, int k) {
    // Texts mostly come in order: an entry not before the newest run's last
    // one extends that run and keeps it sorted and stable.
    if (!runs_.empty() && !(text < runs_.back().back().text)) {
        runs_.back().push_back({text, k});
    } else {
        runs_.push_back(Run{{text, k}});
    }
    ++size_;
    while (runs_.size() >= 2 && runs_[runs_.size() - 2].size() <= runs_.back().size()) MergeLastTwo();
}

void KeyIndex::MergeLastTwo() {
    Run& older = runs_[runs_.size() - 2];
    Run& newer = runs_.back();
    // std::merge takes the first range's entry of two equal ones first:
    // equal texts stay in the order they were added.
    Run merged;
    merged.reserve(older.size() + newer.size());
    std::merge(older.begin(), older.end(), newer.begin(), newer.end(), std::back_inserter(merged), Before);
    runs_.pop_back();
    runs_.back() = std::move(merged);
}

void KeyIndex::DropRunIfEmpty(size_t r) {
    if (runs_[r].empty()) runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(r));
}

int KeyIndex::First(const Text& text) const {
    // Older runs hold the earlier entries.
    for (const Run& run : runs_) {
        auto at = LowerBound(run, text);
        if (at != run.end() && at->text == text) return at->k;
    }
    return -1;
}

bool KeyIndex::Remove(const Text& text, int k) {
    for (size_t r = 0; r < runs_.size(); ++r) {
        Run& run = runs_[r];
        for (auto at = LowerBound(run, text); at != run.end() && at->text == text; ++at) {
            if (at->k == k) {
                run.erase(at);
                --size_;
                DropRunIfEmpty(r);
                return true;
            }
        }
    }
    return false;
}

bool KeyIndex::Remove(int k) {
    for (size_t r = 0; r < runs_.size(); ++r) {
        Run& run = runs_[r];
        auto at = std::find_if(run.begin(), run.end(), [k](const Entry& entry) { return entry.k == k; });
        if (at != run.end()) {
            run.erase(at);
            --size_;
            DropRunIfEmpty(r);
            return true;
        }
    }
    return false;
}
