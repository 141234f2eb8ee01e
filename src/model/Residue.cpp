/*
 * Implements residues as lists of owned atoms in slots that never move. An atom is added at the
 * end, and removing it only sets its removed_ flag. Beside atoms_, three views are kept: indexed_
 * holds each slot's residue name, author atom name and alternate id; lookup_ maps the first two to
 * slots, is built lazily for large residues and is dropped when keys change; order_ sorts live
 * slots by value and alternate id for the atom walk. AddAtom keeps all three in step and reports
 * duplicate atoms. Record fields become atoms here, and whole-residue edits, transforms and bond
 * tests run over the slots.
 */
#include "model/Residue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/AtomGeometry.h"
#include "model/AtomPairs.h"
#include "model/CrystalInfo.h"
#include "model/ResidueAtoms.h"
#include "model/WalkCursor.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// Decimal integer by the C library's rules: leading blanks, a sign, digits
// up to the first other character; no digits read 0.
int ReadInt(const char* text) {
    if (text == nullptr) return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // strtol already saturates at the range of long; this clamps further to int, so "99999999999"
    // reads INT_MAX where long is 64 bits.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double ReadReal(const char* text) { return text != nullptr ? std::strtod(text, nullptr) : 0.0; }

// Used for one-character report columns: a null or empty text gives a blank.
char FirstOrBlank(const char* text) { return text != nullptr && text[0] != '\0' ? text[0] : ' '; }

// In an amino acid the terminal oxygens OT, OT2 become OXT and OT1 becomes O.
void RenameTerminalOxygen(char* name) {
    if (std::strcmp(name, "OT") == 0 || std::strcmp(name, "OT2") == 0) {
        std::strcpy(name, "OXT");
    } else if (std::strcmp(name, "OT1") == 0) {
        std::strcpy(name, "O");
    }
}

}  // namespace

// Finds word as a whole space-separated entry of list. Example: in "HOH DOD", "DOD" matches at 4,
// with a blank before it and the end after it. In "DODX" it fails because 'X' follows.
bool word_list_contains(const std::string& list, const char* word) {
    const size_t length = std::strlen(word);
    if (length == 0) return false;
    size_t at = 0;
    while ((at = list.find(word, at)) != std::string::npos) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const bool ends = at + length == list.size() || list[at + length] == ' ';
        if (starts && ends) return true;
        // Moving on one character rather than the word's length also finds a match that overlaps a
        // rejected one.
        ++at;
    }
    return false;
}

void Residue::Init() {
    name_.clear();
    alt_ids_.clear();
    number_ = 0;
    auth_number_ = 0;
    atoms_.clear();
    removed_.clear();
    indexed_.clear();
    lookup_.reset();
    order_.clear();
    walk_.Set(-1);
    monomer_type_ = 0;
    single_atom_ = 0;
    spare_ = 0;
    names_met_.clear();
    notes_.reset();
}

void Residue::Clear() { Init(); }

// Atoms are copied one by one through AddAtom, so the name index, walk order and any lookup are
// rebuilt rather than copied. A null source slot becomes a default Atom, and every source slot,
// removed or not, arrives as a live atom. Duplicate reports land in scratch and are dropped.
void Residue::CopyFrom(const Residue& other) {
    if (&other == this) return;
    Clear();
    name_ = other.name_;
    alt_ids_ = other.alt_ids_;
    number_ = other.number_;
    auth_number_ = other.auth_number_;
    monomer_type_ = other.monomer_type_;
    names_met_ = other.names_met_;
    if (other.notes_) notes_ = std::make_unique<NoteLists>(*other.notes_);
    std::string scratch;
    for (const auto& atom : other.atoms_) {
        auto copy = std::make_unique<Atom>();
        if (atom) copy->CopyFrom(*atom);
        AddAtom(std::move(copy), scratch);
    }
}

// older_residue_name returning its argument itself means there is no older name, hence the pointer
// comparison. The front atom's author name is given only when its older name equals the residue's
// current name.
const char* Residue::GetAuthName() const {
    const Atom* first = FrontAtom();
    if (first == nullptr) return GetName();
    const char* auth = first->GetAuthCompId();
    const char* older = older_residue_name(auth);
    return older != auth && std::strcmp(older, name_.c_str()) == 0 ? auth : GetName();
}

void Residue::SetName(const char* name) {
    name_ = name;
    // names_met_ restarts as this name alone unless the name is already one of its space-separated
    // entries.
    if (!word_list_contains(names_met_, name_.c_str())) names_met_ = name_.str();
}

// i counts positions in order_, not slots; the order entry then gives the slot whose atom is
// returned.
Atom* Residue::AtomAtOrder(int i) const {
    if (i < 0 || i >= OrderCount()) return nullptr;
    return atoms_[static_cast<size_t>(order_[static_cast<size_t>(i)].slot)].get();
}

Atom* Residue::GetFirstAtom() { return AtomAtOrder(walk_.First(OrderCount())); }
Atom* Residue::GetNextAtom() { return AtomAtOrder(walk_.Next(OrderCount())); }
Atom* Residue::GetLastAtom() { return AtomAtOrder(walk_.Last(OrderCount())); }
Atom* Residue::GetPrevAtom() { return AtomAtOrder(walk_.Prev(OrderCount())); }

void Residue::ClearAtomOrder() {
    order_.clear();
    walk_.Set(-1);
}

// upper_bound keeps order_ sorted by value, then by alternate id in byte order, and places an
// equal entry after those already there. Insertion shifts the later entries.
void Residue::InsertAtomOrder(int value, const char* alt_id, int slot) {
    const OrderEntry entry{value, slot, PackedText(alt_id)};
    auto at = std::upper_bound(order_.begin(), order_.end(), entry, [](const OrderEntry& a, const OrderEntry& b) {
        if (a.value != b.value) return a.value < b.value;
        return a.alt.view() < b.alt.view();
    });
    order_.insert(at, entry);
}

void Residue::IndexName(int slot) {
    const Atom& atom = *atoms_[static_cast<size_t>(slot)];
    indexed_[static_cast<size_t>(slot)] = IndexedName{PackedText(atom.GetLabelCompId()), PackedText(atom.GetAuthAtomId()),
                                                      PackedText(atom.GetLabelAltId())};
}

// A null result means the residue has at most kSlotScanLimit atoms and the caller scans indexed_
// itself. Larger residues get lookup_, built on the first query from the live slots in ascending
// order and keyed by the Bits of residue and atom name. The returned vector lives in lookup_ (or
// is the static empty one) and must not be kept past the next reset.
const std::vector<int>* Residue::IndexedSlots(const PackedText& residue, const PackedText& atom) const {
    if (AtomCount() <= kSlotScanLimit) return nullptr;
    if (!lookup_) {
        lookup_ = std::make_unique<SlotMap>();
        for (int slot = 0; slot < AtomCount(); ++slot) {
            if (removed_[static_cast<size_t>(slot)]) continue;
            const IndexedName& entry = indexed_[static_cast<size_t>(slot)];
            (*lookup_)[{entry.residue.Bits(), entry.atom.Bits()}].push_back(slot);
        }
    }
    static const std::vector<int> kNone;
    auto found = lookup_->find({residue.Bits(), atom.Bits()});
    return found != lookup_->end() ? &found->second : &kNone;
}

// Both paths visit matching live slots in ascending order, so callers that take the first match
// get the lowest slot.
template <typename Visit>
void Residue::ForEachSlotNamed(const PackedText& residue, const PackedText& atom, Visit visit) const {
    if (const std::vector<int>* slots = IndexedSlots(residue, atom)) {
        for (const int slot : *slots) visit(slot);
        return;
    }
    // Small residues are simply scanned.
    for (int slot = 0; slot < AtomCount(); ++slot) {
        const IndexedName& entry = indexed_[static_cast<size_t>(slot)];
        if (!removed_[static_cast<size_t>(slot)] && entry.residue == residue && entry.atom == atom) visit(slot);
    }
}

std::vector<int> Residue::SlotsNamed(const PackedText& residue, const PackedText& atom) const {
    std::vector<int> slots;
    ForEachSlotNamed(residue, atom, [&](int slot) { slots.push_back(slot); });
    return slots;
}

// The residue key is the residue's own name, so an atom whose label comp id differs from it, as
// after a Merge, is not found here.
std::vector<int> Residue::FindAtomSlots(const char* atom_name) const {
    return SlotsNamed(name_, PackedText(atom_name));
}

// Counts the slots not marked removed, null slots included.
int Residue::NameIndexCount() const {
    int count = 0;
    for (const unsigned char removed : removed_) count += removed ? 0 : 1;
    return count;
}

void Residue::NoteAltId(const char* alt) {
    // Appends alt unless it already occurs anywhere in alt_ids_. Example: with "A", alt "B" makes
    // "AB", and a second "A" changes nothing. alt must not be null.
    if (alt[0] != '\0' && alt_ids_.view().find(alt) == std::string_view::npos) alt_ids_ = alt_ids_.str() + alt;
}

void Residue::ReserveAtoms(int count) {
    // Only ever grows capacity, and lookup_ is not sized here.
    if (count <= AtomCount()) return;
    const auto n = static_cast<size_t>(count);
    atoms_.reserve(n);
    removed_.reserve(n);
    indexed_.reserve(n);
    order_.reserve(n);
}

void Residue::ShrinkToFit() {
    atoms_.shrink_to_fit();
    removed_.shrink_to_fit();
    indexed_.shrink_to_fit();
    order_.shrink_to_fit();
}

void Residue::AddAtom(std::unique_ptr<Atom> atom, std::string& report) {
    if (!atom) return;
    // In water, every atom name starting with O becomes "O" before the key is built, so "OW" and
    // "O" count as the same atom in the duplicate checks.
    if ((name_ == "HOH" || name_ == "DOD") && atom->GetLabelAtomId()[0] == 'O') {
        atom->SetLabelAtomId("O");
        atom->SetAuthAtomId("O");
    }
    const IndexedName key{PackedText(atom->GetLabelCompId()), PackedText(atom->GetAuthAtomId()),
                          PackedText(atom->GetLabelAltId())};
    // The same name with the same alternate id, and a name met both with and
    // without an id, are reported against the earliest such atom. The slots
    // are looked at where they are kept, not copied: a residue of many
    // atoms of one name is read in linear time.
    int first_slot = -1, same_alt = -1;
    // consider sees candidates in ascending slot order. The first is the earliest atom of the
    // name, and the walk stops at the earliest one sharing the new alternate id. Example: slot 0
    // "CA" with no alt and slot 1 "CA" alt A; a new "CA" alt A gives first_slot 0 and same_alt 1,
    // and both reports below fire.
    auto consider = [&](int slot) {
        if (first_slot < 0) first_slot = slot;
        if (indexed_[static_cast<size_t>(slot)].alt == key.alt) same_alt = slot;
        return same_alt >= 0;
    };
    if (const std::vector<int>* slots = IndexedSlots(key.residue, key.atom)) {
        for (const int slot : *slots) {
            if (consider(slot)) break;
        }
    } else {
        for (int slot = 0; slot < AtomCount(); ++slot) {
            const IndexedName& entry = indexed_[static_cast<size_t>(slot)];
            if (removed_[static_cast<size_t>(slot)] || entry.residue != key.residue || entry.atom != key.atom)
                continue;
            if (consider(slot)) break;
        }
    }
    if (same_alt >= 0) report_same_coordinates(*atom, *GetAtom(same_alt), report, 1);
    if (first_slot >= 0) {
        const Atom& first = *GetAtom(first_slot);
        const bool new_has_alt = !key.alt.empty();
        const bool old_has_alt = first.GetLabelAltId()[0] != '\0';
        if (new_has_alt != old_has_alt) report_same_coordinates(*atom, first, report, 1);
    }

    // The new slot number is the atom count before the push and doubles as its order value, so the
    // walk follows insertion order among live atoms.
    const int slot = AtomCount();
    InsertAtomOrder(slot, atom->GetLabelAltId(), slot);
    NoteAltId(atom->GetLabelAltId());
    atoms_.push_back(std::move(atom));
    removed_.push_back(0);
    indexed_.push_back(key);
    // An existing lookup is extended rather than dropped. The new slot is the largest, so its list
    // stays ascending.
    if (lookup_) (*lookup_)[{key.residue.Bits(), key.atom.Bits()}].push_back(slot);
}

// Only SIGATM, ANISOU and SIGUIJ records are handled. The target is the live atom with the
// record's serial and label atom name, searched from the last slot backwards so the latest such
// atom wins. The name is copied into 16 bytes, cutting longer names, and gets the same
// terminal-oxygen renaming as ATOM records.
void Residue::AttachAuxiliary(int kind, char* const* fields, std::string& report) {
    if (kind != kind_SIGATM && kind != kind_ANISOU && kind != kind_SIGUIJ) return;
    const int serial = ReadInt(fields[1]);
    char name[16] = {};
    std::snprintf(name, sizeof name, "%s", fields[2]);
    if (is_amino_acid(fields[4])) RenameTerminalOxygen(name);
    Atom* target = nullptr;
    for (int slot = AtomCount() - 1; slot >= 0 && target == nullptr; --slot) {
        Atom* atom = GetAtom(slot);
        if (atom != nullptr && !IsRemoved(slot) && atom->GetId() == serial &&
            std::strcmp(atom->GetLabelAtomId(), name) == 0) {
            target = atom;
        }
    }
    // record_tokens is indexed by kind - 1, the token index that AddAtomFromRecord turned into
    // kind.
    const char* record_name = record_tokens[kind - 1].name;
    if (target == nullptr) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "\n%s record of serial %d, name %s (residue %s %s%s%s) matches no atom "
                      "before it; not attached.\n",
                      record_name, serial, fields[2], fields[4], fields[5], fields[6], fields[7]);
        report += line;
        return;
    }
    if (kind == kind_SIGATM) {
        Atom::EsdBlock esd{};
        // Fields 8 to 12 give five standard deviations, stored as floats. ConvertCoordinates later
        // transforms the first three together with the coordinates.
        for (int i = 0; i < 5; ++i) esd[static_cast<size_t>(i)] = static_cast<float>(ReadReal(fields[8 + i]));
        target->SetEsd(esd);
    } else {
        Atom::AnisoBlock values{};
        // Fields 8 to 13 give six integer values; strtol stops at the first non-digit, so a blank
        // field reads 0.
        for (int i = 0; i < 6; ++i) values[static_cast<size_t>(i)] = ReadInt(fields[8 + i]);
        if (kind == kind_ANISOU) {
            target->SetAniso(values);
        } else {
            target->SetAnisoEsd(values);
        }
    }
}

namespace {

// The element column of the record (columns 77-78 of a PDB line), when it
// holds an element symbol. It decides over the guess from the atom name,
// which cannot tell a hydrogen "HO5'" from holmium; the mmCIF reader takes
// type_symbol the same way.
void TakeElementColumn(Atom& atom, const char* column) {
    // Blanks are skipped wherever they stand, and a third letter or any non-letter leaves the atom
    // unchanged. Example: " C" gives "C", "Fe" gives "FE", "1+" gives nothing. The symbol is taken
    // only when element_index returns above 0 for it.
    char symbol[3] = {};
    size_t n = 0;
    for (const char* c = column; *c != '\0'; ++c) {
        if (*c == ' ') continue;
        if (n == 2 || std::isalpha(static_cast<unsigned char>(*c)) == 0) return;
        symbol[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    if (n > 0 && element_index(symbol) > 0) atom.SetTypeSymbol(symbol);
}

}  // namespace

void Residue::AddAtomFromRecord(int token_index, char* const* fields, int pdb_numbering,
                                std::string& report) {
    const int kind = token_index + 1;
    // Records whose token flags have bit 2 set go to AttachAuxiliary instead of making an atom.
    if ((get_atom_token_flags(token_index) & 2) != 0) {
        AttachAuxiliary(kind, fields, report);
        return;
    }
    const double xyz[3] = {ReadReal(fields[8]), ReadReal(fields[9]), ReadReal(fields[10])};
    // The first coordinate that fails is_sensible_coordinate is reported with its text, and the
    // whole record is dropped.
    for (int k = 0; k < 3; ++k) {
        if (is_sensible_coordinate(xyz[k])) continue;
        char line[512];
        std::snprintf(
            line, sizeof line,
            "\n%s record of serial %d, name %s (residue %s %s%s%s) has the coordinate \"%s\", "
            "not a finite number of sensible size; not read.\n",
            fields[0], ReadInt(fields[1]), fields[2], fields[4], fields[5], fields[6], fields[7],
            fields[8 + k]);
        report += line;
        return;
    }
    // The rename writes into the caller's fields[2], so every later use of that field, author
    // names included, sees OXT or O.
    if (is_amino_acid(fields[4])) RenameTerminalOxygen(fields[2]);

    auto atom = std::make_unique<Atom>();
    atom->SetGroupPDB(fields[0]);
    atom->SetId(ReadInt(fields[1]));
    atom->SetLabelAtomId(fields[2]);
    atom->SetHydrogen(0);
    atom->SetLabelAltId(fields[3]);
    atom->SetLabelCompId(fields[4]);
    atom->SetLabelAsymId(fields[5]);
    atom->SetLabelSeqId(ReadInt(fields[6]));
    atom->SetInsCode(fields[7]);
    atom->SetCoord(xyz[0], xyz[1], xyz[2]);
    atom->SetOccupancy(static_cast<float>(ReadReal(fields[11])));
    atom->SetBIso(static_cast<float>(ReadReal(fields[12])));
    // An empty footnote column becomes kAbsentFootnote, which tells it apart from a footnote 0.
    atom->SetFootnoteId(fields[13][0] != '\0' ? ReadInt(fields[13]) : kAbsentFootnote);
    atom->SetNotInAsym(fields[14]);
    TakeElementColumn(*atom, fields[23]);
    // With PDB numbering the author values repeat the label columns. The Zeb values come from
    // columns 19 to 22 only when 19, 20 and 22 are all non-empty (21, the chain, may be blank);
    // otherwise they also come from the label columns.
    if (pdb_numbering) {
        atom->SetAuthSeqId(ReadInt(fields[6]));
        atom->SetAuthCompId(fields[4]);
        atom->SetAuthAsymId(fields[5]);
        atom->SetAuthAtomId(fields[2]);
        const bool own = fields[19][0] != '\0' && fields[20][0] != '\0' && fields[22][0] != '\0';
        atom->SetZebAuthSeqId(ReadInt(fields[own ? 19 : 6]));
        atom->SetZebAuthCompId(fields[own ? 20 : 4]);
        atom->SetZebAuthAsymId(fields[own ? 21 : 5]);
        atom->SetZebAuthAtomName(fields[own ? 22 : 2]);
    } else {
        // Otherwise the author columns are taken as they stand, and empty numbers become
        // kAbsentResidueNumber.
        atom->SetAuthSeqId(fields[15][0] != '\0' ? ReadInt(fields[15]) : kAbsentResidueNumber);
        atom->SetAuthCompId(fields[16]);
        atom->SetAuthAsymId(fields[17]);
        atom->SetAuthAtomId(fields[18]);
        atom->SetZebAuthSeqId(fields[19][0] != '\0' ? ReadInt(fields[19]) : kAbsentResidueNumber);
        atom->SetZebAuthCompId(fields[20]);
        atom->SetZebAuthAsymId(fields[21]);
        atom->SetZebAuthAtomName(fields[22]);
    }
    AddAtom(std::move(atom), report);
}

Atom* Residue::FindAtom(const char* atom_name) {
    // FindAtomSlots builds the whole list; its first entry is the lowest live slot of that name.
    const std::vector<int> slots = FindAtomSlots(atom_name);
    return slots.empty() ? nullptr : GetAtom(slots.front());
}

std::vector<Atom*> Residue::FindAtomsByName(const char* atom_name) {
    std::vector<Atom*> found;
    ForEachSlotNamed(name_, PackedText(atom_name), [&](int slot) { found.push_back(GetAtom(slot)); });
    return found;
}

// Called after an atom's names change: the slot's keys are re-read, and lookup_ is dropped so the
// next query rebuilds it. Null or removed slots keep their old keys.
void Residue::UpdateNameKeys(int slot) {
    if (GetAtom(slot) == nullptr || IsRemoved(slot)) return;
    IndexName(slot);
    lookup_.reset();
}

void Residue::RebuildNameIndex() {
    for (int slot = 0; slot < AtomCount(); ++slot) UpdateNameKeys(slot);
}

// Only live atoms take part, and kOnce first lets drop_repeated_atoms thin the list.
// bonded_pairs_within answers with index pairs into that list, which are turned back into atoms
// here.
std::vector<std::pair<Atom*, Atom*>> Residue::FindBondedPairs(Repeats repeats) const {
    std::vector<Atom*> atoms;
    atoms.reserve(atoms_.size());
    for (int slot = 0; slot < AtomCount(); ++slot) {
        if (Atom* atom = GetAtom(slot); atom != nullptr && !IsRemoved(slot)) atoms.push_back(atom);
    }
    if (repeats == Repeats::kOnce) drop_repeated_atoms(atoms);
    std::vector<std::pair<Atom*, Atom*>> pairs;
    for (const auto& [i, j] : bonded_pairs_within(atoms)) pairs.emplace_back(atoms[i], atoms[j]);
    return pairs;
}

void Residue::Merge(std::unique_ptr<Residue> other, std::string& report) {
    if (!other || other.get() == this) return;
    // other_name points into other, which stays alive until this function returns.
    const char* other_name = other->name_.c_str();
    if (other_name[0] != '\0' && !word_list_contains(names_met_, other_name)) {
        names_met_ += ' ';
        names_met_ += other_name;
    }
    // Each live atom moves through AddAtom, so water renaming and duplicate reports apply to it;
    // the moved-from slots of other are left null.
    for (int slot = 0; slot < other->AtomCount(); ++slot) {
        if (other->IsRemoved(slot)) continue;
        AddAtom(std::move(other->atoms_[static_cast<size_t>(slot)]), report);
    }
    // `other` and its removed atoms go here.
}

// The name comes from the front atom, else slot 0. Label comp and atom ids are replaced by the
// author ones, but indexed_ keeps the old keys until UpdateNameKeys or RebuildNameIndex runs.
void Residue::UsePdbNames() {
    if (atoms_.empty()) return;
    const Atom* first = FrontAtom() != nullptr ? FrontAtom() : atoms_.front().get();
    SetName(first->GetAuthCompId());
    for (auto& atom : atoms_) {
        if (!atom) continue;
        atom->SetLabelCompId(atom->GetAuthCompId());
        atom->SetLabelAtomId(atom->GetAuthAtomId());
    }
}

void Residue::SetLabelNumbering(const char* record_name, const char* label_chain, int number) {
    number_ = number;
    for (auto& atom : atoms_) {
        if (!atom) continue;
        // A null or empty record name keeps each atom's group.
        if (record_name != nullptr && record_name[0] != '\0') atom->SetGroupPDB(record_name);
        atom->SetLabelAsymId(label_chain);
        atom->SetLabelSeqId(number);
    }
}

void Residue::SetNumbering(const char* record_name, const char* label_chain, int label_number,
                           const char* pdb_chain, int pdb_number) {
    SetLabelNumbering(record_name, label_chain, label_number);
    auth_number_ = pdb_number;
    for (auto& atom : atoms_) {
        if (!atom) continue;
        atom->SetAuthAsymId(pdb_chain);
        atom->SetAuthSeqId(pdb_number);
    }
}

void Residue::SetAllNames(const char* name) {
    name_ = name;
    for (auto& atom : atoms_) {
        if (!atom) continue;
        atom->SetLabelCompId(name_.c_str());
        atom->SetAuthCompId(name_.c_str());
    }
}

// Null and removed slots are skipped. When an atom has standard deviations, the first three go
// through the same conversion as a point.
void Residue::ConvertCoordinates(const CrystalInfo& crystal, int direction) {
    for (int slot = 0; slot < AtomCount(); ++slot) {
        Atom* atom = GetAtom(slot);
        if (atom == nullptr || IsRemoved(slot)) continue;
        COORD p = atom->GetCoord();
        crystal_convert_point(p, &crystal, direction);
        atom->SetCoord(p);
        if (atom->HasEsd()) {
            Atom::EsdBlock esd = atom->GetEsd();
            COORD e(esd[0], esd[1], esd[2]);
            crystal_convert_point(e, &crystal, direction);
            esd[0] = static_cast<float>(e.x);
            esd[1] = static_cast<float>(e.y);
            esd[2] = static_cast<float>(e.z);
            atom->SetEsd(esd);
        }
    }
}

void Residue::ApplySymmetry(int k, int l, int m, const SymmetryOperator& op, int aniso_guard) {
    // A nonzero guard keeps the whole residue in place when any live atom has anisotropic values.
    // Otherwise each live atom is moved by op and shifted by the whole cells k, l, m.
    if (aniso_guard != 0) {
        for (int slot = 0; slot < AtomCount(); ++slot) {
            if (GetAtom(slot) != nullptr && !IsRemoved(slot) && GetAtom(slot)->HasAniso()) return;
        }
    }
    for (int slot = 0; slot < AtomCount(); ++slot) {
        Atom* atom = GetAtom(slot);
        if (atom == nullptr || IsRemoved(slot)) continue;
        COORD moved;
        crystal_apply_matrix(moved, atom->GetCoord(), op);
        atom->SetCoord(moved.x + k, moved.y + l, moved.z + m);
    }
}

void Residue::ApplyMatrix(const double* transform) {
    for (int slot = 0; slot < AtomCount(); ++slot) {
        Atom* atom = GetAtom(slot);
        if (atom == nullptr || IsRemoved(slot)) continue;
        COORD moved;
        COORD::ApplyMatrix3x4(moved, atom->GetCoord(), transform);
        atom->SetCoord(moved);
    }
}

// Walks the order lists of both residues, so only live atoms count. Returns 1 at the first pair no
// more than 7.0 apart, and 0 otherwise, including when either residue has no live atom.
int Residue::IsNear(const Residue& other) const {
    for (int i = 0; i < OrderCount(); ++i) {
        const Atom* a = AtomAtOrder(i);
        for (int j = 0; j < other.OrderCount(); ++j) {
            if (Atom::Distance(*a, *other.AtomAtOrder(j)) <= 7.0) return 1;
        }
    }
    return 0;
}

namespace {

// Element of an atom for the element-based link test: its symbol, else the
// element its PDB atom name gives.
std::string LinkElement(const Atom& atom) {
    if (atom.GetTypeSymbol()[0] != '\0') return atom.GetTypeSymbol();
    return element_from_atom_name(atom.GetAuthAtomId());
}

struct ElementAtom {
    const Atom* atom;
    bool is_e1;
    bool is_e2;
};

// Fills found (emptied first) with the residue's atoms of either element.
void AtomsOfElements(const Residue& residue, const char* e1, const char* e2, std::vector<ElementAtom>& found) {
    found.clear();
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        const Atom* atom = residue.GetAtom(slot);
        if (atom == nullptr || residue.IsRemoved(slot)) continue;
        const std::string element = LinkElement(*atom);
        const bool is_e1 = element == e1;
        const bool is_e2 = element == e2;
        if (is_e1 || is_e2) found.push_back({atom, is_e1, is_e2});
    }
}

}  // namespace

// A pair counts when one atom is of e1 and the other of e2. With e1 equal to e2 both flags are
// set, so any two atoms of that element qualify. The other residue's atoms are gathered only when
// this residue has some.
int Residue::LinkedByElements(const Residue& other, const char* e1, const char* e2) const {
    // Asked for every residue as it is read: the lists keep their room.
    thread_local std::vector<ElementAtom> mine, theirs;
    AtomsOfElements(*this, e1, e2, mine);
    if (mine.empty()) return 0;
    AtomsOfElements(other, e1, e2, theirs);
    for (const ElementAtom& a : mine) {
        for (const ElementAtom& b : theirs) {
            if (!((a.is_e1 && b.is_e2) || (a.is_e2 && b.is_e1))) continue;
            // Atoms in incompatible alternate locations are never paired.
            if (alt_locations_compatible(*a.atom, *b.atom) && a.atom->IsBondedTo(*b.atom)) return 1;
        }
    }
    return 0;
}

// Looks at every non-null slot of both residues, removed ones included, with no element filter.
int Residue::IsLinkedTo(const Residue& other) const {
    for (const auto& a : atoms_) {
        if (!a) continue;
        for (const auto& b : other.atoms_) {
            if (b && alt_locations_compatible(*a, *b) && a->IsBondedTo(*b)) return 1;
        }
    }
    return 0;
}

// The atoms stay in their slots, only flagged, so other slot numbers do not change; the walk order
// is rebuilt from the remaining live slots.
void Residue::RemoveAtomsByName(const char* atom_name) {
    for (const int slot : FindAtomSlots(atom_name)) removed_[static_cast<size_t>(slot)] = 1;
    lookup_.reset();
    ClearAtomOrder();
    for (int slot = 0; slot < AtomCount(); ++slot) {
        if (GetAtom(slot) != nullptr && !IsRemoved(slot)) InsertAtomOrder(slot, GetAtom(slot)->GetLabelAltId(), slot);
    }
}

// The atom takes the slot of the first live atom with the same residue name, author atom name and
// alternate id. Its keys equal that slot's, so indexed_ needs no update. With no such slot, the
// atom is dropped when the function returns.
void Residue::ReplaceAtom(std::unique_ptr<Atom> atom) {
    if (!atom) return;
    if ((name_ == "HOH" || name_ == "DOD") && atom->GetLabelAtomId()[0] == 'O') {
        atom->SetLabelAtomId("O");
        atom->SetAuthAtomId("O");
        atom->SetZebAuthAtomName("O");
    }
    const PackedText alt(atom->GetLabelAltId());
    for (const int slot : SlotsNamed(PackedText(atom->GetLabelCompId()), PackedText(atom->GetAuthAtomId()))) {
        if (indexed_[static_cast<size_t>(slot)].alt == alt) {
            atoms_[static_cast<size_t>(slot)] = std::move(atom);
            return;
        }
    }
}

// Takes over the holder's atoms and removed flags and resets the holder, while this residue's name
// and numbers are kept. Every non-null slot is indexed, removed ones too, but only live ones enter
// the walk order, which order_atoms_by_component then arranges.
void Residue::TakeAtoms(Residue& holder) {
    if (&holder == this) return;
    atoms_ = std::move(holder.atoms_);
    removed_ = std::move(holder.removed_);
    holder.Init();
    indexed_.assign(atoms_.size(), IndexedName{});
    lookup_.reset();
    ClearAtomOrder();
    for (int slot = 0; slot < AtomCount(); ++slot) {
        if (GetAtom(slot) == nullptr) continue;
        IndexName(slot);
        if (!IsRemoved(slot)) InsertAtomOrder(slot, GetAtom(slot)->GetLabelAltId(), slot);
    }
    order_atoms_by_component(*this);
}

// Returns 0 at once when r1 has no atom named name1. Otherwise returns 1 as soon as one pair
// passed by for_each_atom_combination is bonded.
int residues_linked_by_names(const char* name1, Residue& r1, const char* name2, Residue& r2) {
    const std::vector<Atom*> first = r1.FindAtomsByName(name1);
    if (first.empty()) return 0;
    const std::vector<Atom*> second = r2.FindAtomsByName(name2);
    int linked = 0;
    for_each_atom_combination<2>({first, second}, [&](const std::array<const Atom*, 2>& pair) {
        if (linked == 0 && pair[0]->IsBondedTo(*pair[1])) linked = 1;
    });
    return linked;
}

// A nonzero flag gives the missing-alternate-id heading, zero the same-coordinates one. Both atoms
// are written as ATOM-style lines with author names and numbers, and an empty alternate id,
// insertion code or chain prints as a blank.
void report_same_coordinates(const Atom& a, const Atom& b, std::string& report, int flag) {
    report += flag != 0 ? "\nMissing Alternate Conformation ID:\n" : "\nAtoms with same coordinates:\n";
    for (const Atom* atom : {&a, &b}) {
        const COORD p = atom->GetCoord();
        const char* chain = atom->GetAuthAsymId();
        char line[512];
        std::snprintf(line, sizeof line,
                      "\tATOM  %5d %4s%c%-3s %s%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f\n", atom->GetId(),
                      atom->GetAuthAtomId(), FirstOrBlank(atom->GetLabelAltId()),
                      atom->GetAuthCompId(), chain[0] != '\0' ? chain : " ", atom->GetAuthSeqId(),
                      FirstOrBlank(atom->GetInsCode()), p.x, p.y, p.z,
                      static_cast<double>(atom->GetOccupancy()), static_cast<double>(atom->GetBIso()));
        report += line;
    }
}
