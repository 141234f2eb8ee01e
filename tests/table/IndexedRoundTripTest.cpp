// Indexed tables written by the table file and read back: every tree the
// index rules produce must come back as it was, node for node.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileNavigatorTestSupport.h"
#include "ISTableTestSupport.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

using namespace tfile_test;

namespace {

// Writes the tables in a new memory-mode file and opens it for reading.
std::unique_ptr<TblFileObj> WriteAndReopen(const std::vector<const ISTable*>& tables, const char* file) {
    {
        TblFileObj out(file, 2);
        for (size_t i = 0; i < tables.size(); ++i) {
            auto* copy = new ISTable();
            copy->Copy(*tables[i]);
            out.WriteTable(copy, "blk", ("t" + std::to_string(i)).c_str());
        }
        EXPECT_EQ(out.Close(1, 0), 0);
    }
    return std::make_unique<TblFileObj>(file, 1);
}

// One table read back from a file written with it alone.
std::unique_ptr<ISTable> ReadBack(const ISTable& t, int* status) {
    auto file = WriteAndReopen({&t}, "one.odb");
    ISTable* back = file->GetTable("blk", "t0", status);
    if (back == nullptr) return nullptr;
    auto copy = std::make_unique<ISTable>();
    copy->Copy(*back);
    return copy;
}

class IndexedRoundTripTest : public ::testing::Test {
protected:
    ScopedTempDir dir;
};

}  // namespace

// Appending "1", "3", "2" under a unique index rotates at the root: the node
// rotated away keeps its old height, which the reader must accept.
TEST_F(IndexedRoundTripTest, UniqueIndexAfterARootRotation) {
    ISTable t("numbers");
    t.AddColumn("id");
    t.CreateIndex(CifString("u"), Texts({"id"}), 1);
    for (const char* v : {"1", "3", "2"}) {
        const int row = t.AddRow() - 1;
        t.UpdateCell(CifString(v), 0, row);
    }
    int status = 1;
    auto back = ReadBack(t, &status);
    ASSERT_NE(back, nullptr) << "status " << status;
    EXPECT_EQ(status, 0);
    ExpectSameTable(t, *back);
}

namespace {

// Random edits of a table with several indices: text with case folded,
// integers, reals, white space ignored; unique and plain indices over one
// or two columns. Keys come from small alphabets, so duplicates, unique
// rejections and equal keys are frequent.
class TableEditor {
public:
    explicit TableEditor(unsigned seed) : rng_(seed) {}

    static void Define(ISTable& t) {
        t.SetName("random");
        t.AddColumn("k", kColText | kColCaseInsensitive);
        t.AddColumn("n", kColInteger);
        t.AddColumn("x", kColReal);
        t.AddColumn("s", kColText | kColWhiteSpaceIgnored);
        t.CreateIndex(CifString("uk"), Texts({"k"}), 1);
        t.CreateIndex(CifString("nk"), Texts({"n", "k"}), 0);
        t.CreateIndex(CifString("x"), Texts({"x"}), 0);
        t.CreateIndex(CifString("us"), Texts({"s", "n"}), 1);
    }

    // One random edit, applied alike to every table given.
    void Step(std::vector<ISTable*> tables) {
        const ISTable& t = *tables[0];
        const unsigned op = Pick(100);
        const int rows = t.NumRows();
        if (rows == 0 || op < 35) {
            const CifStringArray values = RowValues();
            for (ISTable* x : tables) x->InsertFilledRow(values, x->NumRows());
        } else if (op < 40) {
            const int at = static_cast<int>(Pick(static_cast<unsigned>(rows)));
            const CifStringArray values = RowValues();
            for (ISTable* x : tables) x->InsertFilledRow(values, at);
        } else if (op < 70) {
            const int row = static_cast<int>(Pick(static_cast<unsigned>(rows)));
            const int column = static_cast<int>(Pick(4));
            const CifString value = Value(column);
            for (ISTable* x : tables) x->UpdateCell(value, column, row);
        } else if (op < 86) {
            const int row = static_cast<int>(Pick(static_cast<unsigned>(rows)));
            for (ISTable* x : tables) x->MarkRowDeleted(row);
        } else if (op < 91) {
            const int row = static_cast<int>(Pick(static_cast<unsigned>(rows)));
            for (ISTable* x : tables) x->DeleteRow(row);
        } else if (op < 96) {
            for (ISTable* x : tables) x->PurgeDeletedRows();
        } else if (op < 98) {
            for (ISTable* x : tables) x->RebuildIndex(CifString("nk"));
        } else {
            // An index redefined over other columns.
            const ReVarCifArray<CifString> columns = Pick(2) ? Texts({"x", "k"}) : Texts({"k"});
            for (ISTable* x : tables) x->CreateIndex(CifString("x"), columns, 0);
        }
    }

private:
    unsigned Pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    CifString Value(int column) {
        static const char* const texts[] = {"a", "A", "b", "B", "ab", "aB", "", "c"};
        static const char* const ints[] = {"0", "7", "-3", "12", "007", "-12", "x", ""};
        static const char* const reals[] = {"1.5", "0.001", "-2", "1e3", "1.50", "-0.5", "?", ""};
        static const char* const spaced[] = {"a b", "ab", " a", "b", "a  b ", "c", "", "b "};
        const unsigned i = Pick(8);
        switch (column) {
            case 0: return CifString(texts[i]);
            case 1: return CifString(ints[i]);
            case 2: return CifString(reals[i]);
            default: return CifString(spaced[i]);
        }
    }

    CifStringArray RowValues() {
        CifStringArray values;
        for (int c = 0; c < 4; ++c) values.Add(Value(c));
        return values;
    }

    std::mt19937 rng_;
};

}  // namespace

TEST_F(IndexedRoundTripTest, RandomEditsReadBackNodeForNode) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TableEditor editor(seed);
        ISTable t;
        TableEditor::Define(t);
        for (int round = 0; round < 4; ++round) {
            for (int step = 0; step < 60; ++step) editor.Step({&t});
            int status = 1;
            auto back = ReadBack(t, &status);
            ASSERT_NE(back, nullptr) << "round " << round << " status " << status;
            ExpectSameTable(t, *back);
            if (HasFailure()) return;
            // The tree read back goes on exactly as the one kept in memory.
            for (int step = 0; step < 30; ++step) editor.Step({&t, back.get()});
            ExpectSameTable(t, *back);
            if (HasFailure()) return;
        }
    }
}

// Several tables in one file, replaced in update mode and read back again.
TEST_F(IndexedRoundTripTest, RandomEditsThroughUpdateMode) {
    TableEditor editor(77);
    std::vector<std::unique_ptr<ISTable>> tables;
    for (int i = 0; i < 3; ++i) {
        tables.push_back(std::make_unique<ISTable>());
        TableEditor::Define(*tables.back());
    }
    std::vector<const ISTable*> views;
    for (auto& t : tables) views.push_back(t.get());
    WriteAndReopen(views, "many.odb");
    for (int round = 0; round < 3; ++round) {
        for (auto& t : tables)
            for (int step = 0; step < 80; ++step) editor.Step({t.get()});
        {
            TblFileObj update("many.odb", 3);
            ASSERT_EQ(update.OpenStatus(), 0);
            for (size_t i = 0; i < tables.size(); ++i) {
                auto* copy = new ISTable();
                copy->Copy(*tables[i]);
                EXPECT_EQ(update.WriteTable(copy, "blk", ("t" + std::to_string(i)).c_str()), 1);
            }
            EXPECT_EQ(update.Close(0, 0), 0);
        }
        TblFileObj read("many.odb", 1);
        for (size_t i = 0; i < tables.size(); ++i) {
            int status = 1;
            ISTable* back = read.GetTable("blk", ("t" + std::to_string(i)).c_str(), &status);
            ASSERT_NE(back, nullptr) << "round " << round << " table " << i << " status " << status;
            ExpectSameTable(*tables[i], *back);
        }
    }
}
