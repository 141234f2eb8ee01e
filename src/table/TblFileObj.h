// The table file: ISTables filed under a data-block name and a table name,
// held in memory or stored in a ".odb" block file. Tables of a stored file
// are read on first use; every table handed to or loaded by the object
// belongs to it.
#pragma once

#include <vector>

#include "core/BTreeObj.h"
#include "table/TableInfo.h"

class FileNavigator;
class ISTable;

// Status codes of the table file (navigator codes pass through as well).
enum TblFileStatus : int {
    TBL_NOT_FOUND = -1,
    TBL_COMPACT_SOURCE = -2,
    TBL_FIND_NULL_KEY = -100,
    TBL_WRITE_REFUSED = -177,
    TBL_NO_KEY = -215,
    TBL_TABLE_WRITE = -344,
    TBL_TABLE_READ = -345,  // a stored table could not be read back
};

class TblFileObj {
public:
    // mode_: 1 read, 2 memory, 3 update, 4 create.
    TblFileObj(const char* name, int openMode);
    virtual ~TblFileObj();
    TblFileObj(const TblFileObj&) = delete;
    TblFileObj& operator=(const TblFileObj&) = delete;

    void Init();
    int Open(const char* name, int openMode);
    // Ends the file side; the first failure met while writing, else 0 (or
    // the result of the compaction).
    int Close(int writeFlag, int compactFlag);
    void Free();

    // ---- blocks_
    void AddBlock(const char* name);
    int IsBlockPresent(const char* name);
    int GetBlockIndex(const char* name);
    char* GetBlockIndexString(const char* name);
    char* GetBlockName(int index) const;
    char* GetBlockNameFromId(const char* blockId) const;
    char** GetBlockNames(int& count) const;
    int RenameBlock(const char* newName, int index);
    void SetCurrentBlock(const char* name);

    // ---- table directory
    char* MakeTableKey(const char* block, const char* tableName, int useIndex);
    int FindTable(const char* key);
    int FindTableByName(const char* block, const char* tableName);
    int IsTablePresent(const char* block, const char* tableName);
    char** GetTableKeys(int& count) const;
    char** GetAllTableNames(int& count) const;
    char** GetBlockIds(int& count) const;
    char** GetTableNames(const char* block, int& count);

    // ---- tables_. A null result carries its reason in *status when given
    // (TBL_TABLE_READ for a stored table that cannot be read back).
    ISTable* GetTable(const char* block, const char* tableName, int* status = nullptr);
    ISTable* GetTableByKey(const char* key, int* status = nullptr);
    ISTable* GetTableCopy(const char* block, const char* tableName);
    ISTable* GetTableCopyByKey(const char* key);
    // The object takes the table, also when it refuses it (a refused table
    // is destroyed with the object).
    int WriteTable(ISTable* table, const char* block, const char* tableName);
    int AddTable(ISTable* table, const char* block, const char* tableName, int keep);
    int DeleteTable(const char* block, const char* tableName);
    int DeleteTableByKey(const char* key);
    void EnsureTableRoom();
    // Every table held in memory gives back the room its columns grew into
    // but do not fill (once a parse has made them whole).
    void ReleaseSpareRoom();

    // ---- file maintenance and diagnostics
    int WriteTrailer();
    int ReadTrailer();
    int Compact(const char* name);
    void PrintHeaderInfo();

    // ---- state
    int GetMode() const { return mode_; }
    const char* GetFileName() const { return fileName_; }
    const char* GetCurrentBlock() const { return currentBlock_; }
    int GetNumBlocks() const { return numBlocks_; }
    int GetNumTables() const { return numTables_; }
    int GetNumTablesAllocated() const { return numTablesAllocated_; }
    // Status of the last Open (also the one the constructor made).
    int OpenStatus() const { return openStatus_; }
    // errno of the system call behind the last failed open or write of the
    // file (0 when the failure had no such cause, e.g. a damaged file).
    int SystemError() const { return systemError_; }
    const BTreeObj<TableInfo>& TableDirectory() const { return tables_; }
    const BTreeObj<BlockInfo>& BlockDirectory() const { return blocks_; }

protected:
    TableInfo* Record(int position);
    int NewSlot(ISTable* table);
    // Makes `table` the loaded table of directory record `position`; a
    // different table loaded there before is retired.
    void KeepLoaded(int position, ISTable* table);
    // Keeps a table that callers may still hold until Free.
    void Retire(ISTable* table);
    void RetireRefused(ISTable* table);
    void Note(int status);
    bool Live(int position) const;
    int OpenNavigator(int navMode);
    char** ListLive(char* TableInfo::*field, int& count) const;
    // Files the directory record at `position` under its block.
    void AddToBlockList(uint32_t position);
    // The same for every record from position `first` on, each list grown once.
    void AddAllToBlockLists(uint32_t first);
    void RemoveFromBlockList(uint32_t position);

    FileNavigator* fileNav_ = nullptr;
    char* fileName_ = nullptr;
    int mode_ = -1;
    char* currentBlock_ = nullptr;
    int numBlocks_ = 0;
    int numTables_ = 0;
    int numTablesAllocated_ = 0;
    // Texts of the directory as read from the trailer, which the records
    // read with it borrow: declared before tables_, so they outlive it.
    std::vector<std::vector<char>> trailerTexts_;
    BTreeObj<TableInfo> tables_;
    BTreeObj<BlockInfo> blocks_;
    std::vector<ISTable*> loaded_;  // numTablesAllocated_ slots
    // Per block index, the directory positions of its tables in table
    // order: a block's tables are listed without a walk over all tables.
    std::vector<std::vector<uint32_t>> blockTables_;
    int top_ = -1;

    std::vector<ISTable*> retired_;
    int openStatus_ = 0;
    int firstError_ = 0;  // first failure since the last Close
    int systemError_ = 0;
};
