#include "validation/WorkCopy.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/ShellCommand.h"
#include "core/RunTemporaries.h"
#include "validation/TextCleaner.h"

bool TempFile::Create() {
    Remove();
    char pattern[] = "./XXXXXX";
    fd_ = make_temporary(pattern, O_CLOEXEC);
    if (fd_ < 0) return false;
    name_ = pattern + 2;
    return true;
}

FILE* TempFile::TakeStream() {
    if (fd_ < 0) return nullptr;
    FILE* stream = fdopen(fd_, "wb");
    if (stream == nullptr) close(fd_);
    fd_ = -1;
    return stream;
}

void TempFile::Remove() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!name_.empty()) {
        unlink(name_.c_str());
        unregister_temporary(("./" + name_).c_str());
    }
    name_.clear();
}

namespace {

bool ends_with(const std::string& text, const char* suffix, size_t length) {
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Structure files shrink to a fifth or so under gzip, never below a
// hundredth; a stream that inflates further is built to (a "bomb"), and
// reading it would only fill the disk and the memory of the readers. Small
// streams are let through whatever their ratio.
constexpr unsigned long long kRatioCheckedFrom = 64ull << 20;
constexpr unsigned long long kMaxInflationRatio = 100;
constexpr unsigned long long kMaxInflated = 2ull << 30;

bool inflates_too_far(unsigned long long inflated, unsigned long long compressed) {
    if (inflated > kMaxInflated) return true;
    return inflated > kRatioCheckedFrom && inflated / kMaxInflationRatio > compressed;
}

// The largest output that inflates_too_far lets through.
unsigned long long largest_inflated(unsigned long long compressed) {
    unsigned long long by_ratio = compressed > kMaxInflated / kMaxInflationRatio
                                      ? kMaxInflated
                                      : compressed * kMaxInflationRatio + (kMaxInflationRatio - 1);
    return std::min(kMaxInflated, std::max(kRatioCheckedFrom, by_ratio));
}

// The cleaned text of a gzip file, inflated here. A file that is not gzip
// data at all (zlib would pass it through unchanged), a damaged stream and
// one cut short all fail, as they do for gzip itself.
WorkCopyStatus gunzip_into(const std::string& input, unsigned long long compressed_size,
                           FILE* out) {
    gzFile in = gzopen(input.c_str(), "rb");
    if (in == nullptr) return WorkCopyStatus::kUnreadable;
    gzbuffer(in, 1 << 17);
    if (gzdirect(in)) {
        gzclose_r(in);
        return WorkCopyStatus::kNotDecompressed;
    }
    TextCleaner cleaner(out);
    std::vector<unsigned char> chunk(1 << 16);
    int got;
    unsigned long long inflated = 0;
    while ((got = gzread(in, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
        inflated += static_cast<unsigned long long>(got);
        if (inflates_too_far(inflated, compressed_size)) {
            cleaner.Finish();
            gzclose_r(in);
            return WorkCopyStatus::kTooLarge;
        }
        cleaner.Feed(chunk.data(), static_cast<size_t>(got));
    }
    int written = cleaner.Finish();
    int closed = gzclose_r(in);  // Z_BUF_ERROR: the stream was cut short
    if (got < 0 || closed != Z_OK) return WorkCopyStatus::kNotDecompressed;
    return written == 0 ? WorkCopyStatus::kOk : WorkCopyStatus::kNotWritten;
}

// A file of this size reached the file-size limit (ulimit -f) of the run:
// gzip, which keeps the default action of SIGXFSZ, was ended there.
bool reached_file_size_limit(unsigned long long size) {
    struct rlimit limit {};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<rlim_t>(size) >= limit.rlim_cur;
}

// The cleaned text of a compress (.Z) file: gzip decompresses it into a
// second temporary file, which the cleaner then copies. The file is capped
// one byte past what the gzip path accepts, so a bomb stops there too.
WorkCopyStatus uncompress_into(const std::string& input, unsigned long long compressed_size,
                               FILE* out) {
    if (access(input.c_str(), R_OK) != 0) return WorkCopyStatus::kUnreadable;
    TempFile plain;
    if (!plain.Create()) return WorkCopyStatus::kNotWritten;
    int status = -1;
    const unsigned long long cap = largest_inflated(compressed_size) + 1;
    run_csh_command({"gzip", "-dc", "--", input}, {plain.name(), false, cap}, &status);
    struct stat st {};
    const unsigned long long inflated =
        stat(plain.name().c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
    if (inflates_too_far(inflated, compressed_size)) return WorkCopyStatus::kTooLarge;
    // gzip ends with 2 after a warning (trailing garbage), its output complete.
    if (status != 0 && status != 2) {
        return reached_file_size_limit(inflated) ? WorkCopyStatus::kNotWritten : WorkCopyStatus::kNotDecompressed;
    }
    FILE* in = std::fopen(plain.name().c_str(), "rb");
    if (in == nullptr) return WorkCopyStatus::kNotDecompressed;
    int cleaned = clean_text_stream(in, out);
    std::fclose(in);
    if (cleaned == -1) return WorkCopyStatus::kNotDecompressed;
    return cleaned == 0 ? WorkCopyStatus::kOk : WorkCopyStatus::kNotWritten;
}

WorkCopyStatus copy_into(const std::string& input, FILE* out) {
    FILE* in = std::fopen(input.c_str(), "rb");
    if (in == nullptr) return WorkCopyStatus::kUnreadable;
    int cleaned = clean_text_stream(in, out);
    std::fclose(in);
    if (cleaned == -1) return WorkCopyStatus::kUnreadable;
    return cleaned == 0 ? WorkCopyStatus::kOk : WorkCopyStatus::kNotWritten;
}

}  // namespace

std::string structure_name_of(const std::string& input, Compression* compression) {
    size_t slash = input.rfind('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    Compression kind = Compression::kNone;
    if (ends_with(name, ".Z", 2)) {
        name.resize(name.size() - 2);
        kind = Compression::kCompress;
    } else if (ends_with(name, ".gz", 3)) {
        name.resize(name.size() - 3);
        kind = Compression::kGzip;
    }
    if (compression != nullptr) *compression = kind;
    return name;
}

WorkCopyStatus make_work_copy(const std::string& input, Compression compression, TempFile& work) {
    // Devices, FIFOs and sockets never end (or block the run): only regular
    // files are read.
    struct stat st;
    if (stat(input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return WorkCopyStatus::kUnreadable;
    FILE* out = work.TakeStream();
    if (out == nullptr) return WorkCopyStatus::kNotWritten;
    WorkCopyStatus status;
    switch (compression) {
        case Compression::kGzip:
            status = gunzip_into(input, static_cast<unsigned long long>(st.st_size), out);
            break;
        case Compression::kCompress:
            status = uncompress_into(input, static_cast<unsigned long long>(st.st_size), out);
            break;
        default:
            status = copy_into(input, out);
            break;
    }
    if (std::fclose(out) != 0 && status == WorkCopyStatus::kOk) status = WorkCopyStatus::kNotWritten;
    return status;
}
