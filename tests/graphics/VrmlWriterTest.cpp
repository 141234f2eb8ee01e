/*
 * Checks WriteVrmlScene on small scenes built by hand in a ValidationEntry: straight ribbons, bond
 * lines between made-up atoms, unit-cube base blocks and an optional cell box. Each scene is
 * written to a temporary file, must be accepted by the external VRML reader, and is then taken
 * apart with small text helpers that pull out the k-th "name [ ... ]" list as tokens, integers or
 * coordinate triples. The expected face counts, colour lists and colour indices are derived from
 * the inputs, partly through expected_colour_index. Further cases cover how the view matrix is
 * applied, the bounding box and viewpoint, spinning scenes, and a write that fails part-way.
 */
#include "graphics/VrmlWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "../support/FileSizeLimit.h"
#include "VrmlTestSupport.h"
#include "graphics/ColorTable.h"
#include "model/Atom.h"
#include "model/ValidationEntry.h"

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overlapping matches count separately, since the search resumes one character after each hit.
size_t count_of(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The tokens of the k-th list "name [ ... ]" of the file (commas dropped).
std::vector<std::string> list_tokens(const std::string& text, const std::string& name, int k = 0) {
    size_t at = std::string::npos;
    size_t from = 0;
    // Finds the k-th occurrence by restarting one past the previous one. If there are fewer than k
    // + 1 occurrences, an empty list comes back.
    for (int i = 0; i <= k; ++i) {
        at = text.find(name + " [", from);
        if (at == std::string::npos) return {};
        from = at + 1;
    }
    // The list runs to the first ']' after its '[', so a nested bracket would cut it short.
    const size_t open = text.find('[', at);
    const size_t close = text.find(']', open);
    std::string body = text.substr(open + 1, close - open - 1);
    // Commas become blanks, so "1, 2" and "1 2" give the same tokens.
    for (char& c : body) {
        if (c == ',') c = ' ';
    }
    std::istringstream in(body);
    std::vector<std::string> tokens;
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

std::vector<int> list_ints(const std::string& text, const std::string& name, int k = 0) {
    std::vector<int> values;
    // std::stoi throws on a token that is not an integer, which fails the test rather than
    // skipping the value.
    for (const std::string& t : list_tokens(text, name, k)) values.push_back(std::stoi(t));
    return values;
}

// Triples of a list, each as "x y z".
std::vector<std::string> list_triples(const std::string& text, const std::string& name, int k = 0) {
    const auto tokens = list_tokens(text, name, k);
    std::vector<std::string> triples;
    // Tokens left over after the last full triple are dropped: seven tokens give two triples.
    for (size_t i = 0; i + 2 < tokens.size(); i += 3) triples.push_back(tokens[i] + " " + tokens[i + 1] + " " + tokens[i + 2]);
    return triples;
}

class VrmlScene : public ::testing::Test {
  protected:
    // The view starts as the identity, so written points equal the input points unless a test
    // turns it.
    VrmlScene() : entry(0, 0) { Matrix4Identity(view); }

    // A straight ribbon along x, one piece per colour.
    void AddRibbon(const std::vector<int>& colours, double y = 0.0) {
        auto segment = std::make_unique<RibbonSegment>();
        for (size_t j = 0; j < colours.size(); ++j) {
            RibbonPiece piece;
            // Pieces sit one unit apart along x, at x = 0 to n-1, with the guide along z and the
            // side along y.
            piece.position = COORD(static_cast<double>(j), y, 0.0);
            piece.guide = COORD(0, 0, 1);
            piece.side = COORD(0, 1, 0);
            piece.colour = colours[j];
            segment->pieces.push_back(piece);
        }
        // piece_count is kept equal to the number of pieces pushed.
        segment->piece_count = static_cast<int>(colours.size());
        entry.ribbons.push_back(std::move(segment));
    }

    void AddBond(const COORD& a, const COORD& b, int first_colour, int second_colour) {
        // The atoms are owned by the fixture, so the bond line's raw pointers stay valid for as
        // long as the entry uses them; growing the vector moves only the unique_ptrs.
        atoms.push_back(model_test::MakeAtom("C1", "LIG", "A", 1, a.x, a.y, a.z));
        Atom* first = atoms.back().get();
        atoms.push_back(model_test::MakeAtom("C2", "LIG", "A", 1, b.x, b.y, b.z));
        auto line = std::make_unique<BondLine>();
        line->first = first;
        line->second = atoms.back().get();
        line->first_colour = first_colour;
        line->second_colour = second_colour;
        entry.bond_lines.push_back(std::move(line));
    }

    void AddBlock(int colour) {
        auto block = std::make_unique<BaseBlock>();
        // Bits 0, 1 and 2 of k give x, y and z, so k = 5 (binary 101) is the corner (1, 0, 1).
        for (int k = 0; k < 8; ++k) block->corners[k] = COORD(k & 1, (k >> 1) & 1, (k >> 2) & 1);
        block->colour = colour;
        entry.base_blocks.push_back(std::move(block));
    }

    // Writes the scene and checks it with the VRML reader.
    std::string Write(int mode, const COORD* cell_box = nullptr, int rotation = 0) {
        // Every call writes the same path, so a second Write in one test replaces the first file.
        const std::string file = dir.file("scene.wrl");
        EXPECT_TRUE(WriteVrmlScene(entry, file, view, mode, cell_box, rotation));
        const std::string text = read_text(file);
        const vt::ReaderResult reader = vt::read_vrml(file);
        // On rejection the reader's status, its messages and the whole file are printed.
        EXPECT_TRUE(reader.Accepted()) << reader.status << "\n" << reader.errors << "\n" << text;
        return text;
    }

    ValidationEntry entry;
    std::vector<std::unique_ptr<Atom>> atoms;
    double view[16];
    TempDir dir{"vrml"};
};

// The colorIndex of a ribbon coloured by residue, from its definition: run
// r(j) over pieces 0..n-2, twice per piece for the front, the back and the
// two sides, 0 for the start cap and r(n-2) for the end cap.
std::vector<int> expected_colour_index(const std::vector<int>& colours) {
    const int n = static_cast<int>(colours.size());
    // Colours 0 and 22 are both written as 19 (white), so a run does not break between them.
    auto shown = [](int c) { return c == 0 || c == 22 ? 19 : c; };
    // There is one run value per piece step, n-1 of them, with at least one so that n = 1 still
    // has run[0] to use.
    std::vector<int> run(static_cast<size_t>(std::max(n - 1, 1)), 0);
    // Example: colours {1,1,2,22,19,3,3} show as {1,1,2,19,19,3,3}, giving runs 0,0,1,2,2,3 for
    // pieces 0 to 5.
    for (int j = 1; j + 1 < n; ++j) run[j] = run[j - 1] + (shown(colours[j]) != shown(colours[j - 1]) ? 1 : 0);
    std::vector<int> index;
    auto twice = [&] {
        for (int j = 0; j + 1 < n; ++j) index.insert(index.end(), {run[j], run[j]});
    };
    twice();
    twice();
    index.push_back(0);
    twice();
    twice();
    // For n = 7 the list holds 4 x 12 + 2 = 50 entries; for n = 1 it is just {0, 0}.
    index.push_back(run[std::max(n - 2, 0)]);
    return index;
}

TEST_F(VrmlScene, ARibbonColouredByResidueHasOneColourPerRunAndOneIndexPerFace) {
    const std::vector<int> colours = {1, 1, 2, 22, 19, 3, 3};  // gray shows as white: one run with 19
    AddRibbon(colours);
    const std::string text = Write(kColorByResidue);
    const int n = 7;
    // Each piece contributes four points, so seven pieces give 28.
    EXPECT_EQ(list_triples(text, "point").size(), 4u * n);
    const std::vector<int> faces = list_ints(text, "coordIndex");
    int ends = 0, triangles = 0, quads = 0, corners = 0;
    // Each face ends with -1, so corners are counted between terminators to tell triangles from
    // quads.
    for (int v : faces) {
        if (v == -1) {
            ++ends;
            triangles += corners == 3;
            quads += corners == 4;
            corners = 0;
        } else {
            EXPECT_LT(v, 4 * n);
            ++corners;
        }
    }
    // Seven pieces give 8 x 6 = 48 triangles plus the two quad caps, 50 faces in all.
    EXPECT_EQ(ends, 8 * (n - 1) + 2);
    EXPECT_EQ(triangles, 8 * (n - 1));
    EXPECT_EQ(quads, 2);
    // The colours of pieces 0..n-2 in runs: red, green, white, blue.
    EXPECT_EQ(list_triples(text, "color"), (std::vector<std::string>{"1 0 0", "0 1 0", "1 1 1", "0.4 0 1"}));
    const std::vector<int> index = list_ints(text, "colorIndex");
    EXPECT_EQ(index.size(), 8u * (n - 1) + 2);
    EXPECT_EQ(index, expected_colour_index(colours));
    EXPECT_NE(text.find("colorPerVertex FALSE"), std::string::npos);
    // No DEF appears: when coloured by residue each ribbon is a single shape with nothing to
    // share.
    EXPECT_EQ(text.find("DEF "), std::string::npos);
    EXPECT_EQ(text.find("IndexedLineSet"), std::string::npos);  // no bond lines
    EXPECT_EQ(text.find("creaseAngle 1.0"), std::string::npos);  // no base blocks
    vt::keep_file("ribbon-by-residue.wrl", text);
}

TEST_F(VrmlScene, TheColourIndexHasEightEntriesPerPieceStepAndTwoForTheCaps) {
    // Colours change every three pieces and cycle through 1 to 4. n = 1 checks a ribbon with caps
    // only and no piece steps.
    for (int n : {1, 2, 3, 12, 35}) {
        SCOPED_TRACE(n);
        entry.ribbons.clear();
        std::vector<int> colours;
        for (int j = 0; j < n; ++j) colours.push_back(1 + (j / 3) % 4);
        AddRibbon(colours);
        const std::string text = Write(kColorByResidue);
        EXPECT_EQ(list_ints(text, "colorIndex"), expected_colour_index(colours));
        EXPECT_EQ(list_ints(text, "colorIndex").size(), static_cast<size_t>(8 * (n - 1) + 2));
        // Every face ends in one "-1", so n = 12 must show 90 of them.
        EXPECT_EQ(count_of(text, "-1"), static_cast<size_t>(8 * (n - 1) + 2));
    }
}

TEST_F(VrmlScene, BlackAndGrayRibbonsAreWrittenWhiteInOneRun) {
    // Black and gray both show as white, so the ribbon has a single colour, every index is 0, and
    // the material is white as well.
    AddRibbon({0, 22, 0, 0, 22});
    const std::string text = Write(kColorByResidue);
    EXPECT_EQ(list_triples(text, "color"), std::vector<std::string>{"1 1 1"});
    for (int v : list_ints(text, "colorIndex")) EXPECT_EQ(v, 0);
    EXPECT_NE(text.find("diffuseColor 1 1 1"), std::string::npos);
}

TEST_F(VrmlScene, ChainColouredRibbonsShareTheirPointsWithAGraySecondShape) {
    for (int mode : {kColorByChain, kColorByModel}) {
        SCOPED_TRACE(mode);
        entry.ribbons.clear();
        entry.base_blocks.clear();
        // Ribbons of 4 and 3 pieces, with a red block that takes the next MolScript_ number, 2.
        AddRibbon({2, 2, 2, 2}, 0.0);
        AddRibbon({4, 4, 4}, 5.0);
        AddBlock(1);
        const std::string text = Write(mode);
        EXPECT_NE(text.find("coord DEF MolScript_0 Coordinate {"), std::string::npos);
        EXPECT_NE(text.find("coord USE MolScript_0\n"), std::string::npos);
        EXPECT_NE(text.find("coord DEF MolScript_1 Coordinate {"), std::string::npos);
        EXPECT_NE(text.find("coord USE MolScript_1\n"), std::string::npos);
        EXPECT_NE(text.find("DEF MolScript_2 Coordinate {"), std::string::npos);  // the block
        EXPECT_EQ(count_of(text, "diffuseColor 0.4 0.4 0.4"), 2u);  // the gray sides
        EXPECT_EQ(text.find("colorIndex"), std::string::npos);
        // First shape: front and back of 4 pieces; second: caps and sides.
        EXPECT_EQ(list_ints(text, "coordIndex", 0).size(), 4u * 3 * 4);
        // The second shape adds two quad caps of 5 integers each to the 48 integers of the side
        // triangles, giving 58.
        EXPECT_EQ(list_ints(text, "coordIndex", 1).size(), 2u * 5 + 4u * 3 * 4);
    }
}

TEST_F(VrmlScene, ByResidueTheCounterAdvancesWithoutDefinitions) {
    AddRibbon({1, 1, 1});
    AddRibbon({2, 2, 2});
    AddBlock(4);
    const std::string text = Write(kColorByResidue);
    // The counter still moves past both ribbons without writing a DEF, so the block is numbered 2.
    EXPECT_EQ(text.find("MolScript_0"), std::string::npos);
    EXPECT_EQ(text.find("MolScript_1"), std::string::npos);
    EXPECT_NE(text.find("creaseAngle 1.0\n"), std::string::npos);
    EXPECT_NE(text.find("coord DEF MolScript_2 Coordinate {"), std::string::npos);
    EXPECT_NE(text.find("diffuseColor 1 1 0"), std::string::npos);  // yellow block
    // The block's eight corners and its eight faces.
    EXPECT_EQ(list_triples(text, "point", 2).size(), 8u);
    // Eight faces: four triangles followed by four quads.
    EXPECT_EQ(list_ints(text, "coordIndex", 2),
              (std::vector<int>{0, 3, 4, -1, 3, 7, 4, -1, 2, 1, 5, -1, 5, 6, 2, -1, 0, 1, 2, 3, -1, 0, 1, 5, 4, -1,
                                4, 5, 6, 7, -1, 6, 7, 3, 2, -1}));
}

TEST_F(VrmlScene, BondLinesByResidueShareAColourEntryWhileTheFirstColourStays) {
    // Only the first colours decide the entries: 1, 1, 2, 2, 0 give red, green and white (0 shows
    // as white), and the second colours are ignored.
    AddBond(COORD(0, 0, 0), COORD(1, 0, 0), 1, 2);
    AddBond(COORD(1, 0, 0), COORD(2, 0, 0), 1, 1);
    AddBond(COORD(2, 0, 0), COORD(3, 0, 0), 2, 2);
    AddBond(COORD(3, 0, 0), COORD(4, 0, 0), 2, 1);
    AddBond(COORD(4, 0, 0), COORD(5, 0, 0), 0, 1);
    const std::string text = Write(kColorByResidue);
    EXPECT_EQ(count_of(text, "geometry IndexedLineSet"), 1u);
    EXPECT_NE(text.find("emissiveColor 1 0 0"), std::string::npos);
    // Each bond gets two points of its own, even where bonds share an atom position, so ten points
    // make five segments.
    EXPECT_EQ(list_ints(text, "coordIndex"), (std::vector<int>{0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1}));
    EXPECT_EQ(list_triples(text, "color"), (std::vector<std::string>{"1 0 0", "0 1 0", "1 1 1"}));
    EXPECT_EQ(list_ints(text, "colorIndex"), (std::vector<int>{0, 0, 1, 1, 2}));
    // By chain: the whole set in the first colour.
    const std::string by_chain = Write(kColorByChain);
    EXPECT_EQ(by_chain.find("color Color"), std::string::npos);
}

TEST_F(VrmlScene, PointsAreTurnedByTheViewButNotMoved) {
    // 90 degrees about z (x -> y, y -> -x) and a translation that must not
    // be applied.
    Matrix4RotateZ(view, std::acos(-1.0) / 2);
    // The translation part of the matrix, elements 12 to 14, must not appear in the written
    // points.
    view[12] = 100;
    view[13] = 200;
    view[14] = 300;
    AddBond(COORD(1, 0, 0), COORD(0, 2, 3), 1, 1);
    const std::string text = Write(kColorByResidue);
    // (1,0,0) turns to (0,1,0) and (0,2,3) turns to (-2,0,3), written with two decimals.
    EXPECT_EQ(list_triples(text, "point"), (std::vector<std::string>{"0.00 1.00 0.00", "-2.00 0.00 3.00"}));
}

TEST_F(VrmlScene, TheViewpointLooksAtTheBoxFromTwiceItsLargerWidth) {
    AddBond(COORD(0, 0, 0), COORD(10, 4, 0), 1, 1);
    const std::string text = Write(kColorByResidue);
    // Box (0, 0, 0) - (10, 4, 0) grown by 2: centre (5, 2, 0), size (12, 6, 2).
    EXPECT_NE(text.find("bboxCenter 5 2 0\n"), std::string::npos);
    EXPECT_NE(text.find("bboxSize 12 6 2\n"), std::string::npos);
    // The larger width is 12, so the eye sits 2 x 12 = 24 above the centre on z: 0 + 24.
    EXPECT_NE(text.find("position 5.00 2.00 24.00\n"), std::string::npos);
    EXPECT_NE(text.find("description \"overall default\""), std::string::npos);
    // The file ends with the Viewpoint's brace and a line end.
    EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
    // The header must open the file: rfind with position 0 matches only there.
    EXPECT_EQ(text.rfind("#VRML V2.0 utf8\nCollision {\n  collide FALSE\n  children [\n", 0), 0u);
}

TEST_F(VrmlScene, AnEmptySceneDeclaresNoBox) {
    // With no shapes there is no bbox and no Shape, but NavigationInfo is still written.
    const std::string text = Write(kColorByResidue);
    EXPECT_EQ(text.find("bbox"), std::string::npos);
    EXPECT_EQ(text.find("Shape"), std::string::npos);
    EXPECT_NE(text.find("NavigationInfo {\n  speed 4\n  type [\n    \"EXAMINE\" \"FLY\"\n  ]\n}"),
              std::string::npos);
}

TEST_F(VrmlScene, TheCellBoxIsTwelveWhiteEdges) {
    COORD box[8];
    const int corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The corners are in the same order as the packing test uses, scaled to 30 x 40 x 50.
    for (int k = 0; k < 8; ++k) box[k] = COORD(30.0 * corners[k][0], 40.0 * corners[k][1], 50.0 * corners[k][2]);
    const std::string text = Write(kColorByChain, box);
    // The appearance's brace runs straight into the geometry node.
    EXPECT_NE(text.find("}geometry IndexedLineSet {"), std::string::npos);
    EXPECT_NE(text.find("emissiveColor 1 1 1"), std::string::npos);
    // Everything from the cell's geometry onward is searched, so the first lists found there are
    // the cell's.
    const size_t cell = text.find("}geometry IndexedLineSet {");
    const std::string rest = text.substr(cell);
    EXPECT_EQ(list_triples(rest, "point").size(), 8u);
    // Bottom ring 0-1-2-3, top ring 4-5-6-7, then the four uprights.
    EXPECT_EQ(list_ints(rest, "coordIndex"), (std::vector<int>{0, 1, -1, 1, 2, -1, 2, 3, -1, 3, 0, -1, 4, 5, -1, 5, 6, -1,
                                                               6, 7, -1, 7, 4, -1, 0, 4, -1, 1, 5, -1, 2, 6, -1, 3, 7, -1}));
    // The box is part of the scene's extent: 30 x 40 x 50 grown by 2.
    EXPECT_NE(text.find("bboxSize 32 42 52"), std::string::npos);
}

TEST_F(VrmlScene, SpinningScenesAreReadableForEveryAxis) {
    AddRibbon({1, 2, 3, 4});
    AddBond(COORD(0, 0, 0), COORD(1, 1, 1), 1, 1);
    const char* axes[] = {"1.0 0.0 0.0", "0.0 1.0 0.0", "0.0 0.0 1.0"};
    // Kinds 1, 2 and 3 spin about x, y and z, through a full turn of 6.28 radians.
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        const std::string text = Write(kColorByResidue, nullptr, kind);
        EXPECT_NE(text.find(std::string("rotation ") + axes[kind - 1] + " 0.0\n"), std::string::npos);
        EXPECT_NE(text.find(std::string(axes[kind - 1]) + " 6.28"), std::string::npos);
        EXPECT_NE(text.find("ROUTE Clock.fraction_changed   TO ColumnPath.set_fraction\n"), std::string::npos);
        EXPECT_NE(text.find("ROUTE ColumnPath.value_changed TO Column.set_rotation\n"), std::string::npos);
    }
    // Rotation 0 writes a still scene with no ROUTE at all.
    const std::string still = Write(kColorByResidue, nullptr, 0);
    EXPECT_EQ(still.find("ROUTE"), std::string::npos);
}

TEST_F(VrmlScene, AFileThatCannotBeWrittenIsReported) {
    AddRibbon({1, 1, 1});
    // A path whose directory does not exist makes the writer return false.
    EXPECT_FALSE(WriteVrmlScene(entry, dir.file("missing/scene.wrl"), view, kColorByResidue, nullptr, 0));
    // A disk that fills up half-way: the earlier world stays as it was and
    // no temporary is left beside it.
    const std::string file = dir.file("scene.wrl");
    std::ofstream(file) << "an earlier world\n";
    // With a 64-byte file size limit the write fails part-way; the lambda's 1 or 0 is compared
    // with 0.
    EXPECT_EQ(with_file_size_limit(64, [&] {
                  return WriteVrmlScene(entry, file, view, kColorByResidue, nullptr, 0) ? 1 : 0;
              }),
              0);
    EXPECT_EQ(read_text(file), "an earlier world\n");
    size_t files = 0;
    // Exactly one regular file left in the directory means the old world is all there is, with no
    // leftover partial file.
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) files += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

}  // namespace
