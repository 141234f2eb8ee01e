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
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "table/ISTable.h"
#include "../support/TempDir.h"

namespace refdata_test {

using ::TempDir;

// Loads the filter library from the data root the build made.
inline void load_built_library() {
    ASSERT_EQ(init_filter_library(DATAROOT_DIR), 1)
        << "data root " << DATAROOT_DIR << " does not load";
}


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

// A fresh folder that is the working directory while the object lives.
class ScopedTempDir : public TempDir {
  public:
    ScopedTempDir() : old_(std::filesystem::current_path()) {
        if (!path().empty()) std::filesystem::current_path(path());
    }
    ~ScopedTempDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }

  private:
    std::filesystem::path old_;
};

struct AtomDraft {
    const char* name;
    const char* element;
};

// A new atom with its hydrogen flag set as the reader sets it.
inline ComponentAtom* NewAtom(const char* name, const char* element) {
    auto* atom = new ComponentAtom();
    atom->SetName(name);
    atom->SetElement(element);
    atom->hydrogen = std::string(element) == "H" || std::string(element) == "D";
    return atom;
}

// Adds atoms and bonds (stored on both atoms, as the reader does).
inline void Fill(ChemComponent& c, const std::vector<AtomDraft>& atoms,
                 const std::vector<std::pair<const char*, const char*>>& bonds,
                 const char* order = "SING") {
    for (const auto& a : atoms) c.AddAtom(NewAtom(a.name, a.element));
    for (const auto& [a, b] : bonds) {
        c.GetAtom(c.FindAtom(a)->GetIndex())->AddBond(b, order);
        c.GetAtom(c.FindAtom(b)->GetIndex())->AddBond(a, order);
    }
}

inline std::vector<std::string> OrderedNames(ChemComponent& c) {
    std::vector<std::string> names;
    for (ComponentAtom* a = c.FirstOrderedAtom(); a != nullptr; a = c.NextOrderedAtom()) names.push_back(a->name);
    return names;
}

}  // namespace refdata_test
