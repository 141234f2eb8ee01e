/*
 * Runs one input file from its name to its format's validation pipeline, in a fixed order: name
 * and existence checks, the format check, a temporary work copy made from the input (decompressed
 * if needed), then the pipeline chosen by `options.format`. Every failure before a pipeline runs
 * is reported through `report_file_problem` and turns into an outcome rather than an exception.
 * `report_work_copy_problem` turns each work-copy status into its message.
 */
#include "validation/FileDriver.h"

#include <sys/stat.h>

#include <cstdarg>

#include "core/ErrorLog.h"
#include "validation/OutputNames.h"
#include "validation/Pipelines.h"
#include "validation/WorkCopy.h"

// Formats twice: first to measure, then into a string of exactly that size. A negative length from
// a formatting error leaves the text empty, but the empty text is still printed and logged.
void report_file_problem(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list again;
    // The first `vsnprintf` uses up `ap`, so the second pass needs its own copy.
    va_copy(again, ap);
    int length = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // Passing size + 1 lets the terminating null go into the string's own spare byte.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    error_log_message(1, text.c_str());
}

namespace {

bool known_format(int format) {
    return format >= kFormatPdb && format <= kFormatBasePairs;
}

void report_work_copy_problem(WorkCopyStatus status, const std::string& input) {
    switch (status) {
        case WorkCopyStatus::kUnreadable:
            report_file_problem("Can not read file %s!\n", input.c_str());
            break;
        case WorkCopyStatus::kNotDecompressed:
            report_file_problem("Can not decompress file %s!\n", input.c_str());
            break;
        case WorkCopyStatus::kTooLarge:
            report_file_problem("Can not decompress file %s: it inflates too far!\n",
                                input.c_str());
            break;
        // Covers `kNotWritten` and any other status. Only this case also counts an output failure.
        default:
            report_file_problem("Can not write a work copy of %s!\n", input.c_str());
            count_output_failure();
            break;
    }
}

}  // namespace

FileOutcome ValidateFile(const RunOptions& options, const std::string& input, std::string& base_name,
                         FILE* summary) {
    if (input.empty()) {
        report_file_problem("No file Name\n");
        return FileOutcome::kSkipped;
    }
    struct stat st;
    if (stat(input.c_str(), &st) != 0) {
        report_file_problem("File %s did not exist.\n", input.c_str());
        return FileOutcome::kSkipped;
    }
    // Known before any work is done; a missing input still only gets its
    // own message.
    if (!known_format(options.format)) {
        PrintUsage();
        return FileOutcome::kBadFormat;
    }

    Compression compression;
    // Also fills `compression`, which `make_work_copy` needs to decide how to read the input.
    const std::string name = structure_name_of(input, &compression);
    TempFile work;
    if (!work.Create()) {
        report_work_copy_problem(WorkCopyStatus::kNotWritten, input);
        return FileOutcome::kSkipped;
    }
    WorkCopyStatus copied = make_work_copy(input, compression, work);
    if (copied != WorkCopyStatus::kOk) {
        report_work_copy_problem(copied, input);
        return FileOutcome::kSkipped;
    }

    bool read = false;
    switch (options.format) {
        case kFormatPdb:
            read = RunPdbValidation(name, work.name(), options, base_name, summary);
            break;
        case kFormatZeb:
            read = RunZebValidation(name, work.name(), options, base_name);
            break;
        case kFormatCif:
            read = RunCifValidation(name, work.name(), options, base_name, summary);
            break;
        default:
            read = RunBasePairListing(name, work.name());
            break;
    }
    // A pipeline that returns false still ran; only the outcome tells the caller that no
    // coordinates were read.
    return read ? FileOutcome::kValidated : FileOutcome::kNoCoordinates;
}
