/*
 * Holds the palette rows and answers look-ups by row number or by exact name, filling a COORD with
 * red, green and blue in x, y and z. DiffersFrom compares two such colours with a fixed tolerance.
 */
#include "graphics/ColorTable.h"

#include <cmath>
#include <cstring>

namespace {

constexpr NamedColor kPalette[kColorCount] = {
    {0.0, 0.0, 0.0, "black"},         {1.0, 0.0, 0.0, "red"},
    {0.0, 1.0, 0.0, "green"},         {0.4, 0.0, 1.0, "blue"},
    {1.0, 1.0, 0.0, "yellow"},        {1.0, 0.5, 1.0, "pink"},
    {0.8, 0.5, 0.0, "orange"},        {0.263, 0.882, 0.341, "light-green"},
    {0.713, 0.337, 0.875, "lavender"}, {1.0, 1.0, 0.5, "beige"},
    {0.537, 0.0, 0.537, "purple"},    {0.5, 0.0, 0.0, "brown"},
    {0.8, 0.5, 1.0, "violet"},        {0.086, 0.337, 0.282, "olive"},
    {1.0, 0.5, 0.5, "salmon"},        {0.0, 1.0, 1.0, "turquoise"},
    {0.208, 0.486, 0.784, "light-blue"}, {0.0, 0.8, 0.0, "shiny green"},
    {0.8, 0.8, 0.0, "shiny yellow"},  {1.0, 1.0, 1.0, "white"},
    {0.5, 1.0, 1.0, "cyan"},          {0.767, 0.0, 0.767, "magenta"},
    {0.4, 0.4, 0.4, "gray"},          {1.0, 1.0, 0.7, "cream"},
    {0.97, 0.97, 0.97, "light_gray"}, {0.0, 0.0, 1.0, "dark_blue"},
};

}  // namespace

const NamedColor& palette_color(int number) {
    // The unsigned cast turns a negative number into a large one, so both -1 and 26 fall back to
    // row 0, black.
    return kPalette[static_cast<unsigned>(number) < kColorCount ? number : 0];
}

void color_by_name(const char* name, COORD& rgb) {
    rgb = COORD(0.0, 0.0, 0.0);
    // A null name stays black. Otherwise rows are compared in order and the first exact match
    // wins, so "Red" stays black.
    if (name == nullptr) return;
    for (const NamedColor& c : kPalette) {
        if (std::strcmp(c.name, name) == 0) {
            rgb = COORD(c.red, c.green, c.blue);
            return;
        }
    }
}

void color_by_index(int number, COORD& rgb) {
    rgb = COORD(0.0, 0.0, 0.0);
    // This uses the same unsigned range test as palette_color, but an out-of-range number gives
    // black without reading any row.
    if (static_cast<unsigned>(number) < kColorCount) {
        const NamedColor& c = kPalette[number];
        rgb = COORD(c.red, c.green, c.blue);
    }
}

bool DiffersFrom(const COORD& a, const COORD& b) {
    // A NaN difference compares false, so it counts as equal.
    return std::fabs(a.x - b.x) >= 0.0005 || std::fabs(a.y - b.y) >= 0.0005 ||
           std::fabs(a.z - b.z) >= 0.0005;
}
