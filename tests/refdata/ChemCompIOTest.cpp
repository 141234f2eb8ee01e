/*
 * Checks read_chem_comp, which turns block X of a CIF file into a ChemComponent, and
 * write_chem_comp, which writes components into an in-memory file. The fixture writes CIF text to
 * block.cif, parses it into a CifFileObj, and runs the reader while capturing standard output,
 * where the reader prints its complaints about faulty tables. Tests compare filled defaults, case
 * changes, failure messages and return codes, then send random components through the writer and
 * back. Public item names written with the flag 1 and weight_of_formula are checked last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "cif/CifFileObj.h"
#include "refdata/ChemCompIO.h"
#include "refdata/ChemComponent.h"
#include "table/ISTable.h"

namespace {

using refdata_test::Fill;
using refdata_test::NewAtom;
using refdata_test::OrderedNames;

class ChemCompIOTest : public ::testing::Test {
  protected:
    // Parses CIF text into an in-memory table file.
    std::unique_ptr<CifFileObj> Parse(const std::string& text) {
        // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
        // closed before ParseCif reads the file.
        std::ofstream("block.cif") << text;
        auto file = std::make_unique<CifFileObj>("parsed", 2);
        // ParseCif returns any message through this pointer as a new[] string; null means it had
        // nothing to say.
        char* message = nullptr;
        EXPECT_EQ(file->ParseCif("block.cif", &message), 0);
        EXPECT_EQ(message, nullptr) << message;
        delete[] message;
        return file;
    }

    // Reads block X of the text; the reader's standard output goes to *out.
    int Read(const std::string& text, ChemComponent& c, std::string* out = nullptr, int hold = 0) {
        auto file = Parse(text);
        testing::internal::CaptureStdout();
        const int r = read_chem_comp(&c, file.get(), "X", hold);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out != nullptr) *out = printed;
        return r;
    }

    refdata_test::ScopedTempDir dir_;
};

// Five atoms whose names, elements and charges exercise upper-casing ("c2", "c") and the charge
// spellings "1-", "2", "?", "." and "0".
const char* kAtoms =
    "loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n_chem_comp_atom.type_symbol\n"
    "_chem_comp_atom.charge\n"
    "X C1 C 1-\nX c2 c 2\nX O1 O ?\nX D1 D .\nX HG HG 0\n";

// Puts the chem_comp items under data_X, followed by the atom table unless other tables are given.
std::string Block(const std::string& chemComp, const std::string& rest = kAtoms) {
    return "data_X\n" + chemComp + rest;
}

TEST_F(ChemCompIOTest, DescriptiveDefaults) {
    ChemComponent c;
    // The id is upper-cased, "?" as type becomes NON-POLYMER, and the name is upper-cased with
    // runs of spaces shrunk to one ("some  name" becomes "SOME NAME"). Both dates get the same
    // ten-character value.
    ASSERT_EQ(Read(Block("_chem_comp.id x\n_chem_comp.type ?\n_chem_comp.name 'some  name'\n"), c), 0);
    EXPECT_EQ(c.id, "X");
    EXPECT_EQ(c.type, "NON-POLYMER");
    EXPECT_EQ(c.recordType, "HETAIN");
    EXPECT_EQ(c.formalCharge, "0");
    EXPECT_EQ(c.name, "SOME NAME");
    EXPECT_EQ(c.status, "");
    EXPECT_EQ(c.initialDate.size(), 10u);
    EXPECT_EQ(c.initialDate, c.modifiedDate);
    EXPECT_EQ(c.typeModified, 0);

    ChemComponent held;
    std::string out;
    // A nonzero hold gives status "HOLD" where the default is empty.
    ASSERT_EQ(Read(Block("_chem_comp.id X\n"), held, &out, 1), 0);
    EXPECT_EQ(held.status, "HOLD");
}

TEST_F(ChemCompIOTest, RecordTypeAndPublicNames) {
    struct Case {
        const char* chemComp;
        const char* recordType;
        int typeModified;
        const char* status;
        const char* synonyms;
    };
    // zeb_type alone gives typeModified 1, "?" gives 0, and 3 is kept. The public pdbx_ items give
    // status "REL" and upper-case the synonyms. A present zeb_synonyms, even "?", hides
    // pdbx_synonyms entirely.
    const Case cases[] = {
        {"_chem_comp.id X\n_chem_comp.zeb_type ATOMP\n", "ATOMP", 1, "", ""},
        {"_chem_comp.id X\n_chem_comp.zeb_type ATOMN\n_chem_comp.vorn_type_modified ?\n", "ATOMN", 0, "", ""},
        {"_chem_comp.id X\n_chem_comp.zeb_type ATOMP\n_chem_comp.vorn_type_modified 3\n", "ATOMP", 3, "", ""},
        {"_chem_comp.id X\n_chem_comp.pdbx_type HETAI\n", "HETAI", 0, "REL", ""},
        {"_chem_comp.id X\n_chem_comp.zeb_type HETAIN\n_chem_comp.vorn_status HOLD\n", "HETAIN", 0, "HOLD", ""},
        // The second name is looked at only when the first column is missing.
        {"_chem_comp.id X\n_chem_comp.zeb_synonyms ?\n_chem_comp.pdbx_synonyms SYN\n", "HETAIN", 0, "", ""},
        {"_chem_comp.id X\n_chem_comp.pdbx_synonyms syn\n", "HETAIN", 0, "REL", "SYN"},
    };
    for (const auto& k : cases) {
        ChemComponent c;
        ASSERT_EQ(Read(Block(k.chemComp), c), 0) << k.chemComp;
        EXPECT_EQ(c.recordType, k.recordType) << k.chemComp;
        EXPECT_EQ(c.typeModified, k.typeModified) << k.chemComp;
        EXPECT_EQ(c.status, k.status) << k.chemComp;
        EXPECT_EQ(c.synonyms, k.synonyms) << k.chemComp;
    }
}

TEST_F(ChemCompIOTest, AtomsChargesAndHydrogens) {
    ChemComponent c;
    ASSERT_EQ(Read(Block("_chem_comp.id X\n"), c), 0);
    // All five rows of kAtoms are read, in file order.
    ASSERT_EQ(c.atomCount, 5);
    const struct {
        const char* name;
        const char* element;
        int charge;
        int hydrogen;
    } expected[] = {{"C1", "C", -1, 0}, {"C2", "C", 2, 0}, {"O1", "O", 0, 0}, {"D1", "D", 0, 1}, {"HG", "HG", 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const ComponentAtom& a = *c.GetAtom(i);
        EXPECT_EQ(a.name, expected[i].name);
        EXPECT_EQ(a.element, expected[i].element);
        EXPECT_EQ(a.charge, expected[i].charge) << a.name;
        EXPECT_EQ(a.hydrogen, expected[i].hydrogen) << a.name;
        EXPECT_EQ(a.align, 0);  // no align column
    }
    // D1 is flagged as hydrogen yet still counted here, so all five are heavy atoms.
    EXPECT_EQ(c.heavyAtomCount, 5);  // only "H" is light
}

TEST_F(ChemCompIOTest, FaultyTablesLeaveNoAtoms) {
    const std::string bonds = "loop_\n_chem_comp_bond.comp_id\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n";
    struct Case {
        std::string tables;
        std::string message;
    };
    // The faults in order: a bond given twice once case and direction are ignored, a bond to an
    // unknown atom, a bond or atom row of another component, two atom names equal after
    // upper-casing, and an atom table without type_symbol. The last fault fails without printing
    // anything.
    const Case cases[] = {
        {std::string(kAtoms) + bonds + "X C1 c2\nX C2 C1\n", "Duplex bonds: C2 --- C1\n"},
        {std::string(kAtoms) + bonds + "X C1 N9\n", "Can't find atom N9 in 'chem_comp_atom'\n"},
        {std::string(kAtoms) + bonds + "Y C1 C2\n",
         "Het ID does not match: -X- -Y-\ncol_comp_id=0 in chem_comp_bond.comp_id\n"},
        {"loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n_chem_comp_atom.type_symbol\nX C1 C\nX c1 C\n",
         "Duplex atoms: C1\n"},
        {"loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n_chem_comp_atom.type_symbol\nX C1 C\nZ C2 C\n",
         "Het ID does not match: -X- -Z-\ncol_comp_id=0 in chem_comp_atom.comp_id\n"},
        {"loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\nX C1\n", ""},
    };
    for (const auto& k : cases) {
        ChemComponent c;
        std::string out;
        // Every fault returns -1 and prints exactly the expected message.
        EXPECT_EQ(Read(Block("_chem_comp.id X\n_chem_comp.name N\n", k.tables), c, &out), -1) << k.tables;
        EXPECT_EQ(out, k.message);
        EXPECT_EQ(c.atomCount, 0);
        EXPECT_EQ(c.name, "N");  // the descriptive part is kept
    }
    ChemComponent none;
    // With no chem_comp table the read fails and the id stays empty.
    EXPECT_EQ(Read("data_X\n_chem_comp_atom.comp_id X\n", none), -1);
    EXPECT_EQ(none.id, "");
}

// Two bonds whose names would run together into one key ("AB"+"C" and
// "A"+"BC") are two bonds.
TEST_F(ChemCompIOTest, BondKeysDoNotRunTogether) {
    // The atoms are AB, C, A and BC, and the rows bond AB with C, A with BC, and C with A, the
    // last with order ".".
    const std::string tables =
        "loop_\n_chem_comp_atom.comp_id\n_chem_comp_atom.atom_id\n_chem_comp_atom.type_symbol\n"
        "X AB C\nX C C\nX A C\nX BC C\n"
        "loop_\n_chem_comp_bond.comp_id\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n"
        "_chem_comp_bond.value_order\nX AB C sing\nX A BC doub\nX C A .\n";
    ChemComponent c;
    std::string out;
    ASSERT_EQ(Read(Block("_chem_comp.id X\n", tables), c, &out), 0);
    EXPECT_EQ(out, "");
    ASSERT_EQ(c.atomCount, 4);
    // Atom 2 is A. Its bonds are BC, with "doub" upper-cased to "DOUB", then C, where the "."
    // order reads as empty.
    const ComponentAtom& a = *c.GetAtom(2);
    ASSERT_EQ(a.BondCount(), 2);
    EXPECT_STREQ(a.BondedAtom(0), "BC");
    EXPECT_STREQ(a.BondOrder(0), "DOUB");
    EXPECT_STREQ(a.BondOrder(1), "");
}

// 1 to maxLength letters from a 26-letter alphabet, upper case unless upper is false.
std::string RandomText(std::mt19937& random, int maxLength, bool upper = true) {
    std::string s;
    const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(maxLength));
    for (int i = 0; i < n; ++i) s += static_cast<char>((upper ? 'A' : 'a') + random() % 26);
    return s;
}

// Random components through the writer and back through the reader.
TEST_F(ChemCompIOTest, WriterAndReaderAgree) {
    // The fixed seed makes every run build the same components.
    std::mt19937 random(5);
    // pdbx 0 writes local names and 1 public ones. Dates, modifications and typeModified are
    // compared only for 0.
    for (int pdbx = 0; pdbx < 2; ++pdbx) {
        // All 40 components go into this one file, each read back by its id.
        CifFileObj file("memory", 2);
        std::vector<std::unique_ptr<ChemComponent>> written;
        for (int k = 0; k < 40; ++k) {
            auto c = std::make_unique<ChemComponent>();
            // Appending k keeps the random ids apart.
            c->SetId((RandomText(random, 3) + std::to_string(k)).c_str());
            c->SetName(RandomText(random, 12).c_str());
            c->SetType(k % 2 ? "L-PEPTIDE LINKING" : "NON-POLYMER");
            c->SetRecordType(k % 2 ? "ATOMP" : "HETAIN");
            c->SetFormula("C2 H6 O1");
            c->SetFormalCharge(k % 3 ? "0" : "-1");
            c->SetStatus("REL");
            c->SetInitialDate("2001-02-03");
            c->SetModifiedDate("2004-05-06");
            if (k % 4 == 0) c->SetSynonyms(RandomText(random, 6).c_str());
            if (!pdbx && k % 5 == 0) c->AddModification(RandomText(random, 6).c_str());
            // 1 to 9 atoms named A0, A1 and so on; every atom whose index is a multiple of 3 is H.
            const int atoms = 1 + static_cast<int>(random() % 9);
            for (int a = 0; a < atoms; ++a) {
                ComponentAtom* atom = NewAtom(("A" + std::to_string(a)).c_str(), a % 3 ? "C" : "H");
                atom->charge = static_cast<int>(random() % 3) - 1;
                atom->align = static_cast<int>(random() % 2);
                atom->SetX(std::to_string(a * 1.5).c_str());
                c->AddAtom(atom);
            }
            // A random tree: each atom bonded to one before it.
            for (int b = 1; b < atoms; ++b) {
                const int p = static_cast<int>(random() % static_cast<unsigned>(b));
                const char* order = b % 2 ? "DOUB" : "SING";
                c->GetAtom(b)->AddBond(("A" + std::to_string(p)).c_str(), order);
                c->GetAtom(p)->AddBond(("A" + std::to_string(b)).c_str(), order);
            }
            // Every third component reorders its hydrogens last, so written order can differ from
            // insertion order.
            if (k % 3 == 0) c->OrderHydrogensLast();
            write_chem_comp(c.get(), &file, pdbx);
            written.push_back(std::move(c));
        }
        for (auto& w : written) {
            ChemComponent r;
            testing::internal::CaptureStdout();
            // The read must succeed and print nothing.
            ASSERT_EQ(read_chem_comp(&r, &file, w->id.c_str(), 0), 0);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(r.id, w->id);
            EXPECT_EQ(r.name, w->name);
            EXPECT_EQ(r.type, w->type);
            EXPECT_EQ(r.recordType, w->recordType);
            EXPECT_EQ(r.formula, w->formula);
            EXPECT_EQ(r.formalCharge, w->formalCharge);
            EXPECT_EQ(r.synonyms, w->synonyms);
            EXPECT_EQ(r.status, "REL");
            if (!pdbx) {
                EXPECT_EQ(r.initialDate, w->initialDate);
                EXPECT_EQ(r.modifiedDate, w->modifiedDate);
                EXPECT_EQ(r.modifications, w->modifications);
                EXPECT_EQ(r.typeModified, w->typeModified);
            }
            // The atoms come back in the writer's order, bonds included.
            EXPECT_EQ(OrderedNames(r), OrderedNames(*w));
            for (int i = 0; i < r.atomCount; ++i) {
                const ComponentAtom& a = *r.GetAtom(i);
                // The matching written atom is found by name rather than by position.
                const ComponentAtom& b = *w->GetAtom(w->FindAtom(a.name.c_str())->GetIndex());
                EXPECT_EQ(a.element, b.element);
                EXPECT_EQ(a.charge, b.charge);
                EXPECT_EQ(a.align, b.align);
                EXPECT_EQ(a.x, b.x);
                std::vector<std::pair<std::string, std::string>> ra, rb;
                for (int j = 0; j < a.BondCount(); ++j) ra.emplace_back(a.BondedAtom(j), a.BondOrder(j));
                for (int j = 0; j < b.BondCount(); ++j) rb.emplace_back(b.BondedAtom(j), b.BondOrder(j));
                // Bonds are sorted before comparing, so only their set must agree.
                std::sort(ra.begin(), ra.end());
                std::sort(rb.begin(), rb.end());
                EXPECT_EQ(ra, rb) << w->id << " " << a.name;
            }
        }
    }
}

TEST_F(ChemCompIOTest, PublicItemNames) {
    struct Case {
        const char* id;
        const char* type;
        const char* charge;
        const char* writtenType;
        const char* flag;
        bool chargeColumn;
    };
    // With the flag 1, the type is written in its public spelling. mon_nstd_flag is "y" for ALA
    // and U, "n" for MSE and "." for the non-polymer. Only LIG, with charge -2, gets a
    // pdbx_formal_charge column in these cases.
    const Case cases[] = {
        {"ALA", "L-PEPTIDE LINKING", "0", "L-peptide linking", "y", false},
        {"MSE", "L-PEPTIDE LINKING", "0", "L-peptide linking", "n", false},
        {"LIG", "NON-POLYMER", "-2", "non-polymer", ".", true},
        {"U", "RNA LINKING", "0", "RNA linking", "y", false},
    };
    for (const auto& k : cases) {
        CifFileObj file("memory", 2);
        ChemComponent c;
        c.SetId(k.id);
        c.SetType(k.type);
        c.SetRecordType("HETAIN");
        c.SetFormula("C1 H4");
        c.SetFormalCharge(k.charge);
        // One carbon atom and no bonds.
        Fill(c, {{"C1", "C"}}, {});
        write_chem_comp(&c, &file, 1);
        ISTable* t = file.GetTable(k.id, "chem_comp");
        ASSERT_NE(t, nullptr);
        CifString cell;
        t->GetCell(cell, t->GetColumnIndex("type"), 0);
        EXPECT_EQ(cell.View(), k.writtenType);
        t->GetCell(cell, t->GetColumnIndex("mon_nstd_flag"), 0);
        EXPECT_EQ(cell.View(), k.flag);
        EXPECT_EQ(t->GetColumnIndex("pdbx_formal_charge") >= 0, k.chargeColumn) << k.id;
        EXPECT_LT(t->GetColumnIndex("vorn_status"), 0);
        t->GetCell(cell, t->GetColumnIndex("formula_weight"), 0);
        // The weight comes from the formula "C1 H4".
        EXPECT_EQ(cell.View(), "16.043");
        EXPECT_EQ(file.GetTable(k.id, "vorn_modification"), nullptr);
    }
}

// Null, empty or blank formulas give -1, and any whitespace separates terms. "XX2" adds nothing,
// so only the oxygen is weighed.
TEST(WeightOfFormulaTest, Terms) {
    EXPECT_EQ(weight_of_formula(nullptr), -1);
    EXPECT_EQ(weight_of_formula(""), -1);
    EXPECT_EQ(weight_of_formula("   "), -1);
    EXPECT_NEAR(weight_of_formula("C2 H6 O1"), 46.069, 1e-3);
    EXPECT_NEAR(weight_of_formula(" C2  H6\tO1 "), 46.069, 1e-3);
    EXPECT_NEAR(weight_of_formula("XX2 O1"), 15.9994, 1e-3);
    EXPECT_NEAR(weight_of_formula("C H4"), 16.043, 1e-3);  // a term without a count is one atom
}

}  // namespace
