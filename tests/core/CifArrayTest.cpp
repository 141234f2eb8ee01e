/*
 * Runs one typed suite over two array families, Tracked objects and plain ints, checking the
 * capacity and increment each operation leaves, how arguments are clipped, and what copies, views
 * and moved-from arrays hold. Tracked counts live objects, copies and assignments, logs
 * destruction order, and fails a check when it has been moved as raw bytes. It can also throw on
 * the copy of one chosen id. Each SetUp clears the counters and each TearDown expects no live
 * Tracked, which catches leaks and double destruction. Object-only tests then pin down destruction
 * order, assign-versus-construct in Set, moves during growth, rollback after a failed copy, caller
 * buffers and views.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/CifArray.h"
#include "core/PCifArray.h"

namespace {

// An element that keeps a pointer to itself, so a raw byte move leaves it
// inconsistent; it also logs the destruction of every element that was not
// moved from, and can be told to fail on copy.
struct Tracked {
    // An id no test builds, so while failOnCopyOf holds it the copy constructor never throws.
    static constexpr int kNever = -1000000;
    // Reset leaves live as it is, so the zero check in TearDown covers the balance over every test
    // run so far.
    static inline int live = 0;
    static inline int copies = 0;
    static inline int assigns = 0;
    static inline int failOnCopyOf = kNever;
    // Ids in destructor order, only for objects not moved from, so tests see which values an
    // operation destroyed and in what order.
    static inline std::vector<int> destroyed;

    static void Reset() {
        copies = assigns = 0;
        failOnCopyOf = kNever;
        destroyed.clear();
    }

    int id;
    bool movedFrom = false;
    // Holds the construction address. Check compares it with this, so a byte copy to another
    // address fails. The destructor nulls it, so destroying the same object twice fails too.
    const Tracked* self;

    explicit Tracked(int i) : id(i), self(this) { ++live; }
    // Throws after checking the source and before ++live. A constructor that throws runs no
    // destructor, so live and copies stay balanced.
    Tracked(const Tracked& o) : id(o.id), self(this) {
        o.Check();
        if (o.id == failOnCopyOf) throw std::runtime_error("copy refused");
        ++live;
        ++copies;
    }
    // Marks the source so its later destruction is not logged, and does not count as a copy;
    // GrowthAndShiftsMoveRatherThanCopy relies on both.
    Tracked(Tracked&& o) noexcept : id(o.id), self(this) {
        o.Check();
        o.movedFrom = true;
        ++live;
    }
    // Counted in assigns, not copies, and clears movedFrom so the target's destruction is logged
    // again.
    Tracked& operator=(const Tracked& o) {
        Check();
        o.Check();
        id = o.id;
        movedFrom = false;
        ++assigns;
        return *this;
    }
    ~Tracked() {
        Check();
        if (!movedFrom) destroyed.push_back(id);
        --live;
        self = nullptr;
    }
    void Check() const { EXPECT_EQ(self, this) << "element " << id << " was moved as raw bytes"; }
};

// The two families share their rules; each test below runs on both.
struct ObjectFamily {
    using Elem = Tracked;
    using Arr = ReVarCifArray<Tracked>;
    using Fixed = DymVarCifArray<Tracked>;
    using View = CifArray<Tracked>;
    static Tracked Make(int v) { return Tracked(v); }
    static int Value(const Tracked& t) { return t.id; }
};

// Same interface for int elements. No Tracked is ever made here, so the TearDown check passes
// unchanged for this family.
struct PlainFamily {
    using Elem = int;
    using Arr = ReVarPCifArray<int>;
    using Fixed = DymVarPCifArray<int>;
    using View = PCifArray<int>;
    static int Make(int v) { return v; }
    static int Value(int v) { return v; }
};

template <class F>
class ArrayFamilyTest : public ::testing::Test {
  protected:
    using Elem = typename F::Elem;
    using Arr = typename F::Arr;

    void SetUp() override { Tracked::Reset(); }
    void TearDown() override {
        EXPECT_EQ(Tracked::live, 0) << "elements leaked or destroyed twice";
    }

    // Source elements live until the test body ends, which is before TearDown runs.
    static std::vector<Elem> Elems(std::initializer_list<int> values) {
        std::vector<Elem> out;
        out.reserve(values.size());
        for (int v : values) out.push_back(F::Make(v));
        return out;
    }

    // Works for Arr, Fixed and View alike, reading only through Count and operator[].
    template <class A>
    static std::vector<int> Values(const A& a) {
        std::vector<int> out;
        for (uint32_t i = 0; i < a.Count(); ++i) out.push_back(F::Value(a[i]));
        return out;
    }

    // Adds one at a time, so the capacity follows the Add sequence: 4 elements give capacity 7
    // with increment 4, 5 give 7, and 8 give 15 with increment 8.
    static void Fill(Arr& a, int n) {
        for (int i = 0; i < n; ++i) a.Add(F::Make(i));
    }
};

using Families = ::testing::Types<ObjectFamily, PlainFamily>;
TYPED_TEST_SUITE(ArrayFamilyTest, Families);

// When an Add finds no room, the capacity grows by twice the increment and the increment doubles:
// 1 to 3 (increment 2), 3 to 7 (4), 7 to 15 (8), 15 to 31 (16).
TYPED_TEST(ArrayFamilyTest, AddOneAtATimeFollowsTheCapacitySequence) {
    typename TypeParam::Arr a;
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 1u);
    EXPECT_EQ(a.Increment(), 1u);

    struct Step {
        uint32_t capacity, increment;
    };
    // After the k-th Add (index k - 1).
    const Step expected[] = {{1, 1},  {3, 2},  {3, 2},  {7, 4},   {7, 4},  {7, 4},
                             {7, 4},  {15, 8}, {15, 8}, {15, 8},  {15, 8}, {15, 8},
                             {15, 8}, {15, 8}, {15, 8}, {31, 16}, {31, 16}};
    int k = 0;
    for (const Step& s : expected) {
        EXPECT_EQ(a.Add(TypeParam::Make(k)), 1u);
        ++k;
        EXPECT_EQ(a.Count(), static_cast<uint32_t>(k));
        EXPECT_EQ(a.Capacity(), s.capacity) << "after Add #" << k;
        EXPECT_EQ(a.Increment(), s.increment) << "after Add #" << k;
    }
    for (int i = 0; i < k; ++i) EXPECT_EQ(TypeParam::Value(a[i]), i);
}

// From capacity 1, inserting 10 leaves 9 missing, which beats 2 * 1, so the array grows by exactly
// 9 and 9 becomes the increment. The next Add steps by 2 * 9 = 18: 10 + 18 = 28.
TYPED_TEST(ArrayFamilyTest, LargeInsertGrowsToExactNeedThenDoubles) {
    auto src = this->Elems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    typename TypeParam::Arr a;
    EXPECT_EQ(a.Insert(0, src.data(), 10), 10u);
    EXPECT_EQ(a.Capacity(), 10u);
    EXPECT_EQ(a.Increment(), 9u);
    EXPECT_EQ(a.Add(TypeParam::Make(10)), 1u);
    EXPECT_EQ(a.Capacity(), 28u);
    EXPECT_EQ(a.Increment(), 18u);
    EXPECT_EQ(this->Values(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Set follows the same rule: for n = 2 the shortfall of 1 loses to 2, giving capacity 3; for n = 4
// the shortfall of 3 wins, giving capacity 4 with increment 3. n of 0 or 1 fits in the initial
// capacity.
TYPED_TEST(ArrayFamilyTest, SetGrowthOnAFreshArray) {
    struct Case {
        uint32_t n, capacity, increment;
    };
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 3, 2}, {3, 3, 2}, {4, 4, 3}, {10, 10, 9}};
    auto src = this->Elems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    for (const Case& c : cases) {
        typename TypeParam::Arr a;
        a.Set(src.data(), c.n);
        EXPECT_EQ(a.Count(), c.n);
        EXPECT_EQ(a.Capacity(), c.capacity) << "Set of " << c.n;
        EXPECT_EQ(a.Increment(), c.increment) << "Set of " << c.n;
    }
}

// A position at or past Count appends; 4 and 1000 both land after the 3 elements.
TYPED_TEST(ArrayFamilyTest, InsertPositions) {
    struct Case {
        uint32_t pos;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, {7, 8, 0, 1, 2}}, {1, {0, 7, 8, 1, 2}},    {3, {0, 1, 2, 7, 8}},
        {4, {0, 1, 2, 7, 8}}, {1000, {0, 1, 2, 7, 8}},
    };
    auto ins = this->Elems({7, 8});
    for (const Case& c : cases) {
        typename TypeParam::Arr a;
        this->Fill(a, 3);
        EXPECT_EQ(a.Insert(c.pos, ins.data(), 2), 2u);
        EXPECT_EQ(this->Values(a), c.expected) << "insert at " << c.pos;
    }
}

// A position at or past Count removes nothing, and n is cut to Count - pos. The return is the
// number actually removed, and the capacity never shrinks.
TYPED_TEST(ArrayFamilyTest, DeleteClipsItsArguments) {
    struct Case {
        uint32_t pos, n, removed;
        std::vector<int> left;
    };
    const Case cases[] = {
        {2, 100, 3, {0, 1}},
        {2, 4, 3, {0, 1}},
        {5, 1, 0, {0, 1, 2, 3, 4}},
        {9, 1, 0, {0, 1, 2, 3, 4}},
        {0, 0, 0, {0, 1, 2, 3, 4}},
        {1, 2, 2, {0, 3, 4}},
        {0, 5, 5, {}},
        {4, 1, 1, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        typename TypeParam::Arr a;
        this->Fill(a, 5);
        const uint32_t cap = a.Capacity();
        EXPECT_EQ(a.Delete(c.pos, c.n), c.removed) << "Delete(" << c.pos << ", " << c.n << ")";
        EXPECT_EQ(this->Values(a), c.left) << "Delete(" << c.pos << ", " << c.n << ")";
        EXPECT_EQ(a.Capacity(), cap);
    }
}

// DeleteLast cuts n to Count, and Clear returns how many it removed. The capacity of 7 from five
// Adds stays throughout.
TYPED_TEST(ArrayFamilyTest, DeleteLastAndClearKeepTheStorage) {
    typename TypeParam::Arr a;
    this->Fill(a, 5);
    EXPECT_EQ(a.DeleteLast(2), 2u);
    EXPECT_EQ(this->Values(a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.DeleteLast(9), 3u);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 7u);
    this->Fill(a, 4);
    EXPECT_EQ(a.Clear(), 4u);
    EXPECT_EQ(a.Clear(), 0u);
    EXPECT_EQ(a.Capacity(), 7u);
}

// Set with fewer elements than the count drops the extra ones without shrinking the capacity.
TYPED_TEST(ArrayFamilyTest, SetShrinksAssignsAndKeepsCapacity) {
    typename TypeParam::Arr a;
    this->Fill(a, 5);
    auto src = this->Elems({10, 11});
    a.Set(src.data(), 2);
    EXPECT_EQ(this->Values(a), (std::vector<int>{10, 11}));
    EXPECT_EQ(a.Capacity(), 7u);
    a.Set(src.data(), 0);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 7u);
}

// Copy construction takes the source's capacity and increment. Assignment instead grows the target
// by the usual rule only when it lacks room.
TYPED_TEST(ArrayFamilyTest, CopyTakesCapacityAndIncrementAssignmentDoesNot) {
    typename TypeParam::Arr a;
    this->Fill(a, 4);  // capacity 7, increment 4
    typename TypeParam::Arr copy(a);
    EXPECT_EQ(copy.Capacity(), 7u);
    EXPECT_EQ(copy.Increment(), 4u);
    EXPECT_EQ(this->Values(copy), this->Values(a));

    typename TypeParam::Arr dest;  // capacity 1, increment 1
    dest = a;
    EXPECT_EQ(this->Values(dest), this->Values(a));
    EXPECT_EQ(dest.Capacity(), 4u);  // grew by exactly the shortfall of 3
    EXPECT_EQ(dest.Increment(), 3u);

    typename TypeParam::Arr big;
    this->Fill(big, 8);  // increment 8
    big = a;             // fits: no growth, the increment stays
    EXPECT_EQ(big.Increment(), 8u);
    EXPECT_EQ(big.Capacity(), 15u);

    // Self-assignment through a reference must keep both the values and the capacity.
    auto& self = a;
    a = self;
    EXPECT_EQ(this->Values(a), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(a.Capacity(), 7u);
}

// Building from a view sizes the capacity to the view's count, for the growable and the fixed
// array alike.
TYPED_TEST(ArrayFamilyTest, CopyFromAViewHasTheViewsCount) {
    auto src = this->Elems({4, 5, 6});
    typename TypeParam::View view(src.data(), 3);
    typename TypeParam::Arr a(view);
    EXPECT_EQ(a.Capacity(), 3u);
    EXPECT_EQ(this->Values(a), (std::vector<int>{4, 5, 6}));
    typename TypeParam::Fixed f(view);
    EXPECT_EQ(f.Capacity(), 3u);
    EXPECT_EQ(this->Values(f), (std::vector<int>{4, 5, 6}));

    typename TypeParam::Arr b;
    b = view;
    EXPECT_EQ(this->Values(b), (std::vector<int>{4, 5, 6}));
}

// With increment 0, Add and Insert refuse to grow and return 0, and Resize is refused too. Set
// still grows by exactly what is missing, and that step becomes the increment.
TYPED_TEST(ArrayFamilyTest, ZeroIncrementStopsInsertButNotSet) {
    typename TypeParam::Arr a;
    a.SetIncrement(0);
    EXPECT_EQ(a.Add(TypeParam::Make(1)), 1u);
    EXPECT_EQ(a.Add(TypeParam::Make(2)), 0u);
    auto src = this->Elems({0, 1, 2, 3, 4});
    EXPECT_EQ(a.Insert(0, src.data(), 5), 0u);
    EXPECT_EQ(a.Grow(3), 1u);  // Grow sets its own step
    a.SetIncrement(0);
    EXPECT_EQ(a.Resize(10, true), 0u);
    a.Set(src.data(), 5);
    EXPECT_EQ(a.Count(), 5u);
    EXPECT_EQ(a.Capacity(), 5u);
    EXPECT_EQ(a.Increment(), 1u);
}

// Fixed(3) never grows. The second Insert takes only the one element that fits, placing 2 in front
// of {0, 1}; Append on a full array returns 0; Set keeps only the first 3 of 5.
TYPED_TEST(ArrayFamilyTest, FixedCapacityInsertsWhatFits) {
    typename TypeParam::Fixed f(3);
    auto src = this->Elems({0, 1, 2, 3, 4});
    EXPECT_EQ(f.Insert(0, src.data(), 2), 2u);
    EXPECT_EQ(f.Insert(0, src.data() + 2, 3), 1u);
    EXPECT_EQ(this->Values(f), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(f.Append(src.data(), 1), 0u);
    f.Set(src.data(), 5);
    EXPECT_EQ(this->Values(f), (std::vector<int>{0, 1, 2}));
}

// Growing by 0xFFFFFFFF would overflow the 32-bit count. The call returns 0 and leaves capacity 3
// and the two values as they were.
TYPED_TEST(ArrayFamilyTest, GrowPastTheCountLimitIsRefused) {
    typename TypeParam::Arr a;
    this->Fill(a, 2);
    EXPECT_EQ(a.Grow(0xFFFFFFFFu), 0u);
    EXPECT_EQ(a.Capacity(), 3u);
    EXPECT_EQ(this->Values(a), (std::vector<int>{0, 1}));
}

// a[0] refers into the array's own storage, which a growth replaces, so the value has to be copied
// before the storage moves. The same holds for Insert from b.Data() and for assigning a view of
// b's own tail.
TYPED_TEST(ArrayFamilyTest, SourcesInsideTheArrayAreCopiedFirst) {
    typename TypeParam::Arr a;
    a.Add(TypeParam::Make(5));
    for (int i = 0; i < 6; ++i) a.Add(a[0]);  // growths happen on the way
    EXPECT_EQ(this->Values(a), (std::vector<int>{5, 5, 5, 5, 5, 5, 5}));

    typename TypeParam::Arr b;
    this->Fill(b, 3);
    b.Insert(1, b.Data(), b.Count());
    EXPECT_EQ(this->Values(b), (std::vector<int>{0, 0, 1, 2, 1, 2}));

    typename TypeParam::View tail(b.Data() + 3, 3);
    b = tail;
    EXPECT_EQ(this->Values(b), (std::vector<int>{2, 1, 2}));
}

// Resize returns 1 on success. With true it keeps the first 4 elements in exactly 4 slots; with
// false it drops every element and leaves capacity 8.
TYPED_TEST(ArrayFamilyTest, ResizeShrinksOrEmpties) {
    typename TypeParam::Arr a;
    this->Fill(a, 6);
    EXPECT_EQ(a.Resize(4, true), 1u);
    EXPECT_EQ(a.Capacity(), 4u);
    EXPECT_EQ(this->Values(a), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(a.Resize(8, false), 1u);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 8u);
}

// A moved-from array has count 0 and takes Adds again, and move assignment replaces every one of
// b's elements.
TYPED_TEST(ArrayFamilyTest, MovedFromArrayStaysUsable) {
    typename TypeParam::Arr a;
    this->Fill(a, 3);
    typename TypeParam::Arr b(std::move(a));
    EXPECT_EQ(this->Values(b), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.Count(), 0u);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.Add(TypeParam::Make(9)), 1u);
    b = std::move(a);
    EXPECT_EQ(this->Values(b), (std::vector<int>{9}));
}

// Object-family specifics: construction, destruction and their order.

class ObjectArrayTest : public ::testing::Test {
  protected:
    void SetUp() override { Tracked::Reset(); }
    void TearDown() override { EXPECT_EQ(Tracked::live, 0); }
};

// Shifting 5, 6 and 7 down moves them, so only the removed 2, 3 and 4 appear in the log. Clear and
// the array's own destructor then destroy each remaining element once, in slot order.
TEST_F(ObjectArrayTest, DestructionRunsOnceInAscendingSlotOrder) {
    {
        ReVarCifArray<Tracked> a;
        for (int i = 0; i < 8; ++i) a.Add(Tracked(i));
        Tracked::destroyed.clear();
        EXPECT_EQ(a.Delete(2, 3), 3u);
        EXPECT_EQ(Tracked::destroyed, (std::vector<int>{2, 3, 4}));
        Tracked::destroyed.clear();
        a.Clear();
        EXPECT_EQ(Tracked::destroyed, (std::vector<int>{0, 1, 5, 6, 7}));
        for (int i = 10; i < 13; ++i) a.Add(Tracked(i));
        Tracked::destroyed.clear();
    }
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{10, 11, 12}));
}

// Over 5 live slots, Set of 3 assigns the first 3 and destroys slots 3 and 4. Set of 6 into
// capacity 7 assigns the 3 live slots, copy-constructs 3 more and destroys nothing. Reset at 386
// drops the counts from building more.
TEST_F(ObjectArrayTest, SetAssignsLiveSlotsAndConstructsTheRest) {
    ReVarCifArray<Tracked> a;
    for (int i = 0; i < 5; ++i) a.Add(Tracked(i));
    std::vector<Tracked> src;
    for (int i = 20; i < 23; ++i) src.emplace_back(i);
    Tracked::Reset();
    a.Set(src.data(), 3);
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{3, 4}));
    EXPECT_EQ(Tracked::assigns, 3);
    EXPECT_EQ(Tracked::copies, 0);
    Tracked::Reset();
    std::vector<Tracked> more;
    for (int i = 30; i < 36; ++i) more.emplace_back(i);
    Tracked::Reset();
    a.Set(more.data(), 6);
    EXPECT_EQ(Tracked::assigns, 3);
    EXPECT_EQ(Tracked::copies, 3);
    EXPECT_TRUE(Tracked::destroyed.empty());
}

// The insert at 0 shifts every index up one, so Delete(10, 5) removes ids 9 to 13. The only copy
// is t itself, and every element still passes Check, which shows the shifts used the move
// constructor.
TEST_F(ObjectArrayTest, GrowthAndShiftsMoveRatherThanCopy) {
    ReVarCifArray<Tracked> a;
    for (int i = 0; i < 100; ++i) a.Add(Tracked(i));
    Tracked::Reset();
    Tracked t(-1);
    a.Insert(0, &t, 1);
    a.Delete(10, 5);
    EXPECT_EQ(Tracked::copies, 1);
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{9, 10, 11, 12, 13}));
    for (uint32_t i = 0; i < a.Count(); ++i) a[i].Check();
}

// Copying id 102, the third source, throws partway through the insert. The array must keep its 5
// elements in their original order, none moved as raw bytes.
TEST_F(ObjectArrayTest, FailedCopyLeavesTheArrayAsItWas) {
    ReVarCifArray<Tracked> a;
    for (int i = 0; i < 5; ++i) a.Add(Tracked(i));
    std::vector<Tracked> src;
    for (int i = 100; i < 104; ++i) src.emplace_back(i);
    Tracked::failOnCopyOf = 102;
    EXPECT_THROW(a.Insert(2, src.data(), 4), std::runtime_error);
    Tracked::failOnCopyOf = Tracked::kNever;
    ASSERT_EQ(a.Count(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a[i].id, i);
        a[i].Check();
    }
}

// The array works in the caller's 4-slot buffer and never grows past it. Insert at 0 gives {2, 1},
// Append gives {2, 1, 3}, and Delete(1, 1) destroys id 1; live reaching 0 also covers the locals
// a, b and c.
TEST_F(ObjectArrayTest, CallerBufferArrayLeavesItsElementsToTheCaller) {
    alignas(Tracked) unsigned char raw[4 * sizeof(Tracked)];
    {
        VarCifArray<Tracked> v(reinterpret_cast<Tracked*>(raw), 4);
        Tracked a(1), b(2), c(3);
        EXPECT_EQ(v.Append(&a, 1), 1u);
        EXPECT_EQ(v.Insert(0, &b, 1), 1u);
        EXPECT_EQ(v.Append(&c, 1), 1u);
        EXPECT_EQ(v.Capacity(), 4u);
        EXPECT_EQ(v[0].id, 2);
        EXPECT_EQ(v[2].id, 3);
        Tracked::destroyed.clear();
        EXPECT_EQ(v.Delete(1, 1), 1u);
        EXPECT_EQ(Tracked::destroyed, (std::vector<int>{1}));
        v.Clear();
    }
    EXPECT_EQ(Tracked::live, 0);
}

// DestroyAll frees the storage itself (capacity 0, null Data), and a later Add allocates again.
TEST_F(ObjectArrayTest, DestroyAllReleasesEverything) {
    ReVarCifArray<Tracked> a;
    for (int i = 0; i < 3; ++i) a.Add(Tracked(i));
    a.DestroyAll();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Add(Tracked(7)), 1u);
    EXPECT_EQ(a[0].id, 7);
}

// The view shares the array's Data, and its capacity is the count of 3. Append copies 3 elements
// into b, growing capacity 1 by max(2, 2) to 3, and the base reference reports that 3.
TEST_F(ObjectArrayTest, ViewCopiesShareTheElements) {
    ReVarCifArray<Tracked> a;
    for (int i = 0; i < 3; ++i) a.Add(Tracked(i));
    CifArray<Tracked> view(a);
    EXPECT_EQ(view.Data(), a.Data());
    EXPECT_EQ(view.Count(), 3u);
    EXPECT_EQ(view.Capacity(), 3u);
    ReVarCifArray<Tracked> b;
    b.Append(view);
    EXPECT_EQ(b.Count(), 3u);
    const CifArray<Tracked>& base = b;  // capacity through the virtual slot
    EXPECT_EQ(base.Capacity(), 3u);
}

// Each element owns its own int storage, so deleting through the base pointer has to run every
// element's destructor. After Delete(0, 3), outer[0] is the list built at i = 3 with 4 ints, and
// the deep copy still holds all 10 lists.
TEST(ArrayOfArraysTest, ElementsAreDestroyedThroughTheirOwnDestructor) {
    // The column lists of a table's indices: arrays of int lists.
    auto* outer = new ReVarCifArray<ReVarPCifArray<int>>;
    for (int i = 0; i < 10; ++i) {
        ReVarPCifArray<int> list;
        for (int j = 0; j <= i; ++j) list.Add(j);
        outer->Add(list);
    }
    ReVarCifArray<ReVarPCifArray<int>> copy(*outer);
    outer->Delete(0, 3);
    ASSERT_EQ(outer->Count(), 7u);
    EXPECT_EQ((*outer)[0].Count(), 4u);
    EXPECT_EQ(copy[9].Count(), 10u);
    EXPECT_EQ(copy[9][9], 9);
    VarCifArray<ReVarPCifArray<int>>* base = outer;
    delete base;  // ASan reports the int storage if the element destructors are skipped
}

// Each Add stores one byte, so Data is the contiguous text "flags".
TEST(PlainArrayTest, CharAddStoresOneByte) {
    ReVarPCifArray<char> a;
    for (char c : std::string("flags")) a.Add(c);
    EXPECT_EQ(std::string(a.Data(), a.Count()), "flags");
}

// Values with the high bit set must come through a delete and an insert unchanged. After Delete(0,
// 1) the array holds {1, 0x80000000}, and inserting 7 at 1 puts it between them.
TEST(PlainArrayTest, UnsignedValuesSurviveShifts) {
    ReVarPCifArray<unsigned int> a;
    for (unsigned v : {0xFFFFFFFFu, 1u, 0x80000000u}) a.Add(v);
    a.Delete(0, 1);
    unsigned v = 7;
    a.Insert(1, &v, 1);
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(a[1], 7u);
    EXPECT_EQ(a[2], 0x80000000u);
}

}  // namespace
