#include <gtest/gtest.h>

#include <string>

#include "ModelTestSupport.h"
#include "model/ValidationEntry.h"

namespace {

int CountKey(TblIndexObj& index, const char* text) {
    const CifString key(text);
    int n = 0;
    for (int slot = index.Search(key); slot >= 0 && index.Key(slot).Compare(key) == 0; slot = index.GetNext()) ++n;
    return n;
}

}  // namespace

TEST(ValidationEntry, PairKeysAndBasePairsStayUnique) {
    ValidationEntry entry(1, 1);
    entry.AddPairKey(0, 5, 1, 20);
    entry.AddPairKey(0, 5, 1, 20);
    EXPECT_EQ(entry.pair_keys.size(), 1u);
    entry.AddPairKey(1, 20, 0, 5);  // the other order is another key
    EXPECT_EQ(entry.pair_keys.size(), 2u);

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
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kBondResidues], "DA"), 1);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kBondClasses], "P-O1P/O2P"), 2);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kBondResidueClasses], "DAP-O1P/O2P"), 2);
    EXPECT_EQ(entry.name_indexes[ValidationEntry::kBondResidues].NodeCount(), 2);

    entry.AddAngleDeviation("A", "DA", 5, "", "O5'-P-O1P/O2P", "O1P-P-O5*", 110.0, 110.7, 1.2, 2, &a,
                            &b, &c);
    EXPECT_EQ(entry.angle_deviations[0]->atoms[2], &c);
    EXPECT_EQ(entry.angle_deviations[0]->model_number, 2);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kAngleClasses], "O5'-P-O1P/O2P"), 1);

    entry.AddFourAtomValue("A", "DA", 5, "", "ALPHA", "O3*-P-O5*-C5*", 300.0, 1, &a, &b, &c, &a);
    entry.AddFourAtomValue("A", "DA", 6, "", "ALPHA", "O3*-P-O5*-C5*", 290.0, 1, &a, &b, &c, &a);
    EXPECT_EQ(CountKey(entry.name_indexes[ValidationEntry::kFourAtomLabels], "ALPHA"), 2);
    EXPECT_DOUBLE_EQ(entry.four_atom_values[1]->value, 290.0);

    entry.AddTorsion("A", "ALA", 3, "B", -60.0, -45.0, 1);
    EXPECT_EQ(entry.torsions[0]->ins_code, "B");
    entry.AddZetaAlphaPoint(4, 280.0, 300.0);
    entry.AddDeltaChiPoint(4, 140.0, 250.0);
    EXPECT_EQ(entry.scatter[ValidationEntry::kZetaAlpha].size(), 1u);
    EXPECT_EQ(entry.scatter[ValidationEntry::kDeltaChi][0]->second, 250.0);
    EXPECT_TRUE(entry.scatter[ValidationEntry::kZetaBeta].empty());
}

TEST(ValidationEntry, ContactAndGraphicsListsEmptyAgain) {
    ValidationEntry entry(1, 1);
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
    EXPECT_EQ(entry.contacts[ValidationEntry::kSymmetryContacts].capacity(), 0u);
}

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
