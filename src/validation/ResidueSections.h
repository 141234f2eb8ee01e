// The letter's residue sections: missing residues (with the sequence
// report), missing atoms and extra atoms, and the structure-factor block.
#pragma once

#include <cstdio>
#include <string>

#include "validation/Letter.h"

class ValidationEntry;

// Modes of PrintResidueReport.
inline constexpr int kMissingResidues = 0;
inline constexpr int kMissingAtoms = 1;
inline constexpr int kExtraAtoms = 2;

// Writes one residue section; `name` is its placeholder. Without an entry
// (null) the section has nothing to report.
void PrintResidueReport(ValidationEntry* entry, int mode, LetterTemplate& tmpl, FILE* letter,
                        const std::string& name);

// The template's block up to the closing "STRUCTURE FACTOR" placeholder,
// shown when a RECVD1 record says the structure factors came ("Y").
void WriteStructureFactorBlock(LetterSource& source, ValidationEntry* entry, LetterTemplate& tmpl,
                               FILE* letter);
