// Text helpers of the fixed-column records: print formats of template
// fields, the field renumbering of the atom layouts, atom-name placement,
// padding to a field's column, and the mixed-case conversion of all-capital
// texts with its reserved words.
#pragma once

#include <cstddef>

// Atom-line layout modes.
constexpr int kLayoutZeb = 1;             // ZEB layout
constexpr int kLayoutPdb = 2;             // PDB layout with the PDB-file numbering
constexpr int kLayoutZebAuthor = 3;       // ZEB layout with the original-author numbering
constexpr int kLayoutPdbStored = 4;       // PDB layout with the numbering as stored
constexpr int kLayoutZebNamedRecord = 7;  // ZEB layout, record name from field 0

// Writes into format (size bytes) the printf format of field `field` of
// template `token_index` (of the JRNL sub-record templates when journal is
// set). JRNL fields: "%Nd" below type 3, else "%-Ns" (odd type) or "%Ns".
// Other templates: the kind follows the type of the field that
// atom_record_field_map names (the TER template: the field itself), the
// numbers come from the field: "%W.Plf" below type 3, else "%-Ws" or "%Ws".
// An unknown template or field gives an empty format.
void token_field_format(int token_index, int field, char* format, size_t size, int journal,
                        int mode);

// In modes 2 and 3 an atom record's residue number, residue name, chain and
// atom name take their type from the PDB (mode 2: fields 15-18) or
// original-author (mode 3: fields 19-22) numbering; otherwise the field
// itself.
int atom_record_field_map(int token_index, int field, int mode);

// Writes an atom name into the 4 columns of line starting at `column`
// (0-based), placed by its element: a one-letter element's name starts in
// the second column. With an element or an alignment < 0 the alignment
// comes from the residue's dictionary component, else from the element's
// place in the name. Water oxygens are written " O  "; names of four or more
// characters start in the first column. Nothing is written at or past
// line_size - 1.
void format_atom_name(const char* element, int column, char* line, size_t line_size,
                      const char* atom_name, const char* residue_name, int alignment);

// The template-driven form of pad_to_column: before writing field `field`
// (at least 1) of template `token_index` (JRNL sub-record templates when
// journal is set), pads from *position to the field's start column.
void pad_to_column(int token_index, int field, char* line, int* position, int journal,
                   size_t line_size);

// Mixed case for an all-capital text (a text holding a lower-case letter
// only gets its formula spacing normalised): "*" and "$" go, words get an
// initial capital, then the reserved words apply. Returns the new first
// character.
char to_mixed_case(char* text);
// Writes each reserved word's replacement over the whole-word occurrences of
// the word (never past the end of the text), then capitalises the first
// letter after ":" and ".", and mends "<digit> a Resolution" and
// "Ribonuclease a".
void apply_reserved_words(char* text);
