#include "refdata/GraphCache.h"

#include <string>

#include "refdata/ChemComponent.h"
#include "refdata/ComponentDictionary.h"

namespace {
GraphCache* g_cache = nullptr;
}

void GraphCache::Init() {
    graphs_.clear();
    index_.Clear();
}

void GraphCache::Free() { Init(); }

MolGraph* GraphCache::Get(const char* residueName, int variant) {
    if (residueName == nullptr) return nullptr;
    std::string name = residueName[0] == '+' ? residueName + 1 : residueName;
    if (variant) name += "NOO";
    if (name.size() >= sizeof(GraphInfo::name)) return nullptr;
    const GraphInfo key(name.c_str());
    if (index_.GetRoot() != -1 && index_.Search(key) >= 0) {
        return graphs_[static_cast<size_t>(index_.GetCurrent().graphIndex)].get();
    }
    ComponentDictionary* dictionary = component_dictionary();
    std::unique_ptr<MolGraph> graph =
        graph_from_component(dictionary != nullptr ? dictionary->Get(name.c_str()) : nullptr);
    if (!graph) return nullptr;
    GraphInfo entry(name.c_str());
    entry.graphIndex = Count();
    index_.Insert(entry);
    graphs_.push_back(std::move(graph));
    return graphs_.back().get();
}

MolGraph* GraphCache::First() {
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
