#pragma once
// The program's icon, drawn in code so that it is part of the program: a
// gold eight-pointed wind rose on a transparent ground.

#include <cstdint>

namespace platform {

inline constexpr int kAppIconSize = 32;  // pixels, square

// kAppIconSize * kAppIconSize pixels, rows top first, each pixel 4 bytes in
// red, green, blue, alpha order. Built once, lives for the process.
const uint8_t* appIconPixels();

}  // namespace platform
