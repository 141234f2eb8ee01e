// printf-style formatting into a std::string, without a fixed buffer.
#pragma once

#include <cstdarg>
#include <string>

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text_v(const char* format, va_list ap);
// Appends the formatted text to `out`.
void append_text(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
