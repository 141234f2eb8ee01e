// The cleaned work copy of one input, made in the working directory under a
// fresh name and removed again when the input is done.
#pragma once

#include <cstdio>
#include <string>

// A file made by mkstemp from "./XXXXXX" and removed (unlink) when the
// object goes. The name is kept without its leading "./".
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the file; false (errno set) when the directory refuses it.
    bool Create();
    // The open file for writing, once; null when Create failed or the file
    // was taken already. The caller closes it.
    FILE* TakeStream();
    void Remove();

    const std::string& name() const { return name_; }

private:
    std::string name_;
    int fd_ = -1;
};

enum class Compression { kNone, kGzip, kCompress };

// The structure name of an input: the part after the last "/", less a final
// ".Z" (compress) or ".gz" (gzip); `compression` tells which was cut.
std::string structure_name_of(const std::string& input, Compression* compression = nullptr);

enum class WorkCopyStatus {
    kOk,
    kUnreadable,        // the input cannot be opened or read
    kNotDecompressed,   // decompression failed (damaged, truncated or not compressed)
    kNotWritten,        // the work copy cannot be created or written
    kTooLarge,          // the input inflates far beyond any structure file
};

// Fills `work` (already created) with the cleaned text of `input`,
// decompressing it first as `compression` says: gzip in this process,
// compress through the gzip program run with an argument vector.
WorkCopyStatus make_work_copy(const std::string& input, Compression compression, TempFile& work);
