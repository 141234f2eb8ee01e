// Model data, walk, lookups, ordering and hiding.
#include "model/Model.h"

#include <algorithm>

#include "model/WalkCursor.h"
#include "refdata/RecordToken.h"

namespace {

bool SameText(const std::string& a, const char* b) { return b != nullptr && a == b; }

bool IsWaterName(const char* name) {
    return std::string_view(name) == "HOH" || std::string_view(name) == "DOD";
}

}  // namespace

void Model::Init() {
    model_number = 1;
    max_polymer_chains_per_entity = 0;
    export_flag = 1;
    chains_.clear();
    hidden_.clear();
    ClearIndexes();
}

void Model::Clear() { Init(); }

// A position outside the stored chains counts as hidden, so callers need no separate range check.
int Model::IsHidden(int position) const {
    return position >= 0 && position < ChainCount() ? hidden_[static_cast<size_t>(position)] : 1;
}

// Only the order and number indexes are emptied here; the rank and label placement data stay as
// they are and are only marked stale, so nothing may read them until they are rebuilt.
void Model::ClearIndexes() {
    order_.clear();
    number_.clear();
    walk_.Set(-1);
    placement_stale_ = true;
}

// The chain is stored and marked visible but is not entered in either index; AddChain does that.
int Model::AppendChain(std::unique_ptr<Chain> chain) {
    chains_.push_back(std::move(chain));
    hidden_.push_back(0);
    return ChainCount() - 1;
}

// upper_bound puts a new entry after every entry of equal value, so chains with the same order
// number keep the order they were inserted in. The walk cursor is moved onto the new entry's rank.
void Model::InsertOrder(int value, int position) {
    auto at = std::upper_bound(order_.begin(), order_.end(), value,
                               [](int v, const IndexEntry& e) { return v < e.value; });
    const bool at_end = at == order_.end();
    at = order_.insert(at, IndexEntry{value, position});
    walk_.Set(static_cast<int>(at - order_.begin()));
    // Only an entry landing at the end keeps every earlier rank unchanged. For example, adding
    // order 5 after 0, 1 and 2 extends rank_ and by_label_ in place. Adding order 1 there shifts
    // later ranks, so the whole placement is marked stale.
    if (at_end && !placement_stale_) {
        // Appending keeps the ranks of the placement index valid.
        rank_.resize(chains_.size(), -1);
        rank_[static_cast<size_t>(position)] = walk_.Position();
        by_label_[chains_[static_cast<size_t>(position)]->label_asym_id].push_back(position);
    } else {
        placement_stale_ = true;
    }
}

// Equal chain numbers keep their insertion order, so FindChainPosition's lower_bound finds the
// earliest of them.
void Model::InsertNumber(int value, int position) {
    auto at = std::upper_bound(number_.begin(), number_.end(), value,
                               [](int v, const IndexEntry& e) { return v < e.value; });
    number_.insert(at, IndexEntry{value, position});
}

void Model::RebuildIndexes() {
    // The current chain is taken before the indexes are cleared, because clearing resets the
    // cursor. Its new rank is then found by a linear scan over the rebuilt order. It stays -1 when
    // that chain is now hidden or there was none.
    const Chain* current = GetCurrentChain();
    ClearIndexes();
    int current_rank = -1;
    for (int p = 0; p < ChainCount(); ++p) {
        // Hidden chains get no entry in either index, so the walk, ChainAtOrder and
        // FindChainPosition never reach them.
        if (hidden_[static_cast<size_t>(p)]) continue;
        const Chain& chain = *chains_[static_cast<size_t>(p)];
        InsertOrder(chain.order_number, p);
        InsertNumber(chain.chain_number, p);
    }
    for (int i = 0; i < VisibleChainCount(); ++i) {
        if (ChainAtOrder(i) == current) current_rank = i;
    }
    walk_.Set(current_rank);
    placement_stale_ = true;
}

// i is a rank in the visible order, not a storage position. Any rank outside 0 to
// VisibleChainCount() - 1, including the cursor's -1, gives nullptr.
Chain* Model::ChainAtOrder(int i) const {
    if (i < 0 || i >= VisibleChainCount()) return nullptr;
    return chains_[static_cast<size_t>(order_[static_cast<size_t>(i)].position)].get();
}

// Each step moves the shared cursor and returns the chain at its new rank. A step past either end
// gives nullptr.
Chain* Model::GetFirstChain() { return ChainAtOrder(walk_.First(VisibleChainCount())); }
Chain* Model::GetNextChain() { return ChainAtOrder(walk_.Next(VisibleChainCount())); }
Chain* Model::GetLastChain() { return ChainAtOrder(walk_.Last(VisibleChainCount())); }
Chain* Model::GetPrevChain() { return ChainAtOrder(walk_.Prev(VisibleChainCount())); }
Chain* Model::GetCurrentChain() const { return ChainAtOrder(walk_.Position()); }

Chain* Model::FindChainByNumber(int chain_number) const {
    const int position = FindChainPosition(chain_number);
    return position >= 0 ? chains_[static_cast<size_t>(position)].get() : nullptr;
}

int Model::FindChainPosition(int chain_number) const {
    auto at = std::lower_bound(number_.begin(), number_.end(), chain_number,
                               [](const IndexEntry& e, int v) { return e.value < v; });
    if (at == number_.end() || at->value != chain_number) return -1;
    return at->position;
}

Chain* Model::GetChain(int position) const {
    // Unlike FindChainByNumber, this rejects hidden chains as well as positions out of range.
    if (position < 0 || position >= ChainCount() || hidden_[static_cast<size_t>(position)]) return nullptr;
    return chains_[static_cast<size_t>(position)].get();
}

Residue* Model::FindResidueByLabelChain(const char* label_chain, const char* name, int number,
                                        const char* suffix) const {
    for (int i = 0; i < VisibleChainCount(); ++i) {
        const Chain* chain = ChainAtOrder(i);
        // Two filters apply: the model's hidden flag, by walking the order index, and the chain's
        // own visible flag. The first chain in rank order that holds a matching residue wins.
        if (!chain->visible || !SameText(chain->label_asym_id, label_chain)) continue;
        if (Residue* residue = chain->FindResidueByLabel(name, number, suffix)) return residue;
    }
    return nullptr;
}

Residue* Model::FindResidueByAuthChain(const char* auth_chain, const char* name, int number,
                                       const char* ins_code) const {
    for (int i = 0; i < VisibleChainCount(); ++i) {
        const Chain* chain = ChainAtOrder(i);
        if (!chain->visible || !SameText(chain->auth_asym_id, auth_chain)) continue;
        if (Residue* residue = chain->FindResidueByAuth(name, number, ins_code)) return residue;
    }
    return nullptr;
}

// Unlike the residue lookups, this skips only the model's hidden chains, not those whose own
// visible flag is off. The suffix is passed on as the insertion code for the author search. On a
// miss both outputs are set to -1.
int Model::KeyIndexOf(bool label, const char* chain_id, const char* name, int number,
                      const char* suffix, int* chain_number, int* position) const {
    for (int i = 0; i < VisibleChainCount(); ++i) {
        const Chain* chain = ChainAtOrder(i);
        if (!SameText(label ? chain->label_asym_id : chain->auth_asym_id, chain_id)) continue;
        const ResidueKey* key = label ? chain->FindResidueKeyByLabel(name, number, suffix)
                                      : chain->FindResidueKeyByAuth(name, number, suffix);
        if (key != nullptr) {
            *chain_number = chain->chain_number;
            *position = key->position;
            return 1;
        }
    }
    *chain_number = *position = -1;
    return 0;
}

int Model::FindResidueIndexByLabelChain(const char* label_chain, const char* name, int number,
                                        const char* suffix, int* chain_number, int* position) const {
    return KeyIndexOf(true, label_chain, name, number, suffix, chain_number, position);
}

int Model::FindResidueIndexByAuthChain(const char* auth_chain, const char* name, int number,
                                       const char* ins_code, int* chain_number, int* position) const {
    return KeyIndexOf(false, auth_chain, name, number, ins_code, chain_number, position);
}

std::vector<Atom*> Model::FindAtomsByLabelChain(const char* atom_name, const char* label_chain,
                                                const char* name, int number,
                                                const char* suffix) const {
    Residue* residue = FindResidueByLabelChain(label_chain, name, number, suffix);
    return residue != nullptr ? residue->FindAtomsByName(atom_name) : std::vector<Atom*>();
}

std::vector<Atom*> Model::FindAtomsByAuthChain(const char* atom_name, const char* auth_chain,
                                               const char* name, int number,
                                               const char* ins_code) const {
    Residue* residue = FindResidueByAuthChain(auth_chain, name, number, ins_code);
    return residue != nullptr ? residue->FindAtomsByName(atom_name) : std::vector<Atom*>();
}

Residue* Model::FindResidue(int kind, const char* chain, const char* name, int number,
                            const char* suffix) const {
    if (kind == 1) return FindResidueByLabelChain(chain, name, number, suffix);
    if (kind == 2) return FindResidueByAuthChain(chain, name, number, suffix);
    return nullptr;
}

int Model::FindResidueIndex(int kind, const char* chain, const char* name, int number,
                            const char* suffix, int* chain_number, int* position) const {
    *chain_number = *position = -1;
    if (kind == 1) return FindResidueIndexByLabelChain(chain, name, number, suffix, chain_number, position);
    if (kind == 2) return FindResidueIndexByAuthChain(chain, name, number, suffix, chain_number, position);
    return 0;
}

std::vector<Atom*> Model::FindAtoms(int kind, const char* atom_name, const char* chain,
                                    const char* name, int number, const char* suffix) const {
    if (kind == 1) return FindAtomsByLabelChain(atom_name, chain, name, number, suffix);
    if (kind == 2) return FindAtomsByAuthChain(atom_name, chain, name, number, suffix);
    return {};
}

Residue* Model::FindFromAuthChain(const char* auth_chain, const char* name, int number,
                                  const char* ins_code) const {
    // This walks every stored chain in storage order, hidden ones included, which sets it apart
    // from FindResidueByAuthChain.
    for (const auto& chain : chains_) {
        if (!SameText(chain->auth_asym_id, auth_chain)) continue;
        if (Residue* residue = chain->FindResidueFromAuth(name, number, ins_code)) return residue;
    }
    return nullptr;
}

// Ordinary chains are numbered from 0 in the order of this kind list, and by position within a
// kind. Water chains are numbered from ChainCount() upward, so they sort after every other chain.
// For example, a protein at 0, water at 1 and a ligand of kind_HETAI at 2 get 0, 3 and 1. Hidden
// chains, and kinds missing from the list, keep their old numbers.
void Model::SortChainsByKind() {
    int ordinary = 0;
    int water = ChainCount();
    const int kinds[] = {kind_ATOMN, kind_ATOMP,  kind_ATOMS,  kind_HETAD, kind_HETAI,
                         kind_HETIC, kind_HETAC, kind_HETAIN, kind_HETAS};
    for (const int kind : kinds) {
        for (int p = 0; p < ChainCount(); ++p) {
            Chain& chain = *chains_[static_cast<size_t>(p)];
            if (hidden_[static_cast<size_t>(p)] || chain.type != kind) continue;
            const ResidueKey* first = chain.GetResidueKey(0);
            // Water is recognised by the first residue key's name, and only for kind_HETAS chains.
            const bool is_water = kind == kind_HETAS && first != nullptr &&
                                  (first->seqres_name == "HOH" || first->seqres_name == "DOD");
            chain.order_number = is_water ? water++ : ordinary++;
        }
    }
    RebuildIndexes();
}

// Copies (copy number 2 or more) and chains whose first ordered residue is HOH or DOD are hidden.
// Neither index is given entries for them. Chains hidden earlier stay hidden. The cursor is left
// on the last chain inserted, and the visible count is returned.
int Model::HideWaterAndCopies() {
    ClearIndexes();
    for (int p = 0; p < ChainCount(); ++p) {
        if (hidden_[static_cast<size_t>(p)]) continue;
        const Chain& chain = *chains_[static_cast<size_t>(p)];
        const Residue* first = chain.ResidueAtOrder(0);
        if (chain.copy_number >= 2 || (first != nullptr && IsWaterName(first->GetName()))) {
            hidden_[static_cast<size_t>(p)] = 1;
            continue;
        }
        InsertOrder(chain.order_number, p);
        InsertNumber(chain.chain_number, p);
    }
    placement_stale_ = true;
    return VisibleChainCount();
}

// Only the order index is rebuilt, now keyed by each chain's first_position. The number index and
// the hidden flags are left unchanged.
void Model::ReindexByOriginalOrder() {
    order_.clear();
    walk_.Set(-1);
    for (int p = 0; p < ChainCount(); ++p) {
        if (!hidden_[static_cast<size_t>(p)]) InsertOrder(chains_[static_cast<size_t>(p)]->first_position, p);
    }
    placement_stale_ = true;
}

// A null chain is ignored. Otherwise the storage position serves as both order and chain number.
// The placement therefore stays current only while no visible chain has a higher order number.
void Model::AddChain(std::unique_ptr<Chain> chain) {
    if (!chain) return;
    const int position = AppendChain(std::move(chain));
    Chain& added = *chains_[static_cast<size_t>(position)];
    added.order_number = position;
    added.chain_number = position;
    InsertOrder(position, position);
    InsertNumber(position, position);
}

// Only the keys are copied through CopyKeys. The new chain then gets its own position-based
// numbers.
void Model::AddChainCopy(const Chain& source) {
    auto chain = std::make_unique<Chain>();
    chain->CopyKeys(source);
    AddChain(std::move(chain));
}

int Model::CountAtoms(int kind) const {
    int count = 0;
    for (int i = 0; i < VisibleChainCount(); ++i) {
        const Chain* chain = ChainAtOrder(i);
        // A negative kind counts every visible chain. The total sums NameIndexCount over each
        // chain's ordered residues.
        if (kind >= 0 && chain->type != kind) continue;
        for (int r = 0; r < chain->OrderedResidueCount(); ++r) {
            count += chain->ResidueAtOrder(r)->NameIndexCount();
        }
    }
    return count;
}
