// The work copy's byte rules.
#include "validation/TextCleaner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ValidationTestSupport.h"

namespace {

// Feeds the whole input in a single call and expects Finish to report 0.
std::string clean(const std::string& bytes) {
    return vt::written_by([&](FILE* out) {
        TextCleaner cleaner(out);
        cleaner.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(cleaner.Finish(), 0);
    });
}

// The rules written out once more, byte by byte with one byte of look-ahead.
std::string reference_clean(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // A CR directly before an LF is dropped and the LF is written, so CR LF gives one LF; any
        // other CR, including one at the very end, becomes an LF.
        if (b == '\r') {
            if (i + 1 == bytes.size() || bytes[i + 1] != '\n') out += '\n';
        } else if (b == '\n' || (b >= 32 && b <= 126)) {
            out += static_cast<char>(b);
        } else if (b == '\t' || b >= 127) {
            out += ' ';
        }
    }
    return out;
}

TEST(TextCleaner, ByteRules) {
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"empty file", "", ""},
        {"CR LF", "AB\r\nCD\r\n", "AB\nCD\n"},
        {"lone CR", "AB\rCD\r", "AB\nCD\n"},
        {"final CR", "AB\r", "AB\n"},
        {"CR CR LF", "A\r\r\nB", "A\n\nB"},
        {"LF kept", "\n\nA\n", "\n\nA\n"},
        {"TAB", "A\tB\t\tC", "A B  C"},
        {"NUL ESC FF", std::string("A\0B\x1b" "C\fD", 7), "ABCD"},
        {"other controls", std::string("\x01\x02\x07\x08\x0b\x1f" "E", 7), "E"},
        {"byte 233", "caf\xe9!", "caf !"},
        {"DEL and 255", "a\x7f" "b\xff", "a b "},
        {"printable edges", " ~", " ~"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean(c.in), c.out) << c.what;
}

TEST(TextCleaner, AnySplitOfTheSourceGivesTheSameCopy) {
    // A fixed seed makes every round, and any failing round number, reproducible.
    std::mt19937 rng(17);
    const char alphabet[] = {'\r', '\n', '\t', '\0', 'A', ' ', '\x7f', '\xe9', '\x1b', 'z'};
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 199 bytes, so empty sources are included.
        std::string bytes(rng() % 200, ' ');
        for (char& b : bytes) b = alphabet[rng() % sizeof alphabet];

        const std::string pieces = vt::written_by([&](FILE* out) {
            TextCleaner cleaner(out);
            size_t at = 0;
            while (at < bytes.size()) {
                // Pieces are 0 to 6 bytes, so empty Feed calls occur, and a CR at the end of one
                // piece and its LF at the start of the next must still give a single LF.
                size_t piece = std::min<size_t>(rng() % 7, bytes.size() - at);
                cleaner.Feed(reinterpret_cast<const unsigned char*>(bytes.data()) + at, piece);
                at += piece;
            }
            EXPECT_EQ(cleaner.Finish(), 0);
        });
        ASSERT_EQ(pieces, reference_clean(bytes)) << "round " << round;
    }
}

class CleanTextFile : public vt::ScratchDir {};

// The file form of the cleaner: -1 when the source cannot be read as a file, -2 when the
// destination cannot be created.
TEST_F(CleanTextFile, CopiesIntoANewOrTruncatedFileAndReportsUnreadableSources) {
    vt::write_file("in", "A\r\nB\tC\r");
    // The older, longer content must vanish, so the destination is truncated rather than
    // overwritten in place.
    vt::write_file("out", "older and longer content");
    EXPECT_EQ(clean_text_file("in", "out"), 0);
    EXPECT_EQ(vt::read_file("out"), "A\nB C\n");

    EXPECT_EQ(clean_text_file("missing", "out2"), -1);
    // A missing source leaves no destination file behind.
    EXPECT_FALSE(vt::fs::exists("out2"));
    vt::fs::create_directory("dir");
    EXPECT_EQ(clean_text_file("dir", "out3"), -1);
    EXPECT_EQ(clean_text_file("in", "no/such/dir/out"), -2);
}

}  // namespace
