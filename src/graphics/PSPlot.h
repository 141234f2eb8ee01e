// PSPlot: the PostScript document every plot and PostScript picture is
// written through. It writes a fixed prolog of short procedures, cuts the
// output into pages and draws in page coordinates (points, origin at the
// lower left) or in data coordinates mapped into the current plot box.
// Line width, dash style, colour and font are written only when they
// change, and a page that is still empty is not ended, so callers may ask
// for a new page before every plot without making blank pages.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "core/OutputFiles.h"

#include "model/Coord.h"

// Font kinds of SetFont.
inline constexpr int kTimesBold = 1;
inline constexpr int kHelveticaOblique = 2;
inline constexpr int kCourierBold = 3;
inline constexpr int kSymbol = 4;
inline constexpr int kTimesRoman = 5;
inline constexpr int kHelvetica = 6;

// Text alignment codes: 1 from the point on the baseline, 2 centred, 3 from
// the point lowered by half the font size, 4 centred and lowered, 5 ending
// at the point, 6 ending at the point and lowered; any other: no text.
inline constexpr int kAlignStart = 1;
inline constexpr int kAlignCentre = 2;
inline constexpr int kAlignStartLowered = 3;
inline constexpr int kAlignCentreLowered = 4;
inline constexpr int kAlignEnd = 5;
inline constexpr int kAlignEndLowered = 6;

struct Box {
    double x_min, x_max, y_min, y_max;
    double Width() const { return x_max - x_min; }
    double Height() const { return y_max - y_min; }
};

class PSPlot {
  public:
    PSPlot() = default;
    // Closes a document that was opened and not closed.
    ~PSPlot();
    PSPlot(const PSPlot&) = delete;
    PSPlot& operator=(const PSPlot&) = delete;

    // Starts the file, writes the prolog and starts page 1, framed when
    // asked. The file is written under a temporary name and takes its own at
    // Close. False, with nothing written and the failure reported, when it
    // cannot be made.
    bool Open(const std::string& file_name, int framed);
    // The same on an open stream that the document does not own (tests).
    void OpenStream(FILE* stream, int framed);
    // Ends the current page and starts the next one, unless the current
    // page is still empty.
    void NewPage(int framed);
    // Ends the last page, writes the trailer and closes the file, which then
    // takes its name. False (reported for a file of its own) when it could
    // not be written completely.
    bool Close();
    bool IsOpen() const { return out_ != nullptr; }

    // --- state
    void SetLineWidth(double width);
    void SetDash(int style);
    void SetColor(double red, double green, double blue);
    void SetColor(const COORD& rgb) { SetColor(rgb.x, rgb.y, rgb.z); }
    void SetFont(int kind, double size, double angle);
    void SetPlotXExtent(double x_min, double x_max);
    void SetPlotYExtent(double y_min, double y_max);
    void SetXRange(double min, double max);
    void SetYRange(double min, double max);
    void SetTickCounts(int x, int y);
    void SetTickLabelFormats(int x, int y);
    void SetGridCounts(int x, int y);
    void SetTitle(const std::string& text) { title_ = text; }
    void SetXLabel(const std::string& text) { x_label_ = text; }
    void SetYLabel(const std::string& text) { y_label_ = text; }

    // --- shapes in page coordinates; each carries its own colour
    void Rectangle(double x_min, double y_min, double x_max, double y_max, const COORD& rgb,
                   int filled);
    void Quadrilateral(const double (&x)[4], const double (&y)[4], const COORD& rgb, int filled);
    void Triangle(const double (&x)[3], const double (&y)[3], const COORD& rgb, int filled);
    // Four corners drawn by one procedure of the prolog's "P" family.
    void Quad(const COORD& rgb, const double (&x)[4], const double (&y)[4], const char* procedure);
    void Arc(double cx, double cy, double radius, double start, double end, const COORD& rgb,
             int filled);
    // In the current colour, width and dash style.
    void Line(double x0, double y0, double x1, double y1);
    // Makes the box the plot box, outlines it in black and writes the label
    // in its upper left corner.
    void DrawLabelledBox(double x_min, double x_max, double y_min, double y_max,
                         const std::string& label);

    // --- text. ShowText writes the text as it is (callers pass octal
    // escapes for the Symbol font); ShowEscapedText escapes it first, for
    // text that comes from the input.
    void ShowText(const std::string& text, double x, double y, int alignment);
    void ShowEscapedText(const std::string& text, double x, double y, int alignment);
    void DrawText(const std::string& text, int font, double size, double x, double y,
                  int alignment);
    void DrawEscapedText(const std::string& text, int font, double size, double x, double y,
                         int alignment);

    // --- plots in data coordinates
    void DrawAxes(int grid, int font, double label_size, double tick_size, double x_label_offset,
                  double y_label_offset, int filled);
    void DrawTicks(const Box& box, int x_ticks, int y_ticks, const Box& range, double tick_size,
                   int x_format, int y_format, double tick_length);
    // 36 x 36 cells, index column * 36 + row; bits 1, 2, 4 choose the colour.
    void DrawRegionMap(const int* cells);
    // Shapes: 1 square, 2 triangle, 3 diamond, 4 circle. With a label, only
    // the label is drawn, centred on the point.
    void DrawMarker(double x, double y, const COORD& rgb, int shape, int filled,
                    const char* label);
    void DrawBar(double x_from, double x_to, double y_from, double y_to, const COORD& rgb);
    void DrawDataLine(double x0, double y0, double x1, double y1, int dash);

    // Data x / y to page points in the current plot box.
    double MapX(double x) const;
    double MapY(double y) const;

    const Box& PageBox() const { return page_; }
    const Box& PlotBox() const { return plot_; }
    const Box& DataRange() const { return range_; }
    int PageNumber() const { return page_number_; }
    bool PageEmpty() const { return page_empty_ != 0; }
    int TickCount(int axis) const { return axis == 0 ? x_ticks_ : y_ticks_; }
    int TickFormat(int axis) const { return axis == 0 ? x_format_ : y_format_; }
    double CellWidth() const { return cell_width_; }
    double CellHeight() const { return cell_height_; }
    const std::string& FileName() const { return file_name_; }

  private:
    void Start(int framed);
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ColourPrefix(const COORD& rgb);

    std::string file_name_;
    std::string title_;
    std::string x_label_ = "Phi (degrees)";
    std::string y_label_ = "Psi (degrees)";
    Box page_{30, 582, 30, 780};
    Box plot_{104, 508, 293, 689};
    Box range_{-180, 180, -180, 180};
    int x_ticks_ = 8, y_ticks_ = 8;
    int x_grid_ = 36, y_grid_ = 36;
    int x_format_ = 0, y_format_ = 0;
    double cell_width_ = 404.0 / 36, cell_height_ = 396.0 / 36;
    int page_number_ = 0;
    int dash_ = 1;
    COORD colour_{0, 0, 0};
    double line_width_ = 0.2;
    double font_size_ = 0.0;
    double text_angle_ = 0.0;
    int page_empty_ = 0;
    FILE* out_ = nullptr;
    std::unique_ptr<WholeOutputFile> file_;  // the document's own file, when it has one
};

// The prolog: DSC comments and the procedure dictionary, ending in "save".
void ps_write_prolog(FILE* out);
// The moveto-relative lines that place and show `text` (written as it is)
// with the alignment; rotated by `angle` degrees when not 0.
void ps_show_text(FILE* out, const char* text, double angle, double size, int alignment);
// `text` without its trailing bytes 1..32, with "(", ")" and "\" escaped.
std::string ps_escape_text(const std::string& text);
// A tick label: format 0 the value rounded (halves away from zero) as an
// integer, 1 to 3 "%6.1f" to "%6.3f"; leading blanks removed.
std::string ps_tick_label(double value, int format);
