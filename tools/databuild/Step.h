// Steps of the data-root builder. Each source file registers its own steps
// with a static DataStepRegistrar, so adding a data file touches no other file.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct BuildContext {
    std::string source;  // the repository's data/ folder
    std::string out;     // the data root being built
    FILE* log = stderr;  // the build log: every file read or skipped, with its reason

    std::string binary(const std::string& name) const { return out + "/data/binary/" + name; }
    std::string ascii(const std::string& name) const { return out + "/data/ascii/" + name; }
    std::string input(const std::string& name) const { return source + "/" + name; }
};

struct DataStep {
    std::string name;  // e.g. "tokens"; `databuild --only NAME` runs just this one
    int order = 0;     // steps run by ascending order, then by name
    std::string what;  // one line for --list
    std::function<int(BuildContext&)> run;  // 0 on success
};

std::vector<DataStep>& data_steps();

struct DataStepRegistrar {
    explicit DataStepRegistrar(DataStep step) { data_steps().push_back(std::move(step)); }
};

// Output is written to a temporary file in the target's folder and only
// renamed over the target once complete, readable by every user of a shared
// root. `publish` does the final chmod (0644 unless given) and rename; on failure it removes
// the temporary and returns -1 with a line in the log.
std::string temporary_for(const std::string& target);
int publish(BuildContext& ctx, const std::string& temporary, const std::string& target,
            mode_t mode = 0644);

// Copies a text file into the root (atomically, as above).
int install_text_file(BuildContext& ctx, const std::string& from, const std::string& target,
                      mode_t mode = 0644);
