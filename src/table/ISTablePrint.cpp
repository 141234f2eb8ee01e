// ISTable: printing, comparison of two tables through their key columns, and
// merging one table into another.
#include <iomanip>
#include <iostream>
#include <vector>

#include "table/ISTable.h"

void ISTable::PrintRows(int countShown, const std::vector<int>& rows) const {
    std::cout << std::endl;
    // The row count shown is the one passed in, not rows.size().
    std::cout << "Table " << name.Text() << "  Columns: " << numColumns << "  Rows: " << countShown
              << std::endl
              << std::endl;
    std::cout << std::setw(5) << "RowNo";
    for (int c = 0; c < numColumns; ++c) {
        std::cout << std::setw(10) << columnNames[static_cast<uint32_t>(c)].Text() << " ";
    }
    std::cout << std::endl;
    for (int r : rows) {
        std::cout << std::setw(5) << r;
        for (int c = 0; c < numColumns; ++c) {
            // Cells past a column's end print as blanks, so every line keeps its width.
            if (r < ColLength(c)) {
                std::cout << std::setw(10) << Col(c)[static_cast<uint32_t>(r)].Text() << " ";
            } else {
                std::cout << std::setw(10) << " " << " ";
            }
        }
        std::cout << std::endl;
    }
}

void ISTable::Print() const {
    std::vector<int> rows;
    for (int r = 0; r < numRows; ++r) {
        if (!IsRowDeleted(r)) rows.push_back(r);
    }
    // Deleted rows are left out, and the header gives the live count.
    PrintRows(numRows - deletedCount, rows);
}

void ISTable::PrintInIndexOrder(int index) {
    if (index < 0 || index >= NumIndices()) return;
    TblIndexObj& tree = indexTrees[static_cast<uint32_t>(index)];
    std::vector<int> rows;
    // Rows come in the tree's key order; the header shows numRows, including deleted rows.
    for (int r = tree.GetFirst(); r != -1; r = tree.GetNext()) rows.push_back(r);
    PrintRows(numRows, rows);
}

void ISTable::PrintInIndexOrder(const CifString& indexName) {
    const int i = FindIndex(indexName);
    if (i >= 0) PrintInIndexOrder(i);
}

namespace {

// The cell as GetCell gives it; a refused read (deleted row, short column)
// reads as the empty text.
CifString CellOrEmpty(const ISTable& table, int column, int row) {
    CifString out;
    table.GetCell(out, column, row);
    return out;
}

}  // namespace

int ISTable::KeysCompatible(const ISTable& first, const ISTable& second) {
    // Key column counts must match. Each key column of first must then match, by name, some key
    // column of second in any order, with equal flags: keys (id,name) and (name,id) are
    // compatible.
    const uint32_t n = first.keyColumns.Count();
    if (n != second.keyColumns.Count()) return kTblKeysIncompatible;
    for (uint32_t k = 0; k < n; ++k) {
        const int c = first.keyColumns[k];
        if (!first.ColumnInRange(c)) return kTblKeysIncompatible;
        int match = -1;
        for (uint32_t j = 0; j < n && match < 0; ++j) {
            const int d = second.keyColumns[j];
            if (second.ColumnInRange(d) && first.ColumnName(c).Compare(second.ColumnName(d)) == 0) {
                match = d;
            }
        }
        if (match < 0 || first.ColumnFlags(c) != second.ColumnFlags(match)) return kTblKeysIncompatible;
    }
    return kTblOk;
}

int ISTable::Compare(ISTable& a, ISTable& b) {
    // Incompatible keys return before anything is printed.
    if (KeysCompatible(a, b) != kTblOk) return kTblKeysIncompatible;
    // Stays 1 only if all columns match by name and every row of a finds a row of b with equal
    // non-key cells.
    int result = 1;
    std::cout << "** Compares table " << a.name.Text() << " and table " << b.name.Text() << " **"
              << std::endl;
    std::cout << "----------------- Columns report -----------------" << std::endl;
    std::vector<std::pair<int, int>> pairs;
    for (int c = 0; c < a.numColumns; ++c) {
        const CifString& cname = a.ColumnName(c);
        const int d = b.GetColumnIndex(cname);
        if (d < 0) {
            // A column only in a is marked "<" on the left; one only in b is marked at column 25.
            std::cout << std::setw(5) << c << "  < (" << cname.Text() << ")" << std::endl;
            result = 0;
        } else {
            std::cout << std::setw(5) << c << std::setw(20) << d << "    (" << cname.Text() << ")"
                      << std::endl;
            pairs.emplace_back(c, d);
        }
    }
    for (int c = 0; c < b.numColumns; ++c) {
        const CifString& cname = b.ColumnName(c);
        if (a.GetColumnIndex(cname) < 0) {
            std::cout << std::setw(25) << c << "  < (" << cname.Text() << ")" << std::endl;
            result = 0;
        }
    }
    std::vector<std::pair<int, int>> compared;
    for (const auto& p : pairs) {
        bool isKey = false;
        // Key columns are left out of the value check because the search already matched them.
        for (int k : a.keyColumns) isKey = isKey || k == p.first;
        if (!isKey) compared.push_back(p);
    }
    std::cout << std::endl << "------------------ Rows report ------------------" << std::endl;

    ReVarPCifArray<int> bKeys;
    bKeys = b.keyColumns;
    std::vector<int> differing;
    // Deleted rows of a are not skipped; their cells read as empty, and they are searched with
    // empty keys.
    for (int r = 0; r < a.numRows; ++r) {
        ReVarCifArray<CifString> values;
        for (int k : a.keyColumns) values.Add(CellOrEmpty(a, k, r));
        int code = 0;
        RowList* found = b.Search(values, bKeys, &code);
        if (found == nullptr || found->Count() == 0) {
            delete found;
            std::cout << std::setw(5) << r << "  <" << std::endl;
            result = 0;
            continue;
        }
        // Only the first matching row of b is compared. Rows of b that no row of a finds are not
        // reported.
        const int s = (*found)[0];
        delete found;
        bool same = true;
        for (const auto& p : compared) {
            if (CellOrEmpty(a, p.first, r).Compare(CellOrEmpty(b, p.second, s)) != 0) {
                same = false;
                break;
            }
        }
        if (same) {
            std::cout << std::setw(5) << r << std::setw(10) << s << std::endl;
        } else {
            std::cout << std::setw(5) << r << "  *" << std::endl;
            differing.push_back(s);
            result = 0;
        }
    }
    // The rows of b that differ are listed again after the walk over a.
    for (int s : differing) std::cout << std::setw(15) << s << "  *" << std::endl;
    std::cout << std::endl;
    return result;
}

int ISTable::Merge(ISTable& target, ISTable& source, int mode) {
    if (KeysCompatible(target, source) != kTblOk) return kTblKeysIncompatible;
    for (int c = 0; c < source.numColumns; ++c) {
        const CifString& cname = source.ColumnName(c);
        if (target.GetColumnIndex(cname) >= 0) continue;
        const int added = target.AddColumn(cname.Text(), kColDefault);
        if (added < 0) continue;
        ReVarCifArray<CifString> empties;
        // Each new column gets one empty cell per existing target row.
        for (int r = 0; r < target.numRows; ++r) empties.Add(CifString());
        target.FillColumn(empties, added);
    }
    // Source column of each target column, -1 where the source has none.
    std::vector<int> sourceColumn;
    for (int c = 0; c < target.numColumns; ++c) {
        // Built after the columns are added, so every target column, old or new, has its entry.
        sourceColumn.push_back(source.GetColumnIndex(target.ColumnName(c)));
    }
    ReVarPCifArray<int> targetKeys;
    targetKeys = target.keyColumns;
    const int sourceRows = source.numRows;
    for (int i = 0; i < sourceRows; ++i) {
        ReVarCifArray<CifString> row;
        for (int c = 0; c < target.numColumns; ++c) {
            const int sc = sourceColumn[static_cast<size_t>(c)];
            // Target columns that the source lacks are filled with empty text.
            row.Add(sc >= 0 ? CellOrEmpty(source, sc, i) : CifString());
        }
        ReVarCifArray<CifString> keys;
        for (int k : source.keyColumns) keys.Add(CellOrEmpty(source, k, i));
        int code = 0;
        RowList* found = target.Search(keys, targetKeys, &code);
        if (found != nullptr && found->Count() > 0) {
            const int t = (*found)[0];
            // Mode 1 fills only the target's empty cells from the source. Any other mode
            // overwrites the whole row, so cells of columns the source lacks become empty.
            if (mode == 1) {
                for (int c = 0; c < target.numColumns; ++c) {
                    const int sc = sourceColumn[static_cast<size_t>(c)];
                    if (sc < 0 || CellOrEmpty(target, c, t).Length() != 0) continue;
                    target.UpdateCell(CellOrEmpty(source, sc, i), c, t);
                }
            } else {
                target.FillRow(row, t);
            }
        } else {
            // AddRow's result minus one is used as the new row's number.
            const int t = target.AddRow() - 1;
            target.FillRow(row, t);
        }
        delete found;
    }
    return kTblOk;
}
