// The CIF text writer of CifFileObjBase: every data block as a "data_"
// heading, every table as item lines (one live row) or a "loop_".
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "core/CifArray.h"
#include "core/CifString.h"
#include "table/CifFileObjBase.h"
#include "table/ISTable.h"
#include "table/TableInfo.h"

namespace {

// Flags set by value_form: quote when the text holds ' or ", blank when it must be quoted, and
// newline when it must go into a text field; Any is true whenever the value cannot be written
// bare.
struct ValueForm {
    bool quote = false;
    bool blank = false;
    bool newline = false;
    bool Any() const { return quote || blank || newline; }
};

// Words the reader takes as keywords when they start a bare value.
bool starts_with_keyword(const char* text, uint32_t length) {
    // A text shorter than five characters cannot start with any of the four keywords; the match
    // ignores case, so "Data_x" counts too.
    if (length < 5) return false;
    return strncasecmp(text, "data_", 5) == 0 || strncasecmp(text, "loop_", 5) == 0 ||
           strncasecmp(text, "save_", 5) == 0 || strncasecmp(text, "stop_", 5) == 0;
}

// Why a value cannot be written bare. A tab separates tokens just like a
// blank, and a leading "#" would start a comment.
ValueForm value_form(const CifString& value) {
    ValueForm f;
    const char* t = value.Text();
    const uint32_t n = value.Length();
    for (uint32_t i = 0; i < n; ++i) {
        switch (t[i]) {
            case '\'':
            case '"': f.quote = true; break;
            case ' ':
            case '\t': f.blank = true; break;
            case '\n': f.newline = true; break;
            default: break;
        }
    }
    // A leading underscore, semicolon or hash forces quotes, and so does a keyword start in the
    // next line.
    if (n > 0 && (t[0] == '_' || t[0] == ';' || t[0] == '#')) f.blank = true;
    if (starts_with_keyword(t, n)) f.blank = true;
    // Order matters: this test runs before a quote alone sets blank. Example: "it's" gets quote,
    // then blank (single quotes), while "it's a" gets quote and blank and so newline (a text
    // field).
    if (f.quote && f.blank) f.newline = true;
    if (f.quote) f.blank = true;
    return f;
}

bool is_null(const CifString& value) { return value.Length() == 0; }

void end_line(std::ostream& out) { out.put('\n'); }

// Writes n blanks in chunks of at most 64 from one static string; an n of zero or less writes
// nothing. Example: 150 goes out as 64, 64 and 22.
void blanks(std::ostream& out, long n) {
    static const char kBlanks[] = "                                                                ";
    while (n > 0) {
        const long k = n < 64 ? n : 64;
        out.write(kBlanks, k);
        n -= k;
    }
}

// A text field ends at the first line that starts with ";": such lines of a
// value get a blank in front so that the file stays readable. Returns false
// when the text had to be changed.
bool write_text_field(std::ostream& out, const CifString& value) {
    const char* t = value.Text();
    const uint32_t n = value.Length();
    bool exact = true;
    out.put(';');
    uint32_t start = 0;
    // Every "\n;" pair is cut after the newline and a blank is put in. Example: "a\n;b" comes out
    // as ";a\n ;b\n;\n". A ';' at index 0 needs no blank, because the opening ';' already stands
    // before it on the same line.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (t[i] == '\n' && t[i + 1] == ';') {
            out.write(t + start, i + 1 - start);
            out.put(' ');
            start = i + 1;
            exact = false;
        }
    }
    out.write(t + start, n - start);
    end_line(out);
    // The closing ';' always gets a line of its own.
    out.put(';');
    end_line(out);
    return exact;
}

// The cell of a row, or an empty text where the column is short.
const CifString& cell_at(const ISTable& table, int column, int row) {
    // The static empty text lets every path return a reference; a negative row turns into a huge
    // unsigned index and also lands here.
    static const CifString kEmpty;
    const CifStringArray* cells = table.ColumnCells(column);
    if (cells == nullptr || static_cast<uint32_t>(row) >= cells->Count()) return kEmpty;
    return (*cells)[static_cast<uint32_t>(row)];
}

// Block index of a directory entry, -1 for a table without block.
long block_of(const TableInfo& entry) {
    // A block id without leading digits gives 0 from strtol; a -1 table never ends a block's run
    // in the writers below.
    if (entry.blockId == nullptr || entry.blockId[0] == '\0') return -1;
    return std::strtol(entry.blockId, nullptr, 10);
}

}  // namespace

// One writer run: the file object, the stream and whether every value could
// be written exactly.
class CifTextWriter {
public:
    CifTextWriter(CifFileObjBase& file, std::ostream& out, int writeEmpty)
        : file_(file), out_(out), writeEmpty_(writeEmpty) {}

    void Table(ISTable* table, const char* name);
    // Cleared by Put when a text field had to shift a line; writer_result reads it.
    bool exact = true;
    bool unreadable = false;  // a stored table could not be read back

    // Writes one value; notes a text field whose text had to change.
    int Put(const CifString& value, int* column) {
        // Uses the same test write_value_at applies to choose a text field, and the same "\n;"
        // scan as write_text_field, so exact follows what that field writer changes.
        if (value_form(value).newline || static_cast<int>(value.Length()) >= file_.GetLineWidth()) {
            const char* t = value.Text();
            for (uint32_t i = 0; i + 1 < value.Length(); ++i)
                if (t[i] == '\n' && t[i + 1] == ';') exact = false;
        }
        // The result is WriteValue's count: the length, plus 2 for a value not written bare, or 1
        // for a null; the loop uses it to pad columns.
        return file_.WriteValue(out_, value, column);
    }

private:
    CifFileObjBase& file_;
    std::ostream& out_;
    int writeEmpty_;
};

// Every table opens with a "# " line, even one that could not be read. One live row gives aligned
// item lines and two or more give a loop_. With no live rows it writes null-valued item lines when
// writeEmpty is set, and nothing more otherwise.
void CifTextWriter::Table(ISTable* table, const char* name) {
    out_ << "# ";
    end_line(out_);
    if (table == nullptr) {
        unreadable = true;
        return;
    }
    const int rows = table->NumRows();
    const int columns = table->NumColumns();
    const int live = rows - table->DeletedCount();
    const int width = file_.GetLineWidth();
    const char* nullText = file_.GetNullValue() != nullptr ? file_.GetNullValue() : "";

    // Longest column name, so that item values line up: with the names "id" and "name", "id" gets
    // 4 blanks and "name" 2.
    size_t longest = 0;
    for (int j = 0; j < columns; ++j) longest = std::max<size_t>(longest, table->ColumnName(j).Length());

    int c = 0;
    if (live == 1) {
        // live is 1, so this stops at the single row that is not deleted.
        int row = 0;
        while (row < rows && table->IsRowDeleted(row)) ++row;
        for (int j = 0; j < columns; ++j) {
            const CifString& columnName = table->ColumnName(j);
            file_.WriteItemName(out_, name, columnName, &c);
            blanks(out_, static_cast<long>(longest - columnName.Length() + 2));
            c = static_cast<int>(longest) + 2;
            Put(cell_at(*table, j, row), &c);
            // After a text field the column is 0 and the line has already ended.
            if (c != 0) end_line(out_);
        }
    } else if (live >= 2) {
        out_ << "loop_";
        end_line(out_);
        // First pass: the widest value of each column over the live rows, counting 2 more for a
        // value NeedsQuotes flags. Example: "a b" counts 5.
        std::vector<int> widths(static_cast<size_t>(columns), -1);
        for (int j = 0; j < columns; ++j) {
            file_.WriteItemName(out_, name, table->ColumnName(j), &c);
            end_line(out_);
        }
        for (int row = 0; row < rows; ++row) {
            if (table->IsRowDeleted(row)) continue;
            for (int j = 0; j < columns; ++j) {
                const CifString& v = cell_at(*table, j, row);
                const int w = static_cast<int>(v.Length()) + (file_.NeedsQuotes(&v) ? 2 : 0);
                widths[static_cast<size_t>(j)] = std::max(widths[static_cast<size_t>(j)], w);
            }
        }
        for (int row = 0; row < rows; ++row) {
            if (table->IsRowDeleted(row)) continue;
            c = 0;
            for (int j = 0; j < columns; ++j) {
                // Second pass: pads each value to its column's width when the padding still fits
                // on the line. Example: with width 5, "ab" (r 2, c 3 after "ab ") gets 3 blanks,
                // so the next column starts 6 places on, as it does after "'a b' ".
                const int r = Put(cell_at(*table, j, row), &c);
                if (c != 0) {
                    const int w = widths[static_cast<size_t>(j)];
                    if (w + c - r < width && w - r > 0) blanks(out_, w - r);
                    c += w - r;
                }
            }
            if (c != 0) end_line(out_);
        }
    } else if (writeEmpty_) {
        for (int j = 0; j < columns; ++j) {
            const CifString& columnName = table->ColumnName(j);
            file_.WriteItemName(out_, name, columnName, &c);
            blanks(out_, static_cast<long>(longest - columnName.Length() + 2));
            // The null text stands for every item of a table without live rows.
            out_ << nullText;
            end_line(out_);
        }
    }
}

namespace {

// Runs a stream writer on a new file: its result, -1 when the file cannot be
// made or written.
template <typename WriteStream>
int write_file(const char* outputName, WriteStream write) {
    // A null name and a file that cannot be opened both give -1; an existing file is truncated,
    // and binary mode writes "\n" unchanged.
    if (outputName == nullptr) return -1;
    std::ofstream out(outputName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out) return -1;
    const int result = write(out);
    // Closing flushes, so a write error that shows only then still turns the result into -1.
    out.close();
    if (!out) return -1;
    return result;
}

// Positions of the first n blocks in the order of their names.
template <typename Blocks>
std::vector<int> blocks_by_name(const Blocks& blockData, int n) {
    std::vector<int> order(static_cast<size_t>(n));
    for (int b = 0; b < n; ++b) order[static_cast<size_t>(b)] = b;
    // Names are in byte order through strcmp; std::sort is not stable, so the order of equal names
    // is not fixed.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::strcmp(blockData[static_cast<uint32_t>(a)].name,
                           blockData[static_cast<uint32_t>(b)].name) < 0;
    });
    return order;
}

}  // namespace

int CifFileObjBase::Write(const char* outputName, int sortFlag, int writeEmpty) {
    return write_file(outputName, [&](std::ostream& out) { return WriteStream(out, sortFlag, writeEmpty); });
}

int CifFileObjBase::WriteStream(std::ostream& out, int sortFlag, int writeEmpty) {
    return sortFlag != 0 ? WriteStreamSorted(out, writeEmpty) : WriteStreamInOrder(out, writeEmpty);
}

namespace {

// Result of a stream writer: 1, 0 when a value had to be changed to stay
// readable, -1 when the stream failed, TBL_TABLE_READ when a stored table
// could not be read back (the others are written).
int writer_result(const std::ostream& out, const CifTextWriter& writer) {
    // Checks run in this order: a failed stream outranks an unreadable table, which outranks a
    // changed value.
    if (!out) return -1;
    if (writer.unreadable) return TBL_TABLE_READ;
    return writer.exact ? 1 : 0;
}

}  // namespace

int CifFileObjBase::WriteStreamSorted(std::ostream& out, int writeEmpty) {
    CifTextWriter writer(*this, out, writeEmpty);
    const auto& blockData = BlockDirectory().GetData();
    const auto& tableData = TableDirectory().GetData();
    // Capped by the directory size, so every block index stays in range.
    const int nBlocks = std::min<int>(GetNumBlocks(), static_cast<int>(blockData.Count()));

    const std::vector<int> blockOrder = blocks_by_name(blockData, nBlocks);
    // Live tables by key: a block's tables lie together, in name order.
    std::vector<uint32_t> byKey;
    // Only live tables with a key are sorted; with keys in the "_<block>_<name>" form
    // WriteStreamTablesFirst builds for FindTable, one block's tables sit together in name order.
    for (uint32_t p = 0; p < tableData.Count(); ++p)
        if (Live(static_cast<int>(p)) && tableData[p].key != nullptr) byKey.push_back(p);
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) {
        return std::strcmp(tableData[a].key, tableData[b].key) < 0;
    });

    for (int b : blockOrder) {
        out << "data_" << blockData[static_cast<uint32_t>(b)].name;
        end_line(out);
        // For block 1 the probe "_1_ " sorts just below every "_1_<name>" key, because a blank is
        // below any printable character, so lower_bound lands on the block's first table.
        const std::string probe = "_" + std::to_string(b) + "_ ";
        auto it = std::lower_bound(byKey.begin(), byKey.end(), probe, [&](uint32_t p, const std::string& k) {
            return std::strcmp(tableData[p].key, k.c_str()) < 0;
        });
        for (; it != byKey.end(); ++it) {
            const TableInfo& entry = tableData[*it];
            const long owner = block_of(entry);
            // The run ends at the first table of another block; a table without a block id never
            // ends it.
            if (owner != -1 && owner != b) break;
            writer.Table(GetTableByKey(entry.key), entry.tableName);
        }
        out << "# ";
        end_line(out);
    }
    return writer_result(out, writer);
}

int CifFileObjBase::WriteStreamInOrder(std::ostream& out, int writeEmpty) {
    CifTextWriter writer(*this, out, writeEmpty);
    const auto& blockData = BlockDirectory().GetData();
    const auto& tableData = TableDirectory().GetData();
    const int nBlocks = std::min<int>(GetNumBlocks(), static_cast<int>(blockData.Count()));
    // p and written carry over from block to block: the directory is walked once, each block takes
    // entries until one names another block, and no more than GetNumTables tables are written in
    // all.
    uint32_t p = 0;
    int written = 0;
    for (int b = 0; b < nBlocks; ++b) {
        out << "data_" << blockData[static_cast<uint32_t>(b)].name;
        end_line(out);
        for (; p < tableData.Count() && written < GetNumTables(); ++p) {
            const TableInfo& entry = tableData[p];
            const long owner = block_of(entry);
            if (owner != -1 && owner != b) break;
            // A dead entry is skipped without ending the block.
            if (!Live(static_cast<int>(p))) continue;
            writer.Table(GetTableByKey(entry.key), entry.tableName);
            ++written;
        }
        out << "# ";
        end_line(out);
    }
    return writer_result(out, writer);
}

int CifFileObjBase::WriteTablesFirst(const char* outputName, const ReVarCifArray<CifString>& tableNames,
                                     int writeEmpty) {
    return write_file(outputName,
                      [&](std::ostream& out) { return WriteStreamTablesFirst(out, tableNames, writeEmpty); });
}

int CifFileObjBase::WriteStreamTablesFirst(std::ostream& out, const ReVarCifArray<CifString>& tableNames,
                                           int writeEmpty) {
    CifTextWriter writer(*this, out, writeEmpty);
    const auto& blockData = BlockDirectory().GetData();
    const auto& tableData = TableDirectory().GetData();
    const int nBlocks = std::min<int>(GetNumBlocks(), static_cast<int>(blockData.Count()));
    const std::vector<int> blockOrder = blocks_by_name(blockData, nBlocks);

    // done marks the tables already written from the name list, so the directory pass skips them.
    std::vector<char> done(tableData.Count(), 0);
    uint32_t p = 0;
    for (int b : blockOrder) {
        out << "data_" << blockData[static_cast<uint32_t>(b)].name;
        end_line(out);
        for (uint32_t i = 0; i < tableNames.Count(); ++i) {
            // Named tables come first, in the list's order; a name without a live table in this
            // block is passed over.
            const std::string key = "_" + std::to_string(b) + "_" + tableNames[i].Text();
            const int position = FindTable(key.c_str());
            if (position < 0 || !Live(position)) continue;
            done[static_cast<size_t>(position)] = 1;
            writer.Table(GetTableByKey(key.c_str()), tableData[static_cast<uint32_t>(position)].tableName);
        }
        // Next come the block's other tables in directory order, with p carrying over between
        // blocks as in WriteStreamInOrder.
        for (; p < tableData.Count(); ++p) {
            const TableInfo& entry = tableData[p];
            const long owner = block_of(entry);
            if (owner != -1 && owner != b) break;
            if (!Live(static_cast<int>(p)) || done[p]) continue;
            writer.Table(GetTableByKey(entry.key), entry.tableName);
        }
        out << "# ";
        end_line(out);
    }
    return writer_result(out, writer);
}

int CifFileObjBase::WriteItemName(std::ostream& out, const char* category, const CifString& item, int* column) {
    const size_t categoryLength = category != nullptr ? std::strlen(category) : 0;
    out.put('_');
    out.write(category != nullptr ? category : "", static_cast<std::streamsize>(categoryLength));
    out.put('.');
    out.write(item.Text(), item.Length());
    out.put(' ');
    *column = static_cast<int>(categoryLength + item.Length() + 3);
    return 1;
}

int CifFileObjBase::WriteItemNameAligned(std::ostream& out, const char* category, const CifString& item,
                                         int* column) {
    blanks(out, 4);
    int written = 0;
    WriteItemName(out, category, item, &written);
    const int n = written + 4;
    // Names end at column 36 when they fit, else at 46, 56 and so on in steps of ten. Example: a
    // 40-column name ends at 46 and a 47-column one at 56.
    int align = 36;
    if (n > 36) {
        align = 46;
        while (align < n) align += 10;
    }
    blanks(out, align - n);
    *column = align;
    return 1;
}

int CifFileObjBase::NeedsQuotes(const CifString* value) {
    if (value == nullptr || value->Length() == 0) return 0;
    const char* t = value->Text();
    if (t[0] == '_' || t[0] == '#') return 1;
    for (uint32_t i = 0; i < value->Length(); ++i) {
        switch (t[i]) {
            case ' ':
            case '\t':
            case '\n':
            case '\'':
            case '"': return 1;
            default: break;
        }
    }
    // A newline also gives 1, so loop widths count 2 more for values that end up as text fields.
    return starts_with_keyword(t, value->Length()) ? 1 : 0;
}

namespace {

void write_null(std::ostream& out, const char* nullText, int width, int* column) {
    // A null counts as 2 columns whatever the length of the null text; at width 80, column 78
    // starts a new line, where the column becomes 2.
    if (*column + 2 < width) {
        out << nullText << ' ';
        *column += 2;
    } else {
        end_line(out);
        out << nullText << ' ';
        *column = 2;
    }
}

// Writes a value that is not null: as a text field when it is too long or
// spans lines, else bare or quoted, on a fresh line (indented by indent) when
// it would not fit. Returns what it put on the current line, 0 for a field.
int write_value_at(std::ostream& out, const CifString& value, const ValueForm& f, int width, int indent,
                   int* column) {
    const int length = static_cast<int>(value.Length());
    const int quotes = f.blank ? 2 : 0;
    // A value as long as the width or longer, or one value_form sends there, becomes a text field;
    // at width 80 an 80-character value is one.
    if (length >= width || f.newline) {
        if (*column != 0) end_line(out);
        write_text_field(out, value);
        *column = 0;
        return 0;
    }
    // Wraps when the value, its quotes and the blank after it would pass the width; the new line
    // starts at indent.
    if (length + *column + 2 + quotes > width) {
        end_line(out);
        blanks(out, indent);
        *column = indent;
    }
    if (quotes) out.put('\'');
    out.write(value.Text(), length);
    if (quotes) out.put('\'');
    out.put(' ');
    *column += length + 1 + quotes;
    return length + 1 + quotes;
}

}  // namespace

int CifFileObjBase::WriteValue(std::ostream& out, const CifString& value, int* column) {
    const int width = GetLineWidth();
    const char* nullText = GetNullValue() != nullptr ? GetNullValue() : "";
    if (is_null(value)) {
        write_null(out, nullText, width, column);
        return 1;
    }
    const ValueForm f = value_form(value);
    write_value_at(out, value, f, width, 0, column);
    // The count ignores the trailing blank that write_value_at adds; the loop's padding takes it
    // as the value's width.
    return static_cast<int>(value.Length()) + (f.Any() ? 2 : 0);
}

int CifFileObjBase::WriteLoopValue(std::ostream& out, const CifString& value, int* column, int columnWidth) {
    constexpr int kIndent = 10;
    const int width = GetLineWidth();
    // Each loop row starts 10 columns in.
    if (*column == 0) {
        blanks(out, kIndent);
        *column = kIndent;
    }
    if (is_null(value)) {
        write_null(out, GetNullValue() != nullptr ? GetNullValue() : "", width, column);
        return 1;
    }
    const ValueForm f = value_form(value);
    const int written = write_value_at(out, value, f, width, kIndent, column);
    // Pads a value that stays on the line to columnWidth + 2; a text field leaves column 0 and
    // gets no padding. Example: columnWidth 5 and "ab" (written 3) get 4 blanks, 7 columns in all.
    if (*column > kIndent) {
        const int fill = columnWidth + 2 - written;
        if (fill > 0) blanks(out, fill);
        *column += fill;
    }
    return static_cast<int>(value.Length()) + (f.Any() ? 2 : 0);
}
