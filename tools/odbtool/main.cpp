/*
 * Runs the odbtool command named by the first argument, looked up among those the registrars
 * added, with the rest of the arguments, once signal clean-up is set up. With no argument the
 * usage goes to standard error and the exit status is 2; with --help or -h it goes to standard
 * output and the status is 0.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Command.h"
#include "Support.h"

std::vector<OdbCommand>& odb_commands() {
    // A function-local static is built on first use, so registrars in other files can add to it
    // while static objects are initialised.
    static std::vector<OdbCommand> commands;
    return commands;
}

static void usage(FILE* out) {
    std::fprintf(out, "Usage: odbtool COMMAND ARGS...\n");
    // Only a copy is sorted; the registry keeps its order of registration.
    auto commands = odb_commands();
    std::sort(commands.begin(), commands.end(),
              [](const OdbCommand& a, const OdbCommand& b) { return a.name < b.name; });
    for (const auto& c : commands) std::fprintf(out, "  odbtool %s %s\n", c.name.c_str(), c.usage.c_str());
}

int main(int argc, char** argv) {
    odb_clean_up_on_signals();
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const auto& c : odb_commands()) {
        if (c.name == argv[1]) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "odbtool: unknown command \"%s\"\n", argv[1]);
    usage(stderr);
    return 2;
}
