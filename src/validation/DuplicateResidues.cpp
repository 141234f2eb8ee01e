#include "validation/DuplicateResidues.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/Model.h"
#include "model/Structure.h"

namespace {

// Number text is the author number with its insertion code, kept whole
// (a five-character number with a code is six characters).
struct ResidueTag {
    std::string chain;
    std::string number;
    std::string name;
};

bool same_place(const ResidueTag& a, const ResidueTag& b) {
    return a.chain == b.chain && a.number == b.number;
}

}  // namespace

void CheckDuplicateResidues(Model& model, const Structure& entry, FILE* letter, int* count) {
    std::vector<ResidueTag> tags;
    for (int c = 0; c < model.OrderedChainCount(); ++c) {
        const Chain& chain = *model.ChainAtOrder(c);
        for (int k = 0; k < chain.KeyCount(); ++k) {
            const ResidueKey* key = chain.GetResidueKey(k);
            if (key == nullptr || key->skip != 0 || key->residue == nullptr) continue;
            tags.push_back({chain.auth_asym_id, key->auth_number.str() + key->ins_code.str(),
                            key->auth_name.str()});
        }
    }
    // By chain id, then number text, byte-wise; a group keeps the order in
    // which its residues came.
    std::stable_sort(tags.begin(), tags.end(), [](const ResidueTag& a, const ResidueTag& b) {
        if (a.chain != b.chain) return a.chain < b.chain;
        return a.number < b.number;
    });
    for (size_t first = 0; first < tags.size();) {
        size_t end = first + 1;
        while (end < tags.size() && same_place(tags[first], tags[end])) ++end;
        if (end - first > 1) {
            std::fprintf(letter, "%s: Error: Residues ( ", entry.name.c_str());
            for (size_t i = first; i < end; ++i) std::fprintf(letter, "%s ", tags[i].name.c_str());
            std::fprintf(letter, ") have same chain_ID '%s' and residue number '%s'\n",
                         tags[first].chain.c_str(), tags[first].number.c_str());
            if (count != nullptr) ++*count;
        }
        first = end;
    }
}
