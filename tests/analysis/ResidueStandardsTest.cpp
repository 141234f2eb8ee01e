// The residue standards: block sizes and the rows the definition gives, and
// every block's first values against Debian's monomer library (the
// refmac-dictionary package), an independent compilation of the same
// surveys.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ResidueStandards.h"

namespace {

// Root of the monomer library; library_file puts each entry under a subdirectory named by the
// lower-cased first letter of its name.
const std::string kLibrary = "/usr/share/refmac/monomers";

// Expected term counts of one block, identified by residue name and monomer kind.
struct BlockSize {
    const char* residue;
    int kind;
    size_t bonds;
    size_t angles;
};

// Thirty rows, one per block: kinds 1 and 2 for the nucleic bases, 3 for amino acids. Each kind 2
// block has one bond and two angles more than the kind 1 block of the same base, e.g. A has 23/33
// against 24/35. The bond and angle totals over all rows add up to 866, the count the library test
// expects.
const BlockSize kSizes[] = {
    {"A", 1, 23, 33},   {"A", 2, 24, 35},  {"ALA", 3, 4, 4},   {"ARG", 3, 10, 11}, {"ASN", 3, 7, 8},
    {"ASP", 3, 7, 8},   {"C", 1, 20, 28},  {"C", 2, 21, 30},   {"CYS", 3, 5, 5},   {"G", 1, 24, 35},
    {"G", 2, 25, 37},   {"GLN", 3, 8, 9},  {"GLU", 3, 8, 9},   {"GLY", 3, 3, 2},   {"HIS", 3, 10, 12},
    {"ILE", 3, 7, 8},   {"LEU", 3, 7, 8},  {"LYS", 3, 8, 8},   {"MET", 3, 7, 7},   {"PHE", 3, 11, 13},
    {"PRO", 3, 7, 8},   {"SER", 3, 5, 5},  {"T", 1, 21, 30},   {"T", 2, 22, 32},   {"THR", 3, 6, 7},
    {"TRP", 3, 15, 20}, {"TYR", 3, 12, 15}, {"U", 1, 20, 28},  {"U", 2, 21, 30},   {"VAL", 3, 6, 7},
};

// Builds the lookup key as the residue name followed by the kind digit, e.g. {"ALA", 3} gives
// "ALA3" and {"A", 1} gives "A1".
std::string key(const BlockSize& size) { return size.residue + std::to_string(size.kind); }

// The size assertion and a successful lookup for each of the thirty rows together mean the table
// holds exactly these blocks. Every term must carry one to four values, with labels fitting 24
// characters and short labels 16.
TEST(ResidueStandards, ThirtyBlocksOfTheGivenSizes) {
    ASSERT_EQ(residue_standards().size(), 30u);
    for (const BlockSize& size : kSizes) {
        const ResidueStandard* row = find_residue_standard(key(size));
        ASSERT_NE(row, nullptr) << key(size);
        EXPECT_STREQ(row->residue, size.residue);
        EXPECT_EQ(row->monomer_kind, size.kind);
        EXPECT_EQ(row->block->bonds.size(), size.bonds) << key(size);
        EXPECT_EQ(row->block->angles.size(), size.angles) << key(size);
        for (const auto& bond : row->block->bonds) {
            EXPECT_GE(bond.values.size(), 1u);
            EXPECT_LE(bond.values.size(), 4u);
            EXPECT_LE(std::string(bond.label).size(), 24u) << bond.label;
            EXPECT_LE(std::string(bond.short_label).size(), 16u) << bond.short_label;
        }
        for (const auto& angle : row->block->angles) {
            EXPECT_GE(angle.values.size(), 1u);
            EXPECT_LE(angle.values.size(), 4u);
            EXPECT_LE(std::string(angle.label).size(), 24u) << angle.label;
            EXPECT_LE(std::string(angle.short_label).size(), 16u) << angle.short_label;
        }
    }
    EXPECT_EQ(find_residue_standard("ALA1"), nullptr);
    EXPECT_EQ(find_residue_standard("HOH3"), nullptr);
    EXPECT_EQ(find_residue_standard("I1"), nullptr);
}

// Matches the atoms in their stored order only, so (CA, N) would not find the N-CA bond. The key
// must name an existing block, as the lookup result is dereferenced without a check.
const BondStandard* find_bond(const char* key_text, const char* a1, const char* a2) {
    for (const auto& bond : find_residue_standard(key_text)->block->bonds) {
        if (std::string(bond.atoms[0]) == a1 && std::string(bond.atoms[1]) == a2) return &bond;
    }
    return nullptr;
}
// Same rule for angles: the triple matches only in its stored order, with the vertex in the
// middle.
const AngleStandard* find_angle(const char* key_text, const char* a1, const char* a2, const char* a3) {
    for (const auto& angle : find_residue_standard(key_text)->block->angles) {
        if (std::string(angle.atoms[0]) == a1 && std::string(angle.atoms[1]) == a2 && std::string(angle.atoms[2]) == a3)
            return &angle;
    }
    return nullptr;
}

// Compares values pairwise in order; a size mismatch returns from this helper before any indexing.
void expect_values(const std::vector<StandardValue>& values, const std::vector<StandardValue>& wanted) {
    ASSERT_EQ(values.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_FLOAT_EQ(values[i].ideal, wanted[i].ideal);
        EXPECT_FLOAT_EQ(values[i].sigma, wanted[i].sigma);
        EXPECT_STREQ(values[i].label, wanted[i].label);
    }
}

TEST(ResidueStandards, TheRowsShownAsShown) {
    const BondStandard* b = find_bond("ALA3", "N", "CA");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->label, "N-CA (except Gly,Pro)");
    EXPECT_STREQ(b->short_label, "N-CA");
    // Alanine's N-CA carries two values with the smaller ideal first, so code that takes
    // values.front() gets 1.458.
    expect_values(b->values, {{1.458f, 0.019f, "NH1-CH1E"}, {1.491f, 0.021f, "NH3-CH1E"}});
    b = find_bond("ALA3", "C", "O");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->label, "C-O");
    expect_values(b->values, {{1.231f, 0.020f, "C-O"}, {1.249f, 0.019f, "C-OC"}});
    const AngleStandard* a = find_angle("ALA3", "CA", "C", "O");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->label, "CA-C-O (except Gly)");
    expect_values(a->values, {{120.8f, 1.7f, "CH1E-C-O"}, {117.0f, 2.5f, "CH1E-C-OC"}});
    b = find_bond("PRO3", "N", "CA");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->label, "N-CA (Pro)");
    expect_values(b->values, {{1.466f, 0.015f, "N-CH1E"}});
    // Nucleic atoms are named with '*' where the label uses a prime. In these rows the short label
    // keeps the '*' form and may list the atoms in another order than atoms[], e.g. atoms (P, O5*)
    // with short label "O5*-P".
    b = find_bond("A1", "P", "O5*");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->label, "P-O5'");
    EXPECT_STREQ(b->short_label, "O5*-P");
    expect_values(b->values, {{1.593f, 0.010f, "s"}});
    b = find_bond("A1", "O3*", "C3*");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->label, "C3'-O3'");
    EXPECT_STREQ(b->short_label, "C3*-O3*");
    expect_values(b->values, {{1.435f, 0.013f, "C2'-endo"}, {1.419f, 0.006f, "C3'-endo"}});
    a = find_angle("A1", "O5*", "P", "O1P");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->label, "O5'-P-O1P/O2P");
    EXPECT_STREQ(a->short_label, "O1P-P-O5*");
    expect_values(a->values, {{110.7f, 1.2f, "large"}, {105.7f, 0.9f, "small"}});
}

// The first argument is true for the amino-acid links tested here and false for the nucleic one.
// Glycine and proline get their own terms, while lysine falls back to the "except Gly,Pro"
// entries.
TEST(ResidueStandards, LinkStandardsByChainKindAndResidue) {
    const LinkStandards& gly = link_standards(true, "GLY");
    EXPECT_STREQ(gly.bond.label, "C-N (except Pro)");
    EXPECT_FLOAT_EQ(gly.bond.values[0].ideal, 1.329f);
    ASSERT_EQ(gly.previous_two.size(), 2u);
    EXPECT_STREQ(gly.previous_two[0].label, "CA-C-N (Gly)");
    EXPECT_FLOAT_EQ(gly.previous_two[0].values[0].ideal, 116.4f);
    EXPECT_STREQ(gly.current_two[0].label, "C-N-CA (Gly)");
    EXPECT_FLOAT_EQ(gly.current_two[0].values[0].ideal, 120.6f);
    const LinkStandards& pro = link_standards(true, "PRO");
    EXPECT_FLOAT_EQ(pro.bond.values[0].ideal, 1.341f);
    EXPECT_FLOAT_EQ(pro.previous_two[1].values[0].ideal, 122.0f);
    EXPECT_FLOAT_EQ(pro.current_two[0].values[0].sigma, 5.0f);
    const LinkStandards& other = link_standards(true, "LYS");
    EXPECT_STREQ(other.previous_two[0].label, "CA-C-N (except Gly,Pro)");
    EXPECT_FLOAT_EQ(other.current_two[0].values[0].ideal, 121.7f);
    const LinkStandards& nucleic = link_standards(false, "A");
    EXPECT_STREQ(nucleic.bond.short_label, "O3*-P");
    EXPECT_STREQ(nucleic.bond.atoms[0], "O3*");
    ASSERT_EQ(nucleic.current_two.size(), 3u);
    // The nucleic link's second and third current-residue angles end at O2P and O1P, in that
    // order.
    EXPECT_STREQ(nucleic.current_two[1].atoms[2], "O2P");
    EXPECT_STREQ(nucleic.current_two[2].atoms[2], "O1P");
    EXPECT_FLOAT_EQ(nucleic.current_two[2].values[1].ideal, 105.2f);
}

// ---- the monomer library

// The rows of one loop of a library file: column name to cell, unquoted.
using Row = std::map<std::string, std::string>;

// Splits a library line into cells at blanks and tabs. A quoted cell ends only at its quote
// character followed by a blank or the line end, so a prime inside survives: 'it's' is scanned
// past the inner quote, because 's' follows it, and yields it's. An unclosed quote takes the rest
// of the line.
std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"' || line[i] == '\'') {
            const char quote = line[i];
            size_t end = line.find(quote, i + 1);
            while (end != std::string::npos && end + 1 < line.size() && line[end + 1] != ' ' && line[end + 1] != '\t')
                end = line.find(quote, end + 1);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

// Returns the rows of the first loop whose column names begin with category plus a dot, each
// column stored without that prefix. Reading stops at a blank line, at a line starting with '_',
// '#' or "data_", or at the next loop_. A file that cannot be opened yields no rows.
std::vector<Row> read_loop(const std::string& file, const std::string& category) {
    std::ifstream in(file);
    std::vector<Row> rows;
    std::vector<std::string> columns;
    bool in_loop = false;
    bool reading = false;
    for (std::string line; std::getline(in, line);) {
        std::string trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\r')) trimmed.pop_back();
        if (trimmed == "loop_") {
            if (reading) break;
            in_loop = true;
            columns.clear();
            continue;
        }
        if (in_loop && trimmed.rfind(category + ".", 0) == 0) {
            columns.push_back(trimmed.substr(category.size() + 1));
            reading = true;
            continue;
        }
        if (!reading) continue;
        if (trimmed.empty() || trimmed[0] == '_' || trimmed[0] == '#' || trimmed.rfind("data_", 0) == 0) break;
        const auto cells = tokens(trimmed);
        // A row whose cell count differs from the column count, such as one split over several
        // lines, is skipped rather than misaligned.
        if (cells.size() != columns.size()) continue;
        Row row;
        for (size_t i = 0; i < cells.size(); ++i) row[columns[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

// E.g. "ALA" maps to kLibrary + "/a/ALA.cif" and "DT" to kLibrary + "/d/DT.cif"; name must not be
// empty.
std::string library_file(const std::string& name) {
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return kLibrary + "/" + std::string(1, first) + "/" + name + ".cif";
}

// Our atom names in the library's spelling.
std::string library_name(std::string name) {
    // Stars become primes first, so "O5*" turns into "O5'"; the three renames below then map the
    // names the library spells differently.
    for (char& c : name) {
        if (c == '*') c = '\'';
    }
    if (name == "O1P") return "OP1";
    if (name == "O2P") return "OP2";
    if (name == "C5M") return "C7";
    return name;
}

// Ideal values by atom names (both directions), from the files in order:
// the first file that has the pair or triple gives the value.
class LibraryValues {
  public:
    // Builds one bond map and one angle map per entry, in the order the entries are given. Each
    // key is the atom names joined with '|', stored forward and reversed, so lookups need no
    // particular atom order. Within one file, a later duplicate row overwrites an earlier one.
    explicit LibraryValues(const std::vector<std::string>& files) {
        for (const std::string& name : files) {
            const std::string file = library_file(name);
            std::map<std::string, double> bonds, angles;
            for (const Row& row : read_loop(file, "_chem_comp_bond")) {
                const double value = std::stod(row.at("value_dist"));
                bonds[row.at("atom_id_1") + "|" + row.at("atom_id_2")] = value;
                bonds[row.at("atom_id_2") + "|" + row.at("atom_id_1")] = value;
            }
            for (const Row& row : read_loop(file, "_chem_comp_angle")) {
                const double value = std::stod(row.at("value_angle"));
                angles[row.at("atom_id_1") + "|" + row.at("atom_id_2") + "|" + row.at("atom_id_3")] = value;
                angles[row.at("atom_id_3") + "|" + row.at("atom_id_2") + "|" + row.at("atom_id_1")] = value;
            }
            bond_sets_.push_back(bonds);
            angle_sets_.push_back(angles);
        }
    }
    // True when no file gave any bond, which is how a missing or unreadable entry shows; angles
    // are not consulted.
    bool empty() const {
        for (const auto& set : bond_sets_) {
            if (!set.empty()) return false;
        }
        return true;
    }
    // Converts both names to the library spelling before the lookup.
    bool Bond(const char* a1, const char* a2, double* value) const {
        return find(bond_sets_, library_name(a1) + "|" + library_name(a2), value);
    }
    bool Angle(const char* a1, const char* a2, const char* a3, double* value) const {
        return find(angle_sets_, library_name(a1) + "|" + library_name(a2) + "|" + library_name(a3), value);
    }

  private:
    // Scans the per-file maps in order and takes the first hit, so an earlier entry overrides
    // later ones. On a miss, *value is left as it was.
    static bool find(const std::vector<std::map<std::string, double>>& sets, const std::string& key, double* value) {
        for (const auto& set : sets) {
            auto found = set.find(key);
            if (found != set.end()) {
                *value = found->second;
                return true;
            }
        }
        return false;
    }
    // Parallel vectors: element i of each comes from the i-th entry file.
    std::vector<std::map<std::string, double>> bond_sets_;
    std::vector<std::map<std::string, double>> angle_sets_;
};

// The library entries a block is compared with. The library has no
// ribothymidine entry with surveyed values (5MU carries generic ones), so
// the ribo T block takes thymine and the deoxy sugar from DT and the
// 2'-hydroxyl terms from U.
std::vector<std::string> library_entries(const ResidueStandard& row) {
    // Kind 3 uses the residue itself and kind 1 the "D" entry (A gives DA). Kind 2 T reads DT
    // before U, so U supplies only the terms DT lacks; other kind 2 blocks use the base name.
    const std::string name = row.residue;
    if (row.monomer_kind == 3) return {name};
    if (row.monomer_kind == 1) return {"D" + name};
    if (name == "T") return {"DT", "U"};
    return {name};
}

TEST(ResidueStandards, FirstValuesAgreeWithTheMonomerLibrary) {
    // Opening the ALA file first turns a missing library into one clear failure instead of thirty
    // empty lookups.
    std::ifstream probe(library_file("ALA"));
    ASSERT_TRUE(probe) << "refmac-dictionary is not installed (scripts/setup.sh installs it)";
    int compared = 0;
    for (const ResidueStandard& row : residue_standards()) {
        const LibraryValues library(library_entries(row));
        ASSERT_FALSE(library.empty()) << row.residue << row.monomer_kind;
        // The trailing space is part of this prefix, which is why the histidine check compares
        // against "HIS3 ".
        const std::string where = std::string(row.residue) + std::to_string(row.monomer_kind) + " ";
        for (const BondStandard& bond : row.block->bonds) {
            double value = 0.0;
            // Every term must exist in the library, and a miss ends the test. Only the first value
            // is compared: bonds within 0.03, angles within 3 degrees.
            ASSERT_TRUE(library.Bond(bond.atoms[0], bond.atoms[1], &value)) << where << bond.label;
            EXPECT_NEAR(bond.values.front().ideal, value, 0.03) << where << bond.label << " " << bond.short_label;
            ++compared;
        }
        for (const AngleStandard& angle : row.block->angles) {
            double value = 0.0;
            ASSERT_TRUE(library.Angle(angle.atoms[0], angle.atoms[1], angle.atoms[2], &value))
                << where << angle.label << " " << angle.short_label;
            // The library's histidine is the doubly protonated ring, whose
            // angles at CE1 and NE2 differ from the neutral form's by more
            // than 3 degrees: those compare with our second (charged) value.
            const std::string vertex = angle.atoms[1];
            const bool charged_ring = where == "HIS3 " && (vertex == "CE1" || vertex == "NE2");
            if (charged_ring) {
                ASSERT_EQ(angle.values.size(), 2u) << angle.label;
                EXPECT_NEAR(angle.values[1].ideal, value, 3.0) << where << angle.label;
                ++compared;
                continue;
            }
            EXPECT_NEAR(angle.values.front().ideal, value, 3.0) << where << angle.label << " " << angle.short_label;
            ++compared;
        }
    }
    // 866 is the sum of all bond and angle counts in kSizes, so each term is compared exactly
    // once, the histidine branch included.
    EXPECT_EQ(compared, 866);
}

}  // namespace
