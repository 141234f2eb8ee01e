#include "cif/CifParser.h"

#include <strings.h>

#include "cif/CifNames.h"
#include "table/CifFileObjBase.h"
#include "table/ISTable.h"

CifParser* cif_current_parser = nullptr;

namespace {

// Columns of CIF categories are plain text columns.
constexpr unsigned char kTextColumn = 16;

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

CifParser::CifParser(FILE* input, CifFileObjBase* target, int* verbose, const ParseFilter& filter)
    : input_(input),
      dotValue_("."),
      unknownValue_("?"),
      filter_(filter),
      keepAll_(filter.blocks.Count() == 0 && filter.categories.Count() == 0) {
    Init();
    target_ = target;
    OpenLog("CifParser.log", verbose);
    cif_current_parser = this;
}

CifParser::~CifParser() {
    FlushTable();
    if (cif_current_parser == this) cif_current_parser = nullptr;
}

void CifParser::Init() {
    inLoop_ = false;
    nameCount_ = valuePosition_ = loopColumns_ = blockCount_ = loopRows_ = itemColumns_ = 0;
    columnMap_.assign(100, -1);
    target_ = nullptr;
    pending_.reset();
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

void CifParser::Error(const char* message) {
    const std::string line = std::string("ERROR - ") + message + " at line " + LineText();
    WriteLog(line);
    messages_ += line;
    messages_ += '\n';
    ++errors_;
}

bool CifParser::Accepted(const std::string& category) const {
    if (keepAll_) return true;
    return filter_.AcceptCategory(category.c_str()) && filter_.AcceptBlock(block_.c_str());
}

void CifParser::FlushChunk() {
    if (chunkRows_ > 0 && pending_) {
        for (int j = 0; j < chunkColumns_; ++j) {
            CifString* cells = chunk_.data() + static_cast<size_t>(j) * kChunkRows;
            pending_->AddColumnValues(CifArray<CifString>(cells, static_cast<uint32_t>(chunkRows_)), j);
            for (int r = 0; r < chunkRows_; ++r) cells[r] = CifString();
        }
    }
    chunkFirstRow_ += chunkRows_;
    chunkRows_ = 0;
}

void CifParser::StoreLoopValue(int column, int row) {
    if (column >= chunkColumns_) return;
    chunk_[static_cast<size_t>(column) * kChunkRows + static_cast<size_t>(row - chunkFirstRow_)] =
        CurrentValue();
}

void CifParser::HandOver() {
    FlushChunk();
    loopOwnsTable_ = false;
    if (pending_ && target_ != nullptr) {
        // The target owns the table from here on.
        target_->WriteTable(pending_.release(), block_.c_str(), pendingName_.c_str());
    }
    pending_.reset();
}

void CifParser::FlushTable() {
    // A table pending at a heading or at the end always goes to its block,
    // also when a broken "loop_" left no name registered.
    HandOver();
}

void CifParser::StartTable(const std::string& category) {
    HandOver();
    pending_ = std::make_unique<ISTable>(category.c_str());
    pendingName_ = category;
    category_ = category;
}

CifString CifParser::CurrentValue() const {
    if (valueString_ != nullptr) return *valueString_;
    if (valueLength_ == 0) return unknownValue_;
    return CifString(valueText_, static_cast<uint32_t>(valueLength_), 1);
}

void CifParser::SetItemName(const char* text, int length) { itemName_.assign(text, length); }

void CifParser::SetValue(const char* text, int length) {
    valueText_ = text;
    valueLength_ = length;
    valueString_ = nullptr;
}

void CifParser::SetTextValue(const char* text, int length) { SetValue(text, length); }

void CifParser::SetInapplicable() { valueString_ = &dotValue_; }

void CifParser::SetUnknown() { valueString_ = &unknownValue_; }

// The category of the current item name, false when it gets no table: a
// filtered one is still remembered so that its values are passed over, one
// the block holds already is reported.
bool CifParser::TakeCategory(std::string& category) {
    get_category_name(category, itemName_);
    if (!Accepted(category)) {
        category_ = category;
        return false;
    }
    if (target_->IsTablePresent(block_.c_str(), category.c_str())) {
        Warn("Warning - Duplicate category name " + category + " at line " + LineText());
        return false;
    }
    return true;
}

void CifParser::AddItemValue() {
    nameCount_ = 1;
    valuePosition_ = 0;
    std::string category;
    if (!TakeCategory(category)) return;
    if (category != category_ || inLoop_) {
        HandOver();
        if (category == category_) {
            // A single item after a loop of its own category.
            Warn("Warning - Duplicate category name " + category + " at line " + LineText());
            return;
        }
        StartTable(category);
        itemColumns_ = 0;
    }
    inLoop_ = false;

    std::string item;
    if (!get_item_name(item, itemName_)) {
        Warn("Warning - Syntax error line at " + LineText() + " item " + itemName_,
             "Warning - Syntax error at line " + LineText() + " item " + itemName_);
        return;
    }
    if (!pending_) return;
    if (pending_->GetColumnIndex(item.c_str()) >= 0) {
        Warn("Warning - Duplicate item name " + itemName_ + " at line " + LineText());
        return;
    }
    const int column = pending_->AddColumn(item.c_str(), kTextColumn);
    ++itemColumns_;
    pending_->AddColumnValue(CurrentValue(), column);
}

void CifParser::ResetLoop() {
    nameCount_ = 0;
    valuePosition_ = 0;
    loopColumns_ = 0;
}

void CifParser::BeginLoop() {
    inLoop_ = true;
    // Rows gathered so far belong to the previous loop's table.
    FlushChunk();
    loopOwnsTable_ = false;
    std::string category;
    if (!TakeCategory(category)) return;
    StartTable(category);
    loopRows_ = 0;
    loopOwnsTable_ = true;
    chunkFirstRow_ = 0;
    chunkRows_ = 0;
    chunkColumns_ = 0;
    RegisterLoopName();
}

void CifParser::AddLoopItem() {
    std::string category;
    get_category_name(category, itemName_);
    if (!Accepted(category)) return;
    RegisterLoopName();
}

void CifParser::RegisterLoopName() {
    if (static_cast<size_t>(nameCount_) >= columnMap_.size())
        columnMap_.resize(columnMap_.size() + static_cast<size_t>(nameCount_), -1);

    std::string category;
    std::string item;
    get_category_name(category, itemName_);
    const bool hasItem = get_item_name(item, itemName_) != 0;
    int position = -1;
    if (category == category_ && hasItem) {
        if (!loopOwnsTable_ || !pending_) {
            // A loop whose first name was dropped keeps nothing.
        } else if (pending_->GetColumnIndex(item.c_str()) >= 0) {
            Warn("Warning - Duplicate item name " + itemName_ + " at line " + LineText());
        } else {
            position = pending_->AddColumn(item.c_str(), kTextColumn) + 1;
            ++loopColumns_;
        }
    } else {
        Warn("Warning - Syntax error at line " + LineText() + " at item " + itemName_,
             "Warning - Syntax error at line " + LineText() + " item " + itemName_);
    }
    columnMap_[nameCount_] = position;
    ++nameCount_;
    if (position > 0 && chunkRows_ == 0 && position > chunkColumns_) {
        chunkColumns_ = position;
        if (chunk_.size() < static_cast<size_t>(chunkColumns_) * kChunkRows)
            chunk_.resize(static_cast<size_t>(chunkColumns_) * kChunkRows);
    }
}

void CifParser::AddLoopValue() {
    if (nameCount_ == 0 || !Accepted(category_)) return;
    const int column = columnMap_[valuePosition_];
    // The values of a loop that started no table of its own (a duplicated
    // category) are dropped.
    if (column > 0 && loopOwnsTable_ && pending_) {
        if (column == 1) {
            ++loopRows_;
            if (chunkRows_ == kChunkRows) FlushChunk();
            ++chunkRows_;
        }
        if (loopRows_ > 0) StoreLoopValue(column - 1, loopRows_ - 1);
    }
    if (++valuePosition_ == nameCount_) valuePosition_ = 0;
}

void CifParser::CheckLoopCount() {
    if (valuePosition_ != 0) {
        Warn("Warning - Number of data values is not exact multiples of the number of data "
             "names   (look above line " +
             LineText() + ")");
    }
}

void CifParser::BeginBlock(const char* text, int length) {
    if (pending_) {
        if (Verbose() != nullptr) WriteLog(" Save category " + category_ + " in " + block_);
        HandOver();
    }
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
