// Residues built atom by atom for the naming and matching tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Residue.h"
#include "refdata/FilterLibrary.h"

namespace analysis_test {

inline void load_library() {
    static const bool loaded = init_filter_library(DATAROOT_DIR) == 1;
    ASSERT_TRUE(loaded) << "data root " << DATAROOT_DIR << " does not load";
}

struct AtomDraft {
    AtomDraft(std::string n, double x_ = 0, double y_ = 0, double z_ = 0, std::string alt_ = "",  // NOLINT
             std::string element_ = "")
        : name(std::move(n)), x(x_), y(y_), z(z_), alt(std::move(alt_)), element(std::move(element_)) {}
    AtomDraft(const char* n) : AtomDraft(std::string(n)) {}  // NOLINT: {"N"} reads as a draft
    std::string name;
    double x = 0, y = 0, z = 0;
    std::string alt;
    std::string element;
};

// A residue as a text reader leaves it: label and PDB-file numbering set,
// the original-author numbering empty.
inline std::unique_ptr<Residue> make_residue(const std::string& name, const std::vector<AtomDraft>& atoms,
                                             const char* chain = "A", int number = 1) {
    auto residue = std::make_unique<Residue>();
    residue->SetName(name.c_str());
    residue->SetNumber(number);
    std::string report;
    int serial = 0;
    for (const AtomDraft& draft : atoms) {
        auto atom = std::make_unique<Atom>();
        atom->SetId(++serial);
        atom->SetLabelAtomId(draft.name.c_str());
        atom->SetLabelAltId(draft.alt.c_str());
        atom->SetLabelCompId(name.c_str());
        atom->SetLabelAsymId(chain);
        atom->SetLabelSeqId(number);
        atom->SetCoord(draft.x, draft.y, draft.z);
        atom->SetTypeSymbol(draft.element.c_str());
        atom->SetAuthSeqId(number);
        atom->SetAuthCompId(name.c_str());
        atom->SetAuthAsymId(chain);
        atom->SetAuthAtomId(draft.name.c_str());
        residue->AddAtom(std::move(atom), report);
    }
    return residue;
}

// Label atom names in slot order.
inline std::vector<std::string> atom_names(const Residue& residue) {
    std::vector<std::string> names;
    for (int slot = 0; slot < residue.AtomCount(); ++slot) names.emplace_back(residue.GetAtom(slot)->GetLabelAtomId());
    return names;
}

}  // namespace analysis_test
