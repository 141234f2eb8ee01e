/*
 * Keeps a named table of text cells as one heap array per column plus a parallel array of column
 * names, with numRows following the longest column instead of forcing every column to that length.
 * Column operations keep columnNames, the columns slot vector and numColumns in step. Row
 * operations pad short columns with empty cells on demand through PadColumn. Name lookups go
 * through FindColumn, which walks narrow tables and lazily hashes wide ones, so any change that
 * renames, inserts or removes a name must call ForgetColumnNames. Getters returning CifStringArray
 * pointers allocate new arrays that the caller owns.
 */
#include "table/STable.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>

namespace {

// One shared empty text, used as the padding value so PadColumn and row reads need not build a
// fresh CifString per cell.
const CifString& EmptyText() {
    static const CifString empty;
    return empty;
}

bool IsEmptyText(const CifString& s) { return s.Length() == 0; }

}  // namespace

// Starts with no columns and no slots; the first AddColumn grows the slot vector to 5.
STable::STable() : numColumns(0), numRows(0), columnsAllocated(0) {}

STable::~STable() { Delete(); }

void STable::SetName(const char* newName) {
    if (newName == nullptr) return;
    name = CifString(newName);
}

void STable::Reset() {
    // Meant for fresh objects and the end of Delete; the names go too, so
    // that a misplaced Reset cannot leave names without columns.
    columnNames.Clear();
    ForgetColumnNames();
    name.Clear();
    numColumns = 0;
    numRows = 0;
    columnsAllocated = 0;
    // clear() drops every slot, so columnsAllocated at 0 again matches columns.size().
    columns.clear();
}

// Empties the same fields Reset does, and the destructor relies on it; the unique_ptr slots free
// each column as the vector clears.
void STable::Delete() {
    columnNames.Clear();
    columns.clear();
    Reset();
}

void STable::ReleaseSpareRoom() {
    // Only slots below numColumns hold columns, so the walk stops there.
    for (int column = 0; column < numColumns; ++column) Col(column).ReleaseSpareRoom();
}

// Deep copy: each source column is copied into a new array, and the slot count matches the source
// so its null spare slots stay null here. The name index is not copied and rebuilds on the next
// wide lookup. Copying from itself must return early, since Delete would first destroy the source.
void STable::Copy(const STable& source) {
    if (&source == this) return;
    Delete();
    name = source.name;
    numColumns = source.numColumns;
    numRows = source.numRows;
    columnNames = source.columnNames;
    ForgetColumnNames();
    columnsAllocated = source.columnsAllocated;
    columns.resize(static_cast<size_t>(columnsAllocated));
    for (int c = 0; c < numColumns; ++c) {
        if (source.columns[static_cast<size_t>(c)]) {
            columns[static_cast<size_t>(c)] = std::make_unique<CifStringArray>(source.Col(c));
        }
    }
}

const CifStringArray* STable::ColumnCells(int column) const {
    if (!ColumnInRange(column)) return nullptr;
    return columns[static_cast<size_t>(column)].get();
}

// ---- columns ----------------------------------------------------------------

void STable::GrowColumnSlots() {
    // Grows five slots at a time; e.g. the sixth AddColumn takes columnsAllocated from 5 to 10.
    columnsAllocated += 5;
    columns.resize(static_cast<size_t>(columnsAllocated));
}

// Rejects a null or already used name with kTblFailed and returns the new column's position. The
// name index is left alone, because FindColumn indexes appended names on its next wide lookup.
int STable::AddColumn(const char* columnName) {
    if (columnName == nullptr || GetColumnIndex(columnName) >= 0) return kTblFailed;
    columnNames.Add(CifString(columnName));
    if (numColumns >= columnsAllocated) GrowColumnSlots();
    columns[static_cast<size_t>(numColumns)] = std::make_unique<CifStringArray>();
    // The name count already includes the new name, so the slot just filled was at the old
    // numColumns.
    numColumns = static_cast<int32_t>(columnNames.Count());
    return numColumns - 1;
}

// Positions run from 0 to numColumns, and numColumns itself appends. The new column starts with no
// cells even when numRows is above zero, so it is a short column.
int STable::InsertColumn(const char* columnName, int position) {
    if (columnName == nullptr || GetColumnIndex(columnName) >= 0) return kTblFailed;
    if (position < 0 || position > numColumns) return kTblFailed;
    if (position == numColumns) return AddColumn(columnName);
    if (numColumns >= columnsAllocated) GrowColumnSlots();
    // The growth step above guarantees the vector's last slot is unused before this insert shifts
    // every slot from position on to the right.
    columns.insert(columns.begin() + position, std::make_unique<CifStringArray>());
    columns.pop_back();  // the slot past the last column was empty
    CifString n(columnName);
    columnNames.Insert(static_cast<uint32_t>(position), &n, 1);
    ForgetColumnNames();
    numColumns = static_cast<int32_t>(columnNames.Count());
    return position;
}

// Returns the new position, or the first failure: an insert error, or FillColumn's status for
// empty values, in which case the column stays, empty.
int STable::InsertColumnWithValues(const CifArray<CifString>& values, const char* columnName,
                                   int position) {
    const int at = InsertColumn(columnName, position);
    if (at < 0) return at;
    const int filled = FillColumn(values, at);
    return filled != kTblOk ? filled : at;
}

// The new name must be unused, so renaming a column to its own name fails; success returns the
// column's position.
int STable::RenameColumn(const char* oldName, const char* newName) {
    if (oldName == nullptr || newName == nullptr) return kTblFailed;
    if (GetColumnIndex(newName) >= 0) return kTblFailed;
    const int at = GetColumnIndex(oldName);
    if (at < 0) return kTblFailed;
    columnNames[static_cast<uint32_t>(at)] = CifString(newName);
    ForgetColumnNames();
    return at;
}

// When values is shorter than the column, only its first values.Count() cells are overwritten and
// the rest kept; otherwise the column becomes a copy of values. E.g. a 5-cell column filled with 3
// values keeps cells 3 and 4. numRows only ever grows here.
int STable::FillColumn(const CifArray<CifString>& values, int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (values.Count() == 0) return kTblNullValue;
    CifStringArray& col = Col(column);
    if (values.Count() < col.Count()) {
        for (uint32_t i = 0; i < values.Count(); ++i) col[i] = values[i];
    } else {
        col = values;
    }
    if (ColLength(column) > numRows) numRows = ColLength(column);
    return kTblOk;
}

// Appends after the column's current last cell, which for a short column lies below numRows, so
// the new cells can land in rows already counted.
int STable::AddColumnValues(const CifArray<CifString>& values, int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (values.Count() == 0) return kTblNullValue;
    Col(column).Append(values);
    if (ColLength(column) > numRows) numRows = ColLength(column);
    return kTblOk;
}

int STable::AddColumnValuesByName(const CifArray<CifString>& values, const CifString& columnName) {
    const int column = GetColumnIndex(columnName);
    if (column < 0) return kTblColumnOutOfRange;
    return AddColumnValues(values, column);
}

// Unlike AddColumnValues, an empty value is accepted as one more cell.
int STable::AddColumnValue(const CifString& value, int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    Col(column).Add(value);
    if (ColLength(column) > numRows) numRows = ColLength(column);
    return kTblOk;
}

// The cell count is kept; every cell becomes an empty text.
int STable::ClearColumn(int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    for (CifString& cell : Col(column)) cell = CifString();
    return kTblOk;
}

// numRows is left as it is, even when the deleted column was the only long one.
int STable::DeleteColumn(int column) {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    columnNames.Delete(static_cast<uint32_t>(column), 1);
    ForgetColumnNames();
    // Only the columns in use move down; the spare slots after them are empty
    // already, so deleting the last column costs nothing however many there were.
    const auto removed = columns.begin() + column;
    std::move(removed + 1, columns.begin() + numColumns, removed);
    // When the last column is deleted the move range is empty and this reset frees it; otherwise
    // the slot is already null after the move.
    columns[static_cast<size_t>(numColumns - 1)].reset();
    numColumns = static_cast<int32_t>(columnNames.Count());
    return kTblOk;
}

// Returns a new array the caller owns, holding a copy of every cell of the column, or null out of
// range.
CifStringArray* STable::GetColumn(int column) const {
    if (!ColumnInRange(column)) return nullptr;
    auto* out = new CifStringArray();
    out->Append(Col(column));
    return out;
}

// lastRow is clipped to the column's last cell while firstRow must lie inside the column; e.g. a
// 4-cell column asked for rows 2 to 9 yields cells 2 and 3.
CifStringArray* STable::GetColumnRange(int column, int firstRow, int lastRow) const {
    if (!ColumnInRange(column) || lastRow < firstRow) return nullptr;
    const int len = ColLength(column);
    if (firstRow < 0 || firstRow >= len) return nullptr;
    if (lastRow > len - 1) lastRow = len - 1;
    auto* out = new CifStringArray();
    out->Append(Col(column).Data() + firstRow, static_cast<uint32_t>(lastRow - firstRow + 1));
    return out;
}

// Rows outside the column are skipped, so the result may be shorter than rows; a row named twice
// is copied twice.
CifStringArray* STable::GetColumnCells(int column, const PCifArray<int>& rows) const {
    if (!ColumnInRange(column)) return nullptr;
    const CifStringArray& col = Col(column);
    auto* out = new CifStringArray();
    for (uint32_t i = 0; i < rows.Count(); ++i) {
        const int r = rows[i];
        if (r >= 0 && static_cast<uint32_t>(r) < col.Count()) out->Add(col[static_cast<uint32_t>(r)]);
    }
    return out;
}

// Both members are mutable so const lookups can drop and rebuild the index.
void STable::ForgetColumnNames() const {
    nameIndex_.reset();
    indexedColumns_ = 0;
}

int STable::FindColumn(const char* text, size_t length) const {
    // Below this width a walk is cheaper than hashing.
    constexpr int kHashedWidth = 16;
    // Only names that also have a column are searched.
    const int named = std::min(numColumns, static_cast<int>(columnNames.Count()));
    auto sameName = [&](int c) {
        const CifString& n = columnNames[static_cast<uint32_t>(c)];
        return n.Length() == length && std::memcmp(n.Text(), text, length) == 0;
    };
    // Below 16 named columns the index is neither built nor used.
    if (named < kHashedWidth) {
        for (int c = 0; c < named; ++c)
            if (sameName(c)) return c;
        return kTblColumnNotFound;
    }
    // An index covering more names than exist is stale after a shrink, so it is rebuilt from
    // scratch.
    if (indexedColumns_ > named) ForgetColumnNames();
    if (!nameIndex_) nameIndex_ = std::make_unique<NameIndex>();
    // Only names appended since the last lookup are added, so a run of AddColumn calls costs one
    // insertion per name instead of a rebuild.
    for (; indexedColumns_ < named; ++indexedColumns_) {
        const CifString& n = columnNames[static_cast<uint32_t>(indexedColumns_)];
        // The first of equal names wins, as with a walk.
        nameIndex_->emplace(std::string(n.Text(), n.Length()), indexedColumns_);
    }
    // The transparent hash and equal_to<> let find take a string_view without building a
    // std::string.
    const auto it = nameIndex_->find(std::string_view(text, length));
    return it != nameIndex_->end() ? it->second : kTblColumnNotFound;
}

int STable::GetColumnIndex(const char* columnName) const {
    if (columnName == nullptr) return kTblColumnNotFound;
    return FindColumn(columnName, std::strlen(columnName));
}

int STable::GetColumnIndex(const CifString& columnName) const {
    return FindColumn(columnName.Text(), columnName.Length());
}

CifStringArray* STable::GetColumnNames() const {
    auto* out = new CifStringArray();
    out->Append(columnNames);
    return out;
}

// Builds one item name per column as underscore, table name, dot, column name; e.g. table atom
// with column id gives _atom.id.
CifStringArray* STable::GetItemNames() const {
    auto* out = new CifStringArray();
    for (int c = 0; c < numColumns; ++c) {
        CifString item("_");
        item.Insert(item.Length(), name.Text(), name.Length());
        item.Insert(item.Length(), ".", 1);
        const CifString& col = columnNames[static_cast<uint32_t>(c)];
        item.Insert(item.Length(), col.Text(), col.Length());
        out->Add(item);
    }
    return out;
}

// ---- rows -------------------------------------------------------------------

void STable::PadColumn(int column, int row) {
    // Pads with empty text, and a column already long enough is left unchanged; e.g. a 2-cell
    // column padded for row 4 gets three empty cells.
    CifStringArray& col = Col(column);
    const CifString& empty = EmptyText();
    while (static_cast<int>(col.Count()) < row + 1) col.Add(empty);
}

// Pads every column, short ones included, to numRows + 1 cells, then returns the new row's
// position, which is the old numRows.
int STable::AddRow() {
    for (int c = 0; c < numColumns; ++c) PadColumn(c, numRows);
    return numRows++;
}

// Columns that reach the position get an empty cell inserted there, shifting later rows down,
// while shorter columns are padded to position + 1 cells instead. Returns the row count before the
// insert, which equals the position only for an append.
int STable::InsertRow(int position) {
    if (position < 0 || position > numRows) return kTblRowOutOfRange;
    if (position == numRows) return AddRow();
    const CifString& empty = EmptyText();
    for (int c = 0; c < numColumns; ++c) {
        CifStringArray& col = Col(c);
        if (ColLength(c) > position) {
            col.Insert(static_cast<uint32_t>(position), &empty, 1);
        } else {
            PadColumn(c, position);
        }
    }
    return numRows++;
}

// Returns the inserted row's position; values fill its columns from the left.
int STable::InsertRowWithValues(const CifArray<CifString>& values, int position) {
    const int inserted = InsertRow(position);
    if (inserted < 0) return inserted;
    const int filled = FillRow(values, position);
    if (filled < 0) return filled;
    return position;
}

// Same steps as InsertRowWithValues, but returns the new row count.
int STable::InsertFilledRow(const CifArray<CifString>& values, int position) {
    const int inserted = InsertRow(position);
    if (inserted < 0) return inserted;
    const int filled = FillRow(values, position);
    if (filled < 0) return filled;
    return numRows;
}

// Accepts row == numRows: the first values.Count() columns then get a cell at numRows without
// numRows growing, the one-extra-cell case in the header. Values beyond numColumns are ignored,
// and columns beyond values.Count() are left untouched.
int STable::FillRow(const CifArray<CifString>& values, int row) {
    if (row < 0 || row > numRows) return kTblRowOutOfRange;
    const int n = std::min(numColumns, static_cast<int>(values.Count()));
    for (int c = 0; c < n; ++c) {
        PadColumn(c, row);
        Col(c)[static_cast<uint32_t>(row)] = values[static_cast<uint32_t>(c)];
    }
    return kTblOk;
}

// Walks from the rightmost column leftwards and returns one past the rightmost non-empty cell in
// the row, or 0 when all are empty or missing; e.g. a row a, empty, b, empty returns 3. Columns
// walked past that lack the row are padded.
int STable::AppendStartColumn(int row) {
    for (int c = numColumns - 1; c >= 0; --c) {
        if (ColLength(c) <= row) {
            PadColumn(c, row);
            continue;
        }
        if (IsEmptyText(Col(c)[static_cast<uint32_t>(row)])) continue;
        return c + 1;
    }
    return 0;
}

// Unlike AppendStartColumn, this can pick a gap to the left of filled cells.
int STable::FirstOpenColumn(int row) const {
    for (int c = 0; c < numColumns; ++c) {
        if (ColLength(c) <= row || IsEmptyText(Col(c)[static_cast<uint32_t>(row)])) return c;
    }
    return -1;
}

// Writes values into consecutive columns after the row's last filled cell; values that would go
// past the last column are dropped without error.
int STable::AppendValuesToRow(const CifArray<CifString>& values, int row) {
    if (row < 0 || row > numRows) return kTblRowOutOfRange;
    if (values.Count() == 0) return kTblNullValue;
    const int start = AppendStartColumn(row);
    for (uint32_t k = 0; k < values.Count() && start + static_cast<int>(k) < numColumns; ++k) {
        const int c = start + static_cast<int>(k);
        PadColumn(c, row);
        Col(c)[static_cast<uint32_t>(row)] = values[k];
    }
    return kTblOk;
}

// A row with no open column gives kTblRowOutOfRange.
int STable::AppendValueToRow(const CifString& value, int row) {
    if (row < 0 || row > numRows) return kTblRowOutOfRange;
    const int c = FirstOpenColumn(row);
    if (c < 0) return kTblRowOutOfRange;
    PadColumn(c, row);
    Col(c)[static_cast<uint32_t>(row)] = value;
    return kTblOk;
}

// Existing cells become empty text, cells missing from short columns stay missing, and numRows is
// unchanged.
int STable::ClearRow(int row) {
    if (row < 0 || row >= numRows) return kTblRowOutOfRange;
    for (int c = 0; c < numColumns; ++c) {
        if (ColLength(c) > row) Col(c)[static_cast<uint32_t>(row)] = CifString();
    }
    return kTblOk;
}

// Removes the row's cell from each column that has it and returns the row count before the delete.
int STable::DeleteRow(int row) {
    if (row < 0 || row >= numRows) return kTblRowOutOfRange;
    for (int c = 0; c < numColumns; ++c) {
        if (ColLength(c) > row) Col(c).Delete(static_cast<uint32_t>(row), 1);
    }
    return numRows--;
}

// With no columns, lastColumn is -1 and the result is null.
CifStringArray* STable::GetRow(int row) const { return GetRowRange(row, 0, numColumns - 1); }

// Cells missing from short columns come back as empty text, so the result has one entry per column
// in the range.
CifStringArray* STable::GetRowRange(int row, int firstColumn, int lastColumn) const {
    if (row < 0 || row >= numRows || lastColumn < firstColumn) return nullptr;
    if (firstColumn < 0 || firstColumn >= numColumns) return nullptr;
    if (lastColumn > numColumns - 1) lastColumn = numColumns - 1;
    auto* out = new CifStringArray();
    for (int c = firstColumn; c <= lastColumn; ++c) {
        out->Add(ColLength(c) > row ? Col(c)[static_cast<uint32_t>(row)] : EmptyText());
    }
    return out;
}

// ---- cells ------------------------------------------------------------------

int STable::UpdateCell(const CifString& value, int column, int row) {
    // Row numRows appends a row first, so writing one past the end grows the table, and any row
    // beyond that fails.
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (row < 0 || row > numRows) return kTblRowOutOfRange;
    if (row == numRows) AddRow();
    PadColumn(column, row);
    Col(column)[static_cast<uint32_t>(row)] = value;
    return kTblOk;
}

// Bounds come from the column's own length, so a row below numRows in a short column is out of
// range.
int STable::GetCell(CifString& out, int column, int row) const {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (row < 0 || row >= ColLength(column)) return kTblRowOutOfRange;
    out = Col(column)[static_cast<uint32_t>(row)];
    return kTblOk;
}

// Cells are right-aligned in 10-character fields, and missing cells print as blanks.
void STable::Print() const {
    std::cout << std::endl
              << "Table " << name.Text() << "  Columns: " << numColumns << "  Rows: " << numRows
              << std::endl
              << std::endl;
    for (int c = 0; c < numColumns; ++c) {
        std::cout << std::setw(10) << columnNames[static_cast<uint32_t>(c)].Text() << " ";
    }
    std::cout << std::endl;
    for (int r = 0; r < numRows; ++r) {
        for (int c = 0; c < numColumns; ++c) {
            if (ColLength(c) > r) {
                std::cout << std::setw(10) << Col(c)[static_cast<uint32_t>(r)].Text() << " ";
            } else {
                std::cout << std::setw(10) << " " << " ";
            }
        }
        std::cout << std::endl;
    }
}
