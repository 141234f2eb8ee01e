// ISTable: the eight kinds of search, each through one of the table's
// indices (chosen, created on demand, given by position or by name).
#include <string>
#include <vector>

#include "table/ISTable.h"

// Fills in the column error for callers: *code gets setCode when a code pointer is given, and for
// Kind::First the value also carries kTblColumnOutOfRange whatever setCode was, since that kind
// answers through its value; other kinds get the result back with nothing set on it here.
ISTable::SearchResult ISTable::TooFewColumns(Kind kind, int* code, int setCode) {
    SearchResult res;
    if (code != nullptr) *code = setCode;
    if (kind == Kind::First) res.value = kTblColumnOutOfRange;
    return res;
}

// Reports an index that does not exist; for kinds other than First it goes only through *code, so
// nothing is reported when no code pointer is given.
ISTable::SearchResult ISTable::AbsentIndex(Kind kind, int* code) {
    SearchResult res;
    if (kind == Kind::First) {
        res.value = kTblIndexNotFound;  // reported through the value only
    } else if (code != nullptr) {
        *code = kTblIndexNotFound;
    }
    return res;
}

// Returns the position of an index that can serve a search over these columns, creating one if
// none fits; -1 means creation failed. positions must hold at least one entry because its first
// column is read unconditionally, which ByPositions checks before calling.
int ISTable::ChooseIndex(Kind kind, const PCifArray<int>& positions) {
    const uint32_t n = positions.Count();
    // The case flag comes from the first column only and is compared only when the kind is Equal.
    const int wanted = WantedCaseFlag(positions[0]);
    for (int i = 0; i < NumIndices(); ++i) {
        const ReVarPCifArray<int>& list = indexColumns[static_cast<uint32_t>(i)];
        // Equal needs an index on exactly these columns with the same case sense; every other kind
        // accepts a wider index whose leading columns are these, in this order, whatever its case
        // sense. For example, positions {2, 5} can use an index on {2, 5, 7} for a range search
        // but not for Equal.
        if (kind == Kind::Equal) {
            if (list.Count() != n) continue;
            if (indexTrees[static_cast<uint32_t>(i)].GetCaseSense() != wanted) continue;
        } else if (list.Count() < n) {
            continue;
        }
        bool same = true;
        for (uint32_t k = 0; k < n && same; ++k) same = list[k] == positions[k];
        // The first qualifying index in index order wins.
        if (same) return i;
    }
    // No index fits, so a new one is added and named after the current count: with three indices
    // it becomes index_3. Its position is then found again by that name, and it stays on the table
    // after the search.
    const std::string indexName = "index_" + std::to_string(NumIndices());
    const CifString cname(indexName.c_str());
    if (CreateIndexByPositions(cname, positions, 0) != kTblOk) return -1;
    return FindIndex(cname);
}

// Checks a row against already canonical values column by column; the count comes from
// canonicalValues, so positions must be at least that long. Worker passes tree nodes here as row
// numbers to extend runs of matches.
bool ISTable::RowMatches(int row, const CifArray<CifString>& canonicalValues,
                         const PCifArray<int>& positions) const {
    for (uint32_t k = 0; k < canonicalValues.Count(); ++k) {
        if (CanonicalCell(positions[k], row).Compare(canonicalValues[k]) != 0) return false;
    }
    return true;
}

// Runs one search of the given kind on the index at the given position and is the only place that
// walks a tree. Equal, Between and the range kinds return rows, while Present and First return a
// value. When the key is absent, the range kinds other than Less set kTblNoRows in *code yet may
// still return rows.
ISTable::SearchResult ISTable::Worker(Kind kind, int index, const CifArray<CifString>& values,
                                      const CifArray<CifString>* upper,
                                      const PCifArray<int>& positions, int* code) {
    // A local stands in when no code pointer is given, so the rest can write *code without checks;
    // *code starts at kTblOk.
    int scratch = 0;
    if (code == nullptr) code = &scratch;
    *code = kTblOk;
    SearchResult res;
    // A tree out of step with the table is refused before anything else is read; First reports it
    // through the value, the others through *code.
    if (!TreeInStep(index)) {
        if (kind == Kind::First) {
            res.value = kTblIndexCorrupt;
        } else {
            *code = kTblIndexCorrupt;
        }
        return res;
    }
    const uint32_t n = values.Count();
    // Rejects an empty value list, fewer positions than values and any column out of range; only
    // the first n positions are checked and used, so extra positions are ignored.
    bool bad = n == 0 || positions.Count() < n;
    for (uint32_t k = 0; k < n && !bad; ++k) bad = !ColumnInRange(positions[k]);
    // Between also needs an upper list of the same length as the lower one.
    if (kind == Kind::Between) bad = bad || upper == nullptr || upper->Count() != n;
    if (bad) return TooFewColumns(kind, code, kTblColumnOutOfRange);

    ReVarCifArray<CifString> wanted;
    ReVarCifArray<CifString> ceiling;
    std::string key;
    // Values are canonicalised per column and joined into the tree key, each followed by one
    // space: values "a" and "b" give the key "a b ". The same canonical values are kept for
    // RowMatches, and for Between the upper values are canonicalised per column in the same way.
    for (uint32_t k = 0; k < n; ++k) {
        const CifString c = CanonicalValue(values[k], positions[k]);
        key.append(c.Text(), c.Length());
        key.push_back(' ');
        wanted.Add(c);
        if (kind == Kind::Between) ceiling.Add(CanonicalValue((*upper)[k], positions[k]));
    }
    const CifString searchKey(key.data(), static_cast<uint32_t>(key.size()), 1);

    TblIndexObj& tree = indexTrees[static_cast<uint32_t>(index)];
    // Every no-match exit goes through here: *code becomes kTblNoRows and First returns -1 as its
    // value.
    const auto fail = [&]() {
        *code = kTblNoRows;
        if (kind == Kind::First) res.value = -1;
        return res;
    };
    // An empty tree, with no root, has nothing to match.
    if (tree.Root() == -1) return fail();

    // E: first node equal to the key; G: first node after it.
    tree.SetCurrent(-1);
    // Search yields the node equal to the whole key or -1; after a miss the tree's current node is
    // the first one above the key, which is why greater is read only when equal is -1.
    const int equal = tree.Search(searchKey);
    const int greater = equal == -1 ? tree.Current() : -1;
    int start = equal;
    // A wider index holds keys longer than the search key, so an exact hit can fail while the next
    // node still agrees on the searched columns. With an index on columns {0, 1}, searching column
    // 0 for "a" builds "a ", misses the stored "a x ", and lands greater on that row, which
    // RowMatches accepts, so start becomes it.
    if (start == -1 && greater != -1 && RowMatches(greater, wanted, positions)) start = greater;

    // Each helper moves the tree's shared current pointer to a slot before stepping, so a step
    // never depends on earlier moves; slots double as row numbers throughout.
    const auto next = [&](int slot) {
        tree.SetCurrent(slot);
        return tree.GetNext();
    };
    const auto previous = [&](int slot) {
        tree.SetCurrent(slot);
        return tree.GetPrevious();
    };
    const auto last = [&]() { return tree.GetLast(); };
    // Last node of the run of matching rows that begins at `from`.
    const auto runEnd = [&](int from) {
        int end = from;
        for (int s = next(from); s != -1 && RowMatches(s, wanted, positions); s = next(s)) end = s;
        return end;
    };
    // Rows are collected in walking order: the backward walks give them from the highest key down,
    // the forward walks from the lowest up, and only Equal sorts its result.
    std::vector<int> rows;
    const auto walkBack = [&](int from) {
        for (int s = from; s != -1; s = previous(s)) rows.push_back(s);
    };
    const auto walkForward = [&](int from) {
        for (int s = from; s != -1; s = next(s)) rows.push_back(s);
    };

    switch (kind) {
        case Kind::Equal:
        case Kind::Present:
        case Kind::First: {
            // Equal, Present and First all need start; Present answers 1 and First answers start
            // as a row number without looking further.
            if (start == -1) return fail();
            if (kind == Kind::Present) {
                res.value = 1;
                return res;
            }
            if (kind == Kind::First) {
                res.value = start;
                return res;
            }
            // Equal takes start and then each following node that still matches, stopping at the
            // first one that does not.
            rows.push_back(start);
            for (int s = next(start); s != -1 && RowMatches(s, wanted, positions); s = next(s)) {
                rows.push_back(s);
            }
            res.rows = new RowList();
            res.rows->Append(rows.data(), static_cast<uint32_t>(rows.size()));
            // The run comes out in tree order, so it is sorted before being handed back; the
            // RowList is allocated here and its pointer goes out through the public Search calls.
            SortRowList(*res.rows, static_cast<int>(res.rows->Count()));
            return res;
        }
        case Kind::Less: {
            int from;
            // Less starts just before the key: before the equal node, before the first greater
            // node when the key is absent, or at the last node when every key is smaller. It does
            // not set kTblNoRows for an absent key.
            if (equal != -1) {
                from = previous(equal);
            } else if (greater != -1) {
                from = previous(greater);
            } else {
                from = last();
            }
            walkBack(from);
            break;
        }
        case Kind::LessOrEqual: {
            int from;
            // With a match the walk starts from the end of the matching run, so all equal rows are
            // included; without one it starts below the first greater node, and *code keeps
            // kTblNoRows even if rows follow.
            if (start != -1) {
                from = runEnd(start);
            } else {
                *code = kTblNoRows;
                from = greater != -1 ? previous(greater) : last();
            }
            walkBack(from);
            break;
        }
        case Kind::Greater: {
            if (start != -1) {
                // Greater skips the whole matching run and starts at the node after its end.
                walkForward(next(runEnd(start)));
            } else {
                *code = kTblNoRows;
                // With no match, greater is already the first node above the key; when it is -1 no
                // rows are walked and the fail path runs.
                walkForward(greater);
            }
            break;
        }
        case Kind::GreaterOrEqual: {
            if (start != -1) {
                // GreaterOrEqual includes the matching run, starting at its first node.
                walkForward(start);
            } else {
                *code = kTblNoRows;
                walkForward(greater);
            }
            break;
        }
        case Kind::Between: {
            // Between starts like GreaterOrEqual from the lower values and walks forward while
            // rows stay at or below the upper values.
            int from = start;
            if (from == -1) {
                *code = kTblNoRows;
                from = greater;
            }
            for (int s = from; s != -1; s = next(s)) {
                // Column by column against the upper values: the first column
                // that differs decides.
                int order = 0;
                for (uint32_t k = 0; k < n && order == 0; ++k) {
                    order = CanonicalCell(positions[k], s).Compare(ceiling[k]);
                }
                // With upper values ("b", "5"), a row holding ("b", "7") ties on the first column
                // and compares greater on the second, which ends the walk, while ("a", "9") is
                // kept because its first column already decides.
                if (order > 0) break;
                rows.push_back(s);
            }
            break;
        }
    }
    // A kind that collected no rows reports kTblNoRows and hands back no list; otherwise a new
    // RowList carries the rows unsorted, in walking order.
    if (rows.empty()) return fail();
    res.rows = new RowList();
    res.rows->Append(rows.data(), static_cast<uint32_t>(rows.size()));
    return res;
}

// Searches on columns given by position, picking or creating a fitting index first; an empty
// column list and a failed index creation are both reported as kTblColumnOutOfRange.
ISTable::SearchResult ISTable::ByPositions(Kind kind, const CifArray<CifString>& values,
                                           const CifArray<CifString>* upper,
                                           const PCifArray<int>& positions, int* code) {
    if (positions.Count() == 0) return TooFewColumns(kind, code, kTblColumnOutOfRange);
    const int index = ChooseIndex(kind, positions);
    if (index < 0) return TooFewColumns(kind, code, kTblColumnOutOfRange);
    return Worker(kind, index, values, upper, positions, code);
}

namespace {

// Known names become positions in order; unknown ones are dropped.
bool NamesToPositions(const ISTable& table, const CifArray<CifString>& names,
                      ReVarPCifArray<int>& positions) {
    // Example: names ("x", "nope", "y") with x at column 0 and y at column 3 give positions {0, 3}
    // and return true.
    bool dropped = false;
    for (const CifString& n : names) {
        const int c = table.GetColumnIndex(n);
        if (c >= 0) {
            positions.Add(c);
        } else {
            dropped = true;
        }
    }
    return dropped;
}

}  // namespace

// Searches on columns given by name. If any name is unknown, *code ends as
// kTblSomeColumnsNotFound, overwriting whatever the search set, including kTblOk and kTblNoRows,
// while the rows or value of that search are still returned.
ISTable::SearchResult ISTable::ByNames(Kind kind, const CifArray<CifString>& values,
                                       const CifArray<CifString>* upper,
                                       const CifArray<CifString>& names, int* code) {
    ReVarPCifArray<int> positions;
    const bool dropped = NamesToPositions(*this, names, positions);
    if (positions.Count() == 0) {
        // When no name is known, Equal returns an empty result and touches *code only if a name
        // was dropped, so an empty names list leaves *code as the caller had it.
        if (kind == Kind::Equal) {
            if (dropped && code != nullptr) *code = kTblSomeColumnsNotFound;
            return SearchResult();
        }
        return TooFewColumns(kind, code, dropped ? kTblSomeColumnsNotFound : kTblColumnOutOfRange);
    }
    SearchResult res = ByPositions(kind, values, upper, positions, code);
    if (dropped && code != nullptr) *code = kTblSomeColumnsNotFound;
    return res;
}

// Uses a caller-chosen index by position; positions reach Worker without being compared with that
// index's own columns, and no index is created on this path.
ISTable::SearchResult ISTable::OnIndex(Kind kind, int index, const CifArray<CifString>& values,
                                       const CifArray<CifString>* upper,
                                       const PCifArray<int>& positions, int* code) {
    if (index < 0 || index >= NumIndices()) return AbsentIndex(kind, code);
    return Worker(kind, index, values, upper, positions, code);
}

// Like ByNames but on a given index; here Equal with no known columns also goes through
// TooFewColumns.
ISTable::SearchResult ISTable::OnIndexByNames(Kind kind, int index, const CifArray<CifString>& values,
                                              const CifArray<CifString>* upper,
                                              const CifArray<CifString>& names, int* code) {
    ReVarPCifArray<int> positions;
    const bool dropped = NamesToPositions(*this, names, positions);
    if (positions.Count() == 0) {
        return TooFewColumns(kind, code, dropped ? kTblSomeColumnsNotFound : kTblColumnOutOfRange);
    }
    SearchResult res = OnIndex(kind, index, values, upper, positions, code);
    if (dropped && code != nullptr) *code = kTblSomeColumnsNotFound;
    return res;
}

// Looks the index up by name; an unknown name is reported as kTblIndexNotFound through
// AbsentIndex, and no index is created.
ISTable::SearchResult ISTable::ByIndexName(Kind kind, const CifString& indexName,
                                           const CifArray<CifString>& values,
                                           const CifArray<CifString>* upper,
                                           const PCifArray<int>& positions, int* code) {
    const int index = FindIndex(indexName);
    if (index < 0) return AbsentIndex(kind, code);
    return Worker(kind, index, values, upper, positions, code);
}

// Names are resolved before the index is looked up, so a column error takes precedence over an
// unknown index name; a dropped name overrides the search's own code as in ByNames.
ISTable::SearchResult ISTable::ByIndexNameNames(Kind kind, const CifString& indexName,
                                                const CifArray<CifString>& values,
                                                const CifArray<CifString>* upper,
                                                const CifArray<CifString>& names, int* code) {
    ReVarPCifArray<int> positions;
    const bool dropped = NamesToPositions(*this, names, positions);
    if (positions.Count() == 0) {
        return TooFewColumns(kind, code, dropped ? kTblSomeColumnsNotFound : kTblColumnOutOfRange);
    }
    SearchResult res = ByIndexName(kind, indexName, values, upper, positions, code);
    if (dropped && code != nullptr) *code = kTblSomeColumnsNotFound;
    return res;
}

// ---- kind 1 -------------------------------------------------------------------

RowList* ISTable::Search(const CifArray<CifString>& values, const CifArray<CifString>& names,
                         int* code) {
    // The public methods only choose a Kind and a lookup path; the list kinds return rows, Present
    // and First return the value.
    return ByNames(Kind::Equal, values, nullptr, names, code).rows;
}
RowList* ISTable::Search(const CifArray<CifString>& values, const PCifArray<int>& positions,
                         int* code) {
    return ByPositions(Kind::Equal, values, nullptr, positions, code).rows;
}
// An unknown column name gives kTblSomeColumnsNotFound and a null list without searching.
RowList* ISTable::Search(const CifString& value, const CifString& columnName, int* code) {
    int column = GetColumnIndex(columnName);
    if (column < 0) {
        if (code != nullptr) *code = kTblSomeColumnsNotFound;
        return nullptr;
    }
    return Search(value, column, code);
}
// A negative column is reported like an unknown name; larger out-of-range columns go on to
// ByPositions.
RowList* ISTable::Search(const CifString& value, int column, int* code) {
    if (column < 0) {
        if (code != nullptr) *code = kTblSomeColumnsNotFound;
        return nullptr;
    }
    // Both one-element arrays are built over the caller's value and the local column, so a
    // single-column search takes the same path as a multi-column one.
    const CifArray<CifString> values(const_cast<CifString*>(&value), 1);
    const PCifArray<int> positions(&column, 1);
    return ByPositions(Kind::Equal, values, nullptr, positions, code).rows;
}
RowList* ISTable::SearchInIndex(int index, const CifArray<CifString>& values,
                                const PCifArray<int>& positions, int* code) {
    return OnIndex(Kind::Equal, index, values, nullptr, positions, code).rows;
}
RowList* ISTable::SearchInIndex(int index, const CifArray<CifString>& values,
                                const CifArray<CifString>& names, int* code) {
    return OnIndexByNames(Kind::Equal, index, values, nullptr, names, code).rows;
}
RowList* ISTable::SearchByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                    const PCifArray<int>& positions, int* code) {
    return ByIndexName(Kind::Equal, indexName, values, nullptr, positions, code).rows;
}
RowList* ISTable::SearchByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                    const CifArray<CifString>& names, int* code) {
    return ByIndexNameNames(Kind::Equal, indexName, values, nullptr, names, code).rows;
}

// ---- kind 2 -------------------------------------------------------------------

int ISTable::IsPresent(const CifArray<CifString>& values, const CifArray<CifString>& names,
                       int* code) {
    // Present answers 1 when any row matches; a miss shows in *code as kTblNoRows.
    return ByNames(Kind::Present, values, nullptr, names, code).value;
}
int ISTable::IsPresent(const CifArray<CifString>& values, const PCifArray<int>& positions,
                       int* code) {
    return ByPositions(Kind::Present, values, nullptr, positions, code).value;
}
int ISTable::IsPresentInIndex(int index, const CifArray<CifString>& values,
                              const PCifArray<int>& positions, int* code) {
    return OnIndex(Kind::Present, index, values, nullptr, positions, code).value;
}
int ISTable::IsPresentInIndex(int index, const CifArray<CifString>& values,
                              const CifArray<CifString>& names, int* code) {
    return OnIndexByNames(Kind::Present, index, values, nullptr, names, code).value;
}
int ISTable::IsPresentByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                  const PCifArray<int>& positions, int* code) {
    return ByIndexName(Kind::Present, indexName, values, nullptr, positions, code).value;
}
int ISTable::IsPresentByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                  const CifArray<CifString>& names, int* code) {
    return ByIndexNameNames(Kind::Present, indexName, values, nullptr, names, code).value;
}

// ---- kind 3 -------------------------------------------------------------------

int ISTable::FindFirst(const CifArray<CifString>& values, const CifArray<CifString>& names,
                       int* code) {
    // First answers one matching row or -1 for no match; errors before the search come back in the
    // value itself, such as kTblColumnOutOfRange or kTblIndexNotFound.
    return ByNames(Kind::First, values, nullptr, names, code).value;
}
int ISTable::FindFirst(const CifArray<CifString>& values, const PCifArray<int>& positions,
                       int* code) {
    return ByPositions(Kind::First, values, nullptr, positions, code).value;
}
int ISTable::FindFirstInIndex(int index, const CifArray<CifString>& values,
                              const PCifArray<int>& positions, int* code) {
    return OnIndex(Kind::First, index, values, nullptr, positions, code).value;
}
int ISTable::FindFirstInIndex(int index, const CifArray<CifString>& values,
                              const CifArray<CifString>& names, int* code) {
    return OnIndexByNames(Kind::First, index, values, nullptr, names, code).value;
}
int ISTable::FindFirstByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                  const PCifArray<int>& positions, int* code) {
    return ByIndexName(Kind::First, indexName, values, nullptr, positions, code).value;
}
int ISTable::FindFirstByIndexName(const CifString& indexName, const CifArray<CifString>& values,
                                  const CifArray<CifString>& names, int* code) {
    return ByIndexNameNames(Kind::First, indexName, values, nullptr, names, code).value;
}

// ---- kinds 4 to 7 ---------------------------------------------------------------

// SearchLess, SearchLessOrEqual, SearchGreater and SearchGreaterOrEqual,
// with their ...InIndex and ...ByIndexName forms, differ only in the kind.
#define ISTABLE_RANGE_SEARCH_IMPL(Name)                                                             \
    RowList* ISTable::Search##Name(const CifArray<CifString>& values,                               \
                                   const CifArray<CifString>& names, int* code) {                   \
        return ByNames(Kind::Name, values, nullptr, names, code).rows;                              \
    }                                                                                               \
    RowList* ISTable::Search##Name(const CifArray<CifString>& values,                               \
                                   const PCifArray<int>& positions, int* code) {                    \
        return ByPositions(Kind::Name, values, nullptr, positions, code).rows;                      \
    }                                                                                               \
    RowList* ISTable::Search##Name##InIndex(int index, const CifArray<CifString>& values,          \
                                            const PCifArray<int>& positions, int* code) {           \
        return OnIndex(Kind::Name, index, values, nullptr, positions, code).rows;                   \
    }                                                                                               \
    RowList* ISTable::Search##Name##InIndex(int index, const CifArray<CifString>& values,          \
                                            const CifArray<CifString>& names, int* code) {          \
        return OnIndexByNames(Kind::Name, index, values, nullptr, names, code).rows;                \
    }                                                                                               \
    RowList* ISTable::Search##Name##ByIndexName(const CifString& indexName,                         \
                                                const CifArray<CifString>& values,                  \
                                                const PCifArray<int>& positions, int* code) {       \
        return ByIndexName(Kind::Name, indexName, values, nullptr, positions, code).rows;           \
    }                                                                                               \
    RowList* ISTable::Search##Name##ByIndexName(const CifString& indexName,                         \
                                                const CifArray<CifString>& values,                  \
                                                const CifArray<CifString>& names, int* code) {      \
        return ByIndexNameNames(Kind::Name, indexName, values, nullptr, names, code).rows;          \
    }

// Each expansion defines six public methods for one kind, matching the six lookup paths of the
// other kinds.
ISTABLE_RANGE_SEARCH_IMPL(Less)
ISTABLE_RANGE_SEARCH_IMPL(LessOrEqual)
ISTABLE_RANGE_SEARCH_IMPL(Greater)
ISTABLE_RANGE_SEARCH_IMPL(GreaterOrEqual)
#undef ISTABLE_RANGE_SEARCH_IMPL

// ---- kind 8 -------------------------------------------------------------------

RowList* ISTable::SearchBetween(const CifArray<CifString>& lower, const CifArray<CifString>& upper,
                                const CifArray<CifString>& names, int* code) {
    // The lower values travel as values and the upper ones through the pointer that only Between
    // reads.
    return ByNames(Kind::Between, lower, &upper, names, code).rows;
}
RowList* ISTable::SearchBetween(const CifArray<CifString>& lower, const CifArray<CifString>& upper,
                                const PCifArray<int>& positions, int* code) {
    return ByPositions(Kind::Between, lower, &upper, positions, code).rows;
}
RowList* ISTable::SearchBetweenInIndex(int index, const CifArray<CifString>& lower,
                                       const CifArray<CifString>& upper,
                                       const PCifArray<int>& positions, int* code) {
    return OnIndex(Kind::Between, index, lower, &upper, positions, code).rows;
}
RowList* ISTable::SearchBetweenInIndex(int index, const CifArray<CifString>& lower,
                                       const CifArray<CifString>& upper,
                                       const CifArray<CifString>& names, int* code) {
    return OnIndexByNames(Kind::Between, index, lower, &upper, names, code).rows;
}
RowList* ISTable::SearchBetweenByIndexName(const CifString& indexName,
                                           const CifArray<CifString>& lower,
                                           const CifArray<CifString>& upper,
                                           const PCifArray<int>& positions, int* code) {
    return ByIndexName(Kind::Between, indexName, lower, &upper, positions, code).rows;
}
RowList* ISTable::SearchBetweenByIndexName(const CifString& indexName,
                                           const CifArray<CifString>& lower,
                                           const CifArray<CifString>& upper,
                                           const CifArray<CifString>& names, int* code) {
    return ByIndexNameNames(Kind::Between, indexName, lower, &upper, names, code).rows;
}
