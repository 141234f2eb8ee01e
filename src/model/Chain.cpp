/*
 * Keeps one chain's residues together with its per-position ResidueKeys, and finds keys through
 * three KeyIndex text indexes (label, PDB and PDB number only), an ascending list of the key
 * indices that have a residue (the walk), and a position index sorted by position number.
 * AddResidue extends every structure incrementally. InsertResidue and SkipResidue patch the
 * position index and the walk order and adjust the text indexes, while RebuildIndexes recomputes
 * everything from the keys after they have been rewritten. The walk goes through a single
 * WalkCursor stored in the chain, and every step also sets the current residue. residues_ holds
 * residues in the order they arrived, which need not be key order.
 */
#include "model/Chain.h"

#include <algorithm>
#include <cstring>

#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// Null texts become empty strings, so packing and std::string building never see null.
const char* Text(const char* text) { return text != nullptr ? text : ""; }

// Orders entries of the position index by their position number alone.
struct ByPosition {
    using Entry = std::pair<int, int>;
    // The mixed-argument overloads let lower_bound and upper_bound search the index with a bare
    // position number.
    bool operator()(const Entry& a, const Entry& b) const { return a.first < b.first; }
    bool operator()(const Entry& a, int position) const { return a.first < position; }
    bool operator()(int position, const Entry& a) const { return position < a.first; }
};

}  // namespace

void Chain::Init() {
    label_asym_id.clear();
    auth_asym_id.clear();
    zeb_auth_asym_id.clear();
    extra_chain_id.clear();
    aligned = 0;
    first_position = 0;
    order_number = 0;
    chain_number = 0;
    type = 0;
    nucleic_kind = -1;
    visible = 1;
    copy_group = 0;
    colour_slot = 0;
    copy_number = 1;
    lattice_shift[0] = lattice_shift[1] = lattice_shift[2] = 0;
    entity_number = 0;
    mass = 0.0f;
    keys_.clear();
    residues_.clear();
    value_entries_.clear();
    text_entries_.clear();
    // ClearIndexes also resets the walk cursor to -1.
    ClearIndexes();
    position_index_.clear();
    current_residue_ = nullptr;
}

void Chain::Clear() { Init(); }

// The position index is not cleared here; callers that want it empty clear it themselves.
void Chain::ClearIndexes() {
    auth_index_.clear();
    label_index_.clear();
    number_index_.clear();
    residue_order_.clear();
    walk_.Set(-1);
}

void Chain::IndexKeyTexts(int k, bool label, bool auth) {
    const ResidueKey& key = *keys_[static_cast<size_t>(k)];
    // A skipped key is still entered, under kSkippedKey, which no lookup text can produce, so a
    // search never returns it.
    if (key.skip) {
        if (label) label_index_.Add(kSkippedKey, k);
        if (auth) {
            auth_index_.Add(kSkippedKey, k);
            number_index_.Add(kSkippedKey, k);
        }
        return;
    }
    if (label) {
        // Today's "DA" and the "A" that the readers name the residue are one
        // name to the label lookups.
        const char* older = older_residue_name(key.seqres_name.c_str());
        // The pointer comparison detects that no older name applied; the lookup in
        // FindResidueKeyByLabel passes its name through the same translation, so both sides agree.
        label_index_.Add(older == key.seqres_name.c_str() ? Key(key.label_number, key.seqres_name)
                                                          : Key(key.label_number, PackedText(older)),
                         k);
    }
    if (auth) {
        auth_index_.Add(Key(key.auth_number, key.auth_name, key.ins_code), k);
        number_index_.Add(Key(key.auth_number, key.ins_code), k);
    }
}

void Chain::AddToResidueOrder(int k) {
    // upper_bound keeps the list ascending; AddResidue always appends here because k is the
    // largest index so far.
    auto at = std::upper_bound(residue_order_.begin(), residue_order_.end(), k);
    residue_order_.insert(at, k);
}

void Chain::IndexPosition(int position, int k) {
    // Inserting after equal numbers means the earliest entered key is found first by lower_bound.
    auto at = std::upper_bound(position_index_.begin(), position_index_.end(), position, ByPosition());
    position_index_.insert(at, {position, k});
}

// A residue without atoms gets a key with empty texts. The const_cast is there because keys hold
// non-const Residue pointers.
std::unique_ptr<ResidueKey> Chain::MakeKey(const Residue& residue, int position) {
    auto key = std::make_unique<ResidueKey>();
    key->position = position;
    key->residue = const_cast<Residue*>(&residue);
    if (const Atom* atom = residue.FrontAtom()) {
        key->ins_code = atom->GetInsCode();
        key->seqres_name = atom->GetLabelCompId();
        key->coord_name = atom->GetLabelCompId();
        key->label_number = std::to_string(atom->GetLabelSeqId());
        key->auth_name = atom->GetAuthCompId();
        key->auth_number = std::to_string(atom->GetAuthSeqId());
        key->zeb_auth_name = atom->GetZebAuthCompId();
        key->zeb_auth_number = std::to_string(atom->GetZebAuthSeqId());
    }
    return key;
}

int Chain::AddResidue(std::unique_ptr<Residue> residue) {
    if (!residue) return 1;
    residue->ShrinkToFit();  // readers add atoms one by one
    // The key index, its position number and its position-index entry are all the old key count.
    // The key must be pushed before IndexKeyTexts reads keys_[k].
    const int k = KeyCount();
    keys_.push_back(MakeKey(*residue, k));
    current_residue_ = residue.get();
    residues_.push_back(std::move(residue));
    IndexKeyTexts(k, true, true);
    AddToResidueOrder(k);
    IndexPosition(k, k);
    return 1;
}

std::vector<std::unique_ptr<Residue>> Chain::ReleaseResidues() {
    // clear() leaves the moved-from vector reliably empty. Keys keep their residue pointers, but
    // the cleared order list makes the walk yield nothing.
    std::vector<std::unique_ptr<Residue>> released = std::move(residues_);
    residues_.clear();
    ClearIndexes();
    position_index_.clear();
    current_residue_ = nullptr;
    return released;
}

Residue* Chain::ResidueAtOrder(int i) const {
    if (i < 0 || i >= OrderedResidueCount()) return nullptr;
    // Maps a walk position to a key index, then to that key's residue.
    return keys_[static_cast<size_t>(residue_order_[static_cast<size_t>(i)])]->residue;
}

Residue* Chain::StepTo(int i) {
    // A negative cursor leaves the current residue as it is; any other value replaces it with what
    // ResidueAtOrder gives, null included.
    if (i < 0) return nullptr;
    current_residue_ = ResidueAtOrder(i);
    return current_residue_;
}

Residue* Chain::GetFirstResidue() { return StepTo(walk_.First(OrderedResidueCount())); }
Residue* Chain::GetNextResidue() { return StepTo(walk_.Next(OrderedResidueCount())); }
Residue* Chain::GetLastResidue() { return StepTo(walk_.Last(OrderedResidueCount())); }
Residue* Chain::GetPrevResidue() { return StepTo(walk_.Prev(OrderedResidueCount())); }

int Chain::IsLastResidue() const {
    const int i = walk_.Position();
    if (i < 0 || i >= OrderedResidueCount()) return 0;
    // Compares against the last key, not the last walked one. For example, with keys 0 to 4 and
    // order [0, 1, 3], standing on key 3 gives 0, because key 4 has no residue.
    return residue_order_[static_cast<size_t>(i)] + 1 == KeyCount() ? 1 : 0;
}

void Chain::RebuildIndexes() {
    ClearIndexes();
    position_index_.clear();
    for (int k = 0; k < KeyCount(); ++k) {
        const ResidueKey& key = *keys_[static_cast<size_t>(k)];
        IndexKeyTexts(k, true, true);
        // Skipped keys and keys without a residue stay out of the walk and the position index,
        // though every key goes into the text indexes.
        if (!key.skip && key.residue != nullptr) {
            residue_order_.push_back(k);
            position_index_.emplace_back(key.position, k);
        }
    }
    // The stable sort keeps key order among equal position numbers, matching what IndexPosition
    // does.
    std::stable_sort(position_index_.begin(), position_index_.end(), ByPosition());
}

ResidueKey* Chain::FirstMatch(const KeyIndex& index, const std::vector<std::unique_ptr<ResidueKey>>& keys,
                              const IndexKey& text, int* node) {
    const int k = index.First(text);
    // The raw index is written even when no key matches (negative).
    if (node != nullptr) *node = k;
    return k >= 0 ? keys[static_cast<size_t>(k)].get() : nullptr;
}

ResidueKey* Chain::FindResidueKeyByNumber(int position) const {
    const int k = FindKeyPositionByNumber(position);
    return k >= 0 ? keys_[static_cast<size_t>(k)].get() : nullptr;
}

int Chain::FindKeyPositionByNumber(int position) const {
    auto it = std::lower_bound(position_index_.begin(), position_index_.end(), position, ByPosition());
    if (it == position_index_.end() || it->first != position) return -1;
    // lower_bound lands on the earliest entry of the number; an entry pointing past the keys
    // counts as absent.
    return it->second < KeyCount() ? it->second : -1;
}

ResidueKey* Chain::FindResidueKeyByLabel(const char* name, int number, const char* suffix) const {
    const IndexKey text =
        Key(PackedText(std::to_string(number)), PackedText(std::string(older_residue_name(Text(name))) + Text(suffix)));
    return FirstMatch(label_index_, keys_, text);
}

ResidueKey* Chain::FindResidueKeyByAuth(const char* name, int number, const char* ins_code) const {
    return FirstMatch(auth_index_, keys_,
                      Key(PackedText(std::to_string(number)), PackedText(Text(name)), PackedText(Text(ins_code))));
}

ResidueKey* Chain::FindResidueKeyAndPositionByAuth(const char* name, int number,
                                                   const char* ins_code, int* position) const {
    return FirstMatch(auth_index_, keys_,
                      Key(PackedText(std::to_string(number)), PackedText(Text(name)), PackedText(Text(ins_code))),
                      position);
}

Residue* Chain::FindResidueByLabel(const char* name, int number, const char* suffix) const {
    const ResidueKey* key = FindResidueKeyByLabel(name, number, suffix);
    return key != nullptr ? key->residue : nullptr;
}

Residue* Chain::FindResidueByAuth(const char* name, int number, const char* ins_code) const {
    const ResidueKey* key = FindResidueKeyByAuth(name, number, ins_code);
    return key != nullptr ? key->residue : nullptr;
}

Residue* Chain::FindResidueByAuthNumber(int number, const char* ins_code) const {
    const ResidueKey* key =
        FirstMatch(number_index_, keys_, Key(PackedText(std::to_string(number)), PackedText(Text(ins_code))));
    return key != nullptr ? key->residue : nullptr;
}

// Any scheme other than 1 or 2 finds nothing; the suffix acts as the insertion code for scheme 2.
ResidueKey* Chain::FindResidueKey(int scheme, const char* name, int number, const char* suffix) const {
    if (scheme == 1) return FindResidueKeyByLabel(name, number, suffix);
    if (scheme == 2) return FindResidueKeyByAuth(name, number, suffix);
    return nullptr;
}

Residue* Chain::FindResidue(int scheme, const char* name, int number, const char* suffix) const {
    const ResidueKey* key = FindResidueKey(scheme, name, number, suffix);
    return key != nullptr ? key->residue : nullptr;
}

std::vector<Atom*> Chain::FindAtoms(int scheme, const char* atom_name, const char* name, int number,
                                    const char* suffix) const {
    if (scheme == 1) return FindAtomsByLabel(atom_name, name, number, suffix);
    if (scheme == 2) return FindAtomsByAuth(atom_name, name, number, suffix);
    return {};
}

std::vector<Atom*> Chain::FindAtomsByLabel(const char* atom_name, const char* name, int number,
                                           const char* suffix) const {
    Residue* residue = FindResidueByLabel(name, number, suffix);
    return residue != nullptr ? residue->FindAtomsByName(atom_name) : std::vector<Atom*>();
}

std::vector<Atom*> Chain::FindAtomsByAuth(const char* atom_name, const char* name, int number,
                                          const char* ins_code) const {
    Residue* residue = FindResidueByAuth(name, number, ins_code);
    return residue != nullptr ? residue->FindAtomsByName(atom_name) : std::vector<Atom*>();
}

Residue* Chain::FindResidueFromAuth(const char* name, int number, const char* ins_code) const {
    int node = -1;
    // A match at key 0 has no key before it and returns null, as does no match.
    if (FindResidueKeyAndPositionByAuth(name, number, ins_code, &node) == nullptr || node <= 0) {
        return nullptr;
    }
    // Scans forward from the preceding key to the first key holding a residue. If key 3 is a gap
    // and the match is key 4, key 4's residue is returned.
    for (int k = node - 1; k < KeyCount(); ++k) {
        if (Residue* residue = keys_[static_cast<size_t>(k)]->residue) return residue;
    }
    return nullptr;
}

namespace {

// A null key, as from an empty chain, is never water.
bool IsWaterKey(const ResidueKey* key) { return key != nullptr && key->seqres_name == "HOH"; }

// Key by key: both skipped go on, one skipped differs, else equal names.
bool SameKeys(const std::vector<std::unique_ptr<ResidueKey>>& a,
              const std::vector<std::unique_ptr<ResidueKey>>& b) {
    // Reads b by a's indices, so b must be at least as long; both callers first require equal key
    // counts.
    for (size_t i = 0; i < a.size(); ++i) {
        const ResidueKey& x = *a[i];
        const ResidueKey& y = *b[i];
        if (x.skip && y.skip) continue;
        if (x.skip || y.skip) return false;
        if (x.seqres_name != y.seqres_name) return false;
    }
    return true;
}

}  // namespace

int Chain::IsSameAs(const Chain& other) const {
    // Two water chains match on their first key alone, whatever their lengths.
    if (type == kind_HETAS && other.type == kind_HETAS && IsWaterKey(GetResidueKey(0)) &&
        IsWaterKey(other.GetResidueKey(0))) {
        return 1;
    }
    if (type == kind_ATOMS && other.type == kind_ATOMS) {
        // kind_ATOMS chains match only as single keys with equal SEQRES names.
        return KeyCount() == 1 && other.KeyCount() == 1 &&
                       keys_[0]->seqres_name == other.keys_[0]->seqres_name
                   ? 1
                   : 0;
    }
    if (type != other.type || KeyCount() != other.KeyCount()) return 0;
    return SameKeys(keys_, other.keys_) ? 1 : 0;
}

int Chain::IsSameEntityAs(const Chain& other) const {
    if (type == kind_HETAS && other.type == kind_HETAS && IsWaterKey(GetResidueKey(0)) &&
        IsWaterKey(other.GetResidueKey(0))) {
        return 1;
    }
    if (type != other.type || KeyCount() != other.KeyCount()) return 0;
    // kind_ATOMS chains with several keys additionally need the same label chain id.
    if (type == kind_ATOMS && KeyCount() > 1 && label_asym_id != other.label_asym_id) return 0;
    return SameKeys(keys_, other.keys_) ? 1 : 0;
}

void Chain::CopyKeys(const Chain& other) {
    keys_.clear();
    keys_.reserve(other.keys_.size());
    for (size_t i = 0; i < other.keys_.size(); ++i) {
        // Copies every text, then detaches the key from any residue, renumbers it to its new index
        // and un-skips it. The indexes and residues_ are left unchanged.
        auto key = std::make_unique<ResidueKey>(*other.keys_[i]);
        key->residue = nullptr;
        key->position = static_cast<int>(i);
        key->skip = 0;
        keys_.push_back(std::move(key));
    }
    type = other.type;
    label_asym_id = other.label_asym_id;
}

void Chain::InsertResidue(std::unique_ptr<Residue> residue, int p) {
    if (p >= KeyCount()) {
        // AddResidue also covers a null residue at this point, returning without adding.
        AddResidue(std::move(residue));
        return;
    }
    if (!residue) return;
    if (p < -1) p = -1;
    const int old_count = KeyCount();
    // Clamping p to -1 makes the key go first. Its position number is the old key count; for
    // example, with five keys and p 1, the key at index 2 gets position 5.
    keys_.insert(keys_.begin() + (p + 1), MakeKey(*residue, old_count));
    current_residue_ = residue.get();
    residues_.push_back(std::move(residue));
    // Key indices after p moved up by one.
    for (auto& entry : position_index_) {
        if (entry.second > p) ++entry.second;
    }
    IndexPosition(old_count, p + 1);
    // Key indices from p + 1 onward changed, so the text indexes and the walk order are refilled
    // from scratch.
    ClearIndexes();
    for (int k = 0; k < KeyCount(); ++k) {
        IndexKeyTexts(k, true, true);
        if (keys_[static_cast<size_t>(k)]->residue != nullptr) residue_order_.push_back(k);
    }
}

int Chain::SkipResidue(const char* name, int number, const char* ins_code) {
    int node = -1;
    ResidueKey* key = FindResidueKeyAndPositionByAuth(name, number, ins_code, &node);
    if (key == nullptr) return 0;
    key->skip = 1;
    // The key stays in keys_ at its index, so the other key indices remain valid.
    auth_index_.Remove(node);
    label_index_.Remove(node);
    number_index_.Remove(node);
    auto at = std::find(residue_order_.begin(), residue_order_.end(), node);
    if (at != residue_order_.end()) {
        const int removed_at = static_cast<int>(at - residue_order_.begin());
        residue_order_.erase(at);
        // Pulling the cursor back keeps Next on the residue that followed. For example, order [0,
        // 2, 5] with the cursor at 1: skipping key 2 gives [0, 5], the cursor moves to 0, and Next
        // yields key 5.
        if (walk_.Position() >= removed_at && walk_.Position() > 0) walk_.Set(walk_.Position() - 1);
    }
    // Searches only among the entries of the key's own position number for the one naming this
    // key.
    for (auto it = std::lower_bound(position_index_.begin(), position_index_.end(), key->position, ByPosition());
         it != position_index_.end() && it->first == key->position; ++it) {
        if (it->second == node) {
            position_index_.erase(it);
            break;
        }
    }
    return 1;
}

int Chain::ReplaceResidue(std::unique_ptr<Residue> residue) {
    if (!residue) return 0;
    const Atom* first = residue->FrontAtom();
    // The key is found by the new residue's own PDB name, number and first atom's insertion code
    // (empty if it has no atoms).
    ResidueKey* key = FindResidueKeyByAuth(residue->GetName(), residue->GetAuthNumber(),
                                           first != nullptr ? first->GetInsCode() : "");
    if (key == nullptr) return 0;
    // The raw pointer is taken before the move empties residue.
    Residue* r = residue.get();
    for (auto& held : residues_) {
        if (held.get() == key->residue) {
            // Assigning over the held pointer deletes the old residue.
            held = std::move(residue);
            break;
        }
    }
    if (residue) residues_.push_back(std::move(residue));  // the key had no residue of ours
    // This runs before key->residue changes, because it compares against the old pointer.
    if (current_residue_ == key->residue) current_residue_ = r;
    key->residue = r;
    return 1;
}

ChainValueEntry* Chain::AddValueEntry(const char* name, int a, int b, int value, const char* text) {
    for (ChainValueEntry& entry : value_entries_) {
        // An entry with the same (a, b) is returned as it stands, and the new name, value and text
        // are ignored. Returned pointers lose their validity when a later add makes the vector
        // grow.
        if (entry.a == a && entry.b == b) return &entry;
    }
    value_entries_.push_back({Text(name), a, b, value, Text(text)});
    return &value_entries_.back();
}

ChainTextEntry* Chain::AddTextEntry(const char* name, int a, int b, const char* text) {
    for (ChainTextEntry& entry : text_entries_) {
        if (entry.a == a && entry.b == b) return &entry;
    }
    text_entries_.push_back({Text(name), a, b, Text(text)});
    return &text_entries_.back();
}

ChainValueEntry* Chain::GetValueEntry(int i) const {
    if (i < 0 || i >= static_cast<int>(value_entries_.size())) return nullptr;
    // The const_cast hands out a mutable entry from a const chain.
    return const_cast<ChainValueEntry*>(&value_entries_[static_cast<size_t>(i)]);
}

ChainTextEntry* Chain::GetTextEntry(int i) const {
    if (i < 0 || i >= static_cast<int>(text_entries_.size())) return nullptr;
    return const_cast<ChainTextEntry*>(&text_entries_[static_cast<size_t>(i)]);
}
