// One row of the standard values drawn over a bond-length or bond-angle
// histogram: one or two standards, each a mean and a standard deviation.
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
