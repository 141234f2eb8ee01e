// The component dictionary the builder made from the monomer library, and
// graph matching on real residues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "core/ErrorLog.h"
#include "refdata/AtomNameMaps.h"
#include "refdata/ChemComponent.h"
#include "refdata/ComponentDictionary.h"
#include "refdata/FilterLibrary.h"
#include "refdata/GraphCache.h"
#include "refdata/MolGraph.h"

namespace {

namespace fs = std::filesystem;
using refdata_test::run_command;

// Library root that the library tests walk and read files from directly.
const std::string kLibrary = "/usr/share/refmac/monomers";

// Runs the refdata tool on the test data root. stderr is merged into the output the checks search.
refdata_test::CommandResult Refdata(const std::string& args) {
    return run_command(std::string(TOOLS_DIR) + "/refdata --root " + DATAROOT_DIR + " " + args + " 2>&1");
}

// Each case gives the required start of the tool's output, text that must appear in it and text
// that must not.
TEST(ComponentToolTest, ShowsComponentsInDictionaryNames) {
    struct Case {
        const char* id;
        const char* first;  // start of the first line
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"ALA", "ALA\tATOMP\tC3 H5 N1 O2\t11\t6\n",
         {"atom\tOXT\tO\t", "bond\tC\tOXT\tSING\n", "atom\t1HB\tH\t0\t1\n"},
         {"atom\tHB1\t"}},
        {"T", "T\tATOMN\t", {"atom\tC5M\tC\t", "atom\t1H5M\tH\t", "atom\tO1P\t", "atom\t1H2*\t"}, {"atom\tC7\t", "atom\tO2*\t"}},
        {"A", "A\tATOMN\t", {"atom\tC1*\tC\t", "atom\tO1P\tO\t", "atom\tO2*\t", "atom\t2HO*\t", "atom\t1H6\t"}, {"'"}},
        {"ANOO", "ANOO\tATOMN\t", {"atom\t1H2*\tH\t0\t1\n", "atom\t2H2*\t", "bond\tC2*\t1H2*\tSING\n"}, {"atom\tO2*\t", "2HO*"}},
        {"HOH", "HOH\tHETAS\tH2 O1\t3\t1\n", {"atom\tO\tO\t", "atom\t1H\tH\t"}, {}},
        {"ZN", "ZN\tHETAI\tZN1\t1\t1\n", {"atom\tZN\tZN\t0\t0\n"}, {"bond"}},
        {"NAG", "NAG\tATOMS\tC8 H15 N1 O6\t", {"atom\tC1\tC\t"}, {}},
        {"HEM", "HEM\tHETAIN\t", {"atom\tFE\tFE\t0\t0\n"}, {}},
        {"MSE", "MSE\tATOMP\t", {"atom\tSE\tSE\t", "atom\tHB2\t"}, {}},
        // Today's deoxy names keep the library's names (the readers name
        // such a residue by its base); other nucleotides take the older
        // spelling of the sugar-phosphate names.
        {"DA", "DA\tATOMN\t", {"atom\tC1'\tC\t", "atom\tOP1\tO\t"}, {"*"}},
        {"5CM", "5CM\tATOMN\t", {"atom\tC1*\tC\t", "atom\tO1P\tO\t", "atom\tC5A\tC\t", "atom\tH5**\tH\t"}, {"'", "OP1"}},
    };
    for (const auto& k : cases) {
        const auto r = Refdata(std::string("component ") + k.id);
        EXPECT_EQ(r.status, 0) << k.id << "\n" << r.out;
        EXPECT_EQ(r.out.rfind(k.first, 0), 0u) << r.out.substr(0, 80);
        for (const auto& p : k.present) EXPECT_NE(r.out.find(p), std::string::npos) << k.id << " lacks " << p;
        for (const auto& a : k.absent) EXPECT_EQ(r.out.find(a), std::string::npos) << k.id << " has " << a;
    }
    // Every bond once.
    const auto ala = Refdata("component ALA");
    // ALA prints one header line, 11 atom lines and 10 bond lines. The total of 22 only holds if
    // each bond is printed once, not from both ends.
    EXPECT_EQ(std::count(ala.out.begin(), ala.out.end(), '\n'), 1 + 11 + 10);

    // An unknown id exits with status 1 and names the missing component.
    const auto missing = Refdata("component NOSUCH");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("no component \"NOSUCH\""), std::string::npos) << missing.out;
}

// ------------------------------------------------- against the library itself

// A small reader of the library's atom and bond loops, independent of the
// builder's: quoted values end at a quote followed by white space.
struct Loops {
    // Each row maps a loop column name (without the category prefix) to that row's value.
    std::vector<std::map<std::string, std::string>> atoms, bonds;
};

// Splits on whitespace. A quoted token ends only at its quote character when that is followed by
// whitespace or the end of the line, so `"C1'" C` gives C1' and C. A token without a closing quote
// runs to the end of the line.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        const char q = line[i];
        if (q == '\'' || q == '"') {
            size_t j = i + 1;
            while (j < line.size() && !(line[j] == q && (j + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[j + 1]))))) ++j;
            out.push_back(line.substr(i + 1, j - i - 1));
            i = j + 1;
        } else {
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

// A `loop_` or `data_` line resets the columns. `_chem_comp_atom.` and `_chem_comp_bond.` lines
// add columns and pick the target list. Any other `_` line stops collection. Tokens pool in
// `pending`, so a row split over several lines still fills once enough tokens arrive.
Loops ReadLoops(const std::string& path) {
    Loops loops;
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> columns;
    std::vector<std::map<std::string, std::string>>* target = nullptr;
    std::vector<std::string> pending;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("loop_", 0) == 0 || line.rfind("data_", 0) == 0) {
            target = nullptr;
            columns.clear();
            continue;
        }
        if (line.rfind("_chem_comp_atom.", 0) == 0 || line.rfind("_chem_comp_bond.", 0) == 0) {
            target = line.rfind("_chem_comp_atom.", 0) == 0 ? &loops.atoms : &loops.bonds;
            columns.push_back(line.substr(line.find('.') + 1));
            continue;
        }
        if (line.empty() || line[0] == '_' || line[0] == '#' || target == nullptr) {
            if (line[0] == '_') target = nullptr;
            continue;
        }
        for (auto& t : Tokens(line)) pending.push_back(t);
        // Whole rows are taken while enough tokens are pooled, and leftover tokens wait for the
        // next line.
        while (pending.size() >= columns.size() && !columns.empty()) {
            std::map<std::string, std::string> row;
            for (size_t c = 0; c < columns.size(); ++c) row[columns[c]] = pending[c];
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(columns.size()));
            target->push_back(row);
        }
    }
    return loops;
}

// The library's group word of a component ("DNA", "RNA", "L-peptide"):
// the group column of the first chem_comp row of its comp_list block.
std::string LibraryGroup(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> columns;
    bool list = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("data_", 0) == 0) {
            if (list) break;
            list = line == "data_comp_list";
            continue;
        }
        if (!list) continue;
        if (line.rfind("_chem_comp.", 0) == 0) {
            // 11 is the length of "_chem_comp.". The column name runs to the first space or tab
            // after it.
            columns.push_back(line.substr(11, line.find_first_of(" \t", 11) - 11));
            continue;
        }
        if (columns.empty() || line.empty() || line[0] == '_' || line[0] == '#' || line.rfind("loop_", 0) == 0) continue;
        const std::vector<std::string> row = Tokens(line);
        for (size_t c = 0; c < columns.size() && c < row.size(); ++c) {
            if (columns[c] == "group") return row[c];
        }
        break;
    }
    return "";
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Strips only spaces, not tabs. An all-space string gives "".
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Each test loads the built library first and frees the filter library afterwards.
class ComponentDataTest : public ::testing::Test {
  protected:
    void SetUp() override { refdata_test::load_built_library(); }
    void TearDown() override { free_filter_library(); }
};

// A sample of library files read here on their own: atom and bond counts
// and element symbols survive (plus OXT where added), and components other
// than the standard residues keep the library's atom names.
TEST_F(ComponentDataTest, SampleOfTheLibrarySurvives) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(kLibrary)) {
        // Only `.cif` files whose stem has no underscore count as component files.
        if (e.path().extension() == ".cif" && e.path().stem().string().find('_') == std::string::npos) {
            files.push_back(e.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 11000u);
    std::vector<std::string> sample;
    // Every 97th file in sorted order, plus a fixed list of well-known components, gives a sample
    // that is the same on each run.
    for (size_t i = 0; i < files.size(); i += 97) sample.push_back(files[i]);
    for (const char* f : {"a/ALA.cif", "m/MSE.cif", "h/HEM.cif", "n/NAG.cif", "a/ATP.cif", "c/CLR.cif", "c/CLA.cif",
                          "s/SO4.cif", "z/ZN.cif", "d/DA.cif", "g/GLY.cif", "b/B49.cif"}) {
        sample.push_back(kLibrary + "/" + f);
    }
    // These components may have atom names that differ from the library's, so their names are not
    // checked one by one.
    const std::set<std::string> renamed = {"HOH", "A", "C", "G", "I", "U", "T", "DT"};
    int nucleotides = 0;
    int checked = 0;
    for (const auto& path : sample) {
        const std::string id = Upper(fs::path(path).stem().string());
        if (id == "T") continue;  // T is made from DT
        SCOPED_TRACE(path);
        const Loops lib = ReadLoops(path);
        ChemComponent* c = find_component(id.c_str());
        ASSERT_NE(c, nullptr);
        // True when the dictionary has an OXT the library file lacks. That adds one atom, one O
        // and one bond to what the library gives.
        const bool oxtAdded = c->FindAtom("OXT") != nullptr &&
                              std::none_of(lib.atoms.begin(), lib.atoms.end(),
                                           [](const auto& a) { return Upper(Trim(a.at("atom_id"))) == "OXT"; });
        EXPECT_EQ(c->atomCount, static_cast<int>(lib.atoms.size()) + oxtAdded);
        int bonds = 0;
        std::multiset<std::string> elements;
        for (int i = 0; i < c->atomCount; ++i) {
            bonds += c->GetAtom(i)->BondCount();
            elements.insert(c->GetAtom(i)->element);
        }
        // Each bond sits in the lists of both its atoms, so the bond total is twice the number of
        // library bond rows.
        EXPECT_EQ(bonds, 2 * (static_cast<int>(lib.bonds.size()) + oxtAdded));
        std::multiset<std::string> libElements;
        for (const auto& a : lib.atoms) libElements.insert(Upper(a.at("type_symbol")));
        if (oxtAdded) libElements.insert("O");
        EXPECT_EQ(elements, libElements);
        // Nucleotides take the older spelling (NucleotidesTakeTheOlderSpelling).
        const std::string group = Upper(LibraryGroup(path));
        const bool nucleotide = group == "DNA" || group == "RNA";
        nucleotides += nucleotide;
        // Only components that are not renamed, have no hydrogen name map and are not nucleotides
        // must keep every library atom name.
        const bool standard = renamed.count(id) || find_carbon_hydrogen_map(id.c_str()) != nullptr ||
                              find_nitrogen_hydrogen_map(id.c_str()) != nullptr || nucleotide;
        if (!standard) {
            for (const auto& a : lib.atoms) {
                EXPECT_NE(c->FindAtom(Upper(Trim(a.at("atom_id"))).c_str()), nullptr) << a.at("atom_id");
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 120);
    EXPECT_GT(nucleotides, 0);
}

// The older spelling of a modified nucleotide's atom, as the naming
// conventions give it: "*" for the sugar prime and O1P, O2P, O3P for the
// phosphate oxygens (with their hydrogens and the 5'-hydroxyl hydrogen),
// O1* being the ring oxygen O4*.
std::string OlderNucleotideName(const std::string& name) {
    // Phosphate oxygens, their hydrogens and the 5'-hydroxyl hydrogen map directly. Any other name
    // is spelled through the rules below.
    static const std::map<std::string, std::string> kPhosphate = {
        {"OP1", "O1P"}, {"OP2", "O2P"}, {"OP3", "O3P"}, {"HOP2", "2HOP"}, {"HOP3", "3HOP"}, {"HO5'", "H5T"}};
    if (kPhosphate.count(name)) return kPhosphate.at(name);
    std::string older = name;
    // Only the first five characters have ' replaced by *, so H5'' becomes H5** and C1' becomes
    // C1*.
    for (size_t i = 0; i < older.size() && i < 5; ++i) {
        if (older[i] == '\'') older[i] = '*';
    }
    // These run after the prime replacement, so O1' reaches O4* by way of O1*.
    if (older == "O1*") older = "O4*";
    if (older == "O5T") older = "O3P";
    return older;
}

// Every DNA and RNA component of the library besides the six bases and
// their deoxy names (DA ... DU, kept as the library has them), and the
// modified nucleotides the readers list, is in the dictionary under the
// older spelling of its library names (the names the readers give such a
// residue), elements and bonds kept; where that spelling would give two
// atoms one name, under the library's own names.
TEST_F(ComponentDataTest, NucleotidesTakeTheOlderSpelling) {
    // Modified nucleotides that the readers list are checked even when their library group is
    // neither DNA nor RNA.
    const std::set<std::string> listed = {"2MG", "M2G", "OMG", "YG",  "OMC", "PSU", "H2U", "RIA", "UR3",
                                          "5MC", "7MG", "1MA", "4SU", "2MA", "OMU", "5MU", "1MG", "MIA"};
    const std::set<std::string> bases = {"A", "C", "G", "I", "T", "U", "DA", "DC", "DG", "DI", "DT", "DU"};
    int checked = 0, kept = 0;
    for (const auto& e : fs::recursive_directory_iterator(kLibrary)) {
        if (e.path().extension() != ".cif" || e.path().stem().string().find('_') != std::string::npos) continue;
        const std::string id = Upper(e.path().stem().string());
        if (bases.count(id)) continue;
        const std::string group = Upper(LibraryGroup(e.path().string()));
        if (group != "DNA" && group != "RNA" && !listed.count(id)) continue;
        SCOPED_TRACE(e.path().string());
        ChemComponent* c = find_component(id.c_str());
        ASSERT_NE(c, nullptr);
        // The ATOMN record type is only required of DNA and RNA group members.
        if (group == "DNA" || group == "RNA") {
            EXPECT_EQ(c->recordType, "ATOMN");
        }

        const Loops lib = ReadLoops(e.path().string());
        std::map<std::string, std::string> to;
        std::set<std::string> names;
        bool unique = true;
        for (const auto& a : lib.atoms) {
            const std::string name = Upper(Trim(a.at("atom_id")));
            to[name] = OlderNucleotideName(name);
            // If two library names give the same older name, `unique` turns false. The whole
            // component then keeps its library names and counts in `kept`.
            unique = names.insert(to[name]).second && unique;
        }
        if (!unique) {
            for (auto& [from, older] : to) older = from;
            ++kept;
        }
        // Unlike the sample test, an exact count is required here: no OXT is allowed for
        // nucleotides.
        ASSERT_EQ(c->atomCount, static_cast<int>(lib.atoms.size()));
        for (const auto& a : lib.atoms) {
            const std::string name = to[Upper(Trim(a.at("atom_id")))];
            const _SIndex* found = c->FindAtom(name.c_str());
            ASSERT_NE(found, nullptr) << a.at("atom_id") << " as " << name;
            EXPECT_EQ(c->GetAtom(found->GetIndex())->element, Upper(a.at("type_symbol"))) << name;
        }
        // Each library bond is looked up in the first atom's bond list only, under the mapped
        // names.
        for (const auto& b : lib.bonds) {
            const std::string first = to[Upper(Trim(b.at("atom_id_1")))];
            const std::string second = to[Upper(Trim(b.at("atom_id_2")))];
            const ComponentAtom* atom = c->GetAtom(c->FindAtom(first.c_str())->GetIndex());
            const auto& bonded = atom->bondedNames;
            EXPECT_NE(std::find(bonded.begin(), bonded.end(), second), bonded.end()) << first << "-" << second;
        }
        ++checked;
    }
    // The library's DNA and RNA components, less the bases.
    EXPECT_GT(checked, 200);
    EXPECT_LE(kept, 1);  // RIA names two ring oxygens O1' and O4'
}

// ------------------------------------------------------------ graph matching

struct ResidueAtom {
    std::string name, element;
    double x, y, z;
};

// Elements not in the table get 1.5.
double CovalentRadius(const std::string& element) {
    static const std::map<std::string, double> kRadii = {{"H", 0.31}, {"C", 0.76}, {"N", 0.71}, {"O", 0.66},
                                                         {"S", 1.05}, {"P", 1.07}, {"FE", 1.32}, {"MG", 1.41}};
    const auto found = kRadii.find(element);
    return found != kRadii.end() ? found->second : 1.5;
}

// A residue graph the way the residue matching makes one: atoms bonded by
// distance, no bond between two hydrogens.
MolGraph ResidueGraph(const std::vector<ResidueAtom>& atoms) {
    MolGraph g(static_cast<int>(atoms.size()));
    for (size_t i = 0; i < atoms.size(); ++i) g.AddVertex(static_cast<int>(i), atoms[i].element.c_str(), atoms[i].name.c_str());
    for (size_t i = 0; i < atoms.size(); ++i) {
        for (size_t j = i + 1; j < atoms.size(); ++j) {
            const auto& a = atoms[i];
            const auto& b = atoms[j];
            if (a.element == "H" && b.element == "H") continue;
            const double d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
            if (d < CovalentRadius(a.element) + CovalentRadius(b.element) + 0.45) {
                g.AddEdge(a.name.c_str(), b.name.c_str(), 1, 0);
                g.AddEdge(b.name.c_str(), a.name.c_str(), 1, 0);
            }
        }
    }
    return g;
}

// Each fixture line gives name, element, x, y and z separated by whitespace. Empty lines and lines
// starting with # are skipped.
std::vector<ResidueAtom> FromFixture(const std::string& name) {
    std::vector<ResidueAtom> atoms;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/refdata/" + name);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ResidueAtom a;
        words >> a.name >> a.element >> a.x >> a.y >> a.z;
        atoms.push_back(a);
    }
    return atoms;
}

// Takes the component's ideal coordinates. `std::stod` throws if a coordinate string is empty or
// not a number.
std::vector<ResidueAtom> FromIdealCoordinates(ChemComponent& c) {
    std::vector<ResidueAtom> atoms;
    for (int i = 0; i < c.atomCount; ++i) {
        const ComponentAtom& a = *c.GetAtom(i);
        atoms.push_back({a.name, a.element, std::stod(a.x), std::stod(a.y), std::stod(a.z)});
    }
    return atoms;
}

// Names shuffled among the atoms of each element.
std::vector<ResidueAtom> Shuffled(std::vector<ResidueAtom> atoms, unsigned seed) {
    std::vector<std::string> names;
    for (const auto& a : atoms) names.push_back(a.name);
    std::shuffle(names.begin(), names.end(), std::mt19937(seed));
    for (size_t i = 0; i < atoms.size(); ++i) atoms[i].name = names[i];
    return atoms;
}

// Returns false if a is not a vertex. Otherwise it looks for b among a's edge targets.
bool Bonded(MolGraph& g, const std::string& a, const std::string& b) {
    const int i = g.FindVertex(a.c_str());
    if (i < 0) return false;
    for (const auto& e : g.Vertex(i).edges) {
        if (g.Vertex(e.target).name == b) return true;
    }
    return false;
}

// The renamed residue must be the component: same elements, every residue
// bond a component bond, every name once.
void ExpectRenamedIsComponent(MolGraph& component, MolGraph& residue, const std::vector<MatchPair>& pairs) {
    std::map<std::string, std::string> to;
    for (const auto& p : pairs) to[p.residueName] = p.componentName;
    std::set<std::string> used;
    for (int v = 0; v < residue.VertexCount(); ++v) {
        const MolVertex& rv = residue.Vertex(v);
        ASSERT_TRUE(to.count(rv.name)) << rv.name << " unmatched";
        const std::string& n = to[rv.name];
        EXPECT_TRUE(used.insert(n).second) << n << " twice";
        EXPECT_EQ(component.Vertex(component.FindVertex(n.c_str())).element, rv.element);
        for (const auto& e : rv.edges) {
            EXPECT_TRUE(Bonded(component, n, to[residue.Vertex(e.target).name]))
                << rv.name << "-" << residue.Vertex(e.target).name << " as " << n << "-" << to[residue.Vertex(e.target).name];
        }
    }
}

TEST_F(ComponentDataTest, SterolOfARealEntryComesBack) {
    MolGraph* component = graph_cache()->Get("CLR", 0);
    ASSERT_NE(component, nullptr);
    const std::vector<ResidueAtom> sterol = FromFixture("7CFN_CLR.txt");
    // The fixture residue has 28 atoms, and all of them must be matched.
    ASSERT_EQ(sterol.size(), 28u);
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const auto shuffled = Shuffled(sterol, seed);
        MolGraph residue = ResidueGraph(shuffled);
        ASSERT_EQ(residue.IsConnected(), 1);
        const auto pairs = match_graphs(*component, residue);
        ASSERT_EQ(pairs.size(), 28u) << "seed " << seed;
        ExpectRenamedIsComponent(*component, residue, pairs);
        // Only the two methyls at the end of the tail are alike.
        int back = 0;
        for (size_t i = 0; i < shuffled.size(); ++i) {
            // Counts atoms whose shuffled name was matched back to the name that atom had before
            // shuffling. The ≥ 26 of 28 leaves room for the two tail methyls swapping.
            for (const auto& p : pairs) back += p.residueName == shuffled[i].name && p.componentName == sterol[i].name;
        }
        EXPECT_GE(back, 26) << "seed " << seed;
    }
    // As deposited, every atom keeps its name.
    MolGraph asIs = ResidueGraph(sterol);
    // With deposited names, each matched pair keeps the same name on both sides.
    for (const auto& p : match_graphs(*component, asIs)) EXPECT_EQ(p.residueName, p.componentName);
}

TEST_F(ComponentDataTest, HaemWithHydrogensComesBack) {
    ChemComponent* haem = find_component("HEM");
    ASSERT_NE(haem, nullptr);
    MolGraph* component = graph_cache()->Get("HEM", 0);
    ASSERT_NE(component, nullptr);
    // Built from the dictionary's own ideal coordinates, so distance bonding should reproduce the
    // component's bonds, hydrogens included.
    const auto ideal = FromIdealCoordinates(*haem);
    for (unsigned seed = 1; seed <= 3; ++seed) {
        MolGraph residue = ResidueGraph(Shuffled(ideal, seed));
        ASSERT_EQ(residue.IsConnected(), 1);
        const auto pairs = match_graphs(*component, residue);
        ASSERT_EQ(pairs.size(), ideal.size());
        ExpectRenamedIsComponent(*component, residue, pairs);
    }
}

TEST_F(ComponentDataTest, MissingExtraAndLooseAtoms) {
    MolGraph* component = graph_cache()->Get("CLR", 0);
    ASSERT_NE(component, nullptr);
    std::vector<ResidueAtom> sterol = FromFixture("7CFN_CLR.txt");

    auto missing = sterol;
    // Without C27, the other 27 atoms are still all matched.
    missing.erase(std::find_if(missing.begin(), missing.end(), [](const auto& a) { return a.name == "C27"; }));
    MolGraph withoutOne = ResidueGraph(Shuffled(missing, 9));
    EXPECT_EQ(match_graphs(*component, withoutOne).size(), 27u);

    auto extra = sterol;
    // A copy of the first atom moved 1.5 along x and named CX. An atom the component lacks makes
    // the match come back empty.
    ResidueAtom c = extra[0];  // a carbon sticking out of C1
    c.name = "CX";
    c.x += 1.5;
    extra.push_back(c);
    MolGraph withExtra = ResidueGraph(extra);
    EXPECT_TRUE(match_graphs(*component, withExtra).empty());

    auto loose = sterol;
    for (auto& a : loose) {
        // Moving O1 5 along x breaks the distance bond that tied it to the ring, so the graph
        // splits.
        if (a.name == "O1") a.x += 5;  // the hydroxyl oxygen far away
    }
    EXPECT_EQ(ResidueGraph(loose).IsConnected(), 0);
}

TEST_F(ComponentDataTest, SymmetricIonsAndSingleAtoms) {
    // A single-atom component has no cached graph.
    EXPECT_EQ(graph_cache()->Get("ZN", 0), nullptr);
    for (const char* id : {"SO4", "PO4"}) {
        MolGraph* component = graph_cache()->Get(id, 0);
        ASSERT_NE(component, nullptr) << id;
        std::vector<ResidueAtom> atoms = FromIdealCoordinates(*find_component(id));
        const std::string center = id[0] == 'S' ? "S" : "P";
        std::vector<std::string> oxygens;
        int k = 0;
        // Oxygens are renamed X1, X2, ... in the order they appear, and their original names are
        // kept in that order.
        for (auto& a : atoms) {
            if (a.element == "O") {
                oxygens.push_back(a.name);
                a.name = "X" + std::to_string(++k);
            }
        }
        MolGraph residue = ResidueGraph(atoms);
        std::map<std::string, std::string> m;
        for (const auto& p : match_graphs(*component, residue)) m[p.residueName] = p.componentName;
        EXPECT_EQ(m[center], center);
        // Foreign names go onto the component's oxygens in order.
        for (size_t i = 0; i < oxygens.size(); ++i) EXPECT_EQ(m["X" + std::to_string(i + 1)], oxygens[i]) << id;
    }
}

}  // namespace
