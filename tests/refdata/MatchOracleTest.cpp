// The matcher against graph_match_oracle.py, a plain step-by-step reading of
// the path placement, on real components whose atoms come under other names
// (and in another order): every atom of a symmetric group then ties, and
// the later placement decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RefdataTestSupport.h"
#include "core/ShellCommand.h"
#include "refdata/GraphCache.h"
#include "refdata/MolGraph.h"

namespace {

// Holds one graph as atom (name, element) pairs and bonds by atom name, so the same case can be
// written out for the oracle and rebuilt for the matcher.
struct GraphText {
    std::vector<std::pair<std::string, std::string>> atoms;  // name, element
    std::vector<std::pair<std::string, std::string>> bonds;

    // Writes the side's header line, then one "atom name element" line per atom and one "bond a b"
    // line per bond, each in stored order.
    std::string Text(const char* side) const {
        std::string text = std::string(side) + "\n";
        for (const auto& [name, element] : atoms) text += "atom " + name + " " + element + "\n";
        for (const auto& [a, b] : bonds) text += "bond " + a + " " + b + "\n";
        return text;
    }
    // As the oracle builds it: each bond as two edges, in the order listed.
    MolGraph Build() const {
        // Vertex ids follow the atom order, so ids match the order the atoms are written out in.
        MolGraph g(static_cast<int>(atoms.size()));
        for (size_t i = 0; i < atoms.size(); ++i)
            g.AddVertex(static_cast<int>(i), atoms[i].second.c_str(), atoms[i].first.c_str());
        for (const auto& [a, b] : bonds) {
            g.AddEdge(a.c_str(), b.c_str(), 1, 0);
            g.AddEdge(b.c_str(), a.c_str(), 1, 0);
        }
        return g;
    }
};

// Reads a cached component back into text form, with atoms in vertex order and each bond listed
// once.
GraphText ComponentText(const MolGraph& g) {
    GraphText t;
    for (int i = 0; i < g.VertexCount(); ++i)
        t.atoms.emplace_back(g.Vertex(i).name, g.Vertex(i).element);
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < g.VertexCount(); ++i) {
        for (const MolEdge& e : g.Vertex(i).edges) {
            // The two directed edges of a bond share one minmax key, so only the direction met
            // first (from the lower vertex index) is kept, named from vertex i.
            if (seen.insert(std::minmax(i, e.target)).second)
                t.bonds.emplace_back(g.Vertex(i).name, g.Vertex(e.target).name);
        }
    }
    return t;
}

// Deuterium counts as hydrogen, so it is dropped along with H when hydrogens are left out.
bool IsHydrogen(const std::string& element) {
    return element == "H" || element == "D";
}

// The component's atoms (hydrogens when asked), shuffled when asked, each
// renamed with the given chance to a name the component lacks.
GraphText ResidueText(const GraphText& component, bool hydrogens, bool shuffle, double renamed,
                      std::mt19937& random) {
    std::vector<std::pair<std::string, std::string>> atoms;
    for (const auto& atom : component.atoms) {
        if (hydrogens || !IsHydrogen(atom.second)) atoms.push_back(atom);
    }
    // The shuffle and every chance draw below consume the one generator, so each case depends on
    // every case drawn before it.
    if (shuffle) std::shuffle(atoms.begin(), atoms.end(), random);
    std::map<std::string, std::string> names;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    int k = 0;
    for (const auto& [name, element] : atoms)
        names[name] = chance(random) < renamed ? "X" + std::to_string(++k) : name;
    GraphText t;
    for (const auto& [name, element] : atoms) t.atoms.emplace_back(names[name], element);
    for (const auto& [a, b] : component.bonds) {
        // A bond is kept only when both its atoms survived, which drops the bonds of left-out
        // hydrogens.
        if (names.count(a) && names.count(b)) t.bonds.emplace_back(names[a], names[b]);
    }
    return t;
}

// Joins pairs as "residue=component" in match order, or gives "none" when empty, and compares them
// as a string, so the pair order must agree with the oracle too.
std::string Line(const std::vector<MatchPair>& pairs) {
    std::string line;
    for (const MatchPair& p : pairs)
        line += (line.empty() ? "" : " ") + p.residueName + "=" + p.componentName;
    return pairs.empty() ? "none" : line;
}

TEST(MatchOracle, RealComponentsUnderOtherNames) {
    refdata_test::load_built_library();
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    GraphCache* cache = graph_cache();
    ASSERT_NE(cache, nullptr);

    // A fixed seed keeps the cases, and so the oracle's answers, the same from run to run.
    std::mt19937 random(11);
    std::vector<std::pair<GraphText, GraphText>> cases;
    for (const char* id : {"ASP", "GLU", "PHE", "TYR", "ARG", "LEU", "VAL", "HIS", "TRP", "SER",
                           "LYS", "ILE", "SO4", "PO4", "ACT", "GOL", "CIT", "DT",  "A",   "NAG"}) {
        MolGraph* graph = cache->Get(id, 0);
        ASSERT_NE(graph, nullptr) << id;
        const GraphText component = ComponentText(*graph);
        const struct {
            bool hydrogens, shuffle;
            double renamed;
        } variants[] = {
            {false, false, 0.5}, {false, true, 1.0}, {true, false, 0.5}, {true, true, 1.0}};
        for (const auto& v : variants) {
            GraphText residue = ResidueText(component, v.hydrogens, v.shuffle, v.renamed, random);
            if (residue.atoms.size() > 26) continue;  // the plain reading grows too slow
            cases.emplace_back(component, std::move(residue));
        }
    }
    // Twenty components by four variants give at most 80 cases; this checks that the size limit
    // skipped few.
    ASSERT_GT(cases.size(), 50u);

    TempDir dir;
    std::string text;
    for (const auto& [component, residue] : cases)
        text += component.Text("component") + residue.Text("residue") + "--\n";
    const std::string input = dir.write("cases.txt", text);
    const std::string output = dir.file("oracle.txt");
    int status = -1;
    run_csh_command({"/usr/bin/python3",
                     std::string(TEST_DATA_DIR) + "/../refdata/graph_match_oracle.py", input},
                    ChildOutput{output, false}, &status);
    // A nonzero status means the oracle failed, so its output is not compared.
    ASSERT_EQ(status, 0);
    const std::vector<std::string> expected = refdata_test::read_lines(output);
    ASSERT_EQ(expected.size(), cases.size());

    int decided = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        // Both graphs are rebuilt from text, so the matcher gets the same edge order the oracle
        // builds, not the cached graph's.
        MolGraph component = cases[k].first.Build();
        MolGraph residue = cases[k].second.Build();
        MatchStats stats;
        EXPECT_EQ(Line(match_graphs(component, residue, kMatchStepBudget, &stats)), expected[k])
            << cases[k].second.Text("residue");
        // Counts the cases whose stats report placementChanged.
        decided += stats.placementChanged;
    }
    // Many of them are ties that the first match found would decide otherwise.
    EXPECT_GT(decided, 10);
}

}  // namespace
