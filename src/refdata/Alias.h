// Item-name alias translation of mmCIF files. Public files spell some items
// with the dictionary's names (_atom_site.pdbx_PDB_model_num) where this
// system's own files use their local names (_atom_site.zeb_model); the alias
// rows of "mmcif_pdbx.odb" (dictionary "cif_vorn.dic", version "1.1") pair
// the two. The data is loaded on first use and kept for the run, so runs
// that never translate never open the file.
#pragma once

#include <string>

class CifFileObj;

// The dictionary file under the data root, and the dictionary name and
// version of the local alias rows.
inline constexpr const char* kAliasFile = "mmcif_pdbx.odb";
inline constexpr const char* kAliasDictionary = "cif_vorn.dic";
inline constexpr const char* kAliasVersion = "1.1";

// Translation directions.
inline constexpr int kAliasToDictionary = 1;  // local alias name -> dictionary name
inline constexpr int kDictionaryToAlias = 2;  // dictionary name -> local alias name

// Loads the alias data unless it is loaded: 1 when it is, 0 when the file
// is missing or its first block lacks the item_aliases or item table.
int alias_load();
// Loads the data when needed; a direction of 1 or 2 that differs from the
// current one becomes current. Other values do nothing.
void alias_set_direction(int direction);
// The current direction, 0 before one is set.
int alias_direction();
// Forgets the loaded data and the direction (the next use loads again, from
// the data root then current).
void alias_unload();

// Translates every item of the file's first data block in the current
// direction and returns the translated file: a new in-memory file object
// named new_name, which the caller owns; the input object is destroyed.
// Without a direction (or without alias data) the input comes back as it
// is. Items that map onto a column the output already has keep the first
// column; each such clash is reported on standard error and in the error
// log.
CifFileObj* alias_translate_file(CifFileObj* file, const char* new_name);

// "_atom_site.id" -> "atom_site" (from the second character up to the first
// "."); "id" (after the first "."). An attribute is empty when the name has
// no "." after its first character or is at most two characters long.
std::string item_category(const char* item_name);
std::string item_attribute(const char* item_name);
