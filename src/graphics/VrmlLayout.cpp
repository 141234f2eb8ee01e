/*
 * Turns each VRML token call into text through one shared LayoutState. emit advances the column
 * even with no file set, so wrapping decisions do not depend on a file being open. Each token
 * writer first calls begin_token, or begin_value for numeric tuples. That wraps at the limit, then
 * writes the separator left pending by the previous token: a blank, or a comma between tuples.
 * Node and list openers raise the indentation and start a line, and closers lower it first. A
 * refused call only sets the fault flag.
 */
#include "graphics/VrmlLayout.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "graphics/ColorTable.h"

namespace {

// Checked before a token is written, not after, so a line can run past 70 by the length of the
// token that starts at, say, column 69.
constexpr int kLineLimit = 70;

struct LayoutState {
    std::FILE* out = nullptr;
    int column = 0;
    int indent = 0;
    // 1 when the next token needs a separator. Tokens ending in a word or number set it, and every
    // line break clears it.
    int pending_blank = 0;
    int indenting = 1;
    // Set by refused calls; only vrml_set_file clears it.
    bool fault = false;
};

LayoutState state;

void emit(const char* text, size_t length) {
    if (state.out != nullptr && length > 0) std::fwrite(text, 1, length, state.out);
    state.column += static_cast<int>(length);
}

void emit(const char* text) { emit(text, std::strlen(text)); }

void emit(const std::string& text) { emit(text.data(), text.size()); }

void end_line() {
    if (state.out != nullptr) std::fputc('\n', state.out);
    state.column = 0;
}

std::string format(const char* fmt, double a, double b, double c) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, a, b, c);
    return buffer;
}

// Every token starts with this: a new line at the limit, then the pending
// blank.
void begin_token() {
    if (state.column >= kLineLimit) vrml_newline();
    vrml_pending_space();
}

// The value writers put a comma where the pending blank would go.
void begin_value() {
    if (state.column >= kLineLimit) vrml_newline();
    // Three vrml_point calls in a fresh list give "1.00 2.00 3.00, 4.00 5.00 6.00, 7.00 8.00
    // 9.00". The list's newline cleared the flag, so the first tuple gets no comma.
    if (state.pending_blank) emit(", ", 2);
    state.pending_blank = 0;
}

bool usable_text(const char* text) { return text != nullptr && *text != '\0'; }

bool indices_valid(std::initializer_list<int> values) {
    for (int v : values) {
        if (v < 0) return false;
    }
    return true;
}

}  // namespace

void vrml_set_file(std::FILE* out) {
    // A fresh state also clears the fault, so callers must read vrml_layout_fault before calling
    // this again.
    state = LayoutState{};
    state.out = out;
}

bool vrml_layout_fault() { return state.fault; }

int vrml_column() { return state.column; }

void vrml_header() {
    emit("#VRML V2.0 utf8");
    end_line();
    state.pending_blank = 0;
}

void pad_blanks(int n) {
    if (n < 0) {
        state.fault = true;
        return;
    }
    emit(std::string(static_cast<size_t>(n), ' '));
}

void vrml_add_indent(int n) {
    // Zero resets to the left margin rather than doing nothing.
    if (n == 0) {
        state.indent = 0;
        return;
    }
    state.indent += n;
    if (state.indent < 0) {
        // More closed than opened: the file's nesting is broken.
        state.indent = 0;
        state.fault = true;
    }
}

void vrml_newline() {
    // An empty line is not ended again, so repeated calls do not stack blank lines. A line holding
    // only indentation is still ended, which vrml_fresh_line avoids.
    if (state.column != 0) end_line();
    state.pending_blank = 0;
    if (state.indenting) pad_blanks(state.indent);
}

void vrml_fresh_line() {
    // Right after vrml_node at indent 4 the column is 4, so nothing is written and the next token
    // follows the padding.
    if (state.column == state.indent) return;
    end_line();
    state.pending_blank = 0;
    if (state.indenting) pad_blanks(state.indent);
}

void vrml_pending_space() {
    if (state.pending_blank) emit(" ", 1);
    state.pending_blank = 0;
}

int vrml_indent_level() { return state.indenting ? state.indent : -1; }

void vrml_node(const char* name) {
    if (!usable_text(name)) {
        state.fault = true;
        return;
    }
    begin_token();
    emit(name);
    emit(" {", 2);
    // Raised before the newline, so the node's first field is padded at the inner level.
    vrml_add_indent(2);
    vrml_newline();
}

void vrml_list(const char* name) {
    if (!usable_text(name)) {
        state.fault = true;
        return;
    }
    begin_token();
    emit(name);
    emit(" [", 2);
    vrml_add_indent(2);
    vrml_newline();
}

void vrml_close_node() {
    // Lowered before the newline, so "}" lines up with the line that opened the node.
    vrml_add_indent(-2);
    vrml_newline();
    emit("}", 1);
    state.pending_blank = 0;
}

void vrml_close_list() {
    vrml_add_indent(-2);
    vrml_newline();
    emit("]", 1);
    state.pending_blank = 0;
}

void vrml_s(const char* text) {
    if (!usable_text(text)) {
        state.fault = true;
        return;
    }
    begin_token();
    emit(text);
    // The text is non-empty here, so strlen - 1 is its last character. "bboxCenter " or "children
    // [" leave no pending blank, so the next token follows directly. "material" ends in a letter,
    // so the next token gets a blank.
    const unsigned char last = static_cast<unsigned char>(text[std::strlen(text) - 1]);
    state.pending_blank = std::isalnum(last) ? 1 : 0;
}

void vrml_line(const char* text) {
    if (text == nullptr) {
        state.fault = true;
        return;
    }
    begin_token();
    emit(text);
    end_line();
    state.pending_blank = 0;
    if (state.indenting) pad_blanks(state.indent);
}

bool vrml_invalid_def(const char* name) {
    if (!usable_text(name)) return true;
    // "MolScript_3" passes, "3D" fails on its first character and "a.b" on a later one; blanks are
    // not checked.
    if (std::strchr("+-0123456789\"',.[]\\{}", name[0]) != nullptr) return true;
    for (const char* p = name + 1; *p != '\0'; ++p) {
        if (std::strchr("\"',.[]\\{}", *p) != nullptr) return true;
    }
    return false;
}

void vrml_def(const char* name) {
    if (vrml_invalid_def(name)) {
        state.fault = true;
        return;
    }
    begin_token();
    emit("DEF ", 4);
    emit(name);
    state.pending_blank = 1;
}

void vrml_int(int i) {
    begin_token();
    emit(std::to_string(i));
    state.pending_blank = 1;
}

void vrml_real(double x) {
    begin_token();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", x);
    emit(buffer);
    state.pending_blank = 1;
}

void vrml_quoted(const char* text) {
    begin_token();
    std::string quoted = "\"";
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') quoted += '\\';
        quoted += *p;
    }
    quoted += '"';
    emit(quoted);
    state.pending_blank = 1;
}

void vrml_point(double x, double y, double z) {
    begin_value();
    emit(format("%.2f %.2f %.2f", x, y, z));
    state.pending_blank = 1;
}

void vrml_triple(double x, double y, double z) {
    begin_value();
    emit(format("%g %g %g", x, y, z));
    state.pending_blank = 1;
}

void vrml_colour_value(double red, double green, double blue) {
    begin_value();
    emit(format("%.2g %.2g %.2g", red, green, blue));
    state.pending_blank = 1;
}

void vrml_tri_indices(int base, int i1, int i2, int i3) {
    // The base is checked as well. Base 4 with 0, 3, 4 writes "4 7 8 -1".
    if (!indices_valid({base, i1, i2, i3})) {
        state.fault = true;
        return;
    }
    begin_token();
    emit(std::to_string(base + i1) + " " + std::to_string(base + i2) + " " + std::to_string(base + i3) +
         " -1");
    state.pending_blank = 1;
}

void vrml_quad_indices(int base, int i1, int i2, int i3, int i4) {
    if (!indices_valid({base, i1, i2, i3, i4})) {
        state.fault = true;
        return;
    }
    begin_token();
    emit(std::to_string(base + i1) + " " + std::to_string(base + i2) + " " + std::to_string(base + i3) +
         " " + std::to_string(base + i4) + " -1");
    state.pending_blank = 1;
}

void vrml_material_node(int diffuse, int emissive, int specular, double ambient_intensity,
                        double shininess, double transparency) {
    vrml_node("Material");
    // The first field goes on the line vrml_node already started; each later field gets a line of
    // its own.
    bool first = true;
    // Each field on a line of its own.
    auto field = [&first](const std::string& text) {
        if (state.column >= kLineLimit) vrml_newline();
        if (!first) vrml_newline();
        emit(text);
        first = false;
    };
    COORD rgb;
    if (diffuse >= 0) {
        color_by_index(diffuse, rgb);
        if (DiffersFrom(rgb, COORD(0.8, 0.8, 0.8))) field(format("diffuseColor %.2g %.2g %.2g", rgb.x, rgb.y, rgb.z));
    }
    if (emissive >= 0) {
        color_by_index(emissive, rgb);
        if (DiffersFrom(rgb, COORD(0, 0, 0))) field(format("emissiveColor %.2g %.2g %.2g", rgb.x, rgb.y, rgb.z));
    }
    if (specular >= 0) {
        color_by_index(specular, rgb);
        if (DiffersFrom(rgb, COORD(0, 0, 0))) field(format("specularColor %.2g %.2g %.2g", rgb.x, rgb.y, rgb.z));
    }
    char buffer[64];
    // A tolerance of 0.0005 lets a value within rounding of 0.2 count as the default.
    if (std::fabs(ambient_intensity - 0.2) > 0.0005) {
        std::snprintf(buffer, sizeof buffer, "ambientIntensity %.2g", ambient_intensity);
        field(buffer);
    }
    if (std::fabs(shininess - 0.2) > 0.0005) {
        std::snprintf(buffer, sizeof buffer, "shininess %.2g", shininess);
        field(buffer);
    }
    if (transparency != 0.0) {
        std::snprintf(buffer, sizeof buffer, "transparency %.2g", transparency);
        field(buffer);
    }
    vrml_close_node();
}

void vrml_shape_appearance(int emissive, int colour) {
    // vrml_fresh_line rather than vrml_newline, so following "Shape {" leaves no line of bare
    // indentation.
    vrml_fresh_line();
    vrml_node("appearance Appearance");
    // Ends in a letter, so the node opened next gives "material Material {".
    vrml_s("material");
    if (emissive == 0) {
        // Specular is palette colour 0 in both branches. Ambient and shininess equal 0.2 and are
        // left out, so the colour and "transparency 0.5" are what varies.
        vrml_material_node(colour, 0, 0, 0.2, 0.2, 0.5);
    } else {
        vrml_material_node(-1, colour, 0, 0.2, 0.2, 0.5);
    }
    vrml_close_node();
}

void vrml_bounds_fields(const COORD& centre, const COORD& size) {
    // The negated test also skips both fields when any extent is zero or NaN.
    if (!(size.x > 0.0 && size.y > 0.0 && size.z > 0.0)) return;
    vrml_newline();
    vrml_s("bboxCenter ");
    vrml_triple(centre.x, centre.y, centre.z);
    vrml_newline();
    vrml_s("bboxSize ");
    vrml_triple(size.x, size.y, size.z);
}

void vrml_viewpoint(const COORD& position, double /*unused*/, double field_of_view,
                    const char* description) {
    // Written as a negated >= so NaN is refused as well.
    if (!(field_of_view >= 0.0)) {
        state.fault = true;
        return;
    }
    vrml_newline();
    vrml_node("Viewpoint");
    vrml_s("position ");
    vrml_point(position.x, position.y, position.z);
    if (field_of_view > 0.0) {
        vrml_newline();
        vrml_s("fieldOfView");
        vrml_real(field_of_view);
    }
    if (description != nullptr) {
        vrml_newline();
        vrml_s("description ");
        vrml_quoted(description);
    }
    vrml_close_node();
}
