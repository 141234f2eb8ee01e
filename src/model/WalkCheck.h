// Model, Chain and Residue keep one walk cursor each, so two walks of one
// container cannot be nested. A nested walk that runs to its end leaves the
// outer walk's next step after the end; checked builds stop there with a
// message instead of silently cutting the outer walk short.
#pragma once

#if !defined(NDEBUG) || defined(VALIDATION_SANITIZED)
#define MODEL_WALK_CHECKS 1
#else
#define MODEL_WALK_CHECKS 0
#endif

// Reports the misuse on standard error and aborts.
[[noreturn]] void walk_after_end(const char* container);

inline void check_walk_not_ended(bool ended, const char* container) {
    if (MODEL_WALK_CHECKS && ended) walk_after_end(container);
}
