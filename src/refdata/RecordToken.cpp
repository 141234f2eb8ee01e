/*
 * Loads the record templates, the JRNL sub-record templates and the atom-record rows from five
 * tables of one data file into vectors, then points the public arrays at them. Each step that
 * looks a name up runs through the public arrays, so they are republished after every load and
 * before the next table is read. Templates are sorted by name so that lookups can use a binary
 * search. After the last table, every named kind global is resolved from the loaded templates.
 * Atom-record rows are found by a linear scan on their kind.
 */
#include "refdata/RecordToken.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cif/CifFileObj.h"
#include "core/CifString.h"
#include "core/ErrorLog.h"
#include "refdata/DataRoot.h"
#include "table/ISTable.h"

namespace {

// Storage behind the global arrays; the arrays point into these.
std::vector<RecordToken> g_records;
std::vector<RecordToken> g_journal;
std::vector<AtomToken> g_atoms;

// Data block that holds all five token tables.
const char kBlock[] = "ZEB_TOKENS";

// Reassigning a vector may free its old buffer, so the arrays are re-pointed after each load. An
// empty vector gives nullptr with count 0, and the lookups then run zero times.
void publish_arrays() {
    record_tokens = g_records.empty() ? nullptr : g_records.data();
    record_token_count = static_cast<int>(g_records.size());
    jrnl_tokens = g_journal.empty() ? nullptr : g_journal.data();
    jrnl_token_count = static_cast<int>(g_journal.size());
    atom_tokens = g_atoms.empty() ? nullptr : g_atoms.data();
    atom_token_count = static_cast<int>(g_atoms.size());
}

// Reads the cells of one table by column name; an absent column or row reads
// as "" and as 0.
class TableReader {
  public:
    // Keeps a reference, so the table must outlive the reader.
    explicit TableReader(const ISTable& table) : table_(table) {}

    int rows() const { return table_.NumRows() - table_.DeletedCount(); }

    // Looks the column up again on every call; a failed GetCell also reads as "".
    std::string text(const char* column, int row) const {
        const int c = table_.GetColumnIndex(column);
        if (c < 0) return std::string();
        CifString cell;
        if (table_.GetCell(cell, c, row) < 0) return std::string();
        return std::string(cell.View());
    }
    // Base-10 integer: leading blanks and a sign allowed, the rest ignored.
    int number(const char* column, int row) const {
        // Examples: "" reads as 0, " -12x" as -12.
        return static_cast<int>(std::strtol(text(column, row).c_str(), nullptr, 10));
    }

  private:
    const ISTable& table_;
};

std::vector<RecordToken> read_templates(const ISTable& table) {
    TableReader r(table);
    // One default-constructed template per row, so fields start empty until read_fields fills
    // them.
    std::vector<RecordToken> tokens(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        RecordToken& t = tokens[static_cast<size_t>(i)];
        // Record names have at most 11 characters; a longer one is cut.
        const std::string name = r.text("name", i);
        std::memcpy(t.name, name.c_str(), std::min(name.size(), sizeof t.name - 1));
        t.serial_no = r.number("serial_no", i);
        t.continuation_no = r.number("continuation_no", i);
        t.continuation = r.number("continuation", i);
        t.matrix_field = r.number("matrix_field", i);
        t.zeb_only = r.number("zeb_only", i);
        t.pdb_continued_no_field = r.number("pdb_continued_no_field", i);
        // Saved before sorting, because the sort below moves templates away from their table rows.
        t.row = i;
    }
    // search compares names as bytes, matching this strcmp order. The stable sort keeps templates
    // with equal names in table order.
    std::stable_sort(tokens.begin(), tokens.end(), [](const RecordToken& a, const RecordToken& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    return tokens;
}

// Gives each template the rows of the field table that name it. A name's
// rows must stand together; a later run of the same name replaces the
// earlier one. Rows of names without a template are skipped.
void read_fields(const ISTable& table, std::vector<RecordToken>& tokens, int (*find)(const char*)) {
    TableReader r(table);
    const int rows = r.rows();
    int i = 0;
    while (i < rows) {
        const std::string group = r.text("token_name", i);
        int end = i + 1;
        while (end < rows && r.text("token_name", end) == group) ++end;
        // find reads the published arrays, so the caller must publish these templates before this
        // call.
        const int index = find(group.c_str());
        if (index >= 0) {
            RecordToken& t = tokens[static_cast<size_t>(index)];
            // Field k of the template is group row i + k, so the group's first row becomes
            // fields[0].
            t.fields.assign(static_cast<size_t>(end - i), TokenField());
            for (int k = i; k < end; ++k) {
                TokenField& f = t.fields[static_cast<size_t>(k - i)];
                f.name = r.text("name", k);
                f.type = r.number("type", k);
                f.width = r.number("width", k);
                f.precision = r.number("precision", k);
                f.start_column = r.number("start_column", k);
                f.zeb_only = r.number("zeb_only", k);
                f.mixed_cases = r.number("mixed_cases", k);
            }
            t.field_count = static_cast<int>(t.fields.size());
        }
        i = end;
    }
}

std::vector<AtomToken> read_atom_tokens(const ISTable& table) {
    TableReader r(table);
    std::vector<AtomToken> atoms(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        AtomToken& a = atoms[static_cast<size_t>(i)];
        // Needs record_tokens published. The digit rule of get_token_index applies, and an unknown
        // name gives -1 + 1 = 0.
        a.kind = get_token_index(r.text("token_name", i).c_str()) + 1;
        a.regular_or_aux = r.number("regular_or_aux", i);
        a.serial_atom = r.number("serial_atom", i);
        a.pdb_token_name = r.text("pdb_token_name", i);
        a.table_name = r.text("table_name", i);
        // The stored esd column is replaced by the computed flags.
        a.flags =
            (a.regular_or_aux != 0 ? kAtomTokenRegular : kAtomTokenRegular | kAtomTokenAuxiliary) |
            (a.serial_atom != 0 ? kAtomTokenSerial : 0);
    }
    return atoms;
}

// Binary search over a name-sorted array. With count 0 the loop never runs, so a null array
// returns -1.
int search(const RecordToken* tokens, int count, std::string_view name) {
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = std::string_view(tokens[middle].name).compare(name);
        if (c == 0) return middle;
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

}  // namespace

const std::vector<RecordKindGlobal>& record_kind_globals() {
// Expands each X(NAME) to {"NAME", &kind_NAME}, in the list's order. The vector is built on the
// first call.
#define VALIDATION_KIND_ENTRY(NAME) RecordKindGlobal{#NAME, &kind_##NAME},
    static const std::vector<RecordKindGlobal> kinds = {
        VALIDATION_RECORD_KINDS(VALIDATION_KIND_ENTRY)};
#undef VALIDATION_KIND_ENTRY
    return kinds;
}

int load_token_tables() {
    const std::string path = binary_data_path("zeb_tokens.odb");
    CifFileObj file(path.c_str(), 1);
    const char* const tables[] = {"zeb_token", "zeb_field", "jrnl_token", "jrnl_field",
                                  "atom_token"};
    // All five tables are checked before any global changes, so a failed load leaves the earlier
    // arrays and kinds as they were.
    ISTable* loaded[5] = {};
    for (int i = 0; i < 5; ++i) {
        loaded[i] = file.GetTable(kBlock, tables[i]);
        if (loaded[i] == nullptr) {
            error_log_printf(1, "Record templates: no table %s in %s (%s)", tables[i], path.c_str(),
                             file.OpenStatus() < 0 ? "cannot read the file" : "table missing");
            return 0;
        }
    }
    // Record templates are published before read_fields, because it looks up groups through
    // get_token_index.
    g_records = read_templates(*loaded[0]);
    publish_arrays();
    read_fields(*loaded[1], g_records, get_token_index);
    // Same for the JRNL templates, which get_jrnl_token_index searches.
    g_journal = read_templates(*loaded[2]);
    publish_arrays();
    read_fields(*loaded[3], g_journal, get_jrnl_token_index);
    g_atoms = read_atom_tokens(*loaded[4]);
    publish_arrays();
    // Runs last, after every array is published.
    resolve_record_tokens();
    return 1;
}

int get_token_index(const char* name) {
    if (name == nullptr) return -1;
    const std::string_view text(name);
    const int found = search(record_tokens, record_token_count, text);
    // An empty name gets no retry and returns the search result.
    if (found >= 0 || text.empty()) return found;
    const char last = text.back();
    // A trailing 0 is never stripped.
    if (last < '1' || last > '9') return -1;
    return search(record_tokens, record_token_count, text.substr(0, text.size() - 1));
}

int get_jrnl_token_index(const char* name) {
    if (name == nullptr) return -1;
    return search(jrnl_tokens, jrnl_token_count, name);
}

int get_atom_token_flags(int token_index) {
    const int row = get_atom_token_row(token_index);
    return row < 0 ? 0 : atom_tokens[row].flags;
}

int get_atom_token_row(int token_index) {
    // A row naming a missing template has kind 0; no index matches it.
    if (token_index < 0) return -1;
    // When several rows name the same template, the first row wins.
    for (int i = 0; i < atom_token_count; ++i) {
        if (atom_tokens[i].kind == token_index + 1) return i;
    }
    return -1;
}

void resolve_record_tokens() {
    for (const RecordKindGlobal& k : record_kind_globals()) *k.kind = get_token_index(k.name) + 1;
}
