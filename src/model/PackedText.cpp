/*
 * Keeps a process-wide pool of long texts, each stored once, and gives a PackedText the pool
 * number of its text. The number fills the first four bytes, and byte 7 carries the pooled mark.
 */
#include "model/PackedText.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace {

// The long texts, each kept once; numbers index `texts`.
struct TextPool {
    std::deque<std::string> storage;
    std::vector<const char*> texts;
    std::unordered_map<std::string_view, uint32_t> numbers;
};

TextPool& Pool() {
    static TextPool* pool = new TextPool;  // lives for the whole run
    return *pool;
}

}  // namespace

void PackedText::AssignPooled(std::string_view text) {
    TextPool& pool = Pool();
    auto found = pool.numbers.find(text);
    uint32_t number;
    if (found != pool.numbers.end()) {
        number = found->second;
    } else {
        // A deque keeps earlier strings in place as it grows, so the stored c_str pointers and the
        // string_view map keys stay valid.
        const std::string& kept = pool.storage.emplace_back(text);
        number = static_cast<uint32_t>(pool.texts.size());
        pool.texts.push_back(kept.c_str());
        pool.numbers.emplace(std::string_view(kept), number);
    }
    Clear();
    std::memcpy(bytes_, &number, sizeof number);
    bytes_[7] = static_cast<char>(kPooled);
}

const char* PackedText::PooledText(uint32_t number) noexcept { return Pool().texts[number]; }
