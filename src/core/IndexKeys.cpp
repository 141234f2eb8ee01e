/*
 * Gives _SSIndex its out-of-line members: both texts start as empty CifStrings, assignment copies
 * each text through Assign, and the setters replace a text.
 */
#include "core/IndexKeys.h"

#include <cstring>

_SSIndex::_SSIndex() : first(1, 1), second(1, 1) {}

_SSIndex& _SSIndex::operator=(const _SSIndex& other) {
    if (this != &other) {
        first.Assign(&other.first);
        second.Assign(&other.second);
    }
    return *this;
}

namespace {

void ReplaceText(CifString& s, const char* text) {
    s.Clear();
    // Null leaves the text empty.
    if (text != nullptr) s.Insert(0, text, static_cast<uint32_t>(std::strlen(text)));
}

}  // namespace

void _SSIndex::SetFirst(const char* text) {
    ReplaceText(first, text);
}

void _SSIndex::SetSecond(const char* text) {
    ReplaceText(second, text);
}
