// The atom_site reader: atom_site and atom_site_anisotrop of an mmCIF input
// into models, residues and atoms.
#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>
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

#include "core/ErrorLog.h"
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
    // Only zeb_model reaches this route, matched by exact name.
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
    // EsdX to EsdB must stay consecutive and in this order: route_cell finds the esd slot by
    // subtracting EsdX, so EsdX is slot 0 and EsdB slot 4.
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

// One name-to-route pair; names are compared with strcasecmp.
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
// The full layout also needs exactly this many columns in the table, besides all 24 items of
// kZebLayout.
constexpr int kZebLayoutColumns = 32;

// strtol in base 10 reads the leading integer, so "12A" gives 12 and text with no digits gives 0.
int read_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }
// A decimal real at the start of the text, 0 without one. Most cells are
// plain numbers, which from_chars reads fastest; a sign "+", blanks or
// anything else it refuses go to strtod.
double read_real(const char* text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    // A partial parse still returns here: "1.5x" gives 1.5 without reaching strtod.
    if (error == std::errc() && end != text) return value;
    return std::strtod(text, nullptr);
}

// A coordinate must be a number and nothing else (blanks around it aside).
bool is_number(const char* text) {
    while (*text == ' ') ++text;
    // Only spaces count as blanks; all-space text is no number, "1.5 " passes and "1.5x" fails.
    if (*text == '\0') return false;
    char* end = nullptr;
    std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

// The empty text and the CIF marks "?" and "." all count as no value.
bool is_null(std::string_view text) { return text.empty() || text == "?" || text == "."; }

// Whether normalize_white_space would change the text; most cells are one
// word and go on as they are.
bool needs_normalizing(std::string_view text) {
    if (text.empty()) return false;
    // Testing the front first also means text[i - 1] is never read at i = 0, since a leading space
    // has already returned.
    if (text.front() == ' ' || text.back() == ' ') return true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r') return true;
        // A space after another space or after "(" needs normalizing, e.g. "A  B" or "( A".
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
    bool authToPdb = false;       // auth_seq_id, auth_comp_id, auth_asym_id: PDB, else original numbering
    int layout = 2;               // 1: the system's full layout
    bool hasAuthSeq = false, hasAuthComp = false, hasAuthAsym = false, hasAuthAtom = false;
    // Column indexes of the label items, -1 when absent; ReadAtomSite uses them to fill author
    // items the file lacks.
    int labelSeqColumn = -1, labelCompColumn = -1, labelAsymColumn = -1, labelAtomColumn = -1;
    std::vector<Route> routes;
};

// Example: with the four zeb_PDB_ items plus auth_seq_id, auth_comp_id, auth_asym_id and
// zeb_auth_atom_name, authComplete is false and originalUsable true, so authToPdb is false and the
// auth_ values go to the original-author fields.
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
        // With the zeb_PDB_ items present, auth_ items may stand in for the original-author
        // sequence, residue and chain items; zeb_auth_atom_name is still required.
        l.originalUsable = l.hasAuthSeq && (l.hasAuthComp || has("zeb_auth_comp_id")) &&
                           (l.hasAuthAsym || has("zeb_auth_asym_id")) && has("zeb_auth_atom_name");
    }
    l.bothChains = has("label_asym_id") && l.hasAuthAsym;
    // The auth_ items are taken as PDB numbering when the auth set is complete or the
    // original-author reading is not possible.
    l.authToPdb = l.authComplete || !l.originalUsable;
    l.labelSeqColumn = atoms.GetColumnIndex("label_seq_id");
    l.labelCompColumn = atoms.GetColumnIndex("label_comp_id");
    l.labelAsymColumn = atoms.GetColumnIndex("label_asym_id");
    l.labelAtomColumn = atoms.GetColumnIndex("label_atom_id");

    // Layout 1 needs the exact column count, a complete PDB or auth set, usable original items and
    // each of the 24 names in any case; everything else stays layout 2.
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
    // A column named by the public twin of an atom_site item is read as that item only when the
    // table lacks the item itself, so a file holding both keeps each in its own column.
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
        // The zeb_PDB_ routes are used only when all four items exist; a partial set is ignored
        // entirely.
        if (!l.pdbItems && (route == Route::PdbSeq || route == Route::PdbComp || route == Route::PdbAsym ||
                            route == Route::PdbAtom))
            route = Route::Ignore;
        // In layout 1 the residue number comes from zeb_label_seq_num alone.
        if (route == Route::LabelSeq && l.layout == 1) route = Route::Ignore;
        l.routes[static_cast<size_t>(c)] = route;
    }
    return l;
}

}  // namespace

namespace {

// The values of one row that are stored after the row.
struct RowValues {
    double x = 0.0, y = 0.0, z = 0.0;
    Atom::EsdBlock esd{};
    bool hasEsd = false;
    int model = 1;
    const char* bad_item = nullptr;  // a coordinate that is no number
    std::string bad_text;
};

void route_cell(const AtomSiteLayout& l, Route route, const char* text, Atom& atom, RowValues& row) {
    switch (route) {
        case Route::Ignore: break;
        // A model cell that is not a number reads as 0.
        case Route::Model: row.model = read_int(text); break;
        case Route::GroupPdb: atom.SetGroupPDB(text); break;
        case Route::Id: atom.SetId(read_int(text)); break;
        case Route::TypeSymbol: atom.SetTypeSymbol(text); break;
        case Route::LabelAtom: atom.SetLabelAtomId(text); break;
        case Route::AltId: atom.SetLabelAltId(text); break;
        case Route::LabelComp: atom.SetLabelCompId(text); break;
        case Route::LabelAsym: atom.SetLabelAsymId(text); break;
        case Route::LabelSeq:
        // Both items set the same number; if a layout-2 table has both, the later column wins.
        case Route::LabelSeqNum: atom.SetLabelSeqId(read_int(text)); break;
        case Route::InsCode: atom.SetInsCode(text); break;
        case Route::X:
        case Route::Y:
        case Route::Z: {
            double& value = route == Route::X ? row.x : route == Route::Y ? row.y : row.z;
            value = read_real(text);
            // Only the first bad coordinate of a row is recorded; the value is still stored and
            // the rest of the row is read.
            if (row.bad_item == nullptr && (!is_number(text) || !is_sensible_coordinate(value))) {
                row.bad_item = route == Route::X ? "Cartn_x" : route == Route::Y ? "Cartn_y" : "Cartn_z";
                row.bad_text = text;
            }
            break;
        }
        case Route::Occupancy: atom.SetOccupancy(static_cast<float>(read_real(text))); break;
        case Route::BIso: atom.SetBIso(static_cast<float>(read_real(text))); break;
        case Route::EsdX:
        case Route::EsdY:
        case Route::EsdZ:
        case Route::EsdOccupancy:
        case Route::EsdB:
            // Example: EsdOccupancy is three routes after EsdX, so it lands in esd[3].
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
            // The same number goes to the PDB or the original numbering depending on authToPdb,
            // which is fixed once per table.
            l.authToPdb ? atom.SetAuthSeqId(number) : atom.SetZebAuthSeqId(number);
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
        case Route::AuthComp: l.authToPdb ? atom.SetAuthCompId(text) : atom.SetZebAuthCompId(text); break;
        case Route::ZebAuthComp: atom.SetZebAuthCompId(text); break;
        case Route::AuthAsym: l.authToPdb ? atom.SetAuthAsymId(text) : atom.SetZebAuthAsymId(text); break;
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

// The anisotropic factors of atom_site_anisotrop by atom id. Rows are read
// when an atom claims them; only the first atom with an id does, and the
// later rows of an id overwrite the earlier ones.
class AnisotropicRows {
  public:
    // An empty or data-less table makes every Attach do nothing. Otherwise each column gets a
    // slot, every row is read once for its id, and the (id, row) pairs are sorted so rows of one
    // id sit together in row order.
    explicit AnisotropicRows(const ISTable* table) : table_(table) {
        if (table_has_no_data(table)) {
            table_ = nullptr;
            return;
        }
        // Slots 0-5: U11, U22, U33, U12, U13, U23; 6-11 their standard deviations.
        static const std::pair<const char*, int> kItems[] = {
            {"U[1][1]", 0},     {"U[2][2]", 1},     {"U[3][3]", 2},      {"U[1][2]", 3},
            {"U[1][3]", 4},     {"U[2][3]", 5},     {"U[1][1]_esd", 6},  {"U[2][2]_esd", 7},
            {"U[3][3]_esd", 8}, {"U[1][2]_esd", 9}, {"U[1][3]_esd", 10}, {"U[2][3]_esd", 11}};
        slots_.assign(static_cast<size_t>(table->NumColumns()), kUnused);
        for (int c = 0; c < table->NumColumns(); ++c) {
            const char* name = table->ColumnName(c).Text();
            if (strcasecmp(name, "id") == 0) slots_[static_cast<size_t>(c)] = kIdSlot;
            for (const auto& [item, slot] : kItems)
                if (strcasecmp(name, item) == 0) slots_[static_cast<size_t>(c)] = slot;
        }
        const int rows = table->NumRows() - table->DeletedCount();
        byId_.reserve(static_cast<size_t>(rows));
        // A row whose id cell is null keeps id 0.
        for (int row = 0; row < rows; ++row) byId_.emplace_back(Read(row).id, row);
        std::sort(byId_.begin(), byId_.end());
        claimed_.assign(byId_.size(), false);
    }

    // Gives the atom the factors of its id unless an earlier atom took them.
    void Attach(Atom& atom) {
        if (table_ == nullptr) return;
        // Rows are non-negative, so (id, -1) sorts before every row of that id and lower_bound
        // lands on its first row.
        auto at = std::lower_bound(byId_.begin(), byId_.end(), std::make_pair(atom.GetId(), -1));
        // Only the first row's claim is checked; the loop below claims every row of the id
        // together, so a second atom with the same id gets nothing.
        if (at == byId_.end() || at->first != atom.GetId() || claimed_[static_cast<size_t>(at - byId_.begin())])
            return;
        for (; at != byId_.end() && at->first == atom.GetId(); ++at) {
            claimed_[static_cast<size_t>(at - byId_.begin())] = true;
            const Row row = Read(at->second);
            Atom::AnisoBlock block{};
            // A row with no U value leaves factors set by an earlier row of the id; a row with
            // some gives 0 for the missing ones, since values and block start zeroed.
            if (row.hasU) {
                // Example: U11 = 0.01234 becomes 123.4 and is stored as 123.
                for (size_t k = 0; k < 6; ++k) block[k] = aniso_integer(row.values[k]);
                atom.SetAniso(block);
            }
            if (row.hasEsd) {
                for (size_t k = 0; k < 6; ++k) block[k] = aniso_integer(row.values[k + 6]);
                atom.SetAnisoEsd(block);
            }
        }
    }

  private:
    // Negative markers, kept apart from the value slots 0-11.
    static constexpr int kIdSlot = -1;
    static constexpr int kUnused = -2;
    struct Row {
        int id = 0;
        std::array<double, 12> values{};
        bool hasU = false;
        bool hasEsd = false;
    };

    // Null cells and cells past a column's count are skipped, leaving 0 and the flags unset. Each
    // other cell is copied into the shared normalized_ buffer and normalized before reading; slots
    // 0-5 set hasU, 6-11 hasEsd.
    Row Read(int row) {
        Row out;
        for (int c = 0; c < table_->NumColumns(); ++c) {
            const int slot = slots_[static_cast<size_t>(c)];
            if (slot == kUnused) continue;
            const CifStringArray* col = table_->ColumnCells(c);
            if (col == nullptr || static_cast<uint32_t>(row) >= col->Count()) continue;
            const std::string_view text = (*col)[static_cast<uint32_t>(row)].View();
            if (is_null(text)) continue;
            normalized_.assign(text);
            normalize_white_space(normalized_.data());
            if (slot == kIdSlot) {
                out.id = read_int(normalized_.c_str());
            } else {
                out.values[static_cast<size_t>(slot)] = read_real(normalized_.c_str());
                (slot < 6 ? out.hasU : out.hasEsd) = true;
            }
        }
        return out;
    }

    const ISTable* table_;
    std::vector<int> slots_;
    std::vector<std::pair<int, int>> byId_;  // (atom id, row), by id then row
    std::vector<bool> claimed_;
    std::string normalized_;
};

// Puts the atoms, in row order, into residues and models: a residue is a run
// of atoms with the same label chain, label residue name, PDB residue name,
// insertion code and label residue number; a new model number starts a new
// model (an atom of the same residue keys then joins the residue, which goes
// to the newer model). A residue's atoms wait until its run ends, so that
// it takes them with no spare room.
class AtomGrouper {
  public:
    AtomGrouper(Structure& s, const AtomSiteLayout& layout, int dummy_atoms)
        : s_(s), layout_(layout), dummy_(dummy_atoms) {}

    // A change in any of the five residue keys closes the current residue and opens a new one; its
    // author number is the atom's author number when present, else the label number.
    void Add(std::unique_ptr<Atom> atom, int model) {
        if (prevChain_ != atom->GetLabelAsymId() || prevName_ != atom->GetLabelCompId() ||
            prevPdbName_ != atom->GetAuthCompId() || prevIns_ != atom->GetInsCode() ||
            prevNumber_ != atom->GetLabelSeqId()) {
            FinishResidue();
            current_ = std::make_unique<Residue>();
            current_->SetName(atom->GetLabelCompId());
            current_->SetNumber(atom->GetLabelSeqId());
            current_->SetAuthNumber(atom->GetAuthSeqId() != kAbsentResidueNumber ? atom->GetAuthSeqId()
                                                                                : atom->GetLabelSeqId());
        }
        // The first atom always opens a model, whatever its number (-1 too).
        if (!hasModel_ || prevModel_ != model) {
            // The residue check runs first, so when keys and model change together the closed
            // residue goes to the older model.
            s_.AddModel()->model_number = model;
            prevModel_ = model;
            hasModel_ = true;
        }
        // The keys are recorded for every atom, including one dropped below, so a nameless atom
        // can still open a residue.
        prevChain_ = atom->GetLabelAsymId();
        prevName_ = atom->GetLabelCompId();
        prevPdbName_ = atom->GetAuthCompId();
        prevIns_ = atom->GetInsCode();
        prevNumber_ = atom->GetLabelSeqId();
        // An atom without a label name joins no residue.
        if (atom->GetLabelAtomId()[0] != '\0') pending_.push_back(std::move(atom));
    }

    // models.back() is valid here: the first Add finds no residue before opening a model, and
    // every later call comes after one exists.
    void FinishResidue() {
        if (!current_) return;
        // Room is reserved for exactly the pending atoms, which move in row order; pending_ is
        // then emptied for the next residue.
        current_->ReserveAtoms(static_cast<int>(pending_.size()));
        for (auto& atom : pending_) current_->AddAtom(std::move(atom), s_.reading_report);
        pending_.clear();
        // Layout 2 renames hydrogens with flags from authComplete and bothChains; layout 1 applies
        // the older nucleotide names instead.
        if (layout_.layout == 2) {
            remediate_hydrogen_names(*current_, 2, 1, layout_.authComplete ? 1 : 0, layout_.bothChains ? 1 : 0);
        } else {
            use_older_nucleotide_names(*current_);
        }
        // Decided on the name the residue has now ("DA" has become "A").
        const bool standard = is_standard_residue(current_->GetName()) != 0;
        // Nonstandard residues are matched to components always in layout 2, and in layout 1 only
        // when dummy atoms are in play.
        if (!standard && (layout_.layout == 2 || dummy_ != 0))
            match_residue_to_component(*current_, s_.nomenclature_report);
        s_.models.back()->AddResidue(0, std::move(current_), s_.reading_report, s_.unrecognized_names);
    }

  private:
    Structure& s_;
    const AtomSiteLayout& layout_;
    int dummy_;
    std::unique_ptr<Residue> current_;
    std::vector<std::unique_ptr<Atom>> pending_;  // the current residue's atoms
    // Sentinel keys the first atom is expected to differ from, so that it opens the first residue.
    PackedText prevChain_{"XXX"}, prevName_{"XXX"}, prevPdbName_{"XXX"}, prevIns_{"XXX"};
    int prevNumber_ = -10000;
    int prevModel_ = -1;
    bool hasModel_ = false;
};

}  // namespace

// Returns true with models untouched when there is no CIF file or no atom_site data. It returns
// false, with a logged error, when a required item is missing or a coordinate is bad.
bool Structure::ReadAtomSite(int dummy_atoms) {
    if (!cif_file) return true;
    const ISTable* atoms = cif_file->GetTable(entry_id.c_str(), "atom_site");
    if (table_has_no_data(atoms)) return true;
    const AtomSiteLayout layout = work_out_layout(*atoms);
    // Without these items every atom would sit at the origin or have no name.
    const std::pair<Route, const char*> required[] = {{Route::X, "Cartn_x"},
                                                       {Route::Y, "Cartn_y"},
                                                       {Route::Z, "Cartn_z"},
                                                       {Route::LabelAtom, "label_atom_id"}};
    // Checked on the routes, so an item in another case or reached through its public twin
    // satisfies the check.
    for (const auto& [route, item] : required) {
        if (std::find(layout.routes.begin(), layout.routes.end(), route) == layout.routes.end()) {
            error_log_printf(1, "%s: atom_site has no item %s; the coordinates cannot be read.",
                             name.c_str(), item);
            return false;
        }
    }
    const int columns = atoms->NumColumns();
    const int rows = atoms->NumRows() - atoms->DeletedCount();
    std::vector<const CifStringArray*> cells(static_cast<size_t>(columns));
    // Each column's cell array is fetched once and reused for every row.
    for (int c = 0; c < columns; ++c) cells[static_cast<size_t>(c)] = atoms->ColumnCells(c);
    // A label cell for filling author items: empty when the column is absent, the row lies past
    // the column or the cell is null.
    auto label = [&](int column, int row) -> std::string_view {
        if (column < 0) return {};
        const CifStringArray* col = cells[static_cast<size_t>(column)];
        if (col == nullptr || static_cast<uint32_t>(row) >= col->Count()) return {};
        const std::string_view text = (*col)[static_cast<uint32_t>(row)].View();
        return is_null(text) ? std::string_view() : text;
    };

    AnisotropicRows aniso(cif_file->GetTable(entry_id.c_str(), "atom_site_anisotrop"));
    // Earlier models are cleared and dropped, so the rows read here replace them entirely.
    for (auto& model : models) model->Clear();
    models.clear();
    models.shrink_to_fit();
    AtomGrouper grouper(*this, layout, dummy_atoms);

    std::string text;
    for (int row = 0; row < rows; ++row) {
        auto atom = std::make_unique<Atom>();
        // ATOM stays the group when the table has no group_PDB or its cell is null.
        atom->SetGroupPDB("ATOM");
        RowValues values;
        for (int c = 0; c < columns; ++c) {
            const Route route = layout.routes[static_cast<size_t>(c)];
            if (route == Route::Ignore) continue;
            const CifStringArray* col = cells[static_cast<size_t>(c)];
            if (col == nullptr || static_cast<uint32_t>(row) >= col->Count()) continue;
            const CifString& cell = (*col)[static_cast<uint32_t>(row)];
            const std::string_view view = cell.View();
            // Empty and "?" cells are skipped for every item, "." for all but type_symbol, which
            // keeps it as its text.
            if (view.empty() || view == "?" || (view == "." && route != Route::TypeSymbol)) continue;
            // Only cells that need it are copied into `text` and normalized; the rest pass
            // straight from the table.
            if (needs_normalizing(view)) {
                text.assign(view);
                normalize_white_space(text.data());
                route_cell(layout, route, text.c_str(), *atom, values);
            } else {
                route_cell(layout, route, cell.Text(), *atom, values);
            }
        }
        // The message tells a finite number that failed the coordinate check from text that is no
        // number, and counts rows from 1; all models read so far are dropped.
        if (values.bad_item != nullptr) {
            const char* bad = values.bad_text.c_str();
            const bool finite = is_number(bad) && std::isfinite(read_real(bad));
            error_log_printf(
                1, "%s: atom_site.%s of row %d is \"%s\", %s; the coordinates cannot be read.",
                name.c_str(), values.bad_item, row + 1, bad,
                finite ? "too far from the origin for a coordinate" : "not a number");
            for (auto& model : models) model->Clear();
            models.clear();
            return false;
        }
        // With dummy atoms on, type Q atoms are skipped only after the coordinate check, so a Q
        // row with a bad coordinate still fails the read.
        if (dummy_atoms != 0 && std::strcmp(atom->GetTypeSymbol(), "Q") == 0) continue;

        // Author items the file lacks come from the label items.
        if (!layout.hasAuthSeq) {
            const std::string_view v = label(layout.labelSeqColumn, row);
            // The view is copied into a string so read_int gets a terminated text.
            if (!v.empty()) atom->SetAuthSeqId(read_int(std::string(v).c_str()));
        }
        if (!layout.hasAuthComp) {
            const std::string_view v = label(layout.labelCompColumn, row);
            if (!v.empty()) atom->SetAuthCompId(std::string(v).c_str());
        }
        if (!layout.hasAuthAsym) {
            const std::string_view v = label(layout.labelAsymColumn, row);
            if (!v.empty()) atom->SetAuthAsymId(std::string(v).c_str());
        }
        if (!layout.hasAuthAtom) {
            const std::string_view v = label(layout.labelAtomColumn, row);
            if (!v.empty()) atom->SetAuthAtomId(std::string(v).c_str());
        }

        atom->SetCoord(values.x, values.y, values.z);
        // A missing label number falls back to the author number, then the original-author number;
        // with neither it stays absent.
        if (atom->GetLabelSeqId() == kAbsentResidueNumber) {
            if (atom->GetAuthSeqId() != kAbsentResidueNumber) {
                atom->SetLabelSeqId(atom->GetAuthSeqId());
            } else if (atom->GetZebAuthSeqId() != kAbsentResidueNumber) {
                atom->SetLabelSeqId(atom->GetZebAuthSeqId());
            }
        }
        if (values.hasEsd) atom->SetEsd(values.esd);
        // An empty label residue name likewise takes the author name, then the original-author
        // name.
        if (atom->GetLabelCompId()[0] == '\0') {
            if (atom->GetAuthCompId()[0] != '\0') {
                atom->SetLabelCompId(atom->GetAuthCompId());
            } else if (atom->GetZebAuthCompId()[0] != '\0') {
                atom->SetLabelCompId(atom->GetZebAuthCompId());
            }
        }
        // Anisotropic factors are attached by the atom's id before it moves into the grouper.
        aniso.Attach(*atom);
        grouper.Add(std::move(atom), values.model);
    }
    // The last residue is closed here, since Add closes a residue only when the next one starts.
    grouper.FinishResidue();
    // Each model is finished with the SEQRES data once all residues are in place.
    for (auto& model : models) model->Finish(seqres);
    return true;
}
