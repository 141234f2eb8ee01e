// The residue-reference record table, completed from the built templates.
#include "validation/ResidueReferences.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ValidationTestSupport.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

TEST(ResidueReferences, EveryRowFindsItsTemplateAndItsFields) {
    ASSERT_EQ(init_filter_library(vt::kDataRoot.c_str()), 1);
    complete_residue_reference_table();
    const char* order[] = {"CISPEP", "DBREF", "HELIX", "HET",  "HYDBND", "LINK",
                           "MODRES", "SHEET", "SITE",  "SLTBRG", "SSBOND", "TURN"};
    for (int i = 0; i < kResidueReferenceRows; ++i) {
        const ResidueReferenceRecord& row = residue_reference_records[i];
        EXPECT_STREQ(row.record_name, order[i]);
        ASSERT_GE(row.template_index, 0) << row.record_name;
        const RecordToken& token = record_tokens[row.template_index];
        EXPECT_STREQ(token.name, row.record_name);
        for (int end = 0; end < 4; ++end) {
            for (int field : row.ends[end]) {
                if (end >= row.end_count)
                    EXPECT_EQ(field, 0) << row.record_name;
                else
                    EXPECT_LT(field, token.field_count) << row.record_name << " end " << end;
            }
        }
    }
    free_filter_library();
}

}  // namespace
