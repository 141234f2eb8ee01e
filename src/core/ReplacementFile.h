// A file written under a temporary name in the folder of its target and
// renamed over the target only once it is complete: a writer that fails, or
// is stopped half-way, leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <string>

class ReplacementFile {
public:
    ReplacementFile() = default;
    // Removes the temporary unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the temporary (a new empty file) beside `target`, or beside the
    // file a symbolic link `target` names. A target that exists keeps its
    // permission bits; a new one gets `newMode` less the umask, as open(2)
    // would give it. 0, or the errno value of the failure.
    int Create(const std::string& target, mode_t newMode);
    // The temporary, to be written by name; empty before Create.
    const std::string& Path() const { return temp_; }
    // Flushes the temporary to disk and renames it over the target. 0, or
    // the errno value of the failure (the temporary is then removed).
    int Commit();
    // Removes the temporary; the target is not touched.
    void Discard();

private:
    std::string target_;
    std::string temp_;
    mode_t mode_ = 0;
};
