// CifString: the byte string behind every table cell, name and message text.
//
// Copies share one reference-counted heap buffer and every changing
// operation separates the string first, so a change is never visible through
// another string. Short values (capacity up to kInlineCapacity, increment
// 1..255) live inside the object instead; they are copied rather than shared,
// which no caller can tell apart except by the capacity a changed copy ends
// up with.
//
// The logical capacity and the growth increment follow fixed rules (see
// Insert), whatever the physical storage: an increment of 0 fixes the
// capacity and an insert then writes only what fits. Running out of memory is
// fatal (the fatal-error exit), never a silently shortened text.
//
// The object is 16 bytes (a table holds millions of them) and holds no
// pointer into itself, so arrays may move it as raw bytes. Its two forms:
//   inline: bytes 0-13 the text and its zero, byte 14 the length (low four
//           bits) and capacity (high four bits), byte 15 the increment;
//   heap:   bytes 0-7 the block pointer, bytes 8-11 the length, byte 15 zero.
// Strings sharing a block always have the same capacity and increment (every
// change separates first), so those live in the block next to the count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/ArrayStorage.h"

class CifString {
  public:
    // Longest text kept inside the object (one more byte holds the zero).
    static constexpr uint32_t kInlineCapacity = 13;
    // Largest increment an inline string can record.
    static constexpr uint32_t kInlineIncrementMax = 255;

    // Empty string with room for size - 1 characters.
    explicit CifString(uint32_t size = 1, uint32_t increment = 1) {
        if (size <= 1 && increment == 1) {
            SetEmpty();  // the default, made for every emptied cell
        } else {
            Init(size, increment);
        }
    }
    // Copy of a zero-terminated text (null counts as empty).
    CifString(const char* text, uint32_t increment = 1);  // NOLINT: implicit on purpose
    // Copy of exactly length bytes of an array (zero bytes included). Every
    // cell a reader makes comes through here, mostly short with increment 1.
    CifString(const char* text, uint32_t length, uint32_t increment) {
        if (increment == 1 && length <= kInlineCapacity && text != nullptr) {
            std::memset(raw_, 0, sizeof raw_);
            std::memcpy(raw_, text, length);
            raw_[kMetaByte] = static_cast<unsigned char>((length << 4) | length);
            raw_[kTagByte] = 1;
        } else {
            InitCopy(text, length, increment);
        }
    }
    // Substring: position and count are clipped to the source.
    CifString(const CifString& source, uint32_t position, uint32_t count, uint32_t increment);

    // Sharing copies; cheap enough to stay inline for tables of millions of
    // cells.
    CifString(const CifString& other) noexcept {
        std::memcpy(raw_, other.raw_, sizeof raw_);
        if (!IsInline()) ++HeapBlock()->refs;
    }
    CifString(CifString&& other) noexcept { StealFrom(other); }
    CifString& operator=(const CifString& other) noexcept {
        if (&other != this) ReplaceBuffer(other);
        return *this;
    }
    CifString& operator=(CifString&& other) noexcept {
        if (&other == this) return *this;
        Release();
        StealFrom(other);
        return *this;
    }
    ~CifString() { Release(); }

    // Plain accessors; the text is always zero-terminated at Length().
    const char* Text() const {
        return IsInline() ? reinterpret_cast<const char*>(raw_) : BlockText(HeapBlock());
    }
    uint32_t Length() const { return IsInline() ? raw_[kMetaByte] & 0x0Fu : HeapLength(); }
    uint32_t Capacity() const {
        return IsInline() ? static_cast<uint32_t>(raw_[kMetaByte] >> 4) : HeapBlock()->capacity;
    }
    uint32_t Increment() const { return IsInline() ? raw_[kTagByte] : HeapBlock()->increment; }
    std::string_view View() const { return std::string_view(Text(), Length()); }

    // Deep copy of *other into this string's own buffer; null: no change.
    void Assign(const CifString* other);
    // Independent string with the same text, capacity and increment.
    CifString Copy() const;

    // Gives this string a buffer of its own; 1 on success.
    int MakeUnique();

    // Inserts (insert != 0) or overwrites n bytes at position; returns the
    // number of bytes written. A position past the end appends.
    uint32_t Insert(uint32_t position, const char* source, uint32_t n, int insert = 1);
    // Removes up to n characters at position; returns how many went.
    uint32_t Remove(uint32_t position, uint32_t n);
    // Empties the text, keeping the capacity.
    void Clear();
    // Moves the text to a new buffer for new_size (capacity new_size - 1);
    // keep != 0 keeps what fits. 0 when the increment is 0.
    int Resize(uint32_t new_size, int keep);
    // Writes count characters at position repeating the pattern; count 0
    // means up to the capacity.
    void Fill(const char* pattern, uint32_t pattern_length, uint32_t position, uint32_t count);
    void ToLower();
    void ToUpper();
    // Removes every blank, tab and newline.
    void SqueezeWhiteSpace();

    // Append the decimal text of a value ("%ld", "%lld", "%d", "%lf").
    uint32_t Append(long value);
    uint32_t Append(long long value);
    uint32_t Append(int value);
    uint32_t Append(double value);

    // Number of newline characters.
    uint32_t CountLines() const;
    // -1, 0 or 1 comparing unsigned bytes; a proper prefix sorts first.
    int Compare(const CifString& other) const;
    int Compare(const CifString& other, uint32_t count) const;
    // Case-folded (toupper) comparison of signed bytes.
    int CompareNoCase(const CifString& other) const;
    // 1 when the text matches the pattern, where the wildcard may stand at
    // the pattern's start and/or end only.
    int WildcardMatch(const CifString& pattern, char wildcard) const;
    int WildcardMatchNoCase(const CifString& pattern, char wildcard) const;

    // " %d %s\n" with the length and the text.
    void Write(FILE* file) const;
    // Reads what Write wrote; a missing or non-positive length leaves the
    // string unchanged.
    void Read(FILE* file);

  private:
    // Header of a heap buffer; the characters follow it.
    struct Block {
        int32_t refs;
        uint32_t capacity;
        uint32_t increment;
    };
    static char* BlockText(Block* block) { return reinterpret_cast<char*>(block + 1); }

    static constexpr size_t kLengthOffset = sizeof(Block*);  // heap form
    static constexpr size_t kMetaByte = kInlineCapacity + 1;  // inline form
    static constexpr size_t kTagByte = 15;                     // 0: heap form

    // Inline storage is used exactly when the capacity and increment fit;
    // fixed-capacity strings keep the shared-buffer behaviour.
    static bool FitsInline(uint32_t capacity, uint32_t increment) {
        return capacity <= kInlineCapacity && increment != 0 && increment <= kInlineIncrementMax;
    }
    bool IsInline() const { return raw_[kTagByte] != 0; }
    Block* HeapBlock() const {
        Block* block;
        std::memcpy(&block, raw_, sizeof block);
        return block;
    }
    uint32_t HeapLength() const {
        uint32_t length;
        std::memcpy(&length, raw_ + kLengthOffset, sizeof length);
        return length;
    }
    char* MutableText() {
        return IsInline() ? reinterpret_cast<char*>(raw_) : BlockText(HeapBlock());
    }
    void SetLength(uint32_t length) {
        if (IsInline()) {
            raw_[kMetaByte] = static_cast<unsigned char>((raw_[kMetaByte] & 0xF0u) | length);
        } else {
            std::memcpy(raw_ + kLengthOffset, &length, sizeof length);
        }
    }

    // Empty string of that capacity and increment on zero-filled storage.
    void InitStorage(uint32_t capacity, uint32_t increment);
    void Init(uint32_t size, uint32_t increment);
    void InitCopy(const char* text, uint32_t length, uint32_t increment);
    // Moves the text to new storage for new_size with that increment.
    void Reshape(uint32_t new_size, uint32_t increment, int keep);
    void Release() {
        if (!IsInline()) {
            Block* block = HeapBlock();
            if (--block->refs == 0) FreeBlock(block);
        }
    }
    // Gives up this string's buffer and shares the other's (an inline text
    // is copied), taking over its length, capacity and increment.
    void ReplaceBuffer(const CifString& other) noexcept {
        if (!other.IsInline()) ++other.HeapBlock()->refs;  // before Release: may be ours
        Release();
        std::memcpy(raw_, other.raw_, sizeof raw_);
    }
    // The empty default string: capacity 0, increment 1.
    void SetEmpty() {
        std::memset(raw_, 0, sizeof raw_);
        raw_[kTagByte] = 1;
    }
    void StealFrom(CifString& other) {
        std::memcpy(raw_, other.raw_, sizeof raw_);
        other.SetEmpty();  // the source is left a valid empty string
    }
    static void FreeBlock(Block* block);
    static Block* AllocateBlock(uint32_t capacity, uint32_t increment);

    alignas(8) unsigned char raw_[16];
};

static_assert(sizeof(CifString) == 16, "a table cell must stay 16 bytes");

// Arrays may move CifStrings as raw bytes: the inline text is reached
// through `this`, never through a stored pointer into the object.
template <>
struct array_storage::Relocatable<CifString> : std::true_type {};

// a's text followed by b's.
CifString operator+(const CifString& a, const CifString& b);

// Case-folded comparison of zero-terminated texts, over the longer length or
// at most count characters.
int str_compare_no_case(const char* a, const char* b);
int str_compare_no_case(const char* a, const char* b, uint32_t count);
