/*
 * Fills a table file from a DDL2 dictionary text through a DICParser, and works on the filled
 * tables afterwards. ParseDictionary keeps a copy of the file name, opens the input, lends the
 * open file to the base through SetTextFile, runs one DICParser over it and copies its messages
 * into the caller's buffer. It then deletes the parser before it closes the file and clears the
 * base's text file. ListItemAliases and RemoveDuplicateKeyRows read the tables a parse left
 * behind. Init and Free reset the two owned pointers.
 */
#include "cif/DICFileObj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cif/CifNames.h"
#include "cif/CifSupport.h"
#include "core/ErrorLog.h"
#include "table/ISTable.h"

namespace {

using cif_support::cell_text;
using cif_support::replace_message;

// The names of a block's tables in byte order (the name order of the writers).
std::vector<std::string> sorted_table_names(TblFileObj& file, const char* block) {
    // Takes ownership of the new[] list and of each name in it; a null name becomes an empty
    // string, and sorting std::string is byte order.
    std::vector<std::string> names;
    int count = 0;
    char** list = file.GetTableNames(block, count);
    for (int i = 0; list && i < count; ++i) {
        names.emplace_back(list[i] ? list[i] : "");
        delete[] list[i];
    }
    delete[] list;
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

DICFileObj::DICFileObj(const char* fileName, int mode, int lineWidth, const char* nullValue,
                       int* verbose)
    : CifFileObjBase(fileName, mode, lineWidth, nullValue, verbose) {
    Init();
}

DICFileObj::~DICFileObj() { Free(); }

void DICFileObj::Init() {
    parser_ = nullptr;
    fileName_ = nullptr;
}

void DICFileObj::Free() {
    delete[] fileName_;
    delete parser_;
    // Init after the deletes leaves null pointers, so a second Free deletes nothing.
    Init();
}

int DICFileObj::ParseDictionary(const char* fileName, CifFileObjBase* ddl, ISTable** contents,
                                char** messages) {
    // The copy of the name stays until the next parse or Free.
    delete[] fileName_;
    fileName_ = nullptr;
    if (fileName != nullptr) {
        fileName_ = new char[std::strlen(fileName) + 1];
        std::strcpy(fileName_, fileName);
    }

    // openError_ is set on every call, to 0 when the open works.
    FILE* file = cif_support::open_text_input(fileName, openError_);
    SetTextFile(file);
    if (file == nullptr) {
        error_log_printf(4, "Unable to open file %s", fileName != nullptr ? fileName : "(null)");
        static const char kUnable[] = "Unable to open file.";
        // sizeof minus 1 leaves out the terminator; replace_message adds its own.
        replace_message(messages, kUnable, sizeof kUnable - 1);
        return -1;
    }

    // The contents table must exist: one is made when the caller has none.
    std::unique_ptr<ISTable> scratch;
    ISTable* table = nullptr;
    // Without a contents pointer the table is local and is freed on return.
    if (contents == nullptr) {
        scratch = std::make_unique<ISTable>();
        table = scratch.get();
    } else {
        if (*contents == nullptr) *contents = new ISTable();
        table = *contents;
    }

    parser_ = new DICParser(file, this, ddl, table, GetVerbose());
    lastResult_ = parser_->Parse();
    const std::string& text = parser_->Messages();
    // A parse without messages leaves the caller's text untouched.
    if (!text.empty()) replace_message(messages, text.data(), text.size());
    delete parser_;  // hands the last table to this object
    parser_ = nullptr;
    std::fclose(file);
    SetTextFile(nullptr);
    // 0 even when the grammar gave up; LastParseResult holds the outcome.
    return 0;
}

int DICFileObj::ListItemAliasesFile(const char* outputName) {
    std::ofstream out(outputName ? outputName : "", std::ios::out | std::ios::trunc);
    return ListItemAliases(out);
}

int DICFileObj::ListItemAliases(std::ostream& out) {
    char* block = GetBlockName(0);
    ISTable* aliases = block ? GetTable(block, "item_aliases") : nullptr;
    delete[] block;
    if (aliases == nullptr) return -1;
    const int name = aliases->GetColumnIndex("name");
    const int alias = aliases->GetColumnIndex("alias_name");
    // std::left stays set, but setw applies to one field only, so it is given for each cell; a
    // missing column prints as blanks.
    out << std::left;
    for (int r = 0; r < aliases->NumRows(); ++r) {
        if (aliases->IsRowDeleted(r)) continue;
        out << std::setw(50) << cell_text(*aliases, name, r) << std::setw(30) << cell_text(*aliases, alias, r)
            << '\n';
    }
    out.flush();
    return 1;
}

void DICFileObj::RemoveDuplicateKeyRows(CifFileObjBase* dictionary) {
    if (dictionary == nullptr) return;
    char* dictBlock = dictionary->GetBlockName(0);
    ISTable* keys = dictBlock ? dictionary->GetTable(dictBlock, "category_key") : nullptr;
    delete[] dictBlock;
    if (keys == nullptr) return;

    CifStringArray idColumn;
    idColumn.Add(CifString("id"));
    keys->CreateIndex(CifString("index0"), idColumn, 0);
    const int nameColumn = keys->GetColumnIndex("name");
    if (nameColumn < 0) return;

    int blockCount = 0;
    char** blocks = GetBlockNames(blockCount);
    for (int b = 0; blocks && b < blockCount; ++b) {
        for (const std::string& tableName : sorted_table_names(*this, blocks[b])) {
            ISTable* t = GetTable(blocks[b], tableName.c_str());
            if (t == nullptr) continue;
            int code = 0;
            // The category_key rows whose id is the table name give the key items; get_item_name
            // turns each row's name cell into a name for the index columns.
            std::unique_ptr<RowList> rows(keys->Search(CifString(tableName.c_str()), CifString("id"), &code));
            if (!rows || rows->Count() == 0) continue;
            CifStringArray keyColumns;
            for (uint32_t i = 0; i < rows->Count(); ++i) {
                std::string item;
                get_item_name(item, cell_text(*keys, nameColumn, (*rows)[i]));
                keyColumns.Add(CifString(item.c_str()));
            }
            const CifString indexName("index00");
            // A failing index leaves the table as it is; otherwise deleted rows are purged and the
            // index is dropped again.
            if (t->CreateIndex(indexName, keyColumns, 1) != 0) continue;
            t->PurgeDeletedRows();
            t->DeleteIndex(indexName);
        }
        delete[] blocks[b];
    }
    delete[] blocks;
}
