/*
 * Checks parse_date_time against tables of input texts, each paired with the DateFields values it
 * should yield and the text left where reading stopped. One parameterized test compares every
 * field, so each row also asserts that the fields it leaves out stay undefined. The tables cover
 * the patterns one by one, zone forms, whole dates, fractional times and inputs where reading
 * stops early. Plain tests after them check the helper steps on their own: name lookup, merging of
 * field sets and the digit readers.
 */
#include "core/DateParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected fields; everything left out is undefined.
struct Want {
    // Every numeric field defaults to -1, the undefined value that clear_date_fields also leaves
    // (the merge test sees hour still at -1 after it). The tables set fields with designated
    // initialisers, which must follow this declaration order.
    int second = -1;
    int minute = -1;
    int hour = -1;
    int dayOfMonth = -1;
    // Months count from zero: "Jan" and "01" both give 0, "September" gives 8 and "12" gives 11.
    int month = -1;
    int year = -1;
    // A weekday name is counted with Sunday as 0 ("Wednesday" is 3), while a week-date digit is
    // stored one less than written: "-3" gives 2 and "-7" gives 6.
    int weekday = -1;
    // Day of year counts from zero: "032" gives 31 and "366" gives 365.
    int dayOfYear = -1;
    // Set only with a shortened year: 100 for two digits ("00", "99") and 10 for the one-digit
    // years of the r patterns; full years leave it undefined.
    int yearModulus = -1;
    int weekOfYear = -1;
    // Zone offset in seconds east of UTC, for example "+0530" is 5 x 3600 + 30 x 60 = 19800;
    // kDateZoneLocal marks "LT".
    int zone = kDateZoneUndefined;
};

struct DateCase {
    const char* text;
    Want want;
    const char* rest;  // text left where reading stopped; "" when all was read
};

// gtest uses this overload to show a failing parameter by its input text rather than by the
// struct's raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseDateTime : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseDateTime, ReadsFieldsAndStopsWhereExpected) {
    const DateCase& c = GetParam();
    // f is not cleared here, so the expectations of -1 for unset fields only hold if
    // parse_date_time puts every field into its undefined state itself.
    DateFields f;
    const char* stop = parse_date_time(c.text, &f);
    // STREQ compares the text after the stop, not the pointer, so a row whose rest is "" passes
    // whenever reading reached the terminating zero.
    EXPECT_STREQ(stop, c.rest);
    EXPECT_EQ(f.second, c.want.second);
    EXPECT_EQ(f.minute, c.want.minute);
    EXPECT_EQ(f.hour, c.want.hour);
    EXPECT_EQ(f.dayOfMonth, c.want.dayOfMonth);
    EXPECT_EQ(f.month, c.want.month);
    EXPECT_EQ(f.year, c.want.year);
    EXPECT_EQ(f.weekday, c.want.weekday);
    EXPECT_EQ(f.dayOfYear, c.want.dayOfYear);
    EXPECT_EQ(f.yearModulus, c.want.yearModulus);
    EXPECT_EQ(f.weekOfYear, c.want.weekOfYear);
    EXPECT_EQ(f.zone, c.want.zone);
}

// One or more texts per pattern, in table order; each is chosen so that
// every earlier pattern fails on it (or conflicts with an earlier piece).
const DateCase kPatternCases[] = {
    // 1 E_n_y
    {"05-JAN-00", {.dayOfMonth = 5, .month = 0, .year = 0, .yearModulus = 100}, ""},
    {"5 January 2000", {.dayOfMonth = 5, .month = 0, .year = 2000}, ""},
    // 2 x
    {"Wednesday", {.weekday = 3}, ""},
    {"SUN", {.weekday = 0}, ""},
    // 3 E_n
    {"5 Jan", {.dayOfMonth = 5, .month = 0}, ""},
    // 4 n_E
    {"Jan 5", {.dayOfMonth = 5, .month = 0}, ""},
    // 5 n: a word matches the first name it begins with
    {"September", {.month = 8}, ""},
    {"Sept.", {.month = 8}, ""},
    {"SEP", {.month = 8}, ""},
    {"janv", {.month = 0}, ""},
    // 6 t:m:s_A
    {"10:30:15 pm", {.second = 15, .minute = 30, .hour = 22}, ""},
    {"12:30:45am", {.second = 45, .minute = 30, .hour = 0}, ""},
    // 7 t:m_A
    {"10:30 PM", {.second = 0, .minute = 30, .hour = 22}, ""},
    {"12:00 AM", {.second = 0, .minute = 0, .hour = 0}, ""},
    {"12:00 PM", {.second = 0, .minute = 0, .hour = 12}, ""},
    // 8 t_A
    {"5 PM", {.hour = 17}, ""},
    {"12am", {.hour = 0}, ""},
    // 9 y/N/D$
    {"2000/01/05", {.dayOfMonth = 5, .month = 0, .year = 2000}, ""},
    {"00/01/05", {.dayOfMonth = 5, .month = 0, .year = 0, .yearModulus = 100}, ""},
    // 10 y-N-D$
    {"2000-01-05", {.dayOfMonth = 5, .month = 0, .year = 2000}, ""},
    {"99-12-31", {.dayOfMonth = 31, .month = 11, .year = 99, .yearModulus = 100}, ""},
    // 11 4ND$
    {"20000105", {.dayOfMonth = 5, .month = 0, .year = 2000}, ""},
    // 12 Y-N$
    {"2000-01", {.month = 0, .year = 2000}, ""},
    // 13 Y-n-E
    {"2000-Jan-05", {.dayOfMonth = 5, .month = 0, .year = 2000}, ""},
    // 14 RND$
    {"000105", {.dayOfMonth = 5, .month = 0, .year = 0, .yearModulus = 100}, ""},
    // 15 -R=N$
    {"-00-01", {.month = 0, .year = 0, .yearModulus = 100}, ""},
    {"-9912", {.month = 11, .year = 99, .yearModulus = 100}, ""},
    // 16 -R$
    {"-99", {.year = 99, .yearModulus = 100}, ""},
    // 17 --N=D$
    {"--01-05", {.dayOfMonth = 5, .month = 0}, ""},
    {"--0105", {.dayOfMonth = 5, .month = 0}, ""},
    // 18 N=DT
    {"01-05T", {.dayOfMonth = 5, .month = 0}, ""},
    {"0105T", {.dayOfMonth = 5, .month = 0}, ""},
    // 19 --N$
    {"--12", {.month = 11}, ""},
    // 20 ---D$
    {"---15", {.dayOfMonth = 15}, ""},
    // 21 DT
    {"15T", {.dayOfMonth = 15}, ""},
    // 22 Y-d$
    {"2000-032", {.year = 2000, .dayOfYear = 31}, ""},
    // 23 4d$
    {"2000032", {.year = 2000, .dayOfYear = 31}, ""},
    // 24 R=d$
    {"00-032", {.year = 0, .dayOfYear = 31, .yearModulus = 100}, ""},
    {"00366", {.year = 0, .dayOfYear = 365, .yearModulus = 100}, ""},
    // 25 -d$
    {"-032", {.dayOfYear = 31}, ""},
    // 26 dT
    {"032T", {.dayOfYear = 31}, ""},
    // 27 y-W-X
    {"2000-W01-3", {.year = 2000, .weekday = 2, .weekOfYear = 1}, ""},
    {"00-W53-7", {.year = 0, .weekday = 6, .yearModulus = 100, .weekOfYear = 53}, ""},
    // 28 yWX
    {"2000W013", {.year = 2000, .weekday = 2, .weekOfYear = 1}, ""},
    // 29 y=W
    {"2000-W01", {.year = 2000, .weekOfYear = 1}, ""},
    {"2000W01", {.year = 2000, .weekOfYear = 1}, ""},
    // 30 -r-W-X
    {"-0-W01-3", {.year = 0, .weekday = 2, .yearModulus = 10, .weekOfYear = 1}, ""},
    // 31 r-W-XT
    {"0-W01-3T", {.year = 0, .weekday = 2, .yearModulus = 10, .weekOfYear = 1}, ""},
    // 32 -rWX
    {"-0W013", {.year = 0, .weekday = 2, .yearModulus = 10, .weekOfYear = 1}, ""},
    // 33 rWXT
    {"0W013T", {.year = 0, .weekday = 2, .yearModulus = 10, .weekOfYear = 1}, ""},
    // 34 -W=X
    {"-W01-3", {.weekday = 2, .weekOfYear = 1}, ""},
    {"-W013", {.weekday = 2, .weekOfYear = 1}, ""},
    // 35 W=XT
    {"W01-3T", {.weekday = 2, .weekOfYear = 1}, ""},
    // 36 -W
    {"-W01", {.weekOfYear = 1}, ""},
    // 37 -w-X
    {"-W-3", {.weekday = 2}, ""},
    // 38 w-XT
    {"W-3T", {.weekday = 2}, ""},
    // 39 ---X$
    {"---3", {.weekday = 2}, ""},
    // 40 XT
    {"3T", {.weekday = 2}, ""},
    // 41 4$
    {"1999", {.year = 1999}, ""},
    // 42 T
    {"T", {}, ""},
    // 43 h:m:s$
    {"23:59:60", {.second = 60, .minute = 59, .hour = 23}, ""},
    // 44 hms$
    {"103015", {.second = 15, .minute = 30, .hour = 10}, ""},
    // 45 h:m$
    {"10:30", {.second = 0, .minute = 30, .hour = 10}, ""},
    // 46 hm$ (a lone four-digit number is a year; a second one is a time)
    {"2000 2330", {.second = 0, .minute = 30, .hour = 23, .year = 2000}, ""},
    // 47 h$
    {"2000 23", {.second = 0, .minute = 0, .hour = 23, .year = 2000}, ""},
    // 48 -m:s$ (-30 alone is a year; after a year it is minutes)
    {"1999 -30:15", {.second = 15, .minute = 30, .year = 1999}, ""},
    // 49 -ms$
    {"-3015", {.second = 15, .minute = 30}, ""},
    // 50 -m$
    {"2000 -45", {.second = 0, .minute = 45, .year = 2000}, ""},
    // 51 --s$
    {"--30", {.second = 30}, ""},
    // 52 Y
    {"20000", {.year = 20000}, ""},
    {"123456789", {.year = 123456789}, ""},
    // 53 Z
    {"EST", {.zone = -18000}, ""},
};
// Each row becomes its own test, named with this prefix and its index, so the index in a failure
// counts rows of kPatternCases from zero.
INSTANTIATE_TEST_SUITE_P(Patterns, ParseDateTime, ::testing::ValuesIn(kPatternCases));

const DateCase kZoneCases[] = {
    {"EDT", {.zone = -14400}, ""},
    {"EST DST", {.zone = -14400}, ""},
    {"ESTDST", {.zone = -14400}, ""},
    {"estdst", {.zone = -14400}, ""},
    {"MET DST", {.zone = 7200}, ""},
    {"+0530", {.zone = 19800}, ""},
    {"+05:30", {.zone = 19800}, ""},
    {"UTC-0500", {.zone = -18000}, ""},
    // A bare negative offset is read earlier as minutes and seconds.
    {"-0500", {.second = 0, .minute = 5}, ""},
    {"GMT-05:00", {.zone = -18000}, ""},
    {"EST +01", {.zone = -14400}, ""},
    {"+05:30:15", {.zone = 19815}, ""},
    {"+05:30:150", {}, "+05:30:150"},
    {"+05:", {.zone = 18000}, ""},
    {"LT", {.zone = kDateZoneLocal}, ""},
    {"UT", {.zone = 0}, ""},
    {"Utc", {.zone = 0}, ""},
    {"z", {.zone = 0}, ""},
    {"IST", {.zone = 19800}, ""},
    {"NZDT", {.zone = 46800}, ""},
    {"HST", {.zone = -36000}, ""},
    {"+5", {}, "+5"},
    {"+24", {}, "+24"},
    // A zone name takes the blanks after it with it.
    {"EST EDT", {.zone = -18000}, "EDT"},
};
// In the zone rows, "DST" alone or joined to a name adds 3600 (-18000 becomes -14400), and a
// numeric offset after a name is added as well ("EST +01"). Seconds may follow as a third part
// ("+05:30:15" is 19815) and "+05:" reads as five hours. A three-digit third part, a one-digit
// hour or an hour of 24 leaves the whole text unread.
INSTANTIATE_TEST_SUITE_P(Zones, ParseDateTime, ::testing::ValuesIn(kZoneCases));

const DateCase kCombinedCases[] = {
    {"Jan 5 2000 10:30 PM", {.second = 0, .minute = 30, .hour = 22, .dayOfMonth = 5, .month = 0, .year = 2000}, ""},
    {"2000-01-05T10:30:00Z",
     {.second = 0, .minute = 30, .hour = 10, .dayOfMonth = 5, .month = 0, .year = 2000, .zone = 0},
     ""},
    {"Wed, 05 Jan 2000 10:30:00 +0100",
     {.second = 0, .minute = 30, .hour = 10, .dayOfMonth = 5, .month = 0, .year = 2000, .weekday = 3, .zone = 3600},
     ""},
    {"2000-W01-3T10:30", {.second = 0, .minute = 30, .hour = 10, .year = 2000, .weekday = 2, .weekOfYear = 1}, ""},
    {"2000-032T12", {.second = 0, .minute = 0, .hour = 12, .year = 2000, .dayOfYear = 31}, ""},
};
// The combined rows show pieces chaining: after one piece matches, reading resumes where it
// stopped, so "T" and "Z" join date, time and zone. "Wed" gives weekday 3 as a name, while "W01-3"
// gives 2 as a week-date digit.
INSTANTIATE_TEST_SUITE_P(Combined, ParseDateTime, ::testing::ValuesIn(kCombinedCases));

// Fractions: integer rounding, an exact half rounding the fraction to even.
const DateCase kFractionCases[] = {
    {"10:30:15.5", {.second = 15, .minute = 30, .hour = 10}, ""},
    {"10:30:16.5", {.second = 16, .minute = 30, .hour = 10}, ""},
    {"10:30:15.6", {.second = 16, .minute = 30, .hour = 10}, ""},
    {"10:30:15.999999999", {.second = 16, .minute = 30, .hour = 10}, ""},
    {"10.5", {.second = 0, .minute = 30, .hour = 10}, ""},
    {"10,5", {.second = 0, .minute = 30, .hour = 10}, ""},
    {"10.25", {.second = 0, .minute = 15, .hour = 10}, ""},
    {"10:30.5", {.second = 30, .minute = 30, .hour = 10}, ""},
    {"10:30.075", {.second = 4, .minute = 30, .hour = 10}, ""},
    {"10:30.025", {.second = 2, .minute = 30, .hour = 10}, ""},
    // 3600 x 500000 still fits 32 bits; 3600 x 5000000 does not.
    {"10.500000", {.second = 0, .minute = 30, .hour = 10}, ""},
    {"10.5000000", {}, "10.5000000"},
};
// Worked from the rows above: "10.25" is 0.25 x 3600 = 900 seconds, so minute 15 and second 0;
// "10:30.5" adds 30 seconds to the minutes; a fraction of nine 9s carries 15 up to 16.
INSTANTIATE_TEST_SUITE_P(Fractions, ParseDateTime, ::testing::ValuesIn(kFractionCases));

const DateCase kStopCases[] = {
    // A piece that conflicts under every pattern ends the reading before it.
    {"2000 1999", {.year = 2000}, " 1999"},
    {"10:30 11:45", {.second = 0, .minute = 30, .hour = 10}, " 11:45"},
    // After the weekday conflicts, later patterns are tried at the same place.
    {"Mon Tue", {.weekday = 1}, "ue"},
    {"Mo", {}, "Mo"},
    {"ja", {}, "ja"},
    {"", {}, ""},
    {" ,./ ", {}, ""},
    {"32 Jan", {}, "32 Jan"},
    // Digit runs beyond 32-bit range are refused, not wrapped.
    {"1234567890", {}, "1234567890"},
    {"4294967297", {}, "4294967297"},
    {"2000 4294969296", {.year = 2000}, " 4294969296"},
    {"10:30:15.1234567890", {.second = 0, .minute = 30, .hour = 10}, ":15.1234567890"},
    {"10:30:15.00000000000000000000000000000000",
     {.second = 0, .minute = 30, .hour = 10},
     ":15.00000000000000000000000000000000"},
    {"10:30:15.50000000000000000000000000000000000000000000000000",
     {.second = 0, .minute = 30, .hour = 10},
     ":15.50000000000000000000000000000000000000000000000000"},
};
// "Mon Tue" shows a conflicting piece being retried by later patterns: "Tue" cannot be a second
// weekday, so the lone-T pattern takes its "T" and "ue" remains. "32 Jan" and the over-long
// fraction rows show a refused piece ending the reading before it, with earlier pieces kept. " ,./
// " is consumed entirely though it sets nothing.
INSTANTIATE_TEST_SUITE_P(Stops, ParseDateTime, ::testing::ValuesIn(kStopCases));

// A table ends with an entry whose name is empty and whose value is returned when nothing matches.
// "ABCD" gets 1 because "ab" is the first name it begins with, ignoring case, although "abc" fits
// longer. "a" is shorter than every name, and the empty word does not match the terminator. In
// longOnly, sixteen letters still match "abcdefghij" but nine do not.
TEST(DateParserSteps, NameLookupUsesTheFirstPrefixAndTenCharacters) {
    const DateNameEntry table[] = {
        {"ab", 1}, {"abc", 2}, {"abcdefghij", 3}, {"x", 4}, {"", -1},
    };
    EXPECT_EQ(find_name_value("ABCD", table), 1);
    EXPECT_EQ(find_name_value("a", table), -1);
    EXPECT_EQ(find_name_value("x1", table), 4);
    EXPECT_EQ(find_name_value("", table), -1);
    const DateNameEntry longOnly[] = {{"abcdefghij", 3}, {"", -1}};
    EXPECT_EQ(find_name_value("abcdefghijklmnop", longOnly), 3);
    EXPECT_EQ(find_name_value("abcdefghi", longOnly), -1);
}

// merge_date_fields copies each field that scratch defines into result and returns 0. When a field
// is defined on both sides with different values (zone 0 against 3600), it returns -1 and copies
// nothing, so hour stays -1 too. With the zone undefined in scratch, the same hour merges and
// result keeps its zone.
TEST(DateParserSteps, MergeRefusesConflictsAndChangesNothing) {
    DateFields result, scratch;
    clear_date_fields(&result);
    clear_date_fields(&scratch);
    result.year = 2000;
    scratch.month = 3;
    ASSERT_EQ(merge_date_fields(&result, &scratch), 0);
    EXPECT_EQ(result.year, 2000);
    EXPECT_EQ(result.month, 3);

    clear_date_fields(&scratch);
    scratch.hour = 5;
    scratch.zone = 3600;
    result.zone = 0;
    EXPECT_EQ(merge_date_fields(&result, &scratch), -1);
    EXPECT_EQ(result.hour, -1);
    EXPECT_EQ(result.zone, 0);

    scratch.zone = kDateZoneUndefined;
    EXPECT_EQ(merge_date_fields(&result, &scratch), 0);
    EXPECT_EQ(result.hour, 5);
    EXPECT_EQ(result.zone, 0);
}

TEST(DateParserSteps, DigitReadersRejectLongRunsAndOverflow) {
    int v = 0, frac = 0;
    // read_digits reads exactly n digits and returns the position after them. Nine digits fit but
    // ten return nullptr. With n = 0 it returns the text unchanged and sets v to 0. A non-digit
    // before n digits ("1a") fails.
    EXPECT_STREQ(read_digits("123456789x", 9, &v), "x");
    EXPECT_EQ(v, 123456789);
    EXPECT_EQ(read_digits("1234567890", 10, &v), nullptr);
    EXPECT_STREQ(read_digits("abc", 0, &v), "abc");
    EXPECT_EQ(v, 0);
    EXPECT_EQ(read_digits("1a", 2, &v), nullptr);
    // read_digits_in_range fails on a value outside its bounds, here 13 against 1 to 12.
    EXPECT_EQ(read_digits_in_range("13", 2, 1, 12, &v), nullptr);
    // A separator with no digit after it is not a fraction.
    EXPECT_STREQ(read_digits_with_fraction("07.x", 2, 0, 23, 3600, &v, &frac), ".x");
    EXPECT_EQ(frac, 0);
    std::string longFraction = "07." + std::string(40, '0');
    // A fraction of forty digits is refused even though its value is zero.
    EXPECT_EQ(read_digits_with_fraction(longFraction.c_str(), 2, 0, 23, 1, &v, &frac), nullptr);
}

}  // namespace
