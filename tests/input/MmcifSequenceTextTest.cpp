// Sequence texts of the mmCIF sequence categories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MmcifTestSupport.h"
#include "input/MmcifSequenceText.h"

namespace {

using Names = std::vector<std::string>;

TEST(OneLetterCode, NamesAndProteinDecision) {
    // Each letter is one name and a parenthesised group is one name; whitespace and newlines are
    // skipped.
    EXPECT_EQ(split_one_letter_code("MK(MSE)G"), (Names{"M", "K", "MSE", "G"}));
    EXPECT_EQ(split_one_letter_code(" AC\nG U "), (Names{"A", "C", "G", "U"}));
    EXPECT_EQ(split_one_letter_code("A(MS"), (Names{"A", "MS"}));  // unclosed: to the end
    EXPECT_EQ(split_one_letter_code("(LONGNAME)"), (Names{"LONGNAME"}));
    EXPECT_EQ(split_one_letter_code(""), Names{});
    EXPECT_EQ(split_one_letter_code(nullptr), Names{});

    struct Case {
        const char* code;
        int protein;
    };
    // The protein decision turns on the share of names that are base letters: 0.8 gives 0 and 0.6
    // gives 1, so the cut lies between those shares.
    for (const Case& c : std::vector<Case>{{"MK(MSE)G", 1},  // only G of four is a base letter
                                           {"ACGU", 0},
                                           {"ACGUX", 0},     // 0.8
                                           {"ACGXX", 1},     // 0.6
                                           {"ACGTTN(DC)", 0}}) {
        EXPECT_EQ(names_look_like_protein(split_one_letter_code(c.code)), c.protein) << c.code;
    }

    Names names = split_one_letter_code("MK(MSE)GX");
    // Known letters become three-letter names, and lower case is mapped too. Multi-letter names
    // such as MSE, and unknown letters such as X, stay as they are.
    one_letter_names_to_three(names);
    EXPECT_EQ(names, (Names{"MET", "LYS", "MSE", "GLY", "X"}));
    names = split_one_letter_code("acgx");
    one_letter_names_to_three(names);
    EXPECT_EQ(names, (Names{"ALA", "CYS", "GLY", "X"}));

    EXPECT_EQ(type_is_protein("polypeptide(L)"), 1);
    // The match does not depend on case, as "Protein" shows, and null is not protein.
    EXPECT_EQ(type_is_protein("Protein"), 1);
    EXPECT_EQ(type_is_protein("polyribonucleotide"), 0);
    EXPECT_EQ(type_is_protein(nullptr), 0);
}

TEST(ChainLists, SeparatorsAndTheLastId) {
    // Commas separate ids and surrounding spaces are trimmed. Empty pieces inside the list are
    // dropped, but a trailing empty id is kept, and an empty string gives one empty id.
    EXPECT_EQ(split_chain_list("A, B"), (Names{"A", "B"}));
    EXPECT_EQ(split_chain_list("A,B,"), (Names{"A", "B", ""}));
    EXPECT_EQ(split_chain_list("A,,  B"), (Names{"A", "B"}));
    EXPECT_EQ(split_chain_list(""), (Names{""}));
    EXPECT_EQ(split_chain_list("LONGCHAINID12"), (Names{"LONGCHAINID12"}));
}

// The asym ids of an entity are joined with ", " in row order. Rows with a null asym id or a null
// entity id never match.
TEST(ChainLists, AsymsOfAnEntity) {
    auto file = mmcif_test::parse_cif_text(
        "data_X\nloop_\n_struct_asym.id\n_struct_asym.entity_id\nA 1\nB 2\nC 1\n? 1\nD ?\n");
    ASSERT_TRUE(file);
    const ISTable* asym = file->GetTable("X", "struct_asym");
    EXPECT_EQ(entity_chain_list(1, asym), "A, C");
    EXPECT_EQ(entity_chain_list(2, asym), "B");
    EXPECT_EQ(entity_chain_list(3, asym), "");
    EXPECT_EQ(entity_chain_list(0, asym), "");  // a null entity id is no entity 0
    EXPECT_EQ(entity_chain_list(1, nullptr), "");
}

}  // namespace
