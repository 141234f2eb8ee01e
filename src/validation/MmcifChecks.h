// The mmCIF content checks of the letter: sequence conflicts, the rule
// tables, the experiment, header, source, sequence-reference, date and
// citation checks, the biological-unit confirmation and the dictionary
// compliance, in the content driver's order.
#pragma once

#include <cstdio>

class ValidationEntry;

// The first group (sequence conflicts, order rules, required X-ray items,
// NMR checks, ratio rules, the R-factor/sigma rule) always; with `is_public`
// nothing more. Otherwise the second group: biological units, multiple
// sources, the value rules, the header checks, the source and reference
// checks, citations and hold dates, and last the dictionary compliance,
// which sets the dictionary-compliance counter. Findings go to the letter
// and the entry's counters.
void CheckMmcifContents(ValidationEntry& entry, FILE* letter, int is_public);
