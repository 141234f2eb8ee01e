// Residue-to-component matching: a non-standard residue's atoms take the
// names of its chemical-component entry, found by matching the residue's
// bond graph (atoms bonded by distance) onto the component's graph.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/AnalysisSteps.h"
#include "model/Residue.h"
#include "model/ResidueAtoms.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/GraphCache.h"
#include "refdata/MolGraph.h"
#include "refdata/ResidueTables.h"

namespace {

void set_atom_name(Atom& atom, const std::string& name) {
    atom.SetLabelAtomId(name.c_str());
    atom.SetAuthAtomId(name.c_str());
}

// "A LIG 501": chain, name and number of the PDB-file numbering of the
// residue's first atom.
std::string residue_label(Residue& residue) {
    const Atom* first = residue.FrontAtom();
    if (first == nullptr) return std::string();
    return std::string(first->GetAuthAsymId()) + " " + first->GetAuthCompId() + " " +
           std::to_string(first->GetAuthSeqId());
}

// True when the residue graph already uses the component's names: every
// vertex has a component vertex of that name and element and every bond is
// a component bond. The match would then pair every atom with itself, so it
// need not be searched for.
bool named_like_component(const MolGraph& component, const MolGraph& residue) {
    std::vector<int> partner(static_cast<size_t>(residue.VertexCount()), -1);
    for (int v = 0; v < residue.VertexCount(); ++v) {
        const MolVertex& vertex = residue.Vertex(v);
        const int c = component.FindVertex(vertex.name.c_str());
        if (c < 0) return false;
        const std::string& element = component.Vertex(c).element;
        if (element != "." && element != vertex.element) return false;
        partner[static_cast<size_t>(v)] = c;
    }
    for (int v = 0; v < residue.VertexCount(); ++v) {
        const MolVertex& from = component.Vertex(partner[static_cast<size_t>(v)]);
        for (const MolEdge& edge : residue.Vertex(v).edges) {
            const int target = partner[static_cast<size_t>(edge.target)];
            const bool bonded = std::any_of(from.edges.begin(), from.edges.end(),
                                            [target](const MolEdge& e) { return e.target == target; });
            if (!bonded) return false;
        }
    }
    return true;
}

// Residues of one component with the same atoms and bonds (thousands of
// nucleotides or ligands of one kind) share one search: the match depends
// on nothing else.
class MatchMemo {
  public:
    static constexpr size_t kLimit = 4096;

    static std::string Key(const std::string& residue_name, const MolGraph& graph) {
        std::string key = residue_name;
        for (int v = 0; v < graph.VertexCount(); ++v) {
            const MolVertex& vertex = graph.Vertex(v);
            key += '\x1f';
            key += vertex.name;
            key += '\x1e';
            key += vertex.element;
            for (const MolEdge& edge : vertex.edges) {
                key += '\x1d';
                key += std::to_string(edge.target);
            }
        }
        return key;
    }
    const std::vector<MatchPair>* Find(const std::string& key) const {
        auto found = memo_.find(key);
        return found != memo_.end() ? &found->second : nullptr;
    }
    void Store(const std::string& key, const std::vector<MatchPair>& pairs) {
        if (memo_.size() >= kLimit) memo_.clear();
        memo_.emplace(key, pairs);
    }

  private:
    std::unordered_map<std::string, std::vector<MatchPair>> memo_;
};

MatchMemo& match_memo() {
    static MatchMemo memo;
    return memo;
}

}  // namespace

void match_residue_to_component(Residue& residue, std::string& report) {
    const std::string name = residue.GetName();
    if (name == "UNL") return;

    if (name == "DML" || name == "TML") {
        for (int slot = 0; slot < residue.AtomCount(); ++slot) {
            Atom* atom = residue.GetAtom(slot);
            if (atom == nullptr || residue.IsRemoved(slot)) continue;
            const std::string atom_name = atom->GetLabelAtomId();
            if (atom_name == "CH1" || atom_name == "CH2" || atom_name == "CH3") set_atom_name(*atom, "CM" + atom_name.substr(2));
        }
        residue.RebuildNameIndex();
        return;
    }

    if (residue.AtomCount() == 1) {
        const ChemComponent* component = find_component(name.c_str());
        if (component != nullptr && component->atomCount == 1) {
            const std::string dictionary_name = component->GetAtom(0)->name;
            for (int slot = 0; slot < residue.AtomCount(); ++slot) {
                Atom* atom = residue.GetAtom(slot);
                if (atom != nullptr && !residue.IsRemoved(slot)) set_atom_name(*atom, dictionary_name);
            }
            residue.RebuildNameIndex();
            return;
        }
    }
    if (residue.AtomCount() < 2) return;

    GraphCache* cache = graph_cache();
    MolGraph* component = cache != nullptr ? cache->Get(name.c_str(), 0) : nullptr;
    if (component == nullptr) {
        report += "\nCan't create Graph for ";
        report += name;
        report += "\n";
        return;
    }
    assign_atom_elements(residue);

    // Vertices: one per atom name, of the atoms without an alternate
    // location and those of the first one met.
    MolGraph graph(residue.AtomCount());
    std::string first_alt;
    std::vector<int> taking_part(static_cast<size_t>(residue.AtomCount()), 0);
    std::set<std::string> vertex_names;
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        Atom* atom = residue.GetAtom(slot);
        if (atom == nullptr || residue.IsRemoved(slot)) continue;
        const std::string alt = atom->GetLabelAltId();
        if (!alt.empty() && first_alt.empty()) first_alt = alt;
        if (!alt.empty() && alt != first_alt) continue;
        taking_part[static_cast<size_t>(slot)] = 1;
        const std::string atom_name = atom->GetLabelAtomId();
        if (!vertex_names.insert(atom_name).second) continue;
        std::string element = atom->GetTypeSymbol();
        if (element.empty()) element = element_from_atom_name(atom_name.c_str());
        graph.AddVertex(static_cast<int>(vertex_names.size()) - 1, element.c_str(), atom_name.c_str());
    }
    if (vertex_names.size() <= 1) return;

    std::set<std::pair<std::string, std::string>> bonds;
    for (int i = 0; i < residue.AtomCount(); ++i) {
        if (!taking_part[static_cast<size_t>(i)]) continue;
        Atom* a = residue.GetAtom(i);
        const std::string a_name = a->GetLabelAtomId();
        const bool a_hydrogen = std::string(a->GetTypeSymbol()) == "H";
        for (int j = i + 1; j < residue.AtomCount(); ++j) {
            if (!taking_part[static_cast<size_t>(j)]) continue;
            Atom* b = residue.GetAtom(j);
            if (a_hydrogen && std::string(b->GetTypeSymbol()) == "H") continue;
            if (!a->IsBondedTo(*b)) continue;
            const std::string b_name = b->GetLabelAtomId();
            if (!bonds.insert(std::minmax(a_name, b_name)).second) continue;
            graph.AddEdge(a_name.c_str(), b_name.c_str(), 1, 0);
            graph.AddEdge(b_name.c_str(), a_name.c_str(), 1, 0);
        }
    }
    if (!graph.IsConnected()) {
        report += "\nResidue (" + residue_label(residue) + ") is not connected\n";
        return;
    }
    if (named_like_component(*component, graph)) return;

    const std::string key = MatchMemo::Key(name, graph);
    std::vector<MatchPair> pairs;
    if (const std::vector<MatchPair>* known = match_memo().Find(key)) {
        pairs = *known;
    } else {
        pairs = match_graphs(*component, graph);
        match_memo().Store(key, pairs);
    }
    if (pairs.empty()) {
        report += "\nCan't find match for residue (" + residue_label(residue) + ")\n";
        return;
    }
    const bool unchanged = std::all_of(pairs.begin(), pairs.end(),
                                       [](const MatchPair& p) { return p.residueName == p.componentName; });
    if (unchanged) return;
    // Every lookup sees the names as they were, so exchanged names swap.
    std::vector<std::pair<Atom*, const std::string*>> renames;
    // Pairs are looked up and renamed by name, so every atom carrying a matched name is renamed,
    // including atoms of other alternate locations that were left out of the graph. The pointers
    // into `pairs` stay valid because `pairs` outlives the loop below.
    for (const MatchPair& pair : pairs) {
        for (Atom* atom : residue.FindAtomsByName(pair.residueName.c_str())) renames.emplace_back(atom, &pair.componentName);
    }
    for (const auto& [atom, dictionary_name] : renames) set_atom_name(*atom, *dictionary_name);
    residue.RebuildNameIndex();
}
