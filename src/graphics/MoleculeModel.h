// The picture model: the drawn chains of a model turned into the graphics
// lists of the entry (ribbon segments along the backbones, bond lines
// between bonded atoms, base blocks of nucleic-acid bases). The PostScript
// renderer and the VRML writer draw nothing but these lists.
#pragma once

#include "model/Coord.h"
#include "model/EntryRecords.h"
#include "model/Model.h"
#include "model/ValidationEntry.h"

// Models of this many atoms or more get ribbons only for their polymers.
inline constexpr int kBondLineAtomLimit = 3000;

// Appends the drawing of every chain of the model whose drawn flag
// (Chain::visible) is greater than 0. Mode: the colouring mode of
// color_index_for (3 residue, 5 chain, 7 model). with_base_blocks: 1 adds
// the slabs of nucleic-acid bases.
void BuildMoleculeModel(ValidationEntry& entry, Model& model, int mode, int with_base_blocks);

// Appends one ribbon segment of 4n - 5 pieces through the n backbone points
// and the residue of each point; nothing when n is below 3. The points are
// smoothed in place for nucleic-acid chains. Degenerate geometry (points
// that coincide or lie on a line) takes the neighbouring directions, so
// every piece has finite, non-zero guide and side vectors.
void BuildRibbon(ValidationEntry& entry, const Chain& chain, int n, COORD* points,
                 Residue* const* residues, int mode);

// Appends the bond lines of a chain: the bonds within each residue and the
// bonds to the residue before it.
void BuildBondLines(ValidationEntry& entry, Chain& chain, int mode);

// `passes` passes of P[j] = (P[j-1] + 2 P[j] + P[j+1]) / 4 over the interior
// points, each pass computed from the points of the one before.
void smooth_points(COORD* points, int n, int passes);

// A cubic Hermite curve: two end points and their tangents.
struct HermiteControls {
    COORD p0, p1, t0, t1;
};
void hermite_set_controls(HermiteControls& curve, const COORD& p0, const COORD& p1, const COORD& t0,
                          const COORD& t1);
COORD hermite_point(const HermiteControls& curve, double t);

void set_ribbon_piece(RibbonPiece& piece, const COORD& position, const COORD& guide,
                      const COORD& side, int colour);
