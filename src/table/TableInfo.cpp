/*
 * Manages the malloc-heap texts of the directory records. TableInfo holds a key, a table name and
 * a block id, each owned or borrowed as its borrowed_ bit says, while BlockInfo holds one owned
 * name. Copies always own fresh texts, and moves carry the pointers and borrow bits along. Both
 * classes order and compare by their text alone, with null treated as empty.
 */
#include "table/TableInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Null in, null out; a failed malloc also gives null.
char* Dup(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

// Copies before freeing, so text may point into the field's own current text.
void Replace(char*& field, const char* text) {
    char* copy = Dup(text);
    std::free(field);
    field = copy;
}

// Byte-wise order; a missing text sorts as the empty text.
int Cmp(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }

// Bits of the texts a record borrows.
constexpr unsigned kKey = 1, kTableName = 2, kBlockId = 4;

}  // namespace

TableInfo::TableInfo(const char* lookupKey) : key(Dup(lookupKey)) {}

// Frees the text only when its bit marks it owned, then clears the bit and the pointer so a later
// owned text is freed normally.
void TableInfo::Release(char*& field, unsigned bit) {
    if ((borrowed_ & bit) == 0) std::free(field);
    borrowed_ = static_cast<unsigned char>(borrowed_ & ~bit);
    field = nullptr;
}

// Earlier texts are released first, owned ones freed; the new pointers are never freed by this
// record.
void TableInfo::BorrowTexts(char* keyText, char* tableNameText, char* blockIdText) {
    Release(key, kKey);
    Release(tableName, kTableName);
    Release(blockId, kBlockId);
    key = keyText;
    tableName = tableNameText;
    blockId = blockIdText;
    borrowed_ = kKey | kTableName | kBlockId;
}

// The copy owns its texts even when other borrowed them, since borrowed_ starts at 0.
TableInfo::TableInfo(const TableInfo& other)
    : blockId(Dup(other.blockId)),
      tableName(Dup(other.tableName)),
      key(Dup(other.key)),
      objectId(other.objectId),
      memId(other.memId),
      numItems(other.numItems),
      modified(other.modified) {}

// The source is left with null pointers and no borrow bits, so its destructor frees nothing.
TableInfo::TableInfo(TableInfo&& other) noexcept
    : blockId(std::exchange(other.blockId, nullptr)),
      tableName(std::exchange(other.tableName, nullptr)),
      key(std::exchange(other.key, nullptr)),
      objectId(other.objectId),
      memId(other.memId),
      numItems(other.numItems),
      modified(other.modified),
      borrowed_(std::exchange(other.borrowed_, 0)) {}

// Each Set call copies its text and clears the borrow bit, so afterwards every text is owned.
TableInfo& TableInfo::operator=(const TableInfo& other) {
    if (this != &other) {
        SetBlockId(other.blockId);
        SetTableName(other.tableName);
        SetKey(other.key);
        objectId = other.objectId;
        memId = other.memId;
        numItems = other.numItems;
        modified = other.modified;
    }
    return *this;
}

// Swapping, borrow bits included, leaves the old texts with other, whose destructor releases them
// by their own bits.
TableInfo& TableInfo::operator=(TableInfo&& other) noexcept {
    if (this != &other) {
        std::swap(blockId, other.blockId);
        std::swap(tableName, other.tableName);
        std::swap(key, other.key);
        std::swap(borrowed_, other.borrowed_);
        objectId = other.objectId;
        memId = other.memId;
        numItems = other.numItems;
        modified = other.modified;
    }
    return *this;
}

TableInfo::~TableInfo() {
    Release(blockId, kBlockId);
    Release(tableName, kTableName);
    Release(key, kKey);
}

// Returns 1 or 0 rather than bool, and records compare by key only.
int TableInfo::operator<(const TableInfo& other) const { return Cmp(key, other.key) < 0 ? 1 : 0; }
int TableInfo::operator==(const TableInfo& other) const { return Cmp(key, other.key) == 0 ? 1 : 0; }
void TableInfo::Print() const { std::printf("%s\n", key ? key : ""); }
// Copying first keeps a text that points at the current field readable until that field is
// released.
void TableInfo::SetBlockId(const char* text) {
    char* copy = Dup(text);
    Release(blockId, kBlockId);
    blockId = copy;
}

void TableInfo::SetTableName(const char* text) {
    char* copy = Dup(text);
    Release(tableName, kTableName);
    tableName = copy;
}

void TableInfo::SetKey(const char* text) {
    char* copy = Dup(text);
    Release(key, kKey);
    key = copy;
}

BlockInfo::BlockInfo(const char* blockName) : name(Dup(blockName)) {}
BlockInfo::BlockInfo(const BlockInfo& other) : name(Dup(other.name)) {}
BlockInfo::BlockInfo(BlockInfo&& other) noexcept : name(std::exchange(other.name, nullptr)) {}

BlockInfo& BlockInfo::operator=(const BlockInfo& other) {
    if (this != &other) Replace(name, other.name);
    return *this;
}

BlockInfo& BlockInfo::operator=(BlockInfo&& other) noexcept {
    if (this != &other) std::swap(name, other.name);
    return *this;
}

BlockInfo::~BlockInfo() { std::free(name); }
int BlockInfo::operator<(const BlockInfo& other) const { return Cmp(name, other.name) < 0 ? 1 : 0; }
int BlockInfo::operator==(const BlockInfo& other) const { return Cmp(name, other.name) == 0 ? 1 : 0; }
void BlockInfo::Print() const { std::printf("%s\n", name ? name : ""); }
