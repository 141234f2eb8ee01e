/*
 * Keeps one shared copy of each distinct non-empty text in a process-wide set that is made once
 * and never freed, so a reference from Intern stays valid until exit; empty text maps to one
 * static string.
 */
#include "core/InternedText.h"

#include <unordered_set>

namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Node-based, so a shared copy never moves once made.
std::unordered_set<std::string, TextHash, std::equal_to<>>& pool() {
    static auto* texts = new std::unordered_set<std::string, TextHash, std::equal_to<>>();
    return *texts;
}

}  // namespace

const std::string& InternedText::Empty() noexcept {
    static const std::string empty;
    return empty;
}

const std::string& InternedText::Intern(std::string_view text) {
    if (text.empty()) return Empty();
    auto& texts = pool();
    auto at = texts.find(text);
    if (at == texts.end()) at = texts.emplace(text).first;
    return *at;
}
