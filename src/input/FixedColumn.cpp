/*
 * Reads and writes fixed-column PDB and ZEB records, taking every column span from the RecordToken
 * templates (the main table or the JRNL sub-record table) instead of fixed numbers. On input,
 * read_record_name picks a template from the line's first word. read_record_field or
 * read_subrecord_field is then called field by field, in order, each skipping the gap after the
 * previous field's end. On output, format_atom_line and write_ter_record lay pieces at template
 * columns with pad_field and put_at_column. The continued-text writers cut a long text into
 * per-line pieces, with *offset carrying the progress between calls.
 */
#include "input/FixedColumn.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "model/RecordStore.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// Blanks exclude line ends, so trimming and gap skipping never pass the '\n' that ends a record.
bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Journal indexes select the JRNL sub-record table; a missing table or an out-of-range index gives
// nullptr, and every caller then reads or writes nothing.
const RecordToken* template_of(int index, bool journal) {
    const RecordToken* table = journal ? jrnl_tokens : record_tokens;
    const int count = journal ? jrnl_token_count : record_token_count;
    if (table == nullptr || index < 0 || index >= count) return nullptr;
    return &table[index];
}

// Columns between the end of field f-1 and the start of field f.
int gap_before(const RecordToken& token, int f) {
    // Needs f >= 1. Example: field f-1 at column 7 with width 5 ends before column 12; field f at
    // column 13 gives a gap of 13 - 12 = 1.
    const TokenField& previous = token.fields[static_cast<size_t>(f - 1)];
    return token.fields[static_cast<size_t>(f)].start_column - (previous.start_column + previous.width);
}

// Removes a final line end (noting it) and the blanks and tabs before it;
// leading blanks and tabs go too unless keep_leading.
bool trim_field(std::string& text, bool keep_leading) {
    bool line_end = false;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        line_end = true;
    }
    size_t end = text.size();
    while (end > 0 && is_blank(static_cast<unsigned char>(text[end - 1]))) --end;
    text.resize(end);
    if (!keep_leading) {
        size_t start = 0;
        while (start < text.size() && is_blank(static_cast<unsigned char>(text[start]))) ++start;
        text.erase(0, start);
    }
    return line_end;
}

// Kinds are numbered one above template indexes, so the index is shifted before the comparison;
// only field 2 of these four kinds keeps its indentation.
bool keeps_leading_blanks(int token_index, int field) {
    if (field != 2) return false;
    const int kind = token_index + 1;
    return kind == kind_REMARK || kind == kind_PREMRK || kind == kind_PCOMPN || kind == kind_PSOURC;
}

// Reads the field text after its gap: up to `width` characters, stopping
// after a line end. Returns true when the text holds the line end.
bool read_span(TextStream& in, int width, std::string& text, bool* at_end, int* consumed) {
    // Counts only the characters appended to text. *at_end is set on a short read but never
    // cleared here.
    const size_t before = text.size();
    bool short_end = false;
    const bool line_end = in.TakeSpan(static_cast<size_t>(std::max(width, 0)), text, &short_end);
    if (consumed != nullptr) *consumed += static_cast<int>(text.size() - before);
    if (short_end) *at_end = true;
    return line_end;
}

// A va_list can be consumed only once, so the first try uses a copy and a long result is printed
// again from the original. Example: a 300-character result overflows 256 and is redone into 301
// bytes, then resized to 300 to drop the terminator. A negative count gives an empty string.
std::string vformat(const char* format, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Prints one field value with its template format: a text format ("%...s")
// takes the text, a number format the value read from it.
std::string format_field_value(const char* format, const std::string& text) {
    // The format's last character chooses the conversion: 'd' parses with atoi (so "12.7" prints
    // as 12), and any other non-'s' ending uses strtod. Text that is not a number prints as 0, and
    // an empty format returns the text unchanged.
    const size_t length = std::strlen(format);
    if (length == 0) return text;
    if (format[length - 1] == 's') return format_text(format, text.c_str());
    if (format[length - 1] == 'd') return format_text(format, std::atoi(text.c_str()));
    return format_text(format, std::strtod(text.c_str(), nullptr));
}

// The blanks between field f-1 and field f at *position, then *position
// to the field's start (a text that ran past its span is overwritten, as
// in a fixed line).
void pad_field(std::string& line, size_t* position, const RecordToken& token, int f) {
    // start is 0-based. position always stands at the previous field's start plus its width.
    // Example: previous field at column 7 with width 5 gives position 11; a field at column 13
    // gives start 12 and one blank at index 11.
    const size_t start = static_cast<size_t>(std::max(token.fields[static_cast<size_t>(f)].start_column - 1, 0));
    if (*position == start) return;
    const int gap = gap_before(token, f);
    if (gap > 0) put_at_column(line, *position, std::string(static_cast<size_t>(gap), ' '));
    *position = start;
}

// The buffer is blank-filled and terminated at its end, so whatever format_atom_name leaves
// untouched reads as blanks up to that terminator.
std::string atom_name_text(const std::string& element, const std::string& name, const std::string& residue,
                           int alignment) {
    char text[96];
    std::memset(text, ' ', sizeof text);
    text[sizeof text - 1] = '\0';
    format_atom_name(element.c_str(), 0, text, sizeof text, name.c_str(), residue.c_str(), alignment);
    std::string out(text);
    // format_atom_name fills at least the four columns; keep what it wrote.
    const size_t written = std::max<size_t>(4, name.size());
    if (out.size() > written) out.resize(written);
    return out;
}

}  // namespace

// The normalizer works on the character buffer in place, so the string's length is taken again
// with strlen instead of trusting size().
std::string compact_text(std::string text) {
    normalize_white_space(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

namespace {

// The last step of both continued-text writers: the offset passes the piece
// and one blank after it, and the piece goes into the line.
void place_piece(std::string_view text, size_t from, size_t length, const std::string& piece, int column,
                 int* offset, std::string& line, const char* format) {
    *offset = static_cast<int>(from + length);
    // A single blank right after the piece is skipped, so the next line does not begin with the
    // blank the text was cut at. Example: text "A B" with from 0 and length 1 leaves *offset at 2.
    if (from + length < text.size() && text[from + length] == ' ') ++*offset;
    put_at_column(line, static_cast<size_t>(std::max(column, 0)), format_text(format, piece.c_str()));
}

}  // namespace

std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return out;
}

// The whole text is written even past the line's end. Example: line "ABCDE", column 3 and text
// "xyz" replace "DE" and give "ABCxyz".
void put_at_column(std::string& line, size_t column, const std::string& text) {
    if (line.size() < column) line.append(column - line.size(), ' ');
    const size_t overlap = std::min(text.size(), line.size() - column);
    line.replace(column, overlap, text);
}

// count is capped at the block size, and a count of zero or below clears nothing.
void FieldBlock::Clear(int count) {
    if (count > kFieldBlockSize) count = kFieldBlockSize;
    for (int k = 0; k < count; ++k) text_[static_cast<size_t>(k)].clear();
}

std::array<char*, kFieldBlockSize> FieldBlock::Pointers() {
    std::array<char*, kFieldBlockSize> pointers{};
    for (size_t k = 0; k < text_.size(); ++k) {
        // The record builder may lengthen a name in place up to four
        // characters ("OT" -> "OXT"); the small-string buffer holds 15.
        if (text_[k].capacity() < 8) text_[k].reserve(8);
        // These pointers are invalidated if a text later reallocates.
        pointers[k] = text_[k].data();
    }
    return pointers;
}

// ---- Reading

int read_record_name(TextStream& in, std::string& name, int* line_counter) {
    if (line_counter != nullptr) ++*line_counter;
    name.clear();
    int c = in.Get();
    while (c != TextStream::kEnd && is_space(c)) c = in.Get();
    if (c == TextStream::kEnd) return -2;
    // The first name character has already been taken, so its position is one back.
    const size_t start = in.Position() - 1;
    while (c != TextStream::kEnd && !is_space(c)) {
        name += static_cast<char>(c);
        c = in.Get();
    }
    // The white space that ended the name is pushed back for the field readers.
    if (c != TextStream::kEnd) in.Unget();
    // A name that runs into the next field is cut at six columns and the stream is reset to column
    // 7. Example: "HETATM1234" gives "HETATM" with the stream at '1'.
    if (name.size() > 6) {
        name.resize(6);
        in.Seek(start + 6);
    } else {
        // The name's six columns: a line end stays for the field readers.
        while (in.Position() < start + 6) {
            const int d = in.Peek();
            if (d == TextStream::kEnd || d == '\n') break;
            in.Get();
        }
    }
    // Names missing from the table fall back: ATOM and ATOMM map to their templates (kind minus
    // one), and three known names give -1 without a log entry.
    const int index = get_token_index(name.c_str());
    if (index >= 0) return index;
    if (name == "ATOM") return kind_ATOMN - 1;
    if (name == "ATOMM") return kind_ATOMMN - 1;
    if (name == "HETATM" || name == "BEFORE" || name == "AFTER") return -1;
    error_log_printf(1, "The record %s at line %d is unrecognized", name.c_str(),
                     line_counter != nullptr ? *line_counter : 0);
    return -1;
}

int read_record_field(TextStream& in, int token_index, int field, std::string& text, int* consumed) {
    text.clear();
    const RecordToken* token = template_of(token_index, false);
    // Field 0 is the record name, so only fields 1 to count - 1 can be read.
    if (token == nullptr || field < 1 || field >= token->field_count) return 0;
    const int gap = gap_before(*token, field);
    if (gap > 0) {
        size_t passed = 0;
        // A line end inside the gap, or a stream that ends there, means the field is absent, and
        // the function returns 0.
        const bool line_end = in.SkipSpan(static_cast<size_t>(gap), &passed);
        if (consumed != nullptr) *consumed += static_cast<int>(passed);
        if (line_end || static_cast<int>(passed) < gap) return 0;
    }
    const TokenField& span = token->fields[static_cast<size_t>(field)];
    bool at_end = false;
    bool line_end = read_span(in, span.width, text, &at_end, consumed);
    const bool last = field == token->field_count - 1;
    if (!line_end && !at_end && !last && static_cast<int>(text.size()) == span.width) {
        // A text running on into the gap before the next field (a residue
        // name of four characters) is taken whole; the next field's gap is
        // read again from the same place.
        const int next_gap = gap_before(*token, field + 1);
        int taken = 0;
        while (taken < next_gap) {
            const int c = in.Peek();
            if (c == TextStream::kEnd || is_blank(c) || c == '\n') break;
            text += static_cast<char>(in.Get());
            ++taken;
        }
        // The extra characters stay in text, but the stream goes back to the span's end, so the
        // next call's gap computation still holds.
        in.Unget(static_cast<size_t>(taken));
    }
    line_end = trim_field(text, keeps_leading_blanks(token_index, field)) || line_end;
    // After the last field, the rest of the line is dropped so the next read_record_name starts on
    // a fresh line. Those characters count toward *consumed.
    if (last && !line_end && !at_end) {
        const int skipped = skip_line(in);
        if (consumed != nullptr) *consumed += skipped;
        line_end = true;
    }
    return line_end || at_end ? 0 : 1;
}

int read_subrecord_tag(TextStream& in, std::string& tag) {
    tag.clear();
    // The tag's start comes from the first JRNL template: the gap before its field 2 is skipped.
    const RecordToken* first = template_of(0, true);
    if (first == nullptr || first->field_count < 3) return -1;
    const int gap = gap_before(*first, 2);
    for (int i = 0; i < gap; ++i) {
        const int c = in.Get();
        if (c == TextStream::kEnd) return -1;
        // The line end is pushed back so the caller still sees where the line ends.
        if (c == '\n') {
            in.Unget();
            return -1;
        }
        if (!is_blank(c)) {
            in.Unget();
            break;
        }
    }
    const size_t start = in.Position();
    while (tag.size() < 4) {
        const int c = in.Peek();
        if (c == TextStream::kEnd || is_space(c)) break;
        tag += static_cast<char>(in.Get());
    }
    // The stream advances to four columns past the tag's start, but never over a line end.
    while (in.Position() < start + 4) {
        const int c = in.Peek();
        if (c == TextStream::kEnd || c == '\n') break;
        in.Get();
    }
    trim_field(tag, false);
    // Linear search by name; the index, not the tag text, identifies the sub-record.
    for (int j = 0; j < jrnl_token_count; ++j) {
        if (tag == jrnl_tokens[j].name) return j;
    }
    return -1;
}

int read_subrecord_field(TextStream& in, int jrnl_index, int field, std::string& text) {
    text.clear();
    const RecordToken* token = template_of(jrnl_index, true);
    if (token == nullptr || field < 1 || field >= token->field_count) return 0;
    const int gap = gap_before(*token, field);
    // Unlike read_record_field, the gap ends at the first non-blank, so a field that starts early
    // is read from where it starts. A line end in the gap is consumed, leaving the stream at the
    // next line.
    for (int i = 0; i < gap; ++i) {
        const int c = in.Get();
        if (c == TextStream::kEnd) return 0;
        if (c == '\n') return 0;
        if (!is_blank(c)) {
            in.Unget();
            break;
        }
    }
    bool at_end = false;
    bool line_end = read_span(in, token->fields[static_cast<size_t>(field)].width, text, &at_end, nullptr);
    line_end = trim_field(text, false) || line_end;
    if (field == token->field_count - 1 && !line_end && !at_end) {
        skip_line(in);
        line_end = true;
    }
    return line_end || at_end ? 0 : 1;
}

int read_rest_of_line(std::string& text, TextStream& in) {
    text.clear();
    // The '\n' is kept in text. At the end of the stream, 0 is returned.
    for (int c = in.Get(); c != TextStream::kEnd; c = in.Get()) {
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    return static_cast<int>(text.size());
}

int skip_line(TextStream& in) {
    int count = 0;
    for (int c = in.Get(); c != TextStream::kEnd; c = in.Get()) {
        ++count;
        if (c == '\n') break;
    }
    return count;
}

// ---- Writing

void select_numbering_columns(FieldBlock& fields, int mode, const ChemComponent* component) {
    // Each number or name is copied only when present, but the chain is always copied, even when
    // empty. The residue name is copied before the water test, so that test sees the layout's
    // residue name.
    if (mode == kLayoutPdb) {
        if (!fields[15].empty()) fields[kAtomResidueNumber] = fields[15];
        if (!fields[16].empty()) fields[kAtomResidueName] = fields[16];
        fields[kAtomChain] = fields[17];
        const bool water_oxygen = fields[kAtomResidueName] == "HOH" && !fields[kAtomName].empty() &&
                                  fields[kAtomName][0] == 'O';
        // An atom name from the PDB numbering is skipped for a water oxygen or when a component is
        // given.
        if (!fields[18].empty() && !water_oxygen && component == nullptr) fields[kAtomName] = fields[18];
    } else if (mode == kLayoutZebAuthor) {
        if (!fields[19].empty()) fields[kAtomResidueNumber] = fields[19];
        if (!fields[20].empty()) fields[kAtomResidueName] = fields[20];
        fields[kAtomChain] = fields[21];
        if (!fields[22].empty()) fields[kAtomName] = fields[22];
    }
}

void format_atom_line(std::string& line, int token_index, int* serial, FieldBlock& fields, int mode,
                      int alignment, const ChemComponent* component) {
    line.clear();
    const RecordToken* token = template_of(token_index, false);
    if (token == nullptr) return;
    // Auxiliary records keep their template name and take no serial number.
    const bool auxiliary = (get_atom_token_flags(token_index) & kAtomTokenAuxiliary) != 0;
    std::string name = token->name;
    // This mode takes the record name from field 0 and then proceeds as plain ZEB.
    if (mode == kLayoutZebNamedRecord) {
        name = fields[kAtomRecordName];
        mode = kLayoutZeb;
    } else if (mode == kLayoutPdb && !auxiliary) {
        const int row = get_atom_token_row(token_index);
        if (row >= 0) name = atom_tokens[row].pdb_token_name;
        // The residue test reads field 16 before select_numbering_columns copies it, so it judges
        // the PDB-file residue name.
        if (name == "ATOM" && !is_standard_residue(fields[16].c_str())) name = "HETATM";
    }
    line = format_text("%-6s", name.c_str());
    // The serial rises before the fields are laid out, so field 1 prints the new value.
    if (!auxiliary && serial != nullptr) ++*serial;
    select_numbering_columns(fields, mode, component);

    const bool pdb = mode == kLayoutPdb || mode == kLayoutPdbStored;
    int stop_field = -1;
    size_t position = line.size();
    char format[32];
    for (int f = 1; f < token->field_count; ++f) {
        const TokenField& span = token->fields[static_cast<size_t>(f)];
        // The PDB layouts stop at the first ZEB-only field, and no later field is written in the
        // loop.
        if (pdb && span.zeb_only) {
            stop_field = f;
            break;
        }
        // A value the input never held stays blank (no made-up occupancy
        // or temperature factor).
        std::string text = fields[f];
        // Upper-casing works on a copy, so fields keep the caller's case.
        if (!span.mixed_cases) str_to_upper(text.data());
        pad_field(line, &position, *token, f);
        token_field_format(token_index, f, format, sizeof format, 0, mode);
        std::string piece;
        if (f == kAtomSerial) {
            // Without a counter, the field's own number is reused. Either way the field is
            // rewritten in decimal, so the caller sees the serial that was printed.
            const int number = serial != nullptr ? *serial : std::atoi(text.c_str());
            fields[kAtomSerial] = std::to_string(number);
            piece = format_field_value(format, fields[kAtomSerial]);
        } else if (text.empty()) {
            piece.assign(static_cast<size_t>(span.width), ' ');
        } else if (f == kAtomName) {
            int a = alignment;
            // For a hydrogen name when a component is given, the alignment is 1 if the name starts
            // with 'H' and 0 otherwise, overriding the caller's choice.
            if (component != nullptr && fields[kAtomElement] == "H" && text.find('H') != std::string::npos) {
                a = text[0] == 'H' ? 1 : 0;
            }
            piece = atom_name_text(fields[kAtomElement], text, fields[kAtomResidueName], a);
        } else {
            // The template field that governs this one decides the printing: types 3 and above
            // print the text, lower types print a number parsed from it.
            const int governing = atom_record_field_map(token_index, f, mode);
            const int type = token->fields[static_cast<size_t>(governing)].type;
            piece = type >= 3 ? format_text(format, text.c_str())
                              : format_text(format, std::strtod(text.c_str(), nullptr));
        }
        put_at_column(line, position, piece);
        // position advances by the span width whatever the piece's length, so pad_field overwrites
        // any overflow with the next gap.
        position += static_cast<size_t>(span.width);
    }
    // The tail is padded from the stop field's 1-based column, its last character is dropped, and
    // the element is appended. Example: with the stop field at column 55 and position 54, the line
    // goes from 54 to 78 characters, then to 77, then gains at least four.
    if (mode == kLayoutPdb && stop_field > 0) {
        const int start = token->fields[static_cast<size_t>(stop_field)].start_column;
        line.resize(position, ' ');
        if (79 - start > 0) line.append(static_cast<size_t>(79 - start), ' ');
        const std::string& element = fields[kAtomElement];
        const size_t at = line.empty() ? 0 : line.size() - 1;
        line.resize(at);
        line += atom_name_text(element, element, fields[kAtomResidueName], element.size() == 2 ? 0 : 1);
    }
}

int write_atom_line(FILE* out, int token_index, int* serial, FieldBlock& fields, int mode, int alignment,
                    const ChemComponent* component) {
    std::string line;
    format_atom_line(line, token_index, serial, fields, mode, alignment, component);
    // The line is built before this check, so *serial and fields change even when out is null.
    if (out == nullptr) return -1;
    line += '\n';
    return std::fwrite(line.data(), 1, line.size(), out) == line.size() ? 0 : -1;
}

int write_ter_record(FILE* out, int* serial, int mode, const FieldBlock& fields) {
    const RecordToken* token = template_of(kind_TER - 1, false);
    if (token == nullptr || out == nullptr) return -1;
    std::string line = format_text("%-6s", "TER");
    size_t position = line.size();
    char format[32];
    for (int f = 1; f < token->field_count; ++f) {
        const TokenField& span = token->fields[static_cast<size_t>(f)];
        pad_field(line, &position, *token, f);
        token_field_format(kind_TER - 1, f, format, sizeof format, 0, mode);
        std::string piece;
        if (f == 1) {
            // Without a counter, TER is numbered 1.
            const int number = (serial != nullptr ? *serial : 0) + 1;
            if (serial != nullptr) *serial = number;
            piece = format_text(format, static_cast<double>(number));
        } else {
            // TER field f takes atom field f + 2; for example, TER field 2 takes the residue name
            // in field 4.
            std::string text = f + 2 < kFieldBlockSize ? fields[f + 2] : std::string();
            if (!span.mixed_cases) str_to_upper(text.data());
            if (text.empty()) {
                piece.assign(static_cast<size_t>(span.width), ' ');
            } else if (f == 4 && mode != kLayoutZeb) {
                // Outside ZEB, field 4 is right-justified to its width instead of using the
                // template format.
                piece = format_text("%*s", span.width, text.c_str());
            } else {
                piece = format_field_value(format, text);
            }
        }
        put_at_column(line, position, piece);
        position += static_cast<size_t>(span.width);
    }
    if (mode == kLayoutPdb) line.append(53, ' ');
    line += '\n';
    return std::fwrite(line.data(), 1, line.size(), out) == line.size() ? 0 : -1;
}

std::string continued_text(int token_index, const TextRecord* record) {
    const RecordToken* token = template_of(token_index, false);
    // continuation is the 1-based index of the stored text field; 0 means the template has none,
    // and an empty text is returned.
    if (token == nullptr || token->continuation < 1) return std::string();
    const char* stored = record_get_field(record, token->continuation - 1);
    std::string text = stored != nullptr ? stored : "";
    const int kind = token_index + 1;
    if (kind == kind_PCOMPN || kind == kind_PSOURC || token_index == get_token_index("KEYWDS"))
        text = compact_text(std::move(text));
    return text;
}

std::string jrnl_continued_text(int jrnl_index, const TextRecord* record) {
    const RecordToken* token = template_of(jrnl_index, true);
    if (token == nullptr || token->continuation < 1) return std::string();
    const char* stored = record_get_field(record, token->continuation - 1);
    return compact_text(stored != nullptr ? stored : "");
}

void write_keywds_piece(int token_index, std::string_view text, int column, int* offset, std::string& line,
                        const char* format, int line_number, int running_number) {
    const RecordToken* token = template_of(token_index, false);
    if (token == nullptr || token->continuation < 1 || offset == nullptr) return;
    const int c = token->continuation - 1;
    int width = token->fields[static_cast<size_t>(c)].width;
    // Every line but the template's first has one column less to hold the text.
    if (running_number != 1) --width;
    const int kind = token_index + 1;
    const bool named_text = kind == kind_PCOMPN || kind == kind_PSOURC;

    const size_t from = std::min(static_cast<size_t>(std::max(*offset, 0)), text.size());
    const std::string_view rest = text.substr(from);
    size_t length = rest.size();
    if (width > 0 && rest.size() > static_cast<size_t>(width)) {
        length = static_cast<size_t>(width);
        // The search runs back from the last column for a blank, comma, hyphen or a ')' not
        // followed by ';', and the cut keeps that character. A break before width/5 is ignored and
        // the text is cut hard at width. Example: with width 60, a blank at index 40 gives 41
        // characters, but one at index 8 gives 60.
        for (int i = width - 1; i >= 0; --i) {
            const char ch = rest[static_cast<size_t>(i)];
            const bool close_paren = ch == ')' && static_cast<size_t>(i) + 1 < rest.size() &&
                                     rest[static_cast<size_t>(i) + 1] != ';';
            if (ch == ' ' || ch == ',' || ch == '-' || close_paren) {
                if (i >= width / 5) length = static_cast<size_t>(i) + 1;
                break;
            }
        }
    }
    std::string piece(rest.substr(0, length));
    // A leading blank joins the pieces unless the template marks its first running line, or the
    // record's first line, as unprefixed. PCOMPN and PSOURC pieces are never prefixed.
    const bool no_blank = (running_number == 1 && token->pdb_continued_no_field != 0) || named_text ||
                          (line_number == 1 && token->pdb_continued_no_field == 0);
    if (!no_blank) piece.insert(0, 1, ' ');
    place_piece(text, from, length, piece, column, offset, line, format);
    // Line ends anywhere in the line become blanks, not only in this piece.
    for (char& ch : line) {
        if (ch == '\n') ch = ' ';
    }
}

void write_keywds_records(int token_index, const TextRecord* record, int column, int* offset,
                          std::string& line, const char* format, int line_number, int running_number) {
    // The whole text is built again on each call; only *offset carries the progress.
    write_keywds_piece(token_index, continued_text(token_index, record), column, offset, line, format,
                       line_number, running_number);
}

void write_jrnl_piece(int jrnl_index, std::string_view text, int column, int* offset, std::string& line,
                      const char* format) {
    const RecordToken* token = template_of(jrnl_index, true);
    if (token == nullptr || token->continuation < 1 || offset == nullptr) return;
    const int c = token->continuation - 1;
    const int width = token->fields[static_cast<size_t>(c)].width;
    const size_t from = std::min(static_cast<size_t>(std::max(*offset, 0)), text.size());
    const std::string_view rest = text.substr(from);
    size_t length = rest.size();
    if (width > 0 && rest.size() > static_cast<size_t>(width)) {
        const std::string name = token->name;
        const size_t span = static_cast<size_t>(width);
        auto last_of = [&](const char* set) {
            const size_t at = rest.find_last_of(set, span - 1);
            return at == std::string::npos ? -1 : static_cast<int>(at);
        };
        int cut;
        // AUTH breaks only after a comma or ')'. Other sub-records break at the last blank and, if
        // that blank is too early, at the last of ",)-", with REF also accepting '.'.
        if (name == "AUTH") {
            cut = last_of(",)");
        } else {
            cut = last_of(" ");
            if (cut < width / 5) cut = last_of(name == "REF" ? ",)-." : ",)-");
        }
        // Without a usable break, width - 1 characters are taken. Example: with width 51 the
        // threshold is 10, so a comma at index 30 gives 31 characters, and no break gives 50.
        length = cut >= width / 5 ? static_cast<size_t>(cut) + 1 : span - 1;
    }
    place_piece(text, from, length, std::string(rest.substr(0, length)), column, offset, line, format);
}

void write_jrnl_auth_ref(int jrnl_index, const TextRecord* record, int column, int* offset,
                         std::string& line, const char* format) {
    write_jrnl_piece(jrnl_index, jrnl_continued_text(jrnl_index, record), column, offset, line, format);
}
