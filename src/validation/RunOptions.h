// The command line of a run: what `main` reads once before any input and
// every later step only reads.
#pragma once

#include <cstdio>
#include <string>

// Longest names the command line and the list file may give: the input and
// list names 299 bytes, the output base name 99.
inline constexpr size_t kMaxInputName = 299;
inline constexpr size_t kMaxBaseName = 99;

// Input formats of -o.
enum InputFormat { kFormatPdb = 0, kFormatZeb = 1, kFormatCif = 2, kFormatBasePairs = 3, kUnknownFormat = -1 };

// Letter template families: the default ones, -p, -zota.
enum LetterKind { kLetterDefault = 0, kLetterKemt = 1, kLetterZota = 2 };

struct RunOptions {
    std::string input;      // -f
    std::string list;       // -list; wins over -f
    int format = kFormatPdb;  // -o
    int letter_kind = kLetterDefault;  // -p, -zota: the later one wins
    std::string data_root;  // VORNROOT, "/zebapps" when unset; -path replaces it
    bool separate_files = false;  // -s
    bool letter_only = false;     // -l
    bool exchange = false;        // -exchange
    bool is_public = false;       // -public
    std::string base_name;        // -filename
};

// The data root before the command line: VORNROOT, else "/zebapps".
std::string default_data_root();

// Reads argv[1..argc-1] into `options` (whose data root the caller has set).
// 0 on success; 1 when the command line is unusable (an unknown option, a
// value-taking option given last, a name longer than its limit, neither -f
// nor -list): the caller prints the usage text and ends with status 1.
int parse_command_line(int argc, const char* const* argv, RunOptions& options);

// The -o value: a whole number of 0 to 3 ("2", also "+2" or "02"), else
// kUnknownFormat. Text that is no number ("abc", "2x", "") is unknown, not
// read as the number its leading digits make.
int parse_format_number(const char* text);

// The seven lines of usage text.
void PrintUsage(FILE* out = stdout);
