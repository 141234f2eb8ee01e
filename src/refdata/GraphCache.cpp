/*
 * Builds each component's molecular graph once, on first request, and keeps it for the run. The
 * graphs are owned by a vector, and a B-tree index keyed by cache name holds each graph's position
 * in that vector. Get turns the residue name into a cache name, looks it up in the index, and
 * otherwise builds the graph from the component dictionary and records it. A single process-wide
 * cache is managed by open_graph_cache and close_graph_cache. Separately,
 * convert_component_atom_names rewrites old-style atom names in a component CIF file.
 */
#include "refdata/GraphCache.h"

#include <string>

#include "cif/CifFileObj.h"
#include "core/ErrorLog.h"
#include "refdata/AtomNameMaps.h"
#include "refdata/ChemComponent.h"
#include "refdata/ComponentDictionary.h"
#include "table/ISTable.h"

namespace {

// The run's only cache: set by open_graph_cache, deleted and nulled by close_graph_cache.
GraphCache* g_cache = nullptr;

// The residues of the newer-name map, in its row order.
const char* const kNewerNameResidues[] = {"A",   "ALA", "ARG", "ASN", "ASP", "C",   "CYS", "G",   "GLN",
                                          "GLU", "GLY", "HIS", "I",   "ILE", "LEU", "LYS", "MET", "PHE",
                                          "PRO", "SER", "T",   "THR", "TRP", "TYR", "U",   "VAL"};

// Each cell of the named columns that holds an old name of the map gets the
// new name of the first pair that has it.
void RenameCells(ISTable* table, const AtomNameMap& map, std::initializer_list<const char*> columns) {
    for (const char* name : columns) {
        const int column = table->GetColumnIndex(name);
        if (column < 0) continue;
        for (int row = 0; row < table->NumRows(); ++row) {
            CifString cell;
            table->GetCell(cell, column, row);
            for (int k = 0; k < map.count; ++k) {
                // The break means only the first matching pair rewrites a cell, so a new name is
                // never matched again by a later pair in the same pass.
                if (cell.View() == map.pairs[k].first) {
                    table->UpdateCell(CifString(map.pairs[k].second), column, row);
                    break;
                }
            }
        }
    }
}

}  // namespace

void GraphCache::Init() {
    graphs_.clear();
    index_.Clear();
}

void GraphCache::Free() { Init(); }

MolGraph* GraphCache::Get(const char* residueName, int variant) {
    if (residueName == nullptr) return nullptr;
    // Cache name example: "+ALA" with variant 1 becomes "ALANOO"; "ALA" with variant 0 stays
    // "ALA".
    std::string name = residueName[0] == '+' ? residueName + 1 : residueName;
    if (variant) name += "NOO";
    // A name must fit GraphInfo's name array with room for its terminator; a longer name gives
    // null and is never looked up.
    if (name.size() >= sizeof(GraphInfo::name)) return nullptr;
    const GraphInfo key(name.c_str());
    // A root of -1 marks an empty index, so the search is skipped until the first insert.
    if (index_.GetRoot() != -1 && index_.Search(key) >= 0) {
        return graphs_[static_cast<size_t>(index_.GetCurrent().graphIndex)].get();
    }
    ComponentDictionary* dictionary = component_dictionary();
    std::unique_ptr<MolGraph> graph =
        graph_from_component(dictionary != nullptr ? dictionary->Get(name.c_str()) : nullptr);
    // A failed build is not cached, so every later request for that name goes back to the
    // dictionary.
    if (!graph) return nullptr;
    GraphInfo entry(name.c_str());
    // Count() is read before push_back, so graphIndex equals the new graph's position in graphs_.
    entry.graphIndex = Count();
    index_.Insert(entry);
    graphs_.push_back(std::move(graph));
    return graphs_.back().get();
}

MolGraph* GraphCache::First() {
    // Both First and Next step the index's own cursor, so Next continues from wherever the last
    // First, Next or Get search left it.
    if (index_.GetRoot() == -1 || index_.GetFirst() < 0) return nullptr;
    return graphs_[static_cast<size_t>(index_.GetCurrent().graphIndex)].get();
}

MolGraph* GraphCache::Next() {
    if (index_.GetRoot() == -1 || index_.GetNext() < 0) return nullptr;
    return graphs_[static_cast<size_t>(index_.GetCurrent().graphIndex)].get();
}

std::unique_ptr<MolGraph> graph_from_component(const ChemComponent* component) {
    if (component == nullptr || component->atomCount < 2) return nullptr;
    auto graph = std::make_unique<MolGraph>(component->atomCount);
    for (int i = 0; i < component->atomCount; ++i) {
        const ComponentAtom* atom = component->GetAtom(i);
        graph->AddVertex(i, atom->element.c_str(), atom->name.c_str());
    }
    for (int j = 0; j < component->atomCount; ++j) {
        const ComponentAtom* atom = component->GetAtom(j);
        // Edges run from each atom to every atom its own bond list names; AddEdge is told not to
        // refuse duplicates.
        for (int k = 0; k < atom->BondCount(); ++k) graph->AddEdge(atom->name.c_str(), atom->BondedAtom(k), 1, 0);
    }
    if (!graph->IsConnected()) return nullptr;
    return graph;
}

GraphCache* graph_cache() { return g_cache; }

void open_graph_cache() {
    if (g_cache == nullptr) {
        g_cache = new GraphCache();
        g_cache->Init();
    }
}

void close_graph_cache() {
    if (g_cache != nullptr) g_cache->Free();
    delete g_cache;
    g_cache = nullptr;
}

void convert_component_atom_names(const char* input, const char* output) {
    CifFileObj file("TEMP.CIF", 2, 80, "?", nullptr);
    char* message = nullptr;
    file.ParseCif(input, &message);
    // Any non-empty parser message counts as failure, and then no output is written.
    if (message != nullptr && *message != '\0') {
        error_log_printf(1, "Read cif file %s failed\n%s\n", input, message);
        delete[] message;
        return;
    }
    delete[] message;
    // Only residues in kNewerNameResidues that also have a newer-name map are rewritten; each
    // changed table is written back under its own block.
    for (const char* residue : kNewerNameResidues) {
        const AtomNameMap* map = find_new_atom_name_map(residue);
        if (map == nullptr) continue;
        if (ISTable* atoms = file.GetTable(residue, "chem_comp_atom")) {
            RenameCells(atoms, *map, {"atom_id"});
            file.WriteTable(atoms, residue, "chem_comp_atom");
        }
        if (ISTable* bonds = file.GetTable(residue, "chem_comp_bond")) {
            RenameCells(bonds, *map, {"atom_id_1", "atom_id_2"});
            file.WriteTable(bonds, residue, "chem_comp_bond");
        }
    }
    file.Write(output, 0, 0);
}
