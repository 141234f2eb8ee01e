// structdump --contacts: the five contact lists of the letter, one record a
// line.
#include "contacts.h"

#include <cstdio>
#include <string>

#include "analysis/CloseContacts.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"

namespace {

// Empty fields print as "." so that no column of a contact line is blank.
const char* or_dot(const std::string& text) {
    return text.empty() ? "." : text.c_str();
}

// Looks only in the first model, by label chain, residue name, number and atom name, and returns
// the insertion code of the first match. No models, an empty chain or no match give an empty
// string.
std::string ins_code(ValidationEntry& entry, const std::string& atom, const std::string& chain,
                     const std::string& residue, int number) {
    if (entry.models.empty() || chain.empty()) return {};
    const auto atoms =
        entry.models.front()->FindAtomsByLabelChain(atom.c_str(), chain.c_str(), residue.c_str(), number, "");
    return atoms.empty() ? std::string() : std::string(atoms.front()->GetInsCode());
}

void print_atom(ValidationEntry& entry, const std::string& chain, const std::string& residue, int number,
                const std::string& atom, char alt) {
    // An alternate-location byte of 0 means none and prints as ".".
    const std::string alt_text = alt != 0 ? std::string(1, alt) : std::string();
    std::printf("\t%s\t%s\t%d\t%s\t%s\t%s", or_dot(chain), or_dot(residue), number,
                or_dot(ins_code(entry, atom, chain, residue, number)), or_dot(atom), or_dot(alt_text));
}

}  // namespace

void dump_contacts(ValidationEntry& entry, int format) {
    // Only PDB text and ZEB input (formats 0 and 1) read the link records here.
    if (format != 2) entry.ReadLinkRecords();
    entry.ReindexChains(1);
    // The cutoff is 3.5; the last argument is 0 when the entry's method is 4 and 1 for every other
    // method.
    FindCloseContacts(entry, 3.5, entry.method == 4 ? 0 : 1);
    // Names follow the order of entry.contacts, so list i prints under kNames[i].
    static const char* const kNames[] = {"asym", "sym", "water", "moved", "special"};
    for (int list = 0; list < ValidationEntry::kContactListCount; ++list) {
        for (const auto& c : entry.contacts[static_cast<size_t>(list)]) {
            std::printf("%s", kNames[list]);
            print_atom(entry, c->chain1, c->residue_name1, c->residue_number1, c->atom_name1, c->alt_id1);
            print_atom(entry, c->chain2, c->residue_name2, c->residue_number2, c->atom_name2, c->alt_id2);
            // The line ends with the operator number, the three cell shifts, the model number and
            // the distance to three decimals.
            std::printf("\t%d\t%d\t%d\t%d\t%d\t%.3f\n", c->operator_number, c->shift_a, c->shift_b, c->shift_c,
                        c->model_number, c->distance);
        }
    }
}
