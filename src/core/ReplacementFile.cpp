#include "core/ReplacementFile.h"

#include "core/RunTemporaries.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// The file a chain of symbolic links ends in (the name itself when it is
// no link or does not exist yet).
std::string FinalName(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return name;  // a dangling link is replaced itself
    std::string out = resolved;
    std::free(resolved);
    return out;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Discard(); }

int ReplacementFile::Create(const std::string& target, mode_t newMode) {
    Discard();
    target_ = FinalName(target);
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::vector<char> name(folder.begin(), folder.end());
    const std::string tail = "." + base + ".XXXXXX";
    name.insert(name.end(), tail.begin(), tail.end());
    name.push_back('\0');

    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        mode_ = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = newMode & ~mask & 07777;
    }
    const int fd = make_temporary(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    temp_ = name.data();
    const int r = ::fchmod(fd, mode_) == 0 ? 0 : errno;
    ::close(fd);
    if (r != 0) Discard();
    return r;
}

int ReplacementFile::Commit() {
    if (temp_.empty()) return EINVAL;
    int r = 0;
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r = errno;
    } else {
        // On disk before it takes the target's name: a crash then leaves the
        // old file or the new one, never a truncated one.
        if (::fsync(fd) != 0) r = errno;
        ::close(fd);
    }
    if (r == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) r = errno;
    if (r != 0) {
        Discard();
        return r;
    }
    unregister_temporary(temp_.c_str());
    temp_.clear();
    return 0;
}

void ReplacementFile::Discard() {
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        unregister_temporary(temp_.c_str());
    }
    temp_.clear();
}
