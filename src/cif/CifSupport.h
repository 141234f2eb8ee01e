// Small helpers shared by the CIF and dictionary file objects, the dictionary
// parser, writer and conformance check.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "table/ISTable.h"

namespace cif_support {

// A cell's text; empty for a missing column, row or deleted row.
inline std::string cell_text(const ISTable& t, int column, int row) {
    CifString out;
    if (t.GetCell(out, column, row) != 0) return std::string();
    return std::string(out.Text(), out.Length());
}

inline CifStringArray names(std::initializer_list<const char*> list) {
    CifStringArray a;
    for (const char* n : list) a.Add(CifString(n));
    return a;
}

// Rows found by an all-equal search, ascending; none on any failure.
inline std::vector<int> search_rows(ISTable* t, const CifStringArray& values,
                                    const CifStringArray& columns) {
    std::vector<int> rows;
    if (t == nullptr) return rows;
    int code = 0;
    std::unique_ptr<RowList> found(t->Search(values, columns, &code));
    if (!found || code < kTblWarningLimit) return rows;
    for (uint32_t i = 0; i < found->Count(); ++i) rows.push_back((*found)[i]);
    return rows;
}

// Replaces a caller's message text (new[]) with a copy of `length` bytes.
inline void replace_message(char** message, const char* text, std::size_t length) {
    if (message == nullptr) return;
    delete[] *message;
    *message = new char[length + 1];
    std::memcpy(*message, text, length);
    (*message)[length] = '\0';
}

}  // namespace cif_support
