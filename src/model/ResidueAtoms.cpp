/*
 * Fills in each atom's element, name alignment and hydrogen flag from the dictionary component of
 * the residue's name, or from the atom name when there is none. Ambiguous element guesses are then
 * settled across the whole residue, and the atoms are ordered by their positions in the components
 * listed in the names-met text. assign_atom_elements should run before order_atoms_by_component,
 * which reads the hydrogen flag and element symbol it sets. Both functions go by slot and skip
 * removed atoms. The ordering changes only the atom order, never the slots or the name indexes.
 */
#include "model/ResidueAtoms.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/Residue.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// Exact, case-sensitive match of the two water names.
bool IsWater(const char* name) { return std::strcmp(name, "HOH") == 0 || std::strcmp(name, "DOD") == 0; }

// Whole-string comparison against each name; an empty list gives false.
bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (text == name) return true;
    }
    return false;
}

// The guesses that may stand for another element; only these enter the guess list.
bool IsListedElement(const std::string& e) {
    return IsOneOf(e, {"CA", "CD", "CE", "N", "AC", "NP", "NO"});
}

bool IsHydrogenSymbol(const char* e) { return std::strcmp(e, "H") == 0 || std::strcmp(e, "D") == 0; }

std::string ElementOfName(const char* name) {
    return element_from_atom_name(name);
}

// Lookup name of an atom in its component: a water oxygen is "O".
std::string LookupName(const Atom& atom) {
    const char* name = atom.GetAuthAtomId();
    if (IsWater(atom.GetAuthCompId()) && name[0] == 'O') return "O";
    return name;
}

// Null when the component has no atom of that name; ComponentPosition gives -1 then, else the same
// index.
const ComponentAtom* ComponentAtomNamed(ChemComponent* component, const char* name) {
    const _SIndex* key = component->FindAtom(name);
    return key != nullptr ? component->GetAtom(key->GetIndex()) : nullptr;
}

int ComponentPosition(ChemComponent* component, const char* name) {
    const _SIndex* key = component->FindAtom(name);
    return key != nullptr ? key->GetIndex() : -1;
}

struct GuessedElement {
    std::string name;
    std::string element;
    bool changed = false;
};

// The letter after the first "N" of the name, when it is an element symbol
// by itself; 0 otherwise.
char LetterAfterN(const std::string& name) {
    // Only the first 'N' counts: in "NCN" the letter checked is 'C'; a name ending at its first
    // 'N' gives 0.
    const size_t n = name.find('N');
    if (n == std::string::npos || n + 1 >= name.size()) return 0;
    const char letter = name[n + 1];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return 0;
    const char symbol[2] = {letter, '\0'};
    return element_index(symbol) > 0 ? letter : 0;
}

// Ambiguous guesses settle together: two or more of CA/CD/CE make carbons,
// four or more of the nitrogen, actinium and neptunium/nobelium readings
// make what the name spells.
void ResolveGuesses(std::vector<GuessedElement>& guesses) {
    // Counts are over distinct names, since NoteGuess records each name once.
    int carbons = 0;
    int nitrogens = 0;
    int actiniums = 0;
    int np_no = 0;
    for (const GuessedElement& g : guesses) {
        if (IsOneOf(g.element, {"CA", "CD", "CE"})) ++carbons;
        if (g.element == "N" && LetterAfterN(g.name) != 0) ++nitrogens;
        if (g.element == "AC") ++actiniums;
        if (IsOneOf(g.element, {"NP", "NO"})) ++np_no;
    }
    // Each guess holds one element, so at most one branch applies; with four N guesses such as
    // "NC1" whose letter is accepted by element_index, "NC1" becomes "C".
    for (GuessedElement& g : guesses) {
        if (carbons >= 2 && IsOneOf(g.element, {"CA", "CD", "CE"})) {
            g.element = "C";
            g.changed = true;
        } else if (nitrogens >= 4 && g.element == "N" && LetterAfterN(g.name) != 0) {
            g.element = std::string(1, LetterAfterN(g.name));
            g.changed = true;
        } else if (actiniums >= 4 && g.element == "AC") {
            g.element = "C";
            g.changed = true;
        } else if (np_no >= 4 && IsOneOf(g.element, {"NP", "NO"})) {
            g.element = g.element == "NP" ? "P" : "O";
            g.changed = true;
        }
    }
}

// A name already noted keeps its first guess.
void NoteGuess(std::vector<GuessedElement>& guesses, const std::string& name, const std::string& e) {
    if (!IsListedElement(e)) return;
    for (const GuessedElement& g : guesses) {
        if (g.name == name) return;
    }
    guesses.push_back({name, e, false});
}

}  // namespace

// Gives 0 for four-character names, two-letter elements, or an element first found at the second
// character ("1HB" with "H"). A one-letter element elsewhere gives 1 ("CA" with "C"). When the
// second character equals it, D, H and C give 1 ("CC") and others 0 ("NN" with "N").
int atom_name_alignment(const char* atom_name, const char* element) {
    const size_t name_length = std::strlen(atom_name);
    const size_t element_length = std::strlen(element);
    if (name_length == 4) return 0;
    const char* found = element_length > 0 ? std::strstr(atom_name, element) : nullptr;
    if (found == atom_name + 1) return 0;
    if (element_length == 2) return 0;
    if (element_length != 1) return 1;
    if (name_length < 2 || element[0] != atom_name[1]) return 1;
    if (element[0] == 'D' || element[0] == 'H' || element[0] == 'C') return 1;
    return 0;
}

void assign_atom_elements(Residue& residue) {
    if (residue.AtomCount() == 0) return;
    ChemComponent* component = find_component(residue.GetName());
    int counted = 0;
    std::vector<GuessedElement> guesses;
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        Atom* atom = residue.GetAtom(slot);
        if (atom == nullptr || residue.IsRemoved(slot)) continue;
        ++counted;
        // The flag is set again only at the end of the component branch, so atoms of a residue
        // without component never get it.
        atom->SetHydrogen(0);
        const std::string name = atom->GetAuthAtomId();
        const bool has_element = atom->GetTypeSymbol()[0] != '\0';
        // Without a component an element already given is kept; only guessed atoms get an
        // alignment here.
        if (component == nullptr) {
            if (has_element) continue;
            const std::string e = ElementOfName(name.c_str());
            NoteGuess(guesses, name, e);
            atom->SetTypeSymbol(e.c_str());
            atom->SetAlign(atom_name_alignment(name.c_str(), e.c_str()));
            continue;
        }
        const std::string lookup = LookupName(*atom);
        // The dictionary atom supplies the element only when none was given, but its alignment
        // always.
        if (const ComponentAtom* known = ComponentAtomNamed(component, lookup.c_str())) {
            if (!has_element) atom->SetTypeSymbol(known->element.c_str());
            atom->SetAlign(known->align);
        } else if (IsOneOf(name, {"1H", "2H", "3H"})) {
            atom->SetTypeSymbol("H");
        } else if (IsOneOf(name, {"1D", "2D", "3D"})) {
            atom->SetTypeSymbol("D");
        } else {
            if (!has_element) {
                std::string e = ElementOfName(lookup.c_str());
                // Two-letter guesses such as "CA" are cut to "C", except in HETAI and HETIC
                // components, where they stay and go to the guess list.
                if (IsOneOf(e, {"CA", "CD", "CE", "NA", "NB", "PA", "PB"}) &&
                    component->recordKind != kind_HETAI && component->recordKind != kind_HETIC) {
                    e.resize(1);
                }
                NoteGuess(guesses, lookup, e);
                atom->SetTypeSymbol(e.c_str());
            }
            atom->SetAlign(atom_name_alignment(lookup.c_str(), atom->GetTypeSymbol()));
        }
        // In ATOMP components these symbols, given or guessed, are read as hydrogen.
        if (component->recordKind == kind_ATOMP &&
            IsOneOf(atom->GetTypeSymbol(), {"HE", "HF", "HG", "HO"})) {
            atom->SetTypeSymbol("H");
        }
        if (IsHydrogenSymbol(atom->GetTypeSymbol())) atom->SetHydrogen(1);
    }

    ResolveGuesses(guesses);
    // A changed guess applies to every kept atom of that PDB name, alternate locations included;
    // the hydrogen flag is not revisited.
    for (const GuessedElement& g : guesses) {
        if (!g.changed) continue;
        for (int slot = 0; slot < residue.AtomCount(); ++slot) {
            Atom* atom = residue.GetAtom(slot);
            if (atom == nullptr || residue.IsRemoved(slot) || g.name != atom->GetAuthAtomId()) continue;
            atom->SetTypeSymbol(g.element.c_str());
            atom->SetAlign(atom_name_alignment(atom->GetAuthAtomId(), g.element.c_str()));
        }
    }
    // Only kept atoms are counted, and the flag is never cleared here.
    if (counted == 1) residue.SetSingleAtom(1);
}

void order_atoms_by_component(Residue& residue) {
    // UNL residues and residues without atoms keep their atom order.
    if (residue.AtomCount() == 0 || std::strcmp(residue.GetName(), "UNL") == 0) return;

    struct Block {
        std::string name;
        ChemComponent* component;
        int offset;
        int next_extra;
    };
    std::vector<Block> blocks;
    const std::string& names = residue.GetNamesMet();
    int offset = 0;
    // One block per names-met word, in text order. A word without a component returns before the
    // order is cleared, leaving it as it was.
    for (size_t at = 0; at < names.size();) {
        const size_t start = names.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        size_t end = names.find(' ', start);
        if (end == std::string::npos) end = names.size();
        const std::string word = names.substr(start, end - start);
        at = end;
        ChemComponent* component = find_component(word.c_str());
        if (component == nullptr) return;
        // Each name's block starts after the previous block and its extras.
        if (!blocks.empty()) offset += 4 * (blocks.back().component->atomCount + 4);
        blocks.push_back({word, component, offset, component->atomCount + 4});
    }
    if (blocks.empty()) return;

    // Atoms of a name that matches none of the blocks keep their input order
    // after everything else.
    constexpr int kUnmatched = 1 << 29;
    // Removed atoms are not reinserted, so the walk no longer meets them; equal values sort by
    // alternate id, then insertion.
    residue.ClearAtomOrder();
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        const Atom* atom = residue.GetAtom(slot);
        if (atom == nullptr || residue.IsRemoved(slot)) continue;
        Block* block = nullptr;
        // The first block with the atom's label component name wins, so a repeated word uses its
        // first block.
        for (Block& b : blocks) {
            if (b.name == atom->GetLabelCompId()) {
                block = &b;
                break;
            }
        }
        if (block == nullptr) {
            residue.InsertAtomOrder(kUnmatched + slot, atom->GetLabelAltId(), slot);
            continue;
        }
        std::string name = LookupName(*atom);
        int position = ComponentPosition(block->component, name.c_str());
        // A deuterium missing from the component is retried with its first 'D' turned to 'H', e.g.
        // "DG1" to "HG1".
        if (position < 0 && atom->IsHydrogen()) {
            const size_t d = name.find('D');
            if (d != std::string::npos) {
                name[d] = 'H';
                position = ComponentPosition(block->component, name.c_str());
            }
        }
        const std::string pdb_name = atom->GetAuthAtomId();
        int value;
        if (position >= 0) {
            value = position + block->offset + (IsHydrogenSymbol(atom->GetTypeSymbol()) ? 3 : 0);
        } else if (pdb_name == "1H" || pdb_name == "1D") {
            value = block->offset + block->component->heavyAtomCount + 1;
        } else if (pdb_name == "2H" || pdb_name == "2D") {
            value = block->offset + block->component->heavyAtomCount + 2;
        } else if (pdb_name == "3H" || pdb_name == "3D") {
            value = block->offset + block->component->heavyAtomCount + 3;
        } else {
            // Other atoms take the block's extra values in slot order.
            value = block->offset + block->next_extra++;
        }
        residue.InsertAtomOrder(value, atom->GetLabelAltId(), slot);
    }
}

void rename_atoms_by_map(Residue& residue) {
    // Only the label atom id changes; the PDB atom name and the name index stay as they are.
    for (Atom* atom : residue.FindAtomsByName("H")) atom->SetLabelAtomId("H1");
}
