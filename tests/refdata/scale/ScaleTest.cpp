// Work of the alias translation on growing inputs, counted instead of
// timed: the bytes the C library's memmove shifts (wrapped at link time, see
// CMakeLists.txt), which is how the tables close the gap a deleted column
// leaves. The bound is a generous multiple of what linear work needs and far
// below what shifting every later column at each step takes.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "cif/CifFileObj.h"
#include "refdata/Alias.h"
#include "refdata/DataRoot.h"
#include "table/ISTable.h"

namespace {

size_t g_moved = 0;

}  // namespace

extern "C" {
void* __real_memmove(void* to, const void* from, size_t n);
void* __wrap_memmove(void* to, const void* from, size_t n) {
    g_moved += n;
    return __real_memmove(to, from, n);
}
}

namespace {

std::string cell(const ISTable& t, int column, int row) {
    CifString out;
    if (t.GetCell(out, column, row) != 0) return "<none>";
    return std::string(out.View());
}

class AliasScale : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = data_root;
        data_root = DATAROOT_DIR;
        alias_unload();
    }
    void TearDown() override {
        alias_unload();
        data_root = saved_;
    }
    std::string saved_;
};

}  // namespace

// -exchange on a loop of many items: every column moves to the translated
// file and leaves its source table, which then never shifts the columns
// after it.
TEST_F(AliasScale, LoopOfManyItems) {
    alias_set_direction(kDictionaryToAlias);
    ASSERT_EQ(alias_direction(), kDictionaryToAlias);
    const int n = 20000;
    auto* table = new ISTable("wide_loop");
    for (int c = 0; c < n; ++c) {
        const std::string name = "c" + std::to_string(c);
        table->AddColumn(name.c_str());
    }
    table->AddRow();
    for (int c = 0; c < n; ++c) table->UpdateCell(CifString(std::to_string(c).c_str()), c, 0);
    auto* in = new CifFileObj("in.odb", 2);
    in->WriteTable(table, "1ABC", "wide_loop");

    g_moved = 0;
    CifFileObj* out = alias_translate_file(in, "out.odb");
    const size_t moved = g_moved;
    ASSERT_NE(out, nullptr);
    ISTable* wide = out->GetTable("1ABC", "wide_loop");
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->NumColumns(), n);
    ASSERT_EQ(wide->NumRows(), 1);
    for (const int c : {0, 1, n / 2, n - 1}) {
        EXPECT_EQ(std::string(wide->ColumnName(c).View()), "c" + std::to_string(c));
        EXPECT_EQ(cell(*wide, c, 0), std::to_string(c));
    }
    delete out;
    // Closing the gap of each deleted first column shifts all later ones:
    // about 8 * n bytes per column (160,000 here).
    EXPECT_LT(moved / n, 256u) << moved << " bytes moved for " << n << " columns";
}
