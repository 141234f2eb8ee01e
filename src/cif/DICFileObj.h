// DICFileObj: the table file of a DDL2 dictionary. Its data blocks hold the
// dictionary's definition tables ("category", "item", "item_aliases",
// "category_key" and the other DDL categories), one data block per
// dictionary. Besides the table-file operations it reads and writes the
// dictionary text form.
#pragma once

#include <iosfwd>

#include "cif/DICParser.h"
#include "table/CifFileObjBase.h"

class ISTable;

class DICFileObj : public CifFileObjBase {
public:
    // The base part (file name, mode, line width, null-value text, verbose
    // switch), then Init. A text parse needs a mode that takes tables
    // (2, memory); the validation run opens ".odb" files in mode 1.
    DICFileObj(const char* fileName, int mode, int lineWidth = 80, const char* nullValue = "?",
               int* verbose = nullptr);
    ~DICFileObj() override;

    DICFileObj(const DICFileObj&) = delete;
    DICFileObj& operator=(const DICFileObj&) = delete;

    void Init();
    void Free();

    // Parses a DDL2 dictionary text into this object, checking it against the
    // DDL file object (whose first block holds the DDL's "category" and
    // "item" tables). *contents receives one row per (block, level, category)
    // met; when it is null a new table is made and handed to the caller.
    // Returns 0 after a parse (also one that reported problems; they are in
    // *messages, replaced by a new[] text, which a clean parse leaves alone)
    // and -1 when the file cannot be opened ("Unable to open file.").
    int ParseDictionary(const char* fileName, CifFileObjBase* ddl, ISTable** contents,
                        char** messages);
    // Result of the grammar for the last parse: 0 accepted, 1 abandoned,
    // 2 stack overflow.
    int LastParseResult() const { return lastResult_; }
    // Why the last ParseDictionary could not open its input (errno; EISDIR
    // for a directory), 0 when it could.
    int LastOpenError() const { return openError_; }

    // Lists the first block's "item_aliases" (name in 50 columns, alias in
    // 30). 1, or -1 when there is no such table.
    int ListItemAliasesFile(const char* outputName);
    int ListItemAliases(std::ostream& out);

    // Removes, from every table of every block, the rows whose category key
    // (from the dictionary's "category_key" in its first block) repeats an
    // earlier row's. A dictionary without "category_key" changes nothing.
    void RemoveDuplicateKeyRows(CifFileObjBase* dictionary);

    // Dictionary text writer: save-frame form and end-line form. Both return
    // 1, or -1 when the output cannot be created or written.
    int WriteDictionaryFile(const char* outputName, CifFileObjBase* ddl, ISTable* contents);
    int WriteDictionary(std::ostream& out, CifFileObjBase* ddl, ISTable* contents);
    int WriteDictionaryEndLinesFile(const char* outputName, CifFileObjBase* ddl, ISTable* contents);
    int WriteDictionaryEndLines(std::ostream& out, CifFileObjBase* ddl, ISTable* contents);

private:
    int WriteDictionaryForm(std::ostream& out, CifFileObjBase* ddl, ISTable* contents, bool frames);

    DICParser* parser_ = nullptr;
    char* fileName_ = nullptr;
    int lastResult_ = 0;
    int openError_ = 0;
};
