// Stored records written back as fixed-column lines, in the PDB layout
// (80 columns, ZEB-only fields and kinds left out) or the ZEB text layout.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "input/FixedColumn.h"
#include "input/InputSteps.h"
#include "model/Structure.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"
#include "refdata/TextHelpers.h"

namespace {

// The layout value that selects the PDB layout; any other value writes the ZEB text layout.
constexpr int kPdbLayout = 2;

bool has_letter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

void pad_to(std::string& line, size_t width) {
    if (line.size() < width) line.append(width - line.size(), ' ');
}

// Writes blanks from *position up to the start of field f (as the
// template-driven pad does) and moves *position there.
void pad_field(std::string& line, size_t* position, const RecordToken& token, int f) {
    // Columns are counted from 1. The gap is measured from the end of the previous field, so
    // ZEB-only fields skipped in the PDB layout add no blanks. Example: a field at columns 7-11
    // followed by one at 13 gives one blank. Needs f of at least 1.
    const TokenField& here = token.fields[static_cast<size_t>(f)];
    const size_t start = static_cast<size_t>(std::max(here.start_column - 1, 0));
    if (*position == start) return;
    const TokenField& before = token.fields[static_cast<size_t>(f - 1)];
    const int gap = here.start_column - before.start_column - before.width;
    if (gap > 0) put_at_column(line, *position, std::string(static_cast<size_t>(gap), ' '));
    *position = start;
}

// The residue-name field that goes with an atom-name field of LINK,
// SLTBRG and HYDBND records; -1 for none.
int residue_field_of_atom(int kind, int field) {
    // In LINK and SLTBRG, fields 1 and 7 pair with the residue field two places on. In HYDBND,
    // fields 1 and 12 do.
    if (kind == kind_LINK || kind == kind_SLTBRG) {
        if (field == 1) return 3;
        if (field == 7) return 9;
    } else if (kind == kind_HYDBND) {
        if (field == 1) return 3;
        if (field == 12) return 14;
    }
    return -1;
}

bool is_atom_name_field(const TokenField& field) {
    return field.name.rfind("Atom_Name", 0) == 0 || field.name.find("atom_id") != std::string::npos;
}

// REMARK numbers whose text is written in the case it was stored in, rather than upper case.
bool keeps_case(int remark_number) {
    return remark_number == 350 || remark_number == 400 || remark_number == 465 || remark_number == 470 ||
           remark_number == 500;
}

// Writes one finished line; false when the stream reports an error.
bool emit(FILE* out, const std::string& line, int mark) {
    // Each line is flushed so that ferror reports on this line. Callers fold the result into their
    // ok flag and keep writing after a failure.
    if (mark) std::fputc('*', out);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
    return std::ferror(out) == 0;
}

std::string text_of(const TextRecord* record, int field) {
    const char* text = record_get_field(record, field);
    return text != nullptr ? text : "";
}

}  // namespace

// Returns -1 for a null stream, a bad index or a failed write, and 0 otherwise. That includes a
// ZEB-only kind skipped in the PDB layout and a kind with nothing stored. n, p, c and s are
// 0-based field positions, -1 when absent.
int Structure::WriteRecords(FILE* out, int token_index, int layout, int* remark_count, int mark) {
    if (out == nullptr || token_index < 0 || token_index >= record_token_count) return -1;
    const RecordToken& token = record_tokens[token_index];
    const bool pdb = layout == kPdbLayout;
    if (pdb && token.zeb_only) return 0;
    RecordList* list = Records(token_index);
    if (list == nullptr) return 0;

    const int kind = token_index + 1;
    const bool remark = kind == kind_REMARK;
    const int n = token.continuation_no - 1;
    const int p = token.pdb_continued_no_field - 1;
    const int c = token.continuation - 1;
    const int s = token.serial_no - 1;
    int previous_remark = 0;
    // Counts lines across all records of this kind, not per record, for the PDB continued-number
    // field. Example: two one-line records give a blank on the first line and 2 on the second.
    int continued = 1;
    bool ok = true;
    char format[32];
    std::string line;
    std::string previous_line;

    for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
        int written = 0;
        const int remark_number = remark ? std::atoi(text_of(record, 1).c_str()) : 0;
        // Pieced from one copy, so that a long text costs its lines, not
        // its lines times its length.
        const std::string pieced = c >= 0 ? continued_text(token_index, record) : std::string();
        // Each record gives one line, plus more while its continuation text has characters left.
        // written is the offset reached in pieced.
        for (int line_number = 1;; ++line_number) {
            const int written_before = written;
            if (line_number == 1) {
                line = format_text("%-6s", text_of(record, 0).c_str());
            } else {
                // A later line starts as a copy of the one before; only the continuation and
                // number fields are written again.
                line = previous_line;
            }
            size_t position = 6;
            for (int f = 1; f < token.field_count; ++f) {
                const TokenField& span = token.fields[static_cast<size_t>(f)];
                // ZEB-only fields are left out of PDB lines, and pad_field then jumps over their
                // columns.
                if (pdb && span.zeb_only) continue;
                pad_field(line, &position, token, f);
                token_field_format(token_index, f, format, sizeof format, 0, layout);
                const size_t width = static_cast<size_t>(span.width);
                if (line_number > 1 && f != n && f != p && f != c) {
                    // Keys and values stay as on the first line.
                    if (line.size() > position + width) line.resize(position + width);
                    position += width;
                    continue;
                }
                // write_keywds_piece places the next piece of pieced at this column and advances
                // written.
                if (f == c && f < record->field_count) {
                    write_keywds_piece(token_index, pieced, static_cast<int>(position), &written, line, format,
                                       line_number, continued);
                    position += width;
                    continue;
                }
                std::string piece;
                if (f >= record->field_count) {
                    piece.assign(width, ' ');
                } else {
                    // Upper case goes into a copy: the stored text stays as read.
                    std::string text = text_of(record, f);
                    // Fields without mixed case are upper-cased, except in REMARKs with a
                    // case-keeping number. PDB AUTHOR lines are always upper-cased.
                    if ((!span.mixed_cases && !(remark && keeps_case(remark_number))) ||
                        (pdb && kind == kind_AUTHOR)) {
                        str_to_upper(text.data());
                    }
                    if (is_atom_name_field(span)) {
                        const int r = residue_field_of_atom(kind, f);
                        const std::string residue = r >= 0 ? text_of(record, r) : std::string();
                        // The name is placed into 63 blanks next to its residue name. The piece
                        // keeps the field width, or the whole name when it is longer, up to 63
                        // characters. Example: width 4 and "CA" give 4 characters.
                        char placed[64];
                        std::memset(placed, ' ', sizeof placed);
                        placed[sizeof placed - 1] = '\0';
                        format_atom_name("", 0, placed, sizeof placed, text.c_str(), residue.c_str(), -1);
                        piece.assign(placed, std::max(width, std::min(text.size(), sizeof placed - 1)));
                    } else if (f == n) {
                        piece = line_number == 1 ? std::string(width, ' ')
                                                 : format_text(format, static_cast<double>(line_number));
                    } else if (f == p) {
                        piece = continued == 1 ? std::string(width, ' ')
                                               : format_text(format, static_cast<double>(continued));
                    } else if (text.empty()) {
                        piece.assign(width, ' ');
                    } else if (span.type == 1 || span.type == 2) {
                        if (has_letter(text)) {
                            error_log_printf(1,
                                             span.type == 1 ? "Token %s Field %d suppose to be integer, but got %s"
                                                            : "Token %s Field %d suppose to be float, but got %s",
                                             token.name, f, text.c_str());
                            piece.assign(width, ' ');
                        } else {
                            piece = format_text(format, std::strtod(text.c_str(), nullptr));
                        }
                    } else if (span.width == 1 && text.size() > 1 && text[0] == '+') {
                        piece = format_text(format, text.c_str() + 1);
                    } else {
                        piece = format_text(format, text.c_str());
                    }
                }
                put_at_column(line, position, piece);
                position += width;
                // A REMARK whose number differs from the previous record's, and which has
                // continuation text, gets a line first. That line holds only the prefix up to the
                // number, is 11 columns wide (80 in PDB), and counts as a REMARK line.
                if (remark && f == s && remark_number != previous_remark) {
                    const std::string& continued_text = c >= 0 ? text_of(record, c) : std::string();
                    if (!continued_text.empty()) {
                        std::string empty = format_text("%-11s", line.substr(0, position).c_str());
                        if (pdb) empty.append(69, ' ');
                        ok = emit(out, empty, mark) && ok;
                        if (remark_count != nullptr) ++*remark_count;
                    }
                    previous_remark = remark_number;
                }
            }
            if (p >= 0) ++continued;
            // PDB lines are blank-padded to 80 columns.
            if (pdb) pad_to(line, 80);
            ok = emit(out, line, mark) && ok;
            if (remark && remark_count != nullptr) ++*remark_count;
            previous_line = line;
            if (c < 0 || written >= static_cast<int>(pieced.size())) break;
            // A continued text that no longer moves would loop for ever.
            if (written == written_before) break;
        }
    }
    if (!ok) error_log_printf(1, "%s: writing %s records failed\n", name.c_str(), token.name);
    return ok ? 0 : -1;
}

// Writes citation 0 under its own record names, then each numbered citation. In PDB these go under
// REMARK 1: one blank REMARK 1 line before the first citation, and a REFERENCE n line before each.
// Returns -1 on a null stream or a failed write.
int Structure::WriteCitations(FILE* out, int layout, int* remark_count) {
    if (out == nullptr) return -1;
    if (jrnl_records.empty() || jrnl_token_count == 0) return 0;
    const bool pdb = layout == kPdbLayout;
    // The defaults are written into the stored records themselves, not only into the output.
    apply_citation_defaults(*this);

    bool unpublished = false;
    const int ref = get_jrnl_token_index("REF");
    if (RecordList* refs = JrnlRecords(ref)) {
        // When the first REF record's field 4 is "Unpublished", in any case, JRNL lines are left
        // out of PDB output.
        if (TextRecord* first = refs->First()) unpublished = str_compare_no_case(text_of(first, 4).c_str(), "Unpublished") == 0;
    }
    // The highest citation number, read as an integer from field 1, bounds the loop below.
    int highest = 0;
    for (const RecordList& list : jrnl_records) {
        for (TextRecord* record = list.First(); record != nullptr; record = record->next) {
            highest = std::max(highest, std::atoi(text_of(record, 1).c_str()));
        }
    }
    // Sub-record kinds in the order of the table rows, each with a cursor.
    std::vector<int> kinds(static_cast<size_t>(jrnl_token_count));
    for (int j = 0; j < jrnl_token_count; ++j) kinds[static_cast<size_t>(j)] = j;
    std::stable_sort(kinds.begin(), kinds.end(), [](int a, int b) { return jrnl_tokens[a].row < jrnl_tokens[b].row; });
    // One cursor per sub-record list, advanced only when its front record has the current number.
    // Each list must be in ascending citation order, or records behind a higher number are never
    // reached.
    std::vector<TextRecord*> cursor(static_cast<size_t>(jrnl_token_count));
    for (int j = 0; j < jrnl_token_count; ++j) {
        RecordList* list = JrnlRecords(j);
        cursor[static_cast<size_t>(j)] = list != nullptr ? list->First() : nullptr;
    }

    bool ok = true;
    bool heading_written = false;
    bool reference_written = false;
    char format[32];
    auto remark_line = [&](const std::string& text) {
        std::string line = format_text("%-6s %3d %s", "REMARK", 1, text.c_str());
        // An empty text gives just "REMARK   1", then blanks out to 80 columns.
        if (text.empty()) line.resize(10);
        pad_to(line, 80);
        ok = emit(out, line, 0) && ok;
        if (remark_count != nullptr) ++*remark_count;
    };
    for (int number = 0; number <= highest; ++number) {
        bool started = false;
        for (int j : kinds) {
            TextRecord* record = cursor[static_cast<size_t>(j)];
            if (record == nullptr || std::atoi(text_of(record, 1).c_str()) != number) continue;
            cursor[static_cast<size_t>(j)] = record->next;
            const RecordToken& token = jrnl_tokens[j];
            if (pdb && number >= 1 && !started) {
                if (!heading_written) remark_line("");
                heading_written = true;
                remark_line(format_text("REFERENCE %d", number));
            }
            started = true;
            if (number >= 1) reference_written = true;
            const int n = token.continuation_no - 1;
            const int c = token.continuation - 1;
            int written = 0;
            const std::string pieced = c >= 0 ? jrnl_continued_text(j, record) : std::string();
            for (int line_number = 1;; ++line_number) {
                const int written_before = written;
                // Citation 0, and every ZEB line, keeps the stored record name; numbered PDB lines
                // start with REMARK.
                const std::string head = number == 0 || !pdb ? text_of(record, 0) : std::string("REMARK");
                std::string line = format_text("%-6s", head.c_str());
                size_t position = 6;
                for (int f = 1; f < token.field_count; ++f) {
                    const TokenField& span = token.fields[static_cast<size_t>(f)];
                    if (pdb && span.zeb_only) continue;
                    pad_field(line, &position, token, f);
                    token_field_format(j, f, format, sizeof format, 1, layout);
                    const size_t width = static_cast<size_t>(span.width);
                    if (f == c) {
                        write_jrnl_piece(j, pieced, static_cast<int>(position), &written, line, format);
                        // In the PDB layout, the whole line written so far is upper-cased, not
                        // only the piece.
                        if (pdb) str_to_upper(line.data());
                        position += width;
                        continue;
                    }
                    std::string text = text_of(record, f);
                    if (pdb) str_to_upper(text.data());
                    std::string piece;
                    // Field 1 is blank for citation 0. Otherwise it holds the remark number 1 in
                    // PDB and the citation number in ZEB.
                    if (f == 1) {
                        piece = number == 0 ? std::string(width, ' ')
                                            : format_text(format, pdb ? 1 : number);
                    } else if (f == 2) {
                        piece = format_text(format, text.c_str());
                    } else if (f == n) {
                        piece = line_number == 1 ? std::string(width, ' ') : format_text(format, line_number);
                    } else if (text.empty() || line_number > 1) {
                        piece.assign(width, ' ');
                    } else if (span.type < 3) {
                        piece = format_text(format, std::atoi(text.c_str()));
                    } else {
                        piece = format_text(format, text.c_str());
                    }
                    put_at_column(line, position, piece);
                    position += width;
                }
                if (pdb) pad_to(line, 80);
                const bool is_jrnl_line = line.compare(0, 4, "JRNL") == 0;
                if (!(pdb && unpublished && is_jrnl_line)) ok = emit(out, line, 0) && ok;
                // Only lines starting with REMARK are counted.
                if (line.compare(0, 6, "REMARK") == 0 && remark_count != nullptr) ++*remark_count;
                // Stops when there is no continuation, when all text is written, or when a line
                // wrote nothing.
                if (c < 0 || written >= static_cast<int>(pieced.size()) || written == written_before) break;
            }
        }
    }
    // A PDB file with no numbered citation still gets one blank REMARK 1 line.
    if (!reference_written && pdb) {
        ok = emit(out, "REMARK   1" + std::string(70, ' '), 0) && ok;
        if (remark_count != nullptr) ++*remark_count;
    }
    if (!ok) error_log_printf(1, "%s: writing the citations failed\n", name.c_str());
    return ok ? 0 : -1;
}

void apply_citation_defaults(Structure& structure) {
    // The mark field gets its default text when the value field has text and the mark is empty.
    // When the value field is empty, the mark is cleared. A mark already set next to a value
    // stays.
    auto mark_default = [](TextRecord* record, int mark, int value, const char* text) {
        const std::string v = text_of(record, value);
        if (!v.empty() && text_of(record, mark).empty()) {
            record_set_field(record, text, mark);
        } else if (v.empty()) {
            record_set_field(record, "", mark);
        }
    };
    // In REF, field 5 gets "V." next to field 6. In REFN, field 3 gets "ASTM" next to field 4, and
    // field 6 gets "ISSN" next to field 7.
    if (RecordList* refs = structure.JrnlRecords(get_jrnl_token_index("REF"))) {
        for (TextRecord* r = refs->First(); r != nullptr; r = r->next) mark_default(r, 5, 6, "V.");
    }
    if (RecordList* refns = structure.JrnlRecords(get_jrnl_token_index("REFN"))) {
        for (TextRecord* r = refns->First(); r != nullptr; r = r->next) {
            mark_default(r, 3, 4, "ASTM");
            mark_default(r, 6, 7, "ISSN");
        }
    }
}

void Structure::PrepareRecordsForOutput(int date_layout) {
    constexpr int kDateType = 7;
    for (int t = 0; t < record_token_count; ++t) {
        const RecordToken& token = record_tokens[t];
        RecordList* list = Records(t);
        if (list == nullptr) continue;
        // A blank serial takes the record's 1-based place in the list, so a blank third record
        // gets 3. Records already numbered keep their number.
        if (token.matrix_field == 0 && token.serial_no > 0) {
            int k = 0;
            for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
                ++k;
                const char* serial = record_get_field(record, token.serial_no - 1);
                if (serial != nullptr && serial[0] == '\0') record_set_field_int(record, k, token.serial_no - 1);
            }
        } else if (token.matrix_field != 0) {
            int row = 0;
            for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
                // Matrix rows cycle 1, 2, 3, and the row digit is appended to a name that does not
                // end in a digit: "NAME" becomes NAME1, NAME2, NAME3, then NAME1 again. The cycle
                // also advances on records that are skipped.
                row = row % 3 + 1;
                const std::string current = text_of(record, 0);
                if (!current.empty() && std::isdigit(static_cast<unsigned char>(current.back()))) continue;
                record_set_field(record, format_text("%s%d", current.c_str(), row).c_str(), 0);
            }
        }
        // Dates in the layout asked for, within their columns (the PDB
        // layout gives the measurement date one more).
        const bool wider = date_layout == kDatePdb && std::strcmp(token.name, "DTMEAS") == 0;
        for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
            for (int f = 0; f < record->field_count && f < static_cast<int>(token.fields.size());
                 ++f) {
                const TokenField& field = token.fields[static_cast<size_t>(f)];
                const char* text = record_get_field(record, f);
                // Only non-empty date fields are converted, each to its column width.
                if (field.type != kDateType || text == nullptr || text[0] == '\0') continue;
                std::string date;
                convert_date(date_layout, text, date,
                             static_cast<size_t>(field.width + (wider ? 1 : 0)));
                record_set_field(record, date.c_str(), f);
            }
        }
    }
}
