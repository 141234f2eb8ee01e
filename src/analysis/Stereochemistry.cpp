/*
 * Builds a table of chirality definitions for nucleotides and amino acids, indexes it by residue
 * name, checks each polymer residue's atoms against it and prints reports. find_chirality_errors
 * walks models, chains and residues in order, looks up each residue's row, gathers atoms for each
 * variant, and records every atom quadruple whose chiral volume has the wrong sign.
 * find_atom_name_changes checks fixed atom pairs in ARG, ASN and GLN against a 90 degree torsion
 * limit. Both Print functions call the heading callback before anything else, return 1 when
 * nothing was found and 0 after writing a table. The name index is shared static state, rebuilt on
 * each chirality search and built lazily on lookup.
 */
#include "analysis/Stereochemistry.h"

#include <cmath>
#include <cstring>

#include "core/CifString.h"
#include "model/AtomGeometry.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"
#include "table/TblIndexObj.h"

namespace {

using Variants = std::vector<ChiralVariant>;

// Builds a mode-0 definition with a single variant, where sign is the expected sign of the chiral
// volume of the centre with n1, n2 and n3.
ChiralDefinition one(const char* centre, const char* n1, const char* n2, const char* n3, float sign) {
    return {0, Variants{{centre, {n1, n2, n3}, sign}}};
}
// Two prochiral substituents: the first with `sign`, the second opposite.
ChiralDefinition pair(const char* centre, const char* n1, const char* n2, const char* first, const char* second,
                      float sign) {
    // For example, pair("CB", "CA", "CG", "1HB", "2HB", -1) yields the variant (CA, CG, 1HB) with
    // -1 and the variant (CA, CG, 2HB) with +1.
    return {0, Variants{{centre, {n1, n2, first}, sign}, {centre, {n1, n2, second}, -sign}}};
}

ChiralityRow nucleotide(const char* name, const char* glycosidic) {
    return {name,
            {
                one("C1*", "O4*", "C2*", glycosidic, +1),
                one("C1*", "O4*", "C2*", "H1*", -1),
                one("C2*", "C1*", "C3*", "O2*", -1),
                one("C2*", "C1*", "C3*", "H2*", +1),
                pair("C2*", "C1*", "C3*", "1H2*", "2H2*", +1),
                one("C3*", "C2*", "C4*", "O3*", -1),
                one("C3*", "C2*", "C4*", "H3*", +1),
                one("C4*", "C3*", "O4*", "C5*", +1),
                one("C4*", "C3*", "O4*", "H4*", -1),
                pair("C5*", "O5*", "C4*", "1H5*", "2H5*", +1),
                // The phosphate: O3* of the previous residue.
                {1, Variants{{"P", {"O5*", "O3*", "O2P"}, +1}, {"P", {"O5*", "O3*", "O1P"}, -1}}},
            }};
}

// The three CA definitions every amino acid starts with, then its own.
ChiralityRow amino_acid(const char* name, std::vector<ChiralDefinition> own) {
    // The row's definitions hold the CA checks first and the residue's own definitions after them,
    // in the order given.
    ChiralityRow row{name,
                     {
                         one("CA", "N", "C", "CB", +1),
                         one("CA", "N", "CB", "C", -1),
                         one("CA", "N", "C", "HA", -1),
                     }};
    // own is taken by value, so its definitions are moved out of that copy.
    for (auto& definition : own) row.definitions.push_back(std::move(definition));
    return row;
}

// Gives 1HB the sign -1 and 2HB the sign +1, each around CB with CA and the named second
// neighbour.
ChiralDefinition hb(const char* second) { return pair("CB", "CA", second, "1HB", "2HB", -1); }

std::vector<ChiralityRow> make_rows() {
    // This vector's order is the order of insertion into the index, so a new row must be added
    // here for its position to match. The six nucleotides come first, then the amino acids.
    std::vector<ChiralityRow> rows = {
        nucleotide("A", "N9"), nucleotide("C", "N1"), nucleotide("G", "N9"),
        nucleotide("I", "N9"), nucleotide("T", "N1"), nucleotide("U", "N1"),
    };
    // One definition copied into each of ASN, ASP, HIS, PHE, TRP and TYR.
    const ChiralDefinition aromatic_cb = hb("CG");
    rows.push_back(amino_acid("ALA", {}));
    rows.push_back(amino_acid("ARG", {hb("CG"), pair("CG", "CB", "CD", "1HG", "2HG", -1),
                                      pair("CD", "CG", "NE", "1HD", "2HD", -1)}));
    rows.push_back(amino_acid("ASN", {aromatic_cb}));
    rows.push_back(amino_acid("ASP", {aromatic_cb}));
    rows.push_back(amino_acid("CYS", {hb("SG")}));
    rows.push_back(amino_acid("GLN", {hb("CG"), pair("CG", "CB", "CD", "1HG", "2HG", -1)}));
    rows.push_back(amino_acid("GLU", {hb("CG"), pair("CG", "CB", "CD", "1HG", "2HG", -1)}));
    // GLY also receives the CB-based CA definitions. Those are skipped for any residue that has no
    // CB, because variant_atoms rejects empty lists.
    rows.push_back(amino_acid("GLY", {pair("CA", "N", "C", "1HA", "2HA", -1)}));
    rows.push_back(amino_acid("HIS", {aromatic_cb}));
    rows.push_back(amino_acid("ILE", {one("CB", "CA", "CG1", "CG2", +1), one("CB", "CA", "CG2", "CG1", -1),
                                      one("CB", "CA", "CG1", "HB", -1),
                                      pair("CG1", "CB", "CD1", "1HG1", "2HG1", -1)}));
    // For LEU, CG lists both orders of CD1 and CD2 with opposite signs. Swapping the two names
    // therefore flips the result of both checks.
    rows.push_back(amino_acid(
        "LEU", {hb("CG"), {0, Variants{{"CG", {"CB", "CD1", "CD2"}, -1}, {"CG", {"CB", "CD2", "CD1"}, +1}}},
                one("CG", "CB", "CD2", "HG", -1)}));
    rows.push_back(amino_acid("LYS", {hb("CG"), pair("CG", "CB", "CD", "1HG", "2HG", -1),
                                      pair("CD", "CG", "CE", "1HD", "2HD", -1),
                                      pair("CE", "CD", "NZ", "1HE", "2HE", -1)}));
    rows.push_back(amino_acid("MET", {hb("CG"), pair("CG", "CB", "SD", "1HG", "2HG", -1)}));
    rows.push_back(amino_acid("PHE", {aromatic_cb}));
    rows.push_back(amino_acid("PRO", {pair("N", "CA", "CD", "HT1", "HT2", -1), hb("CG"),
                                      pair("CG", "CB", "CD", "1HG", "2HG", -1),
                                      pair("CD", "CG", "N", "1HD", "2HD", -1)}));
    rows.push_back(amino_acid("SER", {hb("OG")}));
    rows.push_back(amino_acid("THR", {one("CB", "CA", "OG1", "CG2", +1), one("CB", "CA", "CG2", "OG1", -1),
                                      one("CB", "CA", "CG2", "HB", +1)}));
    rows.push_back(amino_acid("TRP", {aromatic_cb}));
    rows.push_back(amino_acid("TYR", {aromatic_cb}));
    rows.push_back(amino_acid(
        "VAL", {{0, Variants{{"CB", {"CA", "CG1", "CG2"}, -1}, {"CB", {"CA", "CG2", "CG1"}, +1}}},
                one("CB", "CA", "CG2", "HB", -1)}));
    return rows;
}

// Node positions are insertion numbers, so a node's position is its row.
TblIndexObj& chirality_index() {
    // A function-local static shared by build_chirality_index and find_chirality_row.
    static TblIndexObj index;
    return index;
}

// Only chains of kind_ATOMP or kind_ATOMN are checked. Every other chain is skipped by both
// searches.
bool is_polymer(const Chain& chain) { return chain.type == kind_ATOMP || chain.type == kind_ATOMN; }

// The atoms of each name of one variant, or false when a list is empty.
bool variant_atoms(const ChiralDefinition& definition, const ChiralVariant& variant, Residue& residue,
                   Residue* previous, std::vector<Atom*> (&atoms)[4]) {
    // Each name maps to a list, since a residue can hold more than one atom with the same name.
    atoms[0] = residue.FindAtomsByName(variant.centre);
    atoms[1] = residue.FindAtomsByName(variant.neighbours[0]);
    atoms[3] = residue.FindAtomsByName(variant.neighbours[2]);
    // Mode 1 needs a previous residue, so the first residue of a chain never passes. The centre's
    // first atom must also be bonded to the previous residue's first matching atom; an IsBondedTo
    // result of 0 rejects the variant.
    if (definition.mode == 1) {
        if (previous == nullptr) return false;
        atoms[2] = previous->FindAtomsByName(variant.neighbours[1]);
        if (atoms[0].empty() || atoms[2].empty() || atoms[0].front()->IsBondedTo(*atoms[2].front()) == 0)
            return false;
    } else {
        atoms[2] = residue.FindAtomsByName(variant.neighbours[1]);
    }
    // Checks all four lists, including neighbours 0 and 2 that were not tested above.
    for (const auto& list : atoms) {
        if (list.empty()) return false;
    }
    return true;
}

// A residue name, two atoms whose names may be reported together, and the four atoms of the
// torsion that decides this.
struct NameChangeRule {
    const char* residue;
    const char* required[2];
    const char* torsion[4];
};

// A rule applies only when the residue name matches and all six named atoms are present.
const NameChangeRule kNameChangeRules[] = {
    {"ARG", {"NH1", "NH2"}, {"CD", "NE", "CZ", "NH1"}},
    {"ARG", {"1HH1", "2HH1"}, {"NE", "CZ", "NH1", "1HH1"}},
    {"ARG", {"1HH2", "2HH2"}, {"NE", "CZ", "NH2", "1HH2"}},
    {"ASN", {"1HD2", "2HD2"}, {"CB", "CG", "ND2", "1HD2"}},
    {"GLN", {"1HE2", "2HE2"}, {"CG", "CD", "NE2", "1HE2"}},
};

// "%s" of an alternate-location id: its first character.
std::string alt_text(const Atom& atom) {
    // Returns an empty string when there is no alternate-location id, and that empty string
    // selects the plain print formats.
    const char* alt = atom.GetLabelAltId();
    return alt[0] != '\0' ? std::string(1, alt[0]) : std::string();
}

}  // namespace

const std::vector<ChiralityRow>& chirality_rows() {
    // Built once on first use and never changed afterwards.
    static const std::vector<ChiralityRow> rows = make_rows();
    return rows;
}

void build_chirality_index() {
    TblIndexObj& index = chirality_index();
    // Clearing before reinserting keeps each node's position equal to its row index.
    index.Clear();
    for (const ChiralityRow& row : chirality_rows()) index.Insert(CifString(row.residue));
}

const ChiralityRow* find_chirality_row(const std::string& residue_name) {
    TblIndexObj& index = chirality_index();
    // A negative GetFirst is taken as an empty index, which is built on demand.
    if (index.GetFirst() < 0) build_chirality_index();
    const int position = index.Search(CifString(residue_name.c_str()));
    const auto& rows = chirality_rows();
    // Both a negative result (not found) and a position past the table end return nullptr.
    if (position < 0 || position >= static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<size_t>(position)];
}

std::vector<ChiralityError> find_chirality_errors(ValidationEntry& entry) {
    // Rebuilt on every call, so the index always matches chirality_rows.
    build_chirality_index();
    std::vector<ChiralityError> errors;
    for (auto& model : entry.models) {
        for (int c = 0; c < model->OrderedChainCount(); ++c) {
            Chain* chain = model->ChainAtOrder(c);
            if (chain == nullptr || !is_polymer(*chain)) continue;
            Residue* previous = nullptr;
            // previous is set in the loop's increment step, so residue r sees residue r-1 of the
            // same chain, even when r-1 had no row. It starts as nullptr for each chain.
            for (int r = 0; r < chain->OrderedResidueCount(); previous = chain->ResidueAtOrder(r), ++r) {
                Residue* residue = chain->ResidueAtOrder(r);
                const ChiralityRow* row = find_chirality_row(residue->GetName());
                if (row == nullptr) continue;
                for (const ChiralDefinition& definition : row->definitions) {
                    for (const ChiralVariant& variant : definition.variants) {
                        std::vector<Atom*> atoms[4];
                        if (!variant_atoms(definition, variant, *residue, previous, atoms)) continue;
                        // Each quadruple yielded from the four lists is tested separately, so
                        // several alternate locations can produce several errors for one variant.
                        for (const AtomQuadrupleRow& q : atom_quadruples(atoms[0], atoms[1], atoms[2], atoms[3])) {
                            double elevation = 0.0;
                            const double volume = chiral_volume(*q.atoms[0], *q.atoms[1], *q.atoms[2], *q.atoms[3],
                                                                &elevation);
                            // Only a strictly negative product is an error, so a zero volume
                            // always passes. For example, sign -1 with volume 2.5 gives -2.5,
                            // which is reported.
                            if (volume * variant.sign >= 0.0) continue;
                            // Records the centre and the last neighbour, q.atoms[3], which is the
                            // substituent named third in the variant.
                            errors.push_back({model->model_number, chain->auth_asym_id, residue->GetAuthName(),
                                              residue->GetAuthNumber(), q.atoms[0], q.atoms[3]});
                        }
                    }
                }
            }
        }
    }
    return errors;
}

std::vector<NameChangeAtom> find_atom_name_changes(ValidationEntry& entry) {
    std::vector<NameChangeAtom> listed;
    for (auto& model : entry.models) {
        for (int c = 0; c < model->OrderedChainCount(); ++c) {
            Chain* chain = model->ChainAtOrder(c);
            if (chain == nullptr || !is_polymer(*chain)) continue;
            for (int r = 0; r < chain->OrderedResidueCount(); ++r) {
                Residue* residue = chain->ResidueAtOrder(r);
                for (const NameChangeRule& rule : kNameChangeRules) {
                    if (std::strcmp(residue->GetName(), rule.residue) != 0) continue;
                    Atom* first = residue->FindAtom(rule.required[0]);
                    Atom* second = residue->FindAtom(rule.required[1]);
                    if (first == nullptr || second == nullptr) continue;
                    Atom* t[4];
                    bool complete = true;
                    for (int i = 0; i < 4; ++i) {
                        t[i] = residue->FindAtom(rule.torsion[i]);
                        complete = complete && t[i] != nullptr;
                    }
                    if (!complete) continue;
                    // The angle is wrapped into the -180 to 180 range. A value of -170 has
                    // magnitude 170 and is listed, while 60 is skipped.
                    const double value = wrap_value(torsion_angle(*t[0], *t[1], *t[2], *t[3]), -180.0, 180.0);
                    if (std::fabs(value) <= 90.0) continue;
                    // Each matching rule lists both of its required atoms, so every hit adds two
                    // rows.
                    for (const Atom* atom : {first, second}) {
                        listed.push_back({model->model_number, chain->auth_asym_id, residue->GetAuthName(),
                                          residue->GetAuthNumber(), atom});
                    }
                }
            }
        }
    }
    return listed;
}

int PrintChiralityErrors(ValidationEntry& entry, const std::function<void()>& copy_heading, FILE* letter) {
    const std::vector<ChiralityError> errors = find_chirality_errors(entry);
    // The heading is written even when the list is empty.
    copy_heading();
    if (errors.empty()) return 1;
    // The Model column appears only when the entry has two or more models.
    const bool models = entry.models.size() >= 2;
    if (models) {
        std::fputs("Model  Chain  Residue  Residue  Chiral   Chiral     Original\n", letter);
        std::fputs("               Name    Number   Center   Neighbor   Atom Name\n", letter);
        std::fputs("-----  -----  -------  -------  ------   --------   ---------\n", letter);
    } else {
        std::fputs("Chain  Residue  Residue  Chiral   Chiral     Original\n", letter);
        std::fputs("        Name    Number   Center   Neighbor   Atom Name\n", letter);
        std::fputs("-----  -------  -------  ------   --------   ---------\n", letter);
    }
    for (const ChiralityError& error : errors) {
        if (models) std::fprintf(letter, "%3d    ", error.model_number);
        const std::string centre_alt = alt_text(*error.centre);
        const std::string neighbour_alt = alt_text(*error.neighbour);
        const char* chain = error.chain_id.c_str();
        const char* name = error.residue_name.c_str();
        const char* centre = error.centre->GetAuthAtomId();
        const char* neighbour = error.neighbour->GetAuthAtomId();
        // Four formats cover the cases where the centre, the neighbour, both or neither have an
        // alternate-location id. The id is placed in parentheses after that atom's name.
        if (centre_alt.empty() && neighbour_alt.empty())
            std::fprintf(letter, "%s      %4s    %5d    %5s     %5s       ", chain, name, error.residue_number, centre,
                         neighbour);
        else if (centre_alt.empty())
            std::fprintf(letter, "%s      %4s    %5d    %5s     %5s(%s)     ", chain, name, error.residue_number,
                         centre, neighbour, neighbour_alt.c_str());
        else if (neighbour_alt.empty())
            std::fprintf(letter, "%s      %4s    %5d    %5s(%s)  %5s       ", chain, name, error.residue_number,
                         centre, centre_alt.c_str(), neighbour);
        else
            std::fprintf(letter, "%s      %4s    %5d    %5s(%s)  %5s(%s)     ", chain, name, error.residue_number,
                         centre, centre_alt.c_str(), neighbour, neighbour_alt.c_str());
        // The original name is printed only when it differs from the auth atom id shown in the
        // neighbour column.
        const char* original = error.neighbour->GetZebAuthAtomName();
        if (std::strcmp(neighbour, original) == 0)
            std::fputs("\n", letter);
        else
            std::fprintf(letter, "%5s\n", original);
        // Counts one chirality error per printed row.
        ++entry.error_counters[kCountChirality];
    }
    return 0;
}

int PrintAtomNameChanges(ValidationEntry& entry, const std::function<void()>& copy_heading, FILE* letter) {
    const std::vector<NameChangeAtom> listed = find_atom_name_changes(entry);
    copy_heading();
    if (listed.empty()) return 1;
    // Unlike the chirality table, this table always has a Model column.
    std::fputs("Model  Chain  Residue  Residue  Atom Name  Original\n", letter);
    std::fputs("               Name    Number              Atom Name\n", letter);
    std::fputs("-----  -----  -------  -------  --------   ---------\n", letter);
    for (const NameChangeAtom& item : listed) {
        // This table prints the label atom id, whereas the chirality table prints the auth atom
        // id.
        const char* name = item.atom->GetLabelAtomId();
        std::fprintf(letter, "%3d    %s      %4s    %5d     %5s", item.model_number, item.chain_id.c_str(),
                     item.residue_name.c_str(), item.residue_number, name);
        const char* original = item.atom->GetZebAuthAtomName();
        if (std::strcmp(name, original) == 0)
            std::fputs("\n", letter);
        else
            std::fprintf(letter, "       %5s\n", original);
    }
    // Returns 0 after writing at least one row, and 1 earlier when nothing was listed.
    return 0;
}
