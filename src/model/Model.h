// Model: one model of a structure, an owned array of chains with a hidden
// flag each and two indexes over the visible (not hidden) chains: the chain
// order (by order number; nucleic-acid chains first, water last once
// sorted) and the chain numbers.
//
// A chain keeps its position in the array for good; hiding it only takes it
// out of the indexes. The walk (GetFirstChain / GetNextChain) follows the
// chain order with one cursor in the model; loops that must nest use
// OrderedChainCount / ChainAtOrder.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Chain.h"
#include "model/WalkCursor.h"

class CrystalInfo;
class ISTable;
struct Sequence;

class Model {
  public:
    Model() { Init(); }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model() = default;

    int model_number = 1;
    // Largest number of ATOMN or ATOMP chains sharing one entity number.
    int max_polymer_chains_per_entity = 0;
    // The structure exporter writes only models whose flag is set.
    int export_flag = 1;

    // Model number 1, no chains, export flag 1, empty indexes.
    void Init();
    // Deletes the chains, then Init.
    void Clear();

    int ChainCount() const { return static_cast<int>(chains_.size()); }
    int VisibleChainCount() const { return static_cast<int>(order_.size()); }
    int IsHidden(int position) const;

    // --- the walk
    Chain* GetFirstChain();
    Chain* GetNextChain();
    Chain* GetLastChain();
    Chain* GetPrevChain();
    // The chain under the cursor: of the last walk step, or the chain
    // indexed last; null after the indexes were emptied.
    Chain* GetCurrentChain() const;
    int OrderedChainCount() const { return VisibleChainCount(); }
    Chain* ChainAtOrder(int i) const;

    // --- lookups
    // The first visible chain with that chain number.
    Chain* FindChainByNumber(int chain_number) const;
    int FindChainPosition(int chain_number) const;
    // The chain at that array position; null out of range or hidden.
    Chain* GetChain(int position) const;
    // The first match over the visible chains in chain order whose visible
    // flag is set and whose id is the given one.
    Residue* FindResidueByLabelChain(const char* label_chain, const char* name, int number,
                                     const char* suffix) const;
    Residue* FindResidueByAuthChain(const char* auth_chain, const char* name, int number,
                                    const char* ins_code) const;
    // 1 with the chain's number and the key's position; else 0 and both -1.
    // These look at chains whatever their visible flag.
    int FindResidueIndexByLabelChain(const char* label_chain, const char* name, int number,
                                     const char* suffix, int* chain_number, int* position) const;
    int FindResidueIndexByAuthChain(const char* auth_chain, const char* name, int number,
                                    const char* ins_code, int* chain_number, int* position) const;
    // Every atom of that name (one per alternate location) of the residue.
    std::vector<Atom*> FindAtomsByLabelChain(const char* atom_name, const char* label_chain,
                                             const char* name, int number, const char* suffix) const;
    std::vector<Atom*> FindAtomsByAuthChain(const char* atom_name, const char* auth_chain,
                                            const char* name, int number, const char* ins_code) const;
    // Kind 1 label, 2 PDB numbering.
    Residue* FindResidue(int kind, const char* chain, const char* name, int number,
                         const char* suffix) const;
    int FindResidueIndex(int kind, const char* chain, const char* name, int number,
                         const char* suffix, int* chain_number, int* position) const;
    std::vector<Atom*> FindAtoms(int kind, const char* atom_name, const char* chain,
                                 const char* name, int number, const char* suffix) const;
    Residue* FindFromAuthChain(const char* auth_chain, const char* name, int number,
                               const char* ins_code) const;
    // A partner named by one CIF row: by its label columns, else its author
    // columns (column indexes -1 when absent). Defined with the link reader.
    int FindResidueIndexByCifRow(const ISTable& table, int row, int label_name_column,
                                 int label_chain_column, int label_number_column,
                                 int auth_name_column, int auth_chain_column,
                                 int auth_number_column, int ins_code_column, int* chain_number,
                                 int* position) const;

    // --- ordering and hiding
    // Order numbers by record kind (water chains last), both indexes rebuilt.
    void SortChainsByKind();
    // Hides symmetry copies and water chains; returns the visible count.
    int HideWaterAndCopies();
    // The chain order becomes the order of the chains' first positions.
    void ReindexByOriginalOrder();

    // --- building
    // Places a finished residue: into an existing chain (continuing a
    // polymer, joining a water or saccharide chain, merging a residue met
    // again) or a new chain. The model takes the residue. Unknown residue
    // names are noted once in `unrecognized`.
    void AddResidue(int new_chain, std::unique_ptr<Residue> residue, std::string& report,
                    std::string& unrecognized);
    // After the last residue: merges linked saccharide chains, types every
    // chain, orders atoms by component and sorts the chains.
    void Finish(const std::vector<std::unique_ptr<Sequence>>& seqres);
    void MergeSaccharideChains();
    void MergeWaterChains();
    void AddChain(std::unique_ptr<Chain> chain);
    // A chain holding copies of the source's keys, type and label id.
    void AddChainCopy(const Chain& source);
    void AssignEntities();
    int CopyEntities(const Model& source);
    int CountAtoms(int kind) const;

    // --- coordinates and copies
    void ConvertCoordinates(const CrystalInfo& crystal, int direction);
    int AddSymmetryCopy(int order_number, int first_position, int copy_group,
                        const char* source_label, const char* new_label, const char* new_auth,
                        const CrystalInfo& crystal, int op, int a, int b, int c, int realign);
    void MakePackingCopies(const CrystalInfo& crystal);
    int AddMatrixCopy(int first_position, const char* source_label, const char* new_label,
                      const char* new_auth, const double* transform);
    Chain* ApplySymmetryToChains(const char* label_list, const CrystalInfo& crystal, int op, int a,
                                 int b, int c);
    void ApplyMatrixToChains(const char* label_list, const double* transform);

  private:
    struct IndexEntry {
        int value;
        int position;
    };
    struct CellShift {
        int a, b, c, count;
    };

    // The key lookup of FindResidueIndexBy{Label,Auth}Chain.
    int KeyIndexOf(bool label, const char* chain_id, const char* name, int number,
                   const char* suffix, int* chain_number, int* position) const;
    // Appends a chain slot; returns its position.
    int AppendChain(std::unique_ptr<Chain> chain);
    void InsertOrder(int value, int position);
    void InsertNumber(int value, int position);
    void ClearIndexes();
    // Both indexes refilled from the chains that are not hidden, in position
    // order, with their order and chain numbers.
    void RebuildIndexes();
    int RankOf(int position) const;
    // Hands every residue of chain `from` to chain `to` and marks `from`
    // hidden; the indexes are rebuilt afterwards.
    void MoveResidues(int from, int to);
    // Returns the atoms left out: those too far out for a whole number of cells.
    int TallyCellShifts(std::vector<CellShift>& table, const Chain& chain) const;

    // Placement index of AddResidue: positions of the indexed chains by
    // label chain id, in chain order; rebuilt when the order changed.
    void RefreshPlacementIndex();
    bool TryJoinByLabel(Residue& residue, int kind, const std::string& label,
                        std::unique_ptr<Residue>& holder, std::string& report);
    bool TryJoinAltMerge(Residue& residue, const std::string& label,
                         std::unique_ptr<Residue>& holder, std::string& report);
    bool TryJoinLastChain(Residue& residue, int kind, const std::string& label,
                          std::unique_ptr<Residue>& holder);
    void StartChain(std::unique_ptr<Residue> residue, int kind);

    std::vector<std::unique_ptr<Chain>> chains_;
    std::vector<int> hidden_;
    std::vector<IndexEntry> order_;   // by value, equal values in insertion order
    std::vector<IndexEntry> number_;  // by value, equal values in insertion order
    WalkCursor walk_{"Model"};
    std::unordered_map<std::string, std::vector<int>> by_label_;
    std::vector<int> rank_;  // position -> index in order_, -1 when not indexed
    bool placement_stale_ = true;
};
