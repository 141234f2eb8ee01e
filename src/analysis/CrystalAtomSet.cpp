/*
 * Builds the atom set for the contact search: cell parameters and their cosines, the
 * fractionalisation matrix, the symmetry operators, and staged copies of the atoms from each chain
 * with copy number 1. AddSymmetryMates turns the staged atoms into the working array: one block
 * per operator, in operator order, then one empty atom. It also releases the staged list, so the
 * wrapping, grid and selection calls must come after it. Selections hold pointers into that
 * working array, and rebuilding the array invalidates them. Name matches lower-case the stored
 * text but compare it with the argument as given, so callers pass lower-case text.
 */
#include "analysis/CrystalAtomSet.h"

#include <cmath>
#include <cstring>

#include "analysis/AtomSelection.h"
#include "model/Chain.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/Residue.h"
#include "refdata/RecordToken.h"

void SymOp::SetMatrix(const float rows[3][4]) {
    std::memcpy(matrix, rows, sizeof matrix);
}

char lower_ascii_char(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The do-while copies before testing, so the terminating zero is written too; "CA" becomes 'c',
// 'a', 0, and `out` needs room for strlen(in) + 1 bytes.
void lower_ascii_copy(char* out, const char* in) {
    do {
        *out++ = lower_ascii_char(*in);
    } while (*in++ != 0);
}

namespace {

// A null pointer gives an empty string, which equals only an empty argument.
std::string lower_text(const char* text) {
    std::string out = text != nullptr ? text : "";
    for (char& c : out) c = lower_ascii_char(c);
    return out;
}

}  // namespace

void CrystalAtomSet::SetCell(double a, double b, double c, double alpha, double beta, double gamma) {
    cell_[0] = a, cell_[1] = b, cell_[2] = c;
    cell_[3] = alpha, cell_[4] = beta, cell_[5] = gamma;
    // The angles are in degrees; the factor converts them to radians, so 90 degrees gives a cosine
    // of about 0.
    for (int k = 0; k < 3; ++k) cos_[k] = static_cast<float>(std::cos(cell_[3 + k] * 0.017453292519943295));
}

void CrystalAtomSet::SetFractionalisation(const float rows[3][4]) {
    std::memcpy(frac_, rows, sizeof frac_);
}

void CrystalAtomSet::AddOperator(const float rows[3][4]) {
    SymOp op;
    // The index is the operator's position. Operator k's copies carry index k, and the first
    // operator added gets index 0.
    op.SetIndex(static_cast<int>(operators_.size()));
    op.SetMatrix(rows);
    operators_.push_back(op);
    operator_count_ = static_cast<int>(operators_.size());
}

void CrystalAtomSet::StageAtom(const ContactAtom& atom) {
    staged_.push_back(atom);
    // The owner is set to this set, so later fractionalising and grid placement use this set's
    // matrix and grid.
    staged_.back().SetOwner(this);
    atom_count_ = static_cast<int>(staged_.size());
    grid_basis_count_ = atom_count_;
}

// Returns the number of atoms staged, with hydrogens left out when skip_hydrogens is nonzero.
int CrystalAtomSet::BuildFromModel(const CrystalInfo& crystal, Model& model, int skip_hydrogens) {
    SetCell(crystal.a, crystal.b, crystal.c, crystal.alpha, crystal.beta, crystal.gamma);
    space_group_ = crystal.space_group;
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) frac_[r][k] = static_cast<float>(crystal.frac[3 * r + k]);
        frac_[r][3] = static_cast<float>(crystal.frac_vector[r]);
    }
    operators_.clear();
    for (int i = 0; i < crystal.OperatorCount(); ++i) {
        const SymmetryOperator& so = crystal.operators[static_cast<size_t>(i)];
        float rows[3][4];
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) rows[r][k] = static_cast<float>(so.rotation[3 * r + k]);
            rows[r][3] = static_cast<float>(so.translation[r]);
        }
        AddOperator(rows);
    }
    operator_count_ = crystal.OperatorCount();

    staged_.clear();
    // This counting pass also counts hydrogens, so the reservation may exceed what is staged.
    size_t count = 0;
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        if (chain->copy_number != 1) continue;
        for (Residue* residue = chain->GetFirstResidue(); residue != nullptr; residue = chain->GetNextResidue())
            for (Atom* atom = residue->GetFirstAtom(); atom != nullptr; atom = residue->GetNextAtom()) ++count;
    }
    // One slot more: with a single operator the staged atoms become the set
    // itself, followed by its empty atom.
    staged_.reserve(count + 1);
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        if (chain->copy_number != 1) continue;
        // Chain types are 1-based indices into record_tokens; a type outside that range falls back
        // to each atom's group name.
        const char* kind = chain->type > 0 && chain->type <= record_token_count
                               ? record_tokens[static_cast<size_t>(chain->type - 1)].name
                               : nullptr;
        for (Residue* residue = chain->GetFirstResidue(); residue != nullptr; residue = chain->GetNextResidue()) {
            for (Atom* atom = residue->GetFirstAtom(); atom != nullptr; atom = residue->GetNextAtom()) {
                if (skip_hydrogens != 0 && atom->IsHydrogen()) continue;
                ContactAtom c;
                c.SetKind(kind != nullptr ? kind : atom->GetGroupPDB());
                c.SetSerial(atom->GetId());
                c.SetAtomName(atom->GetAuthAtomId());
                c.SetElement(atom->GetTypeSymbol());
                c.SetResidueName(atom->GetLabelCompId());
                c.SetChain(atom->GetLabelAsymId());
                // Only the first character of the alternate location id is kept.
                c.SetAltLoc(atom->GetLabelAltId()[0]);
                c.SetResidueNumber(atom->GetLabelSeqId());
                const COORD p = atom->GetCoord();
                c.SetCoord(p.x, p.y, p.z);
                c.SetOccupancy(atom->GetOccupancy());
                c.SetBFactor(atom->GetBIso());
                StageAtom(c);
            }
        }
    }
    atom_count_ = static_cast<int>(staged_.size());
    grid_basis_count_ = atom_count_;
    return atom_count_;
}

void CrystalAtomSet::AddSymmetryMates() {
    const size_t m = staged_.size();
    const size_t ops = operator_count_ > 0 ? static_cast<size_t>(operator_count_) : 0;
    // One copy per operator after the other, then an empty atom.
    atoms_.clear();
    if (ops == 1) {
        // The identity alone: no copy, so a large model is held once.
        atoms_.swap(staged_);
        for (ContactAtom& atom : atoms_) {
            atom.SetOwner(this);
            // With coordinate kind 'c' the atoms are turned into fractional coordinates, which
            // TransformedCopy below works on.
            if (coordinate_kind_ == 'c') atom.Fractionalise();
        }
    } else if (ops > 1) {
        // The extra slot is for the trailing empty atom, so no push_back reallocates while
        // atoms_[i] is being read.
        atoms_.reserve(m * ops + 1);
        for (size_t i = 0; i < m; ++i) {
            atoms_.push_back(staged_[i]);
            atoms_.back().SetOwner(this);
            if (coordinate_kind_ == 'c') atoms_.back().Fractionalise();
        }
        for (size_t k = 1; k < ops; ++k)
            for (size_t i = 0; i < m; ++i) atoms_.push_back(atoms_[i].TransformedCopy(operators_[k]));
    }
    // atom_count_ leaves this empty atom out. With no operators, atoms_ holds only the empty atom
    // and the count is 0.
    atoms_.emplace_back();
    atom_count_ = static_cast<int>(m * ops);
    grid_basis_count_ = atom_count_;
    // Swapping with an empty vector releases the staged storage, which clear alone would keep.
    std::vector<ContactAtom>().swap(staged_);
}

void CrystalAtomSet::WrapAtomsIntoCell() {
    // Only counted atoms are wrapped; the trailing empty atom is left as it is.
    for (int i = 0; i < atom_count_; ++i) atoms_[static_cast<size_t>(i)].WrapIntoCell();
}

void CrystalAtomSet::CreateGrid() {
    // n = floor(cube root of count + 1), so there is roughly one atom per cell. For example, 500
    // atoms give 8.94, so n = 8 and 512 cells. No atoms give n = 1.
    const int n = grid_basis_count_ > 0
                      ? static_cast<int>(std::floor(std::exp(std::log(static_cast<double>(grid_basis_count_)) / 3.0) + 1.0))
                      : 1;
    grid_ = std::make_unique<CellGrid>(n, this);
}

void CrystalAtomSet::AssignAtomsToGrid() {
    // Each call replaces the previous grid, dropping its cells and their marks.
    CreateGrid();
    for (int i = 0; i < atom_count_; ++i) atoms_[static_cast<size_t>(i)].AssignToGridCell();
}

std::unique_ptr<AtomList> CrystalAtomSet::Select(const std::string& text) {
    // The extra byte holds the terminating zero that lower_ascii_copy writes.
    std::string buffer(text.size() + 1, '\0');
    lower_ascii_copy(buffer.data(), text.c_str());
    int end = 0;
    return parse_selection(buffer.c_str(), 0, &end, *this);
}

// first and last are 1-based positions within one operator block, and last is clamped to the block
// size. Each position yields its copy in every block, position by position. For example, with 100
// atoms per block and 2 operators, first 1 and last 2 give atoms 0, 100, 1, 101.
AtomList CrystalAtomSet::SelectBySerialRange(int first, int last) {
    AtomList out;
    if (operator_count_ <= 0) return out;
    const int per = atom_count_ / operator_count_;
    if (last > per) last = per;
    // long keeps first - 1 from overflowing; positions below 1 are skipped.
    for (long i = static_cast<long>(first) - 1; i < last; ++i) {
        if (i < 0) continue;
        for (int b = 0; b < operator_count_; ++b) out.Append(&atoms_[static_cast<size_t>(b) * static_cast<size_t>(per) + static_cast<size_t>(i)]);
    }
    return out;
}

AtomList CrystalAtomSet::SelectByResidueNumber(int number) {
    AtomList out;
    // All blocks are searched, so every symmetry copy of a matching atom is included.
    for (int i = 0; i < atom_count_; ++i)
        if (atoms_[static_cast<size_t>(i)].GetResidueNumber() == number) out.Append(&atoms_[static_cast<size_t>(i)]);
    return out;
}

AtomList CrystalAtomSet::SelectByResidueName(const char* name) {
    AtomList out;
    for (int i = 0; i < atom_count_; ++i) {
        ContactAtom& a = atoms_[static_cast<size_t>(i)];
        if (lower_text(a.GetResidueName()) == name) out.Append(&a);
    }
    return out;
}

AtomList CrystalAtomSet::SelectByChain(const char* chain) {
    AtomList out;
    for (int i = 0; i < atom_count_; ++i) {
        ContactAtom& a = atoms_[static_cast<size_t>(i)];
        // Chain ids match exactly and case-sensitively, unlike the name matches.
        if (std::strcmp(a.GetChain(), chain) == 0) out.Append(&a);
    }
    return out;
}

AtomList CrystalAtomSet::SelectByResidueAndAtom(const char* residue, const char* atom) {
    AtomList out;
    for (int i = 0; i < atom_count_; ++i) {
        ContactAtom& a = atoms_[static_cast<size_t>(i)];
        if (lower_text(a.GetResidueName()) == residue && lower_text(a.GetAtomName()) == atom) out.Append(&a);
    }
    return out;
}

AtomList CrystalAtomSet::SelectByAtomName(const char* name) {
    AtomList out;
    for (int i = 0; i < atom_count_; ++i) {
        ContactAtom& a = atoms_[static_cast<size_t>(i)];
        if (lower_text(a.GetAtomName()) == name) out.Append(&a);
    }
    return out;
}

AtomList CrystalAtomSet::SelectByAtomSubstring(const char* text) {
    AtomList out;
    for (int i = 0; i < atom_count_; ++i) {
        ContactAtom& a = atoms_[static_cast<size_t>(i)];
        // Matches the text anywhere in the lower-cased atom name.
        if (lower_text(a.GetAtomName()).find(text) != std::string::npos) out.Append(&a);
    }
    return out;
}

AtomList CrystalAtomSet::SelectByKind(const char* text) {
    AtomList out;
    for (int i = 0; i < atom_count_; ++i) {
        ContactAtom& a = atoms_[static_cast<size_t>(i)];
        // As with atom names, the kind matches when it contains the text anywhere.
        if (lower_text(a.GetKind()).find(text) != std::string::npos) out.Append(&a);
    }
    return out;
}
