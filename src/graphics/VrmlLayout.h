// The token layer under the VRML 2.0 scene writer: one function per kind of
// token, writing to the current file and keeping the text indented (two
// blanks per open node or list) and wrapped (a token that would start at
// column 70 or beyond starts a new line).
//
// The layout state is process-wide: one file is written at a time. Calls
// that would write a malformed file (a name that is empty or not a valid
// VRML identifier, a negative index, a negative field of view, closing more
// than was opened) write nothing of it and mark the file faulty instead of
// stopping the program; the scene writer then reports the file as failed.
#pragma once

#include <cstdio>

#include "model/Coord.h"

// Makes `out` the current file (null: none) and resets the layout: column
// 0, indentation 0, no pending blank, no fault.
void vrml_set_file(std::FILE* out);
// True when a call since vrml_set_file was refused (see above).
bool vrml_layout_fault();
// The current column (characters on the current line).
int vrml_column();

void vrml_header();
void pad_blanks(int n);
// Indentation + n, or 0 when n is 0.
void vrml_add_indent(int n);
void vrml_newline();
// A new line unless the current one holds only its indentation.
void vrml_fresh_line();
void vrml_pending_space();
int vrml_indent_level();

void vrml_node(const char* name);
void vrml_list(const char* name);
void vrml_close_node();
void vrml_close_list();
void vrml_s(const char* text);
void vrml_line(const char* text);
void vrml_def(const char* name);
// True when the name cannot be a VRML node name (empty or null included).
bool vrml_invalid_def(const char* name);
void vrml_int(int i);
void vrml_real(double x);
// The text as a VRML string: in double quotes, with '"' and '\' escaped.
void vrml_quoted(const char* text);
void vrml_point(double x, double y, double z);
void vrml_triple(double x, double y, double z);
void vrml_colour_value(double red, double green, double blue);
void vrml_tri_indices(int base, int i1, int i2, int i3);
void vrml_quad_indices(int base, int i1, int i2, int i3, int i4);

// A Material node; colour numbers of the palette, -1 for none. Fields equal
// to the VRML defaults are left out.
void vrml_material_node(int diffuse, int emissive, int specular, double ambient_intensity,
                        double shininess, double transparency);
// An Appearance node, half transparent: the colour as diffuse colour (flag
// 0, for faces) or as emissive colour (flag 1, for lines).
void vrml_shape_appearance(int emissive, int colour);
// bboxCenter and bboxSize fields.
void vrml_bounds_fields(const COORD& centre, const COORD& size);
// A Viewpoint node; `unused` is ignored, a field of view of 0 is left out,
// a null description too.
void vrml_viewpoint(const COORD& position, double unused, double field_of_view,
                    const char* description);
