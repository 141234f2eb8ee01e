// ISTable: indices, key columns, canonical key text and row-list helpers.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "table/ISTable.h"

namespace {

// Integer key: 11 characters that sort as the numbers do, the empty text for
// texts of 12 characters or more.
void AppendIntegerKey(std::string& out, const char* t, uint32_t len) {
    // Returning before anything is appended leaves the key empty, so every integer of 12 or more
    // characters gets the same key.
    if (len >= 12) return;
    // Only the sign of the parsed value is used; the digits come from the text itself. Text that
    // does not parse reads as 0 and takes the non-negative branch.
    const long v = std::strtol(t, nullptr, 10);
    if (v >= 0) {
        // Left zero padding to 11 characters: "42" (len 2) becomes nine zeros then "42",
        // "00000000042".
        out.append(11 - len, '0');
        out.append(t, len);
        return;
    }
    // Negative: drop the sign, pad to 10 and take each digit's complement.
    std::string rest(len > 0 ? len - 1 : 0, '0');
    if (len > 0) rest.assign(t + 1, len - 1);
    // Example: "-42" leaves rest "42", padded to "0000000042", which is written after '-' as
    // "9999999957". A larger magnitude gives smaller digits, and '-' sorts before '0', so
    // negatives come before non-negatives.
    rest.insert(0, 10 - rest.size(), '0');
    out.push_back('-');
    for (char c : rest) {
        // A non-digit counts as 0 and so becomes '9'.
        const int d = (c >= '0' && c <= '9') ? c - '0' : 0;
        out.push_back(static_cast<char>('0' + 9 - d));
    }
}

// Maps digit d to 9 - d, so '3' becomes '6'. As in the integer key, any non-digit becomes '9'.
char Complement(char c) {
    const int d = (c >= '0' && c <= '9') ? c - '0' : 0;
    return static_cast<char>('0' + 9 - d);
}

// Real key: sign, exponent and mantissa of the "%21.15e" form laid out so
// that the text order follows the numbers for exponents of two digits.
void AppendRealKey(std::string& out, const char* t) {
    const double d = std::strtod(t, nullptr);
    char buf[64];
    // Width 21 with 15 fraction digits gives one integer digit, as in "1.234500000000000e+02";
    // positive values may carry leading spaces, which are skipped next.
    std::snprintf(buf, sizeof buf, "%*.*e", 21, 15, d);
    const char* s = buf;
    while (*s == ' ') ++s;
    const char* dot = std::strchr(s, '.');
    const char* e = std::strchr(s, 'e');
    // Infinity and NaN print without '.' or 'e', so they are copied as printed.
    if (dot == nullptr || e == nullptr || e < dot) {
        out.append(s);  // infinite or not a number: no ordered form
        return;
    }
    // a holds the sign and the single leading digit ("-1" for a negative), b the 15 fraction
    // digits, and c the signed exponent ("+02").
    const std::string a(s, dot);
    const std::string b(dot + 1, e);
    const std::string c(e + 1);
    const int exponent = std::atoi(c.c_str());
    char x[3];
    // Takes the exponent digits after its sign, padded on the right to three: "+02" gives "020"
    // and "+123" gives "123".
    for (int i = 0; i < 3; ++i) x[i] = (static_cast<size_t>(i + 1) < c.size()) ? c[static_cast<size_t>(i + 1)] : '0';
    const bool negative = d < 0;
    out.push_back(negative ? '-' : '0');
    // A negative exponent writes '-' and the complemented digits: e-05 ("050") becomes "-949" and
    // e-01 becomes "-989". This puts e-05 before e-01, and both before any "0..." non-negative
    // exponent.
    if (exponent < 0) {
        out.push_back('-');
        for (char xi : x) out.push_back(Complement(xi));
    } else {
        out.push_back('0');
        out.append(x, 3);
    }
    // Only the mantissa digits are complemented for negative values; the exponent part above is
    // the same as for the positive value. Example: 123.45 gives "00020" then "1.234500000000000".
    if (negative) {
        out.push_back(Complement(a.empty() ? '0' : a.back()));
        out.push_back('.');
        for (char bi : b) out.push_back(Complement(bi));
    } else {
        out.append(a);
        out.push_back('.');
        out.append(b);
    }
}

// Only space, tab and newline are dropped; other control characters such as '\r' are kept.
bool IsKeySpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void AppendCanonical(std::string& out, const char* t, uint32_t len, unsigned char flags) {
    // Type codes 2 and 3 choose the integer and real keys, and those ignore the whitespace and
    // case bits. The real path also ignores len and parses t with strtod.
    switch (flags >> 4) {
        case 2: AppendIntegerKey(out, t, len); return;
        case 3: AppendRealKey(out, t); return;
        default: break;
    }
    const bool dropSpace = (flags & kColWhiteSpaceIgnored) != 0;
    const bool fold = (flags & kColCaseInsensitive) != 0;
    if (!dropSpace && !fold) {
        out.append(t, len);
        return;
    }
    // With both bits set, " Ab\tC" becomes "abc".
    for (uint32_t i = 0; i < len; ++i) {
        char c = t[i];
        if (dropSpace && IsKeySpace(c)) continue;
        if (fold && std::isupper(static_cast<unsigned char>(c))) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        out.push_back(c);
    }
}

CifString ToCifString(const std::string& s) {
    return CifString(s.data(), static_cast<uint32_t>(s.size()), 1);
}

// A null list gives null; otherwise the caller owns the new copy.
RowList* CopyList(const PCifArray<int>* list) {
    if (list == nullptr) return nullptr;
    auto* out = new RowList();
    out->Append(*list);
    return out;
}

}  // namespace

// ---- canonical key text -----------------------------------------------------

CifString ISTable::CanonicalValue(const CifString& value, int column) const {
    std::string out;
    AppendCanonical(out, value.Text(), value.Length(), static_cast<unsigned char>(ColumnFlags(column)));
    return ToCifString(out);
}

CifString ISTable::CanonicalCell(int column, int row) const {
    // A column out of range gives a plain empty CifString, not a canonical one; a row past the
    // column's end is keyed as the empty value.
    if (!ColumnInRange(column)) return CifString();
    if (row < 0 || row >= ColLength(column)) return CanonicalValue(CifString(), column);
    return CanonicalValue(Col(column)[static_cast<uint32_t>(row)], column);
}

// Each column's canonical text is followed by one space, so cells "a" and "bc" give "a bc ". The
// index number is not range-checked here.
CifString ISTable::RowKey(int index, int row) const {
    std::string key;
    for (int c : indexColumns[static_cast<uint32_t>(index)]) {
        if (ColumnInRange(c)) {
            const unsigned char flags = static_cast<unsigned char>(ColumnFlags(c));
            if (row < ColLength(c)) {
                const CifString& cell = Col(c)[static_cast<uint32_t>(row)];
                AppendCanonical(key, cell.Text(), cell.Length(), flags);
            } else {
                // A short column keys as the empty text; for an integer column this is eleven
                // zeros.
                AppendCanonical(key, "", 0, flags);
            }
        }
        // The space is added even for a column out of range, so later columns keep their place in
        // the key.
        key.push_back(' ');
    }
    return ToCifString(key);
}

// Gives 1 only for type code 1 with the case-insensitive bit set; every other column, and any
// column out of range, gives 0. The result sets a tree's case sense from the index's first column.
int ISTable::WantedCaseFlag(int column) const {
    if (!ColumnInRange(column)) return 0;
    const unsigned char f = static_cast<unsigned char>(ColumnFlags(column));
    return ((f >> 4) == 1 && (f & kColCaseInsensitive) != 0) ? 1 : 0;
}

// ---- indices ----------------------------------------------------------------

int ISTable::CreateIndex(const CifString& indexName, const CifArray<CifString>& names, unsigned flags) {
    ReVarPCifArray<int> positions;
    for (const CifString& n : names) {
        const int c = GetColumnIndex(n);
        // The first unknown name aborts before any index is touched.
        if (c < 0) return kTblSomeColumnsNotFound;
        positions.Add(c);
    }
    return CreateIndexByPositions(indexName, positions, flags);
}

int ISTable::CreateIndexByPositions(const CifString& indexName, const PCifArray<int>& positions,
                                    unsigned flags) {
    // Every position is validated before anything changes, so a rejected call leaves all indices
    // as they were.
    if (positions.Count() == 0) return kTblColumnOutOfRange;
    for (int c : positions) {
        if (!ColumnInRange(c)) return kTblColumnOutOfRange;
    }
    PadColumns();
    // Names are compared exactly, so redefining an index reuses its slot in all four parallel
    // arrays.
    int i = FindIndex(indexName);
    if (i >= 0) {
        // Redefined in place; its tree keeps the case flag 0 that emptying gives.
        ClearIndex(i);
        indexColumns[static_cast<uint32_t>(i)] = positions;
        // Bit 0 of flags marks the index unique; IndexRow tests it.
        indexFlags[static_cast<uint32_t>(i)] = flags;
    } else {
        TblIndexObj tree;
        tree.SetCaseSense(WantedCaseFlag(positions[0]));
        indexNames.Add(indexName);
        indexColumns.Add(ReVarPCifArray<int>(positions));
        indexTrees.Add(tree);
        indexFlags.Add(flags);
        i = NumIndices() - 1;
    }
    // Rows are fed in ascending order into a tree emptied or created above, so each row reaches
    // IndexRow when the tree has seen exactly the rows before it and takes the insert path.
    for (int r = 0; r < numRows; ++r) IndexRow(i, r);
    return kTblOk;
}

int ISTable::FindIndex(const CifString& indexName) const {
    for (int i = 0; i < NumIndices(); ++i) {
        // Linear search; returns the first exact match, or -1.
        if (indexNames[static_cast<uint32_t>(i)].Compare(indexName) == 0) return i;
    }
    return -1;
}

int ISTable::DeleteIndex(const CifString& indexName) {
    const int i = FindIndex(indexName);
    if (i < 0) return kTblIndexNotFound;
    DeleteIndexAt(i);
    return kTblOk;
}

void ISTable::DeleteIndexAt(int index) {
    if (index < 0 || index >= NumIndices()) return;
    ClearIndex(index);
    const uint32_t i = static_cast<uint32_t>(index);
    // The four arrays are shortened at the same position to keep them aligned; CheckIndices tests
    // their counts.
    indexNames.Delete(i, 1);
    indexColumns.Delete(i, 1);
    indexTrees.Delete(i, 1);
    indexFlags.Delete(i, 1);
}

void ISTable::ClearIndex(int index) {
    if (index < 0 || index >= NumIndices()) return;
    // Name and flags stay. With no columns, IndexRow and IndexAllRows skip the index until
    // CreateIndexByPositions redefines it.
    indexColumns[static_cast<uint32_t>(index)].Clear();
    indexTrees[static_cast<uint32_t>(index)].Clear();
}

void ISTable::ClearAllIndices() {
    for (int i = 0; i < NumIndices(); ++i) ClearIndex(i);
}

int ISTable::RebuildIndex(const CifString& indexName) {
    const int i = FindIndex(indexName);
    if (i < 0) return kTblIndexNotFound;
    return RebuildIndexAt(i);
}

int ISTable::RebuildIndexAt(int index) {
    // An index out of range is ignored but still reports success, unlike RebuildIndex with an
    // unknown name.
    if (index < 0 || index >= NumIndices()) return kTblOk;
    indexTrees[static_cast<uint32_t>(index)].Clear();
    IndexAllRows(index);
    return kTblOk;
}

void ISTable::IndexAllRows(int index) {
    // A cleared index (no columns) waits for its redefinition.
    if (indexColumns[static_cast<uint32_t>(index)].Count() == 0) return;
    TblIndexObj& tree = indexTrees[static_cast<uint32_t>(index)];
    for (int r = 0; r < numRows; ++r) {
        // Deleted rows are inserted and then removed so that each row still takes its own slot,
        // keeping slot numbers equal to row numbers. No uniqueness check is made here, unlike
        // IndexRow.
        tree.Insert(RowKey(index, r));
        if (IsRowDeleted(r)) tree.DeleteCurrent();
    }
}

void ISTable::RebuildAllIndices() {
    for (int i = 0; i < NumIndices(); ++i) RebuildIndexAt(i);
}

int ISTable::IndexRow(int index, int row) {
    // Bad indices or rows, and cleared indices, are silently accepted with kTblOk.
    if (index < 0 || index >= NumIndices() || !RowInRange(row)) return kTblOk;
    if (indexColumns[static_cast<uint32_t>(index)].Count() == 0) return kTblOk;
    TblIndexObj& tree = indexTrees[static_cast<uint32_t>(index)];
    const int slots = static_cast<int>(tree.Slots());
    if (row > slots) {
        // The tree missed rows (e.g. read from an older file): start afresh.
        RebuildIndexAt(index);
        return kTblOk;
    }
    const CifString key = RowKey(index, row);
    const bool unique = (indexFlags[static_cast<uint32_t>(index)] & 1u) != 0;
    // The search runs before the tree changes; a hit is the slot, and so the row, already holding
    // this key.
    const int found = unique ? tree.Search(key) : -1;
    const bool deleted = IsRowDeleted(row) != 0;
    // A row below the slot count already has a node, which is updated in place or removed.
    if (row < slots) {
        if (deleted) {
            if (!tree.IsDeleted(row)) {
                tree.SetCurrent(row);
                tree.DeleteCurrent();
            }
            return kTblOk;
        }
        tree.SetCurrent(row);
        tree.UpdateNode(key);
        // A hit on the row itself means its key did not change. A hit on another row makes this
        // row the one marked deleted: e.g. rows 0 and 1 both keyed "a " leave row 0 live.
        if (unique && found != -1 && found != row) MarkRowDeleted(row);
        return kTblOk;
    }
    // row equals slots here, so the new node takes the slot numbered by this row.
    tree.Insert(key);
    if (deleted) tree.DeleteCurrent();
    if (unique && found != -1) MarkRowDeleted(row);
    return kTblOk;
}

int ISTable::IndexRowByName(const CifString& indexName, int row) {
    const int i = FindIndex(indexName);
    if (i < 0) return kTblIndexNotFound;
    return IndexRow(i, row);
}

void ISTable::IndexRowInAll(int row) {
    for (int i = 0; i < NumIndices(); ++i) IndexRow(i, row);
}

int ISTable::IndexUsesColumn(int index, int column) const {
    if (index < 0 || index >= NumIndices()) return 0;
    for (int c : indexColumns[static_cast<uint32_t>(index)]) {
        if (c == column) return 1;
    }
    return 0;
}

void ISTable::PadColumns() {
    if (numRows == 0) return;
    // Every column is padded to the last row number, so the cell reads in CheckKeys follow this
    // call.
    for (int c = 0; c < numColumns; ++c) PadColumn(c, numRows - 1);
}

bool ISTable::TreeInStep(int index) const {
    // Compares the tree's node count with the number of live rows.
    return indexTrees[static_cast<uint32_t>(index)].NodeCount() == numRows - deletedCount;
}

// ---- keys -------------------------------------------------------------------

int ISTable::SetKey(const PCifArray<int>& positions) {
    // Checked first, so that a rejected key leaves keyColumns as it was.
    if (positions.Count() == 0) return kTblColumnOutOfRange;
    for (int c : positions) {
        if (!ColumnInRange(c)) return kTblColumnOutOfRange;
    }
    // The positions are added to keyColumns, then index "key" is created or redefined as unique
    // (flags 1). That call cannot fail, because its only checks were passed above.
    keyColumns.Append(positions);
    CreateIndexByPositions(CifString("key"), positions, 1);
    return kTblOk;
}

int ISTable::SetKeyByNames(const CifArray<CifString>& names) {
    ReVarPCifArray<int> positions;
    for (const CifString& n : names) {
        const int c = GetColumnIndex(n);
        // Reports kTblColumnNotFound, whereas CreateIndex reports kTblSomeColumnsNotFound.
        if (c < 0) return kTblColumnNotFound;
        positions.Add(c);
    }
    return SetKey(positions);
}

int ISTable::CheckKeys(const CifArray<CifString>& keyNames, std::ostream& log, int checkFlag) {
    std::vector<int> positions;
    for (const CifString& n : keyNames) {
        const int c = GetColumnIndex(n);
        if (c < 0) {
            log << "ERROR - key column not found in table " << name.Text() << " - " << n.Text()
                << std::endl;
            // Only a missing column returns 1; duplicates below are logged, and the result is
            // still 0.
            return 1;
        }
        positions.push_back(c);
    }
    if (checkFlag == 0) return 0;
    PadColumns();
    TblIndexObj tree;
    tree.SetCaseSense(positions.empty() ? 0 : WantedCaseFlag(positions[0]));
    std::vector<int> slotRow;  // the local tree's slots are not row numbers
    std::string key;
    for (int r = 0; r < numRows; ++r) {
        if (IsRowDeleted(r)) continue;
        key.clear();
        // Keys here are raw cell texts joined by spaces, not canonical texts, so only the tree's
        // case sense affects the matching.
        for (int c : positions) {
            const CifString& cell = Col(c)[static_cast<uint32_t>(r)];
            key.append(cell.Text(), cell.Length());
            key.push_back(' ');
        }
        const CifString k = ToCifString(key);
        const int found = tree.Search(k);
        if (found != -1) {
            log << "ERROR - duplicate row in table " << name.Text() << ". Row " << r
                << " is duplicate of row " << slotRow[static_cast<size_t>(found)] << std::endl;
        } else {
            tree.Insert(k);
            // Slots count only live rows: with row 0 deleted, row 1 takes slot 0, so slotRow[0] is
            // 1.
            slotRow.push_back(r);
        }
    }
    return 0;
}

int ISTable::CheckIndices(int column) const {
    if (!ColumnInRange(column)) return kTblColumnOutOfRange;
    if (!columns[static_cast<size_t>(column)]) return -280;
    // The flag array is not part of this length check.
    if (indexNames.Count() != indexColumns.Count() || indexNames.Count() != indexTrees.Count()) {
        return kTblIndexCorrupt;
    }
    for (int i = 0; i < NumIndices(); ++i) {
        if (!TreeInStep(i)) return kTblIndexCorrupt;
    }
    return kTblOk;
}

CifStringArray* ISTable::GetColumnInIndexOrder(int column, const CifString& indexName) {
    if (!ColumnInRange(column)) return nullptr;
    const int i = FindIndex(indexName);
    if (i < 0) return nullptr;
    TblIndexObj& tree = indexTrees[static_cast<uint32_t>(i)];
    auto* out = new CifStringArray();
    const CifString empty;
    // Tree slots are row numbers, so r reads straight from the column; cells past the column's end
    // give the empty text. The caller owns the array.
    for (int r = tree.GetFirst(); r != -1; r = tree.GetNext()) {
        out->Add(r < ColLength(column) ? Col(column)[static_cast<uint32_t>(r)] : empty);
    }
    return out;
}

// ---- row lists ----------------------------------------------------------------

RowList* ISTable::IntersectRowLists(const PCifArray<int>* a, const PCifArray<int>* b) {
    // Both lists must be sorted ascending for this merge walk. Example: {1,3,5} and {3,4,5} give
    // {3,5}; {2,2} and {2} give {2}.
    if (a == nullptr || b == nullptr || a->Count() == 0 || b->Count() == 0) return nullptr;
    auto* out = new RowList();
    uint32_t i = 0;
    uint32_t j = 0;
    while (i < a->Count() && j < b->Count()) {
        if ((*a)[i] < (*b)[j]) {
            ++i;
        } else {
            if ((*a)[i] == (*b)[j]) {
                out->Add((*a)[i]);
                ++i;
            }
            ++j;
        }
    }
    // An empty result is freed and given as null, like null or empty input.
    if (out->Count() == 0) {
        delete out;
        return nullptr;
    }
    return out;
}

RowList* ISTable::UniteRowLists(const PCifArray<int>* a, const PCifArray<int>* b) {
    // Always returns a new list, which is empty when both inputs are null or empty.
    auto* out = new RowList();
    const uint32_t na = a != nullptr ? a->Count() : 0;
    const uint32_t nb = b != nullptr ? b->Count() : 0;
    uint32_t i = 0;
    uint32_t j = 0;
    while (i < na || j < nb) {
        // INT_MAX stands in for an exhausted list, so the other list's remaining rows are drained.
        const int va = i < na ? (*a)[i] : INT_MAX;
        const int vb = j < nb ? (*b)[j] : INT_MAX;
        if (va < vb) {
            out->Add(va);
            ++i;
        } else if (vb < va) {
            out->Add(vb);
            ++j;
        } else {
            // A row in both lists is added once: {1,4} and {2,4} give {1,2,4}.
            out->Add(va);
            ++i;
            ++j;
        }
    }
    return out;
}

RowList* ISTable::IntersectAllRowLists(const PCifArray<int>* const* lists, int count) {
    if (lists == nullptr || count < 1) return nullptr;
    RowList* acc = CopyList(lists[0]);
    // The loop stops as soon as an intersection comes out empty (null), and each step frees the
    // previous result.
    for (int k = 1; k < count && acc != nullptr; ++k) {
        RowList* next = IntersectRowLists(acc, lists[k]);
        delete acc;
        acc = next;
    }
    return acc;
}

RowList* ISTable::UniteAllRowLists(const PCifArray<int>* const* lists, int count) {
    if (lists == nullptr || count < 1) return nullptr;
    RowList* acc = CopyList(lists[0]);
    // A null first list counts as empty, so the result is never null once count is at least 1.
    if (acc == nullptr) acc = new RowList();
    for (int k = 1; k < count; ++k) {
        RowList* next = UniteRowLists(acc, lists[k]);
        delete acc;
        acc = next;
    }
    return acc;
}

void ISTable::SortRowList(PCifArray<int>& list, int count) {
    if (count <= 0) return;
    // Only the first min(count, size) entries are sorted; a count of 10 on a 4-entry list sorts
    // all 4.
    const uint32_t n = std::min(static_cast<uint32_t>(count), list.Count());
    std::sort(list.Data(), list.Data() + n);
}
