// Dictionary text writer: a DICFileObj's definition tables back as DDL2
// text, one save frame per category and per item definition (or, in the
// end-line form, without frame headings and with "end" lines).
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cif/CifNames.h"
#include "cif/CifSupport.h"
#include "cif/DICFileObj.h"
#include "table/ISTable.h"

namespace {

using cif_support::cell_text;
using cif_support::names;
using cif_support::search_rows;

// A negative column or a failing GetCell gives an empty string, so an absent column is written as
// an empty value.
CifString cell(const ISTable& t, int column, int row) {
    CifString out;
    if (column < 0 || t.GetCell(out, column, row) != 0) return CifString("");
    return out;
}

// Flushes after each newline.
void end_line(std::ostream& out) {
    out << '\n';
    out.flush();
}

// Indices of the rows that are not deleted, in table order.
std::vector<int> live_rows(const ISTable& t) {
    std::vector<int> rows;
    for (int r = 0; r < t.NumRows(); ++r)
        if (!t.IsRowDeleted(r)) rows.push_back(r);
    return rows;
}

// One table as the CIF writer writes it, item names under the given
// category; a table without live rows in the empty form.
void write_table_text(CifFileObjBase& file, std::ostream& out, ISTable& t, const char* category) {
    // The "# " line goes before each table. With at most one live row, the table is written as
    // name-value pairs, with each value placed two spaces past the longest column name. Example:
    // for names "id" and "title", "id" gets 5 spaces of padding and "title" gets 2.
    out << "# ";
    end_line(out);
    const int ncol = t.NumColumns();
    int longest = 0;
    for (int c = 0; c < ncol; ++c) longest = std::max(longest, static_cast<int>(t.ColumnName(c).Length()));
    const std::vector<int> rows = live_rows(t);
    const int width = file.GetLineWidth();
    int column = 0;
    if (rows.size() <= 1) {
        for (int c = 0; c < ncol; ++c) {
            file.WriteItemName(out, category, t.ColumnName(c), &column);
            out << std::string(static_cast<size_t>(longest - static_cast<int>(t.ColumnName(c).Length()) + 2), ' ');
            if (rows.empty()) {
                // Each item of an empty table gets the file's null value, or "?" when none is set.
                out << (file.GetNullValue() ? file.GetNullValue() : "?");
                end_line(out);
                continue;
            }
            column = longest + 2;
            file.WriteValue(out, cell(t, c, rows[0]), &column);
            // A column of 0 after WriteValue means the line is already closed, so no second
            // newline is written.
            if (column != 0) end_line(out);
        }
        return;
    }
    out << "loop_";
    end_line(out);
    for (int c = 0; c < ncol; ++c) {
        file.WriteItemName(out, category, t.ColumnName(c), &column);
        end_line(out);
    }
    // Each loop column is as wide as its widest value, plus 2 for a value that needs quotes.
    std::vector<int> widths(static_cast<size_t>(ncol), -1);
    for (int r : rows)
        for (int c = 0; c < ncol; ++c) {
            const CifString v = cell(t, c, r);
            const int w = static_cast<int>(v.Length()) + (file.NeedsQuotes(&v) ? 2 : 0);
            widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], w);
        }
    for (int r : rows) {
        column = 0;
        for (int c = 0; c < ncol; ++c) {
            const int written = file.WriteValue(out, cell(t, c, r), &column);
            const int w = widths[static_cast<size_t>(c)];
            if (column != 0) {
                // Pads only when the value is shorter than its column and the padded position
                // stays inside the line width. Example: w 8 and written 5 give 3 spaces. column
                // advances by w - written whether or not the spaces were written.
                if (w + column - written < width && w - written > 0)
                    out << std::string(static_cast<size_t>(w - written), ' ');
                column += w - written;
            }
        }
        if (column != 0) end_line(out);
    }
}

}  // namespace

namespace {

// Runs a stream writer on a new file: its result, -1 when the file cannot
// be made or a write to it fails (a full disk, say).
template <class Write>
int write_dictionary_file(const char* outputName, Write write) {
    // A null name is passed on as an empty path.
    std::ofstream out(outputName ? outputName : "", std::ios::out | std::ios::trunc);
    if (!out) return -1;
    const int result = write(out);
    out.close();
    // close flushes; a failed open, write or flush turns the result into -1 even when the writer
    // itself returned 1.
    return out ? result : -1;
}

}  // namespace

// Writes the framed form to a file through write_dictionary_file.
int DICFileObj::WriteDictionaryFile(const char* outputName, CifFileObjBase* ddl, ISTable* contents) {
    return write_dictionary_file(outputName, [&](std::ostream& out) { return WriteDictionary(out, ddl, contents); });
}

// Writes the end-line form, without frame headings, to a file.
int DICFileObj::WriteDictionaryEndLinesFile(const char* outputName, CifFileObjBase* ddl,
                                            ISTable* contents) {
    return write_dictionary_file(outputName,
                                 [&](std::ostream& out) { return WriteDictionaryEndLines(out, ddl, contents); });
}

// Framed form to a stream.
int DICFileObj::WriteDictionary(std::ostream& out, CifFileObjBase* ddl, ISTable* contents) {
    return WriteDictionaryForm(out, ddl, contents, true);
}

// End-line form to a stream.
int DICFileObj::WriteDictionaryEndLines(std::ostream& out, CifFileObjBase* ddl, ISTable* contents) {
    return WriteDictionaryForm(out, ddl, contents, false);
}

// Each contents row names a table (catName), its block (dbName) and its level: "data", "category"
// or "item". For each block this writes a data_ heading, then the data-level tables as plain CIF,
// then one frame per category followed by frames for that category's items. Returns 1, or -1 when
// the stream has failed.
int DICFileObj::WriteDictionaryForm(std::ostream& out, CifFileObjBase* ddl, ISTable* contents,
                                    bool frames) {
    // Without a contents table or a DDL there is nothing to lay out.
    if (contents == nullptr || ddl == nullptr) return 1;
    // The index is on dbName and type, the two columns all three contents searches match on.
    contents->CreateIndex(CifString("index0"), names({"dbName", "type"}), 0);
    const int catNameColumn = contents->GetColumnIndex("catName");

    // Implicit items come from the DDL's first block; the name is freed once the two tables are
    // found.
    char* ddlBlock = ddl->GetBlockName(0);
    ISTable* ddlItem = ddlBlock ? ddl->GetTable(ddlBlock, "item") : nullptr;
    ISTable* ddlCategory = ddlBlock ? ddl->GetTable(ddlBlock, "category") : nullptr;
    delete[] ddlBlock;

    // Implicit item of a table: the column that holds the key of its frame.
    std::map<std::string, std::string> implicitCache;
    // A table's implicit item is the DDL item for that category whose mandatory_code is
    // "implicit", and get_item_name gives its column. Results are cached per table, including an
    // empty result, so repeated frames search the DDL only once.
    auto implicit_item = [&](const std::string& table) -> std::string {
        auto it = implicitCache.find(table);
        if (it != implicitCache.end()) return it->second;
        std::string item;
        const std::vector<int> rows = search_rows(ddlItem, names({table.c_str(), "implicit"}),
                                             names({"category_id", "mandatory_code"}));
        if (!rows.empty()) get_item_name(item, cell_text(*ddlItem, ddlItem->GetColumnIndex("name"), rows[0]));
        implicitCache.emplace(table, item);
        return item;
    };

    // One table's matching rows in aligned item form (one row) or an
    // indented loop (several).
    auto write_rows = [&](ISTable& t, const std::string& category, const std::vector<int>& rows) {
        if (rows.empty()) return;
        const int ncol = t.NumColumns();
        int column = 0;
        // A single row is written as aligned name-value pairs, with no loop_.
        if (rows.size() == 1) {
            for (int c = 0; c < ncol; ++c) {
                WriteItemNameAligned(out, category.c_str(), t.ColumnName(c), &column);
                const CifString v = cell(t, c, rows[0]);
                WriteValue(out, v, &column);
                if (column != 0) end_line(out);
            }
            return;
        }
        out << "     loop_";
        end_line(out);
        for (int c = 0; c < ncol; ++c) {
            WriteItemNameAligned(out, category.c_str(), t.ColumnName(c), &column);
            end_line(out);
        }
        std::vector<int> width(static_cast<size_t>(ncol), -1);
        for (int r : rows)
            for (int c = 0; c + 1 < ncol; ++c) {
                const CifString v = cell(t, c, r);
                int w = static_cast<int>(v.Length()) + (NeedsQuotes(&v) ? 2 : 0);
                if (w > width[static_cast<size_t>(c)]) width[static_cast<size_t>(c)] = w;
            }
        if (ncol > 0) width[static_cast<size_t>(ncol - 1)] = 0;
        for (int r : rows) {
            column = 0;
            for (int c = 0; c < ncol; ++c) {
                const CifString v = cell(t, c, r);
                WriteLoopValue(out, v, &column, width[static_cast<size_t>(c)]);
            }
            if (column != 0) end_line(out);
        }
    };

    // Every block of this object is written, and blocks without a name are skipped.
    const int blockCount = GetNumBlocks();
    for (int b = 0; b < blockCount; ++b) {
        char* blockText = GetBlockName(b);
        if (blockText == nullptr) continue;
        const std::string block = blockText;
        delete[] blockText;
        out << "data_" << block;
        end_line(out);

        // Block-level tables, as plain CIF (empty ones in the empty form).
        for (int r : search_rows(contents, names({block.c_str(), "data"}), names({"dbName", "type"}))) {
            const std::string e = cell_text(*contents, catNameColumn, r);
            ISTable* t = GetTable(block.c_str(), e.c_str());
            if (t == nullptr) continue;
            write_table_text(*this, out, *t, e.c_str());
        }

        ISTable* item = GetTable(block.c_str(), "item");
        ISTable* category = GetTable(block.c_str(), "category");
        // These indexes cover the name, id and implicit_key columns that the frame searches below
        // match on.
        if (item) item->CreateIndex(CifString("index0"), names({"name"}), 0);
        if (ddlItem) ddlItem->CreateIndex(CifString("index0"), names({"name"}), 0);
        if (category) {
            category->CreateIndex(CifString("index0"), names({"id"}), 0);
            category->CreateIndex(CifString("index1"), names({"implicit_key"}), 0);
        }
        if (ddlCategory) {
            ddlCategory->CreateIndex(CifString("index0"), names({"id"}), 0);
            ddlCategory->CreateIndex(CifString("index1"), names({"implicit_key"}), 0);
        }
        int tableCount = 0;
        char** tableNames = GetTableNames(block.c_str(), tableCount);
        // Indexes each table of the block on its implicit item, the column the per-frame search
        // filters on; the returned names are freed as they are read.
        for (int i = 0; tableNames && i < tableCount; ++i) {
            const std::string name = tableNames[i] ? tableNames[i] : "";
            delete[] tableNames[i];
            const std::string key = implicit_item(name);
            ISTable* t = GetTable(block.c_str(), name.c_str());
            if (!key.empty() && t) t->CreateIndex(CifString("indexi"), names({key.c_str()}), 0);
        }
        delete[] tableNames;
        // A block without a category table ends after its data-level tables, with no frames.
        if (category == nullptr) continue;

        const int idColumn = category->GetColumnIndex("id");
        const std::vector<int> categoryLevel =
            search_rows(contents, names({block.c_str(), "category"}), names({"dbName", "type"}));
        const std::vector<int> itemLevel = search_rows(contents, names({block.c_str(), "item"}), names({"dbName", "type"}));

        // A definition listed twice (an item in its parent's frame and in
        // its own) gets one frame holding all its rows: a frame per listing
        // would repeat every row once more at each round trip.
        std::set<std::string> categoriesWritten, itemsWritten;
        // Category rows whose implicit_key column holds this block's name; each one becomes one
        // frame.
        for (int cr : search_rows(category, names({block.c_str()}), names({"implicit_key"}))) {
            const std::string d = cell_text(*category, idColumn, cr);
            if (!categoriesWritten.insert(d).second) continue;
            if (frames) {
                std::string upper = d;
                // The frame heading is uppercased; for example "atom_site" gives "save_ATOM_SITE".
                for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                out << "save_" << upper;
                end_line(out);
            }
            for (int r : categoryLevel) {
                const std::string e = cell_text(*contents, catNameColumn, r);
                ISTable* t = GetTable(block.c_str(), e.c_str());
                if (t == nullptr) continue;
                // The category table is filtered on id, and the other tables on their implicit
                // item; a table with no implicit item gets nothing written in the frame.
                const std::string key = strcasecmp(e.c_str(), "category") == 0 ? std::string("id") : implicit_item(e);
                if (key.empty()) continue;
                write_rows(*t, e, search_rows(t, names({d.c_str()}), names({key.c_str()})));
            }
            if (frames) {
                out << "     save_";
                end_line(out);
            }
            end_line(out);

            // The category's item rows, found by category id; without an item table there are no
            // item frames.
            const std::vector<int> items =
                item ? search_rows(item, names({d.c_str()}), names({"category_id", "mandatory_code"})) : std::vector<int>();
            const int nameColumn = item ? item->GetColumnIndex("name") : -1;
            for (int ir : items) {
                const std::string n = cell_text(*item, nameColumn, ir);
                if (!itemsWritten.insert(n).second) continue;
                if (frames) {
                    // An item frame's heading is "save__" followed by the item name as it appears
                    // in the name column.
                    out << "save__" << n;
                    end_line(out);
                }
                for (int r : itemLevel) {
                    const std::string e = cell_text(*contents, catNameColumn, r);
                    ISTable* t = GetTable(block.c_str(), e.c_str());
                    if (t == nullptr) continue;
                    const std::string key = implicit_item(e);
                    if (key.empty()) continue;
                    write_rows(*t, e, search_rows(t, names({n.c_str()}), names({key.c_str()})));
                }
                if (frames) {
                    out << "     save_";
                    end_line(out);
                    end_line(out);
                }
            }
            // In the end-line form, a category with items is closed by two "end" lines and a blank
            // line; a category without items gets none of these.
            if (!frames && !items.empty()) {
                out << "      end";
                end_line(out);
                out << "   end";
                end_line(out);
                end_line(out);
            }
        }
    }
    // Only the stream state decides the result; a failed write anywhere turns it into -1.
    return out ? 1 : -1;
}
