// Report sections of the letter, named by the template's placeholders.
#pragma once

#include <cstdio>
#include <string>

#include "validation/Letter.h"

// Writes the section `name` from the entry's results, reading its heading
// text and blocks from the template. Unknown names write nothing.
void WriteLetterSection(LetterSource& entry, LetterTemplate& tmpl, FILE* letter, const std::string& name);
