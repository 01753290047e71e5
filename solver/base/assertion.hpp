// Assertion macro of the solver core.
//
// Broken invariants must stop the process in every build. Before the standard
// assertion fires, the location (and an optional reason) goes through
// Valgrind's client-request printf: under Valgrind that prints the message
// with a backtrace of the guest program, outside Valgrind it costs nothing.
#pragma once

#include <cassert>
#include <valgrind/valgrind.h>

#define CORVEL_ASSERT(expr)                                                     \
    do {                                                                        \
        if (!(expr)) {                                                          \
            VALGRIND_PRINTF("Assertion failed at %s:%i!\n", __FILE__, __LINE__); \
            assert(expr);                                                       \
        }                                                                       \
    } while (false)

#define CORVEL_ASSERT_MSG(expr, reason)                                         \
    do {                                                                        \
        if (!(expr)) {                                                          \
            VALGRIND_PRINTF("Assertion failed at %s:%i!\nReason: %s\n",         \
                            __FILE__, __LINE__, (reason));                      \
            assert((expr) && (reason));                                         \
        }                                                                       \
    } while (false)
