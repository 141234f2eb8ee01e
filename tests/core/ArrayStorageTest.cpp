// Growth of relocatable elements moves their bytes (realloc for small
// buffers, page remapping for large ones): these cases cross every boundary
// between the two kinds of storage and check that nothing is lost, leaked or
// left behind on the way.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/ArrayStorage.h"
#include "core/CifArray.h"
#include "core/CifString.h"
#include "core/PCifArray.h"

namespace {

static_assert(array_storage::kRelocatable<CifString>);
static_assert(array_storage::kRelocatable<int>);
static_assert(!array_storage::kRelocatable<std::string>);

std::string Text(uint32_t i) {
    // Every seventh text is too long to sit inside the string object.
    return i % 7 == 0 ? "a long cell value number " + std::to_string(i) : std::to_string(i);
}

TEST(ArrayStorageTest, CifStringsSurviveGrowthThroughLargeStorage) {
    ReVarCifArray<CifString> a;
    const uint32_t n = 300000;  // several MB: well past the switch to mapped storage
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(a.Add(CifString(Text(i).c_str())), 1u);
    ASSERT_EQ(a.Count(), n);
    for (uint32_t i = 0; i < n; i += 997) ASSERT_STREQ(a[i].Text(), Text(i).c_str()) << i;
    EXPECT_STREQ(a[n - 1].Text(), Text(n - 1).c_str());
}

TEST(ArrayStorageTest, SharedHeapTextsKeepTheirCountsAcrossGrowth) {
    CifString shared("a value long enough to live in a shared heap block");
    {
        ReVarCifArray<CifString> a;
        for (int i = 0; i < 200000; ++i) a.Add(shared);
        // A change through the array must not reach the original.
        a[12345].ToUpper();
        EXPECT_STREQ(shared.Text(), "a value long enough to live in a shared heap block");
        EXPECT_STREQ(a[12345].Text(), "A VALUE LONG ENOUGH TO LIVE IN A SHARED HEAP BLOCK");
        EXPECT_STREQ(a[199999].Text(), shared.Text());
    }
    // All copies are gone again; the original still owns valid text.
    shared.ToLower();
    EXPECT_STREQ(shared.Text(), "a value long enough to live in a shared heap block");
}

TEST(ArrayStorageTest, ResizeShrinksLargeStorageAndDestroysTheRest) {
    ReVarCifArray<CifString> a;
    for (uint32_t i = 0; i < 200000; ++i) a.Add(CifString(Text(i).c_str()));
    ASSERT_EQ(a.Resize(100000, true), 1u);
    EXPECT_EQ(a.Count(), 100000u);
    EXPECT_EQ(a.Capacity(), 100000u);
    EXPECT_STREQ(a[99999].Text(), Text(99999).c_str());
    // Back below the mapped size, then up again.
    ASSERT_EQ(a.Resize(10, true), 1u);
    EXPECT_EQ(a.Count(), 10u);
    for (uint32_t i = 10; i < 150000; ++i) a.Add(CifString(Text(i).c_str()));
    EXPECT_STREQ(a[7].Text(), Text(7).c_str());
    EXPECT_STREQ(a[149999].Text(), Text(149999).c_str());
}

TEST(ArrayStorageTest, MiddleInsertsShiftRelocatableElements) {
    ReVarCifArray<CifString> a;
    for (uint32_t i = 0; i < 100000; ++i) a.Add(CifString(Text(i).c_str()));
    const CifString extra[] = {CifString("x"), CifString("a rather longer inserted value")};
    ASSERT_EQ(a.Insert(50000, extra, 2), 2u);
    EXPECT_STREQ(a[49999].Text(), Text(49999).c_str());
    EXPECT_STREQ(a[50000].Text(), "x");
    EXPECT_STREQ(a[50001].Text(), "a rather longer inserted value");
    EXPECT_STREQ(a[50002].Text(), Text(50000).c_str());
    ASSERT_EQ(a.Delete(50000, 2), 2u);
    EXPECT_STREQ(a[50000].Text(), Text(50000).c_str());
}

TEST(ArrayStorageTest, PlainValuesSurviveGrowthAndShrink) {
    ReVarPCifArray<int> a;
    const int n = 2000000;
    for (int i = 0; i < n; ++i) ASSERT_EQ(a.Add(i), 1u);
    for (int i = 0; i < n; i += 4099) ASSERT_EQ(a[i], i);
    ASSERT_EQ(a.Resize(1000, true), 1u);
    EXPECT_EQ(a.Count(), 1000u);
    EXPECT_EQ(a[999], 999);
}

TEST(ArrayStorageTest, RawBlocksAcrossTheStorageKinds) {
    // Sizes on both sides of the switch, grown and shrunk, keep their bytes.
    const std::size_t sizes[] = {16, 4096, (1u << 20) - 1, 1u << 20, 3u << 20, 5u << 20, 64, 1};
    auto* p = static_cast<unsigned char*>(array_storage::RawAllocate(8));
    ASSERT_NE(p, nullptr);
    for (std::size_t i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(i + 1);
    std::size_t have = 8;
    for (std::size_t size : sizes) {
        p = static_cast<unsigned char*>(array_storage::RawReallocate(p, size));
        ASSERT_NE(p, nullptr) << size;
        const std::size_t kept = std::min(have, size);
        for (std::size_t i = 0; i < std::min<std::size_t>(kept, 8); ++i) {
            ASSERT_EQ(p[i], i + 1) << size;
        }
        if (size > 8) p[size - 1] = 0xab;  // the whole block is writable
        have = size;
    }
    array_storage::RawRelease(p);
    array_storage::RawRelease(nullptr);
}

// Whole pages of [from, to) that are resident.
int ResidentPages(const unsigned char* from, const unsigned char* to) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (end <= start) return 0;
    std::vector<unsigned char> pages((end - start) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, pages.data()) != 0) return -1;
    int resident = 0;
    for (const unsigned char flags : pages) resident += flags & 1;
    return resident;
}

TEST(ArrayStorageTest, SpareRoomGoesBackAndReadsAsNewWhenFilledAgain) {
    const std::size_t size = 3u << 20;  // a mapped block
    auto* p = static_cast<unsigned char*>(array_storage::RawAllocate(size));
    ASSERT_NE(p, nullptr);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(i % 251 + 1);
    const std::size_t used = (1u << 20) + 123;
    array_storage::RawReleaseSpare(p, used);
    for (std::size_t i = 0; i < used; i += 4093) ASSERT_EQ(p[i], i % 251 + 1) << i;
    EXPECT_EQ(p[used - 1], (used - 1) % 251 + 1);
    EXPECT_EQ(ResidentPages(p + used, p + size), 0);
    EXPECT_EQ(p[2u << 20], 0);  // the room is still the block's
    p[size - 1] = 7;
    EXPECT_EQ(p[size - 1], 7);
    array_storage::RawRelease(p);

    // A small block keeps everything.
    auto* small = static_cast<unsigned char*>(array_storage::RawAllocate(64));
    ASSERT_NE(small, nullptr);
    for (int i = 0; i < 64; ++i) small[i] = static_cast<unsigned char>(i + 1);
    array_storage::RawReleaseSpare(small, 8);
    EXPECT_EQ(small[63], 64);
    array_storage::RawRelease(small);
    array_storage::RawReleaseSpare(nullptr, 0);
}

// MADV_COLLAPSE, which older C libraries do not name; a kernel without it
// refuses it.
constexpr int kCollapse = 25;

// The kernel's background collapse may turn a 2 MB range that is partly
// resident into one huge page; MADV_COLLAPSE asks for that collapse at once.
// The room given back must not come back that way.
TEST(ArrayStorageTest, SpareRoomGivenBackIsNotTakenAgainByAHugePageCollapse) {
    const std::size_t size = 3u << 20;
    auto* p = static_cast<unsigned char*>(array_storage::RawAllocate(size));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, size);
    const std::size_t used = (1u << 20) + 123;
    array_storage::RawReleaseSpare(p, used);
    ASSERT_EQ(ResidentPages(p + used, p + size), 0);
    // The huge page that holds the kept bytes; refused or not, nothing given
    // back may be resident afterwards.
    const std::uintptr_t huge = std::uintptr_t{2} << 20;
    auto* region = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(p) & ~(huge - 1));
    const bool collapsed = madvise(region, huge, kCollapse) == 0;
    EXPECT_EQ(ResidentPages(p + used, p + size), 0) << (collapsed ? "collapsed" : "collapse refused");
    EXPECT_EQ(p[used - 1], 1);
    EXPECT_EQ(p[used + 4096], 0);
    // Grown again, the block is whole and keeps its bytes.
    p = static_cast<unsigned char*>(array_storage::RawReallocate(p, 5u << 20));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[used - 1], 1);
    p[(5u << 20) - 1] = 9;
    array_storage::RawRelease(p);
}

TEST(ArrayStorageTest, ArraysKeepElementsAndCapacityWhenGivingRoomBack) {
    ReVarCifArray<CifString> a;
    for (uint32_t i = 0; i < 150000; ++i) a.Add(CifString(Text(i).c_str()));
    ASSERT_EQ(a.Resize(250000, true), 1u);  // room well past the elements
    a.ReleaseSpareRoom();
    EXPECT_EQ(a.Count(), 150000u);
    EXPECT_EQ(a.Capacity(), 250000u);
    for (uint32_t i = 0; i < 150000; i += 991) ASSERT_STREQ(a[i].Text(), Text(i).c_str()) << i;
    for (uint32_t i = 150000; i < 300000; ++i) a.Add(CifString(Text(i).c_str()));
    EXPECT_STREQ(a[149999].Text(), Text(149999).c_str());
    EXPECT_STREQ(a[200000].Text(), Text(200000).c_str());
    EXPECT_STREQ(a[299999].Text(), Text(299999).c_str());
}

}  // namespace
