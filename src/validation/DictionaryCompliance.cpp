/*
 * Checks every value of a parsed mmCIF file against a DDL2 dictionary and reports each violation
 * as an "ERROR - " line. CheckDictionaryCompliance collects the findings in a string stream, then
 * writes that same text to the log file and to the letter. The walk covers every block and every
 * category. Each category gets a row-count check for entry_id. Unless excluded, its keys are
 * checked through the dictionary's category_key table. Every typed or enumerated column then has
 * each present value matched against its pattern, range and enumeration, and date items go through
 * IsBadDate.
 */
#include "validation/DictionaryCompliance.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cif/CifNames.h"
#include "cif/ItemDefinitions.h"
#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "refdata/TextHelpers.h"
#include "table/CifFileObjBase.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

const char* const kLogName = "Diagnostics.log";

// Categories whose keys are not checked.
const char* const kNoKeyCheck[] = {"atom_site",
                                   "zeb_nonstandard_list",
                                   "zeb_pdb_compnd",
                                   "zeb_pdb_source",
                                   "zeb_poly_seq_scheme",
                                   "vorn_missing_residue_list",
                                   "vorn_struct_link",
                                   "software",
                                   "struct_mon_prot_cis"};
// Categories whose enumerations are not checked.
const char* const kNoEnumerationCheck[] = {"entity_src_gen", "entity_src_nat", "vorn_nmr_ensemble",
                                           "vorn_nmr_representative"};

// Case-insensitive, so "Atom_Site" matches "atom_site".
template <std::size_t N>
bool listed(const char* const (&list)[N], const std::string& name) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char* n) { return strcasecmp(n, name.c_str()) == 0; });
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes ownership of a name array and its strings and frees both with delete[]. A null list gives
// an empty vector, and a null entry becomes an empty string.
std::vector<std::string> take_names(char** list, int count) {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && i < count; ++i) {
        out.emplace_back(list[i] != nullptr ? list[i] : "");
        delete[] list[i];
    }
    delete[] list;
    return out;
}

// Empty, "." and "?" values are not checked at all.
bool is_absent(std::string_view v) { return v.empty() || v == "." || v == "?"; }

// A run of decimal digits as a number; false when empty, not all digits or
// too long to be a date part.
bool digits_value(std::string_view text, int& value) {
    // Nine digits at most keep the value below 1,000,000,000, inside int.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The key columns of each category (category_key: id, name), by lower-case
// category name; a key item reduced to its part after the first ".".
std::unordered_map<std::string, std::vector<std::string>> category_keys(const ItemDefinitions& definitions) {
    // When the dictionary has no category_key table, or that table lacks its id or name column,
    // the map is empty and no keys are checked.
    std::unordered_map<std::string, std::vector<std::string>> keys;
    ISTable* t = definitions.Table("category_key");
    if (t == nullptr) return keys;
    const int id = t->GetColumnIndex("id");
    const int name = t->GetColumnIndex("name");
    if (id < 0 || name < 0) return keys;
    for (int r = 0; r < t->NumRows(); ++r) {
        if (t->IsRowDeleted(r)) continue;
        CifString category, item;
        t->GetCell(category, id, r);
        t->GetCell(item, name, r);
        std::string part;
        get_item_name(part, std::string_view(item.Text(), item.Length()));
        // Category names are lower-cased here and at the lookup, so key lookup ignores case.
        keys[lower(std::string(category.Text(), category.Length()))].push_back(part);
    }
    return keys;
}

}  // namespace

// Example: for "2023-07-15" the dash is at 4 and the year is 2023. From offset 5, "07" gives month
// 7, and offset 8 gives day 15. With a leap-year February the last day is 29, so the date is good.
int IsBadDate(std::string_view text, int latest_year) {
    const std::size_t dash = text.find('-');
    int year = 0, month = 0, day = 0;
    if (dash == std::string_view::npos || !digits_value(text.substr(0, dash), year)) return 1;
    // Texts under nine characters are rejected before the fixed offsets 5 and 8 are read.
    if (text.size() < 9) return 1;
    const std::string_view after = text.substr(5);
    const std::size_t month_end = after.find('-');
    if (month_end == std::string_view::npos || !digits_value(after.substr(0, month_end), month)) return 1;
    if (!digits_value(text.substr(8), day)) return 1;
    // Years must lie from 1970 to latest_year inclusive.
    if (year <= 1969 || year > latest_year) return 1;
    if (month < 1 || month > 12) return 1;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 2100 is not, so "2100-02-29" is bad.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= 0 || day > last ? 1 : 0;
}

int IsBadDate(std::string_view text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The latest year accepted is the current local year plus five.
    return IsBadDate(text, local.tm_year + 1900 + 5);
}

void CheckItemsAgainstDictionary(TblFileObj& input, CifFileObjBase& dictionary, std::ostream& out, int nmr,
                                 int& wrong_dates) {
    ItemDefinitions definitions(&dictionary);
    const auto keys = category_keys(definitions);
    int count = 0;
    // The block and table name arrays are freed by take_names after being copied.
    char** block_list = input.GetBlockNames(count);
    for (const std::string& block : take_names(block_list, count)) {
        int tables = 0;
        char** table_list = input.GetTableNames(block.c_str(), tables);
        for (const std::string& name : take_names(table_list, tables)) {
            ISTable* table = input.GetTable(block.c_str(), name.c_str());
            if (table == nullptr || table_has_no_data(table)) continue;
            // With nmr set, atom_site is skipped by name, ignoring case.
            if (nmr && strcasecmp(name.c_str(), "atom_site") == 0) continue;

            // A category with an entry_id column may hold one undeleted row. zeb_database_proc is
            // exempt.
            if (table->GetColumnIndex("entry_id") >= 0 && table->NumRows() - table->DeletedCount() > 1 &&
                name != "zeb_database_proc")
                out << "ERROR - multiple row in table " << name << "." << '\n';

            // Categories without category_key rows get no key check.
            if (!listed(kNoKeyCheck, name)) {
                auto found = keys.find(lower(name));
                if (found != keys.end()) {
                    CifStringArray columns;
                    for (const std::string& k : found->second) columns.Add(CifString(k.c_str()));
                    table->CheckKeys(columns, out, 1);
                }
            }

            const bool check_enumeration = !listed(kNoEnumerationCheck, name);
            for (int col = 0; col < table->NumColumns(); ++col) {
                const CifString& column = table->ColumnName(col);
                const std::string item = "_" + name + "." + std::string(column.Text(), column.Length());
                const ItemDefinitions::Item def = definitions.Lookup(item);
                // Ranges apply only to float and int items.
                const bool has_ranges =
                    !def.ranges.empty() && (def.code == "float" || def.code == "int");
                const bool has_values = check_enumeration && !def.enumeration.empty();
                // A column with neither a type nor an enumeration in use is not read.
                if (!def.typed && !has_values) continue;
                const bool is_date = def.code == "yyyy-mm-dd";
                const bool is_text = def.code == "text";
                const CifStringArray* cells = table->ColumnCells(col);
                if (cells == nullptr) continue;
                // Reads stop at the shorter of the row count and the column's cell count.
                const int rows = std::min(table->NumRows(), static_cast<int>(cells->Count()));
                ItemDefinitions::ColumnMatcher matcher(def);
                const bool by_hand = matcher.ByHand();
                // Runs of one value (record names, chain ids) need one look-up.
                std::string_view last;
                ItemDefinitions::TypePattern::Verdict m{ItemDefinitions::kNoPattern, 0, 0};
                bool have_last = false;
                for (int r = 0; r < rows; ++r) {
                    if (table->IsRowDeleted(r)) continue;
                    const CifString& cell = (*cells)[static_cast<uint32_t>(r)];
                    const std::string_view v(cell.Text(), cell.Length());
                    if (is_absent(v)) continue;

                    // A value equal to the previous checked one reuses its verdict, unless the
                    // matcher wants each value matched anew. Skipped rows do not reset the cached
                    // value.
                    if (by_hand || !have_last || v != last) {
                        m = matcher.MatchText(cell.Text(), v.size());
                        last = v;
                        have_last = true;
                    }
                    if (m.kind == ItemDefinitions::kNone) {
                        out << "ERROR - value " << v << " for " << item << " does not match the pattern (row " << r
                            << ")" << '\n';
                    } else if (m.kind == ItemDefinitions::kWhole) {
                        // Only a whole match is checked as a date; for example a partial match of
                        // "2023-07-15x" is reported as a pattern error instead.
                        if (is_date && IsBadDate(v)) {
                            out << "ERROR - wrong date " << v << " for " << item << " (row " << r << ")" << '\n';
                            // wrong_dates is only incremented, so it keeps counting across calls.
                            ++wrong_dates;
                        }
                    } else if (m.kind == ItemDefinitions::kPart && !is_text) {
                        out << "ERROR - value " << v << " for " << item << " does not match the pattern (row " << r
                            << ")" << '\n';
                        out << "ERROR - for " << item << " only " << v.substr(m.start, m.length)
                            << " is matched (row " << r << ")" << '\n';
                    }
                    // Range and enumeration checks run whatever the pattern verdict was.
                    if (has_ranges && !ItemDefinitions::RangeAccepts(def, v))
                        out << "ERROR - for " << item << " " << v << " is NOT in a range (row " << r << ")" << '\n';
                    if (has_values && !ItemDefinitions::EnumerationAccepts(def, v, true))
                        out << "ERROR - for " << item << " " << v << " is NOT defined in the enumeration list (row "
                            << r << ")" << '\n';
                }
            }
        }
    }
}

int CheckDictionaryCompliance(TblFileObj& input, CifFileObjBase& dictionary, FILE* letter, int nmr,
                              int& wrong_dates) {
    std::ostringstream log;
    CheckItemsAgainstDictionary(input, dictionary, log, nmr, wrong_dates);
    const std::string findings = log.str();
    // The letter gets the findings also when the log cannot be written.
    write_whole_file(kLogName, findings);
    std::fwrite(findings.data(), 1, findings.size(), letter);
    // The result is 1 when there is any output, including lines written by CheckKeys.
    return findings.empty() ? 0 : 1;
}
