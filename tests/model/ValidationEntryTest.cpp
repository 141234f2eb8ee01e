/*
 * Exercises ValidationEntry's lists and name indexes: duplicate pair keys and base pairs are kept
 * once, and geometry deviations and four-atom values are stored and indexed by name. A batch of
 * geometry adds must build the same indexes as the same adds made one by one. Contact and graphics
 * lists must empty again, and ReindexChains must renumber the residues of each model. Index
 * contents are read through CountKey, which walks a TblIndexObj with Search and GetNext.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/ValidationEntry.h"

namespace {

// Search gives the first slot for the key, or a negative value if there is none. GetNext moves the
// same walk on, and the loop stops once a slot's key no longer compares equal. The result is the
// number of entries with exactly this key; for example, two bonds of class "P-O1P/O2P" count 2.
int CountKey(TblIndexObj& index, const char* text) {
    const CifString key(text);
    int n = 0;
    for (int slot = index.Search(key); slot >= 0 && index.Key(slot).Compare(key) == 0; slot = index.GetNext()) ++n;
    return n;
}

}  // namespace

// AddPairKey keeps the order of its two residues, so (0,5,1,20) twice gives one key, while
// (1,20,0,5) gives a second key.
TEST(ValidationEntry, PairKeysAndBasePairsStayUnique) {
    ValidationEntry entry(1, 1);
    entry.AddPairKey(0, 5, 1, 20);
    entry.AddPairKey(0, 5, 1, 20);
    EXPECT_EQ(entry.pair_keys.size(), 1u);
    entry.AddPairKey(1, 20, 0, 5);  // the other order is another key
    EXPECT_EQ(entry.pair_keys.size(), 2u);

    // A base pair differing only in symmetry ("2_555") or only in label ("A-T MISPAIR") is new, so
    // three stay; the list keeps the order in which they were added.
    entry.AddBasePair("N1", 0, 5, "N3", 1, 20, "", "A-T PAIR");
    entry.AddBasePair("N1", 0, 5, "N3", 1, 20, "", "A-T PAIR");
    EXPECT_EQ(entry.base_pairs.size(), 1u);
    entry.AddBasePair("N1", 0, 5, "N3", 1, 20, "2_555", "A-T PAIR");
    entry.AddBasePair("N1", 0, 5, "N3", 1, 20, "", "A-T MISPAIR");
    EXPECT_EQ(entry.base_pairs.size(), 3u);
    EXPECT_EQ(entry.base_pairs[1]->symmetry, "2_555");
    entry.ClearBasePairs();
    EXPECT_TRUE(entry.base_pairs.empty());
}

TEST(ValidationEntry, DeviationsAreIndexedForThePlots) {
    ValidationEntry entry(1, 1);
    Atom a;
    Atom b;
    Atom c;
    entry.AddBondDeviation("A", "DA", 5, "", "P-O1P/O2P", "O1P-P", 1.49, 1.485, 0.017, 1, &a, &b);
    entry.AddBondDeviation("A", "DA", 6, "", "P-O1P/O2P", "O2P-P", 1.50, 1.485, 0.017, 1, &a, &b);
    entry.AddBondDeviation("A", "DC", 7, "", "C1'-N1", "C1*-N1", 1.47, 1.47, 0.01, 1, &a, &b);
    ASSERT_EQ(entry.bond_deviations.size(), 3u);
    EXPECT_EQ(entry.bond_deviations[1]->short_label, "O2P-P");
    EXPECT_EQ(entry.bond_deviations[1]->atoms[1], &b);
    // The residue index holds each name once: DA twice and DC once give two nodes. The class index
    // holds one entry per bond. Residue-class keys join the residue name to the class, e.g. "DA" +
    // "P-O1P/O2P".
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kBondResidues], "DA"), 1);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kBondClasses], "P-O1P/O2P"), 2);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kBondResidueClasses], "DAP-O1P/O2P"), 2);
    EXPECT_EQ(entry.name_indexes[ValidationEntry::kBondResidues].NodeCount(), 2);

    // The angle record must keep its third atom and its model number of 2.
    entry.AddAngleDeviation("A", "DA", 5, "", "O5'-P-O1P/O2P", "O1P-P-O5*", 110.0, 110.7, 1.2, 2, &a,
                            &b, &c);
    EXPECT_EQ(entry.angle_deviations[0]->atoms[2], &c);
    EXPECT_EQ(entry.angle_deviations[0]->model_number, 2);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kAngleClasses], "O5'-P-O1P/O2P"), 1);

    entry.AddFourAtomValue("A", "DA", 5, "", "ALPHA", "O3*-P-O5*-C5*", 300.0, 1, &a, &b, &c, &a);
    entry.AddFourAtomValue("A", "DA", 6, "", "ALPHA", "O3*-P-O5*-C5*", 290.0, 1, &a, &b, &c, &a);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kFourAtomLabels], "ALPHA"), 2);
    EXPECT_DOUBLE_EQ(entry.four_atom_values[1]->value, 290.0);

    // A torsion keeps its insertion code. Each scatter point goes only to its own list, so the
    // kZetaBeta list stays empty.
    entry.AddTorsion("A", "ALA", 3, "B", -60.0, -45.0, 1);
    EXPECT_EQ(entry.torsions[0]->ins_code, "B");
    entry.AddZetaAlphaPoint(4, 280.0, 300.0);
    entry.AddDeltaChiPoint(4, 140.0, 250.0);
    EXPECT_EQ(entry.scatter[ValidationEntry::kZetaAlpha].size(), 1u);
    EXPECT_EQ(entry.scatter[ValidationEntry::kDeltaChi][0]->second, 250.0);
    EXPECT_TRUE(entry.scatter[ValidationEntry::kZetaBeta].empty());
}

TEST(ValidationEntry, GeometryBatchIndexesAsTheAddersDoOneByOne) {
    // Slots, key order and the walk per key as the plots see them; the
    // residue indexes hold each name once, and a batch adds to what an
    // index holds already.
    struct Row {
        const char* residue;
        const char* label;
    };
    const Row rows[] = {{"DA", "P-O1P/O2P"}, {"DC", "C1'-N1"}, {"DA", "P-O1P/O2P"}, {"DG", "C1'-N9"},
                        {"DC", "P-O1P/O2P"}, {"DA", "C1'-N9"},    {"DG", "C1'-N9"},    {"DT", "C1'-N1"}};
    Atom a;
    auto fill = [&](ValidationEntry& entry, bool batch) {
        // This row is added before BeginGeometryBatch in both runs, so the batch must merge into
        // an index that already holds DT and C1'-N1.
        entry.AddBondDeviation("A", "DT", 1, "", "C1'-N1", "C1*-N1", 1.4, 1.47, 0.01, 1, &a, &a);
        if (batch) entry.BeginGeometryBatch();
        int number = 2;
        for (const Row& row : rows) {
            entry.AddBondDeviation("A", row.residue, number, "", row.label, "x", 1.5, 1.5, 0.01, 1, &a, &a);
            entry.AddAngleDeviation("A", row.residue, number, "", row.label, "x", 110, 110, 1, 1, &a, &a, &a);
            entry.AddFourAtomValue("A", row.residue, number, "", row.label, "x", 10.0 * number, 1, &a, &a, &a, &a);
            ++number;
        }
        if (batch) entry.EndGeometryBatch();
    };
    ValidationEntry one_by_one(1, 1);
    ValidationEntry batched(1, 1);
    fill(one_by_one, false);
    fill(batched, true);
    ASSERT_EQ(batched.bond_deviations.size(), one_by_one.bond_deviations.size());
    // For every index, both entries must have the same slots, node count and key in each slot, and
    // the same slot sequence when each key is walked.
    for (int i = 0; i < ValidationEntry::kNameIndexCount; ++i) {
        SCOPED_TRACE("index " + std::to_string(i));
        TblIndexObj& want = one_by_one.name_indexes[static_cast<size_t>(i)];
        TblIndexObj& got = batched.name_indexes[static_cast<size_t>(i)];
        ASSERT_EQ(got.Slots(), want.Slots());
        EXPECT_EQ(got.NodeCount(), want.NodeCount());
        for (uint32_t s = 0; s < want.Slots(); ++s) EXPECT_EQ(got.Key(static_cast<int>(s)).View(), want.Key(static_cast<int>(s)).View());
        for (uint32_t s = 0; s < want.Slots(); ++s) {
            const CifString key = want.Key(static_cast<int>(s));
            std::vector<int> walk_want, walk_got;
            for (int slot = want.Search(key); slot >= 0 && want.Key(slot).Compare(key) == 0; slot = want.GetNext())
                walk_want.push_back(slot);
            for (int slot = got.Search(key); slot >= 0 && got.Key(slot).Compare(key) == 0; slot = got.GetNext())
                walk_got.push_back(slot);
            EXPECT_EQ(walk_got, walk_want) << key.Text();
        }
    }
    // Worked from the rows: DT comes before the batch and again in the last row, and DA, DC and DG
    // are added, giving 4 names. C1'-N9 appears in rows 4, 6 and 7, so there are 3 bonds. DG with
    // C1'-N9 appears in rows 4 and 7, giving 2 angles. P-O1P/O2P appears in rows 1, 3 and 5,
    // giving 3 four-atom values.
    EXPECT_EQ(batched.name_indexes[ValidationEntry::kBondResidues].NodeCount(), 4);  // DT, DA, DC, DG
    EXPECT_EQ(CountKey(batched.name_indexes[ValidationEntry::kBondClasses], "C1'-N9"), 3);
    EXPECT_EQ(CountKey(batched.name_indexes[ValidationEntry::kAngleResidueClasses], "DGC1'-N9"), 2);
    EXPECT_EQ(CountKey(batched.name_indexes[ValidationEntry::kFourAtomLabels], "P-O1P/O2P"), 3);
}

TEST(ValidationEntry, ContactAndGraphicsListsEmptyAgain) {
    ValidationEntry entry(1, 1);
    // Clearing an entry that has no contacts yet must work and leave every contact list empty.
    entry.ClearContacts();
    for (const auto& list : entry.contacts) EXPECT_TRUE(list.empty());
    entry.contacts[ValidationEntry::kSymmetryContacts].push_back(std::make_unique<CloseContact>());
    entry.ribbons.push_back(std::make_unique<RibbonSegment>());
    entry.ribbons.back()->pieces.resize(7);
    entry.base_blocks.push_back(std::make_unique<BaseBlock>());
    entry.ClearContacts();
    entry.ClearGraphics();
    EXPECT_TRUE(entry.contacts[ValidationEntry::kSymmetryContacts].empty());
    EXPECT_TRUE(entry.ribbons.empty());
    EXPECT_TRUE(entry.base_blocks.empty());
    // A capacity of 0 shows that ClearContacts releases the list's storage, not only its elements.
    EXPECT_EQ(entry.contacts[ValidationEntry::kSymmetryContacts].capacity(), 0u);
}

// The same file is built into two models; after ReindexChains each model's first chain must number
// its three residues 1, 2, 3 again, so numbering does not carry on from one model to the next.
TEST(ValidationEntry, ReindexChainsOfEveryModel) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    ValidationEntry empty(1, 1);
    empty.ReindexChains(1);  // no models: nothing

    ValidationEntry entry(1, 1);
    std::string report;
    std::string unrecognized;
    for (int m = 0; m < 2; ++m) {
        model_test::BuildModel(*entry.AddModel(), model_test::ReadPdbResidues("model/1A8O_part.pdb"),
                               entry.reading_report, entry.unrecognized_names);
    }
    entry.ReindexChains(1);
    for (const auto& model : entry.models) {
        const Chain& protein = *model->ChainAtOrder(0);
        std::vector<int> numbers;
        for (int i = 0; i < protein.OrderedResidueCount(); ++i) {
            numbers.push_back(protein.ResidueAtOrder(i)->AtomAtOrder(0)->GetLabelSeqId());
        }
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    }
}
