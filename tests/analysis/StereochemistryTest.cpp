// Chirality and atom-name-change reports on residues of known handedness:
// a real L-alanine and its mirror image, arginines built with a chosen
// NH1 torsion.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GeometryTestSupport.h"
#include "analysis/Stereochemistry.h"

namespace {

using namespace geometry_test;

// L-alanine 6 of chain A of 2XHE.
const std::vector<AtomAt> kAlanine = {
    {"N", {-11.084, -50.781, 6.868}},
    {"CA", {-11.251, -51.097, 5.463}},
    {"C", {-10.197, -52.094, 4.992}},
    {"O", {-10.522, -53.095, 4.364}},
    {"CB", {-11.213, -49.838, 4.630}},
};

// Negating every x reflects the residue through the yz plane. This swaps handedness while keeping
// every distance and angle, so an L residue becomes its mirror image.
std::vector<AtomAt> mirrored(std::vector<AtomAt> atoms) {
    for (AtomAt& s : atoms) s.at.x = -s.at.x;
    return atoms;
}

// Runs one printer against an in-memory stream and returns everything it wrote. The heading
// callback writes "<heading>", so the expected text shows whether and where the printer called it.
// The buffer is valid only after fclose, and size is used rather than a terminating zero.
std::string section(ValidationEntry& entry, int (*print)(ValidationEntry&, const std::function<void()>&, FILE*),
                    int* result = nullptr) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    const int r = print(entry, [out] { std::fputs("<heading>", out); }, out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    if (result != nullptr) *result = r;
    return text;
}

class Stereochemistry : public ::testing::Test {
  protected:
    // Each test starts with a fresh TestEntry and stops early if the library has not loaded.
    void SetUp() override { ASSERT_TRUE(library_loaded()); }
    TestEntry t;
};

TEST_F(Stereochemistry, TableHasTheGivenRows) {
    const auto& rows = chirality_rows();
    // The nucleic rows each hold eleven definitions, with mode 1 on the last. The first
    // definition's third neighbour is the glycosidic nitrogen: N9 for the purine A and N1 for the
    // pyrimidine U. Lookup is case-sensitive.
    ASSERT_EQ(rows.size(), 26u);
    for (const char* name : {"A", "C", "G", "I", "T", "U"}) {
        const ChiralityRow* row = find_chirality_row(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->definitions.size(), 11u) << name;
        EXPECT_EQ(row->definitions.back().mode, 1);
    }
    EXPECT_STREQ(find_chirality_row("A")->definitions[0].variants[0].neighbours[2], "N9");
    EXPECT_STREQ(find_chirality_row("U")->definitions[0].variants[0].neighbours[2], "N1");
    EXPECT_EQ(find_chirality_row("ALA")->definitions.size(), 3u);
    EXPECT_EQ(find_chirality_row("LYS")->definitions.size(), 7u);
    EXPECT_EQ(find_chirality_row("ILE")->definitions.size(), 7u);
    EXPECT_EQ(find_chirality_row("VAL")->definitions.size(), 5u);
    EXPECT_EQ(find_chirality_row("DAL"), nullptr);
    EXPECT_EQ(find_chirality_row("ala"), nullptr);
}

TEST_F(Stereochemistry, LAlanineIsQuietAndItsMirrorGivesTwoRows) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    t.Add(chain, "ALA", 6, kAlanine);
    Residue& d_alanine = t.Add(chain, "ALA", 7, mirrored(kAlanine));
    // The name set here shows in the Original Atom Name column of the C row; the CB row leaves
    // that column blank.
    d_alanine.FindAtom("C")->SetZebAuthAtomName("C1");  // renamed since it was read
    int result = -1;
    const std::string text = section(*t.entry, PrintChiralityErrors, &result);
    // Result is 0 when rows were printed and 1 when nothing was, as the heading-only tests show.
    // The counter gains one per printed row, two here.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text,
              "<heading>"
              "Chain  Residue  Residue  Chiral   Chiral     Original\n"
              "        Name    Number   Center   Neighbor   Atom Name\n"
              "-----  -------  -------  ------   --------   ---------\n"
              "A       ALA        7       CA        CB       \n"
              "A       ALA        7       CA         C          C1\n");
    EXPECT_EQ(t.entry->error_counters[kCountChirality], 2);
}

TEST_F(Stereochemistry, TwoModelsAddTheModelColumnAndAlternateLocations) {
    Model& first = t.NewModel(1);
    t.Add(t.NewChain(first, kind_ATOMP), "ALA", 6, kAlanine);
    Model& second = t.NewModel(2);
    auto atoms = mirrored(kAlanine);
    atoms[4].alt = "B";  // CB
    t.Add(t.NewChain(second, kind_ATOMP), "ALA", 6, atoms);
    // With two models, a Model column leads each row and only the mirrored second model is
    // reported. The alternate location of CB is appended in parentheses.
    const std::string text = section(*t.entry, PrintChiralityErrors);
    EXPECT_EQ(text,
              "<heading>"
              "Model  Chain  Residue  Residue  Chiral   Chiral     Original\n"
              "               Name    Number   Center   Neighbor   Atom Name\n"
              "-----  -----  -------  -------  ------   --------   ---------\n"
              "  2    A       ALA        6       CA        CB(B)     \n"
              "  2    A       ALA        6       CA         C       \n");
}

TEST_F(Stereochemistry, NothingToReportCopiesTheHeadingOnly) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    t.Add(chain, "ALA", 6, kAlanine);
    std::vector<AtomAt> glycine = mirrored(kAlanine);
    glycine.pop_back();  // no CB: never a CB definition
    t.Add(chain, "GLY", 7, glycine);
    int result = -1;
    // Even with nothing to report, the heading callback runs once; result is 1 and the counter
    // stays at zero.
    EXPECT_EQ(section(*t.entry, PrintChiralityErrors, &result), "<heading>");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(t.entry->error_counters[kCountChirality], 0);
}

// An arginine whose NH1 sits at the given CD-NE-CZ-NH1 torsion.
std::vector<AtomAt> arginine(double torsion) {
    // Places CD at the origin and NE along x. NH2 gets the torsion plus 180 degrees, so the two
    // terminal nitrogens stay opposite each other about the NE-CZ bond.
    const P cd = {0, 0, 0}, ne = {1.46, 0, 0};
    const P cz = place({0, 1, 0}, cd, ne, 1.33, 124.0, 180.0);
    return {
        {"CD", cd},
        {"NE", ne},
        {"CZ", cz},
        {"NH1", place(cd, ne, cz, 1.33, 120.0, torsion)},
        {"NH2", place(cd, ne, cz, 1.33, 120.0, torsion + 180.0)},
    };
}

TEST_F(Stereochemistry, ArginineWithNh1TransIsListed) {
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    t.Add(chain, "ARG", 10, arginine(0.0));
    t.Add(chain, "ARG", 11, arginine(180.0));
    t.Add(chain, "ARG", 12, arginine(90.0));   // exactly 90: not listed
    Residue& last = t.Add(chain, "ARG", 13, arginine(-90.5));  // beyond 90
    last.FindAtom("NH2")->SetZebAuthAtomName("ORIG2");
    int result = -1;
    const std::string text = section(*t.entry, PrintAtomNameChanges, &result);
    // Torsions 0 and 90 stay silent while 180 and -90.5 are listed, so a residue is listed only
    // when the torsion's magnitude is strictly above 90. Each listed residue gives an NH1 row and
    // an NH2 row, and the renamed NH2 shows its other name.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text,
              "<heading>"
              "Model  Chain  Residue  Residue  Atom Name  Original\n"
              "               Name    Number              Atom Name\n"
              "-----  -----  -------  -------  --------   ---------\n"
              "  1    A       ARG       11       NH1\n"
              "  1    A       ARG       11       NH2\n"
              "  1    A       ARG       13       NH1\n"
              "  1    A       ARG       13       NH2       ORIG2\n");
}

TEST_F(Stereochemistry, NoNameChangesCopiesTheHeadingOnly) {
    Model& model = t.NewModel(1);
    // A near-cis torsion of 10 degrees lists nothing, so only the heading is written.
    t.Add(t.NewChain(model, kind_ATOMP), "ARG", 10, arginine(10.0));
    int result = -1;
    EXPECT_EQ(section(*t.entry, PrintAtomNameChanges, &result), "<heading>");
    EXPECT_EQ(result, 1);
}

TEST_F(Stereochemistry, PhosphateUsesThePreviousResiduesO3) {
    // C4* ... as a fixture: only the P definition has all its atoms. With
    // O2P and O1P swapped relative to the signs the definition wants, both
    // variants are reported; without a bonded O3* nothing is.
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMN, "B", 1);
    const P o3 = {0, 0, 0}, p = {1.6, 0, 0};
    const P o5 = place({0, 1, 0}, o3, p, 1.59, 104.0, 0.0);
    std::vector<AtomAt> second = {{"P", p}, {"O5*", o5}};
    second.push_back({"O1P", place(o5, o3, p, 1.48, 108.0, 120.0)});
    second.push_back({"O2P", place(o5, o3, p, 1.48, 108.0, -120.0)});
    t.Add(chain, "C", 1, {{"O3*", o3}});
    t.Add(chain, "C", 2, second);
    // The check at P draws O3* from residue 1, since residue 2 holds none of its own.
    const auto errors = find_chirality_errors(*t.entry);
    // Exactly one naming of O1P/O2P is right: either both variants pass or both fail.
    ASSERT_TRUE(errors.empty() || errors.size() == 2u);
    TestEntry swapped;
    Model& m2 = swapped.NewModel(1);
    Chain& c2 = swapped.NewChain(m2, kind_ATOMN, "B", 1);
    std::vector<AtomAt> other = second;
    // Swapping the O1P and O2P names flips the outcome of both variants. The two runs together
    // therefore report exactly two rows, whichever naming the definition prefers.
    std::swap(other[2].name, other[3].name);
    swapped.Add(c2, "C", 1, {{"O3*", o3}});
    swapped.Add(c2, "C", 2, other);
    EXPECT_EQ(find_chirality_errors(*swapped.entry).size() + errors.size(), 2u);
    // Far from the previous O3*: not bonded, not tested.
    TestEntry apart;
    Model& m3 = apart.NewModel(1);
    Chain& c3 = apart.NewChain(m3, kind_ATOMN, "B", 1);
    // This O3* lies 6.6 from residue 2's P at x = 1.6. Residue 3's previous residue, 2, carries no
    // O3*, so neither phosphate has a bonded partner.
    apart.Add(c3, "C", 1, {{"O3*", {-5, 0, 0}}});
    apart.Add(c3, "C", 2, other);
    apart.Add(c3, "C", 3, second);
    EXPECT_TRUE(find_chirality_errors(*apart.entry).empty());
}

}  // namespace
