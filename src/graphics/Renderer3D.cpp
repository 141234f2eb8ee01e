/*
 * Builds one depth-sorted PostScript picture from an entry's ribbons, bonds, base blocks and an
 * optional cell box. Each draw_* step rotates its input into view space and appends flat items
 * (quads in planes, short line pieces in lines), each with a SortKey whose kind says which vector
 * its index points into. fit_and_flush then recentres all items on the bounds centre, sets
 * depth_origin and depth_scale, and hands off to FlushPolygons, which maps them onto the page and
 * writes them back to front. Keys hold positions in the vectors, so items must only be appended
 * until the flush.
 */
#include "graphics/Renderer3D.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/ColorTable.h"

namespace {

// Only starting capacities; the vectors grow past them as needed.
constexpr size_t kInitialKeys = 16384;
constexpr size_t kInitialPlanes = 4096;
constexpr size_t kInitialLines = 2048;
// A line is cut into at most 2^16 pieces, however long.
constexpr int kMostSplits = 16;
// Shades this far outside -1..1 are rounding and are clamped.
constexpr double kShadeSlack = 1e-9;

// Items with an infinite or NaN coordinate are dropped before they can reach the sort or the plot.
bool Finite(const COORD& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The z of the unit vector of v; false when v has no direction.
bool UnitZ(const COORD& v, double& z) {
    // Example: v = (3, 0, 4) gives length 5 and z = 0.8; a vector shorter than 1e-12 counts as
    // having no direction.
    const double length = Length(v);
    if (!std::isfinite(length) || length < 1e-12) return false;
    z = v.z / length;
    return true;
}

// Only x and y are used, so the corner order in draw_plane is judged by the outline the face makes
// on the page.
double PlanarDistance(const COORD& u, const COORD& v) {
    return std::hypot(u.x - v.x, u.y - v.y);
}

// The identity lives in the caller's array, which must outlive every use of the returned pointer.
const double* ViewOrIdentity(const double* view, double (&identity)[16]) {
    if (view != nullptr) return view;
    Matrix4Identity(identity);
    return identity;
}

COORD Rotated(COORD p, const double* view) {
    p.Rotate3(view);
    return p;
}

// index is a position in lines for kLineItem and in planes for the plane kinds 1 to 3.
void add_sort_key(PainterScene& scene, int kind, int index, double depth) {
    scene.keys.push_back({kind, index, depth});
}

// Farther first: ascending depth.
bool compare_depth(const SortKey& first, const SortKey& second) {
    // A larger z is nearer the viewer, so it sorts later and is painted over what lies behind.
    return first.depth < second.depth;
}

void init_polygon_buffers(PainterScene& scene) {
    scene.keys.reserve(kInitialKeys);
    scene.planes.reserve(kInitialPlanes);
    scene.lines.reserve(kInitialLines);
}

void AddLineItem(PainterScene& scene, const COORD& a, const COORD& b, int colour, int dash) {
    scene.lines.push_back({{a, b}, colour, dash});
    // The index is read after push_back, hence size minus 1; the depth is the z of the midpoint.
    add_sort_key(scene, kLineItem, static_cast<int>(scene.lines.size() - 1), (a.z + b.z) * 0.5);
}

void AddOutline(PainterScene& scene, const std::array<COORD, 8>& c, int colour) {
    // Goes through add_line rather than AddLineItem so long edges are cut into pieces; only
    // corners 0 to 3 are outlined.
    add_line(scene, c[0], c[1], colour, 1);
    add_line(scene, c[1], c[2], colour, 1);
    add_line(scene, c[2], c[3], colour, 1);
    add_line(scene, c[3], c[0], colour, 1);
}

// A long face of a ribbon: first through check_back_face, then drawn.
void RibbonFace(PainterScene& scene, COORD a, COORD b, COORD c, COORD d, double znorm, int colour,
                int edges) {
    // check_back_face may lower the corners and return 0, which lets a twisted face pass
    // draw_plane's test for faces that look away.
    znorm = check_back_face(scene, a, b, c, d, znorm, colour);
    draw_plane(scene, a, b, c, d, colour, znorm, edges);
}

void draw_block_face(PainterScene& scene, const COORD& p1, const COORD& p2, const COORD& p3,
                     const COORD& p4, int colour) {
    double z = 0.0;
    // A block face without a normal (corners on a line) is not drawn.
    if (!UnitZ(Cross(Minus(p1, p2), Minus(p3, p2)), z)) return;
    // fabs makes a block face visible and shaded whichever way its corners wind, so blocks are
    // never dropped as back faces.
    draw_plane(scene, p1, p2, p3, p4, colour, std::fabs(z), kPlaneWithStartEdge);
}

void set_pen_for_depth(const PainterScene& scene, PSPlot& plot, int colour, double depth) {
    COORD rgb;
    color_by_index(colour, rgb);
    plot.SetColor(rgb);
    // The depth is measured from depth_origin.z, the centre set in fit_and_flush; e.g. centre z
    // 10, key depth 13 and scale 3 give the full width 1.0.
    plot.SetLineWidth(line_width_for_depth(depth - scene.depth_origin.z, scene.depth_scale));
}

void FlushPolygons(PainterScene& scene, PSPlot& plot, double s, double x0, double y0, double x1,
                   double y1, COORD* axis_points) {
    // The view square of side 2s onto a square of side min(width, height)
    // centred in the rectangle.
    const double b = std::min(std::fabs(x1 - x0), std::fabs(y1 - y0)) * 0.5;
    // Example: for the rectangle 0,0 to 400,300, b is 150 and the view square becomes the 300-wide
    // square x 50..350, y 0..300.
    double m[16], step[16];
    Matrix4Ortho(m, -s, s, -s, s, -1.0, 1.0);
    Matrix4Scale(step, b, b, 1.0);
    Matrix4Multiply(m, step);
    Matrix4Translate(step, (x0 + x1) * 0.5, (y0 + y1) * 0.5, 0.0);
    Matrix4Multiply(m, step);

    if (axis_points != nullptr) {
        // Axis points get the same mapping as the items, so their arrows line up with the picture;
        // they are neither sorted nor drawn here.
        for (int i = 0; i < 3; ++i) axis_points[i].Transform4(m);
    }
    // Farthest first; items of equal depth keep the order they were made
    // in, so one input always gives the same picture.
    std::stable_sort(scene.keys.begin(), scene.keys.end(), compare_depth);
    for (LineItem& line : scene.lines) {
        for (COORD& end : line.ends) end.Transform4(m);
    }
    for (PolygonPlane& plane : scene.planes) {
        for (COORD& corner : plane.corners) corner.Transform4(m);
    }

    // Indexed by the plane kind clamped to 1..3; the empty entry is never reached, since kind 0
    // takes the line branch.
    static const char* const kOutline[] = {"", "P13", "P134", "P1234"};
    for (const SortKey& key : scene.keys) {
        if (key.kind == kLineItem) {
            const LineItem& line = scene.lines[static_cast<size_t>(key.index)];
            set_pen_for_depth(scene, plot, line.colour, key.depth);
            plot.SetDash(line.dash);
            plot.Line(line.ends[0].x, line.ends[0].y, line.ends[1].x, line.ends[1].y);
        } else {
            const PolygonPlane& plane = scene.planes[static_cast<size_t>(key.index)];
            set_pen_for_depth(scene, plot, plane.colour, key.depth);
            // Outlines are solid whatever line came before.
            plot.SetDash(1);
            COORD fill;
            color_by_index(plane.colour, fill);
            // Shade 1 keeps the full colour; shade 0 halves it.
            fill.Scale(shade_factor(plane.shade));
            const double x[4] = {plane.corners[3].x, plane.corners[2].x, plane.corners[1].x,
                                 plane.corners[0].x};
            const double y[4] = {plane.corners[3].y, plane.corners[2].y, plane.corners[1].y,
                                 plane.corners[0].y};
            plot.Quad(fill, x, y, kOutline[std::clamp(key.kind, 1, 3)]);
        }
    }
}

}  // namespace

PainterScene::PainterScene() {
    // Only reserves; DrawGraphicsModel also calls Clear to reset the bounds and depth fields
    // before drawing.
    init_polygon_buffers(*this);
}

void PainterScene::Clear() {
    keys.clear();
    planes.clear();
    lines.clear();
    reset_bounds(bounds);
    depth_origin = COORD();
    depth_scale = 1.0;
}

double shade_factor(double shade) {
    // Example: shade 0.25 gives 0.5 * 0.125 + 0.5 = 0.5625; a negative shade counts as 0 and gives
    // 0.5.
    return 0.5 * std::pow(std::max(shade, 0.0), 1.5) + 0.5;
}

double line_width_for_depth(double depth, double depth_scale) {
    // A scale of 0 or below gives d = 0, the middle width 0.625; an infinite ratio becomes plus or
    // minus 1 by the sign of depth.
    double d = depth_scale > 0.0 ? depth / depth_scale : 0.0;
    if (!std::isfinite(d)) d = depth > 0 ? 1.0 : depth < 0 ? -1.0 : 0.0;
    d = std::clamp(d, -1.0, 1.0);
    // d = 1 gives 1.0, d = 0 gives 0.625 and d = -1 gives 0.25.
    return ((d * 0.5 - 0.5) * 0.75) + 1.0;
}

void draw_plane(PainterScene& scene, const COORD& a, const COORD& b, const COORD& c, const COORD& d,
                int colour, double znorm, int edges) {
    // Values just past plus or minus 1 from rounding are clamped; anything further out is
    // rejected.
    if (std::isnan(znorm) || znorm < -1.0 - kShadeSlack || znorm > 1.0 + kShadeSlack) return;
    znorm = std::clamp(znorm, -1.0, 1.0);
    // The clamp leaves small negatives negative, so every face with a negative znorm is dropped
    // and a znorm of exactly 0 is kept.
    if (znorm < 0.0) return;
    if (!Finite(a) || !Finite(b) || !Finite(c) || !Finite(d)) return;
    PolygonPlane plane;
    plane.corners[0] = a;
    plane.corners[1] = b;
    // Given in crossing order the diagonals are the shorter pair.
    if (PlanarDistance(a, c) + PlanarDistance(b, d) > PlanarDistance(a, d) + PlanarDistance(b, c)) {
        plane.corners[2] = c;
        plane.corners[3] = d;
    } else {
        plane.corners[2] = d;
        plane.corners[3] = c;
    }
    plane.colour = colour;
    plane.shade = znorm;
    scene.planes.push_back(plane);
    // The nearest corner decides the face's place in the drawing order.
    const double depth = std::max(std::max(a.z, b.z), std::max(c.z, d.z));
    // Clamping keeps every plane key out of kind 0, which would make FlushPolygons read it as a
    // line.
    add_sort_key(scene, std::clamp(edges, 1, 3), static_cast<int>(scene.planes.size() - 1), depth);
}

void add_line(PainterScene& scene, const COORD& a, const COORD& b, int colour, int dash) {
    if (!Finite(a) || !Finite(b)) return;
    const double length = Distance(a, b);
    // Written as a negated test so that NaN as well as 0 returns here.
    if (!(length > 0.0)) return;
    // Halving until no piece is longer than 2.0 gives 2^k equal pieces.
    int splits = 0;
    while (splits < kMostSplits && length / std::ldexp(1.0, splits) > kLongestLine) ++splits;
    const int pieces = 1 << splits;
    COORD from = a;
    for (int i = 1; i <= pieces; ++i) {
        COORD to = b;
        // The last piece ends exactly at b, so rounding in the interpolation never leaves a gap.
        if (i < pieces) {
            to = a;
            to.AddScaled(static_cast<double>(i) / pieces, Minus(b, a));
        }
        AddLineItem(scene, from, to, colour, dash);
        from = to;
    }
}

double check_back_face(PainterScene& scene, COORD& a, COORD& b, COORD& c, COORD& d, double znorm,
                       int colour) {
    // Faces that look towards the viewer, or whose znorm is NaN, are returned unchanged.
    if (!(znorm < 0.0)) return znorm;
    const COORD p = Minus(b, a);
    const COORD q = Minus(c, d);
    const COORD s = Minus(Sum(a, b), Sum(c, d));
    // s runs from the midpoint of c-d to the midpoint of a-b (doubled); when both cross products
    // have negative z the face keeps its negative znorm and is dropped later.
    if (Cross(s, p).z >= 0.0 || Cross(s, q).z >= 0.0) {
        // These lines are added before the corners are lowered, so their depths stay higher and
        // they are painted over the face.
        add_line(scene, a, d, colour, 1);
        add_line(scene, b, c, colour, 1);
        // The corners are references, so the caller's copies are lowered before draw_plane stores
        // them.
        for (COORD* corner : {&a, &b, &c, &d}) corner->z -= 0.01;
        return 0.0;
    }
    return znorm;
}

void draw_ribbon_segments(PainterScene& scene, ValidationEntry& entry, const double* view) {
    double identity[16];
    view = ViewOrIdentity(view, identity);
    for (const auto& segment : entry.ribbons) {
        if (!segment) continue;
        // Takes the smaller count so that a piece_count larger than the vector never indexes past
        // its end.
        const int n = std::min(segment->piece_count, static_cast<int>(segment->pieces.size()));
        if (n <= 0) continue;
        std::vector<RibbonPiece>& pieces = segment->pieces;
        for (int k = 0; k < n; ++k) ribbon_piece_corners(pieces[static_cast<size_t>(k)], view, scene.bounds);

        // The first long faces take their shading from the sum of guides 4 of neighbouring pieces;
        // the opposite face gets -z, so at most one of a pair survives unless z is 0.
        for (int k = 0; k + 1 < n; ++k) {
            const auto& c = pieces[static_cast<size_t>(k)].work;
            const auto& e = pieces[static_cast<size_t>(k + 1)].work;
            const int colour = pieces[static_cast<size_t>(k)].colour;
            const int edges = k == 0 ? kPlaneWithStartEdge : kPlaneLongEdges;
            double z = 0.0;
            // Faces without a normal (guides that cancel) are left out.
            if (!UnitZ(Sum(c[4], e[4]), z)) continue;
            RibbonFace(scene, c[0], e[0], e[3], c[3], z, colour, edges);
            RibbonFace(scene, c[1], e[1], e[2], c[2], -z, colour, edges);
        }
        {
            // Start cap; with a single piece the start and end caps come from the same corners
            // with opposite normals.
            const RibbonPiece& first = pieces[0];
            const auto& c = first.work;
            double z = 0.0;
            if (UnitZ(Cross(Minus(c[2], c[1]), Minus(c[0], c[1])), z))
                draw_plane(scene, c[0], c[1], c[2], c[3], first.colour, z, kPlaneAllEdges);
            // The outline is added even when the cap plane itself was dropped.
            AddOutline(scene, c, first.colour);
        }
        for (int k = 0; k + 1 < n; ++k) {
            const auto& c = pieces[static_cast<size_t>(k)].work;
            const auto& e = pieces[static_cast<size_t>(k + 1)].work;
            const int colour = pieces[static_cast<size_t>(k)].colour;
            const int edges = k == 0 ? kPlaneWithStartEdge : kPlaneLongEdges;
            double z = 0.0;
            if (!UnitZ(Sum(c[5], e[5]), z)) continue;
            RibbonFace(scene, c[0], e[0], e[1], c[1], z, colour, edges);
            RibbonFace(scene, c[3], e[3], e[2], c[2], -z, colour, edges);
        }
        {
            const auto& c = pieces[static_cast<size_t>(n - 1)].work;
            // The end cap takes the colour of the last segment; max keeps the index at 0 when
            // there is one piece.
            const int colour = pieces[static_cast<size_t>(std::max(n - 2, 0))].colour;
            double z = 0.0;
            if (UnitZ(Cross(Minus(c[0], c[1]), Minus(c[2], c[1])), z))
                draw_plane(scene, c[0], c[1], c[2], c[3], colour, z, kPlaneAllEdges);
            AddOutline(scene, c, colour);
        }
    }
}

void draw_bond_lines(PainterScene& scene, const ValidationEntry& entry, const double* view) {
    double identity[16];
    view = ViewOrIdentity(view, identity);
    for (const auto& bond : entry.bond_lines) {
        // Missing bonds or bonds with a missing atom are skipped.
        if (!bond || bond->first == nullptr || bond->second == nullptr) continue;
        const COORD a = Rotated(bond->first->GetCoord(), view);
        const COORD b = Rotated(bond->second->GetCoord(), view);
        extend_bounds(scene.bounds, a, 0.0);
        extend_bounds(scene.bounds, b, 0.0);
        COORD m;
        // Split at the midpoint so each half carries the colour of its own atom.
        m.SetMidpoint(a, b);
        add_line(scene, a, m, bond->first_colour, 1);
        add_line(scene, m, b, bond->second_colour, 1);
    }
}

void draw_base_blocks(PainterScene& scene, const ValidationEntry& entry, const double* view) {
    double identity[16];
    view = ViewOrIdentity(view, identity);
    for (const auto& block : entry.base_blocks) {
        if (!block) continue;
        std::array<COORD, 8> c;
        for (size_t i = 0; i < 8; ++i) c[i] = Rotated(block->corners[i], view);
        const int colour = block->colour;
        // Corners 0 to 3 and 4 to 7 form the two opposite faces; the other four join them.
        draw_block_face(scene, c[0], c[1], c[2], c[3], colour);
        draw_block_face(scene, c[5], c[4], c[7], c[6], colour);
        draw_block_face(scene, c[4], c[0], c[3], c[7], colour);
        draw_block_face(scene, c[1], c[5], c[6], c[2], colour);
        draw_block_face(scene, c[0], c[1], c[5], c[4], colour);
        draw_block_face(scene, c[7], c[6], c[2], c[3], colour);
    }
}

// The corners are used as given, without the view rotation, and do not widen the bounds here.
void draw_cell_box(PainterScene& scene, const COORD* corners) {
    if (corners == nullptr) return;
    std::array<int, 8> order = {0, 1, 2, 3, 4, 5, 6, 7};
    std::stable_sort(order.begin(), order.end(),
                     [corners](int a, int b) { return corners[a].z > corners[b].z; });
    bool front[8] = {};
    // The four corners with the largest z are the front ones; equal z keeps index order.
    for (int i = 0; i < 4; ++i) front[order[static_cast<size_t>(i)]] = true;
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        // Edges joining two front corners are solid (1), all others dashed (4), in colour 0.
        const int dash = front[edge[0]] && front[edge[1]] ? 1 : 4;
        add_line(scene, corners[edge[0]], corners[edge[1]], 0, dash);
    }
}

void fit_and_flush(PainterScene& scene, PSPlot& plot, double x0, double y0, double x1, double y1,
                   COORD* axis_points) {
    COORD centre, size;
    // This centre comes only from the bounds that the ribbon and bond steps widened; the size used
    // for fitting is measured again below from every item.
    get_bounds_centre(scene.bounds, centre, size);
    double move[16];
    Matrix4Translate(move, -centre.x, -centre.y, -centre.z);
    // The key depths stay as recorded (the order does not change); the
    // line widths measure them from the same centre as the moved points.
    scene.depth_origin = centre;
    reset_bounds(scene.bounds);
    for (LineItem& line : scene.lines) {
        for (COORD& end : line.ends) {
            end.Transform4(move);
            extend_bounds(scene.bounds, end, 0.0);
        }
    }
    for (PolygonPlane& plane : scene.planes) {
        for (COORD& corner : plane.corners) {
            corner.Transform4(move);
            extend_bounds(scene.bounds, corner, 0.0);
        }
    }
    COORD c;
    get_bounds_centre(scene.bounds, c, size);
    double hx = size.x * 0.5, hy = size.y * 0.5;
    const double hz = size.z * 0.5;
    const double width = x1 - x0, height = y1 - y0;
    const double f = width != 0.0 ? height / width : 1.0;
    // Example: a 400 by 200 rectangle gives f = 0.5, halving hx because the page has twice the
    // room across as the square's side.
    if (f < 1.0) {
        hx *= f;
    } else if (f != 0.0) {
        hy /= f;
    }
    const double s = std::max({std::fabs(c.x - hx), std::fabs(c.x + hx), std::fabs(c.y - hy),
                               std::fabs(c.y + hy)}) +
                     2.0;
    // The largest distance from z = 0 after recentring, so line widths run over the full -1..1
    // range.
    scene.depth_scale = std::max(std::fabs(c.z - hz), std::fabs(c.z + hz));
    FlushPolygons(scene, plot, s, x0, y0, x1, y1, axis_points);
    plot.SetColor(0.0, 0.0, 0.0);
}

void DrawGraphicsModel(ValidationEntry& entry, PSPlot& plot, const double* view,
                       const COORD* cell_box, double x0, double y0, double x1, double y1,
                       COORD* axis_points) {
    PainterScene scene;
    // The draw order below fixes which of two items of equal depth is painted last.
    scene.Clear();
    draw_ribbon_segments(scene, entry, view);
    draw_bond_lines(scene, entry, view);
    if (!entry.base_blocks.empty()) draw_base_blocks(scene, entry, view);
    if (cell_box != nullptr) draw_cell_box(scene, cell_box);
    fit_and_flush(scene, plot, x0, y0, x1, y1, axis_points);
}
