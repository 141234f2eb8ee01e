#pragma once

class ValidationEntry;

// Runs the letter's contact search and prints its five lists.
void dump_contacts(ValidationEntry& entry);
