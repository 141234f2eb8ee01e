// Reading the sequence texts of the mmCIF sequence categories: one-letter
// codes, chain-id lists and the asyms of an entity.
#pragma once

#include <string>
#include <vector>

class ISTable;

// The residue names of a one-letter code: blanks and line ends are passed
// over, "(" starts a name that runs to the next ")" (to the end of the text
// when none follows), every other character is a one-character name.
std::vector<std::string> split_one_letter_code(const char* code);

// 1 when the entity_poly type value says polypeptide (a type beginning with
// "polypeptide" or "PROTEIN", any case), 0 for any other type.
int type_is_protein(const char* type);
// Without a type: 0 (nucleic acid) when more than 70% of the names are one
// of the one-character names A, C, G, I, T, U and N, else 1.
int names_look_like_protein(const std::vector<std::string>& names);
// Replaces every one-character name by the upper-cased three-letter name of
// that amino-acid code (the letter itself when there is none).
void one_letter_names_to_three(std::vector<std::string>& names);

// Chain ids of a list separated by blanks and commas; runs of separators
// make no empty ids, but the id under way when the text ends is kept even
// when empty ("A,B," gives A, B and an empty id; "" gives one empty id).
std::vector<std::string> split_chain_list(const std::string& list);

// The ids of the struct_asym rows of that entity (row order, joined by
// ", "); empty when there are none.
std::string entity_chain_list(int entity, const ISTable* struct_asym);

// The score of the reference-sequence alignment: 4 when reference name i
// and coordinate name j are the same name (a leading "+" ignored), else 0.
int align_score_reference_names(const std::vector<std::string>& reference,
                                const std::vector<std::string>& coordinates, int i, int j);
