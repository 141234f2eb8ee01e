// The repairs and derived rows the mmCIF importer makes in the parsed
// tables of an input (its CIF file object, one data block), and the small
// readers of single categories. Every later step of a run reads the mmCIF
// content through these tables, so what happens here is seen by the header
// import, the letter's checks and the dictionary compliance.
#pragma once

#include <string>

class ISTable;
class TblFileObj;

// refine: the CCP4 solvent items take their dictionary names
// (solvent_vdw_probe_radii -> ccp4_solvent_vdw_probe_radii, also the
// misspelt sovent_shrinkage_radii), names compared without regard to case.
// Every row stays (a joint refinement has several). A column whose new name
// is already taken keeps its name. The number of columns renamed.
int rename_refine_items(TblFileObj& file, const char* block);

// citation: a first citation with a title and no journal, volume, pages or
// year is marked "TO BE PUBLISHED" in journal_abbrev. 1 when marked.
int mark_unpublished_citation(TblFileObj& file, const char* block);

// The experiment-method code of exptl.method (row 0): 2 without exptl or
// with an empty method; otherwise the first phrase the upper-cased text
// holds decides (X-RAY 2, NMR 4, SOLUTION SCATTERING 128, THEORETICAL MODEL
// 8, NEUTRON 16, ELECTRON DIFFRACTION 32, ELECTRON MICROSCOPY 64, FIBER
// 256), 1 when none does.
int experiment_method_from_exptl(TblFileObj& file, const char* block);
int experiment_method_from_text(const char* method);

// A released entry of this system's own making (zeb_database_status with
// status_code "REL" and a release date) gets the revision row 1 in
// database_PDB_rev: num, date, mod_type and the PDB id it replaces.
void add_release_revision(TblFileObj& file, const char* block);

// The database_code of the first database_2 row whose database_id is "PDB"
// (any case), white space normalised; empty when there is none.
std::string get_pdb_id(const ISTable* database_2);

// Carries the new PDB chain ids of struct_biol_gen (identity operator) into
// the categories that name chains by their PDB chain id (the validation
// reports, the missing-residue list, struct_ref_seq and
// struct_ref_seq_dif) and into ebi_validate_contact.
void remap_chain_ids(TblFileObj& file, const char* block);
