// Key records of the ordered index (BTreeObj): a key (integer, real, one or
// two texts, or a residue identity) and the data the caller wants back with
// it, usually `index`, the position of the keyed item in the caller's list.
// operator< decides the order and operator== equality in a search; both
// return 1 or 0. Texts compare byte-wise as unsigned bytes, a prefix first.
//
// Fixed text fields hold at most their width minus one characters: a longer
// text is cut there, and the rest of the field is zero-filled.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/CifString.h"

namespace index_keys {

// Bounded copy of a zero-terminated text (null counts as empty) into a fixed field.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) noexcept {
    std::size_t n = 0;
    if (text != nullptr) {
        while (n < N - 1 && text[n] != '\0') ++n;
        std::memcpy(field, text, n);
    }
    std::memset(field + n, 0, N - n);
}

inline int TextLess(const char* a, const char* b) noexcept {
    return std::strcmp(a, b) < 0 ? 1 : 0;
}
inline int TextEqual(const char* a, const char* b) noexcept {
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

}  // namespace index_keys

// Integer key.
class _IIndex {
  public:
    int GetValue() const { return value; }
    int GetIndex() const { return index; }
    void SetValue(int v) { value = v; }
    void SetIndex(int i) { index = i; }

    int operator<(const _IIndex& o) const { return value < o.value ? 1 : 0; }
    int operator==(const _IIndex& o) const { return value == o.value ? 1 : 0; }

  private:
    int value = -1;
    int index = -1;
};

// Integer key, then a short name (at most 9 characters).
class _ISIndex {
  public:
    int GetValue() const { return value; }
    const char* GetName() const { return name; }
    int GetIndex() const { return index; }
    void SetValue(int v) { value = v; }
    void SetName(const char* text) { index_keys::CopyText(name, text); }
    void SetIndex(int i) { index = i; }

    int operator<(const _ISIndex& o) const {
        if (value != o.value) return value < o.value ? 1 : 0;
        return index_keys::TextLess(name, o.name);
    }
    int operator==(const _ISIndex& o) const {
        return value == o.value && index_keys::TextEqual(name, o.name) ? 1 : 0;
    }

  private:
    int value = 0;
    char name[10] = {};
    int index = -1;
};

// Name key (at most 49 characters).
class _SIndex {
  public:
    const char* GetName() const { return name; }
    int GetIndex() const { return index; }
    void SetName(const char* text) { index_keys::CopyText(name, text); }
    void SetIndex(int i) { index = i; }

    int operator<(const _SIndex& o) const { return index_keys::TextLess(name, o.name); }
    int operator==(const _SIndex& o) const { return index_keys::TextEqual(name, o.name); }

  private:
    char name[50] = {};
    int index = -1;
};

// Real-valued key; a value that is not a number is neither less than nor
// equal to anything.
class _DIndex {
  public:
    double GetValue() const { return value; }
    int GetIndex() const { return index; }
    void SetValue(double v) { value = v; }
    void SetIndex(int i) { index = i; }

    int operator<(const _DIndex& o) const { return value < o.value ? 1 : 0; }
    int operator==(const _DIndex& o) const { return value == o.value ? 1 : 0; }

  private:
    double value = -1.0;
    int index = -1;
};

// A pair of texts keyed by the second one only; the first is carried along.
class _SSIndex {
  public:
    _SSIndex();
    _SSIndex(const _SSIndex& other) = default;  // shares both texts
    _SSIndex(_SSIndex&& other) noexcept = default;
    // Each text of this record gets its own copy of the other's.
    _SSIndex& operator=(const _SSIndex& other);
    ~_SSIndex() = default;

    const char* GetFirst() const { return first.Text(); }
    const char* GetSecond() const { return second.Text(); }
    void SetFirst(const char* text);
    void SetSecond(const char* text);

    int operator<(const _SSIndex& o) const { return Compare(o) < 0 ? 1 : 0; }
    int operator==(const _SSIndex& o) const { return Compare(o) == 0 ? 1 : 0; }
    // Three-way comparison of the second texts.
    int Compare(const _SSIndex& o) const { return std::strcmp(second.Text(), o.second.Text()); }

  private:
    CifString first;
    CifString second;
};

// Residue identity: chain ID text, then residue number text (number and
// insertion code, so "10" sorts before "9"); the residue name rides along.
class _SEQNUM {
  public:
    const char* GetResNum() const { return resNum; }
    const char* GetChainId() const { return chainId; }
    const char* GetResName() const { return resName; }
    void SetResNum(const char* text) { index_keys::CopyText(resNum, text); }
    void SetChainId(const char* text) { index_keys::CopyText(chainId, text); }
    void SetResName(const char* text) { index_keys::CopyText(resName, text); }

    int operator<(const _SEQNUM& o) const {
        const int c = std::strcmp(chainId, o.chainId);
        if (c != 0) return c < 0 ? 1 : 0;
        return index_keys::TextLess(resNum, o.resNum);
    }
    int operator==(const _SEQNUM& o) const {
        return index_keys::TextEqual(resNum, o.resNum) && index_keys::TextEqual(chainId, o.chainId)
                   ? 1
                   : 0;
    }

  private:
    char resNum[6] = {};
    char chainId[100] = {};
    char resName[5] = {};
};

// The fields of _ISIndex ordered by the name first, then the value.
class _SIIndex {
  public:
    int GetValue() const { return value; }
    const char* GetName() const { return name; }
    int GetIndex() const { return index; }
    void SetValue(int v) { value = v; }
    void SetName(const char* text) { index_keys::CopyText(name, text); }
    void SetIndex(int i) { index = i; }

    int operator<(const _SIIndex& o) const {
        const int c = std::strcmp(name, o.name);
        if (c != 0) return c < 0 ? 1 : 0;
        return value < o.value ? 1 : 0;
    }
    int operator==(const _SIIndex& o) const {
        return value == o.value && index_keys::TextEqual(name, o.name) ? 1 : 0;
    }

  private:
    int value = 0;
    char name[10] = {};
    int index = -1;
};
