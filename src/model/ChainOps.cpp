// The Chain operations on the chain as a whole: numbering, type, mass,
// sequence records, coordinate transforms and copies.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "model/Chain.h"
#include "model/CrystalInfo.h"
#include "model/RecordStore.h"
#include "model/ResidueAtoms.h"
#include "model/Sequence.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// Subtracted once per link in ComputeMass, counting KeyCount() - 1 links; it is also the whole
// mass of a non-polymer chain whose first SEQRES name is HOH or DOD.
constexpr float kWaterMass = 18.0152f;
// Subtracted once more, and only, from the summed mass of a kind_ATOMN chain.
constexpr float kPhosphateLoss = 62.9726f;

// record_tokens is indexed from 1 by type; zero, negative or out-of-range types give the empty
// string, which Reindex then passes to every residue.
const char* KindName(int type) {
    return type > 0 && type <= record_token_count ? record_tokens[type - 1].name : "";
}

// True when a non-null sequence has this chain id and, if name is given, one of its elements
// equals name after older_residue_name maps both, so a "DA" element matches a residue named "A".
bool HasSeqresFor(const std::vector<std::unique_ptr<Sequence>>& seqres, const std::string& chain_id,
                  const std::string* name) {
    for (const auto& sequence : seqres) {
        if (!sequence || sequence->chain_id != chain_id) continue;
        if (name == nullptr) return true;
        for (const std::string& element : sequence->elements) {
            if (std::strcmp(older_residue_name(element.c_str()), older_residue_name(name->c_str())) == 0) return true;
        }
    }
    return false;
}

}  // namespace

// Label numbers count only keys without skip, from 1; skipped keys keep their old label number but
// are still indexed. Gap keys (no residue) are numbered and indexed but left out of
// residue_order_. Example: skip, residue, gap, residue gives numbers -, 1, 2, 3 and residue_order_
// {1, 3}. Mode 0 also rebuilds the author and number indexes and sets full numbering; other modes
// touch only label numbering.
void Chain::Reindex(int mode) {
    const char* kind_name = KindName(type);
    label_index_.clear();
    if (mode == 0) {
        auth_index_.clear();
        number_index_.clear();
    }
    residue_order_.clear();
    walk_.Set(-1);
    int n = 0;
    for (int k = 0; k < KeyCount(); ++k) {
        ResidueKey& key = *keys_[static_cast<size_t>(k)];
        if (key.skip) {
            IndexKeyTexts(k, true, mode == 0);
            continue;
        }
        ++n;
        key.label_number = std::to_string(n);
        IndexKeyTexts(k, true, mode == 0);
        if (key.residue == nullptr) continue;
        if (mode != 0) {
            key.residue->SetLabelNumbering(kind_name, label_asym_id.c_str(), n);
        } else {
            // std::atoi reads leading digits only and gives 0 for an author number with none.
            key.residue->SetNumbering(kind_name, label_asym_id.c_str(), n, auth_asym_id.c_str(),
                                      std::atoi(key.auth_number.c_str()));
        }
        residue_order_.push_back(k);
    }
}

// counter is shared by reference so consecutive chains continue one numbering; skipped keys keep
// their author numbers. Example: counter 10 and three keys, the middle one skipped, gives 11 and
// 12 and leaves counter at 12. Reindex(0) follows because the author index is keyed on these
// numbers.
void Chain::Renumber(int& counter) {
    for (auto& key : keys_) {
        if (!key->skip) key->auth_number = std::to_string(++counter);
    }
    Reindex(0);
}

// Polymer chains sum the weights of every non-gap SEQRES name; the link count KeyCount() - 1
// includes gap keys, so three keys subtract two water masses. Other chains take the weight of the
// first key's SEQRES name alone.
void Chain::ComputeMass() {
    mass = 0.0f;
    if (keys_.empty()) return;
    if (type == kind_ATOMN || type == kind_ATOMP || type == kind_ATOMS) {
        float sum = 0.0f;
        for (const auto& key : keys_) {
            if (key->seqres_name != "...") sum += component_molecular_weight(key->seqres_name.c_str());
        }
        sum -= static_cast<float>(KeyCount() - 1) * kWaterMass;
        if (type == kind_ATOMN) sum -= kPhosphateLoss;
        mass = sum;
        return;
    }
    const PackedText& first = keys_[0]->seqres_name;
    mass = first == "HOH" || first == "DOD" ? kWaterMass : component_molecular_weight(first.c_str());
}

// A one-key chain takes residue_token's kind, but a polymer kind becomes kind_HETAIN unless some
// SEQRES of label_asym_id lists that name, even when no SEQRES exists at all. Longer chains vote
// over seven kinds; unlisted kinds don't vote, and no votes leaves kind_HETAIN. A polymer winner
// is demoted only when SEQRES exists but none is for this chain.
void Chain::DetermineType(const std::vector<std::unique_ptr<Sequence>>& seqres) {
    if (keys_.empty()) return;
    int unknown = 0;
    if (KeyCount() == 1) {
        const std::string name = keys_[0]->seqres_name.str();
        int kind = residue_token(name.c_str(), &unknown);
        if ((kind == kind_ATOMP || kind == kind_ATOMN) && !HasSeqresFor(seqres, label_asym_id, &name)) {
            kind = kind_HETAIN;
        }
        type = kind;
        return;
    }
    // Votes are compared with a strict greater-than, so on a tie the earlier kind here wins: three
    // ATOMN and three ATOMP votes give kind_ATOMN.
    const std::array<int, 7> kinds = {kind_ATOMN, kind_ATOMP,  kind_ATOMS, kind_HETAIN,
                                      kind_HETAS, kind_HETAI,  kind_HETAD};
    std::array<int, 7> votes{};
    for (const auto& key : keys_) {
        const int kind = residue_token(key->seqres_name.c_str(), &unknown);
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i] == kind) {
                ++votes[i];
                break;
            }
        }
    }
    int winner = kind_HETAIN;
    int best = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (votes[i] > best) {
            best = votes[i];
            winner = kinds[i];
        }
    }
    if ((winner == kind_ATOMN || winner == kind_ATOMP) && !seqres.empty() &&
        !HasSeqresFor(seqres, label_asym_id, nullptr)) {
        winner = kind_HETAIN;
    }
    type = winner;
    if (type == kind_ATOMP) {
        for (const auto& key : keys_) {
            if (key->residue != nullptr) key->residue->SetMonomerType(3);
        }
    } else if (type == kind_ATOMN) {
        bool dna = false;
        bool rna = false;
        bool modified = false;
        for (const auto& key : keys_) {
            Residue* residue = key->residue;
            if (residue == nullptr) continue;
            // A residue with an O2* atom gets monomer type 2 and sets rna; a residue whose single
            // atom name is P is left untyped and sets neither flag; any other placed residue gets
            // type 1 and sets dna.
            if (!residue->FindAtomsByName("O2*").empty()) {
                residue->SetMonomerType(2);
                rna = true;
                if (is_modified_nucleotide(residue->GetName())) modified = true;
            } else if (residue->NameIndexCount() == 1 && residue->FrontAtom() != nullptr &&
                       std::strcmp(residue->FrontAtom()->GetLabelAtomId(), "P") == 0) {
                // a lone phosphate stays untyped
            } else {
                residue->SetMonomerType(1);
                dna = true;
            }
        }
        // A modified nucleotide outranks the mix of both flags; if no residue set a flag,
        // nucleic_kind keeps its earlier value.
        if (modified) {
            nucleic_kind = 6;
        } else if (dna && rna) {
            nucleic_kind = 3;
        } else if (rna) {
            nucleic_kind = 2;
        } else if (dna) {
            nucleic_kind = 1;
        }
    }
}

// Names fill fields 4 through field_count - 1, then a new record repeats the chain id and count;
// with field_count 17 each record holds 13 names. The length guards count gap keys, while the
// count field is the label index size and the loop leaves out skipped keys. Format 2 writes the
// author chain id, others the label one.
void Chain::WriteSequenceRecords(int format, int token_index, RecordList& records) const {
    if (!aligned && type != kind_ATOMN && type != kind_ATOMP) return;
    if (type == kind_ATOMP && KeyCount() < 3) return;
    if (type == kind_ATOMN && KeyCount() < 2) return;
    if (token_index < 0 || token_index >= record_token_count) return;
    const RecordToken& token = record_tokens[token_index];
    if (token.field_count <= 4) return;  // no room for a name
    const std::string& chain_id = format == 2 ? auth_asym_id : label_asym_id;
    const std::string count = std::to_string(label_index_.size());
    auto start_record = [&]() {
        TextRecord* record = records.Append(token);
        record_set_field(record, chain_id.c_str(), 2);
        record_set_field(record, count.c_str(), 3);
        return record;
    };
    TextRecord* record = start_record();
    int f = 4;
    for (const auto& key : keys_) {
        if (key->skip) continue;
        if (f == token.field_count) {
            record = start_record();
            f = 4;
        }
        record_set_field(record, key->seqres_name.c_str(), f++);
    }
}

void Chain::ConvertCoordinates(const CrystalInfo& crystal, int direction) {
    for (const auto& key : keys_) {
        if (key->residue != nullptr) key->residue->ConvertCoordinates(crystal, direction);
    }
}

// lattice_shift accumulates the same integer shift that is added to each atom's coordinates.
void Chain::Translate(int dx, int dy, int dz) {
    lattice_shift[0] += dx;
    lattice_shift[1] += dy;
    lattice_shift[2] += dz;
    for (const auto& key : keys_) {
        const Residue* residue = key->residue;
        if (residue == nullptr) continue;
        for (int i = 0; i < residue->OrderCount(); ++i) {
            Atom* atom = residue->AtomAtOrder(i);
            const COORD p = atom->GetCoord();
            atom->SetCoord(p.x + dx, p.y + dy, p.z + dz);
        }
    }
}

namespace {

// Null for an index outside the operator list; both callers then leave the chain unchanged.
const SymmetryOperator* OperatorAt(const CrystalInfo& crystal, int op) {
    if (op < 0 || op >= crystal.OperatorCount()) return nullptr;
    return &crystal.operators[static_cast<size_t>(op)];
}

// The operator is applied between a conversion with direction 1 and its return with direction 2,
// so the residue ends in the coordinates it started in.
void MoveBySymmetry(Residue& residue, const CrystalInfo& crystal, const SymmetryOperator& op, int k,
                    int l, int m) {
    residue.ConvertCoordinates(crystal, 1);
    residue.ApplySymmetry(k, l, m, op, 0);
    residue.ConvertCoordinates(crystal, 2);
}

}  // namespace

void Chain::ApplySymmetry(const CrystalInfo& crystal, int op, int k, int l, int m) {
    const SymmetryOperator* symop = OperatorAt(crystal, op);
    if (symop == nullptr) return;
    for (const auto& key : keys_) {
        if (key->residue != nullptr) MoveBySymmetry(*key->residue, crystal, *symop, k, l, m);
    }
}

void Chain::ApplyMatrix(const double* transform) {
    for (const auto& key : keys_) {
        if (key->residue != nullptr) key->residue->ApplyMatrix(transform);
    }
}

// Only residues of this chain that IsNear some residue of other are moved; residues with none near
// keep their place, and null residues on either side are ignored.
void Chain::ApplySymmetryNear(const Chain& other, const CrystalInfo& crystal, int op, int k, int l,
                              int m) {
    const SymmetryOperator* symop = OperatorAt(crystal, op);
    if (symop == nullptr) return;
    for (const auto& key : keys_) {
        Residue* residue = key->residue;
        if (residue == nullptr) continue;
        for (const auto& other_key : other.keys_) {
            if (other_key->residue != nullptr && residue->IsNear(*other_key->residue)) {
                MoveBySymmetry(*residue, crystal, *symop, k, l, m);
            }
        }
    }
}

// Only keys with residues are copied, so the copy starts without gap keys; each copy is
// transformed by move before AddResidue takes ownership.
void Chain::CopyResidues(const Chain& source, const std::function<void(Residue&)>& move) {
    type = source.type;
    entity_number = source.entity_number;
    for (const auto& key : source.keys_) {
        if (key->residue == nullptr) continue;
        auto copy = std::make_unique<Residue>();
        copy->CopyFrom(*key->residue);
        move(*copy);
        AddResidue(std::move(copy));
    }
}

// Unlike Translate, lattice_shift is overwritten, not added to.
void Chain::CopyWithSymmetry(const Chain& source, int k, int l, int m, const SymmetryOperator& op,
                             int align) {
    lattice_shift[0] = k;
    lattice_shift[1] = l;
    lattice_shift[2] = m;
    CopyResidues(source, [&](Residue& residue) { residue.ApplySymmetry(k, l, m, op, 0); });
    if (align) AlignLikeSource(source);
}

void Chain::CopyWithMatrix(const Chain& source, const double* transform) {
    CopyResidues(source, [transform](Residue& residue) { residue.ApplyMatrix(transform); });
    if (source.aligned) AlignLikeSource(source);
}

// A copy takes the source's SEQRES names, so that its keys line up with the
// source's, gaps included.
void Chain::AlignLikeSource(const Chain& source) {
    // The SEQRES built here includes the source's gap text, so AlignSequence can place the copy's
    // gap keys where the source had them.
    Sequence names;
    for (const auto& key : source.keys_) names.Append(key->seqres_name.c_str());
    AlignSequence(&names, nullptr);
}

// Gap keys and keys whose names already agree are skipped. The author index entry is moved to the
// new name only when one existed for this key; coordinate, author and residue names then all take
// the SEQRES name.
void Chain::RenameResiduesToSeqres() {
    for (int k = 0; k < KeyCount(); ++k) {
        ResidueKey& key = *keys_[static_cast<size_t>(k)];
        if (key.residue == nullptr || key.seqres_name == key.coord_name) continue;
        if (auth_index_.Remove(Key(key.auth_number, key.auth_name, key.ins_code), k)) {
            auth_index_.Add(Key(key.auth_number, key.seqres_name, key.ins_code), k);
        }
        key.coord_name = key.seqres_name;
        key.auth_name = key.seqres_name;
        key.residue->SetAllNames(key.seqres_name.c_str());
    }
}

// kind_ATOMS chains of several residues and nucleic chains of 25 or more are written as "N-MER".
// Other non-nucleic chains take the component name of the first SEQRES name, or "UNKNOWN LIGAND"
// for UNL, else nothing. Shorter nucleic chains are spelled residue by residue between 5'- and
// -3'.
void Chain::DescribeMolecule(std::string& text) const {
    char number[32];
    if (type == kind_ATOMS && ResidueCount() > 1) {
        std::snprintf(number, sizeof number, "%d-MER", ResidueCount());
        text += number;
        return;
    }
    if (type != kind_ATOMN) {
        if (keys_.empty()) return;
        const PackedText& name = keys_[0]->seqres_name;
        const ChemComponent* component = find_component(name.c_str());
        if (component != nullptr && !component->name.empty()) {
            text += component->name;
        } else if (name == "UNL") {
            text += "UNKNOWN LIGAND";
        }
        return;
    }
    if (ResidueCount() >= 25) {
        std::snprintf(number, sizeof number, "%d-MER", ResidueCount());
        text += number;
        return;
    }
    text += "5'-";
    // run holds the open letter, R for monomer type 2 and D otherwise; a change closes the group
    // with ")-" and opens a new one. Gap keys count as D but open a group only at the start, and
    // write P unless first; placed residues write P only when they have a P atom. Nonstandard
    // names go in parentheses.
    char run = 0;
    bool first = true;
    for (const auto& key : keys_) {
        if (key->skip) continue;
        Residue* residue = key->residue;
        const char kind = residue != nullptr && residue->GetMonomerType() == 2 ? 'R' : 'D';
        if (residue != nullptr || run == 0) {
            if (run != 0 && kind != run) text += ")-";
            if (kind != run) {
                text += kind;
                text += '(';
                run = kind;
            }
        }
        if (residue == nullptr) {
            if (!first) text += "P";
        } else if (residue->FindAtom("P") != nullptr) {
            text += "P";
        }
        text += '*';
        const std::string name = residue != nullptr ? std::string(residue->GetName()) : key->seqres_name.str();
        if (is_standard_base(name.c_str())) {
            text += name;
        } else {
            text += '(' + name + ')';
        }
        first = false;
    }
    text += ")-3'";
}

// Only the first key's residue is remapped, and nothing happens when that key is a gap.
void Chain::RemapFirstResidueAtoms() {
    if (!keys_.empty() && keys_[0]->residue != nullptr) rename_atoms_by_map(*keys_[0]->residue);
}
