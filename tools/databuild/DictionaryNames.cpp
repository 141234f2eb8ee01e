#include "DictionaryNames.h"

#include <cctype>
#include <map>
#include <set>

#include "refdata/AtomNameMaps.h"
#include "refdata/ResidueTables.h"

namespace {

using NameMap = std::map<std::string, std::string>;

bool IsNucleotide(const std::string& id) {
    return id == "A" || id == "C" || id == "G" || id == "I" || id == "T" || id == "U";
}

// Renames atoms and bonds at once; a rename that would give two atoms one
// name is refused (false).
bool Rename(LibraryComponent& c, const NameMap& to, int& changed) {
    std::set<std::string> names;
    for (const auto& a : c.atoms) {
        const auto found = to.find(a.name);
        if (!names.insert(found != to.end() ? found->second : a.name).second) return false;
    }
    auto renamed = [&](std::string& name) {
        const auto found = to.find(name);
        if (found == to.end() || found->second == name) return false;
        name = found->second;
        return true;
    };
    for (auto& a : c.atoms) changed += renamed(a.name);
    for (auto& b : c.bonds) {
        renamed(b.atom1);
        renamed(b.atom2);
    }
    return true;
}

// The older nucleotide names: the newer-name map read backwards (the first
// pair that has the library's name), "OP3" as "O3P", and "*" for every other
// sugar prime.
NameMap OlderNucleotideNames(const LibraryComponent& c) {
    NameMap to;
    const AtomNameMap* newer = find_new_atom_name_map(c.id.c_str());
    for (const auto& a : c.atoms) {
        std::string older;
        for (int k = 0; newer != nullptr && k < newer->count && older.empty(); ++k) {
            if (a.name == newer->pairs[k].second) older = newer->pairs[k].first;
        }
        if (older.empty() && a.name == "OP3") older = "O3P";
        if (older.empty() && a.name.find('\'') != std::string::npos) {
            older = a.name;
            for (size_t i = 0; i < older.size() && i < 5; ++i) {
                if (older[i] == '\'') older[i] = '*';
            }
        }
        if (!older.empty()) to[a.name] = older;
    }
    return to;
}

// A nucleotide other than the six bases and their deoxy names (DA ... DU,
// which the readers name by their base): a DNA or RNA component of the
// library, or one the readers treat as a modified nucleotide.
bool IsOtherNucleotide(const LibraryComponent& c) {
    if (IsNucleotide(c.id) || c.id != older_residue_name(c.id.c_str())) return false;
    std::string group = c.group;
    for (char& ch : group) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return group == "dna" || group == "rna" || is_modified_nucleotide(c.id.c_str());
}

// The names the readers give a residue of such a nucleotide: its
// sugar-phosphate names in the older spelling, its other names as they are.
NameMap OtherNucleotideNames(const LibraryComponent& c) {
    NameMap to;
    for (const auto& a : c.atoms) {
        std::string name = a.name;
        if (older_nucleotide_spelling(name)) to[a.name] = name;
    }
    return to;
}

// What the remediation's hydrogen maps do to a residue of this name: the
// carbon-bound pairs two at a time (both old names present), then the
// nitrogen-bound pairs one at a time, each map looking at the names as they
// were before it.
bool ApplyHydrogenMaps(LibraryComponent& c, int& changed) {
    if (const AtomNameMap* carbon = find_carbon_hydrogen_map(c.id.c_str())) {
        NameMap to;
        for (int k = 0; 2 * k + 1 < carbon->count; ++k) {
            const AtomNamePair& p = carbon->pairs[2 * k];
            const AtomNamePair& q = carbon->pairs[2 * k + 1];
            if (c.FindAtom(p.first) >= 0 && c.FindAtom(q.first) >= 0) {
                to[p.first] = p.second;
                to[q.first] = q.second;
            }
        }
        if (!Rename(c, to, changed)) return false;
    }
    if (const AtomNameMap* nitrogen = find_nitrogen_hydrogen_map(c.id.c_str())) {
        NameMap to;
        for (int k = 0; k < nitrogen->count; ++k) {
            if (c.FindAtom(nitrogen->pairs[k].first) >= 0) to[nitrogen->pairs[k].first] = nitrogen->pairs[k].second;
        }
        if (!Rename(c, to, changed)) return false;
    }
    return true;
}

}  // namespace

bool has_deoxy_variant(const std::string& id) { return id == "A" || id == "C" || id == "G" || id == "I"; }

std::string apply_dictionary_names(LibraryComponent& c) {
    const LibraryComponent before = c;
    int changed = 0;
    bool ok = true;
    if (c.id == "HOH") {
        ok = Rename(c, {{"H1", "1H"}, {"H2", "2H"}}, changed);
    } else if (IsNucleotide(c.id)) {
        ok = Rename(c, OlderNucleotideNames(c), changed);
        if (ok && c.id != "I") ok = ApplyHydrogenMaps(c, changed);
    } else if (IsOtherNucleotide(c)) {
        ok = Rename(c, OtherNucleotideNames(c), changed);
    } else if (is_amino_acid(c.id.c_str())) {
        ok = ApplyHydrogenMaps(c, changed);
    }
    if (!ok) {
        c = before;
        return "library names kept: renaming would give two atoms one name";
    }
    return changed > 0 ? std::to_string(changed) + " atoms renamed" : "";
}
