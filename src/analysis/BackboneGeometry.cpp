/*
 * Measures each protein and nucleic-acid chain of each model residue by residue: bonds and angles
 * inside a residue against its standard, the link bond and angles to the previous residue, and the
 * backbone torsions, each stored in the entry. An AtomCache shared by the pass holds the atom
 * lists of the current and previous residue, so a repeated name is looked up once per residue. The
 * walk carries the previous residue and its phi or chi forward, because psi, epsilon and zeta span
 * the link and belong to the residue before. Torsions and link angles are taken only once
 * between_residues has found a link bond.
 */
#include "analysis/BackboneGeometry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ResidueStandards.h"
#include "model/AtomGeometry.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"

namespace {

// Below this C-N or O3'-P distance the residues count as linked.
constexpr double kLinkDistance = 1.75;
// Monomer type given to every protein residue. It is appended to the residue name to key the
// standards, and a standard row with this kind gets the terminus rules for its bonds and angles.
constexpr int kAminoAcid = 3;
// Compared with the chain's nucleic_kind: only chains with this value feed the paired-torsion
// points.
constexpr int kDna = 1;

// One torsion: its name, its text and where each atom comes from.
struct TorsionDefinition {
    const char* name;
    const char* text;
    const char* atoms[4];
    // True where the atom at that position is taken from the previous residue; a torsion with any
    // such atom is undefined when there is no previous residue.
    bool from_previous[4];
};

// Alpha of the current residue: O3* comes from the residue before, the rest from the current one.
const TorsionDefinition kAlpha = {"ALPHA", "O3*-P-O5*-C5*", {"O3*", "P", "O5*", "C5*"}, {true, false, false, false}};
// Epsilon and zeta start in the previous residue and end on the current one's P (and O5*), so they
// are the previous residue's torsions.
const TorsionDefinition kEpsilon = {"EPSILON", "C4*-C3*-O3*-P", {"C4*", "C3*", "O3*", "P"}, {true, true, true, false}};
const TorsionDefinition kZeta = {"ZETA", "C3*-O3*-P-O5*", {"C3*", "O3*", "P", "O5*"}, {true, true, false, false}};
const TorsionDefinition kBeta = {"BETA", "P-O5*-C5*-C4*", {"P", "O5*", "C5*", "C4*"}, {}};
const TorsionDefinition kGamma = {"GAMMA", "O5*-C5*-C4*-C3*", {"O5*", "C5*", "C4*", "C3*"}, {}};
const TorsionDefinition kDelta = {"DELTA", "C5*-C4*-C3*-O3*", {"C5*", "C4*", "C3*", "O3*"}, {}};
// Purine and pyrimidine chi are both tried; the purine one is preferred when both give a value.
const TorsionDefinition kChiPurine = {"CHI", "O4*-C1*-N9-C4", {"O4*", "C1*", "N9", "C4"}, {}};
const TorsionDefinition kChiPyrimidine = {"CHI", "O4*-C1*-N1-C2", {"O4*", "C1*", "N1", "C2"}, {}};
// Phi of the current residue: the previous C, then N, CA and C of the current one.
const TorsionDefinition kPhi = {"PHI", "C-N-CA-C", {"C", "N", "CA", "C"}, {true, false, false, false}};
// Psi of the previous residue, closed by the current residue's N.
const TorsionDefinition kPsi = {"PSI", "N-CA-C-N", {"N", "CA", "C", "N"}, {true, true, true, false}};
const TorsionDefinition kOmega = {"OMEGA", "CA-C-N-CA", {"CA", "C", "N", "CA"}, {true, true, false, false}};

// The atoms of a name in the two residues the step looks at (the current
// and the previous one), each name looked up once per residue rather than
// once per bond, angle and torsion that uses it.
class AtomCache {
  public:
    AtomList Find(Residue& residue, const char* name) {
        Held& held = For(residue);
        for (Named& named : held.names) {
            // Pointer equality catches the same literal quickly; strcmp covers an equal name at
            // another address. Each stored name pointer must outlive the cache.
            if (named.name == name || std::strcmp(named.name, name) == 0) return named.atoms;
        }
        // A name not yet seen for this residue is looked up once and remembered, including when it
        // finds no atoms.
        held.names.push_back({name, residue.FindAtomsByName(name)});
        return held.names.back().atoms;
    }

  private:
    struct Named {
        const char* name;
        std::vector<Atom*> atoms;
    };
    struct Held {
        const Residue* residue = nullptr;
        std::vector<Named> names;
    };
    // The residue's entry; a new residue takes the one used less recently.
    Held& For(const Residue& residue) {
        for (int i = 0; i < 2; ++i) {
            if (held_[i].residue == &residue) {
                last_ = i;
                return held_[i];
            }
        }
        // Neither slot holds the residue, so the slot not hit last is reused and its names
        // dropped. With two slots that is the one used less recently, so the current and previous
        // residue stay held while a step alternates between them.
        last_ = 1 - last_;
        Held& held = held_[last_];
        held.residue = &residue;
        held.names.clear();
        return held;
    }
    // Two slots, because each step reads atoms of at most two residues, the current and the
    // previous one.
    std::array<Held, 2> held_;
    int last_ = 0;
};

// Declared ahead because torsion() below calls it.
double torsion_spans(ValidationEntry& entry, const std::array<AtomList, 4>& atoms, const char* name,
                     const char* text, int chain_type, int model_number);

double torsion(ValidationEntry& entry, AtomCache& cache, const TorsionDefinition& definition, Residue* previous,
               Residue& current, int chain_type, int model_number) {
    std::array<AtomList, 4> atoms;
    for (int i = 0; i < 4; ++i) {
        Residue* owner = definition.from_previous[i] ? previous : &current;
        // A torsion reaching into a missing previous residue is undefined; later atoms are not
        // looked up.
        if (owner == nullptr) return kNoTorsion;
        atoms[static_cast<size_t>(i)] = cache.Find(*owner, definition.atoms[i]);
    }
    return torsion_spans(entry, atoms, definition.name, definition.text, chain_type, model_number);
}

// The standard's value for an observation: the first, or with the rule the
// strictly nearest one.
const StandardValue& pick_value(const std::vector<StandardValue>& values, double observed, bool nearest) {
    const StandardValue* best = &values.front();
    // Without the rule the first listed value is used however far it lies from the observation.
    if (!nearest) return *best;
    for (const StandardValue& value : values) {
        // Strict < keeps the earlier value on a tie. Example: ideals 1.33 and 1.46, observed 1.40
        // gives distances 0.07 and 0.06, so 1.46 is chosen. `values` must not be empty.
        if (std::fabs(observed - value.ideal) < std::fabs(observed - best->ideal)) best = &value;
    }
    return *best;
}

// The entry's Add methods take non-const Atom pointers.
Atom* writable(const Atom* atom) { return const_cast<Atom*>(atom); }

// Chain id comes from `fields`, residue name, number and insertion code from `residue_fields`; a
// link bond passes its first atom for the chain and its second, from the current residue, for the
// residue fields.
void add_bond(ValidationEntry& entry, const Atom& fields, const Atom& residue_fields, const BondStandard& standard,
              double observed, const StandardValue& value, int model_number, const Atom* a1, const Atom* a2) {
    entry.AddBondDeviation(fields.GetAuthAsymId(), residue_fields.GetAuthCompId(), residue_fields.GetAuthSeqId(),
                           residue_fields.GetInsCode(), standard.label, standard.short_label, observed, value.ideal,
                           value.sigma, model_number, writable(a1), writable(a2));
}

void add_angle(ValidationEntry& entry, const Atom& chain_fields, const Atom& residue_fields,
               const AngleStandard& standard, const AtomAngleRow& row, const StandardValue& value,
               int model_number) {
    entry.AddAngleDeviation(chain_fields.GetAuthAsymId(), residue_fields.GetAuthCompId(),
                            residue_fields.GetAuthSeqId(), residue_fields.GetInsCode(), standard.label,
                            standard.short_label, row.angle, value.ideal, value.sigma, model_number,
                            writable(row.first), writable(row.second), writable(row.third));
}

bool named(const char* atom, const char* name) { return std::strcmp(atom, name) == 0; }

double torsion_spans(ValidationEntry& entry, const std::array<AtomList, 4>& atoms, const char* name,
                     const char* text, int chain_type, int model_number) {
    for (const auto& list : atoms) {
        if (list.empty()) return kNoTorsion;
    }
    // Nucleic torsions are reported in 0..360, protein ones in -180..180; both stay above
    // kNoTorsion (-360), which callers test against.
    const bool nucleic = chain_type == kind_ATOMN;
    double first = kNoTorsion;
    bool have_first = false;
    // Every alternate-location-compatible combination is stored, each labelled with the residue of
    // its third atom; only the first value is returned.
    for_each_torsion_angle(atoms[0], atoms[1], atoms[2], atoms[3], [&](const AtomTorsionRow& row) {
        const double value = nucleic ? wrap_value(row.torsion, 0.0, 360.0) : wrap_value(row.torsion, -180.0, 180.0);
        const Atom& third = *row.atoms[2];
        entry.AddFourAtomValue(third.GetAuthAsymId(), third.GetAuthCompId(), third.GetAuthSeqId(), third.GetInsCode(),
                               name, text, value, model_number, writable(row.atoms[0]), writable(row.atoms[1]),
                               writable(row.atoms[2]), writable(row.atoms[3]));
        if (!have_first) {
            first = value;
            have_first = true;
        }
    });
    return first;
}

void within_residue(ValidationEntry& entry, AtomCache& cache, int model_number, Residue& residue, int terminus) {
    // The key is the residue name followed by its monomer type, e.g. "ALA" with type 3 gives
    // "ALA3"; a residue without a standard gets nothing measured.
    const ResidueStandard* row =
        find_residue_standard(std::string(residue.GetName()) + std::to_string(residue.GetMonomerType()));
    if (row == nullptr) return;
    const bool amino = row->monomer_kind == kAminoAcid;
    for (const BondStandard& standard : row->block->bonds) {
        const AtomList first = cache.Find(residue, standard.atoms[0]);
        const AtomList second = cache.Find(residue, standard.atoms[1]);
        // By default the standard value nearest each measurement is used. The N-CA bond takes the
        // nearest value only at the first residue of a protein chain, C-O and CA-C-O only at the
        // last, and elsewhere their first listed value.
        bool nearest = true;
        if (amino && named(standard.atoms[0], "N") && named(standard.atoms[1], "CA")) nearest = terminus == 1;
        if (amino && named(standard.atoms[0], "C") && named(standard.atoms[1], "O")) nearest = terminus == 2;
        for_each_bond_distance(first, second, [&](const AtomDistanceRow& measured) {
            const StandardValue& value = pick_value(standard.values, measured.distance, nearest);
            // Chain and residue fields both come from the first atom, since both atoms lie in this
            // residue.
            add_bond(entry, *measured.first, *measured.first, standard, measured.distance, value, model_number,
                     measured.first, measured.second);
        });
    }
    for (const AngleStandard& standard : row->block->angles) {
        const AtomList first = cache.Find(residue, standard.atoms[0]);
        const AtomList second = cache.Find(residue, standard.atoms[1]);
        const AtomList third = cache.Find(residue, standard.atoms[2]);
        bool nearest = true;
        if (amino && named(standard.atoms[0], "CA") && named(standard.atoms[1], "C") && named(standard.atoms[2], "O"))
            nearest = terminus == 2;
        for_each_bond_angle(first, second, third, [&](const AtomAngleRow& measured) {
            const StandardValue& value = pick_value(standard.values, measured.angle, nearest);
            add_angle(entry, *measured.first, *measured.first, standard, measured, value, model_number);
        });
    }
}

int between_residues(ValidationEntry& entry, AtomCache& cache, int model_number, int chain_type, Residue& previous,
                     Residue& current) {
    // Other chain kinds have no link standard and count as unlinked.
    if (chain_type != kind_ATOMP && chain_type != kind_ATOMN) return 0;
    // The link standard depends on the kind of chain and on the current residue's name.
    const LinkStandards& link = link_standards(chain_type == kind_ATOMP, current.GetName());
    int linked = 0;
    // The link bond runs from the previous residue's first atom to the current one's second.
    const AtomList first = cache.Find(previous, link.bond.atoms[0]);
    const AtomList second = cache.Find(current, link.bond.atoms[1]);
    for_each_bond_distance(first, second, [&](const AtomDistanceRow& measured) {
        // Only a combination shorter than 1.75 A counts as a link and is recorded, against the
        // standard's first value.
        if (measured.distance >= kLinkDistance) return;
        linked = 1;
        add_bond(entry, *measured.first, *measured.second, link.bond, measured.distance, link.bond.values.front(),
                 model_number, measured.first, measured.second);
    });
    // Without a link bond no link angle is measured, and the caller skips the torsions that span
    // the link.
    if (linked == 0) return 0;
    // Angles whose first two atoms lie in the previous residue; the record takes its residue
    // fields from the first atom.
    for (const AngleStandard& standard : link.previous_two) {
        for_each_bond_angle(cache.Find(previous, standard.atoms[0]), cache.Find(previous, standard.atoms[1]),
                            cache.Find(current, standard.atoms[2]), [&](const AtomAngleRow& measured) {
                                add_angle(entry, *measured.first, *measured.first, standard, measured,
                                          pick_value(standard.values, measured.angle, true), model_number);
                            });
    }
    // Angles with only the first atom in the previous residue; the residue fields come from the
    // second atom, in the current residue.
    for (const AngleStandard& standard : link.current_two) {
        for_each_bond_angle(cache.Find(previous, standard.atoms[0]), cache.Find(current, standard.atoms[1]),
                            cache.Find(current, standard.atoms[2]), [&](const AtomAngleRow& measured) {
                                add_angle(entry, *measured.first, *measured.second, standard, measured,
                                          pick_value(standard.values, measured.angle, true), model_number);
                            });
    }
    return 1;
}

}  // namespace

// The braced list turns the four vectors into the AtomList array torsion_spans takes.
double torsion_values(ValidationEntry& entry, const std::vector<Atom*> (&atoms)[4], const char* name,
                      const char* text, int chain_type, int model_number) {
    return torsion_spans(entry, {atoms[0], atoms[1], atoms[2], atoms[3]}, name, text, chain_type, model_number);
}

// Each standalone call uses a fresh cache, so nothing is shared with ComputeBackboneGeometry or
// other calls.
void within_residue_deviations(ValidationEntry& entry, int model_number, Residue& residue, int terminus) {
    AtomCache cache;
    within_residue(entry, cache, model_number, residue, terminus);
}

int between_residue_deviations(ValidationEntry& entry, int model_number, int chain_type, Residue& previous,
                               Residue& current) {
    AtomCache cache;
    return between_residues(entry, cache, model_number, chain_type, previous, current);
}

void ComputeBackboneGeometry(ValidationEntry& entry) {
    // geometry_done makes a second call a no-op; it is set only after the whole pass.
    if (entry.geometry_done != 0) return;
    // The standards index must exist before find_residue_standard and link_standards are used.
    build_standard_index();
    // A record per bond, angle and torsion: their name-index keys are filed
    // in one pass at the end.
    entry.BeginGeometryBatch();
    // One cache for the whole pass; residues are told apart by address.
    AtomCache cache;
    for (auto& model : entry.models) {
        const int model_number = model->model_number;
        for (Chain* chain = model->GetFirstChain(); chain != nullptr; chain = model->GetNextChain()) {
            const int type = chain->type;
            const bool protein = type == kind_ATOMP;
            if (!protein && type != kind_ATOMN) continue;
            Residue* previous = nullptr;
            double previous_phi = kNoTorsion;
            double previous_chi = kNoTorsion;
            bool first = true;
            for (Residue* residue = chain->GetFirstResidue(); residue != nullptr; residue = chain->GetNextResidue()) {
                // is_first is taken before the "ASI" test, so in a chain starting with "ASI" no
                // residue gets terminus 1.
                const bool is_first = first;
                first = false;
                // An "ASI" residue is not measured; it still becomes the previous residue, and the
                // test below stops the next residue from linking to it.
                if (std::strcmp(residue->GetName(), "ASI") == 0) {
                    previous = residue;
                    continue;
                }
                // Protein residues get monomer type 3 before the standards lookup, which keys on
                // it.
                if (protein) residue->SetMonomerType(kAminoAcid);
                int terminus = protein && is_first ? 1 : 0;
                // The last residue gets 2 even when it is also the first, for either chain kind.
                if (chain->IsLastResidue() != 0) terminus = 2;
                within_residue(entry, cache, model_number, *residue, terminus);
                int linked = 0;
                if (previous != nullptr && std::strcmp(previous->GetName(), "ASI") != 0)
                    linked = between_residues(entry, cache, model_number, type, *previous, *residue);

                if (protein) {
                    double phi = kNoTorsion;
                    // Phi, psi and omega span the link, so they are taken only for a linked
                    // residue; otherwise phi stays undefined and the next residue forms no phi-psi
                    // pair.
                    if (linked != 0) {
                        phi = torsion(entry, cache, kPhi, previous, *residue, type, model_number);
                        const double psi = torsion(entry, cache, kPsi, previous, *residue, type, model_number);
                        // Pairs the previous residue's phi with psi, which is also the previous
                        // residue's, filed under that residue's N atom. Example: at residue 5,
                        // previous_phi is phi(4) and psi is psi(4).
                        if (previous_phi > kNoTorsion && psi > kNoTorsion) {
                            if (Atom* n = previous->FindAtom("N")) {
                                entry.AddTorsion(n->GetAuthAsymId(), n->GetAuthCompId(), n->GetAuthSeqId(),
                                                 n->GetInsCode(), previous_phi, psi, model_number);
                            }
                        }
                        torsion(entry, cache, kOmega, previous, *residue, type, model_number);
                    }
                    // Carried even when undefined, so a break in the links drops the pair for the
                    // next residue.
                    previous_phi = phi;
                } else {
                    // Beta, gamma, delta and chi use only the current residue's atoms and are
                    // taken whether or not it is linked.
                    const double beta = torsion(entry, cache, kBeta, previous, *residue, type, model_number);
                    const double gamma = torsion(entry, cache, kGamma, previous, *residue, type, model_number);
                    const double delta = torsion(entry, cache, kDelta, previous, *residue, type, model_number);
                    const double chi_purine = torsion(entry, cache, kChiPurine, previous, *residue, type, model_number);
                    const double chi_pyrimidine =
                        torsion(entry, cache, kChiPyrimidine, previous, *residue, type, model_number);
                    double chi = kNoTorsion;
                    if (chi_purine > kNoTorsion)
                        chi = chi_purine;
                    else if (chi_pyrimidine > kNoTorsion)
                        chi = chi_pyrimidine;
                    double alpha = kNoTorsion, epsilon = kNoTorsion, zeta = kNoTorsion;
                    // Alpha, epsilon and zeta cross the link: alpha is the current residue's,
                    // epsilon and zeta the previous one's.
                    if (linked != 0) {
                        alpha = torsion(entry, cache, kAlpha, previous, *residue, type, model_number);
                        epsilon = torsion(entry, cache, kEpsilon, previous, *residue, type, model_number);
                        zeta = torsion(entry, cache, kZeta, previous, *residue, type, model_number);
                    }
                    if (chain->nucleic_kind == kDna) {
                        const int number = residue->GetAuthNumber();
                        // Every call using previous_number needs a defined zeta, which needs a
                        // link and so a previous residue; the 0 is never filed.
                        const int previous_number = previous != nullptr ? previous->GetAuthNumber() : 0;
                        auto both = [](double a, double b) { return a > kNoTorsion && b > kNoTorsion; };
                        // Points that pair the previous residue's zeta are numbered with the
                        // previous residue; alpha-gamma and delta-chi belong to the current one.
                        // Each point needs both torsions defined.
                        if (both(zeta, alpha)) entry.AddZetaAlphaPoint(previous_number, zeta, alpha);
                        if (both(zeta, beta)) entry.AddZetaBetaPoint(previous_number, zeta, beta);
                        if (both(zeta, epsilon)) entry.AddZetaEpsilonPoint(previous_number, zeta, epsilon);
                        if (both(alpha, gamma)) entry.AddAlphaGammaPoint(number, alpha, gamma);
                        // previous_chi was stored one step back, so this zeta and chi both belong
                        // to the previous residue.
                        if (both(zeta, previous_chi)) entry.AddZetaChiPoint(previous_number, zeta, previous_chi);
                        if (both(delta, chi)) entry.AddDeltaChiPoint(number, delta, chi);
                    }
                    previous_chi = chi;
                }
                previous = residue;
            }
        }
    }
    entry.EndGeometryBatch();
    entry.geometry_done = 1;
}
