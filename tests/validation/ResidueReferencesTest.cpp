// The residue-reference record table, completed from the built templates.
#include "validation/ResidueReferences.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ValidationTestSupport.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

// Checks each row of the completed table in order: its template must be a record token of the same
// name, each field of a used end must be below that token's field count, and the ends from
// end_count on must hold only zeros.
TEST(ResidueReferences, EveryRowFindsItsTemplateAndItsFields) {
    // The table is completed only after the templates are loaded, and the test goes on only when
    // loading returns 1.
    ASSERT_EQ(init_filter_library(vt::kDataRoot.c_str()), 1);
    complete_residue_reference_table();
    const char* order[] = {"CISPEP", "DBREF", "HELIX", "HET",  "HYDBND", "LINK",
                           "MODRES", "SHEET", "SITE",  "SLTBRG", "SSBOND", "TURN"};
    for (int i = 0; i < kResidueReferenceRows; ++i) {
        const ResidueReferenceRecord& row = residue_reference_records[i];
        EXPECT_STREQ(row.record_name, order[i]);
        // ASSERT stops here on a negative index, before record_tokens is read with it.
        ASSERT_GE(row.template_index, 0) << row.record_name;
        const RecordToken& token = record_tokens[row.template_index];
        EXPECT_STREQ(token.name, row.record_name);
        for (int end = 0; end < 4; ++end) {
            for (int field : row.ends[end]) {
                // HET, for example, uses one end, so ends 1 to 3 must be all zero.
                if (end >= row.end_count)
                    EXPECT_EQ(field, 0) << row.record_name;
                else
                    EXPECT_LT(field, token.field_count) << row.record_name << " end " << end;
            }
        }
    }
    free_filter_library();
}

// Each field a row names must sit where the published record layout puts
// that item: atom name, chain, residue name, residue number and insertion
// code columns of every end, 0 where the record has no such item.
TEST(ResidueReferences, FieldsNameTheColumnsOfThePublishedLayout) {
    struct Expected {
        const char* record;
        int ends[4][5];  // first column of atom, chain, residue name, number, insertion code
    };
    // Records with fewer than four ends leave the rest of `ends` zero-initialized, so those ends
    // expect 0 for every item.
    const Expected published[] = {
        {"CISPEP", {{0, 16, 12, 18, 22}, {0, 30, 26, 32, 36}}},
        {"DBREF", {{0, 13, 0, 15, 19}, {0, 13, 0, 21, 25}}},
        {"HELIX", {{0, 20, 16, 22, 26}, {0, 32, 28, 34, 38}}},
        {"HET", {{0, 13, 8, 14, 18}}},
        {"HYDBND", {{13, 22, 18, 23, 28}, {30, 36, 0, 37, 42}, {44, 53, 49, 54, 59}}},
        {"LINK", {{13, 22, 18, 23, 27}, {43, 52, 48, 53, 57}}},
        {"MODRES", {{0, 17, 13, 19, 23}}},
        {"SHEET", {{0, 22, 18, 23, 27}, {0, 33, 29, 34, 38}, {42, 50, 46, 51, 55}, {57, 65, 61, 66, 70}}},
        {"SITE", {{0, 23, 19, 24, 28}, {0, 34, 30, 35, 39}, {0, 45, 41, 46, 50}, {0, 56, 52, 57, 61}}},
        {"SLTBRG", {{13, 22, 18, 23, 27}, {43, 52, 48, 53, 57}}},
        {"SSBOND", {{0, 16, 12, 18, 22}, {0, 30, 26, 32, 36}}},
        {"TURN", {{0, 20, 16, 21, 25}, {0, 31, 27, 32, 36}}},
    };
    const char* item[] = {"atom name", "chain", "residue name", "residue number", "insertion code"};
    ASSERT_EQ(init_filter_library(vt::kDataRoot.c_str()), 1);
    complete_residue_reference_table();
    for (const Expected& expected : published) {
        const ResidueReferenceRecord* row = nullptr;
        for (const ResidueReferenceRecord& candidate : residue_reference_records)
            if (std::strcmp(candidate.record_name, expected.record) == 0) row = &candidate;
        ASSERT_NE(row, nullptr) << expected.record;
        ASSERT_GE(row->template_index, 0) << expected.record;
        const RecordToken& token = record_tokens[row->template_index];
        for (int end = 0; end < 4; ++end) {
            for (int k = 0; k < 5; ++k) {
                const int field = row->ends[end][k];
                // Field number 0 stands for "no such item" and maps to column 0 without reading
                // fields[0]. For example, DBREF's residue name expects 0 at both ends.
                const int column = field == 0 ? 0 : token.fields[field].start_column;
                EXPECT_EQ(column, expected.ends[end][k])
                    << expected.record << " end " << end + 1 << " " << item[k];
            }
        }
    }
    // Frees the library loaded above, so the next test loads it afresh.
    free_filter_library();
}

}  // namespace
