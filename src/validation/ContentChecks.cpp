/*
 * Runs the content checks of one entry and writes each finding into the letter, adding to the
 * entry's error counters by fixed counter indices. CheckEntryContents drives the order. Residue
 * references are checked against the first model in one of two ways. PDB input, or mmCIF whose
 * coordinates came from text, is checked through the text records and the reference rows. Other
 * mmCIF is checked through the feature categories of the parsed CIF file. The crystal, header and
 * atom-level checks each read the entry alone and can run independently.
 */
#include "validation/ContentChecks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/AtomReports.h"
#include "core/ErrorLog.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "validation/DuplicateResidues.h"
#include "validation/MmcifChecks.h"

namespace {

// Degrees allowed between a cell angle and its expected value; for example alpha 90.004 differs by
// 0.004 and counts as 90.
constexpr double kAngleTolerance = 0.01;
// Largest cell edge in angstroms before the packing warning, matching the 250 A in its text.
constexpr double kLargestCellEdge = 250.0;
// mmCIF input whose coordinates came from a deposited text keeps that
// text's records.
constexpr int kCoordinatesFromText = 3;

// |a - b|, rounded to single precision as the cell values are.
double angle_difference(double a, double b) {
    return std::fabs(static_cast<double>(static_cast<float>(a - b)));
}

bool is_one_of(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Monoclinic b-unique groups need alpha and gamma at 90 and beta away from 90. C-unique groups
// need gamma away from 90. H groups need gamma at 120, and R groups need all three angles equal.
// Any other group never disagrees. For example, "P 1 21 1" with all angles 90 disagrees because
// beta is within tolerance of 90.
bool space_group_disagrees(const CrystalInfo& c) {
    const std::string& group = c.space_group;
    const double alpha = angle_difference(c.alpha, 90), beta = angle_difference(c.beta, 90);
    if (is_one_of(group, {"P 1 2 1", "P 1 21 1", "C 1 2 1"}))
        return alpha > kAngleTolerance || beta < kAngleTolerance ||
               angle_difference(c.gamma, 90) > kAngleTolerance;
    if (is_one_of(group, {"P 1 1 2", "P 1 1 21", "A 1 1 2"}))
        return alpha > kAngleTolerance || beta > kAngleTolerance ||
               angle_difference(c.gamma, 90) < kAngleTolerance;
    if (is_one_of(group, {"H 3", "H 3 2"}))
        return alpha > kAngleTolerance || beta > kAngleTolerance ||
               angle_difference(c.gamma, 120) > kAngleTolerance;
    if (is_one_of(group, {"R 3", "R 3 2"}))
        return angle_difference(c.alpha, c.beta) > kAngleTolerance ||
               angle_difference(c.beta, c.gamma) > kAngleTolerance;
    return false;
}

// The first record of a kind, null when there is none; *known false when
// the templates lack the kind.
const TextRecord* first_record(Structure& entry, const char* name, bool* known) {
    // A negative token index means the templates have no such record kind.
    const int index = get_token_index(name);
    *known = index >= 0;
    if (index < 0) {
        error_log_printf(1, "%s: no %s record template; its check is skipped.", entry.name.c_str(),
                         name);
        return nullptr;
    }
    // Either the list or its first record may be missing; both give null.
    RecordList* list = entry.Records(index);
    return list != nullptr ? list->First() : nullptr;
}

bool field_empty(const TextRecord* record, int field) {
    const char* text = record_get_field(record, field);
    return text == nullptr || text[0] == '\0';
}

void check_residue_references(ValidationEntry& entry, FILE* letter, int reference_rows,
                              const ResidueReferenceRecord* references, int feature_rows,
                              const FeatureReference* features, int skip_het_cispep) {
    Model& first = *entry.models.front();
    // Precondition: the entry has at least one model, since front() is dereferenced;
    // CheckEntryContents returns earlier when there are none.
    if (entry.input_kind == kInputPdb || entry.coordinate_source == kCoordinatesFromText) {
        CheckRecordResidues(first, entry.records, reference_rows, references, skip_het_cispep, entry,
                            letter);
        return;
    }
    // Without a parsed CIF file, mmCIF input gets no residue reference check.
    if (!entry.cif_file) return;
    for (int i = 0; i < feature_rows; ++i) {
        const ISTable* table = entry.cif_file->GetTable(entry.entry_id.c_str(), features[i].category);
        // A category that is missing or has no rows is skipped.
        if (table_has_no_data(table) != 0) continue;
        CheckFeatureResidues(first, *table, features[i], letter, entry,
                             &entry.error_counters[kCountFeatureMismatch]);
    }
}

}  // namespace

void CheckCrystalRecord(const Structure& entry, const CrystalInfo& crystal, FILE* letter,
                        int* counters) {
    const char* name = entry.name.c_str();
    if (space_group_disagrees(crystal)) {
        std::fprintf(letter, "%s: Error: Space Group", name);
        std::fprintf(letter, " '%s', alpha=%.2f beta=%.2f gamma=%.2f\n", crystal.space_group.c_str(),
                     crystal.alpha, crystal.beta, crystal.gamma);
        ++counters[kCountSpaceGroup];
    }
    // Each edge is tested alone, so one edge above 250 is enough; the warning is counted once
    // however many edges exceed it.
    if (crystal.a > kLargestCellEdge || crystal.b > kLargestCellEdge || crystal.c > kLargestCellEdge) {
        std::fprintf(letter, "%s:  WARNING: Since one (or more) cell dimension is larger than 250 A.\n",
                     name);
        std::fputs("               Please check the structure packing with zebview.\n", letter);
        std::fputs("               If there is large empty space, ask the author to confirm\n", letter);
        std::fputs("               the accuracy of cell dimensions in the file.\n", letter);
        std::fputs("\n", letter);
        ++counters[kCountLargeCell];
    }
    if (crystal.z == 0) {
        std::fprintf(letter, "%s: Error: Z value\n", name);
        ++counters[kCountZValue];
    }
}

void CheckHeaderRecords(Structure& entry, FILE* letter) {
    const char* name = entry.name.c_str();
    bool known = false;
    const TextRecord* keywords = first_record(entry, "KEYWDS", &known);
    // When KEYWDS has no template, only the error-log line from first_record appears; otherwise a
    // missing first record or an empty field 2 is counted.
    if (known && (keywords == nullptr || field_empty(keywords, 2))) {
        ++entry.error_counters[kCountKeywords];
        std::fprintf(letter, "%s: Missing KEYWDS records\n\n", name);
    }
    const TextRecord* temperature = first_record(entry, "DTTEMP", &known);
    // DTTEMP is neither counted nor required. It only warns when field 1 parses below zero; for
    // example "-173" warns, while a non-numeric text parses as 0 and does not.
    if (temperature != nullptr && !field_empty(temperature, 1)) {
        const char* text = record_get_field(temperature, 1);
        if (std::strtod(text, nullptr) < 0) std::fprintf(letter, "TEMPERATURE WARNING: %s\n", text);
    }
    const TextRecord* title = first_record(entry, "TITLE", &known);
    if (known && (title == nullptr || field_empty(title, 2))) {
        std::fprintf(letter, "%s: Missing TITLE record\n\n", name);
        ++entry.error_counters[kCountTitle];
    }
}

void WriteAtomLevelReports(Structure& entry, FILE* letter) {
    std::string elements, alt_ids, occupancy, duplicates, insertion_codes;
    // A single-model entry passes -1 instead of the model's number.
    const bool several_models = entry.ModelCount() > 1;
    for (auto& model : entry.models) {
        const int model_number = several_models ? model->model_number : -1;
        for (int c = 0; c < model->OrderedChainCount(); ++c) {
            Chain& chain = *model->ChainAtOrder(c);
            for (int r = 0; r < chain.OrderedResidueCount(); ++r) {
                Residue& residue = *chain.ResidueAtOrder(r);
                report_element_mismatch(residue, model_number, elements);
                report_alt_id_atoms(residue, alt_ids);
                if (entry.method != 4) report_partial_occupancy(residue, occupancy);
                report_duplicate_atoms(residue, duplicates);
                report_wrong_insertion_code(residue, insertion_codes);
            }
        }
    }
    // This array fixes the order of the sections in the letter, which differs from the order the
    // reports are collected in. Its members refer to the local strings above.
    const struct {
        const std::string& text;
        int counter;
    } reports[] = {
        {elements, kCountAtomType},
        {occupancy, kCountOccupancy},
        {duplicates, kCountSameCoordinates},
        {alt_ids, kCountAlternateLocation},
        {insertion_codes, kCountInsertionCode},
    };
    for (const auto& report : reports) {
        if (report.text.empty()) continue;
        // Only the atom-type report gets a heading of its own.
        if (report.counter == kCountAtomType) {
            std::fputs("\n==> The following atoms have wrong atom type\n\n", letter);
            std::fputs("     RES MOD#C SEQ          ATOMS    TYPE    TYPE FROM COMPONENT.CIF\n\n", letter);
        }
        std::fwrite(report.text.data(), 1, report.text.size(), letter);
        std::fputs("\n\n", letter);
        // A nonempty report adds 1 to its counter however many lines it holds.
        ++entry.error_counters[report.counter];
    }
}

void CheckEntryContents(ValidationEntry& entry, FILE* letter, int reference_rows,
                        const ResidueReferenceRecord* references, int feature_rows,
                        const FeatureReference* features, int skip_het_cispep, int is_public) {
    // Returning here keeps check_residue_references from dereferencing an empty model list.
    if (entry.models.empty()) return;
    if (entry.input_kind != kInputPdb && entry.input_kind != kInputMmcif) return;

    // The crystal info may be absent; a placeholder cell is not checked.
    if (entry.crystal && entry.crystal->placeholder == 0)
        CheckCrystalRecord(entry, *entry.crystal, letter, entry.error_counters.data());
    if (!entry.reading_report.empty()) std::fprintf(letter, "%s\n", entry.reading_report.c_str());

    check_residue_references(entry, letter, reference_rows, references, feature_rows, features,
                             skip_het_cispep);
    for (auto& model : entry.models)
        CheckDuplicateResidues(*model, entry, letter, &entry.error_counters[kCountResidueRedundancy]);

    // Public PDB entries skip the header record checks, while mmCIF input passes is_public on.
    if (entry.input_kind == kInputPdb) {
        if (is_public == 0) CheckHeaderRecords(entry, letter);
    } else {
        CheckMmcifContents(entry, letter, is_public);
    }
    WriteAtomLevelReports(entry, letter);
}
