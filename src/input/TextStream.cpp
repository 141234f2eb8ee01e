#include "input/TextStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool TextStream::Open(const char* path) {
    data_.clear();
    pos_ = 0;
    if (path == nullptr) return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        data_.reserve(static_cast<size_t>(info.st_size));
    }
    char chunk[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            data_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    close(fd);
    if (!ok) {
        data_.clear();
        return false;
    }
    DropCarriageReturns();
    return true;
}

void TextStream::DropCarriageReturns() {
    if (data_.find('\r') == std::string::npos) return;
    size_t out = 0;
    for (size_t i = 0; i < data_.size(); ++i) {
        if (data_[i] == '\r' && i + 1 < data_.size() && data_[i + 1] == '\n') continue;
        data_[out++] = data_[i];
    }
    data_.resize(out);
}
