// The geometry records on a large scale: records made and freed in any
// order keep their contents, and a batch files the name-index keys of many
// generated records as the adders do one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/Atom.h"
#include "model/ValidationEntry.h"

// Each record's fields are derived from its serial number, so check can verify any record on its
// own after any amount of freeing; for example record 14 must read residue_number -14, value 7,
// sigma 3.5 and label "0" (14 % 7 is 0).
TEST(GeometryRecords, MadeAndFreedInAnyOrderKeepTheirContents) {
    // A fixed seed makes the grow sizes and the shuffles repeat from run to run, so a failure
    // comes back on rerun.
    std::mt19937 random(5);
    std::vector<std::unique_ptr<GeometryDeviation>> live;
    int made = 0;
    auto check = [&](const GeometryDeviation& record) {
        const int id = record.model_number;
        EXPECT_EQ(record.residue_number, -id);
        EXPECT_EQ(record.value, id * 0.5);
        EXPECT_EQ(record.sigma, id * 0.25);
        EXPECT_EQ(record.label, std::to_string(id % 7));
    };
    // Rounds 2 and 5 (round % 3 == 2) free every record, so the next round starts empty; the other
    // rounds keep a third, so survivors of earlier rounds live among new records.
    for (int round = 0; round < 6; ++round) {
        // Grow past several slabs, then free a random part (or all).
        const int grow = 5000 + static_cast<int>(random() % 20000);
        for (int i = 0; i < grow; ++i) {
            auto record = std::make_unique<GeometryDeviation>();
            ++made;
            record->model_number = made;
            record->residue_number = -made;
            record->value = made * 0.5;
            record->sigma = made * 0.25;
            record->label = std::to_string(made % 7);
            live.push_back(std::move(record));
        }
        // Every live record needs its own address: two records sharing storage would fall into one
        // set entry and leave the set smaller than live.
        std::set<const GeometryDeviation*> addresses;
        for (const auto& record : live) addresses.insert(record.get());
        EXPECT_EQ(addresses.size(), live.size());
        for (const auto& record : live) check(*record);
        // Shuffling before the resize frees a random choice of records, not the newest ones;
        // resize destroys the dropped unique_ptrs and so frees their records.
        std::shuffle(live.begin(), live.end(), random);
        live.resize(round % 3 == 2 ? 0 : live.size() / 3);
    }
    for (const auto& record : live) check(*record);
}

// The two entries get the same calls, one directly and one inside batches, and must end with
// identical name indexes. Bonds come on i % 3 != 2, angles on i % 3 != 1 and four-atom values on
// even i; for example i = 4 adds a bond and a four-atom value but no angle.
TEST(GeometryRecords, BatchFilesManyKeysAsTheAddersDo) {
    // Residue names and labels whose joined texts meet ("AB"+"C" and
    // "A"+"BC"), long texts and empty ones.
    const char* const residues[] = {"A", "AB", "ALA", "GLY", "DA", "", "A LONG RESIDUE NAME"};
    const char* const labels[] = {"C", "BC", "N-CA", "CA-C", "C-O", "", "P-O1P/O2P", "A LONG CLASS LABEL"};
    std::mt19937 random(11);
    // Each row pairs a residue index (0 to 6) with a label index (0 to 7); both entries read the
    // same rows, so their calls match.
    std::vector<std::pair<int, int>> rows(3000);
    for (auto& row : rows) row = {static_cast<int>(random() % 7), static_cast<int>(random() % 8)};
    // One atom stands in every atom slot; only the name indexes are compared.
    Atom a;
    auto fill = [&](ValidationEntry& entry, bool batch, size_t from, size_t to) {
        if (batch) entry.BeginGeometryBatch();
        for (size_t i = from; i < to; ++i) {
            const char* residue = residues[rows[i].first];
            const char* label = labels[rows[i].second];
            const int n = static_cast<int>(i);
            if (i % 3 != 2) entry.AddBondDeviation("A", residue, n, "", label, "x", 1.5, 1.5, 0.01, 1, &a, &a);
            if (i % 3 != 1) entry.AddAngleDeviation("A", residue, n, "", label, "y", 110, 110, 1, 1, &a, &a, &a);
            if (i % 2 == 0) entry.AddFourAtomValue("A", residue, n, "", label, "z", 1.0 * n, 1, &a, &a, &a, &a);
        }
        if (batch) entry.EndGeometryBatch();
    };
    ValidationEntry one_by_one(1, 1);
    ValidationEntry batched(1, 1);
    fill(one_by_one, false, 0, rows.size());
    // Two batches: the second adds to filled indexes.
    fill(batched, true, 0, 2000);
    fill(batched, true, 2000, rows.size());
    ASSERT_EQ(batched.bond_deviations.size(), one_by_one.bond_deviations.size());
    ASSERT_EQ(batched.angle_deviations.size(), one_by_one.angle_deviations.size());
    ASSERT_EQ(batched.four_atom_values.size(), one_by_one.four_atom_values.size());
    for (int i = 0; i < ValidationEntry::kNameIndexCount; ++i) {
        SCOPED_TRACE("index " + std::to_string(i));
        TblIndexObj& want = one_by_one.name_indexes[static_cast<size_t>(i)];
        TblIndexObj& got = batched.name_indexes[static_cast<size_t>(i)];
        // The same slot and node counts show the batch filed no more and no fewer keys than the
        // adders.
        ASSERT_EQ(got.Slots(), want.Slots());
        ASSERT_EQ(got.NodeCount(), want.NodeCount());
        EXPECT_TRUE(got.IsWellFormed());
        // Slot by slot the key texts must match, so the batch files each key at the same slot
        // number.
        for (uint32_t s = 0; s < want.Slots(); ++s)
            ASSERT_EQ(got.Key(static_cast<int>(s)).View(), want.Key(static_cast<int>(s)).View());
        std::vector<int> walk_want, walk_got;
        // GetFirst and GetNext walk the index in order until -1; equal walks mean the same order,
        // equal keys included.
        for (int s = want.GetFirst(); s != -1; s = want.GetNext()) walk_want.push_back(s);
        for (int s = got.GetFirst(); s != -1; s = got.GetNext()) walk_got.push_back(s);
        EXPECT_EQ(walk_got, walk_want);
        // The set removes duplicate texts, so each distinct text is searched once.
        std::set<std::string> texts;
        for (uint32_t s = 0; s < want.Slots(); ++s) texts.insert(std::string(want.Key(static_cast<int>(s)).View()));
        for (const std::string& text : texts) {
            const CifString key(text.c_str());
            std::vector<int> from_want, from_got;
            // From Search, GetNext is followed while the key still compares equal, collecting
            // every slot filed under that text in index order.
            for (int s = want.Search(key); s >= 0 && want.Key(s).Compare(key) == 0; s = want.GetNext())
                from_want.push_back(s);
            for (int s = got.Search(key); s >= 0 && got.Key(s).Compare(key) == 0; s = got.GetNext())
                from_got.push_back(s);
            EXPECT_EQ(from_got, from_want) << text;
        }
    }
}
