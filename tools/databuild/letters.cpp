// The six letter templates, copied from data/ascii into the root.
#include "Step.h"

namespace {

const char* const kLetterTemplates[] = {
    "pdb_letter1", "nmr_letter", "kemt_xray_letter", "kemt_nmr_letter", "zota_xray_letter", "zota_nmr_letter",
};

// Keeps going after a failed copy so that every template is tried; returns 1 if any copy failed, 0
// otherwise, and logs only the successful installs.
int install_letters(BuildContext& ctx) {
    int failed = 0;
    for (const char* name : kLetterTemplates) {
        if (install_text_file(ctx, ctx.input(std::string("ascii/") + name), ctx.ascii(name)) != 0)
            failed = 1;
        else
            std::fprintf(ctx.log, "installed %s\n", name);
    }
    return failed;
}

const DataStepRegistrar kLetters({"letters", 50, "letter templates into data/ascii", install_letters});

}  // namespace
