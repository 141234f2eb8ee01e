// The plot steps of the output stage on a DNA entry: the torsion
// scattergrams, the conformation wheel over the three standards and the
// sugar-phosphate and base histograms, drawn into one document in memory as
// the output stage draws them into "<base>.ps", from the geometry records of
// 1LCD (its DNA measured with gemmi; tests/data/graphics), and from the same
// records repeated `scale` times (a DNA entry that many times larger).
// Counters: records drawn, pages, output bytes.
//
// bench/plots_run.sh builds and runs this after the whole-run timings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "graphics/ConformationWheel.h"
#include "graphics/PSPlot.h"
#include "graphics/ValidationPlots.h"
#include "model/ValidationEntry.h"
#include "refdata/DataRoot.h"
#include "validation/OutputStage.h"

namespace {

std::string geometry_file() {
    const char* given = std::getenv("VALIDATION_BENCH_GEOMETRY");
    if (given != nullptr) return given;
    return (std::filesystem::path(__FILE__).parent_path() / ".." / "tests" / "data" / "graphics" /
            "1LCD_geometry.txt")
        .string();
}

// The records as the backbone geometry files them, `scale` times over.
bool load(ValidationEntry& entry, int scale) {
    std::ifstream in(geometry_file());
    if (!in) return false;
    std::stringstream all;
    all << in.rdbuf();
    for (int copy = 0; copy < scale; ++copy) {
        std::istringstream lines(all.str());
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream w(line);
            std::string kind;
            w >> kind;
            if (kind == "torsion") {
                std::string name, residue;
                int number = 0;
                double value = 0;
                w >> name >> residue >> number >> value;
                entry.AddFourAtomValue("B", residue.c_str(), number, "", name.c_str(), "", value, 1,
                                       nullptr, nullptr, nullptr, nullptr);
            } else if (kind == "scatter") {
                int list = 0, number = 0;
                double first = 0, second = 0;
                w >> list >> number >> first >> second;
                auto p = std::make_unique<ScatterPoint>();
                p->residue_number = number;
                p->first = first;
                p->second = second;
                entry.scatter.at(static_cast<size_t>(list)).push_back(std::move(p));
            } else if (kind == "bond" || kind == "angle") {
                std::string label, base;
                int number = 0;
                double value = 0;
                w >> label >> base >> number >> value;
                if (kind == "bond")
                    entry.AddBondDeviation("B", base.c_str(), number, "", label.c_str(), "", value,
                                           0, 0, 1, nullptr, nullptr);
                else
                    entry.AddAngleDeviation("B", base.c_str(), number, "", label.c_str(), "", value,
                                            0, 0, 1, nullptr, nullptr, nullptr);
            }
        }
    }
    return true;
}

template <typename List>
ValueAt values_of(const List& list) {
    return [&list](int slot) { return list[static_cast<size_t>(slot)]->value; };
}

// The plots of a DNA entry (mask 1) as the output stage orders them.
void draw_plots(PSPlot& plot, ValidationEntry& entry) {
    PlotTorsionScattergrams(plot, "1LCD", entry.scatter);
    plot.NewPage(1);
    DrawConformationWheel(plot, "1LCD", 1, entry.name_indexes[ValidationEntry::kFourAtomLabels],
                          values_of(entry.four_atom_values));
    for (const HistogramPlot& spec : histogram_plan(entry, 1)) {
        plot.NewPage(1);
        const auto& records = spec.angles ? entry.angle_deviations : entry.bond_deviations;
        const HistogramLayout& l = spec.layout;
        const HistogramCells cells = {double(l.cell_width), double(l.cell_height), double(l.left),
                                      double(l.right),      double(l.bottom),      double(l.top),
                                      l.columns,            l.rows};
        PlotGeometryHistograms(plot, cells, spec.table, spec.tick_format, spec.title_kind,
                               spec.letter, "1LCD", entry.name_indexes[spec.names],
                               values_of(records));
    }
}

void BM_PlotSteps(benchmark::State& state) {
    data_root = DATAROOT_DIR;
    ValidationEntry entry(0, 0);
    if (!load(entry, static_cast<int>(state.range(0)))) {
        state.SkipWithError("no geometry file");
        return;
    }
    size_t bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        {
            PSPlot plot;
            plot.OpenStream(out, 1);
            draw_plots(plot, entry);
            pages = plot.PageNumber();
            plot.Close();
        }
        std::fclose(out);
        bytes = size;
        std::free(text);
    }
    size_t points = 0;
    for (const auto& list : entry.scatter) points += list.size();
    state.counters["records"] = static_cast<double>(entry.bond_deviations.size() +
                                                    entry.angle_deviations.size() +
                                                    entry.four_atom_values.size() + points);
    state.counters["pages"] = pages;
    state.counters["output_kB"] = static_cast<double>(bytes) / 1000.0;
}
BENCHMARK(BM_PlotSteps)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
