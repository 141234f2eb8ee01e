// libFuzzer target for the table-file reader: the input is taken as a whole
// ".odb" file, opened in read mode, and every item and table is read.
// Build and run with tests/table/fuzz/run.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "table/FileNavigator.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

// In the working directory, run.sh's own output folder: no name in a
// shared folder that another user could hold.
static const std::string& InputPath() {
    static const std::string path = "odb_fuzz_input." + std::to_string(::getpid()) + ".odb";
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    FileNavigator nav;
    if (nav.OpenFile(InputPath().c_str(), 1) == 0 && nav.ReadFileHeader() == 0) {
        for (int i = 0; i < nav.NumItems(); ++i) {
            int err = 0;
            unsigned n = 0;
            std::free(nav.GetString(i, err));
            char** texts = nav.GetStrings(i, n, err);
            for (unsigned k = 0; k < n; ++k) std::free(texts[k]);
            std::free(texts);
            nav.GetWord(i, err);
            nav.GetUWord(i, err);
            std::free(nav.GetWords(i, n, err));
            std::free(nav.GetUWords(i, n, err));
        }
    }
    nav.Close();

    TblFileObj file(InputPath().c_str(), 1);
    if (file.OpenStatus() == 0) {
        const auto& records = file.TableDirectory().GetData();
        for (uint32_t p = 0; p < records.Count(); ++p) {
            ISTable* t = file.GetTableByKey(records[p].key);
            if (t == nullptr) continue;
            for (int r = 0; r < t->NumRows(); ++r) delete t->GetRow(r);
            for (int i = 0; i < t->NumIndices(); ++i) delete t->GetColumnInIndexOrder(0, t->IndexName(i));
        }
    }
    file.Free();
    ::unlink(InputPath().c_str());
    return 0;
}
