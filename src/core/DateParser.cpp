/*
 * Parses free-form date and time text into DateFields by matching one token at a time against an
 * ordered list of patterns. parse_date_time walks the text. match_next_pattern skips separators
 * and spells each pattern out through match_pattern_letter into a cleared scratch record.
 * merge_date_fields copies that record into the result, and a field already set with a different
 * value makes the same token retry with the next pattern. Fields left at -1 were not found, and
 * the zone is kept in seconds east of UTC.
 */
#include "core/DateParser.h"

#include <cctype>
#include <cstddef>
#include <cstdint>

// The leading fields line up with the C library's broken-down time.
static_assert(offsetof(DateFields, second) == offsetof(std::tm, tm_sec));
static_assert(offsetof(DateFields, minute) == offsetof(std::tm, tm_min));
static_assert(offsetof(DateFields, hour) == offsetof(std::tm, tm_hour));
static_assert(offsetof(DateFields, dayOfMonth) == offsetof(std::tm, tm_mday));
static_assert(offsetof(DateFields, month) == offsetof(std::tm, tm_mon));
static_assert(offsetof(DateFields, year) == offsetof(std::tm, tm_year));
static_assert(offsetof(DateFields, weekday) == offsetof(std::tm, tm_wday));
static_assert(offsetof(DateFields, dayOfYear) == offsetof(std::tm, tm_yday));

namespace {

// Looked up by prefix in table order (see find_name_value); the empty name ends each table.
const DateNameEntry kMonthNames[] = {
    {"jan", 0}, {"feb", 1}, {"mar", 2}, {"apr", 3}, {"may", 4},  {"jun", 5},  {"jul", 6},
    {"aug", 7}, {"sep", 8}, {"oct", 9}, {"nov", 10}, {"dec", 11}, {"", -1},
};

const DateNameEntry kWeekdayNames[] = {
    {"sun", 0}, {"mon", 1}, {"tue", 2}, {"wed", 3}, {"thu", 4}, {"fri", 5}, {"sat", 6}, {"", -1},
};

// Offsets in minutes east of UTC; "lt" (value 1) stands for local time.
const DateNameEntry kZoneNames[] = {
    {"hst", -600},  {"hast", -600}, {"hadt", -540}, {"akst", -540}, {"akdt", -480}, {"pst", -480},
    {"pdt", -420},  {"mst", -420},  {"mdt", -360},  {"cst", -360},  {"cdt", -300},  {"est", -300},
    {"edt", -240},  {"ast", -240},  {"adt", -180},  {"nst", -210},  {"ndt", -150},  {"utc", 0},
    {"cut", 0},     {"ut", 0},      {"z", 0},       {"gmt", 0},     {"bst", 60},    {"wet", 0},
    {"met", 60},    {"cet", 60},    {"eet", 120},   {"ist", 330},   {"jst", 540},   {"jdt", 600},
    {"kst", 540},   {"kdt", 600},   {"nzst", 720},  {"nzdt", 780},  {"lt", 1},      {"", -1},
};

// read_zone turns this table value into kDateZoneLocal rather than a one-minute offset.
constexpr int kLocalTimeValue = 1;

// Order matters: the first pattern that matches and merges wins. For example, "2024-03-05" first
// fits "y-N-D$", giving year 2024, month 2 and day 5.
const char* const kPatterns[] = {
    "E_n_y", "x",      "E_n",    "n_E",    "n",     "t:m:s_A", "t:m_A", "t_A",    "y/N/D$", "y-N-D$",
    "4ND$",  "Y-N$",   "Y-n-E",  "RND$",   "-R=N$", "-R$",     "--N=D$", "N=DT",  "--N$",   "---D$",
    "DT",    "Y-d$",   "4d$",    "R=d$",   "-d$",   "dT",      "y-W-X", "yWX",    "y=W",    "-r-W-X",
    "r-W-XT", "-rWX",  "rWXT",   "-W=X",   "W=XT",  "-W",      "-w-X",  "w-XT",   "---X$",  "XT",
    "4$",    "T",      "h:m:s$", "hms$",   "h:m$",  "hm$",     "h$",    "-m:s$",  "-ms$",   "-m$",
    "--s$",  "Y",      "Z",
};
constexpr int kPatternCount = static_cast<int>(sizeof(kPatterns) / sizeof(kPatterns[0]));
static_assert(kPatternCount == 53);

// Longer digit runs would not fit the 32-bit fields.
constexpr int kMaxDigits = 9;

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

int count_digits(const char* p) {
    int n = 0;
    while (is_digit(p[n])) ++n;
    return n;
}

// A name followed by all the letters of its word (so "January" reads as "jan").
const char* read_name(const char* p, const DateNameEntry* table, int* value) {
    int v = find_name_value(p, table);
    if (v == -1) return nullptr;
    while (is_alpha(*p)) ++p;
    *value = v;
    return p;
}

// Lets read_zone add an hour for a word such as "cetdst", which find_name_value reads as "cet".
bool ends_with_dst(const char* word, int length) {
    if (length < 3) return false;
    const char* t = word + length - 3;
    return lower(t[0]) == 'd' && lower(t[1]) == 's' && lower(t[2]) == 't';
}

}  // namespace

// merge_date_fields treats only values >= 0 as set.
void clear_date_fields(DateFields* f) {
    f->second = -1;
    f->minute = -1;
    f->hour = -1;
    f->dayOfMonth = -1;
    f->month = -1;
    f->year = -1;
    f->weekday = -1;
    f->dayOfYear = -1;
    f->yearModulus = -1;
    f->weekOfYear = -1;
    f->zone = kDateZoneUndefined;
}

// The word is lowercased into the buffer together with its first non-letter, so a name cannot
// match past the word's end. An entry matches when its whole name is a prefix of the word, and the
// first such entry wins: "January" gives 0 via "jan", and "utc" is checked before "ut". A digit or
// sign gives -1.
int find_name_value(const char* p, const DateNameEntry* table) {
    char word[10];
    int length = 0;
    while (length < 10) {
        char c = p[length];
        word[length++] = lower(c);
        if (!is_alpha(c)) break;
    }
    for (const DateNameEntry* e = table; e->name[0] != '\0'; ++e) {
        int i = 0;
        while (i < 10 && e->name[i] != '\0' && i < length && e->name[i] == word[i]) ++i;
        if (i == 10 || e->name[i] == '\0') return e->value;
    }
    return -1;
}

// Takes exactly count digits, from 0 to kMaxDigits, so 999999999 still fits an int. A count of 0
// consumes nothing and gives 0.
const char* read_digits(const char* p, int count, int* value) {
    if (count < 0 || count > kMaxDigits) return nullptr;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (!is_digit(p[i])) return nullptr;
        v = v * 10 + (p[i] - '0');
    }
    *value = v;
    return p + count;
}

const char* read_digits_in_range(const char* p, int count, int lowest, int highest, int* value) {
    int v = 0;
    const char* end = read_digits(p, count, &v);
    if (end == nullptr || v < lowest || v > highest) return nullptr;
    *value = v;
    return end;
}

// The fraction is turned into whole units, rounded to the nearest unit. For example, hour "12.5"
// with unit 3600 gives whole 12, f 5, divisor 10, scaled 18000 and fraction 1800 seconds.
const char* read_digits_with_fraction(const char* p, int count, int lowest, int highest, int unit, int* value,
                                      int* fraction) {
    int whole = 0;
    p = read_digits_in_range(p, count, lowest, highest, &whole);
    if (p == nullptr) return nullptr;
    int frac = 0;
    if ((*p == ',' || *p == '.') && is_digit(p[1])) {
        ++p;
        int digits = count_digits(p);
        int f = 0;
        p = read_digits(p, digits, &f);
        if (p == nullptr) return nullptr;
        int64_t divisor = 1;
        for (int i = 0; i < digits; ++i) divisor *= 10;
        // The scaled value and its rounding must stay within 32 bits.
        int64_t scaled = static_cast<int64_t>(unit) * f;
        int64_t rounded = scaled + divisor / 2;
        if (scaled > INT32_MAX || rounded > INT32_MAX) return nullptr;
        int64_t q = rounded / divisor;
        // For example, seconds "30.5" with unit 1 gives q 1, which is cleared to 0 because 5 is
        // exactly half of 10.
        if (scaled % divisor == divisor / 2) q &= ~int64_t{1};  // half to even
        frac = static_cast<int>(q);
    }
    *value = whole;
    *fraction = frac;
    return p;
}

// Examples: "est" gives -18000, "cet dst" gives 7200, "+05:30" gives 19800 and "gmt-01" gives
// -3600.
const char* read_zone(const char* p, int* zone) {
    int base = 0;
    if (*p != '+' && *p != '-') {
        int v = find_name_value(p, kZoneNames);
        if (v == -1) return nullptr;
        const char* word = p;
        while (is_alpha(*p)) ++p;
        if (v == kLocalTimeValue) {
            *zone = kDateZoneLocal;
            return p;
        }
        base = v * 60;
        if (ends_with_dst(word, static_cast<int>(p - word))) {
            *zone = base + 3600;
            return p;
        }
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (lower(p[0]) == 'd' && lower(p[1]) == 's' && lower(p[2]) == 't') {
            *zone = base + 3600;
            return p + 3;
        }
        if (*p != '+' && *p != '-') {
            *zone = base;
            return p;
        }
    }
    char sign = *p++;
    int hours = 0, minutes = 0, seconds = 0;
    // Hours take exactly two digits, so "+5" fails. Seconds are read only in the colon form, and
    // "+05301" fails on its trailing digit.
    p = read_digits_in_range(p, 2, 0, 23, &hours);
    if (p == nullptr) return nullptr;
    bool colon = false;
    if (*p == ':') {
        colon = true;
        ++p;
    }
    if (is_digit(*p)) {
        p = read_digits_in_range(p, 2, 0, 59, &minutes);
        if (p == nullptr) return nullptr;
        if (colon && p[0] == ':' && is_digit(p[1])) {
            p = read_digits_in_range(p + 1, 2, 0, 59, &seconds);
            if (p == nullptr) return nullptr;
        }
    }
    if (is_digit(*p)) return nullptr;
    int offset = hours * 3600 + minutes * 60 + seconds;
    *zone = sign == '-' ? base - offset : base + offset;
    return p;
}

// Returns the position after the letter's match, or nullptr. '$' and '=' may consume nothing.
// Month, weekday and day of year are stored one lower than written.
const char* match_pattern_letter(const char* p, char letter, DateFields* f) {
    int v = 0;
    int frac = 0;
    switch (letter) {
    case '$':
        return is_digit(*p) ? nullptr : p;
    case '-':
    case '/':
    case ':':
        return *p == letter ? p + 1 : nullptr;
    case '=':
        return *p == '-' ? p + 1 : p;
    case '4':
        p = read_digits(p, 4, &v);
        if (p != nullptr) f->year = v;
        return p;
    // Adjusts the hour that an earlier 't' set: 12am becomes 0, 3pm becomes 15 and 12pm stays 12.
    // The alnum check keeps "apr" from reading as am.
    case 'A': {
        char c = lower(*p);
        if (c != 'a' && c != 'p') return nullptr;
        ++p;
        if (lower(*p) == 'm') ++p;
        if (is_alnum(*p)) return nullptr;
        if (c == 'a') {
            if (f->hour == 12) f->hour = 0;
        } else if (f->hour != 12) {
            f->hour += 12;
        }
        return p;
    }
    case 'D':
        p = read_digits_in_range(p, 2, 1, 31, &v);
        if (p != nullptr) f->dayOfMonth = v;
        return p;
    case 'd':
        p = read_digits_in_range(p, 3, 1, 366, &v);
        if (p != nullptr) f->dayOfYear = v - 1;
        return p;
    // "5" and "05" both work; a run of more than nine digits fails.
    case 'E': {
        int n = count_digits(p);
        if (n == 0) return nullptr;
        p = read_digits_in_range(p, n, 1, 31, &v);
        if (p != nullptr) f->dayOfMonth = v;
        return p;
    }
    // The fraction comes back in seconds: "12.25" gives 900, so minute 15 and second 0.
    case 'h':
        p = read_digits_with_fraction(p, 2, 0, 23, 3600, &v, &frac);
        if (p != nullptr) {
            f->hour = v;
            f->minute = frac / 60;
            f->second = frac % 60;
        }
        return p;
    case 'm':
        p = read_digits_with_fraction(p, 2, 0, 59, 60, &v, &frac);
        if (p != nullptr) {
            f->minute = v;
            f->second = frac;
        }
        return p;
    // 60 is allowed, and the rounded fraction is added, so "59.7" gives 60.
    case 's':
        p = read_digits_with_fraction(p, 2, 0, 60, 1, &v, &frac);
        if (p != nullptr) f->second = v + frac;
        return p;
    case 'n':
        p = read_name(p, kMonthNames, &v);
        if (p != nullptr) f->month = v;
        return p;
    case 'N':
        p = read_digits_in_range(p, 2, 1, 12, &v);
        if (p != nullptr) f->month = v - 1;
        return p;
    case 'x':
        p = read_name(p, kWeekdayNames, &v);
        if (p != nullptr) f->weekday = v;
        return p;
    case 'X':
        p = read_digits_in_range(p, 1, 1, 7, &v);
        if (p != nullptr) f->weekday = v - 1;
        return p;
    case 'r':
        p = read_digits(p, 1, &v);
        if (p != nullptr) {
            f->year = v;
            f->yearModulus = 10;
        }
        return p;
    case 'R':
        p = read_digits(p, 2, &v);
        if (p != nullptr) {
            f->year = v;
            f->yearModulus = 100;
        }
        return p;
    // Exactly two digits are read as R (modulus 100); anything else goes to Y, which needs four or
    // more.
    case 'y':
        if (is_digit(p[0]) && is_digit(p[1]) && !is_digit(p[2])) return match_pattern_letter(p, 'R', f);
        return match_pattern_letter(p, 'Y', f);
    case 'Y': {
        int n = count_digits(p);
        if (n < 4) return nullptr;
        p = read_digits(p, n, &v);
        if (p != nullptr) f->year = v;
        return p;
    }
    case 'T':
        return *p == 'T' || *p == 't' ? p + 1 : nullptr;
    case 't':
        // "13" fails the range; it is not retried as one digit.
        p = read_digits_in_range(p, is_digit(p[0]) && is_digit(p[1]) ? 2 : 1, 1, 12, &v);
        if (p != nullptr) f->hour = v;
        return p;
    case 'w':
        return *p == 'W' || *p == 'w' ? p + 1 : nullptr;
    case 'W':
        if (*p != 'W' && *p != 'w') return nullptr;
        p = read_digits_in_range(p + 1, 2, 0, 53, &v);
        if (p != nullptr) f->weekOfYear = v;
        return p;
    case 'Z':
        p = read_zone(p, &v);
        if (p != nullptr) f->zone = v;
        return p;
    case '_':
        while (*p != '\0' && !is_alnum(*p)) ++p;
        return p;
    default:
        return nullptr;
    }
}

// '+' and '-' are not skipped because they may start a zone. On a match, *patternIndex points past
// that pattern so a retry resumes there. When no pattern is left it becomes kPatternCount. At the
// end of the text it becomes -1, and the scratch is returned empty.
const char* match_next_pattern(const char* p, DateFields* scratch, int* patternIndex) {
    if (*patternIndex < 0) return nullptr;
    while (*p != '\0' && !is_alnum(*p) && *p != '+' && *p != '-') ++p;
    if (*p == '\0') {
        clear_date_fields(scratch);
        *patternIndex = -1;
        return p;
    }
    for (int i = *patternIndex; i < kPatternCount; ++i) {
        // Cleared for each attempt, so a failed partial match leaves nothing behind.
        clear_date_fields(scratch);
        const char* q = p;
        for (const char* letter = kPatterns[i]; *letter != '\0' && q != nullptr; ++letter)
            q = match_pattern_letter(q, *letter, scratch);
        if (q != nullptr) {
            *patternIndex = i + 1;
            return q;
        }
    }
    *patternIndex = kPatternCount;
    return nullptr;
}

// Every field is checked before any is written, so a conflicting token changes nothing and returns
// -1. Equal repeats are accepted.
int merge_date_fields(DateFields* result, const DateFields* scratch) {
    int DateFields::*const numeric[] = {
        &DateFields::second,    &DateFields::minute,      &DateFields::hour,       &DateFields::dayOfMonth,
        &DateFields::month,     &DateFields::year,        &DateFields::weekday,    &DateFields::dayOfYear,
        &DateFields::yearModulus, &DateFields::weekOfYear,
    };
    for (auto field : numeric) {
        if (result->*field >= 0 && scratch->*field >= 0 && result->*field != scratch->*field) return -1;
    }
    if (result->zone != kDateZoneUndefined && scratch->zone != kDateZoneUndefined && result->zone != scratch->zone)
        return -1;
    for (auto field : numeric) {
        if (scratch->*field >= 0) result->*field = scratch->*field;
    }
    if (scratch->zone != kDateZoneUndefined) result->zone = scratch->zone;
    return 0;
}

// Returns the terminating zero when every token merged, or else the start of the first token that
// no pattern fits without conflict. For example, "2024-03-05T10:20:30Z" goes through "y-N-D$",
// "T", "h:m:s$" and "Z".
const char* parse_date_time(const char* text, DateFields* result) {
    clear_date_fields(result);
    DateFields scratch;
    clear_date_fields(&scratch);
    const char* p = text;
    while (*p != '\0') {
        int index = 0;
        const char* end = nullptr;
        for (;;) {
            end = match_next_pattern(p, &scratch, &index);
            if (end == nullptr) return p;
            // On a conflict, the same token is retried from the next pattern.
            if (merge_date_fields(result, &scratch) == 0) break;
        }
        p = end;
    }
    return p;
}
