/*
 * Formats in two passes: vsnprintf with a null buffer measures the length, then a copied va_list
 * formats into a string of that size. The copy is needed because the measuring pass uses up the
 * original.
 */
#include "validation/TextFormat.h"

#include <cstdio>

std::string format_text_v(const char* format, va_list ap) {
    va_list again;
    va_copy(again, ap);
    const int length = std::vsnprintf(nullptr, 0, format, ap);
    // A negative length (a format error) gives an empty string.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The +1 lets vsnprintf write its NUL into the string's own terminator slot.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string format_text(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = format_text_v(format, ap);
    va_end(ap);
    return text;
}

void append_text(std::string& out, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    out += format_text_v(format, ap);
    va_end(ap);
}
