// The words of a list file: each name in turn, and a word that cannot name a
// file read past in bounded memory.
#include "validation/ListFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "validation/RunOptions.h"

namespace {

struct Word {
    ListWord kind;
    std::string text;
};

std::vector<Word> words_of(const std::string& list, size_t* longest_kept = nullptr) {
    FILE* in = std::tmpfile();
    EXPECT_NE(in, nullptr);
    std::fwrite(list.data(), 1, list.size(), in);
    std::rewind(in);
    std::vector<Word> words;
    std::string word;
    for (ListWord got; (got = next_list_word(in, word)) != ListWord::kEnd;) {
        words.push_back({got, word});
        if (longest_kept != nullptr) *longest_kept = std::max(*longest_kept, word.capacity());
    }
    std::fclose(in);
    return words;
}

TEST(ListFile, WordsAreSeparatedByAnyWhiteSpace) {
    const std::vector<Word> words = words_of("\n a.pdb\tb.cif\r\n\vc.pdb.gz\f\n  ");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, "a.pdb");
    EXPECT_EQ(words[1].text, "b.cif");
    EXPECT_EQ(words[2].text, "c.pdb.gz");
    for (const Word& w : words) EXPECT_EQ(w.kind, ListWord::kName);
    EXPECT_TRUE(words_of(" \n\t").empty());
    EXPECT_TRUE(words_of("").empty());
    // A last name without a new line after it.
    ASSERT_EQ(words_of("x y").size(), 2u);
}

TEST(ListFile, AWordTooLongIsReadPastInBoundedMemory) {
    const std::string fits(kMaxInputName, 'a');
    const std::string over(kMaxInputName + 1, 'b');
    const std::string huge(8u << 20, 'c');  // 8 MiB without a blank
    size_t kept = 0;
    const std::vector<Word> words = words_of(fits + " " + over + "\n" + huge + "\nnext.pdb", &kept);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].kind, ListWord::kName);
    EXPECT_EQ(words[0].text, fits);
    EXPECT_EQ(words[1].kind, ListWord::kTooLong);
    EXPECT_EQ(words[2].kind, ListWord::kTooLong);
    EXPECT_EQ(words[3].kind, ListWord::kName);
    EXPECT_EQ(words[3].text, "next.pdb");
    // Never more than one byte past the longest name is kept.
    EXPECT_LE(words[2].text.size(), kMaxInputName + 1);
    EXPECT_LT(kept, 4096u);
}

TEST(ListFile, AWordWithANulByteIsNoName) {
    const std::vector<Word> words = words_of(std::string("a\0b.pdb ok.pdb ", 15) + std::string(500, 'x') + '\0');
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].kind, ListWord::kHoldsNul);
    EXPECT_EQ(shown_list_word(words[0].text), "a...");
    EXPECT_EQ(words[1].kind, ListWord::kName);
    // A NUL past what is kept of a long word still counts.
    EXPECT_EQ(words[2].kind, ListWord::kHoldsNul);
}

TEST(ListFile, AWordIsShownByAShortPrefix) {
    EXPECT_EQ(shown_list_word("short.pdb"), "short.pdb");
    EXPECT_EQ(shown_list_word(std::string(60, 'n')), std::string(60, 'n'));
    EXPECT_EQ(shown_list_word(std::string(61, 'n')), std::string(60, 'n') + "...");
    EXPECT_EQ(shown_list_word(std::string(300, 'n')), std::string(60, 'n') + "...");
    EXPECT_EQ(shown_list_word(std::string("\0abc", 4)), "...");
}

// A list whose reads go as `steps` say, one step a read: some text, or a
// failure with that errno. Then its end.
using ReadStep = std::variant<std::string, int>;

struct ScriptedReads {
    std::vector<ReadStep> steps;
    size_t next = 0;
};

ssize_t scripted_read(void* cookie, char* buffer, size_t size) {
    auto* reads = static_cast<ScriptedReads*>(cookie);
    if (reads->next == reads->steps.size()) return 0;
    ReadStep& step = reads->steps[reads->next];
    if (const int* error = std::get_if<int>(&step)) {
        ++reads->next;
        errno = *error;
        return -1;
    }
    std::string& text = std::get<std::string>(step);
    const size_t given = std::min(size, text.size());
    std::memcpy(buffer, text.data(), given);
    text.erase(0, given);
    if (text.empty()) ++reads->next;
    return static_cast<ssize_t>(given);
}

// The words read from such a list up to its end or a read error, each as
// its text, or "<end>" / "<error: ...>" for how the reading stopped.
std::vector<std::string> read_as_scripted(std::vector<ReadStep> steps) {
    ScriptedReads reads{std::move(steps)};
    FILE* in = fopencookie(&reads, "r", cookie_io_functions_t{scripted_read, nullptr, nullptr, nullptr});
    EXPECT_NE(in, nullptr);
    std::vector<std::string> seen;
    std::string word;
    for (;;) {
        const ListWord got = next_list_word(in, word);
        if (got == ListWord::kEnd) {
            seen.push_back("<end>");
            break;
        }
        if (got == ListWord::kReadError) {
            seen.push_back(std::string("<error: ") + std::strerror(errno) + ">");
            break;
        }
        seen.push_back(word);
    }
    std::fclose(in);
    return seen;
}

// A list that cannot be read on is not a list that ended: a read error
// stops the words there, and a word it cut short is not taken for a name.
// A read interrupted by a signal is made again, also inside a word.
TEST(ListFile, AReadErrorIsNoEndOfTheList) {
    using Seen = std::vector<std::string>;
    const std::string io_error = "<error: " + std::string(std::strerror(EIO)) + ">";
    EXPECT_EQ(read_as_scripted({EIO}), (Seen{io_error}));
    EXPECT_EQ(read_as_scripted({std::string("a.pdb b.pdb\n"), EIO, std::string("c.pdb\n")}),
              (Seen{"a.pdb", "b.pdb", io_error}));
    EXPECT_EQ(read_as_scripted({std::string("a.pdb b.p"), EIO, std::string("db\n")}), (Seen{"a.pdb", io_error}));
    EXPECT_EQ(read_as_scripted({EINTR, std::string("a.pdb b.p"), EINTR, std::string("db"), EINTR}),
              (Seen{"a.pdb", "b.pdb", "<end>"}));
}

}  // namespace
