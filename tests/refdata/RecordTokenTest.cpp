// Record templates: the loader against random token tables, the lookups,
// and the authored templates against the published layout and real entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "refdata/DataRoot.h"
#include "refdata/RecordToken.h"
#include "table/ISTable.h"
#include "table/TblFileObj.h"

namespace {

using refdata_test::load_built_library;
using refdata_test::TempDir;

// Records a failure for an unknown name and returns a static default RecordToken, so a caller can
// read fields without indexing record_tokens at -1.
const RecordToken& token(const char* name) {
    const int index = get_token_index(name);
    EXPECT_GE(index, 0) << name;
    static RecordToken none;
    return index < 0 ? none : record_tokens[index];
}

// ---- the loader against token tables written by the table-file writer -------

struct FieldRow {
    std::string name;
    // Same order as the field-table columns after token_name.
    int type, width, precision, start, zeb_only, mixed;
};
struct TokenRow {
    std::string name;
    // The seven token-table columns in order; the fields are written to the field table under this
    // token's name.
    int serial, continuation_no, continuation, matrix, zeb_only, pdb_continued;
    std::vector<FieldRow> fields;
};
struct AtomRow {
    std::string token, pdb_name, table;
    // Written as token, regular, esd, serial, pdb name, table, the order of the atom_token
    // columns.
    int regular, esd, serial;
};

// Writes the five tables (any of them left out by name) as
// <dir>/data/binary/zeb_tokens.odb.
void write_token_file(const TempDir& dir, const std::vector<TokenRow>& records,
                      const std::vector<TokenRow>& journal, const std::vector<AtomRow>& atoms,
                      const std::vector<std::vector<std::string>>& extra_field_rows = {},
                      const std::set<std::string>& leave_out = {}) {
    // Writing a placeholder file makes the data/binary folder exist before the table file is
    // created in it.
    dir.write("data/binary/.keep", "");
    TblFileObj file(dir.file("data/binary/zeb_tokens.odb").c_str(), 2);
    const std::vector<std::string> token_columns = {
        "name",         "serial_no", "continuation_no",       "continuation",
        "matrix_field", "zeb_only",  "pdb_continued_no_field"};
    const std::vector<std::string> field_columns = {"token_name", "name",       "type",
                                                    "width",      "precision",  "start_column",
                                                    "zeb_only",   "mixed_cases"};
    // A table left out by name is deleted here, since it never reaches the writer; the rest go
    // into the ZEB_TOKENS file under their names.
    auto put = [&](const char* name, ISTable* table) {
        if (leave_out.count(name)) {
            delete table;
        } else {
            file.WriteTable(table, "ZEB_TOKENS", name);
        }
    };
    // Pass 0 writes zeb_token and zeb_field from the records, pass 1 writes jrnl_token and
    // jrnl_field from the journal list.
    for (int journal_pass = 0; journal_pass < 2; ++journal_pass) {
        const auto& list = journal_pass ? journal : records;
        std::vector<std::vector<std::string>> tokens, fields;
        for (const TokenRow& t : list) {
            tokens.push_back({t.name, std::to_string(t.serial), std::to_string(t.continuation_no),
                              std::to_string(t.continuation), std::to_string(t.matrix),
                              std::to_string(t.zeb_only), std::to_string(t.pdb_continued)});
            for (const FieldRow& f : t.fields) {
                fields.push_back({t.name, f.name, std::to_string(f.type), std::to_string(f.width),
                                  std::to_string(f.precision), std::to_string(f.start),
                                  std::to_string(f.zeb_only), std::to_string(f.mixed)});
            }
        }
        // Extra field rows join only the main field table, after the generated rows, so they come
        // last in table order.
        if (!journal_pass)
            fields.insert(fields.end(), extra_field_rows.begin(), extra_field_rows.end());
        put(journal_pass ? "jrnl_token" : "zeb_token",
            refdata_test::text_table("t", token_columns, tokens).release());
        put(journal_pass ? "jrnl_field" : "zeb_field",
            refdata_test::text_table("f", field_columns, fields).release());
    }
    std::vector<std::vector<std::string>> atom_rows;
    for (const AtomRow& a : atoms) {
        atom_rows.push_back({a.token, std::to_string(a.regular), std::to_string(a.esd),
                             std::to_string(a.serial), a.pdb_name, a.table});
    }
    put("atom_token", refdata_test::text_table("a",
                                               {"token_name", "regular_or_aux", "esd",
                                                "serial_atom", "pdb_token_name", "table_name"},
                                               atom_rows)
                          .release());
    // The whole file is written on Close, so a failure there fails the calling test.
    ASSERT_GE(file.Close(1, 0), 0);
}

// Points the global data root at the folder and returns the loader's result: 1 when all tables
// load, 0 when one is missing, as the tests below check.
int load_from(const TempDir& dir) {
    data_root = dir.path();
    return load_token_tables();
}

class TokenLoader : public ::testing::Test {
  protected:
    // These tests replace the global token tables and data_root, so each ends by loading the built
    // library again for later tests.
    void TearDown() override { load_built_library(); }
};

void expect_same(const RecordToken& loaded, const TokenRow& expected) {
    SCOPED_TRACE(expected.name);
    EXPECT_STREQ(loaded.name, expected.name.c_str());
    EXPECT_EQ(loaded.serial_no, expected.serial);
    EXPECT_EQ(loaded.continuation_no, expected.continuation_no);
    EXPECT_EQ(loaded.continuation, expected.continuation);
    EXPECT_EQ(loaded.matrix_field, expected.matrix);
    EXPECT_EQ(loaded.zeb_only, expected.zeb_only);
    EXPECT_EQ(loaded.pdb_continued_no_field, expected.pdb_continued);
    // Both the stored count and the vector size must agree with the rows written.
    ASSERT_EQ(loaded.field_count, static_cast<int>(expected.fields.size()));
    ASSERT_EQ(loaded.fields.size(), expected.fields.size());
    for (size_t i = 0; i < expected.fields.size(); ++i) {
        const TokenField& f = loaded.fields[i];
        const FieldRow& e = expected.fields[i];
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.type, e.type);
        EXPECT_EQ(f.width, e.width);
        EXPECT_EQ(f.precision, e.precision);
        EXPECT_EQ(f.start_column, e.start);
        EXPECT_EQ(f.zeb_only, e.zeb_only);
        EXPECT_EQ(f.mixed_cases, e.mixed);
    }
}

TEST_F(TokenLoader, RandomTablesReadBackAsWritten) {
    // A fixed seed makes every round reproducible when a case fails.
    std::mt19937 random(20241214);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        auto random_name = [&](std::set<std::string>& used) {
            std::string name;
            do {
                name.clear();
                // Names are 1 to 6 characters: a letter first, then letters or, one time in five,
                // digits; the set retries until the name is new, so no two tokens in a list share
                // a name.
                const int n = pick(1, 6);
                for (int i = 0; i < n; ++i)
                    name += static_cast<char>(i > 0 && pick(0, 4) == 0 ? '0' + pick(0, 9)
                                                                       : 'A' + pick(0, 25));
            } while (!used.insert(name).second);
            return name;
        };
        auto random_tokens = [&](int count) {
            std::set<std::string> used;
            std::vector<TokenRow> list;
            for (int i = 0; i < count; ++i) {
                // Serial and continuation values run 0 to 5, the matrix and zeb_only flags 0 or 1,
                // and a token has 0 to 6 fields.
                TokenRow t{random_name(used), pick(0, 5), pick(0, 5), pick(0, 5),
                           pick(0, 1),        pick(0, 1), pick(0, 5), {}};
                const int fields = pick(0, 6);
                for (int k = 0; k < fields; ++k) {
                    t.fields.push_back({"F" + std::to_string(pick(0, 999)), pick(1, 7), pick(1, 80),
                                        pick(0, 6), pick(1, 120), pick(0, 1), pick(0, 1)});
                }
                list.push_back(t);
            }
            return list;
        };
        const std::vector<TokenRow> records = random_tokens(pick(1, 40));
        const std::vector<TokenRow> journal = random_tokens(pick(1, 8));
        std::vector<AtomRow> atoms;
        for (const TokenRow& t : records) {
            // About one record in three gets an atom row, named P and T plus the record name.
            if (pick(0, 2) == 0)
                atoms.push_back(
                    {t.name, "P" + t.name, "T" + t.name, pick(0, 1), pick(0, 1), pick(0, 1)});
        }
        // A final atom row names no record, so its kind must load as 0.
        atoms.push_back({"NOSUCHNAME", "X", "Y", 1, 0, 1});

        TempDir dir;
        write_token_file(dir, records, journal, atoms);
        ASSERT_EQ(load_from(dir), 1);

        ASSERT_EQ(record_token_count, static_cast<int>(records.size()));
        ASSERT_EQ(jrnl_token_count, static_cast<int>(journal.size()));
        // Loaded tokens are in strictly increasing name order, whatever order they were written
        // in.
        for (int i = 1; i < record_token_count; ++i)
            EXPECT_LT(std::strcmp(record_tokens[i - 1].name, record_tokens[i].name), 0);
        for (size_t i = 0; i < records.size(); ++i) {
            const int index = get_token_index(records[i].name.c_str());
            ASSERT_GE(index, 0);
            expect_same(record_tokens[index], records[i]);
            // row keeps the token's position in the written table even though the array is sorted.
            EXPECT_EQ(record_tokens[index].row, static_cast<int>(i));
        }
        for (const TokenRow& t : journal) {
            const int index = get_jrnl_token_index(t.name.c_str());
            ASSERT_GE(index, 0);
            expect_same(jrnl_tokens[index], t);
        }
        ASSERT_EQ(atom_token_count, static_cast<int>(atoms.size()));
        // The last row is skipped here and checked at the end. kind is the record index plus one,
        // so 0 means none. A regular row sets flag 1 and an auxiliary row 3; serial adds 4 and esd
        // adds nothing, so regular 0 with serial 1 gives 3|4 = 7. get_atom_token_row maps the
        // index back to the row.
        for (size_t i = 0; i + 1 < atoms.size(); ++i) {
            const AtomToken& a = atom_tokens[i];
            EXPECT_EQ(a.kind, get_token_index(atoms[i].token.c_str()) + 1);
            EXPECT_EQ(a.pdb_token_name, atoms[i].pdb_name);
            EXPECT_EQ(a.table_name, atoms[i].table);
            EXPECT_EQ(a.flags, (atoms[i].regular ? 1 : 3) | (atoms[i].serial ? 4 : 0));
            EXPECT_EQ(get_atom_token_row(a.kind - 1), static_cast<int>(i));
        }
        EXPECT_EQ(atom_tokens[atoms.size() - 1].kind, 0);
        // A kind global whose name the tables lack reads 0.
        for (const RecordKindGlobal& k : record_kind_globals())
            EXPECT_EQ(*k.kind, get_token_index(k.name) + 1) << k.name;
    }
}

TEST_F(TokenLoader, FieldGroupsAndMissingTables) {
    const std::vector<TokenRow> records = {
        {"AAA", 0, 0, 0, 0, 0, 0, {{"A1", 3, 6, 0, 1, 0, 0}}},
        {"BBB", 0, 0, 0, 0, 0, 0, {}},
        {"SCALE", 0, 0, 0, 1, 0, 0, {}},
    };
    // A second run of AAA replaces the first; rows of an unknown record are
    // skipped; SCALE2's rows go to SCALE by the digit rule.
    const std::vector<std::vector<std::string>> extra = {
        {"NOPE", "X", "3", "1", "0", "1", "0", "0"},
        {"AAA", "B1", "1", "5", "0", "7", "0", "0"},
        {"AAA", "B2", "2", "8", "3", "12", "1", "1"},
        {"SCALE2", "R1", "2", "10", "6", "11", "0", "0"},
    };
    const std::vector<TokenRow> journal = {{"AUTH", 0, 0, 5, 0, 0, 0, {}}};
    TempDir dir;
    write_token_file(dir, records, journal, {}, extra);
    ASSERT_EQ(load_from(dir), 1);
    const RecordToken& aaa = token("AAA");
    // A2 takes no part: B1 and B2 form the later run of AAA rows, so B1 comes first and B2 brings
    // precision 3.
    ASSERT_EQ(aaa.field_count, 2);
    EXPECT_EQ(aaa.fields[0].name, "B1");
    EXPECT_EQ(aaa.fields[1].precision, 3);
    EXPECT_EQ(token("BBB").field_count, 0);
    EXPECT_TRUE(token("BBB").fields.empty());
    // SCALE2 has no template of its own, so its R1 row lands on SCALE.
    ASSERT_EQ(token("SCALE").field_count, 1);
    EXPECT_EQ(token("SCALE").fields[0].name, "R1");
    EXPECT_EQ(get_token_index("NOPE"), -1);
    // AAA has no atom row, so it reads flags 0 and row -1.
    EXPECT_EQ(get_atom_token_flags(get_token_index("AAA")), 0);
    EXPECT_EQ(get_atom_token_row(get_token_index("AAA")), -1);

    // Leaving out any one of the five tables makes the whole load fail with 0.
    for (const char* missing :
         {"zeb_token", "zeb_field", "jrnl_token", "jrnl_field", "atom_token"}) {
        SCOPED_TRACE(missing);
        TempDir partial;
        write_token_file(partial, records, journal, {}, {}, {missing});
        EXPECT_EQ(load_from(partial), 0);
    }
    TempDir empty;
    // A folder with no token file at all also fails with 0.
    EXPECT_EQ(load_from(empty), 0);
}

// ---- lookups over the built templates ------------------------------------------

class BuiltTemplates : public ::testing::Test {
  protected:
    void SetUp() override { load_built_library(); }
};

TEST_F(BuiltTemplates, EveryKindResolvesToItsTemplate) {
    const auto& kinds = record_kind_globals();
    // Each of the 104 kind globals is unique, positive, and names the template at index kind minus
    // 1.
    ASSERT_EQ(kinds.size(), 104u);
    std::set<std::string> names;
    for (const RecordKindGlobal& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(names.insert(k.name).second);
        ASSERT_GT(*k.kind, 0);
        EXPECT_STREQ(record_tokens[*k.kind - 1].name, k.name);
    }
    EXPECT_EQ(kind_ATOMN - 1, get_token_index("ATOMN"));
}

TEST_F(BuiltTemplates, NameLookupAndTheDigitRule) {
    struct Case {
        const char* name;
        const char* found;  // null: none
    };
    // A name ending in 1 to 9 with no exact template falls back to the name without its last digit
    // (SCALE3 to SCALE, DBREF3 to DBREF). An exact match wins (DBREF1, CRYST1), a trailing 0 does
    // not fall back, and prefixes, longer names, lower case and ATOM or HETATM find nothing.
    const std::vector<Case> cases = {
        {"SCALE", "SCALE"},   {"SCALE1", "SCALE"},
        {"SCALE3", "SCALE"},  {"SCALE9", "SCALE"},
        {"SCALE0", nullptr},  {"ORIGX2", "ORIGX"},
        {"MTRIX1", "MTRIX"},  {"", nullptr},
        {"DBREF1", "DBREF1"}, {"DBREF2", "DBREF2"},
        {"DBREF3", "DBREF"},  {"CRYST1", "CRYST1"},
        {"RECVD1", "RECVD1"}, {"ATOM", nullptr},
        {"HETATM", nullptr},  {"HEADERX", nullptr},
        {"HEADE", nullptr},   {"1", nullptr},
        {"header", nullptr},  {"A_NAME_LONGER_THAN_ANY_TEMPLATE_NAME_AT_ALL_49CH", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = get_token_index(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(index, -1);
        } else {
            ASSERT_GE(index, 0);
            EXPECT_STREQ(record_tokens[index].name, c.found);
        }
    }
    // A null name finds nothing instead of failing.
    EXPECT_EQ(get_token_index(nullptr), -1);
    // JRNL sub-record names are looked up in their own table.
    for (const char* sub : {"AUTH", "TITL", "EDIT", "REF", "PUBL", "REFN", "PMID", "DOI"})
        EXPECT_GE(get_jrnl_token_index(sub), 0) << sub;
    EXPECT_EQ(get_jrnl_token_index("REF1"), -1);  // no digit rule for sub-records
    EXPECT_EQ(get_jrnl_token_index("HEADER"), -1);
}

TEST_F(BuiltTemplates, AtomRecordRows) {
    struct Case {
        const char* name;
        int flags;
        const char* pdb_name;
    };
    // Flags 5 is 1|4, a regular row with a serial; 7 is 3|4, an auxiliary row with a serial, as in
    // the loader's flag rule. Every row here points at ZEB_atom_site.
    const std::vector<Case> cases = {
        {"ATOMN", 5, "ATOM"},    {"ATOMP", 5, "ATOM"},    {"ATOMMN", 5, "ATOM"},
        {"ATOMS", 5, "HETATM"},  {"HETAIN", 5, "HETATM"}, {"HETAS", 5, "HETATM"},
        {"HETAI", 5, "HETATM"},  {"HETAD", 5, "HETATM"},  {"HETIC", 5, "HETATM"},
        {"HETAC", 5, "HETATM"},  {"ATOMMP", 5, "ATOM"},   {"ANISOU", 7, "ANISOU"},
        {"SIGATM", 7, "SIGATM"}, {"SIGUIJ", 7, "SIGUIJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int t = get_token_index(c.name);
        EXPECT_EQ(get_atom_token_flags(t), c.flags);
        const int row = get_atom_token_row(t);
        ASSERT_GE(row, 0);
        EXPECT_EQ(atom_tokens[row].pdb_token_name, c.pdb_name);
        EXPECT_EQ(atom_tokens[row].table_name, "ZEB_atom_site");
    }
    // Records without an atom row read flags 0 and row -1.
    for (const char* name : {"HEADER", "TER", "MODEL", "REMARK"}) {
        EXPECT_EQ(get_atom_token_flags(get_token_index(name)), 0) << name;
        EXPECT_EQ(get_atom_token_row(get_token_index(name)), -1) << name;
    }
    // Index -1, from a failed lookup, gives the same empty answers.
    EXPECT_EQ(get_atom_token_flags(-1), 0);
    EXPECT_EQ(get_atom_token_row(-1), -1);
}

}  // namespace
