#pragma once

#include "normalize/run_options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property is a crash the fuzzer keeps, with the reason on standard error.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__,          \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The four switches from the low bits of an input's first byte.
inline normalize::RunOptions options_from_byte(std::uint8_t b)
{
    return {.num4 = (b & 1U) != 0,
            .num3 = (b & 2U) != 0,
            .num2 = (b & 4U) != 0,
            .clean = (b & 8U) != 0};
}
