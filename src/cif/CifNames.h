// Splitting CIF item names ("_category.item") and case-converting copies,
// shared by the CIF and dictionary readers and writers.
#pragma once

#include <string>
#include <string_view>

// Item part of a name: everything after the first "." at position 1 or later.
// Returns 0 (out empty) for a null name, a name of 2 characters or fewer, a
// name without such a dot, or one whose dot is at position 1. The buffer must
// hold strlen(name) + 1 bytes.
int get_item_name(char* out, const char* name);

// Category part: the characters from position 1 up to the first "." at
// position 1 or later (or to the end). Returns 0 only for a null name.
// The buffer must hold strlen(name) + 1 bytes.
int get_category_name(char* out, const char* name);

// The same splits without caller buffers (names of any length).
int get_item_name(std::string& out, std::string_view name);
int get_category_name(std::string& out, std::string_view name);

// New calloc'ed copies in upper / lower case (C library classes); free() them.
char* str_upper_copy(const char* text);
char* str_lower_copy(const char* text);
