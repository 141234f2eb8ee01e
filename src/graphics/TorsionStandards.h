// The torsion standards: expected ranges and means of the nucleic-acid
// backbone torsions in standard conformations (A-, B-, Z-DNA), read from
// the data root's "torsions" file on first use and kept for the run.
//
// File layout (comment lines, blank or starting with "#", may come before
// the header, the description and the count):
//   ZEB torsion file ...           header, must begin so
//   free text                      description (not used)
//   N                              number of standards, at most 39
//   then per standard, as white-space separated fields:
//   NAME  HEADER COUNT REAL REAL REAL
//   COUNT lines: TORSION LOW HIGH MEAN SPREAD [note up to the line end]
// The range runs clockwise from LOW to HIGH; a MEAN of 0 draws no mean.
#pragma once

#include <string>
#include <vector>

inline constexpr int kMaxTorsionStandards = 39;
inline constexpr int kMaxStandardTorsions = 29;

struct StandardTorsion {
    std::string name;  // lower case: alpha ... zeta, chi
    double low = 0, high = 0, mean = 0, spread = 0;
    std::string note;  // the rest of the line, its line end included
};

struct TorsionStandard {
    std::string name;  // "A-DNA", ...
    int header = 0;    // first number of the standard's header line; not used
    double reals[3] = {0, 0, 0};
    std::vector<StandardTorsion> torsions;
};

// Reads a standards file. On a fault, false with `message` set to the text
// the error log receives (the table is then left empty).
bool ReadTorsionStandardsFile(const std::string& path, std::vector<TorsionStandard>& standards,
                              std::string& message);

// True when the line holds only white space or its first other character
// is "#".
bool is_comment_line(const std::string& line);

// Reads "<root>/data/ascii/torsions" into the run's table; a missing or
// broken file is reported in the error log and leaves the table empty
// (false).
bool ReadTorsionStandards();
// The run's standard of that name (case-sensitive), or null. The first call
// reads the table (ReadTorsionStandards); a fault is reported once.
const TorsionStandard* FindTorsionStandard(const std::string& name);
// Forgets the table so the next lookup reads the file again (tests).
void ResetTorsionStandards();
