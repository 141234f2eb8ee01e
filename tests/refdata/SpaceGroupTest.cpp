/*
 * Tests the space-group tables in three ways. The SpaceGroupLoader fixture writes small hand-made
 * tables under a temporary data root, points the loader at it with set_space_group_root and
 * restores DATAROOT_DIR in TearDown, and each test calls load_space_groups before any lookup. The
 * BuiltSpaceGroups tests check the installed table against an independent derivation. Parse reads
 * operator text into integer rotations with translations in 24ths, Compose multiplies two
 * operators, Closure grows a whole group from its generators, and FromTable turns table rows into
 * the same form so that sets compare directly. RunTool runs the refdata tool and checks the
 * operators it prints.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/TestTemp.h"
#include "core/ErrorLog.h"
#include "refdata/SpaceGroup.h"
#include "refdata/SpaceGroupNames.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

namespace fs = std::filesystem;

// ---- the loader, on small hand-made tables --------------------------------

struct Row {
    // Every cell is given as text, so tests can also feed unreadable values; values[c - 1] fills
    // column c of kColumns.
    const char* name;
    std::array<const char*, 15> values;  // matrix by rows, then num/den for x, y, z
};

// Index 0 is the name, indices 1–9 are the matrix row by row, and indices 10–15 are
// numerator/denominator pairs for the x, y and z translations, in the same order as Row::values.
const char* kColumns[16] = {"name",         "matrix[1][1]", "matrix[1][2]", "matrix[1][3]",
                            "matrix[2][1]", "matrix[2][2]", "matrix[2][3]", "matrix[3][1]",
                            "matrix[3][2]", "matrix[3][3]", "trans[1][1]",  "trans[1][2]",
                            "trans[2][1]",  "trans[2][2]",  "trans[3][1]",  "trans[3][2]"};

class SpaceGroupLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // make_test_folder gives an empty path on failure; the ASSERT then stops the test and
        // prints the temp root being used.
        root_ = make_test_folder("sgtest");
        ASSERT_FALSE(root_.empty()) << test_temp_root();
        // The loader reads root/data/binary/kSpaceGroupFile, so the folder must exist before Write
        // creates the file there.
        fs::create_directories(root_ + "/data/binary");
        set_space_group_root(root_);
    }
    void TearDown() override {
        // The root setting outlives the fixture, so it is set back to the built data before the
        // temporary folder is removed.
        set_space_group_root(DATAROOT_DIR);
        if (!root_.empty()) fs::remove_all(root_);
    }
    // Writes the table; a column name in `skip` is left out.
    void Write(const std::vector<Row>& rows, const char* skip = nullptr) {
        auto* t = new ISTable(kSpaceGroupTable);
        // position maps each logical column to the index AddColumn returned, or to -1 for the
        // skipped column, whose cells are then never written.
        std::vector<int> position(16, -1);
        for (int c = 0; c < 16; ++c) {
            if (skip && std::string(skip) == kColumns[c]) continue;
            position[static_cast<size_t>(c)] = t->AddColumn(kColumns[c]);
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            t->AddRow();
            for (int c = 0; c < 16; ++c) {
                if (position[static_cast<size_t>(c)] < 0) continue;
                // Column 0 takes the row's name; every other column takes values[c - 1].
                const char* v = c == 0 ? rows[r].name : rows[r].values[static_cast<size_t>(c - 1)];
                t->UpdateCell(CifString(v), position[static_cast<size_t>(c)], static_cast<int>(r));
            }
        }
        TblFileObj f((root_ + "/data/binary/" + kSpaceGroupFile).c_str(), 2);
        f.WriteTable(t, kSpaceGroupBlock, kSpaceGroupTable);
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    std::string root_;
};

// kIdentity has the unit matrix and all pairs 0/0. kScrewB has diag(-1, 1, -1) and the pair 1/2 on
// y; FromTable reads a 0 denominator as no translation.
const std::array<const char*, 15> kIdentity = {"1", "0", "0", "0", "1", "0", "0", "0", "1",
                                               "0", "0", "0", "0", "0", "0"};
const std::array<const char*, 15> kScrewB = {"-1", "0", "0", "0", "1", "0", "0", "0", "-1",
                                             "0",  "0", "1", "2", "0", "0"};

TEST_F(SpaceGroupLoader, GroupsRunsOfRowsAndFindsExactNames) {
    // The "A" row holds 1 to 15 so that each slot can be told apart once read back.
    Write({{"P 21", kIdentity},
           {"P 21", kScrewB},
           {"P 1", kIdentity},
           {"A", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}}});
    // load_space_groups returns 1 on success. The two adjacent "P 21" rows form one group with two
    // operators.
    ASSERT_EQ(load_space_groups(), 1);
    const SpaceGroup* g = get_space_group("P 21");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->OperatorCount(), 2);
    EXPECT_EQ(g->operators[1], (SpaceGroupOperator{-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 2, 0, 0}));
    ASSERT_NE(get_space_group("P 1"), nullptr);
    EXPECT_EQ(get_space_group("P 1")->OperatorCount(), 1);  // the identity alone
    // Values come in the documented order, whatever the column order.
    EXPECT_EQ(get_space_group("A")->operators[0],
              (SpaceGroupOperator{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // Case-sensitive names; a name whose blanks differ finds the one group
    // that reads the same without blanks.
    EXPECT_EQ(get_space_group("p 21"), nullptr);
    // When no name matches exactly, names are compared with their blanks removed, so "P  21" and
    // "P21" both find "P 21"; lowercase never matches.
    EXPECT_EQ(get_space_group("P  21"), get_space_group("P 21"));
    EXPECT_EQ(get_space_group("P21"), get_space_group("P 21"));
    EXPECT_EQ(get_space_group("P1"), get_space_group("P 1"));
    EXPECT_EQ(get_space_group("p21"), nullptr);
    EXPECT_EQ(get_space_group(""), nullptr);
    EXPECT_EQ(get_space_group("   "), nullptr);
    // Sorted by name for the lookup.
    const auto& all = space_group_table();
    // Four rows give three groups. They are sorted by name, so "A" comes first and "P 21" last.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "A");
    EXPECT_EQ(all[2].name, "P 21");
}

TEST_F(SpaceGroupLoader, ACompactNameThatFitsTwoGroupsIsNotGuessed) {
    // "P 21 2 1" and "P 2 12 1" both read "P2121" without blanks, so that spelling and "P21 21"
    // find nothing, while "P43" fits only one group.
    Write({{"P 21 2 1", kIdentity}, {"P 2 12 1", kScrewB}, {"P 4 3", kIdentity}});
    ASSERT_EQ(load_space_groups(), 1);
    EXPECT_EQ(get_space_group("P21 21"), nullptr);
    EXPECT_EQ(get_space_group("P2121"), nullptr);
    ASSERT_NE(get_space_group("P43"), nullptr);
    EXPECT_EQ(get_space_group("P43")->name, "P 4 3");
}

TEST_F(SpaceGroupLoader, SeparatedRunsAndTheStartName) {
    Write({{"XXX", kIdentity}, {"XXX", kScrewB}, {"P 2", kIdentity}, {"P 1", kIdentity}, {"P 2", kScrewB},
           {"XXX", kIdentity}});
    ASSERT_EQ(load_space_groups(), 1);
    const auto& all = space_group_table();
    // The first run starts no group (its name is the start value); the two
    // runs of "P 2" make two entries, one of which a lookup finds.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "P 1");
    EXPECT_EQ(all[1].name, "P 2");
    EXPECT_EQ(all[2].name, "P 2");
    EXPECT_EQ(all[3].name, "XXX");
    // The last XXX run holds only the identity, so the two rows of the first run never reach the
    // table.
    EXPECT_EQ(all[3].OperatorCount(), 1);
    EXPECT_NE(get_space_group("P 2"), nullptr);
}

TEST_F(SpaceGroupLoader, UnreadableCellsAndMissingColumnsGiveZero) {
    // The cells "x", "?" and "" read as 0, and "7abc" reads as 7. matrix[2][2] is left out of the
    // file, so its "1" is never written and reads as 0.
    Write({{"P 2", {"1", "x", "?", "", "1", "0", "0", "0", "1", "1", "2", "0", "0", "7abc", "8"}}},
          "matrix[2][2]");
    ASSERT_EQ(load_space_groups(), 1);
    const SpaceGroup* g = get_space_group("P 2");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->operators[0], (SpaceGroupOperator{1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 7, 8}));
}

TEST_F(SpaceGroupLoader, MissingFileIsRetriedAndUnknownNamesAreLoggedNotFatal) {
    // With no file, loading returns 0 and lookups give null. A later call tries the file again
    // rather than keeping the failure.
    EXPECT_EQ(load_space_groups(), 0);
    EXPECT_EQ(get_space_group("P 1"), nullptr);
    Write({{"P 1", kIdentity}});
    EXPECT_EQ(load_space_groups(), 1);  // tried again, found now

    const std::string log = root_ + "/validation.err";
    // An unknown name writes "Space group Q 9 is not found" to the open log and returns null, and
    // later lookups still work.
    ASSERT_EQ(open_error_log("validation", log.c_str()), 1);
    EXPECT_EQ(get_space_group("Q 9"), nullptr);  // the run goes on
    EXPECT_NE(get_space_group("P 1"), nullptr);
    close_error_log();
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Space group Q 9 is not found"), std::string::npos) << text;
}

TEST_F(SpaceGroupLoader, TableWithoutTheSpaceGroupTableIsMissing) {
    {
        // A file whose only table is named "other" is treated like a missing file, so loading
        // returns 0.
        auto* t = new ISTable("other");
        t->AddColumn("name");
        TblFileObj f((root_ + "/data/binary/" + kSpaceGroupFile).c_str(), 2);
        f.WriteTable(t, kSpaceGroupBlock, "other");
        ASSERT_EQ(f.Close(1, 0), 0);
    }
    EXPECT_EQ(load_space_groups(), 0);
    EXPECT_EQ(get_space_group("P 1"), nullptr);
}

TEST(SpaceGroupNames, CompactAndSpacedSpellings) {
    // space_group_spellings holds 95 entries. On a match canonical_space_group returns 1 and
    // writes the spaced form, so "P-1" gives "P 1-". Otherwise it returns 0 and copies the input,
    // which the preset "old" shows. Lowercase and overlong inputs are not found.
    EXPECT_EQ(space_group_spellings().size(), 95u);
    struct Case {
        const char* in;
        int found;
        const char* out;
    } cases[] = {
        {"P212121", 1, "P 21 21 21"},  {"P 21 21 21", 1, "P 21 21 21"}, {"P 2 1 2 1 2 1", 1, "P 21 21 21"},
        {"P-1", 1, "P 1-"},            {"P1-", 1, "P 1-"},             {"R3(RHOM)", 1, "R 3(RHOM)"},
        {"C 2(A 112)", 1, "C 2(A 112)"}, {"C2(A112)", 1, "C 2(A 112)"}, {"H32", 1, "H 3 2"},
        {"P 1 21/c 1", 0, "P 1 21/c 1"}, {"p212121", 0, "p212121"},     {"", 0, ""},
        {"P 21 21 21 P 21 21 21 P 21 21 21 P 21 21 21", 0, "P 21 21 21 P 21 21 21 P 21 21 21 P 21 21 21"},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(canonical_space_group(c.in, out), c.found) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// ---- the built table, against an independent derivation ------------------

// Operators with translations in 24ths, reduced modulo 1.
struct Op {
    std::array<int, 9> r;
    std::array<int, 3> t;
    auto operator<=>(const Op&) const = default;
};

// C++ % keeps the sign of the dividend, so the value is added to 24 and reduced again: -8 becomes
// 16.
int Mod24(int v) { return ((v % 24) + 24) % 24; }

// Gives a∘b: the rotation is a.r × b.r and the translation is a.t + a.r·b.t modulo 24. For
// example, -x,y+1/2,-z composed with itself has the identity rotation and t_y = 12 + 12 = 24,
// which reduces to 0.
Op Compose(const Op& a, const Op& b) {
    Op c{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) c.r[3 * i + j] += a.r[3 * i + k] * b.r[3 * k + j];
        }
        int t = a.t[i];
        for (int k = 0; k < 3; ++k) t += a.r[3 * i + k] * b.t[k];
        c.t[i] = Mod24(t);
    }
    return c;
}

// Reads "-x+y+1/2" style rows, as a crystallographer writes generators.
Op Parse(const std::string& text) {
    Op op{};
    int row = 0, sign = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',') {
            ++row;
            sign = 1;
        } else if (c == '-') {
            sign = -1;
        } else if (c == '+') {
            sign = 1;
        } else if (c >= 'x' && c <= 'z') {
            op.r[3 * row + (c - 'x')] = sign;
            sign = 1;
        } else if (c >= '0' && c <= '9') {
            const int num = c - '0', den = text[i + 2] - '0';
            op.t[row] = Mod24(sign * num * 24 / den);
            i += 2;
            sign = 1;
        }
    }
    return op;
}

// Starts from the identity and the generators, then multiplies every pair of a fixed snapshot and
// inserts the products; the loop stops after a pass that adds nothing new.
std::set<Op> Closure(const std::vector<std::string>& generators) {
    std::set<Op> group = {Parse("x,y,z")};
    for (const auto& g : generators) group.insert(Parse(g));
    for (bool grew = true; grew;) {
        grew = false;
        const std::vector<Op> now(group.begin(), group.end());
        for (const Op& a : now) {
            for (const Op& b : now) grew |= group.insert(Compose(a, b)).second;
        }
    }
    return group;
}

// Reads the matrix from slots 0–8 and the translation pairs from 9/10, 11/12 and 13/14; a pair of
// 1/2 becomes 12, and a denominator of 0 gives 0.
Op FromTable(const SpaceGroupOperator& v) {
    Op op{};
    for (int k = 0; k < 9; ++k) op.r[k] = v[k];
    for (int k = 0; k < 3; ++k) {
        const int num = v[9 + 2 * k], den = v[10 + 2 * k];
        op.t[k] = den == 0 ? 0 : Mod24(num * 24 / den);
    }
    return op;
}

// An unknown name yields an empty set, so the comparison fails instead of dereferencing null. The
// size check catches two rows that reduce to the same operator.
std::set<Op> TableOps(const char* name) {
    std::set<Op> ops;
    const SpaceGroup* g = get_space_group(name);
    if (g == nullptr) return ops;
    for (const auto& v : g->operators) ops.insert(FromTable(v));
    EXPECT_EQ(ops.size(), g->operators.size()) << name << ": repeated operators";
    return ops;
}

class BuiltSpaceGroups : public ::testing::Test {
protected:
    void SetUp() override {
        set_space_group_root(DATAROOT_DIR);
        // Fails every test of the fixture at once when the built file is absent from DATAROOT_DIR.
        ASSERT_EQ(load_space_groups(), 1) << "no space_group.odb under " << DATAROOT_DIR;
    }
};

TEST_F(BuiltSpaceGroups, OperatorsMatchGeneratorsOfThePublishedTables) {
    // These are the centring translations: C, I, the two generators of F, and the obverse centring
    // of R on hexagonal axes.
    const std::string C = "x+1/2,y+1/2,z", I = "x+1/2,y+1/2,z+1/2";
    const std::string F1 = "x,y+1/2,z+1/2", F2 = "x+1/2,y,z+1/2";
    const std::string R1 = "x+2/3,y+1/3,z+1/3";
    struct Case {
        const char* name;
        std::vector<std::string> generators;
        size_t order;
    } cases[] = {
        {"P 1", {}, 1},
        {"P -1", {"-x,-y,-z"}, 2},
        {"P 21", {"-x,y+1/2,-z"}, 2},
        {"P 1 21 1", {"-x,y+1/2,-z"}, 2},
        {"C 2", {"-x,y,-z", C}, 4},
        {"P 21(C)", {"-x,-y,z+1/2"}, 2},
        {"P 21 21 21", {"-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2"}, 4},
        {"P 21 21 2", {"-x,-y,z", "-x+1/2,y+1/2,-z"}, 4},
        {"C 2 2 21", {"-x,-y,z+1/2", "-x,y,-z+1/2", C}, 8},
        {"I 2 2 2", {"-x,-y,z", "-x,y,-z", I}, 8},
        {"P 41 21 2", {"-y+1/2,x+1/2,z+1/4", "y,x,-z"}, 8},
        {"P 43 21 2", {"-y+1/2,x+1/2,z+3/4", "y,x,-z"}, 8},
        {"I 41/a", {"-y,x+1/2,z+1/4", "-x,-y+1/2,-z+1/4", I}, 16},
        {"R 3", {"-y,x-y,z", R1}, 9},
        {"H 3", {"-y,x-y,z", R1}, 9},
        {"R 3 2", {"-y,x-y,z", "y,x,-z", R1}, 18},
        {"R 3(RHOM)", {"z,x,y"}, 3},
        {"R 3 2(RHOM)", {"z,x,y", "-y,-x,-z"}, 6},
        {"P 31 2 1", {"-y,x-y,z+1/3", "y,x,-z"}, 6},
        {"P 61 2 2", {"x-y,x,z+1/6", "x-y,-y,-z"}, 12},
        {"P 65 2 2", {"x-y,x,z+5/6", "x-y,-y,-z"}, 12},
        {"P 21 3", {"z,x,y", "-x+1/2,-y,z+1/2"}, 12},
        {"I 2 3", {"z,x,y", "-x,-y,z", I}, 24},
        {"F 4 3 2", {"z,x,y", "-y,x,z", F1, F2}, 96},
        {"F d -3 m", {"z,x,y", "-x,-y+1/2,z+1/2", "-x+1/2,y+1/2,-z", "y+3/4,x+1/4,-z+3/4",
                      "-x+1/4,-y+1/4,-z+1/4", F1, F2}, 192},
        // The groups the libraries lack, by their own definitions.
        {"A 1", {"x,y+1/2,z+1/2"}, 2},
        {"C 2(A 112)", {"-x,-y,z", "x,y+1/2,z+1/2"}, 4},
        {"F 4 2 2", {"-y,x,z", "-y,-x,-z", F1, F2}, 32},  // I 4 2 2 in the cell a + b, b - a
        // P 4 21 2 in the C-centred cell a - b, a + b.
        {"C 4 21 2", {"-y,x+1/2,z", "-y,-x+1/2,-z", C}, 16},
    };
    for (const auto& c : cases) {
        const std::set<Op> expected = Closure(c.generators);
        // The order is checked first, so that a mismatch points at the hand-written generators
        // rather than at the table.
        ASSERT_EQ(expected.size(), c.order) << c.name << ": the generators themselves";
        EXPECT_EQ(TableOps(c.name), expected) << c.name;
        // The identity comes first: code 1_555 is the identity.
        const SpaceGroup* g = get_space_group(c.name);
        ASSERT_NE(g, nullptr) << c.name;
        // The identity must come first: in operators[0].
        EXPECT_EQ(FromTable(g->operators[0]), Parse("x,y,z")) << c.name;
    }
}

TEST_F(BuiltSpaceGroups, RhombohedralNamesChooseTheirAxes) {
    // Hexagonal axes: the threefold is -y,x-y,z and the lattice is centred.
    for (const char* name : {"R 3", "R 3 2", "H 3", "H 3 2", "R 3 :H", "R -3", "R 3 m", "R 3 c"}) {
        // Each name on hexagonal axes must hold both the threefold and the R centring.
        const auto ops = TableOps(name);
        EXPECT_TRUE(ops.count(Parse("-y,x-y,z"))) << name;
        EXPECT_TRUE(ops.count(Parse("x+2/3,y+1/3,z+1/3"))) << name;
    }
    // Rhombohedral axes: the threefold permutes the axes, nothing is centred.
    for (const char* name : {"R 3(RHOM)", "R 3 2(RHOM)", "R 3 :R", "R -3(RHOM)"}) {
        const auto ops = TableOps(name);
        EXPECT_TRUE(ops.count(Parse("z,x,y"))) << name;
        // On rhombohedral axes every translation must be zero.
        for (const Op& op : ops) EXPECT_EQ(op.t, (std::array<int, 3>{0, 0, 0})) << name;
    }
}

TEST_F(BuiltSpaceGroups, EveryNameTheReadersProduceResolves) {
    // Every spaced spelling the readers can produce must find a group.
    for (const auto& s : space_group_spellings()) EXPECT_NE(get_space_group(s.spaced), nullptr) << s.spaced;
    // Names real PDB and mmCIF entries write (CRYST1 and _symmetry), among
    // them the centrosymmetric groups of racemic crystals.
    for (const char* name : {"P 1 21 1", "C 1 2 1", "I 1 2 1", "P 43 21 2", "P 65 2 2", "P 4 21 2", "C 2 2 21",
                             "P 21 21 21", "H 3", "H 3 2", "P 1 21/c 1", "P 21/c", "P 1 21/n 1", "C 1 2/c 1",
                             "C 2/c", "P -1", "I 41/a", "P b c a", "I -4 c 2", "P 41 3 2", "I 21 21 21"}) {
        EXPECT_NE(get_space_group(name), nullptr) << name;
    }
}

// CRYST1 records written without blanks: every group of the table is found
// by its name less the blanks, unless another group reads the same so.
TEST_F(BuiltSpaceGroups, CompactNamesFindTheirGroup) {
    // Counts how many groups share each blank-free name. Only names held by one group and written
    // with blanks are looked up.
    std::map<std::string, int> spellings;
    auto compact = [](const std::string& name) {
        std::string out;
        for (char c : name) {
            if (c != ' ') out.push_back(c);
        }
        return out;
    };
    for (const SpaceGroup& g : space_group_table()) ++spellings[compact(g.name)];
    int checked = 0;
    for (const SpaceGroup& g : space_group_table()) {
        const std::string name = compact(g.name);
        if (spellings[name] != 1 || name == g.name) continue;
        const SpaceGroup* found = get_space_group(name.c_str());
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->name, g.name);
        ++checked;
    }
    // More than 200 groups must have been checked this way.
    EXPECT_GT(checked, 200);
    for (const char* name : {"P212121", "P1", "C2221", "P43212", "I4122", "P6522"})
        EXPECT_NE(get_space_group(name), nullptr) << name;
}

TEST_F(BuiltSpaceGroups, EveryGroupIsAGroup) {
    // Closed under composition modulo whole lattice translations, with the
    // identity and inverses: a wrong translation anywhere breaks closure.
    const Op identity = Parse("x,y,z");
    // Because translations are kept modulo 24, lattice translations vanish. Each product of two
    // operators must already be in the set, and one product must give the identity.
    for (const auto& g : space_group_table()) {
        std::set<Op> ops;
        for (const auto& v : g.operators) ops.insert(FromTable(v));
        ASSERT_TRUE(ops.count(identity)) << g.name;
        for (const Op& a : ops) {
            bool hasInverse = false;
            for (const Op& b : ops) {
                const Op ab = Compose(a, b);
                ASSERT_TRUE(ops.count(ab)) << g.name;
                hasInverse |= ab == identity;
            }
            ASSERT_TRUE(hasInverse) << g.name;
        }
    }
}

// The tool prints the operators of one group.
std::string RunTool(const std::string& args, int& status, const std::string& root = DATAROOT_DIR) {
    const std::string cmd = std::string(TOOLS_DIR) + "/refdata --root " + root + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    status = p ? pclose(p) : -1;
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(RefdataSpaceGroupTool, PrintsOperatorsOrReportsTheName) {
    int status = 0;
    EXPECT_EQ(RunTool("spacegroup 'P 21'", status), "x,y,z\n-x,y+1/2,-z\n");
    EXPECT_EQ(status, 0);
    // Unquoted, "P 1 21 1" reaches the tool as several words, which it joins; the output is the
    // same two operators as for "P 21".
    EXPECT_EQ(RunTool("spacegroup P 1 21 1", status), "x,y,z\n-x,y+1/2,-z\n");  // words joined
    const std::string hex = RunTool("spacegroup 'R 3'", status);
    EXPECT_NE(hex.find("-y,x-y,z\n"), std::string::npos) << hex;
    // This is the threefold applied twice, -x+y,-x,z, plus the centring (2/3, 1/3, 1/3).
    EXPECT_NE(hex.find("-x+y+2/3,-x+1/3,z+1/3\n"), std::string::npos) << hex;
    EXPECT_EQ(RunTool("spacegroup 'R 3(RHOM)'", status), "x,y,z\nz,x,y\ny,z,x\n");
    // An unknown name prints the message and exits with 1; a root with no table also exits with 1.
    EXPECT_EQ(RunTool("spacegroup 'Q 9'", status), "Space group Q 9 is not found\n");
    EXPECT_EQ(status, 1);
    RunTool("spacegroup 'P 1'", status, "/nonexistent");
    EXPECT_EQ(status, 1);
}

}  // namespace
