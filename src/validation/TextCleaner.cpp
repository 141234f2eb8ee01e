/*
 * Copies text through a fixed byte map while turning CR and CR LF into LF. TextCleaner carries a
 * pending CR across pieces, so a CR LF split between two reads still becomes one LF.
 * clean_text_stream reads in 64 KiB chunks and reports read and write failures apart, and
 * clean_text_file wraps it with opening and closing.
 */
#include "validation/TextCleaner.h"

#include <array>

namespace {

// What each byte becomes: itself, a blank, or nothing (-1). CR is handled
// apart because it depends on the byte after it.
constexpr int kDrop = -1;

constexpr std::array<int, 256> make_byte_table() {
    std::array<int, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (b == '\n' || (b >= 32 && b <= 126))
            table[b] = b;
        else if (b == '\t' || b >= 127)
            table[b] = ' ';
        else
            table[b] = kDrop;
    }
    return table;
}

constexpr std::array<int, 256> kByteTable = make_byte_table();

constexpr size_t kChunk = 1 << 16;

}  // namespace

void TextCleaner::Feed(const unsigned char* data, size_t size) {
    buffer_.clear();
    // One spare byte leaves room for the LF that a CR pending from the previous piece may add.
    buffer_.reserve(size + 1);
    for (size_t i = 0; i < size; ++i) {
        unsigned char b = data[i];
        if (pending_cr_) {
            pending_cr_ = false;
            // Trace "a\r\rb": the second CR emits LF for the first, then b emits LF for the
            // second, giving "a\n\nb".
            if (b != '\n') buffer_.push_back('\n');  // a lone CR ends a line
        }
        if (b == '\r') {
            pending_cr_ = true;
            continue;
        }
        int c = kByteTable[b];
        if (c != kDrop) buffer_.push_back(static_cast<char>(c));
    }
    if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
}

int TextCleaner::Finish() {
    if (pending_cr_) {
        pending_cr_ = false;
        std::fputc('\n', out_);
    }
    // ferror also catches failed fwrite calls from Feed, whose results are not checked.
    return std::fflush(out_) == 0 && !std::ferror(out_) ? 0 : -1;
}

int clean_text_stream(FILE* in, FILE* out) {
    TextCleaner cleaner(out);
    std::vector<unsigned char> chunk(kChunk);
    size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) cleaner.Feed(chunk.data(), got);
    int written = cleaner.Finish();
    // A read error outranks a write error; Finish runs first so a pending CR is still written.
    if (std::ferror(in)) return -1;
    return written == 0 ? 0 : -2;
}

int clean_text_file(const char* source, const char* destination) {
    FILE* in = std::fopen(source, "rb");
    if (in == nullptr) return -1;
    FILE* out = std::fopen(destination, "wb");
    if (out == nullptr) {
        std::fclose(in);
        return -2;
    }
    int status = clean_text_stream(in, out);
    std::fclose(in);
    // A failed close counts as a write failure only when nothing failed before it.
    if (std::fclose(out) != 0 && status == 0) status = -2;
    return status;
}
