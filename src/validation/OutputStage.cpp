/*
 * Writes every report of one prepared entry in a fixed order. WriteOutputs settles a safe base
 * name and opens the entry page. For an entry with models it then computes backbone geometry and
 * writes the letter file. Unless letter_only is set, it writes one PostScript document with the
 * torsion scattergrams, the nucleic-acid wheel, the histograms and the base morphology, then the
 * structure and packing pictures, which add links to the still-open page. The page is committed
 * only after the pictures, and PROCHECK runs last. histogram_plan and collect_morphology_values
 * decide which plots exist from the nucleic-acid mask, the deviations and the base pairs.
 */
#include "validation/OutputStage.h"

#include <cstdio>
#include <ctime>
#include <functional>

#include "analysis/BackboneGeometry.h"
#include "core/ErrorLog.h"
#include "graphics/ConformationWheel.h"
#include "graphics/EntryPage.h"
#include "graphics/MolecularPictures.h"
#include "graphics/PSPlot.h"
#include "graphics/ValidationPlots.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"
#include "validation/ContentChecks.h"
#include "validation/EntryLetter.h"
#include "validation/Letter.h"
#include "validation/OutputNames.h"
#include "validation/Procheck.h"

namespace {

// Wide cells are 120 by 110 points on a 3-column, 4-row grid; narrow ones are 90 by 85 on 4 by 5,
// and narrow square ones 90 by 90 on 4 by 4. All three share margins of 0, 25, 70 and 60.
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

// The refused name as the log may show it: control bytes as "?".
std::string printable(const std::string& text) {
    // Only the first 300 bytes are shown; bytes below 32 and DEL become "?", while bytes of 128
    // and up pass unchanged.
    std::string shown = text.substr(0, 300);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return shown;
}

bool index_holds(const TblIndexObj& index, const char* key) {
    // A slot of 0 or more from Search means the key is present.
    return const_cast<TblIndexObj&>(index).Search(CifString(key)) >= 0;
}

// Writes the letter and its content checks into "<base>.letter".
void write_letter_file(ValidationEntry& entry, const std::string& base_name,
                       const RunOptions& options) {
    // The file is committed only after both the letter and the content checks are written; when
    // Open gives null, nothing is written.
    WholeOutputFile file(base_name + ".letter");
    FILE* letter = file.Open();
    if (letter == nullptr) return;
    EntryLetterSource source(entry);
    WriteLetter(source, letter, options.letter_kind, options.data_root, std::time(nullptr));
    CheckEntryContents(entry, letter, kResidueReferenceRows, residue_reference_records,
                       kFeatureReferenceRows, feature_references, kSkipHetAndCispep,
                       options.is_public ? 1 : 0);
    file.Commit();
}

// One plot: into a file of its own with -s, else on a new page of the
// shared document.
void place_plot(PSPlot& document, const std::string& file, bool separate,
                const std::function<void(PSPlot&)>& draw) {
    if (separate) {
        PSPlot own;  // reports a file it cannot write
        // A plot file that cannot be opened is skipped, and the remaining plots still go on.
        if (!own.Open(file, kFramed)) return;
        draw(own);
        own.Close();
    } else {
        // In the shared document each plot gets its own framed page before drawing.
        document.NewPage(kFramed);
        draw(document);
    }
}

HistogramCells cells_of(const HistogramLayout& l) {
    // The integer layout is copied field by field in the same order, with sizes and margins as
    // doubles and the grid counts unchanged.
    return {static_cast<double>(l.cell_width), static_cast<double>(l.cell_height),
            static_cast<double>(l.left),       static_cast<double>(l.right),
            static_cast<double>(l.bottom),     static_cast<double>(l.top),
            l.columns,                         l.rows};
}

// The value of the record at a slot of one of the entry's name indexes.
template <typename List>
ValueAt values_of(const List& list) {
    // The lambda keeps a reference to list, so list must outlive every call. A slot past the end
    // reads as 0.0, and so does a negative slot, which turns into a huge size_t.
    return [&list](int slot) {
        const auto at = static_cast<size_t>(slot);
        return at < list.size() ? list[at]->value : 0.0;
    };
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
void write_plots(ValidationEntry& entry, PSPlot& document, const std::string& base_name,
                 bool separate) {
    const std::string& entry_id = entry.entry_id;
    if (has_torsion_points(entry)) {
        if (separate) {
            place_plot(document, base_name + "-tor-scatt.ps", true, [&](PSPlot& plot) {
                PlotTorsionScattergrams(plot, entry_id, entry.scatter);
            });
        } else {
            // The scattergrams draw first and start their next page themselves.
            PlotTorsionScattergrams(document, entry_id, entry.scatter);
            document.NewPage(kFramed);
        }
    }

    const int mask = nucleic_acid_mask(entry);
    // Without a nucleic-acid chain in the first model, only the scattergrams (and later the
    // pictures) are drawn.
    if (mask == 0) return;
    // The wheel is drawn only when the four-atom label index holds at least one node.
    if (entry.name_indexes[ValidationEntry::kFourAtomLabels].NodeCount() > 0) {
        place_plot(document, base_name + "-tor-ring.ps", separate, [&](PSPlot& plot) {
            DrawConformationWheel(plot, entry_id, mask,
                                  entry.name_indexes[ValidationEntry::kFourAtomLabels],
                                  values_of(entry.four_atom_values));
        });
    }
    for (const HistogramPlot& plan : histogram_plan(entry, mask)) {
        place_plot(document, base_name + plan.suffix + ".ps", separate, [&](PSPlot& plot) {
            // The plan's angles flag picks which deviation list the slots of its name index point
            // into.
            const auto& records = plan.angles ? entry.angle_deviations : entry.bond_deviations;
            PlotGeometryHistograms(plot, cells_of(plan.layout), plan.table, plan.tick_format,
                                   plan.title_kind, plan.letter, entry_id,
                                   entry.name_indexes[plan.names], values_of(records));
        });
    }

    // Base pairs are analysed here, after the histograms and only for nucleic-acid entries;
    // collect_morphology_values then reads the pair and step parameters left in the entry.
    entry.AnalyzeBasePairs();
    MorphologyValues values;
    collect_morphology_values(entry, values);
    if (!values.records.empty()) {
        place_plot(document, base_name + "-mor.ps", separate, [&](PSPlot& plot) {
            PlotMorphologyHistograms(plot, cells_of(kWideCells), kAngleTicks, entry_id,
                                     values.names, [&values](int slot) {
                                         const auto at = static_cast<size_t>(slot);
                                         return at < values.records.size()
                                                    ? values.records[at].value
                                                    : 0.0;
                                     });
        });
    }
}

// The letter and, without -l, the plots and pictures of an entry with
// models; the pictures link themselves from the open entry page.
void write_entry_outputs(ValidationEntry& entry, const std::string& base_name, const RunOptions& options,
                         FILE* page_out) {
    // Geometry is computed before anything is written, even with -l.
    ComputeBackboneGeometry(entry);
    write_letter_file(entry, base_name, options);
    if (options.letter_only) return;

    PSPlot document;  // reports a file it cannot write
    // When the shared document cannot be opened, no plot or picture is made, not even a separate
    // one, and the page gets no picture links.
    if (!document.Open(base_name + ".ps", kFramed)) return;
    write_plots(entry, document, base_name, options.separate_files);
    const int separate = options.separate_files ? 1 : 0;
    WriteStructureViews(entry, document, base_name, entry.entry_id, separate, page_out);
    WritePackingViews(entry, document, base_name, entry.entry_id, separate, page_out);
    document.Close();
}

}  // namespace

int nucleic_acid_mask(const Structure& entry) {
    // An entry with no model gives mask 0.
    if (entry.models.empty()) return 0;
    const Model& first = *entry.models.front();
    int mask = 0;
    for (int i = 0; i < first.OrderedChainCount(); ++i) {
        const Chain& chain = *first.ChainAtOrder(i);
        // Kinds are ORed together; for example, a DNA chain (1) and an RNA chain (2) give 3, while
        // two DNA chains still give 1.
        if (chain.type > 0 && chain.type == kind_ATOMN && chain.nucleic_kind > 0)
            mask |= chain.nucleic_kind;
    }
    return mask;
}

std::vector<HistogramPlot> histogram_plan(const ValidationEntry& entry, int mask) {
    std::vector<HistogramPlot> plan;
    if (mask == 0) return plan;
    // Mask 3 (DNA and RNA together) counts as not DNA-only.
    const bool dna_only = mask == 1;
    // With a non-zero mask the two sugar-phosphate plots always come first.
    plan.push_back({"-bond", kWideCells, sugar_phosphate_bonds(dna_only), kLengthTicks, 0, ' ',
                    false, ValidationEntry::kBondClasses});
    plan.push_back({"-angle", kNarrowCells, sugar_phosphate_angles(dna_only), kAngleTicks, 2, ' ',
                    true, ValidationEntry::kAngleClasses});
    // A base's records carry its author residue name: "A", or today's "DA".
    auto base_held = [&](ValidationEntry::NameIndex index, char base) {
        // A one-byte key is built from the base letter; for base 'G' the key "G" is searched, then
        // the name current_deoxy_name gives, when it gives one.
        const char letter[2] = {base, '\0'};
        const char* deoxy = current_deoxy_name(base);
        return index_holds(entry.name_indexes[index], letter) ||
               (deoxy != nullptr && index_holds(entry.name_indexes[index], deoxy));
    };
    // Bases are visited A, C, G, T, U, with the bond plot before the angle plot. If both indexes
    // hold only G and U, the plan is -bond, -angle, -bond-G, -angle-G, -bond-U, -angle-U.
    for (char base : kBases) {
        if (base_held(ValidationEntry::kBondResidues, base)) {
            plan.push_back({std::string("-bond-") + base, kWideCells, base_bonds(base),
                            kLengthTicks, 1, base, false, ValidationEntry::kBondResidueClasses});
        }
        if (base_held(ValidationEntry::kAngleResidues, base)) {
            plan.push_back({std::string("-angle-") + base, base_angle_layout(base),
                            base_angles(base), kAngleTicks, 3, base, true,
                            ValidationEntry::kAngleResidueClasses});
        }
    }
    return plan;
}

void collect_morphology_values(const ValidationEntry& entry, MorphologyValues& values) {
    // Both parts are cleared first, so a reused values never keeps an earlier entry's records.
    values.records.clear();
    values.names.Clear();
    const size_t pairs = entry.pair_parameters.size();
    const size_t steps = entry.step_parameters.size();
    // Fewer than three base pairs give nothing, whatever the parameter counts; the sum is zero
    // only when both the pair and the step counts are zero.
    if (entry.base_pairs.size() <= 2 || pairs * 3 + steps * 5 == 0) return;
    auto add = [&](const char* name, double value) {
        GeometryDeviation record;
        record.label = name;
        record.value = value;
        values.records.push_back(std::move(record));
        values.names.Insert(CifString(name));
    };
    // A single pair-parameter set adds nothing; 4 sets add 12 records, 3 per set, from parameters
    // 3 to 5.
    if (pairs > 1) {
        for (const auto& pair : entry.pair_parameters) {
            add("Buckle", pair->parameters[3]);
            add("Propeller", pair->parameters[4]);
            add("Opening", pair->parameters[5]);
        }
    }
    // Steps use parameters 1 to 5, so 3 steps add 15 records.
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
    // An empty base_name falls back to the entry identifier, and base_name is overwritten with the
    // name used, which the caller sees.
    const std::string wanted = base_name.empty() ? entry.entry_id : base_name;
    base_name = SafeOutputBaseName(wanted, entry.name);
    // When both base_name and the entry identifier are empty, wanted is empty, the replacement
    // always differs and the log quotes an empty name.
    if (base_name != wanted)
        error_log_printf(1, "%s: outputs are named %s; the name \"%s\" is not a plain file name.",
                         entry.name.c_str(), base_name.c_str(), printable(wanted).c_str());
    // The entry page takes its name once the pictures have added their
    // links.
    WholeOutputFile page(base_name + ".html");
    FILE* page_out = nullptr;
    // With -l no page is opened and page_out stays null.
    if (!options.letter_only) {
        page_out = page.Open();
        WriteEntryPage(entry, page_out, options.letter_kind);
    }
    // An entry without models gets only the entry page.
    if (!entry.models.empty()) write_entry_outputs(entry, base_name, options, page_out);
    // The commit comes after the pictures have added their links; a page whose Open gave null is
    // never committed.
    if (page_out != nullptr) page.Commit();
    // PROCHECK runs last, after the page is committed, and only for an entry with models without
    // -l.
    if (!entry.models.empty() && !options.letter_only) RunProcheck(entry, base_name);
}
