// scripts/setup.sh, run with stand-ins for the package tools first on PATH:
// dpkg-query answers for the packages, apt-get notes what it was asked, and
// sudo (for a user who is not root) runs the command it is given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ProcessState.h"
#include "ValidationTestSupport.h"

namespace {

using SetupScript = vt::ScratchDir;

const std::string kSetup = vt::kTestData + "/../../scripts/setup.sh";

void write_program(const vt::fs::path& name, const std::string& text) {
    vt::write_file(name, text);
    ASSERT_EQ(chmod(name.c_str(), 0755), 0);
}

// Lays out the stand-ins in `bin`: dpkg-query says each package is installed
// when `all_installed`, else that none is; apt-get adds a line with its
// arguments to apt-get.asked beside `bin`.
void lay_out_package_tools(const vt::fs::path& bin, bool all_installed) {
    vt::fs::create_directories(bin);
    // dpkg-query -W -f='${Status}' PACKAGE
    const std::string status = all_installed
                                   ? "printf 'install ok installed'\n"
                                   : "for p; do :; done\n"
                                     "echo \"dpkg-query: no packages found matching $p\" >&2\n"
                                     "exit 1\n";
    ASSERT_NO_FATAL_FAILURE(write_program(bin / "dpkg-query", "#!/bin/sh\n" + status));
    ASSERT_NO_FATAL_FAILURE(
        write_program(bin / "apt-get", "#!/bin/sh\necho \"$*\" >> \"${0%/*}/../apt-get.asked\"\n"));
    ASSERT_NO_FATAL_FAILURE(write_program(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n"));
}

struct SetupRun {
    int status = -1;
    std::string said;
    std::vector<std::string> asked;  // apt-get's argument lines
};

// Runs scripts/setup.sh with `args` and the stand-ins in `dir`/bin first on
// PATH.
SetupRun run_setup(const vt::fs::path& dir, const std::vector<std::string>& args,
                   bool all_installed) {
    const vt::fs::path bin = dir / "bin";
    const vt::fs::path asked = dir / "apt-get.asked";
    vt::fs::remove_all(bin);
    vt::fs::remove(asked);
    SetupRun r;
    lay_out_package_tools(bin, all_installed);
    std::vector<std::string> command = {"env", path_with(bin), "bash",
                                        kSetup};
    command.insert(command.end(), args.begin(), args.end());
    const std::string out = (dir / "stdout").string();
    run_csh_command(command, {out, true}, &r.status);
    r.said = vt::read_file(out);
    std::istringstream lines(vt::read_file(asked));
    for (std::string line; std::getline(lines, line);) r.asked.push_back(line);
    return r;
}

// The words of an `apt-get install` line after its options.
std::vector<std::string> packages_of(const std::string& install) {
    std::istringstream words(install);
    std::vector<std::string> packages;
    for (std::string word; words >> word;)
        if (!word.starts_with("-") && word != "install") packages.push_back(word);
    return packages;
}

bool holds(const std::vector<std::string>& packages, const std::string& name) {
    return std::find(packages.begin(), packages.end(), name) != packages.end();
}

// On a machine without the packages, the script updates the package lists
// once and installs the main set in one call, with GNU parallel only for
// --tests; a wrong option is refused with the usage line before anything is
// installed; on a machine that has them all, it asks apt-get for nothing.
TEST_F(SetupScript, InstallsWhatIsMissingAndParallelOnlyForTheTests) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool parallel;
    };
    const Case installing[] = {
        {"no option", {}, false},
        {"--tests", {"--tests"}, true},
    };
    for (const Case& c : installing) {
        SCOPED_TRACE(c.what);
        const SetupRun r = run_setup(dir_, c.args, false);
        EXPECT_EQ(r.status, 0) << r.said;
        ASSERT_EQ(r.asked.size(), 2u) << r.said;
        EXPECT_EQ(r.asked[0], "update -qq");
        EXPECT_TRUE(r.asked[1].starts_with("install -y ")) << r.asked[1];
        const std::vector<std::string> packages = packages_of(r.asked[1]);
        for (const char* name : {"cmake", "g++", "libgtest-dev", "ghostscript", "netpbm", "gemmi"})
            EXPECT_TRUE(holds(packages, name)) << name << ": " << r.asked[1];
        EXPECT_EQ(holds(packages, "parallel"), c.parallel) << r.asked[1];
    }

    for (const char* wrong : {"--test", "--tests=yes", "-t", "tests"}) {
        SCOPED_TRACE(wrong);
        const SetupRun r = run_setup(dir_, {wrong}, false);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.said, "usage: bash scripts/setup.sh [--tests]\n");
        EXPECT_EQ(r.asked, std::vector<std::string>{});
    }

    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--tests"}}) {
        SCOPED_TRACE(args.empty() ? "all installed" : "all installed, --tests");
        const SetupRun r = run_setup(dir_, args, true);
        EXPECT_EQ(r.status, 0) << r.said;
        EXPECT_EQ(r.said, "");
        EXPECT_EQ(r.asked, std::vector<std::string>{});
    }
}

}  // namespace
