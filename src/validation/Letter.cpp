/*
 * Fills a letter template line by line, replacing each placeholder of the form "$$@name@$$".
 * "DATE" becomes the run date, "REPRINTS" skips template lines, and any other name goes to
 * `FillPlaceholder`. `FillPlaceholder` writes a record template's records or one field of them, or
 * else a named section. `WriteLetter` opens the template matching the entry's method and letter
 * kind, and finds close contacts before copying. After the template it appends the link-record
 * check and any terminal-atom text. The copy helpers all read from the same `LetterTemplate`, so a
 * section writer that consumes lines moves the caller's position too.
 */
#include "validation/Letter.h"

#include <cstdlib>
#include <cstring>

#include "core/ErrorLog.h"
#include "validation/LetterSections.h"
#include "validation/RunOptions.h"

namespace {

constexpr std::string_view kOpen = "$$@";
constexpr std::string_view kClose = "@$$";

void write_text(FILE* letter, std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), letter);
}

// Position and length of the first placeholder in `line` at or after
// `from`, with its name; npos when there is none.
size_t find_placeholder(const std::string& line, size_t from, std::string& name, size_t& length) {
    std::string_view view(line);
    // An opening marker with no valid close is skipped, and the search goes on one character later
    // on the same line.
    for (size_t at = line.find(kOpen, from); at != std::string::npos; at = line.find(kOpen, at + 1)) {
        size_t last = get_placeholder(view.substr(at), name);
        if (last > 0) {
            length = last + 1;
            return at;
        }
    }
    return std::string::npos;
}

bool line_has_placeholder(const std::string& line, const std::string& wanted) {
    std::string name;
    size_t length = 0;
    for (size_t at = find_placeholder(line, 0, name, length); at != std::string::npos;
         at = find_placeholder(line, at + length, name, length)) {
        if (name == wanted) return true;
    }
    return false;
}

// Copies one template line, replacing its placeholders.
void copy_line(LetterSource& entry, LetterTemplate& tmpl, FILE* letter, const std::string& line,
               const std::string& date) {
    std::string name;
    size_t length = 0;
    size_t from = 0;
    // The loop advances `from` past each placeholder it handles.
    for (size_t at = find_placeholder(line, from, name, length); at != std::string::npos;
         at = find_placeholder(line, from, name, length)) {
        write_text(letter, std::string_view(line).substr(from, at - from));
        from = at + length;
        if (name == "DATE") {
            write_text(letter, date);
        } else if (name == "REPRINTS") {
            skip_to_placeholder(tmpl, name);  // the rest of this line is still copied
        } else if (FillPlaceholder(entry, tmpl, letter, name) == 1) {
            return;
        }
    }
    write_text(letter, std::string_view(line).substr(from));
}

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

bool LetterTemplate::ReadLine(std::string& line) {
    line.clear();
    int c;
    // The newline is kept in `line`. A last line without one is still returned, and false comes
    // only at end of file with nothing read.
    while ((c = std::getc(in_)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

// Returns the offset of the last character of the closing marker, or 0 when `text` does not start
// with a complete placeholder. Example: "$$@DATE@$$" has its close at 7, so this returns 7 + 3 - 1
// = 9, and the caller's length is 10.
size_t get_placeholder(std::string_view text, std::string& name) {
    name.clear();
    if (text.substr(0, kOpen.size()) != kOpen) return 0;
    size_t newline = text.find('\n');
    // A placeholder's name never crosses a line end.
    if (newline != std::string_view::npos) text = text.substr(0, newline);
    size_t close = text.find(kClose, kOpen.size() + 1);  // the name has one character at least
    if (close == std::string_view::npos) return 0;
    name = text.substr(kOpen.size(), close - kOpen.size());
    return close + kClose.size() - 1;
}

void copy_to_placeholder(LetterTemplate& tmpl, FILE* letter) {
    std::string line, name;
    size_t length = 0;
    while (tmpl.ReadLine(line)) {
        // The placeholder and everything after it on that line are dropped. If no placeholder is
        // found, the rest of the template is copied and the function ends at end of file.
        size_t at = find_placeholder(line, 0, name, length);
        if (at != std::string::npos) {
            write_text(letter, std::string_view(line).substr(0, at));
            return;
        }
        write_text(letter, line);
    }
}

void skip_to_placeholder(LetterTemplate& tmpl, const std::string& name) {
    std::string line;
    while (tmpl.ReadLine(line)) {
        // The line holding the matching placeholder is consumed too.
        if (line_has_placeholder(line, name)) return;
    }
}

std::string copy_block(LetterSource& entry, LetterTemplate& tmpl, FILE* letter,
                       std::string_view stop, std::string_view other_stop) {
    std::string line, name;
    size_t length = 0;
    while (tmpl.ReadLine(line)) {
        size_t from = 0;
        for (size_t at = find_placeholder(line, from, name, length); at != std::string::npos;
             at = find_placeholder(line, from, name, length)) {
            write_text(letter, std::string_view(line).substr(from, at - from));
            from = at + length;
            // Returns the stop name that was met, dropping the rest of its line; returns an empty
            // string at end of file. The return value of `FillPlaceholder` is ignored here, so the
            // line continues after any section.
            if (name == stop || (!other_stop.empty() && name == other_stop)) return name;
            FillPlaceholder(entry, tmpl, letter, name);
        }
        write_text(letter, std::string_view(line).substr(from));
    }
    return {};
}

std::string letter_date_text(time_t when) {
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) return {};
    char text[64];
    // Writes the abbreviated month, a period, the day, a comma and the four-digit year. The modulo
    // keeps the month index inside the table. A failed `localtime_r` gives an empty date.
    std::snprintf(text, sizeof text, "%s. %d, %d", kMonths[local.tm_mon % 12], local.tm_mday,
                  local.tm_year + 1900);
    return text;
}

const char* letter_template_name(int method_code, int letter_kind) {
    // Method codes 4 and 8 both select the NMR variant of each letter kind.
    const bool nmr = method_code == 4 || method_code == 8;
    switch (letter_kind) {
        case kLetterZota:
            return nmr ? "zota_nmr_letter" : "zota_xray_letter";
        case kLetterKemt:
            return nmr ? "kemt_nmr_letter" : "kemt_xray_letter";
        default:
            return nmr ? "nmr_letter" : "pdb_letter1";
    }
}

void WriteLetter(LetterSource& entry, FILE* letter, int letter_kind, const std::string& data_root,
                 time_t now) {
    const std::string date = letter_date_text(now);
    const std::string path =
        data_root + "/data/ascii/" + letter_template_name(entry.MethodCode(), letter_kind);
    FILE* in = std::fopen(path.c_str(), "r");
    // No letter text is written at all when the template cannot be opened.
    if (in == nullptr) {
        error_log_printf(1, "Unable to open residue name database: %s\n", path.c_str());
        return;
    }
    // Runs once, before any template line is read; its second argument is 0 only for method code
    // 4.
    entry.FindCloseContacts(3.5, entry.MethodCode() == 4 ? 0 : 1);

    LetterTemplate tmpl(in);
    std::string line;
    while (tmpl.ReadLine(line)) copy_line(entry, tmpl, letter, line, date);
    std::fclose(in);

    entry.CheckLinkRecords(letter);
    const std::string terminal = entry.CheckTerminalAtoms();
    if (!terminal.empty()) std::fprintf(letter, "%s\n", terminal.c_str());
}

int FillPlaceholder(LetterSource& entry, LetterTemplate& tmpl, FILE* letter, const std::string& name) {
    const size_t blank = name.find(' ');
    // The first word selects a record template. A name with no record template of that name is
    // treated as a section name.
    const std::string record = name.substr(0, blank);
    const int index = entry.TemplateIndex(record);
    if (index < 0) {
        WriteLetterSection(entry, tmpl, letter, name);
        return 1;
    }
    const size_t rest = blank == std::string::npos ? std::string::npos : name.find_first_not_of(' ', blank);
    if (rest == std::string::npos) {
        entry.WriteRecords(index, letter);
        return 1;
    }
    const long number = std::strtol(name.c_str() + rest, nullptr, 10);
    // A field number from 1 to 100000 becomes a zero-based index. Anything else, including
    // non-numeric text, becomes -1. Example: "REMARK 3" asks for field index 2 of the first REMARK
    // record.
    const int field = number >= 1 && number <= 100000 ? static_cast<int>(number) - 1 : -1;
    const std::string value = entry.FirstRecordField(index, field);
    if (!value.empty())
        write_text(letter, value);
    else if (entry.FieldIsDate(index, field))
        write_text(letter, "yyyy-mm-dd");
    // 0 lets `copy_line` go on with the rest of the line after a single field.
    return 0;
}
