// Debian's DDL and PDBx/mmCIF dictionaries read into definition tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "DicTestSupport.h"

namespace {

// Both tests in this file read these installed files; SetUp asserts that they exist, so a machine
// without the data fails with a setup message instead of odd counts.
const char* const kDdl = "/usr/share/libcifpp/mmcif_ddl.dic";
const char* const kPdbx = "/usr/share/libcifpp/mmcif_pdbx.dic";

// Save-frame headings counted straight from the text: words "save_" + name
// at the start of a line outside ";" text fields.
struct FrameCount {
    // A heading counts as an item when the character after "save_" is another underscore followed
    // by more text; otherwise it counts as a category.
    int categories = 0;
    int items = 0;
};

// Any line that starts with ';' toggles the text-field flag, because it either opens or closes a
// field. Words inside a field are never counted. A bare "save_" (five characters) closes a frame
// and is skipped. For example, "save__atom_site.id" counts as an item, "Save_atom_site" counts as
// a category, and "save__" counts as a category because nothing follows its second underscore.
FrameCount CountFrames(const std::string& path) {
    FrameCount n;
    std::ifstream in(path);
    bool inField = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == ';') {
            inField = !inField;
            continue;
        }
        if (inField) continue;
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        // When no blank follows the word, npos minus start is huge, and substr clamps it to the
        // rest of the line.
        const std::string word = line.substr(start, line.find_first_of(" \t", start) - start);
        if (word.size() <= 5) continue;
        std::string head = word.substr(0, 5);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head != "save_") continue;
        if (word[5] == '_' && word.size() > 6) ++n.items;
        else ++n.categories;
    }
    return n;
}

// The set folds duplicate values, so a size equal to the frame count means one distinct value per
// heading. A missing table or column gives an empty set, and deleted rows are skipped.
std::set<std::string> DistinctColumn(TblFileObj& file, const std::string& block, const char* table,
                                     const char* column) {
    std::set<std::string> values;
    ISTable* t = file.GetTable(block.c_str(), table);
    if (!t) return values;
    const int c = t->GetColumnIndex(column);
    for (int r = 0; c >= 0 && r < t->NumRows(); ++r)
        if (!t->IsRowDeleted(r)) values.insert(DicCell(*t, c, r));
    return values;
}

class DicRealTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kDdl) && std::filesystem::exists(kPdbx))
            << "libcifpp-data is not installed (scripts/setup.sh installs it)";
    }
    DicTempDir dir;
};

TEST_F(DicRealTest, DdlDescribesItself) {
    std::string messages;
    auto ddl = DicLoadDdl(kDdl, &messages);
    EXPECT_EQ(messages, "");
    const FrameCount frames = CountFrames(kDdl);
    // The DDL must hold exactly one category id per category frame and one item name per item
    // frame.
    EXPECT_EQ(DistinctColumn(*ddl, "mmcif_ddl.dic", "category", "id").size(), static_cast<size_t>(frames.categories));
    EXPECT_EQ(DistinctColumn(*ddl, "mmcif_ddl.dic", "item", "name").size(), static_cast<size_t>(frames.items));
}

TEST_F(DicRealTest, PdbxParsesWithoutParseError) {
    auto ddl = DicLoadDdl(kDdl);
    DicParsed p = DicParse(kPdbx, ddl.get());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.file->LastParseResult(), 0);
    EXPECT_EQ(p.messages.find("parse error"), std::string::npos);
    // Debian's DDL (2.1.6) predates the PDBx extension categories, so the only
    // messages are the undefined categories and items of those extensions.
    std::istringstream lines(p.messages);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 is a starts-with test.
        const bool category = line.rfind("Category pdbx_", 0) == 0;
        const bool item = line.rfind("Item _item_sub_category.pdbx_label ", 0) == 0 ||
                          line.rfind("Item _item_enumeration.pdbx_value_display ", 0) == 0;
        EXPECT_TRUE((category || item) && line.find(" isn't defined; line ") != std::string::npos) << line;
    }

    const FrameCount frames = CountFrames(kPdbx);
    ISTable* category = p.file->GetTable("mmcif_pdbx.dic", "category");
    ASSERT_NE(category, nullptr);
    // Live rows must equal the number of category frames. Together with the distinct-id check
    // below, this means no category row is duplicated and none is lost.
    EXPECT_EQ(category->NumRows() - category->DeletedCount(), frames.categories);
    EXPECT_EQ(DistinctColumn(*p.file, "mmcif_pdbx.dic", "category", "id").size(),
              static_cast<size_t>(frames.categories));
    EXPECT_EQ(DistinctColumn(*p.file, "mmcif_pdbx.dic", "item", "name").size(), static_cast<size_t>(frames.items));
}

}  // namespace
