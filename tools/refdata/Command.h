// Subcommands of refdata. Each source file registers its own subcommands
// with a static RefdataCommandRegistrar, so adding one touches no other file.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct RefdataCommand {
    std::string name;
    std::string usage;  // argument synopsis, e.g. "NAME"
    // root: the data root (--root DIR, else VORNROOT); args after the name
    std::function<int(const std::string& root, const std::vector<std::string>& args)> run;
};

std::vector<RefdataCommand>& refdata_commands();

struct RefdataCommandRegistrar {
    explicit RefdataCommandRegistrar(RefdataCommand command) {
        refdata_commands().push_back(std::move(command));
    }
};
