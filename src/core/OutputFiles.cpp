#include "core/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ErrorLog.h"
#include "core/TempCleanup.h"

namespace {
int g_output_failures = 0;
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
    // Beside the output, in its own folder.
    std::string pattern = (name_.find('/') == std::string::npos ? "./" : "") + name_ + ".XXXXXX";
    const int fd = make_temporary(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        report_output_failure(name_);
        return nullptr;
    }
    temp_ = pattern;
    // The permissions a file made by fopen would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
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
