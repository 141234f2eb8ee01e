// Chemical components: one dictionary entry (a residue or ligand type) with
// its descriptive texts and its atoms, each with element, charge, model
// coordinates and the atoms bonded to it.
//
// Texts a component holds are upper case, apart from the formal charge, the
// status and the two dates, which are kept as given. An empty owned text
// means the dictionary gave none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/BTreeObj.h"
#include "core/IndexKeys.h"

class FileNavigator;

class ComponentAtom {
  public:
    ComponentAtom() = default;
    ComponentAtom(const ComponentAtom&) = default;
    ComponentAtom& operator=(const ComponentAtom&) = default;

    void Init() { *this = ComponentAtom(); }
    void Free() { Init(); }

    void SetName(const char* text) { name = text ? text : ""; }
    void SetElement(const char* text) { element = text ? text : ""; }
    void SetX(const char* text) { x = text ? text : ""; }
    void SetY(const char* text) { y = text ? text : ""; }
    void SetZ(const char* text) { z = text ? text : ""; }

    // Appends a bonded atom and the bond's order text ("SING", "" when none).
    void AddBond(const char* bondedName, const char* order);
    // Replace bond i; out of range: nothing.
    void SetBondedAtom(int i, const char* bondedName);
    void SetBondOrder(int i, const char* order);
    // Null when i is out of range.
    const char* BondedAtom(int i) const;
    const char* BondOrder(int i) const;
    int BondCount() const { return static_cast<int>(bondedNames.size()); }

    // Block-store record: returns the item after the record, or -406 (no
    // store), -407 (a list of the wrong length), or the store's status.
    int Read(int firstItem, FileNavigator* store);
    // Appends the record; returns its first item or a negative status.
    int Write(FileNavigator* store) const;

    std::string name;     // e.g. "CA", "O5*", "1H2*"
    std::string element;  // e.g. "C", "FE"
    int charge = 0;       // formal charge
    int hydrogen = 0;     // 1 for element "H" or "D"
    int align = -1;       // atom-name alignment code; -1 unset
    std::string x, y, z;  // model coordinates as written in the dictionary
    std::vector<std::string> bondedNames;
    std::vector<std::string> bondOrders;  // parallel to bondedNames
};

class ChemComponent {
  public:
    ChemComponent() = default;
    // Deep copy; the indexes are rebuilt in atom order.
    ChemComponent(const ChemComponent& other);
    ChemComponent& operator=(const ChemComponent&) = delete;
    ~ChemComponent() = default;

    // Everything empty: texts, atoms, modifications and both indexes.
    void Init();
    void Free();

    void SetRecordType(const char* text) { recordType = text ? text : ""; }
    void SetId(const char* text);  // upper-cased
    // White space normalised, then upper-cased.
    void SetType(const char* text) { type = Normalised(text); }
    void SetFormula(const char* text) { formula = Normalised(text); }
    void SetName(const char* text) { name = Normalised(text); }
    void SetReservedName(const char* text) { reservedName = Normalised(text); }
    void SetSynonyms(const char* text) { synonyms = Normalised(text); }
    void SetParent(const char* text) { parent = Normalised(text); }
    void SetClass1(const char* text) { class1 = Normalised(text); }
    void SetClass2(const char* text) { class2 = Normalised(text); }
    // Kept as given.
    void SetFormalCharge(const char* text) { formalCharge = text ? text : ""; }
    void SetStatus(const char* text) { status = text ? text : ""; }
    void SetInitialDate(const char* text) { initialDate = text ? text : ""; }
    void SetModifiedDate(const char* text) { modifiedDate = text ? text : ""; }

    // Takes the atom; a name already present prints "%s: Duplicate atom: %s"
    // and leaves the atom with the caller (returns 0 then, else 1).
    int AddAtom(ComponentAtom* atom);
    // Takes atoms[0..n-1] in order.
    void AddAtoms(ComponentAtom** atoms, int n);
    void AddModification(const char* text) { modifications.emplace_back(text ? text : ""); }

    // Null when i is out of range.
    ComponentAtom* GetAtom(int i) const;
    // The name index's key for that atom name (exact bytes), null when the
    // component has no such atom; valid until the atoms change.
    _SIndex* FindAtom(const char* atomName);
    // Walk in output order; both null at the end.
    ComponentAtom* FirstOrderedAtom();
    ComponentAtom* NextOrderedAtom();
    const char* GetModification(int i) const;
    int ModificationCount() const { return static_cast<int>(modifications.size()); }

    // Byte-wise order of the ids.
    bool operator<(const ChemComponent& o) const { return id < o.id; }
    bool operator>(const ChemComponent& o) const { return id > o.id; }
    bool operator==(const ChemComponent& o) const { return id == o.id; }

    // Fills unset align codes with the code that places each name in the
    // four-column atom-name field; 1 when a set code disagreed.
    int CheckAlignment();
    // Output order: heavy atoms, then hydrogens, each in array order.
    void OrderHydrogensLast();
    // Output order: the atoms the reference has in its order, then the other
    // heavy atoms, then the hydrogens.
    void OrderLike(const ChemComponent* reference);
    // Turns a ribonucleotide into its 2'-deoxy form "<id>NOO" in place.
    // Expects the atoms "H2*", "2HO*", "C2*" and "O2*"; 0 when one is missing
    // (nothing changed then), else 1.
    int MakeDeoxy();

    // Block-store record: 0, or -406 / -407 / the store's status.
    int Read(int firstItem, FileNavigator* store);
    // Appends the record (atoms in output order); its first item or a
    // negative status.
    int Write(FileNavigator* store);

    int atomCount = 0;
    int heavyAtomCount = 0;  // atoms whose element is not exactly "H"
    std::string recordType;  // "HETAIN", "ATOMP", "ATOMN", ...
    int recordKind = -1;     // template index + 1; -1 until first looked up
    int typeModified = 0;
    std::string id;
    std::string type, formula, name, reservedName, synonyms, parent, formalCharge, class1, class2;
    std::string status;
    std::string initialDate, modifiedDate;
    int indexedAtomCount = 0;
    std::vector<std::string> modifications;

  private:
    static std::string Normalised(const char* text);
    // Both indexes emptied and refilled: name -> position, position order.
    void RebuildIndexes();
    void IndexAtom(int position, int orderValue);

    std::vector<std::unique_ptr<ComponentAtom>> atoms_;
    BTreeObj<_SIndex> nameIndex_;
    BTreeObj<_IIndex> orderIndex_;
};
