#include "validation/Program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/ErrorLog.h"
#include "core/FileLock.h"
#include "core/OutputFiles.h"
#include "core/RunPrograms.h"
#include "core/RunSignals.h"
#include "core/RunTemporaries.h"
#include "refdata/FilterLibrary.h"
#include "validation/FileDriver.h"
#include "validation/ListFile.h"
#include "validation/OutputNames.h"
#include "validation/ResidueReferences.h"
#include "validation/RunOptions.h"

namespace {

constexpr const char* kSummaryFile = "VALIDATION.summary";
constexpr const char* kErrorLogFile = "validation.err";

// Validates every name of the list file; 1 when the list cannot be used or
// the -o value is unknown, else 0.
int validate_list(const RunOptions& options) {
    const char* list_name = options.list.c_str();
    struct stat st;
    if (stat(list_name, &st) != 0) {
        report_file_problem("File %s did not exist.\n", list_name);
        return 1;
    }
    FILE* list = readable_list_kind(st.st_mode) ? std::fopen(list_name, "re") : nullptr;
    if (list == nullptr || fstat(fileno(list), &st) != 0 || !readable_list_kind(st.st_mode)) {
        if (list != nullptr) std::fclose(list);
        report_file_problem("Can not read file %s!\n\n", list_name);
        return 1;
    }
    // Made fresh, whatever stood at its name, and written line by line: the
    // lines of the entries done stay when a long run is stopped.
    FILE* summary = create_fresh_stream(kSummaryFile);
    if (summary == nullptr) {
        error_log_printf(1, "Can not create file %s; no summary is written.", kSummaryFile);
        report_output_failure(kSummaryFile);
    } else {
        std::fputs("  Annotator  Structure ID  Validation Message\n", summary);
        std::fflush(summary);
    }

    std::string base_name = options.base_name;  // names only the first file's outputs
    std::string word;
    int status = 0;
    for (ListWord got; (got = next_list_word(list, word)) != ListWord::kEnd;) {
        if (got == ListWord::kReadError) {
            // Not the end of the list: what it still holds was not validated.
            const int read_error = errno;
            report_file_problem("Can not read file %s!\n\n", list_name);
            error_log_printf(1, "Reading the list %s failed (%s); no name after that point was validated.", list_name,
                             std::strerror(read_error));
            status = 1;
            break;
        }
        if (got == ListWord::kTooLong) {
            report_file_problem("File name too long: %s\n", shown_list_word(word).c_str());
        } else if (got == ListWord::kHoldsNul) {
            report_file_problem("File name holds a NUL byte: %s\n", shown_list_word(word).c_str());
        } else if (ValidateFile(options, word, base_name, summary) == FileOutcome::kBadFormat) {
            status = 1;
            break;
        }
        base_name.clear();
    }
    std::fclose(list);
    // Every line was flushed when written; a lost one leaves the error set.
    if (summary != nullptr) {
        const bool lost = std::ferror(summary) != 0;
        if (std::fclose(summary) != 0 || lost) report_output_failure(kSummaryFile);
    }
    return status;
}

// An unknown -o value is a command line that cannot be used, found before
// anything is written; only a missing -f input is said first, as it is for
// every format.
bool format_refused(const RunOptions& options) {
    if (options.format != kUnknownFormat) return false;
    if (!options.list.empty()) return true;
    struct stat st;
    return !options.input.empty() && stat(options.input.c_str(), &st) == 0;
}

std::string working_folder_name() {
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    return failed ? std::string(".") : here.string();
}

}  // namespace

int RunValidationProgram(int argc, const char* const* argv) {
    // Before anything else, so that no moment of the run is left uncovered:
    // a stop signal ends it cleanly, and nothing of it leaves a core file.
    install_run_signal_handlers();
    install_program_error_handler();
    ignore_file_size_signal();
    RunOptions options;
    options.data_root = default_data_root();
    if (parse_command_line(argc, argv, options) != 0 || format_refused(options)) {
        PrintUsage();
        return 1;
    }
    // The run's files have fixed names (the summary, the sequence report,
    // the logs): a second run in the folder would spoil them, so it changes
    // nothing and ends.
    const int folder_lock = lock_working_folder();
    const int lock_error = folder_lock < 0 ? errno : 0;
    if (lock_error == EWOULDBLOCK) {
        std::printf("Folder %s is in use by another validation run; start this run in a folder of its own.\n",
                    working_folder_name().c_str());
        return 1;
    }
    // Should the run be killed outright, the folder stays taken until the
    // programs it started have ended.
    keep_descriptor_while_children_run(folder_lock);
    reset_output_failures();
    // Runs add to the log; a link or a device at its name is replaced.
    FILE* log = open_own_file_for_append(kErrorLogFile);
    open_error_log_stream("validation", log);
    const bool log_open = log != nullptr;
    if (lock_error != 0) {
        // Said where the annotator looks, not only in the log.
        const std::string folder = working_folder_name();
        const char* const text = "The folder %s cannot be locked (%s); a second run in it would not be noticed.";
        std::printf(text, folder.c_str(), std::strerror(lock_error));
        std::printf("\n");
        error_log_printf(2, text, folder.c_str(), std::strerror(lock_error));
    }
    if (make_run_scratch_folder().empty()) {
        error_log_printf(2, "No scratch folder for the programs the run starts (%s); they use TMPDIR as it is.",
                         std::strerror(errno));
    }
    int status = 0;
    if (init_filter_library(options.data_root.c_str()) == 0) {
        std::printf("Initial filter libaray failed\n");
        status = -1;
    } else {
        complete_residue_reference_table();
        if (options.list.empty()) {
            std::string base_name = options.base_name;
            const FileOutcome outcome = ValidateFile(options, options.input, base_name, nullptr);
            if (outcome == FileOutcome::kBadFormat) status = 1;
            if (outcome == FileOutcome::kSkipped || outcome == FileOutcome::kNoCoordinates)
                status = kInputNotValidated;
        } else {
            status = validate_list(options);
        }
        free_filter_library();
    }
    remove_run_scratch_folder();
    close_error_log();
    if (status != -1) {
        if (!log_open || error_log_failed()) {
            std::printf("Can not write file %s!\n", kErrorLogFile);
            count_output_failure();
        }
        // A lost output outweighs an input not validated: the annotator must
        // look for it.
        if ((status == 0 || status == kInputNotValidated) && output_failure_count() > 0)
            status = kOutputsNotWritten;
    }
    if (folder_lock >= 0) close(folder_lock);
    return status;
}
