#include "model/KeyIndex.h"

#include <algorithm>

namespace {

// The recent run stays this short at least, so small indexes rarely merge.
constexpr size_t kMinRecent = 32;

}  // namespace

std::vector<KeyIndex::Entry>::const_iterator KeyIndex::LowerBound(const Text& text) const {
    return std::lower_bound(sorted_.begin(), sorted_.end(), text,
                            [](const Entry& entry, const Text& t) { return entry.text < t; });
}

void KeyIndex::Add(const Text& text, int k) {
    recent_.push_back({text, k});
    if (recent_.size() > kMinRecent && recent_.size() * recent_.size() > sorted_.size()) MergeRecent();
}

int KeyIndex::First(const Text& text) const {
    // Every sorted entry was added before every recent one.
    auto at = LowerBound(text);
    if (at != sorted_.end() && at->text == text) return at->k;
    for (const Entry& entry : recent_) {
        if (entry.text == text) return entry.k;
    }
    return -1;
}

bool KeyIndex::Remove(const Text& text, int k) {
    for (auto at = LowerBound(text); at != sorted_.end() && at->text == text; ++at) {
        if (at->k == k) {
            sorted_.erase(at);
            return true;
        }
    }
    for (auto at = recent_.begin(); at != recent_.end(); ++at) {
        if (at->text == text && at->k == k) {
            recent_.erase(at);
            return true;
        }
    }
    return false;
}

bool KeyIndex::Remove(int k) {
    for (std::vector<Entry>* run : {&sorted_, &recent_}) {
        auto at = std::find_if(run->begin(), run->end(), [k](const Entry& entry) { return entry.k == k; });
        if (at != run->end()) {
            run->erase(at);
            return true;
        }
    }
    return false;
}

void KeyIndex::MergeRecent() {
    // Both steps are stable: equal texts stay in the order they were added.
    std::stable_sort(recent_.begin(), recent_.end(), Before);
    const auto middle = static_cast<std::ptrdiff_t>(sorted_.size());
    // Room grows by half again: a merge comes every square root of the index,
    // and exact room would move the whole index to fresh pages each time.
    const size_t needed = sorted_.size() + recent_.size();
    if (sorted_.capacity() < needed) sorted_.reserve(std::max(needed, sorted_.capacity() + sorted_.capacity() / 2));
    sorted_.insert(sorted_.end(), recent_.begin(), recent_.end());
    std::inplace_merge(sorted_.begin(), sorted_.begin() + middle, sorted_.end(), Before);
    recent_.clear();
}
