// Shared helpers of the mmCIF importer tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifFileObj.h"
#include "core/ShellCommand.h"
#include "table/ISTable.h"

namespace mmcif_test {

// A fresh folder under the system's temporary folder, removed with the
// object.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mmcif-test-XXXXXX").string();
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
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }

  private:
    std::string path_;
};

// CIF text parsed into an in-memory file object; null when the parser
// reported anything.
inline std::unique_ptr<CifFileObj> parse_cif_text(const std::string& text) {
    TempDir dir;
    const std::string path = dir.write("in.cif", text);
    auto file = std::make_unique<CifFileObj>("parsed.odb", 2);
    char* message = nullptr;
    const int status = file->ParseCif(path.c_str(), &message);
    const bool clean = status == 0 && message == nullptr;
    delete[] message;
    return clean ? std::move(file) : nullptr;
}

// The cell as stored, "<none>" for a missing column or row.
inline std::string cell(const ISTable* table, const char* column, int row) {
    CifString out;
    if (table == nullptr || table->GetCell(out, table->GetColumnIndex(column), row) != 0)
        return "<none>";
    return std::string(out.View());
}

// A copy of a biopython test entry (".gz" unpacked) in the folder; empty
// when the entry is missing.
inline std::string unpack_entry(const TempDir& dir, const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) {
        const std::string plain = dir.file(name.substr(0, name.size() - 3));
        if (run_csh_command({"gzip", "-dc", "--", path}, ChildOutput{plain, false}) < 0) return {};
        return plain;
    }
    std::error_code ec;
    std::filesystem::copy_file(path, dir.file(name), ec);
    return ec ? std::string() : dir.file(name);
}

}  // namespace mmcif_test
