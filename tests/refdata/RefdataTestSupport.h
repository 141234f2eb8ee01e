// Shared helpers of the reference-data tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ShellCommand.h"
#include "refdata/FilterLibrary.h"
#include "table/ISTable.h"

namespace refdata_test {

// Loads the filter library from the data root the build made.
inline void load_built_library() {
    ASSERT_EQ(init_filter_library(DATAROOT_DIR), 1)
        << "data root " << DATAROOT_DIR << " does not load";
}

// A fresh folder under the system's temporary folder, removed with the
// object.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "refdata-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        std::ofstream(file(name), std::ios::binary) << text;
    }

  private:
    std::string path_;
};

// The lines of a text file; a ".gz" file is unpacked by gzip first.
inline std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    TempDir dir;
    std::string plain = path;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
        plain = dir.file("plain");
        if (run_csh_command({"gzip", "-dc", "--", path}, ChildOutput{plain, false}) < 0)
            return lines;
    }
    std::ifstream in(plain);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A table of text cells: the column names, then the rows.
inline std::unique_ptr<ISTable> text_table(const char* name,
                                           const std::vector<std::string>& columns,
                                           const std::vector<std::vector<std::string>>& rows) {
    auto table = std::make_unique<ISTable>(name);
    for (const std::string& c : columns) table->AddColumn(c.c_str());
    for (const auto& row : rows) {
        const int r = table->NumRows();
        table->AddRow();
        for (size_t c = 0; c < row.size(); ++c)
            table->UpdateCell(CifString(row[c].c_str()), static_cast<int>(c), r);
    }
    return table;
}

// Standard output and exit status of a command.
struct CommandResult {
    std::string out;
    int status = -1;
};
inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

}  // namespace refdata_test
