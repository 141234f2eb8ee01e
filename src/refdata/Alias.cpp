/*
 * Loads the alias dictionary once into a process-wide record and adds lower-cased copies of its
 * name columns so that lookups ignore case. It then indexes those columns for the chosen
 * direction. alias_load must succeed and alias_set_direction must set a direction before
 * alias_translate_file does anything; until then the file passes through untouched. Translation
 * walks the first block's tables and maps each column's full item name through the alias rows,
 * then the item rows. It moves the column's values into an output table named by the translated
 * category.
 */
#include "refdata/Alias.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "cif/CifFileObj.h"
#include "cif/DICFileObj.h"
#include "core/ErrorLog.h"
#include "refdata/DataRoot.h"
#include "table/ISTable.h"

namespace {

// Process-wide state: the loaded dictionary file owns both tables, so the two raw pointers are
// valid only while file is set.
struct AliasData {
    std::unique_ptr<DICFileObj> file;
    ISTable* aliases = nullptr;  // item_aliases of the first block, owned by file
    ISTable* items = nullptr;    // item of the first block, owned by file
    // 0 until alias_set_direction sets kAliasToDictionary or kDictionaryToAlias; it also tells
    // which key the ind0 index was built on.
    int direction = 0;
};

// A function-local static, so the record is built on the first call and lives for the run.
AliasData& data() {
    static AliasData d;
    return d;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

CifStringArray names_of(std::initializer_list<const char*> names) {
    CifStringArray out;
    for (const char* n : names) out.Add(CifString(n));
    return out;
}

// Adds the column `to` holding the lower-cased values of column `from`.
bool add_lower_case_column(ISTable& table, const char* from, const char* to) {
    const int source = table.GetColumnIndex(from);
    // A table without the source column cannot be searched by lower-cased name, which alias_load
    // treats as failure.
    if (source < 0) return false;
    // An existing target column is kept, so a repeat call adds nothing.
    if (table.GetColumnIndex(to) >= 0) return true;
    std::unique_ptr<CifStringArray> values(table.GetColumn(source));
    // Values are lowered byte by byte with tolower, e.g. "_Atom_Site.ID" becomes "_atom_site.id".
    for (CifString& v : *values) v = CifString(lower(v.View()).c_str());
    const int column = table.AddColumn(to, kColText);
    if (column < 0) return false;
    // An empty table gets the new column with no values filled in.
    if (values->Count() > 0) table.FillColumn(*values, column);
    return true;
}

// The value of `column` in the first row whose index columns equal values.
bool first_match(ISTable& table, const char* index, const CifStringArray& values,
                 const CifStringArray& columns, const char* column, std::string& out) {
    int code = 0;
    std::unique_ptr<RowList> rows(table.SearchByIndexName(CifString(index), values, columns, &code));
    // No result or no row means no match; when several rows match, only the first is used.
    if (!rows || rows->Count() == 0) return false;
    CifString cell;
    table.GetCell(cell, table.GetColumnIndex(column), (*rows)[0]);
    out.assign(cell.View());
    return true;
}

// The name an item takes in the current direction; empty when it is dropped.
std::string translated_name(const std::string& item) {
    AliasData& d = data();
    const std::string lc = lower(item);
    const bool toDictionary = d.direction == kAliasToDictionary;
    std::string target;
    const CifStringArray aliasColumns =
        toDictionary ? names_of({"alias_namelc", "dictionary", "version"})
                     : names_of({"namelc", "dictionary", "version"});
    const CifStringArray aliasKey = names_of({lc.c_str(), kAliasDictionary, kAliasVersion});
    // Step one is the alias rows, keyed on the lower-cased name plus the fixed dictionary and
    // version. These key columns must be the ones alias_set_direction indexed for this direction.
    if (first_match(*d.aliases, "ind0", aliasKey, aliasColumns,
                    toDictionary ? "name" : "alias_name", target))
        return target;
    // Step two is an item the dictionary defines directly, looked up without regard to case and
    // returned in its dictionary spelling.
    if (first_match(*d.items, "ind1", names_of({lc.c_str()}), names_of({"namelc"}), "name", target))
        return target;
    // Unknown items are dropped when going to dictionary names, but kept as spelled when going to
    // local names.
    return toDictionary ? std::string() : item;
}

// The names a table-file listing returned, which are freed here.
std::vector<std::string> take_names(char** names, int count) {
    std::vector<std::string> out;
    // A null list yields an empty vector. Each name and the array itself are freed with delete[],
    // so the listing must hand over arrays allocated with new[].
    for (int i = 0; names != nullptr && i < count; ++i) {
        out.emplace_back(names[i]);
        delete[] names[i];
    }
    delete[] names;
    return out;
}

}  // namespace

std::string item_category(const char* item_name) {
    // The first character, normally the leading underscore, is skipped. With no "." the whole rest
    // is the category, e.g. "_foo" gives "foo"; an empty name gives empty.
    if (item_name == nullptr || item_name[0] == '\0') return {};
    const std::string_view rest(item_name + 1);
    return std::string(rest.substr(0, rest.find('.')));
}

std::string item_attribute(const char* item_name) {
    if (item_name == nullptr) return {};
    const std::string_view name(item_name);
    // Searching from index 1 skips a leading "." in the first position, e.g. "_a.b" finds the dot
    // at 2 and returns "b", while "_ab" returns empty.
    if (name.size() <= 2) return {};
    const size_t dot = name.find('.', 1);
    if (dot == std::string_view::npos) return {};
    return std::string(name.substr(dot + 1));
}

int alias_load() {
    AliasData& d = data();
    // When the data is already loaded, nothing is reread, even if the data root has changed since.
    if (d.file) return 1;
    const std::string path = binary_data_path(kAliasFile);
    if (access(path.c_str(), F_OK) != 0) return 0;
    // The file is held locally and moved into the record only after every check passes, so a
    // failed load leaves the record empty and the next call tries again.
    auto file = std::make_unique<DICFileObj>(path.c_str(), 1, 80, "?", nullptr);
    const std::unique_ptr<char[]> block(file->GetBlockName(0));
    ISTable* aliases = block ? file->GetTable(block.get(), "item_aliases") : nullptr;
    ISTable* items = block ? file->GetTable(block.get(), "item") : nullptr;
    // The lower-case columns are added before the dictionary and version checks, and the checks
    // stop at the first failure in this order.
    if (aliases == nullptr || items == nullptr ||
        !add_lower_case_column(*items, "name", "namelc") ||
        !add_lower_case_column(*aliases, "name", "namelc") ||
        !add_lower_case_column(*aliases, "alias_name", "alias_namelc") ||
        aliases->GetColumnIndex("dictionary") < 0 || aliases->GetColumnIndex("version") < 0) {
        error_log_printf(1, "%s has no item_aliases or item table in its first block",
                         path.c_str());
        return 0;
    }
    d.file = std::move(file);
    d.aliases = aliases;
    d.items = items;
    return 1;
}

void alias_set_direction(int direction) {
    AliasData& d = data();
    // Loading first means a direction is never recorded without data; if loading fails, the
    // direction stays as it was.
    if (!alias_load()) return;
    if ((direction != kAliasToDictionary && direction != kDictionaryToAlias) ||
        direction == d.direction)
        return;
    d.direction = direction;
    const char* key = direction == kAliasToDictionary ? "alias_namelc" : "namelc";
    // Only a real change rebuilds the indexes. ind0 keys on the alias spelling when going to
    // dictionary names, and on the dictionary spelling when going back.
    d.aliases->CreateIndex(CifString("ind0"), names_of({key, "dictionary", "version"}), 0);
    d.items->CreateIndex(CifString("ind1"), names_of({"namelc"}), 0);
}

int alias_direction() { return data().direction; }

void alias_unload() {
    AliasData& d = data();
    // Resetting file destroys the tables, so the borrowed pointers are cleared with it.
    d.file.reset();
    d.aliases = nullptr;
    d.items = nullptr;
    d.direction = 0;
}

CifFileObj* alias_translate_file(CifFileObj* file, const char* new_name) {
    AliasData& d = data();
    // In the pass-through case the caller gets back the same object, not a new one.
    if (file == nullptr || d.direction == 0 || !d.file) return file;
    int blockCount = 0;
    char** blockNames = file->GetBlockNames(blockCount);
    const std::vector<std::string> blocks = take_names(blockNames, blockCount);
    // The output is created before the empty check, so a file with no blocks still yields a new,
    // empty output and the input is destroyed.
    auto* out = new CifFileObj(new_name, 2, 80, "?", nullptr);
    if (blocks.empty()) {
        delete file;
        return out;
    }
    // Only the first block is read, and its name is reused for the output block.
    const char* block = blocks[0].c_str();
    int tableCount = 0;
    char** tableNames = file->GetTableNames(block, tableCount);
    const std::vector<std::string> tables = take_names(tableNames, tableCount);
    for (const std::string& tableName : tables) {
        ISTable* source = file->GetTable(block, tableName.c_str());
        if (source == nullptr) continue;
        // Targets are decided in column order (the first of two columns with
        // one target keeps it); then each column moves, last first, and leaves
        // the source at once, so the translation never holds two copies of a
        // large table and no removal shifts the columns after it.
        struct Move {
            ISTable* into = nullptr;
            int column = -1;
        };
        std::vector<Move> moves(static_cast<size_t>(source->NumColumns()));
        for (size_t i = 0; i < moves.size(); ++i) {
            const std::string item =
                "_" + tableName + "." + std::string(source->ColumnName(static_cast<int>(i)).View());
            const std::string target = translated_name(item);
            const std::string category = item_category(target.c_str());
            const std::string attribute = item_attribute(target.c_str());
            // An empty category means the item was dropped; its column is still removed from the
            // source below.
            if (category.empty()) continue;
            ISTable* into = out->GetTable(block, category.c_str());
            if (into == nullptr) {
                // A category seen for the first time gets a new table written into the output;
                // later columns with the same category, from any source table, join it.
                into = new ISTable(category.c_str());
                out->WriteTable(into, block, category.c_str());
            }
            // A clash occurs when two items map to one target, e.g. two spellings of one item. The
            // earlier column wins, and the later column's values are not moved.
            if (into->GetColumnIndex(attribute.c_str()) >= 0) {
                std::fprintf(stderr, "Alias %s.%s maps to existing column - kept the first\n",
                             category.c_str(), attribute.c_str());
                error_log_printf(2, "Alias %s.%s maps to existing column (from %s) - kept the first",
                                 category.c_str(), attribute.c_str(), item.c_str());
            } else {
                moves[i] = {into, into->AddColumn(attribute.c_str(), kColText)};
            }
        }
        // Walking from the last column keeps each index i valid, since deleting column i only
        // shifts columns already handled.
        for (int i = static_cast<int>(moves.size()) - 1; i >= 0; --i) {
            const Move& move = moves[static_cast<size_t>(i)];
            if (move.into != nullptr && move.column >= 0) {
                std::unique_ptr<CifStringArray> values(source->GetColumn(i));
                if (values && values->Count() > 0) move.into->FillColumn(*values, move.column);
            }
            // Every column is deleted, whether moved or not, so the source table ends empty before
            // the whole input file is freed.
            source->DeleteColumn(i);
        }
    }
    delete file;
    return out;
}
