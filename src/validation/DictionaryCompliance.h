// Dictionary compliance of an mmCIF input: every value of the parsed file
// against the DDL2 dictionary of the deposition, findings written to
// "Diagnostics.log" and copied into the letter.
#pragma once

#include <cstdio>
#include <ostream>
#include <string_view>

class CifFileObjBase;
class TblFileObj;

// 1 when the text is not a valid "yyyy-mm-dd" date between 1970 and the
// current year plus 5; a short or malformed text is bad.
int IsBadDate(std::string_view text);
// The same against a given latest year.
int IsBadDate(std::string_view text, int latest_year);

// One "ERROR - " line per violation to `out`. With `nmr` set the category
// atom_site is not checked; every bad date adds 1 to `wrong_dates`.
void CheckItemsAgainstDictionary(TblFileObj& input, CifFileObjBase& dictionary, std::ostream& out, int nmr,
                                 int& wrong_dates);

// Rewrites "Diagnostics.log" in the working directory with the findings
// (whole, under a temporary name first) and copies them into the letter: 1
// when there were any, else 0.
int CheckDictionaryCompliance(TblFileObj& input, CifFileObjBase& dictionary, FILE* letter, int nmr,
                              int& wrong_dates);
