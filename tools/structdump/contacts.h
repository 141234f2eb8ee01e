#pragma once

class ValidationEntry;

// Reads the declared links (text input; mmCIF has them with its header),
// re-indexes the chains as the pipelines do, runs the letter's contact
// search and prints its five lists.
void dump_contacts(ValidationEntry& entry, int format);
