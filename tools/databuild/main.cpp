// databuild: builds the data root that `validation -path` reads.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "Step.h"

// A function-local static, so registrars in other files' static initializers can push onto it
// before main runs, whatever order those initializers run in.
std::vector<DataStep>& data_steps() {
    static std::vector<DataStep> steps;
    return steps;
}

// The process id keeps two concurrent runs from sharing a temporary: "x.odb" becomes
// "x.odb.tmp.1234" in the target's own directory.
std::string temporary_for(const std::string& target) {
    return target + ".tmp." + std::to_string(getpid());
}

// Because the temporary sits in the target's directory, rename replaces the target in one step, so
// readers see either the old file or the new one; on any failure the temporary is removed and the
// target is left as it was.
int publish(BuildContext& ctx, const std::string& temporary, const std::string& target, mode_t mode) {
    if (chmod(temporary.c_str(), mode) != 0 || rename(temporary.c_str(), target.c_str()) != 0) {
        std::fprintf(ctx.log, "cannot install %s: %s\n", target.c_str(), std::strerror(errno));
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

int install_text_file(BuildContext& ctx, const std::string& from, const std::string& target,
                      mode_t mode) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        std::fprintf(ctx.log, "cannot read %s: %s\n", from.c_str(), std::strerror(errno));
        return -1;
    }
    const std::string tmp = temporary_for(target);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        // Flushing before the stream check makes a failed buffered write show up here instead of
        // going unnoticed when the stream is destroyed.
        out.flush();
        if (!out) {
            std::fprintf(ctx.log, "cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
            out.close();
            unlink(tmp.c_str());
            return -1;
        }
    }
    return publish(ctx, tmp, target, mode);
}

// Creates each prefix ending at a '/' and then the whole path: "out/data/binary" makes "out",
// "out/data", then "out/data/binary". An existing directory is not an error, and a leading '/'
// yields an empty prefix, which is skipped.
static int make_dirs(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return -1;
        }
        if (i < path.size()) partial += path[i];
    }
    return 0;
}

static void usage(FILE* out) {
    std::fprintf(out,
                 "Usage: databuild --source DATA_DIR --out ROOT [--only STEP]... [--log FILE]\n"
                 "       databuild --list\n");
}

int main(int argc, char** argv) {
    BuildContext ctx;
    std::set<std::string> only;
    std::string logName;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument; when the flag is the last one it returns false, so the flag
        // falls through to the usage message.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--source" && value(ctx.source)) continue;
        if (a == "--out" && value(ctx.out)) continue;
        if (a == "--log" && value(logName)) continue;
        if (a == "--only" && value(v)) {
            only.insert(v);
            continue;
        }
        if (a == "--list") {
            list = true;
            continue;
        }
        usage(stderr);
        return 2;
    }
    // Sorts a copy by order, then by name, so steps with order 10 run before 50 and 55, and equal
    // orders run alphabetically.
    auto steps = data_steps();
    std::sort(steps.begin(), steps.end(), [](const DataStep& a, const DataStep& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    // --list needs neither --source nor --out.
    if (list) {
        for (const auto& s : steps) std::printf("%s\t%s\n", s.name.c_str(), s.what.c_str());
        return 0;
    }
    if (ctx.source.empty() || ctx.out.empty()) {
        usage(stderr);
        return 2;
    }
    // Unknown --only names are rejected before any directory or log is created.
    for (const auto& name : only) {
        if (std::none_of(steps.begin(), steps.end(), [&](const DataStep& s) { return s.name == name; })) {
            std::fprintf(stderr, "databuild: no step \"%s\"\n", name.c_str());
            return 2;
        }
    }
    if (make_dirs(ctx.out + "/data/binary") != 0 || make_dirs(ctx.out + "/data/ascii") != 0) {
        std::fprintf(stderr, "databuild: cannot create %s: %s\n", ctx.out.c_str(), std::strerror(errno));
        return 1;
    }
    if (logName.empty()) logName = ctx.out + "/databuild.log";
    FILE* log = std::fopen(logName.c_str(), "w");
    if (!log) {
        std::fprintf(stderr, "databuild: cannot write %s: %s\n", logName.c_str(), std::strerror(errno));
        return 1;
    }
    ctx.log = log;
    int failed = 0;
    // A failing step does not stop later ones; the exit status is 1 if any step failed.
    for (const auto& s : steps) {
        if (!only.empty() && !only.count(s.name)) continue;
        std::fprintf(log, "== %s: %s\n", s.name.c_str(), s.what.c_str());
        if (s.run(ctx) != 0) {
            std::fprintf(stderr, "databuild: step %s failed (see %s)\n", s.name.c_str(), logName.c_str());
            std::fprintf(log, "== %s FAILED\n", s.name.c_str());
            failed = 1;
        }
    }
    std::fclose(log);
    return failed;
}
