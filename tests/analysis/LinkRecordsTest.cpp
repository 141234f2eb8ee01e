// Declared links from LINK records and from struct_conn / vorn_struct_link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../input/MmcifTestSupport.h"
#include "model/ValidationEntry.h"
#include "refdata/DataRoot.h"
#include "refdata/RecordToken.h"

namespace {

using mmcif_test::TempDir;

// Each partner is shown as atom/alt/chain/position, with the two symmetry codes in brackets and
// the link type last. An empty alt gives "//", as in "SG//1/5 - SG//2/7 [|2_655] covalent".
std::string describe(const LinkRecord& r) {
    return r.atom_name1 + "/" + r.alt_id1 + "/" + std::to_string(r.chain_number1) + "/" +
           std::to_string(r.residue_position1) + " - " + r.atom_name2 + "/" + r.alt_id2 + "/" +
           std::to_string(r.chain_number2) + "/" + std::to_string(r.residue_position2) + " [" + r.symmetry1 +
           "|" + r.symmetry2 + "] " + r.link_type;
}

// Records appear in the order the entry stored them.
std::vector<std::string> describe_all(const ValidationEntry& e) {
    std::vector<std::string> out;
    for (const auto& r : e.links) out.push_back(describe(*r));
    return out;
}

class Links : public ::testing::Test {
  protected:
    // Each test reloads the library and points data_root at the data root before any entry is
    // read.
    void SetUp() override {
        mmcif_test::load_library();
        data_root = DATAROOT_DIR;
    }
};

TEST_F(Links, AddLinkKeepsOneRecordPerLinkInEitherOrder) {
    ValidationEntry e(record_token_count, jrnl_token_count);
    e.AddLink("SG", "", 1, 5, "SG", "", 2, 7, "", "2_655", "covalent");
    e.AddLink("SG", "", 2, 7, "SG", "", 1, 5, "2_655", "", "other type");  // swapped: the same link
    e.AddLink("SG", "", 2, 7, "SG", "", 1, 5, "", "2_655", "");            // swapped, codes not: another
    e.AddLink("sg", "", 1, 5, "SG", "", 2, 7, "", "2_655", "");            // case matters
    e.AddLink("SG", "A", 1, 5, "SG", "", 2, 7, "", "2_655", "");           // alternate location differs
    // Null arguments are stored as empty strings, so this call shows as "//3/1 - N//3/2 [|] ".
    e.AddLink(nullptr, nullptr, 3, 1, "N", nullptr, 3, 2, nullptr, nullptr, nullptr);
    // Six calls give five records. Only the second call, with partners and codes swapped together,
    // matches an earlier record, and the first record keeps its type "covalent" rather than taking
    // "other type".
    EXPECT_EQ(describe_all(e), (std::vector<std::string>{
                                   "SG//1/5 - SG//2/7 [|2_655] covalent",
                                   "SG//2/7 - SG//1/5 [|2_655] ",
                                   "sg//1/5 - SG//2/7 [|2_655] ",
                                   "SG/A/1/5 - SG//2/7 [|2_655] ",
                                   "//3/1 - N//3/2 [|] ",
                               }));
}

// Two residues of chain A (ALA 1, CYS 2) and one of chain B (ZN 10).
const char* const kSmallEntry = R"(data_L
loop_
_atom_site.group_PDB
_atom_site.id
_atom_site.type_symbol
_atom_site.label_atom_id
_atom_site.label_alt_id
_atom_site.label_comp_id
_atom_site.label_asym_id
_atom_site.label_seq_id
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
_atom_site.auth_seq_id
_atom_site.auth_comp_id
_atom_site.auth_asym_id
_atom_site.auth_atom_id
_atom_site.pdbx_PDB_model_num
ATOM   1 N  N  . ALA A 1 0.0 0.0 0.0 1  ALA A N  1
ATOM   2 C  C  . ALA A 1 1.0 0.0 0.0 1  ALA A C  1
ATOM   3 N  N  . CYS A 2 2.0 0.0 0.0 2  CYS A N  1
ATOM   4 S  SG . CYS A 2 3.0 0.0 0.0 2  CYS A SG 1
HETATM 5 ZN ZN . ZN  B . 4.0 0.0 0.0 10 ZN  B ZN 1
)";

TEST_F(Links, StructConnRowsOfTheLinkKinds) {
    TempDir dir;
    const std::string conn = R"(loop_
_struct_conn.id
_struct_conn.conn_type_id
_struct_conn.ptnr1_label_asym_id
_struct_conn.ptnr1_label_comp_id
_struct_conn.ptnr1_label_seq_id
_struct_conn.ptnr1_label_atom_id
_struct_conn.pdbx_ptnr1_label_alt_id
_struct_conn.ptnr1_symmetry
_struct_conn.ptnr2_label_asym_id
_struct_conn.ptnr2_label_comp_id
_struct_conn.ptnr2_label_seq_id
_struct_conn.ptnr2_label_atom_id
_struct_conn.pdbx_ptnr2_label_alt_id
_struct_conn.ptnr2_symmetry
_struct_conn.ptnr1_auth_asym_id
_struct_conn.ptnr1_auth_comp_id
_struct_conn.ptnr1_auth_seq_id
_struct_conn.ptnr2_auth_asym_id
_struct_conn.ptnr2_auth_comp_id
_struct_conn.ptnr2_auth_seq_id
d1 disulf A CYS 2 SG ? 1_555 A CYS 2 SG ? 1_555 A CYS 2 A CYS 2
h1 hydrog A ALA 1 N ? 1_555 A CYS 2 N ? 1_555 A ALA 1 A CYS 2
c1 covale A ALA 1 C ? 1_555 A CYS 2 N ? 1_555 A ALA 1 A CYS 2
m1 metalc B ZN . ZN ? 1_555 A CYS 2 SG A 2_655 B ZN 10 A CYS 2
m2 metalc A CYS 2 SG A 2_655 B ZN . ZN ? 1_555 A CYS 2 B ZN 10
l1 LINK A ALA 1 N ? 1_555 B ZN . ZN ? 1_555 A ALA 1 B ZN 10
x1 covale A ALA 1 N ? 1_555 C GLY 5 N ? 1_555 A ALA 1 C GLY 5
)";
    auto entry = mmcif_test::read_mmcif(dir.write("in.cif", std::string(kSmallEntry) + conn), 0);
    ASSERT_TRUE(entry);
    // The struct_conn table is read with the second argument 0. The first test's rows are resolved
    // against the ALA, CYS and ZN atoms of kSmallEntry.
    entry->ReadStructConn(entry->cif_file->GetTable("L", "struct_conn"), 0);
    const auto links = describe_all(*entry);
    // disulf and hydrog are no links; m2 is m1 swapped; the GLY partner
    // does not resolve.
    ASSERT_EQ(links.size(), 3u) << ::testing::PrintToString(links);
    // Links are kept in row order: c1, m1, l1. c1 joins ALA's C to CYS's N in the same chain, at
    // consecutive positions.
    EXPECT_EQ(entry->links[0]->atom_name1, "C");
    EXPECT_EQ(entry->links[0]->atom_name2, "N");
    EXPECT_EQ(entry->links[0]->chain_number1, entry->links[0]->chain_number2);
    EXPECT_EQ(entry->links[0]->residue_position2, entry->links[0]->residue_position1 + 1);
    EXPECT_EQ(entry->links[1]->atom_name1, "ZN");
    // m1's 1_555 code is stored as an empty string, while 2_655 and the alternate location "A" of
    // its CYS partner are kept.
    EXPECT_EQ(entry->links[1]->symmetry1, "");
    EXPECT_EQ(entry->links[1]->symmetry2, "2_655");
    EXPECT_EQ(entry->links[1]->alt_id2, "A");
    // ZN lies in chain B and CYS in chain A, so the two chain numbers differ.
    EXPECT_NE(entry->links[1]->chain_number1, entry->links[1]->chain_number2);
    EXPECT_EQ(entry->links[2]->atom_name2, "ZN");
}

TEST_F(Links, LocalLinkTableFirstThenStructConn) {
    // The system's own files: the label items hold the PDB numbering.
    TempDir dir;
    const std::string tables = R"(loop_
_vorn_struct_link.id
_vorn_struct_link.ptnr1_label_asym_id
_vorn_struct_link.ptnr1_label_comp_id
_vorn_struct_link.ptnr1_label_seq_id
_vorn_struct_link.ptnr1_label_atom_id
_vorn_struct_link.ptnr1_label_alt_id
_vorn_struct_link.ptnr2_label_asym_id
_vorn_struct_link.ptnr2_label_comp_id
_vorn_struct_link.ptnr2_label_seq_id
_vorn_struct_link.ptnr2_label_atom_id
_vorn_struct_link.ptnr2_label_alt_id
1 A CYS 2 SG ? B ZN 10 ZN ?
2 A ALA 1 C ? A CYS . N ?
loop_
_struct_conn.id
_struct_conn.conn_type_id
_struct_conn.ptnr1_label_asym_id
_struct_conn.ptnr1_label_comp_id
_struct_conn.ptnr1_label_seq_id
_struct_conn.ptnr1_label_atom_id
_struct_conn.zeb_ptnr1_label_alt_loc
_struct_conn.ptnr1_symmetry
_struct_conn.ptnr2_label_asym_id
_struct_conn.ptnr2_label_comp_id
_struct_conn.ptnr2_label_seq_id
_struct_conn.ptnr2_label_atom_id
_struct_conn.zeb_ptnr2_label_alt_loc
_struct_conn.ptnr2_symmetry
1 link A CYS 2 SG . 1_555 B ZN 10 ZN . 1_555
)";
    auto entry = mmcif_test::read_mmcif(dir.write("in.cif", std::string(kSmallEntry) + tables), 0);
    ASSERT_TRUE(entry);
    // The local link table is read with the second argument 1, before struct_conn with 0. A
    // struct_conn row that repeats a link already read adds nothing.
    entry->ReadStructConn(entry->cif_file->GetTable("L", "vorn_struct_link"), 1);
    entry->ReadStructConn(entry->cif_file->GetTable("L", "struct_conn"), 0);
    // The second row's "." number is looked up as 0 and drops out; the
    // struct_conn row repeats the first.
    EXPECT_EQ(describe_all(*entry).size(), 1u) << ::testing::PrintToString(describe_all(*entry));

    ValidationEntry empty(record_token_count, jrnl_token_count);
    // The table belongs to the entry above. An entry without models has nothing to resolve the row
    // against, so no link is added.
    empty.ReadStructConn(entry->cif_file->GetTable("L", "struct_conn"), 0);
    EXPECT_TRUE(empty.links.empty());
}

TEST_F(Links, LinkRecordsOfTextInput) {
    TempDir dir;
    auto entry = mmcif_test::read_mmcif(dir.write("in.cif", kSmallEntry), 0);
    ASSERT_TRUE(entry);
    // LINK kinds are numbered from 1 and stored from index 0. The assertion keeps kind_LINK - 1
    // from being negative.
    ASSERT_GT(kind_LINK, 0);
    RecordList& list = *entry->Records(kind_LINK - 1);
    // Appends one LINK record and sets its fields by position, counted from 1, in the column order
    // shown below.
    auto add = [&](std::vector<const char*> fields) {
        TextRecord* r = list.Append(record_tokens[kind_LINK - 1]);
        for (size_t k = 0; k < fields.size(); ++k) record_set_field(r, fields[k], static_cast<int>(k) + 1);
    };
    //      atom  alt  res    chain num  ins  atom  alt  res   chain num   ins sym1    sym2    len  type
    add({"C", "", "ALA", "A", "1", "", "N", "", "CYS", "A", "2", "", "1555", "1555", "1.33", ""});
    // The chain number " 10" keeps its leading blank and still resolves to ZN 10. Its second code
    // "2655" is expected back as "2_655".
    add({"SG", "", "CYS", "A", "2", "", "ZN", "", "ZN", "B", " 10", "", "1555", "2655", "2.3", "METAL"});
    add({"N", "", "CYS", "A", "2", "", "C", "", "ALA", "A", "1", "", "1555", "1555", "", ""});  // swapped
    add({"N", "", "ALA", "A", "1", "", "N", "", "GLY", "B", "5", "", "", "", "", ""});          // no GLY
    // Reading consumes the LINK records, so the list is empty afterwards.
    entry->ReadLinkRecords();
    EXPECT_EQ(list.First(), nullptr);
    const auto links = describe_all(*entry);
    // Of the four records, the swapped repeat and the one naming a missing GLY add nothing.
    ASSERT_EQ(links.size(), 2u) << ::testing::PrintToString(links);
    // The code "1555" of a same-cell partner is stored as an empty string.
    EXPECT_EQ(entry->links[0]->symmetry1, "");
    EXPECT_EQ(entry->links[1]->symmetry2, "2_655");
    EXPECT_EQ(entry->links[1]->link_type, "METAL");

    // Without models the records stay.
    ValidationEntry empty(record_token_count, jrnl_token_count);
    TextRecord* r = empty.Records(kind_LINK - 1)->Append(record_tokens[kind_LINK - 1]);
    // Only the first field, the atom name, is set.
    record_set_field(r, "C", 1);
    empty.ReadLinkRecords();
    EXPECT_NE(empty.Records(kind_LINK - 1)->First(), nullptr);
}

// Real entries: the covalent and metal rows of struct_conn all resolve.
TEST_F(Links, RealEntriesResolveEveryLinkRow) {
    struct Case {
        const char* file;
        size_t links;
    };
    // Each entry is read with both exchange settings, and both must give the same count of links.
    for (const Case& c : std::vector<Case>{{"1A8O.cif.gz", 6}, {"1LCD.cif.gz", 4}}) {
        for (int exchange : {0, 1}) {
            SCOPED_TRACE(std::string(c.file) + " exchange " + std::to_string(exchange));
            TempDir dir;
            const std::string path =
                mmcif_test::unpack_entry(dir, std::string(TEST_DATA_DIR) + "/cif/" + c.file);
            auto entry = mmcif_test::read_mmcif(path, exchange);
            ASSERT_TRUE(entry);
            // The struct_conn table is looked up under the entry's own id as the block name.
            entry->ReadStructConn(entry->cif_file->GetTable(entry->entry_id.c_str(), "struct_conn"), 0);
            EXPECT_EQ(entry->links.size(), c.links) << ::testing::PrintToString(describe_all(*entry));
            for (const auto& link : entry->links) {
                EXPECT_GE(link->chain_number1, 0);
                EXPECT_GE(link->chain_number2, 0);
                // Both symmetry codes of every link must be empty. An empty code is how a 1_555
                // code is stored in the tests above.
                EXPECT_TRUE(link->symmetry1.empty() && link->symmetry2.empty());
            }
        }
    }
}

}  // namespace
