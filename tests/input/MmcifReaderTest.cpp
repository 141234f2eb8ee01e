// The mmCIF import driver and the atom_site reader on small inputs made for
// one behaviour each, and on the odd small entries of the biopython set.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../refdata/RefdataTestSupport.h"
#include "MmcifTestSupport.h"
#include "core/ErrorLog.h"
#include "refdata/Alias.h"
#include "refdata/DataRoot.h"

namespace {

using mmcif_test::cell;
using mmcif_test::TempDir;

// Runs each test in a folder of its own, with the error log there, so the
// reader's scratch and temporary files can be checked for.
class MmcifReader : public ::testing::Test {
  protected:
    // Each test runs in its own folder: the global data root is set, the working directory moves
    // into the scratch folder and the log opens there under a relative name.
    void SetUp() override {
        mmcif_test::load_library();
        data_root = DATAROOT_DIR;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        ASSERT_EQ(open_error_log("validation", "validation.err"), 1);
    }
    // The log is closed before the old working directory is restored.
    void TearDown() override {
        close_error_log();
        std::filesystem::current_path(previous_);
    }
    std::string log_text() {
        std::ifstream in(dir_.file("validation.err"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Files in the folder other than the input and the logs.
    std::vector<std::string> leftovers(const std::string& input) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            const std::string name = e.path().filename().string();
            if (name != input && name != "validation.err" && name != "CifParser.log") out.push_back(name);
        }
        return out;
    }
    // Each call overwrites in.cif in the folder before reading it, and passes exchange and the
    // result pointer through to the reader.
    std::unique_ptr<ValidationEntry> read(const std::string& text, int exchange = 0, int* result = nullptr) {
        dir_.write("in.cif", text);
        return mmcif_test::read_mmcif(dir_.file("in.cif"), exchange, result);
    }

    TempDir dir_;
    std::filesystem::path previous_;
};

// The data block name, which the reader gives as entry_id.
const char* const kHeader = "data_1ABC\n";

// An atom_site loop with the public items.
std::string public_atoms(const std::vector<std::string>& rows) {
    // Twenty items, so every row must hold twenty values in this order, the last one being the
    // model number.
    std::string text =
        "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
        "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
        "_atom_site.label_entity_id\n_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n"
        "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
        "_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n_atom_site.auth_comp_id\n"
        "_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n_atom_site.pdbx_PDB_model_num\n";
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// Collects the atoms of one model by index; unlike residue_atoms it takes every slot as GetAtom
// returns it, null or removed ones included.
std::vector<const Atom*> atoms_of(Structure& s, int model) {
    std::vector<const Atom*> out;
    Model& m = *s.models[static_cast<size_t>(model)];
    for (Chain* chain = m.GetFirstChain(); chain != nullptr; chain = m.GetNextChain())
        for (int r = 0; r < chain->ResidueCount(); ++r)
            for (int a = 0; a < chain->GetResidue(r)->AtomCount(); ++a)
                out.push_back(chain->GetResidue(r)->GetAtom(a));
    return out;
}

TEST_F(MmcifReader, PublicItemsGiveModelsAndInsertionCodes) {
    const std::string text = std::string(kHeader) + public_atoms({
        "ATOM 1 N N . ALA A 1 1 ? 1.0 2.0 3.0 1.00 10.0 27 ALA A N 1",
        "ATOM 2 C CA . ALA A 1 1 ? 2.0 2.0 3.0 1.00 10.0 27 ALA A CA 1",
        "ATOM 3 N N . GLY A 1 2 B 3.0 2.0 3.0 0.50 11.0 27 GLY A N 1",
        "ATOM 4 N N . SER A 1 3 ? 4.0 2.0 3.0 1.00 10.0 28 SER A N 1",
        "ATOM 5 N N . ALA A 1 1 ? 1.5 2.0 3.0 1.00 10.0 27 ALA A N 2",
    });
    // Both values of exchange must give the same structure.
    for (int exchange : {0, 1}) {
        SCOPED_TRACE(exchange);
        auto entry = read(text, exchange);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->entry_id, "1ABC");
        // Model numbers 1 and 2 give two models: four atoms in the first, one in the second.
        ASSERT_EQ(entry->ModelCount(), 2);
        EXPECT_EQ(entry->models[0]->model_number, 1);
        EXPECT_EQ(entry->models[1]->model_number, 2);
        const auto first = atoms_of(*entry, 0);
        ASSERT_EQ(first.size(), 4u);
        // The third row's insertion code "B" is kept, and its author number is 27 as in the row.
        EXPECT_STREQ(first[2]->GetInsCode(), "B");
        EXPECT_EQ(first[2]->GetAuthSeqId(), 27);
        EXPECT_STREQ(first[2]->GetAuthAsymId(), "A");
        EXPECT_FLOAT_EQ(first[2]->GetOccupancy(), 0.5f);
        EXPECT_EQ(atoms_of(*entry, 1).size(), 1u);
        EXPECT_EQ(entry->method, 2);
        // Without sequence categories the SEQRES comes from the chains.
        ASSERT_EQ(entry->seqres.size(), 1u);
        // Residue 1 spans two rows yet appears once, so the chains give ALA, GLY, SER.
        EXPECT_EQ(entry->seqres[0]->elements, (std::vector<std::string>{"ALA", "GLY", "SER"}));
    }
    // No scratch file may remain once both reads are done.
    EXPECT_EQ(leftovers("in.cif"), std::vector<std::string>{});
}

TEST_F(MmcifReader, LocalItemsAndTheirRouting) {
    // Local layout: the zeb_PDB_ items set the PDB numbering; auth_ items go
    // to the original numbering since zeb_auth_atom_name is there.
    const std::string text = std::string(kHeader) +
        "loop_\n_atom_site.zeb_model\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.label_atom_id\n"
        "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
        "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
        "_atom_site.zeb_PDB_residue_no\n_atom_site.zeb_PDB_residue_name\n_atom_site.zeb_PDB_strand_id\n"
        "_atom_site.zeb_PDB_atom_name\n_atom_site.auth_seq_id\n_atom_site.auth_comp_id\n"
        "_atom_site.auth_asym_id\n_atom_site.auth_atom_id\n_atom_site.zeb_auth_atom_name\n"
        "_atom_site.type_symbol\n"
        "3 ATOM 1 CA ALA C 5 1 2 3 105 ALA X CA 12A ALX Q CB CAX .\n"
        "3 ATOM 2 CB ALA C 5 1 2 3 105 ALA X CB -3 ALX Q CG CBX C\n";
    auto entry = read(text);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->ModelCount(), 1);
    // The zeb_model item gives the model number 3.
    EXPECT_EQ(entry->models[0]->model_number, 3);
    const auto atoms = atoms_of(*entry, 0);
    ASSERT_EQ(atoms.size(), 2u);
    // zeb_PDB_residue_no gives the author number 105 and zeb_PDB_strand_id the chain X.
    EXPECT_EQ(atoms[0]->GetAuthSeqId(), 105);
    EXPECT_STREQ(atoms[0]->GetAuthAsymId(), "X");
    // auth_seq_id "12A" is split into the number 12 and the insertion code "A".
    EXPECT_EQ(atoms[0]->GetZebAuthSeqId(), 12);
    EXPECT_STREQ(atoms[0]->GetInsCode(), "A");
    EXPECT_STREQ(atoms[0]->GetZebAuthCompId(), "ALX");
    EXPECT_STREQ(atoms[0]->GetZebAuthAsymId(), "Q");
    // Without complete author items the hydrogen-name remediation gives the
    // PDB atom name the label name.
    EXPECT_STREQ(atoms[0]->GetAuthAtomId(), "CA");
    EXPECT_STREQ(atoms[0]->GetZebAuthAtomName(), "CAX");
    // The "." type symbol is kept as written.
    EXPECT_STREQ(atoms[0]->GetTypeSymbol(), ".");
    // A negative author number, -3, is read as such.
    EXPECT_EQ(atoms[1]->GetZebAuthSeqId(), -3);
    EXPECT_EQ(atoms[0]->GetLabelSeqId(), 5);
}

TEST_F(MmcifReader, LabelItemsStandInForMissingAuthorItems) {
    const std::string text = std::string(kHeader) +
        "loop_\n_atom_site.id\n_atom_site.label_atom_id\n_atom_site.label_comp_id\n"
        "_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
        "_atom_site.Cartn_z\n"
        "1 N GLY A 7 1 1 1\n2 CA GLY A 7 2 1 1\n3 O HOH W . 5 5 5\n";
    auto entry = read(text);
    ASSERT_TRUE(entry);
    const auto atoms = atoms_of(*entry, 0);
    ASSERT_EQ(atoms.size(), 3u);
    // Counts the GLY atoms; the water row is passed over.
    int seven = 0;
    for (const Atom* a : atoms) {
        if (std::string(a->GetLabelCompId()) != "GLY") continue;
        ++seven;
        // With no author items, the label number, name and chain are copied into the author
        // values.
        EXPECT_EQ(a->GetAuthSeqId(), 7);
        EXPECT_STREQ(a->GetAuthCompId(), "GLY");
        EXPECT_STREQ(a->GetAuthAsymId(), "A");
    }
    EXPECT_EQ(seven, 2);
}

TEST_F(MmcifReader, AnisotropicFactorsByAtomId) {
    const std::string text = std::string(kHeader) + public_atoms({
        "ATOM 10 N N . ALA A 1 1 ? 1.0 2.0 3.0 1.00 10.0 1 ALA A N 1",
        "ATOM 11 C CA . ALA A 1 1 ? 2.0 2.0 3.0 1.00 10.0 1 ALA A CA 1",
    }) + "loop_\n_atom_site_anisotrop.id\n_atom_site_anisotrop.U[1][1]\n_atom_site_anisotrop.U[2][2]\n"
         "_atom_site_anisotrop.U[3][3]\n_atom_site_anisotrop.U[1][2]\n_atom_site_anisotrop.U[1][3]\n"
         "_atom_site_anisotrop.U[2][3]\n_atom_site_anisotrop.U[1][1]_esd\n"
         "11 0.01234 0.01236 -0.00314 0.0001 0.00004 0.00016 0.0010\n99 1 1 1 1 1 1 ?\n";
    auto entry = read(text);
    ASSERT_TRUE(entry);
    const auto atoms = atoms_of(*entry, 0);
    ASSERT_EQ(atoms.size(), 2u);
    // The atoms are picked by id, since their order is not assumed.
    const Atom* n = atoms[0]->GetId() == 10 ? atoms[0] : atoms[1];
    const Atom* ca = atoms[0]->GetId() == 11 ? atoms[0] : atoms[1];
    // Only id 11 has an anisotrop row; the row for id 99 matches no atom and is dropped.
    EXPECT_EQ(n->HasAniso(), 0);
    ASSERT_EQ(ca->HasAniso(), 1);
    // U values are stored times 10^4 and rounded: 0.01236 gives 124, -0.00314 gives -31, 0.00004
    // gives 0 and 0.00016 gives 2.
    EXPECT_EQ(ca->GetAniso(), (Atom::AnisoBlock{123, 124, -31, 1, 0, 2}));
    ASSERT_EQ(ca->HasAnisoEsd(), 1);
    // The esd is scaled the same way: 0.0010 gives 10.
    EXPECT_EQ(ca->GetAnisoEsd()[0], 10);
}

TEST_F(MmcifReader, ModelNumbersInRowOrder) {
    // Models 1, 2, 1 give three models; a first row of model -1 still gets one.
    const std::string text = std::string(kHeader) + public_atoms({
        "ATOM 1 N N . ALA A 1 1 ? 1 1 1 1 1 1 ALA A N -1",
        "ATOM 2 N N . GLY A 1 2 ? 1 1 1 1 1 2 GLY A N 2",
        "ATOM 3 N N . SER A 1 3 ? 1 1 1 1 1 3 SER A N 1",
    });
    auto entry = read(text);
    ASSERT_TRUE(entry);
    // A new model starts at each change of model number in row order, so going back to 1 makes a
    // third model.
    ASSERT_EQ(entry->ModelCount(), 3);
    EXPECT_EQ(entry->models[0]->model_number, -1);
    EXPECT_EQ(entry->models[1]->model_number, 2);
    EXPECT_EQ(entry->models[2]->model_number, 1);
}

TEST_F(MmcifReader, FailuresAndWarnings) {
    int result = -1;
    // No data block at all.
    EXPECT_FALSE(read("# nothing here\n", 0, &result));
    EXPECT_EQ(result, 0);
    EXPECT_NE(log_text().find("TEST: Read cif file failed"), std::string::npos) << log_text();
    // A syntax error fails the file.
    EXPECT_FALSE(read("data_X\n_cell.length_a 1 2\n", 0, &result));
    EXPECT_EQ(result, 0);
    // A repeated item is a warning: the file is read.
    auto entry = read(std::string(kHeader) + "_cell.length_a 10\n_cell.length_a 11\n" +
                          public_atoms({"ATOM 1 N N . ALA A 1 1 ? 1 1 1 1 1 1 ALA A N 1"}),
                      0, &result);
    ASSERT_TRUE(entry);
    // A repeated item leaves the result at 1 and logs a warning.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(entry->ModelCount(), 1);
    EXPECT_NE(log_text().find("Duplicate item name"), std::string::npos) << log_text();
    // The entry is destroyed first, so the folder is checked only after it has let go of its
    // files.
    entry.reset();
    EXPECT_EQ(leftovers("in.cif"), std::vector<std::string>{});
}

// The atom_site reader refuses coordinates the way it refuses text: nan
// and inf as no number, 1e30 as too far out; a coordinate of 999999 A is
// read.
TEST_F(MmcifReader, CoordinatesThatAreNoFiniteNumbersAreRefused) {
    const struct {
        const char* x;
        const char* why;  // null: read
    } cases[] = {
        {"nan", "not a number"},
        {"inf", "not a number"},
        {"1e30", "too far from the origin for a coordinate"},
        {"-2e6", "too far from the origin for a coordinate"},
        {"999999", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        auto entry = read(std::string(kHeader) +
                          public_atoms({"ATOM 1 N N . ALA A 1 1 ? 1 1 1 1 1 1 ALA A N 1",
                                        std::string("ATOM 2 C CA . ALA A 1 1 ? ") + c.x +
                                            " 1 1 1 1 1 ALA A CA 1"}));
        if (c.why == nullptr) {
            ASSERT_TRUE(entry);
            EXPECT_EQ(atoms_of(*entry, 0).size(), 2u);
            continue;
        }
        // A refused coordinate fails the whole read, and the log names the item, the row and the
        // text.
        EXPECT_FALSE(entry);
        EXPECT_NE(log_text().find(std::string("atom_site.Cartn_x of row 2 is \"") + c.x + "\", " +
                                  c.why + "; the coordinates cannot be read."),
                  std::string::npos)
            << log_text();
    }
}

TEST_F(MmcifReader, SmallOddEntries) {
    struct Case {
        const char* file;
        int models;
        int atoms_in_first;
    };
    // Two of the entries give no model but are still read into an entry.
    for (const Case& c : std::vector<Case>{{"1MOM_min.cif", 0, 0}, {"4Q9R_min.cif", 0, 0}, {"1SSU_mod.cif", 2, 2}}) {
        SCOPED_TRACE(c.file);
        auto entry = mmcif_test::read_mmcif(std::string(TEST_DATA_DIR) + "/cif/" + c.file, 0);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->ModelCount(), c.models);
        if (c.models > 0) {
            EXPECT_EQ(atoms_of(*entry, 0).size(), static_cast<size_t>(c.atoms_in_first));
        }
    }
}

TEST_F(MmcifReader, DepositedCoordinatesAreReadThroughAScratchFile) {
    // The PDB text is handed to the text reader through a scratch file that
    // is gone afterwards; atom_site is then not read at all, and the
    // category is removed.
    const std::string text = std::string(kHeader) +
        "_zeb_original_pdb_coordinates.text\n;ATOM      1  N   ALA A   1       1.000   1.000   1.000\n;\n" +
        public_atoms({"ATOM 1 N N . ALA A 1 1 ? 1 1 1 1 1 1 ALA A N 1"});
    dir_.write("in.cif", text);
    auto entry = mmcif_test::new_entry(dir_.file("in.cif"));
    int format = -1;
    // The last argument asks for the deposited coordinates; the call returns 1 and sets format to
    // 2.
    ASSERT_EQ(entry->ReadMmcifFile(&format, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(format, 2);
    EXPECT_EQ(entry->coordinate_source, 3);
    // The category holding the PDB text is removed once it is read.
    EXPECT_FALSE(entry->cif_file->IsTablePresent("1ABC", "zeb_original_pdb_coordinates"));
    // input_file still names the mmCIF file, not the scratch file.
    EXPECT_EQ(entry->input_file, dir_.file("in.cif"));
    ASSERT_EQ(entry->ModelCount(), 1);
    EXPECT_EQ(entry->CountAtoms(), 1);
    entry.reset();
    // The scratch file is gone once the entry is destroyed.
    EXPECT_EQ(leftovers("in.cif"), std::vector<std::string>{});
}

TEST_F(MmcifReader, MethodAndReleaseRevision) {
    const std::string text = std::string(kHeader) + "_exptl.method 'SOLUTION NMR'\n" +
                             "_zeb_database_status.status_code REL\n"
                             "_zeb_database_status.date_of_ZEB_release 2001-02-03\n";
    auto entry = read(text);
    ASSERT_TRUE(entry);
    // The method code is 4 for this input, where the first test gave 2.
    EXPECT_EQ(entry->method, 4);
    // The release date is written into row 0 of database_PDB_rev as its date.
    EXPECT_EQ(cell(entry->cif_file->GetTable("1ABC", "database_PDB_rev"), "date", 0), "2001-02-03");
}

}  // namespace

namespace {

// structdump with the arguments, standard error to /dev/null.
refdata_test::CommandResult structdump(const std::string& args) {
    // Runs the tool against the built data root; standard error is discarded, so only standard
    // output is checked.
    return refdata_test::run_command(std::string(TOOLS_DIR) + "/structdump --root " + DATAROOT_DIR + " " + args +
                                     " 2>/dev/null");
}

TEST(Structdump, MmcifInput) {
    const std::string file = std::string(TEST_DATA_DIR) + "/cif/1SSU_mod.cif";
    for (const char* exchange : {"", "-exchange "}) {
        const auto run = structdump(std::string("-o 2 ") + exchange + file);
        EXPECT_EQ(run.status, 0);
        // rfind at position 0 checks a prefix: the output must start with the tab-separated entry
        // line and the line for model 1.
        EXPECT_EQ(run.out.rfind("entry\t1SSU\t2\t2\nmodel\t1\t2\t2\t2\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("model\t2\t2\t2\t2\n"), std::string::npos) << run.out;
    }
    TempDir dir;
    const auto failed = structdump("-o 2 " + dir.write("bad.cif", "no data block\n"));
    // A file with no data block gives status 1 and nothing on standard output.
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
}

}  // namespace
