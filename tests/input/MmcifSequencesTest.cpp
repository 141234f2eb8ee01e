// SEQRES sequences from the mmCIF sequence categories, and the alignment of
// an entity's reference sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MmcifTestSupport.h"
#include "refdata/DataRoot.h"

namespace {

using mmcif_test::cell;
using Names = std::vector<std::string>;

class MmcifSequences : public ::testing::Test {
  protected:
    void SetUp() override {
        mmcif_test::load_library();
        data_root = DATAROOT_DIR;
    }
    // An entry whose CIF file object holds the parsed text (nothing read yet).
    std::unique_ptr<ValidationEntry> parsed(const std::string& text) {
        // The text gets a data_S header, which is why the tests look tables up in block "S".
        auto entry = mmcif_test::new_entry(dir_.write("in.cif", "data_S\n" + text));
        // OpenCifFile must return 1; a failed parse gives nullptr for the caller to assert.
        if (entry->OpenCifFile(0) != 1) return nullptr;
        return entry;
    }
    // Pairs keep the reader's order and any repeated chain ids, so both are compared.
    static std::vector<std::pair<std::string, Names>> sequences(const std::vector<std::unique_ptr<Sequence>>& list) {
        std::vector<std::pair<std::string, Names>> out;
        for (const auto& s : list) out.emplace_back(s->chain_id, s->elements);
        return out;
    }
    mmcif_test::TempDir dir_;
};

TEST_F(MmcifSequences, PolySeqSchemeStartsASequenceAtEveryChainChange) {
    auto entry = parsed(R"(loop_
_zeb_poly_seq_scheme.id
_zeb_poly_seq_scheme.seq_id
_zeb_poly_seq_scheme.mon_id
_zeb_poly_seq_scheme.pdb_num
A 1 MET 10
A 2 LYS 11
A 2 ARG 11
B 1 DA ?
A 3 GLY 12
)");
    ASSERT_TRUE(entry);
    // A new sequence starts whenever the id differs from the previous row, so A after B opens a
    // second A sequence. A repeated seq_id within a run is dropped, and a null pdb_num becomes
    // "0".
    entry->ReadPolySeqScheme(1);
    // The second row of position A 2 (microheterogeneity) is left out.
    EXPECT_EQ(sequences(entry->seqres), (std::vector<std::pair<std::string, Names>>{
                                            {"A", {"MET", "LYS"}}, {"B", {"DA"}}, {"A", {"GLY"}}}));
    EXPECT_EQ(sequences(entry->number_sequences), (std::vector<std::pair<std::string, Names>>{
                                                      {"A", {"10", "11"}}, {"B", {"0"}}, {"A", {"12"}}}));

    // Without seq_id, equal rows are not taken as alternatives and both METs stay. Without
    // pdb_num, no number sequences are made.
    auto noNumbers = parsed("loop_\n_zeb_poly_seq_scheme.id\n_zeb_poly_seq_scheme.mon_id\nA MET\nA MET\n");
    ASSERT_TRUE(noNumbers);
    noNumbers->ReadPolySeqScheme(1);
    EXPECT_EQ(sequences(noNumbers->seqres), (std::vector<std::pair<std::string, Names>>{{"A", {"MET", "MET"}}}));
    EXPECT_TRUE(noNumbers->number_sequences.empty());
}

TEST_F(MmcifSequences, EntityPolySeqGivesOneSequencePerAsym) {
    auto entry = parsed(R"(loop_
_entity_poly_seq.entity_id
_entity_poly_seq.num
_entity_poly_seq.mon_id
1 1 MET
1 2 PRO
1 2 SER
1 3 GLY
2 1 DA
3 1 ALA
loop_
_struct_asym.id
_struct_asym.entity_id
C 1
A 1
B 2
W 4
)");
    ASSERT_TRUE(entry);
    // Sequences follow struct_asym row order (C before A). Asym W, whose entity has no rows, gets
    // nothing, and entity 3, which has no asym, gets nothing either.
    entry->ReadEntityPolySeq(1);
    EXPECT_EQ(sequences(entry->seqres), (std::vector<std::pair<std::string, Names>>{
                                            {"C", {"MET", "PRO", "GLY"}}, {"A", {"MET", "PRO", "GLY"}}, {"B", {"DA"}}}));
}

TEST_F(MmcifSequences, EntityPolyCodesAndChainLists) {
    auto entry = parsed(R"(loop_
_entity_poly.entity_id
_entity_poly.type
_entity_poly.zeb_seq_one_letter_code
_entity_poly.zeb_chain_id
1 polypeptide(L) 'MK(MSE)G' 'A, B'
2 polyribonucleotide acgu C,
3 ? ACGXX D
)");
    ASSERT_TRUE(entry);
    // Entity 1 is protein by its type, so its letters become three-letter names. Entity 2 keeps
    // its letters as written. Entity 3 has a null type, so the decision falls to the letters, and
    // ACGXX counts as protein. "C," gives chains C and "", each with the sequence.
    entry->ReadEntityPoly(1);
    EXPECT_EQ(sequences(entry->seqres), (std::vector<std::pair<std::string, Names>>{
                                            {"A", {"MET", "LYS", "MSE", "GLY"}},
                                            {"B", {"MET", "LYS", "MSE", "GLY"}},
                                            {"C", {"a", "c", "g", "u"}},
                                            {"", {"a", "c", "g", "u"}},
                                            {"D", {"ALA", "CYS", "GLY", "X", "X"}}}));

    // Public files: the dictionary's item names, chains from the asyms.
    auto pub = parsed(R"(_entity_poly.entity_id 1
_entity_poly.pdbx_seq_three_letter_code 'ALA GLY'
loop_
_struct_asym.id
_struct_asym.entity_id
A 1
B 1
)");
    ASSERT_TRUE(pub);
    // The three-letter code is split on spaces; with no chain list item, the chains come from
    // struct_asym rows of entity 1.
    pub->ReadEntityPoly(1);
    EXPECT_EQ(sequences(pub->seqres), (std::vector<std::pair<std::string, Names>>{{"A", {"ALA", "GLY"}},
                                                                                  {"B", {"ALA", "GLY"}}}));
}

// The reference of entity 1 is MKAV (database positions from 1).
const char* const kReference = R"(loop_
_struct_ref.id
_struct_ref.db_name
_struct_ref.entity_id
_struct_ref.vorn_db_accession
_struct_ref.vorn_seq_one_letter_code
1 UNP 1 P12345 %s
loop_
_database_2.database_id
_database_2.database_code
PDB 1XYZ
)";

// The %s of kReference takes the one-letter code; snprintf cuts anything past 512 bytes.
std::string reference(const char* code) {
    char text[512];
    std::snprintf(text, sizeof text, kReference, code);
    return text;
}

TEST_F(MmcifSequences, ReferenceAlignmentRows) {
    auto entry = parsed(reference("MKV"));
    ASSERT_TRUE(entry);
    int counter = 1;
    // The coordinate residues are numbered from 10, so three residues give seq_align 10 to 12
    // against database positions 1 to 3. The counter is passed by pointer and changed by the call.
    entry->AlignReferenceSequence(1, {"MET", "LYS", "VAL"}, 10, {"A"}, &counter, 1);
    EXPECT_EQ(counter, 0);
    const ISTable* refSeq = entry->cif_file->GetTable("S", "struct_ref_seq");
    ASSERT_NE(refSeq, nullptr);
    ASSERT_EQ(refSeq->NumRows(), 1);
    EXPECT_EQ(cell(refSeq, "align_id", 0), "1");
    EXPECT_EQ(cell(refSeq, "zeb_pdb_id_code", 0), "1XYZ");
    EXPECT_EQ(cell(refSeq, "seq_align_beg", 0), "10");
    EXPECT_EQ(cell(refSeq, "seq_align_end", 0), "12");
    EXPECT_EQ(cell(refSeq, "db_align_beg", 0), "1");
    EXPECT_EQ(cell(refSeq, "db_align_end", 0), "3");
    EXPECT_EQ(cell(refSeq, "zeb_db_accession", 0), "P12345");
    // Matching names write no difference rows, though the table itself exists.
    EXPECT_EQ(entry->cif_file->GetTable("S", "struct_ref_seq_dif")->NumRows(), 0);

    // A residue the coordinates lack; two chains get a row and differences
    // each; the next call of the same reader appends.
    auto gap = parsed(reference("MKAV"));
    ASSERT_TRUE(gap);
    counter = 1;
    // ALA at database position 3 has no coordinate residue, so it is a DELETION with an empty
    // mon_id. Chains A and B each get their own row and difference, and the second call appends as
    // align_id 3.
    gap->AlignReferenceSequence(1, {"MET", "LYS", "VAL"}, 1, {"A", "B"}, &counter, 1);
    gap->AlignReferenceSequence(1, {"MET", "LYS", "VAL"}, 1, {"C"}, &counter, 1);
    const ISTable* rows = gap->cif_file->GetTable("S", "struct_ref_seq");
    const ISTable* difs = gap->cif_file->GetTable("S", "struct_ref_seq_dif");
    ASSERT_EQ(rows->NumRows(), 3);
    EXPECT_EQ(cell(rows, "align_id", 2), "3");
    ASSERT_EQ(difs->NumRows(), 3);
    EXPECT_EQ(cell(difs, "details", 0), "DELETION");
    EXPECT_EQ(cell(difs, "db_mon_id", 0), "ALA");
    EXPECT_EQ(cell(difs, "zeb_seq_db_seq_num", 0), "3");
    EXPECT_EQ(cell(difs, "mon_id", 0), "");
    EXPECT_EQ(cell(difs, "align_id", 1), "2");
    EXPECT_EQ(cell(difs, "zeb_pdb_chain_id", 1), "B");

    // A leading reference residue before the first coordinate is no
    // difference; a changed name is a conflict.
    auto lead = parsed(reference("GMKV"));
    ASSERT_TRUE(lead);
    counter = 1;
    // Database position 1 (G) lies before the first coordinate residue and is not reported. LYS at
    // position 3 against ARG is the one conflict.
    lead->AlignReferenceSequence(1, {"MET", "ARG", "VAL"}, 1, {"A"}, &counter, 1);
    const ISTable* leadDifs = lead->cif_file->GetTable("S", "struct_ref_seq_dif");
    ASSERT_EQ(leadDifs->NumRows(), 1);
    EXPECT_EQ(cell(leadDifs, "details", 0), "CONFLICT");
    EXPECT_EQ(cell(leadDifs, "mon_id", 0), "ARG");
    EXPECT_EQ(cell(leadDifs, "db_mon_id", 0), "LYS");
    EXPECT_EQ(cell(leadDifs, "zeb_seq_db_seq_num", 0), "3");

    // Nothing for an entity without a reference row.
    auto none = parsed(reference("MKV"));
    ASSERT_TRUE(none);
    counter = 1;
    // Entity 2 has no struct_ref row: no table is made and the counter stays at 1.
    none->AlignReferenceSequence(2, {"MET"}, 1, {"A"}, &counter, 1);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(none->cif_file->GetTable("S", "struct_ref_seq"), nullptr);
}

}  // namespace
