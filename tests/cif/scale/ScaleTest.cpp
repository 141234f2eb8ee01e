// Work and memory of the readers on inputs that grow, counted instead of
// timed: comparisons through the C library's strcmp and memcmp (wrapped at
// link time, see CMakeLists.txt) and the peak of live heap bytes taken with
// operator new. The bounds are generous multiples of what a reader linear
// in its input needs, and far below what a quadratic one does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "../DicTestSupport.h"
#include "cif/CifFileObj.h"

namespace {

size_t g_compares = 0;
size_t g_live = 0;
size_t g_peak = 0;

}  // namespace

extern "C" {
int __real_strcmp(const char* a, const char* b);
int __real_memcmp(const void* a, const void* b, size_t n);
int __wrap_strcmp(const char* a, const char* b) {
    ++g_compares;
    return __real_strcmp(a, b);
}
int __wrap_memcmp(const void* a, const void* b, size_t n) {
    ++g_compares;
    return __real_memcmp(a, b, n);
}
}

// Each block starts with its size, in a header that keeps the alignment
// malloc gives.
namespace {
constexpr size_t kHeader = alignof(std::max_align_t);

void* Take(size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (p == nullptr) throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    g_live += n;
    if (g_live > g_peak) g_peak = g_live;
    return p + kHeader;
}

void Give(void* q) {
    if (q == nullptr) return;
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    g_live -= n;
    std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Take(n); }
void* operator new[](size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Take(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

namespace {

// Counts of one piece of work.
struct Work {
    size_t compares = 0;
    size_t peakBytes = 0;
};

template <class Fn>
Work Measure(Fn fn) {
    const size_t compares = g_compares;
    const size_t live = g_live;
    g_peak = g_live;
    fn();
    return {g_compares - compares, g_peak - live};
}

std::string Parse(CifFileObj& file, const std::string& text) {
    DicWriteFile("in.cif", text);
    char* message = nullptr;
    EXPECT_EQ(file.ParseCif("in.cif", &message), 0);
    std::string out = message ? message : "";
    delete[] message;
    return out;
}

class ScaleTest : public ::testing::Test {
protected:
    DicTempDir dir;
};

}  // namespace

// One loop of many columns: the rows gathered before they join the table
// are sized by the loop's width, and columns are found by name at once.
TEST_F(ScaleTest, WideLoop) {
    const int n = 20000;
    std::string text = "data_wide\nloop_\n";
    for (int i = 0; i < n; ++i) text += "_w.c" + std::to_string(i) + "\n";
    for (int i = 0; i < n; ++i) text += std::to_string(i % 10) + "\n";
    CifFileObj file("", 2);
    std::string messages;
    const Work w = Measure([&] { messages = Parse(file, text); });
    EXPECT_EQ(messages, "");
    const ISTable* t = file.GetTable("wide", "w");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->NumColumns(), n);
    EXPECT_EQ(t->NumRows(), 1);
    EXPECT_LT(w.compares, 50u * n);
    EXPECT_LT(w.peakBytes, 64u << 20);
}

// Many single items of one category.
TEST_F(ScaleTest, ManySingleItems) {
    const int n = 20000;
    std::string text = "data_items\n";
    for (int i = 0; i < n; ++i) text += "_w.c" + std::to_string(i) + " " + std::to_string(i % 10) + "\n";
    CifFileObj file("", 2);
    std::string messages;
    const Work w = Measure([&] { messages = Parse(file, text); });
    EXPECT_EQ(messages, "");
    const ISTable* t = file.GetTable("items", "w");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->NumColumns(), n);
    EXPECT_LT(w.compares, 50u * n);
}

// Many data blocks, read, listed block by block and checked against a
// dictionary: every lookup by block or table name is logarithmic.
TEST_F(ScaleTest, ManyBlocks) {
    const int blocks = 3000;
    std::string text;
    for (int b = 0; b < blocks; ++b) {
        const std::string id = std::to_string(b);
        text += "data_B" + id + "\n_thing.id " + id + "\n_thing.size 5\nloop_ _part.id _part.thing_id _part.label 1 " +
                id + " x 2 " + id + " y\n";
    }
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicParsed dic = DicParse(DicDataPath("check.dic"), ddl.get());
    CifFileObj file("", 2);
    std::string messages;
    const Work read = Measure([&] { messages = Parse(file, text); });
    EXPECT_EQ(messages, "");
    EXPECT_EQ(file.GetNumBlocks(), blocks);
    EXPECT_EQ(file.GetNumTables(), 2 * blocks);

    int listed = 0;
    const Work list = Measure([&] {
        for (int b = 0; b < blocks; ++b) {
            const std::string name = "B" + std::to_string(b);
            int count = 0;
            char** names = file.GetTableNames(name.c_str(), count);
            for (int i = 0; i < count; ++i) delete[] names[i];
            delete[] names;
            listed += count;
        }
    });
    EXPECT_EQ(listed, 2 * blocks);

    int result = -1;
    const Work check = Measure([&] { result = file.DataChecking(dic.file.get()); });
    EXPECT_EQ(result, 1) << DicReadFile("Diagnostics.log");

    EXPECT_LT(read.compares, 1000u * blocks);
    EXPECT_LT(list.compares, 100u * blocks);
    EXPECT_LT(check.compares, 1000u * blocks);
}
