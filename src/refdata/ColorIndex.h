// The colour number of a drawn item by colouring mode: the palette rows
// that models, chains and bases take. Kept below the pictures because the
// base slabs of the structural analysis carry their colour number too.
#pragma once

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
