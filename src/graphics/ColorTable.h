// The one palette of 26 named colours that every picture and plot uses. A
// colour travels as its number (the palette row); only the writers turn it
// into red, green and blue.
#pragma once

#include "model/Coord.h"

inline constexpr int kColorCount = 26;

struct NamedColor {
    double red, green, blue;
    const char* name;
};

// Row n of the palette for n in 0..25.
const NamedColor& palette_color(int number);

// rgb (red, green, blue in x, y, z) of the first palette row of that exact
// name (case matters); black for an unknown name.
void color_by_name(const char* name, COORD& rgb);
// rgb of palette row `number`; black outside 0..25.
void color_by_index(int number, COORD& rgb);

// Colouring modes of the pictures.
inline constexpr int kColorByResidue = 3;
inline constexpr int kColorByChain = 5;
inline constexpr int kColorByModel = 7;

// The colour number of a drawn item. Mode 7: the model table row `slot`;
// mode 5: the chain table row `slot`; mode 3: the base of a one-letter
// nucleotide name (water black), else for a protein chain (`chain_type` the
// ATOMP kind) the chain table row `slot`, else black. Out-of-range slots and
// other modes give 3.
int color_index_for(int mode, const char* name, int chain_type, int slot);

// True when any component differs by 0.0005 or more; a difference that is
// not a number counts as equal.
bool DiffersFrom(const COORD& a, const COORD& b);
