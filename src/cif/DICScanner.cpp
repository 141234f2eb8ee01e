#include "cif/DICScanner.h"

#include "core/OutputFiles.h"

#include <algorithm>
#include <string>

DICScanner::DICScanner() {
    text_.reserve(1025);
}

DICScanner::~DICScanner() {
    FreeBuffer();
    if (log_) std::fclose(log_);
    log_ = nullptr;
}

void DICScanner::OpenLog(const char* logName, int* verbose) {
    verbose_ = verbose;
    if (!logName) return;
    if (log_) std::fclose(log_);
    // Made afresh: an earlier log or a link at the name is replaced.
    log_ = create_fresh_stream(logName);
}

void DICScanner::Reset() {
    text_.clear();
    inTextField_ = 0;
    line_ = 1;
}

void DICScanner::FreeBuffer() {
    std::string().swap(text_);
    Reset();
}

void DICScanner::LogLine(std::string_view text) {
    if (!log_) return;
    std::fwrite(text.data(), 1, text.size(), log_);
    std::fputc('\n', log_);
    std::fflush(log_);
}

int DICScanner::ScanTextField(const char* text, size_t len) {
    ++line_;
    if (!inTextField_) {
        inTextField_ = 1;
        text_.assign(text + 1, len - 1);
        return NoToken;
    }
    // Closing line: drop its trailing white space and one final ";". The
    // newline before the closing line is not part of the field; what is left
    // of the closing line is (nothing of it is lost, as in the CIF reader).
    size_t n = len;
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n')) --n;
    if (n > 0 && text[n - 1] == ';') --n;
    if (!text_.empty()) text_.pop_back();
    text_.append(text, n);
    inTextField_ = 0;
    return DicToken::TextField;
}

void DICScanner::ScanWhiteSpace(const char* text, size_t len) {
    line_ += static_cast<int>(std::count(text, text + len, '\n'));
    if (inTextField_) text_.append(text, len);
}

void DICScanner::AppendToTextField(const char* text, size_t len) {
    text_.append(text, len);
}

int DICScanner::ScanSaveItemHeading(std::string_view heading) {
    if (saveFrameState_ == 0) {
        saveFrameState_ = 2;
        return DicToken::SaveHeading;
    }
    LogLine("Syntax error line " + std::to_string(line_) + " with " +
            std::string(heading.substr(5)) + ", end of save expected");
    return NoToken;
}

int DICScanner::ScanSaveCategoryHeading(std::string_view heading) {
    if (saveFrameState_ == 0) {
        saveFrameState_ = 1;
        return DicToken::SaveHeading;
    }
    LogLine("Syntax error line " + std::to_string(line_) + " with " +
            std::string(heading.substr(5)) + ", end of save expected");
    return NoToken;
}

int DICScanner::ScanSaveEnd() {
    if (saveFrameState_ != 0) {
        saveFrameState_ = 0;
        return DicToken::SaveEnd;
    }
    LogLine("Syntax error line " + std::to_string(line_) + " no open save frame ");
    return NoToken;
}

int DICScanner::ScanEndOfInput() {
    if (inTextField_) {
        LogLine("String is not not finish at line " + std::to_string(line_));
        inTextField_ = 0;
        return DicToken::Rejected;
    }
    return DicToken::EndOfInput;
}
