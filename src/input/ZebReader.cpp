// ZEB input: the text form goes to the text reader; the CIF form (one table
// per record kind and ZEB_atom_site for the atoms) is read here.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cif/CifFileObj.h"
#include "core/CifString.h"
#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "input/CrystalRecord.h"
#include "input/FixedColumn.h"
#include "input/InputSteps.h"
#include "model/AnalysisSteps.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// Which form a ZEB file has, from its first significant line.
enum class ZebForm { kText, kCif };

// Lines are compacted and blank ones passed over; the first line starting with '#' or "data_"
// gives the CIF form and the first starting with HEADER, TITLE, COMPND or ZEBFIL gives text. Other
// lines decide nothing, and a file with no deciding line is read as text.
ZebForm detect_form(const std::string& text) {
    size_t at = 0;
    std::string line;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        line = compact_text(text.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '#' || line.rfind("data_", 0) == 0) return ZebForm::kCif;
        for (const char* head : {"HEADER", "TITLE", "COMPND", "ZEBFIL"}) {
            if (line.rfind(head, 0) == 0) return ZebForm::kText;
        }
    }
    return ZebForm::kText;
}

// Template index of a table of the CIF form: the table name without a
// leading "ZEB_"; *journal tells whether it is a JRNL sub-record.
int table_template(const std::string& table_name, int* journal) {
    // JRNL sub-record names are tried first; "ZEB_REMARK" becomes "REMARK" and is looked up as a
    // record token, giving -1 when unknown.
    std::string record = table_name;
    if (record.rfind("ZEB_", 0) == 0) record.erase(0, 4);
    const int j = get_jrnl_token_index(record.c_str());
    if (j >= 0) {
        *journal = 1;
        return j;
    }
    *journal = 0;
    return get_token_index(record.c_str());
}

bool keeps_line_breaks(int token_index) {
    const int kind = token_index + 1;
    return kind == kind_REMARK || kind == kind_PREMRK || kind == kind_PCOMPN || kind == kind_PSOURC;
}

// Field 0 of each matrix record gets a row number that runs 1, 2, 3 and starts over: four SCALE
// records become SCALE1, SCALE2, SCALE3, SCALE1. A missing name leaves just the digit.
void name_matrix_rows(Structure& structure) {
    for (int kind : {kind_SYMMA, kind_ORIGX, kind_SCALE, kind_MTRIX, kind_BIOMT}) {
        RecordList* list = structure.Records(kind - 1);
        if (list == nullptr) continue;
        int row = 0;
        for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
            row = row % 3 + 1;
            const char* name = record_get_field(record, 0);
            record_set_field(record, format_text("%s%d", name != nullptr ? name : "", row).c_str(), 0);
        }
    }
}

}  // namespace

int Structure::ReadZebFile() {
    TextStream in;
    if (!in.Open(input_file.c_str())) {
        error_log_printf(1, "Can not read file %s!\n", name.c_str());
        return 0;
    }
    // The text form goes through ReadTextFile as format 1 with no header conversion, so it has
    // layout 1 and no remediation.
    if (detect_form(in.Text()) == ZebForm::kCif) return ReadZebCifFile();
    return ReadTextFile(1, 0);
}

// Returns 0 when the CIF parse fails. Record tables are read first so that SEQRES are collected
// before ReadZebAtomSite finishes the models against them; the file object is released at the end.
int Structure::ReadZebCifFile() {
    cif_file.reset();
    MakeTempFile();
    cif_file = std::make_unique<CifFileObj>(temp_file.c_str(), 2, 80, "?");
    if (!parse_cif_input(*cif_file, *this)) {
        cif_file.reset();
        return 0;
    }
    const std::string block = first_block_name(*cif_file);

    int table_count = 0;
    // The returned names are copied into strings before each name and the array are freed with
    // delete[].
    char** tables = cif_file->GetAllTableNames(table_count);
    std::vector<std::string> table_names;
    for (int i = 0; i < table_count; ++i) {
        table_names.emplace_back(tables[i]);
        delete[] tables[i];
    }
    delete[] tables;

    // With no block name no table is read, but the entry id, SEQRES, method and crystal steps
    // still run.
    if (!block.empty()) {
        for (const std::string& table_name : table_names) {
            if (table_name == "ZEB_atom_site") continue;
            ISTable* table = cif_file->GetTable(block.c_str(), table_name.c_str());
            if (table == nullptr) continue;
            int journal = 0;
            const int t = table_template(table_name, &journal);
            if (t >= 0) ReadRecordTable(table, t, journal);
        }
    }
    take_entry_id_from_zebfil(*this);
    CollectSeqres();
    name_matrix_rows(*this);
    if (!block.empty()) {
        if (ISTable* atoms = cif_file->GetTable(block.c_str(), "ZEB_atom_site")) ReadZebAtomSite(atoms);
    }
    method = experiment_method_code(*this);
    ReadCrystalInfo(*this);
    cif_file.reset();
    return 1;
}

// Columns map to template fields by case-blind name, starting at field 1; for a JRNL table a
// Serial_No field also takes any column whose name contains "Serial_No". Each row counted appends
// one record, and cells that are empty, "?" or "." leave their field unset.
void Structure::ReadRecordTable(ISTable* table, int token_index, int journal) {
    if (table_has_no_data(table)) return;
    const RecordToken* token = journal ? &jrnl_tokens[token_index] : &record_tokens[token_index];
    RecordList* list = journal ? JrnlRecords(token_index) : Records(token_index);
    if (list == nullptr) return;
    // Column -> template field (0: not read).
    std::vector<int> field_of(static_cast<size_t>(table->NumColumns()), 0);
    for (int column = 0; column < table->NumColumns(); ++column) {
        const char* column_name = table->ColumnName(column).Text();
        for (int f = 1; f < token->field_count; ++f) {
            const std::string& field_name = token->fields[static_cast<size_t>(f)].name;
            const bool serial = journal && str_compare_no_case(field_name.c_str(), "Serial_No") == 0 &&
                                std::strstr(column_name, "Serial_No") != nullptr;
            if (str_compare_no_case(field_name.c_str(), column_name) == 0 || serial) {
                field_of[static_cast<size_t>(column)] = f;
                break;
            }
        }
    }
    const bool raw_text = !journal && keeps_line_breaks(token_index);
    CifString cell;
    const int rows = table->NumRows() - table->DeletedCount();
    for (int row = 0; row < rows; ++row) {
        TextRecord* record = list->Append(*token, journal);
        for (int column = 0; column < table->NumColumns(); ++column) {
            const int f = field_of[static_cast<size_t>(column)];
            if (f == 0) continue;
            cell.Clear();
            table->GetCell(cell, column, row);
            std::string text = cell.Text();
            if (text.empty() || text == "?" || text == ".") continue;
            // Text kinds keep their line breaks and lose only one leading line end; every other
            // cell is compacted.
            if (raw_text) {
                if (text[0] == '\n') text.erase(0, 1);
            } else {
                text = compact_text(text);
            }
            record_set_field(record, text.c_str(), f);
        }
    }
}

// Columns map to ATOMN fields by exact name from field 0, and a zeb_model column gives the model
// number, 1 otherwise. Rows are grouped into residues by chain, number, name and insertion code,
// and a change of model always starts a residue.
void Structure::ReadZebAtomSite(ISTable* table) {
    if (table_has_no_data(table)) return;
    const int atom_index = kind_ATOMN - 1;
    if (atom_index < 0) return;
    const RecordToken& token = record_tokens[atom_index];
    int model_column = -1;
    std::vector<int> field_of(static_cast<size_t>(table->NumColumns()), -1);
    for (int column = 0; column < table->NumColumns(); ++column) {
        const std::string column_name = table->ColumnName(column).Text();
        if (column_name == "zeb_model") {
            model_column = column;
            continue;
        }
        for (int f = 0; f < token.field_count && f < kFieldBlockSize; ++f) {
            if (token.fields[static_cast<size_t>(f)].name == column_name) {
                field_of[static_cast<size_t>(column)] = f;
                break;
            }
        }
    }

    FieldBlock fields;
    CifString cell;
    std::string key[4] = {"XXX", "XXX", "XXX", "XXX"};
    int last_model = -1;
    std::unique_ptr<Residue> residue;
    auto hand_over = [&]() {
        if (residue && !models.empty()) {
            use_older_nucleotide_names(*residue);
            models.back()->AddResidue(0, std::move(residue), reading_report, unrecognized_names);
        }
        residue.reset();
    };
    const int rows = table->NumRows() - table->DeletedCount();
    for (int row = 0; row < rows; ++row) {
        fields.Clear(token.field_count);
        int model_number = 1;
        if (model_column >= 0) {
            get_cif_cell(cell, table, model_column, row);
            model_number = std::atoi(cell.Text());
        }
        for (int column = 0; column < table->NumColumns(); ++column) {
            const int f = field_of[static_cast<size_t>(column)];
            if (f < 0) continue;
            get_cif_cell(cell, table, column, row);
            fields[f] = cell.Text();
        }
        // The model number belongs to the residue key: atoms of two models
        // never share a residue.
        const bool new_model = model_number != last_model;
        if (new_model || key[0] != fields[kAtomChain] || key[1] != fields[kAtomResidueNumber] ||
            key[2] != fields[kAtomResidueName] || key[3] != fields[kAtomInsCode]) {
            hand_over();
            residue = std::make_unique<Residue>();
            residue->SetName(fields[kAtomResidueName].c_str());
            const int number = std::atoi(fields[kAtomResidueNumber].c_str());
            residue->SetNumber(number);
            residue->SetAuthNumber(fields[15].empty() ? number : std::atoi(fields[15].c_str()));
        }
        // The old residue is handed over before the model is added, so it lands in its own model.
        // A model is added each time the number differs from the row before: rows with models 1,
        // 2, 1 give three models.
        if (new_model) {
            last_model = model_number;
            AddModel()->model_number = model_number;
        }
        auto pointers = fields.Pointers();
        // Each atom gets the token of its own record-name field, so ATOM and HETATM rows keep
        // their kind.
        residue->AddAtomFromRecord(get_token_index(fields[kAtomRecordName].c_str()), pointers.data(), 0,
                                   reading_report);
        key[0] = fields[kAtomChain];
        key[1] = fields[kAtomResidueNumber];
        key[2] = fields[kAtomResidueName];
        key[3] = fields[kAtomInsCode];
    }
    hand_over();
    // Finish uses the SEQRES collected in ReadZebCifFile before the atom table was read.
    for (auto& model : models) model->Finish(seqres);
}
