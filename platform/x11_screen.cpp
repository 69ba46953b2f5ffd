// Reading an SDL window's pixels back from the X server.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <bit>

#include "platform/X11Screen.h"

namespace platform {
namespace {

// A refused request must not end the program (Xlib's own handler exits):
// while reading, errors are only noted.
std::atomic<bool> requestFailed{false};
int noteError(Display*, XErrorEvent*) {
  requestFailed = true;
  return 0;
}

// One channel of a pixel, from its mask, scaled to 8 bits.
uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long bits = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<uint8_t>(value * 255 / bits);
}

}  // namespace

bool readX11Window(SDL_Window* window, std::vector<uint8_t>& pixels, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const ::Window drawable = info.info.x11.window;
  XSync(display, False);
  requestFailed = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteError);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, drawable, &attributes) && attributes.map_state == IsViewable) {
    image = XGetImage(display, drawable, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!image || requestFailed) {
    if (image) XDestroyImage(image);
    return false;
  }
  width = image->width;
  height = image->height;
  pixels.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = &pixels[static_cast<size_t>(height - 1 - y) * width * 4];
    for (int x = 0; x < width; ++x, out += 4) {
      const unsigned long pixel = XGetPixel(image, x, y);
      out[0] = channel(pixel, image->red_mask);
      out[1] = channel(pixel, image->green_mask);
      out[2] = channel(pixel, image->blue_mask);
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace platform
