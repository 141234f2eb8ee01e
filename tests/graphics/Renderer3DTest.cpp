// The PostScript 3-D renderer: which faces are kept, how lines are cut,
// where the picture lands on the page, line widths by depth, a stable
// drawing order, degenerate ribbons, and Ghostscript's verdict on whole
// pictures (a real protein included).
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../analysis/GeometryTestSupport.h"
#include "../input/InputTestSupport.h"
#include "GraphicsTestSupport.h"
#include "graphics/ColorTable.h"
#include "graphics/MoleculeModel.h"
#include "graphics/Renderer3D.h"

namespace {

const COORD kSquare[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(DrawPlane, ShadeZeroIsDrawnAndFacesTurnedAwayOrBrokenAreDropped) {
    struct Case {
        double znorm;
        bool kept;
    };
    const Case cases[] = {{0.0, true},   {-0.0, true},  {1.0, true},        {0.5, true},
                          {-0.0001, false}, {-1.0, false}, {1.5, false}, {-1.5, false},
                          {std::nan(""), false}, {1.0 + 1e-12, true}};
    for (const Case& c : cases) {
        PainterScene scene;
        draw_plane(scene, kSquare[0], kSquare[1], kSquare[2], kSquare[3], 5, c.znorm, 2);
        EXPECT_EQ(scene.planes.size(), c.kept ? 1u : 0u) << c.znorm;
        EXPECT_EQ(scene.keys.size(), scene.planes.size()) << c.znorm;
        if (!scene.planes.empty()) {
            EXPECT_GE(scene.planes[0].shade, 0.0);
            EXPECT_LE(scene.planes[0].shade, 1.0);
        }
    }
}

TEST(DrawPlane, CrossingOrderIsStoredAsASimpleQuadrilateral) {
    PainterScene scene;
    // A, B, D, C of the unit square: the path crosses itself.
    draw_plane(scene, kSquare[0], kSquare[1], kSquare[3], kSquare[2], 1, 1.0, 1);
    draw_plane(scene, kSquare[0], kSquare[1], kSquare[2], kSquare[3], 1, 1.0, 1);
    ASSERT_EQ(scene.planes.size(), 2u);
    for (const PolygonPlane& plane : scene.planes) {
        // Consecutive corners are 1 apart, the diagonals sqrt(2).
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(Distance(plane.corners[i], plane.corners[(i + 1) % 4]), 1.0);
        EXPECT_DOUBLE_EQ(Distance(plane.corners[0], plane.corners[2]), std::sqrt(2.0));
    }
    // The key depth is the nearest corner, the kind the outline style.
    PainterScene deep;
    draw_plane(deep, {0, 0, -3}, {1, 0, -1}, {1, 1, 2}, {0, 1, 0}, 1, 0.3, 3);
    ASSERT_EQ(deep.keys.size(), 1u);
    EXPECT_EQ(deep.keys[0].kind, 3);
    EXPECT_DOUBLE_EQ(deep.keys[0].depth, 2.0);
}

TEST(AddLine, LongLinesAreCutIntoEqualPiecesOfAtMostTwo) {
    struct Case {
        double length;
        int pieces;
    };
    const Case cases[] = {{5.0, 4}, {2.0, 1}, {0.0, 0}, {2.0001, 2}, {4.0, 2}, {8.5, 8}, {1.0, 1}};
    for (const Case& c : cases) {
        PainterScene scene;
        const COORD a(1, 2, 3);
        const COORD b(1 + c.length * 0.6, 2 + c.length * 0.8, 3);
        add_line(scene, a, b, 7, 4);
        ASSERT_EQ(static_cast<int>(scene.lines.size()), c.pieces) << c.length;
        ASSERT_EQ(scene.keys.size(), scene.lines.size());
        if (c.pieces == 0) continue;
        EXPECT_NEAR(Distance(scene.lines.front().ends[0], a), 0.0, 1e-12);
        EXPECT_NEAR(Distance(scene.lines.back().ends[1], b), 0.0, 1e-12);
        for (size_t i = 0; i < scene.lines.size(); ++i) {
            const LineItem& line = scene.lines[i];
            EXPECT_NEAR(Distance(line.ends[0], line.ends[1]), c.length / c.pieces, 1e-9) << c.length;
            EXPECT_EQ(line.colour, 7);
            EXPECT_EQ(line.dash, 4);
            if (i > 0) {
                EXPECT_NEAR(Distance(line.ends[0], scene.lines[i - 1].ends[1]), 0.0, 1e-12);
            }
        }
    }
}

TEST(AddLine, LineDepthIsTheMeanZAndBrokenEndsAddNothing) {
    PainterScene scene;
    add_line(scene, {0, 0, 1}, {0, 1, 2}, 0, 1);
    ASSERT_EQ(scene.keys.size(), 1u);
    EXPECT_DOUBLE_EQ(scene.keys[0].depth, 1.5);
    EXPECT_EQ(scene.keys[0].kind, kLineItem);
    add_line(scene, {0, 0, 0}, {std::nan(""), 0, 0}, 0, 1);
    add_line(scene, {0, 0, 0}, {HUGE_VAL, 0, 0}, 0, 1);
    EXPECT_EQ(scene.lines.size(), 1u);
    // An absurdly long line is cut into a bounded number of pieces.
    PainterScene far;
    add_line(far, {0, 0, 0}, {1e12, 0, 0}, 0, 1);
    EXPECT_EQ(far.lines.size(), 65536u);
}

TEST(LineWidth, OneAtTheFrontAQuarterAtTheBack) {
    EXPECT_DOUBLE_EQ(line_width_for_depth(4.0, 4.0), 1.0);
    EXPECT_DOUBLE_EQ(line_width_for_depth(-4.0, 4.0), 0.25);
    EXPECT_DOUBLE_EQ(line_width_for_depth(-9.0, 4.0), 0.25);
    EXPECT_DOUBLE_EQ(line_width_for_depth(9.0, 4.0), 1.0);
    EXPECT_DOUBLE_EQ(line_width_for_depth(0.0, 4.0), 0.625);
    // A flat scene (scale 0) gives the middle width, never a NaN.
    EXPECT_DOUBLE_EQ(line_width_for_depth(0.0, 0.0), 0.625);
    EXPECT_DOUBLE_EQ(shade_factor(1.0), 1.0);
    EXPECT_DOUBLE_EQ(shade_factor(0.0), 0.5);
    EXPECT_DOUBLE_EQ(shade_factor(0.25), 0.5 * 0.125 + 0.5);
}

// The numbers of every "x0 y0 x1 y1 L" line of a document.
std::vector<std::array<double, 4>> DrawnLines(const std::string& text) {
    std::vector<std::array<double, 4>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::array<double, 4> v{};
        char tail[8] = {};
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %7s", &v[0], &v[1], &v[2], &v[3], tail) == 5 &&
            std::string(tail) == "L")
            lines.push_back(v);
    }
    return lines;
}

TEST(FitAndFlush, ThePictureFillsASquareCentredInTheRectangle) {
    // A line from (-8, -8) to (8, 8) around the centre (2, 3, 0): the half
    // size is 8 + 2, so 20 A span the 500 points of the square.
    COORD axes[3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 0}};
    const std::string text = gt::document_text([&](PSPlot& plot) {
        PainterScene scene;
        scene.Clear();
        add_line(scene, {-6, -5, 0}, {10, 11, 0}, 0, 1);
        extend_bounds(scene.bounds, {-6, -5, 0}, 0.0);
        extend_bounds(scene.bounds, {10, 11, 0}, 0.0);
        fit_and_flush(scene, plot, 50, 100, 550, 600, axes);
    });
    const auto lines = DrawnLines(text);
    ASSERT_EQ(lines.size(), 16u);  // 22.6 A in pieces of at most 2
    EXPECT_NEAR(lines.front()[0], 300 - 200, 0.01);
    EXPECT_NEAR(lines.front()[1], 350 - 200, 0.01);
    EXPECT_NEAR(lines.back()[2], 300 + 200, 0.01);
    EXPECT_NEAR(lines.back()[3], 350 + 200, 0.01);
    // The axis points go through the same page mapping (without the move).
    EXPECT_NEAR(axes[0].x, 550, 1e-9);
    EXPECT_NEAR(axes[0].y, 350, 1e-9);
    EXPECT_NEAR(axes[1].x, 300, 1e-9);
    EXPECT_NEAR(axes[1].y, 600, 1e-9);
    EXPECT_NEAR(axes[2].x, 300, 1e-9);
}

TEST(FitAndFlush, AnEmptyPictureOnlyLeavesTheColourBlack) {
    const std::string plain = gt::document_text([](PSPlot&) {});
    const std::string empty = gt::document_text([](PSPlot& plot) {
        PainterScene scene;
        scene.Clear();
        fit_and_flush(scene, plot, 50, 100, 550, 600, nullptr);
    });
    EXPECT_EQ(empty, plain);
    const std::string red = gt::document_text([](PSPlot& plot) {
        plot.SetColor(1, 0, 0);
        PainterScene scene;
        scene.Clear();
        fit_and_flush(scene, plot, 50, 100, 550, 600, nullptr);
    });
    EXPECT_NE(red.find("1 0 0 R\n0 0 0 R\n"), std::string::npos);
}

TEST(FitAndFlush, ItemsAreWrittenBackToFrontAndTiesInTheOrderMade) {
    const std::string text = gt::document_text([](PSPlot& plot) {
        PainterScene scene;
        scene.Clear();
        const COORD a(0, 0, 1), b(1, 0, 1), c(1, 1, 1), d(0, 1, 1);
        draw_plane(scene, a, b, c, d, 1, 1.0, 3);                 // red, depth 1
        draw_plane(scene, a, b, c, d, 2, 1.0, 3);                 // green, depth 1
        draw_plane(scene, {0, 0, -5}, b, c, d, 4, 1.0, 3);        // depth 1 as well
        add_line(scene, {0, 0, -2}, {1, 1, -2}, 25, 1);           // blue, far
        extend_bounds(scene.bounds, {0, 0, 0}, 1.0);
        fit_and_flush(scene, plot, 50, 100, 550, 600, nullptr);
    });
    COORD red, green, yellow, blue;
    color_by_index(1, red);
    color_by_index(2, green);
    color_by_index(4, yellow);
    color_by_index(25, blue);
    auto pos = [&](const COORD& rgb) {
        char key[64];
        std::snprintf(key, sizeof key, "%.2f %.2f %.2f RS", rgb.x, rgb.y, rgb.z);
        return text.find(key);
    };
    const size_t line = text.find(" L\n");
    ASSERT_NE(line, std::string::npos);
    ASSERT_NE(pos(red), std::string::npos);
    EXPECT_LT(line, pos(red));
    EXPECT_LT(pos(red), pos(green));
    EXPECT_LT(pos(green), pos(yellow));
    EXPECT_EQ(gt::count_of(text, "P1234\n"), 3);
}

// A flat band along x whose broad faces look along y: seen exactly edge-on.
void EdgeOnRibbon(ValidationEntry& entry, int pieces) {
    auto segment = std::make_unique<RibbonSegment>();
    segment->pieces.resize(static_cast<size_t>(pieces));
    for (int k = 0; k < pieces; ++k)
        set_ribbon_piece(segment->pieces[static_cast<size_t>(k)], COORD(k, 0, 0), COORD(0, 1, 0),
                         COORD(0, 0, 1), 6);
    segment->piece_count = pieces;
    entry.ribbons.push_back(std::move(segment));
}

TEST(RibbonFaces, EdgeOnBandDrawsBroadFacesWithShadeZeroAndOnlyTheNearSide) {
    ValidationEntry entry(0, 0);
    EdgeOnRibbon(entry, 4);
    PainterScene scene;
    double identity[16];
    Matrix4Identity(identity);
    draw_ribbon_segments(scene, entry, identity);
    int zero = 0, one = 0;
    for (const PolygonPlane& plane : scene.planes) {
        if (plane.shade == 0.0) ++zero;
        if (plane.shade == 1.0) ++one;
    }
    // 3 pairs: 2 broad faces each at shade 0, the near narrow side at 1 (the
    // far one dropped), and both caps edge-on at 0.
    EXPECT_EQ(zero, 3 * 2 + 2);
    EXPECT_EQ(one, 3);
    EXPECT_EQ(scene.planes.size(), 11u);
    // Two caps of four outline lines each.
    EXPECT_EQ(scene.lines.size(), 8u);
}

TEST(RibbonFaces, TwistedBackFaceBecomesTwoLinesAndAShadeZeroFace) {
    PainterScene scene;
    // Looks away (znorm < 0) but its corners run so that part shows.
    COORD a(0, 0, 0), b(1, 0, 0), c(1, 1, 0.5), d(0, 1, -0.5);
    const double shade = check_back_face(scene, a, b, c, d, -0.3, 9);
    EXPECT_EQ(shade, 0.0);
    EXPECT_EQ(scene.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(a.z, -0.01);
    EXPECT_DOUBLE_EQ(c.z, 0.49);
    // Seen from behind all the way round: returned as it was.
    COORD e(0, 0, 0), f(0, 1, 0), g(1, 1, 0), h(1, 0, 0);
    PainterScene other;
    EXPECT_EQ(check_back_face(other, e, f, g, h, -0.3, 9), -0.3);
    EXPECT_TRUE(other.lines.empty());
    EXPECT_EQ(check_back_face(other, e, f, g, h, 0.4, 9), 0.4);
}

TEST(RibbonFaces, BlockFacesAreLitFromBothSides) {
    ValidationEntry entry(0, 0);
    auto block = std::make_unique<BaseBlock>();
    // A 4 x 2 x 0.5 slab; corners 0-3 the bottom, 4-7 the top.
    const COORD bottom[4] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
    for (int i = 0; i < 4; ++i) {
        block->corners[static_cast<size_t>(i)] = bottom[i];
        block->corners[static_cast<size_t>(i + 4)] = COORD(bottom[i].x, bottom[i].y, 0.5);
    }
    block->colour = 2;
    entry.base_blocks.push_back(std::move(block));
    PainterScene scene;
    draw_base_blocks(scene, entry, nullptr);
    // Top and bottom face the viewer (|z| of their normal 1), the four
    // sides are edge-on (0): all six are kept.
    ASSERT_EQ(scene.planes.size(), 6u);
    int lit = 0;
    for (const PolygonPlane& plane : scene.planes) lit += plane.shade == 1.0 ? 1 : 0;
    EXPECT_EQ(lit, 2);
    EXPECT_TRUE(scene.bounds.Empty());  // blocks do not widen the box
}

TEST(CellBox, FrontEdgesSolidBackEdgesDotted) {
    // A unit cube with z pointing at the viewer: corners 4..7 in front.
    COORD corners[8];
    for (int k = 0; k < 8; ++k) corners[k] = COORD((k == 1 || k == 2 || k == 5 || k == 6) ? 1 : 0,
                                                   (k == 2 || k == 3 || k == 6 || k == 7) ? 1 : 0,
                                                   k >= 4 ? 1 : 0);
    PainterScene scene;
    draw_cell_box(scene, corners);
    ASSERT_EQ(scene.lines.size(), 12u);
    int solid = 0;
    for (const LineItem& line : scene.lines) {
        solid += line.dash == 1 ? 1 : 0;
        EXPECT_EQ(line.colour, 0);
    }
    EXPECT_EQ(solid, 4);  // the front square 4-5-6-7
}

// A helix entry built in memory.
class RenderedPictures : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(geometry_test::library_loaded()); }

    std::string Render(ValidationEntry& entry, const double* view, const COORD* cell = nullptr) {
        return gt::document_text([&](PSPlot& plot) {
            DrawGraphicsModel(entry, plot, view, cell, 50, 100, 550, 600, nullptr);
        });
    }
};

void ExpectGhostscriptAccepts(const std::string& name, const std::string& text) {
    gt::keep_document(name, text);
    EXPECT_EQ(text.find("nan"), std::string::npos) << name;
    EXPECT_EQ(text.find("inf"), std::string::npos) << name;
    const gt::GhostscriptResult gs = gt::ghostscript_text(text);
    EXPECT_TRUE(gs.Accepted()) << name << ": " << gs.output;
}

TEST_F(RenderedPictures, OneInputGivesByteIdenticalPictures) {
    geometry_test::TestEntry t;
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    const auto backbone = geometry_test::peptide(std::vector<std::string>(12, "ALA"), -57, -47);
    for (int i = 0; i < 12; ++i) t.Add(chain, "ALA", i + 1, backbone.residues[static_cast<size_t>(i)]);
    BuildMoleculeModel(*t.entry, model, kColorByResidue, 0);
    double view[16];
    Matrix4RotateX(view, 0.4);
    const std::string first = Render(*t.entry, view);
    const std::string second = Render(*t.entry, view);
    EXPECT_EQ(first, second);
    EXPECT_GT(gt::count_of(first, "P13\n"), 50);
    ExpectGhostscriptAccepts("helix.ps", first);

    // A cell box of 20 A around it draws dotted back edges.
    COORD cell[8];
    for (int k = 0; k < 8; ++k) {
        cell[k] = COORD((k == 1 || k == 2 || k == 5 || k == 6) ? 20 : 0,
                        (k == 2 || k == 3 || k == 6 || k == 7) ? 20 : 0, k >= 4 ? 20 : 0);
        cell[k].Rotate3(view);
    }
    const std::string boxed = Render(*t.entry, view, cell);
    EXPECT_NE(boxed.find("[0.3 2.5] 0 setdash"), std::string::npos);
    ExpectGhostscriptAccepts("helix-cell.ps", boxed);
}

TEST_F(RenderedPictures, CoincidentCAAtomsDrawWithoutNaN) {
    geometry_test::TestEntry t;
    Model& model = t.NewModel(1);
    Chain& chain = t.NewChain(model, kind_ATOMP);
    const auto backbone = geometry_test::peptide(std::vector<std::string>(8, "ALA"), -57, -47);
    for (int i = 0; i < 8; ++i) t.Add(chain, "ALA", i + 1, backbone.residues[static_cast<size_t>(i)]);
    // Residue 4's CA on top of residue 3's; a straight stretch at the end.
    std::vector<COORD> points;
    std::vector<Residue*> residues;
    for (int i = 0; i < 8; ++i) {
        points.push_back(chain.ResidueAtOrder(i)->FindAtom("CA")->GetCoord());
        residues.push_back(chain.ResidueAtOrder(i));
    }
    points[0] = points[1];
    points[4] = points[3];
    points[6] = points[5];
    points[6].x += 3.8;
    points[7] = points[6];
    points[7].x += 3.8;
    for (const int type : {kind_ATOMP, kind_ATOMN}) {
        chain.type = type;
        t.entry->ClearGraphics();
        std::vector<COORD> copy = points;
        BuildRibbon(*t.entry, chain, 8, copy.data(), residues.data(), kColorByResidue);
        ASSERT_EQ(t.entry->ribbons.size(), 1u);
        double view[16];
        Matrix4RotateY(view, 0.7);
        ExpectGhostscriptAccepts(type == kind_ATOMP ? "coincident-protein.ps" : "coincident-nucleic.ps",
                                 Render(*t.entry, view));
    }
}

// A real entry read through the PDB reader, model 1 drawn with all its
// chains (waters included, which have no sticks).
std::unique_ptr<ValidationEntry> ReadEntry(const char* file) {
    input_test::ReadResult read =
        input_test::read_structure_file(std::string(TEST_DATA_DIR) + "/entries/" + file);
    if (read.status == 0 || read.entry == nullptr || read.entry->ModelCount() == 0) return nullptr;
    return std::move(read.entry);
}

// Runs of linked backbone points per chain, by python3-gemmi from the same
// file: the piece counts of the ribbons to expect.
// The first number is the count of nucleotides (the base blocks to expect).
std::vector<int> GemmiPieceCounts(const std::string& file) {
    TempDir dir("gemmi");
    const std::string script = dir.write("runs.py", R"(import sys, gemmi
st = gemmi.read_structure(sys.argv[1])
nucleotides = {'DA', 'DC', 'DG', 'DT', 'DU', 'DI', 'A', 'C', 'G', 'U', 'T', 'I'}
out = []
blocks = 0
for ch in st[0]:
    polymer = [r for r in ch if r.name != 'HOH']
    nucleic = bool(polymer) and polymer[0].name in nucleotides
    link = ("O3'", 'P') if nucleic else ('C', 'N')
    limit = 1.9 if nucleic else 1.75  # P bonds reach further
    trace = ('P', "C5'", "C4'", "C3'", "O5'", "O3'") if nucleic else ('CA', 'C', 'N', 'O')
    prev = None
    n = 0
    def flush():
        global n
        if n >= 3: out.append(4 * n - 5)
        n = 0
    for r in polymer:
        if nucleic and r.name in nucleotides: blocks += 1
        if prev is not None:
            ends = [a for a in prev if a.name == link[0]]
            starts = [a for a in r if a.name == link[1]]
            if not any(e.pos.dist(b.pos) <= limit for e in ends for b in starts): flush()
        if any(a.name in trace for a in r): n += 1
        prev = r
    flush()
print(blocks, ' '.join(map(str, out)))
)");
    const std::string out = dir.file("out");
    int status = -1;
    run_csh_command({"/usr/bin/python3", script, file}, {out, false}, &status);
    std::vector<int> counts;
    std::istringstream words(gt::read_file(out));
    for (int v; words >> v;) counts.push_back(v);
    return counts;
}

TEST_F(RenderedPictures, RealEntriesGiveTheRibbonsAndBlocksGemmiExpectsAndAPictureGhostscriptReads) {
    struct Case {
        const char* file;
        bool sticks;
    };
    for (const Case c : {Case{"1A8O.pdb.gz", true}, Case{"2XHE.pdb.gz", false}, Case{"1LCD.pdb.gz", true}}) {
        auto entry = ReadEntry(c.file);
        ASSERT_NE(entry, nullptr) << c.file;
        Model& model = *entry->models.front();
        int slot = 0;
        for (int i = 0; i < model.OrderedChainCount(); ++i) {
            Chain* chain = model.ChainAtOrder(i);
            chain->visible = 1;
            if (chain->type == kind_ATOMP) chain->colour_slot = (slot++ * 2) % 28;
        }
        BuildMoleculeModel(*entry, model, kColorByResidue, 1);
        std::vector<int> ours = {static_cast<int>(entry->base_blocks.size())};
        for (const auto& segment : entry->ribbons) ours.push_back(segment->piece_count);
        const std::string plain = input_test::read_entry_text(std::string(TEST_DATA_DIR) + "/entries/" + c.file);
        TempDir dir("entry");
        EXPECT_EQ(ours, GemmiPieceCounts(dir.write("entry.pdb", plain))) << c.file;
        EXPECT_EQ(!entry->bond_lines.empty(), c.sticks) << c.file;

        double view[16];
        Matrix4RotateX(view, 0.3);
        const std::string text = Render(*entry, view);
        ExpectGhostscriptAccepts(std::string(c.file).substr(0, 4) + ".ps", text);
        EXPECT_EQ(text, Render(*entry, view)) << c.file;
    }
}

}  // namespace
