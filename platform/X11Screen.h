#pragma once
// Internal to platform/: reads what an SDL window shows from the X server,
// the pixels a person looking at the screen sees. No SDL or X header here.

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace platform {

// The window's pixels, rows bottom first, RGBA with alpha 255, and its size
// in pixels. False when the window is not an X11 window or the server
// refuses (not mapped, gone).
bool readX11Window(SDL_Window* window, std::vector<uint8_t>& pixels, int& width, int& height);

}  // namespace platform
