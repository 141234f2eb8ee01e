#include "validation/OutputNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/ErrorLog.h"
#include "core/TempCleanup.h"

namespace {

bool allowed_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '_' || c == '-';
}

std::string last_component(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsSafeOutputBaseName(const std::string& name) {
    if (name.empty() || name.size() > kMaxOutputBaseName) return false;
    if (name[0] == '.' || name[0] == '-') return false;
    for (unsigned char c : name) {
        if (!allowed_byte(c)) return false;
    }
    return true;
}

std::string SafeOutputBaseName(const std::string& wanted, const std::string& input_name) {
    if (IsSafeOutputBaseName(wanted)) return wanted;
    const std::string own = last_component(input_name);
    if (IsSafeOutputBaseName(own)) return own;
    std::string made = own.substr(0, kMaxOutputBaseName);
    for (char& c : made) {
        if (!allowed_byte(static_cast<unsigned char>(c))) c = '_';
    }
    if (!made.empty() && (made[0] == '.' || made[0] == '-')) made[0] = '_';
    return made.empty() ? std::string("entry") : made;
}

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
    std::string pattern = "./" + name_ + ".XXXXXX";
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
