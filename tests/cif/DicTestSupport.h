// Helpers shared by the dictionary tests.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ScopedWorkDir.h"

// Runs a test inside a fresh temporary directory and removes it afterwards.
class DicTempDir : public ScopedWorkDir {
public:
    // The name passed on is the prefix for the temporary directory.
    DicTempDir() : ScopedWorkDir("dictest") {}
};

// Binary mode writes the text byte for byte, with no newline translation. A file that cannot be
// opened is silently left unwritten.
inline void DicWriteFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as an empty string, so a missing log compares equal to an
// empty one.
inline std::string DicReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text mode; each line loses its newline, and a missing file gives an empty vector.
inline std::vector<std::string> DicReadLines(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(name);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

#ifndef TEST_DATA_DIR
// The build can override this default before the header is included.
#define TEST_DATA_DIR "tests/data"
#endif
inline std::string DicDataPath(const std::string& rel) {
    return std::string(TEST_DATA_DIR) + "/dic/" + rel;
}

#include <memory>

#include "cif/DICFileObj.h"
#include "table/ISTable.h"

// A DDL text read into a file object: first about nothing (no DDL tables
// yet), then about itself, so its own implicit items are filled in.
inline std::unique_ptr<DICFileObj> DicLoadDdl(const std::string& path, std::string* messages = nullptr) {
    // The first pass reads the DDL against an empty object; its messages and contents are
    // discarded. Only the second pass, read against the first result, reports messages.
    DICFileObj none("none.odb", 2);
    DICFileObj first("ddl0.odb", 2);
    ISTable* contents = nullptr;
    char* text = nullptr;
    first.ParseDictionary(path.c_str(), &none, &contents, &text);
    delete contents;
    delete[] text;
    // Both out-parameters are reset before the second parse, so it does not receive pointers that
    // were already freed.
    text = nullptr;
    contents = nullptr;
    auto ddl = std::make_unique<DICFileObj>("ddl.odb", 2);
    ddl->ParseDictionary(path.c_str(), &first, &contents, &text);
    if (messages) *messages = text ? text : "";
    delete contents;
    delete[] text;
    return ddl;
}

// status holds ParseDictionary's return value, and messages is empty when no text came back.
struct DicParsed {
    std::unique_ptr<DICFileObj> file;
    std::unique_ptr<ISTable> contents;
    std::string messages;
    int status = 0;
};

// ddl may be null; the parser tests show that a null DDL is accepted.
inline DicParsed DicParse(const std::string& path, CifFileObjBase* ddl) {
    DicParsed p;
    p.file = std::make_unique<DICFileObj>("dic.odb", 2);
    ISTable* contents = nullptr;
    char* text = nullptr;
    p.status = p.file->ParseDictionary(path.c_str(), ddl, &contents, &text);
    p.contents.reset(contents);
    p.messages = text ? text : "";
    delete[] text;
    return p;
}

inline std::string DicCell(const ISTable& t, int column, int row) {
    CifString out;
    if (t.GetCell(out, column, row) != 0) return "<none>";
    // The length is passed explicitly, so the copy does not stop at a NUL inside the cell.
    return std::string(out.Text(), out.Length());
}

// Live rows of a table as "col=value|col=value".
inline std::vector<std::string> DicRows(TblFileObj& file, const std::string& block, const std::string& table) {
    std::vector<std::string> rows;
    ISTable* t = file.GetTable(block.c_str(), table.c_str());
    if (!t) return rows;
    for (int r = 0; r < t->NumRows(); ++r) {
        if (t->IsRowDeleted(r)) continue;
        std::string line;
        for (int c = 0; c < t->NumColumns(); ++c) {
            if (c) line += '|';
            line += std::string(t->ColumnName(c).Text()) + "=" + DicCell(*t, c, r);
        }
        rows.push_back(line);
    }
    return rows;
}

inline std::vector<std::string> DicTableNames(TblFileObj& file, const std::string& block) {
    std::vector<std::string> names;
    int count = 0;
    // GetTableNames sets count. Each name and the array itself belong to the caller and are freed
    // here; a null list gives an empty vector.
    char** list = file.GetTableNames(block.c_str(), count);
    for (int i = 0; list && i < count; ++i) {
        names.emplace_back(list[i]);
        delete[] list[i];
    }
    delete[] list;
    return names;
}
