// Atom: one atom of the coordinate model (an atom_site row, or one
// coordinate record of PDB or ZEB text) with its optional standard
// deviations and anisotropic factors.
//
// An atom carries three residue numberings side by side, each read back by
// its own getters: the label numbering the model is keyed on (GetLabel*),
// the PDB-file numbering of the letter's messages and the name indexes
// (GetAuth*), and the original-author numbering (GetZebAuth*). Which input
// value lands where is the reader's decision.
//
// Texts have no length limit; getters return the atom's own zero-terminated
// text. Absent numbers: residue numbers -99999, footnote -10000. An atom is
// small (atoms are most of a model's memory): eight-byte texts, and the
// values few atoms carry (standard deviations, anisotropic factors,
// footnote, not-in-asym text) kept apart, made when first set.
#pragma once

#include <array>
#include <cstdint>

#include <memory>

#include "model/Coord.h"
#include "model/PackedText.h"

inline constexpr int kAbsentResidueNumber = -99999;
inline constexpr int kAbsentFootnote = -10000;

class Atom {
  public:
    Atom() { Init(); }
    Atom(const Atom& other) { CopyFrom(other); }
    Atom& operator=(const Atom& other) {
        CopyFrom(other);
        return *this;
    }

    // Every field to its empty value, the optional blocks zeroed and hidden.
    void Init();
    // Every field of the other atom, optional blocks with their flags.
    void CopyFrom(const Atom& other);

    int GetAlign() const { return align_; }
    void SetAlign(int value) { align_ = value; }
    const char* GetGroupPDB() const { return group_pdb_.c_str(); }
    void SetGroupPDB(const char* text) { group_pdb_ = text; }
    int GetId() const { return id_; }
    void SetId(int value) { id_ = value; }
    const char* GetLabelAtomId() const { return label_atom_id_.c_str(); }
    void SetLabelAtomId(const char* text) {
        label_atom_id_ = text;
        bond_element_ = kElementNotComputed;
    }
    const char* GetTypeSymbol() const { return type_symbol_.c_str(); }
    void SetTypeSymbol(const char* text) {
        type_symbol_ = text;
        bond_element_ = kElementNotComputed;
    }
    int IsHydrogen() const { return hydrogen_; }
    void SetHydrogen(int value) { hydrogen_ = value != 0 ? 1 : 0; }
    const char* GetLabelAltId() const { return label_alt_id_.c_str(); }
    void SetLabelAltId(const char* text) { label_alt_id_ = text; }
    const char* GetLabelCompId() const { return label_comp_id_.c_str(); }
    void SetLabelCompId(const char* text) { label_comp_id_ = text; }
    const char* GetLabelAsymId() const { return label_asym_id_.c_str(); }
    void SetLabelAsymId(const char* text) { label_asym_id_ = text; }
    int GetLabelSeqId() const { return label_seq_id_; }
    void SetLabelSeqId(int value) { label_seq_id_ = value; }
    const char* GetInsCode() const { return ins_code_.c_str(); }
    void SetInsCode(const char* text) { ins_code_ = text; }

    COORD GetCoord() const { return COORD(x_, y_, z_); }
    void SetCoord(double x, double y, double z) {
        x_ = x;
        y_ = y;
        z_ = z;
    }
    void SetCoord(const COORD& p) { SetCoord(p.x, p.y, p.z); }

    float GetOccupancy() const { return occupancy_; }
    void SetOccupancy(float value) { occupancy_ = value; }
    float GetBIso() const { return b_iso_; }
    void SetBIso(float value) { b_iso_ = value; }
    int GetFootnoteId() const { return extras_ ? extras_->footnote_id : kAbsentFootnote; }
    void SetFootnoteId(int value) {
        if (extras_ || value != kAbsentFootnote) Extras().footnote_id = value;
    }
    const char* GetNotInAsym() const { return extras_ ? extras_->not_in_asym.c_str() : ""; }
    void SetNotInAsym(const char* text) {
        if (extras_ || (text != nullptr && text[0] != '\0')) Extras().not_in_asym = text;
    }

    // PDB-file numbering.
    int GetAuthSeqId() const { return auth_seq_id_; }
    void SetAuthSeqId(int value) { auth_seq_id_ = value; }
    const char* GetAuthCompId() const { return auth_comp_id_.c_str(); }
    void SetAuthCompId(const char* text) { auth_comp_id_ = text; }
    const char* GetAuthAsymId() const { return auth_asym_id_.c_str(); }
    void SetAuthAsymId(const char* text) { auth_asym_id_ = text; }
    const char* GetAuthAtomId() const { return auth_atom_id_.c_str(); }
    void SetAuthAtomId(const char* text) { auth_atom_id_ = text; }

    // Original-author numbering.
    int GetZebAuthSeqId() const { return zeb_auth_seq_id_; }
    void SetZebAuthSeqId(int value) { zeb_auth_seq_id_ = value; }
    const char* GetZebAuthCompId() const { return zeb_auth_comp_id_.c_str(); }
    void SetZebAuthCompId(const char* text) { zeb_auth_comp_id_ = text; }
    const char* GetZebAuthAsymId() const { return zeb_auth_asym_id_.c_str(); }
    void SetZebAuthAsymId(const char* text) { zeb_auth_asym_id_ = text; }
    const char* GetZebAuthAtomName() const { return zeb_auth_atom_name_.c_str(); }
    void SetZebAuthAtomName(const char* text) { zeb_auth_atom_name_ = text; }

    // Standard deviations of x, y, z, occupancy and B.
    using EsdBlock = std::array<float, 5>;
    // U11, U22, U33, U12, U13, U23 in square angstroms times 10 000.
    using AnisoBlock = std::array<int32_t, 6>;

    int HasEsd() const { return extras_ ? extras_->has_esd : 0; }
    void SetHasEsd(int value) { Extras().has_esd = value; }
    EsdBlock GetEsd() const { return extras_ ? extras_->esd : EsdBlock{}; }
    void SetEsd(const EsdBlock& values) {
        Extras().esd = values;
        extras_->has_esd = 1;
    }
    int HasAniso() const { return extras_ ? extras_->has_aniso : 0; }
    void SetHasAniso(int value) { Extras().has_aniso = value; }
    AnisoBlock GetAniso() const { return extras_ ? extras_->aniso : AnisoBlock{}; }
    void SetAniso(const AnisoBlock& values) {
        Extras().aniso = values;
        extras_->has_aniso = 1;
    }
    int HasAnisoEsd() const { return extras_ ? extras_->has_aniso_esd : 0; }
    void SetHasAnisoEsd(int value) { Extras().has_aniso_esd = value; }
    AnisoBlock GetAnisoEsd() const { return extras_ ? extras_->aniso_esd : AnisoBlock{}; }
    void SetAnisoEsd(const AnisoBlock& values) {
        Extras().aniso_esd = values;
        extras_->has_aniso_esd = 1;
    }

    // Euclidean distance of the two atoms' coordinates.
    static double Distance(const Atom& a, const Atom& b);
    double Distance(const Atom& other) const { return Distance(*this, other); }

    // The covalent-bond test of the whole system, by distance and elements:
    // never two hydrogens; with one hydrogen up to 1.15; otherwise up to
    // 1.75, up to 1.9 when either atomic number is above 10, up to 2.2 for
    // carbon with selenium. The distance is taken in single precision and
    // every limit is inclusive. 1 or 0.
    int IsBondedTo(const Atom& other) const;
    // The longest distance the bond test accepts.
    static constexpr double kLongestBond = 2.2;

    // Atomic number used by the bond test: of the element symbol, else of
    // the element the label atom name gives; -1 when unknown.
    int BondElementNumber() const;

  private:
    static constexpr int8_t kElementNotComputed = -2;

    // The rare values, made when one is first set (most atoms have none).
    struct OptionalBlocks {
        int has_esd = 0;
        int has_aniso = 0;
        int has_aniso_esd = 0;
        int footnote_id = kAbsentFootnote;
        PackedText not_in_asym;
        EsdBlock esd{};
        AnisoBlock aniso{};
        AnisoBlock aniso_esd{};
    };
    OptionalBlocks& Extras() {
        if (!extras_) extras_ = std::make_unique<OptionalBlocks>();
        return *extras_;
    }

    double x_, y_, z_;
    PackedText group_pdb_;
    PackedText label_atom_id_;
    PackedText type_symbol_;
    PackedText label_alt_id_;
    PackedText label_comp_id_;
    PackedText label_asym_id_;
    PackedText ins_code_;
    PackedText auth_comp_id_;
    PackedText auth_asym_id_;
    PackedText auth_atom_id_;
    PackedText zeb_auth_comp_id_;
    PackedText zeb_auth_asym_id_;
    PackedText zeb_auth_atom_name_;
    std::unique_ptr<OptionalBlocks> extras_;
    int align_;
    int id_;
    int label_seq_id_;
    int auth_seq_id_;
    int zeb_auth_seq_id_;
    float occupancy_;
    float b_iso_;
    int8_t hydrogen_;
    // Cached atomic number of the bond test; reset when the element symbol
    // or the label atom name changes.
    mutable int8_t bond_element_;
};

// A model holds one heap block per atom: 168 bytes keep it in a 176-byte
// block of the allocator.
static_assert(sizeof(Atom) <= 168, "an atom stays within 168 bytes");

// 1 unless both atoms carry a non-empty alternate-location id and the ids
// differ.
int alt_locations_compatible(const Atom& a, const Atom& b);
