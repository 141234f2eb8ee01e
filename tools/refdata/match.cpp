// refdata match: residue graphs matched onto component graphs, from text.
// refdata match-budget: what the matcher's step budget costs on the whole
// component dictionary.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "core/TextUtil.h"
#include "refdata/ChemComponent.h"
#include "refdata/ComponentDictionary.h"
#include "refdata/FilterLibrary.h"
#include "refdata/GraphCache.h"
#include "refdata/MolGraph.h"

namespace {

// One side of a case: atoms in order, bonds (each added in both
// directions, as the builders do).
struct GraphText {
    // Atoms hold the name, then the element; bonds hold the two atom names as written.
    std::vector<std::pair<std::string, std::string>> atoms;  // name, element
    std::vector<std::pair<std::string, std::string>> bonds;
    std::unique_ptr<MolGraph> Build() const {
        // Each atom becomes the vertex at its position in the list.
        auto g = std::make_unique<MolGraph>(static_cast<int>(atoms.size()));
        for (size_t i = 0; i < atoms.size(); ++i)
            g->AddVertex(static_cast<int>(i), atoms[i].second.c_str(), atoms[i].first.c_str());
        for (const auto& [a, b] : bonds) {
            g->AddEdge(a.c_str(), b.c_str(), 1, 0);
            g->AddEdge(b.c_str(), a.c_str(), 1, 0);
        }
        return g;
    }
};

// Cases separated by "--" lines; each has a "component" and a "residue"
// block of "atom NAME ELEMENT" and "bond NAME1 NAME2" lines.
// With --stats each line ends in what the match cost.
int MatchCases(const std::string&, const std::vector<std::string>& args) {
    // The only argument accepted is a lone --stats.
    const bool show_stats = args.size() == 1 && args[0] == "--stats";
    if (!args.empty() && !show_stats) {
        std::fprintf(stderr, "Usage: refdata match [--stats] < CASES\n");
        return 2;
    }
    std::map<std::string, GraphText> sides;
    GraphText* current = nullptr;
    // Ends the current case. It is matched only when both a component side and a residue side were
    // given; otherwise it is dropped without output. Either way the sides are cleared, and atom
    // and bond lines are ignored until the next side header.
    auto finish = [&]() {
        if (sides.count("component") && sides.count("residue")) {
            auto component = sides["component"].Build();
            auto residue = sides["residue"].Build();
            MatchStats stats;
            // Cases are matched with the library's default step budget.
            const std::vector<MatchPair> pairs =
                match_graphs(*component, *residue, kMatchStepBudget, &stats);
            std::string line;
            // Pairs print as residue name=component name, as in "N1=N C2=CA", and an empty result
            // prints as "none".
            for (const MatchPair& p : pairs)
                line += (line.empty() ? "" : " ") + p.residueName + "=" + p.componentName;
            if (pairs.empty()) line = "none";
            if (show_stats) {
                // The steps taken, with "(budget)" added when the budget ran out.
                line += "\t" + std::to_string(stats.steps) + " steps" +
                        (stats.budgetReached ? " (budget)" : "");
                if (stats.placementRun) {
                    // Only one placement outcome is shown, checked in this order: out of steps,
                    // changed, taken ("agrees"), else "worse".
                    line += stats.placementOutOfSteps ? ", placement out of steps"
                            : stats.placementChanged  ? ", placement changed it"
                            : stats.placementTaken    ? ", placement agrees"
                                                      : ", placement worse";
                }
            }
            std::printf("%s\n", line.c_str());
        }
        sides.clear();
        current = nullptr;
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string word, a, b;
        // A blank line leaves word empty; lines of any other form, and atom or bond lines lacking
        // two words, are skipped.
        words >> word;
        if (word == "--") {
            finish();
        } else if (word == "component" || word == "residue") {
            // A side header repeated within one case adds to the same side, since sides is cleared
            // only by finish.
            current = &sides[word];
        } else if (current != nullptr && word == "atom" && words >> a >> b) {
            current->atoms.emplace_back(a, b);
        } else if (current != nullptr && word == "bond" && words >> a >> b) {
            current->bonds.emplace_back(a, b);
        }
    }
    // The last case needs no closing "--".
    finish();
    return 0;
}

bool IsHydrogen(const std::string& element) {
    // Deuterium counts as hydrogen.
    return element == "H" || element == "D";
}

// The component's atoms in a shuffled order (hydrogens only when asked),
// each with its own name or, renamed, with a name the component does not
// have; the bonds of the component.
MolGraph ShuffledResidue(const MolGraph& component, bool hydrogens, bool renamed,
                         std::mt19937& random) {
    std::vector<int> kept;
    for (int i = 0; i < component.VertexCount(); ++i) {
        if (hydrogens || !IsHydrogen(component.Vertex(i).element)) kept.push_back(i);
    }
    // The generator is seeded once per run, so the same seed over the same dictionary shuffles
    // every component the same way.
    std::shuffle(kept.begin(), kept.end(), random);
    // Names are indexed by component vertex and stay empty for atoms left out, which is how bonds
    // to those atoms are dropped below.
    std::vector<std::string> names(static_cast<size_t>(component.VertexCount()));
    MolGraph g(static_cast<int>(kept.size()));
    for (size_t k = 0; k < kept.size(); ++k) {
        const MolVertex& v = component.Vertex(kept[k]);
        // A renamed atom is called "#" followed by its shuffled position, so the first one is
        // "#0".
        names[static_cast<size_t>(kept[k])] = renamed ? "#" + std::to_string(k) : v.name;
        g.AddVertex(static_cast<int>(k), v.element.c_str(),
                    names[static_cast<size_t>(kept[k])].c_str());
    }
    for (int i : kept) {
        // Every edge the component lists from a kept atom to a kept atom is copied, with its
        // direction.
        for (const MolEdge& e : component.Vertex(i).edges) {
            const std::string& to = names[static_cast<size_t>(e.target)];
            if (!to.empty()) g.AddEdge(names[static_cast<size_t>(i)].c_str(), to.c_str(), 1, 0);
        }
    }
    return g;
}

int MatchBudget(const std::string& root, const std::vector<std::string>& args) {
    bool hydrogens = false, renamed = false, list = false;
    // The defaults are the library's step budgets and a seed of 1.
    long budget = kMatchStepBudget, placement_budget = kPlacementStepBudget;
    long seed = 1;
    // The variable a numeric option sets, or null.
    auto numeric_option = [&](const std::string& name) -> long* {
        if (name == "--budget") return &budget;
        if (name == "--placement") return &placement_budget;
        return name == "--seed" ? &seed : nullptr;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hydrogens") {
            hydrogens = true;
        } else if (args[i] == "--renamed") {
            renamed = true;
        } else if (args[i] == "--list") {
            list = true;
        } else if (long* into = numeric_option(args[i]);
                   // A value that is no whole number is refused, not read as 0.
                   into == nullptr || i + 1 == args.size() || !parse_whole_number(args[++i].c_str(), into) ||
                   *into < 0) {
            // This is reached for an unknown option, or for a value that is missing, not whole or
            // negative; a good value was consumed by ++i and the loop goes on.
            std::fprintf(stderr,
                         "Usage: refdata match-budget [--hydrogens] [--renamed] [--budget STEPS] "
                         "[--placement STEPS] [--seed N] [--list]\n");
            return 2;
        }
    }
    if (!load_filter_library(root)) return 1;
    ComponentDictionary* dictionary = component_dictionary();
    GraphCache* cache = graph_cache();
    if (dictionary == nullptr || cache == nullptr) return 1;
    // The seed is narrowed to unsigned for the generator.
    std::mt19937 random(static_cast<unsigned>(seed));
    long components = 0, matched = 0, none = 0, unfinished = 0, short_of_budget = 0, steps = 0,
         most = 0;
    long placed = 0, placed_out = 0, placed_changed = 0;
    std::string most_id;
    for (ChemComponent* c = dictionary->Current(); c != nullptr; c = dictionary->Next()) {
        const std::string id = c->id;
        // A component with no cached graph is skipped and not counted.
        MolGraph* component = cache->Get(id.c_str(), 0);
        if (component == nullptr) continue;
        MolGraph residue = ShuffledResidue(*component, hydrogens, renamed, random);
        // Residues with fewer than two atoms, or not connected, are skipped too, such as a lone
        // heavy atom once the hydrogens are left out.
        if (residue.VertexCount() < 2 || !residue.IsConnected()) continue;
        ++components;
        MatchStats stats;
        const std::vector<MatchPair> pairs =
            match_graphs(*component, residue, budget, &stats, placement_budget);
        steps += stats.steps;
        // Each of these flags adds 1 when it is set.
        placed += stats.placementRun;
        placed_out += stats.placementOutOfSteps;
        placed_changed += stats.placementChanged;
        if (list && stats.placementOutOfSteps)
            std::printf("path placement out of steps\t%s\t%d atoms\n", id.c_str(),
                        residue.VertexCount());
        // Only a strictly larger count replaces the record, so ties keep the first component met.
        if (stats.steps > most) {
            most = stats.steps;
            most_id = id;
        }
        // Whole means one pair per residue atom, for example 12 pairs for a 12-atom residue.
        const bool whole = pairs.size() == static_cast<size_t>(residue.VertexCount());
        matched += whole;
        // The three counts below exclude each other: budget reached with no pairs, budget reached
        // with pairs, or an incomplete match within the budget; a whole match within the budget
        // counts only in matched.
        if (stats.budgetReached && pairs.empty()) {
            ++none;
            if (list)
                std::printf("no match within the budget\t%s\t%d atoms\n", id.c_str(),
                            residue.VertexCount());
        } else if (stats.budgetReached) {
            ++unfinished;
            if (list)
                std::printf("budget reached after a match\t%s\t%d atoms\n", id.c_str(),
                            residue.VertexCount());
        } else if (!whole) {
            ++short_of_budget;
            if (list)
                std::printf("incomplete match\t%s\t%d atoms\n", id.c_str(), residue.VertexCount());
        }
    }
    // The summary follows any per-component lines printed under --list.
    std::printf(
        "components matched against themselves (%s, %s, atoms shuffled, seed %ld, budget %ld): "
        "%ld\n",
        hydrogens ? "with hydrogens" : "heavy atoms", renamed ? "names unknown" : "own names", seed,
        budget, components);
    std::printf("  every atom matched:                        %ld\n", matched);
    std::printf("  budget reached before any complete match:  %ld\n", none);
    std::printf("  budget reached after a complete match:     %ld\n", unfinished);
    std::printf("  incomplete match within the budget:        %ld\n", short_of_budget);
    std::printf("  steps: %ld in all, most %ld (%s)\n", steps, most, most_id.c_str());
    std::printf("  path placement run (matches that rename):  %ld\n", placed);
    std::printf("    out of its %ld steps:                     %ld\n", placement_budget,
                placed_out);
    std::printf("    another match of the same score taken:   %ld\n", placed_changed);
    return 0;
}

const RefdataCommandRegistrar kMatch(RefdataCommand{"match", "[--stats] < CASES", MatchCases});
const RefdataCommandRegistrar kMatchBudget(RefdataCommand{
    "match-budget",
    "[--hydrogens] [--renamed] [--budget STEPS] [--placement STEPS] [--seed N] [--list]",
    MatchBudget});

}  // namespace
