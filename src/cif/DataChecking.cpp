// Dictionary conformance check of a data file object against a dictionary
// file object holding DDL2 definition tables; findings go to
// "Diagnostics.log" (appended).
#include <regex.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cif/CifNames.h"
#include "cif/CifSupport.h"
#include "cif/ItemDefinitions.h"
#include "table/CifFileObjBase.h"
#include "table/ISTable.h"

namespace {

using cif_support::cell_text;
using cif_support::names;
using cif_support::search_rows;

// Missing values are skipped by every value check: an empty cell, "." (inapplicable) and "?"
// (unknown) are never tested against the parent set, the type pattern, the ranges or the
// enumeration.
bool is_null_text(const std::string& v) { return v.empty() || v == "." || v == "?"; }

// Flushes after each line, so every finding is already in the file when the next check runs.
void log_line(std::ostream& log, const std::string& line) {
    log << line << '\n';
    log.flush();
}

// Copies the name GetBlockName returns and frees it with delete[]; a null name becomes the empty
// string. Index 0 is the first block.
std::string block_name(CifFileObjBase* file, int index) {
    char* n = file->GetBlockName(index);
    std::string s = n ? n : "";
    delete[] n;
    return s;
}

// Copies every block name into owned strings, freeing each returned name and then the array
// itself; a null array gives an empty vector, and a null entry gives an empty string.
std::vector<std::string> block_names(CifFileObjBase* file) {
    std::vector<std::string> out;
    int count = 0;
    char** list = file->GetBlockNames(count);
    for (int i = 0; list && i < count; ++i) {
        out.emplace_back(list[i] ? list[i] : "");
        delete[] list[i];
    }
    delete[] list;
    return out;
}

// Same ownership handling as block_names, for the table names of one block.
std::vector<std::string> table_names(CifFileObjBase* file, const std::string& block) {
    std::vector<std::string> out;
    int count = 0;
    char** list = file->GetTableNames(block.c_str(), count);
    for (int i = 0; list && i < count; ++i) {
        out.emplace_back(list[i] ? list[i] : "");
        delete[] list[i];
    }
    delete[] list;
    return out;
}

}  // namespace

void CifFileObjBase::UnescapeConstruct(const CifString& source, CifString& destination) {
    const std::string out = ItemDefinitions::UnescapeConstruct(std::string_view(source.Text(), source.Length()));
    destination = CifString(out.c_str(), static_cast<uint32_t>(out.size()), 1);
}

// Findings are appended, so the log keeps earlier runs above this one. Result: kCheckLogFailed
// when the log cannot be opened or written, kCheckNoDictionary when either check returns a
// negative value, 1 when both checks return 1, and 0 otherwise.
int CifFileObjBase::DataChecking(CifFileObjBase* dictionary) {
    std::ofstream log("Diagnostics.log", std::ios::out | std::ios::app);
    if (!log) return kCheckLogFailed;
    // Both checks always run, even after the first one fails, so a single pass logs every finding.
    const int mandatory = CheckMandatoryCategories(this, dictionary, log);
    const int values = CheckItemValues(this, dictionary, log);
    // Closing flushes the stream; a write that failed leaves the stream in a fail state, which the
    // next test catches.
    log.close();
    // A log that could not be written holds no findings to go by.
    if (!log) return kCheckLogFailed;
    if (mandatory < 0 || values < 0) return kCheckNoDictionary;
    // Both findings count: missing categories and bad values each fail.
    return (mandatory == 1 && values == 1) ? 1 : 0;
}

// Every category whose mandatory_code is "yes" in the dictionary's first block must be present in
// each data block. Returns 1 when all are present, 0 when any is missing (one error line per
// missing block) or either file is null, and kCheckNoDictionary when no category table exists.
int CifFileObjBase::CheckMandatoryCategories(CifFileObjBase* data, CifFileObjBase* dictionary,
                                              std::ostream& log) {
    if (data == nullptr || dictionary == nullptr) return 0;
    const std::vector<std::string> dictBlocks = block_names(dictionary);
    // Only the first dictionary block is read; the warning shows that the others are ignored.
    if (dictBlocks.size() > 1)
        log_line(log, "WARNING - dictionary has " + std::to_string(dictBlocks.size()) + " datablocks");
    ISTable* category = dictBlocks.empty() ? nullptr : dictionary->GetTable(dictBlocks[0].c_str(), "category");
    if (category == nullptr) {
        log_line(log, "ERROR - dictionary table category is missing");
        return kCheckNoDictionary;
    }
    // Builds an index named index0 on mandatory_code, the column the search below matches against.
    category->CreateIndex(CifString("index0"), names({"mandatory_code"}), 0);
    const int idColumn = category->GetColumnIndex("id");
    int result = 1;
    const std::vector<std::string> blocks = block_names(data);
    for (int row : search_rows(category, names({"yes"}), names({"mandatory_code"}))) {
        const std::string id = cell_text(*category, idColumn, row);
        for (const std::string& b : blocks) {
            if (!data->IsTablePresent(b.c_str(), id.c_str())) {
                log_line(log, "ERROR - table " + id + " is mandatory, but is missing");
                result = 0;
            }
        }
    }
    return result;
}

// Checks each table of each data block in turn: its category keys, its mandatory items, its parent
// links, and each cell's type pattern, ranges and enumeration. Null files give 0; any missing
// definition table gives kCheckNoDictionary; otherwise the result is 1 unless some finding set it
// to 0.
int CifFileObjBase::CheckItemValues(CifFileObjBase* data, CifFileObjBase* dictionary, std::ostream& log) {
    if (data == nullptr || dictionary == nullptr) return 0;
    // The definition tables of the dictionary's first block: that is its
    // current block when it is read from a table file, and a text parse of
    // several dictionaries leaves the last one current, not the first.
    const std::string dictBlock = block_name(dictionary, 0);
    // The order is fixed, because tables[0], [1] and [6] are bound by position below.
    ISTable* tables[7] = {};
    static const char* const kNames[7] = {"item",           "item_linked",      "item_type",   "item_type_list",
                                          "item_range",     "item_enumeration", "category_key"};
    int result = 1;
    for (int i = 0; i < 7; ++i) {
        tables[i] = dictionary->GetTable(dictBlock.c_str(), kNames[i]);
        if (tables[i] == nullptr) {
            log_line(log, std::string("ERROR - dictionary table ") + kNames[i] + " is missing");
            result = 0;
        }
    }
    // All seven tables are required, although only item, item_linked and category_key are read
    // here; ItemDefinitions reads the type, range and enumeration tables itself.
    if (result == 0) return kCheckNoDictionary;
    ISTable& item = *tables[0];
    ISTable& linked = *tables[1];
    ISTable& categoryKey = *tables[6];

    // These indexes cover the columns that FindFirst and search_rows match on below: child_name,
    // and category_id with mandatory_code.
    linked.CreateIndex(CifString("index0"), names({"child_name"}), 0);
    item.CreateIndex(CifString("index0"), names({"category_id", "mandatory_code"}), 0);
    const int itemName = item.GetColumnIndex("name");
    const int linkedParent = linked.GetColumnIndex("parent_name");
    const int keyName = categoryKey.GetColumnIndex("name");

    // Each type's pattern is compiled once for the whole check, and each
    // distinct (type, value) is matched once.
    ItemDefinitions definitions(dictionary);

    // The key joins block, parent category and parent column with newlines, so the same parent
    // column in two blocks gets a separate set in each.
    std::unordered_map<std::string, std::unordered_set<std::string>> parentSets;
    for (const std::string& b : block_names(data)) {
        for (const std::string& t : table_names(data, b)) {
            ISTable* table = data->GetTable(b.c_str(), t.c_str());
            if (table == nullptr) continue;

            // Category keys.
            const std::vector<int> keyRows = search_rows(&categoryKey, names({t.c_str()}), names({"id"}));
            if (!keyRows.empty()) {
                CifStringArray keyColumns;
                for (int r : keyRows) {
                    std::string part;
                    get_item_name(part, cell_text(categoryKey, keyName, r));
                    keyColumns.Add(CifString(part.c_str()));
                }
                // CheckKeys writes its findings straight to the log; its return value is not used,
                // so key problems do not change result.
                table->CheckKeys(keyColumns, log, 1);
                log.flush();
            }

            // Mandatory items.
            for (int r : search_rows(&item, names({t.c_str(), "yes"}), names({"category_id", "mandatory_code"}))) {
                const std::string name = cell_text(item, itemName, r);
                std::string part;
                get_item_name(part, name);
                // A mandatory item counts as present once its column exists, even when every value
                // in it is null.
                if (table->GetColumnIndex(part.c_str()) < 0) {
                    log_line(log, "ERROR - Mandatory item " + name + " is not in datablock " + b);
                    result = 0;
                }
            }

            for (int col = 0; col < table->NumColumns(); ++col) {
                const CifString& columnName = table->ColumnName(col);
                // Full item name; for example table "atom_site" with column "id" gives
                // "_atom_site.id", the form matched against child_name and used for the definition
                // lookup.
                const std::string n = "_" + t + "." + std::string(columnName.Text(), columnName.Length());
                const CifStringArray nValue = names({n.c_str()});

                // Parent link. The parent's values are gathered once per
                // (block, table, column) into a set: as good as an index for
                // the text columns a parse builds, and it leaves no 200k-row
                // index behind for each child item that points at atom_site.
                const std::unordered_set<std::string>* parentValues = nullptr;
                std::string p;
                int code = 0;
                // Only the first item_linked row of a child is followed, so an item with several
                // parents is checked against one of them.
                const int linkRow = linked.FindFirst(nValue, names({"child_name"}), &code);
                if (linkRow >= 0) {
                    p = cell_text(linked, linkedParent, linkRow);
                    std::string c, parentItem;
                    get_category_name(c, p);
                    get_item_name(parentItem, p);
                    if (data->IsTablePresent(b.c_str(), c.c_str())) {
                        const std::string key = b + '\n' + c + '\n' + parentItem;
                        auto found = parentSets.find(key);
                        if (found == parentSets.end()) {
                            std::unordered_set<std::string> values;
                            ISTable* parent = data->GetTable(b.c_str(), c.c_str());
                            const int pc = parent ? parent->GetColumnIndex(parentItem.c_str()) : -1;
                            const CifStringArray* pcells = pc >= 0 ? parent->ColumnCells(pc) : nullptr;
                            // The loop is bounded by both the row count and the cell count.
                            // Deleted parent rows are left out, so a child value found only in a
                            // deleted row is reported as undefined.
                            for (int r = 0; pcells && r < parent->NumRows() && r < static_cast<int>(pcells->Count()); ++r)
                                if (!parent->IsRowDeleted(r))
                                    values.emplace((*pcells)[static_cast<uint32_t>(r)].Text(),
                                                   (*pcells)[static_cast<uint32_t>(r)].Length());
                            found = parentSets.emplace(key, std::move(values)).first;
                        }
                        parentValues = &found->second;
                    } else {
                        // With the parent table absent, this only warns; the column's values then
                        // go through the type checks alone.
                        log_line(log, "WARNING - Item " + n + " has parent item " + p + " but table " + c +
                                          " is NOT present in the file");
                    }
                }

                // Type, ranges, enumeration.
                const ItemDefinitions::Item def = definitions.Lookup(n);
                // typeName is the dictionary's type code; "text" is the one code where a partial
                // pattern match is accepted.
                const bool hasType = def.typed;
                const std::string& typeName = def.code;
                // The enumeration comparison ignores case only when the type's primitive code is
                // uchar.
                const bool caseless = def.pattern != nullptr && def.pattern->caseless;

                // Ranges and enumerations are only checked for typed items, so a column with
                // neither a parent set nor a type is skipped without reading its cells.
                if (!parentValues && !hasType) continue;
                const CifStringArray* cells = table->ColumnCells(col);
                if (cells == nullptr) continue;
                // The smaller of row count and cell count, so a short cell array is never read
                // past its end.
                const int rowsHere = std::min(table->NumRows(), static_cast<int>(cells->Count()));
                // One matcher per column, so each column makes its own caching decision.
                ItemDefinitions::ColumnMatcher matcher(def);
                for (int r = 0; r < rowsHere; ++r) {
                    if (table->IsRowDeleted(r)) continue;
                    const CifString& cellValue = (*cells)[static_cast<uint32_t>(r)];
                    const std::string v(cellValue.Text(), cellValue.Length());
                    if (is_null_text(v)) continue;
                    // The row index counts from zero and includes deleted rows; it is formatted
                    // only when a message needs it.
                    auto rowText = [r] { return std::to_string(r); };

                    if (parentValues && parentValues->count(v) == 0) {
                        log_line(log, "ERROR - Value " + v + " for " + n + " is NOT defined in parent item " + p);
                        result = 0;
                    }
                    // A column that is linked but untyped stops here, after the parent check.
                    if (!hasType) continue;

                    const ItemDefinitions::TypePattern::Verdict m = matcher.MatchText(v.c_str(), v.size());
                    // kNoPattern, meaning no compiled pattern, passes. Example: "12a" against the
                    // int construct matches only "12", so it logs both the mismatch and the
                    // matched part.
                    if (m.kind == ItemDefinitions::kNone ||
                        (m.kind == ItemDefinitions::kPart && typeName != "text")) {
                        log_line(log, "ERROR - value " + v + " for " + n + " does not match the pattern (row " +
                                          rowText() + ")");
                        result = 0;
                    }
                    if (m.kind == ItemDefinitions::kPart && typeName != "text") {
                        log_line(log, "ERROR - for " + n + " only " + v.substr(m.start, m.length) +
                                          " is matched (row " + rowText() + ")");
                    }
                    // Ranges apply only to int and float codes, and a value passes when any one of
                    // its ranges accepts it.
                    if (!ItemDefinitions::RangeAccepts(def, v)) {
                        log_line(log, "ERROR - for " + n + " " + v + " is NOT in a range (row " + rowText() + ")");
                        result = 0;
                    }
                    if (!ItemDefinitions::EnumerationAccepts(def, v, caseless)) {
                        log_line(log, "ERROR - for " + n + " " + v + " is NOT defined in the enumeration list (row " +
                                          rowText() + ")");
                        result = 0;
                    }
                }
            }
        }
    }
    return result;
}
