/*
 * Prints a nested-walk message naming the container twice, then aborts.
 */
#include "model/WalkCursor.h"

#include <cstdio>
#include <cstdlib>

void walk_after_end(const char* container) {
    std::fprintf(stderr, "%s walk: next step after the end (two walks of one %s nested)\n",
                 container, container);
    std::abort();
}
