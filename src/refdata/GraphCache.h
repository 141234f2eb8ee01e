// The component-graph cache: one molecular graph per component, built from
// the dictionary on first request and kept for the run.
#pragma once

#include <memory>
#include <vector>

#include "core/BTreeObj.h"
#include "refdata/ComponentDictionary.h"
#include "refdata/MolGraph.h"

class ChemComponent;

// Key of the cache's index: the cache name (the residue name without "+",
// or that name followed by "NOO") and the graph's position.
class GraphInfo : public ComponentIdKey {
  public:
    using ComponentIdKey::ComponentIdKey;

    int graphIndex = 0;
};

class GraphCache {
  public:
    void Init();
    void Free();

    // The graph of the residue name's component (variant != 0: of the deoxy
    // variant "<name>NOO"); null when the dictionary lacks it, or it has
    // fewer than two atoms, or its bonds leave it in pieces. The cache keeps
    // the graph; matching changes only its work marks.
    MolGraph* Get(const char* residueName, int variant);
    // The graphs in name order; null at the end.
    MolGraph* First();
    MolGraph* Next();

    int Count() const { return static_cast<int>(graphs_.size()); }

  private:
    std::vector<std::unique_ptr<MolGraph>> graphs_;
    BTreeObj<GraphInfo> index_;
};

// A new graph of the component's atoms and bonds (each bond both ways); null
// for no component, fewer than two atoms, or a graph in pieces.
std::unique_ptr<MolGraph> graph_from_component(const ChemComponent* component);

// Rewrites the atom names of a component CIF file from the older to the
// newer convention ("O1P" -> "OP1", "C5*" -> "C5'", ...) in the atom and bond
// tables of every block named after a residue that the newer-name map
// lists, and writes the result as CIF text. Problems go to the error log.
void convert_component_atom_names(const char* input, const char* output);

// The cache of the run; null while none is open.
GraphCache* graph_cache();
// Creates the run's cache unless one exists.
void open_graph_cache();
void close_graph_cache();
