// The two checks the letter runs after its template: declared links that
// are too long or name no atom, and chain-terminal atoms inside a chain.
#pragma once

#include <cstdio>
#include <string>

#include "model/ValidationEntry.h"

// Measures every declared link in the first model and writes the long and
// the unmatched ones to the letter; counts each in the link-record counter.
void CheckLinkRecords(ValidationEntry& entry, FILE* letter);

// Fills `text` (emptied first) with the terminal atoms (OXT, O3P, ...) found
// on residues between a chain's first and last position, in every model;
// counts each in the wrong-terminal-atom counter.
void CheckTerminalAtoms(ValidationEntry& entry, std::string& text);
