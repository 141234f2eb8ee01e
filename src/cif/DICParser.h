// DICParser: turns the statements of a DDL2 dictionary text into definition
// tables, one ISTable per DDL category used, handed to a DICFileObj under
// the dictionary's data block.
//
// While it reads, it consults the DDL dictionary (its "category" and "item"
// tables) to report undefined categories and items, to adopt a category name
// as the DDL writes it and to fill in the implicit items a frame leaves out.
// For the current save frame it keeps the frame's own table of each category
// (the frame side), so it knows which rows and items the frame contributed.
// Diagnostics go to "DICParser.log" and to a message text read after the
// parse. One parser reads one file.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cif/DICScanner.h"
#include "core/CifString.h"

class CifFileObjBase;
class DICFileObj;
class ISTable;

class DICParser : public DICScanner {
public:
    // A null target makes Parse fail at once (-1) without reading. A DDL
    // file without "category" and "item" tables in its first block is
    // accepted: nothing is then checked against it and no implicit item is
    // filled in (this is how a DDL text is first read about itself).
    DICParser(FILE* input, DICFileObj* target, CifFileObjBase* ddl, ISTable* contents,
              int* verbose);
    // Hands the last table to the target.
    ~DICParser() override;

    // 0 input accepted, 1 parse abandoned, 2 stack overflow, -1 no target.
    int Parse();

    const std::string& Messages() const { return messages_; }

    // Grammar actions.
    void SetItemName(std::string_view name) override;
    void SetValue(std::string_view value) override;
    void SetTextValue(std::string_view text) override;
    void SetInapplicable() override;
    void SetUnknown() override;
    void ResetLoop() override;
    void ItemValue() override;
    void LoopFirstItem() override;
    void LoopItem() override;
    void LoopValue() override;
    void CheckLoopCount() override;
    void BeginSaveFrame(std::string_view heading) override;
    void EndSaveFrame() override;
    void BeginBlock(std::string_view heading) override;
    void Error(const char* message) override;

private:
    // Main side.
    void AddItemValue();
    void BeginLoop();
    void AddLoopItem();
    void AddLoopValue();
    void FlushTable();
    void HandOver();
    void OpenFromTarget(const std::string& category);
    void StartNewTable(const std::string& category);
    void ProcessDefinition();
    void StoreInTarget(ISTable* table, const std::string& block, const std::string& name);

    // Frame side.
    void AddFrameItemValue();
    void BeginFrameLoop();
    void AddFrameLoopItem();
    void AddFrameLoopValue();
    void FinishFrameTable();

    void AddContentsRow(const std::string& category);
    bool TargetHas(const std::string& category) const;
    // Rule A: "." text becomes empty; rule B keeps it. Empty values are "?".
    CifString StoredValue(bool keepDot) const;
    void Report(const std::string& logLine, const std::string& messageLine);
    void Report(const std::string& line) { Report(line, line); }
    void LogOnly(const std::string& line) { LogLine(line); }
    std::string LineText() const { return std::to_string(Line()); }

    bool targetMissing_ = false;
    DICFileObj* target_ = nullptr;
    CifFileObjBase* ddl_ = nullptr;
    ISTable* contents_ = nullptr;
    ISTable* ddlCategory_ = nullptr;
    ISTable* ddlItem_ = nullptr;

    // DDL lookups, read once: category id (lower case) -> id as the DDL
    // writes it; item name -> mandatory code; category -> first implicit item.
    std::map<std::string, std::string> ddlCategoryIds_;
    std::map<std::string, std::string> ddlItemCodes_;
    std::map<std::string, std::string> ddlImplicitItem_;
    std::set<std::string> contentsSeen_;

    // The table being filled; owned unless it was reopened from the target.
    ISTable* current_ = nullptr;
    bool currentOwned_ = false;
    // Frame serial number at the time the current table was opened: a table
    // never carries statements of another frame.
    long openingSerial_ = 0;
    long frameSerial_ = 0;
    int inLoop_ = 0;

    std::unique_ptr<ISTable> frameTable_;
    std::unique_ptr<ISTable> frameCopy_;
    std::set<std::string> frameFinished_;  // categories finished in this frame
    bool frameOpen_ = false;

    int tablesInBlock_ = 0;
    int nameCount_ = 0;
    int valueCursor_ = 0;
    int valueOrderCounter_ = 0;
    int blockCount_ = 0;
    int rowCount_ = 0;
    int columnCursor_ = 0;
    std::vector<int> valueOrder_;
    std::vector<int> valueColumn_;

    int frameNameCount_ = 0;
    int frameValueCursor_ = 0;
    int frameValueOrderCounter_ = 0;
    int frameRowCount_ = 0;
    int frameColumnCursor_ = 0;
    std::vector<int> frameValueOrder_;
    std::vector<int> frameValueColumn_;

    // Current statement value: plain (quoted or bare) or text ("." "?" or a
    // text field).
    bool havePlain_ = false;
    std::string plainValue_;
    std::string textValue_;

    std::string itemName_;
    std::string currentCategory_;
    std::string currentBlockName_ = "MISSING_DIC";
    std::string dictionaryBlockName_ = "MISSING_DIC";
    std::string frameCategory_;
    std::string currentFrameName_;
    std::string previousFrameName_;
    std::string openingFrameName_;
    std::string messages_;
};

// The parser whose parse is under way (one at a time), or null.
extern DICParser* dic_current_parser;
