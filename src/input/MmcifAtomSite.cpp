// The atom_site reader: atom_site and atom_site_anisotrop of an mmCIF input
// into models, residues and atoms.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TextUtil.h"
#include "input/MmcifItems.h"
#include "model/AnalysisSteps.h"
#include "model/Structure.h"
#include "refdata/ResidueTables.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// Where one atom_site column goes.
enum class Route {
    Ignore,
    Model,
    GroupPdb,
    Id,
    TypeSymbol,
    LabelAtom,
    AltId,
    LabelComp,
    LabelAsym,
    LabelSeq,        // label_seq_id, read in the general layout only
    LabelSeqNum,     // zeb_label_seq_num
    InsCode,
    X,
    Y,
    Z,
    Occupancy,
    BIso,
    EsdX,
    EsdY,
    EsdZ,
    EsdOccupancy,
    EsdB,
    Footnote,
    NotInAsym,
    PdbSeq,
    PdbComp,
    PdbAsym,
    PdbAtom,
    AuthSeq,         // auth_seq_id: PDB or original numbering, then the insertion code
    ZebAuthSeq,
    AuthComp,
    ZebAuthComp,
    AuthAsym,
    ZebAuthAsym,
    AuthAtom,
    ZebAuthAtom,
};

struct ItemRoute {
    const char* item;
    Route route;
};

// Items compared without regard to case; zeb_model alone must match exactly.
constexpr ItemRoute kItemRoutes[] = {
    {"group_PDB", Route::GroupPdb},
    {"id", Route::Id},
    {"type_symbol", Route::TypeSymbol},
    {"label_atom_id", Route::LabelAtom},
    {"label_alt_id", Route::AltId},
    {"label_comp_id", Route::LabelComp},
    {"label_asym_id", Route::LabelAsym},
    {"label_seq_id", Route::LabelSeq},
    {"zeb_label_seq_num", Route::LabelSeqNum},
    {"zeb_ins_code", Route::InsCode},
    {"Cartn_x", Route::X},
    {"Cartn_y", Route::Y},
    {"Cartn_z", Route::Z},
    {"occupancy", Route::Occupancy},
    {"B_iso_or_equiv", Route::BIso},
    {"Cartn_x_esd", Route::EsdX},
    {"Cartn_y_esd", Route::EsdY},
    {"Cartn_z_esd", Route::EsdZ},
    {"occupancy_esd", Route::EsdOccupancy},
    {"B_iso_or_equiv_esd", Route::EsdB},
    {"footnote_id", Route::Footnote},
    {"zeb_not_in_asym", Route::NotInAsym},
    {"zeb_PDB_residue_no", Route::PdbSeq},
    {"zeb_PDB_residue_name", Route::PdbComp},
    {"zeb_PDB_strand_id", Route::PdbAsym},
    {"zeb_PDB_atom_name", Route::PdbAtom},
    {"auth_seq_id", Route::AuthSeq},
    {"zeb_auth_seq_id", Route::ZebAuthSeq},
    {"auth_comp_id", Route::AuthComp},
    {"zeb_auth_comp_id", Route::ZebAuthComp},
    {"auth_asym_id", Route::AuthAsym},
    {"zeb_auth_asym_id", Route::ZebAuthAsym},
    {"auth_atom_id", Route::AuthAtom},
    {"zeb_auth_atom_name", Route::ZebAuthAtom},
};

// The 24 items of the system's full atom_site layout.
constexpr const char* kZebLayout[] = {
    "zeb_model",   "group_PDB",    "id",           "type_symbol",   "label_atom_id",
    "label_alt_id", "label_comp_id", "label_asym_id", "label_entity_id", "label_seq_id",
    "zeb_label_seq_num", "zeb_ins_code", "Cartn_x", "Cartn_y", "Cartn_z",
    "occupancy",   "B_iso_or_equiv", "Cartn_x_esd", "Cartn_y_esd", "Cartn_z_esd",
    "occupancy_esd", "B_iso_or_equiv_esd", "footnote_id", "zeb_not_in_asym"};
constexpr int kZebLayoutColumns = 32;

int read_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }
double read_real(const char* text) { return std::strtod(text, nullptr); }

bool is_null(std::string_view text) { return text.empty() || text == "?" || text == "."; }

// Whether normalize_white_space would change the text; most cells are one
// word and go on as they are.
bool needs_normalizing(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() == ' ' || text.back() == ' ') return true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r') return true;
        if (c == ' ' && (text[i - 1] == ' ' || text[i - 1] == '(')) return true;
    }
    return false;
}

// The column-presence flags and each column's route.
struct AtomSiteLayout {
    bool pdbItems = false;        // the four zeb_PDB_ items
    bool authComplete = false;    // the four auth_ items (only without the zeb_PDB_ items)
    bool originalUsable = false;  // the original-author items
    bool bothChains = false;      // label_asym_id and auth_asym_id
    int layout = 2;               // 1: the system's full layout
    bool hasAuthSeq = false, hasAuthComp = false, hasAuthAsym = false, hasAuthAtom = false;
    int labelSeqColumn = -1, labelCompColumn = -1, labelAsymColumn = -1, labelAtomColumn = -1;
    std::vector<Route> routes;
};

AtomSiteLayout work_out_layout(const ISTable& atoms) {
    AtomSiteLayout l;
    auto has = [&](const char* item) { return local_item_column(&atoms, "atom_site", item) >= 0; };
    l.pdbItems = has("zeb_PDB_residue_no") && has("zeb_PDB_residue_name") && has("zeb_PDB_strand_id") &&
                 has("zeb_PDB_atom_name");
    l.hasAuthSeq = has("auth_seq_id");
    l.hasAuthComp = has("auth_comp_id");
    l.hasAuthAsym = has("auth_asym_id");
    l.hasAuthAtom = has("auth_atom_id");
    l.authComplete = !l.pdbItems && l.hasAuthSeq && l.hasAuthComp && l.hasAuthAsym && l.hasAuthAtom;
    if (!l.pdbItems) {
        l.originalUsable = has("zeb_auth_seq_id") && has("zeb_auth_comp_id") && has("zeb_auth_asym_id") &&
                           has("zeb_auth_atom_name");
    } else {
        l.originalUsable = l.hasAuthSeq && (l.hasAuthComp || has("zeb_auth_comp_id")) &&
                           (l.hasAuthAsym || has("zeb_auth_asym_id")) && has("zeb_auth_atom_name");
    }
    l.bothChains = has("label_asym_id") && l.hasAuthAsym;
    l.labelSeqColumn = atoms.GetColumnIndex("label_seq_id");
    l.labelCompColumn = atoms.GetColumnIndex("label_comp_id");
    l.labelAsymColumn = atoms.GetColumnIndex("label_asym_id");
    l.labelAtomColumn = atoms.GetColumnIndex("label_atom_id");

    if (atoms.NumColumns() == kZebLayoutColumns && (l.pdbItems || l.authComplete) && l.originalUsable) {
        bool all = true;
        for (const char* item : kZebLayout) {
            bool found = false;
            for (int c = 0; c < atoms.NumColumns() && !found; ++c)
                found = strcasecmp(atoms.ColumnName(c).Text(), item) == 0;
            all = all && found;
        }
        if (all) l.layout = 1;
    }

    // Routes: the item itself (zeb_model exactly, the rest in any case),
    // else the public twin of a local item the table lacks.
    int twinCount = 0;
    const ItemTwin* twins = item_twins(&twinCount);
    l.routes.assign(static_cast<size_t>(atoms.NumColumns()), Route::Ignore);
    for (int c = 0; c < atoms.NumColumns(); ++c) {
        const char* name = atoms.ColumnName(c).Text();
        const char* local = name;
        if (std::strcmp(name, "zeb_model") != 0) {
            for (int t = 0; t < twinCount; ++t) {
                if (std::strcmp(twins[t].category, "atom_site") == 0 &&
                    std::strcmp(twins[t].public_item, name) == 0 &&
                    atoms.GetColumnIndex(twins[t].item) < 0) {
                    local = twins[t].item;
                    break;
                }
            }
        }
        Route route = Route::Ignore;
        if (std::strcmp(local, "zeb_model") == 0) {
            route = Route::Model;
        } else {
            for (const ItemRoute& r : kItemRoutes) {
                if (strcasecmp(local, r.item) == 0) {
                    route = r.route;
                    break;
                }
            }
        }
        if (!l.pdbItems && (route == Route::PdbSeq || route == Route::PdbComp || route == Route::PdbAsym ||
                            route == Route::PdbAtom))
            route = Route::Ignore;
        if (route == Route::LabelSeq && l.layout == 1) route = Route::Ignore;
        l.routes[static_cast<size_t>(c)] = route;
    }
    return l;
}

}  // namespace

namespace {

// One kept atom and its model number.
struct KeptAtom {
    std::unique_ptr<Atom> atom;
    int model = 1;
};

// The values of one row that are stored after the row.
struct RowValues {
    double x = 0.0, y = 0.0, z = 0.0;
    Atom::EsdBlock esd{};
    bool hasEsd = false;
    int model = 1;
};

void route_cell(const AtomSiteLayout& l, Route route, const char* text, Atom& atom, RowValues& row) {
    switch (route) {
        case Route::Ignore: break;
        case Route::Model: row.model = read_int(text); break;
        case Route::GroupPdb: atom.SetGroupPDB(text); break;
        case Route::Id: atom.SetId(read_int(text)); break;
        case Route::TypeSymbol: atom.SetTypeSymbol(text); break;
        case Route::LabelAtom: atom.SetLabelAtomId(text); break;
        case Route::AltId: atom.SetLabelAltId(text); break;
        case Route::LabelComp: atom.SetLabelCompId(text); break;
        case Route::LabelAsym: atom.SetLabelAsymId(text); break;
        case Route::LabelSeq:
        case Route::LabelSeqNum: atom.SetLabelSeqId(read_int(text)); break;
        case Route::InsCode: atom.SetInsCode(text); break;
        case Route::X: row.x = read_real(text); break;
        case Route::Y: row.y = read_real(text); break;
        case Route::Z: row.z = read_real(text); break;
        case Route::Occupancy: atom.SetOccupancy(static_cast<float>(read_real(text))); break;
        case Route::BIso: atom.SetBIso(static_cast<float>(read_real(text))); break;
        case Route::EsdX:
        case Route::EsdY:
        case Route::EsdZ:
        case Route::EsdOccupancy:
        case Route::EsdB:
            row.esd[static_cast<size_t>(static_cast<int>(route) - static_cast<int>(Route::EsdX))] =
                static_cast<float>(read_real(text));
            row.hasEsd = true;
            break;
        case Route::Footnote: atom.SetFootnoteId(read_int(text)); break;
        case Route::NotInAsym: atom.SetNotInAsym(text); break;
        case Route::PdbSeq: atom.SetAuthSeqId(read_int(text)); break;
        case Route::PdbComp: atom.SetAuthCompId(text); break;
        case Route::PdbAsym: atom.SetAuthAsymId(text); break;
        case Route::PdbAtom: atom.SetAuthAtomId(text); break;
        case Route::AuthSeq: {
            const int number = read_int(text);
            if (l.authComplete || !l.originalUsable) {
                atom.SetAuthSeqId(number);
            } else {
                atom.SetZebAuthSeqId(number);
            }
            // "12A": the insertion code is the text from the first letter on.
            for (const char* p = text; *p != '\0'; ++p) {
                if (std::isalpha(static_cast<unsigned char>(*p))) {
                    atom.SetInsCode(p);
                    break;
                }
            }
            break;
        }
        case Route::ZebAuthSeq: atom.SetZebAuthSeqId(read_int(text)); break;
        case Route::AuthComp:
            if (l.authComplete || !l.originalUsable) {
                atom.SetAuthCompId(text);
            } else {
                atom.SetZebAuthCompId(text);
            }
            break;
        case Route::ZebAuthComp: atom.SetZebAuthCompId(text); break;
        case Route::AuthAsym:
            if (l.authComplete || !l.originalUsable) {
                atom.SetAuthAsymId(text);
            } else {
                atom.SetZebAuthAsymId(text);
            }
            break;
        case Route::ZebAuthAsym: atom.SetZebAuthAsymId(text); break;
        case Route::AuthAtom: atom.SetAuthAtomId(text); break;
        case Route::ZebAuthAtom: atom.SetZebAuthAtomName(text); break;
    }
}

// A U value in square angstroms as the ANISOU record's integer (times 10 000,
// halves to even).
int32_t aniso_integer(double value) { return static_cast<int32_t>(std::nearbyint(value * 10000.0)); }

}  // namespace

namespace {

// Anisotropic factors by atom id: the first kept atom with the id takes them.
void read_anisotropic_factors(const ISTable* aniso, std::vector<KeptAtom>& kept) {
    if (table_has_no_data(aniso)) return;
    // Slots 0-5: U11, U22, U33, U12, U13, U23; 6-11 their standard deviations.
    static const std::pair<const char*, int> kItems[] = {
        {"U[1][1]", 0},      {"U[2][2]", 1},      {"U[3][3]", 2},      {"U[1][2]", 3},
        {"U[1][3]", 4},      {"U[2][3]", 5},      {"U[1][1]_esd", 6},  {"U[2][2]_esd", 7},
        {"U[3][3]_esd", 8},  {"U[1][2]_esd", 9},  {"U[1][3]_esd", 10}, {"U[2][3]_esd", 11}};
    constexpr int kIdSlot = -1;
    constexpr int kUnused = -2;
    std::vector<int> slots(static_cast<size_t>(aniso->NumColumns()), kUnused);
    for (int c = 0; c < aniso->NumColumns(); ++c) {
        const char* name = aniso->ColumnName(c).Text();
        if (strcasecmp(name, "id") == 0) slots[static_cast<size_t>(c)] = kIdSlot;
        for (const auto& [item, slot] : kItems)
            if (strcasecmp(name, item) == 0) slots[static_cast<size_t>(c)] = slot;
    }
    std::vector<std::pair<int, int>> byId;  // (atom id, kept position), by id then position
    byId.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) byId.emplace_back(kept[i].atom->GetId(), static_cast<int>(i));
    std::sort(byId.begin(), byId.end());

    std::string normalized;
    for (int row = 0; row < aniso->NumRows() - aniso->DeletedCount(); ++row) {
        int id = 0;
        std::array<double, 12> values{};
        bool hasU = false;
        bool hasEsd = false;
        for (int c = 0; c < aniso->NumColumns(); ++c) {
            const int slot = slots[static_cast<size_t>(c)];
            if (slot == kUnused) continue;
            const CifStringArray* col = aniso->ColumnCells(c);
            if (col == nullptr || static_cast<uint32_t>(row) >= col->Count()) continue;
            const std::string_view text = (*col)[static_cast<uint32_t>(row)].View();
            if (is_null(text)) continue;
            normalized.assign(text);
            normalize_white_space(normalized.data());
            if (slot == kIdSlot) {
                id = read_int(normalized.c_str());
            } else {
                values[static_cast<size_t>(slot)] = read_real(normalized.c_str());
                (slot < 6 ? hasU : hasEsd) = true;
            }
        }
        const auto found = std::lower_bound(byId.begin(), byId.end(), std::make_pair(id, -1));
        if (found == byId.end() || found->first != id) continue;
        Atom& atom = *kept[static_cast<size_t>(found->second)].atom;
        Atom::AnisoBlock block{};
        if (hasU) {
            for (size_t k = 0; k < 6; ++k) block[k] = aniso_integer(values[k]);
            atom.SetAniso(block);
        }
        if (hasEsd) {
            for (size_t k = 0; k < 6; ++k) block[k] = aniso_integer(values[k + 6]);
            atom.SetAnisoEsd(block);
        }
    }
}

// Residues from runs of atoms with the same label chain, label residue name,
// PDB residue name, insertion code and label residue number, in row order;
// a new model number starts a new model.
void group_atoms(Structure& s, std::vector<KeptAtom>& kept, const AtomSiteLayout& l, int dummy_atoms) {
    std::string prevChain = "XXX", prevName = "XXX", prevPdbName = "XXX", prevIns = "XXX";
    int prevNumber = -10000;
    std::optional<int> prevModel;  // a first atom of model -1 still gets a model
    std::unique_ptr<Residue> current;
    auto finish = [&]() {
        if (!current) return;
        const bool standard = is_standard_residue(current->GetName()) != 0;
        if (l.layout == 2) {
            remediate_hydrogen_names(*current, 2, 1, l.authComplete ? 1 : 0, l.bothChains ? 1 : 0);
            if (!standard) match_residue_to_component(*current, s.nomenclature_report);
        } else if (dummy_atoms != 0 && !standard) {
            match_residue_to_component(*current, s.nomenclature_report);
        }
        if (s.models.empty()) s.AddModel();
        s.models.back()->AddResidue(0, std::move(current), s.reading_report, s.unrecognized_names);
    };
    for (KeptAtom& k : kept) {
        Atom& atom = *k.atom;
        if (prevChain != atom.GetLabelAsymId() || prevName != atom.GetLabelCompId() ||
            prevPdbName != atom.GetAuthCompId() || prevIns != atom.GetInsCode() ||
            prevNumber != atom.GetLabelSeqId()) {
            finish();
            current = std::make_unique<Residue>();
            current->SetName(atom.GetLabelCompId());
            current->SetNumber(atom.GetLabelSeqId());
            current->SetAuthNumber(atom.GetAuthSeqId() != kAbsentResidueNumber ? atom.GetAuthSeqId()
                                                                              : atom.GetLabelSeqId());
        }
        if (!prevModel || *prevModel != k.model) {
            s.AddModel()->model_number = k.model;
            prevModel = k.model;
        }
        prevChain = atom.GetLabelAsymId();
        prevName = atom.GetLabelCompId();
        prevPdbName = atom.GetAuthCompId();
        prevIns = atom.GetInsCode();
        prevNumber = atom.GetLabelSeqId();
        // An atom without a label name joins no residue.
        if (atom.GetLabelAtomId()[0] != '\0') current->AddAtom(std::move(k.atom), s.reading_report);
        k.atom.reset();
    }
    finish();
    for (auto& model : s.models) model->Finish(s.seqres);
}

}  // namespace

void Structure::ReadAtomSite(int dummy_atoms) {
    if (!cif_file) return;
    const ISTable* atoms = cif_file->GetTable(entry_id.c_str(), "atom_site");
    if (table_has_no_data(atoms)) return;
    const AtomSiteLayout layout = work_out_layout(*atoms);
    const int columns = atoms->NumColumns();
    const int rows = atoms->NumRows() - atoms->DeletedCount();
    std::vector<const CifStringArray*> cells(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) cells[static_cast<size_t>(c)] = atoms->ColumnCells(c);
    auto raw = [&](int column, int row) -> std::string_view {
        if (column < 0) return {};
        const CifStringArray* col = cells[static_cast<size_t>(column)];
        if (col == nullptr || static_cast<uint32_t>(row) >= col->Count()) return {};
        return (*col)[static_cast<uint32_t>(row)].View();
    };

    std::vector<KeptAtom> kept;
    kept.reserve(static_cast<size_t>(rows));
    std::string normalized;
    for (int row = 0; row < rows; ++row) {
        auto atom = std::make_unique<Atom>();
        atom->SetGroupPDB("ATOM");
        RowValues values;
        for (int c = 0; c < columns; ++c) {
            const Route route = layout.routes[static_cast<size_t>(c)];
            if (route == Route::Ignore) continue;
            const CifStringArray* col = cells[static_cast<size_t>(c)];
            if (col == nullptr || static_cast<uint32_t>(row) >= col->Count()) continue;
            const CifString& cell = (*col)[static_cast<uint32_t>(row)];
            const std::string_view text = cell.View();
            if (text.empty() || text == "?" || (text == "." && route != Route::TypeSymbol)) continue;
            if (needs_normalizing(text)) {
                normalized.assign(text);
                normalize_white_space(normalized.data());
                route_cell(layout, route, normalized.c_str(), *atom, values);
            } else {
                route_cell(layout, route, cell.Text(), *atom, values);
            }
        }
        if (dummy_atoms != 0 && std::strcmp(atom->GetTypeSymbol(), "Q") == 0) continue;

        // Author items the file lacks come from the label items.
        auto label = [&](int column) -> std::string {
            const std::string_view text = raw(column, row);
            return is_null(text) ? std::string() : std::string(text);
        };
        if (!layout.hasAuthSeq) {
            const std::string text = label(layout.labelSeqColumn);
            if (!text.empty()) atom->SetAuthSeqId(read_int(text.c_str()));
        }
        if (!layout.hasAuthComp) {
            const std::string text = label(layout.labelCompColumn);
            if (!text.empty()) atom->SetAuthCompId(text.c_str());
        }
        if (!layout.hasAuthAsym) {
            const std::string text = label(layout.labelAsymColumn);
            if (!text.empty()) atom->SetAuthAsymId(text.c_str());
        }
        if (!layout.hasAuthAtom) {
            const std::string text = label(layout.labelAtomColumn);
            if (!text.empty()) atom->SetAuthAtomId(text.c_str());
        }

        atom->SetCoord(values.x, values.y, values.z);
        if (atom->GetLabelSeqId() == kAbsentResidueNumber) {
            if (atom->GetAuthSeqId() != kAbsentResidueNumber) {
                atom->SetLabelSeqId(atom->GetAuthSeqId());
            } else if (atom->GetZebAuthSeqId() != kAbsentResidueNumber) {
                atom->SetLabelSeqId(atom->GetZebAuthSeqId());
            }
        }
        if (values.hasEsd) atom->SetEsd(values.esd);
        if (atom->GetLabelCompId()[0] == '\0') {
            if (atom->GetAuthCompId()[0] != '\0') {
                atom->SetLabelCompId(atom->GetAuthCompId());
            } else if (atom->GetZebAuthCompId()[0] != '\0') {
                atom->SetLabelCompId(atom->GetZebAuthCompId());
            }
        }
        kept.push_back({std::move(atom), values.model});
    }

    read_anisotropic_factors(cif_file->GetTable(entry_id.c_str(), "atom_site_anisotrop"), kept);

    for (auto& model : models) model->Clear();
    models.clear();
    models.shrink_to_fit();
    group_atoms(*this, kept, layout, dummy_atoms);
}
