// write_chem_comp and weight_of_formula: a component back into its tables.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/TextUtil.h"
#include "refdata/ChemCompIO.h"
#include "refdata/ChemComponent.h"
#include "refdata/ResidueTables.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

// One table under construction, row by row.
class TableBuilder {
  public:
    // The builder owns its table until HandTo; the destructor deletes it only when it was never
    // handed over, since HandTo leaves the pointer null.
    explicit TableBuilder(const char* name) : table_(new ISTable(name)) {}
    ~TableBuilder() { delete table_; }
    TableBuilder(const TableBuilder&) = delete;
    TableBuilder& operator=(const TableBuilder&) = delete;

    // A column with its value in the single row (chem_comp).
    void Item(const char* column, const std::string& value) {
        // Every call adds a new column and writes its row-0 cell, creating that row on the first
        // call, so Item suits only the one-row chem_comp table.
        const int c = table_->AddColumn(column, kColText);
        if (table_->NumRows() == 0) table_->AddRow();
        table_->UpdateCell(CifString(value.c_str()), c, 0);
    }
    // Column positions follow the order given here, and Row fills cells by the same positions.
    void Columns(const std::vector<const char*>& names) {
        for (const char* n : names) table_->AddColumn(n, kColText);
    }
    // Values go to columns 0, 1, ... in order, so the vector must list them as Columns did.
    void Row(const std::vector<std::string>& values) {
        const int row = table_->NumRows();
        table_->AddRow();
        for (size_t c = 0; c < values.size(); ++c) {
            table_->UpdateCell(CifString(values[c].c_str()), static_cast<int>(c), row);
        }
    }
    // Hands the table over to the file, which owns it from then on.
    void HandTo(TblFileObj* file, const std::string& block) {
        // The name is copied first because the table passes to the file in the next call.
        const std::string name(table_->Name().View());
        file->WriteTable(table_, block.c_str(), name.c_str());
        table_ = nullptr;
    }

  private:
    ISTable* table_;
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The public spelling of a type, when it is one with capitals.
std::string PublicType(const std::string& type) {
    // Matches case-insensitively: "l-peptide linking" becomes "L-peptide linking", while a type
    // not listed, such as "NON-POLYMER", is written all lower case.
    static const char* const kTypes[] = {
        "D-peptide linking",          "L-peptide linking",          "D-peptide NH3 amino terminus",
        "L-peptide NH3 amino terminus", "D-peptide COOH carboxy terminus",
        "L-peptide COOH carboxy terminus", "DNA linking", "RNA linking", "D-saccharide", "L-saccharide"};
    const std::string lower = Lower(type);
    for (const char* t : kTypes) {
        if (Lower(t) == lower) return t;
    }
    return lower;
}

bool IsStandardId(const std::string& id) {
    static const std::set<std::string> kStandard = {
        "A",   "ALA", "ARG", "ASN", "ASP", "C",   "CYS", "G",   "GLN", "GLU", "GLY", "HIS", "ILE",
        "LEU", "LYS", "MET", "PHE", "PRO", "SER", "T",   "THR", "TRP", "TYR", "U",   "VAL"};
    return kStandard.count(id) != 0;
}

// "." for anything but the four linking types; among those, "y" for a standard id and "n"
// otherwise, e.g. L-peptide linking with id "MSE" gives "n".
std::string MonomerFlag(const std::string& publicType, const std::string& id) {
    if (publicType != "D-peptide linking" && publicType != "L-peptide linking" &&
        publicType != "DNA linking" && publicType != "RNA linking") {
        return ".";
    }
    return IsStandardId(id) ? "y" : "n";
}

}  // namespace

// Every table goes to the file under the block named by the id: chem_comp first, then
// modifications, atoms and bonds.
void write_chem_comp(ChemComponent* component, TblFileObj* file, int pdbx) {
    if (component == nullptr || file == nullptr) return;
    ChemComponent& c = *component;
    const std::string& block = c.id;

    TableBuilder chemComp("chem_comp");
    chemComp.Item("id", c.id);
    if (!c.name.empty()) chemComp.Item("name", c.name);
    // Only the pdbx form rewrites the spelling of the type.
    const std::string writtenType = pdbx ? PublicType(c.type) : c.type;
    if (!c.type.empty()) chemComp.Item("type", writtenType);
    // The record type, and in the own form the status, dates and type-modified flag, are written
    // even when empty.
    chemComp.Item(pdbx ? "pdbx_type" : "zeb_type", c.recordType);
    if (!c.formula.empty()) chemComp.Item("formula", c.formula);
    if (!c.synonyms.empty()) chemComp.Item(pdbx ? "pdbx_synonyms" : "zeb_synonyms", c.synonyms);
    if (!c.parent.empty()) chemComp.Item("mon_nstd_parent_comp_id", c.parent);
    if (!pdbx) {
        if (!c.formalCharge.empty()) chemComp.Item("zeb_formal_charge", c.formalCharge);
        if (!c.class1.empty()) chemComp.Item("vorn_class_1", c.class1);
        if (!c.class2.empty()) chemComp.Item("vorn_class_2", c.class2);
        if (!c.reservedName.empty()) chemComp.Item("vorn_reserved_name", c.reservedName);
        chemComp.Item("vorn_status", c.status);
        chemComp.Item("vorn_initial_date", c.initialDate);
        chemComp.Item("vorn_modified_date", c.modifiedDate);
        chemComp.Item("vorn_type_modified", std::to_string(c.typeModified));
    } else {
        // The pdbx form leaves out a zero charge; the own form writes any charge that is set.
        if (!c.formalCharge.empty() && c.formalCharge != "0") chemComp.Item("pdbx_formal_charge", c.formalCharge);
        // An empty type is passed as empty text, which gets the "." flag.
        chemComp.Item("mon_nstd_flag", MonomerFlag(c.type.empty() ? "" : writtenType, c.id));
        // Water ids get a fixed weight, others the formula's; a zero or negative weight, as for an
        // empty formula, is written as empty text.
        const double weight = c.id == "HOH" || c.id == "DOD" ? 18.0152 : weight_of_formula(c.formula.c_str());
        char text[32] = "";
        if (weight > 0) std::snprintf(text, sizeof text, "%.3f", weight);
        chemComp.Item("formula_weight", text);
    }
    chemComp.HandTo(file, block);

    // Modifications have no pdbx item names, so the pdbx form omits them.
    if (!pdbx && c.ModificationCount() > 0) {
        TableBuilder modifications("vorn_modification");
        modifications.Columns({"comp_id", "modification"});
        for (const auto& m : c.modifications) modifications.Row({c.id, m});
        modifications.HandTo(file, block);
    }

    TableBuilder atoms("chem_comp_atom");
    atoms.Columns({"comp_id", "atom_id", "type_symbol", "charge", "model_Cartn_x", "model_Cartn_y",
                   "model_Cartn_z", pdbx ? "pdbx_align" : "vorn_align"});
    TableBuilder bonds("chem_comp_bond");
    bonds.Columns({"comp_id", "atom_id_1", "atom_id_2", "value_order"});
    // Each bond sits on both its atoms; the first of the pair met in output order writes it, e.g.
    // when N precedes CA the row reads N, CA and CA's copy is skipped.
    std::set<std::pair<std::string, std::string>> written;
    for (ComponentAtom* a = c.FirstOrderedAtom(); a != nullptr; a = c.NextOrderedAtom()) {
        // An empty element is written as ".".
        atoms.Row({c.id, a->name, a->element.empty() ? "." : a->element, std::to_string(a->charge), a->x,
                   a->y, a->z, std::to_string(a->align)});
        for (int j = 0; j < a->BondCount(); ++j) {
            const std::string other = a->BondedAtom(j);
            if (!written.emplace(std::min(a->name, other), std::max(a->name, other)).second) continue;
            const std::string order = a->BondOrder(j);
            bonds.Row({c.id, a->name, other, order.empty() ? "." : order});
        }
    }
    // Both tables are handed over even when the component has no atoms or bonds.
    atoms.HandTo(file, block);
    bonds.HandTo(file, block);
}

// Sums the weight of each space-separated term after normalize_white_space, accumulating in a
// float.
double weight_of_formula(const char* formula) {
    if (formula == nullptr || *formula == '\0') return -1;
    std::string text = formula;
    normalize_white_space(text.data());
    // The helper works in place; cutting at the first terminator drops whatever it left beyond it.
    text.resize(std::strlen(text.c_str()));
    if (text.empty()) return -1;
    float sum = 0.0f;
    size_t start = 0;
    while (start < text.size()) {
        // Terms run between single spaces: "C10 H14" gives "C10" and "H14" to formula_term_weight.
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        sum += formula_term_weight(text.substr(start, end - start).c_str());
        start = end + 1;
    }
    return sum;
}
