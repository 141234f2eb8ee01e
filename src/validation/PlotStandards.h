// Standard values drawn over the bond-length and bond-angle histograms of
// nucleic-acid entries: the sugar-phosphate backbone (DNA, or RNA and mixed
// entries) and each of the five bases. Lengths in Angstrom, angles in
// degrees; a row with two standards gives the value for each of the two
// classes its name covers (e.g. the purine and the pyrimidine form).
#pragma once

#include <span>

struct HistogramStandard {
    const char* name;   // "C1'-C2'", "O3'-P-O5'", ...
    int count;          // 1 or 2 standards
    int use_standards;  // draw the standard lines and widen the range by them
    float value1, sigma1;
    float value2, sigma2;  // 0 when count is 1
};

using StandardTable = std::span<const HistogramStandard>;

StandardTable sugar_phosphate_bonds(bool dna_only);
StandardTable sugar_phosphate_angles(bool dna_only);
// The base's table for 'A', 'C', 'G', 'T' or 'U'; empty for anything else.
StandardTable base_bonds(char base);
StandardTable base_angles(char base);
