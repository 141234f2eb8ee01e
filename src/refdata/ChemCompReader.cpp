// read_chem_comp: one component from its data block.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "refdata/ChemCompIO.h"
#include "refdata/ChemComponent.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

// A chem_comp item: its first name, the name looked up only when the table
// lacks the first, and whether taking the second marks a pdbx_ table.
struct Item {
    // The table's own item name, looked up first.
    const char* first;
    // Tried only when the first name is absent; when found and starting with "pdbx_", FindColumn
    // marks the block as pdbx.
    const char* second;
    // Called with the row-0 cell text and skipped for an empty cell, so the field keeps whatever
    // the new component held.
    void (ChemComponent::*set)(const char*);
};

// Each item is read from row 0 only, since chem_comp has one row; "parent_residue" is a fallback
// without the "pdbx_" prefix, so finding it leaves pdbx unchanged.
const Item kChemCompItems[] = {
    {"id", nullptr, &ChemComponent::SetId},
    {"name", nullptr, &ChemComponent::SetName},
    {"type", nullptr, &ChemComponent::SetType},
    {"zeb_type", "pdbx_type", &ChemComponent::SetRecordType},
    {"formula", nullptr, &ChemComponent::SetFormula},
    {"zeb_synonyms", "pdbx_synonyms", &ChemComponent::SetSynonyms},
    {"mon_nstd_parent_comp_id", "parent_residue", &ChemComponent::SetParent},
    {"zeb_formal_charge", "pdbx_formal_charge", &ChemComponent::SetFormalCharge},
    {"vorn_class_1", nullptr, &ChemComponent::SetClass1},
    {"vorn_class_2", nullptr, &ChemComponent::SetClass2},
    {"vorn_reserved_name", nullptr, &ChemComponent::SetReservedName},
    {"vorn_status", nullptr, &ChemComponent::SetStatus},
    {"vorn_initial_date", nullptr, &ChemComponent::SetInitialDate},
    {"vorn_modified_date", nullptr, &ChemComponent::SetModifiedDate},
};

// Compares only the first five characters, so any name with that prefix counts.
bool IsPdbxName(const char* name) { return std::strncmp(name, "pdbx_", 5) == 0; }

// Column of an item by its first name, else its second; -1 when neither.
int FindColumn(const ISTable& table, const char* first, const char* second, bool& pdbx) {
    int column = table.GetColumnIndex(first);
    if (column < 0 && second != nullptr) {
        column = table.GetColumnIndex(second);
        if (column >= 0 && IsPdbxName(second)) pdbx = true;
    }
    // Any negative index becomes -1, the value Cell treats as an absent column.
    return column < 0 ? -1 : column;
}

// An absent column reads as empty text, which callers treat the same as an empty cell.
std::string Cell(ISTable* table, int column, int row) {
    if (column < 0) return "";
    CifString value;
    get_cif_cell(value, table, column, row);
    return std::string(value.View());
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Base-10 parse that stops at the first non-digit: "12x" gives 12, "." gives 0.
int Decimal(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// The table's rows less its deleted ones; the loops index rows 0 up to this count minus one.
int LiveRows(const ISTable* table) { return table->NumRows() - table->DeletedCount(); }

// The cell is upper-cased before comparing, matching ids stored by SetId, so "atp" matches "ATP";
// a mismatch prints both ids and the column index before returning false.
bool SameComponent(const ChemComponent& component, ISTable* table, int column, int row,
                   const char* category) {
    const std::string id = Upper(Cell(table, column, row));
    if (id == component.id) return true;
    std::printf("Het ID does not match: -%s- -%s-\n", component.id.c_str(), id.c_str());
    std::printf("col_comp_id=%d in %s.comp_id\n", column, category);
    return false;
}

}  // namespace

// Steps run in a fixed order: chem_comp items, defaults, modifications, atoms, bonds. A failure
// after the first step returns -1 with the items and defaults already set but no atoms.
int read_chem_comp(ChemComponent* component, TblFileObj* file, const char* block, int hold) {
    if (component == nullptr || file == nullptr || block == nullptr) return -1;
    ISTable* chemComp = file->GetTable(block, "chem_comp");
    // Nothing is set on the component when chem_comp is missing or empty.
    if (table_has_no_data(chemComp)) return -1;

    bool pdbx = false;
    for (const Item& item : kChemCompItems) {
        const int column = FindColumn(*chemComp, item.first, item.second, pdbx);
        const std::string value = Cell(chemComp, column, 0);
        if (!value.empty()) (component->*item.set)(value.c_str());
    }
    // Only the own-name column is read; whether it exists at all also decides the ATOMP/ATOMN
    // default below.
    const int modifiedColumn = chemComp->GetColumnIndex("vorn_type_modified");
    if (modifiedColumn >= 0) {
        const std::string value = Cell(chemComp, modifiedColumn, 0);
        if (!value.empty()) component->typeModified = Decimal(value);
    }

    const std::string today = today_date();
    if (component->type.empty()) component->SetType("NON-POLYMER");
    if (component->formalCharge.empty()) component->SetFormalCharge("0");
    if (component->recordType.empty()) component->SetRecordType("HETAIN");
    // A polymer record type with no vorn_type_modified column gets 1; a present but empty column
    // leaves the value the component started with.
    if ((component->recordType == "ATOMP" || component->recordType == "ATOMN") && modifiedColumn < 0) {
        component->typeModified = 1;
    }
    // Both missing dates take the single today_date value read above, so they agree.
    if (component->initialDate.empty()) component->SetInitialDate(today.c_str());
    if (component->modifiedDate.empty()) component->SetModifiedDate(today.c_str());

    ISTable* modifications = file->GetTable(block, "vorn_modification");
    // The table is optional; rows with an empty comp_id or empty text are skipped, and comp_id is
    // not compared with the component id here.
    if (!table_has_no_data(modifications)) {
        const int idColumn = modifications->GetColumnIndex("comp_id");
        const int textColumn = modifications->GetColumnIndex("modification");
        for (int row = 0; row < LiveRows(modifications); ++row) {
            if (Cell(modifications, idColumn, row).empty()) continue;
            const std::string text = Cell(modifications, textColumn, row);
            if (!text.empty()) component->AddModification(text.c_str());
        }
    }

    ISTable* atoms = file->GetTable(block, "chem_comp_atom");
    // Without atoms the read fails.
    if (table_has_no_data(atoms)) return -1;
    const int idColumn = atoms->GetColumnIndex("comp_id");
    const int nameColumn = atoms->GetColumnIndex("atom_id");
    const int elementColumn = atoms->GetColumnIndex("type_symbol");
    const int chargeColumn = atoms->GetColumnIndex("charge");
    // Finding "pdbx_align" here can still mark the block as pdbx for the status default that
    // follows.
    const int alignColumn = FindColumn(*atoms, "vorn_align", "pdbx_align", pdbx);
    const int xColumn = atoms->GetColumnIndex("model_Cartn_x");
    const int yColumn = atoms->GetColumnIndex("model_Cartn_y");
    const int zColumn = atoms->GetColumnIndex("model_Cartn_z");
    // Set before the required-column check, so it holds even when that check fails: HOLD when hold
    // is set, else REL for a pdbx block, else status stays empty.
    if (component->status.empty()) {
        if (hold) {
            component->SetStatus("HOLD");
        } else if (pdbx) {
            component->SetStatus("REL");
        }
    }
    // comp_id, atom_id and type_symbol are required; charge, align and coordinates are optional.
    if (idColumn < 0 || nameColumn < 0 || elementColumn < 0) return -1;

    // Atoms are built aside and handed over only when the whole block is
    // sound: any fault leaves the component without atoms.
    std::vector<std::unique_ptr<ComponentAtom>> built;
    std::map<std::string, int> position;
    for (int row = 0; row < LiveRows(atoms); ++row) {
        // A single row of another component aborts the whole read.
        if (!SameComponent(*component, atoms, idColumn, row, "chem_comp_atom")) return -1;
        auto atom = std::make_unique<ComponentAtom>();
        // Names and elements are upper-cased; coordinates stay as text, empty when their column is
        // absent.
        atom->name = Upper(Cell(atoms, nameColumn, row));
        atom->element = Upper(Cell(atoms, elementColumn, row));
        if (chargeColumn >= 0) {
            std::string charge = Cell(atoms, chargeColumn, row);
            // The charge text goes through format_charge_text before the integer parse; with no
            // charge column the charge is 0.
            format_charge_text(charge);
            atom->charge = Decimal(charge);
        } else {
            atom->charge = 0;
        }
        atom->align = alignColumn >= 0 ? Decimal(Cell(atoms, alignColumn, row)) : 0;
        atom->x = Cell(atoms, xColumn, row);
        atom->y = Cell(atoms, yColumn, row);
        atom->z = Cell(atoms, zColumn, row);
        // Deuterium counts as hydrogen too.
        atom->hydrogen = atom->element == "H" || atom->element == "D";
        // position maps each name to its index in built, which the bond step uses to find atoms; a
        // repeated name aborts.
        if (!position.emplace(atom->name, static_cast<int>(built.size())).second) {
            std::printf("Duplex atoms: %s\n", atom->name.c_str());
            return -1;
        }
        built.push_back(std::move(atom));
    }

    ISTable* bonds = file->GetTable(block, "chem_comp_bond");
    if (!table_has_no_data(bonds)) {
        const int bondIdColumn = bonds->GetColumnIndex("comp_id");
        const int firstColumn = bonds->GetColumnIndex("atom_id_1");
        const int secondColumn = bonds->GetColumnIndex("atom_id_2");
        const int orderColumn = bonds->GetColumnIndex("value_order");
        // A bond table lacking these columns fails the read, leaving no atoms.
        if (bondIdColumn < 0 || firstColumn < 0 || secondColumn < 0) return -1;
        // A bond is the pair of its names, lower first: two names cannot
        // run together into another pair's key.
        std::set<std::pair<std::string, std::string>> seen;
        for (int row = 0; row < LiveRows(bonds); ++row) {
            if (!SameComponent(*component, bonds, bondIdColumn, row, "chem_comp_bond")) return -1;
            const std::string a = Upper(Cell(bonds, firstColumn, row));
            const std::string b = Upper(Cell(bonds, secondColumn, row));
            // An absent order column gives an empty order.
            const std::string order = orderColumn >= 0 ? Upper(Cell(bonds, orderColumn, row)) : "";
            // Keying on the ordered pair makes "C1-C2" and "C2-C1" the same bond, so a reverse
            // listing counts as a repeat.
            if (!seen.emplace(std::min(a, b), std::max(a, b)).second) {
                std::printf("Duplex bonds: %s --- %s\n", a.c_str(), b.c_str());
                return -1;
            }
            // Each bond is recorded on both its atoms, each naming the other: for C1-C2, C1 gets a
            // bond to C2 and C2 one to C1, with the same order.
            for (const auto& [from, to] : {std::pair(a, b), std::pair(b, a)}) {
                const auto found = position.find(from);
                // If only the second name is unknown the first atom has already taken the bond,
                // but built is dropped on return, so the component is untouched.
                if (found == position.end()) {
                    std::printf("Can't find atom %s in 'chem_comp_atom'\n", from.c_str());
                    return -1;
                }
                built[static_cast<size_t>(found->second)]->AddBond(to.c_str(), order.c_str());
            }
        }
    }

    // Ownership passes to the component one atom at a time, in table row order.
    for (auto& atom : built) component->AddAtom(atom.release());
    return 0;
}
