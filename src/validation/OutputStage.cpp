#include "validation/OutputStage.h"

#include <cstdio>
#include <ctime>
#include <functional>

#include "core/ErrorLog.h"
#include "graphics/EntryPage.h"
#include "refdata/RecordToken.h"
#include "validation/EntryLetter.h"
#include "validation/Letter.h"
#include "validation/PendingSteps.h"
#include "validation/Procheck.h"

namespace {

constexpr HistogramLayout kWideCells = {120, 110, 0, 25, 70, 60, 3, 4};
constexpr HistogramLayout kNarrowCells = {90, 85, 0, 25, 70, 60, 4, 5};
constexpr HistogramLayout kNarrowSquareCells = {90, 90, 0, 25, 70, 60, 4, 4};

constexpr int kLengthTicks = 3;
constexpr int kAngleTicks = 1;
constexpr int kFramed = 1;
// The letter checks skip the HET and CISPEP rows of the residue-reference
// table.
constexpr int kSkipHetAndCispep = 1;

constexpr char kBases[] = {'A', 'C', 'G', 'T', 'U'};

// Angle plots of the bases whose tables fill a 3 x 4 grid use the cells of
// the length plots; T's 14 angles a 4 x 4 grid.
HistogramLayout base_angle_layout(char base) {
    if (base == 'C' || base == 'U') return kWideCells;
    if (base == 'T') return kNarrowSquareCells;
    return kNarrowCells;
}

bool index_holds(const TblIndexObj& index, const char* key) {
    return const_cast<TblIndexObj&>(index).Search(CifString(key)) >= 0;
}

// Writes the letter and its content checks into "<base>.letter".
void write_letter_file(ValidationEntry& entry, const std::string& base_name,
                       const RunOptions& options) {
    const std::string name = base_name + ".letter";
    FILE* letter = std::fopen(name.c_str(), "w");
    if (letter == nullptr) {
        error_log_printf(1, "Can not create file %s; no letter is written.", name.c_str());
        return;
    }
    EntryLetterSource source(entry);
    WriteLetter(source, letter, options.letter_kind, options.data_root, std::time(nullptr));
    pending::CheckEntryContents(entry, letter, kSkipHetAndCispep, options.is_public ? 1 : 0);
    if (std::fclose(letter) != 0) error_log_printf(1, "Can not write file %s.", name.c_str());
}

// One plot: into a file of its own with -s, else on a new page of the
// shared document.
void place_plot(pending::PSPlot& document, const std::string& file, bool separate,
                const std::function<void(pending::PSPlot&)>& draw) {
    if (separate) {
        pending::PSPlot own;
        if (!own.Open(file, kFramed)) return;
        draw(own);
        own.Close();
    } else {
        document.NewPage(kFramed);
        draw(document);
    }
}

bool has_torsion_points(const ValidationEntry& entry) {
    // The delta/chi points alone make no scattergram page.
    for (int list = ValidationEntry::kZetaAlpha; list <= ValidationEntry::kZetaChi; ++list) {
        if (!entry.scatter[static_cast<size_t>(list)].empty()) return true;
    }
    return false;
}

// The plots of step by step: scattergrams, then for nucleic acids the
// wheel, the histograms and the base morphology.
void write_plots(ValidationEntry& entry, pending::PSPlot& document, const std::string& base_name,
                 bool separate) {
    const std::string& entry_id = entry.entry_id;
    if (has_torsion_points(entry)) {
        if (separate) {
            place_plot(document, base_name + "-tor-scatt.ps", true, [&](pending::PSPlot& plot) {
                pending::PlotTorsionScattergrams(plot, entry_id, entry);
            });
        } else {
            // The scattergrams draw first and start their next page themselves.
            pending::PlotTorsionScattergrams(document, entry_id, entry);
            document.NewPage(kFramed);
        }
    }

    const int mask = nucleic_acid_mask(entry);
    if (mask == 0) return;
    if (entry.name_indexes[ValidationEntry::kFourAtomLabels].NodeCount() > 0) {
        place_plot(document, base_name + "-tor-ring.ps", separate, [&](pending::PSPlot& plot) {
            pending::DrawConformationWheel(plot, entry_id, mask, entry);
        });
    }
    for (const HistogramPlot& spec : histogram_plan(entry, mask)) {
        place_plot(document, base_name + spec.suffix + ".ps", separate, [&](pending::PSPlot& plot) {
            pending::PlotGeometryHistograms(plot, spec, entry_id, entry);
        });
    }

    pending::AnalyzeBasePairs(entry);
    MorphologyValues values;
    collect_morphology_values(entry, values);
    if (!values.records.empty()) {
        place_plot(document, base_name + "-mor.ps", separate, [&](pending::PSPlot& plot) {
            pending::PlotMorphologyHistograms(plot, kWideCells, kAngleTicks, entry_id, values);
        });
    }
}

}  // namespace

int nucleic_acid_mask(const Structure& entry) {
    if (entry.models.empty()) return 0;
    const Model& first = *entry.models.front();
    int mask = 0;
    for (int i = 0; i < first.OrderedChainCount(); ++i) {
        const Chain& chain = *first.ChainAtOrder(i);
        if (chain.type > 0 && chain.type == kind_ATOMN && chain.nucleic_kind > 0)
            mask |= chain.nucleic_kind;
    }
    return mask;
}

std::vector<HistogramPlot> histogram_plan(const ValidationEntry& entry, int mask) {
    std::vector<HistogramPlot> plan;
    if (mask == 0) return plan;
    const bool dna_only = mask == 1;
    plan.push_back({"-bond", kWideCells, sugar_phosphate_bonds(dna_only), kLengthTicks, 0, ' ',
                    false, ValidationEntry::kBondClasses});
    plan.push_back({"-angle", kNarrowCells, sugar_phosphate_angles(dna_only), kAngleTicks, 2, ' ',
                    true, ValidationEntry::kAngleClasses});
    for (char base : kBases) {
        const char letter[2] = {base, '\0'};
        if (index_holds(entry.name_indexes[ValidationEntry::kBondResidues], letter)) {
            plan.push_back({std::string("-bond-") + base, kWideCells, base_bonds(base),
                            kLengthTicks, 1, base, false, ValidationEntry::kBondResidueClasses});
        }
        if (index_holds(entry.name_indexes[ValidationEntry::kAngleResidues], letter)) {
            plan.push_back({std::string("-angle-") + base, base_angle_layout(base),
                            base_angles(base), kAngleTicks, 3, base, true,
                            ValidationEntry::kAngleResidueClasses});
        }
    }
    return plan;
}

void collect_morphology_values(const ValidationEntry& entry, MorphologyValues& values) {
    values.records.clear();
    values.names.Clear();
    const size_t pairs = entry.pair_parameters.size();
    const size_t steps = entry.step_parameters.size();
    if (entry.base_pairs.size() <= 2 || pairs * 3 + steps * 5 == 0) return;
    auto add = [&](const char* name, double value) {
        GeometryDeviation record;
        record.label = name;
        record.value = value;
        values.records.push_back(std::move(record));
        values.names.Insert(CifString(name));
    };
    if (pairs > 1) {
        for (const auto& pair : entry.pair_parameters) {
            add("Buckle", pair->parameters[3]);
            add("Propeller", pair->parameters[4]);
            add("Opening", pair->parameters[5]);
        }
    }
    if (steps > 1) {
        for (const auto& step : entry.step_parameters) {
            add("Slide", step->parameters[1]);
            add("Rise", step->parameters[2]);
            add("Tilt", step->parameters[3]);
            add("Roll", step->parameters[4]);
            add("Twist", step->parameters[5]);
        }
    }
}

void WriteOutputs(ValidationEntry& entry, std::string& base_name, const RunOptions& options) {
    if (base_name.empty()) base_name = entry.entry_id;
    if (!options.letter_only) WriteEntryPage(entry, base_name, options.letter_kind);
    if (entry.models.empty()) return;

    pending::ComputeBackboneGeometry(entry);
    write_letter_file(entry, base_name, options);
    if (options.letter_only) return;

    pending::PSPlot document;
    const bool open = document.Open(base_name + ".ps", kFramed);
    if (!open)
        error_log_printf(1, "Can not create file %s.ps; no plots are written.", base_name.c_str());
    if (open) write_plots(entry, document, base_name, options.separate_files);
    const int separate = options.separate_files ? 1 : 0;
    if (open) {
        pending::WriteStructureViews(entry, document, base_name, entry.entry_id, separate);
        pending::WritePackingViews(entry, document, base_name, entry.entry_id, separate);
        document.Close();
    }
    RunProcheck(entry, base_name);
}
