// STable: a named rectangle of text cells kept column by column.
//
// It knows names, columns, rows and cells, nothing of types, deleted rows or
// indices; ISTable derives from it and is the only table class created.
// Positions count from 0. Columns may hold fewer cells than numRows (a short
// column) and, after FillRow at numRows, one more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CifArray.h"
#include "core/CifString.h"
#include "core/PCifArray.h"

using CifStringArray = ReVarCifArray<CifString>;

// Status codes of the table classes; ISTable::GetErrorMessage has their texts.
// Results from -201 to -350 are warnings and count as success.
enum TableStatus : int {
    kTblOk = 0,
    kTblFailed = -1,
    kTblRowOutOfRange = -201,
    kTblColumnOutOfRange = -202,
    kTblNotSearchable = -203,
    kTblIndexNotFound = -204,
    kTblNewColumnEmpty = -205,
    kTblNullValue = -206,
    kTblColumnNotFound = -207,
    kTblSomeColumnsNotFound = -208,
    kTblNoIndex = -210,
    kTblNoRows = -211,
    kTblRowDeleted = -212,
    kTblIndexCorrupt = -213,
    kTblKeysIncompatible = -214,
    kTblWarningLimit = -350,
};

class STable {
public:
    virtual ~STable();
    STable(const STable&) = delete;
    STable& operator=(const STable&) = delete;

    // Administration
    void SetName(const char* name);
    void Reset();
    void Delete();
    void Copy(const STable& source);
    // Gives the room the columns grew into but do not fill back to the
    // system; for a table that is done growing (it may grow again).
    void ReleaseSpareRoom();

    // Read access
    const CifString& Name() const { return name; }
    int NumColumns() const { return numColumns; }
    int NumRows() const { return numRows; }
    int ColumnCapacity() const { return columnsAllocated; }
    const CifString& ColumnName(int column) const { return columnNames[static_cast<uint32_t>(column)]; }
    // The cells of a column, null for a position out of range.
    const CifStringArray* ColumnCells(int column) const;

    // Columns
    int AddColumn(const char* name);
    int InsertColumn(const char* name, int position);
    int InsertColumnWithValues(const CifArray<CifString>& values, const char* name, int position);
    int RenameColumn(const char* oldName, const char* newName);
    int FillColumn(const CifArray<CifString>& values, int column);
    int AddColumnValues(const CifArray<CifString>& values, int column);
    int AddColumnValuesByName(const CifArray<CifString>& values, const CifString& name);
    int AddColumnValue(const CifString& value, int column);
    int ClearColumn(int column);
    int DeleteColumn(int column);
    CifStringArray* GetColumn(int column) const;
    CifStringArray* GetColumnRange(int column, int firstRow, int lastRow) const;
    CifStringArray* GetColumnCells(int column, const PCifArray<int>& rows) const;
    int GetColumnIndex(const char* name) const;
    int GetColumnIndex(const CifString& name) const;
    CifStringArray* GetColumnNames() const;
    CifStringArray* GetItemNames() const;

    // Rows
    int AddRow();
    int InsertRow(int position);
    int InsertRowWithValues(const CifArray<CifString>& values, int position);
    int InsertFilledRow(const CifArray<CifString>& values, int position);
    int FillRow(const CifArray<CifString>& values, int row);
    int AppendValuesToRow(const CifArray<CifString>& values, int row);
    int AppendValueToRow(const CifString& value, int row);
    int ClearRow(int row);
    int DeleteRow(int row);
    CifStringArray* GetRow(int row) const;
    CifStringArray* GetRowRange(int row, int firstColumn, int lastColumn) const;

    // Cells
    int UpdateCell(const CifString& value, int column, int row);
    int GetCell(CifString& out, int column, int row) const;
    void Print() const;

protected:
    STable();

    bool ColumnInRange(int column) const { return column >= 0 && column < numColumns; }
    CifStringArray& Col(int column) { return *columns[static_cast<size_t>(column)]; }
    const CifStringArray& Col(int column) const { return *columns[static_cast<size_t>(column)]; }
    int ColLength(int column) const { return static_cast<int>(Col(column).Count()); }
    // Appends empty cells until the column has row + 1 cells.
    void PadColumn(int column, int row);
    // The first column (from the left) whose cell at the row is missing or
    // empty; -1 when there is none.
    int FirstOpenColumn(int row) const;
    // Start column of AppendValuesToRow; pads the columns it walks past.
    int AppendStartColumn(int row);
    void GrowColumnSlots();

    // Column lookups by name: a walk over a narrow table, a hash map from
    // name to position over a wide one (filled lazily, emptied whenever
    // names or positions change other than by appending).
    int FindColumn(const char* text, size_t length) const;
    void ForgetColumnNames() const;

    CifString name;
    int32_t numColumns;
    int32_t numRows;
    CifStringArray columnNames;
    int32_t columnsAllocated;
    // columnsAllocated slots; those at and beyond numColumns are null.
    std::vector<std::unique_ptr<CifStringArray>> columns;

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;
    // Made for wide tables only: most tables are narrow and many.
    mutable std::unique_ptr<NameIndex> nameIndex_;
    mutable int indexedColumns_ = 0;  // columns 0 .. indexedColumns_ - 1 are in nameIndex_
};
