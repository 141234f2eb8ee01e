// A text file held whole in memory and read through a cursor: the
// fixed-column readers step back over as many characters as they need
// (a field that runs on into the next one, a look-ahead at a REMARK line)
// without the one-character limit of a stdio push-back.
#pragma once

#include <cstddef>
#include <string>

class TextStream {
  public:
    static constexpr int kEnd = -1;

    TextStream() = default;
    // A stream over the given text (used by tests and by readers of text
    // held in a table cell).
    explicit TextStream(std::string text) : data_(std::move(text)) { DropCarriageReturns(); }

    // Reads the whole file; false when it cannot be opened or read.
    bool Open(const char* path);

    // The next byte as unsigned char, or kEnd at the end (the cursor then
    // stays at the end).
    int Get() {
        if (pos_ >= data_.size()) return kEnd;
        return static_cast<unsigned char>(data_[pos_++]);
    }
    int Peek() const { return pos_ < data_.size() ? static_cast<unsigned char>(data_[pos_]) : kEnd; }
    // Steps back over n bytes read (never before the start).
    void Unget(size_t n = 1) { pos_ = n > pos_ ? 0 : pos_ - n; }
    bool AtEnd() const { return pos_ >= data_.size(); }

    // Takes up to n bytes, stopping after a line end, onto text: true when
    // a line end was taken (it ends the text), false otherwise. *short_end
    // tells whether the file ended before n bytes.
    bool TakeSpan(size_t n, std::string& text, bool* short_end);
    // Passes over up to n bytes, stopping after a line end: true when a
    // line end was passed. *taken counts the bytes passed.
    bool SkipSpan(size_t n, size_t* taken);

    size_t Position() const { return pos_; }
    void Seek(size_t position) { pos_ = position < data_.size() ? position : data_.size(); }
    size_t Size() const { return data_.size(); }
    const std::string& Text() const { return data_; }

  private:
    // A CR before LF is dropped, so files with DOS line ends read alike.
    void DropCarriageReturns();

    std::string data_;
    size_t pos_ = 0;
};
