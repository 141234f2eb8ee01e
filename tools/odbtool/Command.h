// Subcommands of odbtool. Each source file registers its own subcommands
// with a static OdbCommandRegistrar, so adding one touches no other file.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct OdbCommand {
    std::string name;
    std::string usage;  // argument synopsis, e.g. "FILE.odb [--cells]"
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<OdbCommand>& odb_commands();

struct OdbCommandRegistrar {
    explicit OdbCommandRegistrar(OdbCommand command) {
        odb_commands().push_back(std::move(command));
    }
};
