#include "graphics/ColorTable.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/TextUtil.h"
#include "refdata/RecordToken.h"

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

struct KeyedColor {
    const char* key;
    const char* label;  // descriptive only
    int color;
};

constexpr KeyedColor kModelColors[] = {
    {"1", "model 1", 1},   {"2", "model 2", 2},   {"3", "model 3", 3},    {"4", "model 4", 20},
    {"5", "model 5", 21},  {"6", "model 6", 6},   {"7", "model 7", 10},   {"8", "model 8", 11},
    {"9", "model 9", 12},  {"10", "model 10", 7}, {"11", "model 11", 15}, {"12", "model 12", 4},
    {"13", "model 13", 14}, {"14", "model 14", 8},
};

// Rows 2k and 2k+1 ("chain x", "strand x") share the colour of pair k.
constexpr int kChainPairColors[15] = {1, 2, 3, 20, 21, 6, 10, 11, 12, 7, 15, 4, 14, 8, 22};
constexpr int kChainRows = 30;

constexpr KeyedColor kResidueColors[] = {
    {"a", "adenine", 1}, {"t", "thymine", 3},  {"g", "guanine", 2}, {"c", "cytosine", 4},
    {"u", "uracil", 20}, {"i", "inosine", 13}, {"hoh", "water", 0}, {"w", "water", 0},
};

constexpr int kDefaultColor = 3;

int chain_color(int slot) {
    return kChainPairColors[slot / 2];
}

}  // namespace

const NamedColor& palette_color(int number) {
    return kPalette[static_cast<unsigned>(number) < kColorCount ? number : 0];
}

void color_by_name(const char* name, COORD& rgb) {
    rgb = COORD(0.0, 0.0, 0.0);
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
    if (static_cast<unsigned>(number) < kColorCount) {
        const NamedColor& c = kPalette[number];
        rgb = COORD(c.red, c.green, c.blue);
    }
}

int color_index_for(int mode, const char* name, int chain_type, int slot) {
    if (mode == kColorByModel) {
        const unsigned rows = sizeof kModelColors / sizeof kModelColors[0];
        return static_cast<unsigned>(slot) < rows ? kModelColors[slot].color : kDefaultColor;
    }
    if (mode == kColorByChain)
        return static_cast<unsigned>(slot) < kChainRows ? chain_color(slot) : kDefaultColor;
    if (mode != kColorByResidue) return kDefaultColor;

    std::string key = name != nullptr ? name : "";
    normalize_white_space(key.data());
    key.resize(std::strlen(key.c_str()));
    str_to_lower(key.data());
    for (const KeyedColor& row : kResidueColors) {
        if (key == row.key) return row.color;
    }
    if (chain_type == kind_ATOMP && static_cast<unsigned>(slot) < kChainRows)
        return chain_color(slot);
    return 0;
}

bool DiffersFrom(const COORD& a, const COORD& b) {
    // A NaN difference compares false, so it counts as equal.
    return std::fabs(a.x - b.x) >= 0.0005 || std::fabs(a.y - b.y) >= 0.0005 ||
           std::fabs(a.z - b.z) >= 0.0005;
}
