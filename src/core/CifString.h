// CifString: the byte string behind every table cell, name and message text.
//
// Copies share one reference-counted heap buffer and every changing
// operation separates the string first, so a change is never visible through
// another string. Short values (capacity up to kInlineCapacity) live inside
// the object instead; they are copied rather than shared, which no caller can
// tell apart except by the capacity a changed copy ends up with.
//
// The logical capacity and the growth increment follow fixed rules (see
// Insert), whatever the physical storage: an increment of 0 fixes the
// capacity and an insert then writes only what fits. Running out of memory is
// fatal (the fatal-error exit), never a silently shortened text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

class CifString {
  public:
    // Longest text kept inside the object (one more byte holds the zero).
    static constexpr uint32_t kInlineCapacity = 15;

    // Empty string with room for size - 1 characters.
    explicit CifString(uint32_t size = 1, uint32_t increment = 1);
    // Copy of a zero-terminated text (null counts as empty).
    CifString(const char* text, uint32_t increment = 1);  // NOLINT: implicit on purpose
    // Copy of exactly length bytes of an array (zero bytes included).
    CifString(const char* text, uint32_t length, uint32_t increment);
    // Substring: position and count are clipped to the source.
    CifString(const CifString& source, uint32_t position, uint32_t count, uint32_t increment);

    // Sharing copies; cheap enough to stay inline for tables of millions of
    // cells.
    CifString(const CifString& other) noexcept
        : store_(other.store_),
          capacity_(other.capacity_),
          length_(other.length_),
          increment_(other.increment_) {
        if (!IsInline()) ++store_.block->refs;
    }
    CifString(CifString&& other) noexcept { StealFrom(other); }
    CifString& operator=(const CifString& other) noexcept;
    CifString& operator=(CifString&& other) noexcept;
    ~CifString() { Release(); }

    // Plain accessors; the text is always zero-terminated at Length().
    const char* Text() const { return IsInline() ? store_.small : BlockText(store_.block); }
    uint32_t Length() const { return length_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t Increment() const { return increment_; }
    std::string_view View() const { return std::string_view(Text(), length_); }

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
    struct Block {
        int32_t refs;
    };
    static char* BlockText(Block* block) { return reinterpret_cast<char*>(block + 1); }

    // Inline storage is used exactly when the capacity fits and the string is
    // growable; fixed-capacity strings keep the shared-buffer behaviour.
    bool IsInline() const { return capacity_ <= kInlineCapacity && increment_ != 0; }
    char* MutableText() { return IsInline() ? store_.small : BlockText(store_.block); }

    void Init(uint32_t size, uint32_t increment);
    void Release() {
        if (!IsInline() && --store_.block->refs == 0) FreeBlock(store_.block);
    }
    void StealFrom(CifString& other) {
        store_ = other.store_;
        capacity_ = other.capacity_;
        length_ = other.length_;
        increment_ = other.increment_;
        // The source is left a valid empty default string.
        other.capacity_ = 0;
        other.length_ = 0;
        other.increment_ = 1;
        other.store_.small[0] = '\0';
    }
    static void FreeBlock(Block* block);
    static Block* AllocateBlock(uint32_t capacity);

    union Storage {
        Block* block;
        char small[kInlineCapacity + 1];
    } store_;
    uint32_t capacity_;
    uint32_t length_;
    uint32_t increment_;
};

// a's text followed by b's.
CifString operator+(const CifString& a, const CifString& b);

// Case-folded comparison of zero-terminated texts, over the longer length or
// at most count characters.
int str_compare_no_case(const char* a, const char* b);
int str_compare_no_case(const char* a, const char* b, uint32_t count);
