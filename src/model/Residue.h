// Residue: one residue of a chain with its atoms, two atom-name indexes and
// the atom order that its walk follows.
//
// Atoms keep the slot in which they were added; slot i, its removed flag and
// node i of both name indexes belong together. The walk (GetFirstAtom /
// GetNextAtom) follows the atom order: the order of addition until the
// atoms are ordered by their dictionary component. The walk's cursor lives
// in the residue, so one walk at a time: code that must nest walks over one
// residue uses the position-based OrderCount / AtomAtOrder instead.
//
// The name index finds atoms by residue name and atom name (the atom's
// label residue name and PDB atom name), alternate locations under one
// name, in slot order. It holds the names an atom had when it was added or
// last re-keyed (UpdateNameKeys, RebuildNameIndex): code that renames atoms
// looks them up under their old names until it re-keys them. The names are
// compared as a pair, never as one joined text, so "AL"+"ACB" is not
// "ALA"+"CB".
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/Atom.h"
#include "model/PackedText.h"
#include "model/WalkCursor.h"

class CrystalInfo;
struct SymmetryOperator;

class Residue {
  public:
    Residue() { Init(); }
    Residue(const Residue&) = delete;
    Residue& operator=(const Residue&) = delete;
    Residue(Residue&&) = default;
    Residue& operator=(Residue&&) = default;
    ~Residue() = default;

    // Empty residue: no atoms, empty texts, numbers 0, indexes cleared.
    void Init();
    // Deletes the atoms, then Init.
    void Clear();
    // Clear, then a copy of the other residue's names, numbers, monomer type
    // and texts and of every atom slot (removed ones too), added anew; the
    // copy walks its atoms in slot order.
    void CopyFrom(const Residue& other);

    const char* GetName() const { return name_.c_str(); }
    // The name as the file's PDB-file names spell it, for messages: today's
    // "DA" of a residue that the readers named "A"; else the name.
    const char* GetAuthName() const;
    // The name; the names-met text becomes the name unless it already
    // holds it.
    void SetName(const char* name);
    const char* GetAltIds() const { return alt_ids_.c_str(); }
    void SetAltIds(const char* text) { alt_ids_ = text; }
    int GetNumber() const { return number_; }
    void SetNumber(int value) { number_ = value; }
    int GetAuthNumber() const { return auth_number_; }
    void SetAuthNumber(int value) { auth_number_ = value; }
    // 1 deoxyribonucleotide, 2 ribonucleotide, 3 amino acid, 0 other.
    int GetMonomerType() const { return monomer_type_; }
    void SetMonomerType(int value) { monomer_type_ = value; }
    // Blank-separated names of every residue merged into this one.
    const std::string& GetNamesMet() const { return names_met_; }
    // Missing-atom list written by the atom-naming checks.
    const std::string& GetMissingAtoms() const { return notes_ ? notes_->missing_atoms : kNoNote; }
    std::string& MissingAtoms() { return Notes().missing_atoms; }
    // Extra-atom list: the terminal-hydrogen note, then the atoms that the
    // residue's dictionary component lacks.
    const std::string& GetExtraAtoms() const { return notes_ ? notes_->extra_atoms : kNoNote; }
    const std::string& GetHydrogenNote() const { return GetExtraAtoms(); }
    std::string& ExtraAtoms() { return Notes().extra_atoms; }
    int IsSingleAtom() const { return single_atom_; }
    void SetSingleAtom(int value) { single_atom_ = value; }
    int GetSpare() const { return spare_; }
    void SetSpare(int value) { spare_ = value; }

    // Atoms by slot, removed ones included.
    int AtomCount() const { return static_cast<int>(atoms_.size()); }
    Atom* GetAtom(int slot) const {
        return slot >= 0 && slot < AtomCount() ? atoms_[static_cast<size_t>(slot)].get() : nullptr;
    }
    int IsRemoved(int slot) const {
        return slot >= 0 && slot < AtomCount() ? removed_[static_cast<size_t>(slot)] : 0;
    }

    // The walk, in atom order; null at the end (the cursor stays).
    Atom* GetFirstAtom();
    Atom* GetNextAtom();
    Atom* GetLastAtom();
    Atom* GetPrevAtom();
    // The same order by position, for loops that must not move the cursor.
    int OrderCount() const { return static_cast<int>(order_.size()); }
    Atom* AtomAtOrder(int i) const;
    // First atom of the atom order, without moving the cursor.
    Atom* FrontAtom() const { return AtomAtOrder(0); }

    // Room for that many atoms in all: a reader that knows the size of a
    // residue before adding its atoms leaves no spare room behind.
    void ReserveAtoms(int count);
    // Gives back the spare room of the atom lists, once a residue that grew
    // atom by atom is complete.
    void ShrinkToFit();
    // Takes the atom. An atom that repeats another's name and alternate id,
    // or whose name is met both with and without an id, is reported in the
    // report text and added all the same. A water oxygen is named "O".
    void AddAtom(std::unique_ptr<Atom> atom, std::string& report);
    // Adds the atom of a parsed coordinate record (fields by position, each
    // buffer at least 4 bytes; the atom-name field may be renamed in place).
    // Records of the auxiliary kinds (SIGATM, ANISOU, SIGUIJ) go to the
    // atom of the same serial number and name; without one they are
    // reported and dropped.
    void AddAtomFromRecord(int token_index, char* const* fields, int pdb_numbering,
                           std::string& report);

    // The earliest atom whose name key is this residue's name with the
    // atom name; null when none.
    Atom* FindAtom(const char* atom_name);
    // Every atom under that key (one per alternate location), in index
    // order; empty when none.
    std::vector<Atom*> FindAtomsByName(const char* atom_name);
    // Re-keys both name indexes from the atoms' current names (after a
    // renaming).
    void RebuildNameIndex();
    // Re-keys node `slot` of both name indexes from that atom's names.
    void UpdateNameKeys(int slot);

    // Every pair of atoms (slot i < j, neither removed) with compatible
    // alternate locations that the bond test bonds, in slot order. With
    // kOnce an atom that repeats an earlier one's names, alternate id and
    // place (drop_repeated_atoms) is left out, so that a line written many times
    // over gives its bonds once.
    enum class Repeats { kKept, kOnce };
    std::vector<std::pair<Atom*, Atom*>> FindBondedPairs(Repeats repeats = Repeats::kKept) const;

    // Moves the other residue's atoms (not removed) into this one and
    // destroys it.
    void Merge(std::unique_ptr<Residue> other, std::string& report);
    // The residue and its atoms take their PDB residue and atom names.
    void UsePdbNames();
    void SetLabelNumbering(const char* record_name, const char* label_chain, int number);
    void SetNumbering(const char* record_name, const char* label_chain, int label_number,
                      const char* pdb_chain, int pdb_number);
    void SetAllNames(const char* name);

    // Direction 1 orthogonal to fractional, 2 back.
    void ConvertCoordinates(const CrystalInfo& crystal, int direction);
    // On fractional coordinates: operator plus lattice shift. With the guard
    // set nothing changes when an atom has anisotropic factors.
    void ApplySymmetry(int k, int l, int m, const SymmetryOperator& op, int aniso_guard);
    // Rotation plus translation, 12 doubles: three rows of three rotation
    // terms and one translation.
    void ApplyMatrix(const double* transform);

    // 1 when some atoms of the two residues are at most 7.0 apart.
    int IsNear(const Residue& other) const;
    // 1 when an atom of element e1 and one of element e2 (either residue,
    // either way round) are bonded with compatible alternate locations.
    int LinkedByElements(const Residue& other, const char* e1, const char* e2) const;
    // 1 when any atoms of the two residues are bonded.
    int IsLinkedTo(const Residue& other) const;

    void RemoveAtomsByName(const char* atom_name);
    void ReplaceAtom(std::unique_ptr<Atom> atom);
    // Takes over every atom of the holder (leaving it without atoms),
    // rebuilds the name indexes and orders the atoms by component.
    void TakeAtoms(Residue& holder);

    // Slots (ascending) of the atoms indexed under this residue's name and
    // the atom name; the atoms of FindAtomsByName.
    std::vector<int> FindAtomSlots(const char* atom_name) const;
    // Atoms in the name index: every atom added, less the removed ones.
    int NameIndexCount() const;

    // The atom order, for ordering by component: emptied, then refilled one
    // element (order value, alternate id, slot) at a time. Equal values keep
    // insertion order.
    void ClearAtomOrder();
    void InsertAtomOrder(int value, const char* alt_id, int slot);

  private:
    // The names an atom is indexed under.
    struct IndexedName {
        PackedText residue;
        PackedText atom;
        PackedText alt;
    };
    struct OrderEntry {
        int value;
        int slot;
        PackedText alt;
    };
    struct PairHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& key) const noexcept {
            return static_cast<size_t>(key.first * 0x9E3779B97F4A7C15ULL ^ (key.second + 0x632BE59BD9B4E019ULL));
        }
    };
    using SlotMap = std::unordered_map<std::pair<uint64_t, uint64_t>, std::vector<int>, PairHash>;
    // The lists of the atom-naming checks, made when first written (most
    // residues never have one).
    struct NoteLists {
        std::string missing_atoms;
        std::string extra_atoms;
    };
    inline static const std::string kNoNote;

    NoteLists& Notes() {
        if (!notes_) notes_ = std::make_unique<NoteLists>();
        return *notes_;
    }

    void IndexName(int slot);
    void NoteAltId(const char* alt);
    // Slots indexed under that pair (removed ones left out), ascending.
    std::vector<int> SlotsNamed(const PackedText& residue, const PackedText& atom) const;
    // Calls visit(slot) for each of those slots, in the same order, without
    // making a list: lookups by name run for every atom of an entry.
    template <typename Visit>
    void ForEachSlotNamed(const PackedText& residue, const PackedText& atom, Visit visit) const;
    // The kept slots of a name (empty when none); null for a residue small
    // enough to be scanned instead.
    const std::vector<int>* IndexedSlots(const PackedText& residue, const PackedText& atom) const;
    static constexpr int kSlotScanLimit = 32;
    void AttachAuxiliary(int kind, char* const* fields, std::string& report);

    PackedText name_;
    PackedText alt_ids_;
    int number_ = 0;
    int auth_number_ = 0;
    std::vector<std::unique_ptr<Atom>> atoms_;
    std::vector<unsigned char> removed_;
    std::vector<IndexedName> indexed_;
    // Large residues look names up through a map, built when first needed
    // and dropped when the keys change.
    mutable std::unique_ptr<SlotMap> lookup_;
    std::vector<OrderEntry> order_;  // by value, then alternate id; equal keys in insertion order
    WalkCursor walk_{"Residue"};
    int monomer_type_ = 0;
    int single_atom_ = 0;
    int spare_ = 0;
    std::string names_met_;
    std::unique_ptr<NoteLists> notes_;
};

// 1 when an atom named name1 of r1 and an atom named name2 of r2 with
// compatible alternate locations are bonded.
int residues_linked_by_names(const char* name1, Residue& r1, const char* name2, Residue& r2);

// Appends "Missing Alternate Conformation ID:" (flag set) or "Atoms with same
// coordinates:" and one line per atom.
void report_same_coordinates(const Atom& a, const Atom& b, std::string& report, int flag);

// True when the blank-separated word list holds the word.
bool word_list_contains(const std::string& list, const char* word);
