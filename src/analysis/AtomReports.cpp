#include "analysis/AtomReports.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/AtomPairs.h"
#include "model/PointCells.h"
#include "model/Residue.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// Occupancies of one atom's conformers may add up to 1 within rounding:
// ten conformers of 0.1 are not an error.
constexpr double kOccupancyTolerance = 0.001;
constexpr float kSameCoordinates = 0.002f;
// Wider than any difference same_coordinates accepts.
constexpr double kSameCoordinatesCell = 2.0 * kSameCoordinates;
// Residues up to this many atoms are scanned pair by pair.
constexpr size_t kDuplicateScanLimit = 32;

bool same_coordinates(const COORD& a, const COORD& b) {
    return std::fabs(static_cast<float>(a.x - b.x)) < kSameCoordinates &&
           std::fabs(static_cast<float>(a.y - b.y)) < kSameCoordinates &&
           std::fabs(static_cast<float>(a.z - b.z)) < kSameCoordinates;
}

bool coincide(const Atom& a, const Atom& b) {
    return alt_locations_compatible(a, b) != 0 && same_coordinates(a.GetCoord(), b.GetCoord());
}

// Each atom j that lies on an earlier atom with a compatible alternate
// location, paired with the first such atom i; the pairs in the order (i, j).
// An atom on several earlier ones (a line written many times over) comes
// once.
//
// Atoms of one alternate id on the same place (same bits) form a group:
// every later member lies on the group's first, and whether a member lies
// on another group's atoms depends on the two places and ids alone. So each
// group looks for its nearest groups once, in cells, and a residue of
// thousands of copies of a few atoms costs about as much as the few atoms.
std::vector<std::pair<uint32_t, uint32_t>> first_coincident_atoms(const std::vector<const Atom*>& atoms) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    const auto n = static_cast<uint32_t>(atoms.size());
    if (n <= kDuplicateScanLimit) {
        for (uint32_t j = 1; j < n; ++j) {
            for (uint32_t i = 0; i < j; ++i) {
                if (coincide(*atoms[i], *atoms[j])) {
                    pairs.emplace_back(i, j);
                    break;
                }
            }
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
    auto place = [&](uint32_t i) { return place_bits(*atoms[i]); };
    auto alt = [&](uint32_t i) { return atoms[i]->GetLabelAltId(); };
    // A coordinate that is no finite number lies on nothing.
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < n; ++i) {
        const COORD p = atoms[i]->GetCoord();
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (const int c = std::strcmp(alt(a), alt(b)); c != 0) return c < 0;
        if (place(a) != place(b)) return place(a) < place(b);
        return a < b;
    });
    // Groups as runs of `order`, members ascending.
    std::vector<uint32_t> group_start;
    for (uint32_t k = 0; k < order.size(); ++k) {
        if (k == 0 || std::strcmp(alt(order[k - 1]), alt(order[k])) != 0 || place(order[k - 1]) != place(order[k]))
            group_start.push_back(k);
    }
    const auto groups = static_cast<uint32_t>(group_start.size());
    group_start.push_back(static_cast<uint32_t>(order.size()));
    auto first_of = [&](uint32_t g) { return order[group_start[g]]; };

    PointCells cells(kSameCoordinatesCell);
    for (uint32_t g = 0; g < groups; ++g) cells.Add(atoms[first_of(g)]->GetCoord(), g);
    cells.Sort();
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t first = first_of(g);
        // The first atom of the other groups this one lies on.
        uint32_t other = n;
        cells.ForEachNear(atoms[first]->GetCoord(), [&](uint32_t h) {
            if (h != g && first_of(h) < other && coincide(*atoms[first_of(h)], *atoms[first])) other = first_of(h);
        });
        if (other < first) pairs.emplace_back(other, first);
        for (uint32_t k = group_start[g] + 1; k < group_start[g + 1]; ++k)
            pairs.emplace_back(std::min(first, other), order[k]);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

bool equals(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

bool is_one_of(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (equals(name, n)) return true;
    return false;
}

char first_or_blank(const char* text) {
    return text[0] != '\0' ? text[0] : ' ';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename... Args>
void append(std::string& text, const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return;
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, args...);
    text.append(buffer.data(), static_cast<size_t>(length));
}

// The component a residue is compared with: none for unknown residues and
// for a residue met under several names; the deoxy form for a nucleotide
// named as a ribonucleotide that lacks its O2*.
ChemComponent* component_of(Residue& residue) {
    const char* name = residue.GetName();
    if (is_one_of(name, {"UNK", "UNL", "N"})) return nullptr;
    // A residue merged from differently named residues has no one
    // component. (A single long name is still compared.)
    if (residue.GetNamesMet().find(' ') != std::string::npos) return nullptr;
    const bool deoxy = is_one_of(name, {"A", "+A", "C", "+C", "G", "+G", "I", "+I"}) &&
                       residue.FindAtom("O2*") == nullptr;
    return find_component_variant(name, deoxy ? 1 : 0);
}

bool has_component_atom(ChemComponent& component, const std::string& name) {
    return component.FindAtom(name.c_str()) != nullptr;
}

// The name with its first `from` replaced by `to`; unchanged when it has none.
std::string replace_first(const char* name, char from, char to) {
    std::string text = name;
    const size_t at = text.find(from);
    if (at != std::string::npos) text[at] = to;
    return text;
}

// The dictionary keeps its nucleotides under the older atom names ("O1P",
// "C5*"), but the deoxynucleotides DA, DC, DG, DT, and a component whose
// older names would clash, under the current ones ("OP1", "C5'"). The rules
// below are written in the older names, so the current names they concern
// are read in their older form, as is the dictionary's own "HO3*" for the
// 3' hydroxyl hydrogen (the rules' "H3T"). (A deoxy H2' is the older 1H2*,
// not the ribose H2*, and keeps its name.)
std::string older_name(const std::string& name) {
    static const struct {
        const char* current;
        const char* older;
    } kRenamed[] = {{"OP1", "O1P"},   {"OP2", "O2P"},  {"OP3", "O3P"},  {"HOP2", "2HOP"},
                    {"HOP3", "3HOP"}, {"HO5'", "H5T"}, {"HO3'", "H3T"}, {"O2'", "O2*"},
                    {"HO2'", "2HO*"}, {"HO3*", "H3T"}};
    for (const auto& r : kRenamed)
        if (name == r.current) return r.older;
    return name;
}

// A, C, G, I, T, U (a leading "+" ignored) and their deoxy names DA ... DU.
bool is_base_name(const char* name) {
    if (is_standard_base(name)) return true;
    return name[0] == 'D' && name[1] != '\0' && name[2] == '\0' && is_standard_base(name + 1);
}

// Whether the component atom `name` may be absent without a report.
bool missing_atom_excused(Residue& residue, const ComponentAtom& atom, int chain_kind,
                          int first_residue, int nmr) {
    const std::string older = older_name(atom.name);
    const char* name = older.c_str();
    const char* residue_name = residue.GetName();
    if (atom.hydrogen != 0 && nmr == 0) return true;
    if (residue.GetMonomerType() == 1 && is_one_of(name, {"O2*", "2HO*", "H2*"})) return true;
    if (equals(name, "O3P") || equals(name, "OXT")) return true;
    if (equals(name, "O1") && chain_kind == kind_ATOMS) return true;
    if (chain_kind == kind_ATOMN && first_residue != 0 && is_one_of(name, {"P", "O1P", "O2P"}))
        return true;
    if (is_amino_acid(residue_name) &&
        (is_one_of(name, {"HN2", "HXT"}) || (first_residue != 0 && equals(name, "H"))))
        return true;
    if (is_one_of(name, {"HT1", "HT2"}) && is_one_of(residue_name, {"PRO", "DPR"})) return true;
    if (is_base_name(residue_name) && is_one_of(name, {"3HOP", "2HOP", "H3T"})) return true;
    if (equals(residue_name, "HAC") && equals(name, "O2")) return true;
    if (equals(residue_name, "HOH") && atom.hydrogen != 0) return true;
    return false;
}

bool extra_atom_excused(Residue& residue, ChemComponent& component, const Atom& atom,
                        int chain_kind, int first_residue) {
    if (component.FindAtom(atom.GetAuthAtomId()) != nullptr) return true;
    if (atom.IsHydrogen() != 0 &&
        has_component_atom(component, replace_first(atom.GetAuthAtomId(), 'D', 'H')))
        return true;
    const std::string older = older_name(atom.GetAuthAtomId());
    const char* name = older.c_str();
    if (equals(name, "OXT")) return true;
    if (first_residue != 0 && chain_kind == kind_ATOMP &&
        is_one_of(name, {"1H", "2H", "3H", "1D", "2D", "3D"}))
        return true;
    if (first_residue != 0 && chain_kind == kind_ATOMN && equals(name, "H5T")) return true;
    if (residue.GetMonomerType() == 1 && is_one_of(name, {"1H2*", "2H2*"})) return true;
    return false;
}

// Atoms not marked removed, in slot order.
template <typename Visit>
void for_each_atom(Residue& residue, Visit visit) {
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        if (residue.IsRemoved(slot) != 0) continue;
        visit(slot, *residue.GetAtom(slot));
    }
}

}  // namespace

void check_terminal_hydrogens(Residue& residue) {
    if (residue.FindAtom("H") == nullptr) return;
    const bool h1 = residue.FindAtom("1H") != nullptr;
    const bool h2 = residue.FindAtom("2H") != nullptr;
    const bool h3 = residue.FindAtom("3H") != nullptr;
    std::string& list = residue.ExtraAtoms();
    list += (h1 || h2 || h3) ? "H is extra " : "H ";
    if (h1 && h2 && h3)
        list += "(1H, 2H, 3H already exist) ";
    else if (h1 && h2)
        list += "(1H, 2H already exist) ";
    else if (h1 && h3)
        list += "(1H, 3H already exist) ";
    else if (h2 && h3)
        list += "(2H, 3H already exist) ";
    else if (h1)
        list += "(1H already exist) ";
    else if (h2)
        list += "(2H already exist) ";
    else if (h3)
        list += "(3H already exist) ";
}

void list_missing_atoms(Residue& residue, int chain_kind, int first_residue, int nmr) {
    ChemComponent* component = component_of(residue);
    if (component == nullptr) return;
    std::vector<unsigned char> matched(static_cast<size_t>(residue.AtomCount()), 0);
    const bool water = equals(residue.GetName(), "HOH") || equals(residue.GetName(), "DOD");

    for (int i = 0;; ++i) {
        const ComponentAtom* atom = component->GetAtom(i);
        if (atom == nullptr) break;
        std::vector<int> slots = residue.FindAtomSlots(atom->name.c_str());
        if (slots.empty() && atom->hydrogen != 0)
            slots = residue.FindAtomSlots(replace_first(atom->name.c_str(), 'H', 'D').c_str());
        if (!slots.empty()) {
            for (int slot : slots) matched[static_cast<size_t>(slot)] = 1;
            continue;
        }
        if (missing_atom_excused(residue, *atom, chain_kind, first_residue, nmr)) continue;
        if (water && atom->name == "O") {
            // A water oxygen under another name (OW1, O1, ...) counts as "O".
            bool found = false;
            for_each_atom(residue, [&](int slot, const Atom& a) {
                if (a.GetLabelAtomId()[0] == 'O') {
                    matched[static_cast<size_t>(slot)] = 1;
                    found = true;
                }
            });
            if (found) continue;
        }
        residue.MissingAtoms() += atom->name + " ";
    }

    for_each_atom(residue, [&](int slot, const Atom& atom) {
        if (matched[static_cast<size_t>(slot)] != 0) return;
        if (extra_atom_excused(residue, *component, atom, chain_kind, first_residue)) return;
        residue.ExtraAtoms() += std::string(atom.GetAuthAtomId()) + " ";
    });
}

void report_element_mismatch(Residue& residue, int model_number, std::string& text) {
    ChemComponent* component = component_of(residue);
    if (component == nullptr) return;
    for_each_atom(residue, [&](int, const Atom& atom) {
        const _SIndex* key = component->FindAtom(atom.GetAuthAtomId());
        if (key == nullptr) return;
        const ComponentAtom* dictionary = component->GetAtom(key->GetIndex());
        if (dictionary == nullptr || dictionary->element == atom.GetTypeSymbol()) return;
        const char chain = first_or_blank(atom.GetAuthAsymId());
        if (model_number < 0) {
            append(text, " %7s(    %c%4d)         %-4s      %-2s      %-2s\n", residue.GetName(), chain,
                   atom.GetAuthSeqId(), atom.GetAuthAtomId(), atom.GetTypeSymbol(),
                   dictionary->element.c_str());
        } else {
            append(text, " %7s(%3d %c%4d)         %-4s      %-2s      %-2s\n", residue.GetName(),
                   model_number, chain, atom.GetAuthSeqId(), atom.GetAuthAtomId(),
                   atom.GetTypeSymbol(), dictionary->element.c_str());
        }
    });
}

void report_alt_id_atoms(Residue& residue, std::string& text) {
    for_each_atom(residue, [&](int, const Atom& atom) {
        const char* alt = atom.GetLabelAltId();
        if (alt[0] == '\0' || is_letter(alt[0])) return;
        const COORD p = atom.GetCoord();
        append(text, " Atom %-4s %-4s %c %4d (%8.3f%8.3f%8.3f) has alt ID '%s'\n", atom.GetAuthAtomId(),
               residue.GetName(), first_or_blank(atom.GetAuthAsymId()), atom.GetAuthSeqId(), p.x, p.y,
               p.z, alt);
    });
}

void report_duplicate_atoms(Residue& residue, std::string& text) {
    std::vector<const Atom*> atoms;
    for_each_atom(residue, [&](int, const Atom& atom) { atoms.push_back(&atom); });
    for (const auto& [i, j] : first_coincident_atoms(atoms)) report_same_coordinates(*atoms[i], *atoms[j], text, 0);
}

void report_occupancy_line(std::string& text, const Atom& first_atom, const char* atom_name,
                           double sum) {
    const char* ins = first_atom.GetInsCode();
    const char* chain = first_atom.GetAuthAsymId();
    const char* name = first_atom.GetAuthCompId();
    const int number = first_atom.GetAuthSeqId();
    if (ins[0] != '\0' && chain[0] != '\0')
        append(text, "Atom '%s %s %d%s %s' has occupancy %.3f\n", atom_name, name, number, ins, chain,
               sum);
    else if (ins[0] != '\0')
        append(text, "\nAtom '%s %s %d%s' has occupancy %.3f\n", atom_name, name, number, ins, sum);
    else if (chain[0] != '\0')
        append(text, "\nAtom '%s %s %d %s' has occupancy %.3f\n", atom_name, name, number, chain, sum);
    else
        append(text, "\nAtom '%s %s %d' has occupancy %.3f\n", atom_name, name, number, sum);
}

void report_partial_occupancy(Residue& residue, std::string& text) {
    const Atom* first = nullptr;
    std::string current = "XXXX";
    double sum = 0.0;  // in double: ten conformers of 0.1 add up to 1
    auto report = [&]() {
        if (first != nullptr && sum > 1.0 + kOccupancyTolerance)
            report_occupancy_line(text, *first, current.c_str(), sum);
    };
    for_each_atom(residue, [&](int, const Atom& atom) {
        if (first == nullptr) first = &atom;
        if (current != atom.GetAuthAtomId()) {
            report();
            current = atom.GetAuthAtomId();
            sum = 0.0;
        }
        sum += static_cast<double>(atom.GetOccupancy());
    });
    report();
}

void report_wrong_insertion_code(Residue& residue, std::string& text) {
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        if (residue.IsRemoved(slot) != 0) continue;
        const Atom& atom = *residue.GetAtom(slot);
        const char* ins = atom.GetInsCode();
        if (ins[0] == '\0' || is_letter(ins[0])) continue;
        append(text, "Residue %-4s %c %4d has wrong insertion code '%s'\n", residue.GetName(),
               first_or_blank(atom.GetAuthAsymId()), atom.GetAuthSeqId(), ins);
        return;
    }
}
