/*
 * Writes the four geometry sections of the letter. The bond and angle reports first take the root
 * mean square of value minus standard over the whole list. They then list every record lying more
 * than 6 RMSD away from its standard, adding one to the caller's counter per row.
 * `WriteGeometrySection` picks the writer by section name, and the EZ section only appears for
 * method code 4. A `LetterSource` without an entry writes the empty versions, and
 * `EntryLetterSource` forwards to the entry-backed dispatcher.
 */
#include "validation/GeometrySections.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "analysis/Stereochemistry.h"
#include "validation/EntryLetter.h"

namespace {

constexpr double kRmsdRange = 6.0;
constexpr int kNmrMethod = 4;

// An empty list gives 0. Example: deviations 0.1, -0.1 and 0.2 sum to 0.06 when squared; divided
// by 3 that is 0.02, and the square root is about 0.141.
double rms_deviation(const ValidationEntry::List<GeometryDeviation>& list) {
    if (list.empty()) return 0.0;
    double sum = 0.0;
    for (const auto& record : list) {
        const double d = record->value - record->standard;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(list.size()));
}

// Strict bounds, so a record exactly at 6 RMSD is not listed. Example: with standard 1.53 and RMSD
// 0.02 the range is 1.41 to 1.65, so a value of 1.66 is listed. With an RMSD of 0, any nonzero
// deviation is outside.
bool outside(const GeometryDeviation& record, double rmsd) {
    return record.value < record.standard - kRmsdRange * rmsd || record.value > record.standard + kRmsdRange * rmsd;
}

// The atom names of a bond or angle label ("N-CA"): at least `count` words.
std::vector<std::string> atom_names(const std::string& label, size_t count) {
    // Dashes become spaces, so "N-CA" splits into "N" and "CA". Padding with empty strings up to
    // `count` keeps `names[0]` to `names[count-1]` valid for short labels; extra words are kept
    // but never printed.
    std::string text = label;
    for (char& c : text) {
        if (c == '-') c = ' ';
    }
    std::istringstream words(text);
    std::vector<std::string> names;
    for (std::string word; words >> word;) names.push_back(word);
    if (names.size() < count) names.resize(count);
    return names;
}

// An empty chain ID prints as one blank so the following columns stay aligned.
const char* chain_text(const std::string& chain) { return chain.empty() ? " " : chain.c_str(); }

void write_deviation_heading(FILE* letter, bool models) {
    std::fputs(models ? " Deviation  Residue  Chain  Sequence  Model  " : " Deviation  Residue  Chain  Sequence  ",
               letter);
}

}  // namespace

bool is_geometry_section(const std::string& name) {
    return name == ".cov-bond-rpt" || name == ".cov-angle-rpt" || name == "CHIRALITY" || name == "EZ";
}

void PrintBondReport(const ValidationEntry::List<GeometryDeviation>& bonds, int model_count, int& counter,
                     FILE* letter) {
    const double rmsd = rms_deviation(bonds);
    const bool models = model_count > 1;
    std::fputs("\nThe RMS deviation for covalent bonds relative to the standard \n", letter);
    std::fprintf(letter, "dictionary is %7.3f Angstroms\n", rmsd);
    bool listed = false;
    for (const auto& record : bonds) {
        if (!outside(*record, rmsd)) continue;
        // The table heading is written only when the first outlier is met, so a list with no
        // outliers gets the closing sentence instead of an empty table.
        if (!listed) {
            std::fputs("\n\nThe following table contains a list ", letter);
            std::fputs("of the covalent bonds\n", letter);
            std::fputs("greater than 6.0*RMSD.\n\n\n", letter);
            write_deviation_heading(letter, models);
            std::fputs("AT1  -  AT2    Bond    Dictionary\n", letter);
            std::fputs("             Name     ID     Number   ", letter);
            std::fputs("              Distance    Value\n", letter);
            std::fputs("--------------------------------------", letter);
            std::fputs("----------------------------------\n", letter);
            listed = true;
        }
        const double deviation = record->value - record->standard;
        // The model column is printed only when the entry has more than one model, matching the
        // heading from `write_deviation_heading`.
        if (models)
            std::fprintf(letter, " %7.3f    %4s        %s   %4d      %3d   ", deviation, record->residue_name.c_str(),
                         chain_text(record->chain_id), record->residue_number, record->model_number);
        else
            std::fprintf(letter, " %7.3f    %4s        %s   %4d      ", deviation, record->residue_name.c_str(),
                         chain_text(record->chain_id), record->residue_number);
        const auto names = atom_names(record->short_label, 2);
        std::fprintf(letter, "%-4s -  %-4s %7.3f   %7.3f\n", names[0].c_str(), names[1].c_str(), record->value,
                     record->standard);
        // The counter is added to, never reset, so it keeps totals from earlier calls.
        ++counter;
    }
    if (!listed) {
        std::fputs("\nAll covalent bonds lie within a 6.0*RMSD range about the \n", letter);
        std::fputs("standard dictionary values.\n", letter);
    }
}

void PrintAngleReport(const ValidationEntry::List<GeometryDeviation>& angles, int model_count, int& counter,
                      FILE* letter) {
    const double rmsd = rms_deviation(angles);
    const bool models = model_count > 1;
    std::fputs("\nThe RMS deviation for covalent angles relative to the standard \n", letter);
    std::fprintf(letter, "dictionary is %6.1f degrees.\n", rmsd);
    bool listed = false;
    for (const auto& record : angles) {
        if (!outside(*record, rmsd)) continue;
        if (!listed) {
            std::fputs("\nThe following table contains a list ", letter);
            std::fputs("of the covalent bond angles\n", letter);
            std::fputs("greater than 6.0*RMSD.\n\n\n", letter);
            write_deviation_heading(letter, models);
            std::fputs("AT1  -  AT2  -  AT3    Bond    Dictionary\n", letter);
            std::fputs("             Name     ID     Number   ", letter);
            // The heading's padding depends on whether the extra model column is present.
            std::fputs(models ? "                              Angle      Value\n"
                              : "                       Angle      Value\n",
                       letter);
            std::fputs("---------------------------------------", letter);
            std::fputs("-----------------------------------------\n", letter);
            listed = true;
        }
        const double deviation = record->value - record->standard;
        if (models)
            std::fprintf(letter, " %7.1f   %4s       %s     %4d       %3d   ", deviation, record->residue_name.c_str(),
                         chain_text(record->chain_id), record->residue_number, record->model_number);
        else
            std::fprintf(letter, " %7.1f   %4s       %s     %4d      ", deviation, record->residue_name.c_str(),
                         chain_text(record->chain_id), record->residue_number);
        const auto names = atom_names(record->short_label, 3);
        std::fprintf(letter, "%-4s -  %-4s -  %-4s %7.1f   %7.1f\n", names[0].c_str(), names[1].c_str(),
                     names[2].c_str(), record->value, record->standard);
        ++counter;
    }
    if (!listed) {
        std::fputs("\n\nAll covalent bond angles lie within a 6.0*RMSD range about the \n", letter);
        std::fputs("standard dictionary values.\n", letter);
    }
}

void WriteGeometrySection(ValidationEntry& entry, LetterTemplate& tmpl, FILE* letter, const std::string& name) {
    const int model_count = static_cast<int>(entry.models.size());
    // Copies template text up to the next placeholder. It is handed to the chirality and atom-name
    // writers as their section heading.
    auto heading = [&tmpl, letter] { copy_to_placeholder(tmpl, letter); };
    if (name == ".cov-bond-rpt") {
        // The reports add directly into the entry's error counters for bad bond distances and bad
        // bond angles.
        PrintBondReport(entry.bond_deviations, model_count, entry.error_counters[kCountBadBondDistance], letter);
    } else if (name == ".cov-angle-rpt") {
        PrintAngleReport(entry.angle_deviations, model_count, entry.error_counters[kCountBadBondAngle], letter);
    } else if (name == "CHIRALITY") {
        PrintChiralityErrors(entry, heading, letter);
    } else if (name == "EZ") {
        // For any other method, the template is read past the next line that names "EZ", so that
        // section's text is dropped from the letter.
        if (entry.method == kNmrMethod)
            PrintAtomNameChanges(entry, heading, letter);
        else
            skip_to_placeholder(tmpl, name);
    }
}

// A source without an entry has nothing to report.
void LetterSource::WriteGeometrySection(LetterTemplate& tmpl, FILE* letter, const std::string& name) {
    // An empty list makes the RMSD 0 and lists nothing, so each report prints only the zero RMSD
    // and the all-within sentence. The local counter is thrown away.
    const ValidationEntry::List<GeometryDeviation> none;
    int counter = 0;
    if (name == ".cov-bond-rpt") {
        PrintBondReport(none, 1, counter, letter);
    } else if (name == ".cov-angle-rpt") {
        PrintAngleReport(none, 1, counter, letter);
    } else if (name == "CHIRALITY") {
        // With no entry results, only the section's template text up to its next placeholder is
        // written.
        copy_to_placeholder(tmpl, letter);
    } else if (name == "EZ") {
        if (MethodCode() == kNmrMethod)
            copy_to_placeholder(tmpl, letter);
        else
            skip_to_placeholder(tmpl, name);
    }
}

// The global qualifier is needed because the member function of the same name hides the free
// function.
void EntryLetterSource::WriteGeometrySection(LetterTemplate& tmpl, FILE* letter, const std::string& name) {
    ::WriteGeometrySection(entry_, tmpl, letter, name);
}
