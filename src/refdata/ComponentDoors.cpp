// The doors to the component dictionary (find_component and what is built on
// it). The dictionary itself is opened by init_filter_library.
//
// [component dictionary] Until the dictionary is wired in, no component is
// known: the five functions below stand for the dictionary's lookup and the
// component's fields and are never reached with a component. Wiring replaces
// them by ComponentDictionary::Get on the global dictionary and the
// ChemComponent members (record kind, record type, formula, FindAtom/GetAtom
// with the atom's align value).
#include <strings.h>

#include <cstdio>
#include <string>

#include "core/ErrorLog.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

ChemComponent* dictionary_get(const char* /*id*/) {
    return nullptr;
}
int* record_kind_of(ChemComponent* /*component*/) {
    return nullptr;
}
const char* record_type_of(const ChemComponent* /*component*/) {
    return nullptr;
}
const char* formula_of(const ChemComponent* /*component*/) {
    return nullptr;
}
int atom_align_of(const ChemComponent* /*component*/, const char* /*atom*/) {
    return -1;
}

}  // namespace

ChemComponent* find_component(const char* residue_name) {
    if (residue_name == nullptr) return nullptr;
    ChemComponent* component = dictionary_get(residue_name);
    if (component != nullptr) {
        int* kind = record_kind_of(component);
        if (kind != nullptr && *kind < 0) *kind = get_token_index(record_type_of(component)) + 1;
    }
    return component;
}

ChemComponent* find_component_variant(const char* residue_name, int deoxy) {
    if (residue_name == nullptr || deoxy == 0) return find_component(residue_name);
    std::string name = residue_name[0] == '+' ? residue_name + 1 : residue_name;
    name += "NOO";
    return find_component(name.c_str());
}

int residue_token(const char* residue_name, int* unknown) {
    if (unknown != nullptr) *unknown = 0;
    const char* name = residue_name != nullptr ? residue_name : "";
    if (ChemComponent* component = find_component(name)) {
        if (const int* kind = record_kind_of(component)) return *kind;
    }
    if (strcasecmp(name, "UNL") != 0) {
        error_log_printf(1, "Unrecognized residue name %s\n", name);
        if (unknown != nullptr) *unknown = 1;
    }
    return kind_HETAIN;
}

int component_atom_alignment(const char* residue_name, const char* atom_name) {
    if (residue_name == nullptr || residue_name[0] == '\0' || atom_name == nullptr) return -1;
    const ChemComponent* component = find_component(residue_name);
    return component != nullptr ? atom_align_of(component, atom_name) : -1;
}

const char* component_formula(const char* residue_name) {
    const ChemComponent* component = find_component(residue_name);
    return component != nullptr ? formula_of(component) : nullptr;
}
