/*
 * Resets and deep-copies atoms, measures coordinate distances and runs the covalent-bond test. The
 * test reads each atom's atomic number through BondElementNumber, which caches it in a mutable
 * field that Init resets, CopyFrom carries over and the element-symbol and atom-name setters
 * invalidate.
 */
#include "model/Atom.h"

#include <cmath>
#include <cstring>
#include <string>

#include "refdata/ResidueTables.h"

void Atom::Init() {
    x_ = y_ = z_ = 0.0;
    for (PackedText* text : {&group_pdb_, &label_atom_id_, &type_symbol_, &label_alt_id_, &label_comp_id_,
                             &label_asym_id_, &ins_code_, &auth_comp_id_, &auth_asym_id_,
                             &auth_atom_id_, &zeb_auth_comp_id_, &zeb_auth_asym_id_, &zeb_auth_atom_name_}) {
        text->clear();
    }
    // Drops the optional block, so the getters fall back to their absent values: footnote -10000,
    // empty not-in-asym text, no deviations.
    extras_.reset();
    align_ = -1;
    id_ = 0;
    hydrogen_ = 0;
    label_seq_id_ = kAbsentResidueNumber;
    auth_seq_id_ = kAbsentResidueNumber;
    zeb_auth_seq_id_ = kAbsentResidueNumber;
    occupancy_ = 0.0f;
    b_iso_ = 0.0f;
    bond_element_ = kElementNotComputed;
}

void Atom::CopyFrom(const Atom& other) {
    if (&other == this) return;
    x_ = other.x_;
    y_ = other.y_;
    z_ = other.z_;
    group_pdb_ = other.group_pdb_;
    label_atom_id_ = other.label_atom_id_;
    type_symbol_ = other.type_symbol_;
    label_alt_id_ = other.label_alt_id_;
    label_comp_id_ = other.label_comp_id_;
    label_asym_id_ = other.label_asym_id_;
    ins_code_ = other.ins_code_;
    auth_comp_id_ = other.auth_comp_id_;
    auth_asym_id_ = other.auth_asym_id_;
    auth_atom_id_ = other.auth_atom_id_;
    zeb_auth_comp_id_ = other.zeb_auth_comp_id_;
    zeb_auth_asym_id_ = other.zeb_auth_asym_id_;
    zeb_auth_atom_name_ = other.zeb_auth_atom_name_;
    // Gives the copy its own optional block, so later changes to one atom's deviations or footnote
    // do not reach the other; an atom without a block copies as none.
    extras_ = other.extras_ ? std::make_unique<OptionalBlocks>(*other.extras_) : nullptr;
    align_ = other.align_;
    id_ = other.id_;
    hydrogen_ = other.hydrogen_;
    label_seq_id_ = other.label_seq_id_;
    auth_seq_id_ = other.auth_seq_id_;
    zeb_auth_seq_id_ = other.zeb_auth_seq_id_;
    occupancy_ = other.occupancy_;
    b_iso_ = other.b_iso_;
    bond_element_ = other.bond_element_;
}

double Atom::Distance(const Atom& a, const Atom& b) {
    // Differences are taken in long double before squaring to limit rounding, and only the root is
    // narrowed back to double.
    const long double dx = static_cast<long double>(a.x_) - b.x_;
    const long double dy = static_cast<long double>(a.y_) - b.y_;
    const long double dz = static_cast<long double>(a.z_) - b.z_;
    return static_cast<double>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

int Atom::BondElementNumber() const {
    // Computed on first use and kept in the mutable field, so the const bond test can fill it; -2
    // marks a value not yet computed.
    if (bond_element_ == kElementNotComputed) {
        const char* symbol = type_symbol_.c_str();
        std::string derived;
        // With no element symbol the element comes from the label atom name; derived keeps that
        // text alive until element_index has read it.
        if (symbol[0] == '\0') {
            derived = element_from_atom_name(label_atom_id_.c_str());
            symbol = derived.c_str();
        }
        bond_element_ = static_cast<int8_t>(element_index(symbol));
    }
    return bond_element_;
}

int Atom::IsBondedTo(const Atom& other) const {
    const int e1 = BondElementNumber();
    const int e2 = other.BondElementNumber();
    if (e1 == 1 && e2 == 1) return 0;
    // The distance is rounded to float before every comparison, so the limits are compared against
    // single-precision values.
    const double d = static_cast<float>(Distance(*this, other));
    if (e1 == 1 || e2 == 1) return d <= 1.15 ? 1 : 0;
    if (d <= 1.75) return 1;
    // Example: sulfur (16) and carbon at 1.82 pass here; carbon and selenium at 2.0 fail here and
    // pass on the next line, whose limit is 2.2.
    if (d <= 1.9 && (e1 > 10 || e2 > 10)) return 1;
    if (d <= kLongestBond && ((e1 == 6 && e2 == 34) || (e1 == 34 && e2 == 6))) return 1;
    return 0;
}

int alt_locations_compatible(const Atom& a, const Atom& b) {
    const char* alt_a = a.GetLabelAltId();
    const char* alt_b = b.GetLabelAltId();
    if (alt_a[0] == '\0' || alt_b[0] == '\0') return 1;
    return std::strcmp(alt_a, alt_b) == 0 ? 1 : 0;
}
