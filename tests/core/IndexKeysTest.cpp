/*
 * Tests the key records stored in BTreeObj indexes: their starting field values, their < and ==
 * order, how long texts are cut, how they copy, and how they sort and are found inside a tree.
 * Small builders fill each record type, and ExpectOrder checks both directions of < and ==. The
 * carried index never takes part in order or equality. Texts compare as unsigned bytes, _SSIndex
 * is keyed by its second text alone, and _SEQNUM orders by chain, then residue number as text. The
 * tree tests show that Search and GetFirst return a record's slot in insertion order, with -1 when
 * nothing matches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/BTreeObj.h"
#include "core/IndexKeys.h"

namespace {

// Both directions of the order and equality for one pair of records.
template <class T>
void ExpectOrder(const T& a, const T& b, int aLess, int bLess, int equal, const std::string& what) {
    // The int arguments work because a bool result compares as 0 or 1. Checking both a<b and b<a
    // catches an operator that is not a strict order.
    EXPECT_EQ(a < b, aLess) << what;
    EXPECT_EQ(b < a, bLess) << what;
    EXPECT_EQ(a == b, equal) << what;
    EXPECT_EQ(b == a, equal) << what;
}

// The residue name defaults to "ALA" because the name takes no part in the order.
_SEQNUM Seq(const char* chain, const char* num, const char* name = "ALA") {
    _SEQNUM s;
    s.SetChainId(chain);
    s.SetResNum(num);
    s.SetResName(name);
    return s;
}

_ISIndex IS(int v, const char* name, int index = -1) {
    _ISIndex r;
    r.SetValue(v);
    r.SetName(name);
    r.SetIndex(index);
    return r;
}

_SIIndex SI(const char* name, int v) {
    _SIIndex r;
    r.SetName(name);
    r.SetValue(v);
    return r;
}

_SIndex S(const char* name, int index = -1) {
    _SIndex r;
    r.SetName(name);
    r.SetIndex(index);
    return r;
}

_SSIndex SS(const char* first, const char* second) {
    _SSIndex r;
    r.SetFirst(first);
    r.SetSecond(second);
    return r;
}

_DIndex D(double v, int index = -1) {
    _DIndex r;
    r.SetValue(v);
    r.SetIndex(index);
    return r;
}

TEST(IndexKeysDefaults, FieldsStartAsDocumented) {
    _IIndex i;
    EXPECT_EQ(i.GetValue(), -1);
    EXPECT_EQ(i.GetIndex(), -1);
    // Two default records compare equal.
    EXPECT_EQ(i == _IIndex(), 1);

    _ISIndex is;
    EXPECT_EQ(is.GetValue(), 0);
    EXPECT_STREQ(is.GetName(), "");
    EXPECT_EQ(is.GetIndex(), -1);

    _SIndex s;
    EXPECT_STREQ(s.GetName(), "");
    EXPECT_EQ(s.GetIndex(), -1);

    _DIndex d;
    EXPECT_EQ(d.GetValue(), -1.0);
    EXPECT_EQ(d.GetIndex(), -1);

    _SSIndex ss;
    EXPECT_STREQ(ss.GetFirst(), "");
    EXPECT_STREQ(ss.GetSecond(), "");

    _SEQNUM q;
    EXPECT_STREQ(q.GetResNum(), "");
    EXPECT_STREQ(q.GetChainId(), "");
    EXPECT_STREQ(q.GetResName(), "");

    _SIIndex si;
    EXPECT_EQ(si.GetValue(), 0);
    EXPECT_STREQ(si.GetName(), "");
    EXPECT_EQ(si.GetIndex(), -1);
}

TEST(IndexKeysOrder, IntegerAndRealKeys) {
    _IIndex a, b;
    a.SetValue(-5);
    a.SetIndex(1);
    b.SetValue(3);
    b.SetIndex(1);
    ExpectOrder(a, b, 1, 0, 0, "-5 vs 3");
    b.SetValue(-5);
    b.SetIndex(9);
    // Same value but index 1 against index 9 still gives equal, and neither is less.
    ExpectOrder(a, b, 0, 0, 1, "index takes no part");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    ExpectOrder(D(1.5), D(2.0), 1, 0, 0, "1.5 vs 2.0");
    ExpectOrder(D(2.0, 1), D(2.0, 7), 0, 0, 1, "equal reals");
    // With NaN, none of <, > or == holds in either direction, just as for plain doubles.
    ExpectOrder(D(nan), D(2.0), 0, 0, 0, "NaN vs 2.0");
    ExpectOrder(D(nan), D(nan), 0, 0, 0, "NaN vs NaN");
}

TEST(IndexKeysOrder, NameAndValuePairs) {
    ExpectOrder(IS(2, "A"), IS(10, "A"), 1, 0, 0, "value decides first");
    ExpectOrder(IS(2, ""), IS(2, "A"), 1, 0, 0, "empty name first");
    // Value 2 against 10 decides before the names, even though "B" is after "A".
    ExpectOrder(IS(2, "B"), IS(10, "A"), 1, 0, 0, "value before name");
    ExpectOrder(IS(2, "A", 1), IS(2, "A", 5), 0, 0, 1, "index takes no part");

    // _SIIndex reverses the priority: the name decides even though 10 is more than 2.
    ExpectOrder(SI("A", 10), SI("B", 2), 1, 0, 0, "name decides first");
    ExpectOrder(SI("A", 2), SI("A", 10), 1, 0, 0, "then the value");
    ExpectOrder(SI("A", 2), SI("A", 2), 0, 0, 1, "equal");
}

TEST(IndexKeysOrder, TextsCompareAsUnsignedBytesPrefixFirst) {
    struct Case {
        const char* a;
        const char* b;
    };  // a sorts before b
    // "Z" (0x5A) comes before "a" (0x61). The byte 0xC8 sorts after "z" only when bytes are read
    // as unsigned. "CA" against "N" is decided by the first byte, not by length.
    const Case cases[] = {{"AB", "ABC"}, {"", "A"}, {"Z", "a"}, {"z", "\xC8"}, {"CA", "N"}};
    for (const Case& c : cases) {
        ExpectOrder(S(c.a), S(c.b), 1, 0, 0, std::string(c.a) + " vs " + c.b);
        // The first texts "x" and "y" happen to agree with the expected order, but only the second
        // texts decide it.
        ExpectOrder(SS("x", c.a), SS("y", c.b), 1, 0, 0, std::string(c.a) + " vs " + c.b);
        // Compare gives the same answer as <, as a sign: negative when the left text sorts first.
        EXPECT_LT(SS("", c.a).Compare(SS("", c.b)), 0);
        EXPECT_GT(SS("", c.b).Compare(SS("", c.a)), 0);
    }
    ExpectOrder(S("CA", 1), S("CA", 2), 0, 0, 1, "index takes no part");
}

TEST(IndexKeysOrder, SecondTextAloneKeysTextPairs) {
    ExpectOrder(SS("x", "k"), SS("y", "k"), 0, 0, 1, "first texts differ");
    // The second texts decide, whatever the first texts are.
    ExpectOrder(SS("zzz", "a"), SS("x", "k"), 1, 0, 0, "second a before k");
    EXPECT_EQ(SS("x", "k").Compare(SS("y", "k")), 0);
}

TEST(IndexKeysOrder, ResiduesByChainThenNumberText) {
    // As text, '1' is before '9', so "10" sorts before "9".
    ExpectOrder(Seq("A", "10"), Seq("A", "9"), 1, 0, 0, "10 before 9 as text");
    ExpectOrder(Seq("A", "9"), Seq("B", "1"), 1, 0, 0, "chain decides first");
    // A number that is a prefix of another sorts first, so "100" comes before "100A".
    ExpectOrder(Seq("A", "100"), Seq("A", "100A"), 1, 0, 0, "insertion code after");
    ExpectOrder(Seq("A", "5", "ALA"), Seq("A", "5", "GLY"), 0, 0, 1, "name takes no part");
    ExpectOrder(Seq("A", "5"), Seq("B", "5"), 1, 0, 0, "same number, other chain");
}

TEST(IndexKeysTexts, LongTextsAreCutAtTheFieldWidth) {
    const std::string longText(200, 'x');
    struct Case {
        const char* what;
        std::size_t kept;
        std::string stored;
    };
    _ISIndex is = IS(7, longText.c_str(), 42);
    _SIIndex si = SI(longText.c_str(), 8);
    si.SetIndex(43);
    _SIndex s = S(longText.c_str(), 44);
    _SEQNUM q;
    q.SetResNum(longText.c_str());
    q.SetChainId(longText.c_str());
    q.SetResName(longText.c_str());
    const Case cases[] = {
        {"_ISIndex name", 9, is.GetName()},      {"_SIIndex name", 9, si.GetName()},
        {"_SIndex name", 49, s.GetName()},       {"_SEQNUM resNum", 5, q.GetResNum()},
        {"_SEQNUM chainId", 99, q.GetChainId()}, {"_SEQNUM resName", 4, q.GetResName()},
    };
    // Each text is cut to the width the record holds: 9 bytes for both name fields, 49 for
    // _SIndex, 5, 99 and 4 for the residue number, chain and name.
    for (const Case& c : cases) EXPECT_EQ(c.stored, std::string(c.kept, 'x')) << c.what;
    // The neighbouring fields are untouched.
    EXPECT_EQ(is.GetValue(), 7);
    EXPECT_EQ(is.GetIndex(), 42);
    EXPECT_EQ(si.GetValue(), 8);
    EXPECT_EQ(si.GetIndex(), 43);
    EXPECT_EQ(s.GetIndex(), 44);

    // A shorter text replaces a longer one completely.
    s.SetName("CA");
    EXPECT_STREQ(s.GetName(), "CA");
    // A null name is stored as the empty text.
    s.SetName(nullptr);
    EXPECT_STREQ(s.GetName(), "");

    _SSIndex ss = SS(longText.c_str(), longText.c_str());
    EXPECT_EQ(std::string(ss.GetSecond()), longText);  // string fields are not cut
}

TEST(IndexKeysCopy, AssignmentCopiesEveryField) {
    _SEQNUM a = Seq("B", "12A", "HOH");
    _SEQNUM b;
    b = a;
    EXPECT_STREQ(b.GetChainId(), "B");
    EXPECT_STREQ(b.GetResNum(), "12A");
    EXPECT_STREQ(b.GetResName(), "HOH");

    _ISIndex c;
    c = IS(3, "X", 9);
    EXPECT_EQ(c.GetValue(), 3);
    EXPECT_STREQ(c.GetName(), "X");
    EXPECT_EQ(c.GetIndex(), 9);

    _SSIndex src = SS("one", "two");
    _SSIndex dst = SS("a", "b");
    dst = src;
    // Changing the source after assignment must not reach dst, so assignment copies the texts
    // themselves.
    src.SetFirst("changed");
    src.SetSecond("changed");
    EXPECT_STREQ(dst.GetFirst(), "one");
    EXPECT_STREQ(dst.GetSecond(), "two");
    _SSIndex copy(dst);
    dst.SetSecond("three");
    EXPECT_STREQ(copy.GetSecond(), "two");
    _SSIndex& self = dst;
    // Self-assignment must leave the value as it was.
    dst = self;
    EXPECT_STREQ(dst.GetSecond(), "three");
}

// The index instances the later subsystems rely on.

TEST(IndexKeysInTree, ResidueListingWalksInTextOrder) {
    BTreeObj<_SEQNUM> t;
    const char* rows[][3] = {{"B", "1", "GLY"}, {"A", "9", "ALA"},    {"A", "10", "SER"},
                             {"A", "9", "VAL"}, {"A", "100A", "LYS"}, {"A", "100", "THR"}};
    for (auto& r : rows) t.Insert(Seq(r[0], r[1], r[2]));
    std::vector<std::string> walk;
    ASSERT_NE(t.GetRoot(), -1);
    // GetFirst moves to the smallest key. GetNext returns 1 while it finds a following record.
    t.GetFirst();
    do {
        const _SEQNUM s = t.GetCurrent();
        walk.push_back(std::string(s.GetChainId()) + s.GetResNum() + s.GetResName());
    } while (t.GetNext() == 1);
    // Equal residues (same chain and number) end up neighbours, in insertion order.
    EXPECT_EQ(walk, (std::vector<std::string>{"A10SER", "A100THR", "A100ALYS", "A9ALA", "A9VAL",
                                              "B1GLY"}));
}

TEST(IndexKeysInTree, TextPairsFoundBySecondText) {
    BTreeObj<_SSIndex> t;
    t.Insert(SS("A", "asym1"));
    t.Insert(SS("B", "asym2"));
    t.Insert(SS("C", "asym1"));
    for (int i = 0; i < 40; ++i) t.Insert(SS("D", ("x" + std::to_string(i)).c_str()));
    // An empty first text still finds a record, because only the second text is searched. 0 is the
    // slot of the first "asym1" inserted.
    ASSERT_EQ(t.Search(SS("", "asym1")), 0);
    EXPECT_STREQ(t.GetCurrent().GetFirst(), "A");
    ASSERT_EQ(t.GetNext(), 1);
    EXPECT_STREQ(t.GetCurrent().GetFirst(), "C");
    // The carried text may change in place without disturbing the order.
    t.GetCurrentPtr()->SetFirst("C,D");
    EXPECT_EQ(t.Search(SS("", "asym1")), 0);
    t.GetNext();
    EXPECT_STREQ(t.GetCurrent().GetFirst(), "C,D");
    EXPECT_EQ(t.Search(SS("", "asym3")), -1);
    t.Clear();
    EXPECT_EQ(t.GetRoot(), -1);
}

TEST(IndexKeysInTree, EqualDistancesKeepListOrder) {
    BTreeObj<_DIndex> t;
    const double dist[] = {2.5, 1.0, 2.5, 0.5, 1.0};
    for (int i = 0; i < 5; ++i) t.Insert(D(dist[i], i));
    std::vector<int> order;
    t.GetFirst();
    do order.push_back(t.GetCurrent().GetIndex());
    while (t.GetNext() == 1);
    // Slots 3 (0.5), 1 and 4 (1.0), and 0 and 2 (2.5): equal distances keep the order they were
    // inserted in.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 0, 2}));
}

TEST(IndexKeysInTree, IntegerAndNameLookups) {
    BTreeObj<_ISIndex> t;
    t.Insert(IS(5, "B", 0));
    t.Insert(IS(5, "A", 1));
    t.Insert(IS(1, "Z", 2));
    // The search gives slot 1, the second insert, because (5, "A") matches on value and then name.
    EXPECT_EQ(t.Search(IS(5, "A")), 1);
    EXPECT_EQ(t.Search(IS(5, "C")), -1);
    // GetFirst returns slot 2, because value 1 is the smallest.
    EXPECT_EQ(t.GetFirst(), 2);

    BTreeObj<_SIndex> names;
    names.Insert(S("N", 0));
    names.Insert(S("CA", 1));
    names.Insert(S("C", 2));
    ASSERT_EQ(names.Search(S("CA")), 1);
    EXPECT_EQ(names.GetCurrentPtr()->GetIndex(), 1);

    BTreeObj<_IIndex> ints;
    for (int v : {30, 10, 20, 10}) {
        _IIndex k;
        k.SetValue(v);
        // Each record's index is set to the record count before inserting it, so the index equals
        // the slot the record takes.
        k.SetIndex(static_cast<int>(ints.GetData().Count()));
        ints.Insert(k);
    }
    _IIndex probe;
    probe.SetValue(10);
    EXPECT_EQ(ints.Search(probe), 1);
    // Removes the record the last Search left current (slot 1), so the next search finds the other
    // 10 at slot 3. The largest value, 30, is slot 0.
    ints.DeleteCurrent();
    EXPECT_EQ(ints.Search(probe), 3);
    EXPECT_EQ(ints.GetLast(), 0);
}

}  // namespace
