// The periodic contact search: contact atoms (flat atom copies in
// fractional coordinates, wrapped into the unit cell), the cell grid over
// the unit cell, the lists that carry selections and found pairs, and the
// two searches over them: the neighbour walk over the grid cells and
// find_contacts, which gives the same pairs in the same order through a
// Cartesian bin grid whose cost stays linear in the atoms for every cell a
// crystal can have (smaller ones are refused; see contact_search_cells).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CrystalAtomSet;
struct SymOp;

// Fixed text fields are cut to their size minus one.
inline constexpr int kContactChainSize = 8;   // label chain ids of up to 7 characters
inline constexpr int kContactNameSize = 8;

class ContactAtom {
  public:
    ContactAtom();

    // --- text fields (the setters copy and cut)
    const char* GetChain() const { return chain_; }
    void SetChain(const char* text);
    char GetAltLoc() const { return alt_loc_; }
    void SetAltLoc(char value) { alt_loc_ = value; }
    const char* GetResidueName() const { return residue_name_; }
    void SetResidueName(const char* text);
    const char* GetAtomName() const { return atom_name_; }
    void SetAtomName(const char* text);
    const char* GetElement() const { return element_; }
    void SetElement(const char* text);
    const char* GetKind() const { return kind_; }
    void SetKind(const char* text);

    // --- numbers
    int GetResidueNumber() const { return residue_number_; }
    void SetResidueNumber(int value) { residue_number_ = value; }
    int GetSymmetryIndex() const { return symmetry_index_; }
    void SetSymmetryIndex(int value) { symmetry_index_ = value; }
    int GetSerial() const { return serial_; }
    void SetSerial(int value) { serial_ = value; }
    double X() const { return xyz_[0]; }
    double Y() const { return xyz_[1]; }
    double Z() const { return xyz_[2]; }
    double Coord(int axis) const { return xyz_[axis]; }
    void SetCoord(double x, double y, double z) { xyz_[0] = x, xyz_[1] = y, xyz_[2] = z; }
    float GetOccupancy() const { return occupancy_; }
    void SetOccupancy(float value) { occupancy_ = value; }
    float GetBFactor() const { return b_factor_; }
    void SetBFactor(float value) { b_factor_ = value; }
    CrystalAtomSet* GetOwner() const { return owner_; }
    void SetOwner(CrystalAtomSet* owner) { owner_ = owner; }
    int GridCell(int axis) const { return cell_[axis]; }
    void SetGridCell(int i, int j, int k) { cell_[0] = i, cell_[1] = j, cell_[2] = k; }
    int Shift(int axis) const { return shift_[axis]; }
    void SetShift(int a, int b, int c) { shift_[0] = a, shift_[1] = b, shift_[2] = c; }

    // Orthogonal to fractional with the owner's matrix.
    void Fractionalise();
    // A copy moved by the operator (fractional coordinates), carrying its index.
    ContactAtom TransformedCopy(const SymOp& op) const;
    // Coordinates into [0, 1); the whole cells added become the shift.
    void WrapIntoCell();
    // The owner's grid cell of the fractional position; a coordinate of
    // exactly 1.0 (a tiny negative value wrapped) lands in the last cell.
    void ComputeGridCell();
    void AssignToGridCell() { ComputeGridCell(); }
    // Squared distance in square Angstrom in the owner's cell, both atoms
    // fractional.
    float DistanceSquared(const ContactAtom& other) const;
    float Distance(const ContactAtom& other) const;

  private:
    char chain_[kContactChainSize] = {};
    char alt_loc_ = 0;
    int residue_number_ = 0;
    int symmetry_index_ = 0;
    int serial_ = 0;
    double xyz_[3] = {0, 0, 0};
    float occupancy_ = 0;
    float b_factor_ = 0;
    char residue_name_[kContactNameSize] = {};
    char atom_name_[kContactNameSize] = {};
    char element_[kContactNameSize] = {};
    char kind_[kContactNameSize] = {};
    CrystalAtomSet* owner_ = nullptr;
    int cell_[3] = {0, 0, 0};
    int shift_[3] = {0, 0, 0};
};

// A selection: pointers into an atom set's array, not owned.
class AtomList {
  public:
    void Append(ContactAtom* atom) { atoms_.push_back(atom); }
    void Clear() { atoms_.clear(); }
    int Count() const { return static_cast<int>(atoms_.size()); }
    bool IsEmpty() const { return atoms_.empty(); }
    ContactAtom* Item(int i) const { return atoms_[static_cast<size_t>(i)]; }
    const std::vector<ContactAtom*>& Atoms() const { return atoms_; }
    auto begin() const { return atoms_.begin(); }
    auto end() const { return atoms_.end(); }

    // For each atom of `first`, the first atom of `second` with the same
    // symmetry index and serial; a new list in `first`'s order.
    static AtomList* Intersection(const AtomList& first, const AtomList& second);
    // `second` extended by the atoms of `first` it lacks; returns `second`.
    static AtomList* UnionInto(const AtomList& first, AtomList* second);

  private:
    std::vector<ContactAtom*> atoms_;
};

// Two atom copies and their distance. The second atom's shift is the
// lattice translation that carries its image next to the first atom.
struct AtomPair {
    ContactAtom first;
    ContactAtom second;
    double distance = 0.0;
    const ContactAtom& First() const { return first; }
    const ContactAtom& Second() const { return second; }
    double Distance() const { return distance; }
};

class AtomPairList {
  public:
    void Append(const AtomPair& pair) { pairs_.push_back(pair); }
    void Append(AtomPair&& pair) { pairs_.push_back(std::move(pair)); }
    // Moves the other list's pairs to the end of this one; `other` ends empty.
    void Concatenate(AtomPairList& other);
    void Clear() { pairs_.clear(); }
    bool IsEmpty() const { return pairs_.empty(); }
    int Count() const { return static_cast<int>(pairs_.size()); }
    const AtomPair& Item(int i) const { return pairs_[static_cast<size_t>(i)]; }
    auto begin() const { return pairs_.begin(); }
    auto end() const { return pairs_.end(); }
    // Drops the pair at position i; returns the list.
    AtomPairList& Remove(int i);

  private:
    std::vector<AtomPair> pairs_;
};

// 1 when the two pairs are one (the same object), or the same contact seen
// from its other end: distances within 0.01 A and each first atom has the
// residue number, chain, residue name and atom name of the other's second.
int is_reverse_duplicate(const AtomPair& a, const AtomPair& b);
// Removes every pair that is a reverse duplicate of an earlier one.
void remove_reverse_duplicates(AtomPairList& list);

struct GridCell {
    int16_t occupied = 0;
    int16_t next[3] = {0, 0, 0};
    int16_t span[3] = {1, 1, 1};
    int16_t wrap[3] = {0, 0, 0};
    AtomList selected;

    bool IsOccupied() const { return occupied != 0; }
    void SetOccupied() { occupied = 1; }
    void AddSelectedAtom(ContactAtom* atom) { selected.Append(atom); }
    const AtomList& GetSelectedAtoms() const { return selected; }
};

// The n x n x n periodic grid over the unit cell of an atom set.
class CellGrid {
  public:
    CellGrid(int n, CrystalAtomSet* owner);
    int GetSize() const { return n_; }
    // The cells are made on first use: the bin search needs none of them.
    GridCell& GetCell(int i, int j, int k) {
        if (cells_.empty()) Build();
        return cells_[(static_cast<size_t>(k) * static_cast<size_t>(n_) + static_cast<size_t>(j)) *
                          static_cast<size_t>(n_) +
                      static_cast<size_t>(i)];
    }
    CrystalAtomSet* GetOwner() const { return owner_; }
    // Every cell unmarked, its list emptied and its next-x chain restored.
    void ResetWalkState();

  private:
    void Build();
    void InitCell(GridCell& cell, int i, int j, int k) const;
    int n_;
    std::vector<GridCell> cells_;
    CrystalAtomSet* owner_;
};

// The reach along each axis for an upper limit: floor(limit / cell size + 1).
void contact_reach(const CrystalAtomSet& set, double upper, int reach[3]);

// Marks the cells of the atoms and lists each atom in its cell.
void mark_selected_atoms(const AtomList& atoms);
// The atoms with symmetry index 0, in order; `atoms` is emptied.
AtomList keep_first_operator_atoms(AtomList& atoms);

// The pairs between `atom` (symmetry index 0) and the marked atoms of the
// cells within the reach, in walk order (z outermost, then y, then x).
AtomPairList walk_neighbour_cells(const ContactAtom& atom, double lower, double upper, const int reach[3]);
// The pairs between `atom` and the atoms of one cell moved by a lattice offset.
AtomPairList test_cell_pairs(const ContactAtom& atom, double lower_sq, double upper_sq, const GridCell& cell,
                             const int offset[3]);

// The unit cells that a search out to `upper` spans around an atom: the
// product over the axes of 1 + 2 x the reach in cells along the axis
// (measured across the cell's planes); infinite for a cell without volume.
// A real crystal gives a few dozen at most, even at 3.5 A; a cell of
// 0.2 A edges gives thousands, each a copy of every atom to compare.
double contact_search_cells(const CrystalAtomSet& set, double upper);
double contact_search_cells(double a, double b, double c, double alpha, double beta, double gamma,
                            double upper);
// Searches refuse a cell beyond this (five cells along each axis).
inline constexpr double kMaxContactSearchCells = 125.0;

// How a search ended, and the atom images it compared with a walking atom
// (each a distance test, the measure of its work).
struct ContactSearchResult {
    enum End { kComplete, kTestLimit, kCellTooSmall };
    End end = kComplete;
    size_t tests = 0;
};

// All pairs (atom 1 from `first`, symmetry index 0; atom 2 from `second`,
// any image) within [lower, upper] that the grid's neighbour window holds,
// with the pair rules of test_cell_pairs, ordered by atom 1, then by walk
// position, then by `second`'s order. Leaves the grid untouched. A cell
// past kMaxContactSearchCells gives no pairs.
AtomPairList find_contacts(const AtomList& first, const AtomList& second, double lower, double upper);
// The same pairs through the marked grid and the neighbour walk (cost grows
// with the atoms per grid cell). The caller resets the grid afterwards.
AtomPairList find_contacts_by_walk(const AtomList& first, const AtomList& second, double lower, double upper);

// The pairs of find_contacts in the same order, each handed to `visit`
// (atom 1, atom 2 as stored, atom 2's shift relative to atom 1, distance)
// instead of copied into a list. The search stops before the walking atom
// whose comparisons would pass `max_tests`; the pairs of the atoms before
// it have been handed over by then.
using ContactVisitor = std::function<void(const ContactAtom& first, const ContactAtom& second, const int shift[3],
                                          double distance)>;
ContactSearchResult for_each_contact(const AtomList& first, const AtomList& second, double lower,
                                     double upper, const ContactVisitor& visit,
                                     size_t max_tests = SIZE_MAX);
