/*
 * Holds one entry's parsed data (per-token record lists, journal record lists, models, SEQRES and
 * number sequences, crystal data, an optional CIF file and a temporary file) and releases it all
 * in Release, which the destructor also calls. Record lists are indexed by record token, so every
 * lookup goes through a token index and is bounds-checked against the list count. The rest derives
 * output from this state: the MASTER line counts records per token and atoms and polymer chains
 * across models, RemoveEmptyRecords drops records with no content in their data fields, and
 * SetCoordinateFlags marks COORDA or COORDS from the first model's chain kinds.
 */
#include "model/Structure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/ErrorLog.h"
#include "core/RunTemporaries.h"
#include "core/TextUtil.h"
#include "refdata/RecordToken.h"
#include "refdata/RecordText.h"

// Only the first three phrases carry a %d and take a count; the others are printed as they stand.
const char* const kErrorCounterPhrases[kUsedErrorCounters] = {
    "%d close contact(s), ",
    "%d bad bond distance(s), ",
    "%d bad bond angles(s), ",
    "wrong terminal atom(s), ",
    "sequence(s) coordinates mismatch, ",
    "structural feature(s) coordinates mismatch, ",
    "chirality error, ",
    "space group error, ",
    "Z-value error, ",
    "missing keywords, ",
    "remark 3 or 200 error, ",
    "PDB ID mismatch, ",
    "missing source information, ",
    "PDB Chain ID mismatch, ",
    "DBREF error, ",
    "SEQADV error, ",
    "missing db_name in vorn_database_related category, ",
    "citation, ",
    "PDB chain ID and number redundancy, ",
    "sequence link, ",
    "link record(s), ",
    "extra atom(s), ",
    "zeb_database_proc category, ",
    "mmCIF dictionary compliance, ",
    "multiple source information, ",
    "atom type error, ",
    "occupancy error, ",
    "same coordinates, ",
    "missing TITLE, ",
    "wrong date, ",
    "MAD experiment, ",
    "wrong alternate location indicator, ",
    "wrong wavelength, ",
    "wrong insertion code, ",
    "large cell dimensions, ",
    "missing PubMed ID, ",
};

// A negative template count gives an empty list rather than a huge size_t, so Records and
// JrnlRecords then return null for every index.
Structure::Structure(int templates, int jrnl_templates)
    : records(static_cast<size_t>(std::max(templates, 0))),
      jrnl_records(static_cast<size_t>(std::max(jrnl_templates, 0))) {}

Structure::~Structure() { Release(); }

// The flag keeps the reports from being logged twice when Release runs explicitly and again from
// the destructor.
void Structure::LogReports() {
    if (reports_logged_) return;
    reports_logged_ = true;
    if (!reading_report.empty()) error_log_printf(1, "%s\n", reading_report.c_str());
    if (!nomenclature_report.empty()) error_log_printf(1, "%s\n", nomenclature_report.c_str());
}

void Structure::Release() {
    // Logging comes first, while the report texts are still held by the object.
    LogReports();
    records.clear();
    jrnl_records.clear();
    models.clear();
    distinct_model.reset();
    // The file is closed only when table_file_mode is nonzero, but the pointer is dropped in
    // either case.
    if (cif_file && table_file_mode != 0) cif_file->Close(1, 0);
    cif_file.reset();
    ClearSequences();
    crystal.reset();
    biol_gen.clear();
    if (!temp_file.empty()) {
        struct stat info;
        // The file is unlinked only if stat finds it, yet it is always unregistered from the run's
        // temporaries.
        if (stat(temp_file.c_str(), &info) == 0) unlink(temp_file.c_str());
        unregister_temporary(temp_file.c_str());
    }
    chain_renames.clear();
}

Model* Structure::AddModel() {
    models.push_back(std::make_unique<Model>());
    return models.back().get();
}

Sequence* Structure::AddSequence() {
    seqres.push_back(std::make_unique<Sequence>());
    return seqres.back().get();
}

Sequence* Structure::AddNumberSequence() {
    number_sequences.push_back(std::make_unique<Sequence>());
    return number_sequences.back().get();
}

// Grows capacity only when it is full, to at least 100 or double the size: an empty vector
// reserves 100, and one at 100 of 100 moves to 200, so repeated appends stay amortised.
void Structure::GrowSequence(Sequence& sequence) {
    std::vector<std::string>& elements = sequence.elements;
    if (elements.size() == elements.capacity()) elements.reserve(std::max<size_t>(100, 2 * elements.size()));
}

void Structure::ClearSequences() {
    seqres.clear();
    number_sequences.clear();
}

// Runs once per structure; the descriptor is closed at once and only the name in temp_file is
// kept, which Release later deletes.
void Structure::MakeTempFile() {
    if (!temp_file.empty()) return;
    char pattern[] = "./XXXXXX";
    const int fd = make_temporary(pattern, 0);
    if (fd >= 0) close(fd);
    temp_file = pattern;
}

// An index outside the lists gives null, which is also what callers get for an unknown record
// name.
RecordList* Structure::Records(int token_index) {
    if (token_index < 0 || token_index >= static_cast<int>(records.size())) return nullptr;
    return &records[static_cast<size_t>(token_index)];
}

RecordList* Structure::JrnlRecords(int jrnl_index) {
    if (jrnl_index < 0 || jrnl_index >= static_cast<int>(jrnl_records.size())) return nullptr;
    return &jrnl_records[static_cast<size_t>(jrnl_index)];
}

// Out-of-range indexes count as 0, so a MASTER field for a token with no list prints 0.
int Structure::CountRecords(int token_index) const {
    if (token_index < 0 || token_index >= static_cast<int>(records.size())) return 0;
    return records[static_cast<size_t>(token_index)].Count();
}

int Structure::CountAtoms() const {
    int count = 0;
    for (const auto& model : models) count += model->CountAtoms(-1);
    return count;
}

// Counts across every model, so a nucleic or protein chain present in three models adds three.
int Structure::CountPolymerChains() const {
    int count = 0;
    for (const auto& model : models) {
        for (int i = 0; i < model->OrderedChainCount(); ++i) {
            const int type = model->ChainAtOrder(i)->type;
            if (type == kind_ATOMN || type == kind_ATOMP) ++count;
        }
    }
    return count;
}

void Structure::WriteMasterRecord(FILE* out, int remark_count) const {
    const int master = get_token_index("MASTER");
    if (out == nullptr || master < 0) return;
    auto count_of = [this](const char* record_name) { return CountRecords(get_token_index(record_name)); };
    // Indexed by MASTER field number; field 0 is the record name, so the leading 0 is never
    // printed, and fields past the last entry print 0.
    const int values[] = {
        0,
        remark_count,
        count_of("FTNOTE"),
        count_of("HET"),
        count_of("HELIX"),
        count_of("SHEET"),
        count_of("TURN"),
        count_of("SITE"),
        count_of("ORIGX") + count_of("SCALE") + count_of("MTRIX"),
        CountAtoms(),
        CountPolymerChains(),
        count_of("CONECT"),
        count_of("SEQRES"),
    };
    const RecordToken& token = record_tokens[master];
    std::string line = token.name;
    // The record name fills at least the first six columns before any field is placed.
    line.resize(std::max<size_t>(line.size(), 6), ' ');
    for (int field = 1; field < token.field_count; ++field) {
        const size_t start = static_cast<size_t>(std::max(token.fields[static_cast<size_t>(field)].start_column - 1, 0));
        // start_column is 1-based; the line is only padded up to it, never cut back when it
        // already runs past.
        if (line.size() < start) line.append(start - line.size(), ' ');
        const int value = field < static_cast<int>(std::size(values)) ? values[field] : 0;
        char format[64] = {};
        token_field_format(master, field, format, sizeof format, 0, 2);
        char text[128] = {};
        const size_t length = std::strlen(format);
        // A format ending in 's' receives the count as text; any other format receives it as a
        // double.
        if (length > 0 && format[length - 1] == 's') {
            const std::string number = std::to_string(value);
            std::snprintf(text, sizeof text, format, number.c_str());
        } else {
            std::snprintf(text, sizeof text, format, static_cast<double>(value));
        }
        line += text;
    }
    std::fprintf(out, "%s          \n", line.c_str());
}

void Structure::RemoveEmptyRecords() {
    // Records of these tokens are never removed, whatever their fields hold.
    static const char* const kKept[] = {"REMARK", "PREMRK", "PCOMPN", "PSOURC", "PDBRMK"};
    for (int t = 0; t < static_cast<int>(records.size()) && t < record_token_count; ++t) {
        const RecordToken& token = record_tokens[t];
        bool kept = false;
        for (const char* kept_name : kKept) kept = kept || std::strcmp(token.name, kept_name) == 0;
        if (kept) continue;
        const bool name_list = std::strcmp(token.name, "FORMUL") == 0 ||
                               std::strcmp(token.name, "HETSYN") == 0 ||
                               std::strcmp(token.name, "HETNAM") == 0;
        RecordList& list = records[static_cast<size_t>(t)];
        for (TextRecord* record = list.First(); record != nullptr;) {
            bool empty = true;
            // Field 0 is skipped as the record name; serial_no and continuation_no are 1-based,
            // hence the minus one. For FORMUL, HETSYN and HETNAM field 2 is ignored too, so a
            // HETNAM with only field 2 set counts as empty and is removed.
            for (int f = 1; f < record->field_count && empty; ++f) {
                const bool skipped = f == token.serial_no - 1 || f == token.continuation_no - 1 ||
                                     (name_list && f == 2);
                const char* text = record_get_field(record, f);
                if (!skipped && text != nullptr && text[0] != '\0') empty = false;
            }
            // Removal continues from the record that Remove returns, so no record is skipped or
            // visited twice.
            record = empty ? list.Remove(record) : record->next;
        }
    }
    for (int t = 0; t < static_cast<int>(jrnl_records.size()) && t < jrnl_token_count; ++t) {
        const RecordToken& token = jrnl_tokens[t];
        RecordList& list = jrnl_records[static_cast<size_t>(t)];
        for (TextRecord* record = list.First(); record != nullptr;) {
            bool empty = true;
            // Journal records are judged only from field 4 on; fields 1 to 3 never keep a record.
            for (int f = 4; f < record->field_count && empty; ++f) {
                const bool skipped = f == token.serial_no - 1 || f == token.continuation_no - 1;
                const char* text = record_get_field(record, f);
                if (!skipped && text != nullptr && text[0] != '\0') empty = false;
            }
            record = empty ? list.Remove(record) : record->next;
        }
    }
}

void Structure::ConvertFirstModel(int direction) {
    // Only the first model is converted, and nothing happens without crystal data.
    if (!models.empty() && crystal) models.front()->ConvertCoordinates(*crystal, direction);
}

void Structure::SetCoordinateFlags() {
    // Both flags follow the first model's chains alone.
    if (models.empty()) return;
    const Model& first = *models.front();
    bool polymer = false;
    bool solvent = false;
    for (int i = 0; i < first.OrderedChainCount(); ++i) {
        const int type = first.ChainAtOrder(i)->type;
        polymer = polymer || type == kind_ATOMN || type == kind_ATOMP;
        solvent = solvent || type == kind_HETAS;
    }
    auto set_flag = [this](const char* record_name) {
        const int t = get_token_index(record_name);
        RecordList* list = Records(t);
        if (list == nullptr) return;
        TextRecord* record = list->First();
        // When the token has a list but no record, one is appended so that the flag has a record
        // to go in.
        if (record == nullptr) record = list->Append(record_tokens[t]);
        record_set_field(record, "Y", 1);
    };
    if (polymer) set_flag("COORDA");
    if (solvent) set_flag("COORDS");
}

void Structure::MergeWaterChains() {
    // Each model merges its own water chains; models are not merged with one another.
    for (auto& model : models) model->MergeWaterChains();
}
