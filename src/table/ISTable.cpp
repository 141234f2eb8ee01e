// ISTable: life cycle, columns, rows and cells.
#include "table/ISTable.h"

#include <algorithm>

namespace {

// Returns kColDefault when the high nibble is 0 or above 3. Otherwise it keeps the high nibble and
// the two low bits and clears bits 2 and 3. For example, 0x2D becomes 0x21, while 0x45 and 0x03
// both become kColDefault.
unsigned char Normalised(unsigned char b) {
    const unsigned t = b >> 4;
    if (t == 0 || t > 3) return kColDefault;
    return static_cast<unsigned char>(b & 0xF3);
}

// Each new column gets this value in columnWords, from AddColumn and InsertColumn alike.
const unsigned int kColumnWord = 15;

}  // namespace

// These are the same values Reset restores, so a fresh table and a reset one start alike.
ISTable::ISTable() : formatWord(4), deletedCount(0) {}

ISTable::ISTable(const char* tableName) : ISTable() { SetName(tableName); }

ISTable::~ISTable() { Delete(); }

// Clears the column flags and words and the deletion count. It leaves rowMarks and the index lists
// alone; Delete clears those before it calls this.
void ISTable::Reset() {
    STable::Reset();
    columnFlags.Clear();
    columnWords.Clear();
    deletedCount = 0;
    formatWord = 4;
}

// Base data goes first, then every ISTable list, then Reset, which also runs STable::Reset.
void ISTable::Delete() {
    STable::Delete();
    rowMarks.Clear();
    indexNames.Clear();
    indexColumns.Clear();
    indexTrees.Clear();
    indexFlags.Clear();
    keyColumns.Clear();
    Reset();
}

void ISTable::Copy(const ISTable& source) {
    // Without this check, Delete would empty the source before it is copied.
    if (&source == this) return;
    Delete();
    STable::Copy(source);
    formatWord = source.formatWord;
    rowMarks = source.rowMarks;
    deletedCount = source.deletedCount;
    indexNames = source.indexNames;
    indexColumns = source.indexColumns;
    indexTrees = source.indexTrees;
    indexFlags = source.indexFlags;
    keyColumns = source.keyColumns;
    columnFlags = source.columnFlags;
    columnWords = source.columnWords;
}

// Each code maps to a string literal. -350 is the boundary between warnings and errors, and any
// unlisted code gives "Unknown error code".
const char* ISTable::GetErrorMessage(int code) {
    switch (code) {
        case 0: return "No Error";
        case -201: return "WARNING: Row index out of bounds";
        case -202: return "WARNING: Column index out of bounds";
        case -203: return "WARNING: Column is not searchable";
        case -205: return "WARNING: New column has nothing";
        case -206: return "WARNING: Attempting to add or update a null value to the table -- ignored";
        case -207: return "WARNING: Column name not found";
        case -208: return "WARNING: Some column names not found -- ignoring these names";
        case -209: return "WARNING: Regular expression compilation failed";
        case -210: return "WARNING: There's no appropriate index to make the search";
        case -211: return "WARNING: No rows are found";
        case -212: return "WARNING: The row is deleted";
        case -213: return "WARNING: The index is currupted - try to rebuild it";
        case -275: return "WARNING: Assertion on ISTable had an exception";
        case -280:
            return "WARNING: Assertion on ISTable showed null pointer to data -- Table may not have "
                   "been initialized correctly";
        case -350: return "Any value less than this is a warning";
        case -400: return "ERROR: Null comparison made -- cannot continue comparison";
        case -401: return "ERROR: Could not convert CifString to double";
        case -402: return "ERROR: Could not convert CifString to double";
        case -403: return "ERROR: Cannot search a list that is null";
        case -404: return "ERROR: Attempting to change column to OR column has an illegal datatype";
        case -405: return "ERROR: Cannot write or get an object without an instance of FileNavigator";
        case -406:
            return "ERROR: There is an internal class error -- may lead to unpedictable behavior";
        default: return "Unknown error code";
    }
}

int ISTable::IsRowDeleted(int row) const {
    // A row with no mark counts as not deleted (0), not as an error. Any nonzero mark counts as
    // deleted.
    if (row < 0 || static_cast<uint32_t>(row) >= rowMarks.Count()) return 0;
    return rowMarks[static_cast<uint32_t>(row)] != 0 ? 1 : 0;
}

char ISTable::ColumnFlags(int column) const {
    // Gives 0 both for a missing column and for a column with no flags byte.
    if (!ColumnInRange(column) || static_cast<uint32_t>(column) >= columnFlags.Count()) return 0;
    return columnFlags[static_cast<uint32_t>(column)];
}

// ---- row bookkeeping --------------------------------------------------------

void ISTable::AddRowsUpTo(int newNumRows) {
    // For example, with numRows 3 and newNumRows 5, rows 3 and 4 get live (0) marks. numRows is
    // raised before each of them is indexed in all indices. rowMarks only grows here and is never
    // cut.
    const int first = numRows;
    if (newNumRows <= first) return;
    while (static_cast<int>(rowMarks.Count()) < newNumRows) rowMarks.Add(0u);
    numRows = newNumRows;
    for (int r = first; r < newNumRows; ++r) IndexRowInAll(r);
}

// Only the marks and the row count change here, not the column cells. The deletion count is
// recounted from the marks that remain. For example, marks [0,1,0,1] shrunk to 2 give [0,1] and
// deletedCount 1.
void ISTable::ShrinkRowsTo(int newNumRows) {
    if (newNumRows >= numRows) return;
    if (static_cast<int>(rowMarks.Count()) > newNumRows) {
        rowMarks.DeleteLast(rowMarks.Count() - static_cast<uint32_t>(newNumRows));
    }
    numRows = newNumRows;
    deletedCount = 0;
    for (unsigned int m : rowMarks) deletedCount += m != 0 ? 1 : 0;
    RebuildAllIndices();
}

void ISTable::IndexRowWhereUsed(int column, int row) {
    // Re-indexes one row, and only in the indices built on `column`.
    for (int i = 0; i < NumIndices(); ++i) {
        if (IndexUsesColumn(i, column)) IndexRow(i, row);
    }
}

void ISTable::RebuildWhereUsed(int column) {
    // Rebuilds whole indices, but only those built on `column`.
    for (int i = 0; i < NumIndices(); ++i) {
        if (IndexUsesColumn(i, column)) RebuildIndexAt(i);
    }
}

// ---- columns ----------------------------------------------------------------

int ISTable::AddColumn(const char* columnName, unsigned char flags) {
    const int at = STable::AddColumn(columnName);
    // On failure no flags or words are added, so columnFlags and columnWords stay one entry per
    // column.
    if (at < 0) return at;
    columnFlags.Add(static_cast<char>(flags));
    columnWords.Add(kColumnWord);
    NormaliseColumnFlags(at);
    return at;
}

int ISTable::InsertColumn(const char* columnName, int position, unsigned char flags) {
    // Inserting at the end is plain appending, so no index or key numbers need to shift.
    if (position == numColumns) return AddColumn(columnName, flags);
    const int at = STable::InsertColumn(columnName, position);
    if (at < 0) return at;
    const char f = static_cast<char>(flags);
    columnFlags.Insert(static_cast<uint32_t>(at), &f, 1);
    columnWords.Insert(static_cast<uint32_t>(at), &kColumnWord, 1);
    NormaliseColumnFlags(at);
    // Column numbers at or after `at` move up one. For example, an index on [1,3] with an insert
    // at 2 becomes [1,4].
    for (auto& list : indexColumns) {
        for (int& c : list) {
            if (c >= at) ++c;
        }
    }
    // The key columns name the same columns as the "key" index.
    for (int& c : keyColumns) {
        if (c >= at) ++c;
    }
    return at;
}

int ISTable::InsertColumnWithValues(const CifArray<CifString>& values, const char* columnName,
                                    int position, unsigned char flags) {
    // Gives the new column's position, or the FillColumn error. On a failed fill the column stays
    // inserted.
    const int at = InsertColumn(columnName, position, flags);
    if (at < 0) return at;
    const int filled = FillColumn(values, at);
    return filled != kTblOk ? filled : at;
}

int ISTable::GetColumnType(int column) const {
    if (!ColumnInRange(column)) return 0;
    // The high nibble of the flags byte, which after normalisation is 1 to 3 or the high nibble of
    // kColDefault.
    return static_cast<unsigned char>(ColumnFlags(column)) >> 4;
}

int ISTable::SetColumnFlags(unsigned char flags, int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    unsigned char b = static_cast<unsigned char>(columnFlags[static_cast<uint32_t>(column)]);
    // The type nibble is replaced only when the given one is nonzero, while the low two bits are
    // always replaced. For example, b 0x21 with flags 0x02 gives 0x22, and with flags 0x31 it
    // gives 0x31.
    if ((flags >> 4) != 0) b = static_cast<unsigned char>((b & 0x0F) | (flags & 0xF0));
    b = static_cast<unsigned char>((b & ~0x03) | (flags & 0x03));
    columnFlags[static_cast<uint32_t>(column)] = static_cast<char>(b);
    NormaliseColumnFlags(column);
    return kTblOk;
}

void ISTable::NormaliseColumnFlags(int column) {
    // Does nothing for a column with no flags byte, as ColumnFlags reads it.
    if (!ColumnInRange(column) || static_cast<uint32_t>(column) >= columnFlags.Count()) return;
    char& b = columnFlags[static_cast<uint32_t>(column)];
    b = static_cast<char>(Normalised(static_cast<unsigned char>(b)));
}

int ISTable::FillColumn(const CifArray<CifString>& values, int column) {
    const int before = numRows;
    const int r = STable::FillColumn(values, column);
    // A base failure returns before any mark or index is touched.
    if (r != kTblOk) return r;
    if (numRows > before) {
        // New rows: marks for them, and every index needs their slots.
        while (static_cast<int>(rowMarks.Count()) < numRows) rowMarks.Add(0u);
        RebuildAllIndices();
    } else {
        RebuildWhereUsed(column);
    }
    return kTblOk;
}

int ISTable::AddColumnValues(const CifArray<CifString>& values, int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (values.Count() == 0) return kTblNullValue;
    const int oldLength = ColLength(column);
    Col(column).Append(values);
    const int newLength = ColLength(column);
    // Cells that land in rows already present are re-indexed for this column, and cells past
    // numRows become new rows. For example, numRows 4, column length 2 and 5 values give length 7:
    // rows 2 and 3 are re-indexed where used, and rows 4 to 6 are added.
    for (int r = oldLength; r < std::min(numRows, newLength); ++r) IndexRowWhereUsed(column, r);
    AddRowsUpTo(newLength);
    return kTblOk;
}

int ISTable::AddColumnValuesByName(const CifArray<CifString>& values, const CifString& columnName) {
    const int column = GetColumnIndex(columnName);
    // An unknown name gives kTblColumnNotFound.
    if (column < 0) return kTblColumnNotFound;
    return AddColumnValues(values, column);
}

int ISTable::AddColumnValue(const CifString& value, int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    // The new cell's row is the column's old length. It is either an existing row to re-index or
    // one new row.
    const int row = ColLength(column);
    Col(column).Add(value);
    if (row < numRows) {
        IndexRowWhereUsed(column, row);
    } else {
        AddRowsUpTo(row + 1);
    }
    return kTblOk;
}

int ISTable::ClearColumn(int column) {
    // The row count stays the same; only the indices on this column are rebuilt.
    const int r = STable::ClearColumn(column);
    if (r != kTblOk) return r;
    RebuildWhereUsed(column);
    return kTblOk;
}

int ISTable::EmptyColumn(int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    // The rows can shrink only if this column was one that reached numRows.
    const bool wasFull = ColLength(column) >= numRows;
    Col(column).Clear();
    int longest = 0;
    for (int c = 0; c < numColumns; ++c) longest = std::max(longest, ColLength(c));
    // For example, with column lengths 5 and 3 and numRows 5, emptying column 0 shrinks the rows
    // to 3. ShrinkRowsTo then rebuilds every index, so the narrower rebuild is skipped.
    if (wasFull && longest < numRows) {
        ShrinkRowsTo(longest);
    } else {
        RebuildWhereUsed(column);
    }
    return kTblOk;
}

int ISTable::DeleteColumn(int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    const bool wasFull = ColLength(column) >= numRows;
    // Flags and words go first so they stay aligned once the base column is removed.
    columnWords.Delete(static_cast<uint32_t>(column), 1);
    columnFlags.Delete(static_cast<uint32_t>(column), 1);
    STable::DeleteColumn(column);
    // indexColumns still holds the old numbers here, so the test uses the deleted column's number
    // before the shift below. The walk runs from the last index down, so each removal leaves the
    // positions of the indices still to be checked unchanged.
    for (int i = NumIndices() - 1; i >= 0; --i) {
        if (IndexUsesColumn(i, column)) DeleteIndexAt(i);
    }
    for (auto& list : indexColumns) {
        for (int& c : list) {
            if (c > column) --c;
        }
    }
    // Key columns follow their columns; a deleted one leaves the key.
    ReVarPCifArray<int> keys;
    // For example, keys [0,2,4] with column 2 deleted become [0,3].
    for (int c : keyColumns) {
        if (c != column) keys.Add(c > column ? c - 1 : c);
    }
    keyColumns = keys;
    if (wasFull) {
        // The rows shrink only when no remaining column is full; the first
        // full one ends the search.
        int longest = 0;
        for (int c = 0; c < numColumns && longest < numRows; ++c) longest = std::max(longest, ColLength(c));
        // When a full column remains, longest equals numRows and nothing shrinks.
        ShrinkRowsTo(longest);
    }
    return kTblOk;
}

int ISTable::GetColumnLength(int column) const {
    // A negative result is an error code, not a length.
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    return ColLength(column);
}

// ---- rows -------------------------------------------------------------------

int ISTable::AddRow() { return InsertRow(numRows); }

int ISTable::InsertRow(int position) {
    // A position equal to numRows appends the row.
    if (position < 0 || position > numRows) return kTblRowOutOfRange;
    const bool atEnd = position == numRows;
    STable::InsertRow(position);
    // An appended row needs only its own mark and index nodes. An inner insert shifts every later
    // row, so all trees are rebuilt.
    if (atEnd) {
        rowMarks.Add(0u);
        IndexRowInAll(position);
    } else {
        const unsigned int live = 0;
        rowMarks.Insert(static_cast<uint32_t>(position), &live, 1);
        // Later rows moved down a slot: the trees are rebuilt over them.
        RebuildAllIndices();
    }
    // Gives the new row count, not the position.
    return numRows;
}

int ISTable::InsertRowWithValues(const CifArray<CifString>& values, int position) {
    const int inserted = InsertRow(position);
    // A failed fill leaves the empty row inserted.
    if (inserted < 0) return inserted;
    const int filled = FillRow(values, position);
    if (filled < 0) return filled;
    // Gives the position, whereas InsertFilledRow gives the row count.
    return position;
}

int ISTable::InsertFilledRow(const CifArray<CifString>& values, int position) {
    const int inserted = InsertRow(position);
    if (inserted < 0) return inserted;
    const int filled = FillRow(values, position);
    if (filled < 0) return filled;
    return numRows;
}

int ISTable::FillRow(const CifArray<CifString>& values, int row) {
    if (!RowInRange(row)) return kTblRowOutOfRange;
    // The base result is not checked; every index is re-indexed for the row.
    STable::FillRow(values, row);
    IndexRowInAll(row);
    return kTblOk;
}

int ISTable::AppendValuesToRow(const CifArray<CifString>& values, int row) {
    if (!RowInRange(row)) return kTblRowOutOfRange;
    if (values.Count() == 0) return kTblNullValue;
    // Values fill consecutive columns from AppendStartColumn(row), and any beyond the last column
    // are dropped. For example, 5 columns, start 3 and 4 values fill columns 3 and 4 only.
    const int start = AppendStartColumn(row);
    const int end = std::min(numColumns, start + static_cast<int>(values.Count()));
    for (int c = start; c < end; ++c) {
        PadColumn(c, row);
        Col(c)[static_cast<uint32_t>(row)] = values[static_cast<uint32_t>(c - start)];
    }
    // Each index is re-indexed at most once, if it uses any written column.
    for (int i = 0; i < NumIndices(); ++i) {
        bool uses = false;
        for (int c = start; c < end && !uses; ++c) uses = IndexUsesColumn(i, c) != 0;
        if (uses) IndexRow(i, row);
    }
    return kTblOk;
}

int ISTable::AppendValueToRow(const CifString& value, int row) {
    // Row may equal numRows here, unlike RowInRange callers.
    if (row < 0 || row > numRows || numColumns == 0) return kTblRowOutOfRange;
    // The open column is checked before AddRow, so a full row never adds a row.
    if (FirstOpenColumn(row) < 0) return kTblRowOutOfRange;
    // The row past the last one becomes a real row (mark and index nodes).
    if (row == numRows) AddRow();
    const int c = FirstOpenColumn(row);
    PadColumn(c, row);
    Col(c)[static_cast<uint32_t>(row)] = value;
    IndexRowWhereUsed(c, row);
    return kTblOk;
}

int ISTable::ClearRow(int row) {
    if (!RowInRange(row)) return kTblRowOutOfRange;
    STable::ClearRow(row);
    IndexRowInAll(row);
    return kTblOk;
}

int ISTable::MarkRowDeleted(int row) {
    if (!RowInRange(row) || static_cast<uint32_t>(row) >= rowMarks.Count()) return kTblRowOutOfRange;
    // Marking twice reports kTblRowDeleted and does not count the row again.
    if (rowMarks[static_cast<uint32_t>(row)] != 0) return kTblRowDeleted;
    rowMarks[static_cast<uint32_t>(row)] = 1;
    ++deletedCount;
    // The marked row keeps its slot and is re-indexed with its mark.
    IndexRowInAll(row);
    return kTblOk;
}

int ISTable::DeleteRow(int row) {
    const int r = MarkRowDeleted(row);
    if (r != kTblOk) return r;
    // Purging removes every marked row, not only this one.
    PurgeDeletedRows();
    return kTblOk;
}

int ISTable::RemoveRow(int row) {
    // Unlike DeleteRow, this needs no mark and leaves other marked rows in place.
    if (!RowInRange(row)) return kTblRowOutOfRange;
    for (int c = 0; c < numColumns; ++c) {
        // Columns too short to hold the row lose nothing.
        if (ColLength(c) > row) Col(c).Delete(static_cast<uint32_t>(row), 1);
    }
    if (static_cast<uint32_t>(row) < rowMarks.Count()) {
        if (rowMarks[static_cast<uint32_t>(row)] != 0) --deletedCount;
        rowMarks.Delete(static_cast<uint32_t>(row), 1);
    }
    --numRows;
    RebuildAllIndices();
    return kTblOk;
}

void ISTable::PurgeDeletedRows() {
    // One pass per column keeps the live rows' cells in order.
    auto removed = [this](int r) {
        return static_cast<uint32_t>(r) < rowMarks.Count() && r < numRows &&
               rowMarks[static_cast<uint32_t>(r)] != 0;
    };
    // For example, marks [0,1,0,1] and cells a,b,c,d leave a,c.
    for (int c = 0; c < numColumns; ++c) {
        CifStringArray& col = Col(c);
        uint32_t kept = 0;
        for (uint32_t r = 0; r < col.Count(); ++r) {
            if (removed(static_cast<int>(r))) continue;
            if (kept != r) col[kept] = std::move(col[r]);
            ++kept;
        }
        col.DeleteLast(col.Count() - kept);
    }
    uint32_t kept = 0;
    int gone = 0;
    for (uint32_t r = 0; r < rowMarks.Count(); ++r) {
        // Marks past numRows are kept even when nonzero.
        if (rowMarks[r] != 0 && static_cast<int>(r) < numRows) {
            ++gone;
            continue;
        }
        rowMarks[kept++] = rowMarks[r];
    }
    rowMarks.DeleteLast(rowMarks.Count() - kept);
    numRows -= gone;
    deletedCount -= gone;
    // The count never goes below zero, even if it was already out of step with the marks.
    if (deletedCount < 0) deletedCount = 0;
    RebuildAllIndices();
}

// Covers all columns; null for a deleted or out-of-range row.
CifStringArray* ISTable::GetRow(int row) const { return GetRowRange(row, 0, numColumns - 1); }

CifStringArray* ISTable::GetRowRange(int row, int firstColumn, int lastColumn) const {
    if (!RowInRange(row) || IsRowDeleted(row)) return nullptr;
    return STable::GetRowRange(row, firstColumn, lastColumn);
}

// ---- cells ------------------------------------------------------------------

int ISTable::GetCell(CifString& out, int column, int row) const {
    // The row is checked against the marks rather than numRows, and before the column. So a bad
    // row and a bad column give the row error.
    if (row < 0 || static_cast<uint32_t>(row) >= rowMarks.Count()) return kTblRowOutOfRange;
    if (rowMarks[static_cast<uint32_t>(row)] != 0) return kTblRowDeleted;
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    // A column shorter than the row gives kTblRowOutOfRange, not an empty value.
    if (row >= ColLength(column)) return kTblRowOutOfRange;
    out = Col(column)[static_cast<uint32_t>(row)];
    return kTblOk;
}

int ISTable::UpdateCell(const CifString& value, int column, int row) {
    // Both checks run before PadColumn, so a bad call changes nothing.
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (!RowInRange(row)) return kTblRowOutOfRange;
    PadColumn(column, row);
    // Set and re-index once: re-indexing the cleared cell first could let a
    // unique index take the row for a duplicate of some other empty row.
    Col(column)[static_cast<uint32_t>(row)] = value;
    IndexRowWhereUsed(column, row);
    return kTblOk;
}

int ISTable::ClearCell(int column, int row) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (!RowInRange(row)) return kTblRowOutOfRange;
    PadColumn(column, row);
    // The cell stays and becomes empty. DeleteCell instead removes it and moves the later cells
    // up.
    Col(column)[static_cast<uint32_t>(row)] = CifString();
    IndexRowWhereUsed(column, row);
    return kTblOk;
}

int ISTable::DeleteCell(int column, int row, int recount) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    // The bound is this column's length, not numRows.
    if (row < 0 || row >= ColLength(column)) return kTblRowOutOfRange;
    // Later cells of this column move up one row, so the whole column's indices are rebuilt below.
    Col(column).Delete(static_cast<uint32_t>(row), 1);
    bool rebuilt = false;
    // When recount is nonzero, the rows shrink to the longest column if every column is now
    // shorter than numRows.
    if (recount != 0) {
        int longest = 0;
        for (int c = 0; c < numColumns; ++c) longest = std::max(longest, ColLength(c));
        if (longest < numRows) {
            ShrinkRowsTo(longest);
            rebuilt = true;
        }
    }
    if (!rebuilt) RebuildWhereUsed(column);
    return kTblIndexCorrupt;
}
