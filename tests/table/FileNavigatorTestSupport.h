// Helpers shared by the table-file tests: a private working directory and
// raw access to file bytes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScopedWorkDir.h"
#include "table/ISTable.h"

namespace tfile_test {

// Creates a fresh directory, makes it the working directory, and removes it
// again afterwards.
class ScopedTempDir : public ScopedWorkDir {
public:
    ScopedTempDir() : ScopedWorkDir("odbtest") {}
};

// Reads the whole file byte for byte. A file that cannot be opened gives an empty vector.
inline std::vector<unsigned char> ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates the file first, so the file holds exactly these bytes afterwards and reads back the
// same through ReadBytes.
inline void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes starting at pos as a little-endian word: bytes 01 02 00 00 give 0x0201, which
// is 513. The caller must keep pos + 3 inside b.
inline uint32_t WordAt(const std::vector<unsigned char>& b, size_t pos) {
    return uint32_t{b[pos]} | uint32_t{b[pos + 1]} << 8 | uint32_t{b[pos + 2]} << 16 | uint32_t{b[pos + 3]} << 24;
}

// The inverse of WordAt: stores v at pos, lowest byte first, overwriting four bytes that must
// already exist.
inline void PutWord(std::vector<unsigned char>& b, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::string Cell(const ISTable& t, int column, int row) {
    const CifStringArray* cells = t.ColumnCells(column);
    if (cells == nullptr || static_cast<uint32_t>(row) >= cells->Count()) return "<none>";
    return std::string((*cells)[static_cast<uint32_t>(row)].Text());
}

// Every stored field of two tables, trees node by node.
inline void ExpectSameTable(const ISTable& a, const ISTable& b) {
    EXPECT_STREQ(a.Name().Text(), b.Name().Text());
    // These counts are asserted, not just expected, because the loops below index both tables by
    // a's counts.
    ASSERT_EQ(a.NumColumns(), b.NumColumns());
    ASSERT_EQ(a.NumRows(), b.NumRows());
    EXPECT_EQ(a.DeletedCount(), b.DeletedCount());
    EXPECT_EQ(a.ColumnCapacity(), b.ColumnCapacity());
    EXPECT_EQ(a.FormatWord(), b.FormatWord());
    for (int c = 0; c < a.NumColumns(); ++c) {
        EXPECT_STREQ(a.ColumnName(c).Text(), b.ColumnName(c).Text());
        EXPECT_EQ(a.ColumnFlags(c), b.ColumnFlags(c));
        // Asserted per column before the row loop, which reads both tables up to a's cell count.
        ASSERT_EQ(a.ColumnCells(c)->Count(), b.ColumnCells(c)->Count()) << c;
        for (uint32_t r = 0; r < a.ColumnCells(c)->Count(); ++r) EXPECT_EQ(Cell(a, c, r), Cell(b, c, r));
    }
    for (int r = 0; r < a.NumRows(); ++r) EXPECT_EQ(a.IsRowDeleted(r), b.IsRowDeleted(r)) << r;
    ASSERT_EQ(a.KeyColumns().Count(), b.KeyColumns().Count());
    for (uint32_t k = 0; k < a.KeyColumns().Count(); ++k) EXPECT_EQ(a.KeyColumns()[k], b.KeyColumns()[k]);
    ASSERT_EQ(a.NumIndices(), b.NumIndices());
    for (int i = 0; i < a.NumIndices(); ++i) {
        EXPECT_STREQ(a.IndexName(i).Text(), b.IndexName(i).Text());
        EXPECT_EQ(a.IndexFlag(i), b.IndexFlag(i));
        ASSERT_EQ(a.IndexColumnList(i).Count(), b.IndexColumnList(i).Count());
        for (uint32_t k = 0; k < a.IndexColumnList(i).Count(); ++k)
            EXPECT_EQ(a.IndexColumnList(i)[k], b.IndexColumnList(i)[k]);
        // Trees are compared slot by slot, unlinked slots included, so two tables with the same
        // key order but different slot layouts still differ.
        const TblIndexObj& ta = a.IndexTree(i);
        const TblIndexObj& tb = b.IndexTree(i);
        EXPECT_EQ(ta.Root(), tb.Root());
        EXPECT_EQ(ta.Current(), tb.Current());
        EXPECT_EQ(ta.NodeCount(), tb.NodeCount());
        EXPECT_EQ(ta.GetCaseSense(), tb.GetCaseSense());
        EXPECT_EQ(ta.Reserved1(), tb.Reserved1());
        EXPECT_EQ(ta.Reserved2(), tb.Reserved2());
        ASSERT_EQ(ta.Slots(), tb.Slots());
        for (uint32_t s = 0; s < ta.Slots(); ++s) {
            const auto& na = ta.Node(static_cast<int>(s));
            const auto& nb = tb.Node(static_cast<int>(s));
            EXPECT_STREQ(na.data.Text(), nb.data.Text());
            EXPECT_EQ(na.index, nb.index);
            EXPECT_EQ(na.parent, nb.parent);
            EXPECT_EQ(na.left, nb.left);
            EXPECT_EQ(na.right, nb.right);
            EXPECT_EQ(na.height, nb.height);
        }
    }
}

inline bool FileExists(const std::string& name) { return std::filesystem::exists(name); }

}  // namespace tfile_test
