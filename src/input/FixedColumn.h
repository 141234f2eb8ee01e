// Fixed-column records of the PDB and ZEB text formats, read and written
// field by field. No column is written into the program: every span comes
// from the record templates, so one set of routines serves every record
// kind of both layouts.
//
// A record travels as a FieldBlock: text k is field k of its template
// (0 the record name). Texts have no length limit.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "input/TextStream.h"

class ChemComponent;
struct TextRecord;

// Field positions of the atom records (the ATOMN template's layout).
enum AtomField {
    kAtomRecordName = 0,
    kAtomSerial = 1,
    kAtomName = 2,
    kAtomAltLoc = 3,
    kAtomResidueName = 4,
    kAtomChain = 5,
    kAtomResidueNumber = 6,
    kAtomInsCode = 7,
    kAtomX = 8,
    kAtomY = 9,
    kAtomZ = 10,
    kAtomOccupancy = 11,
    kAtomBIso = 12,
    kAtomFootnote = 13,
    kAtomNotInAsym = 14,
    kAtomPdbNumber = 15,  // 15-18: PDB-file number, residue name, chain, atom name
    kAtomAuthorNumber = 19,  // 19-22: the same of the original-author numbering
    kAtomElement = 23,
};

inline constexpr int kFieldBlockSize = 26;

class FieldBlock {
  public:
    std::string& operator[](int k) { return text_[static_cast<size_t>(k)]; }
    const std::string& operator[](int k) const { return text_[static_cast<size_t>(k)]; }
    // Empties texts 0 .. count - 1 (their storage stays for the next line).
    void Clear(int count = kFieldBlockSize);
    // Zero-terminated, writable views of every text for the model's record
    // builder; valid until a text changes length.
    std::array<char*, kFieldBlockSize> Pointers();

  private:
    std::array<std::string, kFieldBlockSize> text_;
};

// ---- Reading

// Template index of the record name at the start of the next line (blank
// lines are passed over): -1 for a name without template ("HETATM" is one;
// others are logged as unrecognized), -2 at the end of the file. "ATOM"
// gives the ATOMN template and "ATOMM" the ATOMMN one. The stream is left
// after column 6 of the name; *line_counter counts the lines.
int read_record_name(TextStream& in, std::string& name, int* line_counter);
// Reads field `field` of template `token_index` that follows the fields
// already read: 1 when the line goes on after it, 0 when the line ended
// (the stream then stands at the next line). *consumed (may be null) adds
// the characters taken.
int read_record_field(TextStream& in, int token_index, int field, std::string& text, int* consumed);
// Index of the JRNL sub-record tag in columns 13-16 (the stream standing
// after the citation-number columns), or -1.
int read_subrecord_tag(TextStream& in, std::string& tag);
// As read_record_field for the fields of JRNL sub-record `jrnl_index`.
int read_subrecord_field(TextStream& in, int jrnl_index, int field, std::string& text);
// The rest of the line, line end included; returns the characters read.
int read_rest_of_line(std::string& text, TextStream& in);
// Passes over the rest of the line and its end; returns the characters.
int skip_line(TextStream& in);

// ---- Writing

// Copies the numbering of the layout (2: PDB-file, fields 15-18; 3:
// original-author, fields 19-22) into the atom fields 6, 4, 5 and 2.
void select_numbering_columns(FieldBlock& fields, int mode, const ChemComponent* component);
// Builds one atom line of template `token_index` in layout `mode` (see
// RecordText.h). Coordinate records take the next serial number from
// *serial; `alignment` places the atom name (-1: by its element).
void format_atom_line(std::string& line, int token_index, int* serial, FieldBlock& fields, int mode,
                      int alignment, const ChemComponent* component);
// format_atom_line, then the line and a line end to `out`. 0, or -1 when
// the write failed.
int write_atom_line(FILE* out, int token_index, int* serial, FieldBlock& fields, int mode, int alignment,
                    const ChemComponent* component);
// One TER line after the atom of `fields`; takes the next serial number.
int write_ter_record(FILE* out, int* serial, int mode, const FieldBlock& fields);

// Puts the next piece of a record's continued text into `line` at `column`
// with `format`; *offset counts the characters of the text written so far.
// `line_number` counts the lines of this record, `running_number` those of
// every record of the template.
void write_keywds_records(int token_index, const TextRecord* record, int column, int* offset,
                          std::string& line, const char* format, int line_number, int running_number);
// The same for the author list or reference text of a JRNL sub-record.
void write_jrnl_auth_ref(int jrnl_index, const TextRecord* record, int column, int* offset,
                         std::string& line, const char* format);

// The text of a record's continuation field as the two writers above piece
// it (made compact for KEYWDS, PCOMPN, PSOURC and JRNL sub-records): its
// length is where *offset ends. A writer of many lines makes it once per
// record and hands it to the piece functions below, so that a text of n
// lines costs n pieces, not n copies of the text.
std::string continued_text(int token_index, const TextRecord* record);
std::string jrnl_continued_text(int jrnl_index, const TextRecord* record);
void write_keywds_piece(int token_index, std::string_view text, int column, int* offset, std::string& line,
                        const char* format, int line_number, int running_number);
void write_jrnl_piece(int jrnl_index, std::string_view text, int column, int* offset, std::string& line,
                      const char* format);

// Writes text into line at a 0-based column, padding the line with blanks
// up to it and overwriting what is there.
void put_at_column(std::string& line, size_t column, const std::string& text);
// The text with its white space normalised (leading and trailing blanks
// gone, runs of blanks, tabs and line ends made one blank).
std::string compact_text(std::string text);
// printf into a std::string.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
