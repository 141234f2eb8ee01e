// The PostScript plot document: its fixed prolog, pages, the state it
// writes only on change, shapes, text placement and escaping, tick labels,
// and Ghostscript's verdict on a document that uses every operation.
#include <gtest/gtest.h>

#include <string>

#include "GraphicsTestSupport.h"
#include "graphics/ColorTable.h"
#include "graphics/PSPlot.h"

namespace {

// The prolog as the document format fixes it, byte for byte.
const char* const kProlog = R"(%!PS-Adobe-3.0
%%BoundingBox: (atend)
%%DocumentNeededResources: font Times-Roman Symbol
%%Pages: (atend)
%%EndComments
%%BeginProlog
/R { setrgbcolor } bind def
/G { setgray } bind def
/H { sethsbcolor } bind def
/LW { setlinewidth } bind def
/D { 0 setdash 0 setlinecap } bind def
/ND { [] 0 setdash 1 setlinecap } bind def
/RS { gsave setrgbcolor } bind def
/HS { gsave sethsbcolor } bind def
/GS { gsave setgray } bind def
/M { moveto } bind def
/L { moveto lineto stroke } bind def
/PT { 2 copy moveto lineto stroke } bind def
/SC { 1 G } def
/SS { newpath 0 360 arc gsave SC fill grestore stroke } bind def
/SD {
  3 copy newpath 0 360 arc gsave SC fill 0 setgray 0.5 setlinewidth
  3 copy 0.94 mul 260 350 arc stroke 3 copy 0.87 mul 275 335 arc stroke
  3 copy 0.79 mul 295 315 arc stroke 3 copy 0.8 mul 115 135 arc
  3 copy 0.6 mul 135 115 arcn closepath gsave 1 setgray fill grestore stroke
  3 copy 0.7 mul 115 135 arc stroke 3 copy 0.6 mul 124.9 125 arc
  0.8 mul 125 125.1 arc stroke grestore stroke
 } bind def
/T { moveto lineto lineto fill grestore } bind def
/TB { moveto lineto lineto closepath stroke grestore } bind def
/T1 { 4 copy 10 4 roll T moveto lineto stroke } bind def
/B { moveto lineto lineto lineto closepath stroke grestore } bind def
/P { moveto lineto lineto lineto fill grestore } bind def
/P1 { 4 copy 12 4 roll P moveto lineto stroke } bind def
/P2 { 8 2 roll P1 } bind def
/P3 { 8 4 roll P1 } bind def
/P4 { 8 -2 roll P1 } bind def
/P12 { 8 copy P moveto lineto lineto stroke pop pop } bind def
/P13 { 8 copy P moveto lineto moveto lineto stroke } bind def
/P14 { 8 copy P 8 -2 roll moveto lineto lineto stroke pop pop } bind def
/P23 { 8 2 roll P12 } bind def
/P34 { 8 4 roll P12 } bind def
/P123 { 8 copy P moveto lineto lineto lineto stroke } bind def
/P134 { 8 copy P 4 2 roll moveto lineto 4 2 roll lineto lineto stroke } bind def
/P1234 { 8 copy P moveto lineto lineto lineto closepath stroke } bind def
/FR { /Times-Roman findfont } bind def
/FG { /Symbol findfont } bind def
/PR { scalefont setfont show } bind def
/C {
  1 index scalefont setfont
  exch stringwidth pop -2 div exch -3 div rmoveto
 } bind def
/CR90 {
  1 index scalefont setfont
  exch stringwidth pop -2 div exch 3 div exch rmoveto
 } bind def
/R90 { gsave currentpoint translate 90 rotate } bind def
/PRB { gsave setlinewidth 3 copy scalefont setfont
  false charpath BC stroke grestore } bind def
/EA {
  matrix currentmatrix 8 1 roll 7 -2 roll translate
  4 -1 roll rotate 3 -1 roll 1 scale 0 0 5 2 roll arc setmatrix
 } bind def
/SP { moveto lineto -90 90 EA closepath gsave } bind def
/SF { fill grestore stroke } bind def
%%EndProlog
%%BeginSetup
%%IncludeResource: font Times-Roman
%%IncludeResource: font Symbol
%%EndSetup
save
)";

// The opening of page 1 that follows the prolog. It saves the page state, pushes a mark, and sets
// the starting state of line width 0.2, gray 0 and a solid dash. The state tests rely on this:
// width 0.21 and colour (0.0004, 0, 0) count as unchanged from it and write nothing.
const char* const kPageStart =
    "%%Page: 1 1\n/saveobjp save def\nmark\n"
    "1 setlinecap 1 setlinejoin 0.2 setlinewidth 0 setgray [ ] 0 setdash newpath\n";
// The close of a one-page document. It ends with a second "%%Page: 1 1" line after the trailer, so
// a document's last page number appears twice.
const char* const kTrailer1 =
    "showpage\ncleartomark\nsaveobjp restore\n%%Trailer\nrestore\n%%Page: 1 1\n";

// What the drawing writes between the opening of an unframed document and
// its trailer.
template <typename Draw>
std::string body_of(Draw draw) {
    // The 0 asks for an unframed page, so the body has no border rectangle or tag, which a 1 would
    // add.
    const std::string all = gt::document_text(draw, 0);
    const std::string head = std::string(kProlog) + kPageStart;
    // If the head differs, the check fails but the slice below still runs, so the body shown in a
    // failure is cut at the wrong place.
    EXPECT_EQ(all.compare(0, head.size(), head), 0);
    // rfind takes the last "showpage" group, the document trailer. A page ended by NewPage writes
    // "cleartomark ... showpage" in a different order, so this marker never matches there.
    const size_t tail = all.rfind("showpage\ncleartomark\nsaveobjp restore\n%%Trailer");
    return all.substr(head.size(), tail - head.size());
}

// open_memstream owns its buffer until free. text and size are set only once the stream is flushed
// or closed, so the comparison must come after fclose.
TEST(PSPlotDocument, PrologBytes) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ps_write_prolog(out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size), kProlog);
    std::free(text);
}

// A frame of 1 adds a border rectangle from (30, 30) to (582, 780) and a Helvetica 10 tag. RS
// opens a gsave that B closes, so the border's colour is not kept as the tracked colour.
TEST(PSPlotDocument, OpenAndCloseGiveOnePageAndTheTrailer) {
    const std::string unframed = gt::document_text([](PSPlot&) {}, 0);
    EXPECT_EQ(unframed, std::string(kProlog) + kPageStart + kTrailer1);

    const std::string framed = gt::document_text([](PSPlot&) {}, 1);
    const std::string frame =
        "0.00 0.00 0.00 RS 30.00 30.00 30.00 780.00 582.00 780.00 582.00 30.00 B\n"
        "/Helvetica findfont   10.00000 scalefont setfont\n/Baselineskip 10 def\n"
        "40.00 770.00 moveto\n(KESTRIX) show\n";
    EXPECT_EQ(framed, std::string(kProlog) + kPageStart + frame + kTrailer1);
    // Ghostscript is run only when installed; without it only the bytes are compared.
    if (gt::ghostscript_available()) {
        EXPECT_TRUE(gt::ghostscript_text(framed).Accepted());
        EXPECT_TRUE(gt::ghostscript_text(unframed).Accepted());
    }
}

// A page holding only its frame and tag counts as empty, so both NewPage calls are no-ops and the
// bytes match a plain open.
TEST(PSPlotDocument, NewPageOnAnEmptyPageWritesNothing) {
    // Right after opening, and a framed page with only its frame and tag.
    const std::string once = gt::document_text([](PSPlot&) {}, 1);
    const std::string twice = gt::document_text(
        [](PSPlot& plot) {
            plot.NewPage(1);
            plot.NewPage(1);
            EXPECT_EQ(plot.PageNumber(), 1);
            EXPECT_TRUE(plot.PageEmpty());
        },
        1);
    EXPECT_EQ(once, twice);

    // The Line makes page 1 used, so the first NewPage(0) starts page 2; page 2 is still empty, so
    // the second NewPage(0) writes nothing.
    const std::string two_pages = gt::document_text(
        [](PSPlot& plot) {
            plot.Line(1, 2, 3, 4);
            EXPECT_FALSE(plot.PageEmpty());
            plot.NewPage(0);
            plot.NewPage(0);
            EXPECT_EQ(plot.PageNumber(), 2);
        },
        0);
    EXPECT_NE(two_pages.find("1.00 2.00 3.00 4.00 L\ncleartomark\nsaveobjp restore\nshowpage\n"
                             "%%Page: 2 2\n"),
              std::string::npos);
    // Two: the page's own heading and the closing line after the trailer, which repeats the last
    // page number.
    EXPECT_EQ(gt::count_of(two_pages, "%%Page: 2 2\n"), 2);  // the page and the trailer's line
    if (gt::ghostscript_available()) {
        EXPECT_TRUE(gt::ghostscript_text(two_pages).Accepted());
    }
}

// Each case lists the exact bytes written after the page opening. An empty string means the call
// matched the tracked state, so nothing was written.
TEST(PSPlotDocument, StateIsWrittenOnlyWhenItChanges) {
    const struct {
        const char* what;
        void (*draw)(PSPlot&);
        const char* written;
    } cases[] = {
        {"dash 1 after opening", [](PSPlot& p) { p.SetDash(1); }, ""},
        {"dash 5 after 2", [](PSPlot& p) { p.SetDash(2); p.SetDash(5); },
         "[1 1] 0 setdash\n[] 0 setdash\n"},
        {"dash styles", [](PSPlot& p) { p.SetDash(3); p.SetDash(4); p.SetDash(4); },
         "[3 4 3] 0 setdash\n[0.3 2.5] 0 setdash\n"},
        {"width 0.21 after 0.2", [](PSPlot& p) { p.SetLineWidth(0.21); }, ""},
        {"width 0.211", [](PSPlot& p) { p.SetLineWidth(0.211); }, "0.211 LW\n"},
        {"width back and forth", [](PSPlot& p) { p.SetLineWidth(1.5); p.SetLineWidth(1.5); p.SetLineWidth(0.2); },
         "1.5 LW\n0.2 LW\n"},
        {"same colour", [](PSPlot& p) { p.SetColor(0.0004, 0, 0); }, ""},
        {"colour", [](PSPlot& p) { p.SetColor(COORD(1, 0.5, 0)); p.SetColor(1, 0.5, 0.0002); },
         "1 0.5 0 R\n"},
        {"font kinds", [](PSPlot& p) { p.SetFont(1, 12, 0); p.SetFont(9, 12, 0); },
         "/Times-Bold findfont   12.00000 scalefont setfont\n/Baselineskip 10 def\n"
         "/Baselineskip 10 def\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(body_of(c.draw), c.written) << c.what;
}

// PageEmpty follows use of the page, not the bytes written. A width change too small to write
// still marks the page as used, but an unchanged colour or dash does not.
TEST(PSPlotDocument, EmptyPageFlagFollowsWhatIsWritten) {
    gt::document_text([](PSPlot& plot) {
        EXPECT_TRUE(plot.PageEmpty());
        plot.SetColor(0, 0, 0);  // unchanged: nothing written
        plot.SetDash(1);
        EXPECT_TRUE(plot.PageEmpty());
        plot.SetLineWidth(0.205);  // nothing written, but the page is used
        EXPECT_FALSE(plot.PageEmpty());
        // Page 1 was marked used by the width call alone, so NewPage starts page 2 even though
        // nothing was drawn on page 1.
        plot.NewPage(1);
        EXPECT_EQ(plot.PageNumber(), 2);
        plot.SetColor(1, 0, 0);
        EXPECT_FALSE(plot.PageEmpty());
    });
}

// Font kind 6 at size 10 writes the Helvetica line. Alignments 2 and 4 centre the text, 5 and 6
// right-align it, and 3, 4 and 6 move it down 5 points at this size. Alignments 0 and 7 write only
// the moveto.
TEST(PSPlotDocument, TextAlignmentsAngleAndEscaping) {
    const struct {
        int alignment;
        const char* written;
    } cases[] = {
        {1, "(ab) show\n"},
        {2, "(ab) dup stringwidth pop -0.5 mul\n0 rmoveto show\n"},
        {3, "(ab) 0.0     -5.00000 rmoveto show\n"},
        {4, "(ab) dup stringwidth pop -0.5 mul\n     -5.00000 rmoveto show\n"},
        {5, "(ab) dup stringwidth pop -1.0 mul\n0 rmoveto show\n"},
        {6, "(ab) dup stringwidth pop -1.0 mul\n    -5.00000 rmoveto show\n"},
        {0, ""},
        {7, ""},
    };
    const std::string font = "/Helvetica findfont   10.00000 scalefont setfont\n/Baselineskip 10 def\n";
    for (const auto& c : cases) {
        const std::string body = body_of([&](PSPlot& p) { p.DrawText("ab", 6, 10, 1, 2, c.alignment); });
        EXPECT_EQ(body, font + "1.00 2.00 moveto\n" + c.written) << c.alignment;
    }

    // A non-zero angle from SetFont wraps the text in gsave, translate and rotate, and grestore
    // restores the unrotated state after the show.
    const std::string rotated = body_of([](PSPlot& p) {
        p.SetFont(6, 10, 90);
        p.ShowText("y", 5, 6, 1);
    });
    EXPECT_EQ(rotated, font + "5.00 6.00 moveto\ngsave currentpoint translate\n    90.00000 rotate\n"
                              "(y) show\ngrestore\n");

    // Escaped: trailing blanks and control characters dropped, parentheses
    // and backslashes escaped; ShowText keeps the text as it is.
    EXPECT_EQ(ps_escape_text("a(b)c\\ \t\n "), "a\\(b\\)c\\\\");
    // Only trailing blanks are dropped; a blank inside the text stays.
    EXPECT_EQ(ps_escape_text("x y"), "x y");
    // Text made only of blanks and control characters escapes to an empty string.
    EXPECT_EQ(ps_escape_text("  \n"), "");
    const std::string both = body_of([](PSPlot& p) {
        p.SetFont(6, 10, 0);
        p.ShowEscapedText("(1A)\\  ", 0, 0, 1);
        // ShowText writes the backslash as given, so "\141" reaches PostScript as an octal escape.
        // ShowEscapedText above would have doubled it.
        p.ShowText("\\141", 0, 0, 1);
    });
    EXPECT_NE(both.find("(\\(1A\\)\\\\) show\n"), std::string::npos) << both;
    EXPECT_NE(both.find("(\\141) show\n"), std::string::npos) << both;
}

// Each shape wraps its colour in RS and grestore, so it leaves the tracked colour alone. Fill 1
// uses the filling procedure P; fill 0 uses the outline TB.
TEST(PSPlotDocument, ShapesWriteTheirOwnColour) {
    const std::string body = body_of([](PSPlot& p) {
        p.Rectangle(1, 2, 3, 4, COORD(1, 0, 0), 1);
        const double tx[3] = {0, 1, 2}, ty[3] = {3, 4, 5};
        p.Triangle(tx, ty, COORD(0, 1, 0), 0);
        p.Arc(10, 20, 5, 0, 90, COORD(0, 0, 1), 1);
        p.Arc(10, 20, 5, 0, 360, COORD(0, 0, 0), 0);
    });
    // Corners are written as (x1, y1), (x1, y2), (x2, y2), (x2, y1). A filled arc starts with a
    // moveto to the centre, making a wedge; an outlined arc has no moveto, only the curve.
    EXPECT_EQ(body,
              "1.00 0.00 0.00 RS 1.00 2.00 1.00 4.00 3.00 4.00 3.00 2.00 P\n"
              "0.00 1.00 0.00 RS 0.00 3.00 1.00 4.00 2.00 5.00 TB\n"
              "0.00 0.00 1.00 RS\nnewpath\n10.00 20.00 moveto\n10.00 20.00 5.00 0.00 90.00 arc\n"
              "fill\ngrestore\n"
              "0.00 0.00 0.00 RS\nnewpath\n10.00 20.00 5.00 0.00 360.00 arc\nstroke\ngrestore\n");
}

// The requested x extent of 20 to 600 is narrowed to 60 to 552, while 100 to 500 in y is kept. The
// cells are the box split 36 ways, e.g. (552 - 60) / 36 ≈ 13.667.
TEST(PSPlotDocument, PlotBoxStaysInsideThePage) {
    gt::document_text([](PSPlot& plot) {
        plot.SetPlotXExtent(20, 600);
        EXPECT_DOUBLE_EQ(plot.PlotBox().x_min, 60);
        EXPECT_DOUBLE_EQ(plot.PlotBox().x_max, 552);
        EXPECT_NEAR(plot.CellWidth(), 492.0 / 36, 1e-12);
        plot.SetPlotYExtent(100, 500);
        EXPECT_DOUBLE_EQ(plot.PlotBox().y_min, 100);
        EXPECT_DOUBLE_EQ(plot.PlotBox().y_max, 500);
        EXPECT_NEAR(plot.CellHeight(), 400.0 / 36, 1e-12);
    });
    gt::document_text([](PSPlot& plot) {
        // The default cells: 11.2222 × 36 ≈ 404 points wide and 11 × 36 = 396 points high.
        EXPECT_NEAR(plot.CellWidth(), 11.2222, 1e-4);
        EXPECT_DOUBLE_EQ(plot.CellHeight(), 11.0);
        EXPECT_DOUBLE_EQ(plot.MapX(0), 306);
        EXPECT_DOUBLE_EQ(plot.MapY(180), 689);
    });
}

// Format 0 rounds halves away from zero (22.5 gives 23, -22.5 gives -23) and writes -0.4 as "0"
// with no sign. Formats 1 to 3 give that many decimals, so -15 becomes "-15.0".
TEST(PSPlotDocument, TickLabelsAreRoundedByTheirFormat) {
    const struct {
        double value;
        int format;
        const char* label;
    } cases[] = {
        {-22.5, 0, "-23"}, {22.5, 0, "23"}, {22.4, 0, "22"}, {-0.4, 0, "0"}, {180, 0, "180"},
        {1.5, 1, "1.5"},   {1.46, 2, "1.46"}, {1.4567, 3, "1.457"}, {-15, 1, "-15.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ps_tick_label(c.value, c.format), c.label) << c.value;

    // Ticks every 45 degrees of the default range, labels below and left.
    const std::string body = body_of([](PSPlot& p) { p.DrawAxes(1, 6, 12, 8, 0, 0, 0); });
    // Each label is counted twice, once on the axis below and once on the axis at the left.
    for (const char* label : {"(-180)", "(-135)", "(-90)", "(-45)", "(0)", "(45)", "(90)", "(135)", "(180)"})
        EXPECT_EQ(gt::count_of(body, std::string(label) + " dup"), 2) << label;
    EXPECT_NE(body.find("[1 1] 0 setdash"), std::string::npos);  // the grid
    EXPECT_NE(body.find("(Phi (degrees)) dup"), std::string::npos);
}

// Every operation once, with several pages: a file Ghostscript runs through.
TEST(PSPlotDocument, GhostscriptAcceptsEveryOperation) {
    if (!gt::ghostscript_available()) GTEST_SKIP() << "no Ghostscript";
    const std::string text = gt::document_text([](PSPlot& p) {
        p.SetTitle("Title (with parentheses)");
        p.DrawAxes(1, 6, 12, 8, 0, 0, 1);
        // A 36 × 36 map with values 0 to 7 repeating, so every region value is drawn.
        int cells[36 * 36] = {};
        for (int i = 0; i < 36 * 36; ++i) cells[i] = i % 8;
        p.DrawRegionMap(cells);
        // Shapes 0 to 5 with the fourth argument alternating 0 and 1, then one marker with a text
        // label.
        for (int shape = 0; shape <= 5; ++shape) {
            p.DrawMarker(-100 + 30 * shape, 10, COORD(1, 0, 0), shape, shape % 2, nullptr);
        }
        p.DrawMarker(0, 0, COORD(0, 0, 0), 1, 1, "12");
        p.DrawBar(-10, 10, -20, 20, COORD(0.5, 0, 1));
        for (int dash = 1; dash <= 5; ++dash) p.DrawDataLine(-170, 10 * dash, 170, 10 * dash, dash);
        p.NewPage(1);
        const double x[4] = {100, 200, 200, 100}, y[4] = {100, 100, 200, 200};
        // Every one of the thirteen P procedures the prolog defines, each on the same square.
        for (const char* proc : {"P", "P1", "P2", "P3", "P4", "P12", "P13", "P14", "P23", "P34",
                                 "P123", "P134", "P1234"})
            p.Quad(COORD(0, 1, 0), x, y, proc);
        p.Quadrilateral(x, y, COORD(0, 0, 1), 0);
        // Alignments 0 to 7 include the two that write only a moveto. The font kind wraps back to
        // 0 at 7, and odd alignments are rotated 90 degrees.
        for (int align = 0; align <= 7; ++align) {
            p.SetFont(align % 7, 10, align % 2 ? 90 : 0);
            p.ShowText("\\141\\142", 300, 100 + 20 * align, align);
            p.ShowEscapedText("(a)\\b)", 400, 100 + 20 * align, align);
        }
        p.DrawLabelledBox(100, 300, 400, 600, "(a)");
        p.NewPage(0);
        // A start angle above the end angle, so the arc passes through 0 degrees.
        p.Arc(300, 300, 50, 300, 30, COORD(0.1, 0.1, 0.1), 1);
    });
    const auto result = gt::ghostscript_text(text);
    EXPECT_TRUE(result.Accepted()) << result.output;
}

// A 150-character base name: FileName must return it in full, and the file must be created under
// it.
TEST(PSPlotDocument, LongFileNames) {
    TempDir dir("plot");
    const std::string name = dir.file(std::string(150, 'n') + ".ps");
    PSPlot plot;
    ASSERT_TRUE(plot.Open(name, 1));
    EXPECT_EQ(plot.FileName(), name);
    plot.Line(0, 0, 1, 1);
    EXPECT_TRUE(plot.Close());
    EXPECT_NE(gt::read_file(name).find("0.00 0.00 1.00 1.00 L\n"), std::string::npos);
}

// A failed Open leaves the plot closed, so drawing and NewPage write nothing and Close reports
// failure.
TEST(PSPlotDocument, FileThatCannotBeCreated) {
    PSPlot plot;
    EXPECT_FALSE(plot.Open("/nonexistent-folder/plot.ps", 1));
    EXPECT_FALSE(plot.IsOpen());
    plot.Line(0, 0, 1, 1);  // nothing to write to, and no crash
    plot.NewPage(1);
    EXPECT_FALSE(plot.Close());
}

}  // namespace
