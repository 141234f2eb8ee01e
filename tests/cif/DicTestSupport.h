// Helpers shared by the dictionary tests.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs a test inside a fresh temporary directory and removes it afterwards.
class DicTempDir {
public:
    DicTempDir() {
        old_ = std::filesystem::current_path();
        char pattern[] = "/tmp/dictestXXXXXX";
        if (char* d = mkdtemp(pattern)) {
            dir_ = d;
            std::filesystem::current_path(dir_);
        }
    }
    ~DicTempDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Path() const { return dir_; }

private:
    std::filesystem::path old_;
    std::string dir_;
};

inline void DicWriteFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

inline std::string DicReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> DicReadLines(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(name);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

#ifndef TEST_DATA_DIR
#define TEST_DATA_DIR "tests/data"
#endif
inline std::string DicDataPath(const std::string& rel) {
    return std::string(TEST_DATA_DIR) + "/dic/" + rel;
}
