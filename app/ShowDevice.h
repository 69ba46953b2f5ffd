#pragma once
// The show's rendering device, on a window or on a headless surface: made
// once at start-up into the process-wide `renderDevice`, destroyed at
// shutdown after the show has let go of everything it holds.

#include <string>

#include "platform/WinGL.h"

namespace krv {

// Creates the device on `drawable`, records the render size and registers
// the stored classes' factories. False, with the reason, when the device
// cannot be made.
bool createShowDevice(HDC drawable, int width, int height, std::string& reason);

// Releases the device's OpenGL objects and destroys it; nothing when there
// is none.
void destroyShowDevice();

}  // namespace krv
