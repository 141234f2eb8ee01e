// Walking the records filed under one key of a name index: the index's slot
// is the record's position in the caller's record array.
#pragma once

#include <functional>
#include <string_view>

#include "core/CifString.h"
#include "table/TblIndexObj.h"

// The value of the record at a position of the caller's array.
using ValueAt = std::function<double(int)>;

// Calls visit(slot) for every node of the key, in index order; the number
// of nodes visited.
template <typename Visit>
int for_each_slot(TblIndexObj& index, std::string_view key, Visit visit) {
    const CifString wanted(std::string(key).c_str());
    int slot = index.Search(wanted);
    int count = 0;
    while (slot >= 0 && index.Key(slot).View() == key) {
        visit(slot);
        ++count;
        slot = index.GetNext();
    }
    return count;
}
