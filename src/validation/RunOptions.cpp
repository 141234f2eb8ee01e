/*
 * Reads the command line into RunOptions and prints the usage text. Options are matched in order,
 * and each value-taking option consumes the next argument, so a later repetition overwrites an
 * earlier one.
 */
#include "validation/RunOptions.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/TextUtil.h"

std::string default_data_root() {
    const char* root = std::getenv("VORNROOT");
    // An unset VORNROOT falls back to "/zebapps".
    return root != nullptr ? root : "/zebapps";
}

int parse_format_number(const char* text) {
    long value = 0;
    // Anything that fails parse_whole_number or falls outside 0 to 3 gives kUnknownFormat.
    if (!parse_whole_number(text, &value) || value < kFormatPdb || value > kFormatBasePairs) return kUnknownFormat;
    return static_cast<int>(value);
}

namespace {

bool same_no_case(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

}  // namespace

int parse_command_line(int argc, const char* const* argv, RunOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // The option's value, or null when the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // A missing or over-long value fails the whole parse and leaves the target unchanged.
        auto name_into = [&](std::string& into, size_t limit) {
            const char* v = value();
            if (v == nullptr || std::strlen(v) > limit) return false;
            into = v;
            return true;
        };
        // -f and -path must match exactly; the other option names are compared without regard to
        // case.
        if (std::strcmp(arg, "-f") == 0) {
            if (!name_into(options.input, kMaxInputName)) return 1;
        } else if (same_no_case(arg, "-list")) {
            if (!name_into(options.list, kMaxInputName)) return 1;
        } else if (same_no_case(arg, "-o")) {
            const char* v = value();
            if (v == nullptr) return 1;
            // An unknown value is stored as kUnknownFormat and does not fail the parse here.
            options.format = parse_format_number(v);
        } else if (same_no_case(arg, "-p")) {
            options.letter_kind = kLetterKemt;
        } else if (same_no_case(arg, "-zota")) {
            options.letter_kind = kLetterZota;
        } else if (std::strcmp(arg, "-path") == 0) {
            const char* v = value();
            if (v == nullptr) return 1;
            options.data_root = v;
        } else if (same_no_case(arg, "-s")) {
            options.separate_files = true;
        } else if (same_no_case(arg, "-l")) {
            options.letter_only = true;
        } else if (same_no_case(arg, "-exchange")) {
            options.exchange = true;
        } else if (same_no_case(arg, "-public")) {
            options.is_public = true;
        } else if (same_no_case(arg, "-filename")) {
            if (!name_into(options.base_name, kMaxBaseName)) return 1;
        } else {
            return 1;
        }
    }
    // At least one of -f or -list is required.
    return options.input.empty() && options.list.empty() ? 1 : 0;
}

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: validation -f file_name -o num -public -exchange\n"
        "[-o  option:\n"
        "    num = 0, PDB format file\n"
        "    num = 1, ZEB format file\n"
        "    num = 2, mmCIF format file\n"
        "    Default: num = 0\n"
        "]\n",
        out);
}
