// The helper programs the run starts from the root's bin/ folder: the GIF
// converter of the pictures.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "Step.h"

namespace {

const char* const kPrograms[] = {"ps2gif.pl"};

// Copies the program beside its target, makes it executable and renames it
// into place, so that a run never finds half a program.
int install_program(BuildContext& ctx, const std::string& from, const std::string& target) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        std::fprintf(ctx.log, "cannot read %s: %s\n", from.c_str(), std::strerror(errno));
        return -1;
    }
    const std::string tmp = temporary_for(target);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.flush();
        if (!out) {
            std::fprintf(ctx.log, "cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
            out.close();
            unlink(tmp.c_str());
            return -1;
        }
    }
    if (chmod(tmp.c_str(), 0755) != 0 || rename(tmp.c_str(), target.c_str()) != 0) {
        std::fprintf(ctx.log, "cannot install %s: %s\n", target.c_str(), std::strerror(errno));
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

int install_programs(BuildContext& ctx) {
    const std::string bin = ctx.out + "/bin";
    if (mkdir(bin.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(ctx.log, "cannot create %s: %s\n", bin.c_str(), std::strerror(errno));
        return 1;
    }
    int failed = 0;
    for (const char* name : kPrograms) {
        if (install_program(ctx, ctx.input(std::string("bin/") + name), bin + "/" + name) != 0)
            failed = 1;
        else
            std::fprintf(ctx.log, "installed bin/%s\n", name);
    }
    return failed;
}

const DataStepRegistrar kProgramsStep({"programs", 50, "helper programs into bin (ps2gif.pl)", install_programs});

}  // namespace
