// Space-group names as files write them: the compact and spaced spellings
// that the crystal-record reader turns into the spaced names the space-group
// table is keyed by.
#pragma once

#include <span>
#include <string>

struct SpaceGroupSpelling {
    const char* compact;  // no blanks, e.g. "P212121"
    const char* spaced;   // e.g. "P 21 21 21"
};

// The 95 known spellings (P-1 and P1- both give "P 1-").
std::span<const SpaceGroupSpelling> space_group_spellings();

// 1 when the name is a known spaced name, or a known compact name once its
// blanks are removed; out then holds the spaced name (for a spaced name, the
// name itself). 0 otherwise, with out a copy of the name.
int canonical_space_group(const char* name, std::string& out);
