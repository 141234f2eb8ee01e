// The compound name, the features line, the space group and the
// replacement helpers of the entry page.
#include <gtest/gtest.h>

#include <string>

#include "PageTestSupport.h"
#include "graphics/CompoundNames.h"

namespace {

using page_test::PageEntry;
using page_test::PageTest;

TEST(ReplacementHelpers, ReplaceWithoutRescanning) {
    struct Case {
        // Each helper edits the text in place and returns how many replacements it made, or -1
        // when it refuses.
        int (*replace)(std::string&, const std::string&, const std::string&);
        std::string text, replacement, pattern, result;
        int count;
    };
    // In "aa" with "a" replaced by "aa", the count is 2 and the result "aaaa", so scanning resumes
    // after the inserted text. repl_subst_one replaces only the first match and repl_subst_last
    // only the last. A text shorter than the pattern ("b" against "ab") gives 0.
    const Case cases[] = {
        {repl_subst, "aXbXc", "YY", "X", "aYYbYYc", 2},
        {repl_subst, "aa", "aa", "a", "aaaa", 2},  // inserted text is not scanned again
        {repl_subst, "abc", "Y", "z", "abc", 0},
        {repl_subst_one, "XaX", "Y", "X", "YaX", 1},
        {repl_subst_one, "abc", "Y", "z", "abc", 0},
        {repl_subst_last, "abXab", "Y", "ab", "abXY", 1},
        {repl_subst_last, "abX", "Y", "ab", "abX", 0},
        {repl_subst_last, "b", "Y", "ab", "b", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(c.replace(text, c.replacement, c.pattern), c.count) << c.text;
        EXPECT_EQ(text, c.result);
    }
}

TEST(ReplacementHelpers, RefuseResultsOf2000Characters) {
    for (auto replace : {repl_subst, repl_subst_one, repl_subst_last}) {
        // 1998 'a's plus "X" make 1999 characters. "YY" in place of "X" would reach 2000, which is
        // refused with -1 and leaves the text as it was. A single "Y" keeps 1999 and succeeds.
        std::string text(1998, 'a');
        text += "X";
        EXPECT_EQ(replace(text, "YY", "X"), -1);  // 2000 characters
        EXPECT_EQ(text.size(), 1999u);
        EXPECT_EQ(text.back(), 'X');
        EXPECT_EQ(replace(text, "Y", "X"), 1);  // 1999 stay
        EXPECT_EQ(text.back(), 'Y');
    }
}

TEST(SpaceGroupHtml, BlanksGoAndScrewAxesGetSubscripts) {
    // Blanks go and a digit followed by 1 marks a screw axis, so "41" becomes 4<SUB>1</SUB>. With
    // a parenthesis in the symbol ("P 21(C)") the blank after the lattice letter stays. "10" keeps
    // its 0 unsubscripted. HTML specials are escaped.
    const std::pair<const char*, const char*> cases[] = {
        {"P 1", "P1"},
        {"C 2", "C2"},
        {"P 41 21 2", "P4<SUB>1</SUB>2<SUB>1</SUB>2"},
        {"P 21 21 21", "P2<SUB>1</SUB>2<SUB>1</SUB>2<SUB>1</SUB>"},
        {"P 61 2 2", "P6<SUB>1</SUB>22"},
        {"I 41/A", "I4<SUB>1</SUB>/A"},
        {"P 21(C)", "P 2<SUB>1</SUB>(C)"},
        {"P 10", "P10"},  // 0 is no screw component
        {"<P>&", "&lt;P&gt;&amp;"},
    };
    for (const auto& [name, html] : cases) EXPECT_EQ(space_group_html(name), html) << name;
}

TEST(AddSuperscripts, ModifiedBaseGetsMarkerAndLegend) {
    // The "(br)" before "u" goes, the base is upper-cased with a "+" marker, and " + = Br" is
    // appended to the legend list.
    std::string name = "5'-d(*cp*(br)up*gp)-3'";
    std::string list;
    ASSERT_TRUE(add_superscripts(list, name, 0));
    // The base letters and their "*" are the compound step's.
    EXPECT_EQ(name, "5'-d(*cp*U<small>+</small>p*gp)-3'");
    EXPECT_EQ(list, " + = Br");
}

TEST(AddSuperscripts, FaultsLeaveTheNameAndReportFailure) {
    std::string list;
    // A second "5'-" inside the name makes the call fail and leaves the name as it was.
    std::string twice = "5'-d(*cp5'-(br)u)-3'";
    EXPECT_FALSE(add_superscripts(list, twice, 0));
    EXPECT_EQ(twice, "5'-d(*cp5'-(br)u)-3'");

    std::string many = "5'-d(";
    // Twelve modified bases are also refused, with the name unchanged.
    for (int i = 0; i < 12; ++i) many += "*(br)u";
    many += ")-3'";
    const std::string before = many;
    EXPECT_FALSE(add_superscripts(list, many, 0));
    EXPECT_EQ(many, before);

    // Here the base follows a modifier group 2100 characters long, and the call must fail.
    std::string far = "5'-d(*(" + std::string(2100, 'x') + ")u)-3'";
    EXPECT_FALSE(add_superscripts(list, far, 0));
}

class CompoundName : public PageTest {};

// modified adds a MODIFB record and drug a DCHEM record. html is the expected name and modifiers
// the expected legend.
struct CompoundCase {
    const char* compound;
    bool modified;
    bool drug;
    const char* html;
    const char* modifiers;
};

TEST_F(CompoundName, Cases) {
    // Sequences lose their "*", the D is lower-cased and bases get capitals. "115k" becomes
    // "115K". "4 c" becomes "4C" in "at 4 c" but stays in the longer phrase. Known abbreviations
    // (GCN4, DNA, N,N, II, pH) are fixed. Without DCHEM only the second letter of "a,b" is
    // capitalised, and with it both. HTML is escaped.
    const CompoundCase cases[] = {
        {"5'-D(*CP*GP*CP*G)-3'", false, false, "5'-d(CpGpCpG)-3'", ""},
        {"5'-D(*CP*(BR)UP*GP)-3'", true, false, "5'-d(CpU<small>+</small>pGp)-3'", " + = Br"},
        {"5'-D(*CP*(BR)UP*(M)CP*G)-3'", true, false,
         "5'-d(CpU<small>+</small>pC<small>^</small>pG)-3'", " + = Br, ^ = CH<SUB>3</SUB>"},
        // Without a modified-base record the parentheses stay.
        {"5'-D(*CP*(BR)UP)-3'", false, false, "5'-d(Cp(br)Up)-3'", ""},
        {"HOECHST 33258", false, false, "HOECHST 33258", ""},
        {"tetragonal, 115k", false, false, "tetragonal, 115K", ""},
        {"at 291k or 4 c, low", false, false, "at 291K or 4 c, low", ""},
        {"at 4 c", false, false, "at 4C", ""},
        {"a gcn4 complex", false, false, "a GCN4 complex", ""},
        {"n,n-dimethyl dna", false, false, "N,N-dimethyl DNA", ""},
        {"lead (ii) at (ph 7", false, false, "lead (II) at (pH 7", ""},
        {"triostin a,b", false, false, "triostin a,B", ""},
        {"triostin a,b", false, true, "triostin A,B", ""},
        {"<script>alert(1)</script>", false, false, "&lt;script&gt;alert(1)&lt;/script&gt;", ""},
    };
    for (const CompoundCase& c : cases) {
        PageEntry e;
        e.Add("COMPND", {{2, c.compound}});
        if (c.modified) e.Add("MODIFB", {});
        if (c.drug) e.Add("DCHEM", {});
        std::string compound, modifiers;
        // ASSERT stops the loop at the first name that cannot be formatted, so later expectations
        // do not run on stale output.
        ASSERT_TRUE(format_compound_name(*e, compound, modifiers)) << c.compound;
        EXPECT_EQ(compound, c.html) << c.compound;
        EXPECT_EQ(modifiers, c.modifiers) << c.compound;
    }
}

// The token form of COMPND (one token a record, as the text reader stores
// the lines): the molecules are the compound, each named once.
TEST_F(CompoundName, TokenFormGivesTheMolecules) {
    PageEntry e;
    for (const char* line : {"MOL_ID: 1;", "MOLECULE: LAC REPRESSOR;", "CHAIN: A, B;", "ENGINEERED: YES;",
                             "MOL_ID: 2;", "MOLECULE: DNA (5'-D(*CP*GP*CP*G)-3');", "CHAIN: C;",
                             "MOL_ID: 3;", "MOLECULE: LAC REPRESSOR;", "CHAIN: D"})
        e.Add("COMPND", {{2, line}});
    std::string compound, modifiers;
    // Only the MOLECULE values survive, joined by ", ", and LAC REPRESSOR, named by two molecules,
    // appears just once.
    ASSERT_TRUE(format_compound_name(*e, compound, modifiers));
    EXPECT_EQ(compound.find("MOL_ID"), std::string::npos) << compound;
    EXPECT_EQ(compound.find("CHAIN"), std::string::npos) << compound;
    EXPECT_NE(compound.find("REPRESSOR, DNA (5'-D(*CP*GP*CP*G)-3')"), std::string::npos) << compound;
    EXPECT_EQ(compound.find("REPRESSOR"), compound.rfind("REPRESSOR")) << compound;

    // Without a MOLECULE token nothing is named.
    PageEntry bare;
    bare.Add("COMPND", {{2, "MOL_ID: 1;"}});
    // A record holding only MOL_ID still formats successfully, to an empty name.
    ASSERT_TRUE(format_compound_name(*bare, compound, modifiers));
    EXPECT_EQ(compound, "");
}

TEST_F(CompoundName, EmptyWithoutCompoundRecord) {
    PageEntry e;
    // Both outputs start non-empty to show that a missing COMPND record clears them while still
    // reporting success.
    std::string compound = "x", modifiers = "y";
    EXPECT_TRUE(format_compound_name(*e, compound, modifiers));
    EXPECT_EQ(compound, "");
    EXPECT_EQ(modifiers, "");
}

TEST_F(CompoundName, UnformattableNameIsReportedNotFatal) {
    PageEntry e;
    e.Add("COMPND", {{2, "5'-D(*CP5'-(BR)U)-3'"}});
    e.Add("MODIFB", {});
    std::string compound, modifiers;
    // The nested "5'-" makes formatting fail, and both outputs are left empty rather than
    // half-built.
    EXPECT_FALSE(format_compound_name(*e, compound, modifiers));
    EXPECT_EQ(compound, "");
    EXPECT_EQ(modifiers, "");
}

TEST_F(CompoundName, MmcifCovalentLinkMarksModifiedBases) {
    PageEntry e(kInputMmcif);
    e.Add("COMPND", {{2, "5'-D(*CP*(BR)UP)-3'"}});
    // In mmCIF input no MODIFB record exists, and a covale_base row in _struct_conn_type is what
    // turns "(BR)U" into a marked base.
    e.Cif("loop_\n_struct_conn_type.id\ncovale_base\n");
    std::string compound, modifiers;
    ASSERT_TRUE(format_compound_name(*e, compound, modifiers));
    EXPECT_EQ(compound, "5'-d(CpU<small>+</small>p)-3'");
}

class Features : public PageTest {};

// flag is the second output of format_nucleic_acid_features. text is the expected features line.
struct FeatureCase {
    const char* conformation;
    const char* strand;
    const char* keywords;
    const char* special;
    bool mismatch;
    const char* text;
    int flag;
};

TEST_F(Features, Cases) {
    // The conformation code picks the form: B gives B-DNA, T with RNA gives tRNA, and a with
    // DNA/RNA gives the A-form hybrid. RH and U with COMPLEX keywords set the flag to 1. Special
    // features are lower-cased except DNA and RNA. MISMAT appends "mismatch". The strand text is
    // lower-cased and escaped. With no conformation, the keywords alone are capitalised
    // ("Kinase").
    const FeatureCase cases[] = {
        {"B", "", "DNA", "", false, "B-DNA", 0},
        {"B", "", "DNA", "BULGED DNA", false, "B-DNA, bulged DNA", 0},
        {"B", "", "DNA", "BULGED DNA", true, "B-DNA, bulged DNA, mismatch", 0},
        {"T", "DOUBLE HELIX", "RNA", "", false, "tRNA", 0},
        {"T", "", "RNA", "DNA-RNA LOOP", true, "tRNA, DNA-RNA loop, mismatch", 0},
        {"a", "", "DNA/RNA", "", false, "A-Form nucleic acid hybrid", 0},
        {"RH", "", "PROTEIN/DNA COMPLEX", "", false, " Right handed DNA", 1},
        {"U", "", "RNA COMPLEX", "", false, "Unusual RNA", 1},
        {"P", "", "DNA", "", false, "Protein-nucleic acid complex", 0},
        {"", "", "KINASE", "", false, "Kinase", 0},
        {"", "", "", "", true, "mismatch", 0},
        {"Z", "<B>STRAND</B>", "DNA", "", false, "Z-DNA &lt;b&gt;strand&lt;/b&gt;", 0},
    };
    for (const FeatureCase& c : cases) {
        PageEntry e;
        e.Add("STRUCT", {{1, c.conformation}, {2, c.strand}});
        e.Add("HEADER", {{1, c.keywords}});
        // STRKEY is added only for a non-empty special feature, so the plain cases have no such
        // record at all.
        if (*c.special != '\0') e.Add("STRKEY", {{2, c.special}});
        if (c.mismatch) e.Add("MISMAT", {});
        // Seeding -1 shows the function always writes the flag, as 0 in the ordinary cases.
        int flag = -1;
        EXPECT_EQ(format_nucleic_acid_features(*e, flag), c.text) << c.conformation << "/" << c.keywords;
        EXPECT_EQ(flag, c.flag) << c.keywords;
    }
}

TEST_F(Features, MarksOfModifiedAndDrugEntries) {
    PageEntry e;
    e.Add("MODIFS", {});
    e.Add("DCHEM", {});
    int flag = 0;
    // MODIFS and DCHEM records each add a mark to the line, in the order "modified, bound to
    // drug".
    EXPECT_EQ(format_nucleic_acid_features(*e, flag), "modified, bound to drug");
}

TEST_F(Features, MmcifTables) {
    PageEntry e(kInputMmcif);
    // The mmCIF keyword items stand in for the STRUCT, STRKEY and HEADER records. The type ids are
    // given in upper and lower case, and both COVALE_SUGAR ("modified") and mismat ("mismatch")
    // count.
    e.Cif("_zeb_na_struct_keywds.conformation_type B\n"
          "_zeb_na_struct_keywds.strand_description 'DOUBLE HELIX'\n"
          "_zeb_na_struct_keywds.special_feature 'HAIRPIN LOOP'\n"
          "_struct_keywords.entry_id 1TST\n"
          "_struct_keywords.zeb_keywords DNA\n"
          "loop_\n_struct_conn_type.id\nCOVALE_SUGAR\nmismat\n");
    int flag = 0;
    EXPECT_EQ(format_nucleic_acid_features(*e, flag),
              "B-DNA double helix, hairpin loop, modified, mismatch");
}

}  // namespace
