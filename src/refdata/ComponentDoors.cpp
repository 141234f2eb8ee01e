// The doors to the component dictionary (find_component and what is built on
// it). The dictionary itself is opened by init_filter_library.
#include <strings.h>

#include <cstdio>
#include <string>

#include "core/ErrorLog.h"
#include "refdata/ChemComponent.h"
#include "refdata/ComponentDictionary.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

ChemComponent* find_component(const char* residue_name) {
    if (residue_name == nullptr) return nullptr;
    ComponentDictionary* dictionary = component_dictionary();
    ChemComponent* component = dictionary != nullptr ? dictionary->Get(residue_name) : nullptr;
    // recordKind starts at -1 and is filled once per component. A token index of 0 gives kind 1.
    if (component != nullptr && component->recordKind < 0) {
        component->recordKind = get_token_index(component->recordType.c_str()) + 1;
    }
    return component;
}

ChemComponent* find_component_variant(const char* residue_name, int deoxy) {
    // With deoxy set, the looked-up id gains "NOO": "+A" becomes "ANOO", the name that MakeDeoxy
    // gives.
    if (residue_name == nullptr || deoxy == 0) return find_component(residue_name);
    std::string name = residue_name[0] == '+' ? residue_name + 1 : residue_name;
    name += "NOO";
    return find_component(name.c_str());
}

int is_nucleotide_component(const char* residue_name) {
    const ChemComponent* component = find_component(residue_name);
    // Only record type "ATOMN" counts as a nucleotide.
    return component != nullptr && component->recordType == "ATOMN" ? 1 : 0;
}

int residue_token(const char* residue_name, int* unknown) {
    if (unknown != nullptr) *unknown = 0;
    const char* name = residue_name != nullptr ? residue_name : "";
    if (const ChemComponent* component = find_component(name)) return component->recordKind;
    // "UNL", in any case, is taken as a known placeholder: it is not logged and does not set
    // unknown. Every name not found gets kind_HETAIN.
    if (strcasecmp(name, "UNL") != 0) {
        error_log_printf(1, "Unrecognized residue name %s\n", name);
        if (unknown != nullptr) *unknown = 1;
    }
    return kind_HETAIN;
}

int component_atom_alignment(const char* residue_name, const char* atom_name) {
    if (residue_name == nullptr || residue_name[0] == '\0' || atom_name == nullptr) return -1;
    ChemComponent* component = find_component(residue_name);
    const _SIndex* atom = component != nullptr ? component->FindAtom(atom_name) : nullptr;
    // The name index key holds the atom's position, which selects the atom whose alignment code is
    // returned; -1 when the residue or atom is not found.
    return atom != nullptr ? component->GetAtom(atom->GetIndex())->align : -1;
}

const char* component_formula(const char* residue_name) {
    const ChemComponent* component = find_component(residue_name);
    // An empty formula is reported as null, not as an empty text.
    return component != nullptr && !component->formula.empty() ? component->formula.c_str() : nullptr;
}
