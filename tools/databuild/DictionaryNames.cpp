#include "DictionaryNames.h"

#include <map>
#include <set>

namespace {

// Renames atoms and bonds at once; a rename that would give two atoms one
// name is refused (false).
bool Rename(LibraryComponent& c, const std::map<std::string, std::string>& to, int& changed) {
    std::set<std::string> names;
    for (const auto& a : c.atoms) {
        const auto found = to.find(a.name);
        if (!names.insert(found != to.end() ? found->second : a.name).second) return false;
    }
    auto renamed = [&](std::string& name) {
        const auto found = to.find(name);
        if (found != to.end() && found->second != name) {
            name = found->second;
            return true;
        }
        return false;
    };
    for (auto& a : c.atoms) changed += renamed(a.name);
    for (auto& b : c.bonds) {
        renamed(b.atom1);
        renamed(b.atom2);
    }
    return true;
}

}  // namespace

bool has_deoxy_variant(const std::string& id) { return id == "A" || id == "C" || id == "G" || id == "I"; }

std::string apply_dictionary_names(LibraryComponent& c) {
    std::map<std::string, std::string> to;
    if (c.id == "HOH") to = {{"H1", "1H"}, {"H2", "2H"}};
    if (to.empty()) return "";
    int changed = 0;
    if (!Rename(c, to, changed)) return "names kept: renaming would repeat a name";
    return changed > 0 ? std::to_string(changed) + " atoms renamed" : "";
}
