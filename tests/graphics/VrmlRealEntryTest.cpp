// VRML scenes of real entries: the asymmetric unit coloured by residue and
// the packing-style view (cell upright, cell box, coloured by chain), each
// read back by a VRML97 reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../input/InputTestSupport.h"
#include "../model/ModelTestSupport.h"
#include "VrmlTestSupport.h"
#include "graphics/ColorTable.h"
#include "graphics/MoleculeModel.h"
#include "graphics/ViewOrientation.h"
#include "graphics/VrmlWriter.h"

namespace {

// Counts overlapping matches, because each search restarts one character past the previous hit:
// "aa" occurs twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class VrmlRealEntry : public ::testing::TestWithParam<const char*> {
  protected:
    // Entries are skipped rather than failed when the filter library is absent. Only chains whose
    // copy_number is 1 stay visible; every other copy is hidden, so the built scenes hold one copy
    // of each chain.
    void SetUp() override {
        if (!model_test::FilterLibraryLoaded()) GTEST_SKIP() << "filter library not loaded";
        read = input_test::read_structure_file(std::string(TEST_DATA_DIR) + "/entries/" + GetParam());
        ASSERT_TRUE(read.entry);
        ASSERT_GT(read.entry->ModelCount(), 0);
        Model& model = *read.entry->models.front();
        for (int p = 0; p < model.ChainCount(); ++p) {
            if (Chain* chain = model.GetChain(p)) chain->visible = chain->copy_number == 1 ? 1 : 0;
        }
    }

    // Writes, reads back and keeps the file (VALIDATION_KEEP_PLOTS).
    std::string WriteChecked(const std::string& name, const double* view, int mode, const COORD* box) {
        // Writes with rotation 0 and checks that the external VRML97 reader accepts the file. The
        // text is returned so the caller can count nodes in it.
        const std::string file = dir.file(name);
        EXPECT_TRUE(WriteVrmlScene(*read.entry, file, view, mode, box, 0));
        const std::string text = input_test::read_file(file);
        const vt::ReaderResult reader = vt::read_vrml(file);
        EXPECT_TRUE(reader.Accepted()) << reader.errors;
        vt::keep_file(name, text);
        return text;
    }

    input_test::ReadResult read;
    TempDir dir{"vrml-entry"};
};

TEST_P(VrmlRealEntry, TheAsymmetricUnitByResidue) {
    // The entry's graphics are cleared before the build, so the counts below see only this build's
    // ribbons and bond lines.
    ValidationEntry& entry = *read.entry;
    Model& model = *entry.models.front();
    entry.ClearGraphics();
    BuildMoleculeModel(entry, model, kColorByResidue, 0);
    ASSERT_FALSE(entry.ribbons.empty());
    double view[16];
    int code = 2;
    COORD axes[3];
    // Mode 0 and the in/out code 2 are passed. The checks below expect the view to come back as
    // the identity matrix for these entries.
    OrientView(model, entry.crystal.get(), view, 0, entry.base_pairs, code, axes);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, so i % 5 == 0 selects exactly
    // those.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(view[i], i % 5 == 0 ? 1.0 : 0.0);  // no base pairs
    // The first four characters of the parameter, "1A8O" for "1A8O.pdb.gz", name the kept file.
    const std::string stem = std::string(GetParam()).substr(0, 4);
    const std::string text = WriteChecked(stem + "-asym.wrl", view, kColorByResidue, nullptr);
    // There is one face set per ribbon, and all bond lines share a single line set, or none when
    // there are no bonds. Each of these shapes carries one colorIndex.
    EXPECT_EQ(count_of(text, "geometry IndexedFaceSet"), entry.ribbons.size());
    EXPECT_EQ(count_of(text, "geometry IndexedLineSet"), entry.bond_lines.empty() ? 0u : 1u);
    EXPECT_EQ(count_of(text, "colorIndex ["), entry.ribbons.size() + (entry.bond_lines.empty() ? 0 : 1));
    EXPECT_NE(text.find("bboxSize "), std::string::npos);
}

// Entries with a crystal cell (not P 1).
class VrmlPackingEntry : public VrmlRealEntry {};

TEST_P(VrmlPackingEntry, ThePackingViewWithTheCellBoxByChain) {
    ValidationEntry& entry = *read.entry;
    Model& model = *entry.models.front();
    ASSERT_TRUE(entry.crystal);
    const CrystalInfo* crystal = entry.crystal.get();
    ASSERT_NE(crystal->space_group, "P 1");
    double view[16];
    int code = 2;
    COORD axes[3];
    // Mode 1 gives the packing orientation. Afterwards `code` is read as 0, 1 or 2, the index of
    // the cell edge that should point up.
    OrientView(model, crystal, view, 1, entry.base_pairs, code, axes);
    // The cell corners as the picture step makes them: fractional corners
    // to orthogonal, then turned by the view.
    const int corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    COORD box[8];
    for (int k = 0; k < 8; ++k) {
        box[k] = COORD(corners[k][0], corners[k][1], corners[k][2]);
        crystal_convert_point(box[k], crystal, 2);
        box[k].Rotate3(view);
    }
    // The longest edge runs up the page (tilted by 10 degrees at most 15).
    const double edges[3] = {crystal->a, crystal->b, crystal->c};
    // Corners 1, 3 and 4 are the far ends of the a, b and c edges from corner 0, in the order of
    // `edges`.
    const int tips[3] = {1, 3, 4};
    COORD longest;
    longest.SetDifference(box[tips[code]], box[0]);
    // The y share of the edge must be cos 10 degrees, about 0.985, within 0.03, so the tilt can
    // range from roughly 0 to 15 degrees.
    EXPECT_NEAR(longest.y / Length(longest), std::cos(10 * 3.14159265358979 / 180), 0.03);
    // A rotation keeps lengths, so the turned edge must still measure a, b or c to within one part
    // in a million.
    EXPECT_NEAR(Length(longest), edges[code], 1e-6 * edges[code]);
    entry.ClearGraphics();
    BuildMoleculeModel(entry, model, kColorByChain, 0);
    const std::string stem = std::string(GetParam()).substr(0, 4);
    const std::string text = WriteChecked(stem + "-packing.wrl", view, kColorByChain, box);
    // When coloured by chain, each ribbon's points are defined once and reused once by its second
    // shape.
    EXPECT_EQ(count_of(text, "coord USE MolScript_"), entry.ribbons.size());
    EXPECT_NE(text.find("}geometry IndexedLineSet {"), std::string::npos);
}

// Names each instance by the four-character entry code, which keeps test names free of the dots in
// the file name.
std::string entry_name(const ::testing::TestParamInfo<const char*>& param) {
    return std::string(param.param).substr(0, 4);
}

INSTANTIATE_TEST_SUITE_P(Entries, VrmlRealEntry, ::testing::Values("1A8O.pdb.gz", "2XHE.pdb.gz", "1LCD.pdb.gz"),
                         entry_name);
// 1LCD is left out here because the fixture asserts a space group other than P 1.
INSTANTIATE_TEST_SUITE_P(Entries, VrmlPackingEntry, ::testing::Values("1A8O.pdb.gz", "2XHE.pdb.gz"), entry_name);

}  // namespace
