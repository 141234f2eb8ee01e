// The PostScript 3-D renderer: draws the graphics lists of an entry (ribbon
// segments, bond lines, base blocks) and optionally a unit cell as a
// shaded, depth-sorted picture on a page of a PSPlot document. Every face,
// block side and line piece becomes one flat item in view space; the items
// are sorted by depth and written back to front (painter's algorithm),
// lines getting wider towards the viewer.
#pragma once

#include <vector>

#include "graphics/PSPlot.h"
#include "graphics/SceneGeometry.h"
#include "model/Coord.h"
#include "model/ValidationEntry.h"

// Draws the whole picture into the drawing rectangle x0, y0, x1, y1 (page
// units). view: 16 doubles, only its upper-left 3x3 part is applied (null:
// the identity). cell_box: 8 corners already in view coordinates, or null.
// axis_points: 3 points in view coordinates, replaced by their page
// positions; may be null.
void DrawGraphicsModel(ValidationEntry& entry, PSPlot& plot, const double* view,
                       const COORD* cell_box, double x0, double y0, double x1, double y1,
                       COORD* axis_points);

// --- the steps of the picture, for the tests

// Kinds of sort keys: a line, or a plane with its outline style.
inline constexpr int kLineItem = 0;
inline constexpr int kPlaneLongEdges = 1;     // "P13"
inline constexpr int kPlaneWithStartEdge = 2; // "P134"
inline constexpr int kPlaneAllEdges = 3;      // "P1234"

// Lines are cut into pieces no longer than this, so that one depth per item
// gives a usable drawing order among the faces.
inline constexpr double kLongestLine = 2.0;

struct SortKey {
    int kind = 0;
    int index = 0;
    double depth = 0.0;
};

struct PolygonPlane {
    COORD corners[4];
    int colour = 0;
    double shade = 0.0;
};

struct LineItem {
    COORD ends[2];
    int colour = 0;
    int dash = 1;
};

// The items of one picture, in view coordinates until they are written.
struct PainterScene {
    std::vector<SortKey> keys;
    std::vector<PolygonPlane> planes;
    std::vector<LineItem> lines;
    SceneBounds bounds;
    COORD depth_origin;       // subtracted from key depths for the line widths
    double depth_scale = 1.0;

    PainterScene();
    // Empties the buffers and resets the bounding box.
    void Clear();
};

// One shaded quadrilateral. znorm is the z of the face's unit normal (its
// shade): below 0 the face looks away and is dropped; a value that is not a
// number or lies outside -1..1 (a degenerate face) is dropped as well. The
// corners are stored so that they make a simple quadrilateral. edges: the
// outline kind 1, 2 or 3.
void draw_plane(PainterScene& scene, const COORD& a, const COORD& b, const COORD& c, const COORD& d,
                int colour, double znorm, int edges);
// One line, cut in halves until no piece is longer than 2.0; a line of
// length 0 or with a coordinate that is not a number adds nothing.
void add_line(PainterScene& scene, const COORD& a, const COORD& b, int colour, int dash);
// A long ribbon face that looks away but is twisted into view: its two
// short edges become lines, its corners are lowered by 0.01 and 0 is
// returned. Otherwise znorm.
double check_back_face(PainterScene& scene, COORD& a, COORD& b, COORD& c, COORD& d, double znorm,
                       int colour);

void draw_ribbon_segments(PainterScene& scene, ValidationEntry& entry, const double* view);
void draw_bond_lines(PainterScene& scene, const ValidationEntry& entry, const double* view);
void draw_base_blocks(PainterScene& scene, const ValidationEntry& entry, const double* view);
void draw_cell_box(PainterScene& scene, const COORD* corners);
// Centres the items, scales them into the rectangle and writes them back to
// front; the plot colour is black afterwards.
void fit_and_flush(PainterScene& scene, PSPlot& plot, double x0, double y0, double x1, double y1,
                   COORD* axis_points);

// 0.5 shade^1.5 + 0.5: a face at right angles to the view keeps half its
// colour.
double shade_factor(double shade);
// 1.0 at the front (depth = scale) down to 0.25 at the back (-scale).
double line_width_for_depth(double depth, double depth_scale);
