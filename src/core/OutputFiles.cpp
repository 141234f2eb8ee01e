#include "core/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/ErrorLog.h"
#include "core/RunTemporaries.h"

namespace {

int g_output_failures = 0;

// A new temporary beside `name`, in its own folder, with the permissions a
// file made by open(2) would get. The descriptor, or -1 with errno set.
int make_temporary_beside(const std::string& name, std::string& temp) {
    std::string pattern = (name.find('/') == std::string::npos ? "./" : "") + name + ".XXXXXX";
    const int fd = make_temporary(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    temp = pattern;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

}  // namespace

void report_output_failure(const std::string& file) {
    std::printf("Can not write file %s!\n", file.c_str());
    std::fflush(stdout);
    error_log_printf(1, "Can not write file %s!", file.c_str());
    count_output_failure();
}

void count_output_failure() {
    ++g_output_failures;
}

int output_failure_count() {
    return g_output_failures;
}

void reset_output_failures() {
    g_output_failures = 0;
}

WholeOutputFile::~WholeOutputFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temp_.empty()) unlink(temp_.c_str());
    unregister_temporary(temp_.c_str());
}

FILE* WholeOutputFile::Open() {
    const int fd = make_temporary_beside(name_, temp_);
    if (fd < 0) {
        report_output_failure(name_);
        return nullptr;
    }
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        close(fd);
        report_output_failure(name_);
    }
    return stream_;
}

bool WholeOutputFile::Commit() {
    if (stream_ == nullptr) return false;
    bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    if (std::fclose(stream_) != 0) ok = false;
    stream_ = nullptr;
    if (ok && std::rename(temp_.c_str(), name_.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(temp_.c_str());
        report_output_failure(name_);
    }
    unregister_temporary(temp_.c_str());
    temp_.clear();
    return ok;
}

bool write_whole_file(const std::string& file, const std::string& text) {
    WholeOutputFile out(file);
    FILE* stream = out.Open();
    if (stream == nullptr) return false;
    std::fwrite(text.data(), 1, text.size(), stream);
    return out.Commit();
}

int create_fresh_file(const std::string& name) {
    std::string temp;
    const int fd = make_temporary_beside(name, temp);
    if (fd < 0) return -1;
    // rename() replaces a link itself, not the file it names, and refuses
    // to put a file in place of a folder.
    const int renamed = std::rename(temp.c_str(), name.c_str());
    const int err = errno;
    if (renamed != 0) {
        close(fd);
        unlink(temp.c_str());
    }
    unregister_temporary(temp.c_str());
    if (renamed != 0) {
        errno = err;
        return -1;
    }
    return fd;
}

FILE* create_fresh_stream(const std::string& name) {
    const int fd = create_fresh_file(name);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) close(fd);
    return stream;
}

FILE* open_own_file_for_append(const std::string& name) {
    int fd = -1;
    bool replace = false;
    // A second try when another run made the file between the two opens.
    for (int attempt = 0; attempt < 2 && fd < 0 && !replace; ++attempt) {
        // O_NONBLOCK: a pipe without a reader must not hold the run.
        fd = open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // ELOOP: a link; ENXIO: a pipe nobody reads.
        replace = fd < 0 && (errno == ELOOP || errno == ENXIO);
    }
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
        replace = true;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (replace) fd = create_fresh_file(name);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "a");
    if (stream == nullptr) close(fd);
    return stream;
}
