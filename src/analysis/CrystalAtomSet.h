// The crystal as a flat, periodic atom store for the contact searches: the
// atoms of one model and one copy of them per symmetry operator, in
// fractional coordinates wrapped into the unit cell, on a cell grid.
//
// Every user takes the same steps: construct, SetCoordinateKind('c'),
// BuildFromModel, AddSymmetryMates, WrapAtomsIntoCell, AssignAtomsToGrid;
// then Select and the searches any number of times.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/ContactSearch.h"

class CrystalInfo;
class Model;

// One symmetry operator: rotation rows and translation, fractional.
struct SymOp {
    int index = 0;
    float matrix[3][4] = {};
    void SetIndex(int value) { index = value; }
    void SetMatrix(const float rows[3][4]);
};

class CrystalAtomSet {
  public:
    CrystalAtomSet() = default;
    CrystalAtomSet(const CrystalAtomSet&) = delete;
    CrystalAtomSet& operator=(const CrystalAtomSet&) = delete;

    void SetCoordinateKind(char kind) { coordinate_kind_ = kind; }
    // Cell, operators and the model's atoms (chains of copy number 1 only;
    // hydrogens left out when `skip_hydrogens`). Returns the atoms taken.
    int BuildFromModel(const CrystalInfo& crystal, Model& model, int skip_hydrogens);
    // A set with its own cell and operators (rotation rows and translation
    // per operator), for tests and other callers without a model.
    void SetCell(double a, double b, double c, double alpha, double beta, double gamma);
    void SetFractionalisation(const float rows[3][4]);
    void AddOperator(const float rows[3][4]);
    // Stages one atom (orthogonal coordinates when the kind is 'c').
    void StageAtom(const ContactAtom& atom);

    void AddSymmetryMates();
    void WrapAtomsIntoCell();
    void CreateGrid();
    void AssignAtomsToGrid();

    // The selection text's atoms; null when the text does not parse.
    std::unique_ptr<AtomList> Select(const std::string& text);

    AtomList SelectBySerialRange(int first, int last);
    AtomList SelectByResidueNumber(int number);
    AtomList SelectByResidueName(const char* name);
    AtomList SelectByChain(const char* chain);
    AtomList SelectByResidueAndAtom(const char* residue, const char* atom);
    AtomList SelectByAtomName(const char* name);
    AtomList SelectByAtomSubstring(const char* text);
    AtomList SelectByKind(const char* text);

    int GetAtomCount() const { return atom_count_; }
    int GetOperatorCount() const { return operator_count_; }
    CellGrid* GetGrid() const { return grid_.get(); }
    double GetCellA() const { return cell_[0]; }
    double GetCellB() const { return cell_[1]; }
    double GetCellC() const { return cell_[2]; }
    double GetCellEdge(int axis) const { return cell_[axis]; }
    double GetCellAngle(int axis) const { return cell_[3 + axis]; }
    float GetCosAlpha() const { return cos_[0]; }
    float GetCosBeta() const { return cos_[1]; }
    float GetCosGamma() const { return cos_[2]; }
    const float (*GetFracMatrix() const)[4] { return frac_; }
    ContactAtom* GetAtom(int i) { return &atoms_[static_cast<size_t>(i)]; }

  private:
    int atom_count_ = 0;
    int grid_basis_count_ = 0;
    int operator_count_ = 0;
    double cell_[6] = {0, 0, 0, 90, 90, 90};
    float cos_[3] = {1.0f, 1.0f, 1.0f};
    std::vector<ContactAtom> atoms_;
    std::vector<ContactAtom> staged_;
    std::vector<SymOp> operators_;
    std::unique_ptr<CellGrid> grid_;
    std::string space_group_;
    float frac_[3][4] = {};
    char coordinate_kind_ = 0;
};

// A to Z become a to z; every other byte stays.
char lower_ascii_char(char c);
void lower_ascii_copy(char* out, const char* in);
