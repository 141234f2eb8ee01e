// Chain: one chain of one atom-record kind within a model: its identifiers
// and numbers, its residues, and one ResidueKey per sequence position.
//
// The keys are the chain's sequence: one per residue in the order the
// residues came, until the alignment with SEQRES inserts gap keys (residue
// null) and sets each key's SEQRES name. Three indexes find keys by their
// number texts (the texts kept apart, so number "1" with name "1A" is not
// number "11" with name "A"); the residue order gives the walk, the
// position index the lookup by a key's position number.
//
// The identity and placement fields are public: the steps after reading
// read and write them directly. The walk's cursor lives in the chain, so one
// walk at a time; nested loops use OrderedResidueCount / ResidueAtOrder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/KeyIndex.h"
#include "model/PackedText.h"
#include "model/Residue.h"
#include "model/WalkCursor.h"

class CrystalInfo;
class RecordList;
struct Sequence;
struct SymmetryOperator;

// The chain's entry for one sequence position. A gap key (made by the
// alignment) has no residue, position -1 and "..." texts.
struct ResidueKey {
    PackedText seqres_name;
    PackedText coord_name;
    PackedText label_number;
    PackedText auth_name;     // PDB numbering
    PackedText auth_number;
    PackedText zeb_auth_name;  // original-author numbering
    PackedText zeb_auth_number;
    PackedText ins_code;
    Residue* residue = nullptr;  // owned by the chain
    int position = -1;           // index of the key when it was made
    int skip = 0;                // 1 takes the key out of the sequence
};

// Spare lists of the chain that nothing fills.
struct ChainValueEntry {
    std::string name;
    int a = 0;
    int b = 0;
    int value = 0;
    std::string text;
};
struct ChainTextEntry {
    std::string name;
    int a = 0;
    int b = 0;
    std::string text;
};

class Chain {
  public:
    Chain() { Init(); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    Chain(Chain&&) = default;
    Chain& operator=(Chain&&) = default;
    ~Chain() = default;

    std::string label_asym_id;
    std::string auth_asym_id;      // PDB chain id, printed everywhere
    std::string zeb_auth_asym_id;  // original-author chain id
    std::string extra_chain_id;    // set on chains of the distinct-chain model
    int aligned = 0;
    int first_position = 0;  // position in the model when made
    int order_number = 0;
    int chain_number = 0;
    int type = 0;            // record kind (ATOMN, ATOMP, ATOMS, HETAIN, ...)
    int nucleic_kind = -1;   // 1 DNA, 2 RNA, 3 both, 6 with modified nucleotides
    int visible = 1;         // 0 hides the chain in the pictures
    int copy_group = 0;      // biological-unit number of a copy
    int colour_slot = 0;
    int copy_number = 1;     // operator index + 1 for a symmetry copy
    int lattice_shift[3] = {0, 0, 0};
    int entity_number = 0;
    float mass = 0.0f;

    // Every field to its empty value (nucleic kind -1, visible 1, copy
    // number 1); no residues, keys or index entries.
    void Init();
    // Deletes residues, keys and entries, then Init.
    void Clear();

    // Appends the residue (the chain takes it, less the spare room of its
    // atom lists) and a key made from its first atom; the residue becomes
    // the current one. Returns 1.
    int AddResidue(std::unique_ptr<Residue> residue);
    // Gives up the residues (to a chain that took them over): the walk and
    // the indexes become empty, the keys stay.
    std::vector<std::unique_ptr<Residue>> ReleaseResidues();

    int ResidueCount() const { return static_cast<int>(residues_.size()); }
    Residue* GetResidue(int i) const {
        return i >= 0 && i < ResidueCount() ? residues_[static_cast<size_t>(i)].get() : nullptr;
    }

    // The walk in key order over the keys that have a residue; null at the
    // end (cursor and current residue stay).
    Residue* GetFirstResidue();
    Residue* GetNextResidue();
    Residue* GetLastResidue();
    Residue* GetPrevResidue();
    // The residue last returned by the walk or added.
    Residue* GetCurrentResidue() const { return current_residue_; }
    // 1 when the walk stands on the chain's last key.
    int IsLastResidue() const;
    // The walk's order by position, for loops that must not move the cursor.
    int OrderedResidueCount() const { return static_cast<int>(residue_order_.size()); }
    Residue* ResidueAtOrder(int i) const;

    int KeyCount() const { return static_cast<int>(keys_.size()); }
    ResidueKey* GetResidueKey(int i) const {
        return i >= 0 && i < KeyCount() ? keys_[static_cast<size_t>(i)].get() : nullptr;
    }
    // The keys themselves, for the alignment that rewrites them; call
    // RebuildIndexes afterwards.
    std::vector<std::unique_ptr<ResidueKey>>& MutableKeys() { return keys_; }
    // Clears the indexes and refills them in key order: a skipped key under
    // the empty text; others under their texts, and with a residue also in
    // the residue order and under their position in the position index.
    void RebuildIndexes();

    // The key whose position number is given; null when absent.
    ResidueKey* FindResidueKeyByNumber(int position) const;
    ResidueKey* FindResidueKeyByPosition(int position) const { return FindResidueKeyByNumber(position); }
    int FindKeyPositionByNumber(int position) const;
    // Label numbering: number, then SEQRES name followed by the suffix.
    ResidueKey* FindResidueKeyByLabel(const char* name, int number, const char* suffix) const;
    // PDB numbering: number, name and insertion code.
    ResidueKey* FindResidueKeyByAuth(const char* name, int number, const char* ins_code) const;
    ResidueKey* FindResidueKeyAndPositionByAuth(const char* name, int number, const char* ins_code,
                                                int* position) const;
    Residue* FindResidueByLabel(const char* name, int number, const char* suffix) const;
    Residue* FindResidueByAuth(const char* name, int number, const char* ins_code) const;
    // PDB number and insertion code only.
    Residue* FindResidueByAuthNumber(int number, const char* ins_code) const;
    // Scheme 1 label, 2 PDB numbering; anything else null.
    ResidueKey* FindResidueKey(int scheme, const char* name, int number, const char* suffix) const;
    Residue* FindResidue(int scheme, const char* name, int number, const char* suffix) const;
    std::vector<Atom*> FindAtoms(int scheme, const char* atom_name, const char* name, int number,
                                 const char* suffix) const;
    // The atoms of that name (every alternate location) in the residue of
    // the label (suffix) or PDB numbering (insertion code); empty when none.
    std::vector<Atom*> FindAtomsByLabel(const char* atom_name, const char* name, int number,
                                        const char* suffix) const;
    std::vector<Atom*> FindAtomsByAuth(const char* atom_name, const char* name, int number,
                                       const char* ins_code) const;
    // From the key before the PDB-numbering match on, the first residue.
    Residue* FindResidueFromAuth(const char* name, int number, const char* ins_code) const;

    // Same type and SEQRES names (waters always match, saccharide chains
    // only as single residues).
    int IsSameAs(const Chain& other) const;
    // As IsSameAs, also for saccharide chains of several residues with the
    // same label chain id.
    int IsSameEntityAs(const Chain& other) const;
    // For a fresh chain: copies of the other's keys (no residues), type and
    // label chain id.
    void CopyKeys(const Chain& other);

    // A residue inserted after key p (appended when p is at or past the end).
    void InsertResidue(std::unique_ptr<Residue> residue, int p);
    int SkipResidue(const char* name, int number, const char* ins_code);
    int ReplaceResidue(std::unique_ptr<Residue> residue);

    ChainValueEntry* AddValueEntry(const char* name, int a, int b, int value, const char* text);
    ChainTextEntry* AddTextEntry(const char* name, int a, int b, const char* text);
    ChainValueEntry* GetValueEntry(int i) const;
    ChainTextEntry* GetTextEntry(int i) const;
    void ClearValueEntries() { value_entries_.clear(); }

    // --- the chain as a whole: numbering, type, mass, sequence records

    // Label numbers 1..n over the keys that are not skipped, written into the
    // residues and atoms; mode 0 also rebuilds the PDB-numbering indexes and
    // writes the PDB chain and numbers into the atoms.
    void Reindex(int mode);
    // As Reindex(0), the PDB numbers renumbered from the shared counter.
    void Renumber(int& counter);
    void ComputeMass();
    // Decides the chain's record kind by a vote of its residue names, and
    // the residues' monomer types and the nucleic kind.
    void DetermineType(const std::vector<std::unique_ptr<Sequence>>& seqres);
    // Appends SEQRES-style records of the chain's SEQRES names.
    void WriteSequenceRecords(int format, int token_index, RecordList& records) const;

    // --- coordinates, copies
    void ConvertCoordinates(const CrystalInfo& crystal, int direction);
    void Translate(int dx, int dy, int dz);
    void ApplySymmetry(const CrystalInfo& crystal, int op, int k, int l, int m);
    void ApplyMatrix(const double* transform);
    void CopyWithSymmetry(const Chain& source, int k, int l, int m, const SymmetryOperator& op,
                          int align);
    void CopyWithMatrix(const Chain& source, const double* transform);
    void AlignLikeSource(const Chain& source);
    void ApplySymmetryNear(const Chain& other, const CrystalInfo& crystal, int op, int k, int l,
                           int m);
    void RenameResiduesToSeqres();
    void DescribeMolecule(std::string& text) const;
    void RemapFirstResidueAtoms();

    // --- alignment with SEQRES
    void AlignSequence(const Sequence* seqres, const Sequence* numbers);
    int CheckSequence(std::string& report, int* header_pending, int* mismatches, int* links);
    void PrintAlignment(std::string& report, int per_line);

  private:
    // Up to three texts of a key, as their packed bits. A skipped key is
    // indexed apart from every text: no packed text has all its bits set.
    using IndexKey = KeyIndex::Text;
    static IndexKey Key(const PackedText& a, const PackedText& b = PackedText(), const PackedText& c = PackedText()) {
        return {a.Bits(), b.Bits(), c.Bits()};
    }
    static constexpr IndexKey kSkippedKey = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};

    static std::unique_ptr<ResidueKey> MakeKey(const Residue& residue, int position);
    void ClearIndexes();
    void IndexKeyTexts(int k, bool label, bool auth);
    void AddToResidueOrder(int k);
    // Enters key k under its position number, after the keys already there.
    void IndexPosition(int position, int k);
    // Type, entity and copies of the source's residues, each moved.
    void CopyResidues(const Chain& source, const std::function<void(Residue&)>& move);
    // The residue at that walk position becomes the current one; null for -1.
    Residue* StepTo(int i);
    static ResidueKey* FirstMatch(const KeyIndex& index, const std::vector<std::unique_ptr<ResidueKey>>& keys,
                                  const IndexKey& text, int* node = nullptr);

    std::vector<std::unique_ptr<Residue>> residues_;
    std::vector<std::unique_ptr<ResidueKey>> keys_;
    std::vector<ChainValueEntry> value_entries_;
    std::vector<ChainTextEntry> text_entries_;
    KeyIndex auth_index_;    // PDB number, name, insertion code
    KeyIndex label_index_;   // label number, SEQRES name
    KeyIndex number_index_;  // PDB number, insertion code
    std::vector<int> residue_order_;          // key indices, ascending
    // (key position number, key index) by position number; keys of one
    // number in the order they were entered.
    std::vector<std::pair<int, int>> position_index_;
    WalkCursor walk_{"Chain"};
    Residue* current_residue_ = nullptr;
};
