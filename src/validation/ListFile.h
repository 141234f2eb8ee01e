// Reading the names of a list file (-list): white-space-separated words, in
// memory bounded by the longest name whatever the list holds.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

enum class ListWord { kName, kTooLong, kHoldsNul, kEnd, kReadError };

// Reads the next word into `word`. At most one byte more than the longest
// input name is kept; the rest of a longer word is read past. kTooLong for
// such a word, kHoldsNul for one with a NUL byte (no file has such a name),
// kEnd when no word is left. kReadError (errno set) when the list could not
// be read on: a word it cut short is no name, and no end of the list either.
// A read interrupted by a signal is made again.
ListWord next_list_word(FILE* list, std::string& word);

// The start of a word that cannot name a file, up to any NUL in it and
// marked "..." where cut: enough to find it in the list, little enough for
// a terminal and the log.
std::string shown_list_word(const std::string& word);

// A list is read from a regular file or a pipe; a device or a socket may
// never end (or never answer) and is refused as a folder is.
bool readable_list_kind(mode_t mode);
