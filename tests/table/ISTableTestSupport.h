// Small builders shared by the table tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "table/ISTable.h"

inline ReVarCifArray<CifString> Texts(std::initializer_list<const char*> items) {
    ReVarCifArray<CifString> out;
    for (const char* s : items) out.Add(CifString(s));
    return out;
}

inline ReVarPCifArray<int> Ints(std::initializer_list<int> items) {
    ReVarPCifArray<int> out;
    for (int v : items) out.Add(v);
    return out;
}

inline std::vector<int> ToVector(const PCifArray<int>* list) {
    std::vector<int> out;
    if (list != nullptr) out.assign(list->begin(), list->end());
    return out;
}

// Takes ownership of a returned row list.
inline std::vector<int> Take(RowList* list) {
    std::vector<int> out = ToVector(list);
    delete list;
    return out;
}

inline std::string Cell(const ISTable& t, int column, int row) {
    CifString out;
    t.GetCell(out, column, row);
    return out.Text();
}

// A table with the given columns (text, default flags) and rows.
inline void Fill(ISTable& t, std::initializer_list<const char*> columns,
                 std::initializer_list<std::initializer_list<const char*>> rows) {
    for (const char* c : columns) t.AddColumn(c);
    for (const auto& row : rows) {
        const int r = t.AddRow() - 1;
        t.FillRow(Texts(row), r);
    }
}
