// Standard values drawn over the bond-length and bond-angle histograms of
// nucleic-acid entries: the sugar-phosphate backbone (DNA, or RNA and mixed
// entries) and each of the five bases. Lengths in Angstrom, angles in
// degrees; a row with two standards gives the value for each of the two
// classes its name covers (e.g. the purine and the pyrimidine form).
#pragma once

#include "graphics/HistogramStandard.h"

StandardTable sugar_phosphate_bonds(bool dna_only);
StandardTable sugar_phosphate_angles(bool dna_only);
// The base's table for 'A', 'C', 'G', 'T' or 'U'; empty for anything else.
StandardTable base_bonds(char base);
StandardTable base_angles(char base);
