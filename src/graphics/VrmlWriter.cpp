/*
 * Writes one VRML scene from a ValidationEntry: ribbon segments as face sets, bond lines as one
 * line set, base blocks as boxes, and an optional cell box. WriteVrmlScene opens the file and
 * resets the layout. It then calls vrml_scene_start, the part writers, and vrml_scene_end,
 * committing only if no layout call was refused. vrml_scene_end closes exactly what
 * vrml_scene_start opened, so both must get the same rotation kind. The parts share a SceneState,
 * whose name counter and growing box the end uses for the bounding box and viewpoint.
 */
#include "graphics/VrmlWriter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/OutputFiles.h"
#include "graphics/ColorTable.h"
#include "graphics/SceneGeometry.h"
#include "graphics/VrmlLayout.h"
#include "model/Atom.h"

namespace {

// What the parts of one scene share: the number of the next "MolScript_%d"
// name and the box of everything placed so far.
struct SceneState {
    // Every ribbon and base block takes a number whether or not its name is written, so no name
    // repeats in a file.
    int definitions = 0;
    // Passed to ribbon_piece_corners and grown by bond ends and cell corners.
    SceneBounds bounds;
};

// Black and gray would vanish against the browser's dark background.
int visible_colour(int colour) { return colour == 0 || colour == 22 ? 19 : colour; }

bool chain_or_model_colours(int mode) { return mode == kColorByChain || mode == kColorByModel; }

// Any kind other than 1, 2 or 3 gives no spinning Transform, clock or routes.
const char* rotation_axis(int kind) {
    switch (kind) {
        case 1: return "1.0 0.0 0.0";
        case 2: return "0.0 1.0 0.0";
        case 3: return "0.0 0.0 1.0";
        default: return nullptr;
    }
}

void vrml_scene_start(SceneState& scene, int rotation_kind) {
    vrml_header();
    scene.definitions = 0;
    vrml_newline();
    vrml_node("Collision");
    vrml_line("collide FALSE");
    // With indentation on, the bracket is a plain token and the indentation is raised by hand, so
    // no line break follows it. Each part starts its own line.
    if (vrml_indent_level() >= 0) {
        vrml_s("children [");
        vrml_add_indent(2);
    } else {
        vrml_list("children");
    }
    if (const char* axis = rotation_axis(rotation_kind)) {
        vrml_newline();
        // Named so the closing ROUTE can drive its rotation. It starts at angle 0, and
        // vrml_scene_end closes it after writing its center.
        vrml_def("Column");
        vrml_node("Transform");
        vrml_line((std::string("rotation ") + axis + " 0.0").c_str());
        vrml_s("children [");
        vrml_add_indent(2);
    }
    // Emptied here so the box holds only what this scene places.
    reset_bounds(scene.bounds);
}

void write_colour(int colour) {
    COORD rgb;
    color_by_index(colour, rgb);
    vrml_colour_value(rgb.x, rgb.y, rgb.z);
}

void vrml_ribbon_segment(SceneState& scene, RibbonSegment& segment, const double* view, int mode) {
    const int n = std::min(segment.piece_count, static_cast<int>(segment.pieces.size()));
    if (n <= 0) return;
    std::vector<RibbonPiece>& pieces = segment.pieces;
    // Corners of every piece are computed before any point is written, with the scene box passed
    // along.
    for (int j = 0; j < n; ++j) ribbon_piece_corners(pieces[j], view, scene.bounds);

    const int colour = visible_colour(pieces[0].colour);
    vrml_newline();
    vrml_node("Shape");
    vrml_shape_appearance(0, colour);
    vrml_newline();
    vrml_node("geometry IndexedFaceSet");
    vrml_line("creaseAngle 1");
    vrml_s("coord");
    const std::string name = "MolScript_" + std::to_string(scene.definitions++);
    if (chain_or_model_colours(mode)) vrml_def(name.c_str());
    vrml_node("Coordinate");
    vrml_list("point");
    // Point 4j + k is corner k of piece j.
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < 4; ++k) vrml_point(pieces[j].work[k].x, pieces[j].work[k].y, pieces[j].work[k].z);
    }
    vrml_close_list();
    vrml_close_node();
    vrml_newline();
    vrml_list("coordIndex");
    // The faces across the thin side: front, then back.
    for (int j = 0; j + 1 < n; ++j) {
        // Faces join piece j to piece j + 1, whose corners are 4j + 4 to 4j + 7. With n = 3, j = 1
        // gives "4 7 8 -1" and "7 11 8 -1", joining corners 0 and 3 of both pieces.
        vrml_tri_indices(4 * j, 0, 3, 4);
        vrml_tri_indices(4 * j, 3, 7, 4);
    }
    for (int j = 0; j + 1 < n; ++j) {
        vrml_tri_indices(4 * j, 2, 1, 5);
        vrml_tri_indices(4 * j, 5, 6, 2);
    }
    if (chain_or_model_colours(mode)) {
        // Sides and caps of a chain- or model-coloured ribbon are a second,
        // gray shape on the same points.
        vrml_close_list();
        vrml_close_node();
        vrml_close_node();
        vrml_newline();
        vrml_node("Shape");
        vrml_shape_appearance(0, 22);
        vrml_newline();
        vrml_node("geometry IndexedFaceSet");
        vrml_line("creaseAngle 0.79");
        // "USE" ends in a letter, so the name on the next call follows after a blank. The second
        // shape reuses the named points without writing them again.
        vrml_s("coord USE");
        vrml_line(name.c_str());
        vrml_list("coordIndex");
    }
    // Start cap on piece 0. The sides then join corners 0 and 1, then 2 and 3, of consecutive
    // pieces. The end cap is the last piece's quad, so n = 1 writes the same quad twice.
    vrml_quad_indices(0, 0, 1, 2, 3);
    for (int j = 0; j + 1 < n; ++j) {
        vrml_tri_indices(4 * j, 1, 0, 5);
        vrml_tri_indices(4 * j, 0, 4, 5);
    }
    for (int j = 0; j + 1 < n; ++j) {
        vrml_tri_indices(4 * j, 2, 6, 3);
        vrml_tri_indices(4 * j, 3, 6, 7);
    }
    vrml_quad_indices(4 * (n - 1), 0, 1, 2, 3);
    vrml_close_list();

    if (!chain_or_model_colours(mode)) {
        // One colour per run of equal colours over pieces 0 .. n-2; r(j) is
        // the run of piece j.
        std::vector<int> run(static_cast<size_t>(std::max(n - 1, 1)), 0);
        vrml_newline();
        vrml_line("colorPerVertex FALSE");
        vrml_node("color Color");
        vrml_list("color");
        write_colour(colour);
        int previous = colour;
        // A colour is written only when it differs from the last one written. Pieces A, A, B, A
        // and any fifth (n = 5) give colours A, B, A and runs 0, 0, 1, 2.
        for (int j = 1; j + 1 < n; ++j) {
            const int c = visible_colour(pieces[j].colour);
            run[j] = run[j - 1];
            if (c != previous) {
                write_colour(c);
                ++run[j];
                previous = c;
            }
        }
        vrml_close_list();
        vrml_close_node();
        vrml_newline();
        vrml_list("colorIndex");
        // One entry per face, in coordIndex order: front, back, start cap, side, side, end cap,
        // giving 8(n - 1) + 2 entries. Any other order would paint faces with the wrong colours.
        auto twice_per_piece = [&] {
            for (int j = 0; j + 1 < n; ++j) {
                vrml_int(run[j]);
                vrml_int(run[j]);
            }
        };
        twice_per_piece();  // front
        twice_per_piece();  // back
        vrml_int(0);        // start cap
        twice_per_piece();  // one side
        twice_per_piece();  // the other side
        // The end cap takes the run of the last joining face; with n = 1 that is run[0], 0.
        vrml_int(run[std::max(n - 2, 0)]);  // end cap
        vrml_close_list();
    }
    vrml_close_node();
    vrml_close_node();
}

void vrml_ribbon_segments(SceneState& scene, ValidationEntry::List<RibbonSegment>& ribbons, const double* view,
                          int mode) {
    for (auto& segment : ribbons) {
        if (segment) vrml_ribbon_segment(scene, *segment, view, mode);
    }
}

void vrml_bond_lines(SceneState& scene, const ValidationEntry::List<BondLine>& list, const double* view,
                     int mode) {
    std::vector<const BondLine*> lines;
    for (const auto& line : list) {
        // Only lines with both atoms are kept. Line i's ends become points 2i and 2i + 1, and -1
        // ends each two-point polyline.
        if (line && line->first != nullptr && line->second != nullptr) lines.push_back(line.get());
    }
    if (lines.empty()) return;
    const int colour = visible_colour(lines[0]->first_colour);
    vrml_newline();
    vrml_node("Shape");
    vrml_shape_appearance(1, colour);
    vrml_newline();
    vrml_node("geometry IndexedLineSet");
    vrml_s("coord");
    vrml_node("Coordinate");
    vrml_list("point");
    for (const BondLine* line : lines) {
        for (const Atom* atom : {line->first, line->second}) {
            COORD p = atom->GetCoord();
            p.Rotate3(view);
            vrml_point(p.x, p.y, p.z);
            extend_bounds(scene.bounds, p, 0.0);
        }
    }
    vrml_close_list();
    vrml_close_node();
    vrml_newline();
    vrml_list("coordIndex");
    for (size_t i = 0; i < lines.size(); ++i) {
        vrml_int(static_cast<int>(2 * i));
        vrml_int(static_cast<int>(2 * i + 1));
        vrml_int(-1);
    }
    vrml_close_list();
    // In other modes the whole set takes the first line's colour from its appearance.
    if (mode == kColorByResidue) {
        // A line is drawn whole in the colour of its first atom.
        vrml_newline();
        vrml_line("colorPerVertex FALSE");
        vrml_node("color Color");
        vrml_list("color");
        write_colour(colour);
        // The same run scheme as the ribbons, with one entry per line.
        std::vector<int> run(lines.size(), 0);
        int previous = colour;
        for (size_t i = 1; i < lines.size(); ++i) {
            const int c = visible_colour(lines[i]->first_colour);
            run[i] = run[i - 1];
            if (c != previous) {
                write_colour(c);
                ++run[i];
                previous = c;
            }
        }
        vrml_close_list();
        vrml_close_node();
        vrml_newline();
        vrml_list("colorIndex");
        for (int r : run) vrml_int(r);
        vrml_close_list();
    }
    vrml_close_node();
    vrml_close_node();
}

void vrml_base_blocks(SceneState& scene, const ValidationEntry::List<BaseBlock>& blocks, const double* view) {
    for (const auto& block : blocks) {
        if (!block) continue;
        vrml_newline();
        vrml_node("Shape");
        vrml_shape_appearance(0, visible_colour(block->colour));
        vrml_newline();
        vrml_node("geometry IndexedFaceSet");
        vrml_line("creaseAngle 1.0");
        vrml_s("coord");
        const std::string name = "MolScript_" + std::to_string(scene.definitions++);
        vrml_def(name.c_str());
        vrml_node("Coordinate");
        vrml_list("point");
        // Eight corners through the view. The triangle pairs match those of a two-piece ribbon,
        // and the four quads close the remaining faces.
        for (COORD p : block->corners) {
            p.Rotate3(view);
            vrml_point(p.x, p.y, p.z);
        }
        vrml_close_list();
        vrml_close_node();
        vrml_newline();
        vrml_list("coordIndex");
        vrml_tri_indices(0, 0, 3, 4);
        vrml_tri_indices(0, 3, 7, 4);
        vrml_tri_indices(0, 2, 1, 5);
        vrml_tri_indices(0, 5, 6, 2);
        vrml_quad_indices(0, 0, 1, 2, 3);
        vrml_quad_indices(0, 0, 1, 5, 4);
        vrml_quad_indices(0, 4, 5, 6, 7);
        vrml_quad_indices(0, 6, 7, 3, 2);
        vrml_close_list();
        vrml_close_node();
        vrml_close_node();
    }
}

void vrml_cell_box(SceneState& scene, const COORD* corners) {
    vrml_newline();
    vrml_node("Shape");
    vrml_shape_appearance(1, 19);
    vrml_node("geometry IndexedLineSet");
    vrml_s("coord");
    vrml_node("Coordinate");
    vrml_list("point");
    // Corners are written as given, without the view.
    for (int k = 0; k < 8; ++k) {
        vrml_point(corners[k].x, corners[k].y, corners[k].z);
        extend_bounds(scene.bounds, corners[k], 0.0);
    }
    vrml_close_list();
    vrml_close_node();
    vrml_newline();
    vrml_list("coordIndex");
    // The rings 0-3 and 4-7, then the four edges joining corner k to k + 4.
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        vrml_int(edge[0]);
        vrml_int(edge[1]);
        vrml_int(-1);
    }
    vrml_close_list();
    vrml_close_node();
    vrml_close_node();
}

void vrml_scene_end(SceneState& scene, int rotation_kind) {
    // Closes the innermost children list: Column's when spinning, otherwise Collision's.
    vrml_close_list();
    COORD centre;
    COORD size;
    get_bounds_centre(scene.bounds, centre, size);
    // Adds 2 to each extent, so a 30 by 20 by 10 scene gets a 32 by 22 by 12 box.
    size.Add(COORD(2.0, 2.0, 2.0));
    const char* axis = rotation_axis(rotation_kind);
    if (axis != nullptr) {
        vrml_newline();
        vrml_s("center ");
        // The Transform's center, so the scene turns about its own middle.
        vrml_triple(centre.x, centre.y, centre.z);
        vrml_close_node();
        vrml_newline();
        vrml_def("Clock");
        vrml_node("TimeSensor");
        vrml_line("cycleInterval 16.0");
        vrml_s("loop TRUE");
        vrml_close_node();
        vrml_newline();
        vrml_def("ColumnPath");
        vrml_node("OrientationInterpolator");
        vrml_list("key");
        // Angles 0, 3.14 and 6.28 over one 16-second cycle make one full turn.
        vrml_s("0.0, 0.50, 1.0");
        vrml_close_list();
        vrml_newline();
        vrml_list("keyValue");
        vrml_line((std::string(axis) + " 0.0,").c_str());
        vrml_line((std::string(axis) + " 3.14,").c_str());
        vrml_s((std::string(axis) + " 6.28").c_str());
        vrml_close_list();
        vrml_close_node();
        // Closes Collision's children, which now hold Column, Clock and ColumnPath.
        vrml_close_list();
    }
    // A scene with nothing in it has no box to declare.
    if (!scene.bounds.Empty()) vrml_bounds_fields(centre, size);
    // The box fields belong to Collision, so they come after its children and before its brace.
    vrml_close_node();
    if (axis != nullptr) {
        vrml_newline();
        // ROUTEs follow the closed Collision, since they refer to names defined inside it.
        vrml_line("ROUTE Clock.fraction_changed   TO ColumnPath.set_fraction");
        vrml_line("ROUTE ColumnPath.value_changed TO Column.set_rotation");
    }
    vrml_newline();
    vrml_node("NavigationInfo");
    vrml_s("speed ");
    vrml_real(4);
    vrml_newline();
    vrml_list("type");
    vrml_quoted("EXAMINE");
    vrml_quoted("FLY");
    vrml_close_list();
    vrml_close_node();
    vrml_newline();
    // Back along +z by twice the larger of the padded x and y extents, so a 32 by 22 box puts the
    // viewpoint 64 units from the centre.
    const double distance = size.x > size.y ? 2.0 * size.x : 2.0 * size.y;
    vrml_viewpoint(COORD(centre.x, centre.y, centre.z + distance), 0.0, 0.0, "overall default");
    vrml_newline();
}

}  // namespace

bool WriteVrmlScene(ValidationEntry& entry, const std::string& file_name, const double* view, int colour_mode,
                    const COORD* cell_box, int rotation_kind) {
    double identity[16];
    // A null view stands for the identity, so parts are written unturned.
    if (view == nullptr) {
        Matrix4Identity(identity);
        view = identity;
    }
    WholeOutputFile file(file_name);
    std::FILE* out = file.Open();
    if (out == nullptr) return false;
    vrml_set_file(out);
    SceneState scene;
    vrml_scene_start(scene, rotation_kind);
    vrml_ribbon_segments(scene, entry.ribbons, view, colour_mode);
    vrml_bond_lines(scene, entry.bond_lines, view, colour_mode);
    if (!entry.base_blocks.empty()) vrml_base_blocks(scene, entry.base_blocks, view);
    if (cell_box != nullptr) vrml_cell_box(scene, cell_box);
    vrml_scene_end(scene, rotation_kind);
    // Read before vrml_set_file(nullptr), which clears the fault.
    const bool laid_out = !vrml_layout_fault();
    vrml_set_file(nullptr);
    if (!laid_out) {
        // A broken nesting: the earlier world stays, the temporary goes.
        report_output_failure(file_name);
        return false;
    }
    // With the layout intact, success rests on the commit of the written file.
    return file.Commit();
}
