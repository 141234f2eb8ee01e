// Key records of the analysis' ordered indices (BTreeObj): the hydrogen-bond
// records of base pairs, and atom pairs of close contacts. Like the library's
// own keys (core/IndexKeys.h) they carry `index`, the position of the keyed
// record in the caller's list, which no comparison looks at.
#pragma once

#include <cstring>

#include "core/IndexKeys.h"

// One hydrogen bond between two bases: chain, residue position, residue
// name and atom name of each side. Texts hold at most 4 characters.
//
// The order groups the bonds of one base couple: chain 1, position 1,
// residue 1, chain 2, position 2, residue 2, and only then the two atoms
// (atom 1 after the second residue, not in field order).
class _BPIndex {
  public:
    _BPIndex() { Clear(); }
    _BPIndex(const _BPIndex& other) = default;  // field by field
    _BPIndex& operator=(const _BPIndex& other) {
        if (this != &other) {
            std::strcpy(chain1, other.chain1);
            position1 = other.position1;
            std::strcpy(residue1, other.residue1);
            std::strcpy(atom1, other.atom1);
            std::strcpy(chain2, other.chain2);
            position2 = other.position2;
            std::strcpy(residue2, other.residue2);
            std::strcpy(atom2, other.atom2);
            index = other.index;
        }
        return *this;
    }
    ~_BPIndex() = default;

    // Every field zero.
    void Clear() {
        std::memset(chain1, 0, sizeof chain1);
        position1 = 0;
        std::memset(residue1, 0, sizeof residue1);
        std::memset(atom1, 0, sizeof atom1);
        std::memset(chain2, 0, sizeof chain2);
        position2 = 0;
        std::memset(residue2, 0, sizeof residue2);
        std::memset(atom2, 0, sizeof atom2);
        index = 0;
    }

    void SetChain1(const char* text) { index_keys::CopyText(chain1, text); }
    void SetPosition1(int value) { position1 = value; }
    void SetResidue1(const char* text) { index_keys::CopyText(residue1, text); }
    void SetAtom1(const char* text) { index_keys::CopyText(atom1, text); }
    void SetChain2(const char* text) { index_keys::CopyText(chain2, text); }
    void SetPosition2(int value) { position2 = value; }
    void SetResidue2(const char* text) { index_keys::CopyText(residue2, text); }
    void SetAtom2(const char* text) { index_keys::CopyText(atom2, text); }
    void SetIndex(int value) { index = value; }

    int GetPosition1() const { return position1; }
    int GetPosition2() const { return position2; }
    const char* GetChain2() const { return chain2; }
    int GetIndex() const { return index; }

    int operator<(const _BPIndex& o) const {
        int c = std::strcmp(chain1, o.chain1);
        if (c != 0) return c < 0 ? 1 : 0;
        if (position1 != o.position1) return position1 < o.position1 ? 1 : 0;
        if ((c = std::strcmp(residue1, o.residue1)) != 0) return c < 0 ? 1 : 0;
        if ((c = std::strcmp(chain2, o.chain2)) != 0) return c < 0 ? 1 : 0;
        if (position2 != o.position2) return position2 < o.position2 ? 1 : 0;
        if ((c = std::strcmp(residue2, o.residue2)) != 0) return c < 0 ? 1 : 0;
        if ((c = std::strcmp(atom1, o.atom1)) != 0) return c < 0 ? 1 : 0;
        return index_keys::TextLess(atom2, o.atom2);
    }
    // Every field but the index.
    int operator==(const _BPIndex& o) const {
        return std::strcmp(chain1, o.chain1) == 0 && position1 == o.position1 &&
                       std::strcmp(residue1, o.residue1) == 0 && std::strcmp(atom1, o.atom1) == 0 &&
                       std::strcmp(chain2, o.chain2) == 0 && position2 == o.position2 &&
                       std::strcmp(residue2, o.residue2) == 0 && std::strcmp(atom2, o.atom2) == 0
                   ? 1
                   : 0;
    }
    int operator!=(const _BPIndex& o) const { return *this == o ? 0 : 1; }

  private:
    char chain1[5];
    int position1;
    char residue1[5];
    char atom1[5];
    char chain2[5];
    int position2;
    char residue2[5];
    char atom2[5];
    int index;
};

// An atom pair of a close contact: the smaller and the larger serial number.
class _CINDEX {
  public:
    _CINDEX() = default;
    _CINDEX(int first_key, int second_key, int position)
        : first(first_key), second(second_key), index(position) {}
    _CINDEX(const _CINDEX& other) = default;
    _CINDEX& operator=(const _CINDEX& other) = default;
    ~_CINDEX() = default;

    int GetFirst() const { return first; }
    int GetSecond() const { return second; }
    int GetIndex() const { return index; }
    void SetFirst(int value) { first = value; }
    void SetSecond(int value) { second = value; }
    void SetIndex(int value) { index = value; }

    int operator<(const _CINDEX& o) const {
        if (first != o.first) return first < o.first ? 1 : 0;
        return second < o.second ? 1 : 0;
    }
    int operator==(const _CINDEX& o) const {
        return first == o.first && second == o.second ? 1 : 0;
    }

  private:
    int first = 0;
    int second = 0;
    int index = -1;
};
