// A property check that stops the fuzzed process where it fails.
#pragma once

#include <cstdio>
#include <cstdlib>

// Unlike assert, this stays active under NDEBUG, and abort cannot be swallowed by the harnesses'
// catch blocks as an exception could. The do-while wrapper makes it one statement, so an unbraced
// if or for can hold it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
