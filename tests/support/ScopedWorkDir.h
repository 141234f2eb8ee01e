// A fresh temporary folder, the working directory while the object lives;
// removed with everything in it afterwards. Shared by the tests of every
// folder (header only, the standard library alone).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class ScopedWorkDir {
public:
    explicit ScopedWorkDir(const std::string& prefix = "test") : old_(std::filesystem::current_path()) {
        // Under TMPDIR (else /tmp), as the user running the tests has it.
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            std::filesystem::current_path(path_);
        }
    }
    ~ScopedWorkDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    // Empty when no folder could be made.
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path old_;
    std::filesystem::path path_;
};
