// Directory records of a table file: one TableInfo per table, one BlockInfo
// per data block. Both are ordered by their text (byte-wise) in a BTreeObj.
#pragma once

class TableInfo {
public:
    TableInfo() = default;
    // A record for lookups: the key copied, the rest empty.
    explicit TableInfo(const char* lookupKey);
    TableInfo(const TableInfo& other);
    TableInfo(TableInfo&& other) noexcept;
    TableInfo& operator=(const TableInfo& other);
    TableInfo& operator=(TableInfo&& other) noexcept;
    ~TableInfo();

    int operator<(const TableInfo& other) const;
    int operator==(const TableInfo& other) const;
    void Print() const;

    // Texts are owned (malloc heap); a null text stays null when copied.
    void SetBlockId(const char* text);
    void SetTableName(const char* text);
    void SetKey(const char* text);
    // Points the three texts at ones the caller keeps alive as long as the
    // record (and its moved-to records) exist; copies own theirs again.
    void BorrowTexts(char* keyText, char* tableNameText, char* blockIdText);

    char* blockId = nullptr;    // decimal index of the table's block; "" without block
    char* tableName = nullptr;
    char* key = nullptr;        // "_" block index "_" table name, or "__" table name
    int objectId = 0;           // first item of the stored table
    int memId = 0;              // slot among the loaded tables, -1 when not loaded
    int numItems = 0;           // items of the stored form, -1 while unknown
    int modified = 0;           // 1: replaced in memory, to be written at close

private:
    void Release(char*& field, unsigned bit);
    unsigned char borrowed_ = 0;  // kKey | kTableName | kBlockId: texts not owned
};

class BlockInfo {
public:
    BlockInfo() = default;
    explicit BlockInfo(const char* blockName);
    BlockInfo(const BlockInfo& other);
    BlockInfo(BlockInfo&& other) noexcept;
    BlockInfo& operator=(const BlockInfo& other);
    BlockInfo& operator=(BlockInfo&& other) noexcept;
    ~BlockInfo();

    int operator<(const BlockInfo& other) const;
    int operator==(const BlockInfo& other) const;
    void Print() const;

    char* name = nullptr;
};
