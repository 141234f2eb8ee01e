// PackedText: a text of any length in eight bytes, for the names and
// numbers that every atom and residue key carries (atom and residue names,
// chain ids, alternate locations, number texts).
//
// Texts of up to seven characters live inside the object, zero-padded;
// longer ones are kept once in a process-wide pool and the object holds
// their number. Equal texts therefore have equal bytes, so comparing two
// PackedTexts is one eight-byte comparison. The pool only grows, by the
// distinct long texts met (long names are rare).
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

class PackedText {
  public:
    PackedText() noexcept { Clear(); }
    explicit PackedText(const char* text) { Assign(text != nullptr ? std::string_view(text) : std::string_view()); }
    explicit PackedText(std::string_view text) { Assign(text); }
    explicit PackedText(const std::string& text) { Assign(std::string_view(text)); }
    PackedText& operator=(const char* text) {
        Assign(text != nullptr ? std::string_view(text) : std::string_view());
        return *this;
    }
    PackedText& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    PackedText& operator=(const std::string& text) {
        Assign(std::string_view(text));
        return *this;
    }

    // Zero-terminated; valid while this object holds the text (pooled texts
    // for the whole run).
    const char* c_str() const noexcept { return IsPooled() ? PooledText(PoolNumber()) : bytes_; }
    std::string_view view() const noexcept {
        return IsPooled() ? std::string_view(PooledText(PoolNumber())) : std::string_view(bytes_);
    }
    std::string str() const { return std::string(view()); }
    size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return bytes_[0] == '\0' && !IsPooled(); }
    void clear() noexcept { Clear(); }
    char front() const noexcept { return c_str()[0]; }

    bool operator==(const PackedText& other) const noexcept {
        return std::memcmp(bytes_, other.bytes_, sizeof bytes_) == 0;
    }
    bool operator!=(const PackedText& other) const noexcept { return !(*this == other); }
    bool operator==(std::string_view text) const noexcept { return view() == text; }
    bool operator!=(std::string_view text) const noexcept { return view() != text; }
    bool operator==(const char* text) const noexcept { return view() == std::string_view(text != nullptr ? text : ""); }
    bool operator!=(const char* text) const noexcept { return !(*this == text); }
    // Byte order of the texts.
    bool operator<(const PackedText& other) const noexcept { return view() < other.view(); }

    // The eight bytes as one number (equal texts, equal numbers).
    uint64_t Bits() const noexcept {
        uint64_t bits;
        std::memcpy(&bits, bytes_, sizeof bits);
        return bits;
    }

  private:
    static constexpr unsigned char kPooled = 0xFF;

    bool IsPooled() const noexcept { return static_cast<unsigned char>(bytes_[7]) == kPooled; }
    uint32_t PoolNumber() const noexcept {
        uint32_t number;
        std::memcpy(&number, bytes_, sizeof number);
        return number;
    }
    void Clear() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
    void Assign(std::string_view text) {
        if (text.size() < sizeof bytes_) {
            // The text may be this object's own: copy it out first.
            char copy[sizeof bytes_] = {};
            std::memcpy(copy, text.data(), text.size());
            std::memcpy(bytes_, copy, sizeof bytes_);
        } else {
            AssignPooled(text);
        }
    }
    void AssignPooled(std::string_view text);
    static const char* PooledText(uint32_t number) noexcept;

    alignas(8) char bytes_[8];
};

inline std::ostream& operator<<(std::ostream& out, const PackedText& text) { return out << text.view(); }
inline std::string operator+(const std::string& a, const PackedText& b) { return a + b.c_str(); }
inline std::string operator+(const PackedText& a, const std::string& b) { return a.c_str() + b; }

static_assert(sizeof(PackedText) == 8, "a packed text is eight bytes");
