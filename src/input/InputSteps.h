// Steps that several importers share.
#pragma once

#include <string>

class CifFileObj;
class Structure;
class TblFileObj;

// Parses the structure's input into `file`. A parse error fails this file
// alone ("<name>: Read cif file failed" with the parser's messages in the
// error log); warnings are logged and the tables are used.
bool parse_cif_input(CifFileObj& file, const Structure& structure);
// The name of the file's first data block; empty when it has none.
std::string first_block_name(TblFileObj& file);

// Experiment-method code from the first EXPDTA record: 2 (X-ray) without
// one or with an empty text, else the code of the first method phrase the
// text holds (1 when none).
int experiment_method_code(Structure& structure);
// An empty entry identifier takes field 1 of the first ZEBFIL record.
void take_entry_id_from_zebfil(Structure& structure);
// The defaults of REF and REFN sub-records: "V." before a volume, "ASTM"
// and "ISSN" before their codes, each emptied when its value is missing.
void apply_citation_defaults(Structure& structure);
