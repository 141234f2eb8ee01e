// Header facts put into the record store after reading, whatever the input
// format: the mmCIF header categories (identifiers, keywords, dates, title,
// authors, hold dates, journal) and the REMARK 3 refinement figures of PDB
// input.
#pragma once

class Structure;
class ValidationEntry;

// mmCIF input: the link categories go to the link reader, then the header
// records are made (see import_cif_header_records).
void ImportCifHeader(ValidationEntry& entry);
// ZEBFIL, PDBFIL, HEADER, COMPND, AUTHOR, RELEAS and a JRNL REF sub-record
// from the tables of the structure's CIF file object, in the data block
// named by the entry identifier.
void import_cif_header_records(Structure& structure);

// PDB input: the R values (as percentages), resolution limits, sigma cutoff
// and reflection count of the REMARK 3 records into the first RFACTR
// record; the first value found for a field wins.
void ImportRefinementRemarks(Structure& structure);
