// The atom names of the dictionary: those that the hydrogen-name
// remediation of input files produces, so that remediated residues and
// their components agree.
#pragma once

#include <string>

#include "MonomerLibrary.h"

// Renames the atoms of the standard residues (water, the nucleotides A, C,
// G, I, T, U and the amino acids) and of every other nucleotide (DNA and
// RNA components, the modified nucleotides) but today's deoxy names DA ...
// DU; other components keep the library's names. Returns a note for the
// build log, empty when nothing changed.
std::string apply_dictionary_names(LibraryComponent& component);

// True for the ribonucleotides that get a 2'-deoxy variant "<id>NOO".
bool has_deoxy_variant(const std::string& id);
