// Biological-unit rows, the chain-identifier sequence and the renaming of
// chains and copies.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "../input/MmcifTestSupport.h"
#include "../validation/EntryFixture.h"
#include "analysis/BiolUnits.h"
#include "model/CrystalInfo.h"
#include "model/RecordStore.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

using vt::EntryBuilder;

// Builds one biological-unit row from an old chain id, a symmetry code and a new chain id. The new
// id defaults to empty, which is the state that AssignBiolGenChainIds fills in.
std::unique_ptr<BiolGenRecord> row(const char* old_id, const char* code, const char* new_id = "") {
    auto r = std::make_unique<BiolGenRecord>();
    r->old_chain_id = old_id;
    r->symmetry_code = code;
    r->new_chain_id = new_id;
    return r;
}

// "old>new@code" per slot, "-" for an empty slot.
std::vector<std::string> describe(const BiolGenList& list) {
    std::vector<std::string> out;
    // A null slot is how a dropped row shows in the list. For example, B@3_655, which has no
    // identity row for B, prints as "-".
    for (const auto& r : list)
        out.push_back(r ? r->old_chain_id + ">" + r->new_chain_id + "@" + r->symmetry_code : "-");
    return out;
}

// Walks chains by their order (OrderedChainCount and ChainAtOrder), not by storage slot. This
// makes the result follow the reordering that WriteChainTokens applies, such as nucleic chains
// first.
std::vector<std::string> label_ids(const Model& model) {
    std::vector<std::string> ids;
    for (int i = 0; i < model.OrderedChainCount(); ++i) ids.push_back(model.ChainAtOrder(i)->label_asym_id);
    return ids;
}

// The record fields from `first` to `last` of each record of a kind, "|"-joined.
std::vector<std::string> record_fields(ValidationEntry& e, int kind, int first, int last) {
    // Records is indexed by kind - 1 because the kinds count from 1. A field that is not set reads
    // as an empty string, so the "|" positions line up across records.
    std::vector<std::string> out;
    for (const TextRecord* r = e.Records(kind - 1)->First(); r != nullptr; r = r->next) {
        std::string line;
        for (int f = first; f <= last; ++f) {
            const char* text = record_get_field(r, f);
            line += std::string(f > first ? "|" : "") + (text != nullptr ? text : "");
        }
        out.push_back(line);
    }
    return out;
}

class BiolUnits : public ::testing::Test {
  protected:
    // Every test here needs the token tables of the filter library. A failed load stops the test
    // here rather than failing later in obscure ways.
    void SetUp() override {
        ASSERT_TRUE(vt::filter_library_loaded()) << "the build's data root does not load";
    }
    // An entry with an id but no models. It is enough for tests that only touch biol_gen and the
    // record store.
    std::unique_ptr<ValidationEntry> empty_entry() {
        auto e = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
        e->SetEntryId("TEST");
        return e;
    }
};

// Identifiers are counted like digits with A as the lowest letter and the first letter running
// fastest. There are 26 one-letter ids (0-25), 676 two-letter ids (26-701) and 17576 three-letter
// ids (702-18277). For example, 728 is 26 past 702, which gives digits 0, 1, 0, so the id is
// "ABA".
TEST(ChainIdSequence, RunsTheFirstLetterFastestAndNeverRepeats) {
    const std::pair<long, const char*> cases[] = {
        {0, "A"},    {25, "Z"},    {26, "AA"},   {27, "BA"},   {51, "ZA"},    {52, "AB"},
        {701, "ZZ"}, {702, "AAA"}, {703, "BAA"}, {728, "ABA"}, {1378, "AAB"}, {18277, "ZZZ"}, {18278, "AAAA"},
    };
    // Each index is checked against the stateless At, independent of any walk.
    for (const auto& [index, id] : cases) EXPECT_EQ(ChainIdSequence::At(index), id) << index;

    // The 703rd identifier used to repeat AA; a walk of 20,000 stays unique.
    ChainIdSequence ids;
    std::set<std::string> seen;
    // Advance must agree with At at every step, and the set catches any identifier that comes
    // back. Twenty thousand steps cross from two letters to three and into four.
    for (int i = 0; i < 20000; ++i, ids.Advance()) {
        EXPECT_TRUE(seen.insert(ids.Current()).second) << i << " " << ids.Current();
        EXPECT_EQ(ids.Current(), ChainIdSequence::At(i));
    }
}

// The first two searches return the index of the next matching row after the given one, or -1. An
// identity row has code 1_555, and a copy has the same old chain but another code. Null slots
// match nothing.
TEST(BiolGenSearch, IdentityRowsCopiesAndCopiesOfAChain) {
    BiolGenList list;
    list.push_back(row("A", "1_555", "A"));
    list.push_back(row("A", "2_555", "B"));
    list.push_back(nullptr);
    list.push_back(row("B", "1_555", "C"));
    list.push_back(row("A", "3_655", "D"));
    const int n = static_cast<int>(list.size());
    // Passing -1 as the previous index starts the search at row 0.
    EXPECT_EQ(next_identity_record(n, list, -1), 0);
    EXPECT_EQ(next_identity_record(n, list, 0), 3);
    EXPECT_EQ(next_identity_record(n, list, 3), -1);
    // With a count of 3, row 3 lies outside the walk even though the list holds it.
    EXPECT_EQ(next_identity_record(3, list, 0), -1);  // the count bounds the walk

    // The copies of row 0's old chain A are rows 1 (2_555) and 4 (3_655). Row 3 belongs to B and
    // is skipped.
    EXPECT_EQ(next_symmetry_copy(n, list, 0, -1), 1);
    EXPECT_EQ(next_symmetry_copy(n, list, 0, 1), 4);
    EXPECT_EQ(next_symmetry_copy(n, list, 0, 4), -1);
    EXPECT_EQ(next_symmetry_copy(n, list, 3, -1), -1);  // B has no copy
    EXPECT_EQ(next_symmetry_copy(n, list, 2, -1), -1);  // empty model slot

    // "D" is a copy of A: its first row names old chain A.
    EXPECT_EQ(next_copy_of_chain(n, list, -1, "D"), 1);
    // "A" is the new id of identity row 0, so this looks for copies of old chain A that come after
    // row 1.
    EXPECT_EQ(next_copy_of_chain(n, list, 1, "A"), 4);
    // "C" names row 3, whose old chain B has no copy. "Q" names no row at all.
    EXPECT_EQ(next_copy_of_chain(n, list, -1, "C"), -1);
    EXPECT_EQ(next_copy_of_chain(n, list, -1, "Q"), -1);
}

// Each identity row takes the next identifier, and the copies of its old chain take the
// identifiers that follow, before the next identity row. In the second list, B's identity row
// becomes A and its 2_555 copy becomes B. A's identity row becomes C and its 4_555 copy becomes D,
// so the rows are regrouped.
TEST_F(BiolUnits, AssignedIdsFollowEachIdentityRowWithItsCopies) {
    auto e = empty_entry();
    e->biol_gen.push_back(row("A", "1_555"));
    e->biol_gen.push_back(row("A", "2_555"));
    e->biol_gen.push_back(row("B", "3_655"));  // no identity row for B: dropped
    e->AssignBiolGenChainIds();
    EXPECT_EQ(describe(e->biol_gen), (std::vector<std::string>{"A>A@1_555", "A>B@2_555", "-"}));

    e->biol_gen.clear();
    e->biol_gen.push_back(row("B", "1_555"));
    e->biol_gen.push_back(row("A", "4_555"));
    e->biol_gen.push_back(row("A", "1_555"));
    e->biol_gen.push_back(row("B", "2_555"));
    e->AssignBiolGenChainIds();
    EXPECT_EQ(describe(e->biol_gen),
              (std::vector<std::string>{"B>A@1_555", "B>B@2_555", "A>C@1_555", "A>D@4_555"}));
}

// Every identity row gathers all copies of its old chain. Two identity rows times (itself + two
// copies) gives 6 rows, more than the 4 slots that went in.
TEST_F(BiolUnits, DuplicateIdentityRowsGrowTheList) {
    // Both identity rows of A take A's two copies: six rows from four slots.
    auto e = empty_entry();
    e->biol_gen.push_back(row("A", "1_555"));
    e->biol_gen.push_back(row("A", "1_555"));
    e->biol_gen.push_back(row("A", "2_555"));
    e->biol_gen.push_back(row("A", "3_555"));
    e->AssignBiolGenChainIds();
    EXPECT_EQ(describe(e->biol_gen),
              (std::vector<std::string>{"A>A@1_555", "A>B@2_555", "A>C@3_555", "A>D@1_555",
                                        "A>E@2_555", "A>F@3_555"}));
}

// Columns map to unit number, old chain, code, new label id, new author id and order value. Serial
// counts rows from 0. The blank-chain flag comes from struct_asym, and only Y or N counts.
TEST_F(BiolUnits, StructBiolGenRowsAndBlankChainFlags) {
    const char* const text = R"(data_TEST
loop_
_struct_biol_gen.biol_id
_struct_biol_gen.asym_id
_struct_biol_gen.symmetry
_struct_biol_gen.zeb_new_asym_id
_struct_biol_gen.zeb_new_pdb_asym_id
_struct_biol_gen.vorn_pdb_order
1 A 1_555 A P 3
2 B ?     B Q 1
@ A 2_555 C p 2
loop_
_struct_asym.id
_struct_asym.vorn_blank_PDB_chainid_flag
A Y
B x
A N
)";
    auto e = empty_entry();
    e->cif_file = mmcif_test::parse_cif_text(text);
    ASSERT_TRUE(e->cif_file);
    // A stale STBIOL record goes.
    e->Records(kind_STBIOL - 1)->Append(record_tokens[kind_STBIOL - 1]);
    // The stale record is added before the read, so its absence afterwards shows that the read
    // clears STBIOL.
    e->ReadBiolGenFromCif();
    EXPECT_EQ(e->Records(kind_STBIOL - 1)->First(), nullptr);
    ASSERT_EQ(e->biol_gen.size(), 3u);
    const BiolGenRecord& a = *e->biol_gen[0];
    const BiolGenRecord& b = *e->biol_gen[1];
    const BiolGenRecord& c = *e->biol_gen[2];
    EXPECT_EQ(a.serial, 0);
    EXPECT_EQ(a.order_value, 3);
    EXPECT_EQ(a.unit_number, 1);
    EXPECT_EQ(a.new_auth_chain_id, "P");
    EXPECT_EQ(a.blank_chain_flag, "Y");  // the first struct_asym row of A
    EXPECT_EQ(b.symmetry_code, "1_555");  // "?" keeps the identity
    EXPECT_EQ(b.unit_number, 2);
    EXPECT_EQ(b.blank_chain_flag, "");   // "x" is no flag
    EXPECT_EQ(c.unit_number, 0);         // "@" is read, as no number
    EXPECT_EQ(c.serial, 2);
    EXPECT_EQ(c.symmetry_code, "2_555");
    EXPECT_EQ(c.blank_chain_flag, "");   // copies take no flag
    // Set because the table carries a column of new author ids.
    EXPECT_EQ(e->new_chain_ids, 1);
}

TEST_F(BiolUnits, WithoutNewAuthorIdsTheFlagIsCleared) {
    const char* const text = R"(data_TEST
loop_
_struct_biol_gen.biol_id
_struct_biol_gen.asym_id
_struct_biol_gen.symmetry
_struct_biol_gen.zeb_new_asym_id
_struct_biol_gen.vorn_pdb_order
1 A 1_555 A 1
)";
    auto e = empty_entry();
    e->cif_file = mmcif_test::parse_cif_text(text);
    ASSERT_TRUE(e->cif_file);
    e->ReadBiolGenFromCif();
    // Without the zeb_new_pdb_asym_id column, no new author ids are taken.
    EXPECT_EQ(e->new_chain_ids, 0);
    ASSERT_EQ(e->biol_gen.size(), 1u);
    EXPECT_EQ(e->biol_gen[0]->new_chain_id, "A");

    // A file without the table keeps the list it had.
    auto other = empty_entry();
    other->cif_file = mmcif_test::parse_cif_text("data_TEST\n_cell.length_a 10\n");
    ASSERT_TRUE(other->cif_file);
    other->biol_gen.push_back(row("Q", "1_555", "Q"));
    other->ReadBiolGenFromCif();
    EXPECT_EQ(describe(other->biol_gen), (std::vector<std::string>{"Q>Q@1_555"}));
    // A file with no struct_biol_gen leaves both the list and this flag as they were.
    EXPECT_EQ(other->new_chain_ids, 1);
}

// Writes one STBIOL record by field position. The positions are 1 serial, 2 unit, 3 old chain, 4
// code, 12 new id, 13 new author id, 15 order value and 16 blank flag. Other fields stay unset.
void add_stbiol(ValidationEntry& e, const char* serial, const char* unit, const char* old_id,
                const char* code, const char* new_id, const char* new_auth, const char* order,
                const char* flag) {
    TextRecord* r = e.Records(kind_STBIOL - 1)->Append(record_tokens[kind_STBIOL - 1]);
    record_set_field(r, serial, 1);
    record_set_field(r, unit, 2);
    record_set_field(r, old_id, 3);
    record_set_field(r, code, 4);
    record_set_field(r, new_id, 12);
    record_set_field(r, new_auth, 13);
    record_set_field(r, order, 15);
    record_set_field(r, flag, 16);
}

// Row 4 names chain X, which matches no chain. With order values missing on rows 1 and 2, every
// named row is renumbered by kind, and even C's given 7 becomes 2.
TEST_F(BiolUnits, StbiolRecordsWithOrderValuesNumberedByKind) {
    // Chains: DNA "A", protein "B", protein "C"; chain order puts the DNA first.
    auto e = EntryBuilder()
                 .Nucleic("A", {{"DA", 1}, {"DC", 2}})
                 .Protein("B", {{"ALA", 1}, {"GLY", 2}})
                 .Protein("C", {{"SER", 1}, {"THR", 2}})
                 .Build();
    add_stbiol(*e, "1", "1", "A", "1_555", "A", "A", "", "N");
    add_stbiol(*e, "2", "1", "B", "1_555", "B", "B", "", "N");
    add_stbiol(*e, "3", "2", "C", "1_555", "C", "C", "7", "Y");
    add_stbiol(*e, "4", "2", "X", "1_555", "X", "X", "", "");  // names no chain
    e->ReadBiolGenFromTokens();
    EXPECT_EQ(e->Records(kind_STBIOL - 1)->First(), nullptr);
    ASSERT_EQ(e->biol_gen.size(), 4u);
    // Proteins first: B 1, C 2, then the DNA 3; X gets none.
    EXPECT_EQ(e->biol_gen[0]->order_value, 3);
    EXPECT_EQ(e->biol_gen[1]->order_value, 1);
    EXPECT_EQ(e->biol_gen[2]->order_value, 2);
    EXPECT_EQ(e->biol_gen[3]->order_value, 0);
    EXPECT_EQ(e->biol_gen[2]->unit_number, 2);
    EXPECT_EQ(e->biol_gen[2]->blank_chain_flag, "Y");
    EXPECT_EQ(e->biol_gen[1]->serial, 2);
}

// Identity rows keep their ids, and each copy is renamed to the next identifier after its identity
// row. A's copy moves up to index 1 and becomes B, B becomes C, and B's copy becomes D. The
// copies' "Z" ids are replaced, but their author ids stay.
TEST_F(BiolUnits, StbiolCopiesAreRenamedInSequence) {
    auto e = empty_entry();
    add_stbiol(*e, "1", "1", "A", "1_555", "A", "A", "1", "");
    add_stbiol(*e, "2", "1", "B", "1_555", "B", "B", "2", "");
    add_stbiol(*e, "3", "1", "A", "2_555", "Z", "a", "3", "");
    add_stbiol(*e, "4", "1", "B", "2_555", "Z", "b", "4", "");
    e->ReadBiolGenFromTokens();
    EXPECT_EQ(describe(e->biol_gen), (std::vector<std::string>{"A>A@1_555", "A>B@2_555",
                                                               "B>C@1_555", "B>D@2_555"}));
    EXPECT_EQ(e->biol_gen[1]->new_auth_chain_id, "a");
    EXPECT_EQ(e->biol_gen[1]->order_value, 3);  // given, so kept
}

// AlignAllChains and AssignEntities run first so that each chain has an entity number for SEQIFO.
// WriteChainTokens then puts the DNA first, relabels the chains A and B in that order, and
// rebuilds the identity rows with serials counted from 1.
TEST_F(BiolUnits, ChainTokensRenameNucleicChainsFirstAndWriteSeqifo) {
    auto e = EntryBuilder()
                 .Protein("A", {{"ALA", 1}, {"GLY", 2}, {"SER", 3}})
                 .Nucleic("B", {{"DA", 1}, {"DC", 2}, {"DG", 3}})
                 .Seqres("A", kind_ATOMP, {"ALA", "GLY", "SER"})
                 .Seqres("B", kind_ATOMN, {"DA", "DC", "DG"})
                 .Build();
    e->AlignAllChains();
    e->models[0]->AssignEntities();
    e->models[0]->ChainAtOrder(0)->zeb_auth_asym_id = "X";
    e->models[0]->ChainAtOrder(1)->zeb_auth_asym_id = "Y";
    e->WriteChainTokens();
    const Model& model = *e->models[0];
    ASSERT_EQ(model.OrderedChainCount(), 2);
    EXPECT_EQ(model.ChainAtOrder(0)->type, kind_ATOMN);
    EXPECT_EQ(label_ids(model), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(describe(e->biol_gen), (std::vector<std::string>{"A>A@1_555", "B>B@1_555"}));
    EXPECT_EQ(e->biol_gen[0]->serial, 1);
    EXPECT_EQ(e->biol_gen[1]->serial, 2);
    // After relabelling, the DNA's row keeps B, the author id the chain was built with.
    EXPECT_EQ(e->biol_gen[0]->new_auth_chain_id, "B");  // the DNA's author id
    EXPECT_EQ(record_fields(*e, kind_SEQIFO, 1, 7),
              (std::vector<std::string>{"1|A|B|X|NA|1|N", "2|B|A|Y|PR|1|N"}));
    // The entity numbers follow in field 9.
    EXPECT_EQ(record_fields(*e, kind_SEQIFO, 9, 9), (std::vector<std::string>{
                                                        std::to_string(model.ChainAtOrder(0)->entity_number),
                                                        std::to_string(model.ChainAtOrder(1)->entity_number)}));
}

// A's identity row stays A, and A's copy takes B, the next identifier. The B chain is pushed on to
// C, so row 1's given "C" is replaced while its author id "a" stays.
TEST_F(BiolUnits, ChainTokensGiveCopiesTheNextIdentifier) {
    auto e = EntryBuilder().Protein("A", {{"ALA", 1}, {"GLY", 2}}).Protein("B", {{"SER", 1}, {"THR", 2}}).Build();
    // As the post-read step leaves them: the chains carry the identity rows'
    // new identifiers; A has one copy.
    e->biol_gen.push_back(row("A", "1_555", "A"));
    e->biol_gen.push_back(row("A", "2_555", "C"));
    e->biol_gen.push_back(row("B", "1_555", "B"));
    e->biol_gen[1]->new_auth_chain_id = "a";
    e->biol_gen[1]->order_value = 9;
    e->WriteChainTokens();
    EXPECT_EQ(describe(e->biol_gen), (std::vector<std::string>{"A>A@1_555", "A>B@2_555", "C>C@1_555"}));
    EXPECT_EQ(e->biol_gen[1]->new_auth_chain_id, "a");
    EXPECT_EQ(e->biol_gen[1]->serial, 2);
    EXPECT_EQ(label_ids(*e->models[0]), (std::vector<std::string>{"A", "C"}));
}

// When every chain has a first position, those positions become the order values, here 5 and 7.
TEST_F(BiolUnits, OrderValuesBecomeSerialsWhenOneIsMissing) {
    auto e = EntryBuilder().Protein("A", {{"ALA", 1}}).Protein("B", {{"SER", 1}}).Build();
    e->models[0]->ChainAtOrder(0)->first_position = 5;
    e->models[0]->ChainAtOrder(1)->first_position = 7;
    e->WriteChainTokens();
    EXPECT_EQ(e->biol_gen[0]->order_value, 5);
    EXPECT_EQ(e->biol_gen[1]->order_value, 7);

    e->models[0]->ChainAtOrder(0)->first_position = 0;
    // With one position at 0, the order values become serials 1 and 2. The serial is also written
    // back into the second chain's first position.
    e->WriteChainTokens();
    EXPECT_EQ(e->biol_gen[0]->order_value, 1);
    EXPECT_EQ(e->biol_gen[1]->order_value, 2);
    EXPECT_EQ(e->models[0]->ChainAtOrder(1)->first_position, 2);
}

TEST_F(BiolUnits, LaterModelsArePairedWithTheIdentityRowsInTurn) {
    // Model 1 has two chains, model 2 four: its third chain keeps its id,
    // its fourth takes the first row's.
    auto e = EntryBuilder()
                 .Model(1)
                 .Protein("P", {{"ALA", 1}})
                 .Protein("Q", {{"SER", 1}})
                 .Model(2)
                 .Protein("P", {{"ALA", 1}})
                 .Protein("Q", {{"SER", 1}})
                 .Protein("R", {{"GLY", 1}})
                 .Protein("S", {{"THR", 1}})
                 .Build();
    // Model 1's two chains are labelled A and B from the identifier sequence.
    e->WriteChainTokens();
    EXPECT_EQ(label_ids(*e->models[0]), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(label_ids(*e->models[1]), (std::vector<std::string>{"A", "B", "R", "A"}));
}

// P 21 21 21 in the order of the International Tables, on fractional
// coordinates.
std::array<double, 3> p212121(int op, const std::array<double, 3>& f) {
    // Operators 1 to 3 are listed explicitly. Any other number, including 4, falls to the default
    // (x+1/2, -y+1/2, -z).
    switch (op) {
        case 1: return {f[0], f[1], f[2]};
        case 2: return {-f[0] + 0.5, -f[1], f[2] + 0.5};
        case 3: return {-f[0], f[1] + 0.5, -f[2] + 0.5};
        default: return {f[0] + 0.5, -f[1] + 0.5, -f[2]};
    }
}

// Where a symmetry code such as "3_646" puts an atom of the builder's
// P 21 21 21 cell (50 x 60 x 70 A, right angles): the operator, then one
// whole cell per digit step from 5 along a, b and c.
COORD placed_by_code(const COORD& p, const std::string& code) {
    // The character before "_" picks the operator. Each later digit minus 5 is a whole-cell shift.
    // For "3_646", operator 3 applies, then +1 cell along a, -1 along b and +1 along c.
    const double cell[3] = {50.0, 60.0, 70.0};
    const int op = code[0] - '0';
    const std::array<double, 3> moved = p212121(op, {p.x / cell[0], p.y / cell[1], p.z / cell[2]});
    double out[3];
    // The shift is added in fractional coordinates before scaling by the cell edge, so one step
    // moves a full 50, 60 or 70 A.
    for (int k = 0; k < 3; ++k) out[k] = (moved[static_cast<size_t>(k)] + (code[static_cast<size_t>(2 + k)] - '5')) * cell[k];
    return COORD(out[0], out[1], out[2]);
}

// Moves every atom of the first model off the builder's x axis, each by
// its own amount, so that no coordinate is 0 and none repeats.
void spread_atoms(ValidationEntry& e) {
    Model& model = *e.models[0];
    // Step increases once per atom. The first atom gets (3.75, 11.5, 17.75), and each later atom
    // is moved further, so the moves are distinct. Empty slots are skipped and take no step.
    double step = 0.0;
    for (int c = 0; c < model.OrderedChainCount(); ++c) {
        Chain& chain = *model.ChainAtOrder(c);
        for (int r = 0; r < chain.OrderedResidueCount(); ++r) {
            Residue& residue = *chain.ResidueAtOrder(r);
            for (int slot = 0; slot < residue.AtomCount(); ++slot) {
                Atom* atom = residue.GetAtom(slot);
                if (atom == nullptr) continue;
                const COORD p = atom->GetCoord();
                step += 1.0;
                atom->SetCoord(p.x + 3.5 + 0.25 * step, p.y + 11.0 + 0.5 * step, p.z + 17.0 + 0.75 * step);
            }
        }
    }
}

// The atoms of a chain in order, with their coordinates.
std::vector<COORD> chain_coordinates(const Chain& chain) {
    // Null atom slots are skipped. Source and copy are read in the same residue and slot order, so
    // equal indices name the same atom.
    std::vector<COORD> out;
    for (int r = 0; r < chain.OrderedResidueCount(); ++r) {
        const Residue& residue = *chain.ResidueAtOrder(r);
        for (int slot = 0; slot < residue.AtomCount(); ++slot)
            if (const Atom* atom = residue.GetAtom(slot)) out.push_back(atom->GetCoord());
    }
    return out;
}

// Returns the first chain in order that carries the label, or nullptr if none does.
const Chain* chain_labelled(const Model& model, const std::string& label) {
    for (int i = 0; i < model.OrderedChainCount(); ++i)
        if (model.ChainAtOrder(i)->label_asym_id == label) return model.ChainAtOrder(i);
    return nullptr;
}

// Operator 2 is (-x+1/2, -y, z+1/2). The code 2_654 adds +1 cell along a, 0 along b and -1 along
// c. The row naming chain Q yields no chain, so only one copy is made.
TEST_F(BiolUnits, SymmetryCopiesExpandIntoChainsOfTheFirstModel) {
    auto e = EntryBuilder().Protein("A", {{"ALA", 1}, {"GLY", 2}}).Crystal("P 21 21 21", 4).Build();
    ASSERT_GE(e->crystal->OperatorCount(), 2);
    spread_atoms(*e);
    e->biol_gen.push_back(row("A", "1_555", "A"));
    e->biol_gen.push_back(row("A", "2_654", "B"));
    e->biol_gen[1]->new_auth_chain_id = "b";
    e->biol_gen.push_back(row("Q", "3_555", "C"));  // names no chain
    const std::vector<COORD> before = chain_coordinates(*e->models[0]->ChainAtOrder(0));
    e->ExpandSymmetryCopies(1);
    const Model& model = *e->models[0];
    ASSERT_EQ(model.ChainCount(), 2);
    const Chain& copy = *model.GetChain(1);
    EXPECT_EQ(copy.label_asym_id, "B");
    EXPECT_EQ(copy.auth_asym_id, "b");
    EXPECT_EQ(copy.copy_number, 2);
    // Once expanded, the copy's row carries the identity code. The unmatched row keeps 3_555.
    EXPECT_EQ(e->biol_gen[1]->symmetry_code, "1_555");
    EXPECT_EQ(e->biol_gen[2]->symmetry_code, "3_555");
    // The copy's atoms are operator 2 (-x+1/2, -y, z+1/2) with one cell
    // up along a and one down along c; the source is back in orthogonal
    // coordinates.
    const std::vector<COORD> got = chain_coordinates(copy);
    const std::vector<COORD> source = chain_coordinates(*model.ChainAtOrder(0));
    ASSERT_EQ(got.size(), before.size());
    ASSERT_EQ(source.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const COORD want = placed_by_code(before[i], "2_654");
        EXPECT_NEAR(got[i].x, want.x, 1e-6) << i;
        EXPECT_NEAR(got[i].y, want.y, 1e-6) << i;
        EXPECT_NEAR(got[i].z, want.z, 1e-6) << i;
        EXPECT_NEAR(source[i].x, before[i].x, 1e-9) << i;
        EXPECT_NEAR(source[i].y, before[i].y, 1e-9) << i;
        EXPECT_NEAR(source[i].z, before[i].z, 1e-9) << i;
    }
    // By hand for the first atom, N of ALA 1 at (3.75, 11.5, 17.75):
    // (-3.75/50 + 1/2 + 1) * 50, -11.5, (17.75/70 + 1/2 - 1) * 70.
    EXPECT_NEAR(got[0].x, 71.25, 1e-6);
    EXPECT_NEAR(got[0].y, -11.5, 1e-6);
    EXPECT_NEAR(got[0].z, -17.25, 1e-6);
}

// Lattice shifts of every digit, one copy per code: each atom of each copy
// sits where its operator and its three shifts put the source atom.
TEST_F(BiolUnits, SymmetryCopiesTakeEachLatticeShiftFromItsOwnDigit) {
    // These codes use every operator, and each axis gets shift digits both below and above 5.
    const char* const codes[] = {"2_556", "1_554", "3_646", "4_465", "2_575", "1_356"};
    auto e = EntryBuilder().Protein("A", {{"ALA", 1}, {"GLY", 2}, {"SER", 3}}).Crystal("P 21 21 21", 4).Build();
    ASSERT_EQ(e->crystal->OperatorCount(), 4);
    spread_atoms(*e);
    const std::vector<COORD> before = chain_coordinates(*e->models[0]->ChainAtOrder(0));
    e->biol_gen.push_back(row("A", "1_555", "A"));
    std::vector<std::string> labels;
    for (const char* code : codes) {
        // The copies are labelled B, C and so on, and each is found by its label, so the order in
        // which they land in the model is not assumed.
        labels.push_back(std::string(1, static_cast<char>('B' + labels.size())));
        e->biol_gen.push_back(row("A", code, labels.back().c_str()));
    }
    e->ExpandSymmetryCopies(1);
    const Model& model = *e->models[0];
    ASSERT_EQ(model.ChainCount(), 1 + static_cast<int>(labels.size()));
    for (size_t k = 0; k < labels.size(); ++k) {
        const Chain* copy = chain_labelled(model, labels[k]);
        ASSERT_NE(copy, nullptr) << codes[k];
        const std::vector<COORD> got = chain_coordinates(*copy);
        ASSERT_EQ(got.size(), before.size()) << codes[k];
        for (size_t i = 0; i < before.size(); ++i) {
            const COORD want = placed_by_code(before[i], codes[k]);
            EXPECT_NEAR(got[i].x, want.x, 1e-6) << codes[k] << " atom " << i;
            EXPECT_NEAR(got[i].y, want.y, 1e-6) << codes[k] << " atom " << i;
            EXPECT_NEAR(got[i].z, want.z, 1e-6) << codes[k] << " atom " << i;
        }
    }
}

// Many one-residue chains under distinct labels, in one model.
std::unique_ptr<ValidationEntry> many_chains(int count) {
    // Each chain gets one GLY whose CA sits at x = 4i. Its labels are "c<i>", none of which comes
    // from the identifier sequence, so any A-Z id seen afterwards must come from WriteChainTokens.
    auto e = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    e->SetEntryId("MANY");
    Model* model = e->AddModel();
    for (int i = 0; i < count; ++i) {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        chain->label_asym_id = chain->auth_asym_id = "c" + std::to_string(i);
        // Order, chain number and first position count from 1. Non-zero first positions take the
        // path where they become order values.
        chain->order_number = i + 1;
        chain->chain_number = i + 1;
        chain->first_position = i + 1;
        auto residue = std::make_unique<Residue>();
        residue->SetName("GLY");
        std::string report;
        residue->AddAtom(vt::MakeAtom("CA", "GLY", chain->label_asym_id.c_str(), 1, i * 4.0, 0, 0), report);
        chain->AddResidue(std::move(residue));
        model->AddChain(std::move(chain));
    }
    return e;
}

TEST_F(BiolUnits, ManyChainsGetDistinctIdentifiers) {
    auto e = many_chains(28);
    e->WriteChainTokens();
    std::vector<std::string> ids = label_ids(*e->models[0]);
    ASSERT_EQ(ids.size(), 28u);
    // Index 26 is the first two-letter id. With the first letter fastest, 27 is "BA", not "AB".
    EXPECT_EQ(ids[25], "Z");
    EXPECT_EQ(ids[26], "AA");
    EXPECT_EQ(ids[27], "BA");

    e = many_chains(800);
    e->WriteChainTokens();
    ids = label_ids(*e->models[0]);
    ASSERT_EQ(ids.size(), 800u);
    // Eight hundred chains cross into three letters. Index 799 is 97 past 702, which gives digits
    // 19, 3, 0, so the id is "TDA".
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 800u);
    EXPECT_EQ(ids[701], "ZZ");
    EXPECT_EQ(ids[702], "AAA");
    EXPECT_EQ(ids[799], "TDA");
}

}  // namespace
