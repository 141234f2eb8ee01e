// The space-group table: for every space-group name, its symmetry operators
// in fractional form. Loaded on first use from "space_group.odb" under the
// data root and kept for the rest of the run.
#pragma once

#include <array>
#include <string>
#include <vector>

// One operator: the rotation by rows (r11 .. r33), then the translation
// numerator and denominator for x, y and z in turn.
using SpaceGroupOperator = std::array<int, 15>;

struct SpaceGroup {
    std::string name;
    std::vector<SpaceGroupOperator> operators;
    int OperatorCount() const { return static_cast<int>(operators.size()); }
};

// Block, table and file of the stored table.
inline constexpr const char* kSpaceGroupFile = "space_group.odb";
inline constexpr const char* kSpaceGroupBlock = "ZEB_SPACE_GROUP";
inline constexpr const char* kSpaceGroupTable = "zeb_space_group";

// The data root whose "data/binary/space_group.odb" is read ("/zebapps"
// until set). Setting it forgets a table loaded from another root.
void set_space_group_root(const std::string& root);
const std::string& space_group_root();

// Loads the table unless it is loaded: 1 when it is, 0 when the file or its
// table is missing (every later call tries again).
int load_space_groups();

// The entry of exactly that name (byte comparison, no normalisation), owned
// by the table. Null when the table cannot be loaded, and null with
// "Space group NAME is not found" in the error log when it lacks the name.
// A name written without blanks ("P212121") finds the one group whose name
// reads so without its blanks (the respelling is logged); none when several
// do.
const SpaceGroup* get_space_group(const char* name);

// Every loaded entry, sorted by name; empty before loading.
const std::vector<SpaceGroup>& space_group_table();
