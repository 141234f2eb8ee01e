/*
 * Implements a byte string whose text lives either inline in raw_ or in a calloc'd heap Block
 * carrying a reference count, a capacity and a growth increment. The editing operations first call
 * MakeUnique, which gives a shared block's text a private copy, then edit the text in place, write
 * a terminator after it and store the new length with SetLength. Growth goes through Reshape,
 * which builds a fresh string and takes over its storage with Release and StealFrom. Insert is the
 * common path for sized copies, assignment, appends and reading from a file. A size beyond 32 bits
 * or a failed allocation ends the program through fatal_error_exit.
 */
#include "core/CifString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/ErrorLog.h"

namespace {

// Sizes are 32-bit; anything larger cannot be held, which is as fatal as an
// allocation that fails.
uint32_t checked_size(uint64_t size) {
    if (size > UINT32_MAX) fatal_error_exit(0);
    return static_cast<uint32_t>(size);
}

}  // namespace

// ---- storage ---------------------------------------------------------------

CifString::Block* CifString::AllocateBlock(uint32_t capacity, uint32_t increment) {
    // Zero-filled: Fill and Resize expose whatever the block held.
    void* raw = std::calloc(1, sizeof(Block) + static_cast<size_t>(capacity) + 1);
    if (raw == nullptr) fatal_error_exit(0);
    Block* block = static_cast<Block*>(raw);
    block->refs = 1;
    block->capacity = capacity;
    block->increment = increment;
    return block;
}

void CifString::InitStorage(uint32_t capacity, uint32_t increment) {
    std::memset(raw_, 0, sizeof raw_);
    if (FitsInline(capacity, increment)) {
        // Inline form: the capacity is stored shifted left by four in the meta byte and the
        // increment in the tag byte, and the memset above leaves every other byte zero.
        raw_[kMetaByte] = static_cast<unsigned char>(capacity << 4);
        raw_[kTagByte] = static_cast<unsigned char>(increment);
    } else {
        Block* block = AllocateBlock(capacity, increment);
        // Heap form: the block's address itself is copied into the leading bytes of raw_.
        std::memcpy(raw_, &block, sizeof block);
    }
}

void CifString::Init(uint32_t size, uint32_t increment) {
    if (size == 0) size = 1;  // room for the terminator at least
    // Capacity counts characters only, so a size of 6 gives capacity 5, and the sixth byte holds
    // the terminator.
    InitStorage(size - 1, increment);
}

void CifString::FreeBlock(Block* block) {
    std::free(block);
}

// ---- construction ----------------------------------------------------------

namespace {

// Size for n characters: n + 1 rounded up to the increment.
uint32_t size_for(uint32_t n, uint32_t increment) {
    uint64_t size = static_cast<uint64_t>(n) + 1;
    // Example: n 5 with increment 4 gives size 6, rounded up to 8. Increment 0 leaves the size at
    // n + 1.
    if (increment != 0) size = (size + increment - 1) / increment * increment;
    return checked_size(size);
}

}  // namespace

// The constructors below make room for the whole text, so an insert into the
// fresh storage is a plain copy.
CifString::CifString(const char* text, uint32_t increment) {
    size_t n = text != nullptr ? std::strlen(text) : 0;
    // A null text is taken as empty.
    Init(size_for(checked_size(n), increment), increment);
    if (n != 0) std::memcpy(MutableText(), text, n);
    SetLength(static_cast<uint32_t>(n));
}

void CifString::InitCopy(const char* text, uint32_t length, uint32_t increment) {
    if (text == nullptr) length = 0;
    Init(size_for(length, increment), increment);
    if (length != 0) std::memcpy(MutableText(), text, length);
    SetLength(length);
}

CifString::CifString(const CifString& source, uint32_t position, uint32_t count,
                     uint32_t increment) {
    uint32_t source_length = source.Length();
    if (position > source_length) position = source_length;
    // Both arguments are clipped to the source. For length 10, position 7 and count 5, count
    // becomes 3; a position past the end copies nothing.
    if (count > source_length - position) count = source_length - position;
    // The size fits the copied part exactly, whatever the increment.
    Init(checked_size(static_cast<uint64_t>(count) + 1), increment);
    if (count != 0) std::memcpy(MutableText(), source.Text() + position, count);
    SetLength(count);
}

void CifString::Assign(const CifString* other) {
    if (other == nullptr || other == this) return;
    // Only the length goes to 0: a shared buffer keeps its text for the
    // other strings, and MakeUnique then copies nothing.
    SetLength(0);
    // Insert grows this string as needed, so a longer source still fits.
    Insert(0, other->Text(), other->Length(), 1);
}

CifString CifString::Copy() const {
    // Asks for one byte past this string's capacity, for the terminator, with the same increment.
    CifString copy(checked_size(static_cast<uint64_t>(Capacity()) + 1), Increment());
    copy.Insert(0, Text(), Length(), 1);
    return copy;
}

// ---- changing operations ---------------------------------------------------

int CifString::MakeUnique() {
    // An inline string or a block's sole holder can already be written in place.
    if (IsInline() || HeapBlock()->refs == 1) return 1;
    // A fresh default string receiving the text: its capacity and increment
    // become this string's.
    CifString fresh(1, 1);
    fresh.Insert(0, Text(), Length(), 1);
    // This string gives up its current storage and takes fresh's, so the text other sharers see is
    // left as it was.
    Release();
    StealFrom(fresh);
    return 1;
}

void CifString::Reshape(uint32_t new_size, uint32_t increment, int keep) {
    // Size 0 is raised to 1 so there is still room for the terminator.
    if (new_size == 0) new_size = 1;
    CifString fresh(new_size, increment);
    if (keep) {
        uint32_t capacity = fresh.Capacity();
        // The kept text is cut to the new capacity, so the terminator must be rewritten after it.
        uint32_t kept = Length() < capacity ? Length() : capacity;
        std::memcpy(fresh.MutableText(), Text(), kept);
        fresh.MutableText()[kept] = '\0';
        fresh.SetLength(kept);
    }
    Release();
    StealFrom(fresh);
}

int CifString::Resize(uint32_t new_size, int keep) {
    uint32_t increment = Increment();
    // Increment 0 marks a string that may not change size, and the call then reports 0.
    if (increment == 0) return 0;
    Reshape(new_size, increment, keep);
    return 1;
}

uint32_t CifString::Insert(uint32_t position, const char* source, uint32_t n, int insert) {
    if (source == nullptr) n = 0;
    // A source inside this string's own buffer would not survive a move to
    // a new buffer; take a private copy first.
    std::string own;
    uintptr_t from = reinterpret_cast<uintptr_t>(source);
    uintptr_t text = reinterpret_cast<uintptr_t>(Text());
    if (n != 0 && from >= text && from <= text + Capacity()) {
        own.assign(source, n);
        source = own.data();
    }

    if (!MakeUnique()) return 0;

    uint32_t capacity = Capacity();
    uint32_t length = Length();
    if (insert) {
        uint32_t increment = Increment();
        uint32_t room = capacity - length;
        // Example: capacity 10, length 8, increment 4 and n 5 give room 2 and missing 3. The step
        // is the larger of 3 and 8, so Reshape is asked for size 19 with increment 8. With
        // increment 0 there is no growth, and the insert is cut to the room.
        if (n > room && increment != 0) {
            uint64_t missing = n - room;
            uint64_t step = missing > 2ull * increment ? missing : 2ull * increment;
            step = (step + increment - 1) / increment * increment;
            // An increment above half of UINT32_MAX is kept rather than doubled, so the product
            // cannot wrap.
            uint32_t doubled = increment > UINT32_MAX / 2 ? increment : increment * 2;
            Reshape(checked_size(static_cast<uint64_t>(capacity) + step + 1), doubled, 1);
            capacity = Capacity();
        }
    }

    if (position > length) position = length;
    char* dst = MutableText();
    if (insert) {
        if (n > capacity - length) n = capacity - length;
        // Insert mode: the tail moves right by n so the new bytes go into the gap.
        if (position < length) std::memmove(dst + position + n, dst + position, length - position);
    } else {
        // Overwrite mode: bytes from position on are replaced up to the capacity. Writing "XYZW"
        // at 3 into "hello" gives "helXYZW", length 7, if the capacity allows.
        if (n > capacity - position) n = capacity - position;
    }
    if (n != 0) std::memcpy(dst + position, source, n);
    if (insert) {
        length += n;
    } else if (position + n > length) {
        length = position + n;
    }
    dst[length] = '\0';
    SetLength(length);
    return n;
}

uint32_t CifString::Remove(uint32_t position, uint32_t n) {
    if (!MakeUnique()) return 0;
    uint32_t length = Length();
    // MakeUnique runs even when nothing ends up being removed. For length 10, position 8 and n 5,
    // only 2 bytes go.
    if (n == 0 || position >= length) return 0;
    if (n > length - position) n = length - position;
    char* dst = MutableText();
    std::memmove(dst + position, dst + position + n, length - position - n);
    length -= n;
    dst[length] = '\0';
    SetLength(length);
    return n;
}

void CifString::Clear() {
    if (!MakeUnique()) return;
    SetLength(0);
    MutableText()[0] = '\0';
}

void CifString::Fill(const char* pattern, uint32_t pattern_length, uint32_t position,
                     uint32_t count) {
    if (!MakeUnique()) return;
    uint32_t capacity = Capacity();
    if (capacity == 0 || pattern_length == 0 || pattern == nullptr) return;
    // Count 0 means fill to the capacity. Example: capacity 8, pattern "ab" and position 2 give
    // count 6 and length 8, and bytes 0 and 1 keep whatever the buffer held.
    if (count == 0) count = capacity;
    if (position >= capacity) position = capacity - 1;
    if (count > capacity - position) count = capacity - position;
    char* dst = MutableText();
    for (uint32_t i = 0; i < count; ++i) dst[position + i] = pattern[i % pattern_length];
    dst[position + count] = '\0';
    SetLength(position + count);
}

void CifString::ToLower() {
    if (!MakeUnique()) return;
    char* dst = MutableText();
    for (uint32_t i = 0, n = Length(); i < n; ++i)
        dst[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(dst[i])));
}

void CifString::ToUpper() {
    if (!MakeUnique()) return;
    char* dst = MutableText();
    for (uint32_t i = 0, n = Length(); i < n; ++i)
        dst[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(dst[i])));
}

void CifString::SqueezeWhiteSpace() {
    if (!MakeUnique()) return;
    char* dst = MutableText();
    uint32_t out = 0;
    for (uint32_t i = 0, n = Length(); i < n; ++i) {
        char c = dst[i];
        // Every space, tab and newline is dropped rather than runs being collapsed; a carriage
        // return stays.
        if (c != ' ' && c != '\t' && c != '\n') dst[out++] = c;
    }
    dst[out] = '\0';
    SetLength(out);
}

uint32_t CifString::Append(long value) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%ld", value);
    return Insert(Length(), buf, static_cast<uint32_t>(n), 1);
}

uint32_t CifString::Append(long long value) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%lld", value);
    return Insert(Length(), buf, static_cast<uint32_t>(n), 1);
}

uint32_t CifString::Append(int value) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", value);
    return Insert(Length(), buf, static_cast<uint32_t>(n), 1);
}

uint32_t CifString::Append(double value) {
    // "%lf" of a huge double runs to over 300 digits.
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%lf", value);
    if (n < 0) return 0;
    // Output cut short by the buffer is appended only as far as the buffer held it.
    if (static_cast<size_t>(n) >= sizeof buf) n = sizeof buf - 1;
    return Insert(Length(), buf, static_cast<uint32_t>(n), 1);
}

// ---- queries ---------------------------------------------------------------

uint32_t CifString::CountLines() const {
    const char* text = Text();
    uint32_t lines = 0;
    // Counts newline bytes, so "abc\ndef" gives 1.
    for (uint32_t i = 0; i < Length(); ++i)
        if (text[i] == '\n') ++lines;
    return lines;
}

int CifString::Compare(const CifString& other) const {
    return Compare(other, Length() > other.Length() ? Length() : other.Length());
}

int CifString::Compare(const CifString& other, uint32_t count) const {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(Text());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other.Text());
    // span is the shared prefix, cut to count. For "abc" against "abd" with count 2, the result is
    // 0.
    uint32_t m = Length() < other.Length() ? Length() : other.Length();
    uint32_t span = m < count ? m : count;
    if (span != 0) {
        int c = std::memcmp(a, b, span);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (span == count) return 0;
    // Past the shorter text: its terminator against the other's next byte.
    if (a[m] == b[m]) return 0;
    return a[m] < b[m] ? -1 : 1;
}

namespace {

// Upper-cased byte at i, read as a signed 8-bit value; bytes past the text's
// terminator read as 0.
int folded_at(const char* text, uint32_t length, uint32_t i) {
    if (i > length) return 0;
    int c = std::toupper(static_cast<unsigned char>(text[i]));
    // The byte is read as signed, so here bytes above 127 sort below ASCII letters, while Compare
    // orders them by unsigned value.
    return static_cast<signed char>(c);
}

int compare_no_case(const char* a, uint32_t la, const char* b, uint32_t lb, uint32_t count) {
    uint32_t longer = la > lb ? la : lb;
    uint32_t i = 0;
    for (; i < longer && i < count; ++i) {
        int ca = folded_at(a, la, i);
        int cb = folded_at(b, lb, i);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i == count) return 0;
    int ca = folded_at(a, la, i);
    int cb = folded_at(b, lb, i);
    if (ca == cb) return 0;
    return ca < cb ? -1 : 1;
}

// T begins with the n bytes of p (a text that ends early fails).
bool begins_with(const char* t, uint32_t tl, const char* p, uint32_t n) {
    // An empty p matches any text.
    return n <= tl && std::memcmp(t, p, n) == 0;
}

int wildcard_match(const char* t, uint32_t tl, const char* p, uint32_t pl, char w) {
    if (pl == 0) return 1;
    bool leading = p[0] == w;
    bool trailing = p[pl - 1] == w;
    // Only a wildcard at the very start or end is special; one in the middle is a literal byte.
    // With no leading wildcard the test is a prefix test, so "ab" matches "abc".
    if (!leading && !trailing) return begins_with(t, tl, p, pl) ? 1 : 0;
    if (!leading) return begins_with(t, tl, p, pl - 1) ? 1 : 0;
    if (pl == 1) return 0;  // the wildcard alone
    const char* middle = p + 1;
    // With a leading wildcard the middle may occur anywhere, even without a trailing one: "*bc"
    // matches "abcd". An empty text never matches here.
    uint32_t ml = trailing ? pl - 2 : pl - 1;
    for (uint32_t i = 0; i < tl; ++i)
        if (begins_with(t + i, tl - i, middle, ml)) return 1;
    return 0;
}

}  // namespace

int CifString::CompareNoCase(const CifString& other) const {
    uint32_t longer = Length() > other.Length() ? Length() : other.Length();
    return compare_no_case(Text(), Length(), other.Text(), other.Length(), longer);
}

int str_compare_no_case(const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    uint32_t la = static_cast<uint32_t>(std::strlen(a));
    uint32_t lb = static_cast<uint32_t>(std::strlen(b));
    return compare_no_case(a, la, b, lb, la > lb ? la : lb);
}

int str_compare_no_case(const char* a, const char* b, uint32_t count) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    uint32_t la = static_cast<uint32_t>(std::strlen(a));
    uint32_t lb = static_cast<uint32_t>(std::strlen(b));
    return compare_no_case(a, la, b, lb, count);
}

int CifString::WildcardMatch(const CifString& pattern, char wildcard) const {
    return wildcard_match(Text(), Length(), pattern.Text(), pattern.Length(), wildcard);
}

int CifString::WildcardMatchNoCase(const CifString& pattern, char wildcard) const {
    // ToLower runs on these copies, and MakeUnique separates them from any block they share.
    CifString text(*this);
    CifString pat(pattern);
    text.ToLower();
    pat.ToLower();
    return text.WildcardMatch(pat, wildcard);
}

CifString operator+(const CifString& a, const CifString& b) {
    // Insert grows sum whenever the starting size leaves too little room.
    CifString sum(a.Length() + b.Length(), 1);
    sum.Insert(sum.Length(), a.Text(), a.Length(), 1);
    sum.Insert(sum.Length(), b.Text(), b.Length(), 1);
    return sum;
}

// ---- files -----------------------------------------------------------------

void CifString::Write(FILE* file) const {
    // Writes a blank, the decimal length, a blank, the text and a newline; Read takes this apart
    // in the same order.
    std::fprintf(file, " %d %s\n", static_cast<int>(Length()), Text());
}

void CifString::Read(FILE* file) {
    int n = 0;
    // An unreadable or non-positive length leaves the string unchanged.
    if (std::fscanf(file, "%d", &n) != 1 || n <= 0) return;
    std::fgetc(file);  // the separating blank
    // Read in pieces: a damaged length must not reserve gigabytes up front.
    std::string bytes;
    char chunk[4096];
    size_t wanted = static_cast<size_t>(n);
    while (bytes.size() < wanted) {
        size_t ask = wanted - bytes.size() < sizeof chunk ? wanted - bytes.size() : sizeof chunk;
        size_t got = std::fread(chunk, 1, ask, file);
        bytes.append(chunk, got);
        // A short read ends the loop, and the string takes whatever bytes arrived.
        if (got < ask) break;
    }
    SetLength(0);
    Insert(0, bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
}
