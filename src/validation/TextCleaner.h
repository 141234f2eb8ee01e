// The work copy's byte rules: every input is copied through them, so no
// reader ever sees a CR, a TAB or a byte outside printable 7-bit text.
//
//   CR LF -> LF         lone CR (also a final one) -> LF
//   LF, 32..126 kept    TAB and 127..255 -> one blank
//   other bytes below 32 dropped
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

class TextCleaner {
public:
    explicit TextCleaner(FILE* out) : out_(out) {}

    // Cleans the next piece of the source. A CR at the end of a piece is
    // judged by the first byte of the next one.
    void Feed(const unsigned char* data, size_t size);
    // Ends the source: a CR still waiting becomes LF. 0, or -1 when a
    // write failed.
    int Finish();

private:
    FILE* out_;
    bool pending_cr_ = false;
    std::vector<char> buffer_;
};

// Copies `in` through the byte rules into `out`. 0 on success, -1 when the
// source cannot be read (also a directory), -2 when the copy cannot be
// written.
int clean_text_stream(FILE* in, FILE* out);

// The same from a file name into a created (or truncated) file name.
int clean_text_file(const char* source, const char* destination);
