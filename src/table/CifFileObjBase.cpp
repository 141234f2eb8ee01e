/*
 * Sets up the CIF file object's own state: both Init calls reset it, the text settings are stored,
 * and Open runs on the named file with its result kept in openStatus_.
 */
#include "table/CifFileObjBase.h"

#include <cstring>

CifFileObjBase::CifFileObjBase(const char* fileName, int mode, int width, const char* nullText, int* verboseFlag)
    : TblFileObj(nullptr, 2) {
    // The table-file part is opened last, after the text settings are in.
    TblFileObj::Init();
    // Init clears verbose_, so it must run before the assignments below.
    Init();
    verbose_ = verboseFlag;
    lineWidth_ = width;
    // A null or empty null text leaves nullValue_ null; any other text is copied with new[] and
    // released by Free.
    if (nullText != nullptr && *nullText != '\0') {
        const size_t n = std::strlen(nullText) + 1;
        nullValue_ = new char[n];
        std::memcpy(nullValue_, nullText, n);
    }
    openStatus_ = Open(fileName, mode);
}

CifFileObjBase::~CifFileObjBase() { Free(); }

void CifFileObjBase::Init() {
    nullValue_ = nullptr;
    textFile_ = nullptr;
    verbose_ = nullptr;
}

void CifFileObjBase::Free() {
    delete[] nullValue_;
    nullValue_ = nullptr;
}
