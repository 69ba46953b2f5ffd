#include "platform/FrameMemory.h"

#include <malloc.h>

namespace platform {

namespace {

// Freed heap below this stays with the process.
constexpr int kTrimThreshold = 64 * 1024 * 1024;  // bytes

}  // namespace

void keepFrameMemory() { mallopt(M_TRIM_THRESHOLD, kTrimThreshold); }

}  // namespace platform
