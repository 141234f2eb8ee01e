/*
 * Holds four fixed sets of per-residue atom-name pair lists: carbon-bound hydrogens,
 * nitrogen-bound and other hydrogens, hydrogen number shifts and newer names. Each set has a
 * residue-name index over it. init_atom_name_maps must run before the find functions; until then
 * every lookup returns null. Residues of one group share a single pair list through pointers into
 * static constexpr arrays, so returned maps live for the whole program and are not freed by
 * callers. The nucleotide helpers at the end read the newer-name lists and a phosphate list from
 * newer name back to older name.
 */
#include "refdata/AtomNameMaps.h"

#include <cstring>
#include <iterator>

#include "core/CifString.h"
#include "table/TblIndexObj.h"

namespace {

// One row per residue name; the row's position in its array is also its slot in that table's
// index.
struct MapRow {
    const char* residue;
    const AtomNameMap* map;  // shared by the residues of one group
};

// LIST(name, pairs...) defines the pair list `name` (an AtomNameMap) and its
// pairs.
#define LIST(name, ...)                                   \
    constexpr AtomNamePair name##Pairs[] = {__VA_ARGS__}; \
    constexpr AtomNameMap name = {static_cast<int>(std::size(name##Pairs)), name##Pairs};

// clang-format off
// ---- Carbon-bound hydrogens.
LIST(kCNucleotide, {"H5**", "2H5*"}, {"H5*", "1H5*"}, {"H2**", "2H2*"}, {"H2*", "1H2*"})
#define C_HB {"HB2", "1HB"}, {"HB3", "2HB"}, {"2HB", "1HB"}, {"3HB", "2HB"}
#define C_HG {"HG2", "1HG"}, {"HG3", "2HG"}, {"2HG", "1HG"}, {"3HG", "2HG"}
#define C_HD {"HD2", "1HD"}, {"HD3", "2HD"}, {"2HD", "1HD"}, {"3HD", "2HD"}
LIST(kCPro, C_HB, C_HG, C_HD)
LIST(kCBeta, C_HB)
LIST(kCGamma, C_HB, C_HG)
LIST(kCIle, {"HG12", "1HG1"}, {"HG13", "2HG1"}, {"12HG", "1HG1"}, {"13HG", "2HG1"}, {"2HG1", "1HG1"},
     {"3HG1", "2HG1"})
LIST(kCLys, C_HB, C_HG, C_HD, {"HE2", "1HE"}, {"HE3", "2HE"}, {"2HE", "1HE"}, {"3HE", "2HE"})
LIST(kCGly, {"HA2", "1HA"}, {"HA3", "2HA"})
#undef C_HB
#undef C_HG
#undef C_HD

const MapRow kCarbonRows[] = {
    {"A", &kCNucleotide},  {"ARG", &kCPro},    {"ASN", &kCBeta},  {"ASP", &kCBeta},
    {"C", &kCNucleotide},  {"CYS", &kCBeta},   {"DAR", &kCPro},   {"DAS", &kCBeta},
    {"DCY", &kCBeta},      {"DGL", &kCGamma},  {"DGN", &kCGamma}, {"DIL", &kCIle},
    {"DLE", &kCBeta},      {"DLY", &kCLys},    {"DPN", &kCBeta},  {"DPR", &kCPro},
    {"DSN", &kCBeta},      {"DSP", &kCBeta},   {"DTR", &kCBeta},  {"DTY", &kCBeta},
    {"G", &kCNucleotide},  {"GLN", &kCGamma},  {"GLU", &kCGamma}, {"GLY", &kCGly},
    {"HIS", &kCBeta},      {"ILE", &kCIle},    {"LEU", &kCBeta},  {"LYS", &kCLys},
    {"MET", &kCGamma},     {"PHE", &kCBeta},   {"PRO", &kCPro},   {"SER", &kCBeta},
    {"T", &kCNucleotide},  {"TRP", &kCBeta},   {"TYR", &kCBeta},  {"U", &kCNucleotide},
};

// ---- Nitrogen-bound and other hydrogens. Most amino acids start with the
// same N-terminal names.
#define N_TERM {"HN", "H"}, {"HT1", "1H"}, {"HT2", "2H"}, {"HT3", "3H"}, {"HN1", "1H"}, {"HN2", "2H"}, \
    {"HN3", "3H"}, {"1HT", "1H"}, {"2HT", "2H"}, {"3HT", "3H"}, {"H1", "1H"}, {"H2", "2H"}, {"H3", "3H"}
// N_HB gives only HB1 and HB2, so lists that also rename HB3, such as alanine's, spell their pairs
// out.
#define N_HB {"HB1", "1HB"}, {"HB2", "2HB"}
// Nucleotide lists like this one carry no N_TERM pairs, and neither does proline's, which has its
// own HN1 and HN2 pairs.
LIST(kNA, {"H61", "1H6"}, {"H62", "2H6"}, {"2H", "H2"})
LIST(kNAla, N_TERM, {"HB1", "1HB"}, {"HB2", "2HB"}, {"HB3", "3HB"})
LIST(kNArg, N_TERM, N_HB, {"HG1", "1HG"}, {"HG2", "2HG"}, {"HD1", "1HD"}, {"HD2", "2HD"}, {"HNE", "HE"},
     {"HN11", "1HH1"}, {"HN12", "2HH1"}, {"HH11", "1HH1"}, {"HH12", "2HH1"}, {"11HH", "1HH1"},
     {"12HH", "2HH1"}, {"HN21", "1HH2"}, {"HN22", "2HH2"}, {"HH21", "1HH2"}, {"HH22", "2HH2"},
     {"21HH", "1HH2"}, {"22HH", "2HH2"})
LIST(kNAsn, N_TERM, N_HB, {"HD21", "1HD2"}, {"HD22", "2HD2"}, {"21HD", "1HD2"}, {"22HD", "2HD2"},
     {"HN21", "1HD2"}, {"HN22", "2HD2"})
LIST(kNAsp, N_TERM, N_HB)
LIST(kNC, {"H41", "1H4"}, {"H42", "2H4"})
LIST(kNCys, N_TERM, N_HB, {"HSG", "HG"})
LIST(kNGlu, N_TERM, N_HB, {"HG1", "1HG"}, {"HG2", "2HG"})
LIST(kNGln, N_TERM, N_HB, {"HG1", "1HG"}, {"HG2", "2HG"}, {"HE21", "1HE2"}, {"HE22", "2HE2"},
     {"HN21", "1HE2"}, {"HN22", "2HE2"}, {"21HE", "1HE2"}, {"22HE", "2HE2"})
LIST(kNIle, N_TERM, {"HG11", "1HG1"}, {"HG12", "2HG1"}, {"11HG", "1HG1"}, {"12HG", "2HG1"},
     {"HG21", "1HG2"}, {"HG22", "2HG2"}, {"HG23", "3HG2"}, {"21HG", "1HG2"}, {"22HG", "2HG2"},
     {"23HG", "3HG2"}, {"HD11", "1HD1"}, {"HD12", "2HD1"}, {"HD13", "3HD1"}, {"11HD", "1HD1"},
     {"12HD", "2HD1"}, {"13HD", "3HD1"}, {"CD", "CD1"})
LIST(kNLeu, N_TERM, N_HB, {"HD21", "1HD2"}, {"HD22", "2HD2"}, {"HD23", "3HD2"}, {"21HD", "1HD2"},
     {"22HD", "2HD2"}, {"23HD", "3HD2"}, {"HD11", "1HD1"}, {"HD12", "2HD1"}, {"HD13", "3HD1"},
     {"11HD", "1HD1"}, {"12HD", "2HD1"}, {"13HD", "3HD1"})
LIST(kNLys, N_TERM, N_HB, {"HG1", "1HG"}, {"HG2", "2HG"}, {"HD1", "1HD"}, {"HD2", "2HD"}, {"HE1", "1HE"},
     {"HE2", "2HE"}, {"HZ1", "1HZ"}, {"HNZ1", "1HZ"}, {"HZ2", "2HZ"}, {"HNZ2", "2HZ"}, {"HZ3", "3HZ"},
     {"HNZ3", "3HZ"})
LIST(kNPhe, N_TERM, N_HB, {"1HD", "HD1"}, {"1HE", "HE1"}, {"2HD", "HD2"}, {"2HE", "HE2"})
LIST(kNPro, {"HN2", "HT1"}, {"HN1", "HT2"}, {"HB1", "1HB"}, {"HB2", "2HB"}, {"HG1", "1HG"}, {"HG2", "2HG"},
     {"HD1", "1HD"}, {"HD2", "2HD"})
LIST(kNSer, N_TERM, N_HB, {"HOG", "HG"})
LIST(kNThr, N_TERM, {"HOG1", "HG1"}, {"1HG", "HG1"}, {"HG21", "1HG2"}, {"HG22", "2HG2"}, {"HG23", "3HG2"},
     {"21HG", "1HG2"}, {"22HG", "2HG2"}, {"23HG", "3HG2"})
LIST(kNTrp, N_TERM, N_HB, {"HNE1", "HE1"}, {"HD", "HD1"}, {"1HE", "HE1"}, {"3HE", "HE3"}, {"2HZ", "HZ2"},
     {"3HZ", "HZ3"}, {"HH", "HH2"})
LIST(kNTyr, N_TERM, N_HB, {"1HD", "HD1"}, {"1HE", "HE1"}, {"2HD", "HD2"}, {"2HE", "HE2"}, {"HOH", "HH"})
LIST(kNVal, N_TERM, {"HG11", "1HG1"}, {"HG12", "2HG1"}, {"HG13", "3HG1"}, {"11HG", "1HG1"},
     {"12HG", "2HG1"}, {"13HG", "3HG1"}, {"HG21", "1HG2"}, {"HG22", "2HG2"}, {"HG23", "3HG2"},
     {"21HG", "1HG2"}, {"22HG", "2HG2"}, {"23HG", "3HG2"})
LIST(kNG, {"H21", "1H2"}, {"H22", "2H2"}, {"1H", "H1"})
LIST(kNGly, N_TERM, {"HA1", "1HA"}, {"HA2", "2HA"}, {"HA3", "1HA"})
LIST(kNHis, N_TERM, N_HB, {"HND1", "HD1"}, {"HNE2", "HE2"}, {"1HD", "HD1"}, {"2HD", "HD2"}, {"1HE", "HE1"},
     {"2HE", "HE2"})
LIST(kNMet, N_TERM, N_HB, {"HG1", "1HG"}, {"HG2", "2HG"}, {"HE1", "1HE"}, {"HE2", "2HE"}, {"HE3", "3HE"})
LIST(kNT, {"H51", "1H5M"}, {"H52", "2H5M"}, {"H53", "3H5M"}, {"3H", "H3"})
#undef N_TERM
#undef N_HB

const MapRow kNitrogenRows[] = {
    {"A", &kNA},     {"ALA", &kNAla}, {"ARG", &kNArg}, {"ASN", &kNAsn}, {"ASP", &kNAsp},
    {"C", &kNC},     {"CYS", &kNCys}, {"DAL", &kNAla}, {"DAR", &kNArg}, {"DAS", &kNAsp},
    {"DCY", &kNCys}, {"DGL", &kNGlu}, {"DGN", &kNGln}, {"DIL", &kNIle}, {"DLE", &kNLeu},
    {"DLY", &kNLys}, {"DPN", &kNPhe}, {"DPR", &kNPro}, {"DSN", &kNSer}, {"DSP", &kNAsp},
    {"DTH", &kNThr}, {"DTR", &kNTrp}, {"DTY", &kNTyr}, {"DVA", &kNVal}, {"G", &kNG},
    {"GLY", &kNGly}, {"GLN", &kNGln}, {"GLU", &kNGlu}, {"HIS", &kNHis}, {"ILE", &kNIle},
    {"LEU", &kNLeu}, {"LYS", &kNLys}, {"MET", &kNMet}, {"PHE", &kNPhe}, {"PRO", &kNPro},
    {"SER", &kNSer}, {"T", &kNT},     {"THR", &kNThr}, {"TRP", &kNTrp}, {"TYR", &kNTyr},
    {"VAL", &kNVal},
};

// ---- Hydrogen number shift.
#define S_HB {"1HB", "2HB"}, {"2HB", "3HB"}
// Each shift pair raises a hydrogen's number by one, e.g. "1HG" to "2HG" and "2HG" to "3HG".
#define S_HG {"1HG", "2HG"}, {"2HG", "3HG"}
#define S_HD {"1HD", "2HD"}, {"2HD", "3HD"}
LIST(kSArg, S_HB, S_HG, S_HD)
LIST(kSBeta, S_HB)
LIST(kSGamma, S_HB, S_HG)
LIST(kSGly, {"1HA", "2HA"}, {"2HA", "3HA"})
LIST(kSIle, {"1HG1", "2HG1"}, {"2HG1", "3HG1"})
LIST(kSLys, S_HB, S_HG, S_HD, {"1HE", "2HE"}, {"2HE", "3HE"})
LIST(kSPro, {"HT1", "H2"}, {"HT2", "H3"}, S_HB, S_HG, S_HD)
#undef S_HB
#undef S_HG
#undef S_HD

const MapRow kShiftRows[] = {
    {"ARG", &kSArg},   {"ASN", &kSBeta}, {"ASP", &kSBeta},   {"CYS", &kSBeta},  {"GLN", &kSGamma},
    {"GLU", &kSGamma}, {"GLY", &kSGly},  {"HIS", &kSBeta},   {"ILE", &kSIle},   {"LEU", &kSBeta},
    {"LYS", &kSLys},   {"MET", &kSGamma}, {"PHE", &kSBeta},  {"PRO", &kSPro},   {"SER", &kSBeta},
    {"TRP", &kSBeta},  {"TYR", &kSBeta},
};

// ---- Newer atom names. The nucleotide lists name C4* and O4* twice.
#define NEW_BACKBONE {"O1P", "OP1"}, {"O2P", "OP2"}, {"C5*", "C5'"}, {"O5*", "O5'"}, {"C4*", "C4'"}, \
    {"O4*", "O4'"}, {"C4*", "C4'"}, {"O4*", "O4'"}, {"C3*", "C3'"}, {"O3*", "O3'"}, {"C2*", "C2'"},   \
    {"O2*", "O2'"}, {"C1*", "C1'"}
// Both "H2*" and "1H2*" pair with H2', and older_nucleotide_atom_name picks between them by its
// deoxy flag.
#define NEW_SUGAR_H {"1H5*", "H5'"}, {"2H5*", "H5''"}, {"H4*", "H4'"}, {"H3*", "H3'"}, {"H2*", "H2'"}, \
    {"2HO*", "HO2'"}, {"1H2*", "H2'"}, {"2H2*", "H2''"}, {"H1*", "H1'"}
// In the newer spelling, these methylene hydrogens count from 2: "1HB" becomes "HB2" and "2HB"
// becomes "HB3".
#define NEW_HB {"1HB", "HB2"}, {"2HB", "HB3"}
#define NEW_HG {"1HG", "HG2"}, {"2HG", "HG3"}
// Each nucleotide list is the shared backbone and sugar pairs plus its base's own pairs. T instead
// spells its sugar pairs out without "H2*" and "2HO*", so thymine has only the numbered H2'
// spelling.
LIST(kNewA, NEW_BACKBONE, NEW_SUGAR_H, {"1H6", "H61"}, {"2H6", "H62"})
LIST(kNewAla, {"1HB", "HB1"}, {"2HB", "HB2"}, {"3HB", "HB3"})
LIST(kNewArg, NEW_HB, NEW_HG, {"1HD", "HD2"}, {"2HD", "HD3"}, {"1HH1", "HH11"}, {"2HH1", "HH12"},
     {"1HH2", "HH21"}, {"2HH2", "HH22"})
LIST(kNewAsn, NEW_HB, {"1HD2", "HD21"}, {"2HD2", "HD22"})
LIST(kNewBeta, NEW_HB)
LIST(kNewC, NEW_BACKBONE, NEW_SUGAR_H, {"1H4", "H41"}, {"2H4", "H42"})
LIST(kNewG, NEW_BACKBONE, NEW_SUGAR_H, {"1H2", "H21"}, {"2H2", "H22"})
LIST(kNewGln, NEW_HB, NEW_HG, {"1HE2", "HE21"}, {"2HE2", "HE22"})
LIST(kNewGlu, NEW_HB, NEW_HG)
LIST(kNewGly, {"1HA", "HA2"}, {"2HA", "HA3"})
LIST(kNewIU, NEW_BACKBONE, NEW_SUGAR_H)
LIST(kNewIle, {"1HG1", "HG12"}, {"2HG1", "HG13"}, {"1HG2", "HG21"}, {"2HG2", "HG22"}, {"3HG2", "HG23"},
     {"1HD1", "HD11"}, {"2HD1", "HD12"}, {"3HD1", "HD13"})
LIST(kNewLeu, NEW_HB, {"1HD1", "HD11"}, {"2HD1", "HD12"}, {"3HD1", "HD13"}, {"1HD2", "HD21"},
     {"2HD2", "HD22"}, {"3HD2", "HD23"})
LIST(kNewLys, NEW_HB, NEW_HG, {"1HD", "HD2"}, {"2HD", "HD3"}, {"1HE", "HE2"}, {"2HE", "HE3"},
     {"1HZ", "HZ1"}, {"2HZ", "HZ2"}, {"3HZ", "HZ3"})
LIST(kNewMet, NEW_HB, NEW_HG, {"1HE", "HE1"}, {"2HE", "HE2"}, {"3HE", "HE3"})
LIST(kNewPro, {"HT1", "H2"}, {"HT2", "H3"}, NEW_HB, NEW_HG, {"1HD", "HD2"}, {"2HD", "HD3"})
LIST(kNewT, NEW_BACKBONE, {"C5M", "C7"}, {"1H5*", "H5'"}, {"2H5*", "H5''"}, {"H4*", "H4'"}, {"H3*", "H3'"},
     {"1H2*", "H2'"}, {"2H2*", "H2''"}, {"H1*", "H1'"}, {"1H5M", "H71"}, {"2H5M", "H72"}, {"3H5M", "H73"})
LIST(kNewThr, {"1HG2", "HG21"}, {"2HG2", "HG22"}, {"3HG2", "HG23"})
LIST(kNewVal, {"1HG1", "HG11"}, {"2HG1", "HG12"}, {"3HG1", "HG13"}, {"1HG2", "HG21"}, {"2HG2", "HG22"},
     {"3HG2", "HG23"})
#undef NEW_BACKBONE
#undef NEW_SUGAR_H
#undef NEW_HB
#undef NEW_HG

const MapRow kNewNameRows[] = {
    {"A", &kNewA},     {"ALA", &kNewAla},  {"ARG", &kNewArg},  {"ASN", &kNewAsn},  {"ASP", &kNewBeta},
    {"C", &kNewC},     {"CYS", &kNewBeta}, {"G", &kNewG},      {"GLN", &kNewGln},  {"GLU", &kNewGlu},
    {"GLY", &kNewGly}, {"HIS", &kNewBeta}, {"I", &kNewIU},     {"ILE", &kNewIle},  {"LEU", &kNewLeu},
    {"LYS", &kNewLys}, {"MET", &kNewMet},  {"PHE", &kNewBeta}, {"PRO", &kNewPro},  {"SER", &kNewBeta},
    {"T", &kNewT},     {"THR", &kNewThr},  {"TRP", &kNewBeta}, {"TYR", &kNewBeta}, {"U", &kNewIU},
    {"VAL", &kNewVal},
};
// clang-format on
#undef LIST

// One residue-name index per table; slot i is row i.
template <size_t N>
struct IndexedTable {
    // A reference to the static row array, so N is fixed at compile time and no rows are copied.
    const MapRow (&rows)[N];
    // Residue-name index; Find treats a negative Search result as an absent residue.
    TblIndexObj index;

    void Build() {
        index.Clear();
        // Clear runs first, so a second Build replaces the index rather than adding to it. Rows go
        // in array order because Find reads the Search slot as a row position.
        for (const MapRow& row : rows) index.Insert(CifString(row.residue));
    }
    const AtomNameMap* Find(const char* residue) {
        // Before Build the index is empty, so every lookup returns null whatever the residue.
        if (residue == nullptr || index.NodeCount() == 0) return nullptr;
        const int slot = index.Search(CifString(residue));
        // E.g. "DAL" in the nitrogen table gives slot 7 and returns kNAla, the same list "ALA"
        // gets.
        return slot < 0 ? nullptr : rows[slot].map;
    }
};

// Each global binds its row array and keeps an empty index until init_atom_name_maps builds it.
IndexedTable<std::size(kCarbonRows)> g_carbon{kCarbonRows, {}};
IndexedTable<std::size(kNitrogenRows)> g_nitrogen{kNitrogenRows, {}};
IndexedTable<std::size(kShiftRows)> g_shift{kShiftRows, {}};
IndexedTable<std::size(kNewNameRows)> g_newNames{kNewNameRows, {}};

}  // namespace

// Must run before any find call; the four builds do not depend on each other.
void init_atom_name_maps() {
    g_carbon.Build();
    g_nitrogen.Build();
    g_shift.Build();
    g_newNames.Build();
}

// A residue absent from this table, such as ALA, gives null.
const AtomNameMap* find_carbon_hydrogen_map(const char* residue_name) {
    return g_carbon.Find(residue_name);
}
const AtomNameMap* find_nitrogen_hydrogen_map(const char* residue_name) {
    return g_nitrogen.Find(residue_name);
}
// Only the 17 residues in kShiftRows have shift lists; nucleotides get null.
const AtomNameMap* find_hydrogen_shift_map(const char* residue_name) {
    return g_shift.Find(residue_name);
}
// Used below with each pair read from its newer name back to its older one.
const AtomNameMap* find_new_atom_name_map(const char* residue_name) {
    return g_newNames.Find(residue_name);
}

namespace {

// Today's phosphate and 5'-terminal names, the same for every nucleotide
// (the newer-name table lists only OP1 and OP2). The 3' hydroxyl hydrogen
// HO3' is the dictionary's HO3*, which the "'" rule gives.
constexpr AtomNamePair kPhosphateNames[] = {{"O1P", "OP1"},   {"O2P", "OP2"},   {"O3P", "OP3"},
                                            {"2HOP", "HOP2"}, {"3HOP", "HOP3"}, {"H5T", "HO5'"}};

// Searches by the newer spelling (second) and returns the older one (first), e.g. "OP3" gives
// "O3P" and "HO5'" gives "H5T". Returns null for any other name.
const char* older_phosphate_name(const char* name) {
    for (const AtomNamePair& pair : kPhosphateNames) {
        if (std::strcmp(pair.second, name) == 0) return pair.first;
    }
    return nullptr;
}

}  // namespace

const char* older_nucleotide_atom_name(const char* base, int deoxy, const char* name) {
    if (base == nullptr || name == nullptr) return nullptr;
    // Phosphate names are tried before the base's list, so they resolve even for a base with no
    // newer-name list.
    if (const char* older = older_phosphate_name(name)) return older;
    const AtomNameMap* map = find_new_atom_name_map(base);
    // Null for an unknown base; also null below when no pair produces the name.
    if (map == nullptr) return nullptr;
    const char* found = nullptr;
    for (int k = 0; k < map->count; ++k) {
        const AtomNamePair& pair = map->pairs[k];
        if (std::strcmp(pair.second, name) != 0) continue;
        // The ribose H2' is "H2*", the first deoxyribose one "1H2*".
        const bool numbered = pair.first[0] >= '0' && pair.first[0] <= '9';
        // The first match is kept unless a later one has the wanted form: numbered for deoxy,
        // unnumbered otherwise, and the last such match wins. E.g. for base "A" and name "H2'",
        // "H2*" is found first; with deoxy set, "1H2*" replaces it. For "T", which lists only
        // "1H2*", deoxy 0 still gives "1H2*".
        if (found == nullptr || numbered == (deoxy != 0)) found = pair.first;
    }
    return found;
}

bool older_nucleotide_spelling(std::string& name) {
    // A phosphate name takes the table's older form whole and skips the rest, e.g. "OP1" becomes
    // "O1P".
    if (const char* older = older_phosphate_name(name.c_str())) {
        name = older;
        return true;
    }
    bool changed = false;
    // Only the first five characters are scanned; each "'" becomes "*", so "H5''" becomes "H5**"
    // and "HO3'" becomes "HO3*".
    for (size_t i = 0; i < name.size() && i < 5; ++i) {
        if (name[i] == '\'') {
            name[i] = '*';
            changed = true;
        }
    }
    // This check runs after the quote rewrite, so "O1'" also arrives here as "O1*" and ends as
    // "O4*".
    if (name == "O1*") {
        name = "O4*";
        changed = true;
    } else if (name == "O5T") {
        name = "O3P";
        changed = true;
    }
    // False when nothing was rewritten, e.g. for a name already in the older form such as "C4*".
    return changed;
}
