/*
 * In-place clean-up of C strings: case folding, several white-space normalizations, trimming and
 * line joining. Also a wildcard-aware approximate match, padding of fixed-width lines to a column,
 * and strict parsing of whole numbers. The public functions return at once on a null pointer, and
 * the in-place ones only shorten the buffer, never grow it. The white-space variants share the
 * helpers above: remove_at shifts the tail down one byte and normalize does the final collapse.
 */
#include "core/TextUtil.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace {

// Only blank, tab and newline count here, unlike is_space, which also takes carriage return,
// vertical tab and form feed.
bool is_ws(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool is_alnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Removes the character at i, moving the rest (terminator included) down.
void remove_at(char* text, size_t i, size_t& length) {
    std::memmove(text + i, text + i + 1, length - i);
    --length;
}

// Leading white space out, runs kept as their last character, tabs and
// newlines to blanks, trailing white space cut. With drop_after_paren, a
// blank right after "(" goes too (before tabs become blanks, so a tab there
// stays as a blank).
void normalize(char* text, bool drop_after_paren) {
    char* in = text;
    while (is_ws(*in)) ++in;
    char* out = text;
    for (; *in != '\0'; ++in) {
        char c = *in;
        if (is_ws(c) && is_ws(in[1])) continue;  // the run's last one survives
        if (drop_after_paren && c == ' ' && out > text && out[-1] == '(') continue;
        *out++ = (c == '\t' || c == '\n') ? ' ' : c;
    }
    while (out > text && is_ws(out[-1])) --out;
    *out = '\0';
}

}  // namespace

void str_to_upper(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void str_to_lower(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

void normalize_white_space(char* text) {
    if (text == nullptr) return;
    normalize(text, true);
}

// Unlike normalize, runs of blanks are not collapsed. A tab or newline is deleted unless both
// neighbours are alphanumeric, in which case it becomes a blank at the end: "a\tb" gives "a b",
// "a\t(b" gives "a(b".
void normalize_white_space_2(char* text) {
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    size_t lead = 0;
    while (lead < length && is_ws(text[lead])) ++lead;
    if (lead != 0) {
        std::memmove(text, text + lead, length - lead + 1);
        length -= lead;
    }
    // Starting at 1 and stopping before the last character keeps text[i - 1] and text[i + 1] in
    // range. i stays put after a removal, so "(  x" loses both blanks.
    for (size_t i = 1; i + 1 < length;) {
        char c = text[i];
        if ((c == '\t' || c == '\n') && (!is_alnum(text[i - 1]) || !is_alnum(text[i + 1]))) {
            remove_at(text, i, length);
        } else if (c == ' ' && text[i - 1] == '(') {
            remove_at(text, i, length);
        } else {
            ++i;
        }
    }
    while (length > 0 && is_ws(text[length - 1])) text[--length] = '\0';
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '\t' || text[i] == '\n') text[i] = ' ';
}

// Blanks (or a newline after "(") are dropped next to "(", "-" and "*" before the general
// collapse: "a * -b" becomes "a*-b".
void normalize_formula_spaces(char* text) {
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    for (size_t i = 1; i + 1 < length;) {
        char before = text[i - 1];
        char c = text[i];
        char next = text[i + 1];
        if ((before == '(' && (c == ' ' || c == '\n')) || (c == ' ' && next == '-') ||
            (before == '*' && c == ' ') || (c == ' ' && next == '*')) {
            remove_at(text, i, length);
        } else {
            ++i;
        }
    }
    normalize(text, false);
}

int strip_trailing(char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    int length = static_cast<int>(std::strlen(text));
    while (length > 0 && static_cast<signed char>(text[length - 1]) <= 32) text[--length] = '\0';
    return length;
}

int strip_leading(char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    size_t length = std::strlen(text);
    size_t first = 0;
    while (first < length && static_cast<signed char>(text[first]) <= 32) ++first;
    if (first != 0) {
        // The shifted text carries no terminator; the zeroed tail supplies it.
        std::memmove(text, text + first, length - first);
        std::memset(text + length - first, 0, first);  // clear the old area
    }
    return static_cast<int>(length - first);
}

// Keeps only the first word: "  ab cd" becomes "ab".
void trim_white_space(char* text) {
    if (text == nullptr) return;
    size_t lead = 0;
    while (text[lead] != '\0' && is_space(text[lead])) ++lead;
    if (lead != 0) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
    for (char* p = text; *p != '\0'; ++p) {
        if (is_space(*p)) {
            *p = '\0';
            break;
        }
    }
}

// A newline after an alphanumeric becomes a blank; any other is deleted, so "a-\nb" gives "a-b". A
// newline at index 0 is left for normalize_white_space, which drops leading white space.
void join_lines(char* text) {
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    for (size_t i = 1; i < length;) {
        if (text[i] != '\n') {
            ++i;
        } else if (is_alnum(text[i - 1])) {
            text[i++] = ' ';
        } else {
            remove_at(text, i, length);
        }
    }
    normalize_white_space(text);
}

int min3(int a, int b, int c) {
    int m = a < b ? a : b;
    return m < c ? m : c;
}

// Edit distance of the pattern against the text, where '*' matches any run at no cost and '?' any
// one character. d[j] is the cost for the text prefix of length j. The result is d[n] when within
// max_errors, otherwise -1, which is also returned for null or empty input.
int approximate_match(const char* text, const char* pattern, int max_errors, int ignore_case) {
    if (text == nullptr || pattern == nullptr || text[0] == '\0' || pattern[0] == '\0') return -1;
    std::string t(text);
    std::string p(pattern);
    if (ignore_case) {
        str_to_lower(t.data());
        str_to_lower(p.data());
    }
    const size_t n = t.size();
    const size_t m = p.size();
    std::vector<int> d(n + 1);

    // First pattern character against every prefix of the text.
    char c = p[0];
    int smallest;
    if (c == '*') {
        std::fill(d.begin(), d.end(), 0);
        smallest = 0;
    } else {
        d[0] = 1;
        bool matched = c == '?';
        // Example: text "abc", pattern "b" gives d = 1,1,1,2, so the result is 2.
        for (size_t j = 0; j < n; ++j) {
            if (!matched && t[j] == c) matched = true;
            d[j + 1] = static_cast<int>(j) + (matched ? 0 : 1);
        }
        smallest = d[1];
    }

    // A row's minimum never falls below the previous row's, so once it exceeds max_errors d[n]
    // must too and the loop can stop.
    for (size_t i = 1; i < m && smallest <= max_errors; ++i) {
        c = p[i];
        int skip = c == '*' ? 0 : 1;
        int mismatch = (c == '*' || c == '?') ? 0 : 1;
        int diagonal = d[0];  // old d[j - 1]
        d[0] += skip;
        smallest = d[0];
        for (size_t j = 1; j <= n; ++j) {
            int old = d[j];
            // Match or substitute, skip a pattern character, or skip a text character; '*' makes
            // both skips free.
            d[j] = min3(diagonal + (t[j - 1] == c ? 0 : mismatch), old + skip, d[j - 1] + skip);
            diagonal = old;
            if (d[j] < smallest) smallest = d[j];
        }
    }
    return d[n] <= max_errors ? d[n] : -1;
}

// Writes the gap left after the previous field as blanks from *position, clipped so blanks and
// terminator fit the buffer. *position then moves to start_column - 1, clamped to the line.
// Example: start 10, previous start 1, width 5, position 5: blanks at 5 to 8, terminator at 9,
// position 9.
void pad_to_column(int start_column, int previous_start, int previous_width, char* line, int* position,
                   size_t line_size) {
    if (line == nullptr || position == nullptr || line_size == 0) return;
    if (start_column == *position + 1) return;

    // Overlapping fields give a negative gap: nothing to pad. The blanks
    // and the terminator stay inside the line.
    long long gap = static_cast<long long>(start_column) - previous_start - previous_width;
    if (gap < 0) gap = 0;
    const size_t last = line_size - 1;
    size_t at = *position < 0 ? 0 : static_cast<size_t>(*position);
    if (at > last) at = last;
    size_t blanks = static_cast<size_t>(gap);
    if (blanks > last - at) blanks = last - at;
    std::memset(line + at, ' ', blanks);
    line[at + blanks] = '\0';

    long long next = static_cast<long long>(start_column) - 1;
    if (next < 0) next = 0;
    if (next > static_cast<long long>(last)) next = static_cast<long long>(last);
    *position = static_cast<int>(next);
}

// Needs a digit after an optional sign, the whole string consumed and a value in long range. On
// failure *value is left unchanged, so "", " 5" and "12a" are all rejected.
bool parse_whole_number(const char* text, long* value) {
    if (text == nullptr) return false;
    const char* digits = text + (*text == '+' || *text == '-');
    if (*digits < '0' || *digits > '9') return false;  // also no blank strtol would skip
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    *value = number;
    return true;
}
