// The parts of the pictures that need no drawing model: the GIF page of a
// picture, the chains and colours drawn, and the cell-axis arrows.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "core/ShellCommand.h"
#include "core/RunTemporaries.h"
#include "graphics/HtmlWriter.h"
#include "graphics/MolecularPictures.h"
#include "graphics/PSPlot.h"
#include "model/Model.h"
#include "refdata/DataRoot.h"
#include "refdata/RecordToken.h"

namespace {

// The converter's messages, kept for the log when it fails.
std::string last_line_of(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        if (!line.empty()) last = line;
    }
    return last.substr(0, 300);
}

// Runs the GIF converter on the picture; its standard output and error go to
// a scratch file so that a failure can say why.
bool convert_to_gif(const std::string& postscript_file) {
    const std::string program = data_root + "/bin/ps2gif.pl";
    char scratch[] = "./XXXXXX";
    const int fd = make_temporary(scratch, 0);
    if (fd < 0) {
        error_log_printf(1, "GIF conversion of %s: no scratch file", postscript_file.c_str());
        return false;
    }
    close(fd);
    int status = -1;
    // The picture's name comes from the safe output base name, never begins
    // with "-", and reaches the converter as one argument.
    run_csh_command({program, postscript_file}, ChildOutput{scratch, true}, &status);
    const bool made = status == 0;
    if (!made) {
        const std::string why = last_line_of(scratch);
        error_log_printf(1, "GIF conversion of %s failed (exit status %d)%s%s", postscript_file.c_str(),
                         status, why.empty() ? "" : ": ", why.c_str());
    }
    unlink(scratch);
    unregister_temporary(scratch);
    return made;
}

}  // namespace

std::string picture_stem(const std::string& postscript_file) {
    const std::string suffix = ".ps";
    if (postscript_file.size() >= suffix.size() &&
        postscript_file.compare(postscript_file.size() - suffix.size(), suffix.size(), suffix) == 0)
        return postscript_file.substr(0, postscript_file.size() - suffix.size());
    return postscript_file;
}

bool WriteGraphicsPage(const std::string& postscript_file, FILE* entry_page, const std::string& title,
                       int heading) {
    const std::string stem = picture_stem(postscript_file);
    // The image -s asked for and did not get is a lost output, named and
    // counted like any other; a converter that reports success but leaves
    // no image made nothing. Nothing links to a missing image.
    if (!convert_to_gif(postscript_file) || access((stem + ".gif").c_str(), F_OK) != 0) {
        report_output_failure(stem + ".gif");
        return false;
    }

    WholeOutputFile page(stem + ".html");
    FILE* out = page.Open();
    if (out == nullptr) return true;
    html_begin_page(out, html_escape(title));
    std::fputs("<p align=center>\n", out);
    std::fprintf(out, "<img src=\"%s.gif\">\n", html_escape(stem).c_str());
    std::fputs("</p>", out);
    html_end_page(out);
    if (!page.Commit()) return true;

    if (entry_page != nullptr) {
        if (heading) {
            html_heading(entry_page, 2, "Molecular Graphics");
            html_paragraph(entry_page);
        }
        std::fprintf(entry_page, "<a href = \"%s.html\">%s</a><p>\n", html_escape(stem).c_str(),
                     html_escape(title).c_str());
    }
    return true;
}

void AssignProteinColourSlots(Model& model) {
    int slot = 0;
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        Chain& chain = *model.ChainAtOrder(i);
        if (chain.visible == 0 || chain.type != kind_ATOMP) continue;
        chain.colour_slot = slot;
        slot += 2;
        if (slot > 26) slot = 0;
    }
}

void SelectBiologicalUnit(Model& model, int unit) {
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        Chain& chain = *model.ChainAtOrder(i);
        if (chain.visible < 0)
            chain.visible = 0;
        else
            chain.visible = (unit == 0 || chain.copy_group == unit) ? 1 : 0;
    }
}

void draw_axis_arrow(PSPlot& plot, double x0, double y0, double x1, double y1,
                     const COORD& axis_point, const char* label) {
    plot.SetColor(0.0, 0.0, 0.0);
    plot.SetDash(1);
    plot.SetFont(kHelveticaOblique, 12, 0);
    const double h = x0 + 0.9 * (x1 - x0);
    const double o = y0 + 0.9 * (y1 - y0);
    const double f = axis_point.x - (x0 + x1) / 2;
    const double l = axis_point.y - (y0 + y1) / 2;
    const double m = std::min((y1 - y0) / 30, (x1 - x0) / 30);
    const double length = std::sqrt(f * f + l * l);
    // An axis seen end-on (or not a number) has no direction on the page:
    // the arrow shrinks to its origin instead of writing "nan".
    double u = h;
    double w = o;
    if (length > 0 && std::isfinite(length)) {
        u = h + m * f / length;
        w = o + m * l / length;
    }
    plot.Line(h, o, u, w);
    double x = u;
    double y = w;
    if (u > h && w > o) {
        x = u + 8, y = w + 8;
    } else if (u <= h && w > o) {
        y = w + 8;
    } else if (u > h && w <= o) {
        x = u + 8;
    } else if (u < h && w < o) {
        x = u - 8, y = w - 8;
    } else if (u == h && w < o) {
        y = w - 8;
    } else if (u < h && w == o) {
        x = u - 8;
    } else if (axis_point.z > 0) {
        x = u - 8, y = w - 8;
    } else {
        x = u + 8, y = w + 8;
    }
    plot.ShowText(label != nullptr ? label : "", x, y, kAlignCentreLowered);
}
