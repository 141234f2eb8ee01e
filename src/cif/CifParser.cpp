/*
 * Builds tables from grammar hooks. Single items of one category gather into one row of that
 * category's table. A loop header maps each kept name to a table column through columnMap_, and
 * loop values are buffered in column-major chunks that are appended column by column. OpenTable
 * decides whether a statement keeps filling the current table, continues one the target already
 * holds, or starts a new one. HandOver flushes the table and passes it to the target at a new
 * category, at a block heading, or at destruction. Hooks arrive in grammar order: an item name and
 * its value before AddItemValue, and BeginLoop before AddLoopItem and AddLoopValue.
 */
#include "cif/CifParser.h"

#include <strings.h>

#include <algorithm>

#include "cif/CifNames.h"
#include "table/CifFileObjBase.h"
#include "table/ISTable.h"

CifParser* cif_current_parser = nullptr;

namespace {

// Columns of CIF categories are plain text columns.
constexpr unsigned char kTextColumn = 16;

// With exclude 0, only a listed name is accepted; with 1, only an unlisted one. Names compare
// without regard to case. Any other flag value accepts both listed and unlisted names.
int accept(const ReVarCifArray<CifString>& names, int exclude, const char* name) {
    if (names.Count() == 0) return 1;
    int match = 0;
    for (uint32_t i = 0; i < names.Count(); ++i) {
        if (strcasecmp(names[i].Text(), name) == 0) {
            match = 1;
            break;
        }
    }
    return ((match == 1 && exclude != 1) || (match == 0 && exclude != 0)) ? 1 : 0;
}

}  // namespace

ParseFilter::ParseFilter(const ReVarCifArray<CifString>& blockNames,
                         const ReVarCifArray<CifString>& categoryNames, int excludeBlocksFlag,
                         int excludeCategoriesFlag)
    : blocks(blockNames),
      categories(categoryNames),
      excludeBlocks(excludeBlocksFlag),
      excludeCategories(excludeCategoriesFlag) {}

ParseFilter::ParseFilter(const ParseFilter& other)
    : blocks(other.blocks),
      categories(other.categories),
      excludeBlocks(other.excludeBlocks),
      excludeCategories(other.excludeCategories) {}

ParseFilter& ParseFilter::operator=(const ParseFilter& other) {
    if (this != &other) {
        blocks = other.blocks;
        categories = other.categories;
        excludeBlocks = other.excludeBlocks;
        excludeCategories = other.excludeCategories;
    }
    return *this;
}

int ParseFilter::AcceptCategory(const char* name) const {
    return accept(categories, excludeCategories, name);
}

int ParseFilter::AcceptBlock(const char* name) const { return accept(blocks, excludeBlocks, name); }

// Init resets target_ to null, so target_ must be assigned after Init. keepAll_ is fixed from the
// filter's lists in the initializer list.
CifParser::CifParser(FILE* input, CifFileObjBase* target, int* verbose, const ParseFilter& filter)
    : input_(input),
      dotValue_("."),
      unknownValue_("?"),
      filter_(filter),
      keepAll_(filter.blocks.Count() == 0 && filter.categories.Count() == 0) {
    Init();
    target_ = target;
    OpenLog(kCifParserLog, verbose);
    cif_current_parser = this;
}

// FlushTable hands any pending table to the target, which is how RunParse receives the last table.
// The global pointer is cleared only if it still refers to this parser.
CifParser::~CifParser() {
    FlushTable();
    if (cif_current_parser == this) cif_current_parser = nullptr;
}

// columnMap_ starts with 100 slots and grows in RegisterLoopName. "UNNAMED-0" names the block that
// holds data given before any data_ heading.
void CifParser::Init() {
    inLoop_ = false;
    nameCount_ = valuePosition_ = loopColumns_ = blockCount_ = loopRows_ = itemColumns_ = 0;
    columnMap_.assign(100, -1);
    target_ = nullptr;
    pending_.reset();
    continued_ = nullptr;
    pendingName_.clear();
    errors_ = warnings_ = 0;
    itemName_.clear();
    category_.clear();
    block_ = "UNNAMED-0";
    messages_.clear();
}

int CifParser::Parse() {
    if (target_ == nullptr) return -1;
    return RunGrammar(input_);
}

void CifParser::Warn(const std::string& logLine, const std::string& messageLine) {
    WriteLog(logLine);
    messages_ += messageLine;
    messages_ += '\n';
    ++warnings_;
}

// Unlike Warn, the same line goes to both the log and the messages, and it is counted as an error.
void CifParser::Error(const char* message) {
    const std::string line = std::string("ERROR - ") + message + " at line " + LineText();
    WriteLog(line);
    messages_ += line;
    messages_ += '\n';
    ++errors_;
}

// A statement is kept only if both its category and the current block pass the filter; keepAll_
// skips both lookups.
bool CifParser::Accepted(const std::string& category) const {
    if (keepAll_) return true;
    return filter_.AcceptCategory(category.c_str()) && filter_.AcceptBlock(block_.c_str());
}

void CifParser::PadColumn(int column, int count) {
    if (count <= 0) return;
    std::vector<CifString> unknown(static_cast<size_t>(count), unknownValue_);
    Table()->AddColumnValues(CifArray<CifString>(unknown.data(), static_cast<uint32_t>(count)), column);
}

// The first value of a loop fixes its width, and with it the chunk's rows.
void CifParser::StartChunk() {
    // For example, 4 kept columns give 65536/4 = 16384 rows, clamped to 1024; 100 columns give 655
    // rows; an extremely wide loop is clamped up to 1 row. max(…,1) avoids dividing by zero when
    // the loop keeps no columns.
    chunkColumns_ = static_cast<int>(loopTableColumns_.size());
    chunkCapacity_ = std::clamp(kChunkCells / std::max(chunkColumns_, 1), 1, kChunkRows);
    chunk_.assign(static_cast<size_t>(chunkColumns_) * static_cast<size_t>(chunkCapacity_), CifString());
}

// Each kept column's filled cells are appended to its table column and then reset, so the next
// chunk starts from empty cells. Padding the untaken columns with the same number of "?" keeps
// every column at the same row count. With chunkRows_ at 0, nothing is written and the counters do
// not move.
void CifParser::FlushChunk() {
    ISTable* table = Table();
    if (chunkRows_ > 0 && table != nullptr) {
        for (int k = 0; k < chunkColumns_; ++k) {
            CifString* cells = chunk_.data() + static_cast<size_t>(k) * static_cast<size_t>(chunkCapacity_);
            table->AddColumnValues(CifArray<CifString>(cells, static_cast<uint32_t>(chunkRows_)),
                                   loopTableColumns_[static_cast<size_t>(k)]);
            for (int r = 0; r < chunkRows_; ++r) cells[r] = CifString();
        }
        // Columns of an earlier statement of the category that this loop
        // does not give.
        for (int c = 0; c < table->NumColumns(); ++c)
            if (!taken_[static_cast<size_t>(c)]) PadColumn(c, chunkRows_);
    }
    chunkFirstRow_ += chunkRows_;
    chunkRows_ = 0;
}

// row counts loop rows from 0, and subtracting chunkFirstRow_ gives its place in the current
// chunk. A column past the width fixed by StartChunk is dropped.
void CifParser::StoreLoopValue(int column, int row) {
    if (column >= chunkColumns_) return;
    chunk_[static_cast<size_t>(column) * static_cast<size_t>(chunkCapacity_) +
           static_cast<size_t>(row - chunkFirstRow_)] = CurrentValue();
}

// Buffered loop rows are flushed first, so they reach the table before it leaves. A new table's
// ownership is released to the target, while a continued one is passed again without any change of
// ownership. Afterwards Table() returns null.
void CifParser::HandOver() {
    FlushChunk();
    loopOwnsTable_ = false;
    if (target_ != nullptr) {
        // The target owns the table from here on; a continued one is handed
        // over again so that an update-mode target writes it anew.
        if (pending_) {
            target_->WriteTable(pending_.release(), block_.c_str(), pendingName_.c_str());
        } else if (continued_ != nullptr) {
            target_->WriteTable(continued_, block_.c_str(), pendingName_.c_str());
        }
    }
    pending_.reset();
    continued_ = nullptr;
    pendingName_.clear();
}

void CifParser::FlushTable() {
    // A table pending at a heading or at the end always goes to its block,
    // also when a broken "loop_" left no name registered.
    HandOver();
}

// For example, a loop of a category right after single items of that same category finds the table
// still pending: it warns and keeps filling. A category already stored in this block warns, hands
// over the current table and continues the stored one. When the target does not give the stored
// table back, it returns false and the statement is dropped.
bool CifParser::OpenTable(const std::string& category) {
    category_ = category;
    const bool filling = Table() != nullptr && pendingName_ == category;
    const bool stored = !filling && target_->IsTablePresent(block_.c_str(), category.c_str());
    if (filling || stored) Warn("Warning - Duplicate category name " + category + " at line " + LineText());
    if (filling) return true;
    HandOver();
    if (stored) {
        // Only a target that takes tables can be given this one back.
        const int mode = target_->GetMode();
        ISTable* held = (mode == 2 || mode == 3) ? target_->GetTable(block_.c_str(), category.c_str()) : nullptr;
        if (held == nullptr) return false;
        held->PadColumns();
        continued_ = held;
    } else {
        pending_ = std::make_unique<ISTable>(category.c_str());
    }
    pendingName_ = category;
    return true;
}

// A shared "." or "?" chosen by SetInapplicable or SetUnknown takes precedence. An empty plain
// value becomes "?". Otherwise the cell is built from the scanner text and its length.
CifString CifParser::CurrentValue() const {
    if (valueString_ != nullptr) return *valueString_;
    if (valueLength_ == 0) return unknownValue_;
    return CifString(valueText_, static_cast<uint32_t>(valueLength_), 1);
}

void CifParser::SetItemName(const char* text, int length) { itemName_.assign(text, length); }

// Clearing valueString_ stops a "." or "?" from an earlier statement from carrying over to this
// one.
void CifParser::SetValue(const char* text, int length) {
    valueText_ = text;
    valueLength_ = length;
    valueString_ = nullptr;
}

void CifParser::SetTextValue(const char* text, int length) { SetValue(text, length); }

void CifParser::SetInapplicable() { valueString_ = &dotValue_; }

void CifParser::SetUnknown() { valueString_ = &unknownValue_; }

void CifParser::AddItemValue() {
    nameCount_ = 1;
    valuePosition_ = 0;
    std::string category;
    get_category_name(category, itemName_);
    if (!Accepted(category)) {
        // Remembered so that the values of a filtered loop are passed over.
        category_ = category;
        return;
    }
    // Single items of one category in a row make one row of its table.
    const bool sameGroup = !inLoop_ && category == category_ && Table() != nullptr && pendingName_ == category;
    if (!sameGroup) {
        // Loop rows still buffered are appended before the single items, so the table keeps the
        // input's row order.
        if (inLoop_) FlushChunk();
        inLoop_ = false;
        if (!OpenTable(category)) return;
        // The group fills the row just past the current end. taken_ is cleared so that each group
        // detects its own duplicate items.
        groupRow_ = Table()->NumRows();
        taken_.assign(static_cast<size_t>(Table()->NumColumns()), 0);
        itemColumns_ = 0;
    }
    inLoop_ = false;

    std::string item;
    // A name with no valid item part is reported and skipped, but the table stays open for the
    // items that follow.
    if (!get_item_name(item, itemName_)) {
        Warn("Warning - Syntax error line at " + LineText() + " item " + itemName_,
             "Warning - Syntax error at line " + LineText() + " item " + itemName_);
        return;
    }
    ISTable* table = Table();
    if (table == nullptr) return;
    int column = table->GetColumnIndex(item.c_str());
    // A repeated item within one group is reported, and the first value is kept.
    if (column >= 0 && taken_[static_cast<size_t>(column)]) {
        Warn("Warning - Duplicate item name " + itemName_ + " at line " + LineText());
        return;
    }
    // The group's row, unknown in every column until its items arrive.
    if (table->NumRows() == groupRow_)
        for (int c = 0; c < table->NumColumns(); ++c) PadColumn(c, 1);
    // For example, with 2 rows and 1 column, a new item x on the group's first item pads column 0
    // to 3 rows. Column x then gets 2 "?" and the value lands in row 2.
    if (column < 0) {
        column = table->AddColumn(item.c_str(), kTextColumn);
        taken_.push_back(0);
        PadColumn(column, groupRow_);
        table->AddColumnValue(CurrentValue(), column);
    } else {
        // Every column already holds the group's row, filled with "?" above, so the cell is
        // overwritten in place.
        table->UpdateCell(CurrentValue(), column, groupRow_);
    }
    taken_[static_cast<size_t>(column)] = 1;
    ++itemColumns_;
}

void CifParser::ResetLoop() {
    nameCount_ = 0;
    valuePosition_ = 0;
    loopColumns_ = 0;
}

void CifParser::BeginLoop() {
    inLoop_ = true;
    // Rows gathered so far belong to the previous loop.
    FlushChunk();
    loopOwnsTable_ = false;
    std::string category;
    get_category_name(category, itemName_);
    if (!Accepted(category)) {
        category_ = category;
        return;
    }
    // When no table is given, loopOwnsTable_ stays false, so the later names and values of this
    // loop are passed over.
    if (!OpenTable(category)) return;
    loopRows_ = 0;
    loopOwnsTable_ = true;
    loopTableColumns_.clear();
    // chunkCapacity_ at 0 makes the first value call StartChunk, after every name of the header
    // has been registered.
    taken_.assign(static_cast<size_t>(Table()->NumColumns()), 0);
    chunkFirstRow_ = 0;
    chunkRows_ = 0;
    chunkColumns_ = 0;
    chunkCapacity_ = 0;
    RegisterLoopName();
}

void CifParser::AddLoopItem() {
    std::string category;
    get_category_name(category, itemName_);
    // Names of a filtered category are not registered, so they take no header position.
    if (!Accepted(category)) return;
    RegisterLoopName();
}

// For example, the header "_atom.id _atom.x _atom.id" maps to positions 1, 2 and -1, the last
// being a duplicate. A name of another category inside the loop gets -1 and a syntax warning.
// Positions count from 1, so loop column 1 marks the start of a row. When the map is full, it
// grows by nameCount_ slots, so 100 slots become 200.
void CifParser::RegisterLoopName() {
    if (static_cast<size_t>(nameCount_) >= columnMap_.size())
        columnMap_.resize(columnMap_.size() + static_cast<size_t>(nameCount_), -1);

    std::string category;
    std::string item;
    get_category_name(category, itemName_);
    const bool hasItem = get_item_name(item, itemName_) != 0;
    int position = -1;
    if (category == category_ && hasItem) {
        ISTable* table = Table();
        if (!loopOwnsTable_ || table == nullptr) {
            // A loop whose first name was dropped keeps nothing.
        } else {
            int column = table->GetColumnIndex(item.c_str());
            if (column >= 0 && taken_[static_cast<size_t>(column)]) {
                Warn("Warning - Duplicate item name " + itemName_ + " at line " + LineText());
            } else {
                if (column < 0) {
                    // Unknown in the rows of earlier statements of the category.
                    column = table->AddColumn(item.c_str(), kTextColumn);
                    taken_.push_back(0);
                    // The new column is padded with "?" for every row the table already holds,
                    // which come before this loop's rows.
                    PadColumn(column, table->NumRows());
                }
                taken_[static_cast<size_t>(column)] = 1;
                loopTableColumns_.push_back(column);
                position = static_cast<int>(loopTableColumns_.size());
                ++loopColumns_;
            }
        }
    } else {
        Warn("Warning - Syntax error at line " + LineText() + " at item " + itemName_,
             "Warning - Syntax error at line " + LineText() + " item " + itemName_);
    }
    columnMap_[static_cast<size_t>(nameCount_)] = position;
    ++nameCount_;
}

// valuePosition_ cycles through the header positions, and positions mapped to -1 are skipped but
// still advance it. Loop column 1 starts a new row, flushing the chunk first when it is full.
// Values that arrive before the first row has started are dropped. For example, 2 names and 5
// values leave valuePosition_ at 1, so CheckLoopCount warns.
void CifParser::AddLoopValue() {
    if (nameCount_ == 0 || !Accepted(category_)) return;
    const int column = columnMap_[static_cast<size_t>(valuePosition_)];
    // The values of a loop that has no table to fill are dropped.
    if (column > 0 && loopOwnsTable_ && Table() != nullptr) {
        if (chunkCapacity_ == 0) StartChunk();
        if (column == 1) {
            ++loopRows_;
            if (chunkRows_ == chunkCapacity_) FlushChunk();
            ++chunkRows_;
        }
        if (loopRows_ > 0) StoreLoopValue(column - 1, loopRows_ - 1);
    }
    if (++valuePosition_ == nameCount_) valuePosition_ = 0;
}

void CifParser::CheckLoopCount() {
    // A nonzero position means the last row received fewer values than the header has names.
    if (valuePosition_ != 0) {
        Warn("Warning - Number of data values is not exact multiples of the number of data "
             "names   (look above line " +
             LineText() + ")");
    }
}

// The pending table is handed over before block_ changes, so it is filed under the block that held
// it. text + 5 skips the "data_" prefix, so "data_1ABC" gives "1ABC". A bare "data_" becomes
// "UNNAMED-n", where n counts blocks including this one, and the target's current block is left
// unchanged. Clearing category_ stops the next statement from joining a group of the previous
// block.
void CifParser::BeginBlock(const char* text, int length) {
    if (Table() != nullptr) {
        if (Verbose() != nullptr) WriteLog(" Save category " + category_ + " in " + block_);
        HandOver();
    }
    inLoop_ = false;
    ++blockCount_;
    const std::string name(text + 5, static_cast<size_t>(length - 5));
    if (!name.empty()) {
        if (target_ != nullptr) target_->SetCurrentBlock(name.c_str());
        block_ = name;
    } else {
        block_ = "UNNAMED-" + std::to_string(blockCount_);
    }
    category_.clear();
}
