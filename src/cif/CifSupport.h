// Small helpers shared by the CIF and dictionary file objects, the dictionary
// parser, writer and conformance check.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "table/ISTable.h"

namespace cif_support {

// Opens a text file for reading; null when it cannot be opened or is a
// directory (which opens but cannot be read), with the reason (errno) in
// error, else error 0.
inline FILE* open_text_input(const char* name, int& error) {
    FILE* file = name != nullptr ? std::fopen(name, "r") : nullptr;
    error = file != nullptr ? 0 : (name != nullptr ? errno : EINVAL);
    struct stat st {};
    if (file != nullptr && ::fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        file = nullptr;
        error = EISDIR;
    }
    return file;
}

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
