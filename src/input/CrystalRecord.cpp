/*
 * Fills a structure's CrystalInfo once, from up to three sources in turn: the `symmetry`, `cell`
 * and `atom_sites` tables of the first CIF data block, then the first CRYST1 record, which
 * overwrites the cell, Z and space group, then a placeholder cell when the result is missing, the
 * dummy cell or impossible. The operators and the fractional and orthogonal matrices are computed
 * only after that choice, so they use the final cell. A local ScaleMatrix is filled from
 * `atom_sites` or else from the SCALE records. It reaches SetScale only when all twelve values
 * were read and the cell is not a placeholder.
 */
#include "input/CrystalRecord.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "model/CrystalInfo.h"
#include "model/RecordStore.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "refdata/SpaceGroupNames.h"
#include "table/ISTable.h"

namespace {

// Edge in Å of both placeholder cases; the report text in apply_placeholder_cell repeats the
// number 1000, so a change here needs that text changed too.
constexpr double kPlaceholderEdge = 1000.0;

// CRYST1 fields.
constexpr int kCryst1CellFirst = 1;  // a, b, c, alpha, beta, gamma in 1 to 6
constexpr int kCryst1SpaceGroup = 7;
constexpr int kCryst1Z = 8;
// Only the first character of this field is kept, in crystal.field9.
constexpr int kCryst1Flag = 9;
constexpr int kCryst1FullSpaceGroup = 10;

// Same order as the `values` pointer arrays in read_cif_tables and read_cryst1, which index this
// array with the same i.
const char* const kCellItems[6] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};

// The CIF null markers "." and "?" and the empty string all count as absent; `text` must not be
// null.
bool is_absent(const char* text) {
    return text[0] == '\0' || std::strcmp(text, ".") == 0 || std::strcmp(text, "?") == 0;
}

// A decimal number; text without one (or a value that is not finite) reads 0.
double read_real(const char* text) {
    if (text == nullptr) return 0.0;
    const double value = std::strtod(text, nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// The long result is clamped to the int32 range, so "5000000000" gives INT32_MAX where long is 64
// bits; text without a number gives 0.
int read_int(const char* text) {
    if (text == nullptr) return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

// Row 0 of one item of a CIF table; empty when the table lacks the item or
// the row.
std::string cif_item(const ISTable& table, const char* item) {
    // A negative index means the item is not a column; a nonzero GetCell status means there is no
    // row 0.
    const int column = table.GetColumnIndex(item);
    if (column < 0) return {};
    CifString cell;
    if (table.GetCell(cell, column, 0) != 0) return {};
    return cell.Text();
}

// Writes row 0 only and does nothing when the table lacks the item.
void set_cif_item(ISTable& table, const char* item, const std::string& value) {
    const int column = table.GetColumnIndex(item);
    if (column >= 0) table.UpdateCell(CifString(value.c_str()), column, 0);
}

std::string canonical(const std::string& name) {
    std::string out;
    canonical_space_group(name.c_str(), out);
    return out;
}

// Short monoclinic names in the setting the space-group table lists.
const char* expanded_monoclinic(const std::string& name) {
    static const char* const kShort[][2] = {
        {"C 2", "C 1 2 1"}, {"I 2", "I 1 2 1"}, {"P 2", "P 1 2 1"}, {"P 21", "P 1 21 1"}};
    for (const auto& pair : kShort) {
        if (name == pair[0]) return pair[1];
    }
    return nullptr;
}

// S is row-major (S[3 * i + j] is row i, column j) and U the translation; available is set only
// when every one of the twelve values was read.
struct ScaleMatrix {
    double S[9] = {};
    double U[3] = {};
    bool available = false;
};

// The `symmetry`, `cell` and `atom_sites` tables of the first data block.
void read_cif_tables(TblFileObj& file, CrystalInfo& crystal, ScaleMatrix& scale) {
    // GetBlockName returns a new[] array that the unique_ptr frees; without a first block no table
    // is read.
    std::unique_ptr<char[]> block(file.GetBlockName(0));
    if (!block) return;

    if (ISTable* symmetry = file.IsTablePresent(block.get(), "symmetry") ? file.GetTable(block.get(), "symmetry")
                                                                         : nullptr) {
        bool changed = false;
        std::string name;
        // The H-M name is written back only when canonical_space_group changed it.
        const std::string hm = cif_item(*symmetry, "space_group_name_H-M");
        if (!is_absent(hm.c_str())) {
            name = canonical(hm);
            if (name != hm) {
                set_cif_item(*symmetry, "space_group_name_H-M", name);
                changed = true;
            }
        }
        // The ZEB full name, when present, replaces the H-M name and is blanked in the table, so
        // the table is always rewritten in that case.
        const std::string full = cif_item(*symmetry, "zeb_full_space_group_name_H-M");
        if (!is_absent(full.c_str())) {
            name = canonical(full);
            set_cif_item(*symmetry, "space_group_name_H-M", name);
            set_cif_item(*symmetry, "zeb_full_space_group_name_H-M", "");
            changed = true;
        }
        // Applied to whichever name won above, e.g. "P 21" becomes "P 1 21 1"; an empty name
        // matches nothing.
        if (const char* longer = expanded_monoclinic(name)) {
            name = longer;
            set_cif_item(*symmetry, "space_group_name_H-M", name);
            changed = true;
        }
        crystal.space_group = name;
        // The modified table is stored back only when some item was rewritten.
        if (changed) file.WriteTable(symmetry, block.get(), "symmetry");
    }

    if (const ISTable* cell = file.IsTablePresent(block.get(), "cell") ? file.GetTable(block.get(), "cell") : nullptr) {
        double* values[6] = {&crystal.a, &crystal.b, &crystal.c, &crystal.alpha, &crystal.beta, &crystal.gamma};
        // Absent items leave the matching field as it was.
        for (int i = 0; i < 6; ++i) {
            const std::string text = cif_item(*cell, kCellItems[i]);
            if (!is_absent(text.c_str())) *values[i] = read_real(text.c_str());
        }
        const std::string z = cif_item(*cell, "Z_PDB");
        if (!is_absent(z.c_str())) crystal.z = read_int(z.c_str());
    }

    if (const ISTable* sites =
            file.IsTablePresent(block.get(), "atom_sites") ? file.GetTable(block.get(), "atom_sites") : nullptr) {
        bool complete = true;
        char item[48];
        // Both loops stop at the first absent matrix item. The vector item of that row is still
        // read, but `complete` stays false, so the partial matrix is never marked available.
        for (int i = 0; i < 3 && complete; ++i) {
            for (int j = 0; j < 3 && complete; ++j) {
                std::snprintf(item, sizeof item, "fract_transf_matrix[%d][%d]", i + 1, j + 1);
                const std::string text = cif_item(*sites, item);
                complete = !is_absent(text.c_str());
                scale.S[3 * i + j] = read_real(text.c_str());
            }
            std::snprintf(item, sizeof item, "fract_transf_vector[%d]", i + 1);
            const std::string text = cif_item(*sites, item);
            complete = complete && !is_absent(text.c_str());
            scale.U[i] = read_real(text.c_str());
        }
        scale.available = complete;
    }
}

// `kind` is a 1-based token kind while Records takes a 0-based index; a kind of 0 or less gives
// null.
RecordList* records_of_kind(Structure& structure, int kind) {
    return kind > 0 ? structure.Records(kind - 1) : nullptr;
}

// Absent fields read as "" so callers can index [0] and parse without null checks.
const char* field_text(const TextRecord* record, int field) {
    const char* text = record_get_field(record, field);
    return text != nullptr ? text : "";
}

// The first CRYST1 record replaces whatever the CIF tables gave.
void read_cryst1(Structure& structure, CrystalInfo& crystal) {
    RecordList* list = records_of_kind(structure, kind_CRYST1);
    TextRecord* record = list != nullptr ? list->First() : nullptr;
    if (record == nullptr) return;
    double* values[6] = {&crystal.a, &crystal.b, &crystal.c, &crystal.alpha, &crystal.beta, &crystal.gamma};
    for (int i = 0; i < 6; ++i) *values[i] = read_real(field_text(record, kCryst1CellFirst + i));
    crystal.space_group = canonical(field_text(record, kCryst1SpaceGroup));
    crystal.z = read_int(field_text(record, kCryst1Z));
    crystal.field9 = field_text(record, kCryst1Flag)[0];
    crystal.full_space_group = field_text(record, kCryst1FullSpaceGroup);
    if (!crystal.full_space_group.empty()) {
        crystal.space_group = crystal.full_space_group;
        crystal.full_space_group.clear();
        record_set_field(record, "", kCryst1FullSpaceGroup);
    }
}

// Rows of the first three SCALE records.
void read_scale_records(Structure& structure, ScaleMatrix& scale) {
    RecordList* list = records_of_kind(structure, kind_SCALE);
    if (list == nullptr) return;
    int rows = 0;
    for (const TextRecord* record = list->First(); record != nullptr && rows < 3; record = record->next, ++rows) {
        for (int j = 0; j < 3; ++j) scale.S[3 * rows + j] = read_real(field_text(record, 1 + j));
        scale.U[rows] = read_real(field_text(record, 4));
    }
    scale.available = rows == 3;
}

// placeholder = 1 makes ReadCrystalInfo skip the file's scale matrix.
void use_placeholder_cell(CrystalInfo& crystal) {
    crystal.a = crystal.b = crystal.c = kPlaceholderEdge;
    crystal.alpha = crystal.beta = crystal.gamma = 90.0;
    crystal.space_group = "P 1";
    crystal.placeholder = 1;
}

// Entries without a crystal cell (NMR, models) carry no cell or the dummy
// cell of 1 A edges in P 1; both get a cell large enough that no symmetry
// mate comes near. A cell that cannot be a crystal's (a negative edge, a
// flat angle) gets it too, with a line in the reading report.
void apply_placeholder_cell(Structure& structure, CrystalInfo& crystal) {
    // Any single edge of 1.0 counts, not only all three. For 1 1 1 90 90 90 P 1, only the edges
    // change, to 1000 1000 1000, and no report line is written.
    const bool unit_edge = crystal.a == 1.0 || crystal.b == 1.0 || crystal.c == 1.0;
    const bool right_angles = crystal.alpha == 90.0 && crystal.beta == 90.0 && crystal.gamma == 90.0;
    if (unit_edge && right_angles && crystal.space_group == "P 1") {
        crystal.a = crystal.b = crystal.c = kPlaceholderEdge;
        crystal.placeholder = 1;
        return;
    }
    // Any zero parameter or an empty space group gives the full placeholder silently; only a cell
    // that is present but rejected by HasProperCell is reported.
    const bool missing = crystal.a == 0.0 || crystal.b == 0.0 || crystal.c == 0.0 || crystal.alpha == 0.0 ||
                         crystal.beta == 0.0 || crystal.gamma == 0.0 || crystal.space_group.empty();
    if (missing) {
        use_placeholder_cell(crystal);
    } else if (!crystal.HasProperCell()) {
        char line[320];
        std::snprintf(line, sizeof line,
                      "\n%s: the cell %.3f %.3f %.3f %.2f %.2f %.2f is not a possible crystal "
                      "cell; a cell of 1000 A "
                      "edges in P 1 is used instead.\n",
                      structure.name.c_str(), crystal.a, crystal.b, crystal.c, crystal.alpha,
                      crystal.beta, crystal.gamma);
        structure.reading_report += line;
        use_placeholder_cell(crystal);
    }
}

}  // namespace

void ReadCrystalInfo(Structure& structure) {
    // A second call returns here, so the CIF tables and records are read and cleaned only once per
    // structure.
    if (structure.crystal) return;
    structure.crystal = std::make_unique<CrystalInfo>();
    CrystalInfo& crystal = *structure.crystal;

    ScaleMatrix scale;
    // The CIF tables come first so that a CRYST1 record, read next, overrides them.
    if (structure.cif_file) read_cif_tables(*structure.cif_file, crystal, scale);
    read_cryst1(structure, crystal);
    apply_placeholder_cell(structure, crystal);

    crystal.LoadSpaceGroup();
    crystal.ComputeFracMatrix();
    crystal.ComputeOrthMatrix();

    // The SCALE records are consulted only when `atom_sites` did not give all twelve values.
    if (!scale.available) read_scale_records(structure, scale);
    if (!scale.available || crystal.placeholder != 0) return;
    // A result of 1 drops both sources of the matrix: the `atom_sites` table of the first block
    // and every SCALE record.
    if (crystal.SetScale(scale.S, scale.U) == 1) {
        if (structure.cif_file) {
            if (std::unique_ptr<char[]> block(structure.cif_file->GetBlockName(0)); block) {
                if (structure.cif_file->IsTablePresent(block.get(), "atom_sites")) {
                    structure.cif_file->DeleteTable(block.get(), "atom_sites");
                }
            }
        }
        if (RecordList* list = records_of_kind(structure, kind_SCALE)) list->Clear();
    }
}
