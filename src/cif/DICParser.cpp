/*
 * Builds definition tables from the grammar actions of a dictionary parse. Each item statement or
 * loop goes to a main-side table held in current_. Inside a save frame it also goes to a
 * frame-side table that records only what that frame contributed. A main-side table is either new
 * and owned, or borrowed from the target when the target already holds the category. HandOver
 * completes it with ProcessDefinition and stores owned tables in the target, merging rows into any
 * table of the same name. Frame serial numbers, bumped at each frame start and end, force a table
 * opened in another frame to be handed over before it takes more statements.
 */
#include "cif/DICParser.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "cif/CifNames.h"
#include "cif/CifSupport.h"
#include "cif/DICFileObj.h"
#include "table/ISTable.h"

// Set by the constructor to the newest parser; the destructor clears it only if it still points at
// that parser.
DICParser* dic_current_parser = nullptr;

namespace {

// Flags given to AddColumn for every column this parser adds to a table.
constexpr unsigned char kTextColumn = 16;
// Flags set on the first columns (at most four) of the DDL category table before it is indexed.
constexpr unsigned char kTextNoCase = 17;

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

bool EqualNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Reads a cell as a std::string; used for every key built from the contents and DDL tables.
constexpr auto& CellText = cif_support::cell_text;

std::string TableName(const ISTable& t) {
    // Built from Text and Length, so the name need not be NUL-terminated.
    return std::string(t.Name().Text(), t.Name().Length());
}

std::string ColumnName(const ISTable& t, int column) {
    const CifString& n = t.ColumnName(column);
    return std::string(n.Text(), n.Length());
}

// Position of the column, added (with flags 16) when missing; the rows the
// table already has get fill in it.
int EnsureColumn(ISTable& t, const std::string& name, const char* fill) {
    // An existing column is returned unchanged and its cells are not touched by fill.
    int pos = t.GetColumnIndex(name.c_str());
    if (pos >= 0) return pos;
    pos = t.AddColumn(name.c_str(), kTextColumn);
    // A negative position from AddColumn is passed on; every caller checks for pos < 0 before
    // writing.
    if (pos < 0) return pos;
    if (fill) {
        const CifString value(fill);
        for (int r = 0; r < t.NumRows(); ++r) t.UpdateCell(value, pos, r);
    }
    return pos;
}

// Appends a row of empty cells; returns its position.
int AddEmptyRow(ISTable& t) {
    // AddRow's result is taken as the new row count, so the last index is one less (three rows
    // give 2). A count of zero or less yields a negative position that callers skip.
    const int count = t.AddRow();
    return count - 1;
}

// Appends every live row of src to dst, matching columns by name (missing
// columns are added to dst).
void AppendRows(ISTable& dst, const ISTable& src) {
    // map[c] is the dst column for src column c; rows dst already had get "?" in columns it gains.
    std::vector<int> map(static_cast<size_t>(src.NumColumns()));
    for (int c = 0; c < src.NumColumns(); ++c) map[static_cast<size_t>(c)] = EnsureColumn(dst, ColumnName(src, c), "?");
    for (int r = 0; r < src.NumRows(); ++r) {
        if (src.IsRowDeleted(r)) continue;
        const int row = AddEmptyRow(dst);
        // A failed append drops that source row and carries on with the next.
        if (row < 0) continue;
        for (int c = 0; c < src.NumColumns(); ++c) {
            CifString v;
            // Only cells read without error (GetCell returns 0) and with a mapped column are
            // written; the new row's other cells stay as AddRow made them.
            if (src.GetCell(v, c, r) == 0 && map[static_cast<size_t>(c)] >= 0)
                dst.UpdateCell(v, map[static_cast<size_t>(c)], row);
        }
    }
}

// A null source gives an empty table, not null, so frameCopy_ is never null right after CopyOf.
std::unique_ptr<ISTable> CopyOf(const ISTable* t) {
    auto copy = std::make_unique<ISTable>();
    if (t) copy->Copy(*t);
    return copy;
}

std::string ItemPart(const std::string& name, bool& valid) {
    std::string out;
    // valid is false when get_item_name finds no item part; callers then drop or report the
    // statement.
    valid = get_item_name(out, name) != 0;
    return out;
}

std::string CategoryPart(const std::string& name) {
    std::string out;
    // The return value of get_category_name is ignored; the caller gets whatever it left in out.
    get_category_name(out, name);
    return out;
}

}  // namespace

DICParser::DICParser(FILE* input, DICFileObj* target, CifFileObjBase* ddl, ISTable* contents,
                     int* verbose)
    : target_(target), ddl_(ddl), contents_(contents) {
    SetInput(input);
    ResetSaveFrameState();
    // Parse and every grammar action test this flag, so a null target makes the parser do nothing.
    if (target_ == nullptr) targetMissing_ = true;

    if (contents_) {
        // The three columns are made sure of before the index over them is created.
        for (const char* col : {"dbName", "type", "catName"})
            if (contents_->GetColumnIndex(col) < 0) contents_->AddColumn(col, kTextColumn);
        ReVarCifArray<CifString> cols;
        for (const char* col : {"dbName", "type", "catName"}) cols.Add(CifString(col));
        contents_->CreateIndex(CifString("index0"), cols, 0);
        for (int r = 0; r < contents_->NumRows(); ++r) {
            if (contents_->IsRowDeleted(r)) continue;
            // Key shape is block, kind and category joined by newlines, the same shape
            // AddContentsRow builds, so rows already present are never added twice. Columns 0 to 2
            // are read by position.
            contentsSeen_.insert(CellText(*contents_, 0, r) + '\n' + CellText(*contents_, 1, r) + '\n' +
                                 CellText(*contents_, 2, r));
        }
    }

    if (ddl_) {
        char* firstBlock = ddl_->GetBlockName(0);
        if (firstBlock) {
            ddlCategory_ = ddl_->GetTable(firstBlock, "category");
            ddlItem_ = ddl_->GetTable(firstBlock, "item");
            // GetBlockName hands back a new[] array, released here once both tables are fetched.
            delete[] firstBlock;
        }
    }
    if (ddlCategory_) {
        for (int c = 0; c < std::min(4, ddlCategory_->NumColumns()); ++c)
            ddlCategory_->SetColumnFlags(kTextNoCase, c);
        ReVarCifArray<CifString> cols;
        cols.Add(CifString("id"));
        ddlCategory_->CreateIndex(CifString("index0"), cols, 0);
        const int id = ddlCategory_->GetColumnIndex("id");
        for (int r = 0; id >= 0 && r < ddlCategory_->NumRows(); ++r) {
            if (ddlCategory_->IsRowDeleted(r)) continue;
            const std::string v = CellText(*ddlCategory_, id, r);
            // Maps the lower-case id to the id as written; emplace keeps the first row when two
            // ids differ only in case.
            ddlCategoryIds_.emplace(Lower(v), v);
        }
    }
    if (ddlItem_) {
        ReVarCifArray<CifString> cols;
        cols.Add(CifString("category_id"));
        cols.Add(CifString("name"));
        ddlItem_->CreateIndex(CifString("index0"), cols, 0);
        ReVarCifArray<CifString> cols2;
        cols2.Add(CifString("category_id"));
        cols2.Add(CifString("mandatory_code"));
        ddlItem_->CreateIndex(CifString("index2"), cols2, 0);
        const int name = ddlItem_->GetColumnIndex("name");
        const int cat = ddlItem_->GetColumnIndex("category_id");
        const int code = ddlItem_->GetColumnIndex("mandatory_code");
        for (int r = 0; name >= 0 && r < ddlItem_->NumRows(); ++r) {
            if (ddlItem_->IsRowDeleted(r)) continue;
            const std::string n = CellText(*ddlItem_, name, r);
            // A DDL item table without mandatory_code gives every item an empty code.
            const std::string m = code >= 0 ? CellText(*ddlItem_, code, r) : std::string();
            ddlItemCodes_.emplace(n, m);
            // Here the code must be exactly "implicit"; emplace keeps the first implicit item
            // listed for a category.
            if (cat >= 0 && m == "implicit") ddlImplicitItem_.emplace(CellText(*ddlItem_, cat, r), n);
        }
    }

    OpenLog("DICParser.log", verbose);
    // Set last, after all lookups are built.
    dic_current_parser = this;
}

DICParser::~DICParser() {
    // Hands over a pending table with statements and frees an owned one; see FlushTable.
    FlushTable();
    if (dic_current_parser == this) dic_current_parser = nullptr;
}

int DICParser::Parse() {
    // Without a target no input is read at all.
    if (targetMissing_) return -1;
    return RunGrammar();
}

void DICParser::Report(const std::string& logLine, const std::string& messageLine) {
    LogLine(logLine);
    // The message text gets one newline-terminated line per report, while the log may get a longer
    // wording.
    messages_ += messageLine;
    messages_ += '\n';
}

void DICParser::Error(const char* message) {
    Report(std::string(message) + " near line " + LineText());
}

// ---------------------------------------------------------------------------
// Values

void DICParser::SetItemName(std::string_view name) { itemName_.assign(name); }

void DICParser::SetValue(std::string_view value) {
    // A plain value is kept as written, so a bare "." or "?" given here is stored literally, not
    // as inapplicable or unknown.
    havePlain_ = true;
    plainValue_.assign(value);
}

void DICParser::SetTextValue(std::string_view text) {
    havePlain_ = false;
    textValue_.assign(text);
}

void DICParser::SetInapplicable() {
    havePlain_ = false;
    // Inapplicable shares textValue_ with text fields; StoredValue tells them apart only by the
    // "." content.
    textValue_ = ".";
}

void DICParser::SetUnknown() {
    havePlain_ = false;
    textValue_ = "?";
}

CifString DICParser::StoredValue(bool keepDot) const {
    // An empty plain value is stored as "?".
    if (havePlain_) return plainValue_.empty() ? CifString("?") : CifString(plainValue_.c_str());
    // keepDot true keeps "." (tables reopened from the target and frame tables); false turns it
    // into an empty value (new main-side tables and loop values).
    if (textValue_ == ".") return keepDot ? CifString(".") : CifString("");
    if (textValue_.empty()) return CifString("?");
    // Text fields are built with their explicit length, so embedded bytes survive.
    return CifString(textValue_.c_str(), static_cast<uint32_t>(textValue_.size()), 1);
}

// ---------------------------------------------------------------------------
// Statements

void DICParser::ResetLoop() {
    // Clears both the main and frame loop state in one step; the frame side is also reset by
    // BeginFrameLoop.
    nameCount_ = valueCursor_ = valueOrderCounter_ = 0;
    frameNameCount_ = frameValueCursor_ = frameValueOrderCounter_ = 0;
    valueOrder_.clear();
    valueColumn_.clear();
    frameValueOrder_.clear();
    frameValueColumn_.clear();
}

void DICParser::ItemValue() {
    if (targetMissing_) return;
    // Inside a frame the frame side records the statement first, then the main side takes it as
    // well.
    if (InsideFrame()) AddFrameItemValue();
    AddItemValue();
}

void DICParser::LoopFirstItem() {
    if (targetMissing_) return;
    if (InsideFrame()) BeginFrameLoop();
    BeginLoop();
}

void DICParser::LoopItem() {
    if (targetMissing_) return;
    if (InsideFrame()) AddFrameLoopItem();
    AddLoopItem();
}

void DICParser::LoopValue() {
    if (targetMissing_) return;
    if (InsideFrame()) AddFrameLoopValue();
    AddLoopValue();
}

void DICParser::CheckLoopCount() {
    // A nonzero cursor means the last row is short: three names and seven values leave the cursor
    // at 1.
    if (valueCursor_ != 0)
        LogLine("Number of data values is not exact multiples of the number of data names   (look above line)" +
                LineText());
}

void DICParser::AddContentsRow(const std::string& category) {
    if (!contents_) return;
    // Kind follows the scanner's save-frame state: 1 after a category frame heading, 2 after an
    // item frame heading, else data.
    const char* kind = SaveFrameState() == 1 ? "category" : SaveFrameState() == 2 ? "item" : "data";
    std::string key = currentBlockName_ + '\n' + kind + '\n' + category;
    // Each block, kind and category triple adds a contents row only once per parse.
    if (!contentsSeen_.insert(std::move(key)).second) return;
    const int row = AddEmptyRow(*contents_);
    if (row < 0) return;
    contents_->UpdateCell(CifString(currentBlockName_.c_str()), 0, row);
    contents_->UpdateCell(CifString(kind), 1, row);
    contents_->UpdateCell(CifString(category.c_str()), 2, row);
}

bool DICParser::TargetHas(const std::string& category) const {
    return target_->IsTablePresent(currentBlockName_.c_str(), category.c_str()) != 0;
}

void DICParser::OpenFromTarget(const std::string& category) {
    // The table stays owned by the target and may be null if the target does not return it;
    // callers check current_.
    current_ = target_->GetTable(currentBlockName_.c_str(), category.c_str());
    currentOwned_ = false;
    // Outside a frame the copy records the table as it was on opening; inside a frame frameCopy_
    // is left to the frame side.
    if (!InsideFrame()) frameCopy_ = CopyOf(current_);
    currentCategory_ = category;
    openingFrameName_ = currentFrameName_;
    // Remembering frame name and serial lets ProcessDefinition fill items from the right frame and
    // AddItemValue detect a frame change.
    openingSerial_ = frameSerial_;
}

void DICParser::StartNewTable(const std::string& category) {
    // The new table is owned until HandOver passes it to StoreInTarget.
    current_ = new ISTable(category.c_str());
    currentOwned_ = true;
    if (!InsideFrame()) frameCopy_ = CopyOf(current_);
    currentCategory_ = category;
    openingFrameName_ = currentFrameName_;
    openingSerial_ = frameSerial_;
}

void DICParser::AddItemValue() {
    const std::string c = CategoryPart(itemName_);
    bool valid = false;
    const std::string i = ItemPart(itemName_, valid);
    // A single statement counts as one name, so BeginBlock and FlushTable see a pending table.
    nameCount_ = 1;
    valueCursor_ = 0;
    AddContentsRow(c);

    // A table opened in another frame (or outside the frame) takes no
    // statements of this one: it is handed over and reopened.
    if (current_ && c == currentCategory_ && openingSerial_ != frameSerial_) HandOver();

    if (TargetHas(c)) {
        if (!InsideFrame()) LogLine("Warning - Duplicate category name " + c + " at line " + LineText());
        // Continuing the same non-loop category keeps writing the same row; otherwise the table is
        // reopened and a fresh row is started for this record.
        if (c != currentCategory_ || inLoop_ || current_ == nullptr) {
            HandOver();
            OpenFromTarget(c);
            if (!current_) return;
            AddEmptyRow(*current_);
            columnCursor_ = 1;
        }
        inLoop_ = 0;
        if (!current_) return;
        // A statement without item part has no column of its own: dropped.
        if (!valid) return;
        const int pos = EnsureColumn(*current_, i, "?");
        if (pos < 0) return;
        columnCursor_ = pos + 1;
        // Reopened tables are written in their last row, keeping "." as given.
        current_->UpdateCell(StoredValue(true), columnCursor_ - 1, current_->NumRows() - 1);
        ++columnCursor_;
        return;
    }

    // A new category first hands over whatever table is open.
    if (c != currentCategory_ || current_ == nullptr) {
        HandOver();
        // The table handed over may have been this very category.
        if (TargetHas(c)) {
            OpenFromTarget(c);
            inLoop_ = 0;
            if (!current_) return;
            AddEmptyRow(*current_);
            if (!valid) return;
            const int pos = EnsureColumn(*current_, i, "?");
            if (pos >= 0) current_->UpdateCell(StoredValue(true), pos, current_->NumRows() - 1);
            return;
        }
        // No row is added here; AddColumnValue places each value in its column of the new table.
        StartNewTable(c);
        columnCursor_ = 0;
    }
    inLoop_ = 0;
    if (!valid) {
        // Unlike the reopened-table path, a statement without item part in a new table is
        // reported.
        Report("Syntax2 error line " + LineText() + " at item " + itemName_,
               "Syntax2 error at line " + LineText() + " item " + itemName_);
        return;
    }
    int pos = current_->GetColumnIndex(i.c_str());
    if (pos < 0) pos = current_->AddColumn(i.c_str(), kTextColumn);
    if (pos < 0) return;
    columnCursor_ = pos + 1;
    // New tables store "." as an empty value.
    current_->AddColumnValue(StoredValue(false), pos);
}

void DICParser::BeginLoop() {
    const std::string c = CategoryPart(itemName_);
    // Set before any table work so a later item statement sees it and reopens the table instead of
    // extending the loop's row.
    inLoop_ = 1;
    if (!TargetHas(c)) {
        // Handing over may store a table of this very category, so the target is asked again.
        HandOver();
        if (!TargetHas(c)) {
            StartNewTable(c);
            // A new table has no rows yet; the first loop value adds one.
            rowCount_ = 0;
            AddLoopItem();
            return;
        }
    }
    if (!InsideFrame()) LogLine("Warning - Duplicate category name " + c + " at line " + LineText());
    HandOver();
    OpenFromTarget(c);
    // Loop rows are appended after the rows the target table already has.
    rowCount_ = current_ ? current_->NumRows() : 0;
    AddLoopItem();
}

void DICParser::AddLoopItem() {
    const std::string c = CategoryPart(itemName_);
    bool valid = false;
    const std::string i = ItemPart(itemName_, valid);
    AddContentsRow(c);
    // Refused names keep order -1 and column -1 so both vectors stay aligned with name positions.
    int order = -1;
    int column = -1;
    if (current_) {
        if (!InsideFrame()) {
            // Names of another category than the loop's table are refused too:
            // their values have no column in this table.
            if (valid && c == currentCategory_) {
                if (current_->GetColumnIndex(i.c_str()) >= 0)
                    LogLine("Warning - Duplicate item name " + itemName_ + " line " + LineText());
                // No fill: the new column's cells in the existing rows stay as AddColumn made
                // them.
                column = EnsureColumn(*current_, i, nullptr);
                if (column >= 0) order = ++valueOrderCounter_;
            } else {
                Report("*Syntax error at line " + LineText() + " at item " + itemName_,
                       "Syntax error at line " + LineText() + " item " + itemName_);
            }
        } else if (valid && c == currentCategory_) {
            column = EnsureColumn(*current_, i, nullptr);
            if (column >= 0) order = ++valueOrderCounter_;
        }
    }
    valueOrder_.push_back(order);
    valueColumn_.push_back(column);
    ++nameCount_;
}

void DICParser::AddLoopValue() {
    if (nameCount_ <= 0) return;
    const size_t k = static_cast<size_t>(valueCursor_);
    if (current_ && k < valueOrder_.size() && valueOrder_[k] > 0) {
        // Order 1 is the first accepted name. For names A, bad, B (orders 1, -1, 2), the value at
        // cursor 0 adds a row, the value at cursor 1 is dropped and the value at cursor 2 goes to
        // B.
        if (valueOrder_[k] == 1) {
            AddEmptyRow(*current_);
            rowCount_ = current_->NumRows();
        }
        // Values met before any row exists, such as those of refused names ahead of the first
        // accepted one, are dropped.
        if (rowCount_ > 0) current_->UpdateCell(StoredValue(false), valueColumn_[k], rowCount_ - 1);
    }
    // The cursor wraps after the last name, so values cycle through the names row by row.
    if (++valueCursor_ >= nameCount_) valueCursor_ = 0;
}

// ---------------------------------------------------------------------------
// Blocks and hand-over

void DICParser::BeginBlock(std::string_view heading) {
    if (targetMissing_) return;
    ++blockCount_;
    tablesInBlock_ = 0;
    // The first five characters of the heading are dropped; a heading of five characters or fewer
    // gives an empty name.
    const std::string name(heading.substr(std::min<size_t>(5, heading.size())));
    if (!name.empty()) {
        // Only a non-empty name changes the target's current block; an empty one is labelled
        // UNNAMED-n with the block count n.
        target_->SetCurrentBlock(name.c_str());
        currentBlockName_ = name;
    } else {
        currentBlockName_ = "UNNAMED-" + std::to_string(blockCount_);
    }
    // The first block seen becomes the dictionary block.
    if (dictionaryBlockName_ == "MISSING_DIC") dictionaryBlockName_ = currentBlockName_;
    // tablesInBlock_ was just reset to 0, so HandOver stores this pending table under the
    // dictionary block name, not the new block.
    if (current_ && nameCount_ > 0) HandOver();
    // Outside the dictionary block the category is forgotten so the next statement opens a fresh
    // table.
    if (dictionaryBlockName_ != currentBlockName_) currentCategory_.clear();
    if (openingFrameName_ != currentFrameName_) openingFrameName_.clear();
}

void DICParser::HandOver() {
    if (!current_) return;
    // Runs before the table is released, so renaming or merging in ProcessDefinition decides which
    // table is stored.
    ProcessDefinition();
    // The first table handed over in a block goes under the dictionary block name; later ones go
    // under the current block.
    const std::string& block = tablesInBlock_ > 0 ? currentBlockName_ : dictionaryBlockName_;
    ISTable* table = current_;
    const bool owned = currentOwned_;
    current_ = nullptr;
    currentOwned_ = false;
    // Borrowed tables already live in the target and are only released here.
    if (owned) StoreInTarget(table, block, currentCategory_);
    // Counts borrowed tables too.
    ++tablesInBlock_;
}

void DICParser::StoreInTarget(ISTable* table, const std::string& block, const std::string& name) {
    // A table of that name already held by the target takes the rows: the
    // target never replaces (and so loses) a definition table.
    ISTable* held = target_->GetTable(block.c_str(), name.c_str());
    // Storing a table the target already holds would otherwise append it to itself.
    if (held == table) return;
    if (held) {
        AppendRows(*held, *table);
        delete table;
        return;
    }
    // The target takes the table even when it refuses it.
    target_->WriteTable(table, block.c_str(), name.c_str());
}

void DICParser::FlushTable() {
    // A table without statements is not handed over; an owned one is then deleted unstored.
    if (current_ && nameCount_ > 0 && !targetMissing_) HandOver();
    if (current_ && currentOwned_) delete current_;
    current_ = nullptr;
    valueOrder_.clear();
    valueColumn_.clear();
    frameValueOrder_.clear();
    frameValueColumn_.clear();
    frameCopy_.reset();
    frameTable_.reset();
}

// ---------------------------------------------------------------------------
// Completing a definition table against the DDL

void DICParser::ProcessDefinition() {
    // Without a DDL category table nothing is checked or filled.
    if (!current_ || !ddlCategory_) return;
    ISTable& t = *current_;
    const std::string c = currentCategory_;

    // Lookup ignores case; s is the category as the DDL writes it.
    auto found = ddlCategoryIds_.find(Lower(c));
    if (found == ddlCategoryIds_.end()) {
        // An undefined category is reported and the table is handed over unchanged.
        Report("Category " + c + " isn't defined; line " + LineText());
        return;
    }
    const std::string s = found->second;

    // What the frame gave for this table: the frame copy when it is of this
    // category, else the frame's still open table of it (a repeated category
    // left the copy behind), else nothing.
    const ISTable* frameGave = nullptr;
    if (frameCopy_ && strcasecmp(TableName(*frameCopy_).c_str(), c.c_str()) == 0)
        frameGave = frameCopy_.get();
    else if (frameTable_ && strcasecmp(TableName(*frameTable_).c_str(), c.c_str()) == 0)
        frameGave = frameTable_.get();
    const bool copyFits = frameGave != nullptr;

    // A category written in another case than in the DDL is renamed. If the target already has a
    // table of the DDL spelling, rows are merged into it and this table is dropped: deleted if
    // owned, else removed from the target.
    if (TableName(t) != s) {
        ISTable* held = target_->GetTable(currentBlockName_.c_str(), s.c_str());
        if (held && held != current_) {
            const int before = held->NumRows();
            AppendRows(*held, t);
            (void)before;
            if (currentOwned_) {
                delete current_;
            } else {
                target_->DeleteTable(currentBlockName_.c_str(), c.c_str());
            }
            current_ = held;
            currentOwned_ = false;
        } else {
            t.SetName(s.c_str());
        }
        currentCategory_ = s;
        if (frameGave == frameCopy_.get()) frameCopy_->SetName(s.c_str());
    }
    ISTable& table = *current_;
    const int rT = table.NumRows();
    // The frame's rows are taken to be the last rC rows: with 5 rows in the table and 2 from the
    // frame, rows 3 and 4 are filled.
    const int rC = copyFits ? frameGave->NumRows() : 0;
    const std::string copyName = copyFits ? TableName(*frameGave) : s;

    bool holdsImplicit = false;
    if (copyFits) {
        for (int x = 0; x < frameGave->NumColumns(); ++x) {
            // Each frame column is checked as "_category.column" against the DDL item names.
            const std::string name = "_" + copyName + "." + ColumnName(*frameGave, x);
            auto it = ddlItemCodes_.find(name);
            if (it == ddlItemCodes_.end()) {
                Report("Item " + name + " isn't defined; line " + LineText());
            } else if (EqualNoCase(it->second, "implicit")) {
                // An implicit item the frame wrote itself means nothing is filled for it later.
                holdsImplicit = true;
            }
        }
    }

    // Sets column p of the table's last rC rows to v (the column is added
    // when missing).
    auto fill = [&](const std::string& p, const std::string& v) {
        if (rC <= 0) return;
        const int pos = EnsureColumn(table, p, "?");
        if (pos < 0) return;
        const CifString value(v.c_str());
        // Only the frame's own rows are filled; rows from earlier frames keep their values.
        for (int r = std::max(0, rT - rC); r < rT; ++r) table.UpdateCell(value, pos, r);
    };
    auto copyHas = [&](const char* col) { return copyFits && frameGave->GetColumnIndex(col) >= 0; };

    if (EqualNoCase(currentCategory_, "item")) {
        // Rows of an item frame name the item the frame defines.
        if (!copyHas("name")) fill("name", openingFrameName_);
        if (!copyHas("category_id")) {
            // A frame name starting with "_" yields its category part; any other frame name is
            // used whole as the category id.
            const std::string category = !openingFrameName_.empty() && openingFrameName_[0] == '_'
                                             ? CategoryPart(openingFrameName_)
                                             : openingFrameName_;
            fill("category_id", category);
        }
        return;
    }
    // Items were checked above; only the implicit fill is skipped.
    if (holdsImplicit) return;
    // currentCategory_ now holds the DDL spelling, matching the keys built from the DDL item
    // table.
    auto imp = ddlImplicitItem_.find(currentCategory_);
    if (imp == ddlImplicitItem_.end()) return;
    bool valid = false;
    const std::string p = ItemPart(imp->second, valid);
    if (!valid) return;
    // Dictionary and category tables take the block name; every other category takes the frame
    // name.
    const std::string v = (EqualNoCase(currentCategory_, "dictionary") || EqualNoCase(currentCategory_, "category"))
                              ? currentBlockName_
                              : openingFrameName_;
    fill(p, v);
}

// ---------------------------------------------------------------------------
// Save frames

void DICParser::BeginSaveFrame(std::string_view heading) {
    if (targetMissing_) return;
    frameFinished_.clear();
    frameOpen_ = true;
    previousFrameName_ = currentFrameName_;
    // The frame name drops the first five characters of the heading, as block names do.
    currentFrameName_.assign(heading.substr(std::min<size_t>(5, heading.size())));
    frameTable_.reset();
    // A new serial makes AddItemValue hand over any table opened before this frame.
    ++frameSerial_;
}

void DICParser::EndSaveFrame() {
    if (targetMissing_) return;
    // The copy is what ProcessDefinition compares against when the table this frame filled is
    // handed over later.
    frameCopy_ = CopyOf(frameTable_.get());
    frameTable_.reset();
    frameFinished_.clear();
    frameOpen_ = false;
    // Bumped again, so the frame's table is handed over at the next statement of its category
    // after the frame.
    ++frameSerial_;
}

void DICParser::FinishFrameTable() {
    if (!frameTable_) return;
    // A category finished in a frame may not start again in that frame.
    frameFinished_.insert(frameCategory_);
    // Moving leaves frameTable_ null until the next category creates one.
    frameCopy_ = std::move(frameTable_);
}

void DICParser::AddFrameItemValue() {
    const std::string c = CategoryPart(itemName_);
    bool valid = false;
    const std::string i = ItemPart(itemName_, valid);
    frameNameCount_ = 1;
    frameValueCursor_ = 0;
    // A repeated category in one frame is reported and kept out of the frame side only; the main
    // side still takes it.
    if (frameFinished_.count(c)) {
        Report("Duplicate category name in a save frame " + c + " at line " + LineText());
        return;
    }
    if (c != frameCategory_) {
        FinishFrameTable();
        frameTable_ = std::make_unique<ISTable>(c.c_str());
        frameColumnCursor_ = 0;
        frameCategory_ = c;
    }
    if (!valid) {
        Report("Syntax error line (save frame) " + LineText() + " at item " + itemName_,
               "Syntax error at line (save frame) " + LineText() + " item " + itemName_);
        return;
    }
    // frameCategory_ survives BeginSaveFrame but frameTable_ does not, so a frame whose first
    // category matches the previous frame's last one creates its table here.
    if (!frameTable_) frameTable_ = std::make_unique<ISTable>(c.c_str());
    int pos = frameTable_->GetColumnIndex(i.c_str());
    if (pos < 0) pos = frameTable_->AddColumn(i.c_str(), kTextColumn);
    if (pos < 0) return;
    frameColumnCursor_ = pos + 1;
    // Frame tables keep "." as written.
    frameTable_->AddColumnValue(StoredValue(true), pos);
}

void DICParser::BeginFrameLoop() {
    const std::string c = CategoryPart(itemName_);
    frameNameCount_ = frameValueCursor_ = frameValueOrderCounter_ = 0;
    frameValueOrder_.clear();
    frameValueColumn_.clear();
    // The check comes before FinishFrameTable, so a loop directly after item statements of the
    // same category is still accepted.
    if (frameFinished_.count(c)) {
        Report("Duplicate category name in a save frame " + c + " at line " + LineText());
        return;
    }
    // A loop always starts a new frame table, even for the current frame category.
    FinishFrameTable();
    frameTable_ = std::make_unique<ISTable>(c.c_str());
    frameRowCount_ = 0;
    frameCategory_ = c;
    AddFrameLoopItem();
}

void DICParser::AddFrameLoopItem() {
    const std::string c = CategoryPart(itemName_);
    bool valid = false;
    const std::string i = ItemPart(itemName_, valid);
    int order = -1;
    int column = -1;
    if (c == frameCategory_ && valid && frameTable_) {
        column = EnsureColumn(*frameTable_, i, nullptr);
        if (column >= 0) order = ++frameValueOrderCounter_;
    } else {
        // Here both refused and unmatched names are reported, as this is the only report for them
        // inside a frame.
        Report("Syntax error at line (save frame) " + LineText() + " at item " + itemName_,
               "Syntax error at line (save frame) " + LineText() + " item " + itemName_);
    }
    frameValueOrder_.push_back(order);
    frameValueColumn_.push_back(column);
    ++frameNameCount_;
}

void DICParser::AddFrameLoopValue() {
    if (frameNameCount_ <= 0) return;
    const size_t k = static_cast<size_t>(frameValueCursor_);
    if (frameTable_ && k < frameValueOrder_.size() && frameValueOrder_[k] > 0) {
        // Same row rule as AddLoopValue: order 1 starts a new frame row.
        if (frameValueOrder_[k] == 1) {
            AddEmptyRow(*frameTable_);
            frameRowCount_ = frameTable_->NumRows();
        }
        if (frameRowCount_ > 0)
            frameTable_->UpdateCell(StoredValue(true), frameValueColumn_[k], frameRowCount_ - 1);
    }
    if (++frameValueCursor_ >= frameNameCount_) frameValueCursor_ = 0;
}
