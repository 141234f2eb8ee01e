// The importer's repairs of parsed mmCIF tables and its single-category
// readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MmcifTestSupport.h"
#include "input/MmcifItems.h"
#include "input/MmcifTables.h"
#include "refdata/Alias.h"
#include "refdata/DataRoot.h"
#include "table/ISTable.h"

namespace {

using mmcif_test::cell;
using mmcif_test::parse_cif_text;

TEST(MmcifRefine, SolventItemsRenamedAndEveryRowKept) {
    auto file = parse_cif_text(R"(data_X
loop_
_refine.pdbx_refine_id
_refine.Solvent_vdw_probe_radii
_refine.sovent_shrinkage_radii
_refine.ls_d_res_high
'X-RAY DIFFRACTION' 1.20 0.80 1.9
'NEUTRON DIFFRACTION' 1.10 0.70 2.1
)");
    ASSERT_TRUE(file);
    // The result counts items renamed, not cells: two items over two rows give 2. Both rows keep
    // their values under the new names.
    EXPECT_EQ(rename_refine_items(*file, "X"), 2);
    ISTable* refine = file->GetTable("X", "refine");
    ASSERT_EQ(refine->NumRows(), 2);
    EXPECT_EQ(cell(refine, "ccp4_solvent_vdw_probe_radii", 1), "1.10");
    EXPECT_EQ(cell(refine, "ccp4_solvent_shrinkage_radii", 0), "0.80");
    EXPECT_EQ(cell(refine, "ls_d_res_high", 1), "2.1");
    EXPECT_EQ(cell(refine, "pdbx_refine_id", 1), "NEUTRON DIFFRACTION");

    // Both spellings of the shrinkage radii: the second keeps its name.
    auto both = parse_cif_text(
        "data_Y\n_refine.solvent_shrinkage_radii 0.8\n_refine.sovent_shrinkage_radii 0.9\n");
    ASSERT_TRUE(both);
    EXPECT_EQ(rename_refine_items(*both, "Y"), 1);
    EXPECT_EQ(cell(both->GetTable("Y", "refine"), "sovent_shrinkage_radii", 0), "0.9");
    // An unknown block gives 0.
    EXPECT_EQ(rename_refine_items(*both, "NONE"), 0);
}

TEST(MmcifCitation, TitleAloneIsToBePublished) {
    struct Case {
        const char* rows;
        const char* journal;
    };
    // Only a non-null title with a null journal and a null year ("." counts) becomes TO BE
    // PUBLISHED. A year, or a null title, leaves "?".
    for (const Case& c : std::vector<Case>{
             {"_citation.title 'A title'\n_citation.journal_abbrev ?\n_citation.year .\n",
              "TO BE PUBLISHED"},
             {"_citation.title 'A title'\n_citation.journal_abbrev ?\n_citation.year 2001\n", "?"},
             {"_citation.title ?\n_citation.journal_abbrev ?\n", "?"},
         }) {
        auto file = parse_cif_text(std::string("data_X\n") + c.rows);
        ASSERT_TRUE(file);
        mark_unpublished_citation(*file, "X");
        EXPECT_EQ(cell(file->GetTable("X", "citation"), "journal_abbrev", 0), c.journal) << c.rows;
    }
}

TEST(MmcifMethod, PhrasesInOrder) {
    struct Case {
        const char* method;
        int code;
    };
    // Lower-case text matches, as "electron diffraction" shows, and "?" gives a different code
    // from the empty string.
    for (const Case& c : std::vector<Case>{{"x-ray diffraction", 2},
                                           {"SOLUTION NMR", 4},
                                           {"ELECTRON CRYSTALLOGRAPHY", 1},
                                           {"?", 1},
                                           {"", 2},
                                           {"ELECTRON MICROSCOPY", 64},
                                           {"electron diffraction", 32},
                                           {"FIBER DIFFRACTION", 256},
                                           {"NEUTRON DIFFRACTION", 16},
                                           {"SOLUTION SCATTERING", 128},
                                           {"THEORETICAL MODEL", 8}}) {
        EXPECT_EQ(experiment_method_from_text(c.method), c.code) << c.method;
    }
    auto none = parse_cif_text("data_X\n_cell.length_a 10\n");
    ASSERT_TRUE(none);
    // A file without exptl gives 2.
    EXPECT_EQ(experiment_method_from_exptl(*none, "X"), 2);
    auto joint = parse_cif_text(
        "data_X\nloop_\n_exptl.method\n'SOLUTION NMR'\n'X-RAY DIFFRACTION'\n");
    ASSERT_TRUE(joint);
    // With several method rows, the first one decides: SOLUTION NMR gives 4.
    EXPECT_EQ(experiment_method_from_exptl(*joint, "X"), 4);
}

TEST(MmcifRelease, RevisionRowOnlyForReleasedEntries) {
    // The two %s take the status code and the release date, inserted raw so a case can add quotes.
    const std::string status = "_zeb_database_status.status_code %s\n"
                               "_zeb_database_status.date_of_ZEB_release %s\n";
    struct Case {
        const char* code;
        const char* date;
        bool written;
    };
    // A revision row is written only for the exact code REL, unpadded and upper case, with a
    // non-null date.
    for (const Case& c : std::vector<Case>{{"REL", "2001-02-03", true},
                                           {"'REL '", "2001-02-03", false},
                                           {"rel", "2001-02-03", false},
                                           {"REL", "?", false}}) {
        char text[256];
        std::snprintf(text, sizeof text, status.c_str(), c.code, c.date);
        auto file = parse_cif_text(std::string("data_X\n") + text +
                                   "loop_\n_database_2.database_id\n_database_2.database_code\n"
                                   "NDB X1\npdb ' 1ABC '\n");
        ASSERT_TRUE(file);
        add_release_revision(*file, "X");
        ISTable* revision = file->GetTable("X", "database_PDB_rev");
        EXPECT_EQ(revision != nullptr, c.written) << c.code << " " << c.date;
        if (revision == nullptr) continue;
        EXPECT_EQ(cell(revision, "num", 0), "1");
        EXPECT_EQ(cell(revision, "date", 0), "2001-02-03");
        EXPECT_EQ(cell(revision, "mod_type", 0), "0");
        EXPECT_EQ(cell(revision, "replaces", 0), "1ABC");
        EXPECT_EQ(cell(revision, "status", 0), "");
    }
}

TEST(MmcifPdbId, FirstPdbRowAnyCase) {
    // The first row whose id is PDB in any case wins, so 3XYZ is never reached. WWPDB does not
    // count.
    auto file = parse_cif_text(
        "data_X\nloop_\n_database_2.database_id\n_database_2.database_code\nWWPDB D_1\npdb 2XYZ\nPDB 3XYZ\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(get_pdb_id(file->GetTable("X", "database_2")), "2XYZ");
    auto none = parse_cif_text("data_X\n_database_2.database_id NDB\n_database_2.database_code N1\n");
    ASSERT_TRUE(none);
    EXPECT_EQ(get_pdb_id(none->GetTable("X", "database_2")), "");
    // No PDB row, or no table, gives the empty string.
    EXPECT_EQ(get_pdb_id(nullptr), "");
}

// Chains A (polymer), B (polymer, PDB id empty) and W (water); the identity
// operator renames A to X and B to Y.
const char* const kRemapEntry = R"(data_R
loop_
_struct_asym.id
_struct_asym.zeb_pdb_id
_struct_asym.zeb_type
A A ATOMP
B ? ATOMN
W A HOH
loop_
_struct_biol_gen.biol_id
_struct_biol_gen.asym_id
_struct_biol_gen.symmetry
_struct_biol_gen.zeb_new_pdb_asym_id
1 A 1_555 X
1 B 1_555 Y
1 A 2_555 Z
loop_
_atom_site.id
_atom_site.label_asym_id
_atom_site.auth_asym_id
_atom_site.auth_comp_id
_atom_site.auth_seq_id
_atom_site.zeb_model
1 A A ALA 1 1
2 B ? DG 5 1
3 A A GLY 2 2
loop_
_struct_ref_seq.align_id
_struct_ref_seq.zeb_chain_id
1 A
2 ?
3 C
loop_
_ebi_validate_torsion.id
_ebi_validate_torsion.auth_asym_id
1 A
loop_
_ebi_validate_contact.id
_ebi_validate_contact.auth_asym_id_1
_ebi_validate_contact.auth_comp_id_1
_ebi_validate_contact.auth_seq_id_1
_ebi_validate_contact.auth_asym_id_2
_ebi_validate_contact.auth_comp_id_2
_ebi_validate_contact.auth_seq_id_2
1 A ALA 1 A GLY 2
)";

TEST(MmcifChainIds, IdentityOperatorRenamesPolymerChains) {
    auto file = parse_cif_text(kRemapEntry);
    ASSERT_TRUE(file);
    remap_chain_ids(*file, "R");
    // Every chain cell naming A becomes X. C, which no asym names, is left alone.
    ISTable* refSeq = file->GetTable("R", "struct_ref_seq");
    EXPECT_EQ(cell(refSeq, "zeb_chain_id", 0), "X");
    // B's PDB id is empty: empty chain cells are not taken for it.
    EXPECT_EQ(cell(refSeq, "zeb_chain_id", 1), "?");
    EXPECT_EQ(cell(refSeq, "zeb_chain_id", 2), "C");
    EXPECT_EQ(cell(file->GetTable("R", "ebi_validate_torsion"), "auth_asym_id", 0), "X");

    // Contacts: the first model's residue A ALA 1 has label chain A, renamed
    // X by the identity row; GLY 2 exists only in model 2.
    ISTable* contacts = file->GetTable("R", "ebi_validate_contact");
    EXPECT_EQ(cell(contacts, "auth_asym_id_1", 0), "X");
    EXPECT_EQ(cell(contacts, "auth_asym_id_2", 0), "A");
}

TEST(MmcifChainIds, NothingWithoutIdentityRowsOrEqualIds) {
    std::string entry = kRemapEntry;
    // Eleven characters is exactly the replaced row. A now maps to itself, and B's only operator
    // is no longer the identity, so nothing is renamed.
    entry.replace(entry.find("1 A 1_555 X"), 11, "1 A 1_555 A");
    entry.replace(entry.find("1 B 1_555 Y"), 11, "1 B 3_555 Y");
    auto file = parse_cif_text(entry);
    ASSERT_TRUE(file);
    remap_chain_ids(*file, "R");
    EXPECT_EQ(cell(file->GetTable("R", "struct_ref_seq"), "zeb_chain_id", 0), "A");
    EXPECT_EQ(cell(file->GetTable("R", "ebi_validate_torsion"), "auth_asym_id", 0), "A");

    // Public files name the PDB chain pdbx_PDB_id.
    std::string publicEntry = kRemapEntry;
    // Twenty-three and twenty-one are the lengths of the replaced item names. With the public
    // names the same rename of A to X follows.
    publicEntry.replace(publicEntry.find("_struct_asym.zeb_pdb_id"), 23, "_struct_asym.pdbx_PDB_id");
    publicEntry.replace(publicEntry.find("_struct_asym.zeb_type"), 21, "_struct_asym.pdbx_type");
    auto pub = parse_cif_text(publicEntry);
    ASSERT_TRUE(pub);
    remap_chain_ids(*pub, "R");
    EXPECT_EQ(cell(pub->GetTable("R", "struct_ref_seq"), "zeb_chain_id", 0), "X");
}

TEST(MmcifItems, LocalItemOrItsPublicTwin) {
    auto file = parse_cif_text(
        "data_X\nloop_\n_atom_site.id\n_atom_site.pdbx_PDB_model_num\n_atom_site.zeb_ins_code\n"
        "_atom_site.pdbx_PDB_ins_code\n1 1 A B\n"
        "loop_\n_pdbx_poly_seq_scheme.asym_id\n_pdbx_poly_seq_scheme.pdb_seq_num\nA 1\n");
    ASSERT_TRUE(file);
    const ISTable* atoms = file->GetTable("X", "atom_site");
    // zeb_model is absent, so its public twin pdbx_PDB_model_num, at column 1, is returned. A name
    // found under neither gives a negative index.
    EXPECT_EQ(local_item_column(atoms, "atom_site", "zeb_model"), 1);
    EXPECT_EQ(local_item_column(atoms, "atom_site", "zeb_ins_code"), 2);  // the local one wins
    EXPECT_EQ(local_item_column(atoms, "atom_site", "id"), 0);
    EXPECT_LT(local_item_column(atoms, "atom_site", "zeb_auth_seq_id"), 0);
    // The local category falls back on its public twin pdbx_poly_seq_scheme, whose items (asym_id,
    // pdb_seq_num) answer for id and pdb_num.
    const ISTable* scheme = local_category_table(*file, "X", "zeb_poly_seq_scheme");
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(local_item_column(scheme, "zeb_poly_seq_scheme", "id"), 0);
    EXPECT_EQ(local_item_column(scheme, "zeb_poly_seq_scheme", "pdb_num"), 1);
    // A local category with no table under either name gives nullptr.
    EXPECT_EQ(local_category_table(*file, "X", "vorn_struct_link"), nullptr);
}

}  // namespace

namespace {

// The twins the readers fall back on are exactly what the alias translation
// of -exchange makes of the public items.
TEST(MmcifItems, TwinsAreTheDictionaryAliases) {
    // data_root is a global, saved here and restored at the end. alias_unload first makes the
    // table load from DATAROOT_DIR in the direction set next.
    const std::string savedRoot = data_root;
    data_root = DATAROOT_DIR;
    alias_unload();
    alias_set_direction(kDictionaryToAlias);
    ASSERT_EQ(alias_direction(), kDictionaryToAlias);

    int count = 0;
    const ItemTwin* twins = item_twins(&count);
    // Each public category gets one table with one row, made on first use. Each public item
    // becomes a column holding "v", so the translation has a value to carry.
    auto* file = new CifFileObj("twins.odb", 2);
    for (int i = 0; i < count; ++i) {
        ISTable* table = file->GetTable("T", twins[i].public_category);
        if (table == nullptr) {
            table = new ISTable(twins[i].public_category);
            table->AddRow();
            file->WriteTable(table, "T", twins[i].public_category);
        }
        const int column = table->AddColumn(twins[i].public_item);
        // AddColumn can give a negative index, and then no cell is written.
        if (column >= 0) table->UpdateCell(CifString("v"), column, 0);
    }
    CifFileObj* out = alias_translate_file(file, "out.odb");
    for (int i = 0; i < count; ++i) {
        const ISTable* table = out->GetTable("T", twins[i].category);
        // Each twin's local category and item must exist in the translated file, so every reader
        // fallback matches what -exchange produces.
        EXPECT_TRUE(table != nullptr && table->GetColumnIndex(twins[i].item) >= 0)
            << twins[i].public_category << "." << twins[i].public_item << " does not become "
            << twins[i].category << "." << twins[i].item;
    }
    delete out;
    // Unloading again keeps this direction from reaching later tests.
    alias_unload();
    data_root = savedRoot;
}

}  // namespace
