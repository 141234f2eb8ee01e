// The check groups behind CheckMmcifContents and what they share for one
// call: the entry, its CIF object and block, the letter, and the entry PDB
// ID and release date that the header checks fill for the later steps.
#pragma once

#include <cstdio>
#include <string>

#include "model/ValidationEntry.h"

class ISTable;
class TblFileObj;

namespace mmcif_checks {

struct Context {
    ValidationEntry& entry;
    FILE* letter;
    int is_public;
    TblFileObj& file;
    std::string block;
    std::string pdb_id;        // from database_2; empty until the header checks read it
    std::string release_date;  // database_PDB_rev.date_original

    // The category, or null when the file lacks it.
    ISTable* Table(const char* name) const;
    // The category when it holds data (a row with a set value outside
    // entry_id), else null.
    ISTable* Present(const char* name) const;
    int& Count(ErrorCounter counter) { return entry.error_counters[static_cast<std::size_t>(counter)]; }
    void Write(const std::string& text) const { std::fputs(text.c_str(), letter); }
};

// A cell as stored; false (text empty) for a missing table, column or row.
bool stored_cell(const ISTable* table, const char* column, int row, std::string& out);
// A cell with its white space normalised; ".", "?", "@", a missing column
// or row give the empty text.
std::string cif_cell(const ISTable* table, const char* column, int row);
// Only the live rows count.
int live_rows(const ISTable* table);
bool equal_no_case(const std::string& a, const std::string& b);
// The text with its "%s" replaced by the arguments in order ("%%" stays).
std::string fill(const char* format, const std::string& first, const std::string& second = std::string());
// The whole text (blanks around allowed) as a number; false when it is none.
bool parse_number(const std::string& text, double& value);

// Rule tables.
void CheckOrderRules(Context& c);
void CheckRequiredXrayItems(Context& c);
void CheckRatioRules(Context& c);
void CheckSigmaCutoffRule(Context& c);
void CheckEqualValues(Context& c);
void CheckPositiveValues(Context& c);
void CheckValueLimits(Context& c);
void CheckRepeatedValues(Context& c);

// Confirmations.
void WriteSequenceConflicts(Context& c);
void WriteBiologicalUnits(Context& c);

// Sources, chain identifiers, sequence references.
void CheckMultipleSources(Context& c);
void CheckEntitySources(Context& c);
void CheckNewChainIds(Context& c);
void CheckStructRefNames(Context& c);
void CheckStructRefSeq(Context& c);
void CheckStructRefSeqDif(Context& c);
void CheckRelatedEntries(Context& c);
void CheckMissingResidueChains(Context& c);

// Experiment, header, dates, citations.
void CheckNmrExperiment(Context& c);
void CheckWavelengths(Context& c);
void CheckMadExperiment(Context& c);
void CheckKeywords(Context& c);
void CheckTitle(Context& c);
void CheckProcessingRecord(Context& c);
void CheckPdbIds(Context& c);
void CheckCollectionDate(Context& c);
void CheckScaleMatrix(Context& c);
void CheckCitations(Context& c);
void CheckHoldDates(Context& c);

// Dictionary compliance; sets the dictionary-compliance counter.
void CheckCompliance(Context& c);

// Word count after "," and ";" have become blanks; 0 for none.
int count_words(const std::string& text);

}  // namespace mmcif_checks
