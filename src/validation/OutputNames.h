// The base name that every output of an entry is named after ("%s.letter",
// "%s.html", "%s.ps", the per-plot and picture files, the PROCHECK files).
// It comes from text the depositor controls (the mmCIF block name, the ZEB
// file id) or from the command line, so it is checked before any file is
// made from it: an output must land in the working folder under a plain name.
#pragma once

#include <cstdio>
#include <string>

#include "core/OutputFiles.h"

// Longest base name taken; the longest suffix added to it stays well inside
// a file name's limit.
inline constexpr size_t kMaxOutputBaseName = 200;

// True when `name` is a usable base name: 1 to 200 bytes of letters, digits,
// ".", "_" and "-", not starting with "." or "-".
bool IsSafeOutputBaseName(const std::string& name);

// `wanted` when it is usable; else the input file's own base name
// (`input_name`, the part after the last "/") when that is; else the input's
// base name with each refused byte made "_", a refused first byte made "_"
// and the length cut to the limit ("entry" when nothing is left).
std::string SafeOutputBaseName(const std::string& wanted, const std::string& input_name);
