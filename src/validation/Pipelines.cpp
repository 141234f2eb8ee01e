#include "validation/Pipelines.h"

#include <cstdio>
#include <memory>

#include "input/HeaderImport.h"
#include "model/ValidationEntry.h"
#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "refdata/RecordToken.h"
#include "validation/FileDriver.h"
#include "validation/OutputStage.h"
#include "validation/SummaryLine.h"

namespace {

constexpr int kTextFormatPdb = 2;
constexpr int kNoHeaderConversion = 0;
// The mmCIF reader's options: no dummy atoms, the coordinates read (not the
// header alone), the file's own biological units (not REMARK 350 text), the
// SEQRES sequences read.
constexpr int kNoDummyAtoms = 0;
constexpr int kCoordinatesToo = 0;
constexpr int kNoRemark350Units = 0;
constexpr int kSequencesRead = 1;
// Chains and residues are re-indexed without their PDB-numbering indexes.
constexpr int kReindexLabelsOnly = 1;

// Importers: true when the input could be read (the reasons of a failure
// are in the error log).
bool import_pdb_text(ValidationEntry& entry, const RunOptions&) {
    return entry.ReadTextFile(kTextFormatPdb, kNoHeaderConversion) != 0;
}
bool import_zeb(ValidationEntry& entry, const RunOptions&) {
    return entry.ReadZebFile() != 0;
}
bool import_mmcif(ValidationEntry& entry, const RunOptions& options) {
    int coordinate_source = 0;  // reported by the reader, not needed here
    return entry.ReadMmcifFile(&coordinate_source, kNoDummyAtoms, options.exchange ? 1 : 0,
                               kCoordinatesToo, kNoRemark350Units, kSequencesRead) != 0;
}

void import_refinement_remarks(ValidationEntry& entry) {
    ImportRefinementRemarks(entry);
}
void import_cif_header(ValidationEntry& entry) {
    ImportCifHeader(entry);
}
void read_link_records(ValidationEntry& entry) {
    entry.ReadLinkRecords();
}
void read_biol_units_from_records(ValidationEntry& entry) {
    entry.ReadBiolGenFromTokens();
}
void read_biol_units_from_cif(ValidationEntry& entry) {
    entry.ReadBiolGenFromCif();
}

// What sets the pipelines apart; every other step runs in all of them in
// the same order.
struct PipelineSteps {
    int input_kind;
    bool (*import)(ValidationEntry&, const RunOptions&);
    void (*header)(ValidationEntry&);            // null: none
    void (*biological_units)(ValidationEntry&);  // null: none
    void (*links)(ValidationEntry&);             // null: read with the header
    bool chain_records;
};

constexpr PipelineSteps kPdbSteps = {kInputPdb, import_pdb_text,   import_refinement_remarks,
                                     nullptr,   read_link_records, true};
constexpr PipelineSteps kZebSteps = {
    kInputZeb, import_zeb, nullptr, read_biol_units_from_records, read_link_records, true};
constexpr PipelineSteps kCifSteps = {
    kInputMmcif, import_mmcif, import_cif_header, read_biol_units_from_cif, nullptr, true};
constexpr PipelineSteps kListingSteps = {kInputPdb, import_pdb_text, import_refinement_remarks,
                                         nullptr,   nullptr,         false};

// The reader has logged why; the annotator running a list sees which file
// got no reports.
void report_unread(const std::string& name) {
    std::printf("%s: the file could not be read; no reports are written.\n", name.c_str());
    std::fflush(stdout);
}

const PipelineSteps& steps_of(int format) {
    switch (format) {
        case kFormatZeb:
            return kZebSteps;
        case kFormatCif:
            return kCifSteps;
        case kFormatBasePairs:
            return kListingSteps;
        default:
            return kPdbSteps;
    }
}

// A file read whole that held no atom (empty, a header alone, an mmCIF
// without atom_site) still gets its entry page and summary line, but the
// annotator must not take the quiet run for a checked one.
bool coordinates_read_or_said(const ValidationEntry& entry, const std::string& name) {
    if (!entry.models.empty()) return true;
    report_file_problem("%s: no coordinates read.\n", name.c_str());
    return false;
}

bool run_validation(int format, const std::string& name, const std::string& work_file,
                    const RunOptions& options, std::string& base_name, FILE* summary) {
    const int failures_before = output_failure_count();
    const long log_lost_before = error_log_lost_count();
    std::unique_ptr<ValidationEntry> entry = ReadEntry(format, name, work_file, options);
    if (!entry) return false;
    PrepareEntry(format, *entry);
    WriteOutputs(*entry, base_name, options);
    entry->LogReports();  // before the summary line, which says whether they were lost
    // The entry's messages that never reached validation.err are lost too.
    const bool lost = output_failure_count() > failures_before || error_log_lost_count() > log_lost_before;
    if (summary != nullptr) WriteSummaryLine(*entry, summary, lost);
    return coordinates_read_or_said(*entry, name);
}

}  // namespace

std::unique_ptr<ValidationEntry> ReadEntry(int format, const std::string& name,
                                           const std::string& work_file,
                                           const RunOptions& options) {
    const PipelineSteps& steps = steps_of(format);
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    entry->SetName(name.c_str());
    entry->SetInputFile(work_file.c_str());
    entry->SetFormat(steps.input_kind);
    if (!steps.import(*entry, options)) {
        report_unread(name);
        return nullptr;
    }
    if (steps.header != nullptr) steps.header(*entry);
    return entry;
}

void PrepareEntry(int format, ValidationEntry& entry) {
    const PipelineSteps& steps = steps_of(format);
    entry.AlignAllChains();
    entry.BuildMisresRecords();
    if (steps.biological_units != nullptr) steps.biological_units(entry);
    if (steps.links != nullptr) steps.links(entry);
    entry.CheckCoordinates();
    if (steps.chain_records) entry.WriteChainTokens();
    entry.ReindexChains(kReindexLabelsOnly);
}

bool RunPdbValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary) {
    return run_validation(kFormatPdb, name, work_file, options, base_name, summary);
}

bool RunZebValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name) {
    return run_validation(kFormatZeb, name, work_file, options, base_name, nullptr);
}

bool RunCifValidation(const std::string& name, const std::string& work_file,
                      const RunOptions& options, std::string& base_name, FILE* summary) {
    return run_validation(kFormatCif, name, work_file, options, base_name, summary);
}

bool RunBasePairListing(const std::string& name, const std::string& work_file) {
    std::unique_ptr<ValidationEntry> entry =
        ReadEntry(kFormatBasePairs, name, work_file, RunOptions());
    if (!entry) return false;
    PrepareEntry(kFormatBasePairs, *entry);
    entry->AnalyzeBasePairs();
    PrintBasePairParameters(*entry, stdout);
    return coordinates_read_or_said(*entry, name);
}

void PrintBasePairParameters(const ValidationEntry& entry, FILE* out) {
    for (const auto& pair : entry.pair_parameters) {
        std::fprintf(out, "%s %s %d --- %s %s %d: ", pair->label_chain1.c_str(),
                     pair->residue_name1.c_str(), pair->residue_number1, pair->label_chain2.c_str(),
                     pair->residue_name2.c_str(), pair->residue_number2);
        const auto& p = pair->parameters;
        std::fprintf(out, "%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", p[0], p[1], p[2], p[3], p[4],
                     p[5]);
    }
    // Bases 1 and 2 form the earlier pair, 3 and 4 the later one; each half
    // of the line is one strand. The numbers are kept in the order 1, 3, 2, 4.
    for (const auto& step : entry.step_parameters) {
        const auto& chains = step->label_chains;
        const auto& names = step->residue_names;
        const auto& numbers = step->numbers;
        std::fprintf(out, "%s %s %d (%s %s %d) --- %s %s %d (%s %s %d): ", chains[0].c_str(),
                     names[0].c_str(), numbers[0], chains[2].c_str(), names[2].c_str(), numbers[2],
                     chains[1].c_str(), names[1].c_str(), numbers[4], chains[3].c_str(),
                     names[3].c_str(), numbers[6]);
        const auto& p = step->parameters;
        std::fprintf(out, "%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", p[0], p[1], p[2], p[3], p[4],
                     p[5]);
    }
}
