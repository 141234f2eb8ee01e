// The colour table: lookups by name and number and the colour of a drawn
// item under each colouring mode.
#include <gtest/gtest.h>

#include <limits>

#include "graphics/ColorTable.h"
#include "refdata/RecordToken.h"

namespace {

// Each lookup starts from 9,9,9, so a miss must still write black rather than leave the old value.
// Names match exactly: a different case ("LIGHT-GREEN") or separator ("light-gray") is black, and
// so are the empty string and nullptr.
TEST(ColorTable, ByNameIsExactAndCaseSensitive) {
    const struct {
        const char* name;
        COORD rgb;
    } cases[] = {
        {"light-green", {0.263, 0.882, 0.341}}, {"LIGHT-GREEN", {0, 0, 0}},
        {"blue", {0.4, 0.0, 1.0}},              {"dark_blue", {0, 0, 1}},
        {"shiny yellow", {0.8, 0.8, 0.0}},      {"light_gray", {0.97, 0.97, 0.97}},
        {"light-gray", {0, 0, 0}},              {"cream", {1.0, 1.0, 0.7}},
        {"", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        COORD rgb(9, 9, 9);
        color_by_name(c.name, rgb);
        EXPECT_FALSE(DiffersFrom(rgb, c.rgb)) << c.name;
    }
    COORD rgb(9, 9, 9);
    color_by_name(nullptr, rgb);
    EXPECT_FALSE(DiffersFrom(rgb, COORD(0, 0, 0)));
}

TEST(ColorTable, ByIndexOutsideThePaletteIsBlack) {
    const struct {
        int number;
        COORD rgb;
    } cases[] = {{25, {0, 0, 1}}, {26, {0, 0, 0}}, {-1, {0, 0, 0}}, {7, {0.263, 0.882, 0.341}},
                 {19, {1, 1, 1}}};
    for (const auto& c : cases) {
        COORD rgb(9, 9, 9);
        color_by_index(c.number, rgb);
        EXPECT_FALSE(DiffersFrom(rgb, c.rgb)) << c.number;
    }
    // Every name finds its own row.
    for (int n = 0; n < kColorCount; ++n) {
        // Name and index lookups must agree on every row, so a name repeated in two rows with
        // different colours fails here.
        COORD by_name, by_index;
        color_by_name(palette_color(n).name, by_name);
        color_by_index(n, by_index);
        EXPECT_FALSE(DiffersFrom(by_name, by_index)) << palette_color(n).name;
    }
}

TEST(ColorTable, ColourOfADrawnItem) {
    const int protein = kind_ATOMP;
    // Only the difference from kind_ATOMP matters, so adding 1000 just picks another chain kind.
    const int nucleic = protein + 1000;  // any other chain kind
    const struct {
        int mode;
        const char* name;
        int chain_type;
        int slot;
        int colour;
    } cases[] = {
        {7, "", nucleic, 14, 3},  {7, "", nucleic, -1, 3},  {7, "", nucleic, 3, 20},
        {7, "", nucleic, 0, 1},   {7, "", nucleic, 13, 8},  {5, "", nucleic, 29, 22},
        {5, "", nucleic, 30, 3},  {5, "", nucleic, 6, 20},  {5, "", nucleic, 7, 20},
        {5, "", nucleic, -2, 3},  {3, "  G ", nucleic, 0, 2}, {3, "g", protein, 0, 2},
        {3, "HOH", protein, 4, 0}, {3, "w", nucleic, 4, 0}, {3, "ALA", protein, 4, 3},
        {3, "ALA", protein, 30, 0}, {3, "DA", nucleic, 0, 1},
        {3, "DT", nucleic, 0, 3}, {3, "dg", nucleic, 0, 2}, {3, "DI", nucleic, 0, 13},
        {3, "DN", nucleic, 0, 0}, {3, "D", nucleic, 0, 0}, {3, "U", nucleic, 0, 20},
        {3, "i", nucleic, 0, 13}, {3, "ADE", nucleic, 0, 0}, {4, "A", nucleic, 0, 3},
        {0, "A", protein, 0, 3},
    };
    // Modes 7 and 5 go by slot: under mode 7, slots 14 and -1 both give 3, and under mode 5, slot
    // 29 gives 22 while 30 gives 3. Mode 3 goes by residue name, ignoring blanks and case ("  G "
    // and "g" give 2). Water (HOH, w) gives 0. ALA gives 3 at slot 4 but 0 at slot 30. DA and dg
    // take their base's colour, while DN, D and ADE give 0. Modes 4 and 0 give 3 for "A".
    for (const auto& c : cases)
        EXPECT_EQ(color_index_for(c.mode, c.name, c.chain_type, c.slot), c.colour)
            << c.mode << " '" << c.name << "' " << c.slot;
}

// A shift of 0.0004 on every axis counts as equal, while 0.0005 on one axis differs. A NaN
// coordinate compares false and so counts as no difference.
TEST(ColorTable, PointsDifferFromHalfAThousandth) {
    const COORD a(1, 2, 3);
    EXPECT_FALSE(DiffersFrom(a, COORD(1.0004, 2.0004, 3.0004)));
    EXPECT_TRUE(DiffersFrom(a, COORD(1, 2.0005, 3)));
    EXPECT_TRUE(DiffersFrom(a, COORD(1, 2, 2.9)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(DiffersFrom(a, COORD(nan, 2, 3)));
}

}  // namespace
