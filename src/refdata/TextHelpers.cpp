/*
 * Reads CIF cell values through ISTable and reshapes plain texts: null markers, white-space
 * normalisation, word and list splitting, name and charge layouts, line breaks and dates. The cell
 * helpers treat a lone ".", "?" or "@" as unset, and they copy a normalised text only when
 * normalize_white_space would change it. The list readers share one scanner that trims each item
 * into a caller's fixed-size buffer and returns where to resume, so a caller loops until null.
 * convert_date rewrites numeric and year-first dates into a day, month-name, year form, hands that
 * to parse_date_time, range-checks the fields and formats them by mode.
 */
#include "refdata/TextHelpers.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "core/DateParser.h"
#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "table/ISTable.h"

namespace {

bool is_null_text(const char* text, size_t length) {
    return length == 1 && (text[0] == '.' || text[0] == '?' || text[0] == '@');
}

// Whether normalize_white_space would change the text: most cells are
// single words and are passed on without a copy.
bool needs_normalizing(std::string_view text) {
    // The ends are checked first. A blank at index 0 has already returned, so text[i - 1] below is
    // read only for i >= 1.
    if (text.empty()) return false;
    if (text.front() == ' ' || text.back() == ' ') return true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n') return true;
        // Two blanks in a row, or a blank right after "(", also count, as in "a  b" and "f( x". A
        // single inner blank, as in "a b", does not.
        if (c == ' ' && (text[i - 1] == ' ' || text[i - 1] == '(')) return true;
    }
    return false;
}

std::string normalized(std::string text) {
    // normalize_white_space works in place and may shorten the buffer. The resize to strlen then
    // trims the std::string to the new zero byte.
    normalize_white_space(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

// 1 only for a nonempty text that is not a lone null marker: "" and "?" give 0, while "?x" and "0"
// give 1.
int cif_value_is_set(const CifString& value) {
    return value.Length() != 0 && !is_null_text(value.Text(), value.Length()) ? 1 : 0;
}

// Same rule for a C string; a null pointer counts as unset.
int cif_value_is_set(const char* value) {
    return value != nullptr && value[0] != '\0' && !is_null_text(value, std::strlen(value)) ? 1 : 0;
}

int row_has_no_data(const ISTable* table, const CifArray<CifString>& names, int count, int row,
                    const char* ignored) {
    // An absent table reads as a row without data.
    if (table == nullptr) return 1;
    CifString cell;
    // Scans at most count names and never past the end of names.
    for (int c = 0; c < count && static_cast<uint32_t>(c) < names.Count(); ++c) {
        if (ignored != nullptr && strcasecmp(names[static_cast<uint32_t>(c)].Text(), ignored) == 0)
            continue;
        const int column = table->GetColumnIndex(names[static_cast<uint32_t>(c)]);
        // Columns the table lacks and cells GetCell cannot return are passed over, not taken as
        // data. The first set value ends the scan with 0.
        if (column < 0 || table->GetCell(cell, column, row) < 0) continue;
        if (cif_value_is_set(cell)) return 0;
    }
    return 1;
}

int table_has_no_data(const ISTable* table) {
    return table_has_no_data_except(table, "entry_id");
}

int table_has_no_data_except(const ISTable* table, const char* ignored) {
    if (table == nullptr) return 1;
    // Deleted rows are not counted; rows 0 .. rows-1 are the ones checked.
    const int rows = table->NumRows() - table->DeletedCount();
    if (rows <= 0) return 1;
    // GetColumnNames hands over a new array, which is deleted below once the rows are checked.
    CifStringArray* names = table->GetColumnNames();
    int empty = 1;
    // The scan stops at the first row that holds data.
    for (int row = 0; row < rows && empty; ++row) {
        if (!row_has_no_data(table, *names, table->NumColumns(), row, ignored)) empty = 0;
    }
    delete names;
    return empty;
}

int get_cif_cell(CifString& out, const ISTable* table, int column, int row) {
    out.Clear();
    // A null table, an unknown column (index -1) or a failed GetCell all leave out empty and
    // return 1, the same as an empty cell. Only a null marker yields 0.
    if (table == nullptr || column < 0 || table->GetCell(out, column, row) < 0) {
        out.Clear();
        return 1;
    }
    if (is_null_text(out.Text(), out.Length())) {
        out.Clear();
        return 0;
    }
    // The cell is rebuilt only when normalising would change it, for example " a\tb". Single words
    // keep the copy GetCell made.
    if (needs_normalizing(out.View())) out = CifString(normalized(std::string(out.View())).c_str());
    return 1;
}

int get_cif_cell(CifString& out, const ISTable* table, const char* column, int row) {
    // A null table or column name gives column -1, so the call returns 1 with an empty text.
    return get_cif_cell(out, table,
                        table != nullptr && column != nullptr ? table->GetColumnIndex(column) : -1,
                        row);
}

const char* next_word(const char* text, char* word, size_t word_size) {
    // The word buffer is emptied first, so it is empty whenever null comes back for lack of a
    // word.
    if (word != nullptr && word_size > 0) word[0] = '\0';
    if (text == nullptr) return nullptr;
    while (*text == ' ') ++text;
    // Only blanks, or nothing, are left: there is no word.
    if (*text == '\0') return nullptr;
    const char* end = text;
    while (*end != '\0' && *end != ' ') ++end;
    if (word != nullptr && word_size > 0) {
        // Longer words are cut to word_size - 1 characters, but the returned pointer still skips
        // the whole word.
        const size_t n = std::min(static_cast<size_t>(end - text), word_size - 1);
        std::memcpy(word, text, n);
        word[n] = '\0';
    }
    // The last word is copied, yet null comes back, so a loop must use the word before testing the
    // pointer. "AB CD" gives "AB" with a pointer to " CD", then "CD" with null.
    return *end == '\0' ? nullptr : end;
}

void format_charge_text(std::string& text) {
    if (text.empty() || text == "0") return;
    // strtol reads the leading number and ignores a trailing sign: "2-" gives 2, "-2" gives -2 and
    // "+3" gives 3.
    const long number = std::strtol(text.c_str(), nullptr, 10);
    char buffer[32];
    // A trailing "-" or a negative number gives the minus form. labs makes sure only one sign is
    // written.
    if (text.back() == '-' || number < 0) {
        std::snprintf(buffer, sizeof buffer, "-%ld", std::labs(number));
    } else if (number > 0) {
        std::snprintf(buffer, sizeof buffer, "+%ld", number);
    } else {
        // A text whose number reads as 0 without being "0", such as "+" or "abc", stays unchanged.
        return;
    }
    text = buffer;
}

void reorder_author_name(std::string& name) {
    const size_t comma = name.rfind(',');
    // The last comma splits the name. A comma at the start, or no comma at all, leaves the name as
    // it is.
    if (comma == std::string::npos || comma == 0) return;
    const std::string last = normalized(name.substr(0, comma));
    const std::string first = normalized(name.substr(comma + 1));
    if (first.empty()) {
        name = last;
    } else {
        // "Smith,J." gives "J.Smith" and "Smith,John" gives "John Smith". If nothing follows the
        // comma, only the last name is kept.
        name = first + (first.back() == '.' ? "" : " ") + last;
    }
}

void name_last_first(std::string& name) {
    std::string text = normalized(name);
    size_t cut = std::string::npos;
    // The search starts at size - 2, so a full stop that ends the name is never a cut point.
    const size_t stop =
        text.size() > 1 ? text.find_last_of('.', text.size() - 2) : std::string::npos;
    if (stop != std::string::npos) {
        cut = stop + 1;
    } else {
        const size_t blank = text.rfind(' ');
        if (blank != std::string::npos) cut = blank + 1;
    }
    if (cut != std::string::npos) {
        const std::string last = normalized(text.substr(cut));
        const std::string first = normalized(text.substr(0, cut));
        // Both parts must be nonempty; otherwise the normalised text is kept whole.
        if (!last.empty() && !first.empty()) text = last + ", " + first;
    }
    name = text;
}

void charge_text_sign_last(std::string& text) {
    if (text.empty() || text == "0") return;
    const long number = std::strtol(text.c_str(), nullptr, 10);
    // A text whose number reads as 0, such as "+", stays unchanged.
    if (number == 0) return;
    // The sign is decided as in format_charge_text, and the number is then written without its own
    // sign: "-2" gives "2-" and "+3" gives "3+".
    const bool negative = text.back() == '-' || number < 0;
    text = std::to_string(std::labs(number)) + (negative ? "-" : "+");
}

namespace {

// Only the space counts as a blank for the item readers, so tabs stay inside items.
bool is_blank(char c) {
    return c == ' ';
}

// The item from text up to `end`, blanks around it dropped, into item.
void copy_item(const char* text, const char* end, char* item, size_t item_size) {
    while (text < end && is_blank(*text)) ++text;
    while (end > text && is_blank(end[-1])) --end;
    // The trimmed item is cut to item_size - 1 characters and always zero-terminated when a buffer
    // is given.
    if (item != nullptr && item_size > 0) {
        const size_t n = std::min(static_cast<size_t>(end - text), item_size - 1);
        std::memcpy(item, text, n);
        item[n] = '\0';
    }
}

// The word "AND" (or "and" when allowed) standing alone at p.
bool and_word_at(const char* text, const char* p, bool lower) {
    const bool upper_word = std::strncmp(p, "AND", 3) == 0;
    const bool lower_word = lower && std::strncmp(p, "and", 3) == 0;
    if (!upper_word && !lower_word) return false;
    // The word must stand alone, so "BRAND" and "ANDERSON" do not split while "A AND B" does. p[3]
    // is within the text because strncmp has just matched three characters.
    return (p == text || is_blank(p[-1])) && (p[3] == '\0' || is_blank(p[3]));
}

// The next item up to a separator: a comma when `comma`, the word AND,
// the word and when `lower`. Returns the start of the next item or null.
const char* next_separated_item(const char* text, char* item, size_t item_size, bool comma,
                                bool lower) {
    if (item != nullptr && item_size > 0) item[0] = '\0';
    if (text == nullptr) return nullptr;
    // The first separator from the left wins: "A, B AND C" yields "A" first.
    for (const char* p = text; *p != '\0'; ++p) {
        if (comma && *p == ',') {
            copy_item(text, p, item, item_size);
            // Reading resumes just past the comma, or past the three letters of AND below. Blanks
            // before the next item are trimmed by copy_item on the next call.
            return p + 1;
        }
        if (and_word_at(text, p, lower)) {
            copy_item(text, p, item, item_size);
            return p + 3;
        }
    }
    // With no separator left, the rest is the last item and null ends the loop. For "A AND B" the
    // calls give "A", then "B" with null.
    copy_item(text, text + std::strlen(text), item, item_size);
    return nullptr;
}

}  // namespace

const char* next_list_item(const char* text, char* item, size_t item_size) {
    return next_separated_item(text, item, item_size, true, true);
}

const char* next_and_item(const char* text, char* item, size_t item_size) {
    // Here commas and a lower-case "and" stay part of the items.
    return next_separated_item(text, item, item_size, false, false);
}

const char* next_item_until(const char* text, char separator, char* item, size_t item_size) {
    if (item != nullptr && item_size > 0) item[0] = '\0';
    if (text == nullptr) return nullptr;
    const char* end = std::strchr(text, separator);
    // A zero separator would only match the terminator, so the whole text is taken as one item.
    if (separator == '\0' || end == nullptr) {
        copy_item(text, text + std::strlen(text), item, item_size);
        return nullptr;
    }
    copy_item(text, end, item, item_size);
    ++end;
    while (is_blank(*end)) ++end;
    // Blanks after the separator are skipped, so the pointer starts at the next item. "A;" gives
    // "A" with a pointer to the empty rest; the next call then gives an empty item and null.
    return end;
}

size_t break_text(const char* text, size_t length) {
    if (text == nullptr) return 0;
    const size_t size = std::strlen(text);
    // Nothing needs cutting when the text fits: "ABC" with length 5 gives 3.
    if (size <= length) return size;
    // text[length] exists here because size > length. A blank at p makes the first piece the p
    // characters before it.
    for (size_t p = length; p > 0; --p) {
        if (is_blank(text[p])) return p;
    }
    // The second pass cuts after a letter, digit, ".", "(" or "[" unless a hyphen follows.
    // "ABCDEF" with length 3 gives 3; "AB-CD" with length 3 gives 1, because a cut at 2 would
    // start the next piece with "-".
    for (size_t p = length; p > 0; --p) {
        const unsigned char c = static_cast<unsigned char>(text[p - 1]);
        const bool breaks_after = std::isalnum(c) || c == '.' || c == '(' || c == '[';
        if (breaks_after && text[p] != '-') return p;
    }
    // No cut point was found, so the text is cut hard at length.
    return length;
}

namespace {

// The upper-case names serve the ZEB text and PDB layouts and are the month words handed to the
// date parser.
const char* const kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kLetterMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool all_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Day-first and year-first forms with three parts become day, month name,
// year, the form the date parser reads as one piece; a numeric month is
// named from the month table. Anything else goes to the parser unchanged.
std::string parser_form(const std::string& text) {
    // Splits at every "-", "/" or ".": "27/03/1998" gives 27, 03 and 1998. Doubled separators give
    // an empty part.
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find_first_of("-/.", from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // Only three nonempty parts are rewritten, so compact dates such as "19980327" pass through
    // whole.
    if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) return text;
    std::string month = parts[1];
    if (all_digits(month)) {
        const int number = std::atoi(month.c_str());
        // A numeric month must have one or two digits and lie from 1 to 12: "03" becomes "MAR",
        // while "13" or "003" sends the text on unchanged.
        if (month.size() > 2 || number < 1 || number > 12) return text;
        month = kMonthNames[number - 1];
    }
    // Year-first form: "1998-03-27" becomes "27-MAR-1998".
    if (all_digits(parts[0]) && parts[0].size() == 4 && all_digits(parts[2]) &&
        parts[2].size() <= 2)
        return parts[2] + "-" + month + "-" + parts[0];
    // Day-first form: "27/03/98" becomes "27-MAR-98". The year part is passed on without a check.
    if (all_digits(parts[0]) && parts[0].size() <= 2)
        return parts[0] + "-" + month + "-" + parts[2];
    return text;
}

bool leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int month, int year) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month is 0-based, so 1 is February: 29 days in 2000 and 2024, 28 in 1900.
    return month == 1 && leap_year(year) ? 29 : kDays[month];
}

std::string format_date(int mode, int day, int month, int year, size_t length) {
    char text[64];
    switch (mode) {
        case kDateZebText:
            // The four-digit year needs 11 characters, as in "27-MAR-1998". A shorter length falls
            // through to the two-digit PDB layout.
            if (length >= 11) {
                std::snprintf(text, sizeof text, "%02d-%s-%04d", day, kMonthNames[month], year);
                break;
            }
            [[fallthrough]];
        case kDatePdb:
            std::snprintf(text, sizeof text, "%02d-%s-%02d", day, kMonthNames[month], year % 100);
            break;
        case kDateLetter:
            std::snprintf(text, sizeof text, "%s. %d, %d", kLetterMonths[month], day, year);
            break;
        default:  // kDateMmcif, kDateChecked
            // month + 1 turns the 0-based month into 01 to 12.
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month + 1, day);
            break;
    }
    return text;
}

}  // namespace

int convert_date(int mode, const char* date, std::string& out, size_t length) {
    out.clear();
    const std::string input = date != nullptr ? date : "";
    // Leading blanks are skipped. An empty or all-blank input gives an empty out and 0, with no
    // log line.
    const size_t start = input.find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    // When no ";" or blank follows, find_first_of returns npos and substr takes the rest.
    // "27-MAR-98; x" reads as "27-MAR-98".
    const std::string text = input.substr(start, input.find_first_of("; ", start) - start);
    // A four-digit year alone is copied out, cut to length, in every mode.
    if (text.size() == 4 && all_digits(text)) {
        out = text.substr(0, length);
        return 1;
    }
    bool known_mode = mode >= kDateZebText && mode <= kDateChecked;
    const std::string readable = parser_form(text);
    DateFields fields;
    // end points to the first character parse_date_time did not read. Only a fully read text is
    // checked further.
    const char* end = parse_date_time(readable.c_str(), &fields);
    const char* rest = end;
    if (*end == '\0') {
        int year = fields.year;
        // A two-digit year (modulus 100) follows the 70 rule: 98 gives 1998 and 05 gives 2005. -1
        // keeps the year as read; any other modulus fails the range check below.
        if (fields.yearModulus == 100) {
            year += year >= 70 ? 1900 : 2000;
        } else if (fields.yearModulus != -1) {
            year = -1;
        }
        const int month = fields.month, day = fields.dayOfMonth;
        // The day is checked against the real month length, so "31-APR-98" and "29-FEB-99" are
        // rejected.
        if (year >= 0 && year <= 9999 && month >= 0 && month <= 11 && day >= 1 &&
            day <= days_in_month(month, year)) {
            // With an unknown mode, even a valid date converts nothing and logs only "not
            // converted".
            if (known_mode) {
                out = format_date(mode, day, month, year, length).substr(0, length);
                return 1;
            }
        } else {
            // When a date is read whole but is out of range, the error line shows the text from
            // its start.
            rest = readable.c_str();  // read, but not a whole date
        }
    }
    if (rest != end || *end != '\0')
        error_log_printf(1, "Date %s format error at  *%s*\n", text.c_str(), rest);
    // Mode 5 leaves out empty on failure. Other modes copy the original input, leading blanks and
    // all, cut to length.
    if (mode == kDateChecked) return 0;
    error_log_printf(1, "Date format is not converted\n");
    out = input.substr(0, length);
    return 0;
}

std::string today_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the reentrant POSIX call, so no static result buffer is shared between
    // threads.
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

double wrap_value(double value, double lower, double upper) {
    const double width = upper - lower;
    // A zero-width window returns the value unchanged instead of dividing by zero.
    if (width == 0.0) return value;
    // d lies in [0, width), and values above upper move down one width. With -180 and 180: 190
    // gives -170, -190 gives 170, and 180 and -180 both give 180.
    const double d = value - std::floor(value / width) * width;
    return d > upper ? d - width : d;
}
