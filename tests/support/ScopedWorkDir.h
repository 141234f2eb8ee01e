// A fresh temporary folder (under $TMPDIR, else /tmp), the working
// directory while the object lives; removed with everything in it
// afterwards. Shared by the tests of every folder (header only, the
// standard library alone).
#pragma once

#include <filesystem>
#include <string>

#include "TestTemp.h"

class ScopedWorkDir {
public:
    explicit ScopedWorkDir(const std::string& prefix = "test") : old_(std::filesystem::current_path()) {
        path_ = make_test_folder(prefix);
        if (!path_.empty()) std::filesystem::current_path(path_);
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
