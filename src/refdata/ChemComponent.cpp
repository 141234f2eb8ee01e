/*
 * Implements component and atom records. A component owns its atoms by insertion position and
 * keeps two indexes over them: a name index for lookups and an order index that sets the order in
 * which atoms are walked and written. AddAtom and Read both go through IndexAtom, so each position
 * is in both indexes; the reorder methods replace only the order index, while MakeDeoxy and the
 * copy constructor rebuild both from positions. Read and Write move a component through a
 * FileNavigator store as a fixed sequence of words, texts and text lists, component fields first
 * and then each atom, so the two must keep the same field sequence.
 */
#include "refdata/ChemComponent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/TextUtil.h"
#include "table/FileNavigator.h"

namespace {

// Returned by Read and Write when no store is given.
constexpr int kNoStore = -406;
// Set when a stored text list holds a different number of entries than the count recorded for it.
constexpr int kBadList = -407;

// Frees a store's malloc'ed text after copying it.
std::string Take(char* text) {
    std::string s = text != nullptr ? text : "";
    std::free(text);
    return s;
}

// Copies each text, frees it and then the array; a null entry becomes empty text.
std::vector<std::string> TakeAll(char** texts, unsigned count) {
    std::vector<std::string> out;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) out.push_back(Take(texts[i]));
    std::free(texts);
    return out;
}

// Reads items in order from a first one; after a failure nothing more is
// read and the first failure is kept.
class Reads {
  public:
    // item_ advances once for each read that runs, so Next gives the item after the last read
    // attempted; once status_ is nonzero no call reads or advances.
    Reads(FileNavigator* store, int item) : store_(store), item_(item) {}
    void Word(int& value) {
        if (status_ == 0) value = store_->GetWord(item_++, status_);
    }
    void Text(std::string& value) {
        if (status_ == 0) value = Take(store_->GetString(item_++, status_));
    }
    // A list of texts that must hold `expected` entries.
    void Texts(std::vector<std::string>& values, int expected) {
        // On a count mismatch the texts are still taken and freed before the status is set.
        if (status_ != 0) return;
        unsigned count = 0;
        char** texts = store_->GetStrings(item_++, count, status_);
        values = TakeAll(texts, count);
        // For example, three bonded names when the atom recorded two bonds give kBadList.
        if (status_ == 0 && values.size() != static_cast<size_t>(expected)) status_ = kBadList;
    }
    int Status() const { return status_; }
    int Next() const { return item_; }

  private:
    FileNavigator* store_;
    int item_;
    int status_ = 0;
};

// The pointers stay valid for the call because values outlives it.
int WriteTexts(FileNavigator* store, const std::vector<std::string>& values, int& item) {
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const auto& v : values) texts.push_back(v.c_str());
    return store->WriteStrings(texts.data(), static_cast<unsigned>(texts.size()), item);
}

// Runs the writes in order and keeps the first failure.
class Writes {
  public:
    explicit Writes(FileNavigator* store) : store_(store) {}
    // Every write is attempted even after a failure; only the first nonzero result is kept.
    void Word(int value) { Keep(store_->WriteWord(value, last_)); }
    void Text(const std::string& text) { Keep(store_->WriteString(text.c_str(), last_)); }
    void Texts(const std::vector<std::string>& texts) { Keep(WriteTexts(store_, texts, last_)); }
    int Status() const { return status_; }
    int First() const { return first_; }

  private:
    // first_ takes last_ once, after the first write, and is what Write returns on success.
    void Keep(int r) {
        if (r != 0 && status_ == 0) status_ = r;
        if (first_ < 0) first_ = last_;
    }
    FileNavigator* store_;
    int last_ = -1;
    int first_ = -1;
    int status_ = 0;
};

}  // namespace

// ------------------------------------------------------------- ComponentAtom

void ComponentAtom::AddBond(const char* bondedName, const char* order) {
    // Names and orders stay parallel: index i of each describes the same bond; null gives empty
    // text.
    bondedNames.emplace_back(bondedName ? bondedName : "");
    bondOrders.emplace_back(order ? order : "");
}

void ComponentAtom::SetBondedAtom(int i, const char* bondedName) {
    // Out-of-range indexes are ignored.
    if (i >= 0 && i < BondCount()) bondedNames[static_cast<size_t>(i)] = bondedName ? bondedName : "";
}

void ComponentAtom::SetBondOrder(int i, const char* order) {
    if (i >= 0 && i < BondCount()) bondOrders[static_cast<size_t>(i)] = order ? order : "";
}

// Null for an index out of range, as in BondOrder.
const char* ComponentAtom::BondedAtom(int i) const {
    return i >= 0 && i < BondCount() ? bondedNames[static_cast<size_t>(i)].c_str() : nullptr;
}

const char* ComponentAtom::BondOrder(int i) const {
    return i >= 0 && i < BondCount() ? bondOrders[static_cast<size_t>(i)].c_str() : nullptr;
}

// Fields are read in the sequence Write stores them, bond lists only for a positive count; returns
// the item after this atom so atoms chain, or the first failing status.
int ComponentAtom::Read(int firstItem, FileNavigator* store) {
    if (store == nullptr) return kNoStore;
    Free();
    Reads r(store, firstItem);
    int bonds = 0;
    r.Word(bonds);
    r.Text(name);
    r.Text(element);
    r.Word(charge);
    r.Word(hydrogen);
    r.Word(align);
    r.Text(x);
    r.Text(y);
    r.Text(z);
    // With no bonds no lists are stored, so none are read.
    if (bonds > 0) {
        r.Texts(bondedNames, bonds);
        r.Texts(bondOrders, bonds);
    }
    return r.Status() != 0 ? r.Status() : r.Next();
}

// Returns the first written item on success, else the first failing result.
int ComponentAtom::Write(FileNavigator* store) const {
    if (store == nullptr) return kNoStore;
    Writes w(store);
    w.Word(BondCount());
    w.Text(name);
    w.Text(element);
    w.Word(charge);
    w.Word(hydrogen);
    w.Word(align);
    w.Text(x);
    w.Text(y);
    w.Text(z);
    if (BondCount() > 0) {
        w.Texts(bondedNames);
        w.Texts(bondOrders);
    }
    return w.Status() != 0 ? w.Status() : w.First();
}

// ------------------------------------------------------------- ChemComponent

ChemComponent::ChemComponent(const ChemComponent& other)
    : atomCount(other.atomCount),
      heavyAtomCount(other.heavyAtomCount),
      recordType(other.recordType),
      recordKind(other.recordKind),
      typeModified(other.typeModified),
      id(other.id),
      type(other.type),
      formula(other.formula),
      name(other.name),
      reservedName(other.reservedName),
      synonyms(other.synonyms),
      parent(other.parent),
      formalCharge(other.formalCharge),
      class1(other.class1),
      class2(other.class2),
      status(other.status),
      initialDate(other.initialDate),
      modifiedDate(other.modifiedDate),
      modifications(other.modifications) {
    // Atoms are copied one by one and both indexes rebuilt from positions, so the copy walks atoms
    // in position order whatever order the source had set.
    for (const auto& a : other.atoms_) atoms_.push_back(std::make_unique<ComponentAtom>(*a));
    RebuildIndexes();
}

// recordKind resets to -1; typeModified and both counts to 0.
void ChemComponent::Init() {
    nameIndex_.Clear();
    orderIndex_.Clear();
    atomCount = heavyAtomCount = 0;
    recordType.clear();
    recordKind = -1;
    typeModified = 0;
    id.clear();
    type.clear();
    formula.clear();
    name.clear();
    reservedName.clear();
    synonyms.clear();
    parent.clear();
    formalCharge.clear();
    class1.clear();
    class2.clear();
    status.clear();
    initialDate.clear();
    modifiedDate.clear();
    indexedAtomCount = 0;
    modifications.clear();
    atoms_.clear();
}

void ChemComponent::Free() { Init(); }

// The helper works in place and may shorten the text, so it is cut at its terminator before
// upper-casing.
std::string ChemComponent::Normalised(const char* text) {
    std::string s = text ? text : "";
    normalize_white_space_2(s.data());
    s.resize(std::strlen(s.c_str()));
    str_to_upper(s.data());
    return s;
}

// Ids are held upper-case; read_chem_comp compares upper-cased comp_id cells against this.
void ChemComponent::SetId(const char* text) {
    id = text ? text : "";
    str_to_upper(id.data());
}

// Both keys record the position; the order value decides the walk, the name key the lookups.
void ChemComponent::IndexAtom(int position, int orderValue) {
    _SIndex key;
    key.SetName(atoms_[static_cast<size_t>(position)]->name.c_str());
    key.SetIndex(position);
    nameIndex_.Insert(key);
    _IIndex order;
    order.SetValue(orderValue);
    order.SetIndex(position);
    orderIndex_.Insert(order);
    ++indexedAtomCount;
}

// Order values equal positions, which discards any order set by OrderHydrogensLast or OrderLike.
void ChemComponent::RebuildIndexes() {
    nameIndex_.Clear();
    orderIndex_.Clear();
    indexedAtomCount = 0;
    atomCount = static_cast<int>(atoms_.size());
    for (int i = 0; i < atomCount; ++i) IndexAtom(i, i);
}

// Takes ownership only when returning 1; for a null atom or a repeated name it returns 0 and the
// caller keeps the atom, as AddAtoms shows by deleting it. Any element other than "H" raises the
// heavy count.
int ChemComponent::AddAtom(ComponentAtom* atom) {
    if (atom == nullptr) return 0;
    if (FindAtom(atom->name.c_str()) != nullptr) {
        std::printf("%s: Duplicate atom: %s\n", id.c_str(), atom->name.c_str());
        return 0;
    }
    atoms_.emplace_back(atom);
    // A new atom goes last in the order.
    IndexAtom(atomCount, atomCount);
    ++atomCount;
    if (atom->element != "H") ++heavyAtomCount;
    return 1;
}

void ChemComponent::AddAtoms(ComponentAtom** atoms, int n) {
    for (int i = 0; i < n; ++i) {
        if (!AddAtom(atoms[i])) delete atoms[i];
    }
}

ComponentAtom* ChemComponent::GetAtom(int i) const {
    return i >= 0 && i < atomCount ? atoms_[static_cast<size_t>(i)].get() : nullptr;
}

_SIndex* ChemComponent::FindAtom(const char* atomName) {
    // Null for an empty index, an unknown name, or a stored name that differs beyond the key's
    // length.
    if (atomName == nullptr || nameIndex_.GetRoot() == -1) return nullptr;
    _SIndex key;
    key.SetName(atomName);
    if (nameIndex_.Search(key) < 0) return nullptr;
    _SIndex* found = nameIndex_.GetCurrentPtr();
    // The key holds at most 49 characters: a longer name must match in full.
    if (found == nullptr || atoms_[static_cast<size_t>(found->GetIndex())]->name != atomName) return nullptr;
    return found;
}

ComponentAtom* ChemComponent::FirstOrderedAtom() {
    // The walk position lives in orderIndex_, so starting a walk restarts any walk in progress and
    // a reorder during a walk changes its course.
    if (orderIndex_.GetRoot() == -1 || orderIndex_.GetFirst() < 0) return nullptr;
    return GetAtom(orderIndex_.GetCurrent().GetIndex());
}

ComponentAtom* ChemComponent::NextOrderedAtom() {
    if (orderIndex_.GetRoot() == -1 || orderIndex_.GetNext() < 0) return nullptr;
    return GetAtom(orderIndex_.GetCurrent().GetIndex());
}

const char* ChemComponent::GetModification(int i) const {
    return i >= 0 && i < ModificationCount() ? modifications[static_cast<size_t>(i)].c_str() : nullptr;
}

// Computes an alignment code per atom from name and element, fills unset ones, and returns 1 when
// any set code differs.
int ChemComponent::CheckAlignment() {
    int disagreed = 0;
    for (auto& atom : atoms_) {
        const std::string& n = atom->name;
        const std::string& e = atom->element;
        int code;
        if (n.size() == 4) {
            code = 0;
        } else {
            const size_t p = n.find(e);
            // E.g. "1HB" with element H finds H at 1 and gets 0; "FE" with element FE is two
            // letters and gets 0.
            if (p == 1 || e.size() == 2) {
                code = 0;
            } else if (e.size() != 1) {
                code = 1;
            } else {
                const char second = n.size() > 1 ? n[1] : '\0';
                // E.g. "CA" with C: second letter A differs, so 1; "OXT" with O gives 1; a name
                // whose second letter repeats a one-letter element other than H or C gets 0.
                code = second != e[0] || e == "H" || e == "C" ? 1 : 0;
            }
        }
        // A negative align means unset and takes the code; a set value is only compared.
        if (atom->align < 0) {
            atom->align = code;
        } else if (atom->align != code) {
            disagreed = 1;
        }
    }
    return disagreed;
}

void ChemComponent::OrderHydrogensLast() {
    orderIndex_.Clear();
    for (int i = 0; i < atomCount; ++i) {
        _IIndex key;
        // Hydrogens are shifted past every heavy value: with H, C, O at 0, 1, 2, values are 3, 1,
        // 2, so the walk is C, O, H.
        key.SetValue(atoms_[static_cast<size_t>(i)]->hydrogen ? i + atomCount : i);
        key.SetIndex(i);
        orderIndex_.Insert(key);
    }
}

// Heavy atoms found in reference take its position, others i + atomCount, element "H" atoms i +
// 2·atomCount; reference [N, CA, C] and atoms [CA, H, X, N] give 1, 9, 6, 0, so the walk is N, CA,
// X, H.
void ChemComponent::OrderLike(const ChemComponent* reference) {
    orderIndex_.Clear();
    for (int i = 0; i < atomCount; ++i) {
        const ComponentAtom& atom = *atoms_[static_cast<size_t>(i)];
        int value = i + atomCount;
        if (atom.element == "H") {
            value = i + 2 * atomCount;
        } else if (reference != nullptr) {
            for (int j = 0; j < reference->atomCount; ++j) {
                if (reference->atoms_[static_cast<size_t>(j)]->name == atom.name) {
                    value = j;
                    break;
                }
            }
        }
        _IIndex key;
        key.SetValue(value);
        key.SetIndex(i);
        orderIndex_.Insert(key);
    }
}

// Needs all four atoms; when any is missing nothing changes and 0 is returned.
int ChemComponent::MakeDeoxy() {
    auto atomNamed = [&](const char* n) -> ComponentAtom* {
        _SIndex* key = FindAtom(n);
        return key != nullptr ? GetAtom(key->GetIndex()) : nullptr;
    };
    ComponentAtom* h2 = atomNamed("H2*");
    ComponentAtom* ho2 = atomNamed("2HO*");
    ComponentAtom* c2 = atomNamed("C2*");
    _SIndex* o2Key = FindAtom("O2*");
    if (h2 == nullptr || ho2 == nullptr || c2 == nullptr || o2Key == nullptr) return 0;
    const int o2 = o2Key->GetIndex();

    SetName(("DEOXY" + name).c_str());
    static const struct {
        const char* id;
        const char* formula;
    } kFormulas[] = {{"A", "C10 H14 N5 O6 P1"},
                     {"C", "C9 H14 N3 O7 P1"},
                     {"G", "C10 H14 N5 O7 P1"},
                     {"I", "C10 H13 N4 O7 P1"}};
    for (const auto& f : kFormulas) {
        // Compared before "NOO" is appended, so id "A" takes the first formula and becomes "ANOO".
        if (id == f.id) SetFormula(f.formula);
    }
    id += "NOO";
    status = "HOLD";

    // The 2'-hydrogen and the sugar carbon stay where they were; the new
    // second hydrogen takes the place of the hydroxyl and has no position.
    auto refill = [](ComponentAtom* atom, const char* n, const char* e, int align, bool keepPlace) {
        const std::string x = atom->x, y = atom->y, z = atom->z;
        atom->Free();
        atom->SetName(n);
        atom->SetElement(e);
        atom->align = align;
        atom->hydrogen = std::strcmp(e, "H") == 0;
        if (keepPlace) {
            atom->x = x;
            atom->y = y;
            atom->z = z;
        }
    };
    refill(h2, "1H2*", "H", 0, true);
    h2->AddBond("C2*", "SING");
    refill(ho2, "2H2*", "H", 0, false);
    ho2->AddBond("C2*", "SING");
    refill(c2, "C2*", "C", 1, true);
    for (const char* bonded : {"C3*", "C1*", "1H2*", "2H2*"}) c2->AddBond(bonded, "SING");

    // The refilled atoms are held by pointer, so erasing shifts positions without invalidating
    // them; the index was read before this.
    atoms_.erase(atoms_.begin() + o2);
    // Positions after O2* moved, so both indexes are rebuilt, resetting any custom order.
    RebuildIndexes();
    heavyAtomCount = 0;
    // Recounted since the refills turned an O-bonded hydrogen and an oxygen slot into hydrogens.
    for (const auto& a : atoms_) heavyAtomCount += a->element != "H";
    return 1;
}

// Reads in the same sequence Write stores; a failure inside the atoms returns it with the atoms
// read so far kept and indexed.
int ChemComponent::Read(int firstItem, FileNavigator* store) {
    if (store == nullptr) return kNoStore;
    Free();
    Reads r(store, firstItem);
    int n = 0;
    int m = 0;
    r.Word(n);
    r.Word(heavyAtomCount);
    r.Word(typeModified);
    r.Text(recordType);
    r.Text(id);
    for (std::string* field : {&type, &formula, &name, &reservedName, &synonyms, &parent,
                               &formalCharge, &class1, &class2, &status, &initialDate,
                               &modifiedDate}) {
        r.Text(*field);
    }
    r.Word(m);
    if (m > 0) r.Texts(modifications, m);
    if (r.Status() != 0) return r.Status();
    int item = r.Next();
    for (int k = 0; k < n; ++k) {
        auto atom = std::make_unique<ComponentAtom>();
        const int next = atom->Read(item, store);
        if (next < 0) return next;
        item = next;
        atoms_.push_back(std::move(atom));
        // Updated before indexing so GetAtom covers the new atom.
        atomCount = static_cast<int>(atoms_.size());
        IndexAtom(k, k);
    }
    return 0;
}

// Atoms are written in walk order; Read indexes them by position, so the saved walk order becomes
// the position order on reading back.
int ChemComponent::Write(FileNavigator* store) {
    if (store == nullptr) return kNoStore;
    Writes w(store);
    w.Word(atomCount);
    w.Word(heavyAtomCount);
    w.Word(typeModified);
    w.Text(recordType);
    w.Text(id);
    for (const std::string* field : {&type, &formula, &name, &reservedName, &synonyms, &parent,
                                     &formalCharge, &class1, &class2, &status, &initialDate,
                                     &modifiedDate}) {
        w.Text(*field);
    }
    w.Word(ModificationCount());
    if (ModificationCount() > 0) w.Texts(modifications);
    if (w.Status() != 0) return w.Status();
    for (ComponentAtom* atom = FirstOrderedAtom(); atom != nullptr; atom = NextOrderedAtom()) {
        const int r = atom->Write(store);
        if (r < 0) return r;
    }
    // On success, the first item written by this call.
    return w.First();
}
