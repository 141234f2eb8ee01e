// Builder steps of the filter library's own data: the record templates
// (zeb_tokens.odb, from CIF text) and the reserved words of the mixed-case
// conversion.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Step.h"
#include "cif/CifFileObj.h"

namespace {

// Every one of these must be present in block ZEB_TOKENS, or the step fails.
const char* const kTokenTables[] = {"zeb_token", "zeb_field", "jrnl_token", "jrnl_field",
                                    "atom_token"};

// Parses a CIF source into a new table file; any message of the parser
// fails the step, as does a missing table.
int build_tokens(BuildContext& ctx) {
    const std::string source = ctx.input("zeb_tokens.cif");
    const std::string target = ctx.binary("zeb_tokens.odb");
    const std::string temporary = temporary_for(target);
    std::fprintf(ctx.log, "reading %s\n", source.c_str());
    int status = 0;
    {
        // Everything is written to the temporary; the target changes only through publish at the
        // end, so any failure leaves the old target in place.
        CifFileObj file(temporary.c_str(), 2);
        char* message = nullptr;
        int errors = 0;
        int warnings = 0;
        // A negative result means the source could not be read at all; otherwise any message,
        // error or warning still rejects it.
        if (file.ParseCif(source.c_str(), &message, errors, warnings) < 0) {
            std::fprintf(ctx.log, "cannot read %s\n", source.c_str());
            status = -1;
        } else if (message != nullptr || errors > 0 || warnings > 0 ||
                   file.LastParseResult() != 0) {
            std::fprintf(ctx.log, "%s does not parse cleanly:\n%s\n", source.c_str(),
                         message != nullptr ? message : "");
            status = -1;
        }
        delete[] message;
        // The status test stops the checks at the first missing table, so only that one is logged.
        for (const char* table : kTokenTables) {
            if (status == 0 && !file.IsTablePresent("ZEB_TOKENS", table)) {
                std::fprintf(ctx.log, "%s: block ZEB_TOKENS has no table %s\n", source.c_str(),
                             table);
                status = -1;
            }
        }
        // Close runs only once the parse and the table checks have passed.
        if (status == 0 && file.Close(1, 0) < 0) {
            std::fprintf(ctx.log, "cannot write %s\n", temporary.c_str());
            status = -1;
        }
    }
    if (status != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    return publish(ctx, temporary, target);
}

// Installed as a plain copy, with no parsing.
int build_reserved_words(BuildContext& ctx) {
    const std::string source = ctx.input("Reserved_Word.file");
    std::fprintf(ctx.log, "reading %s\n", source.c_str());
    return install_text_file(ctx, source, ctx.ascii("Reserved_Word.file"));
}

// Order 10 puts both steps ahead of the order-50 steps; between the two, "reserved-words" sorts
// before "tokens".
DataStepRegistrar tokens{
    {"tokens", 10, "record templates: data/zeb_tokens.cif -> zeb_tokens.odb", build_tokens}};
DataStepRegistrar reserved{{"reserved-words", 10,
                            "reserved words of the mixed-case conversion: Reserved_Word.file",
                            build_reserved_words}};

}  // namespace
