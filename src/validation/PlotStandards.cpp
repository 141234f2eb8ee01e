/*
 * Holds fixed tables of standard bond lengths and bond angles for nucleic-acid residues, and four
 * lookup functions that return a StandardTable built from one of them. The sugar-phosphate
 * functions pick between a DNA and an RNA table from a flag. The base functions pick by a
 * one-letter base code. Every row is built by the helpers one and two, so all rows share one
 * layout. The arrays are constexpr with static storage duration, so any table built from them can
 * never outlive them.
 */
#include "validation/PlotStandards.h"

namespace {

// Builds a row with a single standard: the second field is 1 and the second value/sigma pair is
// zero, e.g. one("P-O5'", 1.593f, 0.010f) gives {"P-O5'", 1, 1, 1.593, 0.010, 0, 0}.
constexpr HistogramStandard one(const char* name, float value, float sigma) {
    return {name, 1, 1, value, sigma, 0.0f, 0.0f};
}
// Builds a row with two standards: the second field is 2 and both value/sigma pairs are filled.
// The third field is 1 here just as in one.
constexpr HistogramStandard two(const char* name, float value1, float sigma1, float value2,
                                float sigma2) {
    return {name, 2, 1, value1, sigma1, value2, sigma2};
}

// Twelve DNA backbone bond rows, index-aligned by name with kRnaSugarBonds. The three phosphorus
// rows are identical in both tables; the sugar rows differ only in their numbers.
constexpr HistogramStandard kDnaSugarBonds[] = {
    one("P-O1P/O2P", 1.485f, 0.017f),
    one("P-O5'", 1.593f, 0.010f),
    one("P-O3'", 1.607f, 0.012f),
    two("O5'-C5'", 1.440f, 0.016f, 1.420f, 0.021f),
    two("C1'-C2'", 1.518f, 0.010f, 1.519f, 0.010f),
    two("C2'-C3'", 1.516f, 0.008f, 1.518f, 0.012f),
    two("C3'-C4'", 1.529f, 0.010f, 1.521f, 0.010f),
    two("C4'-O4'", 1.446f, 0.010f, 1.449f, 0.009f),
    two("O4'-C1'", 1.420f, 0.011f, 1.418f, 0.012f),
    two("C3'-O3'", 1.435f, 0.013f, 1.419f, 0.006f),
    two("C5'-C4'", 1.512f, 0.007f, 1.509f, 0.011f),
    two("C1'-N1/N9", 1.468f, 0.014f, 1.488f, 0.013f),
};

// RNA counterpart of kDnaSugarBonds, returned whenever dna_only is false. The header also routes
// mixed entries here.
constexpr HistogramStandard kRnaSugarBonds[] = {
    one("P-O1P/O2P", 1.485f, 0.017f),
    one("P-O5'", 1.593f, 0.010f),
    one("P-O3'", 1.607f, 0.012f),
    two("O5'-C5'", 1.440f, 0.016f, 1.423f, 0.014f),
    two("C1'-C2'", 1.526f, 0.008f, 1.529f, 0.011f),
    two("C2'-C3'", 1.525f, 0.011f, 1.523f, 0.011f),
    two("C3'-C4'", 1.527f, 0.011f, 1.521f, 0.010f),
    two("C4'-O4'", 1.454f, 0.010f, 1.451f, 0.013f),
    two("O4'-C1'", 1.415f, 0.012f, 1.412f, 0.013f),
    two("C3'-O3'", 1.427f, 0.012f, 1.417f, 0.014f),
    two("C5'-C4'", 1.509f, 0.012f, 1.508f, 0.007f),
    two("C1'-N1/N9", 1.464f, 0.014f, 1.483f, 0.015f),
};

// Twenty DNA backbone angle rows. The phosphate-group rows and the P-O5'-C5' and C3'-O3'-P rows
// carry the same numbers as in kRnaSugarAngles.
constexpr HistogramStandard kDnaSugarAngles[] = {
    one("O1P-P-O2P", 119.6f, 1.5f),
    two("O5'-P-O1P/O2P", 110.7f, 1.2f, 105.7f, 0.9f),
    one("O3'-P-O5'", 104.0f, 1.9f),
    two("O3'-P-O1P/O2P", 110.5f, 1.1f, 105.2f, 2.2f),
    two("O5'-C5'-C4'", 109.4f, 0.8f, 110.9f, 2.0f),
    one("P-O5'-C5'", 120.9f, 1.6f),
    one("C3'-O3'-P", 119.7f, 1.2f),
    two("C1'-C2'-C3'", 102.5f, 1.2f, 102.4f, 0.8f),
    two("C2'-C3'-C4'", 103.1f, 0.9f, 102.2f, 0.7f),
    two("C3'-C4'-O4'", 106.0f, 0.6f, 104.5f, 0.4f),
    two("C4'-O4'-C1'", 110.1f, 1.0f, 110.3f, 0.7f),
    two("O4'-C1'-C2'", 105.9f, 0.8f, 106.8f, 0.5f),
    two("C2'-C3'-O3'", 109.4f, 2.5f, 112.6f, 3.3f),
    two("C4'-C3'-O3'", 109.7f, 2.5f, 112.3f, 2.0f),
    two("C5'-C4'-C3'", 114.1f, 1.8f, 115.7f, 1.2f),
    two("C5'-C4'-O4'", 109.3f, 1.9f, 109.8f, 1.1f),
    two("C2'-C1'-N1/N9", 114.3f, 1.4f, 112.6f, 1.9f),
    two("O4'-C1'-N1/N9", 108.0f, 0.7f, 108.3f, 0.3f),
    one("C1'-N1-C2", 117.8f, 1.4f),
    one("C1'-N9-C4", 125.9f, 1.4f),
};

// RNA angle table, also twenty rows. Unlike the DNA table, "C2'-C3'-C4'" here is a single-standard
// row built with one, not two.
constexpr HistogramStandard kRnaSugarAngles[] = {
    one("O1P-P-O2P", 119.6f, 1.5f),
    two("O5'-P-O1P/O2P", 110.7f, 1.2f, 105.7f, 0.9f),
    one("O3'-P-O5'", 104.0f, 1.9f),
    two("O3'-P-O1P/O2P", 110.5f, 1.1f, 105.2f, 2.2f),
    two("O5'-C5'-C4'", 109.4f, 0.8f, 111.6f, 1.7f),
    one("P-O5'-C5'", 120.9f, 1.6f),
    one("C3'-O3'-P", 119.7f, 1.2f),
    two("C1'-C2'-C3'", 101.5f, 0.8f, 101.3f, 0.7f),
    one("C2'-C3'-C4'", 102.6f, 1.0f),
    two("C3'-C4'-O4'", 106.1f, 0.8f, 104.0f, 1.0f),
    two("C4'-O4'-C1'", 109.7f, 0.7f, 109.9f, 0.8f),
    two("O4'-C1'-C2'", 105.8f, 1.0f, 107.6f, 0.9f),
    two("C2'-C3'-O3'", 109.5f, 2.2f, 113.7f, 1.6f),
    two("C4'-C3'-O3'", 109.4f, 2.1f, 113.0f, 2.0f),
    two("C5'-C4'-C3'", 115.2f, 1.4f, 116.0f, 1.6f),
    two("C5'-C4'-O4'", 109.1f, 1.2f, 109.8f, 0.9f),
    two("C2'-C1'-N1/N9", 114.0f, 1.3f, 112.0f, 1.1f),
    two("O4'-C1'-N1/N9", 108.2f, 0.8f, 108.5f, 0.7f),
    one("C1'-N1-C2", 117.9f, 1.3f),
    one("C1'-N9-C4", 127.1f, 1.8f),
};

// Adenine: 11 bond rows covering both rings and the exocyclic C6-N6 bond. Every base table uses
// one only, so no base row carries a second standard.
constexpr HistogramStandard kABonds[] = {
    one("N1-C2", 1.339f, 0.009f), one("C2-N3", 1.331f, 0.009f), one("N3-C4", 1.344f, 0.006f),
    one("C4-C5", 1.383f, 0.007f), one("C5-C6", 1.406f, 0.009f), one("C6-N1", 1.351f, 0.007f),
    one("C5-N7", 1.388f, 0.006f), one("N7-C8", 1.311f, 0.007f), one("C8-N9", 1.373f, 0.008f),
    one("N9-C4", 1.374f, 0.006f), one("C6-N6", 1.335f, 0.008f),
};

// Adenine angles, 17 rows; the last two join the base to the sugar atom C1' through N9.
constexpr HistogramStandard kAAngles[] = {
    one("C6-N1-C2", 118.6f, 0.6f),  one("N1-C2-N3", 129.3f, 0.5f),  one("C2-N3-C4", 110.6f, 0.5f),
    one("N3-C4-C5", 126.8f, 0.7f),  one("C4-C5-C6", 117.0f, 0.5f),  one("C5-C6-N1", 117.7f, 0.5f),
    one("C4-C5-N7", 110.7f, 0.5f),  one("C5-N7-C8", 103.9f, 0.5f),  one("N7-C8-N9", 113.8f, 0.5f),
    one("C8-N9-C4", 105.8f, 0.4f),  one("N9-C4-C5", 105.8f, 0.4f),  one("N3-C4-N9", 127.4f, 0.8f),
    one("C6-C5-N7", 132.3f, 0.7f),  one("N1-C6-N6", 118.6f, 0.6f),  one("C5-C6-N6", 123.7f, 0.8f),
    one("C8-N9-C1'", 127.7f, 1.8f), one("C4-N9-C1'", 126.3f, 1.8f),
};

// Cytosine bonds, 8 rows: the six ring bonds plus C2-O2 and C4-N4.
constexpr HistogramStandard kCBonds[] = {
    one("N1-C2", 1.397f, 0.010f), one("C2-N3", 1.353f, 0.008f), one("N3-C4", 1.335f, 0.007f),
    one("C4-C5", 1.425f, 0.008f), one("C5-C6", 1.339f, 0.008f), one("C6-N1", 1.367f, 0.006f),
    one("C2-O2", 1.240f, 0.009f), one("C4-N4", 1.335f, 0.009f),
};

// Cytosine angles, 12 rows, ending with the two angles at N1 that involve C1'.
constexpr HistogramStandard kCAngles[] = {
    one("C6-N1-C2", 120.3f, 0.4f), one("N1-C2-N3", 119.2f, 0.7f),  one("C2-N3-C4", 119.9f, 0.5f),
    one("N3-C4-C5", 121.9f, 0.4f), one("C4-C5-C6", 117.4f, 0.5f),  one("C5-C6-N1", 121.0f, 0.5f),
    one("N1-C2-O2", 118.9f, 0.6f), one("N3-C2-O2", 121.9f, 0.7f),  one("N3-C4-N4", 118.0f, 0.7f),
    one("C5-C4-N4", 120.2f, 0.7f), one("C6-N1-C1'", 120.8f, 1.2f), one("C2-N1-C1'", 118.8f, 1.1f),
};

// Guanine bonds, 12 rows: the two rings plus the exocyclic C2-N2 and C6-O6.
constexpr HistogramStandard kGBonds[] = {
    one("N1-C2", 1.373f, 0.008f), one("C2-N3", 1.323f, 0.008f), one("N3-C4", 1.350f, 0.007f),
    one("C4-C5", 1.379f, 0.007f), one("C5-C6", 1.419f, 0.010f), one("C6-N1", 1.391f, 0.007f),
    one("C5-N7", 1.388f, 0.006f), one("N7-C8", 1.305f, 0.006f), one("C8-N9", 1.374f, 0.007f),
    one("N9-C4", 1.375f, 0.008f), one("C2-N2", 1.341f, 0.010f), one("C6-O6", 1.237f, 0.009f),
};

// Guanine angles, 19 rows, the longest base table; the last two involve C1' at N9.
constexpr HistogramStandard kGAngles[] = {
    one("C6-N1-C2", 125.1f, 0.6f),  one("N1-C2-N3", 123.9f, 0.6f), one("C2-N3-C4", 111.9f, 0.5f),
    one("N3-C4-C5", 128.6f, 0.5f),  one("C4-C5-C6", 118.8f, 0.6f), one("C5-C6-N1", 111.5f, 0.5f),
    one("C4-C5-N7", 110.8f, 0.4f),  one("C5-N7-C8", 104.3f, 0.5f), one("N7-C8-N9", 113.1f, 0.5f),
    one("C8-N9-C4", 106.4f, 0.4f),  one("N9-C4-C5", 105.4f, 0.4f), one("N3-C4-N9", 126.0f, 0.6f),
    one("C6-C5-N7", 130.4f, 0.6f),  one("N1-C2-N2", 116.2f, 0.9f), one("N3-C2-N2", 119.9f, 0.7f),
    one("N1-C6-O6", 119.9f, 0.6f),  one("C5-C6-O6", 128.6f, 0.6f), one("C8-N9-C1'", 127.0f, 1.3f),
    one("C4-N9-C1'", 126.5f, 1.3f),
};

// Thymine bonds, 9 rows, including the methyl bond C5-C5M that uracil's table lacks.
constexpr HistogramStandard kTBonds[] = {
    one("N1-C2", 1.376f, 0.008f), one("C2-N3", 1.373f, 0.008f), one("N3-C4", 1.382f, 0.008f),
    one("C4-C5", 1.445f, 0.009f), one("C5-C6", 1.339f, 0.007f), one("C6-N1", 1.378f, 0.007f),
    one("C2-O2", 1.220f, 0.008f), one("C4-O4", 1.228f, 0.009f), one("C5-C5M", 1.496f, 0.006f),
};

// Thymine angles, 14 rows: uracil's twelve kinds of angle plus the two at C5 that involve C5M.
constexpr HistogramStandard kTAngles[] = {
    one("C6-N1-C2", 121.3f, 0.5f),  one("N1-C2-N3", 114.6f, 0.6f),  one("C2-N3-C4", 127.2f, 0.6f),
    one("N3-C4-C5", 115.2f, 0.6f),  one("C4-C5-C6", 118.0f, 0.6f),  one("C5-C6-N1", 123.7f, 0.6f),
    one("N1-C2-O2", 123.1f, 0.8f),  one("N3-C2-O2", 122.3f, 0.6f),  one("N3-C4-O4", 119.9f, 0.6f),
    one("C5-C4-O4", 124.9f, 0.7f),  one("C4-C5-C5M", 119.0f, 0.6f), one("C6-C5-C5M", 122.9f, 0.6f),
    one("C6-N1-C1'", 120.4f, 1.5f), one("C2-N1-C1'", 118.2f, 1.6f),
};

// Uracil bonds, 8 rows, with the same ring and carbonyl names as thymine but without C5-C5M.
constexpr HistogramStandard kUBonds[] = {
    one("N1-C2", 1.381f, 0.009f), one("C2-N3", 1.373f, 0.007f), one("N3-C4", 1.380f, 0.009f),
    one("C4-C5", 1.431f, 0.009f), one("C5-C6", 1.337f, 0.009f), one("C6-N1", 1.375f, 0.009f),
    one("C2-O2", 1.219f, 0.009f), one("C4-O4", 1.232f, 0.008f),
};

// Uracil angles, 12 rows, with the same names as cytosine's count but with carbonyl O4 in place of
// amino N4.
constexpr HistogramStandard kUAngles[] = {
    one("C6-N1-C2", 121.0f, 0.6f), one("N1-C2-N3", 114.9f, 0.6f),  one("C2-N3-C4", 127.0f, 0.6f),
    one("N3-C4-C5", 114.6f, 0.6f), one("C4-C5-C6", 119.7f, 0.6f),  one("C5-C6-N1", 122.7f, 0.5f),
    one("N1-C2-O2", 122.8f, 0.7f), one("N3-C2-O2", 122.2f, 0.7f),  one("N3-C4-O4", 119.4f, 0.7f),
    one("C5-C4-O4", 125.9f, 0.6f), one("C6-N1-C1'", 121.2f, 1.4f), one("C2-N1-C1'", 117.7f, 1.2f),
};

}  // namespace

// true selects the DNA table; false selects the RNA table, which is therefore also what any entry
// that is not DNA-only receives.
StandardTable sugar_phosphate_bonds(bool dna_only) {
    // Each arm builds its own StandardTable from a whole array, so the result covers all twelve
    // rows of whichever array is chosen.
    return dna_only ? StandardTable(kDnaSugarBonds) : StandardTable(kRnaSugarBonds);
}

// Same selection as sugar_phosphate_bonds; both angle arrays hold twenty rows.
StandardTable sugar_phosphate_angles(bool dna_only) {
    return dna_only ? StandardTable(kDnaSugarAngles) : StandardTable(kRnaSugarAngles);
}

// The match is case-sensitive: 'a' or any code other than the five upper-case letters returns an
// empty table.
StandardTable base_bonds(char base) {
    switch (base) {
        case 'A':
            // The array converts implicitly to StandardTable on return.
            return kABonds;
        case 'C':
            return kCBonds;
        case 'G':
            return kGBonds;
        case 'T':
            return kTBonds;
        case 'U':
            return kUBonds;
        default:
            // An empty table; callers see zero rows rather than an error.
            return {};
    }
}

// Mirrors base_bonds, with the same five codes and the same empty result for anything else.
StandardTable base_angles(char base) {
    switch (base) {
        case 'A':
            return kAAngles;
        case 'C':
            return kCAngles;
        case 'G':
            return kGAngles;
        case 'T':
            return kTAngles;
        case 'U':
            return kUAngles;
        default:
            return {};
    }
}
