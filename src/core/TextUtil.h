// Small in-place helpers on zero-terminated texts.
//
// Unless a function says otherwise, white space is exactly the blank, the
// tab and the newline. Every helper edits the caller's buffer and returns
// nothing new.
#pragma once

#include <cstddef>

// Each character through toupper / tolower; null is ignored.
void str_to_upper(char* text);
void str_to_lower(char* text);

// Drops leading and trailing white space, turns every run of white space
// into one blank and drops a blank right after "(". A ctime text loses its
// newline and the double blank before a one-digit day.
void normalize_white_space(char* text);
// Variant for component-dictionary fields: a tab or newline goes unless it
// stands between two letters or digits (then it becomes a blank); a blank
// after "(" goes; runs of blanks stay.
void normalize_white_space_2(char* text);
// For formula texts: "( ", " -", "* " and " *" lose their blank, then white
// space is normalised as above (a blank after "(" apart).
void normalize_formula_spaces(char* text);

// Cuts trailing bytes that read as signed values of 32 or less (blanks,
// control characters, bytes 128-255); returns the new length.
int strip_trailing(char* text);
// Moves the text past its leading such bytes to the start; returns the new
// length.
int strip_leading(char* text);
// Keeps only the first word (isspace separates words).
void trim_white_space(char* text);
// A newline after a letter or digit becomes a blank, any other newline goes;
// then normalize_white_space.
void join_lines(char* text);

int min3(int a, int b, int c);

// A whole decimal number and nothing else: an optional sign, then digits,
// within the range of long. False (and *value unchanged) for anything else:
// an empty text, blanks, a trailing letter, a number too large.
bool parse_whole_number(const char* text, long* value);

// Edit distance of text and pattern when at most max_errors, else -1. In the
// pattern "?" matches any one character and "*" any run of them. -1 for an
// empty text or pattern.
int approximate_match(const char* text, const char* pattern, int max_errors, int ignore_case);

// Before writing a field that starts at `start_column` (counted from 1) into
// a fixed-column line, the field before it starting at `previous_start` and
// `previous_width` columns wide: unless *position already stands at the
// field's start, writes the blanks between the previous field's end and this
// field's start at *position, then moves *position to the field's start.
// Negative gaps write nothing, and nothing is written at or past
// line_size - 1, whose byte is kept for the terminator. The record templates
// offer the same step by template and field number.
void pad_to_column(int start_column, int previous_start, int previous_width, char* line, int* position,
                   size_t line_size);
