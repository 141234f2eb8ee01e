// The molecular pictures of an entry: the asymmetric unit, each biological
// unit, and the crystal packing or the NMR ensemble. Each picture is built
// once into the entry's graphics lists and drawn twice, as a PostScript
// page (a page of the shared document, or with -s a file of its own turned
// into a GIF and a small HTML page) and as a VRML world. Every picture adds
// links to what was made of it to the entry page "<base>.html".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "model/Coord.h"

class Model;
class PSPlot;
class ValidationEntry;

// The fixed drawing rectangle of every picture, in page units.
inline constexpr double kPictureLeft = 50.0;
inline constexpr double kPictureBottom = 100.0;
inline constexpr double kPictureRight = 550.0;
inline constexpr double kPictureTop = 600.0;

// The asymmetric-unit picture, then one picture per biological unit. The
// biological-unit copies are added to model 1 and hidden again afterwards.
// The links go to the open entry page `entry_page` (none when null).
void WriteStructureViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                         const std::string& entry_id, int separate_files, FILE* entry_page);
// More biological units than any entry holds: a list longer than this is a
// fault of the input and is cut.
inline constexpr size_t kMostUnitPictures = 1000;
// The biological units that get a picture: the distinct unit numbers (1 and
// up) the chains in model's chain order carry, ascending; a number no chain
// carries gets none. A longer list than kMostUnitPictures is cut, with a
// line in the error log.
std::vector<int> BiologicalUnitsToDraw(const ValidationEntry& entry, const Model& model);
// The crystal-packing picture (any space group but "P 1"), else for an NMR
// entry of several models the ensemble picture; nothing for a theoretical
// model.
void WritePackingViews(ValidationEntry& entry, PSPlot& plot, const std::string& base_name,
                       const std::string& entry_id, int separate_files, FILE* entry_page);

// One picture of model 1 from the graphics lists: title, orientation, the
// PostScript drawing, the VRML world `vrml_file` and the legends. With the
// packing flag the view looks down the cell with its axis arrows. True
// when the VRML world was written.
bool DrawModel(ValidationEntry& entry, PSPlot& plot, const std::string& title, int packing,
               const std::string& vrml_file);
// The picture of all models built into the graphics lists together; true
// when the VRML world was written.
bool DrawEnsemble(ValidationEntry& entry, PSPlot& plot, const std::string& entry_id,
                  const std::string& vrml_file);
// One arrow of the cell-axis legend in the upper right corner of the
// rectangle, pointing the way `axis_point` (a page position) lies from the
// rectangle's centre.
void draw_axis_arrow(PSPlot& plot, double x0, double y0, double x1, double y1,
                     const COORD& axis_point, const char* label);

// The stem of a picture file: the name without its final ".ps".
std::string picture_stem(const std::string& postscript_file);
// Turns the picture `postscript_file` into "<stem>.gif" with the data root's
// bin/ps2gif.pl and, when the image was made, writes the picture page
// "<stem>.html" and appends its link to the entry page `entry_page` (after
// the "Molecular Graphics" heading when `heading` is set; nothing when
// null). True when the image was made; an image that could not be made is
// logged and reported as a lost output ("Can not write file <stem>.gif!"),
// and nothing links to it.
bool WriteGraphicsPage(const std::string& postscript_file, FILE* entry_page, const std::string& title,
                       int heading);

// Drawn protein chains in chain order get the colour slots 0, 2, ..., 26,
// then again from 0.
void AssignProteinColourSlots(Model& model);
// Draws the chains of biological unit `unit` (0: every chain); a chain kept
// out once (negative flag) becomes undrawn.
void SelectBiologicalUnit(Model& model, int unit);
