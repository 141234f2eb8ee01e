// odbtool dump FILE.odb [--cells]: the tables of a table file, one line each
// (block, table, live rows, columns), optionally followed by their rows.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "Support.h"
#include "table/FileNavigator.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

int Dump(const std::vector<std::string>& args) {
    std::string path;
    bool cells = false;
    // "--cells" may come anywhere; the first argument not starting with '-' is the path, and any
    // further path or any other option ends the command with 2.
    for (const auto& a : args) {
        if (a == "--cells") {
            cells = true;
        } else if (path.empty() && !a.empty() && a[0] != '-') {
            path = a;
        } else {
            std::fprintf(stderr, "odbtool dump: unexpected argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "Usage: odbtool dump FILE.odb [--cells]\n");
        return 2;
    }
    TblFileObj file(path.c_str(), 1);
    // Any nonzero open status, not only a negative one, ends the dump with 1.
    if (file.OpenStatus() != 0) {
        std::fprintf(stderr, "odbtool dump: %s\n", odb_open_failure(file, path).c_str());
        return 1;
    }
    // The table directory is walked in its own order, skipping records flagged deleted, and each
    // table is found by its key.
    const auto& records = file.TableDirectory().GetData();
    const auto& deleted = file.TableDirectory().GetDeletedFlags();
    std::string out;
    for (uint32_t p = 0; p < records.Count(); ++p) {
        if (deleted[p] != 0) continue;
        const TableInfo& rec = records[p];
        int status = 0;
        // A table that cannot be loaded stops the dump with 1; because lines are only gathered in
        // out, nothing reaches standard output.
        ISTable* table = file.GetTableByKey(rec.key, &status);
        if (table == nullptr) {
            std::fprintf(stderr, "odbtool dump: %s is not a valid table file: table \"%s\": %s\n", path.c_str(),
                         rec.key ? rec.key : "", odb_status_text(status).c_str());
            return 1;
        }
        char* block = file.GetBlockNameFromId(rec.blockId);
        out += block ? block : "";
        delete[] block;
        out += '\t';
        out += rec.tableName ? rec.tableName : "";
        // Live rows are all rows less the deleted ones, so 4 rows with 1 deleted list as 3.
        out += '\t' + std::to_string(table->NumRows() - table->DeletedCount()) + '\t' +
               std::to_string(table->NumColumns()) + '\n';
        if (!cells) continue;
        for (int r = 0; r < table->NumRows(); ++r) {
            if (table->IsRowDeleted(r)) continue;
            for (int c = 0; c < table->NumColumns(); ++c) {
                if (c > 0) out += '\t';
                const CifStringArray* col = table->ColumnCells(c);
                // A column shorter than the row leaves that cell empty while keeping its tab.
                if (col != nullptr && static_cast<uint32_t>(r) < col->Count()) out += (*col)[static_cast<uint32_t>(r)].Text();
            }
            out += '\n';
        }
    }
    // The whole listing is written in one go, only once every table has loaded.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

OdbCommandRegistrar reg{{"dump", "FILE.odb [--cells]", Dump}};

}  // namespace
