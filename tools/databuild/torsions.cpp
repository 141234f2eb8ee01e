// The torsion standards of the conformation wheel, copied from data/ascii
// into the root.
#include "Step.h"

namespace {

int install_torsions(BuildContext& ctx) {
    if (install_text_file(ctx, ctx.input("ascii/torsions"), ctx.ascii("torsions")) != 0) return 1;
    std::fprintf(ctx.log, "installed torsions\n");
    return 0;
}

const DataStepRegistrar kTorsions({"torsions", 55, "torsion standards into data/ascii", install_torsions});

}  // namespace
