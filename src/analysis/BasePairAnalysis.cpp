// The entry's base-pair analysis: frames of the first model's nucleotides,
// the pair search among them, and a second search that pairs a nucleic-acid
// chain with the symmetry copy of itself that most of its contacts reach,
// for duplexes that the crystal builds from one strand.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/BasePairs.h"
#include "analysis/CloseContacts.h"
#include "model/Chain.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/Residue.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

// One symmetry copy of a chain that contacts the chain itself.
struct SymmetryPartner {
    std::string chain;  // label chain id
    int op = 0;         // 0-based
    int shift[3] = {0, 0, 0};
    int count = 0;
};

// True when the residue has no alternate-location id (null or empty) or its first one is 'A', 'a'
// or '1', so that each residue contributes one frame in the first pass.
bool first_location(const char* alt_ids) {
    const char c = alt_ids != nullptr ? alt_ids[0] : '\0';
    return c == '\0' || c == 'A' || c == 'a' || c == '1';
}

// Collects the model's chains in their stored order, keeping only those whose type is kind_ATOMN.
std::vector<Chain*> nucleic_chains(Model& model) {
    std::vector<Chain*> chains;
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        Chain* chain = model.ChainAtOrder(i);
        if (chain != nullptr && chain->type > 0 && chain->type == kind_ATOMN) chains.push_back(chain);
    }
    return chains;
}

}  // namespace

// Nothing is done without a model or crystal data, or when base_pairs already holds entries. The
// first search uses the first model only; the symmetry search runs afterwards.
void ValidationEntry::AnalyzeBasePairs() {
    if (models.empty() || !crystal || !base_pairs.empty()) return;
    Model& model = *models.front();
    const std::vector<Chain*> chains = nucleic_chains(model);

    FrameList frames;
    for (Chain* chain : chains) {
        for (int i = 0; i < chain->OrderedResidueCount(); ++i) {
            Residue* residue = chain->ResidueAtOrder(i);
            if (residue == nullptr || !first_location(residue->GetAltIds())) continue;
            if (auto frame = fit_base_frame(*residue, 0, 0, 0, 0, crystal.get())) frames.push_back(std::move(frame));
        }
    }
    if (frames.empty()) return;
    const int found = find_base_pairs(*this, frames);
    frames.clear();
    // A lone chain that already pairs within itself needs no symmetry partner. With several chains
    // the search goes on even after pairs are found, but only a dominant copy is used (see the
    // check on chains.size() below).
    if (chains.size() == 1 && found > 0) return;
    if (crystal->space_group == "P 1") return;

    std::unique_ptr<CrystalAtomSet> set = BuildCrystalAtomSet(*crystal, model, 1);
    if (!set) return;
    ContactRecords found_contacts = FindAtomPairs(*set, 2.2, 3.5, "sym", "kind atomn", "kind atomn", 0);
    if (found_contacts.empty()) return;

    // Contacts of a chain with its own symmetry copies, counted per copy.
    std::vector<SymmetryPartner> partners;
    std::map<std::tuple<std::string, int, int, int, int>, size_t> rows;
    for (const auto& contact : found_contacts) {
        // Contacts made through the first operator are skipped whatever their shifts, and so are
        // contacts between different chains. Only a chain touching its own copy under another
        // operator is counted.
        if (contact->operator_number == 1 || contact->chain1 != contact->chain2) continue;
        const auto key = std::make_tuple(contact->chain1, static_cast<int>(contact->operator_number), contact->shift_a,
                                         contact->shift_b, contact->shift_c);
        // emplace keeps the existing index when the key was seen before, so each copy gets one
        // row. Rows stay in first-seen order, and the strict comparison below lets the earliest
        // copy win ties.
        const auto [at, added] = rows.emplace(key, partners.size());
        if (added) {
            partners.push_back({contact->chain1,
                                contact->operator_number - 1,
                                {contact->shift_a, contact->shift_b, contact->shift_c},
                                0});
        }
        ++partners[at->second].count;
    }
    const size_t contact_count = found_contacts.size();
    found_contacts.clear();
    if (partners.empty()) return;
    const SymmetryPartner* chosen = &partners.front();
    for (const SymmetryPartner& partner : partners) {
        if (partner.count > chosen->count) chosen = &partner;
    }
    // The total includes the skipped contacts. With 90 contacts in all, 31 on one copy is dominant
    // (31 > 20 and 31 > 30), but 30 is not.
    const bool dominant =
        chosen->count > 20 && chosen->count > static_cast<int>(contact_count / 3);
    if (chains.size() != 1 && !dominant) return;
    // A pair already recorded within the chosen chain means the chain's duplex was found, so no
    // copy is fitted.
    for (const auto& pair : pair_parameters) {
        if (pair->label_chain1 == chosen->chain && pair->label_chain2 == chosen->chain) return;
    }

    // For each residue of the chosen chain, its own frame and its copy's frame are appended. The
    // second search then sees both strands of the crystal-built duplex.
    for (Chain* chain : chains) {
        if (chain->label_asym_id != chosen->chain) continue;
        for (int i = 0; i < chain->OrderedResidueCount(); ++i) {
            Residue* residue = chain->ResidueAtOrder(i);
            if (residue == nullptr) continue;
            if (auto frame = fit_base_frame(*residue, 0, 0, 0, 0, crystal.get())) frames.push_back(std::move(frame));
            if (auto copy = fit_base_frame(*residue, chosen->op, chosen->shift[0], chosen->shift[1], chosen->shift[2],
                                           crystal.get()))
                frames.push_back(std::move(copy));
        }
    }
    if (!frames.empty()) find_base_pairs(*this, frames);
}
