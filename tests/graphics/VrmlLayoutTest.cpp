/*
 * Tests the VRML text helpers by running calls inside layout_text, which returns the text they
 * wrote and, when given a flag, whether a fault was marked, then comparing that text with expected
 * strings or checking wrap rules on it. The cases cover indentation of nodes and lists, blanks
 * after text, wrapping of comma-separated points and blank-separated indices, quoting, DEF names,
 * calls that must write nothing, appearance, viewpoint and bounds fields. value_lines and
 * last_token_start split wrapped lists so the column limits can be checked without fixing exact
 * break points. A last test checks that the VRML reader rejects broken files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VrmlTestSupport.h"
#include "graphics/VrmlLayout.h"

namespace {

using vt::layout_text;
using vt::split_lines;

// The line that looks empty holds the six blanks of indentation written after Shape's brace;
// close_node then starts a new line at its opening's indentation before writing the brace.
TEST(VrmlLayout, NodesAndListsIndentByTwoAndCloseAtTheirOpeningsIndentation) {
    const std::string text = layout_text([] {
        vrml_header();
        vrml_newline();
        vrml_node("Group");
        vrml_list("children");
        vrml_node("Shape");
        vrml_close_node();
        vrml_close_list();
        vrml_close_node();
        vrml_newline();
    });
    EXPECT_EQ(text,
              "#VRML V2.0 utf8\n"
              "Group {\n"
              "  children [\n"
              "    Shape {\n"
              "      \n"
              "    }\n"
              "  ]\n"
              "}\n");
}

// "material" ends in a letter, so a blank comes before "Material"; "center " already ends in a
// blank and gets no second one; "x[" ends in a bracket, so 7 follows it directly.
TEST(VrmlLayout, TextEndingInALetterIsFollowedByABlankOtherwiseNot) {
    const std::string text = layout_text([] {
        vrml_s("material");
        vrml_node("Material");
        vrml_close_node();
        vrml_newline();
        vrml_s("center ");
        vrml_triple(1, 2.5, -3);
        vrml_newline();
        vrml_s("coord USE");
        vrml_line("MolScript_0");
        vrml_s("speed ");
        vrml_real(4);
        vrml_s("x[");
        vrml_int(7);
    });
    EXPECT_EQ(text,
              "material Material {\n"
              "  \n"
              "}\n"
              "center 1 2.5 -3\n"
              "coord USE MolScript_0\n"
              "speed 4 x[7");
}

// Each value line of a list: where the values start and whether the line
// was ended by the limit.
struct ValueLine {
    // The whole line, leading indentation included.
    std::string text;
    std::vector<int> starts;  // columns at which the values start
};

// Keeps only lines indented by exactly indent blanks, longer than the indent and without brackets,
// then records indent plus the column just past each separator. For "  1 0 0, 0.4 0 1" with ", "
// and indent 2 the starts are 2 and 9.
std::vector<ValueLine> value_lines(const std::string& text, const std::string& separator, int indent) {
    std::vector<ValueLine> result;
    for (const std::string& line : split_lines(text)) {
        if (line.size() <= static_cast<size_t>(indent) || line.find_first_not_of(' ') != static_cast<size_t>(indent)) {
            continue;
        }
        // Skips the "point [" and "]" lines that open and close the list.
        if (line.find('[') != std::string::npos || line.find(']') != std::string::npos) continue;
        ValueLine v;
        v.text = line;
        size_t at = static_cast<size_t>(indent);
        v.starts.push_back(static_cast<int>(at));
        while ((at = line.find(separator, at)) != std::string::npos) {
            at += separator.size();
            v.starts.push_back(static_cast<int>(at));
        }
        result.push_back(v);
    }
    return result;
}

TEST(VrmlLayout, PointsAreCommaSeparatedAndWrapBeforeStartingAtColumn70) {
    const std::string text = layout_text([] {
        vrml_list("point");
        // Forty points, so the count check below shows that no value was lost or split across
        // lines.
        for (int i = 0; i < 40; ++i) vrml_point(i * 1.25, -i * 0.5, 100.0 + i);
        vrml_close_list();
    });
    const auto lines = value_lines(text, ", ", 2);
    ASSERT_GT(lines.size(), 3u);
    int values = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const ValueLine& line = lines[k];
        SCOPED_TRACE(line.text);
        // No line starts with a comma; no line ends with one.
        EXPECT_NE(line.text.substr(2, 1), ",");
        EXPECT_NE(line.text.back(), ',');
        EXPECT_NE(line.text.back(), ' ');
        // Every value starts before column 70 ...
        for (int start : line.starts) EXPECT_LT(start, 70);
        // ... and a line is only ended once it has reached column 70.
        if (k + 1 < lines.size()) {
            // Only the last line may stay short; each earlier line must have reached column 70
            // before the break.
            EXPECT_GE(line.text.size(), 70u);
        }
        values += static_cast<int>(line.starts.size());
    }
    EXPECT_EQ(values, 40);
    // Points are written with two decimals and separated by ", ".
    EXPECT_NE(text.find("\n  0.00 0.00 100.00, 1.25 -0.50 101.00, "), std::string::npos);
}

// Where the last token of a line of indices starts: face tokens end in
// "-1", every other token is one number.
size_t last_token_start(const std::string& line, size_t indent) {
    // A face ends in "-1", so its whole group counts as one token. For "    0 3 4 -1 4 7 8 -1" the
    // search from size-3 skips the final "-1", finds the earlier "-1 " at column 10 and returns
    // 13, where "4 7 8 -1" starts.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "-1") == 0) {
        const size_t at = line.size() >= 5 ? line.rfind("-1 ", line.size() - 3) : std::string::npos;
        // With no earlier face on the line, the token starts at the indent.
        return at == std::string::npos || at < indent ? indent : at + 3;
    }
    const size_t blank = line.rfind(' ');
    return blank == std::string::npos || blank < indent ? indent : blank + 1;
}

TEST(VrmlLayout, IndicesAndIntegersAreBlankSeparatedAndWrapAtColumn70) {
    const std::string text = layout_text([] {
        vrml_node("Shape");
        vrml_list("coordIndex");
        // The base is added to each index: base 4j with 0, 3, 4 gives "4j 4j+3 4j+4 -1", and the
        // quad below gives "8 9 10 11 -1".
        for (int j = 0; j < 30; ++j) vrml_tri_indices(4 * j, 0, 3, 4);
        vrml_quad_indices(8, 0, 1, 2, 3);
        for (int j = 0; j < 40; ++j) vrml_int(j % 3);
        vrml_close_list();
        vrml_close_node();
    });
    const auto lines = value_lines(text, " ", 4);
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k].text;
        SCOPED_TRACE(line);
        EXPECT_NE(line.back(), ' ');
        // The last token starting before column 70 means a face group is never split by a wrap.
        EXPECT_LT(last_token_start(line, 4), 70u);
        if (k + 1 < lines.size()) {
            EXPECT_GE(line.size(), 70u);
        }
        // Rejoining the lines with single blanks must give the unbroken sequence, so a wrap only
        // replaces a blank.
        joined += (k ? " " : "") + line.substr(4);
    }
    std::string expected;
    for (int j = 0; j < 30; ++j) {
        expected += std::to_string(4 * j) + " " + std::to_string(4 * j + 3) + " " + std::to_string(4 * j + 4) + " -1 ";
    }
    expected += "8 9 10 11 -1";
    for (int j = 0; j < 40; ++j) expected += " " + std::to_string(j % 3);
    EXPECT_EQ(joined, expected);
}

TEST(VrmlLayout, AValueAfterNonValueTextTakesNoComma) {
    // Colours follow the same comma rule as points.
    const std::string text = layout_text([] {
        vrml_list("color");
        vrml_colour_value(1, 0, 0);
        vrml_colour_value(0.4, 0, 1);
        vrml_colour_value(0.713, 0.337, 0.875);
        vrml_close_list();
    });
    // No comma comes between "color [" and the first value; values drop trailing zeros and keep at
    // most two decimals.
    EXPECT_EQ(text, "color [\n  1 0 0, 0.4 0 1, 0.71 0.34 0.88\n]");
}

TEST(VrmlLayout, QuotedTextEscapesQuotesAndBackslashes) {
    const std::string text = layout_text([] {
        vrml_list("type");
        vrml_quoted("EXAMINE");
        vrml_quoted("FLY");
        vrml_newline();
        vrml_quoted("1\"AB\\C \"D");
    });
    // After vrml_newline the next value starts on a new indented line; each quote and backslash in
    // quoted text gets a backslash.
    EXPECT_EQ(text, "type [\n  \"EXAMINE\" \"FLY\"\n  \"1\\\"AB\\\\C \\\"D\"");
}

TEST(VrmlLayout, DefinitionNamesFollowTheVrmlIdentifierRules) {
    struct Case {
        const char* name;
        bool invalid;
    };
    // A digit, + or - is rejected only as the first character; quotes, comma, dot, brackets,
    // braces and backslash are rejected anywhere; empty and null names are invalid.
    const Case cases[] = {
        {"MolScript_0", false}, {"Clock", false},  {"a+b", false},  {"a-1", false},
        {"+a", true},           {"-a", true},      {"0a", true},    {"9", true},
        {"\"a", true},          {"'a", true},      {",a", true},    {".a", true},
        {"[a", true},           {"]a", true},      {"\\a", true},   {"{a", true},
        {"}a", true},           {"a\"b", true},    {"a'b", true},   {"a,b", true},
        {"a.b", true},          {"a[b", true},     {"a]b", true},   {"a\\b", true},
        {"a{b", true},          {"a}b", true},     {"", true},      {nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(vrml_invalid_def(c.name), c.invalid);
        bool fault = false;
        // An invalid name writes nothing, not even "DEF", and marks the fault.
        const std::string text = layout_text([&] { vrml_def(c.name); }, &fault);
        EXPECT_EQ(fault, c.invalid);
        EXPECT_EQ(text, c.invalid ? std::string() : std::string("DEF ") + c.name);
    }
}

TEST(VrmlLayout, CallsThatWouldBreakTheFileWriteNothingAndMarkAFault) {
    struct Case {
        const char* what;
        void (*call)();
    };
    const Case cases[] = {
        {"negative blanks", [] { pad_blanks(-1); }},
        {"negative triangle base", [] { vrml_tri_indices(-4, 0, 3, 4); }},
        {"negative triangle index", [] { vrml_tri_indices(0, 0, -3, 4); }},
        {"negative quad index", [] { vrml_quad_indices(0, 0, 1, 2, -1); }},
        {"empty node name", [] { vrml_node(""); }},
        {"null list name", [] { vrml_list(nullptr); }},
        {"empty text", [] { vrml_s(""); }},
        {"negative field of view", [] { vrml_viewpoint(COORD(0, 0, 1), 0, -0.5, "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool fault = false;
        // Each of these calls must leave the text empty and mark the fault.
        EXPECT_EQ(layout_text(c.call, &fault), "");
        EXPECT_TRUE(fault);
    }
    // Closing more than was opened keeps the indentation at 0.
    bool fault = false;
    // Closing with nothing open still writes "}" and marks the fault, but the indentation stays 0,
    // so Shape's contents start two blanks in.
    const std::string text = layout_text(
        [] {
            vrml_close_node();
            vrml_node("Shape");
        },
        &fault);
    EXPECT_TRUE(fault);
    EXPECT_EQ(text, "}Shape {\n  ");
    // A fresh file starts without the fault.
    EXPECT_EQ(layout_text([] { vrml_int(3); }, &fault), "3");
    EXPECT_FALSE(fault);
}

TEST(VrmlLayout, AppearanceOfFacesAndLinesIsHalfTransparent) {
    const std::string faces = layout_text([] {
        vrml_node("Shape");
        // First argument 0 gives a face appearance with diffuseColor; 1 gives lines with
        // emissiveColor; both carry transparency 0.5.
        vrml_shape_appearance(0, 1);
    });
    EXPECT_EQ(faces,
              "Shape {\n"
              "  appearance Appearance {\n"
              "    material Material {\n"
              "      diffuseColor 1 0 0\n"
              "      transparency 0.5\n"
              "    }\n"
              "  }");
    const std::string lines = layout_text([] { vrml_shape_appearance(1, 19); });
    EXPECT_EQ(lines,
              "appearance Appearance {\n"
              "  material Material {\n"
              "    emissiveColor 1 1 1\n"
              "    transparency 0.5\n"
              "  }\n"
              "}");
    // Black lines: the emissive default is left out.
    const std::string black = layout_text([] { vrml_material_node(-1, 0, 0, 0.3, 0.2, 0); });
    EXPECT_EQ(black, "Material {\n  ambientIntensity 0.3\n}");
}

TEST(VrmlLayout, ViewpointAndBounds) {
    const std::string text = layout_text([] {
        vrml_bounds_fields(COORD(1, 2, 3), COORD(10, 20.5, 2));
        // One size component of 0 makes the call write neither field.
        vrml_bounds_fields(COORD(1, 2, 3), COORD(10, 0, 2));  // nothing: a size of 0
        // A field of view of 0 is left out, as is a null description; positions always show two
        // decimals.
        vrml_viewpoint(COORD(1, 2, 44), 0, 0, "overall default");
        vrml_viewpoint(COORD(0, 0, 5), 0, 0.8, nullptr);
        vrml_newline();
    });
    EXPECT_EQ(text,
              "bboxCenter 1 2 3\n"
              "bboxSize 10 20.5 2\n"
              "Viewpoint {\n"
              "  position 1.00 2.00 44.00\n"
              "  description \"overall default\"\n"
              "}\n"
              "Viewpoint {\n"
              "  position 0.00 0.00 5.00\n"
              "  fieldOfView 0.8\n"
              "}\n");
}

}  // namespace

namespace {

// The reader is the judge of every written file: make sure it objects.
TEST(VrmlReader, RejectsBrokenFilesAndAcceptsAGoodOne) {
    // The case file is written into this temporary directory and read back from the path that
    // write returns.
    TempDir dir("vrml-reader");
    struct Case {
        const char* what;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"good", "#VRML V2.0 utf8\nShape { geometry Box { size 1 1 1 } }\n", true},
        {"missing number", "#VRML V2.0 utf8\nShape { geometry Box { size 1 1 } }\n", false},
        {"unknown field", "#VRML V2.0 utf8\nShape { geometri Box { size 1 1 1 } }\n", false},
        {"unclosed string", "#VRML V2.0 utf8\nViewpoint { description \"a\\\" }\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vt::ReaderResult r = vt::read_vrml(dir.write("case.wrl", c.text));
        // On a wrong verdict the reader's error text is printed.
        EXPECT_EQ(r.Accepted(), c.accepted) << r.errors;
    }
}

}  // namespace
