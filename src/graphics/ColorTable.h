// The one palette of 26 named colours that every picture and plot uses. A
// colour travels as its number (the palette row); only the writers turn it
// into red, green and blue.
#pragma once

#include "model/Coord.h"
#include "refdata/ColorIndex.h"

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

// True when any component differs by 0.0005 or more; a difference that is
// not a number counts as equal.
bool DiffersFrom(const COORD& a, const COORD& b);
