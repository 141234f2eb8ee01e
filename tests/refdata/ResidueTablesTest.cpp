// Residue, nucleotide and element tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "refdata/ResidueTables.h"

namespace {

// Each row gives the expected 0/1 answer of all four predicates for one name, and SCOPED_TRACE
// tags any failure with that name.
TEST(ResidueNames, Classification) {
    struct Case {
        const char* name;
        int standard, amino, base, modified;
    };
    // Matching is case-sensitive, since "a" fails all four checks. "N" is standard but not a base.
    // "DAL" and "DVA" are amino acids outside the standard set. One leading '+' keeps a base
    // standard, but "+ALA" is no longer an amino acid. "++A" and "DA" match nothing.
    const std::vector<Case> cases = {
        {"A", 1, 0, 1, 0},
        {"+A", 1, 0, 1, 0},
        {"a", 0, 0, 0, 0},
        {"N", 1, 0, 0, 0},
        {"ALA", 1, 1, 0, 0},
        {"+ALA", 1, 0, 0, 0},
        {"DAL", 0, 1, 0, 0},
        {"DVA", 0, 1, 0, 0},
        {"UNK", 1, 0, 0, 0},
        {"ASX", 1, 0, 0, 0},
        {"PSU", 0, 0, 0, 1},
        {"+PSU", 0, 0, 0, 0},
        {"MSE", 0, 0, 0, 0},
        {"++A", 0, 0, 0, 0},
        {"DA", 0, 0, 0, 0},
        {"HOH", 0, 0, 0, 0},
        // Whole names only: pieces of the amino-acid names are none.
        {"", 0, 0, 0, 0},
        {"LA", 0, 0, 0, 0},
        {"GL", 0, 0, 0, 0},
        {"ALAX", 0, 0, 0, 0},
        {"ALA ARG", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_standard_residue(c.name), c.standard);
        EXPECT_EQ(is_amino_acid(c.name), c.amino);
        EXPECT_EQ(is_standard_base(c.name), c.base);
        EXPECT_EQ(is_modified_nucleotide(c.name), c.modified);
    }
    // is_standard_base is not called with null here; the other three must answer 0 for it.
    EXPECT_EQ(is_standard_residue(nullptr), 0);
    EXPECT_EQ(is_amino_acid(nullptr), 0);
    EXPECT_EQ(is_modified_nucleotide(nullptr), 0);
}

TEST(ResidueNames, DifferAndParentBases) {
    const char* same = "ALA";
    // The same pointer twice and two nulls both count as equal; one null against a name counts as
    // different.
    EXPECT_EQ(residue_names_differ(same, same), 0);
    EXPECT_EQ(residue_names_differ(nullptr, nullptr), 0);
    EXPECT_EQ(residue_names_differ("ALA", nullptr), 1);
    // A single leading '+' is ignored on either side or on both; a second '+' is not, so "++A"
    // differs from "A".
    EXPECT_EQ(residue_names_differ("+A", "A"), 0);
    EXPECT_EQ(residue_names_differ("A", "+A"), 0);
    EXPECT_EQ(residue_names_differ("+A", "+A"), 0);
    EXPECT_EQ(residue_names_differ("A", "G"), 1);
    EXPECT_EQ(residue_names_differ("++A", "A"), 1);
    // Today's deoxy names and their older spelling name one residue.
    EXPECT_EQ(residue_names_differ("DA", "A"), 0);
    EXPECT_EQ(residue_names_differ("T", "DT"), 0);
    EXPECT_EQ(residue_names_differ("DA", "+A"), 0);
    EXPECT_EQ(residue_names_differ("DA", "DC"), 1);
    // "DAL" is not one of the six deoxy names, so "AL" is not its older spelling and the two
    // differ.
    EXPECT_EQ(residue_names_differ("DAL", "AL"), 1);
    // older_residue_name drops the leading 'D', and current_deoxy_name rebuilds the full name from
    // that one letter.
    for (const char* deoxy : {"DA", "DC", "DG", "DI", "DT", "DU"}) {
        EXPECT_STREQ(older_residue_name(deoxy), deoxy + 1);
        EXPECT_STREQ(current_deoxy_name(deoxy[1]), deoxy);
    }
    // Any other name keeps its text, the bare "D" and the empty string included; a letter with no
    // deoxy form gives null.
    for (const char* other : {"D", "DN", "DAL", "A", "HOH", ""}) EXPECT_STREQ(older_residue_name(other), other);
    EXPECT_EQ(current_deoxy_name('N'), nullptr);

    struct Parent {
        const char* name;
        const char* parent;
    };
    // parent_base rewrites its argument in place. Names without a known parent, such as "MSE", ""
    // and lowercase "a", stay unchanged.
    const std::vector<Parent> parents = {
        {"5MC", "C"}, {"PSU", "P"},   {"P2U", "P"}, {"I", "G"},   {"+I", "G"},
        {"INO", "G"}, {"N", "U"},     {"+A", "A"},  {"YYG", "G"}, {"+A", "A"},
        {"1AP", "G"}, {"MSE", "MSE"}, {"", ""},     {"a", "a"},
    };
    for (const Parent& p : parents) {
        // The copy is writable because the call changes the string; every name here fits in 8
        // bytes with its terminator.
        char name[8];
        std::strcpy(name, p.name);
        parent_base(name);
        EXPECT_STREQ(name, p.parent) << p.name;
    }
    parent_base(nullptr);
    // nucleotides_differ compares parent bases. "5MC" and "C" both reduce to C, and "OMG" and "+G"
    // both reduce to G, while "5MC" and "5MU" keep different parents.
    EXPECT_EQ(nucleotides_differ("5MC", "C"), 0);
    EXPECT_EQ(nucleotides_differ("OMG", "+G"), 0);
    EXPECT_EQ(nucleotides_differ("5MC", "5MU"), 1);
    EXPECT_EQ(nucleotides_differ("PSU", "U"), 1);  // PSU's parent stands as P
}

TEST(AminoAcidCodes, BothDirections) {
    struct Three {
        const char* name;
        const char* one;
    };
    const std::vector<Three> three = {
        {"trp", "W"}, {"TRPX", "W"},  {"END", "*"}, {"ALA", "A"}, {"Unk", "?"},
        {"---", "-"}, {"GLX", "GLX"}, {"AL", "AL"}, {"", ""},
    };
    // Case is ignored ("trp", "Unk"), and only the first three characters are read, so "TRPX"
    // gives W. A name the table lacks, such as "GLX", "AL" or "", comes back as written.
    for (const Three& t : three) EXPECT_STREQ(amino_acid_three_to_one(t.name), t.one) << t.name;
    const char* itself = "XYZ";
    // This compares pointers: an unknown name comes back as the very pointer passed in.
    EXPECT_EQ(amino_acid_three_to_one(itself), itself);

    struct One {
        char letter;
        const char* three;
    };
    // Either case is accepted ('w'), and the answer is in mixed case; a letter without a code
    // comes back as a one-character string.
    const std::vector<One> one = {{'A', "Ala"}, {'w', "Trp"}, {'*', "END"}, {'?', "Unk"},
                                  {'-', "---"}, {'x', "x"},   {'B', "B"}};
    for (const One& o : one) EXPECT_STREQ(amino_acid_one_to_three(o.letter), o.three) << o.letter;
}

TEST(Elements, IndexAndSymbolFromAtomNames) {
    // Symbols match in either case; unknown, empty and null input all give -1.
    EXPECT_EQ(element_index("H"), 1);
    EXPECT_EQ(element_index("fe"), 26);
    EXPECT_EQ(element_index("FE"), 26);
    EXPECT_EQ(element_index("Mt"), 109);
    EXPECT_EQ(element_index("??"), 108);
    EXPECT_EQ(element_index("Xx"), -1);
    EXPECT_EQ(element_index(""), -1);
    EXPECT_EQ(element_index(nullptr), -1);
    EXPECT_EQ(is_element_symbol("Se"), 1);
    EXPECT_EQ(is_element_symbol("Q"), 0);

    struct Case {
        const char* atom;
        const char* element;
    };
    // Leading digits, '*' and '"' are skipped, and D counts as H. A letter that starts no symbol
    // is passed over, as in "XN" and "JK". The result is upper case, and Q is returned even though
    // is_element_symbol rejects it.
    const std::vector<Case> cases = {
        {"CA", "CA"},    // a two-letter symbol is tried first: calcium
        {" CA ", "CA"},  // fixed-column form
        {"1HB", "H"},
        {"HB2", "H"},
        {"OXT", "O"},
        {"FE", "FE"},
        {"FE2", "FE"},
        {"HG", "HG"},
        {"ZN", "ZN"},
        {"C1'", "C"},
        {"O5*", "O"},
        {"N1", "N"},
        {"D1", "H"},
        {"1D2", "H"},
        {"2HO*", "HO"},  // holmium, like CA: only the dictionary
                         // knows better
        {"XN", "N"},
        {"Q", "Q"},
        {"QA1", "Q"},
        {"*CA", "CA"},
        {"\"N", "N"},
        {"1", ""},
        {"", ""},
        {"XX", ""},
        {"JK", "K"},
        {"cl", "CL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(element_from_atom_name(c.atom), c.element) << "\"" << c.atom << "\"";
    EXPECT_EQ(element_from_atom_name(nullptr), "");
}

TEST(MolecularWeight, FormulaTerms) {
    // The trailing count multiplies the element weight, and the symbol may be in either case:
    // "SE2" weighs 2 × 78.96. An unknown symbol, an empty term and null each weigh 0.
    EXPECT_FLOAT_EQ(formula_term_weight("C3"), static_cast<float>(3 * 12.011));
    EXPECT_FLOAT_EQ(formula_term_weight("Fe"), 55.847f);
    EXPECT_FLOAT_EQ(formula_term_weight("SE2"), static_cast<float>(2 * 78.96));
    // A term without a count is one atom.
    EXPECT_FLOAT_EQ(formula_term_weight("N"), 14.0067f);
    EXPECT_FLOAT_EQ(formula_term_weight("Xx3"), 0.0f);
    EXPECT_FLOAT_EQ(formula_term_weight(""), 0.0f);
    EXPECT_FLOAT_EQ(formula_term_weight(nullptr), 0.0f);

    // Terms are split on runs of blanks or tabs and their weights summed: 3 × 12.011 + 7 × H +
    // 14.0067 + 2 × O comes to about 89.094. A formula with no terms, or null, gives -1 rather
    // than 0.
    const float alanine = formula_molecular_weight("C3 H7 N1 O2");
    EXPECT_NEAR(alanine, 89.094, 0.001);
    EXPECT_FLOAT_EQ(formula_molecular_weight("C3 H7 N O2"), alanine);
    EXPECT_FLOAT_EQ(formula_molecular_weight("  C3  H7 N1\tO2 "), alanine);
    EXPECT_FLOAT_EQ(formula_molecular_weight(""), -1.0f);
    EXPECT_FLOAT_EQ(formula_molecular_weight("   "), -1.0f);
    EXPECT_FLOAT_EQ(formula_molecular_weight(nullptr), -1.0f);

    // The weight is looked up by component id. "DOD" carries the same weight as "HOH", and an
    // unknown id or null gives -1.
    EXPECT_FLOAT_EQ(component_molecular_weight("HOH"), 18.0152f);
    EXPECT_FLOAT_EQ(component_molecular_weight("DOD"), 18.0152f);
    EXPECT_FLOAT_EQ(component_molecular_weight("NOSUCHCOMPONENT"), -1.0f);
    EXPECT_FLOAT_EQ(component_molecular_weight(nullptr), -1.0f);
}

}  // namespace
