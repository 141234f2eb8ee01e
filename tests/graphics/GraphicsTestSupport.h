// Shared pieces of the graphics tests: documents written to memory or to
// files, Ghostscript as the judge of every PostScript file, and the DNA
// geometry of 1LCD (measured with gemmi) loaded into an entry's records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "core/ShellCommand.h"
#include "graphics/PSPlot.h"
#include "model/ValidationEntry.h"

namespace gt {

inline std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `draw` writes through a document opened on a memory stream, from the
// prolog to the trailer.
template <typename Draw>
std::string document_text(Draw draw, int framed = 1) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    {
        PSPlot plot;
        plot.OpenStream(out, framed);
        draw(plot);
        plot.Close();
    }
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}


struct GhostscriptResult {
    int status = -1;
    std::string output;
    bool Accepted() const { return status == 0 && output.find("Error") == std::string::npos; }
};

// gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage FILE, or with
// `png_pattern` the pages as PNG files (png16m at 60 dpi).
inline GhostscriptResult ghostscript(const std::string& file, const std::string& png_pattern = "") {
    TempDir dir("gs");
    GhostscriptResult r;
    std::vector<std::string> argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
    if (png_pattern.empty()) {
        argv.push_back("-sDEVICE=nullpage");
    } else {
        argv.push_back("-sDEVICE=png16m");
        argv.push_back("-r60");
        argv.push_back("-sOutputFile=" + png_pattern);
    }
    argv.push_back(file);
    const std::string out = dir.file("gs.out");
    run_csh_command(argv, {out, true}, &r.status);
    r.output = read_file(out);
    return r;
}

// With VALIDATION_KEEP_PLOTS set, the document is also written there, to
// be looked at.
inline void keep_document(const std::string& name, const std::string& postscript) {
    const char* keep_dir = std::getenv("VALIDATION_KEEP_PLOTS");
    if (keep_dir == nullptr) return;
    std::ofstream(std::string(keep_dir) + "/" + name, std::ios::binary) << postscript;
}

inline GhostscriptResult ghostscript_text(const std::string& postscript) {
    TempDir dir("ps");
    const std::string file = dir.write("doc.ps", postscript);
    return ghostscript(file);
}

inline bool ghostscript_available() {
    int status = -1;
    TempDir dir("gs");
    run_csh_command({"gs", "--version"}, {dir.file("v"), true}, &status);
    return status == 0;
}

inline int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The records of 1LCD's DNA chains as the backbone geometry would file
// them: torsions under "ALPHA" ... "CHI", the six scatter lists, and the
// bond and angle values under their labels with the one-letter base name.
inline bool load_1lcd_geometry(ValidationEntry& entry) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/graphics/1LCD_geometry.txt");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "torsion") {
            std::string name, residue;
            int number = 0;
            double value = 0;
            words >> name >> residue >> number >> value;
            entry.AddFourAtomValue("B", residue.c_str(), number, "", name.c_str(), "", value, 1,
                                   nullptr, nullptr, nullptr, nullptr);
        } else if (kind == "scatter") {
            int list = 0, number = 0;
            double first = 0, second = 0;
            words >> list >> number >> first >> second;
            auto point = std::make_unique<ScatterPoint>();
            point->residue_number = number;
            point->first = first;
            point->second = second;
            entry.scatter.at(static_cast<size_t>(list)).push_back(std::move(point));
        } else if (kind == "bond" || kind == "angle") {
            std::string label, base;
            int number = 0;
            double value = 0;
            words >> label >> base >> number >> value;
            if (kind == "bond")
                entry.AddBondDeviation("B", base.c_str(), number, "", label.c_str(), "", value, 0, 0,
                                       1, nullptr, nullptr);
            else
                entry.AddAngleDeviation("B", base.c_str(), number, "", label.c_str(), "", value, 0,
                                        0, 1, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

}  // namespace gt
