#pragma once
// The show clock's source: a millisecond counter from the monotonic clock,
// kept as an unsigned 32-bit value that wraps to 0 after 4294967295 (about
// every 49.7 days), as the system's multimedia timer does.

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, modulo 2^32.
uint32_t milliseconds();

// Test seam: adds `offset` milliseconds (modulo 2^32) to every later
// reading, so a test can start the counter just before it wraps. 0 removes it.
void setMillisecondsOffset(uint32_t offset);

}  // namespace platform
