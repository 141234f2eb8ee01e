/*
 * Finds close atom contacts in a crystal. BuildCrystalAtomSet expands a model with its symmetry
 * mates into a gridded cell, and FindAtomPairs filters each pair it finds within a distance range
 * into CloseContact records, keeping one per atom pair when merging. FindCloseContacts first
 * checks that the cell can be searched, then runs its searches in order: pairs with no symmetry
 * operation, symmetry pairs not already touching, atoms on special positions, and then the water
 * step. The results go into entry.contacts and the matching entry.contact_notes. A cell that is
 * too small, or a search that reaches its limits, is written to the log and recorded in the notes.
 */
#include "analysis/CloseContacts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "analysis/PairKeys.h"
#include "core/BTreeObj.h"
#include "core/ErrorLog.h"
#include "model/Chain.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/Residue.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

// The upper bound of the contact searches and the lower bound of the water step's partner
// searches; an SG–SG pair of two cysteines at or under it is not recorded.
constexpr double kCovalentLimit = 2.2;
// A pair that reaches the last filters is dropped at or beyond this distance when the search's
// upper bound is at most kCovalentLimit.
constexpr double kCovalentCeiling = 2.195;
// An atom closer than this to its own image gets status -1, and such a pair can be listed as a
// special position.
constexpr double kOwnImageLimit = 0.3;
constexpr double kWaterReach = 3.5;  // of a water's polar partners
// Compared with entry.method; with flag 0, a match sends FindCloseContacts down the per-model
// path.
constexpr int kNmrMethod = 4;

bool begins_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool begins_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_water_name(const std::string& name) {
    return name == "HOH" || name == "DOD";
}

// This is a prefix test, so any element symbol that begins with N or O counts, two-letter ones
// included.
bool is_polar(const std::string& element) {
    return begins_with(element, "N") || begins_with(element, "O");
}

bool is_metal_name(const char* name, const char* kind) {
    static const char* const kMetals[] = {"BA", "MG", "NA", "NI", "CU", "CO", "MN", "PT", "PT1", "ZN"};
    for (const char* metal : kMetals)
        if (begins_with(name, metal)) return true;
    // CA and HG count as metals only outside records whose kind begins with ATOM.
    return (begins_with(name, "CA") || begins_with(name, "HG")) && !begins_with(kind, "ATOM");
}

// operator_number stores the symmetry index plus one, so the first operator is 1; model_number is
// not touched, so callers set it or keep it.
void fill_record(CloseContact& r, const ContactAtom& a, const ContactAtom& b, const int shift[3], double distance,
                 int status) {
    r.kind1 = a.GetKind();
    r.atom_name1 = a.GetAtomName();
    r.element1 = a.GetElement();
    r.serial1 = a.GetSerial();
    r.residue_name1 = a.GetResidueName();
    r.residue_number1 = a.GetResidueNumber();
    r.chain1 = a.GetChain();
    r.alt_id1 = a.GetAltLoc();
    r.kind2 = b.GetKind();
    r.atom_name2 = b.GetAtomName();
    r.element2 = b.GetElement();
    r.serial2 = b.GetSerial();
    r.residue_name2 = b.GetResidueName();
    r.residue_number2 = b.GetResidueNumber();
    r.chain2 = b.GetChain();
    r.alt_id2 = b.GetAltLoc();
    r.operator_number = static_cast<int16_t>(b.GetSymmetryIndex() + 1);
    r.shift_a = shift[0];
    r.shift_b = shift[1];
    r.shift_c = shift[2];
    r.status = status;
    r.distance = distance;
}

// The atom values of the two ends change places; alternate locations,
// operator and shifts stay.
void swap_atoms(CloseContact& r) {
    std::swap(r.kind1, r.kind2);
    std::swap(r.atom_name1, r.atom_name2);
    std::swap(r.element1, r.element2);
    std::swap(r.serial1, r.serial2);
    std::swap(r.residue_name1, r.residue_name2);
    std::swap(r.residue_number1, r.residue_number2);
    std::swap(r.chain1, r.chain2);
}

// The pair index key of two atoms: smaller serial, larger serial, position.
_CINDEX pair_key(int serial1, int serial2, size_t position) {
    return _CINDEX(std::min(serial1, serial2), std::max(serial1, serial2),
                   static_cast<int>(position));
}

WaterIndex::iterator find_water(WaterIndex& index, int number, const std::string& chain) {
    auto it = index.lower_bound({number, chain});
    if (it != index.end() && it->first.first == number && it->first.second == chain) return it;
    return index.end();
}

bool remove_water(WaterIndex& index, int number, const std::string& chain) {
    auto it = find_water(index, number, chain);
    if (it == index.end()) return false;
    index.erase(it);
    return true;
}

// Each water oxygen starts as a candidate. It is dropped when it has a polar non-water partner
// within distance, or any partner in a HETAS pair, both found with no symmetry operation. Every
// remaining water is listed as isolated, and one whose operator_number ends up nonzero is also
// listed as moved.
void water_step(ValidationEntry& entry, Model& model, CrystalAtomSet& set, double distance,
                const ContactLimits& limits) {
    ContactSearchNote notes[3];
    // Symmetry pairs from 2.2 to 3.5 A with the HETAS atom on side 2; the swap below moves it to
    // side 1, where the water index keys are read.
    ContactRecords s1 = FindAtomPairs(set, kCovalentLimit, kWaterReach, "sym", "atnum 1 -1",
                                      "kind hetas", 0, &notes[0], limits);
    // HETAS pairs with no symmetry operation; PruneIsolatedWaters drops both ends of each pair.
    ContactRecords s2 = FindAtomPairs(set, kCovalentLimit, kWaterReach, "asym", "kind hetas",
                                      "kind hetas", 0, &notes[1], limits);
    // HETAS atoms against the first selection, with no symmetry operation, from 0.01 A up to
    // distance, one record per atom pair.
    ContactRecords s3 = FindAtomPairs(set, 0.01, distance, "asym", "kind hetas", "atnum 1 -1", 1,
                                      &notes[2], limits);
    // A search cut short can leave a water without the partner that binds it.
    for (const ContactSearchNote& note : notes) {
        entry.contact_notes[ValidationEntry::kIsolatedWaters].Merge(note);
        entry.contact_notes[ValidationEntry::kMovedWaters].Merge(note);
    }
    for (auto& r : s1) swap_atoms(*r);

    ContactRecords waters;
    WaterIndex index;
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        if (chain->type != kind_HETAS) continue;
        for (Residue* residue = chain->GetFirstResidue(); residue != nullptr; residue = chain->GetNextResidue()) {
            if (!is_water_name(residue->GetName())) continue;
            for (Atom* atom = residue->GetFirstAtom(); atom != nullptr; atom = residue->GetNextAtom()) {
                // Only atoms whose type symbol is exactly "O" become candidates, keyed by label
                // sequence number and chain.
                if (std::strcmp(atom->GetTypeSymbol(), "O") != 0) continue;
                auto w = std::make_unique<CloseContact>();
                w->atom_name1 = atom->GetLabelAtomId();
                w->element1 = atom->GetTypeSymbol();
                w->serial1 = atom->GetId();
                w->residue_name1 = atom->GetLabelCompId();
                w->residue_number1 = atom->GetLabelSeqId();
                w->chain1 = atom->GetLabelAsymId();
                w->status = 1;
                w->model_number = 0;
                index.emplace(std::make_pair(w->residue_number1, w->chain1), static_cast<int>(waters.size()));
                waters.push_back(std::move(w));
            }
        }
    }

    for (auto& r : s3) {
        // When only side 2 is a water the sides swap, so the water sits on side 1, and a polar
        // non-water partner on side 2 then removes it; a pair of two waters removes nothing here.
        if (is_water_name(r->residue_name2) && !is_water_name(r->residue_name1)) swap_atoms(*r);
        if (is_polar(r->element2) && !is_water_name(r->residue_name2))
            remove_water(index, r->residue_number1, r->chain1);
    }
    // When every water is bound nothing is listed, and the symmetry records are not read.
    if (index.empty()) return;
    if (!s2.empty()) PruneIsolatedWaters(index, s2);
    if (index.empty()) return;

    for (const auto& r : s1) {
        if (!is_polar(r->element2)) continue;
        // A water with several polar symmetry partners keeps the operator and shifts of the last
        // one in s1.
        auto it = find_water(index, r->residue_number1, r->chain1);
        if (it == index.end()) continue;
        CloseContact& w = *waters[static_cast<size_t>(it->second)];
        // fill_record stored the symmetry index plus one, so one is taken off here, and 0 means
        // the first operator.
        w.operator_number = static_cast<int16_t>(r->operator_number - 1);
        w.shift_a = r->shift_a;
        w.shift_b = r->shift_b;
        w.shift_c = r->shift_c;
    }
    auto& isolated = entry.contacts[ValidationEntry::kIsolatedWaters];
    auto& moved = entry.contacts[ValidationEntry::kMovedWaters];
    for (const auto& [key, position] : index) {
        std::unique_ptr<CloseContact>& w = waters[static_cast<size_t>(position)];
        // A moved water gets a field-by-field copy for the moved list, because its own record is
        // moved into the isolated list.
        if (w->operator_number != 0) {
            auto copy = std::make_unique<CloseContact>();
            copy->atom_name1 = w->atom_name1;
            copy->element1 = w->element1;
            copy->serial1 = w->serial1;
            copy->residue_name1 = w->residue_name1;
            copy->residue_number1 = w->residue_number1;
            copy->chain1 = w->chain1;
            copy->status = w->status;
            copy->operator_number = w->operator_number;
            copy->shift_a = w->shift_a;
            copy->shift_b = w->shift_b;
            copy->shift_c = w->shift_c;
            copy->model_number = 0;
            isolated.push_back(std::move(w));
            moved.push_back(std::move(copy));
        } else {
            isolated.push_back(std::move(w));
        }
    }
}

// Why a cell is not searched: "the unit cell a b c alpha beta gamma is too
// small for any crystal (...)".
std::string cell_too_small(const double cell[6], double reach) {
    const double cells =
        contact_search_cells(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], reach);
    char span[96];
    if (std::isfinite(cells))
        std::snprintf(span, sizeof span,
                      "a search to %.1f A would span %.0f unit cells around each atom", reach,
                      cells);
    else
        std::snprintf(span, sizeof span, "it has no volume");
    char text[320];
    std::snprintf(text, sizeof text,
                  "the unit cell %.3f %.3f %.3f %.2f %.2f %.2f is too small for any crystal (%s)",
                  cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], span);
    return text;
}

std::string cell_too_small(const CrystalAtomSet& set, double reach) {
    const double cell[6] = {set.GetCellA(),      set.GetCellB(),      set.GetCellC(),
                            set.GetCellAngle(0), set.GetCellAngle(1), set.GetCellAngle(2)};
    return cell_too_small(cell, reach);
}

bool has_water_chain(Model& model) {
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        if (chain->type != kind_HETAS) continue;
        // Only the first residue of each HETAS chain is looked at.
        Residue* first = chain->ResidueCount() > 0 ? chain->GetFirstResidue() : nullptr;
        if (first != nullptr && is_water_name(first->GetName())) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<CrystalAtomSet> BuildCrystalAtomSet(const CrystalInfo& crystal, Model& model, int skip_hydrogens) {
    auto set = std::make_unique<CrystalAtomSet>();
    set->SetCoordinateKind('c');
    // Returns nullptr when BuildFromModel returns 0; otherwise the steps run in this order: mates
    // are added, every atom is wrapped into the cell, and then the atoms are put on the search
    // grid.
    if (set->BuildFromModel(crystal, model, skip_hydrogens) == 0) return nullptr;
    set->AddSymmetryMates();
    set->WrapAtomsIntoCell();
    set->AssignAtomsToGrid();
    return set;
}

// Mode "asym" keeps only pairs at symmetry index 0 with no shift and cuts the second list to
// first-operator atoms; "sym" keeps only the other pairs; any other mode keeps both. With
// merge_duplicates set, one record is kept per atom pair.
ContactRecords FindAtomPairs(CrystalAtomSet& set, double lower, double upper,
                             const std::string& mode, const std::string& selection1,
                             const std::string& selection2, int merge_duplicates,
                             ContactSearchNote* note, const ContactLimits& limits) {
    ContactRecords out;
    if (note != nullptr) *note = ContactSearchNote();
    std::unique_ptr<AtomList> first = set.Select(selection1);
    std::unique_ptr<AtomList> second = set.Select(selection2);
    if (!first || !second) return out;
    const bool asym = mode == "asym";
    const bool sym = mode == "sym";
    if (asym) *second = keep_first_operator_atoms(*second);

    BTreeObj<_CINDEX> seen;
    struct LimitReached {
        const char* what;
        size_t limit;
    };
    std::optional<LimitReached> stop;
    size_t walkers = 0;
    for (const ContactAtom* atom : *first) walkers += atom->GetSymmetryIndex() == 0 ? 1 : 0;
    // Each first-list atom at symmetry index 0 adds tests_per_atom tests: with tests 1000000,
    // tests_per_atom 5000 and 400 such atoms, the budget is 2000000.
    const size_t max_tests = std::max(limits.tests, walkers * limits.tests_per_atom);
    // Pairs are filtered as the search finds them: no list of every pair.
    try {
        const ContactSearchResult search = for_each_contact(
            *first, *second, lower, upper,
            [&](const ContactAtom& a, const ContactAtom& b, const int shift[3], double d) {
                // Atoms of two different nonzero alternate locations are not paired; a location of
                // 0 pairs with any.
                if (a.GetAltLoc() != 0 && b.GetAltLoc() != 0 && a.GetAltLoc() != b.GetAltLoc())
                    return;
                const bool identity =
                    b.GetSymmetryIndex() == 0 && shift[0] == 0 && shift[1] == 0 && shift[2] == 0;
                if (asym && !identity) return;
                if (sym && identity) return;
                const char* name1 = a.GetAtomName();
                const char* name2 = b.GetAtomName();
                auto cysteine = [](const char* r) {
                    return begins_with(r, "CYS") || begins_with(r, "DCY");
                };
                if (d <= kCovalentLimit && begins_with(name1, "SG") && begins_with(name2, "SG") &&
                    cysteine(a.GetResidueName()) && cysteine(b.GetResidueName()))
                    return;
                // A pair that includes a hydrogen is kept only below 1.6 A.
                if ((std::strcmp(a.GetElement(), "H") == 0 ||
                     std::strcmp(b.GetElement(), "H") == 0) &&
                    d >= 1.6)
                    return;
                int status = 0;
                // Two atoms both under full occupancy get status 0 in asym mode and -1 otherwise,
                // and an atom within 0.3 A of its own image gets -1. Only the remaining pairs face
                // the metal filter, which drops them at 1.7 A or more, and the 2.195 A ceiling.
                if (a.GetOccupancy() < 1.0f && b.GetOccupancy() < 1.0f) {
                    status = asym ? 0 : -1;
                } else if (a.GetSerial() == b.GetSerial() && d < kOwnImageLimit) {
                    status = -1;
                } else {
                    if ((is_metal_name(name1, a.GetKind()) || is_metal_name(name2, b.GetKind())) &&
                        d >= 1.7)
                        return;
                    if (upper <= kCovalentLimit && d >= kCovalentCeiling) return;
                }

                if (merge_duplicates != 0) {
                    const _CINDEX key = pair_key(a.GetSerial(), b.GetSerial(), out.size());
                    // A root of -1 is an empty tree, so Search is skipped. The stored record is
                    // replaced by an identity pair when it came from another operator or a cell
                    // shift, or by any closer pair, and its model_number survives the refill.
                    if (seen.GetRoot() != -1 && seen.Search(key) >= 0) {
                        CloseContact& r = *out[static_cast<size_t>(seen.GetCurrent().GetIndex())];
                        const bool r_shifted = r.shift_a != 0 || r.shift_b != 0 || r.shift_c != 0;
                        if ((identity && (r.operator_number > 1 || r_shifted)) || r.distance > d) {
                            const int model = r.model_number;
                            fill_record(r, a, b, shift, d, status);
                            r.model_number = model;
                        }
                        return;
                    }
                    seen.Insert(key);
                }
                // The throw leaves for_each_contact at once; the catch below keeps every record
                // found so far.
                if (out.size() >= limits.records)
                    throw LimitReached{"close contacts", limits.records};
                auto record = std::make_unique<CloseContact>();
                fill_record(*record, a, b, shift, d, status);
                out.push_back(std::move(record));
            },
            max_tests);
        if (search.end == ContactSearchResult::kTestLimit)
            stop = LimitReached{"atom pairs tested", max_tests};
        // A cell too small for the grid ends the search with a log line naming both selections,
        // and the note is marked not searched.
        if (search.end == ContactSearchResult::kCellTooSmall) {
            error_log_printf(1, "No search between \"%s\" and \"%s\" (%.1f to %.1f A): %s.",
                             selection1.c_str(), selection2.c_str(), lower, upper,
                             cell_too_small(set, upper).c_str());
            if (note != nullptr) note->state = ContactSearchNote::kNotSearched;
        }
    } catch (const LimitReached& limit) {
        stop = limit;
    }
    // Either limit ends in one log line and a stopped note that names the limit and what it
    // counted.
    if (stop) {
        error_log_printf(
            1,
            "More than %zu %s between \"%s\" and \"%s\" (%.1f to %.1f A); the search stopped "
            "there and only the %zu contacts found by then are listed: are the coordinates right?",
            stop->limit, stop->what, selection1.c_str(), selection2.c_str(), lower, upper,
            out.size());
        if (note != nullptr) {
            note->state = ContactSearchNote::kStopped;
            note->limit = stop->limit;
            note->what = stop->what;
        }
    }
    return out;
}

// Each model gets only the pair search with no symmetry operation, and its records are stamped
// with the model number; a model whose atom set cannot be built is skipped.
void FindModelContacts(ValidationEntry& entry, const ContactLimits& limits) {
    auto& list = entry.contacts[ValidationEntry::kAsymContacts];
    for (auto& model : entry.models) {
        std::unique_ptr<CrystalAtomSet> set = BuildCrystalAtomSet(*entry.crystal, *model, 0);
        if (!set) continue;
        ContactSearchNote note;
        ContactRecords found = FindAtomPairs(*set, 0.0, kCovalentLimit, "asym", "atnum 1 -1",
                                             "atnum 1 -1", 1, &note, limits);
        entry.contact_notes[ValidationEntry::kAsymContacts].Merge(note);
        for (auto& r : found) {
            r->model_number = model->model_number;
            list.push_back(std::move(r));
        }
    }
}

void FindCloseContacts(ValidationEntry& entry, double distance, int flag,
                       const ContactLimits& limits) {
    if (entry.models.empty() || !entry.crystal) return;
    entry.ClearContacts();
    Model& model = *entry.models.front();
    // flag is also passed to BuildCrystalAtomSet as its hydrogen skip.
    const bool per_model = flag == 0 && entry.method == kNmrMethod;
    // One look at the cell for the widest search to come, so that a cell
    // too small for any crystal gets one line in the log.
    const double reach = !per_model && has_water_chain(model)
                             ? std::max({kCovalentLimit, kWaterReach, distance})
                             : kCovalentLimit;
    const CrystalInfo& crystal = *entry.crystal;
    // With a water chain and a distance of 3.0, reach is max(2.2, 3.5, 3.0) = 3.5; on the
    // per-model path, or without water, it is 2.2.
    if (contact_search_cells(crystal.a, crystal.b, crystal.c, crystal.alpha, crystal.beta,
                             crystal.gamma, reach) > kMaxContactSearchCells) {
        const double cell[6] = {crystal.a,     crystal.b,    crystal.c,
                                crystal.alpha, crystal.beta, crystal.gamma};
        error_log_printf(1, "%s: close contacts were not searched: %s.", entry.name.c_str(),
                         cell_too_small(cell, reach).c_str());
        // Every note is marked not searched, and no list is filled.
        for (ContactSearchNote& note : entry.contact_notes)
            note.state = ContactSearchNote::kNotSearched;
        return;
    }
    if (per_model) {
        FindModelContacts(entry, limits);
        return;
    }
    std::unique_ptr<CrystalAtomSet> set = BuildCrystalAtomSet(crystal, model, flag);
    if (!set) return;

    BTreeObj<_CINDEX> touching;
    auto& asym = entry.contacts[ValidationEntry::kAsymContacts];
    asym = FindAtomPairs(*set, 0.0, kCovalentLimit, "asym", "atnum 1 -1", "atnum 1 -1", 1,
                         &entry.contact_notes[ValidationEntry::kAsymContacts], limits);
    // Each pair found with no symmetry operation is keyed here, so the same two atoms met again
    // across a symmetry operation are not listed twice.
    for (size_t k = 0; k < asym.size(); ++k)
        touching.Insert(pair_key(asym[k]->serial1, asym[k]->serial2, k));

    auto& symmetry = entry.contacts[ValidationEntry::kSymmetryContacts];
    auto& special = entry.contacts[ValidationEntry::kSpecialPositions];
    ContactRecords found =
        FindAtomPairs(*set, 0.0, kCovalentLimit, "sym", "atnum 1 -1", "atnum 1 -1", 1,
                      &entry.contact_notes[ValidationEntry::kSymmetryContacts], limits);
    entry.contact_notes[ValidationEntry::kSpecialPositions] =
        entry.contact_notes[ValidationEntry::kSymmetryContacts];
    for (auto& r : found) {
        // A record with status 0 or more is listed once per atom pair. One with status -1 is kept
        // only as an atom near its own image, and only once per residue; other -1 records, such as
        // two partial-occupancy atoms, are dropped.
        if (r->status >= 0) {
            const _CINDEX key = pair_key(r->serial1, r->serial2, symmetry.size());
            if (touching.GetRoot() == -1 || touching.Search(key) < 0) {
                touching.Insert(key);
                symmetry.push_back(std::move(r));
            }
        } else if (r->distance < kOwnImageLimit && r->residue_number1 == r->residue_number2 &&
                   r->atom_name1 == r->atom_name2 && r->residue_name1 == r->residue_name2 && r->chain1 == r->chain2) {
            bool listed = false;
            for (const auto& s : special)
                listed |= s->residue_name1 == r->residue_name1 && s->chain1 == r->chain1 &&
                          s->residue_number1 == r->residue_number1;
            if (!listed) special.push_back(std::move(r));
        }
    }

    if (has_water_chain(model)) water_step(entry, model, *set, distance, limits);
}

// Both residues are located in the first model by label chain, name and number, and 0 is returned
// if either is missing. The contact is a declared link when some entry link joins the same atom
// names at those chain and residue positions, in either direction.
int IsDeclaredLink(ValidationEntry& entry, const CloseContact& contact) {
    if (entry.models.empty()) return 0;
    const Model& model = *entry.models.front();
    int chain1 = -1, position1 = -1, chain2 = -1, position2 = -1;
    if (model.FindResidueIndexByLabelChain(contact.chain1.c_str(), contact.residue_name1.c_str(),
                                           contact.residue_number1, "", &chain1, &position1) == 0)
        return 0;
    if (model.FindResidueIndexByLabelChain(contact.chain2.c_str(), contact.residue_name2.c_str(),
                                           contact.residue_number2, "", &chain2, &position2) == 0)
        return 0;
    for (const auto& link : entry.links) {
        const bool forward = link->atom_name1 == contact.atom_name1 && link->chain_number1 == chain1 &&
                             link->residue_position1 == position1 && link->atom_name2 == contact.atom_name2 &&
                             link->chain_number2 == chain2 && link->residue_position2 == position2;
        const bool backward = link->atom_name1 == contact.atom_name2 && link->chain_number1 == chain2 &&
                              link->residue_position1 == position2 && link->atom_name2 == contact.atom_name1 &&
                              link->chain_number2 == chain1 && link->residue_position2 == position1;
        if (forward || backward) return 1;
    }
    return 0;
}

// Both ends of every record still in the index are removed, and the loop repeats until a pass
// removes nothing, so no water named in any record remains.
void PruneIsolatedWaters(WaterIndex& index, const ContactRecords& records) {
    if (index.empty()) return;
    bool removed = true;
    while (removed) {
        removed = false;
        for (const auto& r : records) {
            const bool first = find_water(index, r->residue_number1, r->chain1) != index.end();
            const bool second = find_water(index, r->residue_number2, r->chain2) != index.end();
            if (first) removed |= remove_water(index, r->residue_number1, r->chain1);
            if (second) removed |= remove_water(index, r->residue_number2, r->chain2);
        }
    }
}
