// refdata component ID: one component of the dictionary, its atoms and bonds.
#include <cstdio>
#include <map>
#include <string>

#include "Command.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"

namespace {

int ShowComponent(const std::string& root, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "Usage: refdata component ID\n");
        return 2;
    }
    // A library that fails to load has already printed its message; the command ends with 1.
    if (!load_filter_library(root)) return 1;
    ChemComponent* c = find_component(args[0].c_str());
    if (c == nullptr) {
        std::fprintf(stderr, "refdata: no component \"%s\" in the dictionary\n", args[0].c_str());
        return 1;
    }
    // The header line gives the id, record type, formula, atom count and heavy atom count,
    // separated by tabs.
    std::printf("%s\t%s\t%s\t%d\t%d\n", c->id.c_str(), c->recordType.c_str(), c->formula.c_str(), c->atomCount,
                c->heavyAtomCount);
    // Maps each atom name to its index; it is filled before any bond is printed.
    std::map<std::string, int> position;
    for (int i = 0; i < c->atomCount; ++i) {
        const ComponentAtom* a = c->GetAtom(i);
        position[a->name] = i;
        std::printf("atom\t%s\t%s\t%d\t%d\n", a->name.c_str(), a->element.c_str(), a->align, a->hydrogen);
    }
    // Each bond once, from the atom that comes first.
    for (int i = 0; i < c->atomCount; ++i) {
        const ComponentAtom* a = c->GetAtom(i);
        for (int j = 0; j < a->BondCount(); ++j) {
            const auto other = position.find(a->BondedAtom(j));
            // A bond is skipped when its partner comes at or before this atom, so C1 (index 0) and
            // O1 (index 1) print once, from C1; a partner not among the atoms is printed from this
            // side.
            if (other != position.end() && other->second <= i) continue;
            std::printf("bond\t%s\t%s\t%s\n", a->name.c_str(), a->BondedAtom(j), a->BondOrder(j));
        }
    }
    return 0;
}

const RefdataCommandRegistrar kComponent(RefdataCommand{"component", "ID", ShowComponent});

}  // namespace
