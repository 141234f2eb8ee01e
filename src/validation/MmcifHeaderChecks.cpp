// Experiment, header, date and citation checks of mmCIF input.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/MmcifTables.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"
#include "validation/MmcifCheckSteps.h"

namespace mmcif_checks {

namespace {

// Treats empty text and the CIF markers ".", "?" and "@" alike as no value, so CheckKeywords and
// CheckTitle report a title of "?" as missing.
bool is_null_value(const std::string& v) { return v.empty() || v == "." || v == "?" || v == "@"; }

// True when every character is a decimal digit or one of the allowed characters. Digits never need
// listing, so holds_only(v, "") accepts digits only, and an empty string passes. Example: "1.54,
// 0.98" passes with " .,", but "1.54A" fails at the A.
bool holds_only(const std::string& v, const char* allowed) {
    for (char ch : v) {
        if (ch >= '0' && ch <= '9') continue;
        bool ok = false;
        for (const char* a = allowed; *a != '\0'; ++a) ok = ok || ch == *a;
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Counts runs of non-space characters after commas and semicolons are turned into spaces. So
// "0.979,0.980" and "0.979; 0.980" both give 2, and an empty string gives 0. Only the space
// character separates words, so a tab stays inside a word.
int count_words(const std::string& text) {
    std::string copy = text;
    for (char& ch : copy)
        if (ch == ',' || ch == ';') ch = ' ';
    int words = 0;
    bool in_word = false;
    for (char ch : copy) {
        if (ch == ' ') {
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            ++words;
        }
    }
    return words;
}

void CheckNmrExperiment(Context& c) {
    // Scans the software rows until one has classification "refinement" or "solution" together
    // with a set name, and the loop condition stops at that first match. A missing category or
    // name column skips the loop, so the warning is written.
    bool named = false;
    if (ISTable* software = c.Present("vorn_nmr_software"); software != nullptr && software->GetColumnIndex("name") >= 0) {
        for (int row = 0; row < live_rows(software) && !named; ++row) {
            std::string classification, name;
            stored_cell(software, "classification", row, classification);
            stored_cell(software, "name", row, name);
            named = (classification == "refinement" || classification == "solution") &&
                    cif_value_is_set(name.c_str()) != 0;
        }
    }
    if (!named) c.Write("WARNING: Please provide the name of the refinement program.\n\n");

    ISTable* ensemble = c.Present("vorn_nmr_ensemble");
    std::string total;
    if (stored_cell(ensemble, "conformers_submitted_total_number", 0, total) && cif_value_is_set(total.c_str())) {
        // strtol reads only the leading digits, so "20" and "20 models" both compare as 20 against
        // the deposited model count. The message quotes the stored text, not the parsed number.
        const long number = std::strtol(total.c_str(), nullptr, 10);
        if (number != c.entry.ModelCount()) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "         different from the number of deposited conformers %d\n",
                          c.entry.ModelCount());
            c.Write("WARNING: The number " + total + " in " +
                    "_vorn_nmr_ensemble.conformers_submitted_total_number is\n" + buffer);
        }
    }
}

void CheckWavelengths(Context& c) {
    ISTable* source = c.Present("diffrn_source");
    if (source == nullptr) return;
    // Both wavelength items of every row are checked. Each item holding anything besides digits,
    // spaces, dots and commas is reported and counted once; empty items are skipped.
    for (int row = 0; row < live_rows(source); ++row) {
        for (const char* item : {"vorn_wavelength", "vorn_wavelength_list"}) {
            const std::string value = cif_cell(source, item, row);
            if (value.empty() || holds_only(value, " .,")) continue;
            c.Write("WARNING: wrong value '" + value + "' for _diffrn_source." + item + ".\n");
            ++c.Count(kCountWavelength);
        }
    }
}

void CheckMadExperiment(Context& c) {
    ISTable* refine = c.Present("refine");
    // Nothing is checked unless row 0 of refine names MAD, compared without case. The two findings
    // below are independent, so one entry can be counted twice.
    if (refine == nullptr || !equal_no_case(cif_cell(refine, "zeb_method_to_determine_struct", 0), "MAD")) return;
    const std::string mad = "WARNING: _refine.zeb_method_to_determine_struct is MAD";
    ISTable* radiation = c.Present("diffrn_radiation");
    // Applies only when diffrn_radiation has exactly one live row.
    if (radiation != nullptr && live_rows(radiation) == 1 &&
        equal_no_case(cif_cell(radiation, "vorn_diffrn_protocol", 0), "single wavelength")) {
        ++c.Count(kCountMad);
        c.Write(mad + " but _diffrn_radiation.vorn_diffrn_protocol is \"single wavelength\"\n");
    }
    ISTable* source = c.Present("diffrn_source");
    if (source != nullptr && live_rows(source) == 1) {
        const std::string list = cif_cell(source, "vorn_wavelength_list", 0);
        // Zero words means no wavelength was given and one word means a single wavelength. A list
        // such as "0.979,0.980,0.950" gives 3 and passes.
        const int n = count_words(list);
        if (n == 0) {
            ++c.Count(kCountMad);
            c.Write(mad + " but there is no value in _diffrn_source.vorn_wavelength_list\n");
        } else if (n == 1) {
            ++c.Count(kCountMad);
            c.Write(mad + " but there is only " + list + " in _diffrn_source.vorn_wavelength_list\n" +
                    "         Please provide all wavelengths used for the MAD technique.\n");
        }
    }
}

void CheckKeywords(Context& c) {
    std::string text;
    // Returns quietly only when row 0 of struct_keywords.text was read and holds a real value;
    // otherwise, a null marker included, the keywords are reported missing.
    if (stored_cell(c.Present("struct_keywords"), "text", 0, text) && !is_null_value(text)) return;
    ++c.Count(kCountKeywords);
    c.Write(c.entry.name + ": Missing KEYWDS records\n\n");
}

void CheckTitle(Context& c) {
    std::string title;
    if (stored_cell(c.Present("struct"), "title", 0, title) && !is_null_value(title)) return;
    ++c.Count(kCountTitle);
    c.Write(c.entry.name + ": Missing TITLE record\n\n");
}

void CheckProcessingRecord(Context& c) {
    ISTable* proc = c.Present("zeb_database_proc");
    const std::string& name = c.entry.name;
    if (proc == nullptr) {
        ++c.Count(kCountProcessingRecord);
        c.Write(name + ": No zeb_database_proc category\n\n");
        return;
    }
    // Without a cycle_id column no cycle can be matched, so the function reports that and stops
    // before the date checks.
    if (proc->GetColumnIndex("cycle_id") < 0) {
        ++c.Count(kCountProcessingRecord);
        c.Write(name + ": Missing cycle_id in zeb_database_proc category\n\n");
        return;
    }
    int first = -1;
    // Takes the first row whose cycle_id is exactly the text "1"; the match is textual, so "01"
    // does not count.
    for (int row = 0; row < live_rows(proc) && first < 0; ++row)
        if (cif_cell(proc, "cycle_id", row) == "1") first = row;
    if (first < 0) {
        ++c.Count(kCountProcessingRecord);
        c.Write(name + ": Missing cycle_id '1' in zeb_database_proc category\n\n");
    } else if (cif_cell(proc, "date_end_cycle", first).empty()) {
        ++c.Count(kCountProcessingRecord);
        c.Write(name + ": Missing date in zeb_database_proc.date_end_cycle for cycle_id '1'\n\n");
    }
    // Dates are compared as plain strings against today_date(), so text order matches calendar
    // order only when both sides share one fixed-width, year-first layout. Every row is checked,
    // and one row can produce up to three findings.
    const std::string today = today_date();
    for (int row = 0; row < live_rows(proc); ++row) {
        const std::string begin = cif_cell(proc, "date_begin_cycle", row);
        const std::string end = cif_cell(proc, "date_end_cycle", row);
        if (begin > end) {
            ++c.Count(kCountWrongDate);
            c.Write(name + ": _zeb_database_proc.date_end_cycle '" + end +
                    "' is before _zeb_database_proc.date_begin_cycle '" + begin + "'.\n");
        }
        if (begin > today) {
            ++c.Count(kCountWrongDate);
            c.Write(name + ": _zeb_database_proc.date_begin_cycle '" + begin + "' is after today '" + today + "'\n");
        }
        if (end > today) {
            ++c.Count(kCountWrongDate);
            c.Write(name + ": _zeb_database_proc.date_end_cycle '" + end + "' is after today '" + today + "'\n");
        }
    }
}

void CheckPdbIds(Context& c) {
    // Cleared first, so an entry without database_2 leaves pdb_id empty instead of keeping an
    // earlier value. check_reference_rows later compares against this same id.
    c.pdb_id.clear();
    if (ISTable* database_2 = c.Present("database_2")) c.pdb_id = get_pdb_id(database_2);
    ISTable* database = c.Present("database");
    if (database != nullptr && database->GetColumnIndex("zeb_code_PDB") >= 0) {
        const std::string code = cif_cell(database, "zeb_code_PDB", 0);
        if (!equal_no_case(code, c.pdb_id)) {
            c.Write("WARNING: PDB ID '" + code + "' in database category is different '" + c.pdb_id +
                    "' from database_2 category\n\n");
            ++c.Count(kCountPdbId);
        }
    }
    ISTable* revisions = c.Present("database_PDB_rev");
    if (revisions == nullptr) return;
    // release_date stays in the context for CheckCollectionDate, which does nothing while it is
    // empty, so this function must run first for that check to take effect.
    c.release_date = cif_cell(revisions, "date_original", 0);
    if (revisions->GetColumnIndex("num") < 0 || revisions->GetColumnIndex("replaces") < 0) return;
    for (int row = 0; row < live_rows(revisions); ++row) {
        std::string num;
        stored_cell(revisions, "num", row, num);
        const std::string replaces = cif_cell(revisions, "replaces", row);
        // Skips rows whose num is not above zero; strtol yields 0 for text not starting with a
        // number, so such rows are skipped too. A replaces value equal to the database_2 id,
        // ignoring case, is accepted.
        if (std::strtol(num.c_str(), nullptr, 10) <= 0 || equal_no_case(replaces, c.pdb_id)) continue;
        c.Write("WARNING: PDB ID '" + replaces + "' in database_PDB_rev category is different '" + c.pdb_id +
                "' from database_2 category\n\n");
        ++c.Count(kCountPdbId);
    }
}

void CheckCollectionDate(Context& c) {
    if (c.release_date.empty()) return;
    ISTable* detector = c.Present("diffrn_detector");
    if (detector == nullptr) return;
    const std::string collected = cif_cell(detector, "zeb_collection_date", 0);
    // The comparison is textual, as with the cycle dates. A collection date sorting after the
    // release date is reported once; an empty date is ignored.
    if (collected.empty() || !(collected > c.release_date)) return;
    c.Write("WARNING: _database_PDB_rev.date_original '" + c.release_date +
            "' is before _diffrn_detector.zeb_collection_date '" + collected + "'.\n");
    ++c.Count(kCountWrongDate);
}

void CheckScaleMatrix(Context& c) {
    ISTable* sites = c.Present("atom_sites");
    // An entry whose crystal is marked placeholder is not checked, but an entry with no crystal at
    // all still is.
    if (sites == nullptr || (c.entry.crystal && c.entry.crystal->placeholder)) return;
    // Diagonal first, then the off-diagonal elements.
    static const char* const kElements[9] = {
        "fract_transf_matrix[1][1]", "fract_transf_matrix[2][2]", "fract_transf_matrix[3][3]",
        "fract_transf_matrix[1][2]", "fract_transf_matrix[1][3]", "fract_transf_matrix[2][1]",
        "fract_transf_matrix[2][3]", "fract_transf_matrix[3][1]", "fract_transf_matrix[3][2]"};
    double values[9] = {};
    int given = 0;
    for (int i = 0; i < 9; ++i) {
        const std::string text = cif_cell(sites, kElements[i], 0);
        if (text.empty()) continue;
        values[i] = std::strtod(text.c_str(), nullptr);
        ++given;
    }
    // An entry with no matrix at all is accepted. One to eight elements are reported as
    // incomplete, and the value tests are skipped.
    if (given == 0) return;
    if (given < 9) {
        c.Write("ERROR: An incomplete matrix is present in atom_sites category\n\n");
        return;
    }
    bool identity = true, zero = true;
    for (int i = 0; i < 9; ++i) {
        // kElements lists the diagonal first, so indexes 0 to 2 expect 1.0 and the rest expect
        // 0.0. An element must lie within 0.00001 of that to keep identity, and within 0.00001 of
        // zero to keep zero. Example: 0.0123 on the diagonal clears both flags.
        const double expected = i < 3 ? 1.0 : 0.0;
        if (std::fabs(values[i] - expected) > 0.00001) identity = false;
        if (std::fabs(values[i]) > 0.00001) zero = false;
    }
    if (identity) c.Write("ERROR: An identity matrix is present in atom_sites category\n\n");
    if (zero) c.Write("ERROR: All values are zero in atom_sites category\n\n");
}

void CheckCitations(Context& c) {
    ISTable* citation = c.Present("citation");
    if (citation == nullptr) return;
    // Unlike is_null_value, this treats "@" as a given value.
    auto given = [](const std::string& v) { return !v.empty() && v != "." && v != "?"; };
    for (int row = 0; row < live_rows(citation); ++row) {
        std::string id, journal, pubmed;
        stored_cell(citation, "id", row, id);
        stored_cell(citation, "journal_abbrev", row, journal);
        stored_cell(citation, "vorn_database_id_PubMed", row, pubmed);
        // Only the citation with id "primary" needs a PubMed id, and only when its journal is
        // given and is neither "To be Published" nor "Unpublished", all compared without case.
        if (equal_no_case(id, "primary") && given(journal) && !equal_no_case(journal, "To be Published") &&
            !equal_no_case(journal, "Unpublished") && !given(pubmed)) {
            c.Write("WARNING: No PubMed ID for primary citation\n\n");
            ++c.Count(kCountPubMedId);
        }
        // For any given journal other than "To be Published", each empty ISSN, first-page and
        // last-page item gives its own warning and count. "Unpublished" journals are still checked
        // here.
        if (given(journal) && !equal_no_case(journal, "To be Published")) {
            static const struct {
                const char* item;
                const char* message;
            } kItems[] = {{"journal_id_ISSN", "WARNING: No ISSN for Journal '"},
                          {"page_first", "WARNING: Missing first page number for Journal '"},
                          {"page_last", "WARNING: Missing last page number for Journal '"}};
            for (const auto& item : kItems) {
                if (!cif_cell(citation, item.item, row).empty()) continue;
                c.Write(item.message + journal + "'\n\n");
                ++c.Count(kCountCitation);
            }
        }
        const std::string volume = cif_cell(citation, "journal_volume", row);
        // holds_only with no extra characters accepts digits only, so "12" passes while "12A" or
        // "12-13" is reported.
        if (!volume.empty() && !holds_only(volume, "")) {
            c.Write("WARNING: Wrong Volume " + volume + " for Journal\n\n");
            ++c.Count(kCountCitation);
        }
    }
}

void CheckHoldDates(Context& c) {
    ISTable* status = c.Present("zeb_database_status");
    if (status == nullptr) return;
    auto empty_date = [](const std::string& v) { return v.empty() || v == "?" || v == "."; };
    std::string code, date;
    stored_cell(status, "author_release_status_code", 0, code);
    stored_cell(status, "date_hold_coordinates", 0, date);
    // Only the exact spellings "HOLD" and "hold" require a coordinate hold date, which counts as
    // empty when blank, "?" or ".". Neither hold finding increments a counter.
    if ((code == "HOLD" || code == "hold") && empty_date(date))
        c.Write("WARNING: No _zeb_database_status.date_hold_coordinates value for "
                "_zeb_database_status.author_release_status_code=" + code + "\n\n");
    stored_cell(status, "dep_release_code_struct_fact", 0, code);
    stored_cell(status, "date_hold_struct_fact", 0, date);
    // The structure-factor codes are matched by exact text, so only these two codes need a date.
    if ((code == "HOLD FOR 6 MONTHS" || code == "HOLD FOR 1 YEAR") && empty_date(date))
        c.Write("WARNING: No _zeb_database_status.date_hold_struct_fact value for "
                "_zeb_database_status.dep_release_code_struct_fact=" + code + "\n\n");
}

}  // namespace mmcif_checks
