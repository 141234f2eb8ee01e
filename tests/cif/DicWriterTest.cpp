// Dictionary text writer: layout of both forms and the round trip through
// the dictionary reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "DicTestSupport.h"

namespace {

const char* const kDdl = "/usr/share/libcifpp/mmcif_ddl.dic";
const char* const kPdbx = "/usr/share/libcifpp/mmcif_pdbx.dic";

// A table as a sorted list of rows, each row its (column, value) pairs in
// column-name order. The reader stores an absent value as "", "?" or "."
// depending on where it met it, and the writer writes all three as
// absent, so they compare equal.
std::vector<std::string> Canonical(ISTable& t) {
    std::vector<std::string> rows;
    std::vector<std::pair<std::string, int>> columns;
    for (int c = 0; c < t.NumColumns(); ++c) columns.emplace_back(t.ColumnName(c).Text(), c);
    std::sort(columns.begin(), columns.end());
    for (int r = 0; r < t.NumRows(); ++r) {
        if (t.IsRowDeleted(r)) continue;
        std::string row;
        for (auto& [name, c] : columns) {
            std::string v = DicCell(t, c, r);
            if (v == "." || v == "?" || v == "<none>") v = "";
            if (v.empty()) continue;
            row += name + "=" + v + "\x1f";
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Tables of `before` that the writer lays out (block-level tables and
// tables with an implicit item) must come back equal in `after`.
void ExpectSameTables(DICFileObj& before, DICFileObj& after, const std::string& block,
                      const std::vector<std::string>& expected) {
    for (const std::string& name : expected) {
        ISTable* a = before.GetTable(block.c_str(), name.c_str());
        ISTable* b = after.GetTable(block.c_str(), name.c_str());
        ASSERT_NE(a, nullptr) << name;
        ASSERT_NE(b, nullptr) << name;
        const std::vector<std::string> ra = Canonical(*a), rb = Canonical(*b);
        std::vector<std::string> onlyA, onlyB;
        std::set_difference(ra.begin(), ra.end(), rb.begin(), rb.end(), std::back_inserter(onlyA));
        std::set_difference(rb.begin(), rb.end(), ra.begin(), ra.end(), std::back_inserter(onlyB));
        EXPECT_TRUE(onlyA.empty() && onlyB.empty())
            << name << ": " << onlyA.size() << " rows lost, " << onlyB.size() << " rows gained; first lost: "
            << (onlyA.empty() ? "" : onlyA[0].substr(0, 300)) << "; first gained: "
            << (onlyB.empty() ? "" : onlyB[0].substr(0, 300));
    }
}

// The end-line form is the save-frame form without frame headings and
// closing "save_" lines, each category with items closed by two "end" lines.
std::string FramesToEndLines(const std::string& frames) {
    std::istringstream in(frames);
    std::string out, line;
    bool pendingItems = false;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const bool categoryHeading = l.rfind("save_", 0) == 0 && l.rfind("save__", 0) != 0;
        const bool itemHeading = l.rfind("save__", 0) == 0;
        const bool blockHeading = l.rfind("data_", 0) == 0;
        if ((categoryHeading || blockHeading) && pendingItems) {
            out += "      end\n   end\n\n";
            pendingItems = false;
        }
        if (categoryHeading) continue;
        if (itemHeading) {
            pendingItems = true;
            continue;
        }
        if (l == "     save_") {
            // a frame's closing line and the empty line after it
            const bool categoryFrame = !pendingItems;
            if (!categoryFrame && i + 1 < lines.size() && lines[i + 1].empty()) ++i;
            continue;
        }
        out += l + "\n";
    }
    if (pendingItems) out += "      end\n   end\n\n";
    return out;
}

class DicWriterTest : public ::testing::Test {
protected:
    DicTempDir dir;
};

TEST_F(DicWriterTest, SaveFrameFormGolden) {
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicParsed p = DicParse(DicDataPath("frames.dic"), ddl.get());
    ASSERT_EQ(p.file->WriteDictionaryFile("out.dic", ddl.get(), p.contents.get()), 1);
    ASSERT_EQ(p.file->WriteDictionaryEndLinesFile("end.dic", ddl.get(), p.contents.get()), 1);
    if (std::getenv("VALIDATION_UPDATE_GOLDEN")) {
        DicWriteFile(DicDataPath("frames_written.golden"), DicReadFile("out.dic"));
        DicWriteFile(DicDataPath("frames_endlines.golden"), DicReadFile("end.dic"));
    }
    EXPECT_EQ(DicReadFile("out.dic"), DicReadFile(DicDataPath("frames_written.golden")));
    EXPECT_EQ(DicReadFile("end.dic"), DicReadFile(DicDataPath("frames_endlines.golden")));
    EXPECT_EQ(DicReadFile("end.dic"), FramesToEndLines(DicReadFile("out.dic")));
}

TEST_F(DicWriterTest, RoundTripOfFixture) {
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicParsed p = DicParse(DicDataPath("frames.dic"), ddl.get());
    p.file->WriteDictionaryFile("out.dic", ddl.get(), p.contents.get());
    DicParsed q = DicParse("out.dic", ddl.get());
    EXPECT_EQ(q.messages, "");
    EXPECT_EQ(DicTableNames(*q.file, "t.dic").size(), DicTableNames(*p.file, "t.dic").size());
    ExpectSameTables(*p.file, *q.file, "t.dic", DicTableNames(*p.file, "t.dic"));
}

TEST_F(DicWriterTest, UnwritableOutputIsReported) {
    auto ddl = DicLoadDdl(DicDataPath("mini_ddl.dic"));
    DicParsed p = DicParse(DicDataPath("frames.dic"), ddl.get());
    EXPECT_EQ(p.file->WriteDictionaryFile("no/such/dir/out.dic", ddl.get(), p.contents.get()), -1);
    // A full disk: every write fails.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(p.file->WriteDictionaryFile("/dev/full", ddl.get(), p.contents.get()), -1);
        EXPECT_EQ(p.file->WriteDictionaryEndLinesFile("/dev/full", ddl.get(), p.contents.get()), -1);
    }
}

TEST_F(DicWriterTest, RoundTripOfPdbx) {
    ASSERT_TRUE(std::filesystem::exists(kDdl) && std::filesystem::exists(kPdbx))
        << "libcifpp-data is not installed (scripts/setup.sh installs it)";
    auto ddl = DicLoadDdl(kDdl);
    // Items listed in their parent's frame as well as in their own have two
    // "item" rows: both come back, once each.
    DicParsed p = DicParse(kPdbx, ddl.get());
    ASSERT_EQ(p.file->WriteDictionaryFile("out.dic", ddl.get(), p.contents.get()), 1);
    DicParsed q = DicParse("out.dic", ddl.get());
    EXPECT_EQ(q.file->LastParseResult(), 0);
    std::vector<std::string> names;
    for (const std::string& n : DicTableNames(*q.file, "mmcif_pdbx.dic")) names.push_back(n);
    // What does not come back is what the writer cannot place: tables of
    // categories the DDL gives no implicit item (the PDBx extensions).
    std::set<std::string> implicitCategories;
    ISTable* ddlItem = ddl->GetTable("mmcif_ddl.dic", "item");
    ASSERT_NE(ddlItem, nullptr);
    for (int r = 0; r < ddlItem->NumRows(); ++r)
        if (DicCell(*ddlItem, ddlItem->GetColumnIndex("mandatory_code"), r) == "implicit")
            implicitCategories.insert(DicCell(*ddlItem, ddlItem->GetColumnIndex("category_id"), r));
    size_t dropped = 0;
    for (const std::string& n : DicTableNames(*p.file, "mmcif_pdbx.dic")) {
        if (q.file->IsTablePresent("mmcif_pdbx.dic", n.c_str())) continue;
        ++dropped;
        EXPECT_EQ(implicitCategories.count(n), 0u) << n;
        EXPECT_EQ(n.rfind("pdbx_", 0), 0u) << n;
    }
    EXPECT_LT(dropped, names.size());
    ExpectSameTables(*p.file, *q.file, "mmcif_pdbx.dic", names);
}

}  // namespace
