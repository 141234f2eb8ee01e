// Shared pieces of the validation tests: a scratch working directory, files
// in and out, and running the program as a separate process.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TestTemp.h"
#include "core/ShellCommand.h"

namespace vt {

namespace fs = std::filesystem;

inline const std::string kDataRoot = DATAROOT_DIR;
inline const std::string kTestData = TEST_DATA_DIR;
inline const std::string kProgram = std::string(TOOLS_DIR) + "/../bin/validation";

inline std::string read_file(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The number of newline characters in `text`.
inline size_t line_count(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += c == '\n';
    return count;
}

// What `write` writes into the stream it is given.
template <typename Write>
std::string written_by(Write write) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    write(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

// A fresh directory that is the working directory while the test runs.
// A table test that calls SetUp again for each case gets a fresh one each
// time; the one before goes with it.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        leave_folder();
        old_ = fs::current_path();
        dir_ = make_test_folder("validation-test");
        ASSERT_FALSE(dir_.empty()) << test_temp_root();
        fs::create_directory(dir_ / "work");
        fs::current_path(dir_ / "work");
    }
    void TearDown() override { leave_folder(); }

    // Names in the working directory.
    static std::set<std::string> entries() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
        return names;
    }

    struct Run {
        int status = -1;
        std::string out;
    };
    // Runs the program in the working directory with standard output (and
    // errors) kept outside it.
    Run run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = (dir_ / "stdout").string();
        Run r;
        run_csh_command(argv, {out, true}, &r.status);
        r.out = read_file(out);
        return r;
    }

    fs::path old_, dir_;

private:
    void leave_folder() {
        if (dir_.empty()) return;
        fs::current_path(old_);
        fs::remove_all(dir_);
        dir_.clear();
    }
};

}  // namespace vt
