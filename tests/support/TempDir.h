// A fresh folder under $TMPDIR (else /tmp), removed with everything in it
// when the object goes; the working directory is left alone (ScopedWorkDir
// moves into its folder). Header only.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "TestTemp.h"

class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "test") : path_(make_test_folder(prefix)) {}
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes the text to a file of the folder (making the folders on its
    // way) and returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

  private:
    std::string path_;
};
