// The helper programs the run starts from the root's bin/ folder: the GIF
// converter of the pictures.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Step.h"

namespace {

const char* const kPrograms[] = {"ps2gif.pl"};

int install_programs(BuildContext& ctx) {
    const std::string bin = ctx.out + "/bin";
    if (mkdir(bin.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(ctx.log, "cannot create %s: %s\n", bin.c_str(), std::strerror(errno));
        return 1;
    }
    int failed = 0;
    for (const char* name : kPrograms) {
        if (install_text_file(ctx, ctx.input(std::string("bin/") + name), bin + "/" + name, 0755) != 0)
            failed = 1;
        else
            std::fprintf(ctx.log, "installed bin/%s\n", name);
    }
    return failed;
}

const DataStepRegistrar kProgramsStep({"programs", 50, "helper programs into bin (ps2gif.pl)", install_programs});

}  // namespace
