// Storage of one ISTable as a run of consecutive items in a block store, and
// of its index trees.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "table/FileNavigator.h"
#include "table/ISTable.h"
#include "table/TblIndexObj.h"

namespace {

constexpr int kNoNavigatorTable = -405;
constexpr int kInternalError = -406;
// Column slots kept beyond the columns a stored table holds; more than this
// is taken for a damaged count rather than allocated.
constexpr int kMaxSpareColumns = 1 << 16;

// Remembers the first refused item of a writer that goes on regardless.
struct WriteStatus {
    int first = 0;
    void operator()(int r) {
        if (r < 0 && first == 0) first = r;
    }
};

// Reads items one after the other; the first failure sticks.
class ItemReader {
public:
    ItemReader(FileNavigator* nav, int& item) : nav_(nav), item_(item) {}

    bool ok() const { return status_ == 0; }
    int Remaining() const { return nav_->NumItems() - item_; }

    int Word() {
        int err = 0;
        int v = nav_->GetWord(item_++, err);
        Fail(err);
        return err ? 0 : v;
    }

    std::vector<int> Words() {
        int err = 0;
        unsigned n = 0;
        int* v = nav_->GetWords(item_++, n, err);
        Fail(err);
        std::vector<int> out(v, v + (v ? n : 0));
        std::free(v);
        return out;
    }

    std::vector<unsigned> UWords() {
        int err = 0;
        unsigned n = 0;
        unsigned* v = nav_->GetUWords(item_++, n, err);
        Fail(err);
        std::vector<unsigned> out(v, v + (v ? n : 0));
        std::free(v);
        return out;
    }

    std::string String() {
        int err = 0;
        char* s = nav_->GetString(item_++, err);
        Fail(err);
        std::string out = s ? s : "";
        std::free(s);
        return out;
    }

    // Calls fn(text) for every text of a strings item; returns the count.
    template <class Fn>
    unsigned Strings(Fn&& fn) {
        int err = 0;
        unsigned n = 0;
        char** v = nav_->GetStrings(item_++, n, err);
        Fail(err);
        for (unsigned i = 0; i < n; ++i) {
            fn(v[i] ? v[i] : "");
            std::free(v[i]);
        }
        std::free(v);
        return err ? 0 : n;
    }

    void Skip(int n) { item_ += n; }
    void Fail(int err) {
        if (err != 0 && status_ == 0) status_ = err;
    }

private:
    FileNavigator* nav_;
    int& item_;
    int status_ = 0;
};

}  // namespace

// ------------------------------------------------------------------- trees

int TblIndexObj::NodeWithData::WriteObject(FileNavigator* nav) const {
    if (nav == nullptr) return kInternalError;
    WriteStatus st;
    int first = -1, id = -1;
    st(nav->WriteString(data.Text(), first));
    for (int32_t v : {index, parent, left, right, height}) st(nav->WriteWord(v, id));
    if (st.first != 0) {
        nav->PrintError(st.first);
        return st.first;
    }
    return first;
}

int TblIndexObj::NodeWithData::ReadObject(int& item, FileNavigator* nav) {
    if (nav == nullptr) return kInternalError;
    ItemReader in(nav, item);
    std::string key = in.String();
    data = CifString(key.c_str(), static_cast<uint32_t>(key.size()), 1);
    index = in.Word();
    parent = in.Word();
    left = in.Word();
    right = in.Word();
    height = in.Word();
    return in.ok() ? 0 : kInternalError;
}

int TblIndexObj::WriteObject(FileNavigator* nav) const {
    if (nav == nullptr) return kInternalError;
    WriteStatus st;
    int first = -1, id = -1;
    st(nav->WriteWord(root, first));
    for (int32_t v : {current, nodeCount, caseFlag, reserved1, reserved2, static_cast<int32_t>(nodes.Count())})
        st(nav->WriteWord(v, id));
    for (uint32_t n = 0; n < nodes.Count(); ++n) {
        int r = nodes[n].WriteObject(nav);
        if (r < 0) st(r);
    }
    if (st.first != 0) {
        nav->PrintError(st.first);
        return st.first;
    }
    return first;
}

int TblIndexObj::ReadObject(int& item, FileNavigator* nav, int format) {
    if (nav == nullptr) return kInternalError;
    ItemReader in(nav, item);
    root = in.Word();
    current = in.Word();
    nodeCount = in.Word();
    if (format == 4) {
        caseFlag = in.Word();
        reserved1 = in.Word();
        reserved2 = in.Word();
    }
    const int slots = in.Word();
    // Six items per node: a count the file cannot hold is damage.
    if (!in.ok() || slots < 0 || slots > in.Remaining() / 6) return kInternalError;
    nodes.Resize(static_cast<uint32_t>(slots), true);
    NodeWithData node;
    for (int n = 0; n < slots; ++n) {
        if (node.ReadObject(item, nav) != 0) return kInternalError;
        nodes.Add(node);
    }
    staleKnown_ = false;
    stale_.clear();
    return 0;
}

// ------------------------------------------------------------------ tables

int ISTable::WriteObject(FileNavigator* nav) const {
    if (nav == nullptr) return kNoNavigatorTable;
    WriteStatus st;
    int objectId = -1, id = -1;
    std::string title(name.Text(), name.Length());
    title += " $$$2";
    st(nav->WriteString(title.c_str(), objectId));
    // Trees are always written in the form of format 4, whatever the table
    // was read from.
    st(nav->WriteWord(4, id));
    st(nav->WriteWord(static_cast<int>(keyColumns.Count()), id));
    st(nav->WriteWords(keyColumns.Data(), keyColumns.Count(), id));
    for (int v : {numColumns, numRows, deletedCount, columnsAllocated}) st(nav->WriteWord(v, id));

    auto writeTexts = [&](const CifArray<CifString>& texts) {
        const uint32_t n = texts.Count();
        std::vector<const char*> ptrs(n);
        for (uint32_t i = 0; i < n; ++i) ptrs[i] = texts[i].Text();
        st(nav->WriteStrings(ptrs.data(), n, id));
    };
    writeTexts(columnNames);
    st(nav->WriteUWords(columnWords.Data(), columnWords.Count(), id));
    std::string flags(columnFlags.Data(), columnFlags.Count());
    st(nav->WriteString(flags.c_str(), id));
    for (int c = 0; c < numColumns; ++c) {
        const CifStringArray* cells = columns[static_cast<size_t>(c)].get();
        if (cells != nullptr) {
            writeTexts(*cells);
        } else {
            st(nav->WriteStrings(nullptr, 0, id));
        }
    }
    st(nav->WriteUWords(rowMarks.Data(), rowMarks.Count(), id));
    st(nav->WriteWord(static_cast<int>(indexNames.Count()), id));
    writeTexts(indexNames);
    st(nav->WriteUWords(indexFlags.Data(), indexFlags.Count(), id));
    for (uint32_t i = 0; i < indexColumns.Count(); ++i) {
        const ReVarPCifArray<int>& cols = indexColumns[i];
        std::vector<unsigned> values(cols.begin(), cols.end());
        st(nav->WriteUWords(values.data(), static_cast<unsigned>(values.size()), id));
    }
    for (uint32_t i = 0; i < indexTrees.Count(); ++i) {
        int r = indexTrees[i].WriteObject(nav);
        if (r < 0) st(r);
    }
    if (st.first != 0) {
        nav->PrintError(st.first);
        return st.first;
    }
    return objectId;
}

int ISTable::ReadObject(int objectId, FileNavigator* nav, int* numItems) {
    Delete();
    if (numItems != nullptr) *numItems = -1;
    if (nav == nullptr) return kNoNavigatorTable;
    int err = 0;
    char* raw = nav->GetString(objectId, err);
    if (raw == nullptr || err != 0) {
        std::free(raw);
        return kInternalError;
    }
    std::string title = raw;
    std::free(raw);
    int item = objectId + 1;
    int r;
    if (title.find(" $$$2") != std::string::npos) {
        title.resize(title.size() - 5);
        SetName(title.c_str());
        r = ReadLayout2(item, nav);
    } else if (title.find(" $$$1") != std::string::npos) {
        title.resize(title.size() - 5);
        SetName(title.c_str());
        r = ReadLayout1(item, nav);
    } else {
        SetName(title.c_str());
        r = ReadLayout0(item, nav);
    }
    if (r != 0) {
        // A half-read table breaks the invariants the other operations rely on.
        Delete();
        return r;
    }
    if (numItems != nullptr) *numItems = item - objectId;
    return 0;
}

namespace {

// Counts read from a file, checked before anything is allocated for them.
bool PlausibleShape(int columns, int rows, int capacity) {
    return columns >= 0 && rows >= 0 && capacity >= 0 && capacity <= columns + kMaxSpareColumns;
}

}  // namespace

// What the index rules guarantee of every tree they leave, checked on a tree
// read from a file: a sound shape (TblIndexObj::IsWellFormed), one slot per
// row with the row's number, the rows marked deleted unlinked and all others
// linked, and keys in order. Heights are not required to agree with the
// children: a rotation at the root leaves the node rotated away with its
// old height, and stored trees keep it.
bool ISTable::StoredTreeUsable(int index) const {
    const TblIndexObj& tree = indexTrees[static_cast<uint32_t>(index)];
    if (indexColumns[static_cast<uint32_t>(index)].Count() == 0) return tree.Slots() == 0 && tree.Root() == -1;
    if (tree.Slots() != static_cast<uint32_t>(numRows) || !tree.IsWellFormed()) return false;
    for (uint32_t s = 0; s < tree.Slots(); ++s) {
        if (tree.Node(static_cast<int>(s)).index != static_cast<int>(s)) return false;
        const bool linked = tree.IsDeleted(static_cast<int>(s)) == 0;
        if (linked != (rowMarks[s] == 0)) return false;
    }
    return tree.IsOrdered();
}

int ISTable::ReadLayout2(int& item, FileNavigator* nav) {
    if (nav == nullptr) return kNoNavigatorTable;
    ItemReader in(nav, item);
    const int format = in.Word();
    formatWord = format;
    if (format == 3 || format == 4) {
        in.Word();  // key count; the list itself says how many
        for (int k : in.Words()) keyColumns.Add(k);
    }
    const int c = in.Word();
    const int rows = in.Word();
    const int deleted = in.Word();
    int capacity = in.Word();
    if (!in.ok() || !PlausibleShape(c, rows, capacity)) return kInternalError;
    if (capacity < c) capacity = c;

    const unsigned named = in.Strings([&](const char* text) { columnNames.Add(CifString(text)); });
    if (!in.ok() || named != static_cast<unsigned>(c)) return kInternalError;
    numColumns = c;
    numRows = rows;
    columnsAllocated = capacity;

    std::vector<unsigned> words = in.UWords();
    for (int j = 0; j < c; ++j) columnWords.Add(static_cast<size_t>(j) < words.size() ? words[j] : 15u);
    const std::string flags = in.String();
    for (int j = 0; j < c; ++j) {
        columnFlags.Add(static_cast<size_t>(j) < flags.size() ? flags[j] : static_cast<char>(kColDefault));
        NormaliseColumnFlags(j);
    }
    if (!in.ok()) return kInternalError;

    columns.clear();
    columns.resize(static_cast<size_t>(capacity));
    for (int j = 0; j < c; ++j) {
        auto cells = std::make_unique<CifStringArray>();
        const unsigned n = in.Strings([&](const char* text) { cells->Add(CifString(text)); });
        // A column may be one cell longer than the row count, never more.
        if (!in.ok() || n > static_cast<unsigned>(rows) + 1) return kInternalError;
        columns[static_cast<size_t>(j)] = std::move(cells);
    }

    // One mark per row: the marks are what bounds the row count.
    std::vector<unsigned> marks = in.UWords();
    if (!in.ok() || marks.size() != static_cast<size_t>(rows)) return kInternalError;
    int marked = 0;
    for (int row = 0; row < rows; ++row) {
        const unsigned m = marks[static_cast<size_t>(row)];
        if (m > 1) return kInternalError;
        marked += static_cast<int>(m);
        rowMarks.Add(m);
    }
    if (marked != deleted) return kInternalError;
    deletedCount = deleted;

    const int indices = in.Word();
    if (!in.ok() || indices < 0) return kInternalError;
    const unsigned indexNamesRead = in.Strings([&](const char* text) { indexNames.Add(CifString(text)); });
    if (!in.ok() || indexNamesRead != static_cast<unsigned>(indices)) return kInternalError;
    std::vector<unsigned> iflags = in.UWords();
    if (!in.ok() || iflags.size() != static_cast<size_t>(indices)) return kInternalError;
    for (unsigned f : iflags) indexFlags.Add(f);
    for (int i = 0; i < indices; ++i) {
        ReVarPCifArray<int> cols;
        for (unsigned v : in.UWords()) {
            if (v >= static_cast<unsigned>(c)) return kInternalError;
            cols.Add(static_cast<int>(v));
        }
        indexColumns.Add(cols);
    }
    if (!in.ok()) return kInternalError;

    std::vector<int> rebuild;
    for (int i = 0; i < indices; ++i) {
        indexTrees.Add(TblIndexObj());
        TblIndexObj& tree = indexTrees[static_cast<uint32_t>(i)];
        // A tree group whose items cannot be read hides where the table ends.
        if (tree.ReadObject(item, nav, format) != 0) return kInternalError;
        // Older forms keep no usable tree, and a tree that breaks what the
        // index rules guarantee is not trusted: either is indexed afresh.
        if (format != 4 || !StoredTreeUsable(i)) {
            const int caseFlag = format == 4 && tree.GetCaseSense() == 1 ? 1 : 0;
            tree.Clear();
            tree.SetCaseSense(caseFlag);
            rebuild.push_back(i);
        }
    }
    formatWord = 4;
    if (!rebuild.empty()) {
        PadColumns();
        for (int i : rebuild) IndexAllRows(i);
    }
    return 0;
}

namespace {

// Layouts 1 and 0 after their leading words: names, words, flags, cells.
struct LegacyShape {
    int columns, rows, capacity, wordA, wordB;
};

}  // namespace

static int ReadLegacyBody(ItemReader& in, const LegacyShape& shape,
                          CifStringArray& names, std::vector<unsigned>& words, std::string& flags,
                          std::vector<std::unique_ptr<CifStringArray>>& cells) {
    in.Words();  // dropped
    const unsigned named = in.Strings([&](const char* text) { names.Add(CifString(text)); });
    if (!in.ok() || named != static_cast<unsigned>(shape.columns)) return kInternalError;
    words = in.UWords();
    flags = in.String();
    for (int j = 0; j < shape.columns; ++j) {
        auto col = std::make_unique<CifStringArray>();
        const unsigned n = in.Strings([&](const char* text) { col->Add(CifString(text)); });
        if (!in.ok() || n > static_cast<unsigned>(shape.rows) + 1) return kInternalError;
        cells.push_back(std::move(col));
    }
    return in.ok() ? 0 : kInternalError;
}

int ISTable::ReadLayout1(int& item, FileNavigator* nav) {
    if (nav == nullptr) return kNoNavigatorTable;
    ItemReader in(nav, item);
    const int format = in.Word();
    std::vector<int> keys = in.Words();
    if (!in.ok()) return kInternalError;
    int r = ReadLayout0(item, nav);
    if (r != 0) return r;
    (void)format;  // trees are rebuilt on demand; the table is now format 4
    for (int k : keys) keyColumns.Add(k);
    return 0;
}

int ISTable::ReadLayout0(int& item, FileNavigator* nav) {
    if (nav == nullptr) return kNoNavigatorTable;
    ItemReader in(nav, item);
    LegacyShape shape{};
    shape.columns = in.Word();
    shape.rows = in.Word();
    shape.capacity = in.Word();
    shape.wordA = in.Word();
    shape.wordB = in.Word();
    if (!in.ok() || !PlausibleShape(shape.columns, shape.rows, shape.capacity)) return kInternalError;
    CifStringArray names;
    std::vector<unsigned> words;
    std::string flags;
    std::vector<std::unique_ptr<CifStringArray>> cells;
    int r = ReadLegacyBody(in, shape, names, words, flags, cells);
    if (r != 0) return r;
    // No row marks are stored here: the longest column bounds the row count.
    size_t longest = 0;
    for (const auto& col : cells) longest = std::max<size_t>(longest, col->Count());
    if (static_cast<size_t>(shape.rows) > longest + 1) return kInternalError;
    const int c = shape.columns;
    numColumns = c;
    numRows = shape.rows;
    columnsAllocated = std::max(shape.capacity, c);
    for (uint32_t j = 0; j < names.Count(); ++j) columnNames.Add(names[j]);
    for (int j = 0; j < c; ++j) {
        columnWords.Add(static_cast<size_t>(j) < words.size() ? words[j] : 15u);
        columnFlags.Add(static_cast<size_t>(j) < flags.size() ? flags[j] : static_cast<char>(kColDefault));
        NormaliseColumnFlags(j);
    }
    columns.clear();
    columns.resize(static_cast<size_t>(columnsAllocated));
    for (int j = 0; j < c; ++j) columns[static_cast<size_t>(j)] = std::move(cells[static_cast<size_t>(j)]);
    for (int row = 0; row < shape.rows; ++row) rowMarks.Add(0u);
    deletedCount = 0;
    formatWord = 4;
    if (shape.wordA <= 0 || shape.wordB <= 0 || shape.wordB > in.Remaining()) return kInternalError;
    in.Skip(shape.wordB);
    return 0;
}
