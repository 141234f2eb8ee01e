// Item-name alias translation, on the alias data the builder makes from the
// public dictionary.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "cif/CifFileObj.h"
#include "cif/DICFileObj.h"
#include "refdata/Alias.h"
#include "refdata/DataRoot.h"
#include "table/ISTable.h"

namespace {

using refdata_test::TempDir;

// Returns a lower-case copy. Each char goes through unsigned char first, because std::tolower
// needs a value that fits unsigned char and a plain char above 127 may be negative.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string cell(const ISTable& t, const char* column, int row) {
    CifString out;
    if (t.GetCell(out, t.GetColumnIndex(column), row) != 0) return "<none>";
    return std::string(out.View());
}

// Column names in table order, so the tests also check the order translation leaves them in.
std::vector<std::string> column_names(const ISTable& t) {
    std::vector<std::string> out;
    for (int c = 0; c < t.NumColumns(); ++c) out.emplace_back(t.ColumnName(c).View());
    return out;
}

// GetTableNames returns a new[] array of new[] strings and passes its length back through n. The
// names are copied, then each string and the array are freed, so the caller holds only the vector.
std::vector<std::string> table_names(CifFileObj& file, const char* block) {
    int n = 0;
    char** names = file.GetTableNames(block, n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(names[i]);
        delete[] names[i];
    }
    delete[] names;
    return out;
}

// An in-memory file of one block with the given tables.
struct Table {
    // Table name, used both for the table and as the name WriteTable files it under.
    const char* name;
    std::vector<std::string> columns;
    // Each row lists its cells in the order of columns.
    std::vector<std::vector<std::string>> rows;
};
// Each table is built by text_table and released into WriteTable. Tests look tables up in the
// default block "1ABC". The tests delete only the file that alias_translate_file returns.
CifFileObj* make_file(const std::vector<Table>& tables, const char* block = "1ABC") {
    auto* file = new CifFileObj("in.odb", 2);
    for (const Table& t : tables) {
        file->WriteTable(refdata_test::text_table(t.name, t.columns, t.rows).release(), block, t.name);
    }
    return file;
}

// Points the global data_root at the test data and unloads alias data before and after each test,
// restoring the saved root afterwards. Each test therefore starts with nothing loaded, and
// NothingHappensWithoutDataOrDirection relies on there being no direction at its start.
class AliasData : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = data_root;
        data_root = DATAROOT_DIR;
        // Clears what an earlier test loaded, so one test's alias state cannot carry into the
        // next.
        alias_unload();
    }
    void TearDown() override {
        alias_unload();
        data_root = saved_;
    }
    std::string saved_;
};

// Splits an item name at its first '.' after dropping the leading character: "_a.b.c" gives "a"
// and "b.c", a name without a dot has only a category, "_.x" has only an attribute, and null or
// empty input gives two empty strings.
TEST(AliasNames, CategoryAndAttribute) {
    struct Case {
        const char* name;
        const char* category;
        const char* attribute;
    };
    for (const Case& c : std::vector<Case>{{"_atom_site.id", "atom_site", "id"},
                                           {"_atom_site.Cartn_x", "atom_site", "Cartn_x"},
                                           {"_a.b.c", "a", "b.c"},
                                           {"_cell", "cell", ""},
                                           {"_.x", "", "x"},
                                           {"_a", "a", ""},
                                           {".ab", "ab", ""},
                                           {"", "", ""}}) {
        EXPECT_EQ(item_category(c.name), c.category) << c.name;
        EXPECT_EQ(item_attribute(c.name), c.attribute) << c.name;
    }
    EXPECT_EQ(item_category(nullptr), "");
    EXPECT_EQ(item_attribute(nullptr), "");
}

// In the dictionary-to-alias direction, public column and category names become local ones while
// cells, rows and column order are carried unchanged.
TEST_F(AliasData, PublicNamesBecomeLocalNames) {
    alias_set_direction(kDictionaryToAlias);
    ASSERT_EQ(alias_direction(), kDictionaryToAlias);
    CifFileObj* in = make_file({
        {"atom_site",
         {"group_PDB", "id", "CARTN_X", "pdbx_PDB_ins_code", "pdbx_PDB_model_num", "auth_seq_id"},
         {{"ATOM", "1", "1.5", "?", "1", "10"}, {"HETATM", "2", "2.5", "A", "2", "11"}}},
        {"struct_asym", {"id", "pdbx_PDB_id", "pdbx_type"}, {{"A", "B", "ATOMP"}}},
        {"pdbx_poly_seq_scheme", {"asym_id", "mon_id", "pdb_seq_num", "pdb_strand_id"},
         {{"A", "MET", "1", "B"}}},
        {"local_things", {"whatever"}, {{"x"}}},
    });
    // The result is a new file under the given name, not the input file.
    CifFileObj* out = alias_translate_file(in, "out.odb");
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->GetFileName(), "out.odb");

    ISTable* atoms = out->GetTable("1ABC", "atom_site");
    ASSERT_NE(atoms, nullptr);
    // Columns keep their order; a name in other case takes the dictionary's.
    EXPECT_EQ(column_names(*atoms), (std::vector<std::string>{"group_PDB", "id", "Cartn_x",
                                                              "zeb_ins_code", "zeb_model",
                                                              "auth_seq_id"}));
    // Row 1 is the HETATM row, so rows keep their order as well.
    ASSERT_EQ(atoms->NumRows(), 2);
    EXPECT_EQ(cell(*atoms, "group_PDB", 1), "HETATM");
    EXPECT_EQ(cell(*atoms, "zeb_ins_code", 1), "A");
    EXPECT_EQ(cell(*atoms, "zeb_model", 0), "1");

    ISTable* asym = out->GetTable("1ABC", "struct_asym");
    ASSERT_NE(asym, nullptr);
    // pdbx_PDB_id and pdbx_type become zeb_pdb_id and zeb_type; id has no alias and stays.
    EXPECT_EQ(column_names(*asym), (std::vector<std::string>{"id", "zeb_pdb_id", "zeb_type"}));

    // A whole category moves to its local name, items renamed on the way.
    EXPECT_EQ(out->GetTable("1ABC", "pdbx_poly_seq_scheme"), nullptr);
    ISTable* scheme = out->GetTable("1ABC", "zeb_poly_seq_scheme");
    ASSERT_NE(scheme, nullptr);
    // asym_id, pdb_seq_num and pdb_strand_id take the names id, pdb_num and pdb_id.
    EXPECT_EQ(column_names(*scheme), (std::vector<std::string>{"id", "mon_id", "pdb_num", "pdb_id"}));
    EXPECT_EQ(cell(*scheme, "pdb_id", 0), "B");

    // Items neither table knows keep their names in this direction.
    ISTable* local = out->GetTable("1ABC", "local_things");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(cell(*local, "whatever", 0), "x");
    delete out;
}

// Items of one table that go to another category split it in two, with every row in both tables. A
// column renamed onto an existing name collides, and the first of the two is kept.
TEST_F(AliasData, SplitsCategoriesAndKeepsTheFirstOfTwoColumns) {
    alias_set_direction(kDictionaryToAlias);
    CifFileObj* in = make_file({
        {"pdbx_database_status",
         {"status_code", "unknown_item", "entry_id"},
         {{"REL", "u1", "1ABC"}, {"HOLD", "u2", "1ABC"}}},
        // zeb_model is no dictionary name, so it stays and meets the
        // translated pdbx_PDB_model_num.
        {"atom_site", {"pdbx_PDB_model_num", "zeb_model"}, {{"1", "7"}}},
        // Two public items that share one old local name: the builder kept
        // the one public files carry; the other keeps its public name.
        {"atom_site_anisotrop", {"pdbx_auth_seq_id", "pdbx_PDB_residue_no"}, {{"5", "6"}}},
    });
    // Stderr is captured so the collision warning can be checked and its absence elsewhere
    // confirmed.
    testing::internal::CaptureStderr();
    CifFileObj* out = alias_translate_file(in, "out.odb");
    const std::string err = testing::internal::GetCapturedStderr();

    ISTable* status = out->GetTable("1ABC", "zeb_database_status");
    ISTable* rest = out->GetTable("1ABC", "pdbx_database_status");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(rest, nullptr);
    // status_code and entry_id move to zeb_database_status; unknown_item stays under the old
    // category with both rows.
    EXPECT_EQ(column_names(*status), (std::vector<std::string>{"status_code", "entry_id"}));
    EXPECT_EQ(column_names(*rest), (std::vector<std::string>{"unknown_item"}));
    EXPECT_EQ(cell(*status, "status_code", 1), "HOLD");
    EXPECT_EQ(cell(*rest, "unknown_item", 1), "u2");

    ISTable* atoms = out->GetTable("1ABC", "atom_site");
    ASSERT_NE(atoms, nullptr);
    // The translated pdbx_PDB_model_num (value "1") takes the name zeb_model, meets the existing
    // zeb_model column (value "7"), and only the first column survives, with a warning.
    EXPECT_EQ(column_names(*atoms), (std::vector<std::string>{"zeb_model"}));
    EXPECT_EQ(cell(*atoms, "zeb_model", 0), "1");
    EXPECT_NE(err.find("Alias atom_site.zeb_model maps to existing column"), std::string::npos) << err;

    ISTable* aniso = out->GetTable("1ABC", "atom_site_anisotrop");
    ASSERT_NE(aniso, nullptr);
    // pdbx_auth_seq_id becomes zeb_PDB_residue_no, while pdbx_PDB_residue_no keeps its public
    // name. The names do not collide, so no warning names this table.
    EXPECT_EQ(column_names(*aniso),
              (std::vector<std::string>{"zeb_PDB_residue_no", "pdbx_PDB_residue_no"}));
    EXPECT_EQ(err.find("atom_site_anisotrop"), std::string::npos) << err;
    delete out;
}

// Setting a second direction replaces the first. Here local names are matched without regard to
// case ("ZEB_MODEL"), and unknown items are dropped.
TEST_F(AliasData, LocalNamesBecomePublicNames) {
    alias_set_direction(kDictionaryToAlias);
    alias_set_direction(kAliasToDictionary);
    ASSERT_EQ(alias_direction(), kAliasToDictionary);
    CifFileObj* in = make_file({
        {"atom_site", {"id", "ZEB_MODEL", "nobody_knows"}, {{"1", "3", "z"}}},
        {"zeb_poly_seq_scheme", {"id", "pdb_num"}, {{"A", "12"}}},
        {"nowhere", {"x"}, {{"1"}}},
    });
    CifFileObj* out = alias_translate_file(in, "out.odb");
    ISTable* atoms = out->GetTable("1ABC", "atom_site");
    ASSERT_NE(atoms, nullptr);
    EXPECT_EQ(column_names(*atoms), (std::vector<std::string>{"id", "pdbx_PDB_model_num"}));
    ISTable* scheme = out->GetTable("1ABC", "pdbx_poly_seq_scheme");
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(column_names(*scheme), (std::vector<std::string>{"asym_id", "pdb_seq_num"}));
    // Unknown items are dropped in this direction, and with them the table.
    EXPECT_EQ(table_names(*out, "1ABC"), (std::vector<std::string>{"atom_site", "pdbx_poly_seq_scheme"}));
    delete out;
}

// Only block FIRST appears in the output; the SECOND block written into the input is not carried.
// GetBlockNames hands back new[] strings that are freed here.
TEST_F(AliasData, OnlyTheFirstBlockIsCarried) {
    alias_set_direction(kDictionaryToAlias);
    CifFileObj* in = make_file({{"cell", {"length_a"}, {{"10"}}}}, "FIRST");
    in->WriteTable(refdata_test::text_table("cell", {"length_a"}, {{"20"}}).release(), "SECOND", "cell");
    CifFileObj* out = alias_translate_file(in, "out.odb");
    int n = 0;
    char** blocks = out->GetBlockNames(n);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(blocks[0], "FIRST");
    delete[] blocks[0];
    delete[] blocks;
    delete out;
}

// With no direction set, or with no alias data, translation returns the input pointer itself. For
// that reason in is deleted here and no output is.
TEST_F(AliasData, NothingHappensWithoutDataOrDirection) {
    CifFileObj* in = make_file({{"atom_site", {"pdbx_PDB_model_num"}, {{"1"}}}});
    EXPECT_EQ(alias_translate_file(in, "out.odb"), in);  // no direction yet

    TempDir empty;
    data_root = empty.path();
    // An empty data root loads nothing, so the call reports 0.
    EXPECT_EQ(alias_load(), 0);
    alias_set_direction(kDictionaryToAlias);
    // Without loaded data the direction cannot be set and stays 0.
    EXPECT_EQ(alias_direction(), 0);
    EXPECT_EQ(alias_translate_file(in, "out.odb"), in);
    // A value that is neither direction is refused and leaves 0.
    alias_set_direction(7);
    EXPECT_EQ(alias_direction(), 0);
    delete in;
}

// The builder's local alias rows: one public item per local name, and every
// local item the readers use spelled as they read it, except the few the
// public dictionary has no item for.
TEST_F(AliasData, BuiltAliasRowsCoverTheLocalItems) {
    // Opens the built alias file and reads its first block. GetBlockName returns a new[] string,
    // held here by unique_ptr<char[]>.
    DICFileObj dic(binary_data_path(kAliasFile).c_str(), 1);
    std::unique_ptr<char[]> block(dic.GetBlockName(0));
    ASSERT_NE(block, nullptr);
    ISTable* aliases = dic.GetTable(block.get(), "item_aliases");
    ASSERT_NE(aliases, nullptr);
    std::set<std::string> exact;
    std::set<std::string> categories;
    std::map<std::string, int> perLowerName;
    for (int r = 0; r < aliases->NumRows(); ++r) {
        // Only rows for kAliasDictionary are checked; rows for other dictionaries are skipped.
        if (cell(*aliases, "dictionary", r) != kAliasDictionary) continue;
        EXPECT_EQ(cell(*aliases, "version", r), kAliasVersion);
        const std::string alias = cell(*aliases, "alias_name", r);
        exact.insert(alias);
        // Keeps the prefix through the first dot, so "_atom_site.zeb_model" gives "_atom_site.". A
        // name with no dot gives find+1 == 0, which is an empty prefix.
        categories.insert(alias.substr(0, alias.find('.') + 1));
        // Counting by lower-cased name means two rows that differ only in case would also name two
        // public items, which the case-blind reverse lookup could not tell apart.
        EXPECT_EQ(++perLowerName[lower(alias)], 1) << alias << " names two public items";
        EXPECT_EQ(alias.find("ndb"), std::string::npos) << alias;
        EXPECT_EQ(alias.find("rcsb"), std::string::npos) << alias;
    }
    EXPECT_GT(exact.size(), 1000u);

    // The list of local item names, found relative to TEST_DATA_DIR.
    std::ifstream in(std::string(TEST_DATA_DIR) + "/../../data/mmcif_local_items.txt");
    ASSERT_TRUE(in);
    std::vector<std::string> without;
    std::string line;
    while (std::getline(in, line)) {
        // Only lines starting with '_' name items; blank and other lines are ignored.
        if (line.empty() || line[0] != '_') continue;
        // A line ending in '.' names a whole category and is looked up among the prefixes, while
        // any other line must match an alias exactly.
        const bool found = line.back() == '.' ? categories.count(line) > 0 : exact.count(line) > 0;
        if (!found) without.push_back(line);
    }
    // The expected exceptions, in the order the list file gives them.
    EXPECT_EQ(without, (std::vector<std::string>{"_struct_ref_seq_dif.zeb_seq_ins_code",
                                                 "_zeb_original_pdb_coordinates.",
                                                 "_zeb_original_zeb_coordinates."}));
}

}  // namespace
