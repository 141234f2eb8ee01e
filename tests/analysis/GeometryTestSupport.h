// Entries built in memory for the geometry and stereochemistry tests: atoms
// placed from bond lengths, angles and torsions (so the expected values are
// the ones put in), chains added to a model as the readers leave them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "model/Chain.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace geometry_test {

struct P {
    double x = 0, y = 0, z = 0;
};
inline P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P operator+(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P operator*(double s, P a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline P unit(P a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
inline double rad(double degrees) { return degrees * M_PI / 180.0; }

// The point d with |cd| = bond, angle b-c-d and torsion a-b-c-d (degrees).
inline P place(P a, P b, P c, double bond, double angle, double torsion) {
    const P bc = unit(c - b);
    const P n = unit(cross(b - a, bc));
    const P m = cross(n, bc);
    const double t = rad(angle), w = rad(torsion);
    const P d2 = {-bond * std::cos(t), bond * std::sin(t) * std::cos(w), bond * std::sin(t) * std::sin(w)};
    return c + (d2.x * bc + d2.y * m + d2.z * n);
}

struct AtomAt {
    std::string name;
    P at;
    std::string alt = "";
};

// One model under construction.
class TestEntry {
  public:
    TestEntry() : entry(std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count)) {}

    Model& NewModel(int number) {
        Model* model = entry->AddModel();
        model->model_number = number;
        return *model;
    }
    Chain& NewChain(Model& model, int type, const char* id = "A", int nucleic_kind = -1) {
        auto chain = std::make_unique<Chain>();
        chain->type = type;
        chain->label_asym_id = chain->auth_asym_id = id;
        chain->nucleic_kind = nucleic_kind;
        Chain* raw = chain.get();
        model.AddChain(std::move(chain));
        return *raw;
    }
    Residue& Add(Chain& chain, const std::string& name, int number, const std::vector<AtomAt>& atoms) {
        std::vector<analysis_test::AtomDraft> drafts;
        for (const AtomAt& s : atoms) drafts.emplace_back(s.name, s.at.x, s.at.y, s.at.z, s.alt);
        auto residue = analysis_test::make_residue(name, drafts, chain.auth_asym_id.c_str(), number);
        residue->SetAuthNumber(number);
        // The original-author names are the names read.
        for (int slot = 0; slot < residue->AtomCount(); ++slot) {
            Atom* atom = residue->GetAtom(slot);
            atom->SetZebAuthAtomName(atom->GetLabelAtomId());
        }
        Residue* raw = residue.get();
        chain.AddResidue(std::move(residue));
        return *raw;
    }

    std::unique_ptr<ValidationEntry> entry;
};

// An ideal peptide chain: phi, psi, omega per residue; N-CA, CA-C, C-N and
// the backbone angles at their Engh & Huber values; O and (unless glycine)
// CB on each residue. `c_n` changes the peptide bond before residue i.
struct Backbone {
    std::vector<std::vector<AtomAt>> residues;
};

inline Backbone peptide(const std::vector<std::string>& names, double phi = -60.0, double psi = -45.0,
                        double omega = 180.0, std::vector<double> c_n = {}) {
    Backbone chain;
    P n = {0, 0, 0}, ca = {1.458, 0, 0};
    P c = place({0, 1, 0}, n, ca, 1.525, 111.2, -60.0);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            const P prev_n = n, prev_ca = ca, prev_c = c;
            const double bond = i < c_n.size() && c_n[i] > 0 ? c_n[i] : 1.329;
            n = place(prev_n, prev_ca, prev_c, bond, 116.2, psi);
            ca = place(prev_ca, prev_c, n, 1.458, 121.7, omega);
            c = place(prev_c, n, ca, 1.525, 111.2, phi);
        }
        const P o = place(n, ca, c, 1.231, 120.8, psi + 180.0);
        std::vector<AtomAt> atoms = {{"N", n}, {"CA", ca}, {"C", c}, {"O", o}};
        if (names[i] != "GLY") atoms.push_back({"CB", place(c, n, ca, 1.530, 110.5, -122.5)});
        chain.residues.push_back(atoms);
    }
    return chain;
}

inline bool library_loaded() {
    static const bool loaded = init_filter_library(DATAROOT_DIR) != 0;
    return loaded;
}

}  // namespace geometry_test
