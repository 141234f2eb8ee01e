// Biological units from the text of REMARK 350 kept in an mmCIF file
// (database_PDB_remark row 350): struct_biol_gen is brought in line with
// the units and operators the remark names.
#pragma once

#include <map>
#include <string>

class CrystalInfo;
class Structure;

// Ordered by unit id: each unit's chain list (ids separated by one blank).
using Remark350Units = std::multimap<std::string, std::string>;
// Ordered by symmetry code ("2_555"): the chains the operator applies to.
using Remark350Operators = std::map<std::string, std::string>;

// Reads the remark of the structure's CIF file object (block = entry
// identifier) and updates its struct_biol_gen: rows of a unit's chains get
// the unit id; each non-identity operator gets copies of the identity rows
// of its chains. A problem in the text goes to the reading report and
// changes nothing.
void import_remark350_biol_units(Structure& structure);

// Fills both lists from the remark text; on a problem appends a message to
// the report and leaves both lists empty.
void parse_remark350_text(Remark350Operators& operators, Remark350Units& units, const CrystalInfo* crystal,
                          const std::string& text, std::string& report, const std::string& entry_id);

// The next line of text after blanks and line ends, or null when the text
// has ended; the returned position is after the line and the blanks and
// line ends that follow it.
const char* next_text_line(const char* position, std::string& line);
