// Close contacts of an entry: atom pairs closer than a covalent bond allows,
// inside the asymmetric unit and to symmetry mates, and the water oxygens
// without a polar partner (or with one only in a symmetry copy). The pair
// finder beneath it, FindAtomPairs, serves other searches as well (base
// pairs take their candidates and symmetry partners from it).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/CrystalAtomSet.h"
#include "model/EntryRecords.h"

class CrystalInfo;
class Model;
class ValidationEntry;

using ContactRecords = std::vector<std::unique_ptr<CloseContact>>;

// A crystal atom set of one model, ready for selections and searches:
// symmetry mates added, wrapped into the cell, on its grid. Null when the
// model gives no atom.
std::unique_ptr<CrystalAtomSet> BuildCrystalAtomSet(const CrystalInfo& crystal, Model& model, int skip_hydrogens);

// The pairs of the two selections (atom-selection language) whose distance
// lies in [lower, upper], as contact records in search order. Mode "asym"
// keeps pairs inside the asymmetric unit, "sym" those to a symmetry or
// lattice copy, anything else both. Expected bonds are left out; pairs of
// two partly occupied atoms, and outside "asym" an atom near its own image,
// come with status -1. With `merge_duplicates` one record per atom pair is
// kept: the one within the asymmetric unit, else the shortest. Empty when a
// selection does not parse or is empty. Past kContactRecordLimit records,
// or kContactTestsPerAtom atom pairs tested (kept or not) for each atom of
// the first selection (kContactTestFloor at least), the search stops with a
// line in the error log: a real entry tests a few dozen pairs per atom, a
// hundred or so at 3.5 A, while atoms piled on one spot (or coordinates
// read from the wrong columns) would take the search quadratic time and
// memory. A unit cell too small for any crystal (contact_search_cells) is
// not searched, also with a line in the log. `note`, when given, says how
// the search ended.
inline constexpr size_t kContactRecordLimit = 100000;
inline constexpr size_t kContactTestsPerAtom = 1000;
inline constexpr size_t kContactTestFloor = 1000000;
struct ContactLimits {
    size_t records = kContactRecordLimit;
    size_t tests = kContactTestFloor;
    size_t tests_per_atom = kContactTestsPerAtom;
};
ContactRecords FindAtomPairs(CrystalAtomSet& set, double lower, double upper,
                             const std::string& mode, const std::string& selection1,
                             const std::string& selection2, int merge_duplicates,
                             ContactSearchNote* note = nullptr, const ContactLimits& limits = {});

// Fills the entry's five contact lists (nothing without a model or crystal
// record) and notes how the search behind each ended. A non-zero `flag`
// leaves hydrogens out and runs the crystal searches; 0 with an NMR entry
// runs the per-model search instead. `distance` is the reach of the
// bound-water test. A unit cell too small for any crystal is named in the
// error log and nothing is searched.
void FindCloseContacts(ValidationEntry& entry, double distance, int flag,
                       const ContactLimits& limits = {});
// The per-model search of NMR entries: list 1 over every model.
void FindModelContacts(ValidationEntry& entry, const ContactLimits& limits = {});

// 1 when the contact is one of the entry's declared links, in either order.
int IsDeclaredLink(ValidationEntry& entry, const CloseContact& contact);

// Water oxygens by (label residue number, label chain id); equal keys keep
// their insertion order and a lookup finds the first.
using WaterIndex = std::multimap<std::pair<int, std::string>, int>;
// Removes from the index every water that has a partner in the records,
// pass after pass until a pass removes nothing.
void PruneIsolatedWaters(WaterIndex& index, const ContactRecords& records);
