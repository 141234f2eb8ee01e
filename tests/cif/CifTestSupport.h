// Helpers shared by the CIF reader tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "../support/ScopedWorkDir.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

// A fresh temporary working directory for the lifetime of the object.
class ScopedTempDir : public ScopedWorkDir {
public:
    ScopedTempDir() : ScopedWorkDir("cif_test") {}
};

inline void WriteTextFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadTextFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One line per table in table order: block, name, live rows, columns; with
// cells, each live row follows as tab-separated cells (newlines as "\\n").
inline std::string ListTables(TblFileObj& file, bool cells) {
    std::string out;
    int n = 0, m = 0;
    char** names = file.GetAllTableNames(n);
    char** ids = file.GetBlockIds(m);
    for (int i = 0; i < n && i < m; ++i) {
        char* block = file.GetBlockNameFromId(ids[i]);
        ISTable* t = file.GetTable(block, names[i]);
        out += std::string(block ? block : "") + "\t" + names[i] + "\t";
        if (t == nullptr) {
            out += "missing\n";
        } else {
            out += std::to_string(t->NumRows() - t->DeletedCount()) + "\t" +
                   std::to_string(t->NumColumns()) + "\n";
            for (int r = 0; cells && r < t->NumRows(); ++r) {
                if (t->IsRowDeleted(r)) continue;
                for (int c = 0; c < t->NumColumns(); ++c) {
                    CifString v;
                    t->GetCell(v, c, r);
                    if (c > 0) out += "\t";
                    for (uint32_t k = 0; k < v.Length(); ++k)
                        out += v.Text()[k] == '\n' ? std::string("\\n") : std::string(1, v.Text()[k]);
                }
                out += "\n";
            }
        }
        delete[] block;
    }
    for (int i = 0; i < n; ++i) delete[] names[i];
    for (int i = 0; i < m; ++i) delete[] ids[i];
    delete[] names;
    delete[] ids;
    return out;
}
