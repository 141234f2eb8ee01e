// The picture sequence of an entry: which chains each picture shows, in
// which colours, how the page of a picture is laid out and where its files
// and links go.
#include "graphics/MolecularPictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/ErrorLog.h"
#include "graphics/ColorTable.h"
#include "graphics/MoleculeModel.h"
#include "graphics/PSPlot.h"
#include "graphics/Renderer3D.h"
#include "graphics/ViewOrientation.h"
#include "graphics/VrmlWriter.h"
#include "model/CrystalInfo.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace {

// Passed to PSPlot::Open and NewPage for every picture page.
constexpr int kFramed = 1;
// Values of entry.method: these two get "Structure" titles instead of "Asymmetric Unit", the first
// may get the ensemble picture, and the second gets no packing or ensemble picture.
constexpr int kMethodNmr = 4;
constexpr int kMethodTheoretical = 8;

// The names and link texts of one picture.
struct PictureNames {
    std::string stem;        // file stem, e.g. "1ABC-asym"
    std::string gif_title;   // link text of the GIF page (-s)
    std::string vrml_title;  // link text of the VRML world
    int heading = 0;         // the "Molecular Graphics" heading before the GIF link
};

// Draws one picture; true when its VRML world was written.
using DrawPicture = std::function<bool(PSPlot&, const std::string& vrml_file)>;

// Outputs are named after the base name, which the output stage made a
// plain name of the working folder; anything else draws nothing.
bool plain_base_name(const std::string& name) {
    // For example "1ABC" passes, while "", "../1ABC", "dir/1ABC", ".x" and "-s" are all refused.
    return !name.empty() && name.find('/') == std::string::npos && name[0] != '.' && name[0] != '-';
}

// Draws one picture onto a new page of the shared document, or with -s into
// a file of its own with its GIF page, then links from the entry page what
// was made of it.
void place_picture(PSPlot& plot, FILE* entry_page, int separate_files, const PictureNames& names,
                   const DrawPicture& draw) {
    // The world file takes the picture's stem in both layouts, e.g. "1ABC-asym.wrl", so its link
    // is the same either way.
    const std::string vrml_file = names.stem + ".wrl";
    bool world = false;
    if (separate_files) {
        const std::string postscript_file = names.stem + ".ps";
        PSPlot own;
        // When the picture's own file cannot be opened, nothing is drawn and nothing is linked.
        if (!own.Open(postscript_file, kFramed)) return;
        world = draw(own, vrml_file);
        // The GIF page is written only after the file closes successfully; the VRML link below
        // does not depend on it.
        if (own.Close()) WriteGraphicsPage(postscript_file, entry_page, names.gif_title, names.heading);
    } else {
        // In the shared document each picture starts a new framed page.
        plot.NewPage(kFramed);
        world = draw(plot, vrml_file);
    }
    // The link is relative to the entry page's folder, where the world file was written.
    if (world && entry_page != nullptr)
        std::fprintf(entry_page, "<a href = \"./%s\">%s</a><p>\n", vrml_file.c_str(), names.vrml_title.c_str());
}

// "%d_%d%d%d": operator number and the three lattice shifts (each plus 5).
bool parse_symmetry_code(const std::string& code, int& op_number, int shift[3]) {
    const size_t bar = code.find('_');
    // The code needs a '_' that is not the first character and at least three characters after it;
    // characters beyond those three are ignored.
    if (bar == std::string::npos || bar == 0 || code.size() < bar + 4) return false;
    // atoi stops at the '_', so this reads the operator number, e.g. "3_645" gives 3.
    op_number = std::atoi(code.c_str());
    for (int k = 0; k < 3; ++k) {
        const char digit = code[bar + 1 + static_cast<size_t>(k)];
        if (digit < '0' || digit > '9') return false;
        // Each shift digit is offset by 5: "3_645" gives shifts 1, -1 and 0, and "1_555" gives 0,
        // 0, 0.
        shift[k] = digit - '5';
    }
    return op_number >= 1;
}

// Adds the copies the biological-unit rows ask for to the model; returns
// the largest unit number met, or 0 when the asymmetric unit is the only
// unit (no copy made and no unit numbered above 1).
int add_biological_unit_copies(ValidationEntry& entry, Model& model) {
    int largest = 0;
    bool fractional = false;
    // The largest unit number counts every row that is present, even one whose copy cannot be made
    // below.
    for (const auto& record : entry.biol_gen) {
        if (!record) continue;  // the empty slots the list may end in
        largest = std::max(largest, record->unit_number);
        // The identity operator with no shift makes no copy; the chain already stands for itself.
        if (record->symmetry_code == "1_555") continue;
        int op_number = 0;
        int shift[3] = {0, 0, 0};
        // Without crystal information or with an unreadable code, the row is logged and skipped;
        // the other rows still go on.
        if (!entry.crystal || !parse_symmetry_code(record->symmetry_code, op_number, shift)) {
            error_log_printf(2, "%s: biological unit %d: no copy of chain %s under \"%s\".",
                             entry.name.c_str(), record->unit_number, record->old_chain_id.c_str(),
                             record->symmetry_code.c_str());
            continue;
        }
        // ConvertCoordinates is called with 1 at most once, before the first copy, and with 2 once
        // after the last copy, so every copy is made between the two conversions.
        if (!fractional) {
            model.ConvertCoordinates(*entry.crystal, 1);
            fractional = true;
        }
        // Each new copy takes the next position after the ordered chains there are now, so copies
        // follow one another in row order.
        const int next = model.OrderedChainCount() + 1;
        // The operator number is 1-based in the code and passed here 0-based.
        model.AddSymmetryCopy(next, next, record->unit_number, record->old_chain_id.c_str(),
                              record->old_chain_id.c_str(), record->new_auth_chain_id.c_str(),
                              *entry.crystal, op_number - 1, shift[0], shift[1], shift[2], 0);
    }
    if (fractional) model.ConvertCoordinates(*entry.crystal, 2);
    // Example: rows all "1_555" with unit 1 give 0; rows all "1_555" with units 1 and 2 give 2,
    // because several units still get pictures.
    if (!fractional && largest <= 1) return 0;
    return largest;
}

// The base-pair records name their chains by label id and position in
// model 1, the second base of a pair with a symmetry mate by the copy that
// stands for that mate.
void rewrite_base_pairs(ValidationEntry& entry, Model& model) {
    for (auto& pair : entry.base_pairs) {
        if (!pair) continue;
        const int first = model.FindChainPosition(pair->first_chain);
        if (const Chain* chain = model.GetChain(first)) {
            // The first chain's fields are rewritten only when its position names a chain;
            // otherwise the record keeps what it had.
            pair->first_chain = first;
            pair->first_id = chain->label_asym_id;
        }
        const int second = model.FindChainPosition(pair->second_chain);
        const Chain* own = model.GetChain(second);
        if (pair->symmetry.empty()) {
            if (own != nullptr) {
                pair->second_chain = second;
                pair->second_id = own->label_asym_id;
            }
            continue;
        }
        // A pair with a symmetry code loses its old second id, so it stays empty unless a matching
        // copy is found below.
        pair->second_id.clear();
        int op_number = 0;
        int shift[3] = {0, 0, 0};
        if (own == nullptr || !parse_symmetry_code(pair->symmetry, op_number, shift)) continue;
        // This searches every chain, not only the ordered ones, for the first chain with the same
        // label id, copy number equal to the operator number and the same three lattice shifts.
        for (int p = 0; p < model.ChainCount(); ++p) {
            const Chain* copy = model.GetChain(p);
            if (copy == nullptr || copy->label_asym_id != own->label_asym_id ||
                copy->copy_number != op_number || copy->lattice_shift[0] != shift[0] ||
                copy->lattice_shift[1] != shift[1] || copy->lattice_shift[2] != shift[2])
                continue;
            pair->second_id = copy->label_asym_id;
            pair->second_chain = p;
            break;
        }
    }
}

// True when any visible chain in chain order is nucleic; this decides whether DrawModel writes the
// colour legend.
bool has_drawn_nucleic_chain(Model& model) {
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        const Chain& chain = *model.ChainAtOrder(i);
        if (chain.visible != 0 && chain.type == kind_ATOMN) return true;
    }
    return false;
}

void draw_title(PSPlot& plot, const std::string& title) {
    const Box& page = plot.PageBox();
    plot.SetColor(0.0, 0.0, 0.0);
    plot.SetLineWidth(0.2);
    // The title is centred across the page, 70 units below its top edge.
    plot.DrawEscapedText(title, kHelvetica, 20, (page.x_min + page.x_max) / 2, page.y_max - 70,
                         kAlignCentre);
}

bool has_space_group_other_than_p1(const ValidationEntry& entry) {
    // False when the entry has no crystal information.
    return entry.crystal && entry.crystal->space_group != "P 1";
}


}  // namespace

std::vector<int> BiologicalUnitsToDraw(const ValidationEntry& entry, const Model& model) {
    std::vector<int> units;
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        // Chains with a unit number below 1 are left out; duplicates are removed after the sort,
        // e.g. groups 2, 1, 2, 0 give {1, 2}.
        const int unit = model.ChainAtOrder(i)->copy_group;
        if (unit >= 1) units.push_back(unit);
    }
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    if (units.size() > kMostUnitPictures) {
        error_log_printf(1, "%s: %zu biological units; only the first %zu are drawn.", entry.name.c_str(),
                         units.size(), kMostUnitPictures);
        units.resize(kMostUnitPictures);
    }
    return units;
}

bool DrawModel(ValidationEntry& entry, PSPlot& plot, const std::string& title, int packing,
               const std::string& vrml_file) {
    // Without a model nothing is drawn and no world is reported.
    if (entry.models.empty()) return false;
    Model& model = *entry.models[0];
    // The colour mode only affects the VRML world; the PostScript drawing uses the graphics lists
    // as the caller built them.
    const int colour_mode = packing ? kColorByChain : kColorByResidue;
    draw_title(plot, title);

    // Set to 2 before OrientView, which may change it; it decides the arrow order below.
    int longest_axis = 2;
    double view[16];
    COORD axis_points[3];
    OrientView(model, entry.crystal.get(), view, packing, entry.base_pairs, longest_axis, axis_points);

    COORD cell_box[8];
    bool with_cell_box = false;
    // The axis points are converted and rotated into the view only for a space group other than "P
    // 1"; otherwise they are used as OrientView gave them.
    if (has_space_group_other_than_p1(entry)) {
        const CrystalInfo* crystal = entry.crystal.get();
        for (COORD& point : axis_points) {
            crystal_convert_point(point, crystal, 2);
            point.Rotate3(view);
        }
        if (packing) {
            // These are the eight corners of the unit cube, each converted with the crystal and
            // rotated like the axis points, giving the cell outline.
            static const double kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
            for (int i = 0; i < 8; ++i) {
                cell_box[i] = COORD(kCorners[i][0], kCorners[i][1], kCorners[i][2]);
                crystal_convert_point(cell_box[i], crystal, 2);
                cell_box[i].Rotate3(view);
            }
            with_cell_box = true;
        }
    }
    const COORD* box = with_cell_box ? cell_box : nullptr;
    DrawGraphicsModel(entry, plot, view, box, kPictureLeft, kPictureBottom, kPictureRight, kPictureTop,
                      axis_points);
    const bool world = WriteVrmlScene(entry, vrml_file, view, colour_mode, box, 0);

    if (packing) {
        plot.SetLineWidth(0.5);
        // Each row ends with the axis it is chosen for, so the longest axis's arrow is drawn last;
        // a value outside 0 to 2 uses the last row.
        static const int kOrder[3][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
        static const char* const kLabels[3] = {"a", "b", "c"};
        const int code = longest_axis >= 0 && longest_axis <= 2 ? longest_axis : 2;
        for (const int axis : kOrder[code]) {
            draw_axis_arrow(plot, kPictureLeft, kPictureBottom, kPictureRight, kPictureTop,
                            axis_points[axis], kLabels[axis]);
        }
    } else if (has_drawn_nucleic_chain(model)) {
        const Box& page = plot.PageBox();
        plot.DrawText(
            "The nucleic acid is colored by residue. C, G, A, T, U, and I are yellow, green, red, "
            "blue, cyan and dark respectively.",
            kHelvetica, 10, page.x_min + 35, page.y_min + 35, kAlignStart);
    }
    return world;
}

bool DrawEnsemble(ValidationEntry& entry, PSPlot& plot, const std::string& entry_id,
                  const std::string& vrml_file) {
    if (entry.models.empty()) return false;
    Model& model = *entry.models[0];
    draw_title(plot, "Ensemble of Structure " + entry_id);
    int longest_axis = 2;
    double view[16];
    COORD axis_points[3];
    // There is no crystal and no packing view, so the ensemble is oriented like a plain model, and
    // its world is coloured by model.
    OrientView(model, nullptr, view, 0, entry.base_pairs, longest_axis, axis_points);
    DrawGraphicsModel(entry, plot, view, nullptr, kPictureLeft, kPictureBottom, kPictureRight,
                      kPictureTop, axis_points);
    return WriteVrmlScene(entry, vrml_file, view, kColorByModel, nullptr, 0);
}

void WriteStructureViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                         const std::string& entry_id, int separate_files, FILE* entry_page) {
    if (entry.models.empty() || !entry.models[0]) return;
    if (!plain_base_name(base_name)) {
        error_log_printf(1, "%s: no pictures under the name \"%s\".", entry.name.c_str(), base_name.c_str());
        return;
    }
    Model& model = *entry.models[0];
    // A result of 0 from HideWaterAndCopies ends the function before any picture is made.
    if (model.HideWaterAndCopies() == 0) return;

    // The copies must exist before the base pairs are rewritten, because a pair's second base may
    // be matched to one of these copies.
    const int units = add_biological_unit_copies(entry, model);
    rewrite_base_pairs(entry, model);

    // The asymmetric unit: every chain as read.
    for (int i = 0; i < model.OrderedChainCount(); ++i) {
        Chain& chain = *model.ChainAtOrder(i);
        // Only the chains with copy number 1 are shown for the asymmetric unit; the copies just
        // added are hidden.
        chain.visible = chain.copy_number == 1 ? 1 : 0;
    }
    AssignProteinColourSlots(model);
    entry.ClearGraphics();
    BuildMoleculeModel(entry, model, kColorByResidue, 1);
    // NMR and theoretical entries are titled as the whole structure rather than as an asymmetric
    // unit.
    const bool whole_structure = entry.method == kMethodNmr || entry.method == kMethodTheoretical;
    PictureNames asym;
    asym.stem = base_name + "-asym";
    asym.gif_title = whole_structure ? "One View of the Structure (GIF)" : "View of the Asymmetric Unit (GIF)";
    asym.vrml_title =
        whole_structure ? "One View of the Structure (VRML)" : "View of the Asymmetric Unit (VRML)";
    // Only this first picture carries the "Molecular Graphics" heading before its GIF link.
    asym.heading = 1;
    const std::string asym_title =
        (whole_structure ? "View of the Structure " : "View of the Asymmetric Unit for Structure ") + entry_id;
    place_picture(plot, entry_page, separate_files, asym, [&](PSPlot& page, const std::string& vrml) {
        return DrawModel(entry, page, asym_title, 0, vrml);
    });

    // When add_biological_unit_copies returned 0 there are no unit pictures; otherwise each
    // distinct unit number gets one.
    const std::vector<int> drawn = units > 0 ? BiologicalUnitsToDraw(entry, model) : std::vector<int>();
    for (const int unit : drawn) {
        SelectBiologicalUnit(model, unit);
        AssignProteinColourSlots(model);
        entry.ClearGraphics();
        BuildMoleculeModel(entry, model, kColorByResidue, 1);
        PictureNames names;
        std::string title;
        // With a single unit (units is 1) neither the titles nor the link texts carry a number;
        // the file stem always does, e.g. "1ABC-biol-1".
        if (units < 2) {
            title = "View of the Biological Unit for Structure " + entry_id;
            names.gif_title = "View of the Biological Unit (GIF)";
            names.vrml_title = "View of the Biological Unit (VRML)";
        } else {
            const std::string number = std::to_string(unit);
            title = "View of the Biological Unit " + number + " for Structure " + entry_id;
            names.gif_title = "View of the Biological Unit " + number + " (GIF)";
            names.vrml_title = "View of the Biological Unit " + number + " (VRML)";
        }
        names.stem = base_name + "-biol-" + std::to_string(unit);
        place_picture(plot, entry_page, separate_files, names, [&](PSPlot& page, const std::string& vrml) {
            return DrawModel(entry, page, title, 0, vrml);
        });
    }
    // Called again after the last picture so that the biological-unit copies are hidden once more.
    model.HideWaterAndCopies();
}

void WritePackingViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                       const std::string& entry_id, int separate_files, FILE* entry_page) {
    if (entry.method == kMethodTheoretical) return;
    if (entry.models.empty() || !entry.models[0]) return;
    if (!plain_base_name(base_name)) return;
    Model& model = *entry.models[0];
    // A model with no ordered chains gets neither picture.
    if (model.OrderedChainCount() == 0) return;

    if (has_space_group_other_than_p1(entry)) {
        // A packing picture replaces the ensemble: the function returns after it, even for an NMR
        // entry with crystal information.
        model.MakePackingCopies(*entry.crystal);
        // Unit 0 selects every chain, the packing copies included.
        SelectBiologicalUnit(model, 0);
        entry.ClearGraphics();
        BuildMoleculeModel(entry, model, kColorByChain, 0);
        PictureNames names;
        names.stem = base_name + "-packing";
        names.gif_title = "View of Crystal Packing (GIF)";
        names.vrml_title = "View of Crystal Packing (VRML)";
        const std::string title = "Crystal Packing of Structure " + entry_id;
        place_picture(plot, entry_page, separate_files, names, [&](PSPlot& page, const std::string& vrml) {
            return DrawModel(entry, page, title, 1, vrml);
        });
        // The packing copies are hidden again once the picture is made.
        model.HideWaterAndCopies();
        return;
    }

    if (entry.method != kMethodNmr || entry.ModelCount() < 2) return;
    // The lists are cleared once, and every model is then added to them, so the ensemble holds all
    // models together.
    entry.ClearGraphics();
    for (int i = 0; i < entry.ModelCount(); ++i) {
        Model& each = *entry.models[static_cast<size_t>(i)];
        for (int c = 0; c < each.OrderedChainCount(); ++c) {
            Chain& chain = *each.ChainAtOrder(c);
            chain.visible = chain.type == kind_ATOMN || chain.type == kind_ATOMP ? 1 : 0;
            // Protein chains get slot -1; nucleic slots follow the model index up to 14, then
            // wrap: model 15 gets 1 and model 20 gets 6.
            chain.colour_slot = chain.type == kind_ATOMP ? -1 : (i > 14 ? i - 14 : i);
        }
        BuildMoleculeModel(entry, each, kColorByModel, 0);
    }
    PictureNames names;
    names.stem = base_name + "-ensemble";
    names.gif_title = "View of Ensemble (GIF)";
    names.vrml_title = "View of Ensemble (VRML)";
    place_picture(plot, entry_page, separate_files, names, [&](PSPlot& page, const std::string& vrml) {
        return DrawEnsemble(entry, page, entry_id, vrml);
    });
}
