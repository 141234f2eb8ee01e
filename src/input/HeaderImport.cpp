/*
 * Fills the structure's record lists with header facts. import_cif_header_records looks up mmCIF
 * categories in the data block named by the entry identifier, ignoring tables with no data, and
 * appends ZEBFIL and PDBFIL, HEADER, COMPND, TITLE, AUTHOR, RELEAS and a JRNL REF sub-record. Its
 * order matters, since HEADER takes its identifier from the first ZEBFIL record the steps before
 * it may have added. ImportRefinementRemarks scans REMARK 3 text for fixed labels and fills the
 * first RFACTR record. The helpers take one-based record kinds and pass kind - 1 to
 * Structure::Records.
 */
#include "input/HeaderImport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cif/CifFileObj.h"
#include "core/CifString.h"
#include "core/TextUtil.h"
#include "input/FixedColumn.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// The cell's text through get_cif_cell; callers treat an empty result as an absent value.
std::string cell_text(const ISTable* table, const char* column, int row) {
    CifString cell;
    get_cif_cell(cell, table, column, row);
    return cell.Text();
}

TextRecord* first_record(Structure& structure, int kind) {
    RecordList* list = structure.Records(kind - 1);
    return list != nullptr ? list->First() : nullptr;
}

TextRecord* append_record(Structure& structure, int kind) {
    RecordList* list = structure.Records(kind - 1);
    return list != nullptr ? list->Append(record_tokens[kind - 1]) : nullptr;
}

// Does nothing when the structure has no list for the kind.
void append_with_field(Structure& structure, int kind, int field, const std::string& text) {
    if (TextRecord* record = append_record(structure, kind)) record_set_field(record, text.c_str(), field);
}

}  // namespace

void import_cif_header_records(Structure& structure) {
    if (!structure.cif_file) return;
    CifFileObj& file = *structure.cif_file;
    const char* block = structure.entry_id.c_str();
    auto present = [&](const char* category) -> ISTable* {
        ISTable* table = file.GetTable(block, category);
        return table_has_no_data(table) ? nullptr : table;
    };

    if (ISTable* database = present("database")) {
        const std::string zeb = cell_text(database, "zeb_code_ZEB", 0);
        if (!zeb.empty()) append_with_field(structure, kind_ZEBFIL, 1, zeb);
        const std::string pdb = cell_text(database, "zeb_code_PDB", 0);
        if (!pdb.empty()) append_with_field(structure, kind_PDBFIL, 1, pdb);
    }
    // database_2 is read only when database left either file record missing. The first non-empty
    // code per kind wins because each append re-checks first_record, and ids ZEB and VORN both go
    // to ZEBFIL.
    if (first_record(structure, kind_PDBFIL) == nullptr || first_record(structure, kind_ZEBFIL) == nullptr) {
        if (ISTable* database = present("database_2")) {
            // Rows run up to NumRows minus DeletedCount, as in every table loop here.
            for (int row = 0; row < database->NumRows() - database->DeletedCount(); ++row) {
                const std::string id = cell_text(database, "database_id", row);
                const std::string code = cell_text(database, "database_code", row);
                if (code.empty()) continue;
                if ((id == "ZEB" || id == "VORN") && first_record(structure, kind_ZEBFIL) == nullptr) {
                    append_with_field(structure, kind_ZEBFIL, 1, code);
                } else if (id == "PDB" && first_record(structure, kind_PDBFIL) == nullptr) {
                    append_with_field(structure, kind_PDBFIL, 1, code);
                }
            }
        }
    }

    // HEADER field 3 gets ZEBFIL's field 1 when there is one, else the entry identifier; field 1
    // gets the keywords and field 2 the first non-empty date_original in row order.
    TextRecord* header = append_record(structure, kind_HEADER);
    if (header != nullptr) {
        TextRecord* zebfil = first_record(structure, kind_ZEBFIL);
        const char* id = zebfil != nullptr ? record_get_field(zebfil, 1) : nullptr;
        record_set_field(header, id != nullptr ? id : structure.entry_id.c_str(), 3);
        if (ISTable* keywords = present("struct_keywords")) {
            const std::string text = cell_text(keywords, "zeb_keywords", 0);
            if (!text.empty()) record_set_field(header, text.c_str(), 1);
        }
        if (ISTable* revisions = present("database_PDB_rev")) {
            for (int row = 0; row < revisions->NumRows() - revisions->DeletedCount(); ++row) {
                const std::string date = cell_text(revisions, "date_original", row);
                if (!date.empty()) {
                    record_set_field(header, date.c_str(), 2);
                    break;
                }
            }
        }
    }

    if (ISTable* structs = present("struct")) {
        // COMPND field 2 prefers zeb_descriptor over title; with neither column raw stays unset,
        // which cif_value_is_set rejects.
        int column = structs->GetColumnIndex("zeb_descriptor");
        if (column < 0) column = structs->GetColumnIndex("title");
        CifString raw;
        if (column >= 0) structs->GetCell(raw, column, 0);
        if (cif_value_is_set(raw)) {
            if (TextRecord* compnd = append_record(structure, kind_COMPND)) {
                record_set_field(compnd, raw.Text(), 2);
                record_compact_field(compnd, 2);
            }
        }
        // The title as a PDB file carries it, for the letter's title lines.
        CifString title;
        const int title_column = structs->GetColumnIndex("title");
        if (title_column >= 0) structs->GetCell(title, title_column, 0);
        // Adding one turns the zero-based token index into a one-based kind; a negative index
        // gives 0 and skips the TITLE record, as does an existing TITLE record.
        const int title_kind = get_token_index("TITLE") + 1;
        if (cif_value_is_set(title) && title_kind > 0 &&
            first_record(structure, title_kind) == nullptr) {
            if (TextRecord* record = append_record(structure, title_kind)) {
                record_set_field(record, title.Text(), 2);
                record_compact_field(record, 2);
            }
        }
    }

    // Each non-empty name goes through reorder_author_name and the names are joined by bare
    // commas, e.g. two names give "first,second" in AUTHOR field 2.
    if (ISTable* authors = present("audit_author")) {
        if (authors->GetColumnIndex("name") >= 0) {
            std::string joined;
            for (int row = 0; row < authors->NumRows() - authors->DeletedCount(); ++row) {
                std::string author = cell_text(authors, "name", row);
                if (author.empty()) continue;
                reorder_author_name(author);
                if (!joined.empty()) joined += ',';
                joined += author;
            }
            if (!joined.empty()) append_with_field(structure, kind_AUTHOR, 2, joined);
        }
    }

    if (ISTable* status = present("zeb_database_status")) {
        const std::string coordinates = cell_text(status, "date_hold_coordinates", 0);
        const std::string factors = cell_text(status, "date_hold_struct_fact", 0);
        if (!coordinates.empty() || !factors.empty()) {
            // Unlike the helpers, this token index is used directly as the list index. The record
            // is made when either hold date is set, and an empty one gives an empty field.
            const int releas = get_token_index("RELEAS");
            if (RecordList* list = structure.Records(releas)) {
                TextRecord* record = list->Append(record_tokens[releas]);
                record_set_field(record, coordinates.c_str(), 3);
                record_set_field(record, factors.c_str(), 4);
            }
        }
    }

    if (ISTable* citation = present("citation")) {
        const std::string journal = cell_text(citation, "journal_abbrev", 0);
        // Only the first citation row's journal abbreviation is used, in field 4 of a new REF
        // sub-record.
        const int ref = get_jrnl_token_index("REF");
        RecordList* list = structure.JrnlRecords(ref);
        if (!journal.empty() && list != nullptr) {
            TextRecord* record = list->Append(jrnl_tokens[ref], 1);
            record_set_field(record, journal.c_str(), 4);
        }
    }
}

void ImportRefinementRemarks(Structure& structure) {
    static const struct {
        const char* label;
        int field;
    } kLabels[] = {
        {"R VALUE     (WORKING + TEST SET) :", 8},
        {"R VALUE   (WORKING + TEST SET, NO CUTOFF) :", 8},
        {"R VALUE   (WORKING + TEST SET, F>4SIG(F)) :", 8},
        {"R VALUE            (WORKING SET) :", 7},
        {"R VALUE          (WORKING SET, NO CUTOFF) :", 7},
        {"R VALUE          (WORKING SET, F>4SIG(F)) :", 7},
        {"RESOLUTION RANGE HIGH (ANGSTROMS) :", 6},
        {"RESOLUTION RANGE LOW  (ANGSTROMS) :", 5},
        {"DATA CUTOFF            (SIGMA(F)) :", 4},
        {"NUMBER OF REFLECTIONS             :", 2},
        {"TOTAL NUMBER OF REFLECTIONS   (NO CUTOFF) :", 2},
        {"TOTAL NUMBER OF REFLECTIONS   (F>4SIG(F)) :", 2},
    };
    // Nothing is done without a REMARK list or when no RFACTR kind exists.
    RecordList* remarks = structure.Records(kind_REMARK - 1);
    if (remarks == nullptr || kind_RFACTR <= 0) return;
    for (TextRecord* remark = remarks->First(); remark != nullptr; remark = remark->next) {
        const char* number = record_get_field(remark, 1);
        // Only remarks whose field 1 reads as 3 through atoi are scanned, so "3" and "03" both
        // pass.
        if (number == nullptr || std::atoi(number) != 3) continue;
        const char* stored = record_get_field(remark, 2);
        const std::string text = stored != nullptr ? stored : "";
        // Labels are tried in table order and each remark uses at most one: the first label found
        // ends the scan whether or not a value is stored.
        for (const auto& entry : kLabels) {
            const size_t at = text.find(entry.label);
            if (at == std::string::npos) continue;
            std::string value = compact_text(text.substr(at + std::strlen(entry.label)));
            // Empty values and the markers NULL, N/A and NONE leave the field unset.
            if (value.empty() || value == "NULL" || value == "N/A" || value == "NONE") break;
            TextRecord* rfactr = first_record(structure, kind_RFACTR);
            // The RFACTR record is created on the first usable value, so remarks without one add
            // no record.
            if (rfactr == nullptr) rfactr = append_record(structure, kind_RFACTR);
            const char* target = record_get_field(rfactr, entry.field);
            // A field that already holds text keeps it, which is how the first remark giving a
            // field wins.
            if (target == nullptr || target[0] != '\0') break;
            if (entry.field == 7 || entry.field == 8) {
                // An R value that is not a number stays blank rather than
                // becoming a made-up 0.000.
                char* end = nullptr;
                // Example: "0.1850" reads as 0.185 and is written as "18.500".
                const float r = std::strtof(value.c_str(), &end);
                if (end == value.c_str()) break;
                char percent[64];
                std::snprintf(percent, sizeof percent, "%.3f", static_cast<double>(r * 100.0f));
                value = percent;
            }
            // Resolution, cutoff and reflection figures are stored as the compacted text after the
            // label.
            record_set_field(rfactr, value.c_str(), entry.field);
            break;
        }
    }
}
