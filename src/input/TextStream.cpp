/*
 * Loads a whole file into a TextStream and moves the cursor over spans that end at a line end.
 * Open reads in 64 KiB chunks, retries reads cut short by EINTR, and then removes the CR of each
 * CR-LF pair. TakeSpan and SkipSpan both cap a span at the bytes left and stop just after the
 * first LF inside it.
 */
#include "input/TextStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool TextStream::Open(const char* path) {
    data_.clear();
    pos_ = 0;
    if (path == nullptr) return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // Space is reserved ahead only for a regular file of known, nonzero size; any other source
    // still reads, just with growth as it goes.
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
        // Only a CR directly before LF is dropped: "a\r\nb\r" becomes "a\nb\r".
        if (data_[i] == '\r' && i + 1 < data_.size() && data_[i + 1] == '\n') continue;
        data_[out++] = data_[i];
    }
    data_.resize(out);
}

bool TextStream::TakeSpan(size_t n, std::string& text, bool* short_end) {
    const size_t available = data_.size() - pos_;
    const size_t span = n < available ? n : available;
    const char* start = data_.data() + pos_;
    const void* line_end = std::memchr(start, '\n', span);
    const size_t taken = line_end != nullptr ? static_cast<size_t>(static_cast<const char*>(line_end) - start) + 1 : span;
    text.append(start, taken);
    pos_ += taken;
    *short_end = line_end == nullptr && span < n;
    return line_end != nullptr;
}

bool TextStream::SkipSpan(size_t n, size_t* taken) {
    const size_t available = data_.size() - pos_;
    const size_t span = n < available ? n : available;
    const char* start = data_.data() + pos_;
    const void* line_end = std::memchr(start, '\n', span);
    const size_t passed = line_end != nullptr ? static_cast<size_t>(static_cast<const char*>(line_end) - start) + 1 : span;
    pos_ += passed;
    if (taken != nullptr) *taken = passed;
    return line_end != nullptr;
}
