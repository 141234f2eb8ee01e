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

// Sets the data root and loads the filter library for a subcommand. The
// error log of the run goes to standard error when the command ends; false
// (after a message) when the library does not load.
bool load_filter_library(const std::string& root);
