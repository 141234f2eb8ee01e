/*
 * Defines the cell and text helpers the mmCIF check steps share, the dictionary-compliance step,
 * and CheckMmcifContents. CheckMmcifContents builds one Context for the call and runs the steps in
 * a fixed order. Every step writes through the same letter and counters. pdb_id and release_date
 * start empty, so steps reading them rely on running after the header checks.
 */
#include "validation/MmcifChecks.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#include "cif/DICFileObj.h"
#include "refdata/DataRoot.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"
#include "validation/DictionaryCompliance.h"
#include "validation/MmcifCheckSteps.h"

namespace mmcif_checks {

namespace {
// Experiment-method codes as compared with entry.method.
constexpr int kMethodXray = 2;
constexpr int kMethodNmr = 4;
constexpr int kMethodTheoretical = 8;
}  // namespace

// Looks the category up in the block named by `block`, which CheckMmcifContents sets to the entry
// id.
ISTable* Context::Table(const char* name) const {
    return file.GetTable(block.c_str(), name);
}

ISTable* Context::Present(const char* name) const {
    ISTable* t = Table(name);
    return table_has_no_data(t) ? nullptr : t;
}

// Gives true with empty text when the stored cell is empty. Gives false for a missing table, a
// missing column or a failed GetCell.
bool stored_cell(const ISTable* table, const char* column, int row, std::string& out) {
    out.clear();
    if (table == nullptr) return false;
    const int col = table->GetColumnIndex(column);
    if (col < 0) return false;
    CifString cell;
    if (table->GetCell(cell, col, row) != 0) return false;
    out.assign(cell.Text(), cell.Length());
    return true;
}

std::string cif_cell(const ISTable* table, const char* column, int row) {
    // Missing table or column is caught here, before get_cif_cell is asked.
    if (table == nullptr || table->GetColumnIndex(column) < 0) return {};
    CifString out;
    get_cif_cell(out, table, column, row);
    return std::string(out.Text(), out.Length());
}

int live_rows(const ISTable* table) {
    // Row count less the deleted rows; a null table counts 0.
    return table == nullptr ? 0 : table->NumRows() - table->DeletedCount();
}

bool equal_no_case(const std::string& a, const std::string& b) {
    // Sizes are compared first, so strncasecmp covers both strings whole: "Abc" and "aBC" match,
    // "Ab" and "Abc" do not.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// fill("%s of %s", "A", "B") gives "A of B". A third "%s" takes `second` again, "%%" gives "%",
// and a lone "%" is copied.
std::string fill(const char* format, const std::string& first, const std::string& second) {
    std::string out;
    int used = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += used == 0 ? first : second;
            ++used;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool parse_number(const std::string& text, double& value) {
    const char* s = text.c_str();
    char* end = nullptr;
    // strtod skips leading blanks; failing to convert anything leaves end at s.
    value = std::strtod(s, &end);
    if (end == s) return false;
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == '\0';
}

void CheckCompliance(Context& c) {
    // Theoretical-model entries are checked against the NMR dictionary too.
    const bool nmr = c.entry.method == kMethodNmr || c.entry.method == kMethodTheoretical;
    const std::string path = binary_data_path(nmr ? "mmcif_nmr.odb" : "mmcif_xray.odb");
    struct stat st {};
    // When the dictionary file is missing, the step does nothing and the counter keeps its value.
    if (::stat(path.c_str(), &st) != 0) return;
    auto dictionary = std::make_unique<DICFileObj>(path.c_str(), 1, 80, "?", nullptr);
    dictionary->Init();
    // The wrong-date counter is passed by reference, so the compliance check can add to it as
    // well.
    c.Count(kCountDictionaryCompliance) = CheckDictionaryCompliance(
        c.file, *dictionary, c.letter, nmr ? 1 : 0, c.Count(kCountWrongDate));
}

}  // namespace mmcif_checks

void CheckMmcifContents(ValidationEntry& entry, FILE* letter, int is_public) {
    using namespace mmcif_checks;
    if (letter == nullptr || !entry.cif_file) return;
    // The block name is the entry id; pdb_id and release_date start empty for the header checks to
    // fill.
    Context c{entry, letter, is_public, *entry.cif_file, entry.entry_id, {}, {}};

    WriteSequenceConflicts(c);
    CheckOrderRules(c);
    if (entry.method == kMethodXray) CheckRequiredXrayItems(c);
    if (entry.method == kMethodNmr) CheckNmrExperiment(c);
    CheckRatioRules(c);
    CheckSigmaCutoffRule(c);
    // A public entry stops after the first group.
    if (is_public) return;

    WriteBiologicalUnits(c);
    CheckMultipleSources(c);
    CheckEqualValues(c);
    CheckPositiveValues(c);
    CheckValueLimits(c);
    CheckRepeatedValues(c);

    CheckWavelengths(c);
    CheckMadExperiment(c);
    CheckKeywords(c);
    CheckTitle(c);
    CheckProcessingRecord(c);
    CheckPdbIds(c);
    CheckCollectionDate(c);
    CheckScaleMatrix(c);

    CheckEntitySources(c);
    CheckNewChainIds(c);
    CheckStructRefNames(c);
    CheckStructRefSeq(c);
    CheckStructRefSeqDif(c);
    CheckRelatedEntries(c);
    CheckMissingResidueChains(c);

    CheckCitations(c);
    CheckHoldDates(c);

    // Runs last, after all the other findings are written.
    CheckCompliance(c);
}
