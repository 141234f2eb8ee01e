/*
 * Checks how a ChemComponent indexes its atoms by insertion order and by name, and what it does
 * with duplicates, bonds, setters, alignment codes and output orders. Most tests build a component
 * with `NewAtom` or `Fill`, change it, then read it back through `GetAtom`, `FindAtom` and the
 * ordered-atom walk, which `OrderedNames` collects. `MakeDeoxy` and the copy constructor are
 * checked on a small ribose fragment. The last two tests write components into a `FileNavigator`
 * block store and read them back. They check each field and the number of items each record takes.
 */
#include "refdata/ChemComponent.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "table/FileNavigator.h"

namespace {

using refdata_test::Fill;
using refdata_test::NewAtom;
using refdata_test::OrderedNames;

// An empty component answers every lookup with null: by index (a negative one too), by name, by
// ordered walk and by modification index.
TEST(ChemComponentTest, EmptyComponentFindsNothing) {
    ChemComponent c;
    EXPECT_EQ(c.GetAtom(0), nullptr);
    EXPECT_EQ(c.GetAtom(-1), nullptr);
    EXPECT_EQ(c.FindAtom("CA"), nullptr);
    EXPECT_EQ(c.FirstOrderedAtom(), nullptr);
    EXPECT_EQ(c.GetModification(0), nullptr);
}

TEST(ChemComponentTest, AtomsAreIndexedByNameAndOrder) {
    ChemComponent c;
    c.SetId("lig");
    EXPECT_EQ(c.id, "LIG");
    // Eleven atoms, C0 to C10, are added, so each name must map to the index it was inserted at.
    for (int i = 0; i < 11; ++i) c.AddAtom(NewAtom(("C" + std::to_string(i)).c_str(), "C"));
    EXPECT_EQ(c.atomCount, 11);
    for (int i = 0; i < 11; ++i) {
        const _SIndex* key = c.FindAtom(("C" + std::to_string(i)).c_str());
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetIndex(), i);
    }
    EXPECT_EQ(c.FindAtom("c3"), nullptr);  // case matters

    auto* dup = NewAtom("C4", "C");
    // A duplicate name is refused: `AddAtom` returns 0, prints the component id before the
    // message, and does not take the atom.
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.AddAtom(dup), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LIG: Duplicate atom: C4\n");
    delete dup;  // still the caller's
    EXPECT_EQ(c.atomCount, 11);
    // The refused atom leaves the count at 11 and the output order unchanged.
    EXPECT_EQ(OrderedNames(c).size(), 11u);
    EXPECT_EQ(OrderedNames(c).front(), "C0");
}

TEST(ChemComponentTest, HeavyAtomsAndBonds) {
    ChemComponent c;
    Fill(c, {{"H1", "H"}, {"D1", "D"}, {"C1", "C"}}, {});
    // Of H, D and C, only the "H" atom is left out of the heavy count, giving 2.
    EXPECT_EQ(c.heavyAtomCount, 2);  // deuterium counts as heavy here
    ComponentAtom* atom = c.GetAtom(2);
    // Five bonds go onto C1, at indexes 0 to 4, with only the last one DOUB. Index 5 and index -1
    // both read back as null.
    for (int i = 0; i < 5; ++i) atom->AddBond(("X" + std::to_string(i)).c_str(), i == 4 ? "DOUB" : "SING");
    EXPECT_STREQ(atom->BondedAtom(4), "X4");
    EXPECT_STREQ(atom->BondOrder(4), "DOUB");
    EXPECT_EQ(atom->BondedAtom(5), nullptr);
    EXPECT_EQ(atom->BondOrder(-1), nullptr);
    // A setter with an index past the bond list changes nothing. A setter with an index inside it
    // replaces the partner name.
    atom->SetBondOrder(7, "TRIP");  // out of range: nothing
    atom->SetBondedAtom(0, "Y0");
    EXPECT_STREQ(atom->BondedAtom(0), "Y0");
}

TEST(ChemComponentTest, SettersNormaliseAndUpperCase) {
    ChemComponent c;
    // Whitespace in the name (leading, trailing, tab) collapses to single spaces and the name is
    // upper-cased. The charge and "rel" status keep their text as given.
    c.SetName("  alanine\tzwitterion ");
    c.SetFormalCharge("-1");
    c.SetStatus("rel");
    EXPECT_EQ(c.name, "ALANINE ZWITTERION");
    EXPECT_EQ(c.formalCharge, "-1");
    EXPECT_EQ(c.status, "rel");
}

TEST(ChemComponentTest, AlignmentCodes) {
    // Each row gives an atom name, its element and the alignment code `CheckAlignment` is expected
    // to give that atom.
    struct Case {
        const char* name;
        const char* element;
        int code;
    };
    const Case cases[] = {
        {"CA", "C", 1},   {"C", "C", 1},     {"N", "N", 1},    {"OXT", "O", 1},  {"1HB", "H", 0},
        {"HB", "H", 1},   {"FE", "FE", 0},   {"ZN", "ZN", 0},  {"O5*", "O", 1},  {"1H2*", "H", 0},
        {"NO", "N", 1},   {"OO", "O", 0},    {"CL1", "CL", 0}, {"SE", "SE", 0},  {"O", "O", 1},
    };
    ChemComponent c;
    // Atoms are added in table order, so atom i is checked against cases[i].
    for (const auto& k : cases) c.AddAtom(NewAtom(k.name, k.element));
    EXPECT_EQ(c.CheckAlignment(), 0);
    for (int i = 0; i < c.atomCount; ++i) EXPECT_EQ(c.GetAtom(i)->align, cases[i].code) << cases[i].name;
    // Once an atom's code is set to disagree with the expected one, `CheckAlignment` returns 1
    // instead of 0.
    c.GetAtom(0)->align = 0;  // a set code that disagrees
    EXPECT_EQ(c.CheckAlignment(), 1);
}

TEST(ChemComponentTest, OutputOrders) {
    ChemComponent c;
    Fill(c, {{"H1", "H"}, {"C1", "C"}, {"H2", "H"}, {"O1", "O"}, {"N1", "N"}}, {});
    // With no reordering, output order is insertion order.
    EXPECT_EQ(OrderedNames(c), (std::vector<std::string>{"H1", "C1", "H2", "O1", "N1"}));
    // Hydrogens move to the end and both groups keep their relative order: C1 O1 N1, then H1 H2.
    c.OrderHydrogensLast();
    EXPECT_EQ(OrderedNames(c), (std::vector<std::string>{"C1", "O1", "N1", "H1", "H2"}));

    ChemComponent reference;
    Fill(reference, {{"N1", "N"}, {"C1", "C"}}, {});
    // The reference's atoms come first, in its order (N1 C1). The rest follow in their previous
    // order (O1 H1 H2).
    c.OrderLike(&reference);
    EXPECT_EQ(OrderedNames(c), (std::vector<std::string>{"N1", "C1", "O1", "H1", "H2"}));
}

// A ribose fragment with the atoms the deoxy rule touches.
void FillRibose(ChemComponent& c) {
    // Atoms get indexes 0 to 5 in this order: C1*, C2*, O2*, C3*, H2*, 2HO*. X is set only on C2*
    // (1) and 2HO* (5), so the deoxy test can tell which atom's place survives.
    c.SetId("A");
    c.SetName("ADENOSINE");
    Fill(c, {{"C1*", "C"}, {"C2*", "C"}, {"O2*", "O"}, {"C3*", "C"}, {"H2*", "H"}, {"2HO*", "H"}},
         {{"C1*", "C2*"}, {"C2*", "C3*"}, {"C2*", "O2*"}, {"C2*", "H2*"}, {"O2*", "2HO*"}});
    c.GetAtom(1)->SetX("1.000");
    c.GetAtom(5)->SetX("9.000");
}

TEST(ChemComponentTest, DeoxyVariant) {
    ChemComponent c;
    FillRibose(c);
    // On success the id, name, formula and status change. O2* and its hydrogen leave (6 atoms
    // become 5, 3 of them heavy), H2* becomes 1H2*, and a new 2H2* is C2*'s fourth bond.
    ASSERT_EQ(c.MakeDeoxy(), 1);
    EXPECT_EQ(c.id, "ANOO");
    EXPECT_EQ(c.name, "DEOXYADENOSINE");
    EXPECT_EQ(c.formula, "C10 H14 N5 O6 P1");
    EXPECT_EQ(c.status, "HOLD");
    EXPECT_EQ(c.atomCount, 5);
    EXPECT_EQ(c.heavyAtomCount, 3);
    EXPECT_EQ(c.FindAtom("O2*"), nullptr);
    EXPECT_EQ(OrderedNames(c), (std::vector<std::string>{"C1*", "C2*", "C3*", "1H2*", "2H2*"}));
    ComponentAtom* c2 = c.GetAtom(c.FindAtom("C2*")->GetIndex());
    ASSERT_EQ(c2->BondCount(), 4);
    EXPECT_STREQ(c2->BondedAtom(3), "2H2*");
    EXPECT_EQ(c2->x, "1.000");  // the carbon keeps its place
    ComponentAtom* h = c.GetAtom(c.FindAtom("2H2*")->GetIndex());
    // The new hydrogen carries an empty x, is flagged as hydrogen and has alignment code 0.
    EXPECT_EQ(h->x, "");  // the hydroxyl hydrogen's place is not the new one
    EXPECT_EQ(h->hydrogen, 1);
    EXPECT_EQ(h->align, 0);

    // Without the other ribose atoms the rule does not apply: it returns 0 and the single atom
    // stays.
    ChemComponent incomplete;
    Fill(incomplete, {{"C2*", "C"}}, {});
    EXPECT_EQ(incomplete.MakeDeoxy(), 0);
    EXPECT_EQ(incomplete.atomCount, 1);
}

TEST(ChemComponentTest, CopyIsDeep) {
    ChemComponent c;
    FillRibose(c);
    // Renaming an atom of the original leaves the copy's atom and its name index untouched, and
    // O2* still resolves to index 2.
    ChemComponent copy(c);
    c.GetAtom(0)->SetName("XX");
    EXPECT_EQ(copy.GetAtom(0)->name, "C1*");
    ASSERT_NE(copy.FindAtom("O2*"), nullptr);
    EXPECT_EQ(copy.FindAtom("O2*")->GetIndex(), 2);
}

// Random components written to a block store come back field for field.
TEST(ChemComponentTest, BlockStoreRoundTrip) {
    refdata_test::ScopedTempDir dir;
    std::mt19937 random(11);
    // Each call gives 0 to maxLength random upper-case letters. Empty strings are possible, so
    // empty fields are round-tripped too.
    auto text = [&](int maxLength) {
        std::string s;
        const int n = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
        for (int i = 0; i < n; ++i) s += static_cast<char>('A' + random() % 26);
        return s;
    };
    std::vector<std::unique_ptr<ChemComponent>> written;
    std::vector<int> firstItems;
    {
        FileNavigator store;
        // The store is written and closed inside this block before the same file is opened again
        // for reading below.
        ASSERT_EQ(store.OpenFile("store.odb", 2), 0);
        ASSERT_EQ(store.ReadFileHeader(), 0);
        for (int k = 0; k < 30; ++k) {
            auto c = std::make_unique<ChemComponent>();
            c->SetId(text(3).c_str());
            c->SetRecordType("HETAIN");
            c->typeModified = static_cast<int>(random() % 2);
            c->SetFormula(text(12).c_str());
            c->SetName(text(20).c_str());
            // Every third component has an empty status, and even-numbered bonds below have an
            // empty order.
            c->SetStatus(k % 3 ? "REL" : "");
            const int mods = static_cast<int>(random() % 3);
            for (int m = 0; m < mods; ++m) c->AddModification(text(8).c_str());
            const int atoms = static_cast<int>(random() % 12);
            for (int a = 0; a < atoms; ++a) {
                auto* atom = NewAtom(("A" + std::to_string(a)).c_str(), a % 3 ? "C" : "H");
                atom->charge = static_cast<int>(random() % 5) - 2;
                atom->align = static_cast<int>(random() % 2);
                atom->SetX(text(6).c_str());
                const int bonds = static_cast<int>(random() % 6);
                for (int b = 0; b < bonds; ++b) atom->AddBond(text(4).c_str(), b % 2 ? "DOUB" : "");
                c->AddAtom(atom);
            }
            // Every fourth component is put in hydrogens-last order, so its output order differs
            // from insertion order.
            if (k % 4 == 0) c->OrderHydrogensLast();
            // `Write` returns the store item where this component's record starts, and `Read`
            // later needs that item.
            const int first = c->Write(&store);
            ASSERT_GE(first, 0);
            firstItems.push_back(first);
            written.push_back(std::move(c));
        }
        ASSERT_EQ(store.CloseFile(), 0);
    }
    FileNavigator store;
    ASSERT_EQ(store.OpenFile("store.odb", 1), 0);
    ASSERT_EQ(store.ReadFileHeader(), 0);
    for (size_t k = 0; k < written.size(); ++k) {
        ChemComponent& w = *written[k];
        ChemComponent r;
        ASSERT_EQ(r.Read(firstItems[k], &store), 0);
        EXPECT_EQ(r.id, w.id);
        EXPECT_EQ(r.recordType, w.recordType);
        EXPECT_EQ(r.typeModified, w.typeModified);
        EXPECT_EQ(r.formula, w.formula);
        EXPECT_EQ(r.name, w.name);
        EXPECT_EQ(r.status, w.status);
        EXPECT_EQ(r.modifications, w.modifications);
        EXPECT_EQ(r.heavyAtomCount, w.heavyAtomCount);
        ASSERT_EQ(r.atomCount, w.atomCount);
        // Atoms come back in the writer's output order.
        std::vector<ComponentAtom*> order;
        for (ComponentAtom* a = w.FirstOrderedAtom(); a != nullptr; a = w.NextOrderedAtom()) order.push_back(a);
        for (int i = 0; i < r.atomCount; ++i) {
            const ComponentAtom& a = *r.GetAtom(i);
            const ComponentAtom& b = *order[static_cast<size_t>(i)];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.element, b.element);
            EXPECT_EQ(a.charge, b.charge);
            EXPECT_EQ(a.hydrogen, b.hydrogen);
            EXPECT_EQ(a.align, b.align);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.bondedNames, b.bondedNames);
            EXPECT_EQ(a.bondOrders, b.bondOrders);
            EXPECT_EQ(r.FindAtom(a.name.c_str())->GetIndex(), i);
        }
    }
    ChemComponent none;
    // Without a store both `Read` and `Write` return -406.
    EXPECT_EQ(none.Read(0, nullptr), -406);
    EXPECT_EQ(none.Write(nullptr), -406);
}

// An atom without bonds takes 9 items, with bonds 11; a component without
// modifications starts its atoms at its 19th item.
TEST(ChemComponentTest, BlockStoreRecordSizes) {
    refdata_test::ScopedTempDir dir;
    FileNavigator store;
    ASSERT_EQ(store.OpenFile("sizes.odb", 2), 0);
    ASSERT_EQ(store.ReadFileHeader(), 0);
    ChemComponent c;
    c.SetId("X");
    Fill(c, {{"C1", "C"}, {"C2", "C"}, {"O", "O"}}, {{"C1", "C2"}});
    const int first = c.Write(&store);
    ASSERT_GE(first, 0);
    // For C1 and C2 with one bond between them and a lone O: 18 leading items, plus 11 each for
    // the bonded carbons, plus 9 for O, which is 49 items.
    EXPECT_EQ(store.NumItems() - first, 18 + 11 + 11 + 9);
    EXPECT_EQ(store.CloseFile(), 0);
}

}  // namespace
