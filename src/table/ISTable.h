// ISTable: the table of the whole system. Every CIF category, dictionary
// table and reference table is one.
//
// On top of STable it keeps, per column, a flags byte (value type, case and
// white-space options) and a column word; per row, a mark (0 live, 1
// deleted); and named indices, each a TblIndexObj tree holding one node per
// row (slot n is row n) keyed by the row's canonical key text. Deleted rows
// stay in place, unlinked from every tree, until PurgeDeletedRows.
//
// Every index tree has exactly one slot per row at all times (a cleared index
// holds none until it is defined again): operations that shift rows rebuild
// the indices instead of leaving them out of step.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/CifArray.h"
#include "core/CifString.h"
#include "core/PCifArray.h"
#include "table/STable.h"
#include "table/TblIndexObj.h"

class FileNavigator;

using RowList = ReVarPCifArray<int>;

// Column flag values, combined with |.
enum ColumnFlag : unsigned char {
    kColDefault = 16,
    kColCaseSensitive = 0,
    kColCaseInsensitive = 1,
    kColWhiteSpaceSensitive = 0,
    kColWhiteSpaceIgnored = 2,
    kColText = 16,
    kColInteger = 32,
    kColReal = 48,
};

class ISTable : public STable {
public:
    ISTable();
    explicit ISTable(const char* name);
    ~ISTable() override;

    void Reset();
    void Delete();
    void Copy(const ISTable& source);
    static const char* GetErrorMessage(int code);

    // Read access
    int FormatWord() const { return formatWord; }
    int DeletedCount() const { return deletedCount; }
    int IsRowDeleted(int row) const;
    char ColumnFlags(int column) const;
    const ReVarPCifArray<int>& KeyColumns() const { return keyColumns; }
    int NumIndices() const { return static_cast<int>(indexNames.Count()); }
    const CifString& IndexName(int index) const { return indexNames[static_cast<uint32_t>(index)]; }
    const ReVarPCifArray<int>& IndexColumnList(int index) const {
        return indexColumns[static_cast<uint32_t>(index)];
    }
    const TblIndexObj& IndexTree(int index) const { return indexTrees[static_cast<uint32_t>(index)]; }
    unsigned IndexFlag(int index) const { return indexFlags[static_cast<uint32_t>(index)]; }

    // ---- columns
    int AddColumn(const char* name, unsigned char flags = kColDefault);
    int InsertColumn(const char* name, int position, unsigned char flags = kColDefault);
    int InsertColumnWithValues(const CifArray<CifString>& values, const char* name, int position,
                               unsigned char flags = kColDefault);
    int GetColumnType(int column) const;
    int SetColumnFlags(unsigned char flags, int column);
    void NormaliseColumnFlags(int column);
    int FillColumn(const CifArray<CifString>& values, int column);
    int AddColumnValues(const CifArray<CifString>& values, int column);
    int AddColumnValuesByName(const CifArray<CifString>& values, const CifString& name);
    int AddColumnValue(const CifString& value, int column);
    int ClearColumn(int column);
    int EmptyColumn(int column);
    int DeleteColumn(int column);
    int GetColumnLength(int column) const;
    CifStringArray* GetColumn(int column) const { return STable::GetColumn(column); }

    // ---- rows
    int AddRow();
    int InsertRow(int position);
    int InsertRowWithValues(const CifArray<CifString>& values, int position);
    int InsertFilledRow(const CifArray<CifString>& values, int position);
    int FillRow(const CifArray<CifString>& values, int row);
    int AppendValuesToRow(const CifArray<CifString>& values, int row);
    int AppendValueToRow(const CifString& value, int row);
    int ClearRow(int row);
    int MarkRowDeleted(int row);
    int DeleteRow(int row);
    int RemoveRow(int row);
    void PurgeDeletedRows();
    CifStringArray* GetRow(int row) const;
    CifStringArray* GetRowRange(int row, int firstColumn, int lastColumn) const;

    // ---- cells
    int GetCell(CifString& out, int column, int row) const;
    int UpdateCell(const CifString& value, int column, int row);
    int ClearCell(int column, int row);
    int DeleteCell(int column, int row, int recount);

    // ---- indices, keys, canonical key text
    int CreateIndex(const CifString& name, const CifArray<CifString>& columnNames, unsigned flags = 0);
    int CreateIndexByPositions(const CifString& name, const PCifArray<int>& positions,
                               unsigned flags = 0);
    int FindIndex(const CifString& name) const;
    int DeleteIndex(const CifString& name);
    void DeleteIndexAt(int index);
    void ClearIndex(int index);
    void ClearAllIndices();
    int RebuildIndex(const CifString& name);
    int RebuildIndexAt(int index);
    void RebuildAllIndices();
    int IndexRow(int index, int row);
    int IndexRowByName(const CifString& name, int row);
    void IndexRowInAll(int row);
    int IndexUsesColumn(int index, int column) const;
    void PadColumns();
    int SetKey(const PCifArray<int>& positions);
    int SetKeyByNames(const CifArray<CifString>& names);
    int CheckKeys(const CifArray<CifString>& keyNames, std::ostream& log, int checkFlag);
    int CheckIndices(int column) const;
    CifString CanonicalCell(int column, int row) const;
    CifString CanonicalValue(const CifString& value, int column) const;
    CifStringArray* GetColumnInIndexOrder(int column, const CifString& indexName);

    static RowList* IntersectRowLists(const PCifArray<int>* a, const PCifArray<int>* b);
    static RowList* UniteRowLists(const PCifArray<int>* a, const PCifArray<int>* b);
    static RowList* IntersectAllRowLists(const PCifArray<int>* const* lists, int count);
    static RowList* UniteAllRowLists(const PCifArray<int>* const* lists, int count);
    static void SortRowList(PCifArray<int>& list, int count);

    // ---- search. Values are matched against the first n columns (n values);
    // every member sets *code (0 when all went well).
    // Kind 1: all equal, ascending row numbers.
    RowList* Search(const CifArray<CifString>& values, const CifArray<CifString>& names, int* code);
    RowList* Search(const CifArray<CifString>& values, const PCifArray<int>& columns, int* code);
    RowList* Search(const CifString& value, const CifString& name, int* code);
    RowList* Search(const CifString& value, int column, int* code);
    RowList* SearchInIndex(int index, const CifArray<CifString>& values, const PCifArray<int>& columns,
                           int* code);
    RowList* SearchInIndex(int index, const CifArray<CifString>& values,
                           const CifArray<CifString>& names, int* code);
    RowList* SearchByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                               const PCifArray<int>& columns, int* code);
    RowList* SearchByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                               const CifArray<CifString>& names, int* code);
    // Kind 2: presence, 1 or 0.
    int IsPresent(const CifArray<CifString>& values, const CifArray<CifString>& names, int* code);
    int IsPresent(const CifArray<CifString>& values, const PCifArray<int>& columns, int* code);
    int IsPresentInIndex(int index, const CifArray<CifString>& values, const PCifArray<int>& columns,
                         int* code);
    int IsPresentInIndex(int index, const CifArray<CifString>& values,
                         const CifArray<CifString>& names, int* code);
    int IsPresentByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                             const PCifArray<int>& columns, int* code);
    int IsPresentByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                             const CifArray<CifString>& names, int* code);
    // Kind 3: first row in key order, or a negative value.
    int FindFirst(const CifArray<CifString>& values, const CifArray<CifString>& names, int* code);
    int FindFirst(const CifArray<CifString>& values, const PCifArray<int>& columns, int* code);
    int FindFirstInIndex(int index, const CifArray<CifString>& values, const PCifArray<int>& columns,
                         int* code);
    int FindFirstInIndex(int index, const CifArray<CifString>& values,
                         const CifArray<CifString>& names, int* code);
    int FindFirstByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                             const PCifArray<int>& columns, int* code);
    int FindFirstByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                             const CifArray<CifString>& names, int* code);

    // Kind 4: keys before the values, descending key order.
    RowList* SearchLess(const CifArray<CifString>& values, const CifArray<CifString>& names,
                        int* code);
    RowList* SearchLess(const CifArray<CifString>& values, const PCifArray<int>& columns,
                        int* code);
    RowList* SearchLessInIndex(int index, const CifArray<CifString>& values,
                               const PCifArray<int>& columns, int* code);
    RowList* SearchLessInIndex(int index, const CifArray<CifString>& values,
                               const CifArray<CifString>& names, int* code);
    RowList* SearchLessByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                   const PCifArray<int>& columns, int* code);
    RowList* SearchLessByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                   const CifArray<CifString>& names, int* code);
    // Kind 5: keys up to and including the values, descending key order.
    RowList* SearchLessOrEqual(const CifArray<CifString>& values, const CifArray<CifString>& names,
                               int* code);
    RowList* SearchLessOrEqual(const CifArray<CifString>& values, const PCifArray<int>& columns,
                               int* code);
    RowList* SearchLessOrEqualInIndex(int index, const CifArray<CifString>& values,
                                      const PCifArray<int>& columns, int* code);
    RowList* SearchLessOrEqualInIndex(int index, const CifArray<CifString>& values,
                                      const CifArray<CifString>& names, int* code);
    RowList* SearchLessOrEqualByIndexName(const CifString& indexName,
                                          const CifArray<CifString>& values,
                                          const PCifArray<int>& columns, int* code);
    RowList* SearchLessOrEqualByIndexName(const CifString& indexName,
                                          const CifArray<CifString>& values,
                                          const CifArray<CifString>& names, int* code);
    // Kind 6: keys after the values, ascending key order.
    RowList* SearchGreater(const CifArray<CifString>& values, const CifArray<CifString>& names,
                           int* code);
    RowList* SearchGreater(const CifArray<CifString>& values, const PCifArray<int>& columns,
                           int* code);
    RowList* SearchGreaterInIndex(int index, const CifArray<CifString>& values,
                                  const PCifArray<int>& columns, int* code);
    RowList* SearchGreaterInIndex(int index, const CifArray<CifString>& values,
                                  const CifArray<CifString>& names, int* code);
    RowList* SearchGreaterByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                      const PCifArray<int>& columns, int* code);
    RowList* SearchGreaterByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                      const CifArray<CifString>& names, int* code);
    // Kind 7: keys from the values on, ascending key order.
    RowList* SearchGreaterOrEqual(const CifArray<CifString>& values,
                                  const CifArray<CifString>& names, int* code);
    RowList* SearchGreaterOrEqual(const CifArray<CifString>& values, const PCifArray<int>& columns,
                                  int* code);
    RowList* SearchGreaterOrEqualInIndex(int index, const CifArray<CifString>& values,
                                         const PCifArray<int>& columns, int* code);
    RowList* SearchGreaterOrEqualInIndex(int index, const CifArray<CifString>& values,
                                         const CifArray<CifString>& names, int* code);
    RowList* SearchGreaterOrEqualByIndexName(const CifString& indexName,
                                             const CifArray<CifString>& values,
                                             const PCifArray<int>& columns, int* code);
    RowList* SearchGreaterOrEqualByIndexName(const CifString& indexName,
                                             const CifArray<CifString>& values,
                                             const CifArray<CifString>& names, int* code);

    // Kind 8: rows from the lower values up to and including the upper
    // values, ascending key order. The upper list holds as many values as the
    // lower one; a row ends the walk at its first column (canonical text)
    // that sorts after the upper value.
    RowList* SearchBetween(const CifArray<CifString>& lower, const CifArray<CifString>& upper,
                           const CifArray<CifString>& names, int* code);
    RowList* SearchBetween(const CifArray<CifString>& lower, const CifArray<CifString>& upper,
                           const PCifArray<int>& columns, int* code);
    RowList* SearchBetweenInIndex(int index, const CifArray<CifString>& lower,
                                  const CifArray<CifString>& upper, const PCifArray<int>& columns,
                                  int* code);
    RowList* SearchBetweenInIndex(int index, const CifArray<CifString>& lower,
                                  const CifArray<CifString>& upper, const CifArray<CifString>& names,
                                  int* code);
    RowList* SearchBetweenByIndexName(const CifString& indexName, const CifArray<CifString>& lower,
                                      const CifArray<CifString>& upper,
                                      const PCifArray<int>& columns, int* code);
    RowList* SearchBetweenByIndexName(const CifString& indexName, const CifArray<CifString>& lower,
                                      const CifArray<CifString>& upper,
                                      const CifArray<CifString>& names, int* code);

    // ---- comparison and printing
    void Print() const;
    void PrintInIndexOrder(int index);
    void PrintInIndexOrder(const CifString& indexName);
    static int Compare(ISTable& a, ISTable& b);
    static int Merge(ISTable& target, ISTable& source, int mode);

    // Serialisation (ISTableIO.cpp)
    // Appends the table at the navigator's next item; the objectId (its first
    // item) or a negative status.
    int WriteObject(FileNavigator* nav) const;
    // Replaces the contents by the table stored at objectId; 0, or -405/-406
    // with the table left empty. *numItems gets the number of items the
    // stored form occupies.
    int ReadObject(int objectId, FileNavigator* nav, int* numItems = nullptr);
    // The readers of the three stored layouts; item is the one after the
    // name item and is left after the last item read.
    int ReadLayout2(int& item, FileNavigator* nav);
    int ReadLayout1(int& item, FileNavigator* nav);
    int ReadLayout0(int& item, FileNavigator* nav);

private:
    enum class Kind { Equal, Present, First, Less, LessOrEqual, Greater, GreaterOrEqual, Between };
    struct SearchResult {
        RowList* rows = nullptr;
        int value = 0;  // kinds 2 and 3
    };

    bool RowInRange(int row) const { return row >= 0 && row < numRows; }
    // Canonical key text of a row in an index: each column's canonical cell
    // text followed by one blank.
    CifString RowKey(int index, int row) const;
    bool TreeInStep(int index) const;
    // Indexes rows 0 to numRows - 1 into the index's tree, which is empty.
    void IndexAllRows(int index);
    // A tree read from a file can be used as it is (else it is rebuilt).
    bool StoredTreeUsable(int index) const;
    // Indices whose column list holds the column are indexed again at the row.
    void IndexRowWhereUsed(int column, int row);
    void RebuildWhereUsed(int column);
    // Row marks and numRows after numRows was raised by a column operation.
    void AddRowsUpTo(int newNumRows);
    void ShrinkRowsTo(int newNumRows);
    int WantedCaseFlag(int column) const;

    int ChooseIndex(Kind kind, const PCifArray<int>& columns);
    SearchResult Worker(Kind kind, int index, const CifArray<CifString>& values,
                        const CifArray<CifString>* upper, const PCifArray<int>& columns, int* code);
    bool RowMatches(int row, const CifArray<CifString>& canonicalValues,
                    const PCifArray<int>& columns) const;
    SearchResult ByPositions(Kind kind, const CifArray<CifString>& values,
                             const CifArray<CifString>* upper, const PCifArray<int>& columns,
                             int* code);
    SearchResult ByNames(Kind kind, const CifArray<CifString>& values, const CifArray<CifString>* upper,
                         const CifArray<CifString>& names, int* code);
    SearchResult OnIndex(Kind kind, int index, const CifArray<CifString>& values,
                         const CifArray<CifString>* upper, const PCifArray<int>& columns, int* code);
    SearchResult OnIndexByNames(Kind kind, int index, const CifArray<CifString>& values,
                                const CifArray<CifString>* upper, const CifArray<CifString>& names,
                                int* code);
    SearchResult ByIndexName(Kind kind, const CifString& indexName, const CifArray<CifString>& values,
                             const CifArray<CifString>* upper, const PCifArray<int>& columns,
                             int* code);
    SearchResult ByIndexNameNames(Kind kind, const CifString& indexName,
                                  const CifArray<CifString>& values, const CifArray<CifString>* upper,
                                  const CifArray<CifString>& names, int* code);
    static SearchResult TooFewColumns(Kind kind, int* code, int setCode);
    static SearchResult AbsentIndex(Kind kind, int* code);

    void PrintRows(int countShown, const std::vector<int>& rows) const;
    static int KeysCompatible(const ISTable& first, const ISTable& second);

    int32_t formatWord;
    ReVarPCifArray<unsigned int> rowMarks;
    int32_t deletedCount;
    ReVarCifArray<CifString> indexNames;
    ReVarCifArray<ReVarPCifArray<int> > indexColumns;
    ReVarCifArray<TblIndexObj> indexTrees;
    ReVarPCifArray<unsigned int> indexFlags;
    ReVarPCifArray<int> keyColumns;
    ReVarPCifArray<unsigned int> columnWords;
    ReVarPCifArray<char> columnFlags;
};
