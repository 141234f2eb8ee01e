// How residues become chains: placement, finishing a model, entities,
// symmetry and packing copies.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <string_view>
#include <unordered_map>

#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/ResidueAtoms.h"
#include "model/Sequence.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// True only for the residue names HOH and DOD. A chain counts as water elsewhere in this file when
// its current residue passes this test, so a water chain whose last residue has some other name is
// not treated as water.
bool IsWater(const Residue& residue) {
    const std::string_view name = residue.GetName();
    return name == "HOH" || name == "DOD";
}

// Name of a residue as placement sees it: its first atom's PDB residue name.
const char* PlacementName(const Residue& residue) {
    // A residue without atoms gives the empty string rather than null, so the name tests in
    // TryJoinLastChain simply find no match.
    const Atom* first = residue.FrontAtom();
    return first != nullptr ? first->GetAuthCompId() : "";
}

// Stops at the first name found; an empty list gives false.
bool HasAnyAtom(Residue& residue, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (residue.FindAtom(name) != nullptr) return true;
    }
    return false;
}

// Record kind derived from a residue name; unknown names are noted once.
int KindOfName(const char* name, std::string& unrecognized) {
    // UNL is given kind_HETAIN before the token lookup, so it is never noted as unrecognized.
    if (std::strcmp(name, "UNL") == 0) return kind_HETAIN;
    int unknown = 0;
    const int kind = residue_token(name, &unknown);
    // A name is noted only when the lookup flags it unknown, it is not empty and it is not already
    // in the list. Each name is followed by a space, so "ABC" then "XYZ" gives "ABC XYZ ". The
    // kind from residue_token is returned even for unknown names.
    if (unknown && name[0] != '\0' && !word_list_contains(unrecognized, name)) {
        unrecognized += name;
        unrecognized += ' ';
    }
    return kind;
}

}  // namespace

// Rebuilt only while stale. rank_ maps an array position to its place in order_, with -1 for
// chains that are not indexed. The loop runs in chain order, so each by_label_ list holds
// positions in rising rank. TryJoinByLabel's binary search depends on that.
void Model::RefreshPlacementIndex() {
    if (!placement_stale_) return;
    by_label_.clear();
    rank_.assign(chains_.size(), -1);
    for (int i = 0; i < VisibleChainCount(); ++i) {
        const int position = order_[static_cast<size_t>(i)].position;
        rank_[static_cast<size_t>(position)] = i;
        by_label_[chains_[static_cast<size_t>(position)]->label_asym_id].push_back(position);
    }
    placement_stale_ = false;
}

// Only chains at or after the walk cursor in chain order are tried, so residues keep filling the
// chain they were filling. For each chain the tests run in this order: water into a water chain, a
// residue met again by author name, number and insertion code, an alternate-location residue at
// the same number, a saccharide residue linked O-C to any residue of the chain, then a C-N or O-P
// link to the chain's current residue. Each success moves the cursor to that chain's rank.
bool Model::TryJoinByLabel(Residue& residue, int kind, const std::string& label,
                           std::unique_ptr<Residue>& holder, std::string& report) {
    const int cursor = walk_.Position();
    // An empty model, or a cursor that is off the end, leaves placement to the later tries.
    if (cursor < 0 || cursor >= VisibleChainCount()) return false;
    auto found = by_label_.find(label);
    if (found == by_label_.end()) return false;
    const std::vector<int>& positions = found->second;
    // The comparator takes a position and a rank. For example, with the cursor at rank 2 and the
    // label's chains at ranks 0, 3 and 5, the search starts at the chain of rank 3.
    auto from = std::lower_bound(positions.begin(), positions.end(), cursor,
                                 [this](int position, int rank) {
                                     return rank_[static_cast<size_t>(position)] < rank;
                                 });
    const Atom* first = residue.FrontAtom();
    const bool water = IsWater(residue);
    const bool has_alt = residue.GetAltIds()[0] != '\0';
    for (auto it = from; it != positions.end(); ++it) {
        const int position = *it;
        Chain& chain = *chains_[static_cast<size_t>(position)];
        // A hidden chain never takes a residue.
        if (hidden_[static_cast<size_t>(position)] || chain.label_asym_id != label) continue;
        const int rank = rank_[static_cast<size_t>(position)];
        Residue* current = chain.GetCurrentResidue();
        if (water && chain.type == kind_HETAS && current != nullptr && IsWater(*current)) {
            chain.AddResidue(std::move(holder));
            walk_.Set(rank);
            return true;
        }
        // The new residue is handed to the matching residue through Merge, and the report collects
        // what Merge writes.
        if (Residue* same = chain.FindResidueByAuth(first->GetAuthCompId(), first->GetAuthSeqId(),
                                                    first->GetInsCode())) {
            same->Merge(std::move(holder), report);
            walk_.Set(rank);
            return true;
        }
        if (has_alt) {
            Residue* same = chain.FindResidueByAuthNumber(first->GetAuthSeqId(), first->GetInsCode());
            // Both residues must carry alternate ids, and the existing one's name must not begin
            // with '+'.
            if (same != nullptr && same->GetName()[0] != '+' && same->GetAltIds()[0] != '\0') {
                same->Merge(std::move(holder), report);
                walk_.Set(rank);
                return true;
            }
        }
        if (chain.type == kind_ATOMS && kind == kind_ATOMS) {
            for (int r = 0; r < chain.OrderedResidueCount(); ++r) {
                // Every residue of the chain is tested, not only the current one, so a branch can
                // attach anywhere in the chain.
                if (chain.ResidueAtOrder(r)->LinkedByElements(residue, "O", "C")) {
                    chain.AddResidue(std::move(holder));
                    walk_.Set(rank);
                    return true;
                }
            }
        }
        // Only the current residue is tested here, so a polymer grows only from its end.
        if (current != nullptr && (current->LinkedByElements(residue, "C", "N") ||
                                   current->LinkedByElements(residue, "O", "P"))) {
            chain.AddResidue(std::move(holder));
            walk_.Set(rank);
            return true;
        }
    }
    return false;
}

// This is the alternate-location merge from TryJoinByLabel, but over every chain with the label
// and with no cursor limit. A residue that returns to a chain ranked before the cursor can still
// be merged.
bool Model::TryJoinAltMerge(Residue& residue, const std::string& label,
                            std::unique_ptr<Residue>& holder, std::string& report) {
    if (residue.GetAltIds()[0] == '\0') return false;
    auto found = by_label_.find(label);
    if (found == by_label_.end()) return false;
    const Atom* first = residue.FrontAtom();
    for (const int position : found->second) {
        Chain& chain = *chains_[static_cast<size_t>(position)];
        if (hidden_[static_cast<size_t>(position)] || chain.label_asym_id != label) continue;
        Residue* same = chain.FindResidueByAuthNumber(first->GetAuthSeqId(), first->GetInsCode());
        if (same != nullptr && same->GetName()[0] != '+' && same->GetAltIds()[0] != '\0') {
            same->Merge(std::move(holder), report);
            walk_.Set(rank_[static_cast<size_t>(position)]);
            return true;
        }
    }
    return false;
}

// Only the last chain in chain order is tried, and it must have the same label id and a current
// residue. A protein residue joins when both residues have one of the atoms N, CA or C, or when
// both names are amino acids. A nucleic-acid residue joins when both have P or O3*, when both
// names are standard bases, or when there is an O-C link. When none of these holds, it still joins
// if the previous residue's name gives the same kind. Other kinds never join here.
bool Model::TryJoinLastChain(Residue& residue, int kind, const std::string& label,
                             std::unique_ptr<Residue>& holder) {
    if (order_.empty()) return false;
    Chain& last = *chains_[static_cast<size_t>(order_.back().position)];
    Residue* previous = last.GetCurrentResidue();
    if (last.label_asym_id != label || previous == nullptr) return false;
    const char* name = PlacementName(residue);
    const char* previous_name = PlacementName(*previous);
    bool join = false;
    if (kind == kind_ATOMP) {
        join = (HasAnyAtom(*previous, {"N", "CA", "C"}) && HasAnyAtom(residue, {"N", "CA", "C"})) ||
               (is_amino_acid(previous_name) && is_amino_acid(name));
    } else if (kind == kind_ATOMN) {
        join = (HasAnyAtom(*previous, {"P", "O3*"}) && HasAnyAtom(residue, {"P", "O3*"})) ||
               (is_standard_base(previous_name) && is_standard_base(name)) ||
               previous->LinkedByElements(residue, "O", "C");
    }
    if (!join && (kind == kind_ATOMP || kind == kind_ATOMN)) {
        int unknown = 0;
        join = residue_token(previous_name, &unknown) == kind;
    }
    if (!join) return false;
    last.AddResidue(std::move(holder));
    // The last chain in chain order has rank VisibleChainCount() - 1.
    walk_.Set(VisibleChainCount() - 1);
    return true;
}

// The new chain's chain number, first position and order number all equal its array position. It
// therefore goes to the end of both indexes until a sort.
void Model::StartChain(std::unique_ptr<Residue> residue, int kind) {
    auto chain = std::make_unique<Chain>();
    const Atom* first = residue->FrontAtom();
    chain->label_asym_id = first->GetLabelAsymId();
    chain->auth_asym_id = first->GetAuthAsymId();
    chain->zeb_auth_asym_id = first->GetZebAuthAsymId();
    const int position = ChainCount();
    chain->chain_number = position;
    chain->first_position = position;
    chain->order_number = position;
    // Only these kinds set the type here; any other kind leaves the type the new Chain has.
    if (kind == kind_ATOMS || kind == kind_HETAS || kind == kind_HETAI || kind == kind_HETAD ||
        kind == kind_ATOMMN || kind == kind_ATOMMP) {
        chain->type = kind;
    }
    chain->AddResidue(std::move(residue));
    AppendChain(std::move(chain));
    InsertOrder(position, position);
    InsertNumber(position, position);
}

void Model::AddResidue(int new_chain, std::unique_ptr<Residue> residue, std::string& report,
                       std::string& unrecognized) {
    // A null residue, or one without atoms, is dropped, and the model does not keep it.
    if (!residue) return;
    assign_atom_elements(*residue);
    const Atom* first = residue->FrontAtom();
    if (first == nullptr) return;  // nothing to place

    // The PDB group token gives the kind through a one-based index. Modified kinds switch the
    // residue to its PDB names first, and the kind then comes from the residue name, as it also
    // does when the token gives 0 or less.
    int kind = get_token_index(first->GetGroupPDB()) + 1;
    if (kind == kind_ATOMMN || kind == kind_ATOMMP) {
        residue->UsePdbNames();
        kind = KindOfName(PlacementName(*residue), unrecognized);
    } else if (kind <= 0) {
        kind = KindOfName(PlacementName(*residue), unrecognized);
    }

    const std::string label = first->GetLabelAsymId();
    // The reference is taken before any move. The holder is emptied only by a try that succeeds,
    // so StartChain still receives the residue after three failures.
    Residue& placed = *residue;
    // A nonzero new_chain skips every join and always starts a chain.
    if (new_chain == 0) {
        RefreshPlacementIndex();
        if (TryJoinByLabel(placed, kind, label, residue, report)) return;
        if (TryJoinAltMerge(placed, label, residue, report)) return;
        if (TryJoinLastChain(placed, kind, label, residue)) return;
    }
    StartChain(std::move(residue), kind);
}

void Model::Finish(const std::vector<std::unique_ptr<Sequence>>& seqres) {
    // Saccharide chains are merged first, so each merged chain is typed as one chain. Hidden
    // chains are skipped.
    MergeSaccharideChains();
    for (int p = 0; p < ChainCount(); ++p) {
        if (hidden_[static_cast<size_t>(p)]) continue;
        Chain& chain = *chains_[static_cast<size_t>(p)];
        chain.DetermineType(seqres);
        for (int r = 0; r < chain.ResidueCount(); ++r) order_atoms_by_component(*chain.GetResidue(r));
    }
    // A single chain needs no sort.
    if (ChainCount() > 1) SortChainsByKind();
}

void Model::MoveResidues(int from, int to) {
    Chain& source = *chains_[static_cast<size_t>(from)];
    Chain& target = *chains_[static_cast<size_t>(to)];
    // The residues go over in the source's walk order.
    std::vector<Residue*> in_order;
    for (int r = 0; r < source.OrderedResidueCount(); ++r) in_order.push_back(source.ResidueAtOrder(r));
    std::vector<std::unique_ptr<Residue>> released = source.ReleaseResidues();
    std::unordered_map<const Residue*, size_t> slot_of;
    for (size_t i = 0; i < released.size(); ++i) slot_of.emplace(released[i].get(), i);
    for (Residue* wanted : in_order) {
        auto found = slot_of.find(wanted);
        if (found != slot_of.end() && released[found->second]) {
            target.AddResidue(std::move(released[found->second]));
        }
    }
    for (auto& owned : released) {
        if (owned) target.AddResidue(std::move(owned));
    }
    hidden_[static_cast<size_t>(from)] = 1;
}

namespace {

// O-C links between the residues of different saccharide chains, found on a
// grid of cells as wide as the longest bond, so that thousands of glycans
// cost no pairwise scan of chains. Returns the linked pairs of list indexes.
std::vector<std::pair<int, int>> LinkedChainPairs(const std::vector<const Chain*>& chains) {
    // Any carbon within kCell of an oxygen lies in the same cell or in one of the 26 around it, so
    // only those cells are searched.
    constexpr double kCell = 2.2;  // the longest bond the bond test accepts
    constexpr int kBits = 21;
    // Each cell coordinate is packed into 21 bits, offset so that negative cells fit. The clamp to
    // 1 through kMask - 1 lets a neighbour at plus or minus 1 stay inside its field without
    // spilling into the next one. For example, v = -3.0 gives floor(-1.36) = -2, so the cell is
    // 1048574.
    constexpr int64_t kOffset = int64_t{1} << (kBits - 1);
    constexpr int64_t kMask = (int64_t{1} << kBits) - 1;
    auto cell = [](double v) {
        const int64_t c = static_cast<int64_t>(std::floor(v / kCell)) + kOffset;
        return std::clamp<int64_t>(c, 1, kMask - 1);
    };
    auto key = [](int64_t x, int64_t y, int64_t z) {
        // x takes the high bits, then y, then z. Sorted keys group by x, then y, then z, so for
        // fixed x and y the cells z-1 to z+1 form one range of keys.
        return static_cast<uint64_t>((x << (2 * kBits)) | (y << kBits) | z);
    };
    struct LinkAtom {
        uint64_t key;
        const Atom* atom;
        int chain;
    };
    std::vector<LinkAtom> carbons;
    std::vector<LinkAtom> oxygens;
    for (int c = 0; c < static_cast<int>(chains.size()); ++c) {
        const Chain& chain = *chains[static_cast<size_t>(c)];
        for (int r = 0; r < chain.OrderedResidueCount(); ++r) {
            const Residue& residue = *chain.ResidueAtOrder(r);
            for (int slot = 0; slot < residue.AtomCount(); ++slot) {
                const Atom* atom = residue.GetAtom(slot);
                if (atom == nullptr || residue.IsRemoved(slot)) continue;
                // The element comes from the type symbol, or else from the atom name. Removed
                // slots are ignored.
                std::string element = atom->GetTypeSymbol();
                if (element.empty()) element = element_from_atom_name(atom->GetAuthAtomId());
                if (element != "O" && element != "C") continue;
                const COORD p = atom->GetCoord();
                const LinkAtom entry{key(cell(p.x), cell(p.y), cell(p.z)), atom, c};
                (element == "O" ? oxygens : carbons).push_back(entry);
            }
        }
    }
    // Only the carbons are sorted, because only they are searched.
    std::sort(carbons.begin(), carbons.end(),
              [](const LinkAtom& a, const LinkAtom& b) { return a.key < b.key; });

    std::vector<std::pair<int, int>> pairs;
    for (const LinkAtom& o : oxygens) {
        const COORD p = o.atom->GetCoord();
        const int64_t cx = cell(p.x);
        const int64_t cy = cell(p.y);
        const int64_t cz = cell(p.z);
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                // low and high cover the cells cz-1 through cz+1 for this dx and dy. The scan
                // stops past high.
                const uint64_t low = key(cx + dx, cy + dy, cz - 1);
                const uint64_t high = key(cx + dx, cy + dy, cz + 1);
                auto it = std::lower_bound(carbons.begin(), carbons.end(), low,
                                           [](const LinkAtom& a, uint64_t k) { return a.key < k; });
                for (; it != carbons.end() && it->key <= high; ++it) {
                    // Links inside one chain are ignored. Pairs are stored smaller index first and
                    // deduplicated below, because one pair of chains can have many bonded atoms.
                    if (it->chain == o.chain) continue;
                    if (alt_locations_compatible(*o.atom, *it->atom) && o.atom->IsBondedTo(*it->atom)) {
                        pairs.emplace_back(std::min(o.chain, it->chain), std::max(o.chain, it->chain));
                    }
                }
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

}  // namespace

void Model::MergeSaccharideChains() {
    // Only visible kind_ATOMS chains are listed, in position order. The pair indexes from
    // LinkedChainPairs refer to this list.
    std::vector<int> listed;
    for (int p = 0; p < ChainCount(); ++p) {
        if (!hidden_[static_cast<size_t>(p)] && chains_[static_cast<size_t>(p)]->type == kind_ATOMS) {
            listed.push_back(p);
        }
    }
    if (listed.size() < 2) return;
    std::vector<const Chain*> listed_chains;
    for (const int p : listed) listed_chains.push_back(chains_[static_cast<size_t>(p)].get());
    std::vector<std::vector<int>> linked(listed.size());
    for (const auto& [a, b] : LinkedChainPairs(listed_chains)) {
        linked[static_cast<size_t>(a)].push_back(b);
        linked[static_cast<size_t>(b)].push_back(a);
    }

    // Chain A, in list order, takes every later chain linked to A or to a
    // chain it took before; a chain is looked at once per A, in list order,
    // so a link to a chain taken after it does not count.
    std::vector<bool> gone(listed.size(), false);
    bool merged = false;
    for (size_t a = 0; a + 1 < listed.size(); ++a) {
        if (gone[a]) continue;
        // The min-heap takes candidates lowest index first. With links 0-2 and 2-1, chain 0 takes
        // 2, but 1 is below 2 and is not pushed. Later chain 1 finds 2 already gone, so chain 1
        // stays separate.
        std::priority_queue<int, std::vector<int>, std::greater<int>> candidates;
        for (const int b : linked[a]) {
            if (static_cast<size_t>(b) > a) candidates.push(b);
        }
        while (!candidates.empty()) {
            const int b = candidates.top();
            candidates.pop();
            if (gone[static_cast<size_t>(b)]) continue;
            gone[static_cast<size_t>(b)] = true;
            MoveResidues(listed[static_cast<size_t>(b)], listed[a]);
            merged = true;
            for (const int c : linked[static_cast<size_t>(b)]) {
                if (c > b && !gone[static_cast<size_t>(c)]) candidates.push(c);
            }
        }
    }
    // MoveResidues hides the merged chains but leaves the indexes as they were, so one rebuild
    // follows all the moves.
    if (merged) RebuildIndexes();
}

void Model::MergeWaterChains() {
    std::vector<int> waters;
    // Every visible water chain is moved into the one at the lowest position. That chain's author
    // id is cleared and its residues are renumbered through Renumber with a counter that starts at
    // 0. Then the chains are sorted.
    for (int p = 0; p < ChainCount(); ++p) {
        const Chain& chain = *chains_[static_cast<size_t>(p)];
        if (!hidden_[static_cast<size_t>(p)] && chain.type == kind_HETAS &&
            chain.GetCurrentResidue() != nullptr && IsWater(*chain.GetCurrentResidue())) {
            waters.push_back(p);
        }
    }
    if (waters.size() < 2) return;
    for (size_t i = 1; i < waters.size(); ++i) MoveResidues(waters[i], waters[0]);
    RebuildIndexes();
    Chain& first = *chains_[static_cast<size_t>(waters[0])];
    first.auth_asym_id.clear();
    int counter = 0;
    first.Renumber(counter);
    SortChainsByKind();
}

void Model::AssignEntities() {
    if (chains_.empty()) return;
    // Sorting first makes entity numbers follow chain order.
    SortChainsByKind();
    if (order_.empty()) return;
    int top = 0;
    // top is the largest entity number already set. With numbers 0, 0, 3 the first chain gets 4.
    // Chains that match an earlier chain through IsSameAs take its number and mass. Unmatched
    // chains get 5, then 6, and so on. top grows by one even when the first chain keeps a nonzero
    // number.
    for (int i = 0; i < VisibleChainCount(); ++i) top = std::max(top, ChainAtOrder(i)->entity_number);
    Chain& first = *ChainAtOrder(0);
    if (first.entity_number == 0) first.entity_number = top + 1;
    ++top;
    first.ComputeMass();
    for (int i = 1; i < VisibleChainCount(); ++i) {
        Chain& chain = *ChainAtOrder(i);
        bool matched = false;
        for (int j = 0; j < i && !matched; ++j) {
            const Chain& earlier = *ChainAtOrder(j);
            if (chain.IsSameAs(earlier)) {
                chain.entity_number = earlier.entity_number;
                chain.mass = earlier.mass;
                matched = true;
            }
        }
        if (!matched) {
            chain.entity_number = ++top;
            chain.ComputeMass();
        }
    }
}

int Model::CopyEntities(const Model& source) {
    // Each visible chain takes the entity number and mass of the first source chain, in the
    // source's chain order, that IsSameEntityAs accepts. Chains with no match keep their own
    // values. Only nucleic-acid and protein chains with an entity number above 0 are counted. The
    // function always returns 0.
    if (chains_.empty()) return 0;
    std::map<int, int> polymer_chains;
    for (int i = 0; i < VisibleChainCount(); ++i) {
        Chain& chain = *ChainAtOrder(i);
        for (int j = 0; j < source.VisibleChainCount(); ++j) {
            const Chain& reference = *source.ChainAtOrder(j);
            if (chain.IsSameEntityAs(reference)) {
                chain.entity_number = reference.entity_number;
                chain.mass = reference.mass;
                break;
            }
        }
        if ((chain.type == kind_ATOMN || chain.type == kind_ATOMP) && chain.entity_number > 0) {
            ++polymer_chains[chain.entity_number];
        }
    }
    max_polymer_chains_per_entity = 0;
    for (const auto& [entity, count] : polymer_chains) {
        max_polymer_chains_per_entity = std::max(max_polymer_chains_per_entity, count);
    }
    return 0;
}

void Model::ConvertCoordinates(const CrystalInfo& crystal, int direction) {
    // Only visible chains are converted. MakePackingCopies calls this with direction 1 before
    // counting cell shifts and with direction 2 after.
    for (int i = 0; i < VisibleChainCount(); ++i) ChainAtOrder(i)->ConvertCoordinates(crystal, direction);
}

int Model::AddSymmetryCopy(int order_number, int first_position, int copy_group,
                           const char* source_label, const char* new_label, const char* new_auth,
                           const CrystalInfo& crystal, int op, int a, int b, int c, int realign) {
    // Returns 0 when the operator is out of range, or when no visible chain with the source label
    // has copy number 1. The first such chain in chain order is used.
    if (op < 0 || op >= crystal.OperatorCount()) return 0;
    const Chain* source = nullptr;
    for (int i = 0; i < VisibleChainCount() && source == nullptr; ++i) {
        const Chain* chain = ChainAtOrder(i);
        if (source_label != nullptr && chain->label_asym_id == source_label && chain->copy_number == 1) {
            source = chain;
        }
    }
    if (source == nullptr) return 0;
    auto copy = std::make_unique<Chain>();
    copy->CopyWithSymmetry(*source, a, b, c, crystal.operators[static_cast<size_t>(op)], realign);
    const int position = ChainCount();
    copy->order_number = order_number;
    copy->first_position = first_position;
    copy->copy_group = copy_group;
    copy->auth_asym_id = new_auth != nullptr ? new_auth : "";
    // Copy numbers start at 1 for operator 0, the number the originals get in MakePackingCopies.
    copy->copy_number = op + 1;
    copy->chain_number = position;
    // The label is replaced and the chain reindexed only when a new label is given; otherwise the
    // copy keeps what CopyWithSymmetry set. A null new_auth gives an empty author id.
    if (new_label != nullptr && new_label[0] != '\0') {
        copy->label_asym_id = new_label;
        copy->Reindex(0);
    }
    AppendChain(std::move(copy));
    // The copy goes into the chain order by the caller's order number, and into the number index
    // by its array position.
    InsertOrder(order_number, position);
    InsertNumber(position, position);
    return 1;
}

int Model::TallyCellShifts(std::vector<CellShift>& table, const Chain& chain) const {
    // Fractional coordinates: a sensible coordinate in a cell of tiny
    // edges can still lie beyond any int number of cells.
    constexpr double kMostCells = 1e9;
    // For each atom, the shift is the negative floor of each coordinate: the whole cells that
    // bring it back into 0 to 1. For example, x = 2.3 gives a = -2 and x = -0.4 gives a = 1. A NaN
    // fails the test as well and is left out.
    int left_out = 0;
    for (int r = 0; r < chain.OrderedResidueCount(); ++r) {
        const Residue& residue = *chain.ResidueAtOrder(r);
        for (int i = 0; i < residue.OrderCount(); ++i) {
            const COORD p = residue.AtomAtOrder(i)->GetCoord();
            if (!(std::fabs(p.x) < kMostCells && std::fabs(p.y) < kMostCells &&
                  std::fabs(p.z) < kMostCells)) {
                ++left_out;
                continue;
            }
            const int a = -static_cast<int>(std::floor(p.x));
            const int b = -static_cast<int>(std::floor(p.y));
            const int c = -static_cast<int>(std::floor(p.z));
            // The table is shared across the calls for one group, so its counts add up over all
            // the group's chains.
            auto found = std::find_if(table.begin(), table.end(), [&](const CellShift& s) {
                return s.a == a && s.b == b && s.c == c;
            });
            if (found != table.end()) {
                ++found->count;
            } else {
                table.push_back({a, b, c, 1});
            }
        }
    }
    // The stable sort puts the most common shift first. Ties keep the order in which they were
    // first seen.
    std::stable_sort(table.begin(), table.end(),
                     [](const CellShift& x, const CellShift& y) { return x.count > y.count; });
    return left_out;
}

void Model::MakePackingCopies(const CrystalInfo& crystal) {
    ConvertCoordinates(crystal, 1);
    // Even with no operators there is one group, for the originals.
    const int operators = std::max(crystal.OperatorCount(), 1);
    std::vector<std::vector<int>> groups(static_cast<size_t>(operators));
    std::vector<int> originals;
    // The originals are the visible chains, taken in position order. Each becomes copy 1 in group
    // 0.
    for (int i = 0; i < VisibleChainCount(); ++i) originals.push_back(order_[static_cast<size_t>(i)].position);
    std::sort(originals.begin(), originals.end());
    for (const int p : originals) {
        chains_[static_cast<size_t>(p)]->copy_number = 1;
        groups[0].push_back(p);
    }
    for (int op = 1; op < crystal.OperatorCount(); ++op) {
        for (const int p : originals) {
            const Chain& chain = *chains_[static_cast<size_t>(p)];
            const std::string label = chain.label_asym_id;
            // Each copy's order number and first position are one past the chain count at that
            // moment. The copy of the original in group op is the newest chain.
            const int next = ChainCount() + 1;
            AddSymmetryCopy(next, next, chain.copy_group, label.c_str(), label.c_str(), label.c_str(),
                            crystal, op, 0, 0, 0, 0);
            groups[static_cast<size_t>(op)].push_back(ChainCount() - 1);
        }
    }
    int left_out = 0;
    for (const std::vector<int>& group : groups) {
        std::vector<CellShift> table;
        for (const int p : group)
            left_out += TallyCellShifts(table, *chains_[static_cast<size_t>(p)]);
        if (table.empty()) continue;
        // Every chain of a group moves by the group's most common shift. This puts the largest
        // number of the group's atoms into the cell and keeps the group's chains together.
        for (const int p : group) chains_[static_cast<size_t>(p)]->Translate(table[0].a, table[0].b, table[0].c);
    }
    if (left_out > 0)
        error_log_printf(
            1,
            "Crystal packing: %d atom copies lie beyond any whole number of unit cells and do not "
            "decide where their copy is moved.",
            left_out);
    // Slots run 0, 2, ..., 26, and then 28 wraps to 0, so every fourteenth group gets the same
    // slot again.
    int slot = 0;
    for (const std::vector<int>& group : groups) {
        for (const int p : group) chains_[static_cast<size_t>(p)]->colour_slot = slot;
        slot += 2;
        if (slot > 27) slot -= 28;
    }
    ConvertCoordinates(crystal, 2);
}

int Model::AddMatrixCopy(int first_position, const char* source_label, const char* new_label,
                         const char* new_auth, const double* transform) {
    // The source is the first visible chain in chain order with that label, whatever its copy
    // number.
    const Chain* source = nullptr;
    for (int i = 0; i < VisibleChainCount() && source == nullptr; ++i) {
        if (source_label != nullptr && ChainAtOrder(i)->label_asym_id == source_label) source = ChainAtOrder(i);
    }
    if (source == nullptr) return 0;
    auto copy = std::make_unique<Chain>();
    copy->CopyWithMatrix(*source, transform);
    copy->copy_group = source->copy_group;
    copy->first_position = first_position;
    copy->label_asym_id = new_label != nullptr ? new_label : "";
    copy->auth_asym_id = new_auth != nullptr ? new_auth : "";
    copy->Reindex(0);
    // The new chain is added through AddChain and then placed by SortChainsByKind. Returns 1, or 0
    // when no source is found.
    AddChain(std::move(copy));
    SortChainsByKind();
    return 1;
}

namespace {

std::vector<std::string> LabelWords(const char* list) {
    // A null list gives no words. normalize_white_space works in the buffer, so the string is cut
    // back to its C length afterwards. The text is split on single spaces and empty pieces are
    // skipped; for example, "A B" gives "A" and "B".
    std::string text = list != nullptr ? list : "";
    normalize_white_space(text.data());
    text.resize(std::strlen(text.c_str()));
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}  // namespace

Chain* Model::ApplySymmetryToChains(const char* label_list, const CrystalInfo& crystal, int op, int a,
                                    int b, int c) {
    // The water chain is the first chain in array order whose current residue is water, hidden
    // chains included.
    const Chain* water = nullptr;
    for (const auto& chain : chains_) {
        const Residue* current = chain->GetCurrentResidue();
        if (chain->type == kind_HETAS && current != nullptr && IsWater(*current)) {
            water = chain.get();
            break;
        }
    }
    Chain* moved = nullptr;
    // For each label, only the first visible chain in chain order with that label is moved. It
    // gets ApplySymmetryNear against the water chain, when there is one, and then ApplySymmetry.
    // The chain moved last is returned, or null when no label matched.
    for (const std::string& label : LabelWords(label_list)) {
        for (int i = 0; i < VisibleChainCount(); ++i) {
            Chain* chain = ChainAtOrder(i);
            if (chain->label_asym_id != label) continue;
            if (water != nullptr) chain->ApplySymmetryNear(*water, crystal, op, a, b, c);
            chain->ApplySymmetry(crystal, op, a, b, c);
            moved = chain;
            break;
        }
    }
    return moved;
}

void Model::ApplyMatrixToChains(const char* label_list, const double* transform) {
    // Each label moves only the first visible chain with that label. Labels that match nothing are
    // ignored, and a label listed twice applies the transform twice.
    for (const std::string& label : LabelWords(label_list)) {
        for (int i = 0; i < VisibleChainCount(); ++i) {
            if (ChainAtOrder(i)->label_asym_id == label) {
                ChainAtOrder(i)->ApplyMatrix(transform);
                break;
            }
        }
    }
}
