// The data root: the folder that holds the reference data ("data/binary"
// for table files, "data/ascii" for text files). `main` sets it from
// VORNROOT or -path before the filter library is loaded.
#pragma once

#include <string>

extern std::string data_root;

// "<root>/data/binary/<name>" and "<root>/data/ascii/<name>".
std::string binary_data_path(const char* name);
std::string ascii_data_path(const char* name);
