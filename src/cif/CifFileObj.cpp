/*
 * Implements the CIF-reading file object. Each ParseCif overload forwards to RunParse, passing
 * null count pointers or a default filter where the caller gave none. RunParse keeps a copy of the
 * file name, opens the input and runs a CifParser over it, then copies the parser's message text
 * and counts out to the caller. Deleting the parser at the end hands its last table to this
 * object, so parser_ lives only for the length of one call.
 */
#include "cif/CifFileObj.h"

#include <cstdio>
#include <cstring>

#include "cif/CifSupport.h"
#include "core/ErrorLog.h"

using cif_support::replace_message;

CifFileObj::CifFileObj(const char* fileName, int mode, int lineWidth, const char* nullValue,
                       int* verbose)
    : CifFileObjBase(fileName, mode, lineWidth, nullValue, verbose) {
    Init();
}

CifFileObj::~CifFileObj() { Free(); }

void CifFileObj::Init() {
    parser_ = nullptr;
    fileName_ = nullptr;
}

// Init sets both pointers back to null after the deletes, so a later Free or the destructor does
// not release them a second time.
void CifFileObj::Free() {
    delete[] fileName_;
    delete parser_;
    Init();
}

int CifFileObj::ParseCif(const char* fileName, char** message) {
    return RunParse(fileName, message, nullptr, nullptr, ParseFilter());
}

int CifFileObj::ParseCif(const char* fileName, char** message, int& errors, int& warnings) {
    return RunParse(fileName, message, &errors, &warnings, ParseFilter());
}

int CifFileObj::ParseCif(const char* fileName, char** message, const ParseFilter& filter) {
    return RunParse(fileName, message, nullptr, nullptr, filter);
}

int CifFileObj::ParseCif(const char* fileName, char** message, int& errors, int& warnings,
                         const ParseFilter& filter) {
    return RunParse(fileName, message, &errors, &warnings, filter);
}

int CifFileObj::RunParse(const char* fileName, char** message, int* errors, int* warnings,
                         const ParseFilter& filter) {
    // The previous call's copy is released first, so a call with a null fileName leaves fileName_
    // null rather than holding a stale name.
    delete[] fileName_;
    fileName_ = nullptr;
    if (fileName != nullptr) {
        fileName_ = new char[std::strlen(fileName) + 1];
        std::strcpy(fileName_, fileName);
    }

    // Set before the open, so a call that cannot open its input reports the log as written,
    // because no parser ran.
    logWritten_ = true;
    FILE* file = cif_support::open_text_input(fileName, openError_);
    SetTextFile(file);
    if (file == nullptr) {
        error_log_printf(4, "Unable to open file %s", fileName != nullptr ? fileName : "(null)");
        static const char kUnable[] = "Unable to open file.";
        // The length passed is the text without its terminating null, because sizeof counts it.
        replace_message(message, kUnable, sizeof kUnable - 1);
        return -1;
    }

    parser_ = new CifParser(file, this, GetVerbose(), filter);
    lastResult_ = parser_->Parse();
    logWritten_ = parser_->CloseLog();
    const std::string& text = parser_->Messages();
    if (!text.empty()) replace_message(message, text.data(), text.size());
    if (errors != nullptr) *errors = parser_->Errors();
    if (warnings != nullptr) *warnings = parser_->Warnings();

    // The file is closed and unbound from the base before the parser is deleted. The call returns
    // 0 whatever the grammar result was; callers read that result through LastParseResult.
    std::fclose(file);
    SetTextFile(nullptr);
    // Destroying the parser hands its last table to this object.
    delete parser_;
    parser_ = nullptr;
    return 0;
}
