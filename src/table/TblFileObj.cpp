/*
 * Manages a table file: a directory of TableInfo records and BlockInfo names in BTreeObj trees,
 * plus the ISTable objects loaded into slots of loaded_, with a FileNavigator doing the item reads
 * and writes. In modes 1 and 3, Open reads the directory from the file's trailer, its last seven
 * items. Tables are read lazily by key and written at once in modes 3 and 4, or at Close in mode
 * 2. Close writes a fresh trailer in modes 3 and 4, and in mode 2 when asked to write. Tables
 * taken in but no longer kept go to retired_ and are freed only by Free.
 */
#include "table/TblFileObj.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "table/FileNavigator.h"
#include "table/ISTable.h"

namespace {

constexpr int kTableSlotStep = 250;

// Allocates with new[], and a null text copies as the empty text, so the result is never null.
char* NewCopy(const char* text) {
    const char* t = text ? text : "";
    const size_t n = std::strlen(t) + 1;
    char* copy = new char[n];
    std::memcpy(copy, t, n);
    return copy;
}

bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

// Sets count to the number of texts and returns a new[] array of new[] copies for the caller to
// free; an empty list gives null with count 0.
char** NewList(const std::vector<const char*>& texts, int& count) {
    count = static_cast<int>(texts.size());
    if (texts.empty()) return nullptr;
    char** list = new char*[texts.size()];
    for (size_t i = 0; i < texts.size(); ++i) list[i] = NewCopy(texts[i]);
    return list;
}

void FreeTexts(char** texts, unsigned n) {
    if (texts == nullptr) return;
    for (unsigned i = 0; i < n; ++i) std::free(texts[i]);
    std::free(texts);
}

// A stored permutation is used only when it is one of 0..n-1.
bool IsPermutation(const int* perm, unsigned n) {
    // E.g. 2,0,1 passes, while 0,0,2 fails on the repeat and 0,3,1 on the 3.
    std::vector<bool> seen(n, false);
    for (unsigned i = 0; i < n; ++i) {
        if (perm[i] < 0 || static_cast<unsigned>(perm[i]) >= n || seen[static_cast<unsigned>(perm[i])])
            return false;
        seen[static_cast<unsigned>(perm[i])] = true;
    }
    return true;
}

}  // namespace

// Open's result is kept in openStatus_ for callers to check through OpenStatus.
TblFileObj::TblFileObj(const char* name, int openMode) {
    Init();
    openStatus_ = Open(name, openMode);
}

// Close(0, 0) still writes modified tables and the trailer in modes 3 and 4; only mode 2 needs the
// write flag.
TblFileObj::~TblFileObj() {
    Close(0, 0);
    Free();
}

// Resets bookkeeping only and frees nothing, so it must follow Free or run on a new object.
void TblFileObj::Init() {
    fileNav_ = nullptr;
    fileName_ = nullptr;
    mode_ = -1;
    currentBlock_ = nullptr;
    numBlocks_ = 0;
    numTables_ = 0;
    numTablesAllocated_ = 0;
    loaded_.clear();
    top_ = -1;
    firstError_ = 0;
}

// Keeps only the first failure, until Close hands it back and clears it.
void TblFileObj::Note(int status) {
    if (status < 0 && firstError_ == 0) firstError_ = status;
}

// Positions past the deleted-flag list count as not live.
bool TblFileObj::Live(int position) const {
    const auto& flags = tables_.GetDeletedFlags();
    return position >= 0 && static_cast<uint32_t>(position) < flags.Count() &&
           flags[static_cast<uint32_t>(position)] == 0;
}

// Null for a position outside the tree's data array.
TableInfo* TblFileObj::Record(int position) {
    auto& data = tables_.GetData();
    if (position < 0 || static_cast<uint32_t>(position) >= data.Count()) return nullptr;
    return &data[static_cast<uint32_t>(position)];
}

// Retired tables stay allocated until Free; null is ignored.
void TblFileObj::Retire(ISTable* table) {
    if (table != nullptr) retired_.push_back(table);
}

// A refused table is the object's to free, unless the object holds it
// already (one it handed out, given back) or has retired it before.
void TblFileObj::RetireRefused(ISTable* table) {
    if (table == nullptr) return;
    // Skipping tables already held keeps Free from deleting one twice.
    if (std::find(loaded_.begin(), loaded_.end(), table) != loaded_.end()) return;
    if (std::find(retired_.begin(), retired_.end(), table) != retired_.end()) return;
    Retire(table);
}

// Opens the file in that navigator mode; the navigator replaces the current
// one only once its header is read.
int TblFileObj::OpenNavigator(int navMode) {
    auto* nav = new FileNavigator();
    int r = nav->OpenFile(fileName_, navMode, 0);
    if (r == 0) r = nav->ReadFileHeader();
    // The system error is taken even on success, so it always reflects this open.
    systemError_ = nav->SystemError();
    if (r != 0) {
        delete nav;
        return r;
    }
    if (fileNav_ != nullptr) {
        fileNav_->CloseFile();
        delete fileNav_;
    }
    fileNav_ = nav;
    return 0;
}

// Mode 2 only remembers the name, and its file is opened at Close. Mode 3 opens the navigator in
// its mode 3, mode 4 in its mode 2, and every other mode in its mode 1; mode 4 reads no trailer.
int TblFileObj::Open(const char* name, int openMode) {
    mode_ = openMode;
    delete[] fileName_;
    fileName_ = name ? NewCopy(name) : nullptr;
    if (mode_ == 2) return 0;
    const int r = OpenNavigator(mode_ == 3 ? 3 : mode_ == 4 ? 2 : 1);
    if (r != 0) return r;
    if (mode_ == 4) return 0;
    return ReadTrailer();
}

// The seven trailer items, in file order, are the packed keys, table names and block ids, the
// block names, a table permutation, a block permutation and the object ids, whose count fixes the
// table count. An empty permutation stands for stored order. Everything is checked before the
// directory changes, and the Lists destructor frees whatever the navigator handed out on every
// return path.
int TblFileObj::ReadTrailer() {
    if (fileNav_ == nullptr) return FN_NOT_OPEN;
    if (mode_ != 1 && mode_ != 3) return FN_NOT_READ_MODE;
    const int n = fileNav_->NumItems();
    if (n < 7) return FN_HEADER_INCONSISTENT;

    struct Lists {
        char** t[4] = {nullptr, nullptr, nullptr, nullptr};
        unsigned c[4] = {0, 0, 0, 0};
        int* w[3] = {nullptr, nullptr, nullptr};
        unsigned wc[3] = {0, 0, 0};
        ~Lists() {
            for (int i = 0; i < 4; ++i) FreeTexts(t[i], c[i]);
            for (int i = 0; i < 3; ++i) std::free(w[i]);
        }
    } l;
    // Keys, table names and block ids stay packed; the block names are
    // handed out one by one.
    std::vector<char> texts[3];
    std::vector<uint32_t> starts[3];
    int err = 0;
    for (int i = 0; i < 3; ++i) {
        // Items n-7 to n-5 come back as one buffer each plus the start offset of every text within
        // it.
        err = fileNav_->GetStringsPacked(n - 7 + i, texts[i], starts[i]);
        if (err) return err;
        l.c[i] = static_cast<unsigned>(starts[i].size());
    }
    l.t[3] = fileNav_->GetStrings(n - 4, l.c[3], err);
    if (err) return err;
    for (int i = 0; i < 3; ++i) {
        l.w[i] = fileNav_->GetWords(n - 3 + i, l.wc[i], err);
        if (err) return err;
    }
    const unsigned count = l.wc[2];
    // Lists that disagree, or permutations that are not ones, mean damage.
    if (l.c[0] != count || l.c[1] != count || l.c[2] != count) return FN_HEADER_INCONSISTENT;
    if (l.wc[0] != 0 && (l.wc[0] != count || !IsPermutation(l.w[0], count))) return FN_HEADER_INCONSISTENT;
    if (l.wc[1] != 0 && (l.wc[1] != l.c[3] || !IsPermutation(l.w[1], l.c[3]))) return FN_HEADER_INCONSISTENT;
    // Object ids must name items that lie before the trailer.
    for (unsigned k = 0; k < count; ++k)
        if (l.w[2][k] < 0 || l.w[2][k] >= n - 7) return FN_HEADER_INCONSISTENT;

    // The first block name read, before the block permutation applies, becomes the current block.
    if (l.c[3] > 0) SetCurrentBlock(l.t[3][0]);
    EnsureTableRoom();
    numTables_ = static_cast<int>(count);
    std::vector<unsigned> order(count);
    // Inverts the stored permutation so trailer entry k goes to directory position w0[k]; e.g. w0
    // = 2,0,1 gives order = 1,2,0.
    for (unsigned k = 0; k < count; ++k) order[l.wc[0] ? static_cast<unsigned>(l.w[0][k]) : k] = k;
    // The records borrow the texts read, kept for the object's life, and go
    // into the directory together.
    char* field[3];
    for (int i = 0; i < 3; ++i) {
        trailerTexts_.push_back(std::move(texts[i]));
        field[i] = trailerTexts_.back().data();
    }
    // Records inserted now start at this position, so only they are added to the block lists
    // afterwards.
    const uint32_t firstPosition = tables_.GetData().Count();
    tables_.InsertEach(count, [&](size_t j, TableInfo& info) {
        const unsigned k = order[j];
        // Each record points into the kept buffers at its own text's start offset.
        info.BorrowTexts(field[0] + starts[0][k], field[1] + starts[1][k], field[2] + starts[2][k]);
        info.objectId = l.w[2][k];
        info.memId = -1;
        info.numItems = -1;
        info.modified = 0;
    });
    AddAllToBlockLists(firstPosition);
    numBlocks_ = static_cast<int>(l.c[3]);
    std::vector<BlockInfo> blocks(l.c[3]);
    for (unsigned k = 0; k < l.c[3]; ++k) {
        // Block k goes to position w1[k], and the BlockInfo takes over its name so the Lists
        // destructor no longer frees it.
        const unsigned at = l.wc[1] ? static_cast<unsigned>(l.w[1][k]) : k;
        blocks[at].name = std::exchange(l.t[3][k], nullptr);
    }
    blocks_.InsertAll(blocks);
    return 0;
}

// Writes the seven trailer items in the order ReadTrailer expects, with only live records and both
// permutations empty, so a reader keeps stored order. Every write runs even after a failure, and
// the first error is returned; mode 1 and a missing navigator give TBL_NOT_FOUND.
int TblFileObj::WriteTrailer() {
    if (fileNav_ == nullptr || mode_ == 1) return TBL_NOT_FOUND;
    std::vector<const char*> keys, names, ids, blockNames;
    std::vector<int> objectIds;
    const auto& data = tables_.GetData();
    for (uint32_t p = 0; p < data.Count(); ++p) {
        if (!Live(static_cast<int>(p))) continue;
        keys.push_back(data[p].key ? data[p].key : "");
        names.push_back(data[p].tableName ? data[p].tableName : "");
        ids.push_back(data[p].blockId ? data[p].blockId : "");
        objectIds.push_back(data[p].objectId);
    }
    const auto& bdata = blocks_.GetData();
    for (uint32_t b = 0; b < bdata.Count(); ++b) blockNames.push_back(bdata[b].name ? bdata[b].name : "");
    int id = -1, first = 0;
    auto note = [&](int r) {
        if (r != 0 && first == 0) first = r;
    };
    note(fileNav_->WriteStrings(keys.data(), static_cast<unsigned>(keys.size()), id));
    note(fileNav_->WriteStrings(names.data(), static_cast<unsigned>(names.size()), id));
    note(fileNav_->WriteStrings(ids.data(), static_cast<unsigned>(ids.size()), id));
    note(fileNav_->WriteStrings(blockNames.data(), static_cast<unsigned>(blockNames.size()), id));
    note(fileNav_->WriteWords(nullptr, 0, id));
    note(fileNav_->WriteWords(nullptr, 0, id));
    note(fileNav_->WriteWords(objectIds.data(), static_cast<unsigned>(objectIds.size()), id));
    return first;
}

int TblFileObj::Close(int writeFlag, int compactFlag) {
    // Mode 2 with writeFlag opens its navigator only now; without writeFlag it has none, and Close
    // just returns and clears the first error recorded.
    if (mode_ == 2 && writeFlag) {
        const int r = OpenNavigator(2);
        if (r != 0) {
            Note(r);
            const int status = firstError_;
            firstError_ = 0;
            return status;
        }
    }
    if (fileNav_ == nullptr) {
        const int status = firstError_;
        firstError_ = 0;
        return status;
    }
    // Every live record marked modified whose table is still loaded has its slot emptied and is
    // written through AddTable with keep 0, which retires the table in mode 3 and deletes it in
    // mode 4.
    if (mode_ == 3 || mode_ == 4) {
        const uint32_t n = tables_.GetData().Count();
        for (uint32_t p = 0; p < n; ++p) {
            if (!Live(static_cast<int>(p))) continue;
            TableInfo* rec = Record(static_cast<int>(p));
            if (rec->modified != 1 || rec->memId < 0 || rec->memId > top_) continue;
            ISTable* table = loaded_[static_cast<size_t>(rec->memId)];
            loaded_[static_cast<size_t>(rec->memId)] = nullptr;
            char* blockName = GetBlockNameFromId(rec->blockId);
            std::string name = rec->tableName ? rec->tableName : "";
            int r = AddTable(table, blockName, name.c_str(), 0);
            delete[] blockName;
            if (r < 0) Note(r);
            // Fetched again because AddTable can insert into the directory.
            rec = Record(static_cast<int>(p));
            if (rec != nullptr) rec->modified = 0;
        }
        Note(WriteTrailer());
    } else if (mode_ == 2) {
        // Mode 2 writes every loaded table now, taking its first item from WriteObject and its
        // item count from the navigator's count before and after.
        const uint32_t n = tables_.GetData().Count();
        for (uint32_t p = 0; p < n; ++p) {
            if (!Live(static_cast<int>(p))) continue;
            TableInfo* rec = Record(static_cast<int>(p));
            if (rec->memId < 0 || rec->memId > top_ || loaded_[static_cast<size_t>(rec->memId)] == nullptr) continue;
            const int before = fileNav_->NumItems();
            int r = loaded_[static_cast<size_t>(rec->memId)]->WriteObject(fileNav_);
            if (r < 0) {
                Note(TBL_TABLE_WRITE);
                continue;
            }
            rec->objectId = r;
            rec->numItems = fileNav_->NumItems() - before;
        }
        Note(WriteTrailer());
    }
    Note(fileNav_->CloseFile());
    // The system error is taken only when something failed.
    if (firstError_ != 0) systemError_ = fileNav_->SystemError();
    mode_ = -1;
    delete fileNav_;
    fileNav_ = nullptr;
    int status = firstError_;
    firstError_ = 0;
    // Compaction runs once the file is closed, and its result is reported only when nothing failed
    // before.
    if (compactFlag) {
        int r = Compact(fileName_);
        if (status == 0) status = r;
    }
    return status;
}

// Deletes loaded and retired tables, so pointers from GetTable or passed to WriteTable stop being
// valid here.
void TblFileObj::Free() {
    delete fileNav_;
    fileNav_ = nullptr;
    delete[] fileName_;
    fileName_ = nullptr;
    delete[] currentBlock_;
    currentBlock_ = nullptr;
    for (ISTable* t : loaded_) delete t;
    loaded_.clear();
    for (ISTable* t : retired_) delete t;
    retired_.clear();
    Init();
}

// ------------------------------------------------------------------ blocks_

void TblFileObj::AddBlock(const char* name) {
    // A null name is stored as the empty name, and a name already present is not added again, so
    // numBlocks_ counts distinct names.
    const char* n = name ? name : "";
    if (IsBlockPresent(n)) return;
    blocks_.Insert(BlockInfo(n));
    ++numBlocks_;
}

int TblFileObj::IsBlockPresent(const char* name) {
    if (name == nullptr || blocks_.GetRoot() == -1) return 0;
    return blocks_.Search(BlockInfo(name)) >= 0 ? 1 : 0;
}

// A block's index is the position Search finds for its name in blocks_; -1 when absent or the tree
// is empty.
int TblFileObj::GetBlockIndex(const char* name) {
    if (name == nullptr || blocks_.GetRoot() == -1) return -1;
    return blocks_.Search(BlockInfo(name));
}

char* TblFileObj::GetBlockIndexString(const char* name) {
    if (Empty(name)) return nullptr;
    const int index = GetBlockIndex(name);
    if (index < 0) return nullptr;
    // 12 bytes hold any int in decimal with sign and terminator; the caller frees the text with
    // delete[].
    char* text = new char[12];
    std::snprintf(text, 12, "%d", index);
    return text;
}

// Returns a new[] copy of the block's name, or null for an index out of range.
char* TblFileObj::GetBlockName(int index) const {
    if (index < 0 || index >= numBlocks_ || static_cast<uint32_t>(index) >= blocks_.GetData().Count()) return nullptr;
    return NewCopy(blocks_.GetData()[static_cast<uint32_t>(index)].name);
}

// Parses blockId as decimal and maps it back to the block's name; null when empty or negative.
char* TblFileObj::GetBlockNameFromId(const char* blockId) const {
    if (Empty(blockId)) return nullptr;
    char* end = nullptr;
    const long index = std::strtol(blockId, &end, 10);
    if (index < 0 || index > 0x7fffffffL) return nullptr;
    return GetBlockName(static_cast<int>(index));
}

char** TblFileObj::GetBlockNames(int& count) const {
    std::vector<const char*> names;
    const auto& data = blocks_.GetData();
    for (uint32_t b = 0; b < data.Count() && static_cast<int>(b) < numBlocks_; ++b) names.push_back(data[b].name);
    return NewList(names, count);
}

// Returns 1 once the name is replaced, and -1 for a bad index or when the search does not land on
// that index.
int TblFileObj::RenameBlock(const char* newName, int index) {
    if (index < 0 || index >= numBlocks_) return -1;
    const BlockInfo old = blocks_.GetData()[static_cast<uint32_t>(index)];
    // Equal names cannot occur among blocks_, so the search lands on index.
    if (blocks_.Search(old) != index) return -1;
    blocks_.UpdateNode(BlockInfo(newName ? newName : ""));
    return 1;
}

void TblFileObj::SetCurrentBlock(const char* name) {
    if (name == nullptr) return;
    char* copy = NewCopy(name);
    delete[] currentBlock_;
    currentBlock_ = copy;
}

// --------------------------------------------------------- table directory

char* TblFileObj::MakeTableKey(const char* block, const char* tableName, int useIndex) {
    // Builds underscore, block, underscore, table name, where useIndex 1 puts the block's index in
    // place of a known block's name. E.g. block cell at index 2 with table atoms gives _2_atoms,
    // and no block gives __atoms. An empty table name gives null; the caller frees the key with
    // delete[].
    if (Empty(tableName)) return nullptr;
    std::string key = "_";
    if (!Empty(block)) {
        char* index = useIndex == 1 ? GetBlockIndexString(block) : nullptr;
        key += index ? index : block;
        delete[] index;
    }
    key += "_";
    key += tableName;
    return NewCopy(key.c_str());
}

int TblFileObj::FindTable(const char* key) {
    // TBL_FIND_NULL_KEY for null, -1 for an empty directory, otherwise the position Search
    // returns.
    if (key == nullptr) return TBL_FIND_NULL_KEY;
    if (tables_.GetRoot() == -1) return -1;
    return tables_.Search(TableInfo(key));
}

int TblFileObj::FindTableByName(const char* block, const char* tableName) {
    char* key = MakeTableKey(block, tableName, 1);
    if (key == nullptr) return -1;
    const int r = FindTable(key);
    delete[] key;
    return r;
}

int TblFileObj::IsTablePresent(const char* block, const char* tableName) {
    return FindTableByName(block, tableName) >= 0 ? 1 : 0;
}

// Copies of one field of every live directory record.
char** TblFileObj::ListLive(char* TableInfo::*field, int& count) const {
    // Null fields become empty texts in the copies.
    std::vector<const char*> out;
    const auto& data = tables_.GetData();
    for (uint32_t p = 0; p < data.Count(); ++p) {
        if (Live(static_cast<int>(p))) out.push_back(data[p].*field);
    }
    return NewList(out, count);
}

namespace {

// The block index a record's blockId names, -1 for none.
long BlockOfRecord(const TableInfo& record) {
    // Only a blockId that is wholly a non-negative decimal counts, so anything else, the empty
    // text included, gives -1.
    if (Empty(record.blockId)) return -1;
    char* end = nullptr;
    const long index = std::strtol(record.blockId, &end, 10);
    return (end != nullptr && *end == '\0' && index >= 0 && index < 0x7fffffffL) ? index : -1;
}

}  // namespace

// blockTables_ holds, per block index, the directory positions of that block's records, and grows
// to fit a new index.
void TblFileObj::AddToBlockList(uint32_t position) {
    const long block = BlockOfRecord(tables_.GetData()[position]);
    if (block < 0) return;
    if (static_cast<size_t>(block) >= blockTables_.size()) blockTables_.resize(static_cast<size_t>(block) + 1);
    blockTables_[static_cast<size_t>(block)].push_back(position);
}

// Counts the additions per block first so each list is reserved once before the appends.
void TblFileObj::AddAllToBlockLists(uint32_t first) {
    const auto& data = tables_.GetData();
    std::vector<uint32_t> adding;
    for (uint32_t p = first; p < data.Count(); ++p) {
        const long block = BlockOfRecord(data[p]);
        if (block < 0) continue;
        if (static_cast<size_t>(block) >= adding.size()) adding.resize(static_cast<size_t>(block) + 1, 0);
        ++adding[static_cast<size_t>(block)];
    }
    if (blockTables_.size() < adding.size()) blockTables_.resize(adding.size());
    for (size_t b = 0; b < adding.size(); ++b)
        if (adding[b] != 0) blockTables_[b].reserve(blockTables_[b].size() + adding[b]);
    for (uint32_t p = first; p < data.Count(); ++p) AddToBlockList(p);
}

// Removes the first entry equal to the position; the positions of other records are left as they
// are.
void TblFileObj::RemoveFromBlockList(uint32_t position) {
    const long block = BlockOfRecord(tables_.GetData()[position]);
    if (block < 0 || static_cast<size_t>(block) >= blockTables_.size()) return;
    auto& list = blockTables_[static_cast<size_t>(block)];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == position) {
            list.erase(it);
            return;
        }
    }
}

char** TblFileObj::GetTableKeys(int& count) const { return ListLive(&TableInfo::key, count); }

char** TblFileObj::GetAllTableNames(int& count) const { return ListLive(&TableInfo::tableName, count); }

char** TblFileObj::GetBlockIds(int& count) const { return ListLive(&TableInfo::blockId, count); }

// Lists the live tables of a named block through blockTables_; an empty or unknown block gives
// null with count 0.
char** TblFileObj::GetTableNames(const char* block, int& count) {
    count = 0;
    if (Empty(block)) return nullptr;
    const int index = GetBlockIndex(block);
    if (index < 0) return nullptr;
    std::vector<const char*> out;
    if (static_cast<size_t>(index) < blockTables_.size()) {
        const auto& data = tables_.GetData();
        for (uint32_t p : blockTables_[static_cast<size_t>(index)])
            if (Live(static_cast<int>(p))) out.push_back(data[p].tableName);
    }
    return NewList(out, count);
}

// ------------------------------------------------------------------ tables

void TblFileObj::EnsureTableRoom() {
    // Grows by kTableSlotStep once top_ reaches the last slot; e.g. a new object (top_ -1, no
    // slots) gets 250 on the first call.
    if (top_ >= numTablesAllocated_ - 1) {
        numTablesAllocated_ += kTableSlotStep;
        loaded_.resize(static_cast<size_t>(numTablesAllocated_), nullptr);
    }
}

void TblFileObj::ReleaseSpareRoom() {
    for (ISTable* table : loaded_) {
        if (table != nullptr) table->ReleaseSpareRoom();
    }
}

// Puts the table in the record's slot, retiring a different table that held it; a record without a
// valid slot gets a new one.
void TblFileObj::KeepLoaded(int position, ISTable* table) {
    const int memId = Record(position)->memId;
    if (memId >= 0 && memId <= top_) {
        ISTable*& slot = loaded_[static_cast<size_t>(memId)];
        if (slot != table) Retire(slot);
        slot = table;
    } else {
        Record(position)->memId = NewSlot(table);
    }
}

// Slots are handed out in order after top_; DeleteTableByKey closes gaps by shifting.
int TblFileObj::NewSlot(ISTable* table) {
    EnsureTableRoom();
    ++top_;
    loaded_[static_cast<size_t>(top_)] = table;
    return top_;
}

ISTable* TblFileObj::GetTable(const char* block, const char* tableName, int* status) {
    char* key = MakeTableKey(block, tableName, 1);
    ISTable* t = GetTableByKey(key, status);
    delete[] key;
    return t;
}

// Returns the loaded table, which the object owns, reading it from the file on first use in modes
// 1 and 3 and keeping it in a new slot. status becomes 0, TBL_TABLE_READ or TBL_NOT_FOUND.
ISTable* TblFileObj::GetTableByKey(const char* key, int* status) {
    if (status) *status = TBL_NOT_FOUND;
    if (Empty(key)) return nullptr;
    const int pos = FindTable(key);
    if (pos < 0) return nullptr;
    TableInfo* rec = Record(pos);
    if (rec->memId >= 0 && rec->memId <= top_ && loaded_[static_cast<size_t>(rec->memId)] != nullptr) {
        if (status) *status = 0;
        return loaded_[static_cast<size_t>(rec->memId)];
    }
    if (fileNav_ == nullptr || (mode_ != 1 && mode_ != 3)) return nullptr;
    auto* table = new ISTable();
    int items = -1;
    if (table->ReadObject(rec->objectId, fileNav_, &items) != 0) {
        delete table;
        if (status) *status = TBL_TABLE_READ;
        return nullptr;
    }
    const int slot = NewSlot(table);
    rec = Record(pos);
    rec->memId = slot;
    rec->numItems = items;
    if (status) *status = 0;
    return table;
}

ISTable* TblFileObj::GetTableCopy(const char* block, const char* tableName) {
    char* key = MakeTableKey(block, tableName, 1);
    ISTable* t = GetTableCopyByKey(key);
    delete[] key;
    return t;
}

// Always returns a new table the caller owns: a copy of the loaded one, or a fresh read that is
// not kept.
ISTable* TblFileObj::GetTableCopyByKey(const char* key) {
    if (Empty(key)) return nullptr;
    const int pos = FindTable(key);
    if (pos < 0) return nullptr;
    const TableInfo* rec = Record(pos);
    if (rec->memId >= 0 && rec->memId <= top_ && loaded_[static_cast<size_t>(rec->memId)] != nullptr) {
        auto* copy = new ISTable();
        copy->Copy(*loaded_[static_cast<size_t>(rec->memId)]);
        return copy;
    }
    if (fileNav_ == nullptr || (mode_ != 1 && mode_ != 3)) return nullptr;
    auto* table = new ISTable();
    if (table->ReadObject(rec->objectId, fileNav_) != 0) {
        delete table;
        return nullptr;
    }
    return table;
}

// The object takes charge of any non-null table, deleting or retiring it when refused. In mode 3 a
// table already in the directory is only marked modified and kept in memory for Close to write,
// returning 1; every other case goes through AddTable with keep 1.
int TblFileObj::WriteTable(ISTable* table, const char* block, const char* tableName) {
    if (table == nullptr) return TBL_NOT_FOUND;
    if (Empty(tableName)) {
        RetireRefused(table);
        return TBL_NOT_FOUND;
    }
    if (mode_ == 3) {
        // Keys use the block's index, and an unknown block is left out, giving a __name key.
        char* index = GetBlockIndexString(block);
        char* key = MakeTableKey(index, tableName, 0);
        delete[] index;
        const int pos = FindTable(key);
        delete[] key;
        if (pos >= 0) {
            Record(pos)->modified = 1;
            KeepLoaded(pos, table);
            return 1;
        }
    }
    if (mode_ != 2 && mode_ != 3 && mode_ != 4) {
        RetireRefused(table);
        return TBL_WRITE_REFUSED;
    }
    return AddTable(table, block, tableName, 1);
}

// Without a block the table is filed under a new UNNAMEDn block, n being the old block count, yet
// its key and blockId carry no block. Modes 3 and 4 write the table at once, while mode 2 leaves
// objectId 0 for Close to fill. Returns objectId or an error status.
int TblFileObj::AddTable(ISTable* table, const char* block, const char* tableName, int keep) {
    if (table == nullptr) return TBL_NOT_FOUND;
    if (mode_ != 2 && mode_ != 3 && mode_ != 4) {
        RetireRefused(table);
        return TBL_WRITE_REFUSED;
    }
    char* index = nullptr;
    if (!Empty(block)) {
        AddBlock(block);
        index = GetBlockIndexString(block);
    } else {
        const std::string unnamed = "UNNAMED" + std::to_string(numBlocks_);
        AddBlock(unnamed.c_str());
    }
    char* key = MakeTableKey(index, tableName, 0);
    if (key == nullptr) {
        delete[] index;
        RetireRefused(table);
        return TBL_NOT_FOUND;
    }
    const int pos = FindTable(key);
    int objectId = 0, items = -1;
    if (mode_ == 3 || mode_ == 4) {
        const int before = fileNav_ ? fileNav_->NumItems() : 0;
        const int r = table->WriteObject(fileNav_);
        if (r < 0) {
            delete[] index;
            delete[] key;
            RetireRefused(table);
            Note(TBL_TABLE_WRITE);
            return TBL_TABLE_WRITE;
        }
        objectId = r;
        items = fileNav_->NumItems() - before;
    }
    // With keep set the table stays loaded, except in mode 4, where it is deleted instead.
    const bool kept = keep && mode_ != 4;
    if (pos < 0) {
        TableInfo info;
        info.SetKey(key);
        info.SetBlockId(index ? index : "");
        info.SetTableName(tableName ? tableName : "");
        info.objectId = objectId;
        info.numItems = items;
        info.modified = 0;
        info.memId = kept ? NewSlot(table) : -1;
        // A create-mode file never hands its tables out again.
        if (!kept && mode_ == 4) delete table;
        else if (!kept) Retire(table);
        ++numTables_;
        tables_.Insert(info);
        AddToBlockList(tables_.GetData().Count() - 1);
    } else {
        TableInfo* rec = Record(pos);
        rec->objectId = objectId;
        rec->numItems = items;
        if (kept) {
            KeepLoaded(pos, table);
        } else {
            // Not kept: the record's slot is emptied, retiring any other table in it, and memId
            // cleared.
            if (rec->memId >= 0 && rec->memId <= top_) {
                ISTable*& slot = loaded_[static_cast<size_t>(rec->memId)];
                if (slot != table) Retire(slot);
                slot = nullptr;
            }
            Record(pos)->memId = -1;
            if (mode_ == 4) delete table;
            else Retire(table);
        }
    }
    delete[] index;
    delete[] key;
    return objectId;
}

int TblFileObj::DeleteTable(const char* block, const char* tableName) {
    char* key = MakeTableKey(block, tableName, 1);
    if (key == nullptr) return TBL_NO_KEY;
    const int r = DeleteTableByKey(key);
    delete[] key;
    return r;
}

// The table's slot is removed by shifting later slots down, so each live record with a higher
// memId is decremented to match; the table itself is retired, not deleted. In mode 3 its stored
// items are deleted from the file too.
int TblFileObj::DeleteTableByKey(const char* key) {
    if (Empty(key)) return TBL_NOT_FOUND;
    const int pos = FindTable(key);
    if (pos < 0) return TBL_NOT_FOUND;
    TableInfo* rec = Record(pos);
    const int slot = rec->memId;
    if (slot >= 0 && slot <= top_) {
        Retire(loaded_[static_cast<size_t>(slot)]);
        loaded_.erase(loaded_.begin() + slot);
        loaded_.push_back(nullptr);
        --top_;
        auto& data = tables_.GetData();
        for (uint32_t p = 0; p < data.Count(); ++p)
            if (Live(static_cast<int>(p)) && data[p].memId > slot) --data[p].memId;
        rec = Record(pos);
        rec->memId = -1;
    }
    if (mode_ == 3 && fileNav_ != nullptr && rec->numItems > 0) {
        for (int i = 0; i < rec->numItems; ++i) fileNav_->DeleteItem(rec->objectId + i);
    }
    --numTables_;
    RemoveFromBlockList(static_cast<uint32_t>(pos));
    // The search above left the cursor on this record.
    if (tables_.Search(TableInfo(key)) == pos) tables_.DeleteCurrent();
    return 0;
}

// ----------------------------------------------------------- maintenance

int TblFileObj::Compact(const char* name) {
    // Rewrites the live tables into a temporary file beside the original, then renames it over the
    // original. A separate mode 1 object reads the file while this object's directory chooses the
    // tables. On any failure the temporary file is removed and the original kept.
    if (Empty(name)) return TBL_NOT_FOUND;
    std::string tmpl = std::string(name) + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return TBL_NOT_FOUND;
    ::close(fd);
    const std::string tmpName = tmpl;
    int result = 0;
    {
        TblFileObj source(name, 1);
        if (source.OpenStatus() != 0) {
            ::unlink(tmpName.c_str());
            return TBL_COMPACT_SOURCE;
        }
        // In mode 2 the target keeps every copy WriteTable hands it and writes them all at Close.
        TblFileObj target(tmpName.c_str(), 2);
        // Same blocks in the same order keep the keys as they were.
        const auto& bdata = blocks_.GetData();
        for (uint32_t b = 0; b < bdata.Count(); ++b) target.AddBlock(bdata[b].name);
        const auto& data = tables_.GetData();
        // Stops at the first table that cannot be read.
        for (uint32_t p = 0; p < data.Count() && result == 0; ++p) {
            if (!Live(static_cast<int>(p))) continue;
            char* blockName = GetBlockNameFromId(data[p].blockId);
            ISTable* copy = source.GetTableCopy(blockName, data[p].tableName);
            if (copy == nullptr) {
                result = TBL_TABLE_READ;
            } else {
                target.WriteTable(copy, blockName, data[p].tableName);
            }
            delete[] blockName;
        }
        if (result == 0) result = target.Close(1, 0);
    }
    if (result != 0) {
        ::unlink(tmpName.c_str());
        return result;
    }
    if (std::rename(tmpName.c_str(), name) != 0) {
        ::unlink(tmpName.c_str());
        return -1;
    }
    return 0;
}

// Dumps the directory to standard output: counts, every block, then each live table's fields.
void TblFileObj::PrintHeaderInfo() {
    const std::string plus84(84, '+'), plus71(71, '+');
    const char* banner = "TblFileObj::PrintHeaderInfo*TblFileObj::PrintHeaderInfo*TblFileObj::PrintHeaderInfo";
    std::printf("%s\n%s\n", plus84.c_str(), banner);
    std::printf("File name: %s\n", fileName_ ? fileName_ : "");
    std::printf("File mode: %d\n", mode_);
    std::printf("Current Data Block: %s\n", currentBlock_ ? currentBlock_ : "");
    std::printf("numBlocks = %d\n", numBlocks_);
    std::printf("numTables = %d\n", numTables_);
    std::printf("numTablesAllocated  = %d\n", numTablesAllocated_);
    const auto& bdata = blocks_.GetData();
    for (uint32_t b = 0; b < bdata.Count(); ++b)
        std::printf("%s\nBlock [%u] %s\n", plus71.c_str(), b, bdata[b].name ? bdata[b].name : "");
    const auto& data = tables_.GetData();
    for (uint32_t p = 0; p < data.Count(); ++p) {
        if (!Live(static_cast<int>(p))) continue;
        const TableInfo& t = data[p];
        std::printf("%s\nTable [%u] %s\n", plus71.c_str(), p, t.key ? t.key : "");
        std::printf("block = %s\n", t.blockId ? t.blockId : "");
        std::printf("name = %s\n", t.tableName ? t.tableName : "");
        std::printf("objectId = %d\nmemId = %d\nnumItems = %d\n", t.objectId, t.memId, t.numItems);
    }
    std::printf("%s\n", banner);
    for (int i = 0; i < 21; ++i) std::printf("%seod", i ? "+" : "");
    std::printf("\n");
}
