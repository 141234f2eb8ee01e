// Common base of the CIF and dictionary file objects: a table file plus what
// reading and writing CIF text needs (the text file of a running parse, the
// line width and null-value text of the writer, the caller's verbose switch).
#pragma once

#include <cstdio>
#include <iosfwd>

#include "core/CifArray.h"
#include "core/CifString.h"
#include "table/TblFileObj.h"

class CifFileObjBase : public TblFileObj {
public:
    CifFileObjBase(const char* fileName, int mode, int lineWidth_ = 80, const char* nullValue_ = "?",
                   int* verbose_ = nullptr);
    ~CifFileObjBase() override;
    CifFileObjBase(const CifFileObjBase&) = delete;
    CifFileObjBase& operator=(const CifFileObjBase&) = delete;

    void Init();
    void Free();

    FILE* GetTextFile() const { return textFile_; }
    void SetTextFile(FILE* file) { textFile_ = file; }
    int GetLineWidth() const { return lineWidth_; }
    const char* GetNullValue() const { return nullValue_; }
    int* GetVerbose() const { return verbose_; }

    // CIF text writer (defined with the CIF code in src/cif). Results: 1; 0
    // when a text field had to be changed to stay readable; -1 when the
    // output cannot be made or written; TBL_TABLE_READ when a stored table
    // cannot be read back (the other tables are written).
    int Write(const char* outputName, int sortFlag, int writeEmpty);
    int WriteStream(std::ostream& out, int sortFlag, int writeEmpty);
    int WriteStreamSorted(std::ostream& out, int writeEmpty);
    int WriteStreamInOrder(std::ostream& out, int writeEmpty);
    int WriteTablesFirst(const char* outputName, const ReVarCifArray<CifString>& tableNames, int writeEmpty);
    int WriteStreamTablesFirst(std::ostream& out, const ReVarCifArray<CifString>& tableNames, int writeEmpty);
    int WriteItemName(std::ostream& out, const char* category, const CifString& item, int* column);
    int WriteItemNameAligned(std::ostream& out, const char* category, const CifString& item, int* column);
    int NeedsQuotes(const CifString* value);
    int WriteValue(std::ostream& out, const CifString& value, int* column);
    int WriteLoopValue(std::ostream& out, const CifString& value, int* column, int width);

    // Dictionary conformance check (defined with the dictionary code in
    // src/cif), findings appended to "Diagnostics.log": 1 when all is well,
    // 0 when something was found; kCheckLogFailed when the log cannot be
    // written (errno says why), kCheckNoDictionary when the dictionary lacks
    // a definition table (the log names it).
    static constexpr int kCheckLogFailed = -1;
    static constexpr int kCheckNoDictionary = -2;
    int DataChecking(CifFileObjBase* dictionary);
    int CheckMandatoryCategories(CifFileObjBase* data, CifFileObjBase* dictionary, std::ostream& log);
    int CheckItemValues(CifFileObjBase* data, CifFileObjBase* dictionary, std::ostream& log);
    void UnescapeConstruct(const CifString& source, CifString& destination);

protected:
    FILE* textFile_ = nullptr;  // borrowed, set only while a parse runs
    int lineWidth_ = 80;
    char* nullValue_ = nullptr;  // own copy (new[]) or null
    int* verbose_ = nullptr;     // the caller's switch, not owned
};
