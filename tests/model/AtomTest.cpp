/*
 * Tests the Atom type on its own: the defaults of a default-built atom, texts and numberings
 * stored apart, the bond test by distance and element pair, and the optional ESD and anisotropic
 * blocks with their flags. Copies made by CopyFrom or the copy constructor must own their texts
 * and values, and Init must reset the rare ones. The bond tests need the filter library loaded
 * first.
 */
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/Atom.h"

using model_test::MakeAtom;

TEST(Atom, FreshAtomIsEmpty) {
    const Atom atom;
    // A default-built atom carries these sentinel numbers, zero coordinates, occupancy and B, and
    // no optional blocks.
    EXPECT_EQ(atom.GetAlign(), -1);
    EXPECT_EQ(atom.GetLabelSeqId(), -99999);
    EXPECT_EQ(atom.GetAuthSeqId(), -99999);
    EXPECT_EQ(atom.GetZebAuthSeqId(), -99999);
    EXPECT_EQ(atom.GetFootnoteId(), -10000);
    const COORD p = atom.GetCoord();
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(atom.GetOccupancy(), 0.0f);
    EXPECT_EQ(atom.GetBIso(), 0.0f);
    // STREQ tells a null pointer from an empty string, so each getter must return an empty text,
    // not null.
    for (const char* text : {atom.GetGroupPDB(), atom.GetLabelAtomId(), atom.GetTypeSymbol(),
                             atom.GetLabelAltId(), atom.GetLabelCompId(), atom.GetLabelAsymId(),
                             atom.GetInsCode(), atom.GetNotInAsym(), atom.GetAuthCompId(),
                             atom.GetAuthAsymId(), atom.GetAuthAtomId(), atom.GetZebAuthCompId(),
                             atom.GetZebAuthAsymId(), atom.GetZebAuthAtomName()}) {
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(atom.HasEsd(), 0);
    EXPECT_EQ(atom.HasAniso(), 0);
    EXPECT_EQ(atom.HasAnisoEsd(), 0);
}

TEST(Atom, NumberingsAreKeptApartAndLongTextsFit) {
    Atom atom;
    // Label, author and ZEB values of one kind are stored separately; a five-character component
    // id and a four-character chain id are kept whole.
    atom.SetLabelCompId("A1LXY");  // five-character component ids exist
    atom.SetAuthCompId("LIG");
    atom.SetZebAuthCompId("ORI");
    atom.SetLabelAsymId("AAAA");
    atom.SetAuthAsymId("A");
    atom.SetZebAuthAsymId("Z");
    atom.SetLabelSeqId(1);
    // The author number accepts -99999, the value a default-built atom holds, without touching the
    // other two numberings.
    atom.SetAuthSeqId(-99999);
    atom.SetZebAuthSeqId(10000);
    EXPECT_STREQ(atom.GetLabelCompId(), "A1LXY");
    EXPECT_STREQ(atom.GetAuthCompId(), "LIG");
    EXPECT_STREQ(atom.GetZebAuthCompId(), "ORI");
    EXPECT_STREQ(atom.GetLabelAsymId(), "AAAA");
    EXPECT_EQ(atom.GetAuthSeqId(), -99999);
    EXPECT_EQ(atom.GetZebAuthSeqId(), 10000);
}

TEST(Atom, BondTestByDistanceAndElements) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    struct Case {
        const char* a;
        const char* b;
        double distance;
        int bonded;
    };
    // Limits shown by the cases: C-H bonds at 1.15 but not 1.16, and C-N at 1.75 but not 1.76. C-S
    // reaches 1.85 and C-SE reaches 2.19, while C-O at 1.85 is not bonded. H-H at 0.5 is not
    // bonded, and the unknown element XX bonds O up to 1.75 and H at 1.1.
    const Case cases[] = {
        {"H", "H", 0.5, 0},   {"H", "C", 1.15, 1},  {"C", "H", 1.16, 0},  {"C", "N", 1.75, 1},
        {"C", "N", 1.76, 0},  {"C", "S", 1.85, 1},  {"C", "O", 1.85, 0},  {"C", "SE", 2.1, 1},
        {"SE", "C", 2.19, 1}, {"C", "S", 2.1, 0},   {"N", "SE", 2.1, 0},  {"FE", "O", 1.9, 1},
        {"XX", "O", 1.75, 1}, {"XX", "O", 1.8, 0},  {"XX", "H", 1.1, 1},  {"XX", "H", 1.5, 0},
        // The distance is taken in single precision: 2.2 rounds up past the limit.
        {"C", "SE", 2.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "-" << c.b << " at " << c.distance);
        auto a = MakeAtom("X1", "LIG", "A", 1, 0, 0, 0, "", c.a);
        auto b = MakeAtom("X2", "LIG", "A", 1, c.distance, 0, 0, "", c.b);
        EXPECT_EQ(a->IsBondedTo(*b), c.bonded);
        EXPECT_EQ(b->IsBondedTo(*a), c.bonded);
        // Distance itself stays in double precision, exact to 1e-12, unlike the bond test.
        EXPECT_NEAR(Atom::Distance(*a, *b), c.distance, 1e-12);
    }
}

TEST(Atom, BondTestTakesTheElementFromTheNameWhenTheSymbolIsEmpty) {
    ASSERT_TRUE(model_test::FilterLibraryLoaded());
    // No element symbol is given, so the name SE makes this atom selenium, which bonds the carbon
    // at 2.1.
    auto selenium = MakeAtom("SE", "MSE", "A", 1, 0, 0, 0);
    auto carbon = MakeAtom("CE", "MSE", "A", 1, 0, 0, 2.1, "", "C");
    EXPECT_EQ(selenium->IsBondedTo(*carbon), 1);
    EXPECT_STREQ(selenium->GetTypeSymbol(), "");
    // A symbol set later is what counts, and so is a renamed atom.
    selenium->SetTypeSymbol("S");
    // As sulfur the pair at 2.1 is past the C-S limit, matching the table above.
    EXPECT_EQ(selenium->IsBondedTo(*carbon), 0);
    selenium->SetTypeSymbol("");
    // With the symbol empty again, the name O1 gives oxygen, and C-O does not bond at 2.1.
    selenium->SetLabelAtomId("O1");
    EXPECT_EQ(selenium->IsBondedTo(*carbon), 0);
}

TEST(Atom, OptionalBlocksAndCopies) {
    Atom atom;
    // Setting a block raises its flag; SetHasEsd(0) lowers the flag only.
    atom.SetEsd({0.1f, 0.2f, 0.3f, 0.01f, 1.5f});
    EXPECT_EQ(atom.HasEsd(), 1);
    atom.SetHasEsd(0);
    EXPECT_EQ(atom.HasEsd(), 0);
    EXPECT_FLOAT_EQ(atom.GetEsd()[4], 1.5f);  // hidden, not cleared
    atom.SetAniso({1000, 2000, 3000, -10, 20, -30});
    atom.SetAnisoEsd({1, 2, 3, 4, 5, 6});
    atom.SetLabelAtomId("CA");
    atom.SetCoord(1.5, -2.5, 3.25);

    Atom copy;
    // CopyFrom carries the flags and the aniso and ESD blocks along with texts and coordinates.
    copy.CopyFrom(atom);
    EXPECT_EQ(copy.HasAniso(), 1);
    EXPECT_EQ(copy.GetAniso(), atom.GetAniso());
    EXPECT_EQ(copy.HasAnisoEsd(), 1);
    EXPECT_EQ(copy.GetAnisoEsd()[5], 6);
    EXPECT_STREQ(copy.GetLabelAtomId(), "CA");
    EXPECT_EQ(copy.GetCoord().z, 3.25);
    copy.SetLabelAtomId("CB");  // copies own their texts
    EXPECT_STREQ(atom.GetLabelAtomId(), "CA");
}

TEST(Atom, RareValuesAreSetClearedAndCopied) {
    Atom atom;
    atom.SetFootnoteId(7);
    atom.SetNotInAsym("Y");
    atom.SetHydrogen(1);
    Atom copy(atom);
    EXPECT_EQ(copy.GetFootnoteId(), 7);
    EXPECT_STREQ(copy.GetNotInAsym(), "Y");
    EXPECT_EQ(copy.IsHydrogen(), 1);
    copy.SetFootnoteId(kAbsentFootnote);
    copy.SetNotInAsym("");
    EXPECT_EQ(copy.GetFootnoteId(), kAbsentFootnote);
    EXPECT_STREQ(copy.GetNotInAsym(), "");
    EXPECT_EQ(atom.GetFootnoteId(), 7);  // the copy owns its values
    EXPECT_STREQ(atom.GetNotInAsym(), "Y");
    // Init returns these rare values to their absent state.
    atom.Init();
    EXPECT_EQ(atom.GetFootnoteId(), kAbsentFootnote);
    EXPECT_STREQ(atom.GetNotInAsym(), "");
    EXPECT_EQ(atom.IsHydrogen(), 0);
}

TEST(Atom, AlternateLocationsCompatibility) {
    struct Case {
        const char* a;
        const char* b;
        int compatible;
    };
    // Alternate ids are compatible when either is empty or both are equal; the comparison is
    // case-sensitive, so a and A clash.
    for (const Case& c : {Case{"", "", 1}, Case{"A", "", 1}, Case{"", "B", 1}, Case{"A", "A", 1},
                          Case{"A", "B", 0}, Case{"a", "A", 0}}) {
        auto a = MakeAtom("CA", "ALA", "A", 1, 0, 0, 0, c.a);
        auto b = MakeAtom("CA", "ALA", "A", 1, 0, 0, 0, c.b);
        EXPECT_EQ(alt_locations_compatible(*a, *b), c.compatible) << c.a << "/" << c.b;
    }
}
