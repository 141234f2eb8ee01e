/*
 * Reads a list file word by word with a memory bound. next_byte retries a getc interrupted by a
 * signal. next_list_word keeps only a bounded prefix of each word and classifies it.
 * shown_list_word shortens a bad word for display, and readable_list_kind decides which file types
 * may be read as a list.
 */
#include "validation/ListFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "validation/RunOptions.h"

namespace {
// How many bytes of a bad word are shown.
constexpr size_t kShownPrefix = 60;

// The next byte of the list, or EOF at its end and on a read error (the
// stream's error set).
int next_byte(FILE* list) {
    for (;;) {
        errno = 0;
        const int c = std::getc(list);
        // Only an EOF caused by EINTR is retried. clearerr lets the next getc read again instead
        // of returning EOF at once.
        if (c != EOF || !std::ferror(list) || errno != EINTR) return c;
        std::clearerr(list);
    }
}

}  // namespace

ListWord next_list_word(FILE* list, std::string& word) {
    word.clear();
    int c;
    while ((c = next_byte(list)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) return std::ferror(list) ? ListWord::kReadError : ListWord::kEnd;
    bool nul = false;
    do {
        nul = nul || c == '\0';
        // Keeps kMaxInputName + 1 bytes at most. One byte over the limit is enough for the size
        // test below to tell kTooLong.
        if (word.size() <= kMaxInputName) word.push_back(static_cast<char>(c));
    } while ((c = next_byte(list)) != EOF && !std::isspace(c));
    if (c == EOF && std::ferror(list)) return ListWord::kReadError;
    if (nul) return ListWord::kHoldsNul;
    return word.size() > kMaxInputName ? ListWord::kTooLong : ListWord::kName;
}

std::string shown_list_word(const std::string& word) {
    // Cuts at the first NUL or at 60 bytes, whichever comes first. A 100-byte word shows its first
    // 60 bytes and "..."; "ab\0cd" shows "ab...".
    const std::string text = word.substr(0, std::min(word.find('\0'), kShownPrefix));
    return text.size() < word.size() ? text + "..." : text;
}

bool readable_list_kind(mode_t mode) {
    return S_ISREG(mode) || S_ISFIFO(mode);
}
