// refdata: inspects the reference data of a data root.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Command.h"

std::vector<RefdataCommand>& refdata_commands() {
    static std::vector<RefdataCommand> commands;
    return commands;
}

static void usage(FILE* out) {
    std::fprintf(out, "Usage: refdata [--root DIR] COMMAND ARGS...   (default root: $VORNROOT)\n");
    auto commands = refdata_commands();
    std::sort(commands.begin(), commands.end(),
              [](const RefdataCommand& a, const RefdataCommand& b) { return a.name < b.name; });
    for (const auto& c : commands) std::fprintf(out, "  refdata %s %s\n", c.name.c_str(), c.usage.c_str());
}

int main(int argc, char** argv) {
    std::string root;
    // VORNROOT gives the root unless --root follows; an unset variable leaves it empty.
    if (const char* env = std::getenv("VORNROOT")) root = env;
    int i = 1;
    // --root is taken only as the very first argument and only with a value after it; anywhere
    // else it goes to the command lookup.
    if (i + 1 < argc && std::strcmp(argv[i], "--root") == 0) {
        root = argv[i + 1];
        i += 2;
    }
    // Nothing left after the options prints the usage to standard error with exit 2.
    if (i >= argc || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
        usage(i >= argc ? stderr : stdout);
        return i >= argc ? 2 : 0;
    }
    for (const auto& c : refdata_commands()) {
        // The root is passed as it stands, even when empty; the command's result is the exit
        // status.
        if (c.name == argv[i]) return c.run(root, std::vector<std::string>(argv + i + 1, argv + argc));
    }
    std::fprintf(stderr, "refdata: unknown command \"%s\"\n", argv[i]);
    usage(stderr);
    return 2;
}
