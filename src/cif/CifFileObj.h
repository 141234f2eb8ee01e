// CifFileObj: a table file that fills itself from CIF text. Every category of
// every data block becomes one table, filed under its block's name.
#pragma once

#include "cif/CifParser.h"
#include "table/CifFileObjBase.h"

class CifFileObj : public CifFileObjBase {
public:
    // The base part (file name, mode, line width, null-value text, verbose
    // switch), then Init.
    CifFileObj(const char* fileName, int mode, int lineWidth = 80, const char* nullValue = "?",
               int* verbose = nullptr);
    ~CifFileObj() override;

    CifFileObj(const CifFileObj&) = delete;
    CifFileObj& operator=(const CifFileObj&) = delete;

    void Init();
    void Free();

    // Parses a CIF file into this object. Returns 0 after a parse (also one
    // that reported problems) and -1 when the file cannot be opened. When there
    // is something to report, *message (null or a text from an earlier call,
    // released here) is replaced by a new[] text the caller deletes with
    // delete[]: the parser's "ERROR - " / "Warning - " lines, or
    // "Unable to open file.". A clean parse leaves *message as it was.
    int ParseCif(const char* fileName, char** message);
    // The same, with the parser's error and warning counts (left unchanged
    // when the file cannot be opened).
    int ParseCif(const char* fileName, char** message, int& errors, int& warnings);
    // Keeping only the blocks and categories the filter accepts.
    int ParseCif(const char* fileName, char** message, const ParseFilter& filter);
    int ParseCif(const char* fileName, char** message, int& errors, int& warnings,
                 const ParseFilter& filter);

    // Result of the grammar for the last parse: 0 accepted, 1 abandoned,
    // 2 stack overflow (none before the first parse).
    int LastParseResult() const { return lastResult_; }
    // Why the last ParseCif could not open its input (errno; EISDIR for a
    // directory), 0 when it could.
    int LastOpenError() const { return openError_; }
    // False when the last parse could not write its log ("CifParser.log").
    bool LastLogWritten() const { return logWritten_; }

private:
    int RunParse(const char* fileName, char** message, int* errors, int* warnings,
                 const ParseFilter& filter);

    CifParser* parser_ = nullptr;
    char* fileName_ = nullptr;
    int lastResult_ = 0;
    int openError_ = 0;
    bool logWritten_ = true;
};
