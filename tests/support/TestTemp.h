// Where the tests make their temporary files and folders: $TMPDIR when it is
// set, else /tmp. scripts/test.sh gives the suite a TMPDIR of its own and
// fails when anything is left in it. Header only.
#pragma once

#include <stdlib.h>

#include <string>

inline std::string test_temp_root() {
    const char* dir = getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// "<root>/<prefix>-XXXXXX", for mkstemp and the like.
inline std::string test_temp_pattern(const std::string& prefix) {
    return test_temp_root() + "/" + prefix + "-XXXXXX";
}

// A fresh folder under the root; its path, or empty when it cannot be made.
// Removing it is the caller's part (TempDir and ScopedWorkDir do it).
inline std::string make_test_folder(const std::string& prefix) {
    std::string pattern = test_temp_pattern(prefix);
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}
