// One freshly read residue brought into the naming convention of the rest
// of the system: water is "HOH" with its oxygen "O", sugar atoms carry "*"
// for "'", hydrogens carry their number first ("1H5*", "2HB"); and the
// residue's three numberings are completed from each other.
#include "analysis/HydrogenNames.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/AnalysisSteps.h"
#include "model/Residue.h"
#include "refdata/ChemComponent.h"
#include "refdata/AtomNameMaps.h"
#include "refdata/FilterLibrary.h"
#include "refdata/ResidueTables.h"

namespace {

bool is_water_name(const std::string& name) {
    return name == "W" || name == "H2O" || name == "WAT" || name == "WTR" || name == "OH2" ||
           name.rfind("TIP", 0) == 0;
}

bool is_one_of(const std::string& text, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (text == n) return true;
    }
    return false;
}

// How the atoms of a residue are renamed: a nucleotide (A, C, G, I, T, U,
// a leading "+" ignored, a modified nucleotide, or any residue whose
// dictionary component is a nucleotide) takes "*" for "'", O1P for OP1 and
// the other older spellings, as the dictionary spells its nucleotides; one
// of the six bases by its plain name also has its atoms' current names
// ("H2''", "H71") read in their older form, the deoxyribose ones where the
// residue is deoxy. A name the residue's dictionary component holds as
// written stays (the dictionary keeps the library's names where the older
// spelling would give two atoms one name).
struct NucleotideNaming {
    std::string base;
    bool nucleotide = false;
    bool current_names = false;
    bool deoxy = false;
    ChemComponent* component = nullptr;  // of a nucleotide other than the six bases
};

// A, C, G, I, T or U.
bool is_base(const char* name) {
    return name[0] != '\0' && name[1] == '\0' && std::strchr("ACGITU", name[0]) != nullptr;
}

// A residue lacking O2' (under either spelling) has a deoxyribose; today's
// deoxy names ("DA") say so whatever the atoms.
NucleotideNaming nucleotide_naming(Residue& residue, bool deoxy_name) {
    NucleotideNaming naming;
    const char* name = residue.GetName();
    const char* base = name[0] == '+' ? name + 1 : name;
    if (is_base(base)) {
        naming.nucleotide = true;
    } else if (!is_standard_residue(name) && std::strcmp(name, "HOH") != 0) {
        naming.nucleotide = is_modified_nucleotide(name) || is_nucleotide_component(name);
        if (naming.nucleotide) naming.component = find_component(name);
    }
    if (!naming.nucleotide) return naming;
    naming.base = base;
    naming.current_names = is_base(name);
    if (naming.current_names) {
        bool ribose = false;
        for (int slot = 0; slot < residue.AtomCount() && !ribose; ++slot) {
            const Atom* atom = residue.GetAtom(slot);
            ribose = atom != nullptr && is_one_of(atom->GetLabelAtomId(), {"O2'", "O2*"});
        }
        naming.deoxy = deoxy_name || !ribose;
    }
    return naming;
}

// The nucleotide renamings of one atom name; true when a rule fired.
bool rename_nucleotide_atom(std::string& atom_name, const NucleotideNaming& naming) {
    if (naming.current_names) {
        if (const char* older = older_nucleotide_atom_name(naming.base.c_str(), naming.deoxy ? 1 : 0,
                                                           atom_name.c_str())) {
            atom_name = older;
            return true;
        }
    }
    if (naming.component != nullptr && naming.component->FindAtom(atom_name.c_str()) != nullptr) return false;
    const std::string& base = naming.base;
    bool fired = older_nucleotide_spelling(atom_name);
    if (base == "T" && is_one_of(atom_name, {"CM5", "C5A", "M5"})) {
        atom_name = "C5M";
        fired = true;
    }
    if (base == "T") {
        static const struct {
            const char* from;
            const char* to;
        } kThymine[] = {{"C7", "C5M"},    {"1H7M", "1H5M"}, {"1H7", "1H5M"}, {"2H7M", "2H5M"},
                        {"2H7", "2H5M"}, {"3H7M", "3H5M"}, {"3H7", "3H5M"}};
        for (const auto& rule : kThymine) {
            if (atom_name == rule.from) {
                atom_name = rule.to;
                fired = true;
                break;
            }
        }
    }
    return fired;
}

// The nucleotide and water renamings of one atom name; true when a rule
// fired.
bool rename_atom(std::string& atom_name, const NucleotideNaming& naming, bool water) {
    bool fired = false;
    if (naming.nucleotide) {
        fired = rename_nucleotide_atom(atom_name, naming);
    } else if (water) {
        if (is_one_of(atom_name, {"OW", "WAT", "OH2", "WTR", "W"}) || (!atom_name.empty() && atom_name[0] == 'O')) {
            atom_name = "O";
            fired = true;
        } else if (atom_name == "H1") {
            atom_name = "1H";
            fired = true;
        } else if (atom_name == "H2") {
            atom_name = "2H";
            fired = true;
        }
    }
    return fired;
}

// Whether an atom name names a hydrogen (deuterium included). Residues
// repeat a few hundred names, so the answer is kept per name.
bool names_hydrogen(const std::string& atom_name) {
    static std::unordered_map<std::string, bool> known;
    const auto found = known.find(atom_name);
    if (found != known.end()) return found->second;
    const bool hydrogen = element_index(element_from_atom_name(atom_name.c_str()).c_str()) == 1;
    if (known.size() < 65536) known.emplace(atom_name, hydrogen);
    return hydrogen;
}

void set_atom_name(Atom& atom, const char* name) {
    atom.SetLabelAtomId(name);
    atom.SetAuthAtomId(name);
}

// Renames, pair by pair, every atom found under a pair's old name; all
// lookups see the names the atoms had before the map. Returns the atoms
// renamed.
std::vector<Atom*> rename_by_pairs(Residue& residue, const AtomNameMap& map) {
    std::vector<std::pair<Atom*, const char*>> renames;
    for (int k = 0; k < map.count; ++k) {
        for (Atom* atom : residue.FindAtomsByName(map.pairs[k].first)) renames.emplace_back(atom, map.pairs[k].second);
    }
    std::vector<Atom*> renamed;
    for (const auto& [atom, name] : renames) {
        set_atom_name(*atom, name);
        renamed.push_back(atom);
    }
    return renamed;
}

}  // namespace

void apply_hydrogen_name_maps(Residue& residue) {
    if (const AtomNameMap* carbon = find_carbon_hydrogen_map(residue.GetName())) {
        // Two hydrogens of one group at a time, and only when both are there.
        std::vector<std::pair<Atom*, const char*>> renames;
        for (int k = 0; k + 1 < carbon->count; k += 2) {
            const AtomNamePair& first = carbon->pairs[k];
            const AtomNamePair& second = carbon->pairs[k + 1];
            const std::vector<Atom*> a = residue.FindAtomsByName(first.first);
            const std::vector<Atom*> b = residue.FindAtomsByName(second.first);
            if (a.empty() || b.empty()) continue;
            for (Atom* atom : a) renames.emplace_back(atom, first.second);
            for (Atom* atom : b) renames.emplace_back(atom, second.second);
        }
        for (const auto& [atom, name] : renames) set_atom_name(*atom, name);
        if (!renames.empty()) residue.RebuildNameIndex();
    }
    // The nitrogen map looks its names up after the carbon map's renaming.
    if (const AtomNameMap* nitrogen = find_nitrogen_hydrogen_map(residue.GetName())) {
        if (!rename_by_pairs(residue, *nitrogen).empty()) residue.RebuildNameIndex();
    }
}

void apply_hydrogen_shift_map(Residue& residue) {
    const AtomNameMap* map = find_hydrogen_shift_map(residue.GetName());
    if (map != nullptr && !rename_by_pairs(residue, *map).empty()) residue.RebuildNameIndex();
}

void apply_new_atom_name_map(Residue& residue) {
    const AtomNameMap* map = find_new_atom_name_map(residue.GetName());
    if (map == nullptr) return;
    std::vector<std::pair<Atom*, const char*>> renames;
    for (int k = 0; k < map->count; ++k) {
        for (Atom* atom : residue.FindAtomsByName(map->pairs[k].first)) renames.emplace_back(atom, map->pairs[k].second);
    }
    for (const auto& [atom, name] : renames) atom->SetLabelAtomId(name);
    // The index is not updated here, so the terminal oxygen is found under
    // its old name.
    for (Atom* atom : residue.FindAtomsByName("OXT")) atom->SetLabelAtomId("O''");
}

void use_older_nucleotide_names(Residue& residue) {
    const std::string read_name = residue.GetName();
    const std::string name = older_residue_name(read_name.c_str());
    bool changed = name != read_name;
    if (changed) residue.SetName(name.c_str());
    const NucleotideNaming naming = nucleotide_naming(residue, changed);
    if (!changed && !naming.nucleotide) return;
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        Atom* atom = residue.GetAtom(slot);
        if (atom == nullptr) continue;
        if (name != atom->GetLabelCompId()) atom->SetLabelCompId(name.c_str());
        if (!naming.nucleotide) continue;
        std::string label = atom->GetLabelAtomId();
        if (rename_nucleotide_atom(label, naming)) {
            atom->SetLabelAtomId(label.c_str());
            changed = true;
        }
        std::string pdb_name = atom->GetAuthAtomId();
        if (!pdb_name.empty() && rename_nucleotide_atom(pdb_name, naming)) {
            atom->SetAuthAtomId(pdb_name.c_str());
            changed = true;
        }
    }
    if (changed) residue.RebuildNameIndex();
}

std::string older_atom_name(Residue& residue, const char* atom_name) {
    std::string name = atom_name != nullptr ? atom_name : "";
    const NucleotideNaming naming = nucleotide_naming(residue, false);
    if (naming.nucleotide) rename_nucleotide_atom(name, naming);
    return name;
}

int remediate_hydrogen_names(Residue& residue, int input_format, int apply_maps, int author_items_complete,
                             int both_chain_items) {
    bool changed = false;
    bool keys_changed = false;
    if (is_water_name(residue.GetName())) {
        residue.SetName("HOH");
        changed = true;
    }
    // Today's deoxynucleotide names ("DA") take their older spelling ("A",
    // deoxy) as the residue's name; the PDB-file and original-author names
    // keep the file's.
    const std::string read_name = residue.GetName();
    const std::string name = older_residue_name(read_name.c_str());
    if (name != read_name) {
        residue.SetName(name.c_str());
        changed = true;
    }
    const NucleotideNaming naming = nucleotide_naming(residue, name != read_name);
    const bool water = name == "HOH";
    int result = 0;

    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        Atom* atom = residue.GetAtom(slot);
        if (atom == nullptr) continue;
        const std::string old_key_comp = atom->GetLabelCompId();
        const std::string old_key_atom = atom->GetAuthAtomId();
        if (input_format == 7) {
            atom->SetAuthSeqId(atom->GetLabelSeqId());
            atom->SetAuthAsymId(atom->GetLabelAsymId());
            atom->SetAuthCompId(read_name.c_str());
            atom->SetAuthAtomId(atom->GetLabelAtomId());
        } else {
            if (author_items_complete == 0) {
                if (atom->GetAuthSeqId() == kAbsentResidueNumber) {
                    atom->SetAuthSeqId(atom->GetZebAuthSeqId() != kAbsentResidueNumber ? atom->GetZebAuthSeqId()
                                                                                      : atom->GetLabelSeqId());
                }
                if (atom->GetAuthCompId()[0] == '\0') atom->SetAuthCompId(read_name.c_str());
                if (atom->GetAuthAsymId()[0] == '\0' && both_chain_items == 0) {
                    atom->SetAuthAsymId(atom->GetZebAuthAsymId()[0] != '\0' ? atom->GetZebAuthAsymId()
                                                                           : atom->GetLabelAsymId());
                }
                if (atom->GetAuthAtomId()[0] == '\0') atom->SetAuthAtomId(atom->GetLabelAtomId());
            }
            if (atom->GetZebAuthSeqId() == kAbsentResidueNumber) {
                atom->SetZebAuthSeqId(atom->GetAuthSeqId() != kAbsentResidueNumber ? atom->GetAuthSeqId()
                                                                                  : atom->GetLabelSeqId());
            }
            if (atom->GetZebAuthCompId()[0] == '\0') {
                atom->SetZebAuthCompId(atom->GetAuthCompId()[0] != '\0' ? atom->GetAuthCompId()
                                                                       : atom->GetLabelCompId());
            }
            if (atom->GetZebAuthAsymId()[0] == '\0') {
                atom->SetZebAuthAsymId(both_chain_items == 1 || atom->GetAuthAsymId()[0] != '\0'
                                           ? atom->GetAuthAsymId()
                                           : atom->GetLabelAsymId());
            }
            if (atom->GetZebAuthAtomName()[0] == '\0') {
                atom->SetZebAuthAtomName(atom->GetAuthAtomId()[0] != '\0' ? atom->GetAuthAtomId()
                                                                         : atom->GetLabelAtomId());
            }
        }
        if (name != atom->GetLabelCompId()) atom->SetLabelCompId(name.c_str());
        if (water) atom->SetAuthCompId("HOH");

        std::string atom_name = atom->GetLabelAtomId();
        if (rename_atom(atom_name, naming, water)) changed = true;
        if (input_format == 7 || author_items_complete == 0) {
            if (atom_name != atom->GetAuthAtomId()) atom->SetAuthAtomId(atom_name.c_str());
        } else if (naming.nucleotide || water) {
            // The PDB-file names key the name index: the analyses look the
            // atoms up in the same spelling, whichever column gave them.
            std::string pdb_name = atom->GetAuthAtomId();
            if (rename_atom(pdb_name, naming, water)) atom->SetAuthAtomId(pdb_name.c_str());
        }
        if (atom_name != atom->GetLabelAtomId()) atom->SetLabelAtomId(atom_name.c_str());
        if (names_hydrogen(atom_name)) {
            atom->SetHydrogen(1);
            result = 1;
        }
        keys_changed = keys_changed || old_key_comp != atom->GetLabelCompId() || old_key_atom != atom->GetAuthAtomId();
    }
    // The name indexes follow every renamed name, also one the numbering
    // completion filled in.
    if (changed || keys_changed) residue.RebuildNameIndex();
    if (apply_maps != 0 &&
        (is_amino_acid(name.c_str()) || is_one_of(name, {"A", "C", "G", "T", "U"}))) {
        apply_hydrogen_name_maps(residue);
    }
    return result;
}
