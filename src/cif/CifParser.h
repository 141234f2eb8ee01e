// CifParser: builds one ISTable per CIF category from the grammar hooks and
// hands each finished table to a CifFileObjBase under its data block.
//
// Problems never stop a parse: each one is written as a line to
// "CifParser.log", appended to the message text and counted as an error or a
// warning. A parse reads its input with its own scanner state; one parser
// object reads one file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifScanner.h"
#include "core/CifArray.h"
#include "core/CifString.h"

class CifFileObjBase;
class ISTable;

// Which blocks and categories a parse keeps. With a flag of 0 a list names
// what is kept, with 1 what is dropped; an empty list keeps everything.
struct ParseFilter {
    ParseFilter() = default;
    ParseFilter(const ReVarCifArray<CifString>& blockNames,
                const ReVarCifArray<CifString>& categoryNames, int excludeBlocks,
                int excludeCategories);
    ParseFilter(const ParseFilter& other);
    ParseFilter& operator=(const ParseFilter& other);

    int AcceptCategory(const char* name) const;
    int AcceptBlock(const char* name) const;

    ReVarCifArray<CifString> blocks;
    ReVarCifArray<CifString> categories;
    int excludeBlocks = 0;
    int excludeCategories = 0;
};

// The log every parse writes in the working folder.
inline constexpr const char* kCifParserLog = "CifParser.log";

class CifParser : public CifScanner {
public:
    // Binds the input and the target, makes "CifParser.log" afresh in the
    // current directory. A null target makes Parse fail without reading.
    CifParser(FILE* input, CifFileObjBase* target, int* verbose,
              const ParseFilter& filter = ParseFilter());
    // Hands the last pending table to the target.
    ~CifParser() override;

    void Init();
    // 0 input accepted, 1 parse abandoned, 2 stack overflow, -1 no target.
    int Parse();

    const std::string& Messages() const { return messages_; }
    int Errors() const { return errors_; }
    int Warnings() const { return warnings_; }

    // Grammar hooks.
    void SetItemName(const char* text, int length) override;
    void AddItemValue() override;
    void ResetLoop() override;
    void BeginLoop() override;
    void AddLoopItem() override;
    void AddLoopValue() override;
    void CheckLoopCount() override;
    void SetValue(const char* text, int length) override;
    void SetTextValue(const char* text, int length) override;
    void SetInapplicable() override;
    void SetUnknown() override;
    void BeginBlock(const char* text, int length) override;
    void Error(const char* message) override;

private:
    void FlushTable();
    void HandOver();
    // The table of a statement's category, made current: the one being
    // filled, the target's one of this block (when the target can take it
    // back), or a new one. A category met again is reported and its values
    // are added to the same table, so nothing is lost. False when the
    // statement gets no table.
    bool OpenTable(const std::string& category);
    ISTable* Table() const { return pending_ ? pending_.get() : continued_; }
    // Appends `count` unknown values ("?") to a column.
    void PadColumn(int column, int count);
    // Loop values are gathered column by column in chunks of rows and
    // appended to the table a chunk at a time.
    void StoreLoopValue(int column, int row);
    void FlushChunk();
    void StartChunk();
    bool Accepted(const std::string& category) const;
    void RegisterLoopName();
    // The value of the current statement as a cell.
    CifString CurrentValue() const;
    void Warn(const std::string& logLine, const std::string& messageLine);
    void Warn(const std::string& line) { Warn(line, line); }
    std::string LineText() const { return std::to_string(Line()); }

    FILE* input_;
    CifString dotValue_;
    CifString unknownValue_;
    CifFileObjBase* target_ = nullptr;
    ParseFilter filter_;
    bool keepAll_;  // a filter with empty lists keeps everything
    // The table being filled: a new one owned here until it is handed over,
    // or one the target already holds that a repeated category continues.
    std::unique_ptr<ISTable> pending_;
    ISTable* continued_ = nullptr;
    std::string pendingName_;
    bool inLoop_ = false;
    int nameCount_ = 0;
    int valuePosition_ = 0;
    int loopColumns_ = 0;
    int blockCount_ = 0;
    int loopRows_ = 0;
    int itemColumns_ = 0;
    // Per loop-header position: the number (from 1) of the loop column its
    // name was given, or -1.
    std::vector<int> columnMap_;
    // The table column of each loop column, and which table columns the
    // current loop (or single-item group) has taken.
    std::vector<int> loopTableColumns_;
    std::vector<char> taken_;
    int groupRow_ = 0;  // the row a group of single items fills

    // Chunks hold about this many cells: many rows of a narrow loop, few of
    // a wide one.
    static constexpr int kChunkCells = 1 << 16;
    static constexpr int kChunkRows = 1024;
    bool loopOwnsTable_ = false;  // the current loop has a table to fill
    int chunkFirstRow_ = 0;       // loop row of the chunk's first row
    int chunkRows_ = 0;           // rows started in the chunk
    int chunkCapacity_ = 0;       // rows a chunk holds; 0 until the first value
    int chunkColumns_ = 0;
    std::vector<CifString> chunk_;  // column-major, chunkCapacity_ cells a column

    // Current statement value: plain text, or a shared "." / "?" string.
    const char* valueText_ = nullptr;
    int valueLength_ = 0;
    const CifString* valueString_ = nullptr;

    std::string itemName_;
    std::string category_;
    std::string block_;
    std::string messages_;
    int errors_ = 0;
    int warnings_ = 0;
};

// The parser whose parse is under way (one at a time), or null.
extern CifParser* cif_current_parser;
