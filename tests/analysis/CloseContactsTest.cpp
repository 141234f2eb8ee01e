// The letter's contact search on small hand-made entries (read from PDB
// text) and on real entries against gemmi.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../input/InputTestSupport.h"
#include "analysis/CloseContacts.h"
#include "core/ErrorLog.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"

namespace {

struct PdbAtom {
    const char* record;  // "ATOM" or "HETATM"
    const char* name;
    const char* residue;
    char chain;
    int number;
    double x, y, z;
    double occupancy = 1.0;
    const char* element = "";
    char alt = ' ';
};

std::string pdb_text(const std::string& cryst1, const std::vector<PdbAtom>& atoms, const std::string& extra = "") {
    std::string text = "HEADER    TEST                                    01-JAN-00   1TST              \n";
    text += extra;
    text += cryst1 + "\n";
    int serial = 0;
    for (const PdbAtom& a : atoms) {
        std::string element = a.element[0] != 0 ? a.element : std::string(1, a.name[0]);
        char name[8];
        if (std::strlen(a.name) < 4)
            std::snprintf(name, sizeof name, " %-3s", a.name);
        else
            std::snprintf(name, sizeof name, "%-4s", a.name);
        char line[128];
        std::snprintf(line, sizeof line, "%-6s%5d %4s%c%3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", a.record,
                      ++serial, name, a.alt, a.residue, a.chain, a.number, a.x, a.y, a.z, a.occupancy, 20.0,
                      element.c_str());
        text += line;
    }
    text += "END\n";
    return text;
}

class Contacts : public ::testing::Test {
  protected:
    void SetUp() override { input_test::load_library(); }

    std::unique_ptr<ValidationEntry> run(const std::string& text, int flag = 1) {
        input_test::ReadResult read = input_test::read_structure_text(text);
        EXPECT_NE(read.status, 0) << read.log;
        if (!read.entry) return nullptr;
        FindCloseContacts(*read.entry, 3.5, flag);
        return std::move(read.entry);
    }
};

std::string describe(const CloseContact& c) {
    char text[200];
    std::snprintf(text, sizeof text, "%s %s %d %s - %s %s %d %s op %d (%d %d %d) %.2f", c.chain1.c_str(),
                  c.residue_name1.c_str(), c.residue_number1, c.atom_name1.c_str(), c.chain2.c_str(),
                  c.residue_name2.c_str(), c.residue_number2, c.atom_name2.c_str(), c.operator_number, c.shift_a,
                  c.shift_b, c.shift_c, c.distance);
    return text;
}

std::vector<std::string> list_of(const ValidationEntry& e, int which) {
    std::vector<std::string> out;
    for (const auto& c : e.contacts[static_cast<size_t>(which)]) out.push_back(describe(*c));
    return out;
}

std::vector<std::pair<int, int>> read_pairs(const ValidationEntry& e) {
    std::vector<std::pair<int, int>> out;
    for (const auto& c : e.contacts[ValidationEntry::kAsymContacts])
        out.emplace_back(std::min(c->serial1, c->serial2), std::max(c->serial1, c->serial2));
    return out;
}

const char kP1[] = "CRYST1   40.000   40.000   40.000  90.00  90.00  90.00 P 1           1          ";

TEST_F(Contacts, DisulfidesAndTheCovalentCeiling) {
    struct Case {
        const char* name;
        const char* residue2;
        double distance;
        double occupancy;
        bool reported;
    } cases[] = {
        {"CYS-CYS SG", "CYS", 2.05, 1.0, false}, {"CYS-CSD SG", "CSD", 2.05, 1.0, true},
        {"full at 2.198", "CSD", 2.198, 1.0, false}, {"halves at 2.198", "CSD", 2.198, 0.5, true},
        {"full at 2.19", "CSD", 2.19, 1.0, true},
    };
    for (const Case& c : cases) {
        auto e = run(pdb_text(kP1, {{"ATOM", "SG", "CYS", 'A', 3, 10, 10, 10, c.occupancy, "S"},
                                    {"ATOM", "SG", c.residue2, 'A', 30, 10 + c.distance, 10, 10, c.occupancy, "S"}}));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->contacts[ValidationEntry::kAsymContacts].size(), c.reported ? 1u : 0u) << c.name;
        EXPECT_TRUE(e->contacts[ValidationEntry::kSymmetryContacts].empty()) << c.name;
    }
}

TEST_F(Contacts, AlternateLocationsAAndBAreNeverPaired) {
    auto e = run(pdb_text(kP1, {{"HETATM", "O", "HOH", 'W', 1, 10, 10, 10, 0.5, "O", 'A'},
                                {"HETATM", "O", "HOH", 'W', 2, 11.5, 10, 10, 0.5, "O", 'B'},
                                {"HETATM", "O", "HOH", 'W', 3, 10, 11.5, 10, 1.0, "O"}}));
    ASSERT_TRUE(e);
    const auto asym = list_of(*e, ValidationEntry::kAsymContacts);
    // 1A-3 (1.5 A) and 2B-3 (2.12 A); 1A-2B (1.5 A) never.
    ASSERT_EQ(asym.size(), 2u);
    for (const auto& c : read_pairs(*e)) EXPECT_NE(c, std::make_pair(1, 2));
}

TEST_F(Contacts, WaterOnATwoFoldAxisIsOneSpecialPosition) {
    // P 1 2 1: (-x, y, -z) keeps a point on the b axis in place.
    const char cryst[] = "CRYST1   30.000   40.000   50.000  90.00  90.00  90.00 P 1 2 1       2          ";
    auto e = run(pdb_text(cryst, {{"HETATM", "O", "HOH", 'W', 1, 0.0, 12.0, 0.0, 0.5, "O"},
                                  {"HETATM", "O", "HOH", 'W', 2, 10.0, 12.0, 10.0, 1.0, "O"}}));
    ASSERT_TRUE(e);
    ASSERT_EQ(e->crystal->OperatorCount(), 2);
    EXPECT_TRUE(e->contacts[ValidationEntry::kAsymContacts].empty());
    EXPECT_TRUE(e->contacts[ValidationEntry::kSymmetryContacts].empty());
    const auto special = list_of(*e, ValidationEntry::kSpecialPositions);
    ASSERT_EQ(special.size(), 1u);
    EXPECT_NE(special[0].find("HOH 1 O - W HOH 1 O op 2"), std::string::npos) << special[0];
}

TEST_F(Contacts, IsolatedMovedAndBoundWaters) {
    // P 1 2 1, 30 x 40 x 50. Water 1: its only polar partner (SER OG) is
    // next to it through the two-fold: isolated and moved (operator 2).
    // Water 2: its only partner is one cell along a: isolated, not moved.
    // Water 3: 2.8 A from a THR OG1 in the asymmetric unit: bound.
    // Waters 4 and 5: 2.8 A apart and alone: neither is isolated.
    const char cryst[] = "CRYST1   30.000   40.000   50.000  90.00  90.00  90.00 P 1 2 1       2          ";
    auto e = run(pdb_text(cryst, {
                                     {"ATOM", "OG", "SER", 'A', 1, -1.5, 5.0, -2.8, 1.0, "O"},
                                     {"ATOM", "OG1", "THR", 'A', 5, 12.0, 20.0, 20.0, 1.0, "O"},
                                     {"ATOM", "OD1", "ASP", 'A', 9, 8.0, 30.0, 25.0, 1.0, "O"},
                                     {"HETATM", "O", "HOH", 'W', 1, 1.5, 5.0, 0.0, 1.0, "O"},
                                     {"HETATM", "O", "HOH", 'W', 2, 35.3, 30.0, 25.0, 1.0, "O"},
                                     {"HETATM", "O", "HOH", 'W', 3, 14.8, 20.0, 20.0, 1.0, "O"},
                                     {"HETATM", "O", "HOH", 'W', 4, 20.0, 8.0, 12.0, 1.0, "O"},
                                     {"HETATM", "O", "HOH", 'W', 5, 22.8, 8.0, 12.0, 1.0, "O"},
                                 }));
    ASSERT_TRUE(e);
    std::vector<int> isolated;
    for (const auto& w : e->contacts[ValidationEntry::kIsolatedWaters]) {
        isolated.push_back(w->serial1);
        EXPECT_EQ(w->status, 1);
        EXPECT_EQ(w->residue_name1, "HOH");
    }
    EXPECT_EQ(isolated, (std::vector<int>{4, 5})) << "serials of waters 1 and 2";
    const auto& moved = e->contacts[ValidationEntry::kMovedWaters];
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->serial1, 4);
    EXPECT_EQ(moved[0]->operator_number, 1);  // 0-based: the two-fold
    const auto& water2 = *e->contacts[ValidationEntry::kIsolatedWaters][1];
    EXPECT_EQ(water2.operator_number, 0);  // moved by a lattice shift only
}

TEST_F(Contacts, EntryWithoutCrystalRecordKeepsItsLists) {
    input_test::ReadResult read = input_test::read_structure_text(
        pdb_text(kP1, {{"ATOM", "SG", "CYS", 'A', 3, 10, 10, 10, 1.0, "S"}, {"ATOM", "SG", "CSD", 'A', 30, 12, 10, 10, 1.0, "S"}}));
    ASSERT_TRUE(read.entry);
    ValidationEntry& e = *read.entry;
    e.crystal.reset();
    e.contacts[ValidationEntry::kAsymContacts].push_back(std::make_unique<CloseContact>());
    FindCloseContacts(e, 3.5, 1);
    EXPECT_EQ(e.contacts[ValidationEntry::kAsymContacts].size(), 1u);
}

TEST_F(Contacts, NmrModelsAreSearchedOneByOneWithHydrogens) {
    // Two models; in model 2 an H comes 1.5 A from an O of a residue three
    // away (reported), in model 1 it is 1.8 A away (not reported).
    auto model = [](double h_x) {
        return std::vector<PdbAtom>{{"ATOM", "O", "GLY", 'A', 1, 10, 10, 10, 1.0, "O"},
                                    {"ATOM", "H", "GLY", 'A', 4, h_x, 10, 10, 1.0, "H"}};
    };
    const std::string header = "HEADER    TEST                                    01-JAN-00   1TST              \n"
                               "EXPDTA    SOLUTION NMR                                                          \n";
    std::string text = header + std::string(kP1).replace(55, 10, "P 1       ") + "\n";
    for (int m = 1; m <= 2; ++m) {
        char line[90];
        std::snprintf(line, sizeof line, "MODEL     %4d\n", m);
        text += line;
        std::string body = pdb_text(kP1, model(m == 1 ? 11.8 : 11.5));
        body = body.substr(body.find("ATOM"));
        body = body.substr(0, body.find("END"));
        text += body + "ENDMDL\n";
    }
    text += "END\n";
    input_test::ReadResult read = input_test::read_structure_text(text);
    ASSERT_TRUE(read.entry) << read.log;
    ASSERT_EQ(read.entry->ModelCount(), 2);
    ASSERT_EQ(read.entry->method, 4);
    FindCloseContacts(*read.entry, 3.5, 0);
    const auto& asym = read.entry->contacts[ValidationEntry::kAsymContacts];
    ASSERT_EQ(asym.size(), 1u);
    EXPECT_EQ(asym[0]->model_number, 2);
    EXPECT_NEAR(asym[0]->distance, 1.5, 1e-3);
    // With the flag set hydrogens take no part.
    FindCloseContacts(*read.entry, 3.5, 1);
    EXPECT_TRUE(read.entry->contacts[ValidationEntry::kAsymContacts].empty());
}

// ---------------------------------------------------------------- gemmi

struct Found {
    std::map<std::string, double> asym;  // "atom1|atom2" (sorted) -> distance
    std::map<std::string, double> sym;   // shortest symmetry image
};

std::string atom_key(const std::string& chain, const std::string& number, const std::string& name, char alt) {
    return chain + "/" + number + "/" + name + "/" + (alt == ' ' || alt == 0 ? std::string() : std::string(1, alt));
}

std::string pair_name(const std::string& a, const std::string& b) {
    return a < b ? a + "|" + b : b + "|" + a;
}

// gemmi contact's lines: label, atom, [altloc]residue, chain, number, ...,
// sym1, sym2, distance.
Found run_gemmi(const std::string& file, double maxdist, const input_test::TempDir& dir) {
    Found found;
    const std::string out = dir.file("gemmi.out");
    char dist[32];
    std::snprintf(dist, sizeof dist, "%.2f", maxdist);
    int status = -1;
    run_csh_command({"gemmi", "contact", "--ignore=0", "--maxdist", dist, "--", file}, ChildOutput{out, false}, &status);
    EXPECT_EQ(status, 0);
    std::istringstream in(input_test::read_file(out));
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 70) continue;
        // Fixed columns after a 12-column label, 30 per atom: the name in
        // its four PDB columns, altloc, residue 3, chain 2, number 4 and
        // insertion code; then the two symmetry codes and the distance.
        auto trim = [](std::string t) {
            t.erase(0, t.find_first_not_of(' '));
            t.erase(t.find_last_not_of(' ') + 1);
            return t;
        };
        auto atom = [&](size_t at) {
            const std::string number = trim(line.substr(at + 10, 4)) + trim(line.substr(at + 14, 1));
            return atom_key(trim(line.substr(at + 8, 2)), number, trim(line.substr(at, 4)), line[at + 4]);
        };
        const std::string a = atom(12);
        const std::string b = atom(42);
        std::istringstream tail(line.substr(58));
        std::string sym1, sym2;
        double d = 0;
        if (!(tail >> sym1 >> sym2 >> d)) continue;
        auto& into = sym2 == sym1 ? found.asym : found.sym;
        const std::string key = pair_name(a, b);
        auto it = into.find(key);
        if (it == into.end() || d < it->second) into[key] = d;
    }
    return found;
}

struct AtomInfo {
    std::string key, chain, kind;
    int number = 0;
};

// Every atom of the first model; serial numbers are no key (1A8O numbers
// its MSE atoms 10, 20, ... beside ATOM records of the same numbers).
std::vector<AtomInfo> atom_infos(ValidationEntry& e) {
    std::vector<AtomInfo> out;
    Model& model = *e.models.front();
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue()) {
            for (Atom* a = r->GetFirstAtom(); a != nullptr; a = r->GetNextAtom()) {
                std::string number = std::to_string(a->GetAuthSeqId()) + a->GetInsCode();
                out.push_back({atom_key(a->GetAuthAsymId(), number, a->GetAuthAtomId(), a->GetLabelAltId()[0]),
                                   a->GetLabelAsymId(), record_tokens[static_cast<size_t>(chain->type - 1)].name,
                                   a->GetLabelSeqId()});
            }
        }
    }
    return out;
}

// The exclusions of the search, applied to gemmi's pairs: the same
// residue, bonded neighbours along a protein chain, metals beyond 1.7 A.
bool excluded(const AtomInfo& a, const AtomInfo& b, const std::string& name_a, const std::string& name_b, bool same_image) {
    if (same_image && a.chain == b.chain && a.number == b.number) return true;
    if (a.chain == b.chain && a.kind == "ATOMP" && b.kind == "ATOMP" && std::abs(a.number - b.number) == 1) return true;
    if (a.chain == b.chain && a.kind == "ATOMP" && b.kind == "ATOMP" &&
        ((name_a == "C" && name_b == "N" && a.number < b.number) || (name_b == "C" && name_a == "N" && b.number < a.number)))
        return true;
    return false;
}

// The author key of one end of a contact, found in the model by its label
// names; empty when it is not there.
std::string contact_key(ValidationEntry& e, const std::string& chain, const std::string& residue, int number,
                        const std::string& atom) {
    const auto atoms = e.models.front()->FindAtomsByLabelChain(atom.c_str(), chain.c_str(), residue.c_str(), number, "");
    if (atoms.empty()) return {};
    const Atom* a = atoms.front();
    return atom_key(a->GetAuthAsymId(), std::to_string(a->GetAuthSeqId()) + a->GetInsCode(), a->GetAuthAtomId(),
                    a->GetLabelAltId()[0]);
}

std::string contact_name(ValidationEntry& e, const CloseContact& c) {
    return pair_name(contact_key(e, c.chain1, c.residue_name1, c.residue_number1, c.atom_name1),
                     contact_key(e, c.chain2, c.residue_name2, c.residue_number2, c.atom_name2));
}

std::string atom_name_of(const std::string& key) {
    const size_t a = key.find('/', key.find('/') + 1) + 1;
    return key.substr(a, key.find('/', a) - a);
}

// Another cell and space group for a real entry: its CRYST1 record or
// _cell and _symmetry items rewritten, its SCALE records or fractional
// matrix dropped so that both programs derive the matrix from the cell.
struct CellChange {
    double a, b, c, alpha, beta, gamma;
    const char* space_group;
    int z;
};

std::string with_cell(const std::string& text, int format, const CellChange& cell) {
    std::istringstream in(text);
    std::string out;
    char buffer[128];
    const std::pair<const char*, double> items[] = {{"_cell.length_a", cell.a},         {"_cell.length_b", cell.b},
                                                    {"_cell.length_c", cell.c},         {"_cell.angle_alpha", cell.alpha},
                                                    {"_cell.angle_beta", cell.beta},    {"_cell.angle_gamma", cell.gamma}};
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (format == 0) {
            if (first == "SCALE1" || first == "SCALE2" || first == "SCALE3") continue;
            if (first == "CRYST1") {
                std::snprintf(buffer, sizeof buffer, "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s%4d          ", cell.a,
                              cell.b, cell.c, cell.alpha, cell.beta, cell.gamma, cell.space_group, cell.z);
                line = buffer;
            }
        } else {
            if (first.rfind("_atom_sites.fract_transf_", 0) == 0) continue;
            for (const auto& [item, value] : items) {
                if (first != item) continue;
                std::snprintf(buffer, sizeof buffer, "%s %.3f", item, value);
                line = buffer;
            }
            if (first == "_cell.Z_PDB") line = first + " " + std::to_string(cell.z);
            if (first == "_symmetry.space_group_name_H-M") line = first + " '" + cell.space_group + "'";
        }
        out += line + "\n";
    }
    return out;
}

struct OracleCase {
    const char* entry;
    int format;                     // 0 PDB, 2 mmCIF
    std::optional<CellChange> cell;  // the entry's own cell when empty
};

void PrintTo(const OracleCase& c, std::ostream* out) {
    *out << c.entry << (c.cell ? std::string(" in ") + c.cell->space_group : std::string());
}

class GemmiOracle : public ::testing::TestWithParam<OracleCase> {};

// For the entries' own atoms: every pair gemmi finds within the window
// (after the exclusions) is found by FindAtomPairs, and nothing else,
// inside the asymmetric unit and (shortest image) through symmetry.
TEST_P(GemmiOracle, PairsEqualGemmiAfterTheExclusions) {
    input_test::load_library();
    const auto& [entry, format, cell] = GetParam();
    input_test::TempDir dir;
    const std::string path = std::string(input_test::kEntryDir) + "/" + entry;
    std::string text = input_test::read_entry_text(path);
    if (cell) text = with_cell(text, format, *cell);
    const std::string plain = dir.write(format == 0 ? "entry.pdb" : "entry.cif", text);
    auto e = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    e->SetName("entry");
    e->SetInputFile(plain.c_str());
    int coordinates = 0;
    const int read = format == 0 ? e->ReadTextFile(2, 0) : e->ReadMmcifFile(&coordinates, 0, 0, 0, 0, 1);
    ASSERT_NE(read, 0);
    ASSERT_GT(e->ModelCount(), 0);
    const std::vector<AtomInfo> info = atom_infos(*e);
    const double upper = 3.4;
    const Found gemmi = run_gemmi(plain, upper + 0.1, dir);
    auto set = BuildCrystalAtomSet(*e->crystal, *e->models.front(), 1);
    ASSERT_TRUE(set);
    for (const char* mode : {"asym", "sym"}) {
        const ContactRecords ours = FindAtomPairs(*set, 0.0, upper, mode, "atnum 1 -1", "atnum 1 -1", 1);
        std::map<std::string, double> mine;
        for (const auto& c : ours) mine[contact_name(*e, *c)] = c->distance;
        const auto& theirs = std::string(mode) == "asym" ? gemmi.asym : gemmi.sym;
        int compared = 0;
        for (const auto& [key, d] : theirs) {
            const std::string k1 = key.substr(0, key.find('|')), k2 = key.substr(key.find('|') + 1);
            const AtomInfo* a = nullptr;
            const AtomInfo* b = nullptr;
            for (const AtomInfo& i : info) {
                if (i.key == k1) a = &i;
                if (i.key == k2) b = &i;
            }
            if (a == nullptr || b == nullptr) continue;  // an atom the model walk does not hold
            if (excluded(*a, *b, atom_name_of(k1), atom_name_of(k2), std::string(mode) == "asym")) continue;
            if (d > upper - 0.01) continue;
            const bool disulfide = d <= 2.2 && atom_name_of(k1) == "SG" && atom_name_of(k2) == "SG";
            if (disulfide) continue;  // both residues are CYS in these entries
            ++compared;
            auto it = mine.find(key);
            ASSERT_NE(it, mine.end()) << mode << " " << key << " " << d;
            EXPECT_NEAR(it->second, d, 0.006) << mode << " " << key;
        }
        for (const auto& [key, d] : mine) {
            if (d > upper - 0.01) continue;
            EXPECT_TRUE(theirs.count(key)) << mode << " only ours: " << key << " " << d;
        }
        EXPECT_GT(compared, 10) << mode;
    }
    // The letter's lists below 2.2 A hold what gemmi finds there after the
    // exclusions, disulfides aside; gemmi prints two decimals, so a pair
    // it puts within 0.01 A of the limit may fall either side.
    FindCloseContacts(*e, 3.5, 1);
    std::set<std::string> listed;
    for (int list : {ValidationEntry::kAsymContacts, ValidationEntry::kSymmetryContacts})
        for (const auto& c : e->contacts[static_cast<size_t>(list)]) listed.insert(contact_name(*e, *c));
    std::set<std::string> expected, edge;
    const Found close = run_gemmi(plain, 2.25, dir);
    for (const auto* found : {&close.asym, &close.sym}) {
        for (const auto& [key, d] : *found) {
            const std::string k1 = key.substr(0, key.find('|')), k2 = key.substr(key.find('|') + 1);
            const AtomInfo* a = nullptr;
            const AtomInfo* b = nullptr;
            for (const AtomInfo& i : info) {
                if (i.key == k1) a = &i;
                if (i.key == k2) b = &i;
            }
            if (a == nullptr || b == nullptr || d > 2.21) continue;
            if (excluded(*a, *b, atom_name_of(k1), atom_name_of(k2), found == &close.asym)) continue;
            if (atom_name_of(k1) == "SG" && atom_name_of(k2) == "SG") continue;
            (d < 2.19 ? expected : edge).insert(key);
        }
    }
    for (const std::string& key : edge)
        if (expected.count(key) == 0) listed.erase(key);
    EXPECT_EQ(listed, expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, GemmiOracle,
                         ::testing::Values(OracleCase{"1A8O.pdb.gz", 0, {}}, OracleCase{"1A8O.cif.gz", 2, {}},
                                           OracleCase{"2XHE.pdb.gz", 0, {}}, OracleCase{"2XHE.cif.gz", 2, {}}));

// Every real entry at hand has alpha = beta = 90; monoclinic cells are
// among the most common. 1A8O's atoms in cells skewed in beta (P 21 and
// C 2) and in all three angles (P 1), packed so that neighbouring copies
// touch.
constexpr CellChange kP21{62.0, 38.0, 55.0, 90.0, 107.0, 90.0, "P 1 21 1", 2};
constexpr CellChange kC2{120.0, 38.0, 55.0, 90.0, 107.0, 90.0, "C 1 2 1", 4};
constexpr CellChange kTriclinic{33.0, 35.0, 32.0, 75.0, 80.0, 95.0, "P 1", 1};
INSTANTIATE_TEST_SUITE_P(SkewedCells, GemmiOracle,
                         ::testing::Values(OracleCase{"1A8O.pdb.gz", 0, kP21}, OracleCase{"1A8O.cif.gz", 2, kP21},
                                           OracleCase{"1A8O.pdb.gz", 0, kC2}, OracleCase{"1A8O.pdb.gz", 0, kTriclinic},
                                           OracleCase{"1A8O.cif.gz", 2, kTriclinic}));

}  // namespace

TEST_F(Contacts, AtomsPiledOnOneSpotStopTheSearchAtItsLimitWithALogLine) {
    // 500 atoms at one point make 124,750 pairs: more than the search keeps.
    // (A file read with the wrong format can put every atom at the origin.)
    std::vector<PdbAtom> atoms;
    for (int i = 1; i <= 500; ++i) atoms.push_back({"ATOM", "CA", "ALA", 'A', i, 10.0, 10.0, 10.0});
    input_test::ReadResult read = input_test::read_structure_text(pdb_text(kP1, atoms));
    ASSERT_TRUE(read.entry);
    input_test::TempDir dir;
    open_error_log("test", dir.file("validation.err").c_str());
    FindCloseContacts(*read.entry, 3.5, 1);
    close_error_log();
    const std::string log = input_test::read_file(dir.file("validation.err"));
    EXPECT_EQ(read.entry->contacts[ValidationEntry::kAsymContacts].size(), kContactRecordLimit);
    EXPECT_NE(log.find("More than 100000 close contacts"), std::string::npos) << log;
    // The pairs kept are distinct pairs at distance 0.
    std::set<std::pair<int, int>> pairs;
    for (const auto& [a, b] : read_pairs(*read.entry)) pairs.insert({a, b});
    EXPECT_EQ(pairs.size(), kContactRecordLimit);
    EXPECT_EQ(read.entry->contacts[ValidationEntry::kAsymContacts].front()->distance, 0.0);

    // Fewer pairs than the limit: all of them, and no log line.
    atoms.resize(400);  // 79,800 pairs
    read = input_test::read_structure_text(pdb_text(kP1, atoms));
    ASSERT_TRUE(read.entry);
    open_error_log("test", dir.file("second.err").c_str());
    FindCloseContacts(*read.entry, 3.5, 1);
    close_error_log();
    // Every pair but the 399 of neighbouring residues, which are taken as
    // linked.
    const auto& kept = read.entry->contacts[ValidationEntry::kAsymContacts];
    EXPECT_EQ(kept.size(), 79800u - 399u);
    for (const auto& c : kept) ASSERT_GT(std::abs(c->residue_number1 - c->residue_number2), 1) << describe(*c);
    EXPECT_EQ(input_test::read_file(dir.file("second.err")).find("close contacts"), std::string::npos);
}

// A real entry whose cell is made far too small for any crystal: the
// search gives up at once with one line in the log that names the cell,
// and every list says it was not searched. With 0.2 A edges the search
// would otherwise compare every atom with 12,167 copies of each other.
TEST_F(Contacts, ACellTooSmallForAnyCrystalIsNotSearched) {
    const std::string entry =
        input_test::read_entry_text(std::string(input_test::kEntryDir) + "/1A8O.pdb.gz");
    ASSERT_FALSE(entry.empty());
    const size_t cryst1 = entry.find("\nCRYST1");
    ASSERT_NE(cryst1, std::string::npos);
    for (const char* edge : {"0.200", "0.100", "0.700"}) {
        std::string text = entry;
        char line[81];
        std::snprintf(line, sizeof line,
                      "CRYST1%9s%9s%9s  90.00  90.00  90.00 P 1           1          ", edge, edge,
                      edge);
        text.replace(cryst1 + 1, 80, line);
        input_test::ReadResult read = input_test::read_structure_text(text, 0, "1A8O.pdb");
        ASSERT_TRUE(read.entry);
        ASSERT_EQ(read.entry->crystal->a, std::strtod(edge, nullptr));
        input_test::TempDir dir;
        open_error_log("test", dir.file("validation.err").c_str());
        FindCloseContacts(*read.entry, 3.5, 1);
        close_error_log();
        const std::string log = input_test::read_file(dir.file("validation.err"));
        const std::string cell = std::string(edge) + " " + edge + " " + edge + " 90.00 90.00 90.00";
        EXPECT_NE(log.find("1A8O.pdb: close contacts were not searched: the unit cell " + cell +
                           " is too small for any crystal"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Error message", log.find("Error message") + 1), std::string::npos)
            << log;
        for (int list = 0; list < ValidationEntry::kContactListCount; ++list) {
            EXPECT_TRUE(read.entry->contacts[static_cast<size_t>(list)].empty()) << edge;
            EXPECT_EQ(read.entry->contact_notes[static_cast<size_t>(list)].state,
                      ContactSearchNote::kNotSearched)
                << edge;
        }
    }
}

// Waters piled on one point: the pairs at distance 0 lie outside the
// windows of the water searches and are never kept, yet each is a
// distance test; the tests stop the searches at their limit, and the
// water lists say so. The same waters 3.1 A apart stay far below it.
TEST_F(Contacts, PiledWatersStopTheWaterSearchesAtTheTestLimit) {
    constexpr int kWaters = 600;
    std::vector<PdbAtom> piled, spread;
    for (int i = 0; i < kWaters; ++i) {
        piled.push_back({"HETATM", "O", "HOH", 'W', i + 1, 10.0, 10.0, 10.0, 1.0, "O"});
        spread.push_back({"HETATM", "O", "HOH", 'W', i + 1, 3.1 * (i % 9), 3.1 * (i / 9 % 9),
                          3.1 * (i / 81), 1.0, "O"});
    }
    // A limit of 100,000 tests, a sixth of the 360,000 pairs of the piled
    // waters (the allowance per atom kept below it).
    const ContactLimits limits{kContactRecordLimit, 100000, 10};
    input_test::ReadResult read = input_test::read_structure_text(pdb_text(kP1, piled));
    ASSERT_TRUE(read.entry);
    auto set = BuildCrystalAtomSet(*read.entry->crystal, *read.entry->models.front(), 1);
    ASSERT_TRUE(set);
    ContactSearchNote note;
    input_test::TempDir dir;
    open_error_log("test", dir.file("validation.err").c_str());
    EXPECT_TRUE(FindAtomPairs(*set, 2.2, 3.5, "asym", "kind hetas", "kind hetas", 0, &note, limits)
                    .empty());
    EXPECT_EQ(note.state, ContactSearchNote::kStopped);
    EXPECT_EQ(note.limit, 100000u);
    EXPECT_EQ(note.what, "atom pairs tested");
    // The limit grows with the atoms searched: 1,000 tests each make
    // 600,000, room for every pair.
    FindAtomPairs(*set, 2.2, 3.5, "asym", "kind hetas", "kind hetas", 0, &note,
                  {kContactRecordLimit, 100000, 1000});
    EXPECT_EQ(note.state, ContactSearchNote::kComplete);

    FindCloseContacts(*read.entry, 3.5, 1, limits);
    close_error_log();
    const std::string log = input_test::read_file(dir.file("validation.err"));
    EXPECT_NE(log.find("More than 100000 atom pairs tested between \"kind hetas\" and \"kind "
                       "hetas\" (2.2 to 3.5 A)"),
              std::string::npos)
        << log;
    for (int list : {ValidationEntry::kIsolatedWaters, ValidationEntry::kMovedWaters}) {
        const ContactSearchNote& n = read.entry->contact_notes[static_cast<size_t>(list)];
        EXPECT_EQ(n.state, ContactSearchNote::kStopped) << list;
        EXPECT_EQ(n.what, "atom pairs tested") << list;
    }

    read = input_test::read_structure_text(pdb_text(kP1, spread));
    ASSERT_TRUE(read.entry);
    open_error_log("test", dir.file("spread.err").c_str());
    FindCloseContacts(*read.entry, 3.5, 1, limits);
    close_error_log();
    EXPECT_EQ(input_test::read_file(dir.file("spread.err")).find("More than"), std::string::npos);
    for (const ContactSearchNote& n : read.entry->contact_notes)
        EXPECT_EQ(n.state, ContactSearchNote::kComplete);
    // 3.1 A apart, every water has a partner: none is isolated.
    EXPECT_TRUE(read.entry->contacts[ValidationEntry::kIsolatedWaters].empty());
}
