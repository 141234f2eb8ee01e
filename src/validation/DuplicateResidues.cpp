#include "validation/DuplicateResidues.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "model/Model.h"
#include "model/Structure.h"

namespace {

// Number text is the author number with its insertion code, kept whole
// (a five-character number with a code is six characters); short enough
// to stay inside the string. The chain is ranked once by its id so that
// the sort compares a number first.
struct ResidueTag {
    uint32_t chain_rank;
    const Chain* chain;
    const ResidueKey* key;
    std::string number;
};

}  // namespace

void CheckDuplicateResidues(Model& model, const Structure& entry, FILE* letter, int* count) {
    // Chains by id, byte-wise: equal ids share a rank.
    std::vector<const std::string*> ids;
    ids.reserve(static_cast<size_t>(model.OrderedChainCount()));
    size_t keys = 0;
    for (int c = 0; c < model.OrderedChainCount(); ++c) {
        const Chain& chain = *model.ChainAtOrder(c);
        ids.push_back(&chain.auth_asym_id);
        keys += static_cast<size_t>(chain.KeyCount());
    }
    std::sort(ids.begin(), ids.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    ids.erase(std::unique(ids.begin(), ids.end(), [](const std::string* a, const std::string* b) { return *a == *b; }),
              ids.end());

    std::vector<ResidueTag> tags;
    tags.reserve(keys);
    for (int c = 0; c < model.OrderedChainCount(); ++c) {
        const Chain& chain = *model.ChainAtOrder(c);
        const auto rank = static_cast<uint32_t>(
            std::lower_bound(ids.begin(), ids.end(), &chain.auth_asym_id,
                             [](const std::string* a, const std::string* b) { return *a < *b; }) -
            ids.begin());
        for (int k = 0; k < chain.KeyCount(); ++k) {
            const ResidueKey* key = chain.GetResidueKey(k);
            if (key == nullptr || key->skip != 0 || key->residue == nullptr) continue;
            ResidueTag& tag = tags.emplace_back(ResidueTag{rank, &chain, key, {}});
            const std::string_view number = key->auth_number.view();
            const std::string_view code = key->ins_code.view();
            tag.number.reserve(number.size() + code.size());
            tag.number.append(number).append(code);
        }
    }
    // By chain id, then number text, byte-wise; a group keeps the order in
    // which its residues came.
    std::stable_sort(tags.begin(), tags.end(), [](const ResidueTag& a, const ResidueTag& b) {
        if (a.chain_rank != b.chain_rank) return a.chain_rank < b.chain_rank;
        return a.number < b.number;
    });
    for (size_t first = 0; first < tags.size();) {
        size_t end = first + 1;
        while (end < tags.size() && tags[end].chain_rank == tags[first].chain_rank &&
               tags[end].number == tags[first].number)
            ++end;
        if (end - first > 1) {
            std::fprintf(letter, "%s: Error: Residues ( ", entry.name.c_str());
            for (size_t i = first; i < end; ++i) std::fprintf(letter, "%s ", tags[i].key->auth_name.c_str());
            std::fprintf(letter, ") have same chain_ID '%s' and residue number '%s'\n",
                         tags[first].chain->auth_asym_id.c_str(), tags[first].number.c_str());
            if (count != nullptr) ++*count;
        }
        first = end;
    }
}
