#ifndef CORE_DATEPARSER_H
#define CORE_DATEPARSER_H

#include <ctime>

// Fields of a date and time read from free text. The first members follow
// the C library's broken-down time so the record can be handed on as one.
// A numeric field is defined when it is 0 or more; -1 marks it undefined.
struct DateFields {
    int second;      // 0-61 (leap second plus a rounded fraction)
    int minute;      // 0-60
    int hour;        // 0-23
    int dayOfMonth;  // 1-31
    int month;       // 0-11
    int year;        // as written; see yearModulus
    int weekday;     // 0-6, Sunday = 0
    int dayOfYear;   // 0-365
    // Remaining members of the broken-down time; never touched.
    int unusedIsDst;
    long unusedGmtOffset;
    const char* unusedZoneName;

    int yearModulus;  // 100: year holds the last two digits, 10: the last one
    int weekOfYear;   // 0-53
    int zone;         // seconds east of UTC, or one of the markers below
};

constexpr int kDateZoneUndefined = -86400;
constexpr int kDateZoneLocal = -86401;

// One entry of a lower-case name table; a table ends with an empty name
// whose value is -1.
struct DateNameEntry {
    char name[11];
    int value;
};

// Reads text into fields. Returns where reading stopped: the terminating
// NUL when the whole text was understood.
const char* parse_date_time(const char* text, DateFields* result);

void clear_date_fields(DateFields* fields);

// The steps of parse_date_time; a returned position of nullptr means "none".
const char* match_next_pattern(const char* position, DateFields* scratch, int* patternIndex);
const char* match_pattern_letter(const char* position, char letter, DateFields* fields);
int merge_date_fields(DateFields* result, const DateFields* scratch);
int find_name_value(const char* position, const DateNameEntry* table);
const char* read_digits(const char* position, int count, int* value);
const char* read_digits_in_range(const char* position, int count, int lowest, int highest, int* value);
const char* read_digits_with_fraction(const char* position, int count, int lowest, int highest, int unit,
                                      int* value, int* fraction);
const char* read_zone(const char* position, int* zone);

#endif
