/*
 * Writes PostScript plots as a sequence of text commands through one FILE stream. Open or
 * OpenStream runs Start, which resets the tracked state, writes the prolog and begins page 1.
 * Drawing calls then write lines that call the prolog's short procedures. NewPage and Close end
 * pages with the save/mark pairs that NewPage opens. Write is the single output path and does
 * nothing while no stream is open, so every drawing call before Open or after Close produces no
 * output. Line width, dash and colour are tracked so unchanged settings write nothing, and
 * page_empty_ records whether anything has been drawn on the current page.
 */
#include "graphics/PSPlot.h"

#include <cmath>
#include <cstdarg>

#include "graphics/ColorTable.h"

namespace {

// Procedures RS, HS and GS open a gsave together with a colour, and the shape procedures T, TB, B
// and P end with the matching grestore. A shape drawn after a colour prefix therefore leaves the
// current colour unchanged. The final "save" is undone by the "restore" that Close writes after
// the trailer comment.
constexpr const char* kProlog[] = {
    "%!PS-Adobe-3.0",
    "%%BoundingBox: (atend)",
    "%%DocumentNeededResources: font Times-Roman Symbol",
    "%%Pages: (atend)",
    "%%EndComments",
    "%%BeginProlog",
    "/R { setrgbcolor } bind def",
    "/G { setgray } bind def",
    "/H { sethsbcolor } bind def",
    "/LW { setlinewidth } bind def",
    "/D { 0 setdash 0 setlinecap } bind def",
    "/ND { [] 0 setdash 1 setlinecap } bind def",
    "/RS { gsave setrgbcolor } bind def",
    "/HS { gsave sethsbcolor } bind def",
    "/GS { gsave setgray } bind def",
    "/M { moveto } bind def",
    "/L { moveto lineto stroke } bind def",
    "/PT { 2 copy moveto lineto stroke } bind def",
    "/SC { 1 G } def",
    "/SS { newpath 0 360 arc gsave SC fill grestore stroke } bind def",
    "/SD {",
    "  3 copy newpath 0 360 arc gsave SC fill 0 setgray 0.5 setlinewidth",
    "  3 copy 0.94 mul 260 350 arc stroke 3 copy 0.87 mul 275 335 arc stroke",
    "  3 copy 0.79 mul 295 315 arc stroke 3 copy 0.8 mul 115 135 arc",
    "  3 copy 0.6 mul 135 115 arcn closepath gsave 1 setgray fill grestore stroke",
    "  3 copy 0.7 mul 115 135 arc stroke 3 copy 0.6 mul 124.9 125 arc",
    "  0.8 mul 125 125.1 arc stroke grestore stroke",
    " } bind def",
    "/T { moveto lineto lineto fill grestore } bind def",
    "/TB { moveto lineto lineto closepath stroke grestore } bind def",
    "/T1 { 4 copy 10 4 roll T moveto lineto stroke } bind def",
    "/B { moveto lineto lineto lineto closepath stroke grestore } bind def",
    "/P { moveto lineto lineto lineto fill grestore } bind def",
    "/P1 { 4 copy 12 4 roll P moveto lineto stroke } bind def",
    "/P2 { 8 2 roll P1 } bind def",
    "/P3 { 8 4 roll P1 } bind def",
    "/P4 { 8 -2 roll P1 } bind def",
    "/P12 { 8 copy P moveto lineto lineto stroke pop pop } bind def",
    "/P13 { 8 copy P moveto lineto moveto lineto stroke } bind def",
    "/P14 { 8 copy P 8 -2 roll moveto lineto lineto stroke pop pop } bind def",
    "/P23 { 8 2 roll P12 } bind def",
    "/P34 { 8 4 roll P12 } bind def",
    "/P123 { 8 copy P moveto lineto lineto lineto stroke } bind def",
    "/P134 { 8 copy P 4 2 roll moveto lineto 4 2 roll lineto lineto stroke } bind def",
    "/P1234 { 8 copy P moveto lineto lineto lineto closepath stroke } bind def",
    "/FR { /Times-Roman findfont } bind def",
    "/FG { /Symbol findfont } bind def",
    "/PR { scalefont setfont show } bind def",
    "/C {",
    "  1 index scalefont setfont",
    "  exch stringwidth pop -2 div exch -3 div rmoveto",
    " } bind def",
    "/CR90 {",
    "  1 index scalefont setfont",
    "  exch stringwidth pop -2 div exch 3 div exch rmoveto",
    " } bind def",
    "/R90 { gsave currentpoint translate 90 rotate } bind def",
    "/PRB { gsave setlinewidth 3 copy scalefont setfont",
    "  false charpath BC stroke grestore } bind def",
    "/EA {",
    "  matrix currentmatrix 8 1 roll 7 -2 roll translate",
    "  4 -1 roll rotate 3 -1 roll 1 scale 0 0 5 2 roll arc setmatrix",
    " } bind def",
    "/SP { moveto lineto -90 90 EA closepath gsave } bind def",
    "/SF { fill grestore stroke } bind def",
    "%%EndProlog",
    "%%BeginSetup",
    "%%IncludeResource: font Times-Roman",
    "%%IncludeResource: font Symbol",
    "%%EndSetup",
    "save",
};

// Index 0 is empty so the font kinds 1 to 6 of the header index this array directly; each line
// takes the size as its one printf argument.
constexpr const char* kFontLines[] = {
    nullptr,
    "/Times-Bold findfont %10.5f scalefont setfont\n",
    "/Helvetica-Oblique findfont %10.5f scalefont setfont\n",
    "/Courier-Bold findfont %10.5f scalefont setfont\n",
    "/Symbol findfont %10.5f scalefont setfont\n",
    "/Times-Roman findfont %10.5f scalefont setfont\n",
    "/Helvetica findfont %10.5f scalefont setfont\n",
};

constexpr double kMargin = 30.0;  // SetPlot*Extent keeps the box this far inside the page
constexpr int kRegionCells = 36;

const COORD kBlack(0, 0, 0);

// Colour of a region-map cell: bits 1 A-DNA, 2 B-DNA, 4 Z-DNA.
int region_color(int bits) {
    // Only the low three bits count, so 8 behaves as 0. A cell with no bits returns -1 and is left
    // undrawn by DrawRegionMap. Combinations get their own colours, for example bits 1 and 2 (A
    // and B) give 3, which maps to index 7.
    switch (bits & 7) {
        case 7: return 11;  // brown
        case 3: return 7;   // light-green
        case 6: return 10;  // purple
        case 5: return 6;   // orange
        case 1: return 4;   // yellow
        case 2: return 16;  // light-blue
        case 4: return 1;   // red
        default: return -1;
    }
}

}  // namespace

void ps_write_prolog(FILE* out) {
    // Each prolog line is written followed by a newline, in array order.
    for (const char* line : kProlog) {
        std::fputs(line, out);
        std::fputc('\n', out);
    }
}

void ps_show_text(FILE* out, const char* text, double angle, double size, int alignment) {
    // The rotation is placed inside gsave so the grestore at the end undoes both the translate and
    // the rotate; the current point itself is left where show ends it.
    if (angle != 0.0) {
        std::fputs("gsave currentpoint translate\n", out);
        std::fprintf(out, "%12.5f rotate\n", angle);
    }
    // Only the lowered alignments use the size, to drop the text by half of it. For example size
    // 10 gives a relative move of -5 points.
    const double lowered = -0.5 * size;
    switch (alignment) {
        case kAlignStart: std::fprintf(out, "(%s) show\n", text); break;
        case kAlignCentre:
            // The centred forms leave the text and minus half its width on the stack, then move by
            // that width and 0 and show. An unknown alignment writes nothing at all.
            std::fprintf(out, "(%s) dup stringwidth pop -0.5 mul\n", text);
            std::fputs("0 rmoveto show\n", out);
            break;
        case kAlignStartLowered: std::fprintf(out, "(%s) 0.0 %12.5f rmoveto show\n", text, lowered); break;
        case kAlignCentreLowered:
            std::fprintf(out, "(%s) dup stringwidth pop -0.5 mul\n", text);
            std::fprintf(out, " %12.5f rmoveto show\n", lowered);
            break;
        case kAlignEnd:
            std::fprintf(out, "(%s) dup stringwidth pop -1.0 mul\n", text);
            std::fputs("0 rmoveto show\n", out);
            break;
        case kAlignEndLowered:
            std::fprintf(out, "(%s) dup stringwidth pop -1.0 mul\n", text);
            std::fprintf(out, "%12.5f rmoveto show\n", lowered);
            break;
        default: break;
    }
    if (angle != 0.0) std::fputs("grestore\n", out);
}

std::string ps_escape_text(const std::string& text) {
    // Trailing bytes 1 to 32 (control characters and blanks) are dropped; a trailing NUL byte
    // stops the trimming because it is below 1. For example "ab) \n" becomes "ab\)".
    size_t end = text.size();
    while (end > 0) {
        const unsigned char c = static_cast<unsigned char>(text[end - 1]);
        if (c < 1 || c > 32) break;
        --end;
    }
    std::string escaped;
    escaped.reserve(end + 8);
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        // Parentheses and backslashes would end or alter a PostScript string literal, so each one
        // gets a preceding backslash.
        if (c == '(' || c == ')' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string ps_tick_label(double value, int format) {
    char buffer[64] = "";
    switch (format) {
        // Format 0 rounds with lround, so 45.5 gives "46" and -45.5 gives "-46". Formats 1 to 3
        // pad to width 6, for example 5.0 becomes "   5.0" before trimming. Any other format
        // leaves the buffer empty and returns "".
        case 0: std::snprintf(buffer, sizeof buffer, "%ld", std::lround(value)); break;
        case 1: std::snprintf(buffer, sizeof buffer, "%6.1f", value); break;
        case 2: std::snprintf(buffer, sizeof buffer, "%6.2f", value); break;
        case 3: std::snprintf(buffer, sizeof buffer, "%6.3f", value); break;
        default: break;
    }
    const char* start = buffer;
    while (*start == ' ') ++start;
    return start;
}

PSPlot::~PSPlot() {
    // Close sets out_ to null, so a document that was already closed is not closed a second time
    // here.
    if (out_ != nullptr) Close();
}

void PSPlot::Write(const char* format, ...) {
    // This guard is what makes every drawing method harmless on a closed document.
    if (out_ == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
}

bool PSPlot::Open(const std::string& file_name, int framed) {
    // Reopening an open document first ends the old one completely, including its trailer and
    // commit.
    if (out_ != nullptr) Close();
    auto file = std::make_unique<WholeOutputFile>(file_name);
    FILE* stream = file->Open();
    // On failure the members are left untouched, so the document stays closed and FileName keeps
    // its previous value.
    if (stream == nullptr) return false;
    file_name_ = file_name;
    file_ = std::move(file);
    out_ = stream;
    Start(framed);
    return true;
}

void PSPlot::OpenStream(FILE* stream, int framed) {
    if (out_ != nullptr) Close();
    // The stream is not owned: Close flushes it and checks it for errors, but leaves it open for
    // the caller.
    file_name_.clear();
    file_.reset();
    out_ = stream;
    Start(framed);
}

void PSPlot::Start(int framed) {
    title_.clear();
    x_label_ = "Phi (degrees)";
    y_label_ = "Psi (degrees)";
    page_number_ = 0;
    // page_empty_ is cleared before NewPage so that the first page is always started, even though
    // nothing has been drawn yet.
    page_empty_ = 0;
    dash_ = 1;
    line_width_ = 0.2;
    colour_ = COORD(0, 0, 0);
    // The prolog goes out before any page command, and Start runs only after out_ is set, because
    // Write ignores a null stream.
    ps_write_prolog(out_);
    page_ = {30, 582, 30, 780};
    NewPage(framed);
    // The plot box, range and grid are set after the first page is begun, so a framed first page
    // is drawn in the page box only.
    plot_ = {104, 508, 293, 689};
    range_ = {-180, 180, -180, 180};
    x_ticks_ = y_ticks_ = 8;
    x_grid_ = y_grid_ = 36;
    x_format_ = y_format_ = 0;
    // With the defaults the cells are 404/36 by 396/36 points.
    cell_width_ = plot_.Width() / x_grid_;
    cell_height_ = plot_.Height() / y_grid_;
}

void PSPlot::NewPage(int framed) {
    // A page on which nothing has been drawn since it began is reused rather than ended, so
    // repeated calls make no blank pages.
    if (out_ == nullptr || page_empty_ != 0) return;
    // The previous page is closed with the cleartomark and restore that pair with the mark and
    // save written below.
    if (page_number_ > 0) Write("cleartomark\nsaveobjp restore\nshowpage\n");
    ++page_number_;
    Write("%%%%Page: %d %d\n", page_number_, page_number_);
    Write("/saveobjp save def\nmark\n");
    Write("1 setlinecap 1 setlinejoin 0.2 setlinewidth 0 setgray [ ] 0 setdash newpath\n");
    // The page setup line has just reset the width to 0.2. This call keeps line_width_ in step
    // with that, and writes LW only if the tracked width differed.
    SetLineWidth(0.2);
    // The frame and its corner text clear page_empty_ through the calls they make, but the line
    // after this block sets it back, so a frame alone still counts as an empty page.
    if (framed != 0) {
        Rectangle(page_.x_min, page_.y_min, page_.x_max, page_.y_max, kBlack, 0);
        SetFont(kHelvetica, 10, 0);
        ShowText("KESTRIX", page_.x_min + 10, page_.y_max - 10, kAlignStart);
    }
    page_empty_ = 1;
}

bool PSPlot::Close() {
    if (out_ == nullptr) return false;
    // The last page is ended whether or not it is empty.
    Write("showpage\ncleartomark\nsaveobjp restore\n%%%%Trailer\nrestore\n");
    Write("%%%%Page: %d %d\n", page_number_, page_number_);
    bool ok = true;
    if (file_) {
        // For a file of its own, the result comes from Commit, which gives the file its name. For
        // an outside stream, it comes from the error flag and a flush.
        ok = file_->Commit();
        file_.reset();
    } else {
        ok = std::ferror(out_) == 0 && std::fflush(out_) == 0;
    }
    // After this, IsOpen is false and a second Close returns false.
    out_ = nullptr;
    return ok;
}

void PSPlot::SetLineWidth(double width) {
    // Any width request marks the page as used, even when nothing is written because the width is
    // within 0.01 of the tracked one.
    page_empty_ = 0;
    if (std::fabs(width - line_width_) > 0.01) {
        Write("%.3g LW\n", width);
        line_width_ = width;
    }
}

void PSPlot::SetDash(int style) {
    // A repeated style writes nothing and leaves page_empty_ as it is. Style 1, and any unknown
    // style, is solid.
    if (style == dash_) return;
    dash_ = style;
    page_empty_ = 0;
    switch (style) {
        case 2: Write("[1 1] 0 setdash\n"); break;
        case 3: Write("[3 4 3] 0 setdash\n"); break;
        case 4: Write("[0.3 2.5] 0 setdash\n"); break;
        default: Write("[] 0 setdash\n"); break;
    }
}

void PSPlot::SetColor(double red, double green, double blue) {
    const COORD rgb(red, green, blue);
    // DiffersFrom decides whether the colour counts as changed; an unchanged colour writes nothing
    // and does not mark the page.
    if (!DiffersFrom(rgb, colour_)) return;
    Write("%.3g %.3g %.3g R\n", red, green, blue);
    colour_ = rgb;
    page_empty_ = 0;
}

void PSPlot::SetFont(int kind, double size, double angle) {
    font_size_ = size;
    text_angle_ = angle;
    page_empty_ = 0;
    // A kind outside 1 to 6 selects no font, but the size and angle are still recorded for
    // ShowText.
    if (kind >= 1 && kind <= 6) Write(kFontLines[kind], size);
    Write("/Baselineskip 10 def\n");
}

void PSPlot::SetPlotXExtent(double x_min, double x_max) {
    // A bound on or outside the page edge is pulled 30 points inside it. For example x_min 20 on a
    // page from 30 becomes 60, and x_max 600 on a page to 582 becomes 552. A bound already inside
    // the page, even within the margin, is kept.
    if (page_.x_min >= x_min) x_min = page_.x_min + kMargin;
    if (x_max >= page_.x_max) x_max = page_.x_max - kMargin;
    plot_.x_min = x_min;
    plot_.x_max = x_max;
    // The cell width follows the new box; x_grid_ must not be zero.
    cell_width_ = plot_.Width() / x_grid_;
}

void PSPlot::SetPlotYExtent(double y_min, double y_max) {
    if (page_.y_min >= y_min) y_min = page_.y_min + kMargin;
    if (y_max >= page_.y_max) y_max = page_.y_max - kMargin;
    plot_.y_min = y_min;
    plot_.y_max = y_max;
    cell_height_ = plot_.Height() / y_grid_;
}

// The range is not checked. MapX and MapY divide by its width and height, so min and max must
// differ.
void PSPlot::SetXRange(double min, double max) {
    range_.x_min = min;
    range_.x_max = max;
}

void PSPlot::SetYRange(double min, double max) {
    range_.y_min = min;
    range_.y_max = max;
}

void PSPlot::SetTickCounts(int x, int y) {
    x_ticks_ = x;
    y_ticks_ = y;
}

void PSPlot::SetTickLabelFormats(int x, int y) {
    x_format_ = x;
    y_format_ = y;
}

// Both cell sizes are recomputed from the current plot box, so both counts must be non-zero.
void PSPlot::SetGridCounts(int x, int y) {
    x_grid_ = x;
    y_grid_ = y;
    cell_width_ = plot_.Width() / x_grid_;
    cell_height_ = plot_.Height() / y_grid_;
}

void PSPlot::ColourPrefix(const COORD& rgb) {
    // The prefix opens a gsave with this colour, and the procedure written after it must close it.
    // colour_ is not changed, so later SetColor comparisons still refer to the colour set before
    // the shape.
    Write("%.2f %.2f %.2f RS ", rgb.x, rgb.y, rgb.z);
    page_empty_ = 0;
}

void PSPlot::Rectangle(double x_min, double y_min, double x_max, double y_max, const COORD& rgb,
                       int filled) {
    if (out_ == nullptr) return;
    ColourPrefix(rgb);
    // Corners go in the order lower-left, upper-left, upper-right, lower-right; P fills them and B
    // outlines them.
    Write("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %s\n", x_min, y_min, x_min, y_max, x_max, y_max,
          x_max, y_min, filled != 0 ? "P" : "B");
}

void PSPlot::Quadrilateral(const double (&x)[4], const double (&y)[4], const COORD& rgb,
                           int filled) {
    if (out_ == nullptr) return;
    ColourPrefix(rgb);
    Write("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %s\n", x[0], y[0], x[1], y[1], x[2], y[2], x[3],
          y[3], filled != 0 ? "P" : "B");
}

void PSPlot::Triangle(const double (&x)[3], const double (&y)[3], const COORD& rgb, int filled) {
    if (out_ == nullptr) return;
    ColourPrefix(rgb);
    Write("%.2f %.2f %.2f %.2f %.2f %.2f %s\n", x[0], y[0], x[1], y[1], x[2], y[2],
          filled != 0 ? "T" : "TB");
}

void PSPlot::Quad(const COORD& rgb, const double (&x)[4], const double (&y)[4],
                  const char* procedure) {
    if (out_ == nullptr) return;
    ColourPrefix(rgb);
    // The procedure is written as given. Those of the P family fill through P, whose grestore
    // matches the prefix, and then stroke chosen edges in the colour outside the gsave.
    Write("%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %s\n", x[0], y[0], x[1], y[1], x[2], y[2], x[3],
          y[3], procedure);
}

void PSPlot::Arc(double cx, double cy, double radius, double start, double end, const COORD& rgb,
                 int filled) {
    if (out_ == nullptr) return;
    // Arc writes its own prefix and grestore instead of using a shape procedure. A filled arc
    // starts at the centre, so a partial arc fills as a pie slice.
    Write("%.2f %.2f %.2f RS\n", rgb.x, rgb.y, rgb.z);
    Write("newpath\n");
    if (filled != 0) Write("%.2f %.2f moveto\n", cx, cy);
    Write("%.2f %.2f %.2f %.2f %.2f arc\n", cx, cy, radius, start, end);
    Write(filled != 0 ? "fill\n" : "stroke\n");
    Write("grestore\n");
    page_empty_ = 0;
}

void PSPlot::Line(double x0, double y0, double x1, double y1) {
    if (out_ == nullptr) return;
    Write("%.2f %.2f %.2f %.2f L\n", x0, y0, x1, y1);
    page_empty_ = 0;
}

void PSPlot::DrawLabelledBox(double x_min, double x_max, double y_min, double y_max,
                             const std::string& label) {
    // The box replaces the plot box directly, without the margin clamping of SetPlotXExtent and
    // SetPlotYExtent. The arguments here are x_min, x_max, y_min, y_max, unlike the corner order
    // of Rectangle.
    plot_ = {x_min, x_max, y_min, y_max};
    cell_width_ = plot_.Width() / x_grid_;
    cell_height_ = plot_.Height() / y_grid_;
    SetLineWidth(0.2);
    Rectangle(x_min, y_min, x_max, y_max, kBlack, 0);
    if (!label.empty()) {
        SetFont(kHelvetica, 10, 0);
        ShowText(label, x_min + 5, y_max - 10, kAlignStart);
    }
}

void PSPlot::ShowText(const std::string& text, double x, double y, int alignment) {
    if (out_ == nullptr) return;
    Write("%.2f %.2f moveto\n", x, y);
    // The text goes out as it is, using the angle and size from the last SetFont.
    ps_show_text(out_, text.c_str(), text_angle_, font_size_, alignment);
    page_empty_ = 0;
}

void PSPlot::ShowEscapedText(const std::string& text, double x, double y, int alignment) {
    ShowText(ps_escape_text(text), x, y, alignment);
}

void PSPlot::DrawText(const std::string& text, int font, double size, double x, double y,
                      int alignment) {
    SetFont(font, size, 0);
    ShowText(text, x, y, alignment);
}

void PSPlot::DrawEscapedText(const std::string& text, int font, double size, double x, double y,
                             int alignment) {
    SetFont(font, size, 0);
    ShowEscapedText(text, x, y, alignment);
}

double PSPlot::MapX(double x) const {
    // With the default box 104 to 508 and range -180 to 180, the value 0 maps to 104 + 180 * 404 /
    // 360 = 306.
    return plot_.x_min + (x - range_.x_min) * plot_.Width() / (range_.x_max - range_.x_min);
}

double PSPlot::MapY(double y) const {
    return plot_.y_min + (y - range_.y_min) * plot_.Height() / (range_.y_max - range_.y_min);
}

void PSPlot::DrawAxes(int grid, int font, double label_size, double tick_size,
                      double x_label_offset, double y_label_offset, int filled) {
    // The tick labels sit this far below the axis; for example tick_size 15 gives 22 points.
    const double tick_length = tick_size * 22.0 / 15.0;
    if (filled != 0) {
        COORD cream;
        color_by_name("cream", cream);
        Rectangle(plot_.x_min, plot_.y_min, plot_.x_max, plot_.y_max, cream, 1);
    } else {
        Rectangle(plot_.x_min, plot_.y_min, plot_.x_max, plot_.y_max, kBlack, 0);
    }
    DrawTicks(plot_, x_ticks_, y_ticks_, range_, tick_size, x_format_, y_format_, tick_length);
    if (grid != 0) {
        SetDash(2);
        // Grid lines are drawn only at the interior tick positions, 1 to ticks - 1, because the
        // frame already covers both ends. They are dotted with style 2, and the dash is reset to
        // solid afterwards.
        for (int i = 1; i < x_ticks_; ++i) {
            const double x = plot_.x_min + i * (plot_.Width() / x_ticks_);
            Line(x, plot_.y_min, x, plot_.y_max);
        }
        for (int j = 1; j < y_ticks_; ++j) {
            const double y = plot_.y_min + j * (plot_.Height() / y_ticks_);
            Line(plot_.x_min, y, plot_.x_max, y);
        }
        SetDash(1);
    }
    const double centre_x = (plot_.x_min + plot_.x_max) / 2;
    const double centre_y = (plot_.y_min + plot_.y_max) / 2;
    if (!x_label_.empty()) {
        SetFont(font, label_size, 0);
        // A zero or negative offset falls back to a share of the box. With the default 396-point
        // height this places the x label 35 points below the box, and the 48/404 share places the
        // y label 48 points left of it.
        const double y = x_label_offset > 0 ? plot_.y_min - x_label_offset
                                            : plot_.y_min - plot_.Height() * 35.0 / 396.0;
        ShowText(x_label_, centre_x, y, kAlignCentre);
    }
    if (!y_label_.empty()) {
        // The y label is rotated 90 degrees. The font is set again without rotation before the
        // title, because SetFont stores the angle that ShowText uses.
        SetFont(font, label_size, 90);
        const double x = y_label_offset > 0 ? plot_.x_min - y_label_offset
                                            : plot_.x_min - plot_.Width() * 48.0 / 404.0;
        ShowText(y_label_, x, centre_y, kAlignCentreLowered);
    }
    if (!title_.empty()) {
        SetFont(font, label_size, 0);
        ShowText(title_, centre_x, plot_.y_max + plot_.Height() * 35.0 / 396.0, kAlignCentre);
    }
}

void PSPlot::DrawTicks(const Box& box, int x_ticks, int y_ticks, const Box& range,
                       double tick_size, int x_format, int y_format, double tick_length) {
    SetLineWidth(0.2);
    // The four sides are drawn with Line, so they use the current colour and dash, unlike the
    // Rectangle that DrawAxes draws first.
    Line(box.x_min, box.y_min, box.x_min, box.y_max);
    Line(box.x_min, box.y_max, box.x_max, box.y_max);
    Line(box.x_max, box.y_max, box.x_max, box.y_min);
    Line(box.x_max, box.y_min, box.x_min, box.y_min);
    if (x_ticks > 0) {
        const double page_step = box.Width() / x_ticks;
        const double value_step = (range.x_max - range.x_min) / x_ticks;
        // Ticks run from 0 to ticks inclusive, giving ticks + 1 labels. With 8 ticks over -180 to
        // 180 the step is 45, so the labels are -180, -135, …, 180.
        for (int i = 0; i <= x_ticks; ++i) {
            const double x = box.x_min + i * page_step;
            // The font line is rewritten for every label, because SetFont has no change check.
            SetFont(kHelvetica, tick_size, 0);
            ShowText(ps_tick_label(range.x_min + i * value_step, x_format), x,
                     box.y_min - tick_length, kAlignCentre);
            Line(x, box.y_min, x, box.y_min - tick_size / 3);
        }
    }
    if (y_ticks > 0) {
        const double page_step = box.Height() / y_ticks;
        const double value_step = (range.y_max - range.y_min) / y_ticks;
        for (int j = 0; j <= y_ticks; ++j) {
            const double y = box.y_min + j * page_step;
            SetFont(kHelvetica, tick_size, 0);
            // The y labels end half a tick length left of the axis and are lowered by half the
            // font size, so they are centred on their tick.
            ShowText(ps_tick_label(range.y_min + j * value_step, y_format),
                     box.x_min - tick_length / 2, y, kAlignEndLowered);
            Line(box.x_min - tick_size / 3, y, box.x_min, y);
        }
    }
}

void PSPlot::DrawRegionMap(const int* cells) {
    // The cell sizes come from the plot box divided by 36 and do not depend on SetGridCounts.
    const double w = plot_.Width() / kRegionCells;
    const double h = plot_.Height() / kRegionCells;
    for (int i = 0; i < kRegionCells; ++i) {
        for (int j = 0; j < kRegionCells; ++j) {
            // i is the column along x and j the row along y, so cells[i * 36 + j] is drawn at
            // column i from the left and row j from the bottom.
            const int color = region_color(cells[i * kRegionCells + j]);
            if (color < 0) continue;
            COORD rgb;
            color_by_index(color, rgb);
            const double x = plot_.x_min + i * w;
            const double y = plot_.y_min + j * h;
            Rectangle(x, y, x + w, y + h, rgb, 1);
        }
    }
}

void PSPlot::DrawMarker(double x, double y, const COORD& rgb, int shape, int filled,
                        const char* label) {
    const double px = MapX(x);
    const double py = MapY(y);
    // With a label, no shape is drawn and the line width is left unchanged.
    if (label != nullptr) {
        SetFont(kHelvetica, 8, 0);
        ShowEscapedText(label, px, py, kAlignCentreLowered);
        return;
    }
    SetLineWidth(0.2);
    // The marker size is 1/200 of the plot box; with the default box, h is 2.02 and k is 1.98
    // points.
    const double h = plot_.Width() / 200;
    const double k = plot_.Height() / 200;
    switch (shape) {
        case 1: Rectangle(px - h, py - k, px + h, py + k, rgb, filled); break;
        case 2: {
            const double xs[3] = {px - h, px + h, px};
            const double ys[3] = {py - 0.6 * k, py - 0.6 * k, py + 1.2 * k};
            Triangle(xs, ys, rgb, filled);
            break;
        }
        case 3: {
            const double xs[4] = {px - 1.2 * h, px, px + 1.2 * h, px};
            // The diamond uses h for both its width and its height, so it keeps its shape when the
            // box is not square.
            const double ys[4] = {py, py + 1.6 * h, py, py - 1.6 * h};
            Quadrilateral(xs, ys, rgb, filled);
            break;
        }
        case 4: Arc(px, py, (h + k) * 1.1 / 2, 0, 360, rgb, filled); break;
        default: break;
    }
}

void PSPlot::DrawBar(double x_from, double x_to, double y_from, double y_to, const COORD& rgb) {
    const double x0 = MapX(x_from), y0 = MapY(y_from);
    const double x1 = MapX(x_to), y1 = MapY(y_to);
    Rectangle(x0, y0, x1, y1, rgb, 1);
    // The bar is filled first and then outlined in black, so the outline stays visible on top of
    // the fill.
    Rectangle(x0, y0, x1, y1, kBlack, 0);
}

void PSPlot::DrawDataLine(double x0, double y0, double x1, double y1, int dash) {
    SetDash(dash);
    Line(MapX(x0), MapY(y0), MapX(x1), MapY(y1));
    // The dash is always reset to solid afterwards, whatever style was set before the call.
    SetDash(1);
}
