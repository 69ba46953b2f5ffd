#pragma once
// How the engine reports failure, in one place:
// - Programmer errors (a broken contract between our own modules) are
//   asserts: KRV_ASSERT below, active in every build.
// - Bad data from outside files (scene files, LightWave files, pictures, INI)
//   is an expected failure: the reader stops with a clear message (logged
//   through the engine's logger) and reports it by the means its owner
//   expects: a small enumeration thrown by value (persistent::exception,
//   KV_3Ddevice::EError), a false result, or a missing resource. Readers
//   never trust a count, an index or a length from a file before checking it
//   against what they have.
// - Start-up failures end the program with a message box.

#include <cstdio>
#include <cstdlib>

#define KRV_ASSERT(cond)                                                                      \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "%s:%d: assertion failed: %s\n", __FILE__, __LINE__, #cond);      \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)
