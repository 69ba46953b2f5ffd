#pragma once
// The show's window on SDL2: borderless, titled as given, with the program's
// own icon and the OpenGL frame buffer the show needs (8-bit red, green, blue
// and alpha, 24-bit depth, 8-bit stencil, double buffer) asked for when it
// is made. Full screen it runs in an exact display mode, which is the
// display-mode change of the show; leaving full screen or deleting the
// window restores the desktop mode. Its HDC works with every function of
// WinGL.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/WinGL.h"

namespace platform {

struct DisplayMode {
  int width;         // pixels
  int height;        // pixels
  int bitsPerPixel;  // bits, as the screen stores a pixel (32 for 8-bit RGB in 4 bytes)
  int refreshRate;   // Hz; 0 when the display does not say
};

class Window {
 public:
  // Full screen in exactly `mode` on the first display. When the display
  // cannot do that mode or refuses the switch, full screen at the desktop's
  // own mode instead, with the main context drawing into an off-screen frame
  // of the mode's size that each swap scales to fit (aspect kept, black
  // bars). Null when no window can be opened at all; the reason goes to
  // `error` when given.
  static std::unique_ptr<Window> openFullScreen(const char* title, const DisplayMode& mode,
                                                WindowProcedure procedure = {}, std::string* error = nullptr);
  // A window of `width` x `height` pixels on the desktop, for tests and tools.
  static std::unique_ptr<Window> openWindowed(const char* title, int width, int height,
                                              WindowProcedure procedure = {}, std::string* error = nullptr);
  // A show in a window of `width` x `height` pixels on the desktop, with the
  // desktop's title bar and border, centred, for a frame of `frame` size.
  // When the sizes differ, the main context draws into an off-screen frame
  // that each swap scales to fit (aspect kept, black bars), as full screen
  // does on the desktop's mode. Null, with the reason, as openWindowed.
  static std::unique_ptr<Window> openShowWindow(const char* title, int width, int height, const DisplayMode& frame,
                                                WindowProcedure procedure = {}, std::string* error = nullptr);
  // Restores the desktop mode, deletes the contexts still made on the window
  // (none may be current on another thread) and closes it.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HDC deviceContext() const;
  int width() const;   // pixels
  int height() const;  // pixels
  uint32_t id() const { return id_; }  // SDL's window id
  bool isFullScreen() const;
  // Whether the frame is drawn off screen and scaled onto the window.
  bool presentsScaled() const;
  // What the window shows on the screen, read from the X server: rows bottom
  // first, 4 bytes a pixel in RGBA order (alpha 255), with its size in
  // pixels. False when it cannot be read (not on X11, not mapped).
  bool readScreen(std::vector<uint8_t>& pixels, int& width, int& height) const;
  // Leaves full screen, so the desktop display mode comes back.
  void restoreDisplayMode();

  // Calls the window procedure with the message now (defWindowProc when none is set).
  intptr_t sendMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  void setProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }
  // Destroys the window as the system does: sends WM_DESTROY and, unless it
  // is full screen, hides it; it gets no more messages. A full-screen window
  // keeps the display mode until restoreDisplayMode or deletion. Its HDC and
  // contexts stay valid until the object is deleted.
  void destroy();
  bool isDestroyed() const { return destroyed_; }

 private:
  struct Native;
  explicit Window(std::unique_ptr<Native> native);
  // How open() places the window and what it draws into.
  struct Placement {
    const DisplayMode* fullScreenMode = nullptr;  // not owned; null for a window on the desktop
    int frameWidth = 0;                           // pixels; 0: the frame is the window itself
    int frameHeight = 0;                          // pixels
    bool decorated = false;                       // title bar and border, centred on the desktop
  };
  static std::unique_ptr<Window> open(const char* title, int width, int height, const Placement& placement,
                                      WindowProcedure procedure, std::string* error);
  friend struct WindowAccess;

  std::unique_ptr<Native> native_;  // owned: the SDL window and its drawable
  WindowProcedure procedure_;
  uint32_t id_ = 0;
  bool destroyed_ = false;
};

// Shows or hides the mouse cursor over the program's windows.
void showCursor(bool visible);
// Whether the cursor shows over the program's windows (true without video).
bool cursorShown();
// The display modes the first display can do; empty without a display.
std::vector<DisplayMode> displayModes();

}  // namespace platform
