// What the fuzz targets share: a check that stops the run when something that must hold
// does not, so the fuzzer keeps the input that showed it.
#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the process (the fuzzer reports a crash and saves the input) when `condition` is false.
#define FUZZ_REQUIRE(condition)                                                      \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: required: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)
