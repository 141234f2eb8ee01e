/*
 * Fixed lookup tables for residue names, nucleotides, amino acids and elements, with the queries
 * built on them. Most lookups are linear scans with exact or case-insensitive comparison.
 * parent_base alone uses a binary search, which depends on its table's byte order. Nucleotide
 * comparison first maps both names to parent bases, then reads today's deoxy names in their older
 * spelling and lets a leading "+" match. Molecular weights come from the element table, through
 * formula terms split out of a normalised formula text. amino_acid_one_to_three shares one static
 * buffer between calls.
 */
#include "refdata/ResidueTables.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/TextUtil.h"
#include "refdata/FilterLibrary.h"
#include "refdata/TextHelpers.h"

namespace {

// Matched by exact, case-sensitive comparison through listed.
constexpr const char* kModifiedNucleotides[] = {"2MG", "M2G", "OMG", "YG",  "OMC", "PSU",
                                                "H2U", "RIA", "UR3", "5MC", "7MG", "1MA",
                                                "4SU", "2MA", "OMU", "5MU", "1MG", "MIA"};

struct AminoAcid {
    const char* one;
    const char* three;
    const char* name;
};
// Lookups take the first matching row in this order. Example: '?' gives "Unk"; "END" gives "*";
// "---" gives "-".
constexpr AminoAcid kAminoAcids[] = {
    {"?", "Unk", "Unknown"},     {"A", "Ala", "Alanine"},       {"R", "Arg", "Arginine"},
    {"N", "Asn", "Asparagine"},  {"D", "Asp", "Aspartic Acid"}, {"C", "Cys", "Cysteine"},
    {"Q", "Gln", "Glutamine"},   {"E", "Glu", "Glutamic Acid"}, {"G", "Gly", "Glycine"},
    {"H", "His", "Histidine"},   {"I", "Ile", "Isoleucine"},    {"L", "Leu", "Leucine"},
    {"K", "Lys", "Lysine"},      {"M", "Met", "Methionine"},    {"F", "Phe", "Phenylalanine"},
    {"P", "Pro", "Proline"},     {"S", "Ser", "Serine"},        {"T", "Thr", "Threonine"},
    {"W", "Trp", "Tryptophane"}, {"Y", "Tyr", "Tyrosine"},      {"V", "Val", "Valine"},
    {"-", "---", "Gap"},         {"*", "END", "End"},
};

// Holds the single-letter nucleotides plus N, compared whole, so "AL" matches no entry.
constexpr const char* kStandardResidues[] = {"A",   "C",   "G",   "I",   "T",   "U",   "N",   "ALA",
                                             "ARG", "ASN", "ASP", "ASX", "CYS", "GLN", "GLU", "GLX",
                                             "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE", "PRO",
                                             "SER", "THR", "TRP", "TYR", "VAL", "UNK"};

// Holds the 20 L names followed by their D forms, each compared as a whole name.
constexpr const char* kAminoAcidNames[] = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET",
    "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL", "DAL", "DAR", "DAS", "DSP", "DCY", "DGN",
    "DGL", "DIL", "DLE", "DLY", "DPN", "DPR", "DSN", "DTH", "DTR", "DTY", "DVA"};

constexpr const char* kStandardBases[] = {"A", "C", "G", "I", "T", "U"};

struct ParentBase {
    const char* name;
    const char* parent;
};
// Sorted by name in byte order. I, +I and N, and the parent P of P2U and
// PSU, stand as the table has always had them.
constexpr ParentBase kParentBases[] = {
    {"+A", "A"},  {"+C", "C"},  {"+G", "G"},  {"+I", "G"},  {"+T", "T"},  {"+U", "U"},
    {"1AP", "G"}, {"1MA", "A"}, {"1MG", "G"}, {"2DA", "A"}, {"2DT", "T"}, {"2MA", "A"},
    {"2MG", "G"}, {"4SC", "C"}, {"4SU", "U"}, {"5IU", "U"}, {"5MC", "C"}, {"5MU", "U"},
    {"5NC", "C"}, {"6MP", "A"}, {"7MG", "G"}, {"8OG", "G"}, {"A", "A"},   {"A23", "A"},
    {"AD2", "A"}, {"ADE", "A"}, {"AET", "A"}, {"AMD", "A"}, {"AMP", "A"}, {"APN", "A"},
    {"ATP", "A"}, {"AZT", "T"}, {"C", "C"},   {"CCC", "C"}, {"CMP", "A"}, {"CPN", "C"},
    {"CYT", "C"}, {"DAD", "A"}, {"DCT", "C"}, {"DDG", "G"}, {"DG3", "G"}, {"DHU", "U"},
    {"DOC", "C"}, {"EDA", "A"}, {"G", "G"},   {"G7M", "G"}, {"GDP", "G"}, {"GNP", "G"},
    {"GPN", "G"}, {"GTP", "G"}, {"GUA", "G"}, {"GUN", "G"}, {"H2U", "U"}, {"HPA", "A"},
    {"I", "G"},   {"IGU", "G"}, {"IMC", "C"}, {"INO", "G"}, {"IPN", "T"}, {"M2G", "G"},
    {"MGT", "G"}, {"MIA", "A"}, {"N", "U"},   {"OMC", "C"}, {"OMG", "G"}, {"OMU", "U"},
    {"ONE", "U"}, {"P2U", "P"}, {"PGP", "G"}, {"PPU", "A"}, {"PRN", "A"}, {"PST", "T"},
    {"PSU", "P"}, {"PU", "A"},  {"QSI", "A"}, {"QUO", "G"}, {"RIA", "A"}, {"S", "T"},
    {"SAH", "A"}, {"SAM", "A"}, {"T", "T"},   {"T23", "T"}, {"T6A", "A"}, {"TAF", "T"},
    {"TCP", "T"}, {"THY", "T"}, {"TLC", "T"}, {"TPN", "T"}, {"TSP", "T"}, {"TTP", "T"},
    {"U", "U"},   {"UCP", "U"}, {"URA", "U"}, {"VAA", "A"}, {"YG", "G"},  {"YYG", "G"},
};

struct Element {
    const char* symbol;
    double weight;
};
// The weights the molecular-weight computation has always used. Rows 108
// and 110 stand for elements 108 and 112.
constexpr Element kElements[] = {
    {"H", 1.0079},    {"He", 4.0026},   {"Li", 6.941},    {"Be", 9.01218},  {"B", 10.81},
    {"C", 12.011},    {"N", 14.0067},   {"O", 15.9994},   {"F", 18.998403}, {"Ne", 20.179},
    {"Na", 22.98977}, {"Mg", 24.305},   {"Al", 26.98154}, {"Si", 28.0855},  {"P", 30.97376},
    {"S", 32.06},     {"Cl", 35.453},   {"Ar", 39.948},   {"K", 39.0983},   {"Ca", 40.08},
    {"Sc", 44.9559},  {"Ti", 47.9},     {"V", 50.9415},   {"Cr", 51.996},   {"Mn", 54.938},
    {"Fe", 55.847},   {"Co", 58.9332},  {"Ni", 58.7},     {"Cu", 63.546},   {"Zn", 65.38},
    {"Ga", 69.72},    {"Ge", 72.59},    {"As", 74.9216},  {"Se", 78.96},    {"Br", 79.904},
    {"Kr", 83.8},     {"Rb", 85.4678},  {"Sr", 87.62},    {"Y", 88.9059},   {"Zr", 91.22},
    {"Nb", 92.9064},  {"Mo", 95.94},    {"Tc", 98.0},     {"Ru", 101.07},   {"Rh", 102.9055},
    {"Pd", 106.4},    {"Ag", 107.868},  {"Cd", 112.41},   {"In", 114.82},   {"Sn", 118.69},
    {"Sb", 121.75},   {"Te", 127.6},    {"I", 126.9045},  {"Xe", 131.3},    {"Cs", 132.9054},
    {"Ba", 137.33},   {"La", 138.9055}, {"Ce", 140.12},   {"Pr", 140.9077}, {"Nd", 144.24},
    {"Pm", 145.0},    {"Sm", 150.4},    {"Eu", 151.96},   {"Gd", 157.25},   {"Tb", 158.9254},
    {"Dy", 162.5},    {"Ho", 164.9304}, {"Er", 167.26},   {"Tm", 168.9342}, {"Yb", 173.04},
    {"Lu", 174.967},  {"Hf", 178.49},   {"Ta", 180.9479}, {"W", 183.85},    {"Re", 186.207},
    {"Os", 190.2},    {"Ir", 192.22},   {"Pt", 195.09},   {"Au", 196.9665}, {"Hg", 200.59},
    {"Tl", 204.37},   {"Pb", 207.2},    {"Bi", 208.9804}, {"Po", 209.0},    {"At", 210.0},
    {"Rn", 222.0},    {"Fr", 223.0197}, {"Ra", 226.0254}, {"Ac", 227.0278}, {"Th", 232.0381},
    {"Pa", 231.0359}, {"U", 238.029},   {"Np", 237.0482}, {"Pu", 244.0},    {"Am", 243.0},
    {"Cm", 247.0},    {"Bk", 247.0},    {"Cf", 251.0},    {"Es", 252.0},    {"Fm", 257.0},
    {"Md", 258.0},    {"No", 259.0},    {"Lr", 260.0},    {"Rf", 261.0},    {"Db", 262.0},
    {"Sg", 263.0},    {"Bh", 262.0},    {"??", 265.0},    {"Mt", 266.0},    {"??", 277.0},
};

template <size_t N>
bool listed(const char* const (&names)[N], const char* name) {
    return std::any_of(std::begin(names), std::end(names),
                       [name](const char* n) { return std::strcmp(n, name) == 0; });
}

// Strips one '+' only, so "++A" is looked up as "+A".
const char* without_plus(const char* name) {
    return name[0] == '+' ? name + 1 : name;
}

}  // namespace

int is_modified_nucleotide(const char* name) {
    return name != nullptr && listed(kModifiedNucleotides, name);
}

int is_standard_residue(const char* name) {
    return name != nullptr && listed(kStandardResidues, without_plus(name));
}

int is_amino_acid(const char* name) {
    return name != nullptr && listed(kAminoAcidNames, name);
}

int is_standard_base(const char* name) {
    return name != nullptr && listed(kStandardBases, without_plus(name));
}

// Example: "DA" against "+A" gives a = "A", then b is '+' followed by "A", so the result is 0. The
// pointer test also makes two nulls equal.
int residue_names_differ(const char* a, const char* b) {
    if (a == b) return 0;
    if (a == nullptr || b == nullptr) return 1;
    a = older_residue_name(a);
    b = older_residue_name(b);
    if (std::strcmp(a, b) == 0) return 0;
    if (a[0] == '+' && std::strcmp(a + 1, b) == 0) return 0;
    if (b[0] == '+' && std::strcmp(a, b + 1) == 0) return 0;
    return 1;
}

int nucleotides_differ(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return residue_names_differ(a, b);
    // Copies are needed because parent_base writes in place; a parent is never longer, so it fits.
    std::string pa(a), pb(b);
    parent_base(pa.data());
    // Example: "5MC" against "DC": pa becomes "C", and "DC" has no row so it stays.
    // residue_names_differ then reads "DC" as "C" and returns 0.
    parent_base(pb.data());
    return residue_names_differ(pa.c_str(), pb.c_str());
}

void parent_base(char* name) {
    if (name == nullptr) return;
    const auto* end = std::end(kParentBases);
    // Finds the first row not below name by strcmp; the equality test then rejects a mere
    // insertion point.
    const auto* row = std::lower_bound(
        std::begin(kParentBases), end, name,
        [](const ParentBase& r, const char* n) { return std::strcmp(r.name, n) < 0; });
    if (row != end && std::strcmp(row->name, name) == 0) std::strcpy(name, row->parent);
}

namespace {

struct DeoxyName {
    const char* current;
    const char* older;
};
constexpr DeoxyName kDeoxyNames[] = {{"DA", "A"}, {"DC", "C"}, {"DG", "G"}, {"DI", "I"}, {"DT", "T"}, {"DU", "U"}};

}  // namespace

const char* older_residue_name(const char* name) {
    // Only names starting with 'D' can have a deoxy spelling, so other names skip the scan.
    if (name == nullptr || name[0] != 'D') return name;
    for (const DeoxyName& row : kDeoxyNames) {
        if (std::strcmp(row.current, name) == 0) return row.older;
    }
    return name;
}

const char* current_deoxy_name(char base) {
    for (const DeoxyName& row : kDeoxyNames) {
        // Compares only the first letter of the older spelling, case-sensitively, so 'a' gives
        // null.
        if (row.older[0] == base) return row.current;
    }
    return nullptr;
}

const char* amino_acid_three_to_one(const char* name) {
    if (name == nullptr) return name;
    for (const AminoAcid& a : kAminoAcids) {
        if (strncasecmp(a.three, name, 3) == 0) return a.one;
    }
    return name;
}

const char* amino_acid_one_to_three(char letter) {
    // The upper-case letter is compared, so 'w' finds "Trp".
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    for (const AminoAcid& a : kAminoAcids) {
        if (a.one[0] == upper) return a.three;
    }
    // An unknown letter is returned from this one buffer, which the next such call overwrites.
    static char text[2];
    text[0] = letter;
    text[1] = '\0';
    return text;
}

int element_index(const char* symbol) {
    if (symbol == nullptr) return -1;
    for (size_t i = 0; i < std::size(kElements); ++i) {
        // Linear scan with strcasecmp, so "FE" and "fe" both give 26.
        if (strcasecmp(kElements[i].symbol, symbol) == 0) return static_cast<int>(i) + 1;
    }
    return -1;
}

int is_element_symbol(const char* symbol) {
    return element_index(symbol) > 0 ? 1 : 0;
}

std::string element_from_atom_name(const char* atom_name) {
    if (atom_name == nullptr) return std::string();
    std::string name = atom_name;
    // Example: " CA " loses its leading blank and becomes "CA ".
    if (!name.empty() && !std::isalnum(static_cast<unsigned char>(name[0]))) name.erase(0, 1);
    normalize_white_space(name.data());
    // Resizes to the C-string length, so any in-place shortening by normalize_white_space shows in
    // the size.
    name.resize(std::strlen(name.c_str()));
    str_to_upper(name.data());
    // Leading digits, X and blanks are passed over; a name made only of these gives "".
    const size_t start = name.find_first_not_of("0123456789X ");
    if (start == std::string::npos) return std::string();
    const std::string candidate = name.substr(start, 2);
    std::string symbol;
    // A digit after the first letter means a one-letter symbol: "N1" gives "N".
    if (candidate.size() == 2 && std::isdigit(static_cast<unsigned char>(candidate[1]))) {
        symbol = candidate.substr(0, 1);
    } else if (is_element_symbol(candidate.c_str()) || candidate == "Q") {
        symbol = candidate;
    } else {
        const std::string first = candidate.substr(0, 1);
        // Example: "OXT" gives candidate "OX", which is not an element, so its first letter "O" is
        // used. When neither two letters nor the first letter form a symbol, the second letter is
        // taken; Q counts as a symbol.
        symbol = is_element_symbol(first.c_str()) || first == "Q" ? first : candidate.substr(1, 1);
    }
    return symbol == "D" ? "H" : symbol;
}

float formula_term_weight(const char* term) {
    if (term == nullptr) return 0.0f;
    size_t letters = 0;
    while (std::isalpha(static_cast<unsigned char>(term[letters]))) ++letters;
    const std::string symbol(term, letters);
    const int index = element_index(symbol.c_str());
    if (index < 0) return 0.0f;
    char* end = nullptr;
    long count = std::strtol(term + letters, &end, 10);
    // A term without a count stands for one atom.
    if (end == term + letters) count = 1;
    // Example: "C3" gives element 6, and 12.011 * 3 = 36.033.
    return static_cast<float>(kElements[index - 1].weight * static_cast<double>(count));
}

float formula_molecular_weight(const char* formula) {
    if (formula == nullptr) return -1.0f;
    std::string text = formula;
    // The text is normalised in place, so the test below reads the first character through c_str
    // rather than the size.
    normalize_white_space(text.data());
    if (text.c_str()[0] == '\0') return -1.0f;
    float sum = 0.0f;
    char term[64];
    const char* rest = text.c_str();
    do {
        // next_word copies each blank-separated term into the 64-byte buffer and returns null
        // after the last one. Example: "C3 H7 N1 O2" gives 36.033 + 7.0553 + 14.0067 + 31.9988 =
        // 89.0938.
        rest = next_word(rest, term, sizeof term);
        if (term[0] != '\0') sum += formula_term_weight(term);
    } while (rest != nullptr);
    return sum;
}

float component_molecular_weight(const char* residue_name) {
    if (residue_name != nullptr &&
        (std::strcmp(residue_name, "HOH") == 0 || std::strcmp(residue_name, "DOD") == 0))
        return 18.0152f;
    // A null formula gives -1 through formula_molecular_weight's null check.
    return formula_molecular_weight(component_formula(residue_name));
}
