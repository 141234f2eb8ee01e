#include "refdata/MolGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Atom {
    const char* name;
    const char* element;
};
using Bond = std::pair<const char*, const char*>;

// A graph the way both builders make one: ids 0, 1, 2, ... and each bond as
// two directed edges.
MolGraph Build(const std::vector<Atom>& atoms, const std::vector<Bond>& bonds) {
    MolGraph g(static_cast<int>(atoms.size()));
    for (size_t i = 0; i < atoms.size(); ++i) g.AddVertex(static_cast<int>(i), atoms[i].element, atoms[i].name);
    for (const auto& [a, b] : bonds) {
        g.AddEdge(a, b, 1, 0);
        g.AddEdge(b, a, 1, 0);
    }
    return g;
}

std::map<std::string, std::string> AsMap(const std::vector<MatchPair>& pairs) {
    std::map<std::string, std::string> m;
    for (const auto& p : pairs) m[p.residueName] = p.componentName;
    return m;
}

// Ethanol with its hydrogens, the component side.
const std::vector<Atom> kEthanolAtoms = {{"C1", "C"},  {"C2", "C"},  {"O", "O"},   {"H11", "H"},
                                         {"H12", "H"}, {"H21", "H"}, {"H22", "H"}, {"H23", "H"},
                                         {"HO", "H"}};
const std::vector<Bond> kEthanolBonds = {{"C1", "C2"},  {"C1", "O"},   {"C1", "H11"}, {"C1", "H12"},
                                         {"C2", "H21"}, {"C2", "H22"}, {"C2", "H23"}, {"O", "HO"}};

TEST(MolGraphTest, ConnectivityFollowsDirectedEdges) {
    MolGraph empty(0);
    EXPECT_EQ(empty.IsConnected(), 1);
    EXPECT_EQ(empty.IsEmpty(), 1);

    MolGraph one(1);
    one.AddVertex(0, "C", "C1");
    EXPECT_EQ(one.IsConnected(), 1);

    MolGraph both = Build({{"A", "C"}, {"B", "C"}}, {{"A", "B"}});
    EXPECT_EQ(both.IsConnected(), 1);

    MolGraph oneWay(2);
    oneWay.AddVertex(0, "C", "A");
    oneWay.AddVertex(1, "C", "B");
    oneWay.AddEdge("A", "B", 1, 0);
    EXPECT_EQ(oneWay.IsConnected(), 0);

    MolGraph split = Build({{"A", "C"}, {"B", "C"}, {"C", "C"}, {"D", "C"}}, {{"A", "B"}, {"C", "D"}});
    EXPECT_EQ(split.IsConnected(), 0);
}

TEST(MolGraphTest, EdgesAndVertices) {
    MolGraph g(2);
    EXPECT_EQ(g.AddVertex(0, "C", "C1"), 0);
    EXPECT_EQ(g.AddVertex(1, "O", "O1"), 1);
    EXPECT_EQ(g.AddVertex(2, "N", "N1"), -1);  // full
    EXPECT_EQ(g.FindVertex("O1"), 1);
    EXPECT_EQ(g.FindVertex("N1"), -1);

    g.AddEdge("C1", "XX", 1, 0);  // unknown name: nothing
    EXPECT_EQ(g.Vertex(0).bondCount, 0);
    EXPECT_TRUE(g.Vertex(0).edges.empty());

    g.AddEdge("C1", "O1", 2, 0);
    EXPECT_EQ(g.Vertex(0).bondCount, 1);
    EXPECT_EQ(g.Vertex(1).bondCount, 1);
    EXPECT_EQ(g.Vertex(0).listedEdgeCount, 1);
    EXPECT_EQ(g.Vertex(1).listedEdgeCount, 0);
    // Refusing duplicates looks for the edge back from the second atom.
    g.AddEdge("O1", "C1", 2, 1);  // C1 already leads to O1: refused
    EXPECT_EQ(g.Vertex(1).listedEdgeCount, 0);
    g.AddEdge("C1", "O1", 2, 1);  // O1 leads nowhere yet: added
    EXPECT_EQ(g.Vertex(0).listedEdgeCount, 2);

    MolGraph copy(g);
    EXPECT_EQ(copy.VertexCount(), 2);
    EXPECT_EQ(copy.Vertex(0).edges.size(), 2u);
    g.Clear();
    EXPECT_EQ(g.IsEmpty(), 1);
    EXPECT_EQ(copy.FindVertex("O1"), 1);
}

TEST(MolGraphTest, RingsAreMarked) {
    // A benzene ring with one methyl group.
    MolGraph g = Build({{"C1", "C"}, {"C2", "C"}, {"C3", "C"}, {"C4", "C"}, {"C5", "C"}, {"C6", "C"},
                        {"CM", "C"}},
                       {{"C1", "C2"}, {"C2", "C3"}, {"C3", "C4"}, {"C4", "C5"}, {"C5", "C6"},
                        {"C6", "C1"}, {"C1", "CM"}});
    g.MarkRings();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g.Vertex(i).ring, 1) << g.Vertex(i).name;
    EXPECT_EQ(g.Vertex(6).ring, 0);
    EXPECT_EQ(g.CountMarked(), 0);
}

TEST(MolGraphTest, IdenticalResidueKeepsEveryName) {
    MolGraph component = Build(kEthanolAtoms, kEthanolBonds);
    MolGraph residue = Build(kEthanolAtoms, kEthanolBonds);
    const auto pairs = match_graphs(component, residue);
    ASSERT_EQ(pairs.size(), kEthanolAtoms.size());
    for (const auto& p : pairs) EXPECT_EQ(p.residueName, p.componentName);
    EXPECT_EQ(residue.CountMarked(), 9);
    EXPECT_EQ(component.CountMarked(), 9);
}

TEST(MolGraphTest, RenamedResidueIsMatchedAtomForAtom) {
    MolGraph component = Build(kEthanolAtoms, kEthanolBonds);
    // Heavy atoms named the other way round; the methyl carbon carries the
    // hydroxyl carbon's name.
    MolGraph residue = Build({{"O1", "O"}, {"C1", "C"}, {"CX", "C"}},
                             {{"CX", "O1"}, {"CX", "C1"}});
    const auto m = AsMap(match_graphs(component, residue));
    EXPECT_EQ(m, (std::map<std::string, std::string>{{"O1", "O"}, {"CX", "C1"}, {"C1", "C2"}}));
}

TEST(MolGraphTest, HydrogensMayStayUnmatchedHeavyAtomsMayNot) {
    MolGraph component = Build(kEthanolAtoms, kEthanolBonds);
    // Four hydrogens on the methyl carbon: one finds no partner.
    MolGraph extraH = Build({{"C1", "C"}, {"C2", "C"}, {"O", "O"}, {"HA", "H"}, {"HB", "H"}, {"HC", "H"},
                             {"HD", "H"}},
                            {{"C1", "C2"}, {"C1", "O"}, {"C2", "HA"}, {"C2", "HB"}, {"C2", "HC"},
                             {"C2", "HD"}});
    const auto pairs = match_graphs(component, extraH);
    EXPECT_EQ(pairs.size(), 6u);
    // The four tie for the three places. The residue's longest path ends in
    // its last hydrogen, placed on each methyl hydrogen in turn; the later
    // placement wins, the others follow in order and the first is left out.
    EXPECT_EQ(
        AsMap(pairs),
        (std::map<std::string, std::string>{
            {"C1", "C1"}, {"C2", "C2"}, {"O", "O"}, {"HB", "H21"}, {"HC", "H22"}, {"HD", "H23"}}));

    // A third carbon has nowhere to go.
    MolGraph extraC = Build({{"C1", "C"}, {"C2", "C"}, {"O", "O"}, {"C3", "C"}},
                            {{"C1", "C2"}, {"C1", "O"}, {"C2", "C3"}});
    EXPECT_TRUE(match_graphs(component, extraC).empty());

    // A bond the component lacks (a three-ring) cannot be placed either.
    MolGraph extraBond = Build({{"C1", "C"}, {"C2", "C"}, {"O", "O"}},
                               {{"C1", "C2"}, {"C1", "O"}, {"C2", "O"}});
    EXPECT_TRUE(match_graphs(component, extraBond).empty());

    // A missing atom is no obstacle.
    MolGraph missing = Build({{"C1", "C"}, {"O", "O"}}, {{"C1", "O"}});
    EXPECT_EQ(AsMap(match_graphs(component, missing)),
              (std::map<std::string, std::string>{{"C1", "C1"}, {"O", "O"}}));
}

TEST(MolGraphTest, DotElementPairsWithAnyElement) {
    const std::vector<Bond> bonds = {{"C1", "C2"}, {"C1", "X"}};
    MolGraph heavy = Build({{"C1", "C"}, {"C2", "C"}, {"O", "O"}}, {{"C1", "C2"}, {"C1", "O"}});
    MolGraph residue = Build({{"C1", "C"}, {"C2", "C"}, {"X", "."}}, bonds);
    EXPECT_EQ(AsMap(match_graphs(heavy, residue)).at("X"), "O");
    // With hydrogens, the oxygen and both hydrogens of C1 are equally good;
    // the later placement puts it on the last hydrogen.
    MolGraph component = Build(kEthanolAtoms, kEthanolBonds);
    MolGraph again = Build({{"C1", "C"}, {"C2", "C"}, {"X", "."}}, bonds);
    EXPECT_EQ(AsMap(match_graphs(component, again)).at("X"), "H12");
}

// Symmetric groups. With the component's names in any order, every atom
// keeps its name. With names the component lacks, the matches tie on pairs
// and unchanged names, and the later placement of the residue's longest
// path wins. That path runs from the residue's first oxygen through the
// centre to its last (each edge list newest first); the last placement puts
// the last oxygen on the component's last and the first on the first, and
// the others follow in order: the atoms go on in order.
TEST(MolGraphTest, SymmetricGroupTies) {
    struct Case {
        const char* central;
        std::vector<const char*> residueNames;
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        {"S", {"OA", "OB", "OC", "OD"}, {"O1", "O2", "O3", "O4"}},
        {"S", {"O3", "O1", "O4", "O2"}, {"O3", "O1", "O4", "O2"}},
        {"P", {"OD", "OC", "OB", "OA"}, {"O1", "O2", "O3", "O4"}},
        {"P", {"O2", "OX", "O4", "OY"}, {"O2", "O1", "O4", "O3"}},
    };
    for (const auto& c : cases) {
        const std::string e = c.central;
        MolGraph component = Build({{c.central, c.central}, {"O1", "O"}, {"O2", "O"}, {"O3", "O"}, {"O4", "O"}},
                                   {{c.central, "O1"}, {c.central, "O2"}, {c.central, "O3"}, {c.central, "O4"}});
        std::vector<Atom> atoms = {{c.central, c.central}};
        std::vector<Bond> bonds;
        for (const char* n : c.residueNames) {
            atoms.push_back({n, "O"});
            bonds.emplace_back(c.central, n);
        }
        MolGraph residue = Build(atoms, bonds);
        const auto m = AsMap(match_graphs(component, residue));
        ASSERT_EQ(m.size(), 5u) << e;
        for (size_t i = 0; i < c.residueNames.size(); ++i) {
            EXPECT_EQ(m.at(c.residueNames[i]), c.expected[i]) << e << " " << c.residueNames[i];
        }
    }
}

// A phenyl ring under names the component lacks: the residue's longest
// path runs from CB round the ring and ends on the first ring atom after CG
// (CX1). It fits the component twice, ending on CD1, then on CD2; the later
// placement wins, and the ring is matched crosswise.
TEST(MolGraphTest, RingUnderOtherNamesGoesWhereTheLaterPlacementPutsIt) {
    const std::vector<Bond> ring = {{"CB", "CG"},   {"CG", "CD1"}, {"CG", "CD2"}, {"CD1", "CE1"},
                                    {"CD2", "CE2"}, {"CE1", "CZ"}, {"CE2", "CZ"}};
    MolGraph component = Build({{"CG", "C"},
                                {"CD1", "C"},
                                {"CD2", "C"},
                                {"CE1", "C"},
                                {"CE2", "C"},
                                {"CZ", "C"},
                                {"CB", "C"}},
                               ring);
    MolGraph residue = Build({{"CB", "C"},
                              {"CG", "C"},
                              {"CX1", "C"},
                              {"CX2", "C"},
                              {"CY1", "C"},
                              {"CY2", "C"},
                              {"CZ", "C"}},
                             {{"CB", "CG"},
                              {"CG", "CX1"},
                              {"CG", "CX2"},
                              {"CX1", "CY1"},
                              {"CX2", "CY2"},
                              {"CY1", "CZ"},
                              {"CY2", "CZ"}});
    MatchStats stats;
    EXPECT_EQ(AsMap(match_graphs(component, residue, kMatchStepBudget, &stats)),
              (std::map<std::string, std::string>{{"CB", "CB"},
                                                  {"CG", "CG"},
                                                  {"CX1", "CD2"},
                                                  {"CX2", "CD1"},
                                                  {"CY1", "CE2"},
                                                  {"CY2", "CE1"},
                                                  {"CZ", "CZ"}}));
    EXPECT_TRUE(stats.placementTaken);
    // Both graphs hold the result.
    EXPECT_EQ(residue.Vertex(2).match, component.FindVertex("CD2"));
    EXPECT_EQ(component.CountMarked(), 7);
}

// The path walks on their own: the longest path and its placements.
TEST(MolGraphTest, LongestPathAndItsPlacements) {
    MolGraph lone = Build({{"A", "C"}, {"B", "C"}}, {});
    std::vector<int> path(5, -1);
    EXPECT_EQ(lone.LongestPath(path.data()), 0);
    MolGraph bond = Build({{"A", "C"}, {"B", "O"}}, {{"A", "B"}});
    EXPECT_EQ(bond.LongestPath(path.data()), 2);
    // A chain of five, listed from its middle: the path runs end to end, the
    // first longest found (from the lowest start, edges newest first).
    MolGraph chain = Build({{"C3", "C"}, {"C2", "C"}, {"C4", "C"}, {"C1", "C"}, {"C5", "N"}},
                           {{"C1", "C2"}, {"C2", "C3"}, {"C3", "C4"}, {"C4", "C5"}});
    ASSERT_EQ(chain.LongestPath(path.data()), 5);
    std::vector<std::string> names;
    for (int p : path) names.push_back(chain.Vertex(p).name);
    EXPECT_EQ(names, (std::vector<std::string>{"C5", "C4", "C3", "C2", "C1"}));
    EXPECT_EQ(chain.CountMarked(), 0);

    // The chain's path in a copy of itself: once forwards; the nitrogen end
    // does not fit the other way round.
    MolGraph copy(chain);
    auto placements = find_path_embeddings(copy, 5, path.data(), chain);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0], path);
    // An all-carbon chain takes it both ways; a path of one vertex never
    // yields a placement.
    MolGraph carbons = Build({{"C1", "C"}, {"C2", "C"}, {"C3", "C"}}, {{"C1", "C2"}, {"C2", "C3"}});
    ASSERT_EQ(carbons.LongestPath(path.data()), 3);
    EXPECT_EQ(find_path_embeddings(carbons, 3, path.data(), carbons).size(), 2u);
    EXPECT_TRUE(find_path_embeddings(carbons, 1, path.data(), carbons).empty());
    // A bond between two vertices of the path that the other graph lacks
    // (a three-ring against a chain) is no placement.
    MolGraph triangle =
        Build({{"C1", "C"}, {"C2", "C"}, {"C3", "C"}}, {{"C1", "C2"}, {"C2", "C3"}, {"C3", "C1"}});
    ASSERT_EQ(triangle.LongestPath(path.data()), 3);
    EXPECT_TRUE(find_path_embeddings(carbons, 3, path.data(), triangle).empty());

    // Out of steps: nothing.
    long steps = 3;
    EXPECT_EQ(chain.LongestPath(path.data(), &steps), 0);
    EXPECT_LT(steps, 0);

    int values[] = {1, 2, 3, 4};
    reverse_ints(3, values);
    EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{3, 2, 1, 4}));
    VertexStack stack;
    stack.Init();
    int top = -1;
    EXPECT_EQ(stack.Pop(&top), 0);
    stack.Push(4);
    stack.Push(7);
    EXPECT_EQ(stack.Top(&top), 1);
    EXPECT_EQ(top, 7);
    int copied[2];
    stack.CopyTo(copied);
    EXPECT_EQ(copied[0], 7);
    EXPECT_EQ(copied[1], 4);
    EXPECT_EQ(stack.Pop(&top), 1);
    EXPECT_EQ(stack.Count(), 1);
    stack.Clear();
    EXPECT_EQ(stack.Count(), 0);
}

// Growing a match: from a matched centre, the longest path into the
// unmatched atoms is placed where it changes fewest names.
TEST(MolGraphTest, ExtendingAMatchKeepsNamesWhereItCan) {
    // Newest edges first: the residue's path goes to O2 first, and of its two
    // places, O1 (first) and O2, the one that keeps the name is taken.
    MolGraph component = Build({{"C", "C"}, {"O1", "O"}, {"O2", "O"}, {"N", "N"}},
                               {{"C", "O2"}, {"C", "O1"}, {"C", "N"}});
    MolGraph residue = Build({{"C", "C"}, {"O2", "O"}, {"OX", "O"}, {"N", "N"}},
                             {{"C", "OX"}, {"C", "N"}, {"C", "O2"}});
    component.ClearMarks();
    residue.ClearMarks();
    residue.Vertex(0).mark = component.Vertex(0).mark = 1;
    residue.Vertex(0).match = 0;
    component.Vertex(0).match = 0;
    for (int round = 0; round < 4; ++round) extend_graph_match(component, residue);
    EXPECT_EQ(residue.CountMarked(), 4);
    EXPECT_EQ(component.Vertex(residue.Vertex(1).match).name, "O2");
    EXPECT_EQ(component.Vertex(residue.Vertex(2).match).name, "O1");
    EXPECT_EQ(component.Vertex(residue.Vertex(3).match).name, "N");
}

// A grown path that fits nowhere (two nitrogens on a carbon chain, against a
// chain of carbons only) is left unmatched; its vertices do not come back as
// seeds to be grown, and placed nowhere, again and again.
TEST(MolGraphTest, ExtendingStopsAtAPathThatFitsNowhere) {
    std::vector<Atom> chain;
    std::vector<Bond> bonds;
    const char* names[] = {"C1", "C2", "C3", "C4", "C5", "C6"};
    for (int i = 0; i < 6; ++i) {
        chain.push_back({names[i], "C"});
        if (i > 0) bonds.emplace_back(names[i - 1], names[i]);
    }
    MolGraph component = Build(chain, bonds);
    chain.push_back({"N1", "N"});
    chain.push_back({"N2", "N"});
    bonds.emplace_back("C3", "N1");
    bonds.emplace_back("N1", "N2");
    MolGraph residue = Build(chain, bonds);
    component.ClearMarks();
    residue.ClearMarks();
    for (int i = 0; i < 6; ++i) {
        residue.Vertex(i).mark = component.Vertex(i).mark = 1;
        residue.Vertex(i).match = component.Vertex(i).match = i;
    }
    extend_graph_match(component, residue);  // no step limit: it must end by itself
    EXPECT_EQ(residue.CountMarked(), 6);
    EXPECT_EQ(residue.Vertex(6).match, -1);
    EXPECT_EQ(residue.Vertex(7).match, -1);
}

// End atoms of one element on one atom are placed as a set: the hydroxyl
// oxygen goes where the component has the hydrogen, and six phosphates on a
// ring with their names shuffled come back whole.
TEST(MolGraphTest, EquivalentEndAtomsArePlacedTogether) {
    MolGraph acid = Build({{"P", "P"}, {"O1", "O"}, {"O2", "O"}, {"O3", "O"}, {"C", "C"}, {"HO2", "H"}},
                          {{"P", "O1"}, {"P", "O2"}, {"P", "O3"}, {"P", "C"}, {"O2", "HO2"}});
    MolGraph residue = Build({{"P", "P"}, {"OA", "O"}, {"OB", "O"}, {"OC", "O"}, {"C", "C"}, {"H", "H"}},
                             {{"P", "OA"}, {"P", "OB"}, {"P", "OC"}, {"P", "C"}, {"OC", "H"}});
    EXPECT_EQ(AsMap(match_graphs(acid, residue)),
              (std::map<std::string, std::string>{
                  {"P", "P"}, {"OA", "O1"}, {"OB", "O3"}, {"OC", "O2"}, {"C", "C"}, {"H", "HO2"}}));

    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> bonds;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        for (const char* a : {"C", "O", "P", "O1", "O2", "O3"}) names.push_back(a + n);
        bonds.emplace_back("C" + n, "C" + std::to_string(i % 6 + 1));
        bonds.emplace_back("C" + n, "O" + n);
        bonds.emplace_back("O" + n, "P" + n);
        for (const char* o : {"O1", "O2", "O3"}) bonds.emplace_back("P" + n, o + n);
    }
    auto build = [&](const std::map<std::string, std::string>& rename) {
        std::vector<Atom> atoms;
        std::vector<Bond> b;
        for (const auto& n : names) atoms.push_back({rename.at(n).c_str(), n[0] == 'C' ? "C" : n[0] == 'P' ? "P" : "O"});
        for (const auto& [x, y] : bonds) b.emplace_back(rename.at(x).c_str(), rename.at(y).c_str());
        return Build(atoms, b);
    };
    std::map<std::string, std::string> same, shuffled;
    std::vector<std::string> permuted = names;
    std::shuffle(permuted.begin(), permuted.end(), std::mt19937(3));
    for (size_t i = 0; i < names.size(); ++i) {
        same[names[i]] = names[i];
        shuffled[names[i]] = permuted[i];
    }
    MolGraph component = build(same);
    MolGraph residue6 = build(shuffled);
    EXPECT_EQ(match_graphs(component, residue6, 20000).size(), names.size());
}

// A fused ring system (steroid skeleton) with shuffled names: the match must
// give back a graph identical to the component's, names included.
TEST(MolGraphTest, ShuffledFusedRingsComeBack) {
    std::vector<std::string> names;
    for (int i = 1; i <= 19; ++i) names.push_back("C" + std::to_string(i));
    const std::vector<std::pair<int, int>> bonds = {
        {1, 2},  {2, 3},   {3, 4},   {4, 5},   {5, 10},  {10, 1}, {5, 6},   {6, 7},   {7, 8},
        {8, 9},  {9, 10},  {8, 14},  {14, 13}, {13, 12}, {12, 11}, {11, 9}, {13, 17}, {17, 16},
        {16, 15}, {15, 14}, {10, 19}, {13, 18}};
    std::vector<Atom> atoms;
    for (const auto& n : names) atoms.push_back({n.c_str(), "C"});
    std::vector<Bond> componentBonds;
    for (const auto& [a, b] : bonds) componentBonds.emplace_back(names[a - 1].c_str(), names[b - 1].c_str());
    MolGraph component = Build(atoms, componentBonds);

    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> shuffled = names;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::vector<Atom> residueAtoms;
        for (const auto& n : shuffled) residueAtoms.push_back({n.c_str(), "C"});
        // residue atom k stands where component atom k stands
        std::vector<Bond> residueBonds;
        for (const auto& [a, b] : bonds) residueBonds.emplace_back(shuffled[a - 1].c_str(), shuffled[b - 1].c_str());
        MolGraph residue = Build(residueAtoms, residueBonds);
        const auto m = AsMap(match_graphs(component, residue));
        ASSERT_EQ(m.size(), names.size());
        // Every bond of the renamed residue is a component bond.
        for (const auto& [a, b] : bonds) {
            const std::string x = m.at(shuffled[a - 1]), y = m.at(shuffled[b - 1]);
            const int ix = component.FindVertex(x.c_str());
            const auto& edges = component.Vertex(ix).edges;
            EXPECT_TRUE(std::any_of(edges.begin(), edges.end(),
                                    [&](const MolEdge& e) { return component.Vertex(e.target).name == y; }))
                << x << "-" << y;
        }
    }
}

TEST(MolGraphTest, SearchStopsAtItsBudget) {
    // Twelve carbons in a ring against a ring of twelve: 24 equivalent
    // placements. A budget of a few steps ends the search early.
    std::vector<std::string> names, other;
    for (int i = 0; i < 12; ++i) {
        names.push_back("C" + std::to_string(i));
        other.push_back("X" + std::to_string(i));
    }
    auto ring = [](const std::vector<std::string>& n) {
        std::vector<Atom> atoms;
        std::vector<Bond> bonds;
        for (size_t i = 0; i < n.size(); ++i) {
            atoms.push_back({n[i].c_str(), "C"});
            bonds.emplace_back(n[i].c_str(), n[(i + 1) % n.size()].c_str());
        }
        return Build(atoms, bonds);
    };
    MolGraph component = ring(names);
    MolGraph residue = ring(other);
    EXPECT_EQ(match_graphs(component, residue).size(), 12u);
    EXPECT_TRUE(match_graphs(component, residue, 3).empty());
}

TEST(MolGraphTest, ResiduesWithoutHeavyAtomsOrVertices) {
    MolGraph component = Build(kEthanolAtoms, kEthanolBonds);
    MolGraph empty(0);
    EXPECT_TRUE(match_graphs(component, empty).empty());
    MolGraph lone = Build({{"OW", "O"}}, {});
    EXPECT_EQ(AsMap(match_graphs(component, lone)).at("OW"), "O");
}

}  // namespace
