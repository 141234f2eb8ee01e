/*
 * Maps a colouring mode, a residue name, a chain kind and a table slot to a palette number from
 * fixed tables. Model mode indexes the model table by slot. Chain mode halves the slot into the
 * pair table. Residue mode matches the lower-cased, trimmed name against the base table and,
 * failing that, falls back to the chain colour for protein chains or to 0.
 */
#include "refdata/ColorIndex.h"

#include <cstring>
#include <string>

#include "core/TextUtil.h"
#include "refdata/RecordToken.h"

namespace {

struct KeyedColor {
    const char* key;
    const char* label;  // descriptive only
    int color;
};

// Rows are reached by position, not by key: slot 0 takes the "1" row's colour 1, slot 3 takes 20,
// and slot 14 or more gives kDefaultColor.
constexpr KeyedColor kModelColors[] = {
    {"1", "model 1", 1},   {"2", "model 2", 2},   {"3", "model 3", 3},    {"4", "model 4", 20},
    {"5", "model 5", 21},  {"6", "model 6", 6},   {"7", "model 7", 10},   {"8", "model 8", 11},
    {"9", "model 9", 12},  {"10", "model 10", 7}, {"11", "model 11", 15}, {"12", "model 12", 4},
    {"13", "model 13", 14}, {"14", "model 14", 8},
};

// Rows 2k and 2k+1 ("chain x", "strand x") share the colour of pair k.
constexpr int kChainPairColors[15] = {1, 2, 3, 20, 21, 6, 10, 11, 12, 7, 15, 4, 14, 8, 22};
// 15 pairs of two rows each, so valid chain slots are 0 to 29.
constexpr int kChainRows = 30;

constexpr KeyedColor kResidueColors[] = {
    {"a", "adenine", 1}, {"t", "thymine", 3},  {"g", "guanine", 2}, {"c", "cytosine", 4},
    {"u", "uracil", 20}, {"i", "inosine", 13}, {"hoh", "water", 0}, {"w", "water", 0},
};

constexpr int kDefaultColor = 3;

int chain_color(int slot) {
    // For example, slot 5 is pair 2 and gives 3, the same as slot 4.
    return kChainPairColors[slot / 2];
}

}  // namespace

int color_index_for(int mode, const char* name, int chain_type, int slot) {
    if (mode == kColorByModel) {
        const unsigned rows = sizeof kModelColors / sizeof kModelColors[0];
        // The unsigned cast makes a negative slot huge, so it too falls to the default.
        return static_cast<unsigned>(slot) < rows ? kModelColors[slot].color : kDefaultColor;
    }
    if (mode == kColorByChain)
        return static_cast<unsigned>(slot) < kChainRows ? chain_color(slot) : kDefaultColor;
    if (mode != kColorByResidue) return kDefaultColor;

    std::string key = name != nullptr ? name : "";
    // Normalising can shorten the text in place, so the string is cut back to its new C length
    // before lower-casing.
    normalize_white_space(key.data());
    key.resize(std::strlen(key.c_str()));
    str_to_lower(key.data());
    // Current files name deoxynucleotides "DA", "DT", ...: they take the
    // colour of their base, as the pictures' legend promises.
    if (key.size() == 2 && key[0] == 'd') key.erase(0, 1);
    for (const KeyedColor& row : kResidueColors) {
        if (key == row.key) return row.color;
    }
    // A name with no base row, in a protein chain, takes that chain's colour; any other unmatched
    // name gets 0.
    if (chain_type == kind_ATOMP && static_cast<unsigned>(slot) < kChainRows)
        return chain_color(slot);
    return 0;
}
