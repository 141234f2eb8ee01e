// The mmCIF reader on real entries of the biopython test set, with and
// without the alias translation of -exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "MmcifTestSupport.h"
#include "model/Structure.h"
#include "refdata/Alias.h"
#include "refdata/DataRoot.h"

namespace {

using mmcif_test::TempDir;

// Entries live under the cif folder of the test data directory; the name is used as given, so
// compressed and plain files both pass through unpack_entry.
std::string entry_path(const char* file) { return std::string(TEST_DATA_DIR) + "/cif/" + file; }

// Every TEST_P of this fixture runs once per value of the instantiation at the end (0 and 1), and
// that value reaches read_mmcif as its exchange argument.
class RealEntries : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        // data_root is a global, so it is set again before each test rather than once for the
        // suite.
        mmcif_test::load_library();
        data_root = DATAROOT_DIR;
    }
    int exchange() const { return GetParam(); }
};

struct Expected {
    const char* file;
    int models;
};

// The expected side is built from the file text with count_atom_site_rows, a map from model number
// to its atom_site rows. The reader's per-model summary must agree with it on the number of models
// and, model by model, on the atom count.
TEST_P(RealEntries, ModelsAndAtomsMatchAnIndependentCount) {
    for (const Expected& e : std::vector<Expected>{{"2BEG.cif.gz", 10},
                                                   {"1AS5.cif.gz", 14},
                                                   {"1A8O.cif.gz", 1},
                                                   {"1LCD.cif.gz", 3},
                                                   {"4ZHL.cif.gz", 1},
                                                   {"2XHE.cif.gz", 1},
                                                   {"4CUP.cif.gz", 1},
                                                   {"6WQA.cif.gz", 1},
                                                   {"7CFN.cif.gz", 1},
                                                   {"3JQH.cif", 1},
                                                   {"a_structure.cif.gz", 1}}) {
        // One test walks many entries, so the trace names the file in every failure.
        SCOPED_TRACE(e.file);
        TempDir dir;
        const std::string path = mmcif_test::unpack_entry(dir, entry_path(e.file));
        // An empty path means the entry could not be unpacked; nothing after it would mean
        // anything.
        ASSERT_FALSE(path.empty());
        const std::map<int, int> rows = mmcif_test::count_atom_site_rows(path);
        auto entry = mmcif_test::read_mmcif(path, exchange());
        ASSERT_TRUE(entry);
        const auto models = mmcif_test::summarize_models(*entry);
        // The reader must give exactly the listed count, e.g. 14 models for 1AS5.
        EXPECT_EQ(static_cast<int>(models.size()), e.models);
        // This size check catches a model the reader dropped, even one whose number would
        // otherwise go unchecked.
        EXPECT_EQ(models.size(), rows.size());
        for (const auto& m : models) {
            // Models are matched by their number, not by their position, so the reader may store
            // them in any order.
            const auto found = rows.find(m.number);
            ASSERT_NE(found, rows.end()) << "model " << m.number;
            EXPECT_EQ(m.atoms, found->second) << "model " << m.number;
        }
    }
}

// Every atom of every model, removed slots left out.
std::vector<const Atom*> all_atoms(Structure& s) {
    std::vector<const Atom*> out;
    for (auto& model : s.models)
        for (Chain* chain = model->GetFirstChain(); chain != nullptr; chain = model->GetNextChain())
            for (int r = 0; r < chain->ResidueCount(); ++r) {
                // AtomCount counts slots, removed ones included, which is why each index is tested
                // with IsRemoved before its atom is taken.
                const Residue& residue = *chain->GetResidue(r);
                for (int a = 0; a < residue.AtomCount(); ++a)
                    if (!residue.IsRemoved(a)) out.push_back(residue.GetAtom(a));
            }
    return out;
}

// "?" and "." are the two mmCIF null values (unknown and not applicable); the match is exact, so a
// padded or quoted variant is not null.
bool is_null(const std::string& value) { return value == "?" || value == "."; }

// Insertion codes, alternate locations and anisotropic factors: as many
// atoms carry them as rows of the file do.
TEST_P(RealEntries, InsertionCodesAltlocsAndAnisotropicFactors) {
    // Each flag says whether the file is expected to have any rows with that feature at all.
    struct Case {
        const char* file;
        bool insertions, altlocs, aniso;
    };
    for (const Case& c : std::vector<Case>{{"4ZHL.cif.gz", true, false, false},
                                           {"2XHE.cif.gz", false, false, true},
                                           {"4CUP.cif.gz", false, true, true},
                                           {"6WQA.cif.gz", false, true, false},
                                           {"7CFN.cif.gz", false, true, false},
                                           {"3JQH.cif", false, true, false}}) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const std::string path = mmcif_test::unpack_entry(dir, entry_path(c.file));
        // The atom_site loop is read as plain text, independently of the reader under test, to
        // give the expected counts.
        const mmcif_test::TextLoop atoms = mmcif_test::read_text_loop(path, "atom_site");
        const int insItem = atoms.Item("pdbx_PDB_ins_code");
        const int altItem = atoms.Item("label_alt_id");
        int insertions = 0, altlocs = 0;
        for (const auto& row : atoms.rows) {
            // Every row with a non-null insertion code or alternate location counts, across all
            // models.
            if (!is_null(row[static_cast<size_t>(insItem)])) ++insertions;
            if (!is_null(row[static_cast<size_t>(altItem)])) ++altlocs;
        }
        const size_t anisoRows = mmcif_test::read_text_loop(path, "atom_site_anisotrop").rows.size();
        // These three checks guard the test data: a file that lost its feature would otherwise
        // pass with zero on both sides.
        EXPECT_EQ(insertions > 0, c.insertions);
        EXPECT_EQ(altlocs > 0, c.altlocs);
        EXPECT_EQ(anisoRows > 0, c.aniso);

        auto entry = mmcif_test::read_mmcif(path, exchange());
        ASSERT_TRUE(entry);
        int withIns = 0, withAlt = 0, withAniso = 0;
        for (const Atom* a : all_atoms(*entry)) {
            // The reader leaves an empty C string where the file has a null, so a non-empty first
            // character marks an atom that carries the item.
            if (a->GetInsCode()[0] != '\0') ++withIns;
            if (a->GetLabelAltId()[0] != '\0') ++withAlt;
            if (a->HasAniso()) ++withAniso;
        }
        EXPECT_EQ(withIns, insertions);
        EXPECT_EQ(withAlt, altlocs);
        // Every row of atom_site_anisotrop must reach exactly one atom, so the totals must be
        // equal.
        EXPECT_EQ(withAniso, static_cast<int>(anisoRows));
    }
}

// SEQRES: one sequence per polymer chain, one residue per position of
// entity_poly_seq, the first of each position's names under
// microheterogeneity.
TEST_P(RealEntries, SeqresFromTheSequenceCategories) {
    for (const char* file : {"3JQH.cif", "1LCD.cif.gz", "2XHE.cif.gz"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        const std::string path = mmcif_test::unpack_entry(dir, entry_path(file));
        const mmcif_test::TextLoop polySeq = mmcif_test::read_text_loop(path, "entity_poly_seq");
        const mmcif_test::TextLoop asym = mmcif_test::read_text_loop(path, "struct_asym");
        std::map<std::string, std::vector<std::string>> perEntity;
        // This map holds the last num seen per entity. Rows with the same num as the row before
        // them are alternatives at one position, and only the first is kept. For example, 1 1 MET,
        // 1 2 PRO, 1 2 SER gives MET PRO. A number that comes back after another number counts
        // again.
        std::map<std::string, std::string> lastNumber;
        for (const auto& row : polySeq.rows) {
            const std::string& entity = row[static_cast<size_t>(polySeq.Item("entity_id"))];
            const std::string& number = row[static_cast<size_t>(polySeq.Item("num"))];
            if (lastNumber[entity] == number) continue;
            lastNumber[entity] = number;
            perEntity[entity].push_back(row[static_cast<size_t>(polySeq.Item("mon_id"))]);
        }
        // Only asyms whose entity has entity_poly_seq rows get a sequence, so water and ligand
        // asyms give none.
        std::map<std::string, std::vector<std::string>> expected;  // by asym id
        for (const auto& row : asym.rows) {
            const auto names = perEntity.find(row[static_cast<size_t>(asym.Item("entity_id"))]);
            if (names != perEntity.end()) expected[row[static_cast<size_t>(asym.Item("id"))]] = names->second;
        }
        // Without at least one polymer asym, the comparison would pass on two empty maps.
        ASSERT_FALSE(expected.empty());

        auto entry = mmcif_test::read_mmcif(path, exchange());
        ASSERT_TRUE(entry);
        std::map<std::string, std::vector<std::string>> got;
        // Keyed by chain id, so the comparison ignores the order of the reader's sequences.
        for (const auto& sequence : entry->seqres) got[sequence->chain_id] = sequence->elements;
        EXPECT_EQ(got, expected);
    }
}

// 0 reads the public items as they are; 1 runs the same checks with the alias translation of
// -exchange.
INSTANTIATE_TEST_SUITE_P(Exchange, RealEntries, ::testing::Values(0, 1));

}  // namespace

namespace {

// A chain as both forms of an entry give it: author chain id, record kind,
// residues and atoms.
using ChainLine = std::tuple<std::string, int, int, int>;

// Each model's lines are sorted, so the two readers may list chains in different orders.
std::vector<std::vector<ChainLine>> chain_lines_by_model(Structure& s) {
    std::vector<std::vector<ChainLine>> out;
    for (auto& model : s.models) {
        std::vector<ChainLine> lines;
        for (Chain* chain = model->GetFirstChain(); chain != nullptr; chain = model->GetNextChain()) {
            int atoms = 0;
            // Atoms are counted per residue with residue_atoms, so both forms are measured the
            // same way.
            for (int r = 0; r < chain->ResidueCount(); ++r) atoms += input_test::residue_atoms(*chain->GetResidue(r));
            lines.emplace_back(chain->auth_asym_id, chain->type, chain->ResidueCount(), atoms);
        }
        std::sort(lines.begin(), lines.end());
        out.push_back(lines);
    }
    return out;
}

std::unique_ptr<ValidationEntry> read_pdb(const std::string& path) {
    auto entry = mmcif_test::new_entry(path);
    entry->SetFormat(kInputPdb);
    // ReadTextFile must return 1; any other result gives nullptr, which the caller asserts
    // against.
    return entry->ReadTextFile(2, 0) == 1 ? std::move(entry) : nullptr;
}

// A link by what it names: both partners as "chain residue number insertion
// atom altloc", in sorted order, with the symmetry codes.
std::set<std::string> named_links(ValidationEntry& e) {
    std::set<std::string> out;
    // Only the first model is used to resolve link partners.
    Model& model = *e.models.front();
    auto partner = [&](int chain_number, int position, const std::string& atom, const std::string& alt) {
        const Chain* chain = model.FindChainByNumber(chain_number);
        const ResidueKey* key = chain != nullptr ? chain->FindResidueKeyByPosition(position) : nullptr;
        // A partner whose chain number or residue position cannot be resolved becomes "?", so it
        // still compares between the two forms.
        if (key == nullptr) return std::string("?");
        // The insertion code is joined to the number with no space, e.g. "57A"; an empty altloc
        // leaves a trailing space.
        return chain->auth_asym_id + " " + key->auth_name.str() + " " + key->auth_number.str() +
               key->ins_code.str() + " " + atom + " " + alt;
    };
    for (const auto& link : e.links) {
        std::string a = partner(link->chain_number1, link->residue_position1, link->atom_name1, link->alt_id1) +
                        " [" + link->symmetry1 + "]";
        std::string b = partner(link->chain_number2, link->residue_position2, link->atom_name2, link->alt_id2) +
                        " [" + link->symmetry2 + "]";
        // Ordering the two partners makes a link compare equal whichever end either form lists
        // first.
        if (b < a) std::swap(a, b);
        // A set collapses links that name the same pair twice, so the expected count is of
        // distinct links.
        out.insert(a + " -- " + b);
    }
    return out;
}

// The two forms of one entry give the same models, chains, residues and
// atoms, and the same declared links.
TEST_P(RealEntries, SameAsThePdbForm) {
    struct Case {
        const char* cif;
        const char* pdb;
        // Expected number of distinct named links, which keeps the comparison from passing on two
        // empty sets.
        size_t links;
    };
    for (const Case& c : std::vector<Case>{{"cif/1A8O.cif.gz", "entries/1A8O.pdb.gz", 6},
                                           {"cif/1LCD.cif.gz", "entries/1LCD.pdb.gz", 4},
                                           {"cif/2BEG.cif.gz", "entries/2BEG.pdb.gz", 0},
                                           {"cif/2XHE.cif.gz", "entries/2XHE.pdb.gz", 0}}) {
        SCOPED_TRACE(c.cif);
        TempDir dir;
        const std::string data = TEST_DATA_DIR;
        auto cif = mmcif_test::read_mmcif(mmcif_test::unpack_entry(dir, data + "/" + c.cif), exchange());
        auto pdb = read_pdb(mmcif_test::unpack_entry(dir, data + "/" + c.pdb));
        ASSERT_TRUE(cif);
        ASSERT_TRUE(pdb);
        // The PDB form of 2BEG in the test set keeps only the first of the
        // ten models: the models it has must agree.
        auto fromCif = chain_lines_by_model(*cif);
        const auto fromPdb = chain_lines_by_model(*pdb);
        // 2BEG is the one case whose PDB form has fewer models; the CIF models past the first are
        // dropped before comparing.
        if (std::string(c.cif).find("2BEG") != std::string::npos) {
            ASSERT_EQ(fromPdb.size(), 1u);
            fromCif.resize(1);
        }
        EXPECT_EQ(fromCif, fromPdb);

        // Links are not part of the reads above: the CIF side reads struct_conn from its table,
        // and the PDB side reads its LINK records, before the names are compared.
        cif->ReadStructConn(cif->cif_file->GetTable(cif->entry_id.c_str(), "struct_conn"), 0);
        pdb->ReadLinkRecords();
        const std::set<std::string> links = named_links(*cif);
        EXPECT_EQ(links.size(), c.links);
        EXPECT_EQ(links, named_links(*pdb));
    }
}

}  // namespace
