#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/PairKeys.h"
#include "core/BTreeObj.h"

namespace {

struct Bond {
    const char* chain1;
    int position1;
    const char* residue1;
    const char* atom1;
    const char* chain2;
    int position2;
    const char* residue2;
    const char* atom2;
};

_BPIndex Key(const Bond& b, int index = 0) {
    _BPIndex k;
    k.SetChain1(b.chain1);
    k.SetPosition1(b.position1);
    k.SetResidue1(b.residue1);
    k.SetAtom1(b.atom1);
    k.SetChain2(b.chain2);
    k.SetPosition2(b.position2);
    k.SetResidue2(b.residue2);
    k.SetAtom2(b.atom2);
    k.SetIndex(index);
    return k;
}

// Each row differs from the base in one field only, and that field puts it
// after the base: the order is chain 1, position 1, residue 1, chain 2,
// position 2, residue 2, atom 1, atom 2.
TEST(PairKeysTest, EachBasePairFieldDecidesInItsTurn) {
    const Bond base = {"A", 5, "G", "N1", "B", 20, "C", "N3"};
    struct Row {
        const char* field;
        Bond later;
    };
    const std::vector<Row> rows = {
        {"chain 1", {"B", 5, "G", "N1", "B", 20, "C", "N3"}},
        {"position 1", {"A", 6, "G", "N1", "B", 20, "C", "N3"}},
        {"residue 1", {"A", 5, "U", "N1", "B", 20, "C", "N3"}},
        {"chain 2", {"A", 5, "G", "N1", "C", 20, "C", "N3"}},
        {"position 2", {"A", 5, "G", "N1", "B", 21, "C", "N3"}},
        {"residue 2", {"A", 5, "G", "N1", "B", 20, "U", "N3"}},
        {"atom 1", {"A", 5, "G", "O6", "B", 20, "C", "N3"}},
        {"atom 2", {"A", 5, "G", "N1", "B", 20, "C", "N4"}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Key(base) < Key(r.later), 1) << r.field;
        EXPECT_EQ(Key(r.later) < Key(base), 0) << r.field;
        EXPECT_EQ(Key(base) == Key(r.later), 0) << r.field;
    }
    // Signed positions, texts byte by byte (a prefix first, upper case
    // before lower case).
    EXPECT_EQ(Key({"A", -1, "G", "N1", "B", 20, "C", "N3"}) < Key(base), 1);
    EXPECT_EQ(Key({"", 5, "G", "N1", "B", 20, "C", "N3"}) < Key(base), 1);
    EXPECT_EQ(
        Key({"A", 5, "G", "N1", "B", 20, "C", "N3"}) < Key({"a", 5, "G", "N1", "B", 20, "C", "N3"}),
        1);
    EXPECT_EQ(Key({"A", 5, "G", "N1", "B", 20, "C", "N3"}) <
                  Key({"AA", 5, "G", "N1", "B", 20, "C", "N3"}),
              1);
}

// The atom of base 1 counts only after the second residue: a smaller atom 1
// loses to a larger residue 2, and wins once residue 2 is equal.
TEST(PairKeysTest, AtomOneComesAfterResidueTwo) {
    const _BPIndex small_atom_big_residue = Key({"A", 5, "G", "N1", "B", 20, "U", "O4"});
    const _BPIndex big_atom_small_residue = Key({"A", 5, "G", "O6", "B", 20, "C", "N4"});
    EXPECT_EQ(big_atom_small_residue < small_atom_big_residue, 1);
    EXPECT_EQ(small_atom_big_residue < big_atom_small_residue, 0);
    EXPECT_EQ(
        Key({"A", 5, "G", "N1", "B", 20, "C", "O2"}) < Key({"A", 5, "G", "O6", "B", 20, "C", "N4"}),
        1);
}

TEST(PairKeysTest, BasePairEqualityIgnoresTheIndexAndCopiesKeepEveryField) {
    const Bond bond = {"A", 5, "G", "N1", "B", 20, "C", "N3"};
    EXPECT_EQ(Key(bond, 1) == Key(bond, 2), 1);
    EXPECT_EQ(Key(bond, 1) != Key(bond, 2), 0);
    EXPECT_EQ(Key(bond, 1) < Key(bond, 2), 0);
    EXPECT_EQ(Key(bond, 2) < Key(bond, 1), 0);

    const _BPIndex zero;
    EXPECT_EQ(zero.GetIndex(), 0);
    EXPECT_EQ(zero.GetPosition1(), 0);
    EXPECT_EQ(zero.GetPosition2(), 0);
    EXPECT_STREQ(zero.GetChain2(), "");
    EXPECT_EQ(zero < Key(bond), 1);

    _BPIndex assigned;
    assigned = Key(bond, 7);
    const _BPIndex copied(assigned);
    for (const _BPIndex& k : {assigned, copied}) {
        EXPECT_EQ(k == Key(bond), 1);
        EXPECT_EQ(k.GetIndex(), 7);
        EXPECT_EQ(k.GetPosition1(), 5);
        EXPECT_EQ(k.GetPosition2(), 20);
        EXPECT_STREQ(k.GetChain2(), "B");
    }
    assigned.Clear();
    EXPECT_EQ(assigned == zero, 1);
    EXPECT_EQ(assigned.GetIndex(), 0);

    // Texts hold four characters; the rest of a longer one is cut.
    _BPIndex cut = Key({"ABCDEF", 1, "RESNAME", "ATOMNAME", "CHAINS", 2, "NAMES", "O2PRIME"});
    EXPECT_EQ(cut == Key({"ABCD", 1, "RESN", "ATOM", "CHAI", 2, "NAME", "O2PR"}), 1);
}

// The records of two base couples, given in an order the index must
// rearrange, with two bonds of equal keys kept in the order given.
TEST(PairKeysTest, IndexWalksBasePairsInKeyOrder) {
    const std::vector<Bond> bonds = {
        {"B", 3, "C", "N4", "A", 10, "G", "O6"},  // 0
        {"A", 2, "G", "O6", "B", 9, "C", "N4"},   // 1
        {"A", 2, "G", "N1", "B", 9, "C", "N3"},   // 2
        {"A", 2, "G", "N2", "B", 9, "C", "O2"},   // 3
        {"A", 2, "G", "N1", "B", 9, "C", "N3"},   // 4, equal to 2
        {"A", 1, "U", "N3", "B", 10, "A", "N1"},  // 5
    };
    BTreeObj<_BPIndex> index;
    for (size_t k = 0; k < bonds.size(); ++k) index.Insert(Key(bonds[k], static_cast<int>(k)));
    std::vector<int> walked;
    ASSERT_GE(index.GetFirst(), 0);
    do {
        walked.push_back(index.GetCurrent().GetIndex());
    } while (index.GetNext() == 1);
    EXPECT_EQ(walked, (std::vector<int>{5, 2, 4, 3, 1, 0}));
}

TEST(PairKeysTest, ContactPairsOrderByFirstThenSecondKey) {
    struct Row {
        _CINDEX before, after;
    };
    const std::vector<Row> rows = {
        {_CINDEX(1, 9, 0), _CINDEX(2, 3, 0)},   // first decides
        {_CINDEX(-4, 9, 0), _CINDEX(3, 1, 0)},  // signed
        {_CINDEX(2, 3, 5), _CINDEX(2, 4, 1)},   // second decides, index ignored
        {_CINDEX(2, -3, 0), _CINDEX(2, 0, 0)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.before < r.after, 1);
        EXPECT_EQ(r.after < r.before, 0);
        EXPECT_EQ(r.before == r.after, 0);
    }
    EXPECT_EQ(_CINDEX(7, 8, 1) == _CINDEX(7, 8, 2), 1);
    EXPECT_EQ(_CINDEX(7, 8, 1) < _CINDEX(7, 8, 2), 0);
    EXPECT_EQ(_CINDEX(8, 7, 1) == _CINDEX(7, 8, 1), 0);

    const _CINDEX zero;
    EXPECT_EQ(zero.GetFirst(), 0);
    EXPECT_EQ(zero.GetSecond(), 0);
    EXPECT_EQ(zero.GetIndex(), -1);
    _CINDEX k;
    k.SetFirst(3);
    k.SetSecond(4);
    k.SetIndex(12);
    _CINDEX assigned;
    assigned = k;
    const _CINDEX copied(k);
    for (const _CINDEX& c : {assigned, copied}) {
        EXPECT_EQ(c.GetFirst(), 3);
        EXPECT_EQ(c.GetSecond(), 4);
        EXPECT_EQ(c.GetIndex(), 12);
    }
}

// A search finds the pair whatever index the probe carries, and returns the
// record of the first one inserted.
TEST(PairKeysTest, ContactPairIndexFindsThePairAndItsPosition) {
    BTreeObj<_CINDEX> index;
    const std::vector<_CINDEX> keys = {_CINDEX(10, 20, 0), _CINDEX(3, 40, 1), _CINDEX(10, 15, 2),
                                       _CINDEX(10, 20, 3), _CINDEX(1, 2, 4)};
    for (const _CINDEX& k : keys) index.Insert(k);
    ASSERT_GE(index.Search(_CINDEX(10, 20, 99)), 0);
    EXPECT_EQ(index.GetCurrent().GetIndex(), 0);
    ASSERT_GE(index.Search(_CINDEX(3, 40, -1)), 0);
    EXPECT_EQ(index.GetCurrent().GetIndex(), 1);
    EXPECT_LT(index.Search(_CINDEX(20, 10, 0)), 0);
    EXPECT_LT(index.Search(_CINDEX(10, 16, 0)), 0);
}

}  // namespace
