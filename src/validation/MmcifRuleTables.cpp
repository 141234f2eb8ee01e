// The numeric consistency rules of mmCIF input, kept as data: one table per
// kind of rule and one routine applying every row of it.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "refdata/TextHelpers.h"
#include "table/ISTable.h"
#include "validation/MmcifCheckSteps.h"

namespace mmcif_checks {

namespace {

// A pair of items whose first value may not exceed the second; both are read from row 0 and parsed
// as numbers, and the rule fires when value1 > value2. Format 1 fills the two stored texts into
// the message, and an empty message selects a generic line.
struct ItemOrderRule {
    const char* category1;
    const char* item1;
    const char* category2;
    const char* item2;
    int format;  // 1: the message takes both values as "%s"
    const char* message;
};

// A category and item with an optional message. kRequiredXrayItems uses it for values that must be
// set, and kPositiveValues for values that must be above zero.
struct RequiredItem {
    const char* category;
    const char* item;
    const char* message;
};

// Computes value1 / value2 when ratio is 1, or value1 - value2 when it is 0, and fires when the
// result exceeds limit.
struct ItemRatioRule {
    const char* category1;
    const char* item1;
    const char* category2;
    const char* item2;
    int ratio;  // 1 ratio, 0 difference
    float limit;
    const char* message;
};

// The three refine items that CheckSigmaCutoffRule judges together. Each message serves one
// outcome, and an empty one selects a generic line.
struct SigmaCutoffRule {
    const char* category;
    const char* sigma_item;
    const char* all_item;
    const char* obs_item;
    const char* reversed_message;
    const char* equal_message;
    const char* differ_message;
};

// A single item compared with a fixed limit in the direction given by upper.
struct ItemLimit {
    const char* category;
    const char* item;
    int upper;  // 1: may not exceed the limit; 0: may not fall below it
    float limit;
};

// A category whose rows must not repeat the same value of item1, or of item1 and item2 together
// when items is 2. item2 is not read when items is 1.
struct RepeatRule {
    int error;  // 1 "ERROR: ", 0 "WARNING: "
    int items;
    const char* category;
    const char* item1;
    const char* item2;
};

// Example: ls_R_factor_R_work 0.25 with ls_R_factor_R_free 0.22 gives 0.25 > 0.22 and the
// reversed-R message. The rows with empty messages, such as the resolution pairs, produce text
// only in non-public mode.
const ItemOrderRule kOrderRules[] = {
    {"zeb_refine", "R_factor_obs_no_cutoff", "zeb_refine", "R_factor_all_no_cutoff", 0, ""},
    {"zeb_refine", "R_factor_obs_4sig_cutoff", "zeb_refine", "R_factor_all_4sig_cutoff", 0, ""},
    {"refine", "ls_d_res_high", "refine", "ls_d_res_low", 0, ""},
    {"reflns", "d_resolution_high", "reflns", "d_resolution_low", 0, ""},
    {"reflns", "d_resolution_high", "refine", "ls_d_res_high", 0, ""},
    {"refine", "ls_d_res_low", "reflns", "d_resolution_low", 0, ""},
    {"refine", "ls_number_reflns_obs", "reflns", "number_obs", 1,
     "Please note that the number of observed reflections given for the\n"
     "       refinement %s is greater than the number of observed reflections\n"
     "       for the experiment %s. Please provide corrected values.\n"},
    {"refine", "ls_R_factor_R_work", "refine", "ls_R_factor_R_free", 0,
     "Generally, the  R-factor-free is greater than the R-factor-work\n"
     "       but they are reversed in your case. Please, confirm.\n"},
    {"refine", "ls_R_factor_R_work", "refine", "ls_R_factor_obs", 1,
     "Please note that R-factor-work %s was greater than the R-factor-obs %s.\n"
     "       Please provide corrected values.\n"},
    {"refine", "ls_R_factor_R_work", "refine", "ls_R_factor_all", 1,
     "Please note that R-factor-work %s was greater than the R-factor-all %s.\n"
     "       Please provide corrected values.\n"},
    {"reflns_shell", "d_res_high", "reflns_shell", "d_res_low", 0, ""},
};

// An empty message, as for ls_R_factor_R_work, falls back to a generic "No _category.item value"
// line that is written only in non-public mode.
const RequiredItem kRequiredXrayItems[] = {
    {"computing", "structure_refinement", "Please provide the name of the refinement program.\n"},
    {"refine", "ls_R_factor_R_work", ""},
    {"refine", "ls_number_reflns_obs",
     "Please provide the total number of crystallographically unique\n"
     "         observed reflections for the refinement.\n"},
    {"reflns", "number_obs",
     "Please provide the total number of crystallographically unique\n"
     "         observed reflections for the experiment.\n"},
    {"reflns", "d_resolution_high", "Please provide the high resolution for data collection.\n"},
    {"reflns", "d_resolution_low", "Please provide the low resolution for data collection.\n"},
};

// Example: number_all 30000 against number_obs 9000 gives 3.33, above 3.0, so the first message is
// written. For the shell rows, d_res_low 2.5 minus d_res_high 2.1 is 0.4, above 0.3.
const ItemRatioRule kRatioRules[] = {
    {"refine", "ls_number_reflns_all", "refine", "ls_number_reflns_obs", 1, 3.0f,
     "Please note that the number of all unique reflections %s compared\n"
     "         to the number of observed unique reflections %s given for the refinement\n"
     "         is too high.  We are looking for all the crystallographically\n"
     "         unique measured reflections, not the total number of reflections.\n"
     "         Please provide the number of crystallographically unique measured\n"
     "         reflections for the refinement.\n"},
    {"reflns", "number_all", "reflns", "number_obs", 1, 3.0f,
     "Please note that the number of all unique reflections %s compared\n"
     "         to the number of observed unique reflections %s given for the experiment\n"
     "         is too high.  We are looking for all the crystallographically\n"
     "         unique measured reflections, not the total number of reflections.\n"
     "         Please provide the number of crystallographically unique measured\n"
     "         reflections for the experiment.\n"},
    {"reflns", "number_obs", "refine", "ls_number_reflns_obs", 1, 1.5f,
     "The number of unique measured reflections for data collection %s\n"
     "         is too large when compared to the number of reflections for refinement %s\n"
     "         Please provide the number of unique measured reflections for data collection.\n"},
    {"refine_ls_shell", "d_res_low", "refine_ls_shell", "d_res_high", 0, 0.3f,
     "Please note that the low resolution range %s and the high\n"
     "         resolution range %s in the highest resolution shell are expected\n"
     "         to be closer to the value of the highest resolution range.  We are\n"
     "         looking for the resolution values only in the highest shell for this\n"
     "         section. Please provide the low resolution range for the highest\n"
     "         shell,if available.\n"},
    {"reflns_shell", "d_res_low", "reflns_shell", "d_res_high", 0, 0.3f,
     "Please note that the low resolution range %s and the high resolution\n"
     "         range %s in the highest resolution shell for data collection are expected\n"
     "         to be closer to the value of the highest resolution range.  We are\n"
     "         looking for the resolution values only in the highest shell for this\n"
     "         section. Please provide the low resolution range for the highest\n"
     "         shell,if available.\n"},
};

// With the empty differ_message, a mismatch under a zero cutoff is written only in non-public
// mode.
const SigmaCutoffRule kSigmaCutoffRule = {
    "refine",
    "zeb_ls_sigma_F",
    "ls_R_factor_all",
    "ls_R_factor_obs",
    "The R-factor-all should be greater than the R-factor-obs when the\n"
    "         sigma F cutoff is greater than 0.0 but they are reversed in your\n"
    "         deposition. The values were switched, please provide correct values if\n"
    "         this is not correct.\n",
    "The R-factor-all should be greater than the R-factor-obs when the\n"
    "         sigma F cutoff is greater than 0.0 but they are equal in your\n"
    "         deposition. Please provide correct values.\n",
    ""};

// ItemOrderRule rows reused for pairs whose values must agree within 0.000001; format and message
// are not read.
const ItemOrderRule kEqualValues[] = {
    {"refine_ls_shell", "d_res_high", "refine", "ls_d_res_high", 0, ""},
    {"reflns_shell", "d_res_high", "reflns", "d_resolution_high", 0, ""},
};

// Values here must be at least 0.000001; the empty messages are not read.
const RequiredItem kPositiveValues[] = {
    {"refine", "ls_R_factor_R_free", ""}, {"refine", "ls_R_factor_R_work", ""},
    {"refine", "ls_R_factor_all", ""},    {"refine", "ls_R_factor_obs", ""},
    {"refine", "ls_number_reflns_R_free", ""},
};

// Example: a diffrn.ambient_temp of 20 falls below the lower limit 50 and is reported as "less
// than 50.0". A reflns.zeb_Rmerge_I_obs of 0.25 exceeds 0.2.
const ItemLimit kValueLimits[] = {
    {"diffrn", "ambient_temp", 0, 50.0f},
    {"refine_ls_shell", "d_res_low", 1, 50.0f},
    {"reflns", "zeb_Rmerge_I_obs", 1, 0.2f},
    {"reflns", "zeb_Rsym_value", 1, 0.2f},
    {"reflns_shell", "Rmerge_I_obs", 1, 0.4f},
    {"reflns_shell", "zeb_Rsym_value", 1, 0.4f},
};

// The first field picks the prefix: repeats in audit_author and citation_author are warnings, and
// all others are errors.
const RepeatRule kRepeatRules[] = {
    {0, 1, "audit_author", "name", ""},
    {0, 2, "citation_author", "citation_id", "name"},
    {1, 2, "database_PDB_rev_record", "rev_num", "type"},
    {1, 1, "exptl_crystal_grow_comp", "id", ""},
    {1, 2, "vorn_database_related", "db_name", "db_id"},
    {1, 1, "refine_ls_restr", "type", ""},
    {1, 2, "struct_biol_gen", "asym_id", "symmetry"},
    {1, 1, "struct_ref", "id", ""},
    {1, 1, "struct_ref_seq", "align_id", ""},
    {1, 1, "struct_sheet", "id", ""},
    {1, 1, "struct_site_gen", "id", ""},
};

// The row-0 value of an item of a category that holds data, when it is
// set; false otherwise.
bool set_value(const Context& c, const char* category, const char* item, std::string& text) {
    ISTable* t = c.Present(category);
    // Only row 0 is read, so later rows of a category are never judged by these rules.
    if (!stored_cell(t, item, 0, text)) return false;
    return cif_value_is_set(text.c_str()) != 0;
}

// The same, also read as a number; a value that is no number is not
// compared.
bool numeric_value(const Context& c, const char* category, const char* item, std::string& text,
                   double& value) {
    // parse_number runs only when the value is set, so a null marker never reaches it.
    return set_value(c, category, item, text) && parse_number(text, value);
}

// Formats into a 64-byte buffer. The float limit is widened to double for the variadic call, so
// 0.2f prints as "0.2" with %.1f.
void write_limit_text(const Context& c, const char* format, float limit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<double>(limit));
    c.Write(buffer);
}

}  // namespace

void CheckOrderRules(Context& c) {
    for (const ItemOrderRule& rule : kOrderRules) {
        std::string t1, t2;
        double v1 = 0, v2 = 0;
        // A rule is skipped unless both of its values are set and numeric.
        if (!numeric_value(c, rule.category1, rule.item1, t1, v1) ||
            !numeric_value(c, rule.category2, rule.item2, t2, v2))
            continue;
        // Written as !(v1 > v2), so equal values pass and a NaN on either side counts as no
        // finding.
        if (!(v1 > v2)) continue;
        if (rule.message[0] != '\0') {
            const std::string text = rule.format == 1 ? fill(rule.message, t1, t2) : std::string(rule.message);
            c.Write("ERROR: " + text + "\n");
        } else if (!c.is_public) {
            c.Write(std::string("ERROR: _") + rule.category1 + "." + rule.item1 + "=" + t1 + " > _" +
                    rule.category2 + "." + rule.item2 + "=" + t2 + "\n\n");
        }
        ++c.Count(kCountRefinementValues);
    }
}

void CheckRequiredXrayItems(Context& c) {
    for (const RequiredItem& rule : kRequiredXrayItems) {
        std::string text;
        if (set_value(c, rule.category, rule.item, text)) continue;
        // A null pointer and an empty message both select the generic line, which is suppressed in
        // public mode. Unset items here are warned about but never counted.
        if (rule.message != nullptr && rule.message[0] != '\0')
            c.Write(std::string("WARNING: ") + rule.message + "\n");
        else if (!c.is_public)
            c.Write(std::string("WARNING: No _") + rule.category + "." + rule.item + " value\n\n");
    }
}

void CheckRatioRules(Context& c) {
    for (const ItemRatioRule& rule : kRatioRules) {
        std::string t1, t2;
        double v1 = 0, v2 = 0;
        if (!numeric_value(c, rule.category1, rule.item1, t1, v1) ||
            !numeric_value(c, rule.category2, rule.item2, t2, v2))
            continue;
        // Computed in double and narrowed to float before the comparison with the float limit. A
        // v2 of zero makes the ratio infinite for a positive v1, which exceeds any limit, or NaN
        // for a v1 of zero, which does not.
        const float value = static_cast<float>(rule.ratio ? v1 / v2 : v1 - v2);
        if (!(value > rule.limit)) continue;
        if (rule.message[0] != '\0') {
            c.Write("WARNING: " + fill(rule.message, t1, t2) + "\n");
        } else if (!c.is_public) {
            c.Write(std::string("WARNING: The value of _") + rule.category1 + "." + rule.item1 +
                    (rule.ratio ? " / _" : " - _") + rule.category2 + "." + rule.item2 + " ");
            // The generic line is split into two writes so that the limit is printed through
            // write_limit_text, as in "is larger than 3.0".
            write_limit_text(c, "is larger than %.1f\n\n", rule.limit);
        }
    }
}

void CheckSigmaCutoffRule(Context& c) {
    const SigmaCutoffRule& rule = kSigmaCutoffRule;
    std::string sigma_text, all_text, obs_text;
    double sigma = 0, all = 0, obs = 0;
    // All three items must be set and numeric; otherwise nothing is judged.
    if (!numeric_value(c, rule.category, rule.sigma_item, sigma_text, sigma) ||
        !numeric_value(c, rule.category, rule.all_item, all_text, all) ||
        !numeric_value(c, rule.category, rule.obs_item, obs_text, obs))
        return;
    const std::string obs_part = std::string("_") + rule.category + "." + rule.obs_item + "=" + obs_text;
    const std::string all_part = std::string("_") + rule.category + "." + rule.all_item + "=" + all_text;
    // A cutoff below 0.000001, negative ones included, counts as no cutoff. R-factor-all and
    // R-factor-obs must then agree within 0.000001, so 0.20 and 0.21 are reported.
    if (sigma < 0.000001) {
        if (!(std::fabs(obs - all) > 0.000001)) return;
        if (rule.differ_message[0] != '\0')
            c.Write("WARNING: " + fill(rule.differ_message, all_text, obs_text));
        else if (!c.is_public)
            c.Write("WARNING: " + obs_part + " is not same as " + all_part + "\n\n");
        return;
    }
    // With a positive cutoff, obs above all gives the reversed message, and values within 0.000001
    // of each other give the equal message. all greater than obs passes.
    if (obs > all) {
        if (rule.reversed_message[0] != '\0')
            c.Write(std::string("WARNING: ") + rule.reversed_message + "\n");
        else if (!c.is_public)
            c.Write("WARNING: " + obs_part + " > " + all_part + "\n\n");
    } else if (std::fabs(obs - all) < 0.000001) {
        if (rule.equal_message[0] != '\0')
            c.Write(std::string("WARNING: ") + rule.equal_message + "\n");
        else if (!c.is_public)
            c.Write("WARNING: " + obs_part + " = " + all_part + "\n\n");
    }
}

void CheckEqualValues(Context& c) {
    for (const ItemOrderRule& rule : kEqualValues) {
        std::string t1, t2;
        double v1 = 0, v2 = 0;
        if (!numeric_value(c, rule.category1, rule.item1, t1, v1) ||
            !numeric_value(c, rule.category2, rule.item2, t2, v2))
            continue;
        // Unlike the other rule tables, this warning is written in public mode too and is not
        // counted.
        if (std::fabs(v1 - v2) > 0.000001)
            c.Write(std::string("WARNING: _") + rule.category1 + "." + rule.item1 + "=" + t1 + " is not same as _" +
                    rule.category2 + "." + rule.item2 + "=" + t2 + "\n\n");
    }
}

void CheckPositiveValues(Context& c) {
    for (const RequiredItem& rule : kPositiveValues) {
        std::string text;
        double value = 0;
        if (!numeric_value(c, rule.category, rule.item, text, value)) continue;
        // Zero and negative values are reported, such as "0.000" or "-0.1", and so is 0.0000001,
        // which lies below the threshold.
        if (value < 0.000001)
            c.Write(std::string("WARNING: _") + rule.category + "." + rule.item + " is " + text + "\n\n");
    }
}

void CheckValueLimits(Context& c) {
    for (const ItemLimit& rule : kValueLimits) {
        std::string text;
        double value = 0;
        if (!numeric_value(c, rule.category, rule.item, text, value)) continue;
        // upper 1 reports values above the limit and upper 0 values below it; a value equal to the
        // limit is never reported.
        const bool finding = rule.upper ? value > rule.limit : value < rule.limit;
        if (!finding) continue;
        c.Write(std::string("WARNING: The value of _") + rule.category + "." + rule.item + " '" + text + "' is ");
        write_limit_text(c, rule.upper ? "larger than %.1f\n\n" : "less than %.1f\n\n", rule.limit);
    }
}

void CheckRepeatedValues(Context& c) {
    for (const RepeatRule& rule : kRepeatRules) {
        ISTable* t = c.Present(rule.category);
        if (t == nullptr) continue;
        const char* items[2] = {rule.item1, rule.item2};
        bool any = false;
        // The rule runs when at least one of its columns exists.
        for (int i = 0; i < rule.items; ++i) any = any || t->GetColumnIndex(items[i]) >= 0;
        if (!any) continue;
        std::set<std::string> seen;
        for (int row = 0; row < live_rows(t); ++row) {
            std::string key;
            std::string cells[2];
            for (int i = 0; i < rule.items; ++i) {
                stored_cell(t, items[i], row, cells[i]);
                // The key joins the cells with leading underscores, so citation_id "1" and name
                // "A" give "_1_A". insert returns false for a key already seen, so the first
                // occurrence passes and each later one writes a line: three equal rows give two
                // lines.
                key += "_" + cells[i];
            }
            if (seen.insert(key).second) continue;
            std::string line = rule.error ? "ERROR: " : "WARNING: ";
            line += "repeat value(s)";
            for (int i = 0; i < rule.items; ++i)
                line += std::string(" _") + rule.category + "." + items[i] + "=" + cells[i];
            c.Write(line + "\n\n");
        }
    }
}

}  // namespace mmcif_checks
